// The graphics recorder: see the header.
#include "gpu/GraphicsRecorder.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "gpu/BuiltinShaders.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

namespace {

// Records primitives in arrays of triangles, lines and points and replays them at a given offset.
// GraphicsRecorder_AddPrimitive unrolls strips and fans into plain lists, so that one array can
// take them all and be drawn in one go. GraphicsRecorder_Draw sends triangles straight to GL, from
// vertex buffers made at the first draw where these are supported, and passes lines and points
// through the vertex batch. The arrays stay the master copy: a colour change edits them and drops
// the buffers, which the next draw builds again.
const int ARRAY_DRAW_VERTICES = 1000000;

// Room for n more vertices (doubling from n), or with n = -1 the array cut
// to its count; the caller writes the n new vertices behind the old ones.
VertexPosNormalColourUV* GrowVertices(RecordedVertices* array, int n)
{
    if (n == -1) {
        if (array->capacity != array->count) {
            // An empty array still gets room for one vertex, so the size asked for is never zero.
            auto* exact = (VertexPosNormalColourUV*)MEMORY_ALLOC(sizeof(VertexPosNormalColourUV) *
                                                                 (size_t)(array->count > 0 ? array->count : 1));
            if (array->count > 0) memcpy(exact, array->vertices, sizeof(VertexPosNormalColourUV) * array->count);
            MEMORY_FREE(array->vertices);
            array->vertices = exact;
            array->capacity = array->count;
        }
        return nullptr;
    }
    if (n <= 0) return nullptr;
    // Summed in 64 bits, so that a large count plus n cannot overflow before the comparison.
    int64_t needed = (int64_t)array->count + n;
    if (array->capacity < needed) {
        // The first request gets exactly its size, later ones double it: with 6 of 6 used, 3 more
        // need 9 and the capacity becomes 12.
        int64_t capacity = array->capacity == 0 ? n : array->capacity;
        while (capacity < needed) capacity *= 2;
        auto* grown = (VertexPosNormalColourUV*)MEMORY_ALLOC(sizeof(VertexPosNormalColourUV) * (size_t)capacity);
        if (array->count > 0) memcpy(grown, array->vertices, sizeof(VertexPosNormalColourUV) * array->count);
        MEMORY_FREE(array->vertices);
        array->vertices = grown;
        array->capacity = (int32_t)capacity;
    }
    VertexPosNormalColourUV* place = array->vertices + array->count;
    // The new vertices count from here on, before they are written, so the caller must fill all n.
    // The returned pointer holds only until the array grows or is trimmed.
    array->count += n;
    return place;
}

void Append(RecordedVertices* array, int count, const VertexPosNormalColourUV* vertices)
{
    VertexPosNormalColourUV* place = GrowVertices(array, count);
    // The place is null for a count of 0 or less, and nothing is copied then.
    if (place) memcpy(place, vertices, sizeof(VertexPosNormalColourUV) * count);
}

void FreeArray(RecordedVertices* array)
{
    MEMORY_FREE(array->vertices);
    *array = RecordedVertices{nullptr, 0, 0};
}

void Recolour(RecordedVertices* array, uint32_t from, uint32_t to)
{
    for (int i = 0; i < array->count; i++) {
        if (array->vertices[i].colour == from) array->vertices[i].colour = to;
    }
}

VertexBufferList* BuildBuffers(const VertexPosNormalColourUV* vertices, int n)
{
    // Rounds up: one vertex more than a full buffer gives 2 buffers, and no vertices give none.
    // Each buffer is drawn as a triangle list of its own, so RECORDER_BUFFER_VERTICES has to be a
    // multiple of 3 or a triangle would be split between two.
    int k = (n + RECORDER_BUFFER_VERTICES - 1) / RECORDER_BUFFER_VERTICES;
    auto* list = (VertexBufferList*)MEMORY_ALLOC(sizeof(VertexBufferList));
    list->entries = (VertexBufferListEntry*)MEMORY_ALLOC(sizeof(VertexBufferListEntry) * (size_t)(k > 0 ? k : 1));
    list->count = k;
    for (int i = 0; i < k; i++) {
        int first = i * RECORDER_BUFFER_VERTICES;
        int m = n - first < RECORDER_BUFFER_VERTICES ? n - first : RECORDER_BUFFER_VERTICES;
        GLuint name = 0;
        GL.GenBuffers(1, &name);
        GL.BindBuffer(GL_ARRAY_BUFFER, name);
        GL.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)m * (GLsizeiptr)sizeof(VertexPosNormalColourUV), vertices + first,
                      GL_STATIC_DRAW);
        // While a buffer stays bound, GL reads vertex pointers as offsets into it, which would
        // break later draws from plain memory.
        GL.BindBuffer(GL_ARRAY_BUFFER, 0);
        list->entries[i] = VertexBufferListEntry{name, m};
    }
    return list;
}

