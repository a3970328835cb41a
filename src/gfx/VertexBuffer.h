// Vertex buffers: vertices a script builds one element at a time in a vertex
// format of its own (gpu/VertexFormat.h), drawn by copying them into the
// vertex batch on each submit or, once frozen, from a GL buffer object.
// Buffers live in one table by index until the game deletes them; the table
// owns each record, its data block and its GL object record.
//
// Formats are held by id and looked up on every use, so a deleted format
// leaves a buffer with no format, never with a freed one. Whatever a format
// or a fast writer did, a buffer never draws or copies more vertices than
// its written bytes hold (VertexBuffer_Vertices). Game thread only.
#pragma once

#include <cstdint>

struct GLTexture;
struct VertexBufferGL;
struct VertexFormat;

struct VertexBuffer {
    uint8_t* data;              // memory-manager block; null once frozen
    uint32_t capacity;          // bytes of data (kept after freezing)
    uint32_t writeOffset;       // bytes written
    uint32_t elementCounter;    // elements of the current vertex (fast writers)
    uint32_t elementsPerVertex;
    uint32_t writtenMask;       // usage bits of the current vertex (validating writers)
    int32_t vertexCount;
    uint8_t frozen;
    int32_t buildingFormat;     // format id between vertex_begin and vertex_end, else 0
    int32_t committedFormat;    // format id of the finished contents, else 0
    VertexBufferGL* gl;         // made by freezing
};

// The record of an index, null when outside the table or empty.
VertexBuffer* VertexBuffer_Get(int index);
// A zero-filled buffer of capacity bytes in the first empty slot; -1 when
// the block cannot be had.
int VertexBuffer_Create(uint32_t capacity);
// 1, or 0 when the index names no buffer.
int VertexBuffer_Delete(int index);
// The buffers by index, held by g_GfxVertexBuffers.
struct VertexBufferTable {
    VertexBuffer** buffers = nullptr;
    int capacity = 0;
    bool operator==(const VertexBufferTable&) const = default;
};
extern VertexBufferTable g_GfxVertexBuffers;  // this module's part of the gfx state, reset by Gfx_ResetState

// Deletes every buffer and frees the table: the record at its defaults.
void VertexBuffer_FreeAll();

// The format of the finished contents or of the one being built, null when
// none (or deleted since).
const VertexFormat* VertexBuffer_CommittedFormat(const VertexBuffer* buffer);
const VertexFormat* VertexBuffer_BuildingFormat(const VertexBuffer* buffer);
// Whole vertices of the stride that the written bytes hold, at most the
// vertex count: what submits, freezes and copies use.
int VertexBuffer_Vertices(const VertexBuffer* buffer, int stride);
// Makes the block hold at least bytes; false (block unchanged) when it
// cannot grow. Grows by half the capacity plus the stride.
bool VertexBuffer_Reserve(VertexBuffer* buffer, uint64_t bytes, int stride);

// Moves the contents into a GL buffer object and frees the data; nothing
// for a frozen buffer or one without a committed format, and a failure
// leaves the buffer unfrozen with its data.
void VertexBuffer_Freeze(VertexBuffer* buffer);
// Draws the contents as primitives of the kind with the texture (null
// none): a frozen buffer from its GL object, else copied into the vertex
// batch, point, line and triangle lists in chunks when larger than one
// batch request; larger strips and fans, empty buffers and buffers without
// a format draw nothing.
void VertexBuffer_Submit(VertexBuffer* buffer, int kind, GLTexture* texture);
