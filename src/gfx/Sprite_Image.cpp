// Sprite frames from images and the run-time sprite table operations: see
// gfx/Sprite_Image.h.
#include "gfx/Sprite_Image.h"

#include <strings.h>

#include <cstring>

#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "data/Sprite_Vector.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/ReadBack.h"
#include "gpu/TPageEntry.h"
#include "image/CBitmap32.h"
#include "image/GIF_Main.h"
#include "image/Image_Decode.h"
#include "image/JPEG_Main.h"
#include "image/TBitmap.h"
#include "io/LoadSaveFOpen.h"
#include "skeleton/SkeletonAnimation_Class.h"

// Textures, page entries, bounding box and masks after the frames changed.
static void Refresh(CSprite* sprite)
{
    // Textures come before page entries here and in the other places that rebuild both. An entry
    // names its texture by id, so keep that order.
    sprite->CreateTextures();
    sprite->CreatePageEntries();
    sprite->ComputeBoundingBox();
    sprite->CreateMasks();
}

// Forgets the page entries: frees those the sprite made, and the array.
static void DropPageEntries(CSprite* sprite)
{
    // Only entries the sprite made itself are freed. Entries on the game's pages can be shared by
    // several sprites (see Sprite_AssignFrom), while the pointer array belongs to this sprite in
    // either case.
    if (sprite->ownsPageEntries) {
        for (int i = 0; i < sprite->ownedEntryCount; i++) MEMORY_FREE(sprite->pageEntries[i]);
    }
    MEMORY_FREE(sprite->pageEntries);
    sprite->pageEntries = nullptr;
    sprite->ownsPageEntries = 0;
    sprite->ownedEntryCount = 0;
}

// Whether every frame has a bitmap.
static bool HasAllBitmaps(const CSprite* sprite)
{
    // Checked first so that the loop stays within the filled part of the table. A sprite with no
    // frames passes, which lets Sprite_Merge start from an empty destination.
    if (sprite->bitmapCount < sprite->frameCount) return false;
    for (int i = 0; i < sprite->frameCount; i++) {
        if (sprite->bitmaps[i] == nullptr) return false;
    }
    return true;
}

// False, the table as it was, when no room for count can be had.
static bool GrowBitmaps(CSprite* sprite, int count)
{
    // Asks for at least one slot, so a count of 0 never becomes a request for zero elements.
    if (!MEMORY_GROW(sprite->bitmaps, (size_t)(count > 0 ? count : 1))) return false;
    // Slots from bitmapCount on are set to null, but bitmapCount itself is not raised. The caller
    // raises it once the slots hold their bitmaps.
    for (int i = sprite->bitmapCount; i < count; i++) sprite->bitmaps[i] = nullptr;
    return true;
}

static bool EndsWith(const char* text, const char* ending)
{
    size_t length = strlen(text), tail = strlen(ending);
    // The length test keeps the pointer from landing before the start of text. Case is ignored, so
    // "HERO.JSON" ends with ".json".
    return length >= tail && strcasecmp(text + length - tail, ending) == 0;
}

static bool LoadOwnedPixels(CSprite* sprite, uint8_t* pixels, int w, int h, int frames, bool isPrecise,
                            bool isTransparent, bool isSmooth, int xorigin, int yorigin, bool keepAlpha);

