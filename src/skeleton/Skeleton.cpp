// Skeleton records: bones and their world transforms, slots, attachments and
// their world vertices, skins, the atlas attachment loader, skeleton data
// and posed skeletons. World positions are relative to the skeleton's x, y,
// which the compute-world-vertices calls add. A skeleton's records point into
// its data, which must outlive it.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "skeleton/SkeletonRuntime.h"

// Turns a local bone pose into world matrices and runs attachment corners through them. A loader
// makes attachments on atlas regions, skins own them by slot index and name, and skeleton data
// owns the skins. spSkeleton_create builds bones and slots over that data, and each slot then
// points at an attachment found in the current or default skin. After a change to the local pose,
// spSkeleton_updateWorldTransform has to run before the compute-world-vertices calls, which read
// the bone matrices as they stand. One y-down flag is shared by all skeletons.
static const float DEG_RAD = 3.1415927f / 180.0f;

// ---- bones

static int g_yDown = 0;

// Takes effect at the next spBone_updateWorldTransform; matrices already computed keep the old
// direction.
void spBone_setYDown(int yDown) { g_yDown = yDown; }

int spBone_isYDown() { return g_yDown; }

// Resets the local pose alone. The world fields stay as they were until
// spBone_updateWorldTransform runs.
void spBone_setToSetupPose(spBone* bone)
{
    const spBoneData* data = bone->data;
    bone->x = data->x;
    bone->y = data->y;
    bone->rotation = data->rotation;
    bone->scaleX = data->scaleX;
    bone->scaleY = data->scaleY;
}

// Reads the parent's world fields without updating them, so the parent must have been updated
// first in the same pass.
void spBone_updateWorldTransform(spBone* bone)
{
    const spSkeleton* skeleton = bone->skeleton;
    bool flipX = skeleton->flipX;
    // With y down the world's vertical axis is mirrored; a vertical flip mirrors it back.
    bool mirrorY = skeleton->flipY != (g_yDown != 0);
    const spBone* parent = bone->parent;
    // A child's position goes through the parent's matrix, which already holds the flips. Just a
    // bone without a parent mirrors its own position; doing so for children as well would flip
    // them twice.
    if (parent != nullptr) {
        bone->worldX = bone->x * parent->m00 + bone->y * parent->m01 + parent->worldX;
        bone->worldY = bone->x * parent->m10 + bone->y * parent->m11 + parent->worldY;
        // Scale is inherited per axis as a product: a parent at 2 and a bone at 0.5 give 1.
        // Without inheritance the bone's own scale is used, but its position still follows the
        // parent.
        if (bone->data->inheritScale) {
            bone->worldScaleX = parent->worldScaleX * bone->scaleX;
            bone->worldScaleY = parent->worldScaleY * bone->scaleY;
        } else {
            bone->worldScaleX = bone->scaleX;
            bone->worldScaleY = bone->scaleY;
        }
        // Angles add in degrees, so a parent at 30 and a bone at 15 give 45. The sum is not
        // wrapped to a full turn.
        bone->worldRotation = bone->data->inheritRotation ? parent->worldRotation + bone->rotation : bone->rotation;
    } else {
        bone->worldX = flipX ? -bone->x : bone->x;
        bone->worldY = mirrorY ? -bone->y : bone->y;
        bone->worldScaleX = bone->scaleX;
        bone->worldScaleY = bone->scaleY;
        bone->worldRotation = bone->rotation;
    }
    // The matrix is built anew from the world rotation and scale, not multiplied by the parent's
    // matrix, so a parent scaled unevenly does not shear its children.
    float radians = bone->worldRotation * DEG_RAD;
    float cosine = cosf(radians), sine = sinf(radians);
    // A horizontal flip negates the top row and a mirrored vertical axis the bottom row. At 90
    // degrees with worldScaleX 2 and no flip, the local point 1, 0 lands at about 0, 2 from the
    // bone; with the vertical axis mirrored it lands at 0, -2.
    if (flipX) {
        bone->m00 = -cosine * bone->worldScaleX;
        bone->m01 = sine * bone->worldScaleY;
    } else {
        bone->m00 = cosine * bone->worldScaleX;
        bone->m01 = -sine * bone->worldScaleY;
    }
    if (mirrorY) {
        bone->m10 = -sine * bone->worldScaleX;
        bone->m11 = -cosine * bone->worldScaleY;
    } else {
        bone->m10 = sine * bone->worldScaleX;
        bone->m11 = cosine * bone->worldScaleY;
    }
}

// ---- slots

