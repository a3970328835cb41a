// Wire form of the debugger's packets: see the header.
#include "vm/Debug_Wire.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "io/IBuffer.h"

// Appends typed fields to an answer buffer and reads request fields with bounds checks. Most
// writers go through one helper that puts the number into the buffer's scratch value and lets the
// buffer encode it; lengths and counts are written first as placeholders where they are not yet
// known. On the reading side every field is taken through DebugReader_Bytes, whose failure is
// sticky, so a caller can read several fields and test failed once at the end.
static void WriteTyped(IBuffer* buffer, int dataType, double number)
{
    RValue_Release(&buffer->scratch);
    buffer->scratch.kind = KIND_REAL;
    buffer->scratch.val = number;
    buffer->Write(dataType, &buffer->scratch);
}

void Debug_WriteU8(IBuffer* buffer, uint32_t number) { WriteTyped(buffer, eBuffer_U8, number & 0xFF); }
void Debug_WriteU32(IBuffer* buffer, uint32_t number) { WriteTyped(buffer, eBuffer_U32, number); }
void Debug_WriteS32(IBuffer* buffer, int32_t number) { WriteTyped(buffer, eBuffer_S32, number); }
void Debug_WriteF32(IBuffer* buffer, float number) { WriteTyped(buffer, eBuffer_F32, number); }
void Debug_WriteF64(IBuffer* buffer, double number) { WriteTyped(buffer, eBuffer_F64, number); }

// Does not use the helper because a double is exact only up to 2^53: 9007199254740993 would arrive
// as 9007199254740992. The integer kind carries all 64 bits.
void Debug_WriteU64(IBuffer* buffer, uint64_t number)
{
    RValue_Release(&buffer->scratch);
    buffer->scratch.kind = KIND_INT64;
    buffer->scratch.v64 = (int64_t)number;
    buffer->Write(eBuffer_U64, &buffer->scratch);
    buffer->scratch.kind = KIND_UNDEFINED;
}

void Debug_WriteBytes(IBuffer* buffer, const void* bytes, int length)
{
    if (length <= 0) return;
    // Writing the last byte first makes a grow buffer take the whole run.
    int start = buffer->position;
    // At position 20 with 5 bytes to write, this seeks to 24; the one-byte write should then leave
    // the position at 25.
    buffer->Seek(0, start + length - 1);
    Debug_WriteU8(buffer, 0);
    // Any other position means the buffer did not take the run, so the position goes back and
    // nothing is copied.
    if (buffer->position != start + length) {
        buffer->Seek(0, start);
        return;
    }
    // data is read only now, because growing may have moved the block.
    memcpy(buffer->data + start, bytes, (size_t)length);
}

void Debug_WriteString(IBuffer* buffer, const char* text)
{
    if (text == nullptr) text = "<null>";
    size_t length = strlen(text) + 1;
    // A text whose length does not fit is sent as just its closing zero. Normally "abc" becomes
    // the length 4, three characters and a zero, 8 bytes in all.
    if (length > INT32_MAX) length = 1;
    Debug_WriteU32(buffer, (uint32_t)length);
    Debug_WriteBytes(buffer, text, (int)length - 1);
    Debug_WriteU8(buffer, 0);
}

int Debug_WriteCountPlaceholder(IBuffer* buffer)
{
    int at = buffer->position;
    Debug_WriteU32(buffer, 0);
    return at;
}

void Debug_PatchCount(IBuffer* buffer, int at, uint32_t count)
{
    // The position is restored so that writing goes on at the end, which lets placeholders be
    // nested and patched in any order.
    int back = buffer->position;
    buffer->Seek(0, at);
    Debug_WriteU32(buffer, count);
    buffer->Seek(0, back);
}

void DebugReader_Init(DebugReader* reader, const void* data, int size)
{
    reader->data = static_cast<const uint8_t*>(data);
    // A null or negative-sized packet becomes an empty one, so its first field read fails. The
    // bytes are not copied: the packet must outlive the reader.
    reader->size = data != nullptr && size > 0 ? size : 0;
    reader->position = 0;
    reader->failed = false;
}

int32_t DebugReader_Left(const DebugReader* reader) { return reader->size - reader->position; }

const uint8_t* DebugReader_Bytes(DebugReader* reader, int64_t length)
{
    // length is 64 bits wide so that an unsigned count above 2^31 stays positive and is refused.
    // With size 10 and position 8, a read of 4 exceeds the 2 left; the position then stays at 8
    // and later reads fail too.
    if (reader->failed || length < 0 || length > DebugReader_Left(reader)) {
        reader->failed = true;
        return nullptr;
    }
    const uint8_t* at = reader->data + reader->position;
    reader->position += (int32_t)length;
    return at;
}

uint32_t DebugReader_U32(DebugReader* reader)
{
    uint32_t number = 0;
    const uint8_t* at = DebugReader_Bytes(reader, 4);
    // memcpy because a field may lie at an unaligned address. A failed read gives 0 just like a
    // real zero, so only failed tells them apart.
    if (at != nullptr) memcpy(&number, at, 4);
    return number;
}

int32_t DebugReader_S32(DebugReader* reader) { return (int32_t)DebugReader_U32(reader); }

uint64_t DebugReader_U64(DebugReader* reader)
{
    uint64_t number = 0;
    const uint8_t* at = DebugReader_Bytes(reader, 8);
    if (at != nullptr) memcpy(&number, at, 8);
    return number;
}

double DebugReader_F64(DebugReader* reader)
{
    double number = 0.0;
    const uint8_t* at = DebugReader_Bytes(reader, 8);
    if (at != nullptr) memcpy(&number, at, 8);
    return number;
}

char* Debug_ReadString(DebugReader* reader)
{
    uint32_t count = DebugReader_U32(reader);
    // Checks the count against the packet before anything is allocated. The caller owns the
    // returned text and frees it through the memory manager.
    const uint8_t* bytes = DebugReader_Bytes(reader, count);
    if (bytes == nullptr) return nullptr;
    char* text = static_cast<char*>(MEMORY_ALLOC((size_t)count + 1));
    memcpy(text, bytes, count);
    text[count] = '\0';
    return text;
}

uint32_t DebugReader_Count(DebugReader* reader, int minimumEntrySize)
{
    uint32_t count = DebugReader_U32(reader);
    if (reader->failed) return 0;
    // With 40 bytes left and entries of 8, a count of 5 passes and 6 (48 bytes) fails. A minimum
    // size of 0 skips the check.
    if (minimumEntrySize > 0 && (uint64_t)count * (uint64_t)minimumEntrySize > (uint64_t)DebugReader_Left(reader)) {
        reader->failed = true;
        return 0;
    }
    return count;
}
