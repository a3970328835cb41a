// The sprite record: construction, clearing, the SPRT entry, frame textures
// and page entries.
#include "data/Sprite.h"

#include <cmath>
#include <cstring>

#include "core/MemoryManager.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "image/CBitmap32.h"

// Fills, empties and looks up one sprite record. LoadFromChunk reads a chunk entry, checking
// ranges against the chunk as it goes, and points pageEntries and storedMasks straight into the
// game image. A sprite with its own bitmaps gets textures from CreateTextures and then page
// entries from CreatePageEntries. ownsPageEntries tells the two cases apart when entries are
// freed, rebuilt or looked up. Clear runs at construction, before a load and at destruction, so
// the pointers and counts it walks must agree at all times.
SpriteHookTable SpriteHooks;

// Every pointer and count is set before Clear runs, because Clear frees those pointers and loops
// over those counts. Clear then supplies the defaults that differ from zero, such as a size of 1 x
// 1 and the precise flag.
CSprite::CSprite()
{
    bboxMode = bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    frameCount = width = height = xOrigin = yOrigin = boundingRadius = 0;
    precise = masksPresent = transparent = smooth = preload = 0;
    separateMasks = 1;
    ownsPageEntries = 0;
    ownedEntryCount = maskCount = bitmapCount = textureCount = 0;
    masks = nullptr;
    bitmaps = nullptr;
    textureIds = nullptr;
    pageEntries = nullptr;
    skeleton = nullptr;
    name = nullptr;
    index = 0;
    storedMaskCount = 0;
    storedMasks = nullptr;
    playbackSpeed = 30.0f;
    kind = SPRITE_BITMAP;
    vectorFromChunk = 0;
    vectorItems = nullptr;
    vectorItemCount = 0;
    vectorTimeline = nullptr;
    Clear();
}

CSprite::~CSprite() { Clear(); }

void CSprite::Clear()
{
    FreeVectorData();
    if (skeleton && SpriteHooks.destroySkeleton) SpriteHooks.destroySkeleton(skeleton);
    skeleton = nullptr;
    // Only entries made by CreatePageEntries are freed one by one; those of a loaded sprite are
    // addresses inside the image, which the allocator never handed out.
    if (ownsPageEntries) {
        for (int i = 0; i < ownedEntryCount; i++) MEMORY_FREE(pageEntries[i]);
    }
    // The array of a loaded sprite is the sprite's own even though the
    // entries it points at lie in the game image.
    MEMORY_FREE(pageEntries);
    pageEntries = nullptr;
    ownsPageEntries = 0;
    ownedEntryCount = 0;
    for (int i = 0; i < bitmapCount; i++) {
        delete bitmaps[i];
    }
    for (int i = 0; i < textureCount; i++) {
        // An id of -1 marks a frame without a texture, so negative ids are passed over.
        if (textureIds[i] >= 0) GR_Texture_Free(textureIds[i]);
    }
    MEMORY_FREE(bitmaps);
    MEMORY_FREE(textureIds);
    bitmaps = nullptr;
    textureIds = nullptr;
    bitmapCount = textureCount = frameCount = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    transparent = 1;
    smooth = 0;
    preload = 1;
    bboxMode = BBOX_AUTOMATIC;
    precise = 1;
    width = height = 1;
    xOrigin = yOrigin = 0;
    FreeMasks();
    // The text belongs to the sprite table, so the pointer is dropped and not freed. A sprite that
    // stays in the table after this needs Sprite_RestoreIdentity to get its name and index back.
    name = nullptr;
    index = 0;
    kind = SPRITE_BITMAP;
}

// Whether bytes at an image offset lie inside the chunk's data.
static bool InChunk(const FormChunk* chunk, uint64_t offset, uint64_t bytes)
{
    // Offsets count from the start of the image, not of the chunk. With data at offset 1000 and a
    // size of 200, 60 bytes at 1140 end at 1200 and fit, while 60 bytes at 1141 do not.
    uint64_t start = (uint64_t)(chunk->data - chunk->base);
    return offset >= start && offset + bytes <= start + chunk->size;
}

