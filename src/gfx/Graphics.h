// Stand-in until the graphics core lands: the hook called before dialogs,
// shader look-ups, the texture table (encoded page images, and textures made
// in memory with a pixel copy), the vertex batch and the textured-quad calls.
// The draw-side calls are recorded in order so tests can read them back.
#pragma once

#include <cstdint>

struct TPageEntry;

void GR_BeforeDialog();

// Shader index by name, -1 when none.
int Shader_Find(const char* name);

// Registers encoded image data (at most bound bytes) as a new texture and
// returns its id; the image is not decoded or uploaded here, only the size a
// PNG header gives is kept (-1 by -1 otherwise).
int GR_Texture_CreateFromData(const uint8_t* data, uint32_t bound, int flags);
bool GR_Texture_Exists(int id);
// The size kept for a texture; false for an unknown id.
bool GR_Texture_GetSize(int id, int* width, int* height);
int GR_Texture_Count();
void GR_Texture_FreeAll();

// Texture formats of GR_Texture_Create.
const int GR_TEXTURE_FORMAT_32BIT = 4;

// A texture of width x height in the first free slot; the 32-bit format keeps
// a pixel copy (rows of width u32 pixels, red in the low byte, alpha in the
// top byte), zero-filled. Returns its id, -1 for a size below 1.
int GR_Texture_Create(int width, int height, bool renderTarget, bool extended, int format);
// A white texture whose alpha comes from the width x height coverage bytes;
// -1 when it cannot be made.
int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* coverage);
// The pixel copy of a texture, null when it has none.
uint32_t* GR_Texture_GetPixels(int id);
// Sends a rectangle of the pixel copy to the GPU texture (recorded).
void GR_Texture_UpdateSubImage(int id, int x, int y, int width, int height);
// Frees a texture and its slot; unknown or free ids are ignored.
void GR_Texture_Free(int id);

// Incremented once per frame at the end of the frame; read as a time stamp.
extern int GR_FrameCount;
// shader_enable_corner_id: 2D quads mark their corners in the low bits of the
// vertex colours (top-right bit 0, bottom-right bit 16, bottom-left both).
extern bool g_CornerIdEnabled;
// The drawing depth that 2D vertices receive as z.
void GR_3D_SetDepth(float depth);
float GR_3D_GetDepth();

// One vertex of the 2D formats: 24 bytes.
struct GRVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
const int GR_PRIMITIVE_TRIANGLE_LIST = 4;

// Reserves count vertices of the pending batch for a primitive kind on a
// texture id and returns where to write them (null for a count outside
// 1..16381); the batch is flushed first when the kind, texture or vertex size
// differs or it would pass 16381 vertices.
GRVertex* VertexBatch_Alloc(int kind, int texture, int vertexSize, int count);
// Draws and empties the pending batch (recorded with its vertices).
void VertexBatch_Flush();

// Draws part (left, top, width, height) of a page entry or a texture with
// the corner colours (top-left, top-right, bottom-right, bottom-left) at
// (x, y), scaled and rotated (radians).
void GR_TPageEntry_DrawGeneral(const TPageEntry* entry, const uint32_t colours[4], float left, float top,
                               float width, float height, float x, float y, float xscale, float yscale,
                               float angle, float alpha);
void GR_Texture_DrawGeneral(int texture, const uint32_t colours[4], float left, float top, float width,
                            float height, float x, float y, float xscale, float yscale, float angle, float alpha);

// The recorder.
enum GRCallKind {
    GR_CALL_UPDATE_SUBIMAGE,    // texture, rect
    GR_CALL_BATCH_FLUSH,        // texture, kind, firstVertex, vertexCount
    GR_CALL_TPAGE_DRAW_GENERAL, // entry, colours, part, place
    GR_CALL_TEXTURE_DRAW_GENERAL,
};
struct GRCall {
    GRCallKind call;
    int texture;
    const TPageEntry* entry;
    int kind;
    int firstVertex, vertexCount;  // into GR_Recorder_Vertex
    int rect[4];
    uint32_t colours[4];
    float left, top, width, height, x, y, xscale, yscale, angle, alpha;
};
int GR_Recorder_Count();
const GRCall* GR_Recorder_Get(int index);
// Vertices of the recorded flushes, in order.
const GRVertex* GR_Recorder_Vertex(int index);
// Forgets the recorded calls, the pending batch and the frame state.
void GR_Recorder_Clear();
