// Stand-in graphics hooks and texture table.
#include "gfx/Graphics.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "resources/ResourceNames.h"

void GR_BeforeDialog() {}

int Shader_Find(const char* name) { return ResourceNames_FindFirst(RESOURCE_SHADER, name); }

struct TextureRecord {
    const uint8_t* data;
    uint32_t bound;
    int flags;
    int width, height;
};

static TextureRecord* g_textures;
static int g_textureCount;

static uint32_t BigEndian32(const uint8_t* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Width and height from a PNG's signature and IHDR chunk.
static bool PngSize(const uint8_t* data, uint32_t bound, int* width, int* height)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data == nullptr || bound < 24 || memcmp(data, signature, 8) != 0 || memcmp(data + 12, "IHDR", 4) != 0) {
        return false;
    }
    uint32_t w = BigEndian32(data + 16), h = BigEndian32(data + 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

int GR_Texture_CreateFromData(const uint8_t* data, uint32_t bound, int flags)
{
    g_textures = (TextureRecord*)MEMORY_REALLOC(g_textures, sizeof(TextureRecord) * (size_t)(g_textureCount + 1));
    TextureRecord* record = &g_textures[g_textureCount];
    *record = TextureRecord{data, bound, flags, -1, -1};
    PngSize(data, bound, &record->width, &record->height);
    return g_textureCount++;
}

bool GR_Texture_Exists(int id) { return id >= 0 && id < g_textureCount; }

bool GR_Texture_GetSize(int id, int* width, int* height)
{
    if (!GR_Texture_Exists(id)) return false;
    *width = g_textures[id].width;
    *height = g_textures[id].height;
    return true;
}

int GR_Texture_Count() { return g_textureCount; }

void GR_Texture_FreeAll()
{
    MEMORY_FREE(g_textures);
    g_textures = nullptr;
    g_textureCount = 0;
}
