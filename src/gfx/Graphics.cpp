// Stand-in graphics hooks and texture table.
#include "gfx/Graphics.h"

#include "core/MemoryManager.h"
#include "gfx/PNG.h"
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

int GR_Texture_CreateFromData(const uint8_t* data, uint32_t bound, int flags)
{
    g_textures = (TextureRecord*)MEMORY_REALLOC(g_textures, sizeof(TextureRecord) * (size_t)(g_textureCount + 1));
    TextureRecord* record = &g_textures[g_textureCount];
    *record = TextureRecord{data, bound, flags, -1, -1};
    if (data) PNG_GetSize(data, bound > 0x7FFFFFFF ? 0x7FFFFFFF : (int)bound, &record->width, &record->height);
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
