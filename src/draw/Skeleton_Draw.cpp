// Skeleton drawing: see the header.
#include "draw/Skeleton_Draw.h"

#include "core/MemoryManager.h"
#include "gfx/Graphics_Draw.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/VertexBatch.h"
#include "skeleton/SkeletonAnimation_Class.h"
#include "world/CInstance.h"

// Draws skeleton sprites by posing a skeleton state and turning its attachments into textured
// triangles. The entry points switch the skeleton runtime to y-down, take the instance's own state
// or make one for the call, pose it, then hand it to Skeleton_DrawState or Skeleton_DrawBounds.
// Those two read whatever the last pose left, so posing must come first. Skeleton_DrawState walks
// the slots in draw order, computes world vertices and passes them to DrawTriangles. Meshes share
// one scratch buffer, whose contents last until the next mesh.
static GLTexture* TextureOfRegion(const void* rendererObject)
{
    const auto* region = (const spAtlasRegion*)rendererObject;
    if (region == nullptr || region->page == nullptr || region->page->textureId == 0) return nullptr;
    // The page keeps the texture id plus one, so that 0 can mean no texture: a stored 5 fetches
    // texture 4.
    return GR_Texture_Get(region->page->textureId - 1);
}

// A colour channel product as a byte, truncated.
static uint32_t ChannelByte(float value)
{
    float scaled = value * 255.0f;
    // Written as a negated test so that NaN also ends at 0 instead of reaching the cast. 0.5 gives
    // 127.5 and so 127.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : (uint32_t)scaled;
}

// World vertices of meshes, kept between draws.
static float* MeshVertices;
static int MeshVerticesCapacity;

static float* MeshBuffer(int floats)
{
    // The capacity never shrinks, so smaller meshes reuse the block. Growing may move it: do not
    // keep a pointer from an earlier call.
    if (floats > MeshVerticesCapacity) {
        // Sized by a mesh already loaded.
        MEMORY_GROW_OR_EXIT(MeshVertices, (size_t)floats);
        MeshVerticesCapacity = floats;
    }
    return MeshVertices;
}

// One vertex per triangle index, in batches the vertex batch takes.
static void DrawTriangles(GLTexture* texture, const float* world, const float* uvs, int vertexFloats,
                          const int* triangles, int count, uint32_t colour, float z)
{
    // Rounded down to whole triangles, so no triangle is split between two batch requests; a limit
    // of 100 would give 99.
    const int chunk = VERTEX_BATCH_MAX_REQUEST / 3 * 3;
    for (int start = 0; start < count; start += chunk) {
        int n = count - start < chunk ? count - start : chunk;
        auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, texture, 24, n);
        // A refused request drops the rest of this attachment; chunks already written stay in the
        // batch.
        if (v == nullptr) return;
        for (int i = 0; i < n; i++) {
            int index = triangles[start + i];
            // An index past the vertices falls back to vertex 0, which keeps the reserved vertex
            // count filled. With 8 floats index 3 reads floats 6 and 7, while 4 would read 9 and
            // is replaced. Callers must therefore supply at least one vertex.
            if (index < 0 || 2 * index + 1 >= vertexFloats) index = 0;
            v[i] = VertexPosColourUV{world[2 * index], world[2 * index + 1], z, colour, uvs[2 * index],
                                     uvs[2 * index + 1]};
        }
    }
}

void Skeleton_DrawState(CSkeletonInstance* state, uint32_t colour, float alpha)
{
    spSkeleton* skeleton = state->skeleton;
    float red = (float)(colour & 0xFF) / 255.0f, green = (float)((colour >> 8) & 0xFF) / 255.0f,
          blue = (float)((colour >> 16) & 0xFF) / 255.0f;
    float z = GR_3D_GetDepth();
    for (int i = 0; i < skeleton->slotsCount; i++) {
        spSlot* slot = skeleton->drawOrder[i];
        spAttachment* attachment = slot->attachment;
        if (attachment == nullptr) continue;
        // Skeleton, slot and caller colours multiply per channel before packing, red in the low
        // byte and alpha in the high one. With skeleton and caller at 1 and a slot alpha of 0.5,
        // the top byte is 127.
        uint32_t packed = ChannelByte(skeleton->r * slot->r * red) | ChannelByte(skeleton->g * slot->g * green) << 8 |
                          ChannelByte(skeleton->b * slot->b * blue) << 16 |
                          ChannelByte(skeleton->a * slot->a * alpha) << 24;
        switch (attachment->type) {
        case SP_ATTACHMENT_REGION: {
            auto* region = (spRegionAttachment*)attachment;
            float w[8];
            spRegionAttachment_computeWorldVertices(region, skeleton->x, skeleton->y, slot->bone, w);
            // Corners bottom-left, upper-left, upper-right, bottom-right.
            static const int triangles[6] = {1, 2, 3, 3, 0, 1};
            // Two triangles share the diagonal between corners 1 and 3; the 8 floats are the four
            // corners as x, y pairs.
            DrawTriangles(TextureOfRegion(region->rendererObject), w, region->uvs, 8, triangles, 6, packed, z);
            break;
        }
        case SP_ATTACHMENT_MESH: {
            auto* mesh = (spMeshAttachment*)attachment;
            // The count is of floats, two per vertex, so below 2 there is no vertex 0 for
            // DrawTriangles to fall back on.
            if (mesh->verticesCount < 2 || mesh->uvs == nullptr) break;
            float* w = MeshBuffer(mesh->verticesCount);
            spMeshAttachment_computeWorldVertices(mesh, skeleton->x, skeleton->y, slot, w);
            DrawTriangles(TextureOfRegion(mesh->rendererObject), w, mesh->uvs, mesh->verticesCount, mesh->triangles,
                          mesh->trianglesCount, packed, z);
            break;
        }
        case SP_ATTACHMENT_SKINNED_MESH: {
            auto* mesh = (spSkinnedMeshAttachment*)attachment;
            // Sized by the u, v floats, because the weighted vertices resolve to one x, y pair per
            // u, v pair.
            if (mesh->uvsCount < 2 || mesh->uvs == nullptr) break;
            float* w = MeshBuffer(mesh->uvsCount);
            spSkinnedMeshAttachment_computeWorldVertices(mesh, skeleton->x, skeleton->y, slot, w);
            DrawTriangles(TextureOfRegion(mesh->rendererObject), w, mesh->uvs, mesh->uvsCount, mesh->triangles,
                          mesh->trianglesCount, packed, z);
            break;
        }
        case SP_ATTACHMENT_BOUNDING_BOX:
            break;
        }
    }
}

