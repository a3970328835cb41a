// Stand-in graphics hooks, texture table, vertex batch and call recorder.
#include "gfx/Graphics.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "gfx/PNG.h"
#include "resources/ResourceNames.h"

void GR_BeforeDialog() {}

int Shader_Find(const char* name) { return ResourceNames_FindFirst(RESOURCE_SHADER, name); }

struct TextureRecord {
    bool used;
    const uint8_t* data;
    uint32_t bound;
    int flags;
    int width, height;
    uint32_t* pixels;  // owned pixel copy of textures made in memory
};

static TextureRecord* g_textures;
static int g_textureCount;

int GR_FrameCount;
bool g_CornerIdEnabled;
static float g_depth;

// The first free slot, or a new one at the end.
static int NewTexture()
{
    for (int i = 0; i < g_textureCount; i++) {
        if (!g_textures[i].used) return i;
    }
    g_textures = (TextureRecord*)MEMORY_REALLOC(g_textures, sizeof(TextureRecord) * (size_t)(g_textureCount + 1));
    return g_textureCount++;
}

int GR_Texture_CreateFromData(const uint8_t* data, uint32_t bound, int flags)
{
    int id = NewTexture();
    TextureRecord* record = &g_textures[id];
    *record = TextureRecord{true, data, bound, flags, -1, -1, nullptr};
    if (data) PNG_GetSize(data, bound > 0x7FFFFFFF ? 0x7FFFFFFF : (int)bound, &record->width, &record->height);
    return id;
}

bool GR_Texture_Exists(int id) { return id >= 0 && id < g_textureCount && g_textures[id].used; }

bool GR_Texture_GetSize(int id, int* width, int* height)
{
    if (!GR_Texture_Exists(id)) return false;
    *width = g_textures[id].width;
    *height = g_textures[id].height;
    return true;
}

int GR_Texture_Count() { return g_textureCount; }

int GR_Texture_Create(int width, int height, bool renderTarget, bool extended, int format)
{
    if (width < 1 || height < 1) return -1;
    int id = NewTexture();
    g_textures[id] = TextureRecord{true, nullptr, 0, 0, width, height, nullptr};
    if (format == GR_TEXTURE_FORMAT_32BIT) {
        g_textures[id].pixels = (uint32_t*)MEMORY_ALLOC(sizeof(uint32_t) * (size_t)width * (size_t)height);
    }
    return id;
}

int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* coverage)
{
    if (coverage == nullptr) return -1;
    int id = GR_Texture_Create(width, height, false, false, GR_TEXTURE_FORMAT_32BIT);
    if (id < 0) return -1;
    uint32_t* pixels = g_textures[id].pixels;
    for (size_t i = 0; i < (size_t)width * (size_t)height; i++) pixels[i] = 0x00FFFFFFu | (uint32_t)coverage[i] << 24;
    return id;
}

uint32_t* GR_Texture_GetPixels(int id) { return GR_Texture_Exists(id) ? g_textures[id].pixels : nullptr; }

void GR_Texture_Free(int id)
{
    if (!GR_Texture_Exists(id)) return;
    MEMORY_FREE(g_textures[id].pixels);
    g_textures[id] = TextureRecord{};
}

void GR_3D_SetDepth(float depth) { g_depth = depth; }
float GR_3D_GetDepth() { return g_depth; }

// The recorder and the pending batch.

static GRCall* g_calls;
static int g_callCount;
static GRVertex* g_recordedVertices;
static int g_recordedCount;
static GRVertex* g_pending;
static int g_pendingCount;
static int g_pendingKind = -1;
static int g_pendingTexture = -1;
static int g_pendingSize;
static const int BATCH_LIMIT = 16381;

static GRCall* Record(GRCallKind kind)
{
    g_calls = (GRCall*)MEMORY_REALLOC(g_calls, sizeof(GRCall) * (size_t)(g_callCount + 1));
    GRCall* call = &g_calls[g_callCount++];
    *call = GRCall{};
    call->call = kind;
    call->texture = -1;
    return call;
}

void GR_Texture_UpdateSubImage(int id, int x, int y, int width, int height)
{
    GRCall* call = Record(GR_CALL_UPDATE_SUBIMAGE);
    call->texture = id;
    call->rect[0] = x;
    call->rect[1] = y;
    call->rect[2] = width;
    call->rect[3] = height;
}