// The skeleton block at q: an unread word, five words, then the data they
// measure, all inside the chunk.
static bool LoadSkeleton(CSprite* sprite, const FormChunk* chunk, uint64_t q, const char* name)
{
    if (!InChunk(chunk, q, 24)) return Form_Fail(chunk, "sprite %s: the skeleton block runs past the chunk", name);
    uint32_t words[5];
    uint64_t bytes = 0;
    for (int i = 0; i < 5; i++) {
        words[i] = Form_ReadU32(chunk->base + q + 4 + 4 * (uint64_t)i);
        // Only the first three words are lengths and count towards the data size; the last two are
        // page dimensions. The 64-bit sum cannot wrap for three 32-bit lengths.
        if (i < 3) bytes += words[i];
    }
    if (!InChunk(chunk, q + 24, bytes)) {
        return Form_Fail(chunk, "sprite %s: the skeleton data of %llu bytes runs past the chunk", name,
                         (unsigned long long)bytes);
    }
    // Without the hook the block has still been checked for its bounds, and the sprite loads with
    // a null skeleton.
    if (SpriteHooks.createSkeleton == nullptr) return true;
    sprite->skeleton = SpriteHooks.createSkeleton(chunk->base + q + 24, bytes, words);
    if (sprite->skeleton == nullptr) return Form_Fail(chunk, "sprite %s: the skeleton does not read", name);
    return true;
}

