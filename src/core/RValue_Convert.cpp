// Value conversions, the value hash and the text form.
#include "core/RValue_Convert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CRC.h"
#include "core/Error.h"
#include "core/MemoryManager.h"

// Turns script values into reals, integers, hashes and text by switching on the masked kind, so
// the list and map mark bits do not affect the result. Numeric conversions read an array through
// its first element, after a check for circular nesting, and report kinds they cannot convert
// through VM_Error. Text goes into a growable buffer whose cursor, block and capacity travel
// together through the helpers. Nested arrays re-enter RValue_AppendText, and the shared visit
// counter keeps an array from being expanded twice in one outermost conversion.
TextVisitCounterRecord TextVisitCounter;
static ObjectTextProc g_objectText;

ObjectTextProc RValue_SetObjectTextProc(ObjectTextProc proc)
{
    ObjectTextProc previous = g_objectText;
    g_objectText = proc;
    return previous;
}

// [0][0] of an array when it holds an array, else null; storage is not touched.
static const RefCountedArray* FirstNestedArray(const RefCountedArray* array)
{
    if (array == nullptr || array->rowCount < 1 || array->rows[0].length < 1) return nullptr;
    const RValue* element = &array->rows[0].elements[0];
    return (element->kind & KIND_MASK) == KIND_ARRAY ? element->pRefArray : nullptr;
}

// An array that holds itself at [0][0] (directly or further down) has no first
// number: following it with the reference path would duplicate without end.
static bool FirstElementChainIsCircular(const RefCountedArray* array)
{
    // fast takes two steps for each step of slow, so on a loop they must meet, while on a finite
    // chain fast reaches null first. For an array whose [0][0] is itself, both stand on it after
    // one round. slow needs no null test because fast has already passed where it steps.
    const RefCountedArray* slow = array;
    const RefCountedArray* fast = array;
    for (;;) {
        fast = FirstNestedArray(fast);
        if (fast == nullptr) return false;
        fast = FirstNestedArray(fast);
        if (fast == nullptr) return false;
        slow = FirstNestedArray(slow);
        if (slow == fast) return true;
    }
}

// The element [0][0] through which an array value converts, made when missing;
// null for a circular array (which converts as 0).
static RValue* FirstElement(RValue* value)
{
    if (FirstElementChainIsCircular(value->pRefArray)) return nullptr;
    // Asking for a reference can change the array, which is why the numeric conversions take a
    // non-const value while RValue_Hash takes a const one.
    RValue* element = Array_GetElementRef(value, 0);
    while (element != nullptr && (element->kind & KIND_MASK) == KIND_ARRAY) element = Array_GetElementRef(element, 0);
    return element;
}

static const char* StringText(const RValue* value)
{
    return value->pRefString != nullptr ? value->pRefString->text : nullptr;
}

// Truncation toward zero, saturated to [min, max]; NaN gives 0.
static int64_t TruncateSaturated(double real, int64_t min, int64_t max)
{
    if (std::isnan(real)) return 0;
    if (real <= static_cast<double>(min)) return min;
    // INT64_MAX rounds up to 2^63 as a double, so the test must be >= to catch that value too,
    // whose cast would be undefined.
    if (real >= static_cast<double>(max)) return max;
    return static_cast<int64_t>(real);
}

static int64_t TruncateToInt64(double real) { return TruncateSaturated(real, INT64_MIN, INT64_MAX); }
static int32_t TruncateToInt32(double real)
{
    return static_cast<int32_t>(TruncateSaturated(real, INT32_MIN, INT32_MAX));
}

// Strings give their leading number, so "12abc" is 12 and "abc" is 0. Pointers are an error here,
// though ToInteger64 accepts them.
double RValue_ToReal(RValue* value)
{
    uint32_t kind = value->kind & KIND_MASK;
    switch (kind) {
    case KIND_REAL:
    case KIND_BOOL:
        return value->val;
    case KIND_STRING: {
        const char* text = StringText(value);
        return text != nullptr ? atof(text) : 0.0;
    }
    case KIND_UNDEFINED:
        return 0.0;
    case KIND_ARRAY: {
        RValue* element = FirstElement(value);
        return element != nullptr ? RValue_ToReal(element) : 0.0;
    }
    case KIND_INT32:
        return value->v32;
    case KIND_INT64:
        return static_cast<double>(value->v64);
    case KIND_UNSET:
        VM_Error("REAL argument is unset");
        return 0.0;
    default:
        VM_Error("REAL argument incorrect type %d", kind);
        return 0.0;
    }
}