void spSlot_setAttachment(spSlot* slot, spAttachment* attachment)
{
    slot->attachment = attachment;
    // Records the skeleton's clock, so time minus attachmentTime tells how long the attachment has
    // been set: set at 2.0 and read at 2.5, it is 0.5. Setting the same attachment again restarts
    // this.
    slot->attachmentTime = slot->bone->skeleton->time;
    // Deformed vertices belong to the attachment being replaced. A count of 0 makes meshes fall
    // back to their own vertices; the buffer itself is kept and is freed by spSkeleton_dispose.
    slot->attachmentVerticesCount = 0;
}

// Resets the colour and looks the setup attachment up in the skins. Skins are keyed by slot index,
// which is found here by searching the skeleton's slots for this pointer, so the slot must already
// be in that array. A slot without a setup name, or with a name neither skin has, ends up with no
// attachment.
void spSlot_setToSetupPose(spSlot* slot)
{
    const spSlotData* data = slot->data;
    slot->r = data->r;
    slot->g = data->g;
    slot->b = data->b;
    slot->a = data->a;
    const spSkeleton* skeleton = slot->bone->skeleton;
    spAttachment* attachment = nullptr;
    if (data->attachmentName != nullptr) {
        for (int i = 0; i < skeleton->slotsCount; i++) {
            if (skeleton->slots[i] == slot) {
                attachment = spSkeleton_getAttachmentForSlotIndex(skeleton, i, data->attachmentName);
                break;
            }
        }
    }
    spSlot_setAttachment(slot, attachment);
}

// ---- attachments

// Corner vertices through a bone's transform: count floats of x, y pairs.
static void TransformVertices(const float* local, int count, const spBone* bone, float x, float y, float* world)
{
    // The bone's position is folded into the offset once, ahead of the loop.
    x += bone->worldX;
    y += bone->worldY;
    for (int i = 0; i + 1 < count; i += 2) {
        // Both coordinates are copied before either result is written, so local and world may be
        // the same array. A last float without a partner is skipped.
        float vx = local[i], vy = local[i + 1];
        world[i] = vx * bone->m00 + vy * bone->m01 + x;
        world[i + 1] = vx * bone->m10 + vy * bone->m11 + y;
    }
}

void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate)
{
    float* uvs = self->uvs;
    // A rotated region is packed turned by a quarter, so each corner takes the coordinates the
    // corner before it would have unrotated: corner 2 gets u, v2, which is corner 1's place
    // otherwise. The corner order must match the one spRegionAttachment_updateOffset writes.
    if (rotate) {
        uvs[SP_VERTEX_X1] = u2, uvs[SP_VERTEX_Y1] = v2;
        uvs[SP_VERTEX_X2] = u, uvs[SP_VERTEX_Y2] = v2;
        uvs[SP_VERTEX_X3] = u, uvs[SP_VERTEX_Y3] = v;
        uvs[SP_VERTEX_X4] = u2, uvs[SP_VERTEX_Y4] = v;
    } else {
        uvs[SP_VERTEX_X1] = u, uvs[SP_VERTEX_Y1] = v2;
        uvs[SP_VERTEX_X2] = u, uvs[SP_VERTEX_Y2] = v;
        uvs[SP_VERTEX_X3] = u2, uvs[SP_VERTEX_Y3] = v;
        uvs[SP_VERTEX_X4] = u2, uvs[SP_VERTEX_Y4] = v2;
    }
}

// Precomputes the four corners in the bone's space, so posing needs just the bone's matrix. Call
// it again after changing the size, scale, rotation, position or region fields, or the corners
// keep their old places.
void spRegionAttachment_updateOffset(spRegionAttachment* self)
{
    // The packed image covers only part of the untrimmed size: its offsets
    // place it inside the attachment's box.
    float regionScaleX = self->regionOriginalWidth != 0 ? self->width / self->regionOriginalWidth * self->scaleX : 0;
    // An original size of 0 gives a scale of 0 instead of a division by zero, and the corners then
    // coincide on that axis.
    float regionScaleY = self->regionOriginalHeight != 0 ? self->height / self->regionOriginalHeight * self->scaleY : 0;
    // With width 100, original width 50 and scaleX 1, the region scale is 2. An offset of 5 and a
    // region width of 40 then run from -50 + 10 = -40 to -40 + 80 = 40, inside the box from -50 to
    // 50.
    float localX = -self->width / 2 * self->scaleX + self->regionOffsetX * regionScaleX;
    float localY = -self->height / 2 * self->scaleY + self->regionOffsetY * regionScaleY;
    float localX2 = localX + self->regionWidth * regionScaleX;
    float localY2 = localY + self->regionHeight * regionScaleY;
    float radians = self->rotation * DEG_RAD;
    float cosine = cosf(radians), sine = sinf(radians);
    // The position is added to the cosine terms alone. Each corner coordinate below uses one
    // cosine and one sine term, so it is counted once.
    float localXCos = localX * cosine + self->x, localXSin = localX * sine;
    float localYCos = localY * cosine + self->y, localYSin = localY * sine;
    float localX2Cos = localX2 * cosine + self->x, localX2Sin = localX2 * sine;
    float localY2Cos = localY2 * cosine + self->y, localY2Sin = localY2 * sine;
    float* offset = self->offset;
    offset[SP_VERTEX_X1] = localXCos - localYSin;
    offset[SP_VERTEX_Y1] = localYCos + localXSin;
    offset[SP_VERTEX_X2] = localXCos - localY2Sin;
    offset[SP_VERTEX_Y2] = localY2Cos + localXSin;
    offset[SP_VERTEX_X3] = localX2Cos - localY2Sin;
    offset[SP_VERTEX_Y3] = localY2Cos + localX2Sin;
    offset[SP_VERTEX_X4] = localX2Cos - localYSin;
    offset[SP_VERTEX_Y4] = localYCos + localX2Sin;
}

