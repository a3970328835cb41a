// Byte buffer stand-in: see the header.
#include "io/IBuffer.h"

#include <cstdint>
#include <cstring>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue_Convert.h"

static int AlignmentFor(int request)
{
    int wanted = request & 511;
    int alignment = 1;
    while (alignment < wanted) alignment <<= 1;
    return alignment;
}

static int SizeOfType(int dataType)
{
    static const int sizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8};
    return dataType >= 1 && dataType <= 12 ? sizes[dataType] : 0;
}

IBuffer::IBuffer(int size, int type, int alignmentRequest)
    : data(nullptr), size(size > 0 ? size : 0), alignment(AlignmentFor(alignmentRequest)), type(type),
      position(0), usedSize(this->size)
{
    scratch.v64 = 0;
    scratch.flags = 0;
    scratch.kind = KIND_UNDEFINED;
    if (this->size > 0) data = static_cast<uint8_t*>(MEMORY_ALLOC(this->size));
}

IBuffer::~IBuffer()
{
    RValue_Release(&scratch);
    MEMORY_FREE(data);
}

static void AlignPosition(IBuffer* buffer)
{
    int mask = buffer->alignment - 1;
    buffer->position = (buffer->position + mask) & ~mask;
}

int IBuffer::Write(int dataType, RValue* value)
{
    AlignPosition(this);
    if (position >= size && type != eBuffer_Grow) return -2;

    uint8_t bytes[8];
    const uint8_t* source = bytes;
    int length = SizeOfType(dataType);
    switch (dataType) {
    case eBuffer_U8:
    case eBuffer_S8:
    case eBuffer_U16:
    case eBuffer_S16:
    case eBuffer_S32: {
        int32_t number = RValue_ToInt32(value);
        memcpy(bytes, &number, 4);
        break;
    }
    case eBuffer_U32:
    case eBuffer_U64: {
        int64_t number = RValue_ToInt64(value);
        memcpy(bytes, &number, 8);
        break;
    }
    case eBuffer_Bool:
        bytes[0] = RValue_ToReal(value) != 0.0 ? 1 : 0;
        break;
    case eBuffer_F32: {
        float number = static_cast<float>(RValue_ToReal(value));
        memcpy(bytes, &number, 4);
        break;
    }
    case eBuffer_F64: {
        double number = RValue_ToReal(value);
        memcpy(bytes, &number, 8);
        break;
    }
    case eBuffer_String:
    case eBuffer_Text: {
        if ((value->kind & KIND_MASK) != KIND_STRING || value->pRefString == nullptr ||
            value->pRefString->text == nullptr)
            return -1;
        source = reinterpret_cast<const uint8_t*>(value->pRefString->text);
        length = static_cast<int>(strlen(value->pRefString->text)) + (dataType == eBuffer_String ? 1 : 0);
        break;
    }
    default:
        return -1;
    }

    if (static_cast<int64_t>(position) + length > size) {
        if (type != eBuffer_Grow) return -2;
        int64_t grown = size > 0 ? size : 1;
        while (grown < static_cast<int64_t>(position) + length) grown *= 2;
        if (grown > INT32_MAX) return -2;
        data = static_cast<uint8_t*>(MEMORY_REALLOC(data, static_cast<size_t>(grown)));
        memset(data + size, 0, static_cast<size_t>(grown - size));
        size = static_cast<int>(grown);
    }
    memcpy(data + position, source, static_cast<size_t>(length));
    position += length;
    if (position > usedSize) usedSize = position < size ? position : size;
    return 0;
}

static void SetReal(RValue* value, double real)
{
    RValue_Release(value);
    value->kind = KIND_REAL;
    value->val = real;
}

// A little-endian number of type T at bytes, as a real.
template <typename T>
static double LoadNumber(const uint8_t* bytes)
{
    T number;
    memcpy(&number, bytes, sizeof number);
    return static_cast<double>(number);
}

int IBuffer::Read(int dataType, RValue* out)
{
    SetReal(out, 0.0);
    AlignPosition(this);
    if (position >= size) {
        SetReal(out, -3.0);
        return -1;
    }
    if (dataType == eBuffer_String || dataType == eBuffer_Text) {
        int length = 0;
        while (position + length < usedSize && data[position + length] != 0) length++;
        char* text = static_cast<char*>(MEMORY_ALLOC(static_cast<size_t>(length) + 1));
        memcpy(text, data + position, static_cast<size_t>(length));
        text[length] = '\0';
        RValue_SetString(out, text);
        MEMORY_FREE(text);
        position += length + 1;
        return 0;
    }
    int length = SizeOfType(dataType);
    if (length == 0) return -1;
    if (static_cast<int64_t>(position) + length > size) {
        SetReal(out, -3.0);
        return -1;
    }
    const uint8_t* bytes = data + position;
    position += length;
    switch (dataType) {
    case eBuffer_U8:
    case eBuffer_Bool:
        SetReal(out, LoadNumber<uint8_t>(bytes));
        break;
    case eBuffer_S8:
        SetReal(out, LoadNumber<int8_t>(bytes));
        break;
    case eBuffer_U16:
        SetReal(out, LoadNumber<uint16_t>(bytes));
        break;
    case eBuffer_S16:
        SetReal(out, LoadNumber<int16_t>(bytes));
        break;
    case eBuffer_U32:
        SetReal(out, LoadNumber<uint32_t>(bytes));
        break;
    case eBuffer_S32:
        SetReal(out, LoadNumber<int32_t>(bytes));
        break;
    case eBuffer_F32:
        SetReal(out, LoadNumber<float>(bytes));
        break;
    case eBuffer_F64:
        SetReal(out, LoadNumber<double>(bytes));
        break;
    case eBuffer_U64:
        RValue_Release(out);
        out->kind = KIND_INT64;
        memcpy(&out->v64, bytes, 8);
        break;
    default:
        return -1;  // f16 has used its two bytes
    }
    return 0;
}

