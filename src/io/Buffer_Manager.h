// The script buffer table: indices are slots of one growable array of
// IBuffer pointers (32 slots at first, then doubling; never shrunk or
// compacted); a new buffer takes the first empty slot, so a deleted buffer's
// index is reused. Each filling of a slot takes a new serial number (from one
// counter, never reset): code that holds an index while game code runs (an
// event, a pending request) holds a BufferRef and finds the buffer again
// through it, never a successor in the same slot. The table owns its
// buffers. Game thread only.
#pragma once

#include <cstdint>

#include "io/IBuffer.h"

// The buffer in the slot, or null (index outside the table, empty slot).
IBuffer* Buffer_Get(int index);
// A new Buffer_Standard (types 0, 1, 2, 4) or Buffer_Fast (3) in the first
// empty slot; its index. Another type is the game-ending error naming the
// buffer types, and the slot it would have used (left empty) is returned.
// Size and alignment are not checked here. -1 when the table cannot grow.
int Buffer_Create(int size, int type, int alignmentRequest);
// A fixed wrapper of alignment 1 over the caller's memory (freed with the
// buffer only when owns is set); its index.
int Buffer_CreateWrapper(void* memory, int size, bool owns);
// Puts a buffer made elsewhere into the first empty slot; the table owns it
// from then on. Its index; -1, and the buffer destroyed, when the table
// cannot grow.
int Buffer_Add(IBuffer* buffer);
// Destroys the buffer in the slot (whatever its use count) and empties it.
void Buffer_Delete(int index);
// IBuffer::Write's result; -1 with "Illegal Buffer Index" (not fatal) for an
// index that names no buffer.
int Buffer_WriteValue(int index, int dataType, RValue* value);
// Deletes every buffer and frees the table (tests, game restart).
void Buffer_Reset();
// A buffer index with the serial of the buffer its slot held when taken.
struct BufferRef {
    int32_t index;
    uint64_t serial;  // 0: no buffer
};
// The reference of the buffer the slot holds now (serial 0 when none).
BufferRef Buffer_Ref(int index);
// The referenced buffer while its slot still holds it, else null.
IBuffer* Buffer_GetRef(BufferRef ref);
// Deletes the referenced buffer while its slot still holds it; else nothing.
void Buffer_DeleteRef(BufferRef ref);

// Slots in the table (0 before the first buffer).
int Buffer_TableCapacity();
