// Shared data-structure support: handle tables, comparison, hashing,
// combination, the value encoding and the text-form framing.
//
// Text forms come from outside (files, the network): every count is checked
// against the bytes really left before anything is allocated, arrays nest at
// most DS_MAX_NESTING deep, and no pointer value is ever made from text.
#include "core/DS_Core.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Builtin.h"
#include "core/CDS_Grid.h"
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/CDS_Priority.h"
#include "core/CDS_Queue.h"
#include "core/CDS_Stack.h"
#include "core/CRC.h"
#include "core/CStream.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/RValue_Convert.h"

// Holds the six global handle tables and the value operations the structure kinds share. The
// tables have static storage and so start zeroed, which is their empty state. Writing runs from
// DS_BeginTextForm through WriteValue to DS_EndTextForm; reading starts with DS_OpenTextForm,
// whose read mode is handed down through DS_ReadValues to ReadValue. The encoding has no field
// markers, so a reader must consume exactly the bytes the writer put there, even for values it
// discards. A false from a nested read travels up to DS_ReadValues, which drops the whole block.
DSTable<CDS_Stack> g_DSStackTable;
DSTable<CDS_Queue> g_DSQueueTable;
DSTable<CDS_List> g_DSListTable;
DSTable<CDS_Map> g_DSMapTable;
DSTable<CDS_Priority> g_DSPriorityTable;
DSTable<CDS_Grid> g_DSGridTable;

double g_DSPrecision = DS_DEFAULT_PRECISION;
uint8_t g_ReleaseModeFlag = 1;

// Each slot is emptied before its structure is destroyed, so a structure that
// destroys the ones nested in it finds them gone or still in place.
template <class T>
static void DeleteAll(DSTable<T>* table)
{
    for (int i = 0; i < table->count; i++) delete table->Remove(i);
}

void DS_Reset()
{
    // All six tables are emptied before the first is freed, so a destructor that looks up a handle
    // of another kind still finds that table's slot array.
    DeleteAll(&g_DSListTable);
    DeleteAll(&g_DSMapTable);
    DeleteAll(&g_DSStackTable);
    DeleteAll(&g_DSQueueTable);
    DeleteAll(&g_DSPriorityTable);
    DeleteAll(&g_DSGridTable);
    g_DSListTable.Free();
    g_DSMapTable.Free();
    g_DSStackTable.Free();
    g_DSQueueTable.Free();
    g_DSPriorityTable.Free();
    g_DSGridTable.Free();
    g_DSPrecision = DS_DEFAULT_PRECISION;
}

const char* const DS_BAD_HANDLE_MESSAGE = "Data structure with index does not exist.";

// Arrays inside arrays deeper than this are damaged data on read and are cut
// (written as empty arrays) on write, so a self-holding array cannot recurse
// without end.
static const int DS_MAX_NESTING = 1024;

CDS_Stack** DS_GetStackTable(int* count)
{
    *count = g_DSStackTable.count;
    return g_DSStackTable.slots;
}

CDS_Queue** DS_GetQueueTable(int* count)
{
    *count = g_DSQueueTable.count;
    return g_DSQueueTable.slots;
}

CDS_Priority** DS_GetPriorityTable(int* count)
{
    *count = g_DSPriorityTable.count;
    return g_DSPriorityTable.slots;
}

// A handle that is only reserved has a null slot and so counts as not existing.
bool DS_Exists(int kind, int handle)
{
    switch (kind) {
    case DS_TYPE_MAP: return g_DSMapTable.Get(handle) != nullptr;
    case DS_TYPE_LIST: return g_DSListTable.Get(handle) != nullptr;
    case DS_TYPE_STACK: return g_DSStackTable.Get(handle) != nullptr;
    case DS_TYPE_QUEUE: return g_DSQueueTable.Get(handle) != nullptr;
    case DS_TYPE_GRID: return g_DSGridTable.Get(handle) != nullptr;
    case DS_TYPE_PRIORITY: return g_DSPriorityTable.Get(handle) != nullptr;
    default: return false;
    }
}

int DS_CreateStack() { return g_DSStackTable.Add(new CDS_Stack); }

void DS_ReportBadHandle() { Error_Report(DS_BAD_HANDLE_MESSAGE, 0); }

