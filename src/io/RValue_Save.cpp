// Value save format. The reader never trusts a count: every declared row and
// element needs at least one 4-byte field still to come, so the reader keeps
// the bytes already promised to declared items and refuses a count that the
// rest of the buffer cannot hold. What it allocates is thus bounded by a small
// multiple of the buffer's size.
#include "io/RValue_Save.h"

#include <cstdint>

#include "core/MemoryManager.h"
#include "io/IBuffer.h"

// Deeper arrays than any game builds; bounds the reader's recursion.
static const int SAVE_MAX_NESTING = 1024;
static const int64_t SAVE_MIN_FIELD = 4;

static bool WriteNumber(IBuffer* buffer, int dataType, double number)
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_REAL;
    value.val = number;
    return buffer->Write(dataType, &value) == 0;
}

static bool WriteKindAndReal(IBuffer* buffer, double number)
{
    return WriteNumber(buffer, eBuffer_S32, KIND_REAL) && WriteNumber(buffer, eBuffer_F64, number);
}

// The arrays being written, innermost first: an array met again inside itself
// is written as an empty array, so a self-containing array cannot recurse forever.
struct WritePath {
    const RefCountedArray* array;
    const WritePath* outer;
};

static bool OnPath(const WritePath* path, const RefCountedArray* array)
{
    for (; path != nullptr; path = path->outer)
        if (path->array == array) return true;
    return false;
}

static bool WriteValue(const RValue* value, IBuffer* buffer, const WritePath* path);

static bool WriteArray(const RefCountedArray* array, IBuffer* buffer, const WritePath* path)
{
    if (!WriteNumber(buffer, eBuffer_S32, KIND_ARRAY)) return false;
    if (array == nullptr || OnPath(path, array)) return WriteNumber(buffer, eBuffer_S32, 0);
    WritePath inner = {array, path};
    if (!WriteNumber(buffer, eBuffer_S32, array->rowCount)) return false;
    for (int i = 0; i < array->rowCount; i++) {
        const ArrayRow* row = &array->rows[i];
        int length = row->length > 0 ? row->length : 0;
        if (!WriteNumber(buffer, eBuffer_S32, length)) return false;
        for (int j = 0; j < length; j++)
            if (!WriteValue(&row->elements[j], buffer, &inner)) return false;
    }
    return true;
}

// The whole kind word decides: a value carrying a container mark is its kind
// word alone.
static bool WriteValue(const RValue* value, IBuffer* buffer, const WritePath* path)
{
    switch (value->kind) {
    case KIND_REAL:
    case KIND_BOOL:
        return WriteKindAndReal(buffer, value->val);
    case KIND_INT32:
        return WriteKindAndReal(buffer, value->v32);
    case KIND_INT64:
        return WriteKindAndReal(buffer, static_cast<double>(value->v64));
    case KIND_STRING: {
        const char* text = value->pRefString != nullptr ? value->pRefString->text : nullptr;
        return WriteNumber(buffer, eBuffer_S32, KIND_STRING) && IBuffer::WriteString(buffer, text) == 0;
    }
    case KIND_ARRAY:
        return WriteArray(value->pRefArray, buffer, path);
    default:
        return WriteNumber(buffer, eBuffer_S32, static_cast<int32_t>(value->kind));
    }
}

bool RValue_WriteToBuffer(const RValue* value, IBuffer* buffer) { return WriteValue(value, buffer, nullptr); }

struct SaveReader {
    IBuffer* buffer;
    int64_t promised;  // bytes that declared, unread rows and elements still need
    int depth;
};

static bool ReadNumber(IBuffer* buffer, int dataType, double* number)
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_UNDEFINED;
    bool read = buffer->Read(dataType, &value) == 0 && (value.kind & KIND_MASK) == KIND_REAL;
    *number = read ? value.val : 0.0;
    RValue_Release(&value);
    return read;
}

// A row count or a row length: not negative, and small enough that its items
// (each at least one field) fit in the bytes left beside those already promised.
static bool ReadCount(SaveReader* reader, int* count)
{
    double number;
    if (!ReadNumber(reader->buffer, eBuffer_S32, &number) || number < 0) return false;
    int64_t left = static_cast<int64_t>(reader->buffer->size) - reader->buffer->position;
    int64_t needed = static_cast<int64_t>(number) * SAVE_MIN_FIELD;
    if (needed + reader->promised > left) return false;
    reader->promised += needed;
    *count = static_cast<int>(number);
    return true;
}

static bool ReadValue(SaveReader* reader, RValue* value);

// Rows and elements are made at their declared counts (rows empty, elements
// real 0) so that a failure part-way leaves an array that releases cleanly.
static bool ReadArray(SaveReader* reader, RValue* value)
{
    if (++reader->depth > SAVE_MAX_NESTING) return false;
    RefCountedArray* array = Array_Create(value);
    value->pRefArray = array;
    int rowCount;
    if (!ReadCount(reader, &rowCount)) return false;
    array->rows = static_cast<ArrayRow*>(MEMORY_ALLOC(sizeof(ArrayRow) * rowCount));
    array->rowCount = rowCount;
    for (int i = 0; i < rowCount; i++) {
        reader->promised -= SAVE_MIN_FIELD;
        ArrayRow* row = &array->rows[i];
        int length;
        if (!ReadCount(reader, &length)) return false;
        row->elements = static_cast<RValue*>(MEMORY_ALLOC(sizeof(RValue) * length));
        row->length = length;
        for (int j = 0; j < length; j++) {
            reader->promised -= SAVE_MIN_FIELD;
            if (!ReadValue(reader, &row->elements[j])) return false;
        }
    }
    reader->depth--;
    return true;
}

static bool ReadValue(SaveReader* reader, RValue* value)
{
    RValue_Release(value);
    double word;
    if (!ReadNumber(reader->buffer, eBuffer_S32, &word)) return false;
    value->kind = static_cast<uint32_t>(static_cast<int32_t>(word));
    switch (value->kind) {
    case KIND_REAL:
        return ReadNumber(reader->buffer, eBuffer_F64, &value->val);
    case KIND_STRING: {
        char* text = IBuffer::ReadString(reader->buffer);
        if (text == nullptr) return false;
        RValue_SetString(value, text);
        MEMORY_FREE(text);
        return true;
    }
    case KIND_ARRAY:
        return ReadArray(reader, value);
    default:
        return true;
    }
}

bool RValue_ReadFromBuffer(RValue* value, IBuffer* buffer)
{
    SaveReader reader = {buffer, 0, 0};
    if (ReadValue(&reader, value)) return true;
    RValue_Release(value);
    return false;
}