void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, float x, float y, spBone* bone,
                                             float* vertices)
{
    // Four corners of x and y, so vertices must have room for 8 floats.
    TransformVertices(self->offset, 8, bone, x, y, vertices);
}

// Texture coordinates of mesh vertices from their 0..1 place in the region.
static float* MeshUVs(float* uvs, const float* regionUVs, int count, float u, float v, float u2, float v2,
                      bool rotate)
{
    // The old array is released first, so repeated updates do not pile up, but a pointer kept to
    // the earlier coordinates is no longer valid. The count is in floats, not vertices.
    MEMORY_FREE(uvs);
    uvs = (float*)MEMORY_ALLOC(sizeof(float) * (size_t)count);
    float width = u2 - u, height = v2 - v;
    for (int i = 0; i + 1 < count; i += 2) {
        // In a rotated region the two axes swap and one runs backwards. For u 0.2 to 0.4, v 0.5 to
        // 0.9 and a vertex at 0.25, 0.5, the plain result is 0.25, 0.7 and the rotated one is 0.2
        // + 0.5 * 0.2 = 0.3 and 0.9 - 0.25 * 0.4 = 0.8.
        if (rotate) {
            uvs[i] = u + regionUVs[i + 1] * width;
            uvs[i + 1] = v + height - regionUVs[i] * height;
        } else {
            uvs[i] = u + regionUVs[i] * width;
            uvs[i + 1] = v + regionUVs[i + 1] * height;
        }
    }
    return uvs;
}

// Needs regionUVs, verticesCount and the region's corners in place. regionUVs must hold as many
// floats as vertices, since one count serves both.
void spMeshAttachment_updateUVs(spMeshAttachment* self)
{
    self->uvs = MeshUVs(self->uvs, self->regionUVs, self->verticesCount, self->regionU, self->regionV,
                        self->regionU2, self->regionV2, self->regionRotate);
}

void spMeshAttachment_computeWorldVertices(spMeshAttachment* self, float x, float y, spSlot* slot,
                                           float* worldVertices)
{
    const float* vertices = self->vertices;
    // The slot's vertices replace the mesh's own, as full positions and not as offsets. They are
    // used when the counts match, so data left for a mesh of another size is ignored.
    if (slot->attachmentVerticesCount == self->verticesCount) vertices = slot->attachmentVertices;
    TransformVertices(vertices, self->verticesCount, slot->bone, x, y, worldVertices);
}

void spSkinnedMeshAttachment_updateUVs(spSkinnedMeshAttachment* self)
{
    // Uses its own uvsCount, because the weights array has an entry per bone of a vertex and its
    // length does not tell the number of vertices.
    self->uvs = MeshUVs(self->uvs, self->regionUVs, self->uvsCount, self->regionU, self->regionV, self->regionU2,
                        self->regionV2, self->regionRotate);
}