// ---------------------------------------------------------------------------
// Comparison

static int SignOf(double difference, double precision)
{
    // Infinity minus itself is NaN, so this line is what makes two equal infinities compare as
    // equal; a NaN operand comes out equal to any real as well.
    if (std::isnan(difference)) return 0;
    // The bound is inclusive and the relation is not transitive: with precision 1, 0 equals 1 and
    // 1 equals 2, but 0 against 2 gives -1.
    if (std::fabs(difference) <= precision) return 0;
    return difference < 0 ? -1 : 1;
}

template <class N>
static int CompareExactly(N a, N b)
{
    return a == b ? 0 : (a < b ? -1 : 1);
}

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
static int64_t TruncateToInt64(double real)
{
    if (std::isnan(real)) return 0;
    // As a double the literal rounds to 2^63, one past INT64_MAX, so this catches exactly the
    // large values whose cast would be undefined.
    if (real >= 9223372036854775807.0) return INT64_MAX;
    if (real <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)real;
}

static int32_t TruncateToInt32(double real)
{
    if (std::isnan(real)) return 0;
    if (real >= 2147483647.0) return INT32_MAX;
    if (real <= -2147483648.0) return INT32_MIN;
    return (int32_t)real;
}

static const char* TextOf(const RValue* value)
{
    const char* text = value->pRefString->text;
    return text != nullptr ? text : "";
}

// One number per kind pair, so the comparison is a single dispatch.
static constexpr uint32_t KindPair(uint32_t ka, uint32_t kb) { return ka * 16 + kb; }

// Precision counts only where reals and bools meet each other, or where a real meets an int32.
// Pairs with an int64, and int32 against bool, truncate the real side and compare as integers, so
// real 2.9 equals int64 2 whatever the precision is. Strings are ordered by their bytes through
// strcmp.
int DS_CompareValues(const RValue* a, const RValue* b, double precision)
{
    uint32_t ka = RValue_Kind(a);
    uint32_t kb = RValue_Kind(b);
    // Kinds below 16 give distinct pairs of at most 15 * 16 + 15 = 255, so 0xFFFF matches no case
    // and sends larger kind words to the default branch.
    uint32_t pair = (ka < 16 && kb < 16) ? KindPair(ka, kb) : 0xFFFF;
    switch (pair) {
    case KindPair(KIND_REAL, KIND_REAL):
    case KindPair(KIND_REAL, KIND_BOOL):
    case KindPair(KIND_BOOL, KIND_REAL):
    case KindPair(KIND_BOOL, KIND_BOOL):
        return SignOf(a->val - b->val, precision);
    case KindPair(KIND_REAL, KIND_INT32):
        // Both sides are narrowed to float before subtracting, so int32 16777217 and real 16777216
        // differ by 0 here.
        return SignOf((double)((float)a->val - (float)b->v32), precision);
    case KindPair(KIND_INT32, KIND_REAL):
        return SignOf((double)((float)a->v32 - (float)b->val), precision);
    case KindPair(KIND_REAL, KIND_INT64):
    case KindPair(KIND_BOOL, KIND_INT64):
        return CompareExactly(TruncateToInt64(a->val), b->v64);
    case KindPair(KIND_INT64, KIND_REAL):
    case KindPair(KIND_INT64, KIND_BOOL):
        return CompareExactly(a->v64, TruncateToInt64(b->val));
    case KindPair(KIND_INT32, KIND_BOOL):
        return CompareExactly(a->v32, TruncateToInt32(b->val));
    case KindPair(KIND_BOOL, KIND_INT32):
        return CompareExactly(TruncateToInt32(a->val), b->v32);
    case KindPair(KIND_INT32, KIND_INT32):
        return CompareExactly(a->v32, b->v32);
    case KindPair(KIND_INT32, KIND_INT64):
        return CompareExactly((int64_t)a->v32, b->v64);
    case KindPair(KIND_INT64, KIND_INT32):
        return CompareExactly(a->v64, (int64_t)b->v32);
    case KindPair(KIND_INT64, KIND_INT64):
        return CompareExactly(a->v64, b->v64);
    case KindPair(KIND_STRING, KIND_STRING): {
        if (a->pRefString == nullptr || b->pRefString == nullptr) return 1;
        int order = strcmp(TextOf(a), TextOf(b));
        return order == 0 ? 0 : (order < 0 ? -1 : 1);
    }
    case KindPair(KIND_PTR, KIND_PTR): {
        uintptr_t pa = (uintptr_t)a->ptr;
        uintptr_t pb = (uintptr_t)b->ptr;
        return pa == pb ? 0 : (pa < pb ? 1 : -1);
    }
    case KindPair(KIND_UNDEFINED, KIND_UNDEFINED):
        return 0;
    default:
        return ka == KIND_REAL ? -1 : 1;
    }
}

