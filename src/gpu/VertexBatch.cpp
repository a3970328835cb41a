// The vertex batch: see the header.
#include "gpu/VertexBatch.h"

#include <cstring>

#include "core/Console.h"
#include "gpu/BuiltinShaders.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/ShaderProgram.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexFormat.h"

VertexBatchRecord g_GPUBatch;
VertexBatchRecord& VertexBatch_State() { return g_GPUBatch; }

alignas(16) static uint8_t g_vertexStore[VERTEX_BATCH_BYTES];

uint8_t* VertexBatch_Store() { return g_vertexStore; }

void VertexBatch_Reset()
{
    VertexBatchRecord& b = g_GPUBatch;
    b.kind = -1;
    b.texture = nullptr;
    b.format = b.stride = b.count = b.joinMarker = 0;
    b.textureStage = 0;
    b.drawCounter = 0;
    b.dropped = 0;
    b.wantedAttributes = 0;
}

int VertexBatch_MaxVertices() { return VERTEX_BATCH_MAX_VERTICES; }
int VertexBuffer_GetMaxBytes() { return VERTEX_BATCH_BYTES; }
int VertexBuffer_FreezeSupported() { return 1; }

void VertexBatch_SetTextureStage(int stage) { g_GPUBatch.textureStage = stage; }

void VertexBatch_ForgetTexture(const GLTexture* texture)
{
    if (g_GPUBatch.texture != texture) return;
    // The quads queued with it are drawn while it still has its pixels.
    if (g_GPUBatch.kind >= 0) VertexBatch_Flush();
    g_GPUBatch.texture = nullptr;
}

// The last vertex of the previous strip, then the first of the new one, so
// the new strip starts at an even index and keeps its winding.
static void FillJoin(VertexBatchRecord& b)
{
    int m = b.joinMarker;
    size_t s = (size_t)b.stride;
    uint8_t* v = b.vertices;
    memcpy(v + m * s, v + (m - 1) * s, s);
    if ((m & 1) == 0) {
        memcpy(v + (m + 1) * s, v + (m + 2) * s, s);
    } else {
        memcpy(v + (m + 1) * s, v + (m + 3) * s, s);
        memcpy(v + (m + 2) * s, v + (m + 3) * s, s);
    }
    b.joinMarker = 0;
}

void* VertexBatch_Alloc(int kind, GLTexture* texture, int format, int n)
{
    VertexBatchRecord& b = g_GPUBatch;
    // A request beyond VERTEX_BATCH_MAX_REQUEST starts a batch of its own,
    // where no strip join needs room.
    if (n < 1 || n >= VERTEX_BATCH_MAX_VERTICES) return nullptr;
    // The join of a strip takes up to 3 more slots.
    if (kind != b.kind || texture != b.texture || format != b.format || kind == PR_LINESTRIP ||
        kind == PR_TRIANGLEFAN || n + b.count > VERTEX_BATCH_MAX_REQUEST ||
        (int64_t)(b.count + n + 3) * b.stride > VERTEX_BATCH_BYTES ||
        (g_GPUDevice.graphicsUp && (g_GPUStates.dirtyRender | g_GPUStates.dirtySampler | g_GPUPrograms.switchPending))) {
        VertexBatch_Flush();
        b.kind = kind;
        b.texture = texture;
        b.format = format;
        b.stride = VertexFormat_Stride(format);
        b.dropped = b.stride == 0;
        if (b.dropped) {
            dbg_csol->Output("Invalid vertex format: 0x%x\n", (unsigned)format);
            // Whatever the caller writes stays inside the buffer; the batch
            // is never drawn.
            b.stride = VERTEX_FORMAT_MAX_STRIDE;
        }
    }
    if ((int64_t)n * b.stride > VERTEX_BATCH_BYTES) return nullptr;
    if (kind == PR_TRIANGLESTRIP) {
        if (b.joinMarker > 0) FillJoin(b);
        int c = b.count;
        if (c > 0) {
            b.joinMarker = c;
            b.count = c + (c & 1) + 2;
        }
    }
    void* place = b.vertices + (size_t)b.count * (size_t)b.stride;
    b.count += n;
    return place;
}

void VertexBatch_GiveBack(int n) { g_GPUBatch.count -= n; }

static void DrawIndexedTriangles(VertexBatchRecord& b);

void VertexBatch_Flush()
{
    VertexBatchRecord& b = g_GPUBatch;
    if (b.kind >= 0) {
        if (b.joinMarker > 0) FillJoin(b);
        if (g_GPUDevice.graphicsUp) {
            BindTexture(b.textureStage, b.texture);
            if (b.count > 0 && !b.dropped) {
                if (b.kind == PR_TRIANGLELIST && b.count >= 6) {
                    DrawIndexedTriangles(b);
                } else {
                    VertexBatch_DrawArrays(b.kind, b.count, b.vertices, b.format);
                }
            }
        }
        b.count = 0;
        b.kind = -1;
        b.joinMarker = 0;
        b.dropped = 0;
        b.drawCounter++;
    }
    if (!g_GPUDevice.graphicsUp) return;
    // States set since the batch began apply to the next batch.
    GR_FlushStates(&g_GPUStates);
    ShaderProgram_ApplyPending();
}