bool CSprite::LoadFromChunk(const ChunkReader& reader, uint32_t entry)
{
    Clear();
    const FormChunk* chunk = reader.chunk;
    const uint8_t* base = chunk->base;
    // The fixed part is 15 words of 4 bytes. The box words come in the order left, right, bottom,
    // top, so they cannot be read as one SpriteRect.
    if (!InChunk(chunk, entry, 60)) return Form_Fail(chunk, "sprite entry at offset %u runs past the chunk", entry);
    const uint8_t* e = base + entry;
    const char* text;
    if (!reader.Text(Form_ReadU32(e), &text, "sprite name")) return false;
    const char* shown = text ? text : "";
    width = Form_ReadI32(e + 4);
    height = Form_ReadI32(e + 8);
    bboxLeft = Form_ReadI32(e + 12);
    bboxRight = Form_ReadI32(e + 16);
    bboxBottom = Form_ReadI32(e + 20);
    bboxTop = Form_ReadI32(e + 24);
    transparent = Form_ReadI32(e + 28) != 0;
    smooth = Form_ReadI32(e + 32) != 0;
    preload = Form_ReadI32(e + 36) != 0;
    bboxMode = Form_ReadI32(e + 40);
    precise = Form_ReadI32(e + 44) != 0;
    xOrigin = Form_ReadI32(e + 48);
    yOrigin = Form_ReadI32(e + 52);
    frameCount = Form_ReadI32(e + 56);

    uint64_t q = (uint64_t)entry + 60;
    // A count of -1 marks the longer entry: the word at 60 is passed over, the kind is at 64, and
    // under layerModel the playback speed follows at 68. The rest then starts at entry + 72, or at
    // entry + 68 without the speed.
    if (frameCount == -1) {
        if (!InChunk(chunk, entry, 68)) return Form_Fail(chunk, "sprite %s: the entry runs past the chunk", shown);
        kind = Form_ReadI32(e + 64);
        q = (uint64_t)entry + 68;
        if (GameHeader.layerModel) {
            if (!InChunk(chunk, entry, 72)) return Form_Fail(chunk, "sprite %s: the entry runs past the chunk", shown);
            memcpy(&playbackSpeed, e + 68, 4);
            q += 4;
        }
        if (kind == SPRITE_SKELETON) {
            frameCount = SPRITE_SKELETON_FRAMES;
            return LoadSkeleton(this, chunk, q, shown);
        }
        frameCount = 0;
        if (kind == SPRITE_VECTOR) {
            // The block runs to the chunk's end at most; the reader checks the rest.
            vectorFromChunk = 1;
            // One more word is passed over before the vector block. The test start > end must come
            // first, since the unsigned end - start would otherwise wrap to a huge size.
            uint64_t start = q + 4, end = (uint64_t)(chunk->data - base) + chunk->size;
            const char* why = "";
            if (start > end || !LoadVectorData(base + start, (uint32_t)(end - start), xOrigin, yOrigin, &why)) {
                return Form_Fail(chunk, "sprite %s: vector data: %s", shown, start > end ? "none" : why);
            }
            return true;
        }
        if (kind != SPRITE_BITMAP) return true;
    } else if (frameCount < 0) {
        return Form_Fail(chunk, "sprite %s: frame count %d", shown, frameCount);
    }
    // Under layerModel a count of 0 means that the real count is the next word. Bitmap entries of
    // the longer form arrive here too, as their -1 was replaced by 0 above.
    if (GameHeader.layerModel && frameCount == 0) {
        if (!InChunk(chunk, q, 4)) return Form_Fail(chunk, "sprite %s: the frame count runs past the chunk", shown);
        uint32_t count = Form_ReadU32(base + q);
        if (count > 0x7FFFFFFF) return Form_Fail(chunk, "sprite %s: frame count %u", shown, count);
        frameCount = (int32_t)count;
        q += 4;
    }
    // The frame list and the stored mask count after it.
    if (!InChunk(chunk, q, 4 * (uint64_t)frameCount + 4)) {
        return Form_Fail(chunk, "sprite %s: %d frames run past the chunk", shown, frameCount);
    }
    if (frameCount > 0) pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * (size_t)frameCount);
    for (int i = 0; i < frameCount; i++) {
        uint32_t offset = Form_ReadU32(base + q + 4 * (uint64_t)i);
        // An offset of 0 means a frame without a page entry; its slot keeps the null that the
        // zeroed allocation gave it.
        if (offset == 0) continue;
        // Page entries may lie anywhere in the image, so the bound is the image size and not the
        // chunk. Subtracting from baseSize avoids a sum that could wrap, and the address must be
        // even because the entry's 16-bit fields are read in place.
        if (offset > chunk->baseSize || chunk->baseSize - offset < sizeof(TPageEntry) ||
            (((uintptr_t)base + offset) & 1) != 0) {
            return Form_Fail(chunk, "sprite %s: frame %d's page entry at offset %u is not a page entry", shown, i,
                             offset);
        }
        pageEntries[i] = (TPageEntry*)(base + offset);
    }
    q += 4 * (uint64_t)frameCount;
    int32_t stored = Form_ReadI32(base + q);
    q += 4;
    if (stored >= 1) {
        // Stored masks hold one bit per pixel with each row padded to whole bytes. A 9 x 10 mask
        // has 2-byte rows and takes 20 bytes, so three of them take 60.
        uint64_t rowBytes = width > 0 ? ((uint64_t)width + 7) / 8 : 0;
        uint64_t bytes = (uint64_t)stored * rowBytes * (uint64_t)(height > 0 ? height : 0);
        if (width < 0 || height < 0 || !InChunk(chunk, q, bytes)) {
            return Form_Fail(chunk, "sprite %s: %d masks of %d x %d run past the chunk", shown, stored, width,
                             height);
        }
        // Empty masks take no bytes, so the chunk cannot bound their count: the frames do.
        if (bytes == 0 && stored > (frameCount > 1 ? frameCount : 1)) {
            return Form_Fail(chunk, "sprite %s: %d empty masks for %d frames", shown, stored, frameCount);
        }
        storedMaskCount = stored;
        storedMasks = base + q;
        // One mask for each frame means separate masks; a single mask for four frames is shared by
        // them all.
        separateMasks = stored == frameCount;
    } else {
        // Clear leaves the stored masks alone, so a record loaded again must drop its earlier ones
        // here.
        storedMaskCount = 0;
        storedMasks = nullptr;
    }
    ComputeBoundingRadius();
    return true;
}

// Takes the distance from the origin to the farthest of the four corners, rounded up so that the
// circle covers the whole frame. A 32 x 32 sprite with its origin at 16, 16 gives the root of 512,
// about 22.6, and so 23.
void CSprite::ComputeBoundingRadius()
{
    const int64_t dxs[2] = {xOrigin, (int64_t)width - xOrigin};
    const int64_t dys[2] = {yOrigin, (int64_t)height - yOrigin};
    float largest = 0.0f;
    for (int64_t dx : dxs) {
        for (int64_t dy : dys) {
            // The squares of i32 distances overflow an i64 sum: add them as doubles.
            float r = ceilf(sqrtf((float)((double)dx * (double)dx + (double)dy * (double)dy)));
            if (r > largest) largest = r;
        }
    }
    // Converting a float of 2^31 or more to int32_t is undefined, so such a radius is held at the
    // largest int32_t.
    boundingRadius = largest >= 2147483647.0f ? 0x7FFFFFFF : (int32_t)largest;
}

