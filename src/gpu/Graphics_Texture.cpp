// The texture table: see the header.
#include "gpu/Graphics_Texture.h"

#include <cstring>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "image/CBitmap32.h"

// Gives texture objects integer ids and resolves those ids, or script values, back to them. Each
// creating function ends in NewEntry, which fills a free slot or adds one, and look-ups go through
// GR_Texture_GetEntry, which answers null for an unknown or freed id. GR_Texture_Free leaves its
// slot for reuse, so an id kept after that may later name another texture. For drawing,
// GR_Texture_Mapping resolves a value once and GR_Texture_MapUV then converts each coordinate
// pair.
TextureTableState g_GPUTextureIds;

// The first entry not in use, or a new one at the end.
static int NewEntry(GLTexture* texture, int width, int height, int textureWidth, int textureHeight)
{
    // The lowest free id wins: with 0 and 2 in use and 1 freed, the next texture gets 1.
    int id = 0;
    while (id < g_GPUTextureIds.count && g_GPUTextureIds.entries[id]->inUse) id++;
    if (id == g_GPUTextureIds.count) {
        // One entry per texture, which is already held.
        MEMORY_GROW_OR_EXIT(g_GPUTextureIds.entries, (size_t)g_GPUTextureIds.count + 1);
        // Entries are allocated singly, so growing the table moves only the pointers and a
        // TextureEntry stays at its address until GR_Texture_FreeAll.
        auto* added = (TextureEntry*)MEMORY_ALLOC(sizeof(TextureEntry));
        if (added == nullptr) MemoryManager_OutOfMemory(sizeof(TextureEntry), __FILE__, __LINE__);
        g_GPUTextureIds.entries[g_GPUTextureIds.count++] = added;
    }
    TextureEntry* entry = g_GPUTextureIds.entries[id];
    entry->texture = texture;
    // The image size is kept in 16 bits, so it must not exceed 32767. The reciprocals come from
    // the texture object, which may be larger than the image.
    entry->width = (int16_t)width;
    entry->height = (int16_t)height;
    entry->inverseWidth = 1.0f / (float)textureWidth;
    entry->inverseHeight = 1.0f / (float)textureHeight;
    entry->inUse = 1;
    return id;
}

const TextureEntry* GR_Texture_GetEntry(int id)
{
    return id >= 0 && id < g_GPUTextureIds.count && g_GPUTextureIds.entries[id]->inUse ? g_GPUTextureIds.entries[id] : nullptr;
}

bool GR_Texture_Exists(int id) { return GR_Texture_GetEntry(id) != nullptr; }

GLTexture* GR_Texture_Get(int id)
{
    const TextureEntry* entry = GR_Texture_GetEntry(id);
    return entry ? entry->texture : nullptr;
}

int GR_Texture_Count() { return g_GPUTextureIds.count; }

int GR_Texture_Create(int width, int height, bool renderTarget, bool extended, int formatKind)
{
    int32_t format = formatKind == 1 ? 12 : formatKind == 2 ? 13 : TEXTURE_FORMAT_RGBA8;
    // extended counts only together with renderTarget.
    uint32_t flags = renderTarget ? (extended ? 10u : NEW_TEXTURE_RENDER_TARGET) : 0u;
    GLTexture* texture = NewTexture(width, height, 1, flags, format);
    if (texture == nullptr) return -1;
    return NewEntry(texture, width, height, TextureWidth(texture), TextureHeight(texture));
}

int GR_Texture_AddEntry(GLTexture* texture, int width, int height)
{
    // A refused texture stays with the caller; an accepted one is freed through its id.
    if (texture == nullptr || width < 1 || height < 1) return -1;
    return NewEntry(texture, width, height, width, height);
}

