// Skeleton sprites and instance states: see the header. The texts of a
// sprite's skeleton block are unscrambled in a copy, so the game image keeps
// its bytes however often a block is read. A state's created attachments
// live on one-page atlases made here, which the state frees itself.
#include "skeleton/SkeletonAnimation_Class.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "image/PNG.h"
#include "skeleton/SkeletonScramble.h"

// Where the embedded page image lies while a block's atlas is read; inactive
// while a file's atlas is read.
static struct {
    // Chooses the source in CreatePageTexture. The atlas reader's callback has no parameter for
    // the image, so it is handed over through this one static, and only one atlas can be read at a
    // time.
    bool active;
    // Points into the caller's block and is not owned; it is cleared as soon as the atlas has been
    // read.
    const uint8_t* bytes;
    uint32_t size;
    int width, height;
} PageImage;

// A heap copy with its terminator, for names that FreeCreatedAtlas will free. The text must not be
// null.
static char* CopyText(const char* text)
{
    size_t length = strlen(text);
    auto* copy = (char*)MEMORY_ALLOC(length + 1);
    memcpy(copy, text, length + 1);
    return copy;
}

// ---- page textures ----

// A page of a block's atlas takes the block's embedded image, a page of a
// file's atlas the image file at path (save area, else bundle). Pages keep
// the texture id plus one (0: none).
// A texture of decoded PNG bytes as the page's; the page keeps id + 1.
static bool GivePageTexture(spAtlasPage* page, const uint8_t* bytes, int length, int* width, int* height)
{
    uint8_t* pixels = PNG_Decode(bytes, length, width, height, false);
    if (pixels == nullptr) return false;
    int id = GR_Texture_CreateFromPixels(*width, *height, pixels, *width * *height * 4);
    // The decoded pixels belong to the PNG decoder, so they are released through it, and only
    // after the texture has been made from them.
    PNG_FreeDecoded();
    // Adding one lets texture id 0 be told from no texture. A failed creation leaves the page at 0
    // but still returns true, because the image was decoded and its size is known.
    if (id >= 0) page->textureId = id + 1;
    return true;
}

static void CreatePageTexture(spAtlasPage* page, const char* path)
{
    // Set before anything can fail, so each early return leaves a page that DisposePageTexture
    // will skip.
    page->textureId = 0;
    int width = 0, height = 0;
    if (PageImage.active) {
        // The decoder takes the length as an int, so a larger size has to be refused before the
        // cast.
        if (PageImage.size > INT_MAX) return;
        if (!GivePageTexture(page, PageImage.bytes, (int)PageImage.size, &width, &height)) return;
        // The size stated in the block is used, not the decoded one. For a file, below, nothing
        // else states it and the decoded size is taken.
        page->width = PageImage.width;
        page->height = PageImage.height;
        return;
    }
    int length = 0;
    auto* file = (uint8_t*)LoadSave_ReadSaveOrBundleFile(path, &length);
    if (file == nullptr) return;
    if (GivePageTexture(page, file, length, &width, &height)) {
        page->width = width;
        page->height = height;
    }
    MEMORY_FREE(file);
}

static void DisposePageTexture(spAtlasPage* page)
{
    // Takes off the one that was added when the id was stored. Clearing the field afterwards makes
    // a second call harmless.
    if (page->textureId != 0) GR_Texture_Free(page->textureId - 1);
    page->textureId = 0;
}

// The callbacks handed to spAtlas_create, pairing creation and release so both agree on the stored
// form of the id.
static const spAtlasPageTextures PAGE_TEXTURES = {CreatePageTexture, DisposePageTexture};

// ---- skeleton data ----

CSkeletonSprite::CSkeletonSprite() : json(nullptr), data(nullptr), atlas(nullptr) {}

CSkeletonSprite::~CSkeletonSprite() { Destroy(); }

// Releases the three parts in the reverse of the order in which they were made, since the later
// ones were built from the earlier. The pointers are nulled so that it can run again, from a
// reload or the destructor. Instances borrow data and must be gone by then.
void CSkeletonSprite::Destroy()
{
    if (data) spSkeletonData_dispose(data);
    if (json) spSkeletonJson_dispose(json);
    if (atlas) spAtlas_dispose(atlas);
    data = nullptr;
    json = nullptr;
    atlas = nullptr;
}

