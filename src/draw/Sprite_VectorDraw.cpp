// Drawing a frame of a vector sprite: display objects in order, clipping
// masks through the stencil buffer (each mask increments where it covers and
// is drawn again decrementing when its last clipped object is done, so the
// stencil is back at 0 after every frame), and an anti-aliasing fringe of
// about one pixel fading out around fills and lines. Points go through four
// static scratch arrays and the triangles straight into the vertex batch: a
// draw allocates nothing. Indices were checked at load (data/Sprite_Vector.h);
// item, style and colour indices are checked here.
#include "draw/Sprite_VectorDraw.h"

#include <cmath>

#include "data/Sprite.h"
#include "data/Sprite_Vector.h"
#include "gfx/Function_Display.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

namespace {

// Draws one frame of a vector sprite as batched triangles, with masks kept in the stencil buffer.
// Sprite_DrawVector saves the GPU states, builds the sprite matrix and walks the frame's objects
// in order, pushing and popping masks around them. DrawVectorObject resolves each mesh's fill and
// line into a Paint and a MeshPart, and DrawPart transforms the points and writes triangles
// through TriangleWriter. The saved states are put back last. The scratch arrays are shared by all
// draws, so their contents last only for one DrawPart call.
const int SCRATCH_POINTS = 65536;
// Triangle and fringe indices are 16-bit, so the highest possible index, 65535, still falls inside
// these arrays.
VectorPoint g_FillPoints[SCRATCH_POINTS], g_FillFringe[SCRATCH_POINTS];
VectorPoint g_LinePoints[SCRATCH_POINTS], g_LineFringe[SCRATCH_POINTS];

// Stencil values are 8 bits: deeper nesting cannot be told apart.
const int MASK_STACK = 255;

// D3D-numbered stencil functions and operations of the state cache.
const int32_t CMP_EQUAL = 3, CMP_ALWAYS = 8;
// 7 and 8 are the wrapping D3D operations, not the saturating ones: equal numbers of increments
// and decrements bring a pixel back to its value.
const int32_t STENCIL_KEEP = 1, STENCIL_INCR = 7, STENCIL_DECR = 8;
const int32_t ADDRESS_REPEAT = 0, ADDRESS_CLAMP = 1;

// Triangle-list vertices into the batch, in runs the batch can take.
struct TriangleWriter {
    GLTexture* texture;
    bool textured;  // 24-byte vertices with u, v; else 16-byte
    float z;
    // Set to three per triangle at construction and lowered by Put; it sizes the next run, so the
    // triangle count given must match the vertices put.
    int left;  // vertices still to write
    int room;  // vertices left in the current run
    uint8_t* at;

    TriangleWriter(GLTexture* texture, bool textured, int triangles)
        : texture(texture), textured(textured), z(GR_3D().depth2D), left(3 * triangles), room(0), at(nullptr)
    {
    }