// Numbers hash as the eight bytes of their double, so int32 5, int64 5 and real 5 give the same
// hash. Reference kinds hash the payload itself, not what it refers to, so two separate arrays
// with the same contents are hashed by different payloads.
uint32_t DS_HashValue(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_VEC3:
    case KIND_OBJECT:
    case KIND_VEC4:
    case KIND_MATRIX:
    case KIND_ACCESSOR:
        return CRC_Calc(&value->v64, 8);
    case KIND_STRING:
        return CRC_CalcString(value->pRefString != nullptr ? value->pRefString->text : nullptr);
    case KIND_UNDEFINED:
    case KIND_UNSET:
        return 0;
    default: {
        double real = RValue_ToReal(const_cast<RValue*>(value));
        return CRC_Calc(&real, 8);
    }
    }
}

// ---------------------------------------------------------------------------
// Combination

void DS_CombineValue(int operation, RValue* target, const RValue* source)
{
    bool targetString = target->kind == KIND_STRING;
    bool sourceString = source->kind == KIND_STRING;
    switch (operation) {
    case DS_COMBINE_SET:
        RValue_Copy(target, source);
        break;
    case DS_COMBINE_ADD:
        if (targetString && sourceString) {
            char joined[1024];
            const char* left = target->pRefString != nullptr ? TextOf(target) : "";
            const char* right = source->pRefString != nullptr ? TextOf(source) : "";
            // The text is built in a separate buffer because the target is both an operand and the
            // result. snprintf stores at most 1023 bytes and a terminator, so a longer result is
            // cut.
            snprintf(joined, sizeof joined, "%s%s", left, right);
            RValue_SetString(target, joined);
        } else if (targetString || sourceString) {
            // With one string and one number nothing is added: the source takes the target's
            // place, so "a" plus 5 becomes 5, and 5 plus "a" becomes "a".
            RValue_Copy(target, source);
        } else {
            double sum = TNGetReal(target, 0) + TNGetReal(const_cast<RValue*>(source), 0);
            RValue_SetReal(target, sum);
        }
        break;
    case DS_COMBINE_MULTIPLY:
        if (!targetString && !sourceString) {
            double product = TNGetReal(target, 0) * TNGetReal(const_cast<RValue*>(source), 0);
            RValue_SetReal(target, product);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Value blocks

bool DS_ResizeValues(RValue** items, int oldCount, int newCount)
{
    if (newCount <= 0) {
        MEMORY_FREE(*items);
        *items = nullptr;
        return true;
    }
    if (!MEMORY_GROW(*items, (size_t)newCount)) return false;
    // Zero bytes are a real 0, so the new slots can be released or overwritten at once. Growing
    // from 3 to 5 clears two slots starting at index 3.
    if (newCount > oldCount) memset(*items + oldCount, 0, sizeof(RValue) * (size_t)(newCount - oldCount));
    return true;
}

void DS_ReleaseValues(RValue* items, int count)
{
    for (int i = 0; i < count; i++) RValue_Release(&items[i]);
}

// ---------------------------------------------------------------------------
// Value encoding

static void WriteValueAt(CStream* stream, const RValue* value, int depth)
{
    uint32_t word = value->kind;
    stream->WriteU32(word);
    switch (word) {
    case KIND_REAL:
    case KIND_BOOL:
        stream->WriteDouble(value->val);
        break;
    case KIND_STRING:
        stream->WriteString(value->pRefString != nullptr ? value->pRefString->text : nullptr);
        break;
    case KIND_ARRAY: {
        RefCountedArray* array = value->pRefArray;
        if (array == nullptr || depth >= DS_MAX_NESTING) {
            stream->WriteU32(0);
            break;
        }
        stream->WriteU32((uint32_t)array->rowCount);
        for (int row = 0; row < array->rowCount; row++) {
            const ArrayRow& line = array->rows[row];
            int length = line.length > 0 ? line.length : 0;
            stream->WriteU32((uint32_t)length);
            for (int i = 0; i < length; i++) WriteValueAt(stream, &line.elements[i], depth + 1);
        }
        break;
    }
    case KIND_PTR:
    case KIND_INT64:
        stream->WriteU64((uint64_t)value->v64);
        break;
    case KIND_INT32:
        stream->WriteU32((uint32_t)value->v32);
        break;
    case KIND_UNDEFINED:
        break;
    default:
        // Only the kind word has been written by now. In the current mode ReadValueAt likewise
        // reads no payload for a kind it does not support, so the values after it stay aligned.
        dbg_csol->Output("Attempting to WriteValue for unsupported type %d\n", (int)word);
        break;
    }
}

void WriteValue(CStream* stream, const RValue* value) { WriteValueAt(stream, value, 0); }

int DS_BytesLeft(CStream* stream)
{
    // Clamped at 0 because callers convert the result to unsigned, where a negative number would
    // pass as a huge size.
    int left = stream->GetSize() - stream->GetPosition();
    return left > 0 ? left : 0;
}

bool DS_ReadCount(CStream* stream, int minBytes, int* count)
{
    uint32_t read = stream->ReadU32();
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. With 10
    // bytes left and 4 per item, a count of 2 passes and 3 is refused; a count that passes also
    // fits an int.
    if (read > (uint32_t)(DS_BytesLeft(stream) / minBytes)) return false;
    *count = (int)read;
    return true;
}

// A string field into a fresh string value; false when its count runs past
// the data. Fewer than four bytes left read as the count 0.
static bool ReadStringField(RValue* value, CStream* stream)
{
    uint32_t length = stream->ReadU32();
    if (length > (uint32_t)DS_BytesLeft(stream)) return false;
    char* text = nullptr;
    if (length > 0) {
        // The extra byte leaves room for a terminator; length + 1 cannot wrap, since length is at
        // most the int that DS_BytesLeft returned.
        text = (char*)MEMORY_ALLOC(length + 1);
        stream->Read(text, (int)length);
    }
    RValue_InitString(value, text);
    value->flags = 0;
    MEMORY_FREE(text);
    return true;
}

static bool ReadValueAt(RValue* value, CStream* stream, int mode, int depth);

// An array in the value; its elements are read in elementMode.
static bool ReadArray(RValue* value, CStream* stream, int elementMode, int depth)
{
    value->kind = KIND_ARRAY;
    // The array is created before the checks below, so each early return leaves a value that can
    // be released.
    value->pRefArray = Array_Create(value);
    if (depth >= DS_MAX_NESTING) return false;
    int rowCount;
    // Four bytes is the smallest row, an empty one with just its length; an element likewise takes
    // at least its kind word.
    if (!DS_ReadCount(stream, 4, &rowCount)) return false;
    RefCountedArray* array = value->pRefArray;
    if (rowCount == 0) return true;
    array->rows = (ArrayRow*)MEMORY_ALLOC(sizeof(ArrayRow) * (size_t)rowCount);
    // Row and element counts are stored before reading goes on, so releasing a partly read array
    // reaches what was already stored.
    array->rowCount = rowCount;
    for (int row = 0; row < rowCount; row++) {
        int length;
        if (!DS_ReadCount(stream, 4, &length)) return false;
        if (length == 0) continue;
        ArrayRow& line = array->rows[row];
        line.elements = (RValue*)MEMORY_ALLOC(sizeof(RValue) * (size_t)length);
        line.length = length;
        for (int i = 0; i < length; i++) {
            if (!ReadValueAt(&line.elements[i], stream, elementMode, depth + 1)) return false;
        }
    }
    return true;
}

static void MakeUndefined(RValue* value)
{
    value->kind = KIND_UNDEFINED;
    value->flags = 0;
    value->v64 = 0;
}

static bool ReadValueAt(RValue* value, CStream* stream, int mode, int depth)
{
    // The old content goes first, so value must hold a valid RValue on entry; the zeroed slots
    // from DS_ResizeValues qualify.
    RValue_Release(value);
    uint32_t word = stream->ReadU32();

    if (mode == DS_READ_LEGACY) {
        // Every legacy value carries a double and a string field; the kind
        // word says which one is the value.
        double real = stream->ReadDouble();
        if (word == KIND_STRING) return ReadStringField(value, stream);
        RValue temporary;
        MakeUndefined(&temporary);
        // The unused string field must still be read, or the next value would start in the middle
        // of this one.
        bool ok = ReadStringField(&temporary, stream);
        RValue_Release(&temporary);
        value->kind = KIND_REAL;
        value->val = real;
        return ok;
    }

    value->kind = word;
    switch (word) {
    case KIND_REAL:
        value->val = stream->ReadDouble();
        return true;
    case KIND_STRING:
        // Undefined until the string is there, so that a failed read does not leave a string kind
        // over a leftover payload.
        value->kind = KIND_UNDEFINED;
        return ReadStringField(value, stream);
    case KIND_ARRAY:
        value->kind = KIND_UNDEFINED;
        return ReadArray(value, stream, mode, depth);
    default:
        break;
    }

    if (mode == DS_READ_FIRST_VERSION) {
        // Only kinds that carry no reference keep their word (with a zero
        // payload); a pointer, object, accessor or marked word from text
        // becomes undefined.
        switch (word) {
        case KIND_VEC3:
        case KIND_UNDEFINED:
        case KIND_INT32:
        case KIND_VEC4:
        case KIND_MATRIX:
        case KIND_INT64:
        case KIND_NULL:
        case KIND_BOOL:
        case KIND_ITERATOR:
        case KIND_UNSET:
            // No payload is read for these kinds in this mode; the next value follows the kind
            // word directly.
            value->v64 = 0;
            return true;
        default:
            MakeUndefined(value);
            return true;
        }
    }

    switch (word) {
    case KIND_BOOL:
        value->val = stream->ReadDouble();
        return true;
    // The eight bytes are still consumed, so that the next read starts at a kind word.
    case KIND_PTR:
        // An address from text means nothing in this process.
        stream->ReadU64();
        MakeUndefined(value);
        return true;
    case KIND_INT64:
        value->v64 = (int64_t)stream->ReadU64();
        return true;
    case KIND_INT32:
        value->v64 = 0;
        value->v32 = (int32_t)stream->ReadU32();
        return true;
    case KIND_UNDEFINED:
        return true;
    default:
        dbg_csol->Output("Attempting to ReadValue for unsupported type %d\n", (int)word);
        MakeUndefined(value);
        return true;
    }
}

bool ReadValue(RValue* value, CStream* stream, int mode) { return ReadValueAt(value, stream, mode, 0); }

// ---------------------------------------------------------------------------
// Text forms

void DS_BeginTextForm(CStream* stream, uint32_t identifier) { stream->WriteU32(identifier); }

char* DS_EndTextForm(CStream* stream)
{
    char* text = nullptr;
    stream->ToHex(&text);
    return text;
}

int DS_OpenTextForm(CStream* stream, const char* text, int kindBase, bool legacy)
{
    if (text != nullptr) stream->FromHex(text);
    uint32_t identifier = stream->ReadU32();
    // For kindBase 3 this is 301, so 301 is read as the first version, 302 as the current one, and
    // anything else is refused. The legacy flag is looked at only after that check and then wins
    // over the version.
    uint32_t firstVersion = (uint32_t)kindBase * 100 + 1;
    if (identifier != firstVersion && identifier != firstVersion + 1) return -1;
    if (legacy) return DS_READ_LEGACY;
    return identifier == firstVersion ? DS_READ_FIRST_VERSION : DS_READ_CURRENT;
}

RValue* DS_ReadValues(CStream* stream, int count, int mode, bool* ok)
{
    *ok = true;
    RValue* items = nullptr;
    // A count of 0 gives null with *ok true, so callers must test *ok and not the pointer.
    if (!DS_ResizeValues(&items, 0, count)) {
        *ok = false;
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        if (!ReadValue(&items[i], stream, mode)) {
            // The whole count can be released, since slots not yet read are still the zeros from
            // DS_ResizeValues.
            DS_ReleaseValues(items, count);
            MEMORY_FREE(items);
            *ok = false;
            return nullptr;
        }
    }
    return items;
}