// Loading can stop halfway, for instance with an atlas but no skeleton data, so all three parts
// are required.
bool CSkeletonSprite::IsValid() const { return json != nullptr && data != nullptr && atlas != nullptr; }

// An unscrambled copy of length bytes (never null).
static char* Unscrambled(const uint8_t* bytes, uint32_t length)
{
    // The extra byte keeps the allocation from being empty when length is 0. The text is passed on
    // with its length, which the readers are given separately.
    auto* copy = (char*)MEMORY_ALLOC((size_t)length + 1);
    memcpy(copy, bytes, length);
    SkeletonScramble_Undo((uint8_t*)copy, length);
    return copy;
}

// Loads a skeleton from one block laid out as JSON, atlas text, then page image. Lengths of 100,
// 50 and 200 put the atlas at 100 and the image at 150, and need a size of at least 350. Anything
// loaded before is released first, even if the new block is then refused.
bool CSkeletonSprite::CreateFromMemory(const uint8_t* bytes, uint64_t size, uint32_t jsonLength,
                                       uint32_t atlasLength, uint32_t textureSize, uint32_t textureWidth,
                                       uint32_t textureHeight)
{
    Destroy();
    // The sum is made in 64 bits so that three large 32-bit lengths cannot wrap round to a small
    // total. The two texts are also held to the int range because their readers take int lengths.
    if ((uint64_t)jsonLength + atlasLength + textureSize > size || jsonLength > INT_MAX || atlasLength > INT_MAX) {
        return false;
    }
    // Must be in place before spAtlas_create, whose page callback reads it.
    PageImage = {true, bytes + jsonLength + atlasLength, textureSize, (int)textureWidth, (int)textureHeight};
    char* atlasText = Unscrambled(bytes + jsonLength, atlasLength);
    atlas = spAtlas_create(atlasText, (int)atlasLength, "", &PAGE_TEXTURES);
    MEMORY_FREE(atlasText);
    // Cleared straight after the atlas is read, on failure too, so that no pointer into the
    // caller's block lingers.
    PageImage = {};
    if (atlas == nullptr) return false;
    // The JSON reader is given the atlas, from which it resolves attachments, so the atlas has to
    // be loaded first.
    json = spSkeletonJson_create(atlas);
    char* jsonText = Unscrambled(bytes, jsonLength);
    data = spSkeletonJson_readSkeletonData(json, jsonText, (int)jsonLength);
    MEMORY_FREE(jsonText);
    // Drops the atlas and reader as well, so a failed load leaves the object empty and not half
    // filled.
    if (data == nullptr) Destroy();
    return IsValid();
}

// A whole text file of the save area or the bundle; null when missing.
static char* ReadText(const std::string& path, int* length)
{
    return (char*)LoadSave_ReadSaveOrBundleFile(path.c_str(), length);
}

