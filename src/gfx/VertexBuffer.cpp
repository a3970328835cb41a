// Vertex buffers: see the header.
#include "gfx/VertexBuffer.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"

// Keeps script-built vertex buffers in one growing table of pointers, where a null entry is a free
// slot and an index stays valid until its buffer is deleted. Contents start in a memory block;
// VertexBuffer_Freeze moves them to a GL object and drops the block. VertexBuffer_Submit draws
// from whichever of the two holds the contents, taking the layout from the committed format.
// Frozen draws use the vertex count fixed at freezing, while other draws recompute it from the
// written bytes.
VertexBufferTable g_GfxVertexBuffers;

// Blocks stay below this so byte counts fit the int sizes of GL and the batch.
static const uint64_t MAX_BYTES = 0x7FFFFFFF;

VertexBuffer* VertexBuffer_Get(int index)
{
    if (index < 0 || index >= g_GfxVertexBuffers.capacity) return nullptr;
    return g_GfxVertexBuffers.buffers[index];
}

// Takes the data block first, then a slot, then the record, so the table entry is filled only once
// everything else is in place. Reuses the lowest free slot, so a deleted buffer's index can come
// back for a new one.
int VertexBuffer_Create(uint32_t capacity)
{
    if (capacity > MAX_BYTES) return -1;
    uint8_t* data = nullptr;
    if (capacity > 0) {
        data = (uint8_t*)MEMORY_ALLOC(capacity);
        if (data == nullptr) return -1;
    }
    int slot = 0;
    while (slot < g_GfxVertexBuffers.capacity && g_GfxVertexBuffers.buffers[slot] != nullptr) slot++;
    // No free slot was found. The table starts at 32 entries and then doubles: with 32 in use, it
    // grows to 64 and the new buffer gets index 32.
    if (slot == g_GfxVertexBuffers.capacity) {
        int grown = g_GfxVertexBuffers.capacity == 0 ? 32 : g_GfxVertexBuffers.capacity * 2;
        if (!MEMORY_GROW(g_GfxVertexBuffers.buffers, (size_t)grown)) {
            MEMORY_FREE(data);
            return -1;
        }
        // Null marks a free slot, so the added entries must be cleared before the search or
        // VertexBuffer_Get reads them.
        for (int i = g_GfxVertexBuffers.capacity; i < grown; i++) g_GfxVertexBuffers.buffers[i] = nullptr;
        g_GfxVertexBuffers.capacity = grown;
    }
    // Only data and capacity are assigned below; the counters, format ids, frozen flag and GL
    // pointer rely on the allocation being zero-filled.
    auto* buffer = (VertexBuffer*)MEMORY_ALLOC(sizeof(VertexBuffer));
    buffer->data = data;
    buffer->capacity = capacity;
    g_GfxVertexBuffers.buffers[slot] = buffer;
    return slot;
}

// Releases the GL object before the record that describes it, then clears the pointer so that a
// later call returns at once.
static void FreeGL(VertexBuffer* buffer)
{
    if (buffer->gl == nullptr) return;
    VertexBuffer_FreeGL(buffer->gl);
    MEMORY_FREE(buffer->gl);
    buffer->gl = nullptr;
}

int VertexBuffer_Delete(int index)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (buffer == nullptr) return 0;
    FreeGL(buffer);
    MEMORY_FREE(buffer->data);
    MEMORY_FREE(buffer);
    g_GfxVertexBuffers.buffers[index] = nullptr;
    return 1;
}

void VertexBuffer_FreeAll()
{
    for (int i = 0; i < g_GfxVertexBuffers.capacity; i++) VertexBuffer_Delete(i);
    MEMORY_FREE(g_GfxVertexBuffers.buffers);
    g_GfxVertexBuffers = VertexBufferTable{};
}

const VertexFormat* VertexBuffer_CommittedFormat(const VertexBuffer* buffer)
{
    return buffer->committedFormat != 0 ? VertexFormat_Lookup(buffer->committedFormat) : nullptr;
}

const VertexFormat* VertexBuffer_BuildingFormat(const VertexBuffer* buffer)
{
    return buffer->buildingFormat != 0 ? VertexFormat_Lookup(buffer->buildingFormat) : nullptr;
}

// Takes the smaller of the whole vertices written and the vertex count. With 100 bytes written at
// stride 24, 4 vertices are whole: a count of 6 gives 4, a count of 3 gives 3.
int VertexBuffer_Vertices(const VertexBuffer* buffer, int stride)
{
    if (stride <= 0 || buffer->vertexCount <= 0) return 0;
    uint32_t whole = buffer->writeOffset / (uint32_t)stride;
    return whole < (uint32_t)buffer->vertexCount ? (int)whole : buffer->vertexCount;
}