int GR_Texture_CreateFromPixels(int width, int height, const uint8_t* data, int size)
{
    if (data == nullptr || size < 1) return -1;
    TextureInfo info;
    GLTexture* texture;
    // The byte count alone decides: 16 x 16 with 1024 bytes is raw pixels, any other size is
    // encoded data. The product is taken in 64 bits since 30000 x 30000 x 4 does not fit an int.
    if ((int64_t)width * height * 4 == size) {
        texture = CreateTextureFromPixels((const uint32_t*)data, width, height, &info);
        if (texture == nullptr) return -1;
        return NewEntry(texture, width, height, TextureWidth(texture), TextureHeight(texture));
    }
    // The caller's buffer need not outlive the call. The copy is not freed here but goes along
    // with the last argument true, where GR_Texture_CreateFromData passes false for bytes that
    // stay in the game file.
    auto* copy = (uint8_t*)MEMORY_ALLOC((size_t)size);
    memcpy(copy, data, (size_t)size);
    texture = CreateTextureFromData(copy, size, &info, TEXTURE_FORMAT_RGBA8, 0, true);
    // For encoded data the size comes from the image; the width and height arguments are not used.
    return NewEntry(texture, info.width, info.height, info.width, info.height);
}

int GR_Texture_CreateFromData(const uint8_t* data, uint32_t bound, int flags)
{
    TextureInfo info;
    // A bound above the int range would turn negative in the cast, so it is capped.
    int length = bound > 0x7FFFFFFF ? 0x7FFFFFFF : (int)bound;
    GLTexture* texture = CreateTextureFromData(data, length, &info, 0, flags, false);
    return NewEntry(texture, info.width, info.height, info.width, info.height);
}

int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap)
{
    if (bitmap == nullptr || !bitmap->valid) return -1;
    return GR_Texture_CreateFromPixels(bitmap->width, bitmap->height, (const uint8_t*)bitmap->data.pixels,
                                       bitmap->data.length);
}