void spSkinnedMeshAttachment_computeWorldVertices(spSkinnedMeshAttachment* self, float x, float y, spSlot* slot,
                                                  float* worldVertices)
{
    // bones: per vertex its bone count, then the bone indices; weights: per
    // bone of a vertex its x, y and weight. Deform offsets are per weight.
    spBone* const* skeletonBones = slot->bone->skeleton->bones;
    // Each weight takes three floats and needs two offsets: a weightsCount of 12 is 4 weights and
    // so 8 deform floats. With any other count the mesh is drawn undeformed.
    const float* deform =
        slot->attachmentVerticesCount == self->weightsCount / 3 * 2 && slot->attachmentVerticesCount > 0
            ? slot->attachmentVertices
            : nullptr;
    // Three cursors run beside v: w over the output floats, b over the weights in steps of 3, and
    // f over the deform offsets in steps of 2. b and f are not reset between vertices, since their
    // arrays run on without gaps.
    int w = 0, b = 0, f = 0;
    for (int v = 0; v < self->bonesCount; w += 2) {
        float wx = 0, wy = 0;
        // last is the position of this vertex's final bone index. With bones 2, 0, 3, 1, 5 the
        // first vertex has last 2 and reads bones 0 and 3; v then stands at 3, where the next
        // count, 1, gives last 4 and bone 5.
        int last = self->bones[v] + v;
        for (v++; v <= last; v++, b += 3, f += 2) {
            const spBone* bone = skeletonBones[self->bones[v]];
            float vx = self->weights[b], vy = self->weights[b + 1], weight = self->weights[b + 2];
            // Offsets are added in the bone's own space, before its matrix is applied.
            if (deform != nullptr) {
                vx += deform[f];
                vy += deform[f + 1];
            }
            // The vertex is stored once per bone, in that bone's space, and the world results are
            // blended: 10 at weight 0.25 and 20 at 0.75 give 17.5. Nothing normalises the weights,
            // so they should sum to 1 for each vertex.
            wx += (vx * bone->m00 + vy * bone->m01 + bone->worldX) * weight;
            wy += (vx * bone->m10 + vy * bone->m11 + bone->worldY) * weight;
        }
        // The skeleton's position is added after blending, so the weights do not scale it.
        worldVertices[w] = wx + x;
        worldVertices[w + 1] = wy + y;
    }
}

void spBoundingBoxAttachment_computeWorldVertices(spBoundingBoxAttachment* self, float x, float y, spBone* bone,
                                                  float* worldVertices)
{
    // Takes the bone directly and ignores slot deformation, so a box moves just with its bone.
    TransformVertices(self->vertices, self->verticesCount, bone, x, y, worldVertices);
}

// The type tag picks the struct whose arrays are freed, so it must match what was allocated.
// rendererObject is left alone, since it points at a region of the atlas.
void spAttachment_dispose(spAttachment* attachment)
{
    if (attachment == nullptr) return;
    switch (attachment->type) {
    case SP_ATTACHMENT_REGION: {
        spRegionAttachment* region = (spRegionAttachment*)attachment;
        MEMORY_FREE(region->path);
        break;
    }
    case SP_ATTACHMENT_BOUNDING_BOX: {
        spBoundingBoxAttachment* box = (spBoundingBoxAttachment*)attachment;
        MEMORY_FREE(box->vertices);
        break;
    }
    case SP_ATTACHMENT_MESH: {
        spMeshAttachment* mesh = (spMeshAttachment*)attachment;
        MEMORY_FREE(mesh->path);
        MEMORY_FREE(mesh->vertices);
        MEMORY_FREE(mesh->triangles);
        MEMORY_FREE(mesh->regionUVs);
        MEMORY_FREE(mesh->uvs);
        MEMORY_FREE(mesh->edges);
        break;
    }
    case SP_ATTACHMENT_SKINNED_MESH: {
        spSkinnedMeshAttachment* mesh = (spSkinnedMeshAttachment*)attachment;
        MEMORY_FREE(mesh->path);
        MEMORY_FREE(mesh->bones);
        MEMORY_FREE(mesh->weights);
        MEMORY_FREE(mesh->triangles);
        MEMORY_FREE(mesh->regionUVs);
        MEMORY_FREE(mesh->uvs);
        MEMORY_FREE(mesh->edges);
        break;
    }
    }
    MEMORY_FREE(attachment->name);
    MEMORY_FREE(attachment);
}

// ---- skins

struct spSkinEntry {
    // Together with the name this is the key lookups use. The list does not enforce that keys are
    // unique.
    int slotIndex;
    // A copy owned by the entry, so the caller's string may go away after adding.
    char* name;
    // Owned by the skin. Slots borrow this pointer, so no skeleton may go on using it once the
    // skin is disposed.
    spAttachment* attachment;
    spSkinEntry* next;
};

spSkin* spSkin_create(const char* name)
{
    spSkin* skin = (spSkin*)MEMORY_ALLOC(sizeof(spSkin));
    // A null name becomes an empty one, so later strcmp calls on the name have a string to read.
    // The entries pointer is not set here and is later read as a list head, so the code relies on
    // zeroed memory from MEMORY_ALLOC.
    skin->name = VM_StrDup(name != nullptr ? name : "");
    return skin;
}

void spSkin_dispose(spSkin* skin)
{
    if (skin == nullptr) return;
    for (spSkinEntry* entry = skin->entries; entry != nullptr;) {
        // Read before the entry is freed, as the link lives inside it.
        spSkinEntry* next = entry->next;
        spAttachment_dispose(entry->attachment);
        MEMORY_FREE(entry->name);
        MEMORY_FREE(entry);
        entry = next;
    }
    MEMORY_FREE(skin->name);
    MEMORY_FREE(skin);
}