int IBuffer::Seek(int base, int offset)
{
    switch (base) {
    case 0:
        position = offset > 0 ? offset : 0;
        break;
    case 1: {
        int64_t moved = static_cast<int64_t>(position) + offset;
        position = moved > 0 ? static_cast<int>(moved) : 0;
        break;
    }
    case 2: {
        int back = offset > 0 ? (offset < size ? offset : size) : 0;
        position = size - back;
        break;
    }
    default:
        break;
    }
    return position;
}

int IBuffer::WriteString(IBuffer* buffer, const char* text)
{
    RValue_SetString(&buffer->scratch, text != nullptr ? text : "\x04");
    int result = buffer->Write(eBuffer_String, &buffer->scratch);
    RValue_Release(&buffer->scratch);
    return result;
}

char* IBuffer::ReadString(IBuffer* buffer)
{
    char* text = nullptr;
    if (buffer->Read(eBuffer_String, &buffer->scratch) == 0 && (buffer->scratch.kind & KIND_MASK) == KIND_STRING &&
        buffer->scratch.pRefString != nullptr)
        text = VM_StrDup(buffer->scratch.pRefString->text);
    RValue_Release(&buffer->scratch);
    return text;
}

bool IBuffer::WriteS32(IBuffer* buffer, int32_t number)
{
    SetReal(&buffer->scratch, number);
    int result = buffer->Write(eBuffer_S32, &buffer->scratch);
    RValue_Release(&buffer->scratch);
    return result == 0;
}

bool IBuffer::ReadS32(IBuffer* buffer, int32_t* number)
{
    bool read = buffer->Read(eBuffer_S32, &buffer->scratch) == 0;
    *number = read ? (int32_t)buffer->scratch.val : 0;
    RValue_Release(&buffer->scratch);
    return read;
}

int IBuffer::ReadBytes(IBuffer* buffer, void* destination, int size, int count)
{
    int64_t wanted = (int64_t)size * count;
    if (destination == nullptr || wanted <= 0) return 0;
    int start = buffer->position > 0 ? buffer->position : 0;
    if (start >= buffer->size) return 0;
    int n = wanted < buffer->size - start ? (int)wanted : buffer->size - start;
    memcpy(destination, buffer->data + start, (size_t)n);
    buffer->position = start + n;
    return n;
}

int IBuffer::WriteBytes(IBuffer* buffer, const void* source, int size, int count)
{
    int64_t wanted = (int64_t)size * count;
    if (source == nullptr || wanted <= 0 || wanted > INT32_MAX) return 0;
    int start = buffer->position > 0 ? buffer->position : 0;
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (buffer->type == eBuffer_Grow && start + wanted > buffer->size) {
        int64_t grown = buffer->size > 0 ? buffer->size : 1;
        while (grown < start + wanted) grown *= 2;
        if (grown > INT32_MAX) return 0;
        buffer->data = static_cast<uint8_t*>(MEMORY_REALLOC(buffer->data, static_cast<size_t>(grown)));
        memset(buffer->data + buffer->size, 0, static_cast<size_t>(grown - buffer->size));
        buffer->size = static_cast<int>(grown);
    }
    if (buffer->size <= 0) return 0;
    int written = 0;
    if (buffer->type == eBuffer_Wrap) {
        int position = start % buffer->size;
        for (; written < wanted; written++) {
            buffer->data[position] = bytes[written];
            position = position + 1 == buffer->size ? 0 : position + 1;
        }
        buffer->position = position;
    } else {
        if (start >= buffer->size) return 0;
        written = wanted < buffer->size - start ? (int)wanted : buffer->size - start;
        memcpy(buffer->data + start, bytes, (size_t)written);
        buffer->position = start + written;
    }
    if (buffer->position > buffer->usedSize) buffer->usedSize = buffer->position;
    return written;
}

static IBuffer** g_buffers;
static int g_bufferCapacity;

IBuffer* Buffer_Get(int index)
{
    return index >= 0 && index < g_bufferCapacity ? g_buffers[index] : nullptr;
}

int Buffer_Create(int size, int type, int alignmentRequest)
{
    int index = 0;
    while (index < g_bufferCapacity && g_buffers[index] != nullptr) index++;
    if (index == g_bufferCapacity) {
        int grown = g_bufferCapacity + 32;
        g_buffers = (IBuffer**)MEMORY_REALLOC(g_buffers, sizeof(IBuffer*) * (size_t)grown);
        memset(g_buffers + g_bufferCapacity, 0, sizeof(IBuffer*) * 32);
        g_bufferCapacity = grown;
    }
    g_buffers[index] = new IBuffer(size, type, alignmentRequest);
    return index;
}

void Buffer_Delete(int index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return;
    g_buffers[index] = nullptr;
    delete buffer;
}

void Buffer_Reset()
{
    for (int i = 0; i < g_bufferCapacity; i++) delete g_buffers[i];
    MEMORY_FREE(g_buffers);
    g_buffers = nullptr;
    g_bufferCapacity = 0;
}

int Buffer_WriteValue(int index, int dataType, RValue* value)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        Error_Report("Illegal Buffer Index", 0);
        return -1;
    }
    return buffer->Write(dataType, value);
}