bool VertexBuffer_Reserve(VertexBuffer* buffer, uint64_t bytes, int stride)
{
    if (bytes <= buffer->capacity) return true;
    // Growth is geometric so that repeated small writes do not reallocate each time. Capacity 1000
    // with stride 24 grows to 1524, or straight to the requested size if that is larger. The
    // 64-bit sum cannot wrap before the limit check.
    uint64_t grown = (uint64_t)buffer->capacity + buffer->capacity / 2 + (uint64_t)(stride > 0 ? stride : 0);
    if (grown < bytes) grown = bytes;
    if (grown > MAX_BYTES) return false;
    auto* data = (uint8_t*)MEMORY_REALLOC(buffer->data, (size_t)grown);
    if (data == nullptr) return false;
    buffer->data = data;
    buffer->capacity = (uint32_t)grown;
    return true;
}

void VertexBuffer_Freeze(VertexBuffer* buffer)
{
    if (buffer->frozen || buffer->data == nullptr) return;
    const VertexFormat* format = VertexBuffer_CommittedFormat(buffer);
    if (format == nullptr || format->stride <= 0) return;
    int count = VertexBuffer_Vertices(buffer, format->stride);
    auto* gl = (VertexBufferGL*)MEMORY_ALLOC(sizeof(VertexBufferGL));
    // The new GL object is made before anything of the buffer is touched, so a failure here leaves
    // the buffer as it was.
    if (VertexBuffer_CreateGL(gl, format->id, count, 0) == 0) {
        VertexBuffer_FreeGL(gl);
        MEMORY_FREE(gl);
        return;
    }
    FreeGL(buffer);
    VertexBuffer_Upload(gl, buffer->data, count * format->stride);
    buffer->gl = gl;
    buffer->frozen = 1;
    MEMORY_FREE(buffer->data);
    buffer->data = nullptr;
}

static int VerticesPerPrimitive(int kind)
{
    switch (kind) {
    case PR_POINTLIST: return 1;
    case PR_LINELIST: return 2;
    case PR_TRIANGLELIST: return 3;
    default: return 0;  // strips and fans cannot be split
    }
}

// Copies count vertices from the start of data into the batch: in one
// request below the batch's vertex and byte limits, else (lists only) in
// chunks of whole primitives, the largest one request takes.
static void CopyIntoBatch(const uint8_t* data, int count, int kind, GLTexture* texture, const VertexFormat* format)
{
    int stride = format->stride;
    // The largest request: one vertex below the batch's vertex limit, or fewer when the byte limit
    // is reached first.
    int perRequest = VertexBatch_MaxVertices() - 1;
    if (VertexBuffer_GetMaxBytes() / stride < perRequest) perRequest = VertexBuffer_GetMaxBytes() / stride;
    if (count < VertexBatch_MaxVertices() && (int64_t)count * stride < VertexBuffer_GetMaxBytes()) {
        void* place = VertexBatch_Alloc(kind, texture, format->id, count);
        if (place != nullptr) memcpy(place, data, (size_t)count * (size_t)stride);
        return;
    }
    int unit = VerticesPerPrimitive(kind);
    if (unit == 0) return;
    // Rounds down to whole primitives so that no triangle or line straddles two requests: a limit
    // of 1000 vertices gives triangle chunks of 999.
    int chunk = perRequest - perRequest % unit;
    if (chunk < 1) return;
    for (int first = 0; first < count; first += chunk) {
        int n = count - first < chunk ? count - first : chunk;
        void* place = VertexBatch_Alloc(kind, texture, format->id, n);
        // Chunks already copied stay in the batch; only the rest is dropped.
        if (place == nullptr) return;
        memcpy(place, data + (size_t)first * (size_t)stride, (size_t)n * (size_t)stride);
    }
}

void VertexBuffer_Submit(VertexBuffer* buffer, int kind, GLTexture* texture)
{
    const VertexFormat* format = VertexBuffer_CommittedFormat(buffer);
    if (format == nullptr || format->stride <= 0) return;
    if (buffer->frozen) {
        if (buffer->gl == nullptr || !VertexBuffer_HasGL(buffer->gl)) {
            // The contents went with the lost GL buffer: freezing again
            // finds no data and leaves nothing to draw.
            FreeGL(buffer);
            VertexBuffer_Freeze(buffer);
            if (buffer->gl == nullptr) return;
        }
        // A format made since in a deleted one's slot has another layout.
        if (buffer->gl->stride != format->stride) return;
        VertexBuffer_SubmitGL(kind, buffer->gl->vertexCount, format->id, texture, buffer->gl);
        return;
    }
    int count = VertexBuffer_Vertices(buffer, format->stride);
    if (count < 1 || buffer->data == nullptr) return;
    CopyIntoBatch(buffer->data, count, kind, texture, format);
}