bool Sprite_LoadFromFile(CSprite* sprite, const char* path, int frames, bool precise, bool transparent, bool smooth,
                         bool, int xorigin, int yorigin, bool keepAlpha)
{
    if (strlen(path) > 4 && EndsWith(path, ".json")) {
        // The skeleton is read into a new object, and the sprite's old one is deleted only once
        // that succeeded. On failure the same path goes on to be tried as an image. The origin,
        // precise and frames arguments have no effect on a skeleton.
        auto* skeleton = new CSkeletonSprite();
        if (skeleton->CreateFromFile(path)) {
            delete sprite->skeleton;
            sprite->skeleton = skeleton;
            sprite->kind = SPRITE_SKELETON;
            sprite->frameCount = SPRITE_SKELETON_FRAMES;
            return true;
        }
        delete skeleton;
    }
    int length = 0;
    auto* data = (uint8_t*)LoadSave_ReadSaveOrBundleFile(path, &length);
    // Up to the hand-over to LoadOwnedPixels nothing in the sprite has changed, so a missing file
    // or a failed decode leaves its old frames in place.
    if (data == nullptr) return false;
    int width = 0, height = 0;
    uint8_t* pixels = Image_Decode(data, length, &width, &height, true);
    MEMORY_FREE(data);
    if (pixels == nullptr) return false;
    return LoadOwnedPixels(sprite, pixels, width, height, frames, precise, transparent, smooth, xorigin, yorigin,
                           keepAlpha);
}

// Loads decoded pixels (taken); false when decoding gave none or no frame could be made.
static bool LoadDecoded(CSprite* sprite, uint8_t* pixels, int width, int height, int frames, bool precise,
                        bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    // Returns before Sprite_LoadStrip can clear the sprite, so data that does not decode costs the
    // sprite nothing.
    if (pixels == nullptr) return false;
    return LoadOwnedPixels(sprite, pixels, width, height, frames, precise, transparent, smooth, xorigin, yorigin,
                           keepAlpha);
}