void VertexBatch_EndFrame()
{
    g_GPUBatch.kind = -1;
    g_GPUBatch.count = 0;
    g_GPUBatch.joinMarker = 0;
}


void VertexBatch_EnableAttribute(int location)
{
    VertexBatchRecord& b = g_GPUBatch;
    if (location < 0) return;
    if (location < 32) {
        b.wantedAttributes |= 1u << location;
    } else if (g_GPUBatch.untrackedCount < 16) {
        GL.EnableVertexAttribArray((GLuint)location);
        g_GPUBatch.untrackedAttributes[g_GPUBatch.untrackedCount++] = (uint32_t)location;
    }
}


void VertexBatch_ApplyAttributes()
{
    VertexBatchRecord& b = g_GPUBatch;
    uint32_t change = b.wantedAttributes ^ b.enabledAttributes;
    if (g_GPUBatch.unknownAttributes > 0) {
        change = g_GPUBatch.unknownAttributes >= 32 ? ~0u : (1u << g_GPUBatch.unknownAttributes) - 1;
        g_GPUBatch.unknownAttributes = 0;
    }
    for (uint32_t location = 0; change != 0; location++, change >>= 1) {
        if ((change & 1) == 0) continue;
        if (b.wantedAttributes >> location & 1) {
            GL.EnableVertexAttribArray(location);
        } else {
            GL.DisableVertexAttribArray(location);
        }
    }
    b.enabledAttributes = b.wantedAttributes;
}

void VertexBatch_DisableAttributes()
{
    VertexBatchRecord& b = g_GPUBatch;
    b.wantedAttributes = 0;
    VertexBatch_ApplyAttributes();
}

void VertexBatch_ForgetAttributes()
{
    GLint count = 0;
    GL.GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    g_GPUBatch.unknownAttributes = count < 1 ? 1 : count;
}