// Hands the attachment over to the skin, which will dispose it; adding one attachment to two skins
// would free it twice. Entries go in at the front, so a later entry with the same slot and name
// hides the earlier one from lookups, while both are still freed.
void spSkin_addAttachment(spSkin* skin, int slotIndex, const char* name, spAttachment* attachment)
{
    spSkinEntry* entry = (spSkinEntry*)MEMORY_ALLOC(sizeof(spSkinEntry));
    entry->slotIndex = slotIndex;
    entry->name = VM_StrDup(name != nullptr ? name : "");
    entry->attachment = attachment;
    entry->next = skin->entries;
    skin->entries = entry;
}

spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name)
{
    // A null skin counts as one with no match, which lets callers search the current skin without
    // checking that one is set.
    if (skin == nullptr || name == nullptr) return nullptr;
    for (const spSkinEntry* entry = skin->entries; entry != nullptr; entry = entry->next)
        if (entry->slotIndex == slotIndex && strcmp(entry->name, name) == 0) return entry->attachment;
    return nullptr;
}

// The index counts just the entries of this slot, newest first: after adding a, b and c to a slot,
// index 0 gives c and index 3 gives null. The name still belongs to the skin.
const char* spSkin_getAttachmentName(const spSkin* skin, int slotIndex, int attachmentIndex)
{
    if (skin == nullptr) return nullptr;
    int i = 0;
    for (const spSkinEntry* entry = skin->entries; entry != nullptr; entry = entry->next) {
        if (entry->slotIndex != slotIndex) continue;
        if (i == attachmentIndex) return entry->name;
        i++;
    }
    return nullptr;
}

void spSkin_attachAll(const spSkin* skin, spSkeleton* skeleton, const spSkin* oldSkin)
{
    if (oldSkin == nullptr) return;
    for (const spSkinEntry* entry = oldSkin->entries; entry != nullptr; entry = entry->next) {
        // A skin may hold entries for slots this skeleton does not have.
        if (entry->slotIndex < 0 || entry->slotIndex >= skeleton->slotsCount) continue;
        spSlot* slot = skeleton->slots[entry->slotIndex];
        // Swaps a slot only if it still shows the old skin's attachment, so one set from
        // elsewhere, such as the default skin, is kept. If the new skin has nothing under that
        // name, the old attachment stays.
        if (slot->attachment != entry->attachment) continue;
        spAttachment* attachment = spSkin_getAttachment(skin, entry->slotIndex, entry->name);
        if (attachment != nullptr) spSlot_setAttachment(slot, attachment);
    }
}

// ---- attachment loading

spAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas)
{
    spAttachmentLoader* loader = (spAttachmentLoader*)MEMORY_ALLOC(sizeof(spAttachmentLoader));
    // The atlas is borrowed: disposing the loader does not free it, and it must stay alive while
    // the loader is in use.
    loader->atlas = atlas;
    return loader;
}

static void Loader_ClearError(spAttachmentLoader* loader)
{
    MEMORY_FREE(loader->error1);
    MEMORY_FREE(loader->error2);
    // Cleared after freeing because this runs at the start of each load and again on dispose; a
    // stale pointer would be freed twice.
    loader->error1 = nullptr;
    loader->error2 = nullptr;
}

void spAttachmentLoader_dispose(spAttachmentLoader* loader)
{
    if (loader == nullptr) return;
    Loader_ClearError(loader);
    MEMORY_FREE(loader);
}

static void* NewAttachment(size_t size, spAttachmentType type, const char* name)
{
    // The size is that of the full struct, of which spAttachment is the common start. Fields not
    // set here must begin as zero: the first UV update, for one, frees the uvs pointer it finds.
    spAttachment* attachment = (spAttachment*)MEMORY_ALLOC(size);
    attachment->name = VM_StrDup(name != nullptr ? name : "");
    attachment->type = type;
    return attachment;
}

// A mesh of either kind on the region.
template <typename Mesh>
static spAttachment* MeshOnRegion(spAttachmentType type, const char* name, spAtlasRegion* region)
{
    Mesh* mesh = (Mesh*)NewAttachment(sizeof(Mesh), type, name);
    mesh->r = mesh->g = mesh->b = mesh->a = 1;
    mesh->rendererObject = region;
    // Copies the region's corners but leaves uvs unmade. The mesh's own vertices and regionUVs
    // have to be filled in before its updateUVs call.
    mesh->regionU = region->u, mesh->regionV = region->v;
    mesh->regionU2 = region->u2, mesh->regionV2 = region->v2;
    mesh->regionRotate = region->rotate;
    mesh->regionOffsetX = (float)region->offsetX;
    mesh->regionOffsetY = (float)region->offsetY;
    mesh->regionWidth = (float)region->width;
    mesh->regionHeight = (float)region->height;
    mesh->regionOriginalWidth = (float)region->originalWidth;
    mesh->regionOriginalHeight = (float)region->originalHeight;
    return &mesh->super;
}

