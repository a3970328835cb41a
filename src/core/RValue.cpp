// Script values and their strings: the release of what a value holds and the
// operations that make string values. Copy and release themselves are inline
// in the header; the array half of release lives here with the string half.
#include "core/RValue.h"

#include <cstring>

#include "core/MemoryManager.h"

void RefCountedString::Release(RefCountedString* record)
{
    if (--record->refCount > 0) return;
    MEMORY_FREE(record->text);
    record->text = nullptr;
    record->length = 0;
    MEMORY_FREE(record);
}

// Last reference gone: elements first (depth-first through nested arrays),
// then each row's block, the row block and the record.
static void FreeArrayStorage(RefCountedArray* array)
{
    for (int i = 0; i < array->rowCount; i++) {
        ArrayRow* row = &array->rows[i];
        for (int j = 0; j < row->length; j++) RValue_Release(&row->elements[j]);
        MEMORY_FREE(row->elements);
        row->elements = nullptr;
    }
    MEMORY_FREE(array->rows);
    MEMORY_FREE(array);
}

void RValue_Free(RValue* value)
{
    switch (value->kind & KIND_MASK) {
    case KIND_STRING:
        if (value->pRefString != nullptr) RefCountedString::Release(value->pRefString);
        value->pRefString = nullptr;
        break;
    case KIND_ARRAY: {
        RefCountedArray* array = value->pRefArray;
        if (array == nullptr) break;
        int previous = array->refCount--;
        if (array->owner == value) array->owner = nullptr;
        if (previous == 1) {
            FreeArrayStorage(array);
            value->pRefArray = nullptr;
        }
        break;
    }
    case KIND_PTR:
        if ((value->flags & RVALUE_FLAG_OWNED) != 0 && value->ptr != nullptr) {
            delete static_cast<COwnedObject*>(value->ptr);
            value->ptr = nullptr;
        }
        break;
    default:
        break;
    }
}

char* VM_StrDup(const char* text)
{
    if (text == nullptr) return nullptr;
    size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(MEMORY_ALLOC(size));
    memcpy(copy, text, size);
    return copy;
}

int VM_StrNLen(const char* text, int max)
{
    if (text == nullptr) return 0;
    for (int i = 0; i < max; i++)
        if (text[i] == '\0') return i;
    return max < 0 ? 0 : max;
}

static RefCountedString* NewStringRecord(const char* text)
{
    RefCountedString* record = static_cast<RefCountedString*>(MEMORY_ALLOC(sizeof(RefCountedString)));
    record->text = VM_StrDup(text);
    record->refCount = 1;
    record->length = text != nullptr ? static_cast<int>(strlen(text)) : 0;
    return record;
}

// The record is made before the old content goes, so the text may come from
// the value itself.
void RValue_SetString(RValue* value, const char* text)
{
    RefCountedString* record = NewStringRecord(text);
    RValue_Release(value);
    value->kind = KIND_STRING;
    value->pRefString = record;
}

void RValue_InitString(RValue* value, const char* text)
{
    value->pRefString = NewStringRecord(text);
    value->kind = KIND_STRING;
}

void RValue_SetStringRecord(RValue* value, RefCountedString* record)
{
    if (record != nullptr) record->refCount++;
    RValue_Release(value);
    value->kind = KIND_STRING;
    value->pRefString = record;
}