    void Put(float x, float y, uint32_t colour, float u, float v)
    {
        if (room == 0) {
            // A whole number of triangles per run.
            int n = left < VERTEX_BATCH_MAX_REQUEST / 3 * 3 ? left : VERTEX_BATCH_MAX_REQUEST / 3 * 3;
            // The stride must match the structure written below, since the pointer advances by
            // that structure's size.
            at = (uint8_t*)VertexBatch_Alloc(PR_TRIANGLELIST, texture, textured ? 24 : 16, n);
            if (at == nullptr) return;
            room = n;
        }
        if (textured) {
            auto* vertex = (VertexPosColourUV*)at;
            *vertex = {x, y, z, colour, u, v};
            at += sizeof(VertexPosColourUV);
        } else {
            auto* vertex = (VertexPosColour*)at;
            *vertex = {x, y, z, colour};
            at += sizeof(VertexPosColour);
        }
        room--;
        left--;
    }
};

// Takes 64 bits so that a large add or multiply cannot overflow before it is clamped.
int32_t Clamp255(int64_t value) { return value < 0 ? 0 : (value > 255 ? 255 : (int32_t)value); }

// Each channel must already be 0..255, or its bits would spill into the next one.
uint32_t Pack(const int32_t* c) { return (uint32_t)c[0] | (uint32_t)c[1] << 8 | (uint32_t)c[2] << 16 | (uint32_t)c[3] << 24; }

// A solid colour through the object's transform: add + mult x (c x tint).
uint32_t SolidColour(uint32_t c, const int32_t* tint, const int32_t* multiply, const int32_t* add)
{
    int32_t out[4];
    for (int k = 0; k < 4; k++) {
        int64_t channel = (int64_t)(c >> (8 * k) & 0xFF);
        // Shifting by 8 divides by 256, so a channel of 255 with a tint of 255 gives 254. A
        // multiplier of 256 then leaves that unchanged.
        int64_t tinted = (channel * tint[k]) >> 8;
        out[k] = Clamp255(add[k] + (((int64_t)multiply[k] * tinted) >> 8));
    }
    return Pack(out);
}

// The vertex colour of a textured fill: add + mult x tint, the product
// shifted as an unsigned 32-bit value.
uint32_t TexturedColour(const int32_t* tint, const int32_t* multiply, const int32_t* add)
{
    int32_t out[4];
    for (int k = 0; k < 4; k++) {
        // Because the product is unsigned, a negative multiplier does not darken: -1 x 255 shifts
        // to 16777215, which with an add of 0 clamps to 255.
        uint32_t product = (uint32_t)multiply[k] * (uint32_t)tint[k];
        out[k] = Clamp255((int64_t)add[k] + (int64_t)(product >> 8));
    }
    return Pack(out);
}

// Points are row vectors with z taken as 0 and the translation in elements 12 and 13. There is no
// perspective divide, so it suits the flat matrices used here.
void Transform(const float* m, float x, float y, float* outX, float* outY)
{
    *outX = x * m[0] + y * m[4] + m[12];
    *outY = x * m[1] + y * m[5] + m[13];
}

// Local units per pixel of the combined matrix, times the anti-aliasing level.
float FringeFactor(const float* combined)
{
    float world[16], view[16], projection[16], a[16], b[16], full[16];
    GR_GetMatrix(MATRIX_WORLD, world);
    GR_GetMatrix(MATRIX_VIEW, view);
    GR_GetMatrix(MATRIX_PROJECTION, projection);
    // Row vectors multiply from the left, so the order is local, world, view, projection.
    Matrix_Multiply(a, combined, world);
    Matrix_Multiply(b, a, view);
    Matrix_Multiply(full, b, projection);
    // The local origin and one unit along each axis; their distances on screen give the scale of
    // each axis.
    const float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    float screen[3][2];
    for (int i = 0; i < 3; i++) {
        float x = corners[i][0], y = corners[i][1], z = GR_3D().depth2D;
        float clip[4];
        for (int c = 0; c < 4; c++) clip[c] = x * full[c] + y * full[4 + c] + z * full[8 + c] + full[12 + c];
        // A zero w is replaced by 1 to avoid dividing by zero.
        float w = clip[3] != 0.0f ? clip[3] : 1.0f;
        screen[i][0] = clip[0] / w * (float)GR_Device().glViewport[2];
        screen[i][1] = clip[1] / w * (float)GR_Device().glViewport[3];
    }
    float d1 = hypotf(screen[1][0] - screen[0][0], screen[1][1] - screen[0][1]);
    float d2 = hypotf(screen[2][0] - screen[0][0], screen[2][1] - screen[0][1]);
    // Clip space runs from -1 to 1, twice the viewport, so distances come out doubled and are
    // halved here. A unit covering 0.1 of clip space on an 800 pixel viewport gives 80, then 40
    // pixels, and a factor of 0.025 at level 1.
    float half = (d1 > d2 ? d1 : d2) * 0.5f;
    // A collapsed matrix gives no usable length; the factor is then the level itself.
    return Display_Switches().vectorAntialiasLevel * (half > 0.0f ? 1.0f / half : 1.0f);
}

// One part of a mesh (its fill or its line).
struct MeshPart {
    const VectorPoint* points;
    int32_t pointCount;
    const uint16_t* triangles;
    int32_t triangleCount;
    // Pairs of point indices, so the edge count is half the number of entries.
    const uint16_t* fringeEdges;
    int32_t fringeEdgeCount;
    // Parallel to the points: vector i pushes point i outwards.
    const VectorPoint* fringeVectors;
    int32_t fringeVectorCount;
};

// How a part is painted: colours, and for a textured fill its texture and
// the matrix from local points to u, v.
struct Paint {
    uint32_t colour, fringeColour;
    GLTexture* texture;
    // Borrowed from the caller, so the matrix must live until DrawPart returns.
    const float* uvMatrix;  // null: solid
};

int DrawPart(const MeshPart& part, const Paint& paint, const float* combined, float factor, bool fringe,
             VectorPoint* points, VectorPoint* fringePoints)
{
    // Points beyond the scratch arrays are left untransformed.
    int count = part.pointCount < SCRATCH_POINTS ? part.pointCount : SCRATCH_POINTS;
    for (int i = 0; i < count; i++) Transform(combined, part.points[i].x, part.points[i].y, &points[i].x, &points[i].y);
    int edges = fringe ? part.fringeEdgeCount : 0;
    if (edges > 0) {
        // Each fringe point is an offset from the point of the same index, so vectors without a
        // point are ignored.
        int vectors = part.fringeVectorCount < count ? part.fringeVectorCount : count;
        for (int i = 0; i < vectors; i++) {
            const VectorPoint& v = part.fringeVectors[i];
            // A fringe vector is a direction, so it takes the matrix without its translation. The
            // factor then makes its length about one pixel, whatever the sprite's scale.
            fringePoints[i].x = points[i].x + factor * (v.x * combined[0] + v.y * combined[4]);
            fringePoints[i].y = points[i].y + factor * (v.x * combined[1] + v.y * combined[5]);
        }
    }
    bool textured = paint.uvMatrix != nullptr;
    GLTexture* texture = paint.texture;
    if (!textured) {
        // Solid parts use the white texture, which leaves the vertex colour as it is and gives
        // them the same vertex format as textured ones. Without it they fall back to 16-byte
        // vertices.
        texture = GR_Texture_Get(GR_Device().whiteTexture);
        textured = texture != nullptr;
    }
    // Two triangles per fringe edge plus the part's own: 10 edges and 8 triangles reserve 28, or
    // 84 vertices. The loops below must put exactly that many.
    TriangleWriter out(texture, textured, 2 * edges + part.triangleCount);
    // u, v of a local point (plus a scaled fringe vector).
    auto put = [&](const VectorPoint& at, uint32_t colour, int index, bool outer) {
        float u = 0, v = 0;
        if (paint.uvMatrix) {
            float x = part.points[index].x, y = part.points[index].y;
            // The outer point is moved in local space too, so the texture runs on into the fringe
            // instead of being squeezed.
            if (outer) {
                x += factor * part.fringeVectors[index].x;
                y += factor * part.fringeVectors[index].y;
            }
            Transform(paint.uvMatrix, x, y, &u, &v);
        }
        out.Put(at.x, at.y, colour, u, v);
    };
    // Each edge becomes a quad from the solid outline to the fringe, split into i, j, outer i and
    // outer i, j, outer j. Interpolating between the two colours makes the fade.
    for (int e = 0; e < edges; e++) {
        int i = part.fringeEdges[2 * e], j = part.fringeEdges[2 * e + 1];
        put(points[i], paint.colour, i, false);
        put(points[j], paint.colour, j, false);
        put(fringePoints[i], paint.fringeColour, i, true);
        put(fringePoints[i], paint.fringeColour, i, true);
        put(points[j], paint.colour, j, false);
        put(fringePoints[j], paint.fringeColour, j, true);
    }
    for (int t = 0; t < 3 * part.triangleCount; t++) {
        int i = part.triangles[t];
        put(points[i], paint.colour, i, false);
    }
    return 2 * edges + part.triangleCount;
}

// Tiles across an area: ceil(area / tile) + 1, none for a tile of no size,
// clamped to the i32 range.
int TileCount(float area, float tile)
{
    // A zero, negative or NaN tile size counts as one tile and avoids the division.
    if (!(tile > 0.0f)) return 1;
    // The extra tile makes up for the first one starting before the area: an area of 100 with
    // tiles of 32 gives 4 + 1 = 5.
    float count = ceilf(area / tile) + 1.0f;
    if (!(count > 0.0f)) return 0;
    // Converting a float beyond the int range is undefined, hence the cap before the cast.
    return count >= 2147483647.0f ? 0x7FFFFFFF : (int)count;
}

// Sets the test, the operation and the write masks; the reference value and the enable flag stay
// with the caller. Mask passes turn colour and depth writes off, so they touch the stencil alone.
void SetStencil(int32_t function, int32_t pass, int32_t colourWrite, int32_t zWrite)
{
    GR_SetRenderState(GR_States(), RS_STENCILFUNC, function);
    GR_SetRenderState(GR_States(), RS_STENCILPASS, pass);
    GR_SetRenderState(GR_States(), RS_COLORWRITEENABLE, colourWrite);
    GR_SetRenderState(GR_States(), RS_ZWRITEENABLE, zWrite);
}

// One display object's triangles; the number emitted.
int DrawVectorObject(const CSprite* sprite, const VectorDisplayObject* object, const float* spriteMatrix,
                     const float* gradientMatrix, const int32_t* colour, const int32_t* fringeColour, bool fringe)
{
    const VectorItem* vectorItems = sprite->vectorItems;
    float combined[16];
    // The object's own matrix applies first, then the sprite's placement.
    Matrix_Multiply(combined, object->matrix, spriteMatrix);
    float factor = fringe ? FringeFactor(combined) : 1.0f;
    if (object->visible == 0 || object->item < 0 || object->item >= sprite->vectorItemCount) return 0;
    const VectorItem* item = &vectorItems[object->item];
    // Bitmap items are not drawn directly; shapes reach them through their fill styles.
    if (item->type != VECTOR_ITEM_SHAPE) return 0;
    int triangles = 0;
    for (int s = 0; s < item->subShapeCount; s++) {
        const VectorSubShape& shape = item->subShapes[s];
        for (int m = 0; m < shape.meshCount; m++) {
            const VectorMesh& mesh = shape.meshes[m];
            if (mesh.fillStyle >= 0 && mesh.fillStyle < shape.fillStyleCount && mesh.fillTriangleCount > 0 &&
                mesh.fillValid) {
                const VectorFillStyle& style = shape.fillStyles[mesh.fillStyle];
                Paint paint = {};
                float uvMatrix[16];
                bool drawn = true;
                if (style.type == VECTOR_STYLE_SOLID) {
                    paint.colour = SolidColour(style.colour, colour, object->multiply, object->add);
                    // The fringe tint has alpha 0, so the outer alpha comes from fringeAdd alone
                    // while the colour channels still follow the tint.
                    paint.fringeColour = SolidColour(style.colour, fringeColour, object->multiply, object->fringeAdd);
                } else if (style.type == VECTOR_STYLE_GRADIENT && style.texture >= 0) {
                    Matrix_Multiply(uvMatrix, style.matrix, gradientMatrix);
                    paint.texture = GR_Texture_Get(style.texture);
                    // Clamping holds the end colours beyond the gradient's range instead of
                    // starting it again.
                    GR_SetSamplerState(GR_States(), 0, SS_ADDRESSU, ADDRESS_CLAMP);
                    GR_SetSamplerState(GR_States(), 0, SS_ADDRESSV, ADDRESS_CLAMP);
                } else if (style.type == VECTOR_STYLE_BITMAP && style.bitmapItem >= 0 &&
                           vectorItems[style.bitmapItem].texture >= 0) {
                    // Texture coordinates count texels of the texture object.
                    const TextureEntry* entry = GR_Texture_GetEntry(vectorItems[style.bitmapItem].texture);
                    float scale[16];
                    Matrix_Identity(scale);
                    // The inverse size turns texels into u, v: texel 64 of a 256 wide texture
                    // gives 0.25. Without an entry the texture stays null and the fill is dropped
                    // below.
                    scale[0] = entry ? entry->inverseWidth : 0.0f;
                    scale[5] = entry ? entry->inverseHeight : 0.0f;
                    Matrix_Multiply(uvMatrix, style.matrix, scale);
                    paint.texture = entry ? entry->texture : nullptr;
                    // Modes 1 and 3 hold the edge texels; other modes repeat the bitmap.
                    int32_t address = (style.mode == 1 || style.mode == 3) ? ADDRESS_CLAMP : ADDRESS_REPEAT;
                    GR_SetSamplerState(GR_States(), 0, SS_ADDRESSU, address);
                    GR_SetSamplerState(GR_States(), 0, SS_ADDRESSV, address);
                } else {
                    drawn = false;
                }
                if (drawn && style.type != VECTOR_STYLE_SOLID) {
                    paint.uvMatrix = uvMatrix;
                    paint.colour = TexturedColour(colour, object->multiply, object->add);
                    paint.fringeColour = TexturedColour(fringeColour, object->multiply, object->fringeAdd);
                    // A textured fill whose texture cannot be found is skipped.
                    drawn = paint.texture != nullptr;
                }
                if (drawn) {
                    MeshPart part = {mesh.fillPoints,      mesh.fillPointCount,      mesh.fillTriangles,
                                     mesh.fillTriangleCount, mesh.fillFringeEdges,   mesh.fillFringeEdgeCount,
                                     mesh.fillFringeVectors, mesh.fillFringeVectorCount};
                    triangles += DrawPart(part, paint, combined, factor, fringe, g_FillPoints, g_FillFringe);
                }
            }
            // The line follows its mesh's fill, so it is drawn over it.
            if (mesh.lineColour >= 0 && mesh.lineColour < shape.lineColourCount && mesh.lineTriangleCount > 0 &&
                mesh.lineValid) {
                uint32_t line = shape.lineColours[mesh.lineColour];
                Paint paint = {SolidColour(line, colour, object->multiply, object->add),
                               SolidColour(line, fringeColour, object->multiply, object->fringeAdd), nullptr, nullptr};
                MeshPart part = {mesh.linePoints,      mesh.linePointCount,      mesh.lineTriangles,
                                 mesh.lineTriangleCount, mesh.lineFringeEdges,   mesh.lineFringeEdgeCount,
                                 mesh.lineFringeVectors, mesh.lineFringeVectorCount};
                triangles += DrawPart(part, paint, combined, factor, fringe, g_LinePoints, g_LineFringe);
            }
        }
    }
    return triangles;
}

}  // namespace