spAttachment* spAttachmentLoader_newAttachment(spAttachmentLoader* loader, spSkin* skin, spAttachmentType type,
                                               const char* name, const char* path)
{
    // Error texts last until the next call on this loader or its disposal, so a caller that wants
    // to keep them must copy them. Success leaves both null.
    Loader_ClearError(loader);
    // Bounding boxes have no image, so they are made before the atlas search and cannot fail for
    // want of a region.
    if (type == SP_ATTACHMENT_BOUNDING_BOX)
        return (spAttachment*)NewAttachment(sizeof(spBoundingBoxAttachment), type, name);
    if (type != SP_ATTACHMENT_REGION && type != SP_ATTACHMENT_MESH && type != SP_ATTACHMENT_SKINNED_MESH) {
        // The message comes in two parts to be joined by the reader. Both are heap copies, even
        // the fixed text, because Loader_ClearError frees them alike.
        loader->error1 = VM_StrDup("Unknown attachment type: ");
        loader->error2 = VM_StrDup(name != nullptr ? name : "");
        return nullptr;
    }
    spAtlasRegion* region = spAtlas_findRegion(loader->atlas, path);
    if (region == nullptr) {
        loader->error1 = VM_StrDup("Region not found: ");
        loader->error2 = VM_StrDup(path != nullptr ? path : "");
        return nullptr;
    }
    if (type == SP_ATTACHMENT_REGION) {
        spRegionAttachment* attachment =
            (spRegionAttachment*)NewAttachment(sizeof(spRegionAttachment), type, name);
        attachment->scaleX = attachment->scaleY = 1;
        attachment->r = attachment->g = attachment->b = attachment->a = 1;
        attachment->rendererObject = region;
        // Corner coordinates can be set now, as they depend on the region alone.
        // spRegionAttachment_updateOffset has to wait until the width and height are known.
        spRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
        attachment->regionOffsetX = (float)region->offsetX;
        attachment->regionOffsetY = (float)region->offsetY;
        attachment->regionWidth = (float)region->width;
        attachment->regionHeight = (float)region->height;
        attachment->regionOriginalWidth = (float)region->originalWidth;
        attachment->regionOriginalHeight = (float)region->originalHeight;
        return &attachment->super;
    }
    if (type == SP_ATTACHMENT_MESH) return MeshOnRegion<spMeshAttachment>(type, name, region);
    return MeshOnRegion<spSkinnedMeshAttachment>(type, name, region);
}

// ---- skeleton data

void spSkeletonData_dispose(spSkeletonData* self)
{
    // Null entries in the arrays are skipped, so data that was only partly filled can still be
    // freed. The default skin gets no call of its own and is freed through the skins array.
    // Skeletons made from this data must be gone first, as they point at its bones, slots and
    // attachments.
    if (self == nullptr) return;
    for (int i = 0; i < self->bonesCount; i++) {
        if (self->bones[i] == nullptr) continue;
        MEMORY_FREE(self->bones[i]->name);
        MEMORY_FREE(self->bones[i]);
    }
    MEMORY_FREE(self->bones);
    for (int i = 0; i < self->slotsCount; i++) {
        if (self->slots[i] == nullptr) continue;
        MEMORY_FREE(self->slots[i]->name);
        MEMORY_FREE(self->slots[i]->attachmentName);
        MEMORY_FREE(self->slots[i]);
    }
    MEMORY_FREE(self->slots);
    for (int i = 0; i < self->skinsCount; i++) spSkin_dispose(self->skins[i]);
    MEMORY_FREE(self->skins);
    for (int i = 0; i < self->eventsCount; i++) {
        if (self->events[i] == nullptr) continue;
        MEMORY_FREE(self->events[i]->name);
        MEMORY_FREE(self->events[i]->stringValue);
        MEMORY_FREE(self->events[i]);
    }
    MEMORY_FREE(self->events);
    for (int i = 0; i < self->animationsCount; i++) spAnimation_dispose(self->animations[i]);
    MEMORY_FREE(self->animations);
    MEMORY_FREE(self);
}

// Compares names in order, so the first of two equal names wins. Unlike disposal, the find
// functions expect every entry they reach to be set and named.
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < self->bonesCount; i++)
        if (strcmp(self->bones[i]->name, name) == 0) return i;
    return -1;
}

spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* name)
{
    int index = spSkeletonData_findBoneIndex(self, name);
    return index < 0 ? nullptr : self->bones[index];
}