// The files of a skeleton are looked up like every file a game names: in
// the save area, else in the bundle. The JSON is the path itself, whatever
// the case of its ".json".
bool CSkeletonSprite::CreateFromFile(const char* path)
{
    Destroy();
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    // The later of the two separators ends the directory, so paths with either kind, or both,
    // work.
    const char* separator = backslash > slash ? backslash : slash;
    const char* start = separator ? separator + 1 : path;
    // The dot is looked for in the file name only, so one in a directory name is not taken for an
    // extension. For "a.b/hero.json" the directory is "a.b/" and the base "a.b/hero", which leads
    // to "a.b/hero.atlas".
    const char* dot = strrchr(start, '.');
    std::string directory(path, (size_t)(start - path));
    std::string base = directory + std::string(start, dot ? (size_t)(dot - start) : strlen(start));
    // Makes CreatePageTexture load page images from files for this atlas.
    PageImage = {};

    int length = 0;
    char* text = ReadText(base + ".atlas", &length);
    if (text == nullptr) return false;
    // The directory keeps its trailing separator, so page image names are found beside the atlas.
    atlas = spAtlas_create(text, length, directory.c_str(), &PAGE_TEXTURES);
    MEMORY_FREE(text);
    if (atlas == nullptr) return false;
    if (const spAtlasRegion* region = atlas->regions) {
        dbg_csol->Output("First region name: %s, x: %d, y: %d\n", region->name, region->x, region->y);
    }
    if (const spAtlasPage* page = atlas->pages) {
        dbg_csol->Output("First page name: %s, size: %d, %d\n", page->name, page->width, page->height);
    }
    json = spSkeletonJson_create(atlas);
    text = ReadText(path, &length);
    // A missing JSON file leaves data null, which is reported below along with parse errors;
    // IsValid then returns false.
    if (text != nullptr) {
        data = spSkeletonJson_readSkeletonData(json, text, length);
        MEMORY_FREE(text);
    }
    if (data != nullptr) {
        dbg_csol->Output("Default skin name: %s\n", data->defaultSkin ? data->defaultSkin->name : "");
    } else {
        dbg_csol->Output("Error: %s\n", json->error ? json->error : "the skeleton file is missing");
    }
    return IsValid();
}

// (int)(value + 0.5), held to the int range (0 for NaN): skeleton data may
// place things anywhere.
static int32_t RoundedInt(double value)
{
    // The cast drops the fraction towards zero: 2.6 becomes 3.1 and then 3, while -2.7 becomes
    // -2.2 and then -2.
    value += 0.5;
    // Negated so that NaN, which fails every ordered comparison, enters this branch too and is
    // turned into 0. Casting NaN or an out-of-range value to int would be undefined.
    if (!(value > (double)INT32_MIN)) return value != value ? 0 : INT32_MIN;
    return value < (double)INT32_MAX ? (int32_t)value : INT32_MAX;
}

// ---- frame timing ----

int Skeleton_FramesOf(float duration, double fps) { return RoundedInt(fps * duration); }

// ---- instance state ----

static spAnimation* FirstAnimation(const spSkeletonData* data)
{
    return data->animationsCount > 0 ? data->animations[0] : nullptr;
}

// Fills a state from scratch for the constructors and for Assign. It overwrites pointers without
// freeing them, so a state in use must go through ReleaseState first. The skeleton data is shared
// and stays with its sprite.
static void InitState(CSkeletonInstance* s, spSkeletonData* data)
{
    s->lastFrame = 0;
    s->drawCollision = false;
    s->createdCount = 0;
    s->created = nullptr;
    s->createdAtlases = nullptr;
    s->currentAnimation = nullptr;
    s->data = data;
    s->skeleton = spSkeleton_create(data);
    // The root's own scale is noted before any pose changes it. PoseTracks multiplies the caller's
    // scale by this value each time, so repeated poses do not compound.
    s->rootScaleX = s->skeleton->root ? s->skeleton->root->scaleX : 1.0f;
    s->rootScaleY = s->skeleton->root ? s->skeleton->root->scaleY : 1.0f;
    s->stateData = spAnimationStateData_create(data);
    s->state = spAnimationState_create(s->stateData);
    s->state->listener = nullptr;
    s->state->rendererObject = s;
    if (spAnimation* first = FirstAnimation(data)) {
        // The first animation starts looping on track 0 by default, so a new state has something
        // to play before the game chooses.
        spAnimationState_setAnimation(s->state, 0, first, 1);
        s->currentAnimation = first;
    }
    // The skin is set before the slots are reset, the same order SetSkin and Choose keep.
    if (data->defaultSkin) spSkeleton_setSkinByName(s->skeleton, data->defaultSkin->name);
    spSkeleton_setSlotsToSetupPose(s->skeleton);
    s->bounds = spSkeletonBounds_create();
}

// Frees a one-page atlas made for a created attachment (its texture is the
// sprite's, not the atlas's).
static void FreeCreatedAtlas(spAtlas* atlas)
{
    if (atlas == nullptr) return;
    if (spAtlasPage* page = atlas->pages) {
        MEMORY_FREE(page->name);
        MEMORY_FREE(page);
    }
    if (spAtlasRegion* region = atlas->regions) {
        MEMORY_FREE(region->name);
        MEMORY_FREE(region);
    }
    MEMORY_FREE(atlas);
}

