// The legacy 3D primitives and shapes: see the header.
#include "gfx/D3DPrimitive.h"

#include <cmath>

#include "gfx/Graphics_Draw.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsRecorder.h"

// Collects the vertices of one 3D primitive at a time in a single global record and sends them on
// together, either to the vertex batch or to a recorder. A begin clears the record and fixes kind,
// texture mapping and limit; vertex calls append, sending the array off in parts when it fills up;
// an end emits the rest. The ready-made shapes go through the same record, so drawing one discards
// vertices that a caller has staged but not yet ended.
D3DPrimitiveState g_GfxD3DPrimitive;

namespace {

const float PI = 3.1415927f;

// FlushStaging carries nothing over for a triangle list, which works only because 999 is 333 whole
// triangles; 1000 would cut one vertex off from its triangle.
int LimitOf(int kind) { return kind == PR_TRIANGLELIST ? D3D_STAGING_VERTICES - 1 : D3D_STAGING_VERTICES; }

uint32_t DrawColour() { return GR_GetColour() & ~1u; }

// The top byte of the given colour is replaced by the alpha: 0x204060 with an alpha byte of 0x80
// becomes 0x80204061, the final 1 being the marker bit.
uint32_t GivenColour(int32_t colour, float alpha)
{
    return (((uint32_t)colour | 1u) & 0xFFFFFFu) | (uint32_t)GR_AlphaByte(alpha) << 24;
}

// Leaves the count and the vertices as they are, so a caller that goes on with the same record
// must set the new count itself. An unknown kind or an empty record sends nothing.
void Emit()
{
    D3DPrimitiveState& s = g_GfxD3DPrimitive;
    if (s.kind < PR_POINTLIST || s.kind > PR_TRIANGLEFAN || s.count < 1) return;
    if (s.target) {
        GraphicsRecorder_AddPrimitive(s.target, s.kind, s.count, s.vertices);
        return;
    }
    auto* v = (VertexPosNormalColourUV*)VertexBatch_Alloc(s.kind, GR_Texture_Get(s.texture.index), 36, s.count);
    if (v == nullptr) return;
    for (int i = 0; i < s.count; i++) v[i] = s.vertices[i];
}

// The array is full: emit it and start the next part with what the
// following triangles or lines share with this one.
void FlushStaging()
{
    D3DPrimitiveState& s = g_GfxD3DPrimitive;
    int n = s.count;
    VertexPosNormalColourUV* v = s.vertices;
    Emit();
    s.count = 0;
    switch (s.kind) {
    case PR_TRIANGLEFAN:
        // The centre is still in v[0], so only the last rim vertex has to be carried over.
        v[1] = v[n - 1];
        s.count = 2;
        break;
    case PR_TRIANGLESTRIP:
        // Strip triangles alternate in winding by their index. After an even count the next
        // triangle, starting at n - 2, has an even index, and so has the first one of the new
        // part.
        if (n % 2 == 0) {
            v[0] = v[n - 2];
            v[1] = v[n - 1];
            s.count = 2;
        } else {
            // The repeated vertex keeps the winding of the triangles to come.
            v[0] = v[n - 2];
            // With n = 5 the next triangle would be number 3, an odd one. The new part starts v3,
            // v3, v4, so its triangle 0 has no area and the next vertex completes triangle 1, odd
            // as well.
            v[1] = v[n - 2];
            v[2] = v[n - 1];
            s.count = 3;
        }
        break;
    case PR_LINESTRIP:
        v[0] = v[n - 1];
        s.count = 1;
        break;
    default: break;
    }
}

void AddVertex(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, bool textured, float u,
               float v)
{
    D3DPrimitiveState& s = g_GfxD3DPrimitive;
    // Flushing before the store, not after it, lets a primitive of exactly the limit leave in one
    // piece at its end.
    if (s.count >= s.limit) FlushStaging();
    if (textured) GR_Texture_MapUV(&s.texture, &u, &v);
    s.vertices[s.count++] = {x, y, z, nx, ny, nz, colour, u, v};
}

void Start(int kind, const TextureMapping& texture)
{
    g_GfxD3DPrimitive.count = 0;
    g_GfxD3DPrimitive.kind = kind;
    g_GfxD3DPrimitive.texture = texture;
    g_GfxD3DPrimitive.limit = LimitOf(kind);
}

// Shapes: the batch flushed and texture repeat on around them.

int BeginShape()
{
    // Vertices batched earlier must be drawn under the old repeat setting, so they go out before
    // it changes. EndShape flushes the shape for the same reason before it restores the returned
    // value.
    VertexBatch_Flush();
    int repeat = GR_GetTextureRepeat();
    GR_SetTextureRepeat(1);
    return repeat;
}

void EndShape(int repeat)
{
    VertexBatch_Flush();
    GR_SetTextureRepeat(repeat);
}

void ShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    AddVertex(x, y, z, nx, ny, nz, DrawColour(), true, u, v);
}

// The rim is worked out once as n + 1 points, the last one closing the circle, so 128 steps need
// 129 entries.
struct Round {
    int n;
    float cosine[129], sine[129];
    float cx, cy, cz, rx, ry, rz;
};

