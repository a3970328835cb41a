// Script arrays: packed indexes, element reads and writes, copy on write.
// Storage is asked for in powers of two, so filling an array one element at a
// time is linear. A row remembers its block's capacity, so an append that fits
// asks the memory manager nothing. New rows and elements are cleared here
// (empty rows, real 0 elements).
#include <cstring>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

ArrayIndexErrorRecord ArrayIndexError;

// Truncating division: -1 is (0, -1), -32000 is (-1, 0), 31999 is (0, 31999).
static void DecodeIndex(int index, int* i, int* j)
{
    *i = index / ARRAY_ROW_STRIDE;
    *j = index - *i * ARRAY_ROW_STRIDE;
}

static void RecordIndexError(const RefCountedArray* array, int i, int j)
{
    int rowCount = array != nullptr ? array->rowCount : 0;
    ArrayIndexError.set = 1;
    ArrayIndexError.first = i;
    ArrayIndexError.second = j;
    ArrayIndexError.rowCount = rowCount;
    ArrayIndexError.rowLength = (i >= 0 && i < rowCount) ? array->rows[i].length : -1;
}

// Block size for count items: the next power of two, so repeated growth by one
// reuses the block until it is full.
static size_t StorageSize(size_t itemSize, int count)
{
    size_t capacity = 1;
    while (capacity < (size_t)count) capacity <<= 1;
    return itemSize * capacity;
}

static bool GrowRows(RefCountedArray* array, int rowCount)
{
    if (!MEMORY_GROW(array->rows, StorageSize(sizeof(ArrayRow), rowCount) / sizeof(ArrayRow))) return false;
    memset(array->rows + array->rowCount, 0, sizeof(ArrayRow) * (rowCount - array->rowCount));
    array->rowCount = rowCount;
    return true;
}

static bool GrowRow(ArrayRow* row, int length)
{
    if (length > row->capacity) {
        size_t slots = StorageSize(sizeof(RValue), length) / sizeof(RValue);
        if (!MEMORY_GROW(row->elements, slots)) return false;
        row->capacity = (int)slots;
    }
    memset(row->elements + row->length, 0, sizeof(RValue) * (length - row->length));
    row->length = length;
    return true;
}

RefCountedArray* Array_Create(RValue* owner)
{
    RefCountedArray* array = static_cast<RefCountedArray*>(MEMORY_ALLOC(sizeof(RefCountedArray)));
    array->refCount = 1;
    array->owner = owner;
    return array;
}

RefCountedArray* Array_Duplicate(const RefCountedArray* array, RValue* newOwner)
{
    if (array == nullptr) return nullptr;
    RefCountedArray* copy = Array_Create(newOwner);
    if (array->rowCount <= 0) return copy;
    copy->rows = static_cast<ArrayRow*>(MEMORY_ALLOC(sizeof(ArrayRow) * array->rowCount));
    copy->rowCount = array->rowCount;
    for (int i = 0; i < array->rowCount; i++) {
        const ArrayRow* source = &array->rows[i];
        if (source->length <= 0) continue;
        ArrayRow* row = &copy->rows[i];
        row->elements = static_cast<RValue*>(MEMORY_ALLOC(sizeof(RValue) * source->length));
        row->length = source->length;
        row->capacity = source->length;
        for (int j = 0; j < source->length; j++) RValue_Copy(&row->elements[j], &source->elements[j]);
    }
    return copy;
}

static void SetReal(RValue* value, double real)
{
    RValue_Release(value);
    value->kind = KIND_REAL;
    value->val = real;
}

void RValue_SetRealArray(RValue* value, int count, const double* reals)
{
    RValue_Release(value);
    value->kind = KIND_ARRAY;
    value->flags = 0;
    RefCountedArray* array = Array_Create(value);
    value->pRefArray = array;
    array->rows = static_cast<ArrayRow*>(MEMORY_ALLOC(sizeof(ArrayRow)));
    array->rowCount = 1;
    if (count <= 0) return;
    ArrayRow* row = &array->rows[0];
    row->elements = static_cast<RValue*>(MEMORY_ALLOC(sizeof(RValue) * count));
    row->length = count;
    row->capacity = count;
    for (int i = 0; i < count; i++) SetReal(&row->elements[i], reals[i]);
}