// ToInt64 and ToPtr differ only in the base of their string parse and in the
// name their messages give.
static int64_t ToInteger64(RValue* value, int base, const char* name)
{
    uint32_t kind = value->kind & KIND_MASK;
    switch (kind) {
    case KIND_REAL:
    case KIND_BOOL:
        return TruncateToInt64(value->val);
    case KIND_STRING: {
        const char* text = StringText(value);
        // The base matters only here: the text "10" is 10 for RValue_ToInt64 and 16 for
        // RValue_ToPtr.
        return text != nullptr ? strtoll(text, nullptr, base) : 0;
    }
    case KIND_UNDEFINED:
        return 0;
    case KIND_ARRAY: {
        RValue* element = FirstElement(value);
        return element != nullptr ? ToInteger64(element, base, name) : 0;
    }
    case KIND_PTR:
    case KIND_INT64:
        return value->v64;
    case KIND_INT32:
        return value->v32;
    case KIND_UNSET:
        VM_Error("%s argument is unset", name);
        return 0;
    default:
        VM_Error("%s argument incorrect type %d", name, kind);
        return 0;
    }
}

int64_t RValue_ToInt64(RValue* value) { return ToInteger64(value, 10, "I64"); }
int64_t RValue_ToPtr(RValue* value) { return ToInteger64(value, 16, "PTR"); }

// Reals saturate to the int32 range; every other kind is the low 32 bits of
// the 64-bit conversion (strtol and strtoll agree where long is 64 bits).
static_assert(sizeof(long) == 8, "strtol is read through strtoll");
int32_t RValue_ToInt32(RValue* value)
{
    switch (value->kind & KIND_MASK) {
    case KIND_REAL:
    case KIND_BOOL:
        return TruncateToInt32(value->val);
    case KIND_ARRAY: {
        RValue* element = FirstElement(value);
        // Recurses here rather than into ToInteger64 so that a real inside an array still
        // saturates.
        return element != nullptr ? RValue_ToInt32(element) : 0;
    }
    default:
        // The real 4294967297 saturates to 2147483647 above, while the same number as an int64 or
        // a string keeps its low 32 bits and gives 1.
        return static_cast<int32_t>(static_cast<uint32_t>(ToInteger64(value, 10, "I32")));
    }
}

// Equal hashes do not mean equal values: 1.2 and 1.9 both truncate to 1, and the int64 1 lands
// there too, so a lookup must still compare the values.
uint32_t RValue_Hash(const RValue* value)
{
    switch (value->kind & KIND_MASK) {
    case KIND_REAL:
        return static_cast<uint32_t>(TruncateToInt32(value->val));
    case KIND_STRING:
        return value->pRefString != nullptr ? CRC_CalcString(value->pRefString->text) : 0;
    case KIND_ARRAY:
        // The record's address: fixed for the array's lifetime, unlike its rows
        // block, which moves when the array grows.
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value->pRefArray));
    case KIND_UNSET:
        VM_Error("HASH argument is unset");
        break;
    default:
        break;
    }
    return static_cast<uint32_t>(value->v64);
}

// Makes room for n more characters after the cursor (and the NUL); false when
// the text cannot grow, which then ends where it is.
static bool Reserve(char** cursor, char** buffer, int* capacity, size_t n)
{
    if (*buffer == nullptr) {
        *capacity = 0;
        *cursor = nullptr;
    }
    // used counts the terminator: with 1000 characters in a 1024-byte block it is 1001, so 50 more
    // need 1051 and the block doubles to 2048. Adding 3000 instead outgrows the doubled size and
    // asks for 4002.
    size_t used = (*buffer != nullptr ? static_cast<size_t>(*cursor - *buffer) : 0) + 1;
    size_t current = *capacity > 0 ? static_cast<size_t>(*capacity) : 0;
    if (current >= used + n) return true;
    size_t grown = 2 * current;
    if (grown < used + n + 1) grown = used + n + 1;
    // Doubling can pass the int limit while the text itself still fits, so the smaller size is
    // tried before giving up.
    if (grown > INT32_MAX) grown = used + n + 1;
    // Growth works on a local copy, so after a failure the caller's block and cursor still
    // describe the old text. After a success the block may have moved, so the cursor is rebuilt
    // from its offset.
    char* block = *buffer;
    if (grown > INT32_MAX || !MEMORY_GROW(block, grown)) return false;
    if (*buffer == nullptr) block[0] = '\0';
    *cursor = block + (used - 1);
    *buffer = block;
    *capacity = static_cast<int>(grown);
    return true;
}

// Writes the whole piece or none of it. The piece must not lie inside the buffer, because Reserve
// may move the block before the copy.
static void Append(char** cursor, char** buffer, int* capacity, const char* text, size_t n)
{
    if (!Reserve(cursor, buffer, capacity, n)) return;
    memcpy(*cursor, text, n);
    *cursor += n;
    **cursor = '\0';
}

static void AppendText(char** cursor, char** buffer, int* capacity, const char* text)
{
    Append(cursor, buffer, capacity, text, strlen(text));
}