int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < self->slotsCount; i++)
        if (strcmp(self->slots[i]->name, name) == 0) return i;
    return -1;
}

spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* name)
{
    int index = spSkeletonData_findSlotIndex(self, name);
    return index < 0 ? nullptr : self->slots[index];
}

// The skin found still belongs to the data, as do the results of the other find functions, so
// callers must not dispose it.
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* name)
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < self->skinsCount; i++)
        if (strcmp(self->skins[i]->name, name) == 0) return self->skins[i];
    return nullptr;
}

spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* name)
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < self->eventsCount; i++)
        if (strcmp(self->events[i]->name, name) == 0) return self->events[i];
    return nullptr;
}

spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* name)
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < self->animationsCount; i++)
        if (strcmp(self->animations[i]->name, name) == 0) return self->animations[i];
    return nullptr;
}

// ---- posed skeletons

// Bone data to index through a map made once per skeleton: a skeleton can
// hold many bones, and every bone and slot looks its bone up.
using BoneIndices = std::unordered_map<const spBoneData*, int>;

// A bone without a parent passes null here, which is not in the map and gives -1.
static int IndexOfBoneData(const BoneIndices& indices, const spBoneData* bone)
{
    auto found = indices.find(bone);
    return found == indices.end() ? -1 : found->second;
}

spSkeleton* spSkeleton_create(spSkeletonData* data)
{
    BoneIndices indices;
    // Each write replaces an earlier one for the same pointer, so counting down leaves the lowest
    // index.
    for (int i = data->bonesCount - 1; i >= 0; i--) indices[data->bones[i]] = i;  // the first index wins
    spSkeleton* self = (spSkeleton*)MEMORY_ALLOC(sizeof(spSkeleton));
    self->data = data;
    self->bonesCount = data->bonesCount;
    self->bones = (spBone**)MEMORY_ALLOC(sizeof(spBone*) * (size_t)data->bonesCount);
    for (int i = 0; i < data->bonesCount; i++) {
        spBone* bone = (spBone*)MEMORY_ALLOC(sizeof(spBone));
        bone->data = data->bones[i];
        // The bone needs this link for the flips, and its slots reach the skeleton's clock and
        // skins through it.
        bone->skeleton = self;
        // Parents come before their children.
        int parent = IndexOfBoneData(indices, bone->data->parent);
        // bones[parent] is filled only for indices below i, so a parent that comes later is
        // dropped: bone 2 with parent 5 is treated as having none. This also lets
        // spSkeleton_updateWorldTransform work in plain array order.
        bone->parent = parent >= 0 && parent < i ? self->bones[parent] : nullptr;
        spBone_setToSetupPose(bone);
        self->bones[i] = bone;
    }
    self->root = data->bonesCount > 0 ? self->bones[0] : nullptr;

    self->slotsCount = data->slotsCount;
    self->slots = (spSlot**)MEMORY_ALLOC(sizeof(spSlot*) * (size_t)data->slotsCount);
    self->drawOrder = (spSlot**)MEMORY_ALLOC(sizeof(spSlot*) * (size_t)data->slotsCount);
    for (int i = 0; i < data->slotsCount; i++) {
        spSlot* slot = (spSlot*)MEMORY_ALLOC(sizeof(spSlot));
        slot->data = data->slots[i];
        int bone = IndexOfBoneData(indices, slot->data->boneData);
        // A slot whose bone is not in the data hangs on bone 0, so a skeleton with slots needs at
        // least one bone.
        slot->bone = self->bones[bone < 0 ? 0 : bone];
        self->slots[i] = slot;
        // slots keeps the data's order, which indices and skins depend on. drawOrder begins the
        // same but can be rearranged without disturbing it.
        self->drawOrder[i] = slot;
    }
    self->r = self->g = self->b = self->a = 1;
    // No skin is chosen yet, so the setup attachments come from the data's default skin.
    for (int i = 0; i < self->slotsCount; i++) spSlot_setToSetupPose(self->slots[i]);
    return self;
}

void spSkeleton_dispose(spSkeleton* self)
{
    if (self == nullptr) return;
    for (int i = 0; i < self->bonesCount; i++) MEMORY_FREE(self->bones[i]);
    MEMORY_FREE(self->bones);
    for (int i = 0; i < self->slotsCount; i++) {
        // The deform buffer is the slot's own, while the attachment it points at belongs to a skin
        // and is not freed. drawOrder holds the same slots again, so just its array is released.
        MEMORY_FREE(self->slots[i]->attachmentVertices);
        MEMORY_FREE(self->slots[i]);
    }
    MEMORY_FREE(self->slots);
    MEMORY_FREE(self->drawOrder);
    MEMORY_FREE(self);
}