// Frees what InitState and MakeCreated made. The animation state goes before the mix data it
// refers to, and the skeleton before the created attachments its slots may still show.
static void ReleaseState(CSkeletonInstance* s)
{
    spAnimationState_dispose(s->state);
    spAnimationStateData_dispose(s->stateData);
    spSkeletonBounds_dispose(s->bounds);
    spSkeleton_dispose(s->skeleton);
    for (int i = 0; i < s->createdCount; i++) {
        spAttachment_dispose(&s->created[i]->super);
        FreeCreatedAtlas(s->createdAtlases[i]);
    }
    MEMORY_FREE(s->created);
    MEMORY_FREE(s->createdAtlases);
    // Reset so that the state can be filled again, as Assign does.
    s->created = nullptr;
    s->createdAtlases = nullptr;
    s->createdCount = 0;
}

// The sprite must have loaded data; Skeleton_NewState checks that before coming here.
CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite) { InitState(this, sprite->data); }

CSkeletonInstance::CSkeletonInstance(spSkeletonData* data) { InitState(this, data); }

CSkeletonInstance::~CSkeletonInstance() { ReleaseState(this); }

// Sets an animation looping on a track; track 0's becomes the current
// animation and the frame count starts again.
static void StartAnimation(CSkeletonInstance* s, int track, spAnimation* animation)
{
    spAnimationState_setAnimation(s->state, track, animation, 1);
    if (track == 0) {
        s->currentAnimation = animation;
        // Frames are counted from the start of the current animation, so the next pose measures
        // its step from 0.
        s->lastFrame = 0;
    }
}

void CSkeletonInstance::SetAnimation(const char* name) { SetAnimationExt(name, 0); }

void CSkeletonInstance::SetAnimationExt(const char* name, int track)
{
    // A null name asks for the first animation, which is allowed on track 0 only. An unknown name
    // changes nothing.
    if (track < 0 || (name == nullptr && track != 0)) return;
    spAnimation* animation = name ? spSkeletonData_findAnimation(data, name) : FirstAnimation(data);
    if (animation != nullptr) StartAnimation(this, track, animation);
}

// Returns an empty string, not null, for a track that is absent or empty, so callers can compare
// the result directly. A name returned belongs to the animation and must not be freed.
const char* CSkeletonInstance::GetAnimation(int track)
{
    if (track < 0 || track >= state->tracksCount) return "";
    const spTrackEntry* entry = spAnimationState_getCurrent(state, track);
    return entry && entry->animation && entry->animation->name ? entry->animation->name : "";
}