static GLenum ModeOf(int kind)
{
    switch (kind) {
    case PR_POINTLIST: return GL_POINTS;
    case PR_LINELIST: return GL_LINES;
    case PR_LINESTRIP: return GL_LINE_STRIP;
    case PR_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PR_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Attribute addresses are numbers: with a buffer object bound, the base is 0
// and each address an offset into the buffer.
static void Pointer(int location, int components, GLenum type, bool normalised, int stride, uintptr_t at)
{
    if (location < 0) return;
    GL.VertexAttribPointer((GLuint)location, components, type, normalised ? GL_TRUE : GL_FALSE, stride,
                           (const void*)at);
}

static void ElementPointer(int location, const VertexFormat* format, int element, uintptr_t base)
{
    const VertexAttributeDesc& desc = format->attributes[element];
    Pointer(location, desc.components, desc.glType, desc.normalised != 0, format->stride,
            base + format->elements[element].offset);
}

// The element of a usage and usage index, -1 when none.
static int FindElement(const VertexFormat* format, int usage, int usageIndex)
{
    for (int e = 0; e < format->elementCount; e++) {
        if (format->elements[e].usage == usage && format->attributes[e].usageIndex == usageIndex) return e;
    }
    return -1;
}

static void CustomPointers(const ShaderProgram* p, const VertexFormat* format, uintptr_t base)
{
    if (format->attributes == nullptr) return;
    if (p->attributeCount == 0) {
        for (int e = 0; e < format->elementCount; e++) {
            int location = -1;
            switch (format->elements[e].usage) {
            case VERTEX_USAGE_POSITION: location = p->positionAt; break;
            case VERTEX_USAGE_COLOUR: location = p->colourAt; break;
            case VERTEX_USAGE_NORMAL: location = p->normalAt; break;
            case VERTEX_USAGE_TEXCOORD: location = p->texCoordAt; break;
            default: break;
            }
            ElementPointer(location, format, e, base);
        }
        return;
    }
    for (int i = 0; i < p->attributeCount; i++) {
        int element = p->attributeUsages ? FindElement(format, p->attributeUsages[i], p->attributeUsageIndices[i])
                                         : (i < format->elementCount ? i : -1);
        if (element >= 0) ElementPointer(p->attributeLocations[i], format, element, base);
    }
}

// The program, the attribute arrays and their pointers for a draw of the
// format from base; null when nothing can be drawn.
static const ShaderProgram* PrepareDraw(const void* base, int format)
{
    if (!g_GPUDevice.graphicsUp) return nullptr;
    const ShaderProgram* p = BuiltinShaders_Bind(format);
    if (p == nullptr) return nullptr;
    VertexBatch_ApplyAttributes();
    uintptr_t at = (uintptr_t)base;
    switch (format) {
    case 16:
        Pointer(p->positionAt, 3, GL_FLOAT, false, 16, at);
        Pointer(p->colourAt, 4, GL_UNSIGNED_BYTE, true, 16, at + 12);
        break;
    case 24:
        Pointer(p->positionAt, 3, GL_FLOAT, false, 24, at);
        Pointer(p->colourAt, 4, GL_UNSIGNED_BYTE, true, 24, at + 12);
        Pointer(p->texCoordAt, 2, GL_FLOAT, false, 24, at + 16);
        break;
    case 36:
        Pointer(p->positionAt, 3, GL_FLOAT, false, 36, at);
        Pointer(p->normalAt, 3, GL_FLOAT, false, 36, at + 12);
        Pointer(p->colourAt, 4, GL_UNSIGNED_BYTE, true, 36, at + 24);
        Pointer(p->texCoordAt, 2, GL_FLOAT, false, 36, at + 28);
        break;
    default:
        if (const VertexFormat* custom = VertexFormat_Lookup(format)) CustomPointers(p, custom, at);
        break;
    }
    return p;
}

static void DisableUntracked()
{
    while (g_GPUBatch.untrackedCount > 0) GL.DisableVertexAttribArray(g_GPUBatch.untrackedAttributes[--g_GPUBatch.untrackedCount]);
}

void VertexBatch_DrawArrays(int kind, int count, const void* base, int format)
{
    if (PrepareDraw(base, format) == nullptr) return;
    GL.DrawArrays(ModeOf(kind), 0, count);
    DisableUntracked();
}

// Triangle lists are drawn indexed: the quads that the writers send as two
// triangles (a, b, c) (c, d, a) send their four corners once. The triangles,
// their corners' order and the order of the triangles stay as written.
static uint16_t g_indices[VERTEX_BATCH_MAX_VERTICES];

// Packs the vertices to be sent to the batch's front in place and writes an
// index for every vertex written (GL leaves out an incomplete last triangle,
// as it does from an array); the number of indices. A vertex is STRIDE
// bytes (0: stride, for the custom formats; a constant lets the compiler
// inline the compares and copies). Every vertex is copied to a slot at or
// before its own, after the vertices of lower slots are read.
template <size_t STRIDE>
static int IndexTriangles(uint8_t* v, int count, size_t stride)
{
    if (STRIDE != 0) stride = STRIDE;
    const int whole = count - count % 3;
    auto same = [&](int i, int j) { return memcmp(v + (size_t)i * stride, v + (size_t)j * stride, stride) == 0; };
    int sent = 0;
    auto send = [&](int from) {
        if (sent != from) memcpy(v + (size_t)sent * stride, v + (size_t)from * stride, stride);
        return (uint16_t)sent++;
    };
    for (int t = 0; t < whole;) {
        bool quad = t + 6 <= whole && same(t + 3, t + 2) && same(t + 5, t);
        uint16_t a = send(t), b = send(t + 1), c = send(t + 2);
        g_indices[t] = a;
        g_indices[t + 1] = b;
        g_indices[t + 2] = c;
        if (quad) {
            g_indices[t + 3] = c;
            g_indices[t + 4] = send(t + 4);
            g_indices[t + 5] = a;
            t += 6;
        } else {
            t += 3;
        }
    }
    for (int t = whole; t < count; t++) g_indices[t] = send(t);
    return count;
}

static void DrawIndexedTriangles(VertexBatchRecord& b)
{
    size_t stride = (size_t)b.stride;
    int indices = stride == 24   ? IndexTriangles<24>(b.vertices, b.count, stride)
                  : stride == 16 ? IndexTriangles<16>(b.vertices, b.count, stride)
                  : stride == 36 ? IndexTriangles<36>(b.vertices, b.count, stride)
                                 : IndexTriangles<0>(b.vertices, b.count, stride);
    if (indices == 0 || PrepareDraw(b.vertices, b.format) == nullptr) return;
    GL.DrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, g_indices);
    DisableUntracked();
}

void VertexBuffer_SubmitGL(int kind, int count, int format, GLTexture* texture, const VertexBufferGL* buffer)
{
    if (count < 1 || !VertexBuffer_HasGL(buffer)) return;
    VertexBatch_Flush();
    BindTexture(g_GPUBatch.textureStage, texture);
    GL.BindBuffer(GL_ARRAY_BUFFER, *buffer->bufferName);
    VertexBatch_DrawArrays(kind, count, nullptr, format);
    GL.BindBuffer(GL_ARRAY_BUFFER, 0);
}