void RoundOf(Round* r, int steps, float x1, float y1, float z1, float x2, float y2, float z2)
{
    // The clamp keeps the tables in bounds and the divisor above zero. With 4 steps and x from 0
    // to 10, centre and radius are both 5 and point 1 lies at a quarter turn.
    r->n = steps < 3 ? 3 : steps > 128 ? 128 : steps;
    for (int i = 0; i <= r->n; i++) {
        float angle = (float)i * 2.0f * PI / (float)r->n;
        r->cosine[i] = std::cos(angle);
        r->sine[i] = std::sin(angle);
    }
    r->cx = (x1 + x2) / 2.0f;
    r->cy = (y1 + y2) / 2.0f;
    r->cz = (z1 + z2) / 2.0f;
    r->rx = (x2 - x1) / 2.0f;
    r->ry = (y2 - y1) / 2.0f;
    r->rz = (z2 - z1) / 2.0f;
}

float RimX(const Round& r, int i) { return r.cx + r.rx * r.cosine[i]; }
float RimY(const Round& r, int i) { return r.cy + r.ry * r.sine[i]; }

// A cylinder (top cap when closed, side, bottom cap when closed), or a cone,
// whose side rises to the apex and which has no top cap.
void CylinderOrCone(bool cone, int64_t texture, int closed, int steps, float x1, float y1, float z1, float x2,
                    float y2, float z2, float hrepeat, float vrepeat)
{
    TextureMapping mapping;
    GR_Texture_Mapping(texture, &mapping);
    Round r;
    RoundOf(&r, steps, x1, y1, z1, x2, y2, z2);
    int repeat = BeginShape();
    if (!cone && (closed & 1)) {
        Start(PR_TRIANGLEFAN, mapping);
        ShapeVertex(r.cx, r.cy, z2, 0, 0, 1, 0, vrepeat);
        for (int i = 0; i <= r.n; i++) ShapeVertex(RimX(r, i), RimY(r, i), z2, 0, 0, 1, 0, vrepeat);
        Emit();
    }
    Start(PR_TRIANGLESTRIP, mapping);
    // Each step adds a top and a bottom vertex. At 128 steps that makes 258, well under the limit,
    // so the strip is never split.
    for (int i = 0; i <= r.n; i++) {
        float u = (float)i * hrepeat / (float)r.n;
        if (cone) {
            ShapeVertex(r.cx, r.cy, z2, 0, 0, 1, u, vrepeat);
        } else {
            ShapeVertex(RimX(r, i), RimY(r, i), z2, r.cosine[i], r.sine[i], 0, u, vrepeat);
        }
        ShapeVertex(RimX(r, i), RimY(r, i), z1, r.cosine[i], r.sine[i], 0, u, 0);
    }
    Emit();
    if (closed & 1) {
        Start(PR_TRIANGLEFAN, mapping);
        ShapeVertex(r.cx, r.cy, z1, 0, 0, -1, 0, 0);
        // Running the rim backwards reverses the winding, so this cap faces the opposite way to
        // the top one.
        for (int i = r.n; i >= 0; i--) ShapeVertex(RimX(r, i), RimY(r, i), z1, 0, 0, -1, 0, 0);
        Emit();
    }
    EndShape(repeat);
}

// A face of the block: corners A, B, C, D as the triangles A B C and C D A.
void Face(const float (&corners)[4][3], float nx, float ny, float nz, float hr, float vr)
{
    const float uv[4][2] = {{0, 0}, {0, vr}, {hr, vr}, {hr, 0}};
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int k : order) ShapeVertex(corners[k][0], corners[k][1], corners[k][2], nx, ny, nz, uv[k][0], uv[k][1]);
}

// A quad as one fan of four corners with one normal.
void Quad(int64_t texture, const float (&corners)[4][5], float nx, float ny, float nz)
{
    TextureMapping mapping;
    GR_Texture_Mapping(texture, &mapping);
    int repeat = BeginShape();
    Start(PR_TRIANGLEFAN, mapping);
    for (const auto& c : corners) ShapeVertex(c[0], c[1], c[2], nx, ny, nz, c[3], c[4]);
    Emit();
    EndShape(repeat);
}

}  // namespace

void GR_3D_PrimitiveBegin(int kind, int64_t texture)
{
    TextureMapping mapping;
    GR_Texture_Mapping(texture, &mapping);
    Start(kind, mapping);
}

// The vertex calls differ only in what they supply: a missing normal is stored as zeros, missing
// texture coordinates as unmapped zeros, and a missing colour is the draw colour at the time of
// the call.
void GR_3D_Vertex(float x, float y, float z) { AddVertex(x, y, z, 0, 0, 0, DrawColour(), false, 0, 0); }

void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha)
{
    AddVertex(x, y, z, 0, 0, 0, GivenColour(colour, alpha), false, 0, 0);
}

void GR_3D_VertexTexture(float x, float y, float z, float u, float v)
{
    AddVertex(x, y, z, 0, 0, 0, DrawColour(), true, u, v);
}