void Skeleton_DrawBounds(const CSkeletonInstance* state)
{
    const spSkeletonBounds* b = state->bounds;
    GR_Draw_Line(b->minX, b->minY, b->maxX, b->minY);
    GR_Draw_Line(b->maxX, b->minY, b->maxX, b->maxY);
    GR_Draw_Line(b->maxX, b->maxY, b->minX, b->maxY);
    GR_Draw_Line(b->minX, b->maxY, b->minX, b->minY);
    for (int i = 0; i < b->count; i++) {
        const spPolygon* polygon = b->polygons[i];
        int points = polygon->count / 2;
        for (int p = 0; p < points; p++) {
            // The modulo closes the outline: with 8 floats there are 4 points, and point 3 joins
            // back to point 0.
            int q = (p + 1) % points;
            GR_Draw_Line(polygon->vertices[2 * p], polygon->vertices[2 * p + 1], polygon->vertices[2 * q],
                         polygon->vertices[2 * q + 1]);
        }
    }
}


// ---- drawing entry points ----

// The instance's state when it is one of this sprite's, else null.
static CSkeletonInstance* StateOf(CInstance* instance, const CSkeletonSprite* sprite)
{
    CSkeletonInstance* state = instance ? instance->GetSkeletonAnimation() : nullptr;
    // A state built on other skeleton data is refused, since posing it would draw that skeleton
    // instead of this sprite's.
    return state && state->data == sprite->data ? state : nullptr;
}

void Skeleton_DrawSprite(CSkeletonSprite* sprite, int frame, uint32_t colour, float x, float y, float xscale,
                         float yscale, float angle, float alpha, CInstance* instance)
{
    if (sprite == nullptr || !sprite->IsValid()) return;
    // A global setting of the skeleton runtime that bone transforms read, so it is set before any
    // posing.
    spBone_setYDown(1);
    CSkeletonInstance* state = StateOf(instance, sprite);
    if (state == nullptr) {
        // Without a matching state the sprite is drawn from a temporary one, and no collision
        // outline follows.
        Skeleton_Draw(sprite, nullptr, nullptr, frame, colour, nullptr, x, y, xscale, yscale, angle, alpha);
        return;
    }
    Instance_PoseSkeleton(instance, state, frame, x, y, xscale, yscale, angle);
    Skeleton_DrawState(state, colour, alpha);
    if (state->drawCollision) Skeleton_DrawBounds(state);
}

void Skeleton_Draw(CSkeletonSprite* sprite, const char* animation, const char* skin, int frame, uint32_t colour,
                   CInstance* instance, float x, float y, float xscale, float yscale, float angle, float alpha)
{
    if (sprite == nullptr || !sprite->IsValid()) return;
    spBone_setYDown(1);
    CSkeletonInstance* state = StateOf(instance, sprite);
    CSkeletonInstance* temporary = state ? nullptr : new CSkeletonInstance(sprite);
    if (temporary) state = temporary;
    // With a matching instance this changes the instance's own state, not a copy.
    state->Choose(animation, skin);
    state->Pose(frame, Instance_SkeletonFrameRate(), x, y, xscale, yscale, angle);
    Skeleton_DrawState(state, colour, alpha);
    // Null when the instance's state was used, and deleting null does nothing, so that state
    // survives.
    delete temporary;
}

void Skeleton_DrawTime(CSkeletonSprite* sprite, const char* animation, const char* skin, float time, uint32_t colour,
                       float x, float y, float xscale, float yscale, float angle, float alpha)
{
    if (sprite == nullptr || !sprite->IsValid()) return;
    spBone_setYDown(1);
    CSkeletonInstance state(sprite);
    state.Choose(animation, skin);
    double fps = Instance_SkeletonFrameRate();
    // The same rate converts the time to a frame and poses that frame, so the two agree.
    state.Pose(state.FrameAt(time, fps), fps, x, y, xscale, yscale, angle);
    Skeleton_DrawState(&state, colour, alpha);
}

void Skeleton_DrawCollision(CSkeletonSprite* sprite, const char* animation, int frame, float x, float y,
                            float xscale, float yscale, float angle)
{
    if (sprite == nullptr || !sprite->IsValid()) return;
    spBone_setYDown(1);
    CSkeletonInstance state(sprite);
    state.Choose(animation, nullptr);
    state.Pose(frame, Instance_SkeletonFrameRate(), x, y, xscale, yscale, angle);
    Skeleton_DrawBounds(&state);
}