// Array order is enough, because spSkeleton_create links a bone only to a parent with a lower
// index.
void spSkeleton_updateWorldTransform(const spSkeleton* self)
{
    for (int i = 0; i < self->bonesCount; i++) spBone_updateWorldTransform(self->bones[i]);
}

void spSkeleton_setToSetupPose(const spSkeleton* self)
{
    spSkeleton_setBonesToSetupPose(self);
    spSkeleton_setSlotsToSetupPose(self);
}

void spSkeleton_setBonesToSetupPose(const spSkeleton* self)
{
    for (int i = 0; i < self->bonesCount; i++) spBone_setToSetupPose(self->bones[i]);
}

void spSkeleton_setSlotsToSetupPose(const spSkeleton* self)
{
    // Undoes changes to the draw order. The check avoids a memcpy on arrays that may be null when
    // there are no slots.
    if (self->slotsCount > 0) memcpy(self->drawOrder, self->slots, sizeof(spSlot*) * (size_t)self->slotsCount);
    for (int i = 0; i < self->slotsCount; i++) spSlot_setToSetupPose(self->slots[i]);
}

int spSkeleton_findBoneIndex(const spSkeleton* self, const char* name)
{
    // An index in the data is also valid in the skeleton, because spSkeleton_create fills its
    // arrays in the data's order; the same holds for slots.
    return spSkeletonData_findBoneIndex(self->data, name);
}

spBone* spSkeleton_findBone(const spSkeleton* self, const char* name)
{
    int index = spSkeleton_findBoneIndex(self, name);
    return index < 0 ? nullptr : self->bones[index];
}

int spSkeleton_findSlotIndex(const spSkeleton* self, const char* name)
{
    return spSkeletonData_findSlotIndex(self->data, name);
}

spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* name)
{
    int index = spSkeleton_findSlotIndex(self, name);
    return index < 0 ? nullptr : self->slots[index];
}

// Switching from one skin to another swaps matching attachments. A null skin leaves what the slots
// show now and affects later lookups, which then use the default skin alone.
void spSkeleton_setSkin(spSkeleton* self, spSkin* skin)
{
    if (skin != nullptr) {
        if (self->skin != nullptr) {
            spSkin_attachAll(skin, self, self->skin);
        } else {
            // No skin before: the setup attachments the new skin has.
            for (int i = 0; i < self->slotsCount; i++) {
                spSlot* slot = self->slots[i];
                // A slot without a setup attachment is left alone, and so is one the new skin has
                // nothing for.
                if (slot->data->attachmentName == nullptr) continue;
                spAttachment* attachment = spSkin_getAttachment(skin, i, slot->data->attachmentName);
                if (attachment != nullptr) spSlot_setAttachment(slot, attachment);
            }
        }
    }
    // Stored last, since the branch above still needs the previous skin to tell which attachments
    // came from it.
    self->skin = skin;
}

int spSkeleton_setSkinByName(spSkeleton* self, const char* name)
{
    // A null name removes the skin and counts as success. An unknown name returns 0 and keeps the
    // current skin.
    if (name == nullptr) {
        spSkeleton_setSkin(self, nullptr);
        return 1;
    }
    spSkin* skin = spSkeletonData_findSkin(self->data, name);
    if (skin == nullptr) return 0;
    spSkeleton_setSkin(self, skin);
    return 1;
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* attachmentName)
{
    if (slotIndex < 0 || attachmentName == nullptr) return nullptr;
    // The current skin comes first, so it needs to hold just what differs from the default skin; a
    // name missing from it is then looked up there.
    spAttachment* attachment = spSkin_getAttachment(self->skin, slotIndex, attachmentName);
    if (attachment != nullptr) return attachment;
    return spSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName);
}

spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName,
                                                  const char* attachmentName)
{
    // An unknown slot name becomes index -1, which the call turns into null.
    return spSkeleton_getAttachmentForSlotIndex(self, spSkeleton_findSlotIndex(self, slotName), attachmentName);
}

int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* attachmentName)
{
    int index = spSkeleton_findSlotIndex(self, slotName);
    if (index < 0) return 0;
    spAttachment* attachment = nullptr;
    // A null name empties the slot and returns 1. A name that neither skin has for this slot
    // returns 0 before the slot is touched, so the old attachment stays.
    if (attachmentName != nullptr) {
        attachment = spSkeleton_getAttachmentForSlotIndex(self, index, attachmentName);
        if (attachment == nullptr) return 0;
    }
    spSlot_setAttachment(self->slots[index], attachment);
    return 1;
}

// Moves the clock that spSlot_setAttachment records. No bone or slot changes here.
void spSkeleton_update(spSkeleton* self, float deltaTime) { self->time += deltaTime; }