void CSkeletonInstance::ClearAnimation(int track)
{
    // currentAnimation stays as it is when track 0 is cleared, so GetFrameCount and the stepping
    // of the other tracks go on with its length.
    if (track >= 0 && track < state->tracksCount) spAnimationState_clearTrack(state, track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration)
{
    spAnimationStateData_setMixByName(stateData, from, to, duration);
}

int CSkeletonInstance::GetFrameCount(double fps)
{
    // Seconds times frames per second, rounded: 1.5 seconds at 30 fps are 45 frames.
    return currentAnimation ? Skeleton_FramesOf(currentAnimation->duration, fps) : 0;
}

// Sets the named skin, or the default one for null, then puts the slots back to the setup pose.
// That reset happens even when no skin could be chosen, and it replaces attachments set through
// SetAttachment.
void CSkeletonInstance::SetSkin(const char* name)
{
    if (name == nullptr && data->defaultSkin) name = data->defaultSkin->name;
    if (name != nullptr) spSkeleton_setSkinByName(skeleton, name);
    spSkeleton_setSlotsToSetupPose(skeleton);
}

const char* CSkeletonInstance::GetSkin()
{
    return skeleton->skin && skeleton->skin->name ? skeleton->skin->name : "";
}

// Shows an attachment in a slot by name and returns 1, or 0 if the slot or attachment is unknown.
// A null name empties the slot and counts as success.
int CSkeletonInstance::SetAttachment(const char* slotName, const char* attachmentName)
{
    int index = spSkeleton_findSlotIndex(skeleton, slotName);
    if (index < 0) return 0;
    spSlot* slot = skeleton->slots[index];
    if (attachmentName == nullptr) {
        spSlot_setAttachment(slot, nullptr);
        return 1;
    }
    spAttachment* found = nullptr;
    // Searches all skins, not just the one being worn, and stops at the first match for this slot.
    for (int i = 0; i < data->skinsCount && found == nullptr; i++) {
        found = spSkin_getAttachment(data->skins[i], index, attachmentName);
    }
    // Created attachments belong to no slot and are matched by name alone. They come second, so
    // one from a skin wins over a created one of the same name, and of two created under one name
    // the earlier is found.
    for (int i = 0; i < createdCount && found == nullptr; i++) {
        if (strcmp(created[i]->super.name, attachmentName) == 0) found = &created[i]->super;
    }
    if (found == nullptr) return 0;
    spSlot_setAttachment(slot, found);
    return 1;
}

const char* CSkeletonInstance::GetAttachment(const char* slotName)
{
    spSlot* slot = spSkeleton_findSlot(skeleton, slotName);
    return slot && slot->attachment && slot->attachment->name ? slot->attachment->name : "";
}

// What a created attachment is made of.
struct CreatedParts {
    const char* name;
    const char* pageName;
    // Carried in the form the page stores, so Assign can pass on a page's value unchanged while
    // CreateAttachment has to add the one.
    int textureId;  // page form: id + 1
    int pageWidth, pageHeight;
    int width, height;
    float u, v, u2, v2;
    float x, y, scaleX, scaleY, rotation;
};

// Builds a private atlas of one page and one region and has the ordinary atlas loader make a
// region attachment from it, so it has the same form as a loaded one. The attachment and its atlas
// are then recorded together for ReleaseState.
static void MakeCreated(CSkeletonInstance* s, const CreatedParts& parts)
{
    auto* atlas = (spAtlas*)MEMORY_ALLOC(sizeof(spAtlas));
    auto* page = (spAtlasPage*)MEMORY_ALLOC(sizeof(spAtlasPage));
    auto* region = (spAtlasRegion*)MEMORY_ALLOC(sizeof(spAtlasRegion));
    // Names are copied because FreeCreatedAtlas frees them and the caller's strings may not last.
    page->name = CopyText(parts.pageName);
    page->width = parts.pageWidth;
    page->height = parts.pageHeight;
    page->textureId = parts.textureId;
    page->atlas = atlas;
    region->name = CopyText(parts.name);
    region->width = region->originalWidth = parts.width;
    region->height = region->originalHeight = parts.height;
    region->u = parts.u;
    region->v = parts.v;
    region->u2 = parts.u2;
    region->v2 = parts.v2;
    region->index = -1;
    region->page = page;
    atlas->pages = page;
    atlas->regions = region;

    spAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
    spSkin* skin = s->data->skinsCount > 0 ? s->data->skins[0] : nullptr;
    // The region was given the attachment's name, so the loader's lookup by that name finds it.
    // The skin may be null when the skeleton has none.
    spAttachment* attachment = spAttachmentLoader_newAttachment(loader, skin, SP_ATTACHMENT_REGION, parts.name,
                                                                parts.name);
    // The loader is needed for this one attachment only; the atlas stays, since Assign reads the
    // page and region again to remake the attachment elsewhere.
    spAttachmentLoader_dispose(loader);
    if (attachment == nullptr || attachment->type != SP_ATTACHMENT_REGION) {
        if (attachment) spAttachment_dispose(attachment);
        FreeCreatedAtlas(atlas);
        return;
    }
    auto* made = (spRegionAttachment*)attachment;
    made->width = (float)parts.width;
    made->height = (float)parts.height;
    made->x = parts.x;
    made->y = parts.y;
    made->scaleX = parts.scaleX;
    made->scaleY = parts.scaleY;
    made->rotation = parts.rotation;
    // Has to follow the assignments above, as the corner offsets are computed from size, position,
    // scale and rotation.
    spRegionAttachment_updateOffset(made);
    int count = s->createdCount + 1;
    // A pointer for each attachment, which is already held.
    MEMORY_GROW_OR_EXIT(s->created, (size_t)count);
    MEMORY_GROW_OR_EXIT(s->createdAtlases, (size_t)count);
    // The arrays run in parallel: index i holds an attachment and its atlas. The count is raised
    // only when both are stored.
    s->created[s->createdCount] = made;
    s->createdAtlases[s->createdCount] = atlas;
    s->createdCount = count;
}

void CSkeletonInstance::CreateAttachment(const char* name, CSprite* sprite, int frame, float x, float y,
                                         float xscale, float yscale, float rotation)
{
    const TPageEntry* entry = nullptr;
    if (sprite->pageEntries != nullptr && sprite->frameCount > 0) {
        // Frames wrap in both directions: with 4 frames, 5 selects frame 1 and -1 selects 3. The
        // frame count was checked above, so the remainder has a non-zero divisor.
        int f = frame % sprite->frameCount;
        entry = sprite->pageEntries[f < 0 ? f + sprite->frameCount : f];
    }
    const TextureEntry* texture = entry ? GR_Texture_GetEntry(entry->texture) : nullptr;
    if (texture == nullptr) {
        dbg_csol->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                         sprite->name ? sprite->name : "");
        return;
    }
    // Turns pixel positions on the texture page into 0..1 coordinates. An entry at x 64 and 32
    // wide on a page 256 wide runs from 0.25 to 0.375.
    float tw = texture->inverseWidth, th = texture->inverseHeight;
    CreatedParts parts = {name,
                          sprite->name ? sprite->name : "",
                          entry->texture + 1,
                          texture->width,
                          texture->height,
                          sprite->width,
                          sprite->height,
                          (float)entry->x * tw,
                          (float)entry->y * th,
                          (float)(entry->x + entry->w) * tw,
                          (float)(entry->y + entry->h) * th,
                          x,
                          y,
                          xscale,
                          yscale,
                          rotation};
    MakeCreated(this, parts);
}

