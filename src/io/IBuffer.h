// Byte buffers: a block of raw bytes with a read/write position, an alignment
// rule and a kind that decides what happens at the end of the block (fixed:
// a wall; grow: the block grows; wrap: positions run round to 0; fast: bytes
// only, no alignment; vbuffer: as fixed). Typed values are little-endian and
// sit on multiples of the alignment counted from the first byte ever written
// (the wrap phase keeps that grid when a wrap buffer runs round). Positions and
// sizes are 32-bit, but every bound is checked in 64-bit arithmetic and no
// block grows past BUFFER_MAX_SIZE. The owner frees a buffer with delete; the
// script buffer table (io/Buffer_Manager.h) owns the buffers it indexes.
// Failures are return values; nothing here reports errors. Game thread only.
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

enum BufferSeekBase {
    eBuffer_SeekStart = 0,
    eBuffer_SeekRelative = 1,
    eBuffer_SeekEnd = 2,
};

// The largest size a buffer is made or grown to (2 GiB less a kilobyte, so
// that size plus alignment still fits the 32-bit block size).
const int64_t BUFFER_MAX_SIZE = 0x7FFFFC00;

class IBuffer {
public:
    uint8_t* rawBlock;   // as allocated, or the caller's memory for a wrapper
    int blockSize;       // size + alignment
    uint8_t* data;       // first usable byte
    int size;            // usable bytes
    int alignment;       // power of two, 1 to 512
    int type;            // BufferType
    int position;        // where the next Write or Read starts
    int usedSize;        // highest end written, at most size; string reads stop here
    int wrapPhase;       // 0 to alignment - 1
    int useCount;        // other objects holding the buffer; buffer_delete refuses while above 0
    RValue scratch;      // undefined between WriteString / ReadString calls
    uint8_t owns;        // the destructor frees rawBlock

    // Empty: no block, size 0, grow, alignment 1.
    IBuffer();
    // A zero-filled block of size bytes (negative counts as 0); the request
    // is reduced modulo 512 and rounded up to a power of two.
    IBuffer(int size, int type, int alignmentRequest);
    // A wrapper over the caller's memory, freed (memory manager) on delete
    // only when owns is set.
    IBuffer(void* memory, int size, int type, int alignmentRequest, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0 written; -1 f16, a type not in the table, or a string/text value
    // with no text; -2 no room (fixed, vbuffer; a grow buffer only past
    // BUFFER_MAX_SIZE); -4 a fast buffer and a type other than u8.
    virtual int Write(int dataType, RValue* value);
    // 0 read; -1 with out = real -3 when the position is outside the data;
    // -1 with out = real 0 for f16 or a type not in the table.
    virtual int Read(int dataType, RValue* out);
    // base BufferSeekBase; the new position.
    virtual int Seek(int base, int offset);
    // One value at an offset; the position does not move. Outside: out = 0.
    virtual void Peek(int offset, int dataType, RValue* out);
    virtual void Poke(int offset, int dataType, RValue* value);
    // 1 written / loaded, 0 failed. Names stay inside the save area or the
    // bundle (core/LoadSave.h).
    virtual int Save(const char* fileName, int offset, int size);
    virtual int Load(const char* fileName, int sourceOffset, int sourceSize, int destinationOffset);
    // out becomes a string; with no out nothing happens.
    virtual void Base64Encode(RValue* out, int offset, int size);
    // 1, or 0 when text is null.
    virtual int Base64Decode(const char* text, int destinationOffset, int count);
    virtual void MD5(RValue* out, int offset, int size);
    virtual void SHA1(RValue* out, int offset, int size);
    // New size clamped to 0 .. BUFFER_MAX_SIZE; false (nothing changed) when
    // the block cannot be had.
    virtual bool Resize(int64_t newSize);
    // The destination offset after the copy, or -1.
    virtual int Copy(int sourceOffset, int count, IBuffer* destination, int destinationOffset);
    virtual void Fill(int offset, int size, int dataType, RValue* value, int stride, bool zeroGaps);
    // Where the rows of a surface copy lie: height rows of 4 * width bytes,
    // 4 * width + rowGap bytes apart, from offset. Null when a row would fall
    // outside the buffer, the size is empty or offset or rowGap is negative.
    uint8_t* SurfaceRows(int64_t width, int64_t height, int offset, int rowGap) const;

    // Copies count bytes (negative: all) of source from sourceOffset into
    // buffer at destinationOffset; the position is not touched. The
    // destination offset after the last byte copied (after wrapping), or -1.
    static int CopyMemoryToBuffer(IBuffer* buffer, const uint8_t* source, int sourceSize, int sourceOffset,
                                  int count, int destinationOffset, bool grow, bool wrapDestination,
                                  bool wrapSource);
    // Write(string) of the text (null: the one-byte text "\x04") through the
    // scratch value; Write's result.
    static int WriteString(IBuffer* buffer, const char* text);
    // A new memory-manager copy of the string read (the caller frees it), or null.
    static char* ReadString(IBuffer* buffer);
    // An s32 field (saved-game counts) through the scratch value; false when
    // the buffer refused the write or had no field left.
    static bool WriteS32(IBuffer* buffer, int32_t number);
    static bool ReadS32(IBuffer* buffer, int32_t* number);
    // Raw bytes at the position, not aligned; the position moves past them.
    // Write: a grow buffer enlarges, a wrap buffer runs round, others stop at
    // their end. Read goes up to size (a wrap buffer runs round). The bytes
    // written or read.
    static int WriteBytes(IBuffer* buffer, const void* source, int elementSize, int elementCount);
    static int ReadBytes(IBuffer* buffer, void* destination, int elementSize, int elementCount);
};

// Types 0, 1, 2 and 4.
class Buffer_Standard : public IBuffer {
public:
    Buffer_Standard() = default;
    Buffer_Standard(int size, int type, int alignmentRequest) : IBuffer(size, type, alignmentRequest) {}
    Buffer_Standard(void* memory, int size, int type, int alignmentRequest, bool owns)
        : IBuffer(memory, size, type, alignmentRequest, owns)
    {
    }
    ~Buffer_Standard() override;
};

// Type 3: unsigned bytes only, never aligned; Write leaves the used size alone.
class Buffer_Fast : public IBuffer {
public:
    Buffer_Fast(int size, int alignmentRequest) : IBuffer(size, eBuffer_Fast, alignmentRequest) {}
    ~Buffer_Fast() override;
    int Write(int dataType, RValue* value) override;
    int Read(int dataType, RValue* out) override;
    void Peek(int offset, int dataType, RValue* out) override;
    void Poke(int offset, int dataType, RValue* value) override;
};

// The copy of CopyMemoryToBuffer between two raw blocks (no growth, no used
// size): the destination offset after the copy, or -1.
int Buffer_CopyMemory(uint8_t* destination, int destinationSize, const uint8_t* source, int sourceSize,
                      int sourceOffset, int count, int destinationOffset, bool wrapDestination, bool wrapSource);
// The range rule of Save, Base64Encode and the digests: the offset into
// [0, size - 1], a negative count means size, the count cut to what lies
// after the offset; a buffer of size 0 gives the empty range.
void Buffer_TakeRange(const IBuffer* buffer, int* offset, int* count);
// Bytes of one value: 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8 for ids 1 to 12, else 0.
int Buffer_SizeOfType(int dataType);