bool Sprite_LoadFromJPEGData(CSprite* sprite, const uint8_t* data, int length, int frames, bool precise,
                             bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    int w = 0, h = 0;
    uint8_t* pixels = JPEG_Decode(data, length, &w, &h);
    return LoadDecoded(sprite, pixels, w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
}

bool Sprite_LoadFromGIFData(CSprite* sprite, const uint8_t* data, int length, int frames, bool precise,
                            bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    int w = 0, h = 0;
    uint8_t* pixels = GIF_Decode(data, length, &w, &h);
    return LoadDecoded(sprite, pixels, w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
}

bool Sprite_LoadFromPNGData(CSprite* sprite, const uint8_t* data, int length, int frames, bool precise,
                            bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    // Image_Decode is not told which format to expect, so the kind is tested first to keep other
    // image formats out of this entry point.
    if (Image_Kind(data, length) != IMAGE_PNG) return false;
    int w = 0, h = 0;
    uint8_t* pixels = Image_Decode(data, length, &w, &h, false);
    return LoadDecoded(sprite, pixels, w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
}

// Works on a copy, so the caller keeps its pixels. Bad sizes or null pixels still go on to
// LoadOwnedPixels with a null copy, which means that the sprite is cleared even when the load
// fails, unlike in LoadDecoded.
bool Sprite_LoadFromPixels(CSprite* sprite, const uint8_t* pixels, int w, int h, int frames, bool isPrecise,
                           bool isTransparent, bool isSmooth, int xorigin, int yorigin, bool keepAlpha)
{
    uint8_t* copy = nullptr;
    // The product is taken in 64 bits so that it cannot overflow, and is capped so that the byte
    // count fits an int32. For example, 16384 x 32768 is 536870912 pixels, one over the cap of
    // 536870911, and is refused.
    if (pixels != nullptr && w > 0 && h > 0 && (int64_t)w * h <= INT32_MAX / 4) {
        copy = (uint8_t*)MEMORY_ALLOC((size_t)w * h * 4);
        if (copy != nullptr) memcpy(copy, pixels, (size_t)w * h * 4);
    }
    return LoadOwnedPixels(sprite, copy, w, h, frames, isPrecise, isTransparent, isSmooth, xorigin, yorigin,
                           keepAlpha);
}

// Takes over pixels: they pass to the strip, so callers must not use or free them afterwards. With
// keepAlpha the strip is built without the transparent and smooth treatment, though both flags are
// still recorded on the sprite.
static bool LoadOwnedPixels(CSprite* sprite, uint8_t* pixels, int w, int h, int frames, bool isPrecise,
                            bool isTransparent, bool isSmooth, int xorigin, int yorigin, bool keepAlpha)
{
    // The decoded block becomes the strip: the pixels are held once until the
    // frames are cut from it (a single frame is the strip itself).
    auto* strip = keepAlpha ? new CBitmap32(pixels, w, h, false, false, true)
                            : new CBitmap32(pixels, w, h, isTransparent, isSmooth, false);
    // Hands the strip over too. It is either deleted in there or has become frame 0, so it must
    // not be touched after this call.
    Sprite_LoadStrip(sprite, strip, isTransparent, isSmooth, frames);
    // No frames (the memory for them could not be had): nothing was loaded.
    if (sprite->frameCount < 1 || sprite->bitmaps == nullptr || sprite->bitmaps[0] == nullptr ||
        !sprite->bitmaps[0]->valid) {
        return false;
    }
    // These fields are set after Sprite_LoadStrip, which begins by clearing the sprite, and before
    // Refresh, which rebuilds the bounding box and masks.
    sprite->bboxMode = BBOX_AUTOMATIC;
    sprite->preload = 1;
    sprite->precise = isPrecise;
    sprite->xOrigin = xorigin;
    sprite->yOrigin = yorigin;
    Refresh(sprite);
    return true;
}

// Owns strip on every path. Fills only the size, the two flags and the bitmaps: textures, page
// entries, bounding box and masks are left to the caller, as LoadOwnedPixels does with Refresh.
void Sprite_LoadStrip(CSprite* sprite, CBitmap32* strip, bool isTransparent, bool isSmooth, int frames)
{
    sprite->Clear();
    sprite->transparent = isTransparent;
    sprite->smooth = isSmooth;
    if (strip == nullptr || !strip->valid) {
        dbg_csol->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        delete strip;
        return;
    }
    // A strip holds no more frames than it has columns.
    int columns = strip->width > 0 ? strip->width : 1;
    // Clamped to 1..columns so that the division below never sees zero and a frame is at least one
    // pixel wide. 0 frames becomes 1, and 100 frames on a strip 64 wide become 64.
    sprite->frameCount = frames < 1 ? 1 : frames < columns ? frames : columns;
    // Whole division: columns left over at the right edge belong to no frame. A strip 100 wide cut
    // into 3 gives frames 33 wide at x 0, 33 and 66, and column 99 is dropped.
    sprite->width = strip->width / sprite->frameCount;
    sprite->height = strip->height;
    if (!GrowBitmaps(sprite, sprite->frameCount)) {
        // Back to 0 so that LoadOwnedPixels sees that there are no frames and reports failure.
        sprite->frameCount = 0;
        delete strip;
        return;
    }
    if (sprite->frameCount == 1) {
        // The strip itself becomes the frame, so it is not deleted on this branch. With several
        // frames each one is cut out as a bitmap of its own and the strip goes.
        sprite->bitmaps[0] = strip;
    } else {
        for (int i = 0; i < sprite->frameCount; i++)
            sprite->bitmaps[i] = new CBitmap32(*strip, sprite->width * i, 0, sprite->width, sprite->height);
        delete strip;
    }
    sprite->bitmapCount = sprite->frameCount;
}

void Sprite_CreateFromBitmap(CSprite* sprite, IBitmap* image, bool isPrecise, bool isTransparent, bool isSmooth,
                             bool isPreload, int xorigin, int yorigin, bool keepAlpha)
{
    // Clearing comes first so that the settings below survive it. The whole image becomes a single
    // frame, and preload follows the caller here, where LoadOwnedPixels sets it to 1.
    sprite->Clear();
    sprite->frameCount = 1;
    sprite->width = image->GetWidth();
    sprite->height = image->GetHeight();
    sprite->xOrigin = xorigin;
    sprite->yOrigin = yorigin;
    sprite->bboxMode = BBOX_AUTOMATIC;
    sprite->transparent = isTransparent;
    sprite->smooth = isSmooth;
    sprite->preload = isPreload;
    sprite->precise = isPrecise;
    GrowBitmaps(sprite, 1);
    sprite->bitmaps[0] = new CBitmap32(image, isTransparent, isSmooth, keepAlpha);
    sprite->bitmapCount = 1;
    Refresh(sprite);
}

void Sprite_AddFrameFromBitmap(CSprite* sprite, IBitmap* image, bool isTransparent, bool isSmooth, bool keepAlpha)
{
    // Frames that exist only on texture pages are read back first, so that
    // every frame stays drawable from its own bitmap.
    if (!HasAllBitmaps(sprite)) {
        // When the pages cannot be read back, or the sprite is not a bitmap sprite, no frame is
        // added and frameCount stays as it was.
        if (!Sprite_RestoreBitmapsFromPages(sprite)) return;
    }
    // The first frame decides the sprite's size. Later ones are resized to it below: a 64x48 image
    // added to a 32x32 sprite becomes 32x32.
    if (sprite->frameCount == 0) {
        sprite->width = image->GetWidth();
        sprite->height = image->GetHeight();
    }
    GrowBitmaps(sprite, sprite->frameCount + 1);
    sprite->bitmaps[sprite->frameCount] = new CBitmap32(image, isTransparent, isSmooth, keepAlpha);
    sprite->frameCount++;
    // The old entries cover only the earlier frames, so they are all dropped and Refresh makes a
    // new set from the bitmaps. This must come after the read-back above, which still needs them.
    DropPageEntries(sprite);
    sprite->bitmapCount = sprite->frameCount;
    sprite->bitmaps[sprite->frameCount - 1]->Resize(sprite->width, sprite->height);
    Refresh(sprite);
}

void Sprite_Merge(CSprite* sprite, const CSprite* source)
{
    // An empty destination takes on the source's size, to which every merged frame is then
    // resized.
    if (sprite->frameCount == 0) {
        sprite->width = source->width;
        sprite->height = source->height;
    }
    // Frames are copied from bitmap to bitmap, and nothing is read back from texture pages here,
    // unlike in Sprite_AddFrameFromBitmap. Sprite_Duplicate is what gives a page-only sprite its
    // bitmaps.
    if (!HasAllBitmaps(sprite)) {
        Error_Report("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (!HasAllBitmaps(source)) {
        Error_Report("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    // Read once before anything is appended, so merging a sprite into itself ends: 3 frames become
    // 6.
    int added = source->frameCount;
    GrowBitmaps(sprite, sprite->bitmapCount + added);
    for (int i = 0; i < added; i++) {
        auto* copy = new CBitmap32(*source->bitmaps[i]);
        copy->Resize(sprite->width, sprite->height);
        // Copies go behind the existing frames: with 3 frames here and 2 in the source they land
        // in slots 3 and 4, and both counts become 5 after the loop.
        sprite->bitmaps[sprite->bitmapCount + i] = copy;
    }
    sprite->frameCount = sprite->bitmapCount = sprite->frameCount + added;
    Refresh(sprite);
}

void Sprite_SetAlphaFromSprite(CSprite* sprite, const CSprite* source)
{
    // Also guards the remainder in the loop below, which would otherwise divide by zero.
    if (source->frameCount < 1) return;
    // Bitmaps alone are not enough: a sprite drawing from shared page entries is refused as well,
    // as the new alpha is written to the sprite's own bitmaps and its textures are rebuilt from
    // there.
    if ((sprite->pageEntries && !sprite->ownsPageEntries) || !HasAllBitmaps(sprite)) {
        Error_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
        return;
    }
    if ((source->pageEntries && !source->ownsPageEntries) || !HasAllBitmaps(source)) {
        Error_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
        return;
    }
    for (int i = 0; i < sprite->frameCount; i++) {
        // Source frames repeat when there are fewer of them: 5 frames with a source of 2 take
        // their alpha from 0, 1, 0, 1, 0.
        sprite->bitmaps[i]->SetAlphaFromBitmap(source->bitmaps[i % source->frameCount]);
    }
    // Refresh is not used: the bounding box and masks stay as they were, so collisions do not
    // follow the new alpha.
    sprite->CreateTextures();
    sprite->CreatePageEntries();
}

void Sprite_AssignFrom(CSprite* sprite, const CSprite* source)
{
    // The self test matters because Clear would wipe the source before it is copied. In both cases
    // the destination is left untouched.
    if (source->kind != SPRITE_BITMAP || source == sprite) return;
    sprite->Clear();
    sprite->width = source->width;
    sprite->height = source->height;
    sprite->bboxLeft = source->bboxLeft;
    sprite->bboxTop = source->bboxTop;
    sprite->bboxRight = source->bboxRight;
    sprite->bboxBottom = source->bboxBottom;
    sprite->transparent = source->transparent;
    sprite->smooth = source->smooth;
    sprite->preload = source->preload;
    sprite->separateMasks = source->separateMasks;
    // Copied as a flag only. If the source owns its entries, this sprite gets its own from
    // CreatePageEntries below, and the source's are never shared.
    sprite->ownsPageEntries = source->ownsPageEntries;
    sprite->bboxMode = source->bboxMode;
    sprite->precise = source->precise;
    sprite->xOrigin = source->xOrigin;
    sprite->yOrigin = source->yOrigin;
    sprite->frameCount = source->frameCount;
    sprite->boundingRadius = source->boundingRadius;
    // Entries on the game's pages are shared; the array is this sprite's own
    // (every sprite frees its array).
    if (source->pageEntries && !source->ownsPageEntries && sprite->frameCount > 0) {
        sprite->pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * (size_t)sprite->frameCount);
        memcpy(sprite->pageEntries, source->pageEntries, sizeof(TPageEntry*) * (size_t)sprite->frameCount);
    }
    GrowBitmaps(sprite, source->bitmapCount);
    // A source that lives only on texture pages has bitmapCount 0, so nothing is copied here.
    // Sprite_Duplicate tests for that afterwards.
    for (int i = 0; i < source->bitmapCount; i++) {
        sprite->bitmaps[i] = source->bitmaps[i] ? new CBitmap32(*source->bitmaps[i]) : nullptr;
    }
    sprite->bitmapCount = source->bitmapCount;
    sprite->CreateTextures();
    // Skipped when the shared entries were copied above, so that they stay in use.
    if (source->pageEntries == nullptr || source->ownsPageEntries) sprite->CreatePageEntries();
    // The bounding box came over with the other fields, so it is not computed again and a box set
    // by hand survives the copy.
    sprite->CreateMasks();
}

// Rebuilds all frames, dropping any bitmaps already there. The page entries are left alone:
// callers that want the sprite off the shared pages drop them afterwards. A false result can leave
// the first few frames restored, with bitmapCount telling how many.
bool Sprite_RestoreBitmapsFromPages(CSprite* sprite)
{
    if (sprite->kind != SPRITE_BITMAP) return false;
    for (int i = 0; i < sprite->bitmapCount; i++) {
        delete sprite->bitmaps[i];
        sprite->bitmaps[i] = nullptr;
    }
    sprite->bitmapCount = 0;
    GrowBitmaps(sprite, sprite->frameCount);
    for (int i = 0; i < sprite->frameCount; i++) {
        const TPageEntry* entry = sprite->GetPageEntry(i);
        if (entry == nullptr) return false;
        // x, y, w and h place the stored rectangle on the page; the offsets and full size used
        // below place it in the frame.
        uint8_t* pixels = GR_ReadTexturePixels(GR_Texture_Get(entry->texture), entry->x, entry->y, entry->w, entry->h);
        if (pixels == nullptr) return false;
        auto* bitmap = new CBitmap32(entry->fullWidth, entry->fullHeight, 0u);
        memset(bitmap->data.pixels, 0, (size_t)bitmap->data.length);
        // The stored rectangle sits at its offset in the untrimmed frame;
        // rows and columns outside it are left clear.
        const auto* source = (const uint32_t*)pixels;
        for (int y = 0; y < entry->h; y++) {
            int ty = entry->yOffset + y;
            if (ty < 0 || ty >= bitmap->height) continue;
            for (int x = 0; x < entry->w; x++) {
                int tx = entry->xOffset + x;
                // With a 10x8 rectangle at offset 3, 2 in a 16x16 frame, source pixel 0 goes to
                // index 2 * 16 + 3 = 35.
                if (tx >= 0 && tx < bitmap->width) bitmap->data.pixels[ty * bitmap->width + tx] = source[y * entry->w + x];
            }
        }
        MEMORY_FREE(pixels);
        sprite->bitmaps[i] = bitmap;
        // Raised frame by frame, so the count stays right if a later frame fails.
        sprite->bitmapCount = i + 1;
    }
    return true;
}

IBitmap* Sprite_GetFrameImage(const CSprite* sprite, int frame)
{
    // Both counts are tested, as a sprite drawn only from pages can have frames but no bitmaps:
    // with frameCount 4 and bitmapCount 0 every frame gives null.
    if (sprite->kind != SPRITE_BITMAP || sprite->bitmaps == nullptr || frame < 0 || frame >= sprite->frameCount ||
        frame >= sprite->bitmapCount) {
        return nullptr;
    }
    return sprite->bitmaps[frame] ? sprite->bitmaps[frame]->ToIBitmap() : nullptr;
}

// Gives left, top, right, bottom in an allocated block. Page entries are preferred, then the
// frame's bitmap, then the vector frame's extents.
int32_t* Sprite_GetFrameBounds(const CSprite* sprite, int frame)
{
    auto* bounds = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * 4);
    if (frame < 0 || frame >= sprite->frameCount) return bounds;
    if (sprite->pageEntries) {
        const TPageEntry* entry = sprite->GetPageEntry(frame);
        if (entry) {
            bounds[0] = entry->xOffset;
            bounds[1] = entry->yOffset;
            // Right and bottom lie one past the last pixel: offset 3 with width 10 gives 3 and 13,
            // covering columns 3 to 12.
            bounds[2] = entry->xOffset + entry->w;
            bounds[3] = entry->yOffset + entry->h;
        }
    } else if (sprite->kind == SPRITE_BITMAP && frame < sprite->bitmapCount && sprite->bitmaps[frame]) {
        // GetOpaqueBounds hands back a block of its own, so the first one is freed before being
        // replaced.
        MEMORY_FREE(bounds);
        bounds = sprite->bitmaps[frame]->GetOpaqueBounds();
    } else if (sprite->kind == SPRITE_VECTOR && sprite->vectorTimeline && frame < sprite->vectorTimeline->frameCount) {
        const VectorFrame& f = sprite->vectorTimeline->frames[frame];
        bounds[0] = Vector_Truncate(f.minX);
        bounds[1] = Vector_Truncate(f.minY);
        bounds[2] = Vector_Truncate(f.maxX);
        bounds[3] = Vector_Truncate(f.maxY);
    }
    return bounds;
}

// ---- Table operations ----

// Download record flags.
const uint32_t DOWNLOAD_PRECISE = 1, DOWNLOAD_TRANSPARENT = 2, DOWNLOAD_SMOOTH = 4, DOWNLOAD_PRELOAD = 8;

// What a load needs once the reply arrives. The sprite is kept by index and looked up again then,
// so one that has gone in the meantime is noticed and no old pointer is used.
struct SpriteDownload {
    int32_t index;
    int32_t frames;
    int32_t xorigin;
    int32_t yorigin;
    uint32_t flags;
};

static void StartDownload(const char* url, int index, int frames, bool precise, bool transparent, bool smooth,
                          bool preload, int xorigin, int yorigin)
{
    auto* record = (SpriteDownload*)MEMORY_ALLOC(sizeof(SpriteDownload));
    record->index = index;
    record->frames = frames;
    record->xorigin = xorigin;
    record->yorigin = yorigin;
    // One bit for each option: precise and smooth together give 1 | 4 = 5.
    record->flags = (precise ? DOWNLOAD_PRECISE : 0) | (transparent ? DOWNLOAD_TRANSPARENT : 0) |
                    (smooth ? DOWNLOAD_SMOOTH : 0) | (preload ? DOWNLOAD_PRELOAD : 0);
    // The record goes along with the request: Sprite_ImageDownloaded reads it and
    // Sprite_DownloadRecordFree releases it, so it is not freed here.
    LoadSave_HttpGet(url, 5, Sprite_ImageDownloaded, Sprite_DownloadRecordFree, record);
}

// The slot's result: its index, or -1 with the slot given back.
static int Kept(int index, bool loaded)
{
    if (!loaded) {
        // Takes no index, so it fits only while the slot from Sprite_AddEmpty is still the newest.
        // Nothing may add a sprite between the two.
        Sprite_GiveBackLast();
        return -1;
    }
    Sprite_RestoreIdentity(index);
    return index;
}

int Sprite_Add(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorigin,
               int yorigin)
{
    if (name == nullptr) return -1;
    int index = Sprite_AddEmpty();
    if (index < 0) return -1;
    if (Image_IsWebAddress(name)) {
        // The index is returned at once while the sprite is still empty. Whether the image arrived
        // is told later through the map built in Sprite_ImageDownloaded, not by this return value.
        StartDownload(name, index, frames, precise, transparent, smooth, preload, xorigin, yorigin);
        return index;
    }
    if (!Image_FileFound(name)) return Kept(index, false);
    CSprite* sprite = Sprite_Get(index);
    // The last argument is keepAlpha: the image's own alpha is kept unless the caller asked for
    // transparency.
    bool loaded = EndsWith(name, ".tns") ? sprite->LoadVectorFile(name, xorigin, yorigin)
                                         : Sprite_LoadFromFile(sprite, name, frames, precise, transparent, smooth,
                                                               preload, xorigin, yorigin, !transparent);
    return Kept(index, loaded);
}

int Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int xorigin, int yorigin)
{
    // Tested before a slot is taken, so there is nothing to give back. There is no download branch
    // here, unlike in Sprite_Add.
    if (name == nullptr || !Image_FileFound(name)) return -1;
    int index = Sprite_AddEmpty();
    if (index < 0) return -1;
    bool loaded =
        Sprite_LoadFromFile(Sprite_Get(index), name, frames, precise, true, false, preload, xorigin, yorigin, true);
    return Kept(index, loaded);
}

int Sprite_AddFromPixels(const uint8_t* pixels, int width, int height, int frames, bool precise, bool smooth,
                         int xorigin, int yorigin)
{
    int index = Sprite_AddEmpty();
    if (index < 0) return -1;
    // The pixels are copied in there, so they remain the caller's.
    bool loaded = Sprite_LoadFromPixels(Sprite_Get(index), pixels, width, height, frames, precise, false, smooth,
                                        xorigin, yorigin, true);
    return Kept(index, loaded);
}

bool Sprite_Replace(int index, const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload,
                    int xorigin, int yorigin)
{
    if (index < 0 || index >= Sprite_Count() || name == nullptr) return false;
    if (Image_IsWebAddress(name)) {
        Sprite_Ensure(index);
        StartDownload(name, index, frames, precise, transparent, smooth, preload, xorigin, yorigin);
        // False here means not loaded yet, not that the request failed.
        return false;
    }
    if (!Image_FileFound(name)) return false;
    bool loaded = Sprite_LoadFromFile(Sprite_Ensure(index), name, frames, precise, transparent, smooth, preload,
                                      xorigin, yorigin, !transparent);
    // Done after a failed load too, since loading may already have cleared the sprite.
    Sprite_RestoreIdentity(index);
    return loaded;
}

bool Sprite_ReplaceAlpha(int index, const char* name, int frames, bool precise, bool preload, int xorigin,
                         int yorigin)
{
    if (index < 0 || index >= Sprite_Count() || name == nullptr || !Image_FileFound(name)) return false;
    bool loaded =
        Sprite_LoadFromFile(Sprite_Ensure(index), name, frames, precise, true, false, preload, xorigin, yorigin, true);
    Sprite_RestoreIdentity(index);
    return loaded;
}

int Sprite_Duplicate(int index)
{
    const CSprite* source = Sprite_Get(index);
    if (source == nullptr || source->kind != SPRITE_BITMAP) return -1;
    int copyIndex = Sprite_AddEmpty();
    if (copyIndex < 0) return -1;
    CSprite* copy = Sprite_Get(copyIndex);
    Sprite_AssignFrom(copy, source);
    // A copy that only shares page entries gets bitmaps of its own. Reading back needs those
    // entries, so they are dropped afterwards, and new textures and entries are then made. If it
    // fails, the copy goes on drawing from the shared pages.
    if (copy->bitmapCount == 0 && copy->frameCount > 0 && Sprite_RestoreBitmapsFromPages(copy)) {
        DropPageEntries(copy);
        copy->CreateTextures();
        copy->CreatePageEntries();
    }
    Sprite_RestoreIdentity(copyIndex);
    return copyIndex;
}

bool Sprite_Assign(int destination, int source)
{
    CSprite* target = Sprite_Get(destination);
    const CSprite* from = Sprite_Get(source);
    if (target == nullptr || from == nullptr) return false;
    // Does nothing for a source that is not a bitmap sprite or is the target itself, yet the
    // result is still true.
    Sprite_AssignFrom(target, from);
    Sprite_RestoreIdentity(destination);
    return true;
}

int Sprite_ImageDownloaded(HTTP_REQ_CONTEXT* request, void* data, int32_t* asyncMap)
{
    const auto* record = (const SpriteDownload*)data;
    CSprite* sprite = Sprite_Get(record->index);
    bool loaded = false;
    // The sprite may have been deleted while the request ran, so it is tested along with the
    // reply. A failed download leaves the slot in the table; it is not given back as in Kept.
    if (request->httpStatus == 200 && request->received > 0 && sprite) {
        int width = 0, height = 0;
        uint8_t* pixels = Image_Decode(request->data, request->received, &width, &height, false);
        if (pixels == nullptr) {
            dbg_csol->Output("Failed to decode data in Sprite_Add %s\n", request->url);
        } else {
            bool transparent = (record->flags & DOWNLOAD_TRANSPARENT) != 0;
            loaded = LoadDecoded(sprite, pixels, width, height, record->frames, (record->flags & DOWNLOAD_PRECISE) != 0,
                                 transparent, (record->flags & DOWNLOAD_SMOOTH) != 0, record->xorigin, record->yorigin,
                                 !transparent);
            Sprite_RestoreIdentity(record->index);
        }
    }
    // Filled on failure as well, so the script hears of every outcome: a 404 reply gives
    // http_status 404 and status -1, a loaded image gives status 0.
    const DSMapPair pairs[] = {
        {"filename", 0, request->url},
        {"id", (double)record->index, nullptr},
        {"http_status", (double)request->httpStatus, nullptr},
        {"status", loaded ? 0.0 : -1.0, nullptr},
    };
    *asyncMap = DS_MapCreateFromPairs(4, pairs);
    return 60;
}

void Sprite_DownloadRecordFree(HTTP_REQ_CONTEXT* request)
{
    MEMORY_FREE(request->userData);
    // Cleared so that the request does not keep pointing at the freed record.
    request->userData = nullptr;
}