static int BitmapSize(const CBitmap32* bitmap, int* width, int* height)
{
    *width = *height = 0;
    if (bitmap) bitmap->GetPixels(width, height);
    return *width;
}

void CSprite::CreateTextures()
{
    for (int i = 0; i < textureCount; i++) {
        if (textureIds[i] >= 0) GR_Texture_Free(textureIds[i]);
        // Resetting the ids keeps the list free of dead textures if the growth below fails and
        // leaves the old count in place.
        textureIds[i] = -1;
    }
    if (pageEntries && !ownsPageEntries) return;
    // Frames the id list cannot grow for stay without textures.
    if (!MEMORY_GROW(textureIds, (size_t)(frameCount > 0 ? frameCount : 1))) return;
    textureCount = frameCount;
    for (int i = 0; i < frameCount; i++) {
        // There may be fewer bitmaps than frames; the frames past the last bitmap get -1.
        CBitmap32* bitmap = i < bitmapCount ? bitmaps[i] : nullptr;
        textureIds[i] = bitmap ? GR_Texture_CreateFromBitmap(bitmap) : -1;
        if (preload && textureIds[i] >= 0) GR_Texture_Preload(textureIds[i]);
    }
}

// Makes one entry per bitmap, covering the whole bitmap from its top left corner. Earlier owned
// entries go first, so it can run again after the bitmaps change.
void CSprite::CreatePageEntries()
{
    if (pageEntries && !ownsPageEntries) return;
    if (ownsPageEntries) {
        for (int i = 0; i < ownedEntryCount; i++) MEMORY_FREE(pageEntries[i]);
    }
    MEMORY_FREE(pageEntries);
    pageEntries = nullptr;
    if (bitmapCount > 0) pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * (size_t)bitmapCount);
    for (int i = 0; i < bitmapCount; i++) {
        int w, h;
        BitmapSize(bitmaps[i], &w, &h);
        auto* entry = (TPageEntry*)MEMORY_ALLOC(sizeof(TPageEntry));
        entry->x = entry->y = entry->xOffset = entry->yOffset = 0;
        entry->w = entry->cropWidth = entry->fullWidth = (int16_t)w;
        entry->h = entry->cropHeight = entry->fullHeight = (int16_t)h;
        // The id is copied, so CreateTextures has to run first; textures made later do not reach
        // entries that already exist.
        entry->texture = (int16_t)(i < textureCount ? textureIds[i] : -1);
        pageEntries[i] = entry;
    }
    ownsPageEntries = 1;
    ownedEntryCount = bitmapCount;
}

int CSprite::WrapFrame(int frame) const
{
    if (frameCount < 1) return 0;
    // The remainder keeps the sign of the frame: with 4 frames, 6 gives 2 and -1 gives -1, which
    // the next line turns into 3.
    int wrapped = frame % frameCount;
    return wrapped < 0 ? wrapped + frameCount : wrapped;
}

intptr_t CSprite::GetTexture(int frame) const
{
    if (kind == SPRITE_VECTOR || frameCount < 1) return -1;
    int f = WrapFrame(frame);
    // A loaded sprite hands out an address and any other a small id, both in one intptr_t, so the
    // caller must know which form it holds.
    if (pageEntries && !ownsPageEntries) return (intptr_t)TPageEntry_HandOut(pageEntries[f]);
    return textureIds && f < textureCount ? textureIds[f] : -1;
}

TPageEntry* CSprite::GetPageEntry(int frame) const
{
    if (kind != SPRITE_BITMAP || frameCount < 1 || pageEntries == nullptr) return nullptr;
    int f = WrapFrame(frame);
    // frameCount may exceed the number of entries made so far, so the wrapped frame is checked
    // again before it indexes the array.
    if (ownsPageEntries && f >= ownedEntryCount) return nullptr;
    return pageEntries[f];
}
