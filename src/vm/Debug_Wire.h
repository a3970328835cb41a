// Wire form of the remote debugger's packets: little-endian fields appended
// to an answer buffer, counts patched in place once known, and a bounded
// reader for request packets. Every read from a request is checked against
// the bytes really there; a read past the end fails the reader (and yields 0)
// so a short or damaged packet can never make the runner read beyond it.
#pragma once

#include <cstdint>

class IBuffer;

void Debug_WriteU8(IBuffer* buffer, uint32_t number);
void Debug_WriteU32(IBuffer* buffer, uint32_t number);
void Debug_WriteS32(IBuffer* buffer, int32_t number);
void Debug_WriteU64(IBuffer* buffer, uint64_t number);
void Debug_WriteF32(IBuffer* buffer, float number);
void Debug_WriteF64(IBuffer* buffer, double number);
void Debug_WriteBytes(IBuffer* buffer, const void* bytes, int length);
// u32 length + 1, then the text and its zero; null is sent as "<null>".
void Debug_WriteString(IBuffer* buffer, const char* text);

// A u32 0 placeholder whose position Debug_PatchCount later fills.
int Debug_WriteCountPlaceholder(IBuffer* buffer);
void Debug_PatchCount(IBuffer* buffer, int at, uint32_t count);

struct DebugReader {
    const uint8_t* data;
    int32_t size;
    int32_t position;
    bool failed;  // a read ran past the end
};

void DebugReader_Init(DebugReader* reader, const void* data, int size);
int32_t DebugReader_Left(const DebugReader* reader);
uint32_t DebugReader_U32(DebugReader* reader);
int32_t DebugReader_S32(DebugReader* reader);
uint64_t DebugReader_U64(DebugReader* reader);
double DebugReader_F64(DebugReader* reader);
// The next length bytes in place, or null (reader failed) when fewer are left.
const uint8_t* DebugReader_Bytes(DebugReader* reader, int64_t length);
// A u32 count n and n bytes, as a new memory-manager text of n bytes ending
// at the first zero or after the n bytes; null when the packet is too short.
char* Debug_ReadString(DebugReader* reader);
// A count of entries of at least minimumEntrySize bytes each; a count the
// packet cannot hold fails the reader and gives 0.
uint32_t DebugReader_Count(DebugReader* reader, int minimumEntrySize);