bool Array_GetElement(RValue* out, RValue* value, int index)
{
    if ((value->kind & KIND_MASK) != KIND_ARRAY) {
        if (index != ARRAY_NO_INDEX) VM_Error("trying to index a variable which is not an array");
        RValue_Copy(out, value);
        return true;
    }
    RefCountedArray* array = value->pRefArray;
    if (array != nullptr && array->owner == nullptr) array->owner = value;
    if (index == ARRAY_NO_INDEX) {
        RValue_Copy(out, value);
        return true;
    }
    int i, j;
    DecodeIndex(index, &i, &j);
    if (array != nullptr && i >= 0 && i < array->rowCount && j >= 0 && j < array->rows[i].length) {
        RValue_Copy(out, &array->rows[i].elements[j]);
        return true;
    }
    RecordIndexError(array, i, j);
    SetReal(out, 0.0);
    return false;
}

// Grows the array so that [i][j] exists and returns it; null for a negative i or j
// (the rows still grow for a large i) or when the array cannot grow.
static RValue* ReachElement(RefCountedArray* array, int i, int j)
{
    if (i >= array->rowCount && !GrowRows(array, i + 1)) return nullptr;
    if (i < 0 || j < 0) return nullptr;
    ArrayRow* row = &array->rows[i];
    if (j >= row->length && !GrowRow(row, j + 1)) return nullptr;
    return &row->elements[j];
}

void Array_SetElement(RValue* arrayValue, const RValue* newValue, int index)
{
    RefCountedArray* array = arrayValue->pRefArray;
    if ((arrayValue->kind & KIND_MASK) != KIND_ARRAY || array == nullptr) return;
    // The reference is taken first: growth may move newValue if it is an element.
    RValue held = RValue_TakeReference(newValue);
    int i, j;
    DecodeIndex(index, &i, &j);
    RValue* element = ReachElement(array, i, j);
    if (element == nullptr) {
        RecordIndexError(array, i, j);
        RValue_Release(&held);
        return;
    }
    RValue_Place(element, held);
}

// Makes value hold an array it may write in place: a new one when it holds none,
// a duplicate when the one it holds is shared and owned by another holder.
static RefCountedArray* PrepareForWrite(RValue* value)
{
    RefCountedArray* array = value->pRefArray;
    if ((value->kind & KIND_MASK) != KIND_ARRAY || array == nullptr) {
        RValue_Release(value);
        value->kind = KIND_ARRAY;
        value->pRefArray = Array_Create(value);
    } else if (array->refCount != 1 && array->owner != value) {
        array->refCount--;
        value->pRefArray = Array_Duplicate(array, value);
    }
    return value->pRefArray;
}

void RValue_AssignIndexed(RValue* target, const RValue* source, int index)
{
    if (index == ARRAY_NO_INDEX) {
        RefCountedArray* sourceArray = source->pRefArray;
        if ((target->kind & KIND_MASK) == KIND_ARRAY && (source->kind & KIND_MASK) == KIND_ARRAY &&
            sourceArray != nullptr && sourceArray->owner == nullptr)
            sourceArray->owner = const_cast<RValue*>(source);
        RValue_Copy(target, source);
        return;
    }
    // Held across the preparation, which may release or move what source points at.
    RValue held = RValue_TakeReference(source);
    RefCountedArray* array = PrepareForWrite(target);
    if (array->owner == nullptr) array->owner = target;
    Array_SetElement(target, &held, index);
    RValue_Release(&held);
}

RValue* Array_GetElementRef(RValue* value, int index)
{
    RefCountedArray* array = PrepareForWrite(value);
    int i, j;
    DecodeIndex(index, &i, &j);
    return ReachElement(array, i, j);
}