void Skeleton_CreateAttachment(CSkeletonInstance* state, const char* name, CSprite* sprite, int frame, float x,
                               float y, float xscale, float yscale, float rotation)
{
    state->CreateAttachment(name, sprite, frame, x, y, xscale, yscale, rotation);
}

// The length in seconds. An unknown name logs a warning and gives 0, so a caller that divides by
// the result has to check it.
float Skeleton_GetAnimationDuration(CSkeletonInstance* state, const char* name)
{
    const spAnimation* animation = spSkeletonData_findAnimation(state->data, name);
    if (animation == nullptr) {
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name);
        return 0.0f;
    }
    return animation->duration;
}

// Rebuilds this state as a copy of source by replaying its settings through the normal calls, as
// entries and attachments belong to one state and cannot be shared. The source must be another
// instance, because this one's state is released before the source is read.
void CSkeletonInstance::Assign(const CSkeletonInstance* source, double fps)
{
    ReleaseState(this);
    InitState(this, source->data);
    for (int track = 0; track < source->state->tracksCount; track++) {
        const spTrackEntry* entry = source->state->tracks[track];
        if (entry == nullptr || entry->animation == nullptr) continue;
        const char* name = entry->animation->name;
        // Looked up again by name in this state's data; an animation without a name falls back to
        // the first one. Copied tracks are set looping.
        spAnimation* animation = name ? spSkeletonData_findAnimation(data, name) : FirstAnimation(data);
        if (animation != nullptr) StartAnimation(this, track, animation);
    }
    if (const spSkin* skin = source->skeleton->skin) {
        const char* name = skin->name ? skin->name : data->defaultSkin ? data->defaultSkin->name : nullptr;
        if (name != nullptr) spSkeleton_setSkinByName(skeleton, name);
    }
    // The slots are reset before the attachments are copied below, since a reset afterwards would
    // undo them.
    spSkeleton_setSlotsToSetupPose(skeleton);
    // Created attachments are remade first, so that SetAttachment below can find them by name. The
    // texture is shared with the source, while names, page and region are fresh copies.
    for (int i = 0; i < source->createdCount; i++) {
        const spRegionAttachment* from = source->created[i];
        const spAtlasPage* page = source->createdAtlases[i]->pages;
        const spAtlasRegion* region = source->createdAtlases[i]->regions;
        CreatedParts parts = {from->super.name, page->name, page->textureId, page->width, page->height,
                              region->width,    region->height, region->u,   region->v,   region->u2,
                              region->v2,       from->x,        from->y,     from->scaleX, from->scaleY,
                              from->rotation};
        MakeCreated(this, parts);
    }
    for (int i = 0; i < data->slotsCount; i++) {
        const spSlot* slot = spSkeleton_findSlot(source->skeleton, data->slots[i]->name);
        if (slot && slot->attachment && slot->attachment->name) {
            // Slots are matched by name. Only attachments that are shown and named are carried
            // over.
            SetAttachment(data->slots[i]->name, slot->attachment->name);
        }
    }
    for (int i = 0; i < spAnimationStateData_getMixCount(source->stateData); i++) {
        spAnimation* from = nullptr;
        spAnimation* to = nullptr;
        float duration = 0;
        spAnimationStateData_getMixAt(source->stateData, i, &from, &to, &duration);
        if (from && to) spAnimationStateData_setMixByName(stateData, from->name, to->name, duration);
    }
    drawCollision = source->drawCollision;
    const spSkeleton* other = source->skeleton;
    // For a non-zero x this differs from the position passed to Pose, so PoseTracks cannot take
    // the skeleton as already posed and skip the work.
    skeleton->x = -other->x;
    float scaleX = other->root ? other->root->scaleX : 1.0f, scaleY = other->root ? other->root->scaleY : 1.0f;
    float angle = other->root ? other->root->rotation : 0.0f;
    Pose(source->lastFrame, fps, other->x, other->y, scaleX, scaleY, angle);
}