void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha)
{
    AddVertex(x, y, z, 0, 0, 0, GivenColour(colour, alpha), true, u, v);
}

void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    AddVertex(x, y, z, nx, ny, nz, DrawColour(), false, 0, 0);
}

void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha)
{
    AddVertex(x, y, z, nx, ny, nz, GivenColour(colour, alpha), false, 0, 0);
}

void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    AddVertex(x, y, z, nx, ny, nz, DrawColour(), true, u, v);
}

void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha)
{
    AddVertex(x, y, z, nx, ny, nz, GivenColour(colour, alpha), true, u, v);
}

void GR_3D_PrimitiveEnd() { Emit(); }

void GR_3D_DrawBlock(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                     float vrepeat)
{
    TextureMapping mapping;
    GR_Texture_Mapping(texture, &mapping);
    int repeat = BeginShape();
    Start(PR_TRIANGLELIST, mapping);
    // The normals are constants, so they point outwards only when x1 < x2, y1 < y2 and z1 < z2.
    Face({{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}, 0, 0, -1, hrepeat, vrepeat);
    Face({{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}, 0, 0, 1, hrepeat, vrepeat);
    Face({{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}, 0, 1, 0, hrepeat, vrepeat);
    Face({{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}, 1, 0, 0, hrepeat, vrepeat);
    Face({{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}, 0, -1, 0, hrepeat, vrepeat);
    Face({{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}, -1, 0, 0, hrepeat, vrepeat);
    Emit();
    EndShape(repeat);
}

void GR_3D_DrawCylinder(int64_t texture, int closed, int steps, float x1, float y1, float z1, float x2, float y2,
                        float z2, float hrepeat, float vrepeat)
{
    CylinderOrCone(false, texture, closed, steps, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat);
}

void GR_3D_DrawCone(int64_t texture, int closed, int steps, float x1, float y1, float z1, float x2, float y2,
                    float z2, float hrepeat, float vrepeat)
{
    CylinderOrCone(true, texture, closed, steps, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat);
}

void GR_3D_DrawEllipsoid(int64_t texture, int steps, float x1, float y1, float z1, float x2, float y2, float z2,
                         float hrepeat, float vrepeat)
{
    TextureMapping mapping;
    GR_Texture_Mapping(texture, &mapping);
    Round r;
    RoundOf(&r, steps, x1, y1, z1, x2, y2, z2);
    // 24 steps give 12 bands from pole to pole, and 5 steps give 3. Each band is a strip of its
    // own.
    int bands = (r.n + 1) / 2;
    int repeat = BeginShape();
    for (int k = 0; k < bands; k++) {
        Start(PR_TRIANGLESTRIP, mapping);
        for (int i = 0; i <= r.n; i++) {
            float u = (float)i * hrepeat / (float)r.n;
            for (int edge = 0; edge < 2; edge++) {
                // Angle 0 is the z2 end and PI the z1 end. The sine is practically 0 at both, so
                // the ring there shrinks to a point.
                float theta = (float)(k + edge) * PI / (float)bands;
                float s = std::sin(theta), c = std::cos(theta);
                float nx = s * r.cosine[i], ny = s * r.sine[i];
                ShapeVertex(r.cx + r.rx * nx, r.cy + r.ry * ny, r.cz + r.rz * c, nx, ny, c, u,
                            (float)(k + edge) * vrepeat / (float)bands);
            }
        }
        Emit();
    }
    EndShape(repeat);
}

void GR_3D_DrawWall(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat)
{
    float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0.0f) return;
    const float corners[4][5] = {
        {x1, y1, z1, 0, 0}, {x2, y2, z1, hrepeat, 0}, {x2, y2, z2, hrepeat, vrepeat}, {x1, y1, z2, 0, vrepeat}};
    // The normal is the wall's direction turned by a quarter in the xy plane: from (0, 0) to (10,
    // 0) it is (0, -1, 0). The return above prevents a division by zero.
    Quad(texture, corners, (y2 - y1) / length, -(x2 - x1) / length, 0);
}

void GR_3D_DrawFloor(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                     float vrepeat)
{
    float length = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (length == 0.0f) return;
    const float corners[4][5] = {
        {x1, y1, z1, 0, 0}, {x1, y2, z1, 0, vrepeat}, {x2, y2, z2, hrepeat, vrepeat}, {x2, y1, z2, hrepeat, 0}};
    // The floor can slope along x but not along y. With x rising by 3 and z by 4, the length is 5
    // and the normal (-0.8, 0, 0.6).
    Quad(texture, corners, -(z2 - z1) / length, 0, (x2 - x1) / length);
}

// The pointer is read at each emission, so vertices staged before the change still go to the new
// target. The recorder must outlive its time as target.
void GR_3D_SetRecordingTarget(GraphicsRecorder* recorder) { g_GfxD3DPrimitive.target = recorder; }

int GR_3D_StagedCount() { return g_GfxD3DPrimitive.count; }

const VertexPosNormalColourUV* GR_3D_StagedVertices() { return g_GfxD3DPrimitive.vertices; }

void D3DPrimitive_Reset() { g_GfxD3DPrimitive = D3DPrimitiveState{}; }