static void AppendReal(char** cursor, char** buffer, int* capacity, double real)
{
    if (std::isnan(real)) {
        AppendText(cursor, buffer, capacity, "NaN");
        return;
    }
    // Equal to its 64-bit truncation: the only doubles in [-2^63, 2^63) that
    // truncate exactly, so the cast below is defined.
    if (real >= -9223372036854775808.0 && real < 9223372036854775808.0 &&
        static_cast<double>(static_cast<int64_t>(real)) == real) {
        char number[256];
        snprintf(number, sizeof number, "%lld", static_cast<long long>(real));
        AppendText(cursor, buffer, capacity, number);
        return;
    }
    // Whole numbers in range left above, so 3.0 prints as "3" and 2.5 as "2.50". The largest
    // double takes 309 digits, a sign and two decimals, which fits.
    char number[512];
    snprintf(number, sizeof number, "%.2f", real);
    AppendText(cursor, buffer, capacity, number);
}

static void AppendArray(char** cursor, char** buffer, int* capacity, RefCountedArray* array)
{
    // A mark at or above base was set during the current outermost conversion, so a second meeting
    // prints as empty, whether the array contains itself or merely appears twice side by side.
    if (array == nullptr || array->visitMark >= TextVisitCounter.base) {
        AppendText(cursor, buffer, capacity, "{  }");
        return;
    }
    // Set before the elements are walked, or an array holding itself would recurse without end.
    array->visitMark = TextVisitCounter.calls;
    AppendText(cursor, buffer, capacity, "{ ");
    for (int i = 0; i < array->rowCount; i++) {
        const ArrayRow* row = &array->rows[i];
        AppendText(cursor, buffer, capacity, "{ ");
        for (int j = 0; j < row->length; j++) {
            if (j > 0) AppendText(cursor, buffer, capacity, ",");
            RValue_AppendText(cursor, buffer, capacity, &row->elements[j]);
        }
        // The separator follows the last row too: rows 1,2 and 3 come out as "{ { 1,2 }, { 3 },
        // }".
        AppendText(cursor, buffer, capacity, " }, ");
    }
    AppendText(cursor, buffer, capacity, " }");
}

static void AppendValue(char** cursor, char** buffer, int* capacity, const RValue* value, uint32_t mark)
{
    char number[256];
    switch (value->kind & KIND_MASK) {
    case KIND_REAL:
        AppendReal(cursor, buffer, capacity, value->val);
        break;
    case KIND_STRING: {
        const char* text = StringText(value);
        if (text != nullptr) AppendText(cursor, buffer, capacity, text);
        break;
    }
    case KIND_ARRAY:
        AppendArray(cursor, buffer, capacity, value->pRefArray);
        break;
    case KIND_PTR:
        snprintf(number, sizeof number, "%p", value->ptr);
        AppendText(cursor, buffer, capacity, number);
        break;
    case KIND_UNDEFINED:
        AppendText(cursor, buffer, capacity, "undefined");
        break;
    case KIND_OBJECT:
        if (value->pObj == nullptr)
            AppendText(cursor, buffer, capacity, "null");
        else if (g_objectText != nullptr)
            g_objectText(cursor, buffer, capacity, value->pObj, mark);
        break;
    case KIND_INT32:
        snprintf(number, sizeof number, "%d", value->v32);
        AppendText(cursor, buffer, capacity, number);
        break;
    case KIND_INT64:
        snprintf(number, sizeof number, "%lld", static_cast<long long>(value->v64));
        AppendText(cursor, buffer, capacity, number);
        break;
    case KIND_BOOL:
        AppendText(cursor, buffer, capacity, value->val != 0.0 ? "1" : "0");
        break;
    case KIND_UNSET:
        VM_Error("STRING argument is unset");
        break;
    default:
        break;
    }
}

// Each call takes a higher mark, so old marks need no clearing. If the outermost call gets 10,
// base is 10 and arrays expanded below it are marked 10 or more; the next conversion starts above
// those and expands them afresh. depth must return to zero on each way out, or base would stop
// advancing.
void RValue_AppendText(char** cursor, char** buffer, int* capacity, const RValue* value)
{
    uint32_t mark = ++TextVisitCounter.calls;
    if (TextVisitCounter.depth == 0) TextVisitCounter.base = mark;
    TextVisitCounter.depth++;
    AppendValue(cursor, buffer, capacity, value, mark);
    TextVisitCounter.depth--;
}

// The caller frees the returned block. Up to 1023 characters fit the first allocation; longer text
// may move, so text is passed by address and read back afterwards.
char* RValue_NewAppendedText(const RValue* value)
{
    int capacity = 1024;
    char* text = (char*)MEMORY_ALLOC((size_t)capacity);
    text[0] = '\0';
    char* cursor = text;
    RValue_AppendText(&cursor, &text, &capacity, value);
    return text;
}
