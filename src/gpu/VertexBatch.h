// The one vertex batch every draw goes through: back ends ask for room for n
// vertices of a primitive kind, texture and vertex format, write them, and
// consecutive requests with the same three share one draw (triangle strips
// joined by degenerate vertices; line strips and fans never merge). Triangle
// lists are drawn indexed, each vertex equal to one of the previous
// triangle's sent once (four vertices a quad); other kinds with glDrawArrays. The batch is drawn first when the kind, texture or format changes,
// a render or sampler state is dirty, a program switch is pending, or it is
// full: 16381 vertices, or the bytes of its static buffer at the format's
// stride. The buffer is static: no allocation per draw. Before graphics
// start-up nothing is drawn and flushes only empty the batch.
// Main thread only.
#pragma once

#include <cstdint>

struct GLTexture;
struct VertexBufferGL;

enum PrimitiveKind {
    PR_POINTLIST = 1,
    PR_LINELIST = 2,
    PR_LINESTRIP = 3,
    PR_TRIANGLELIST = 4,
    PR_TRIANGLESTRIP = 5,
    PR_TRIANGLEFAN = 6,
};

const int VERTEX_BATCH_MAX_VERTICES = 16384;
const int VERTEX_BATCH_MAX_REQUEST = 16381;  // joins a batch: room kept for the largest strip join
const int VERTEX_BATCH_BYTES = 589824;       // 16384 vertices of 36 bytes

// The built-in vertex formats, named by their size.
struct VertexPosColour {
    float x, y, z;
    uint32_t colour;
};
struct VertexPosColourUV {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct VertexPosNormalColourUV {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// The store the batch's vertices are packed into.
uint8_t* VertexBatch_Store();

// Held by g_GPUBatch.
struct VertexBatchRecord {
    uint8_t* vertices = VertexBatch_Store();  // VERTEX_BATCH_BYTES, packed at the stride
    int32_t kind = -1;             // -1: no batch
    GLTexture* texture = nullptr;  // null draws with the default texture
    int32_t format = 0;            // 16, 24, 36 or a custom format id
    int32_t stride = 0;
    int32_t count = 0;
    int32_t joinMarker = 0;    // strips: where degenerate vertices are still to be filled; 0 none
    int32_t textureStage = 0;  // stage the batch texture is bound to; -1 binds none
    int32_t drawCounter = 0;   // batches drawn this frame
    uint8_t dropped = 0;       // its format names none: flushed without drawing
    uint32_t wantedAttributes = 0;   // attribute arrays the coming draw needs, by location bit
    uint32_t enabledAttributes = 0;  // attribute arrays GL has enabled
    // Locations beyond the mask are not tracked: enabled for their draw and
    // off after it.
    uint32_t untrackedAttributes[16] = {};
    int untrackedCount = 0;
    // Arrays of locations below this count are in an unknown state: set each.
    int unknownAttributes = 0;

    bool operator==(const VertexBatchRecord&) const = default;
};
extern VertexBatchRecord g_GPUBatch;  // this module's part of the gpu state, reset by GPU_ResetState
// The batch and its counters.
VertexBatchRecord& VertexBatch_State();

// Room for n vertices at the current stride; the caller writes exactly n
// before its next call into the graphics layer. Null (nothing reserved) for
// n below 1, of 16384 or more, or more bytes than the buffer holds. A
// request of more than 16381 vertices has a batch to itself.
void* VertexBatch_Alloc(int kind, GLTexture* texture, int format, int n);
void VertexBatch_Flush();
void VertexBatch_GiveBack(int n);
int VertexBatch_MaxVertices();
int VertexBuffer_GetMaxBytes();
int VertexBuffer_FreezeSupported();
void VertexBatch_EndFrame();
void VertexBatch_SetTextureStage(int stage);
// The draw path: program, attribute arrays, attribute pointers (base is a
// memory address, or offset 0 into a bound buffer object), glDrawArrays.
// Attribute arrays stay enabled until a draw needs another set.
void VertexBatch_DrawArrays(int kind, int count, const void* base, int format);
void VertexBatch_DisableAttributes();
// Counts an attribute array in for the coming draw (-1 skipped).
void VertexBatch_EnableAttribute(int location);
// Enables and disables arrays so that GL has exactly the wanted ones.
void VertexBatch_ApplyAttributes();
// GL's arrays are unknown: the next draw sets every array it needs.
void VertexBatch_ForgetAttributes();
// Draws a frozen vertex buffer from its buffer object.
void VertexBuffer_SubmitGL(int kind, int count, int format, GLTexture* texture, const VertexBufferGL* buffer);
// A texture being freed stops being the batch texture (no flush).
void VertexBatch_ForgetTexture(const GLTexture* texture);
// Empty, with no texture, stage 0 and the counter at 0 (tests, start-up).
void VertexBatch_Reset();