void DrawTriangles(GraphicsRecorder* r)
{
    BindTexture(g_GPUBatch.textureStage, r->textureObject);
    if (g_GPUCaps.vboSupported) {
        // Built once and kept until GraphicsRecorder_FreeBuffers. The array is first trimmed to
        // its count, as it stays in memory as the source for a rebuild.
        if (r->buffers == nullptr) {
            GrowVertices(&r->triangles, -1);
            r->buffers = BuildBuffers(r->triangles.vertices, r->triangles.count);
        }
        for (int i = 0; i < r->buffers->count; i++) {
            GL.BindBuffer(GL_ARRAY_BUFFER, r->buffers->entries[i].name);
            // With a buffer bound, the null pointer means offset 0 in it. The 36 is the size of a
            // vertex in bytes.
            VertexBatch_DrawArrays(PR_TRIANGLELIST, r->buffers->entries[i].count, nullptr, 36);
        }
        GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        int drawn = 0;
        for (;;) {
            int remaining = r->triangles.count - drawn;
            // Cut to whole triangles: 1000000 becomes 999999, so the next chunk starts on a
            // triangle. One or two vertices left at the end give 0, which ends the loop.
            int chunk = (remaining < ARRAY_DRAW_VERTICES ? remaining : ARRAY_DRAW_VERTICES) / 3 * 3;
            if (chunk == 0) break;
            VertexBatch_DrawArrays(PR_TRIANGLELIST, chunk, r->triangles.vertices + drawn, 36);
            drawn += chunk;
        }
    }
    VertexBatch_DisableAttributes();
}

// Through the batch in pieces it takes whole (lines: an even count).
void DrawThroughBatch(const RecordedVertices& array, int kind, GLTexture* texture, int step)
{
    // The largest request is rounded down to a multiple of step, so that a line's two ends never
    // fall into different pieces.
    int piece = VERTEX_BATCH_MAX_REQUEST / step * step;
    // Stops when fewer than step vertices remain, so an odd last line vertex is not drawn.
    for (int done = 0; array.count - done >= step;) {
        int n = array.count - done < piece ? (array.count - done) / step * step : piece;
        auto* v = (VertexPosNormalColourUV*)VertexBatch_Alloc(kind, texture, 36, n);
        if (v == nullptr) return;
        memcpy(v, array.vertices + done, sizeof(VertexPosNormalColourUV) * n);
        done += n;
    }
}

}  // namespace

void GraphicsRecorder_AddPrimitive(GraphicsRecorder* recorder, int kind, int count,
                                   const VertexPosNormalColourUV* v)
{
    switch (kind) {
    case PR_LINELIST: Append(&recorder->lines, count, v); break;
    case PR_LINESTRIP:
        if (count < 2) return;
        // Each inner point ends one line and starts the next: 4 points make 3 lines, so 6
        // vertices.
        if (VertexPosNormalColourUV* out = GrowVertices(&recorder->lines, 2 * (count - 1))) {
            for (int i = 0; i < count - 1; i++) {
                *out++ = v[i];
                *out++ = v[i + 1];
            }
        }
        break;
    case PR_TRIANGLELIST: Append(&recorder->triangles, count, v); break;
    case PR_TRIANGLESTRIP:
        if (count < 3) return;
        if (VertexPosNormalColourUV* out = GrowVertices(&recorder->triangles, 3 * (count - 2))) {
            for (int i = 0; i < count - 2; i++) {
                // A strip reverses its order with every triangle. Swapping the outer two in odd
                // ones keeps the winding the same for culling: v0 v1 v2, then v3 v2 v1.
                bool even = i % 2 == 0;
                *out++ = even ? v[i] : v[i + 2];
                *out++ = v[i + 1];
                *out++ = even ? v[i + 2] : v[i];
            }
        }
        break;
    case PR_TRIANGLEFAN:
        if (count < 3) return;
        // Every triangle starts at v[0]: 5 vertices give v0 v1 v2, v0 v2 v3 and v0 v3 v4, so 9 in
        // the list.
        if (VertexPosNormalColourUV* out = GrowVertices(&recorder->triangles, 3 * (count - 2))) {
            for (int i = 1; i < count - 1; i++) {
                *out++ = v[0];
                *out++ = v[i];
                *out++ = v[i + 1];
            }
        }
        break;
    default: Append(&recorder->points, count, v); break;
    }
}