GRVertex* VertexBatch_Alloc(int kind, int texture, int vertexSize, int count)
{
    if (count < 1 || count > BATCH_LIMIT) return nullptr;
    if (g_pendingCount > 0 && (kind != g_pendingKind || texture != g_pendingTexture || vertexSize != g_pendingSize ||
                               g_pendingCount + count > BATCH_LIMIT)) {
        VertexBatch_Flush();
    }
    g_pendingKind = kind;
    g_pendingTexture = texture;
    g_pendingSize = vertexSize;
    if (g_pending == nullptr) g_pending = (GRVertex*)MEMORY_ALLOC(sizeof(GRVertex) * BATCH_LIMIT);
    GRVertex* place = g_pending + g_pendingCount;
    g_pendingCount += count;
    return place;
}

void VertexBatch_Flush()
{
    if (g_pendingCount == 0) return;
    GRCall* call = Record(GR_CALL_BATCH_FLUSH);
    call->texture = g_pendingTexture;
    call->kind = g_pendingKind;
    call->firstVertex = g_recordedCount;
    call->vertexCount = g_pendingCount;
    g_recordedVertices = (GRVertex*)MEMORY_REALLOC(g_recordedVertices,
                                                   sizeof(GRVertex) * (size_t)(g_recordedCount + g_pendingCount));
    memcpy(g_recordedVertices + g_recordedCount, g_pending, sizeof(GRVertex) * (size_t)g_pendingCount);
    g_recordedCount += g_pendingCount;
    g_pendingCount = 0;
}

static void RecordDrawGeneral(GRCall* call, const uint32_t colours[4], float left, float top, float width,
                              float height, float x, float y, float xscale, float yscale, float angle, float alpha)
{
    memcpy(call->colours, colours, sizeof call->colours);
    call->left = left;
    call->top = top;
    call->width = width;
    call->height = height;
    call->x = x;
    call->y = y;
    call->xscale = xscale;
    call->yscale = yscale;
    call->angle = angle;
    call->alpha = alpha;
}

void GR_TPageEntry_DrawGeneral(const TPageEntry* entry, const uint32_t colours[4], float left, float top,
                               float width, float height, float x, float y, float xscale, float yscale,
                               float angle, float alpha)
{
    GRCall* call = Record(GR_CALL_TPAGE_DRAW_GENERAL);
    call->entry = entry;
    RecordDrawGeneral(call, colours, left, top, width, height, x, y, xscale, yscale, angle, alpha);
}

void GR_Texture_DrawGeneral(int texture, const uint32_t colours[4], float left, float top, float width,
                            float height, float x, float y, float xscale, float yscale, float angle, float alpha)
{
    GRCall* call = Record(GR_CALL_TEXTURE_DRAW_GENERAL);
    call->texture = texture;
    RecordDrawGeneral(call, colours, left, top, width, height, x, y, xscale, yscale, angle, alpha);
}

int GR_Recorder_Count() { return g_callCount; }

const GRCall* GR_Recorder_Get(int index) { return index >= 0 && index < g_callCount ? &g_calls[index] : nullptr; }

const GRVertex* GR_Recorder_Vertex(int index)
{
    return index >= 0 && index < g_recordedCount ? &g_recordedVertices[index] : nullptr;
}

void GR_Recorder_Clear()
{
    MEMORY_FREE(g_calls);
    MEMORY_FREE(g_recordedVertices);
    MEMORY_FREE(g_pending);
    g_calls = nullptr;
    g_recordedVertices = g_pending = nullptr;
    g_callCount = g_recordedCount = g_pendingCount = 0;
    g_pendingKind = g_pendingTexture = -1;
    g_pendingSize = 0;
    GR_FrameCount = 0;
    g_CornerIdEnabled = false;
    g_depth = 0;
}

void GR_Texture_FreeAll()
{
    for (int i = 0; i < g_textureCount; i++) MEMORY_FREE(g_textures[i].pixels);
    MEMORY_FREE(g_textures);
    g_textures = nullptr;
    g_textureCount = 0;
}
