// Stand-in until the full byte buffers land: fixed and grow buffers with the
// typed Write and Read (position aligned first, numbers little-endian) that the
// value save format and its tests use, raw byte reads and the script buffer
// table with the services the secure map files use; no wrap or fast buffers.
#pragma once

#include <cstdint>

#include "core/RValue.h"

enum BufferType {
    eBuffer_Fixed = 0,
    eBuffer_Grow = 1,
    eBuffer_Wrap = 2,
    eBuffer_Fast = 3,
    eBuffer_VBuffer = 4,
};

enum BufferDataType {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,
    eBuffer_U64 = 12,
    eBuffer_Text = 13,
};

class IBuffer {
public:
    uint8_t* data;
    int size;       // usable bytes
    int alignment;  // power of two, 1 to 512
    int type;       // BufferType
    int position;
    int usedSize;   // highest end written; string reads stop here
    RValue scratch;

    IBuffer(int size, int type, int alignmentRequest);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0 written; -1 a type it cannot write; -2 no room.
    virtual int Write(int dataType, RValue* value);
    // 0 read; -1 with out real -3 when the position is outside the data.
    virtual int Read(int dataType, RValue* out);
    // base 0 from the start, 1 from the position, 2 back from the end.
    virtual int Seek(int base, int offset);

    static int WriteString(IBuffer* buffer, const char* text);
    // A new memory-manager copy of the string read, or null.
    static char* ReadString(IBuffer* buffer);

    // An s32 field (saved-game counts) through the buffer's scratch value;
    // false when the buffer refused the write or had no field left.
    static bool WriteS32(IBuffer* buffer, int32_t number);
    static bool ReadS32(IBuffer* buffer, int32_t* number);
    // Reads size * count bytes from the position (cut at the end of the
    // buffer) and moves past them; returns the bytes read.
    static int ReadBytes(IBuffer* buffer, void* destination, int size, int count);
    // Writes size * count bytes at the position and moves past them: a grow
    // buffer enlarges, a wrap buffer goes on from its start, others stop at
    // their end. Returns the bytes written.
    static int WriteBytes(IBuffer* buffer, const void* source, int size, int count);
};

// The script buffer table. Indices of empty slots are reused lowest first.
IBuffer* Buffer_Get(int index);
int Buffer_Create(int size, int type, int alignmentRequest);
void Buffer_Delete(int index);
// Deletes every buffer and frees the table.
void Buffer_Reset();
// IBuffer::Write's result; -1 with "Illegal Buffer Index" for an index that names no buffer.
int Buffer_WriteValue(int index, int dataType, RValue* value);