void Sprite_DrawVector(const CSprite* sprite, int frame, uint32_t colour, float xorigin, float yorigin, float x,
                       float y, float xscale, float yscale, float angle, float alpha)
{
    const VectorTimeline* timeline = sprite->vectorTimeline;
    if (sprite->vectorItems == nullptr || timeline == nullptr || timeline->frameCount < 1) return;
    GPUState* state = GR_States();
    // These states are changed while drawing and put back at the end; the early return above comes
    // before any change.
    const int32_t savedU = GR_GetSamplerState(state, 0, SS_ADDRESSU), savedV = GR_GetSamplerState(state, 0, SS_ADDRESSV);
    const int32_t savedRef = GR_GetRenderState(state, RS_STENCILREF);
    const int32_t savedEnable = GR_GetRenderState(state, RS_STENCILENABLE);
    const int32_t savedFunction = GR_GetRenderState(state, RS_STENCILFUNC);
    const int32_t savedPass = GR_GetRenderState(state, RS_STENCILPASS);
    const int32_t savedColourWrite = GR_GetRenderState(state, RS_COLORWRITEENABLE);
    const int32_t savedZWrite = GR_GetRenderState(state, RS_ZWRITEENABLE);

    int f = frame % timeline->frameCount;
    // The remainder keeps the sign of the frame, so frame -1 of 5 gives -1 and becomes 4.
    if (f < 0) f += timeline->frameCount;
    const VectorFrame& shown = timeline->frames[f];

    float scaledAlpha = alpha * 255.0f;
    // NaN fails the comparison with itself and becomes 0; 0.5 truncates from 127.5 to 127.
    int32_t alphaByte = scaledAlpha >= 256.0f ? 255 : (scaledAlpha < 0.0f || !(scaledAlpha == scaledAlpha) ? 0 : (int32_t)scaledAlpha);
    const int32_t tint[4] = {(int32_t)(colour & 0xFF), (int32_t)(colour >> 8 & 0xFF), (int32_t)(colour >> 16 & 0xFF),
                             alphaByte};
    const int32_t fringeTint[4] = {tint[0], tint[1], tint[2], 0};

    float origin[16], scale[16], rotation[16], place[16], a[16], b[16], spriteMatrix[16];
    Matrix_Identity(origin);
    // Shape points count 20 units per pixel, so the origin is converted before the 0.05 scale: 16
    // pixels become -320 units, which scale back to -16 pixels.
    origin[12] = -xorigin / 0.05f;
    origin[13] = -yorigin / 0.05f;
    Matrix_Identity(scale);
    scale[0] = 0.05f * xscale;
    scale[5] = 0.05f * yscale;
    Matrix_BuildRotationZ(rotation, angle);
    Matrix_Identity(place);
    place[12] = x;
    place[13] = y;
    // Origin, scale, rotation, then place: the sprite turns and scales around its origin. Another
    // order would move the pivot.
    Matrix_Multiply(a, origin, scale);
    Matrix_Multiply(b, a, rotation);
    Matrix_Multiply(spriteMatrix, b, place);
    float gradientMatrix[16];
    Matrix_Identity(gradientMatrix);
    // Maps -16384..16384 onto 0..1 together with the 0.5 offset: 16384 / 32768 + 0.5 = 1.
    gradientMatrix[0] = gradientMatrix[5] = 1.0f / 32768.0f;
    gradientMatrix[12] = gradientMatrix[13] = 0.5f;

    const bool antialias = Display_Switches().vectorAntialias != 0;
    const VectorDisplayObject* masks[MASK_STACK];
    // The number of active masks, which is also the stencil value a pixel needs to be drawn.
    int n = 0;
    // Draws a mask again, decrementing where it covers, and takes it off.
    auto popMask = [&](int at) {
        SetStencil(CMP_ALWAYS, STENCIL_DECR, 0, 0);
        // Drawn without fringe, just as when it was pushed, so the decrement covers the same
        // pixels as the increment.
        DrawVectorObject(sprite, masks[at], spriteMatrix, gradientMatrix, tint, fringeTint, false);
        n--;
        GR_SetRenderState(state, RS_STENCILREF, n);
        SetStencil(CMP_EQUAL, STENCIL_KEEP, savedColourWrite, savedZWrite);
        // Closes the gap, since an expired mask need not be the last one pushed.
        for (int i = at; i < n; i++) masks[i] = masks[i + 1];
    };
    for (int i = 0; i < shown.objectCount; i++) {
        const VectorDisplayObject* object = &shown.objects[i];
        // Searches again from the start after each removal, because popMask shifts the array.
        for (;;) {
            int expired = -1;
            for (int k = 0; k < n && expired < 0; k++) {
                // A mask clips objects up to and including its clip depth: with clipDepth 5 an
                // object at depth 5 is still clipped, and one at depth 6 removes the mask.
                if (masks[k]->clipDepth < object->depth) expired = k;
            }
            if (expired < 0) break;
            popMask(expired);
        }
        bool isMask = object->clipDepth > 0;
        // With the stack full the new mask is skipped, and later objects are clipped by the masks
        // already there.
        if (isMask && n == MASK_STACK) continue;
        if (isMask) {
            masks[n++] = object;
            GR_SetRenderState(state, RS_STENCILENABLE, 1);
            // Increments whatever the stencil holds. Where two masks overlap a pixel reaches 2 but
            // elsewhere stays at 1, so testing for equality with the mask count admits just the
            // overlap.
            SetStencil(CMP_ALWAYS, STENCIL_INCR, 0, 0);
        }
        // Without masks the stencil test is off, so a reference left by an earlier mask has no
        // effect.
        if (n == 0) GR_SetRenderState(state, RS_STENCILENABLE, 0);
        // Masks take no fringe: the stencil ignores the fading alpha and would count the fringe as
        // fully covered.
        DrawVectorObject(sprite, object, spriteMatrix, gradientMatrix, tint, fringeTint, !isMask && antialias);
        if (isMask) {
            GR_SetRenderState(state, RS_STENCILREF, n);
            SetStencil(CMP_EQUAL, STENCIL_KEEP, savedColourWrite, savedZWrite);
        }
    }
    // Masks still active after the last object are undone here, or their counts would clip the
    // next vector sprite drawn.
    if (n > 0) {
        SetStencil(CMP_ALWAYS, STENCIL_DECR, 0, 0);
        for (int k = 0; k < n; k++) {
            DrawVectorObject(sprite, masks[k], spriteMatrix, gradientMatrix, tint, fringeTint, false);
        }
    }

    GR_SetSamplerState(state, 0, SS_ADDRESSU, savedU);
    GR_SetSamplerState(state, 0, SS_ADDRESSV, savedV);
    // Later drawing would otherwise inherit the mask pass's disabled colour and depth writes.
    GR_SetRenderState(state, RS_STENCILREF, savedRef);
    GR_SetRenderState(state, RS_STENCILENABLE, savedEnable);
    GR_SetRenderState(state, RS_STENCILFUNC, savedFunction);
    GR_SetRenderState(state, RS_STENCILPASS, savedPass);
    GR_SetRenderState(state, RS_COLORWRITEENABLE, savedColourWrite);
    GR_SetRenderState(state, RS_ZWRITEENABLE, savedZWrite);
}

