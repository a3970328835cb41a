// The texture table: the integer texture ids that resources, surfaces and
// scripts hold, each naming a texture object (TexturesM) with the size of the
// image it holds and the reciprocals of the texture's own size, from which
// texture coordinates are made. Ids are never removed, only marked free and
// handed out again. Main thread only.
#pragma once

#include <cstdint>

struct GLTexture;
struct TPageEntry;
class CBitmap32;

struct TextureEntry {
    GLTexture* texture;  // null after the entry was freed
    int16_t width, height;
    float inverseWidth, inverseHeight;  // 1 / the texture object's size
    uint8_t inUse;
};

// The texture table, held by g_GPUTextureIds.
struct TextureTableState {
    TextureEntry** entries = nullptr;
    int count = 0;

    bool operator==(const TextureTableState&) const = default;
};
extern TextureTableState g_GPUTextureIds;  // this module's part of the gpu state, reset by GPU_ResetState

// Format kinds of GR_Texture_Create: 1 and 2 select the two extra surface
// formats, anything else 8-bit RGBA (this one keeps a pixel store).
const int GR_TEXTURE_FORMAT_32BIT = 4;

// A texture of width x height; -1 when the size is refused.
int GR_Texture_Create(int width, int height, bool renderTarget, bool extended, int formatKind);
int GR_Texture_AddEntry(GLTexture* texture, int width, int height);
// size = width x height x 4: raw 32-bit pixels; otherwise encoded image data
// (copied; a PNG is never halved). -1 when nothing could be made.
int GR_Texture_CreateFromPixels(int width, int height, const uint8_t* data, int size);
// A texture page of the game file: the data stay in the file, which outlives
// the texture (bound: the bytes the image may use).
int GR_Texture_CreateFromData(const uint8_t* data, uint32_t bound, int flags);
int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// White with the alpha of each coverage byte; -1 when it cannot be made.
int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* coverage);
void GR_Texture_Free(int id);
// Frees every entry with its texture object (graphics start-up, tests).
void GR_Texture_FreeAll();
bool GR_Texture_Exists(int id);
GLTexture* GR_Texture_Get(int id);
const TextureEntry* GR_Texture_GetEntry(int id);
int GR_Texture_Count();
// The part of the texture the image covers: 1 when missing.
float GR_Texture_GetWidth(int id);
float GR_Texture_GetHeight(int id);
// The image's size; false for a missing id.
bool GR_Texture_GetSize(int id, int* width, int* height);
// The size of the texture object (what one texel is a reciprocal of).
bool GR_Texture_GetTextureSize(int id, int* width, int* height);
// The pixel store of a texture made in memory, when it holds the whole image
// at the image's own width (rows of width pixels); else null.
uint32_t* GR_Texture_GetPixels(int id);
// Sends a rectangle of the pixel store to the GL texture.
void GR_Texture_UpdateSubImage(int id, int x, int y, int width, int height);
// Drops the texture's GL objects; they are made again on next use.
void FlushTexture(int id);
void GR_Texture_Preload(int id);
void GR_Texture_SetPriority(int id, int priority);

// What a texture value from a script names: nothing (-1), a texture index
// in use, or a page entry the runner handed out (TPageEntry_HandOut) with its
// texture index.
enum TextureValueKind { TEXTURE_VALUE_NONE, TEXTURE_VALUE_INDEX, TEXTURE_VALUE_PAGE_ENTRY };
struct TextureValue {
    TextureValueKind kind;
    int index;                // -1 for none
    const TPageEntry* entry;  // null unless a page entry
};
// The one look-up of every texture a script passes: anything else is the
// runtime error "Illegal texture supplied." and false; the number is never
// read as an address.
bool GR_Texture_FromValue(int64_t value, TextureValue* out);

// A texture value resolved for a primitive: its texture index and, for a page
// entry, the page size that maps u, v into the entry's part of the page. A
// value GR_Texture_FromValue refuses is no texture.
struct TextureMapping {
    int index;                // -1 for none
    const TPageEntry* entry;  // null: u, v are used as given
    float pageWidth, pageHeight;
};
void GR_Texture_Mapping(int64_t value, TextureMapping* out);
void GR_Texture_MapUV(const TextureMapping* mapping, float* u, float* v);
