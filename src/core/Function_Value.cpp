// Type tests, conversions and array accessors. An array argument is accepted
// only when its whole kind word is the array kind and it holds a record; the
// setters check that (and their argument count) before they read any further
// argument, so a short call never reads past the arguments it was given.
#include "core/Function_Value.h"

#include <cstdint>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"

// The caller owns the returned block and must release it with MEMORY_FREE, as F_String does.
char* RValue_ToNewText(RValue* value)
{
    // Only a starting size. The append gets the addresses of the cursor, block and capacity so
    // that it can move to a larger block, which is why text is returned as it stands after the
    // call and not as first allocated.
    int capacity = 256;
    char* text = (char*)MEMORY_ALLOC(capacity);
    char* cursor = text;
    // Terminated before the append, so the block is a valid empty string even if nothing is added.
    text[0] = 0;
    RValue_AppendText(&cursor, &text, &capacity, value);
    return text;
}

// ---- Type tests ----

static void SetKindTest(RValue* result, RValue* args, uint32_t kind)
{
    // Compares the whole kind word with no masking, so a word carrying any extra bit gives 0.
    // args[0] is read without a look at argc, so the tests need at least one argument.
    RValue_SetReal(result, args[0].kind == kind ? 1.0 : 0.0);
}

void F_IsBool(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_BOOL);
}

// Integers and booleans are not counted as real: an int32 5 gives 0 here and 1 in F_IsInt32.
void F_IsReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_REAL);
}

void F_IsString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_STRING);
}

// Looks at the kind alone. An array value whose record is null gives 1 here, although
// IsAcceptedArray refuses it.
void F_IsArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_ARRAY);
}

void F_IsUndefined(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_UNDEFINED);
}

void F_IsInt32(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_INT32);
}

void F_IsInt64(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_INT64);
}

// A value made by F_Ptr gives 1 here and 0 in F_IsInt64, though both kinds keep their payload in
// v64; only the kind word tells them apart.
void F_IsPtr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_PTR);
}

void F_IsVec3(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_VEC3);
}

void F_IsVec4(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_VEC4);
}

void F_IsMatrix(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetKindTest(result, args, KIND_MATRIX);
}

// ---- Conversions ----

void F_Real(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, RValue_ToReal(&args[0]));
}

void F_String(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // This text is a temporary block, freed as soon as RValue_SetString has made the result's own
    // copy.
    char* text = RValue_ToNewText(&args[0]);
    RValue_SetString(result, text);
    MEMORY_FREE(text);
}

void F_Int64(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Converted before result is released, so the input is still intact even if result and args[0]
    // are the same value.
    int64_t value = RValue_ToInt64(&args[0]);
    // Drops whatever result held before its kind and payload are overwritten; otherwise a string
    // or array it referred to would be lost without being released.
    RValue_Release(result);
    result->kind = KIND_INT64;
    result->v64 = value;
}

void F_Ptr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Same order as F_Int64: convert, release the old result, then write the kind and payload.
    int64_t value = RValue_ToPtr(&args[0]);
    RValue_Release(result);
    result->kind = KIND_PTR;
    result->v64 = value;
}

// ---- Array accessors ----

static bool IsAcceptedArray(const RValue* value) { return value->kind == KIND_ARRAY && value->pRefArray != nullptr; }

// Packed in 32 bits as the compiled code packs it (wrapping, not trapping).
static int32_t PackIndex(int32_t row, int32_t column)
{
    // Row 2, column 3 becomes 2 * ARRAY_ROW_STRIDE + 3. The column is not range-checked, so row 1,
    // column -1 packs to the same index as row 0, column ARRAY_ROW_STRIDE - 1. The unsigned
    // arithmetic matters because signed overflow is undefined in C++.
    return (int32_t)((uint32_t)row * (uint32_t)ARRAY_ROW_STRIDE + (uint32_t)column);
}

void F_ArrayLength1D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int length = 0;
    // A one-dimensional array lives in row 0, so its length is that row's length. The row count is
    // tested first because an array without rows has no rows[0] to read.
    if (IsAcceptedArray(&args[0]) && args[0].pRefArray->rowCount > 0) length = args[0].pRefArray->rows[0].length;
    RValue_SetReal(result, length);
}

void F_ArrayLength2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int32_t row = TNGetInt32(args, 1);
    int length = 0;
    // A row outside 0 to rowCount - 1 gives length 0 and no error. Row 0 gives the same answer as
    // F_ArrayLength1D.
    if (IsAcceptedArray(&args[0]) && row >= 0 && row < args[0].pRefArray->rowCount)
        length = args[0].pRefArray->rows[row].length;
    RValue_SetReal(result, length);
}

void F_ArrayHeight2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int height = 0;
    // Any argument count other than one gives 0, as does a value that is not an accepted array.
    if (argc == 1 && IsAcceptedArray(&args[0])) height = args[0].pRefArray->rowCount;
    RValue_SetReal(result, height);
}