void GraphicsRecorder_SetColour(GraphicsRecorder* recorder, uint32_t colour)
{
    if (!recorder->hasDefaultColour) return;
    // Only vertices holding exactly the old default change. Bit 0 is cleared in the new one, so
    // 0xFF0000FF is stored as 0xFF0000FE, and the next call searches for that value.
    uint32_t from = recorder->defaultColour, to = colour & ~1u;
    Recolour(&recorder->triangles, from, to);
    Recolour(&recorder->lines, from, to);
    Recolour(&recorder->points, from, to);
    // The buffers still hold the old colours, so they must go.
    GraphicsRecorder_FreeBuffers(recorder);
    recorder->defaultColour = to;
}

void GraphicsRecorder_Draw(GraphicsRecorder* recorder, float x, float y, float z)
{
    float world[16], moved[16], translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    GR_GetMatrix(MATRIX_WORLD, world);
    // The offset applies before the world matrix, so it is scaled and turned with it: under a
    // world scale of 2, an x of 10 moves the drawing by 20.
    Matrix_Multiply(moved, translation, world);
    GR_SetMatrix(MATRIX_WORLD, moved);
    GR_MarkTransformChanged();
    int repeat = GR_GetTextureRepeat();
    GR_SetTextureRepeat(1);
    // The triangles bypass the batch, so anything queued earlier has to be drawn first to keep the
    // order.
    VertexBatch_Flush();
    // Without a program for the format nothing of the recorder is drawn.
    bool program = !recorder->triangles.vertices || !g_GPUDevice.graphicsUp || BuiltinShaders_Bind(36) != nullptr;
    if (program) {
        // Triangles come first, then lines, then points, whatever the order they were recorded in.
        if (recorder->triangles.vertices && g_GPUDevice.graphicsUp) DrawTriangles(recorder);
        if (recorder->lines.vertices) DrawThroughBatch(recorder->lines, PR_LINELIST, recorder->textureObject, 2);
        if (recorder->points.vertices) DrawThroughBatch(recorder->points, PR_POINTLIST, recorder->textureObject, 1);
        // Sends the lines and points while texture repeat and the moved matrix are still in force.
        VertexBatch_Flush();
    }
    GR_SetTextureRepeat(repeat);
    GR_SetMatrix(MATRIX_WORLD, world);
    GR_MarkTransformChanged();
}

void GraphicsRecorder_FreeBuffers(GraphicsRecorder* recorder)
{
    VertexBufferList* list = recorder->buffers;
    if (!g_GPUCaps.vboSupported || list == nullptr) return;
    for (int i = 0; i < list->count; i++) {
        GLuint name = list->entries[i].name;
        // GL is called only while the graphics are up, but the list's memory is released either
        // way.
        if (g_GPUDevice.graphicsUp) GL.DeleteBuffers(1, &name);
    }
    MEMORY_FREE(list->entries);
    MEMORY_FREE(list);
    recorder->buffers = nullptr;
}

// Frees what the recorder holds, not the recorder itself. Its arrays end up empty with null
// pointers, so it can record again.
void GraphicsRecorder_Free(GraphicsRecorder* recorder)
{
    GraphicsRecorder_FreeBuffers(recorder);
    FreeArray(&recorder->triangles);
    FreeArray(&recorder->lines);
    FreeArray(&recorder->points);
}