// ---- posing ----

static int Wrap(int frame, int count)
{
    int wrapped = frame % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

// Both stages of a pose in their required order. Calling them separately leaves a point between
// them where bones can be adjusted before the world transforms are computed.
void CSkeletonInstance::Pose(int frame, double fps, float x, float y, float xscale, float yscale, float angle)
{
    PoseTracks(frame, fps, x, y, xscale, yscale, angle);
    PoseWorld();
}

// Advances the animations to frame and sets the skeleton's place, scale and angle. World
// transforms and bounds are stale until PoseWorld runs. Calls that repeat the same values do
// nothing, so several queries in one frame do not apply the tracks again.
void CSkeletonInstance::PoseTracks(int frame, double fps, float x, float y, float xscale, float yscale,
                                   float angle)
{
    spBone* root = skeleton->root;
    float scaleX = rootScaleX * xscale, scaleY = rootScaleY * yscale;
    bool same = frame == lastFrame && x == skeleton->x && y == skeleton->y &&
                (root == nullptr ||
                 (fabsf(scaleX) == root->scaleX && fabsf(scaleY) == root->scaleY && angle == root->rotation));
    if (!same) {
        int frames = GetFrameCount(fps);
        // A positive count also proves that currentAnimation is set, as GetFrameCount returns 0
        // without one.
        if (frames > 0) {
            int now = Wrap(frame, frames), before = Wrap(lastFrame, frames);
            // Steps run forward only, so a lower frame counts as having passed the loop's end.
            // With 20 frames, going from 18 to 2 gives 2 - 18 + 20 = 4 steps, or 0.2 seconds of a
            // one-second animation.
            int step = now - before + (now < before ? frames : 0);
            spAnimationState_update(state, currentAnimation->duration * (float)step / (float)frames);
            // Applied even for a step of 0, after update, because apply is what writes the tracks
            // into the bones and moves lastTime on.
            spAnimationState_apply(state, skeleton);
        }
        lastFrame = frame;
        skeleton->x = x;
        skeleton->y = y;
        skeleton->flipX = scaleX < 0;
        skeleton->flipY = scaleY < 0;
        // Written after the tracks are applied, so the caller's scale and angle replace whatever
        // the animation keyed on the root. The root takes the size of the scale, while its sign
        // went into the flip flags.
        if (root != nullptr) {
            root->scaleX = fabsf(scaleX);
            root->scaleY = fabsf(scaleY);
            root->rotation = angle;
        }
    }
}

void CSkeletonInstance::PoseWorld()
{
    // The bounds are computed from world positions, so the transforms must be brought up to date
    // first.
    spSkeleton_updateWorldTransform(skeleton);
    spSkeletonBounds_update(bounds, skeleton, 1);
}

// Switches to the wanted animation and skin only if they differ from the present ones. It can
// therefore be called for every draw without restarting the animation or resetting the slots. Null
// asks for the first animation and the default skin.
void CSkeletonInstance::Choose(const char* animation, const char* skin)
{
    spAnimation* wanted = animation ? spSkeletonData_findAnimation(data, animation) : FirstAnimation(data);
    if (wanted != nullptr && strcmp(wanted->name, GetAnimation(0)) != 0) StartAnimation(this, 0, wanted);
    const char* skinName = skin ? skin : data->defaultSkin ? data->defaultSkin->name : nullptr;
    if (skinName != nullptr && strcmp(skinName, GetSkin()) != 0) {
        spSkeleton_setSkinByName(skeleton, skinName);
        spSkeleton_setSlotsToSetupPose(skeleton);
    }
}

int CSkeletonInstance::FrameAt(float time, double fps)
{
    // The negated test rejects NaN as well as zero and negative durations, keeping the division
    // below sound.
    if (currentAnimation == nullptr || !(currentAnimation->duration > 0.0f)) return 0;
    // The share of the duration times the frame count: 0.5 seconds into a 2 second animation at 30
    // fps is 0.25 * 60 = frame 15. Times past the end are not wrapped here; PoseTracks wraps the
    // frame.
    return RoundedInt((double)time / currentAnimation->duration * GetFrameCount(fps));
}

// Poses the skeleton and writes the box around its bounding shapes as left, top, right and bottom
// from the minimum and maximum x and y. It returns 1 when box was written.
int CSkeletonInstance::GetBoundingBox(int32_t* box, int frame, double fps, float x, float y, float xscale,
                                      float yscale, float angle)
{
    // The count comes from the latest bounds update. With none, box is not written and the pose is
    // left as it was.
    if (bounds->count == 0) return 0;
    Pose(frame, fps, x, y, xscale, yscale, angle);
    box[0] = RoundedInt(bounds->minX);
    box[1] = RoundedInt(bounds->minY);
    box[2] = RoundedInt(bounds->maxX);
    box[3] = RoundedInt(bounds->maxY);
    return 1;
}

// ---- sprites' skeletons and instances' states ----

CSkeletonSprite* Skeleton_CreateFromBlock(const uint8_t* data, uint64_t size, const uint32_t words[5])
{
    auto* skeleton = new CSkeletonSprite();
    if (skeleton->CreateFromMemory(data, size, words[0], words[1], words[2], words[3], words[4])) return skeleton;
    delete skeleton;
    return nullptr;
}

void Skeleton_DestroySprite(CSkeletonSprite* skeleton) { delete skeleton; }

CSkeletonSprite* Skeleton_OfSprite(int spriteIndex)
{
    CSprite* sprite = Sprite_Get(spriteIndex);
    // Only sprites of the skeleton kind are asked for one; any other sprite, or an unknown index,
    // gives null.
    return sprite != nullptr && sprite->kind == SPRITE_SKELETON ? sprite->skeleton : nullptr;
}

// The caller owns the new state. It borrows the sprite's data, so it has to be deleted before the
// sprite's skeleton is destroyed or reloaded.
CSkeletonInstance* Skeleton_NewState(CSkeletonSprite* sprite)
{
    return sprite != nullptr && sprite->IsValid() ? new CSkeletonInstance(sprite) : nullptr;
}

CSkeletonInstance* Skeleton_CopyState(const CSkeletonInstance* source, double fps)
{
    // The constructor gives Assign a complete state to release before it rebuilds from source.
    auto* state = new CSkeletonInstance(source->data);
    state->Assign(source, fps);
    return state;
}