void F_ArrayGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // A value that is not an accepted array raises no error here; the result is just released.
    if (!IsAcceptedArray(&args[0])) {
        RValue_Release(result);
        return;
    }
    int32_t index = TNGetInt32(args, 1);
    // Array_GetElement reports a bad index through this shared record, so the flag is cleared
    // first. A flag left over from an earlier read would otherwise raise an error for a good
    // index.
    ArrayIndexError.set = 0;
    Array_GetElement(result, &args[0], index);
    if (ArrayIndexError.set)
        VM_Error("array_get :: Index [%d,%d] out of range [%d,%d]", ArrayIndexError.first, ArrayIndexError.second,
                 ArrayIndexError.rowCount, ArrayIndexError.rowLength);
}

void F_ArrayGet2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The count is tested first, so a short call reads no argument. On this early return result is
    // left just as the caller passed it, whereas F_ArrayGet releases it.
    if (argc != 3 || !IsAcceptedArray(&args[0])) return;
    int32_t row = TNGetInt32(args, 1);
    int32_t column = TNGetInt32(args, 2);
    Array_GetElement(result, &args[0], PackIndex(row, column));
}

// The setters' checks; false (after the report) when the store must not happen.
static bool CheckArraySet(int argc, RValue* args, bool twoDimensional)
{
    // Four arguments are array, row, column and value; three are array, index and value.
    int required = twoDimensional ? 4 : 3;
    const char* name = twoDimensional ? "array_set_2d" : "array_set";
    // With no arguments this test is skipped and the count check below reports instead. There the
    // mismatch settles the condition before args[0] is touched.
    if (argc >= 1 && args[0].kind != KIND_ARRAY) {
        VM_Error("%s :: argument 0 is not an array", name);
        return false;
    }
    if (argc != required || args[0].pRefArray == nullptr) {
        VM_Error("%s :: takes %d arguments", name, required);
        return false;
    }
    return true;
}

// Chooses what a setter hands back. Storing 7 over an element that holds 5 gives 0, 7 or 5 in the
// order listed.
enum ArraySetResult { SET_RESULT_ZERO, SET_RESULT_NEW, SET_RESULT_OLD };

// Stores args[last] at the index given by the arguments between; the result
// is 0, the stored value or the element it replaced.
static void ArraySet(RValue* result, int argc, RValue* args, bool twoDimensional, ArraySetResult mode)
{
    // Relies on CheckArraySet having passed: argc is not looked at again before the index and
    // value arguments are read.
    int32_t index;
    int valueIndex;
    if (twoDimensional) {
        index = PackIndex(TNGetInt32(args, 1), TNGetInt32(args, 2));
        valueIndex = 3;
    } else {
        index = TNGetInt32(args, 1);
        valueIndex = 2;
    }
    // The old element must be read before the store, or the result would be the new value.
    if (mode == SET_RESULT_OLD) Array_GetElement(result, &args[0], index);
    Array_SetElement(&args[0], &args[valueIndex], index);
    // Copied from the argument, not read back from the array.
    if (mode == SET_RESULT_NEW) RValue_Copy(result, &args[valueIndex]);
    if (mode == SET_RESULT_ZERO) RValue_SetReal(result, 0);
}

void F_ArraySet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // When the check fails nothing is stored and result is not written; the other setters guarded
    // by CheckArraySet behave the same way.
    if (CheckArraySet(argc, args, false)) ArraySet(result, argc, args, false, SET_RESULT_ZERO);
}

void F_ArraySetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CheckArraySet(argc, args, false)) ArraySet(result, argc, args, false, SET_RESULT_NEW);
}

void F_ArraySetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // No checks of its own: reading a non-array reports through the array read.
    // The store needs an array record and the value argument, though.
    if (argc < 3) return;
    int32_t index = TNGetInt32(args, 1);
    // Runs before the store so that result receives the element about to be replaced, and runs for
    // non-arrays too.
    Array_GetElement(result, &args[0], index);
    // Tests the kind through RValue_Kind and not the raw word that IsAcceptedArray and
    // CheckArraySet compare.
    if (RValue_Kind(&args[0]) == KIND_ARRAY && args[0].pRefArray != nullptr)
        Array_SetElement(&args[0], &args[2], index);
}

void F_ArraySet2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CheckArraySet(argc, args, true)) ArraySet(result, argc, args, true, SET_RESULT_ZERO);
}

void F_ArraySet2DPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CheckArraySet(argc, args, true)) ArraySet(result, argc, args, true, SET_RESULT_NEW);
}

void F_ArraySet2DPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Unlike F_ArraySetPost, this goes through CheckArraySet, so a non-array or a wrong count is
    // reported under array_set_2d before any element is read.
    if (CheckArraySet(argc, args, true)) ArraySet(result, argc, args, true, SET_RESULT_OLD);
}