int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* coverage)
{
    if (coverage == nullptr) return -1;
    int id = GR_Texture_Create(width, height, false, false, GR_TEXTURE_FORMAT_32BIT);
    if (id < 0) return -1;
    auto* pixels = (uint32_t*)MEMORY_ALLOC(sizeof(uint32_t) * (size_t)width * (size_t)height);
    // Coverage 0x80 becomes 0x80FFFFFF. The colour stays white even at coverage 0, so filtering
    // between neighbouring texels does not darken the edges.
    for (size_t i = 0; i < (size_t)width * (size_t)height; i++) pixels[i] = 0x00FFFFFFu | (uint32_t)coverage[i] << 24;
    int uploaded = UploadTextureData(GR_Texture_Get(id), width, height, pixels);
    MEMORY_FREE(pixels);
    if (!uploaded) {
        // The id was taken before the upload, so a failed upload has to give it back.
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

void GR_Texture_Free(int id)
{
    // Freeing an id twice, or one never handed out, does nothing.
    if (!GR_Texture_Exists(id)) return;
    FreeTexture(g_GPUTextureIds.entries[id]->texture);
    g_GPUTextureIds.entries[id]->texture = nullptr;
    g_GPUTextureIds.entries[id]->inUse = 0;
}

void GR_Texture_FreeAll()
{
    // Here the entries themselves go too, so pointers from GR_Texture_GetEntry end and ids start
    // again at 0.
    for (int i = 0; i < g_GPUTextureIds.count; i++) {
        if (g_GPUTextureIds.entries[i]->inUse) FreeTexture(g_GPUTextureIds.entries[i]->texture);
        MEMORY_FREE(g_GPUTextureIds.entries[i]);
    }
    MEMORY_FREE(g_GPUTextureIds.entries);
    g_GPUTextureIds.entries = nullptr;
    g_GPUTextureIds.count = 0;
}

float GR_Texture_GetWidth(int id)
{
    const TextureEntry* entry = GR_Texture_GetEntry(id);
    // An image 100 wide in a texture 128 wide gives 100 / 128 = 0.78125.
    return entry ? (float)entry->width * entry->inverseWidth : 1.0f;
}

float GR_Texture_GetHeight(int id)
{
    const TextureEntry* entry = GR_Texture_GetEntry(id);
    return entry ? (float)entry->height * entry->inverseHeight : 1.0f;
}

bool GR_Texture_GetSize(int id, int* width, int* height)
{
    const TextureEntry* entry = GR_Texture_GetEntry(id);
    if (entry == nullptr) return false;
    *width = entry->width;
    *height = entry->height;
    return true;
}

// The size is recovered from the stored reciprocals. Adding 0.5 before the cast rounds to the
// nearest integer, as a result just below 100 would otherwise become 99.
bool GR_Texture_GetTextureSize(int id, int* width, int* height)
{
    const TextureEntry* entry = GR_Texture_GetEntry(id);
    if (entry == nullptr) return false;
    *width = (int)(1.0f / entry->inverseWidth + 0.5f);
    *height = (int)(1.0f / entry->inverseHeight + 0.5f);
    return true;
}

uint32_t* GR_Texture_GetPixels(int id)
{
    const TextureEntry* entry = GR_Texture_GetEntry(id);
    if (entry == nullptr || entry->texture->pixelStore == nullptr) return nullptr;
    const GLTexture* texture = entry->texture;
    // The width must match exactly because callers step through rows of the image's width; spare
    // rows below the image do no harm.
    if (TextureWidth(texture) != entry->width || TextureHeight(texture) < entry->height) return nullptr;
    return texture->pixelStore;
}

void GR_Texture_UpdateSubImage(int id, int x, int y, int width, int height)
{
    GR_Texture_UpdateSubImage(GR_Texture_Get(id), x, y, width, height);
}

// The inner call is the overload taking a GLTexture, not a recursion; a missing id reaches it as
// null.
void FlushTexture(int id) { FlushTexture(GR_Texture_Get(id)); }

void GR_Texture_Preload(int id) { PreloadTexture(GR_Texture_Get(id)); }

void GR_Texture_SetPriority(int id, int priority) { SetTexturePriority(GR_Texture_Get(id), priority); }

bool GR_Texture_FromValue(int64_t value, TextureValue* out)
{
    *out = TextureValue{TEXTURE_VALUE_NONE, -1, nullptr};
    if (value == -1) return true;
    // The range is checked in 64 bits before the cast; otherwise 4294967296 would be taken for id
    // 0. The number of a freed id fails here and is then tried as a page entry.
    if (value >= 0 && value < g_GPUTextureIds.count && GR_Texture_Exists((int)value)) {
        *out = TextureValue{TEXTURE_VALUE_INDEX, (int)value, nullptr};
        return true;
    }
    const TPageEntry* entry = TPageEntry_FromValue(value);
    if (entry == nullptr) {
        Error_Report("Illegal texture supplied.", 1);
        return false;
    }
    *out = TextureValue{TEXTURE_VALUE_PAGE_ENTRY, entry->texture, entry};
    return true;
}

void GR_Texture_Mapping(int64_t value, TextureMapping* out)
{
    *out = TextureMapping{-1, nullptr, 0.0f, 0.0f};
    TextureValue resolved;
    if (!GR_Texture_FromValue(value, &resolved)) return;
    out->index = resolved.index;
    int width = 0, height = 0;
    // For no texture or a plain index the entry stays null, so coordinates pass unchanged. The
    // same holds for a page entry whose texture is missing, though its index is already set.
    if (resolved.kind != TEXTURE_VALUE_PAGE_ENTRY || !GR_Texture_GetTextureSize(resolved.index, &width, &height))
        return;
    out->entry = resolved.entry;
    out->pageWidth = (float)width;
    out->pageHeight = (float)height;
}

void GR_Texture_MapUV(const TextureMapping* mapping, float* u, float* v)
{
    const TPageEntry* entry = mapping->entry;
    // This also keeps the zero page sizes of an unmapped value from being divisors. With x = 64,
    // cropWidth = 32 and a page 256 wide, u = 0.5 becomes (64 + 16) / 256 = 0.3125.
    if (entry == nullptr) return;
    *u = (entry->x + entry->cropWidth * *u) / mapping->pageWidth;
    *v = (entry->y + entry->cropHeight * *v) / mapping->pageHeight;
}
