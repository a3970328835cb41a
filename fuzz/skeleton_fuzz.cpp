// An atlas text and a skeleton JSON text: the first four bytes (little
// endian) give the atlas text's length, the atlas text follows and the JSON
// text is the rest. Skeleton data that reads is posed through each of its
// animations and mixes, with every skin, and its world vertices and bounds
// are computed. No page textures are made.
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "skeleton/SkeletonRuntime.h"

// Drawing reads two world floats per triangle index: each must be there.
static void Skeleton_CheckTriangles(const int* triangles, int count, int floats)
{
    // Index i takes floats 2i and 2i + 1: with 8 floats, index 3 reads 6 and 7 and passes, while
    // index 4 would need 9 and traps.
    for (int i = 0; i < count; i++)
        if (triangles[i] < 0 || triangles[i] * 2 + 1 >= floats) __builtin_trap();
}

static void Skeleton_WorldVertices(spSkeleton* skeleton)
{
    std::vector<float> world;
    for (int i = 0; i < skeleton->slotsCount; i++) {
        spSlot* slot = skeleton->drawOrder[i];
        spAttachment* attachment = slot->attachment;
        if (attachment == nullptr) continue;
        switch (attachment->type) {
        case SP_ATTACHMENT_REGION:
            world.resize(8);
            spRegionAttachment_computeWorldVertices((spRegionAttachment*)attachment, skeleton->x, skeleton->y,
                                                    slot->bone, world.data());
            break;
        case SP_ATTACHMENT_MESH: {
            auto* mesh = (spMeshAttachment*)attachment;
            // verticesCount counts floats, two to a vertex, so it is both the room needed and the
            // limit for the triangle check.
            world.resize((size_t)mesh->verticesCount);
            spMeshAttachment_computeWorldVertices(mesh, skeleton->x, skeleton->y, slot, world.data());
            Skeleton_CheckTriangles(mesh->triangles, mesh->trianglesCount, mesh->verticesCount);
            break;
        }
        case SP_ATTACHMENT_SKINNED_MESH: {
            auto* mesh = (spSkinnedMeshAttachment*)attachment;
            // A skinned mesh keeps its vertices as bone weights, so the output is sized by the
            // texture coordinates: one x, y pair for each u, v pair.
            world.resize((size_t)mesh->uvsCount);
            spSkinnedMeshAttachment_computeWorldVertices(mesh, skeleton->x, skeleton->y, slot, world.data());
            Skeleton_CheckTriangles(mesh->triangles, mesh->trianglesCount, mesh->uvsCount);
            break;
        }
        case SP_ATTACHMENT_BOUNDING_BOX: break;
        }
    }
}

static void Skeleton_Exercise(spSkeletonData* data)
{
    spSkeleton* skeleton = spSkeleton_create(data);
    spSkeletonBounds* bounds = spSkeletonBounds_create();
    spAnimationStateData* stateData = spAnimationStateData_create(data);
    spAnimationState* state = spAnimationState_create(stateData);
    stateData->defaultMix = 0.1f;
    int animations = data->animationsCount < 8 ? data->animationsCount : 8;
    // Skin -1 stands for no skin, so this runs at most five times, for -1 to 3.
    for (int skin = -1; skin < data->skinsCount && skin < 4; skin++) {
        spSkeleton_setSkin(skeleton, skin < 0 ? nullptr : data->skins[skin]);
        spSkeleton_setToSetupPose(skeleton);
        // This setting takes no skeleton and outlasts the pass, hence the reset after the loop.
        // Odd skins and -1 turn it on, as -1 & 1 is 1.
        spBone_setYDown(skin & 1);
        skeleton->flipX = skin == 0;
        for (int a = 0; a < animations; a++) {
            spAnimationState_setAnimation(state, a % 2, data->animations[a], a % 3 != 0);
            // The queued follower wraps round: with three animations, a = 2 queues animation 0,
            // and a lone animation queues itself.
            spAnimationState_addAnimation(state, a % 2, data->animations[(a + 1) % animations], 1, 0);
            for (int step = 0; step < 6; step++) {
                spAnimationState_update(state, 0.13f * (float)step);
                spAnimationState_apply(state, skeleton);
                // Applying the state changes the bones' local pose; the world transforms must
                // follow before bounds and vertices are computed from them.
                spSkeleton_updateWorldTransform(skeleton);
                spSkeletonBounds_update(bounds, skeleton, 1);
                spSkeletonBounds_containsPoint(bounds, 1, 2);
                spSkeletonBounds_intersectsSegment(bounds, -5, -5, 5, 5);
                Skeleton_WorldVertices(skeleton);
            }
        }
        spAnimationState_clearTracks(state);
    }
    spBone_setYDown(0);
    spAnimationState_dispose(state);
    spAnimationStateData_dispose(stateData);
    spSkeletonBounds_dispose(bounds);
    spSkeleton_dispose(skeleton);
}

LC_FUZZ_TARGET(skeleton)
{
    if (size < 4) return 0;
    // Each byte is widened before its shift so that a high top byte can't reach an int's sign bit;
    // bytes 44, 1, 0, 0 give 300.
    size_t atlasLength = (size_t)data[0] | (size_t)data[1] << 8 | (size_t)data[2] << 16 | (size_t)data[3] << 24;
    data += 4;
    size -= 4;
    // A length past the end gives the atlas everything and leaves the JSON text empty.
    if (atlasLength > size) atlasLength = size;
    if (size > 1 << 20) return 0;

    spAtlas* atlas = spAtlas_create((const char*)data, (int)atlasLength, "", nullptr);
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    spSkeletonData* skeletonData =
        spSkeletonJson_readSkeletonData(json, (const char*)data + atlasLength, (int)(size - atlasLength));
    if (skeletonData != nullptr) Skeleton_Exercise(skeletonData);
    // Undone in reverse order of making, since the reader was given the atlas and the data was
    // built through the reader.
    spSkeletonData_dispose(skeletonData);
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);
    return 0;
}