void Sprite_DrawVectorTiled(const CSprite* sprite, int frame, bool htiled, bool vtiled, uint32_t colour, float x,
                            float y, float xscale, float yscale, float areaLeft, float areaTop, float areaWidth,
                            float areaHeight, float alpha)
{
    // A zero scale would give tiles of no size, so nothing is drawn.
    if (xscale == 0.0f || yscale == 0.0f) return;
    float tw = (float)sprite->width * fabsf(xscale), th = (float)sprite->height * fabsf(yscale);
    float ox = (float)sprite->xOrigin * xscale, oy = (float)sprite->yOrigin * yscale;
    // A mirrored tile has its origin measured from the other side: width 32, origin 8 and scale -1
    // give -8, then 24, the distance from the tile's left edge to its position.
    if (ox < 0.0f) ox += tw;
    if (oy < 0.0f) oy += th;
    // The first tile's position along one axis: at or left of the area's start.
    auto first = [](bool tiled, float at, float areaStart, float offset, float size) {
        if (!tiled) return at;
        float p = at - areaStart - offset;
        // Using floor brings negative distances into 0..size as well, so the sign of the starting
        // position does not matter.
        if (size > 0.0f) p = size * (p / size - floorf(p / size));
        // Steps back one tile so the area's start is covered. With at 100, start 0, offset 8 and
        // size 32, p goes from 92 to 28 to -4, and the result is 4: the tile's left edge lies at
        // -4.
        if (p > 0.0f) p -= size;
        return areaStart + offset + p;
    };
    float sx = first(htiled, x, areaLeft, ox, tw), sy = first(vtiled, y, areaTop, oy, th);
    // An axis that is not tiled gets a single tile at the given position.
    int columns = htiled ? TileCount(areaWidth, tw) : 1;
    int rows = vtiled ? TileCount(areaHeight, th) : 1;
    for (int j = 0; j < rows; j++) {
        for (int i = 0; i < columns; i++) {
            // Each tile is a complete draw that saves and restores the GPU states itself. Steps
            // use the absolute size, so tiles advance right and down even when mirrored.
            Sprite_DrawVector(sprite, frame, colour, (float)sprite->xOrigin, (float)sprite->yOrigin,
                              sx + tw * (float)i, sy + th * (float)j, xscale, yscale, 0.0f, alpha);
        }
    }
}
