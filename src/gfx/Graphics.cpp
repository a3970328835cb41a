// Stand-in graphics hooks, texture table, vertex batch and call recorder.
#include "gfx/Graphics.h"

#include <cstring>
#include <initializer_list>

#include "core/MemoryManager.h"
#include "data/ResourceNames.h"
#include "gfx/CBitmap32.h"
#include "gfx/PNG.h"
#include "gfx/TBitmap.h"

int Shader_Find(const char* name) { return ResourceNames_FindFirst(RESOURCE_SHADER, name); }

struct TextureRecord {
    bool used;
    const uint8_t* data;
    uint32_t bound;
    int flags;
    int width, height;
    uint32_t* pixels;  // owned pixel copy of textures made in memory
    bool preloaded;
    int flushes;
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
    *record = TextureRecord{true, data, bound, flags, -1, -1, nullptr, false, 0};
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
    g_textures[id] = TextureRecord{true, nullptr, 0, 0, width, height, nullptr, false, 0};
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

int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap)
{
    if (bitmap == nullptr || !bitmap->valid) return -1;
    int id = GR_Texture_Create(bitmap->width, bitmap->height, false, false, GR_TEXTURE_FORMAT_32BIT);
    if (id >= 0) memcpy(g_textures[id].pixels, bitmap->data.pixels, (size_t)bitmap->data.length);
    return id;
}

// Copies the rectangle of a width x height block of pixels into a new block;
// null when it is not wholly inside.
static uint8_t* CopyRect(const uint32_t* pixels, int width, int height, int x, int y, int w, int h)
{
    if (pixels == nullptr || w < 1 || h < 1 || x < 0 || y < 0 || x > width - w || y > height - h) return nullptr;
    auto* out = (uint32_t*)MEMORY_ALLOC(sizeof(uint32_t) * (size_t)w * (size_t)h);
    for (int row = 0; row < h; row++) {
        memcpy(out + (size_t)row * w, pixels + (size_t)(y + row) * width + x, sizeof(uint32_t) * (size_t)w);
    }
    return (uint8_t*)out;
}

uint8_t* GR_ReadTexturePixels(int id, int x, int y, int width, int height)
{
    if (!GR_Texture_Exists(id)) return nullptr;
    const TextureRecord& record = g_textures[id];
    if (record.pixels) return CopyRect(record.pixels, record.width, record.height, x, y, width, height);
    if (record.data == nullptr) return nullptr;
    int w, h;
    uint8_t* decoded = PNG_Decode(record.data, record.bound > 0x7FFFFFFF ? 0x7FFFFFFF : (int)record.bound, &w, &h,
                                  false);
    uint8_t* out = CopyRect((const uint32_t*)decoded, w, h, x, y, width, height);
    PNG_FreeDecoded();
    return out;
}

void FlushTexture(int id)
{
    if (GR_Texture_Exists(id)) g_textures[id].flushes++;
}

int GR_Texture_FlushCount(int id) { return GR_Texture_Exists(id) ? g_textures[id].flushes : 0; }

static const int DEFAULT_MAX_TEXTURE_SIZE = 4096;
static int g_maxTextureSize = DEFAULT_MAX_TEXTURE_SIZE;

int GR_GetMaxTextureSize() { return g_maxTextureSize; }

void GR_SetMaxTextureSizeStandIn(int size) { g_maxTextureSize = size; }

static uint32_t* g_backBuffer;
static int g_backWidth, g_backHeight;

void GR_SetBackBufferStandIn(const uint32_t* pixels, int width, int height)
{
    MEMORY_FREE(g_backBuffer);
    g_backBuffer = nullptr;
    g_backWidth = g_backHeight = 0;
    if (pixels == nullptr || width < 1 || height < 1) return;
    g_backBuffer = (uint32_t*)MEMORY_ALLOC(sizeof(uint32_t) * (size_t)width * (size_t)height);
    memcpy(g_backBuffer, pixels, sizeof(uint32_t) * (size_t)width * (size_t)height);
    g_backWidth = width;
    g_backHeight = height;
}

// A new 32-bit image of the rectangle clipped to the pixels; null when
// nothing is left.
static IBitmap* ClippedImage(const uint32_t* pixels, int width, int height, int x, int y, int w, int h)
{
    if (pixels == nullptr) return nullptr;
    int left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
    int64_t right = (int64_t)x + w, bottom = (int64_t)y + h;
    if (right > width) right = width;
    if (bottom > height) bottom = height;
    if (right <= left || bottom <= top) return nullptr;
    int cw = (int)right - left, ch = (int)bottom - top;
    TBitmap* image = TBitmap_Create();
    image->SetPixelFormat(BITMAP_FORMAT_32);
    image->SetWidth(cw);
    image->SetHeight(ch);
    int pitch = 0;
    uint8_t* rows = image->Lock(0, nullptr, &pitch);
    for (int row = 0; rows && row < ch; row++) {
        memcpy(rows + (size_t)row * pitch, pixels + (size_t)(top + row) * width + left, (size_t)cw * 4);
    }
    image->Unlock();
    return image;
}

IBitmap* GR_CaptureScreenRect(int x, int y, int width, int height)
{
    return ClippedImage(g_backBuffer, g_backWidth, g_backHeight, x, y, width, height);
}

IBitmap* Surface_ToBitmap(int surface, int x, int y, int width, int height)
{
    if (!GR_Texture_Exists(surface)) return nullptr;
    const TextureRecord& record = g_textures[surface];
    return ClippedImage(record.pixels, record.width, record.height, x, y, width, height);
}

void GR_Texture_Preload(int id)
{
    if (GR_Texture_Exists(id)) g_textures[id].preloaded = true;
}

bool GR_Texture_IsPreloaded(int id) { return GR_Texture_Exists(id) && g_textures[id].preloaded; }

// Culling state and the camera.

bool GR_CullingOff;
bool GR_3DMode;
struct CCamera {
    bool is2D;
};

static CCamera g_camera;
static bool g_cameraActive;

CCamera* Camera_GetActive() { return g_cameraActive ? &g_camera : nullptr; }

bool Camera_Is2D(const CCamera* camera) { return camera && camera->is2D; }

void Camera_SetActiveStandIn(bool active, bool is2D)
{
    g_cameraActive = active;
    g_camera.is2D = is2D;
}

void GR_3D_SetDepth(float depth) { g_depth = depth; }
float GR_3D_GetDepth() { return g_depth; }

// The draw record and the pending batch.

static GRDrawCall* g_calls;
static int g_callCount;
static GRVertex* g_batchVertices;
static int g_batchVertexCount;
static GRVertex* g_pending;
static int g_pendingCount;
static int g_pendingKind = -1;
static int g_pendingTexture = -1;
static int g_pendingSize;
static const int BATCH_LIMIT = 16381;

int GR_DrawCallCount() { return g_callCount; }

const GRDrawCall* GR_GetDrawCall(int index) { return index >= 0 && index < g_callCount ? &g_calls[index] : nullptr; }

const GRVertex* GR_GetBatchVertex(int index)
{
    return index >= 0 && index < g_batchVertexCount ? &g_batchVertices[index] : nullptr;
}

void GR_ClearDrawCalls()
{
    MEMORY_FREE(g_calls);
    MEMORY_FREE(g_batchVertices);
    MEMORY_FREE(g_pending);
    g_calls = nullptr;
    g_batchVertices = g_pending = nullptr;
    g_callCount = g_batchVertexCount = g_pendingCount = 0;
    g_pendingKind = g_pendingTexture = -1;
    g_pendingSize = 0;
}

static GRDrawCall* Append(GRDrawKind kind, const TPageEntry* entry, int texture, std::initializer_list<float> args)
{
    g_calls = (GRDrawCall*)MEMORY_REALLOC(g_calls, sizeof(GRDrawCall) * (size_t)(g_callCount + 1));
    GRDrawCall* call = &g_calls[g_callCount++];
    *call = GRDrawCall{};
    call->kind = kind;
    call->entry = entry;
    call->texture = entry ? -1 : texture;
    for (float arg : args) call->args[call->argCount++] = arg;
    return call;
}

// Records a call of the entry (or, with none, the texture); false when
// neither names an image.
static bool Record(GRDrawKind kind, const TPageEntry* entry, int texture, const uint32_t* colours, int colourCount,
                   std::initializer_list<float> args)
{
    if (entry == nullptr && !GR_Texture_Exists(texture)) return false;
    GRDrawCall* call = Append(kind, entry, texture, args);
    for (int i = 0; i < colourCount; i++) call->colours[i] = colours[i];
    return true;
}

void GR_Texture_UpdateSubImage(int id, int x, int y, int width, int height)
{
    Record(GR_DRAW_TEXTURE_UPDATE, nullptr, id, nullptr, 0, {(float)x, (float)y, (float)width, (float)height});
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
    Append(GR_DRAW_BATCH, nullptr, g_pendingTexture,
           {(float)g_pendingKind, (float)g_batchVertexCount, (float)g_pendingCount});
    g_batchVertices = (GRVertex*)MEMORY_REALLOC(g_batchVertices,
                                                sizeof(GRVertex) * (size_t)(g_batchVertexCount + g_pendingCount));
    memcpy(g_batchVertices + g_batchVertexCount, g_pending, sizeof(GRVertex) * (size_t)g_pendingCount);
    g_batchVertexCount += g_pendingCount;
    g_pendingCount = 0;
}

bool GR_Texture_DrawGeneral(int texture, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                            float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, float alpha)
{
    const uint32_t colours[4] = {colour1, colour2, colour3, colour4};
    return Record(GR_DRAW_GENERAL, nullptr, texture, colours, 4,
                  {left, top, width, height, x, y, xscale, yscale, angle, alpha});
}

bool GR_TPageEntry_DrawGeneral(const TPageEntry* entry, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                               uint32_t colour4, float left, float top, float width, float height, float x, float y,
                               float xscale, float yscale, float angle, float alpha)
{
    const uint32_t colours[4] = {colour1, colour2, colour3, colour4};
    return entry && Record(GR_DRAW_GENERAL, entry, -1, colours, 4,
                           {left, top, width, height, x, y, xscale, yscale, angle, alpha});
}

bool GR_Texture_Draw(int texture, float x, float y) { return Record(GR_DRAW_PLAIN, nullptr, texture, nullptr, 0, {x, y}); }

bool GR_TPageEntry_Draw(const TPageEntry* entry, float x, float y)
{
    return entry && Record(GR_DRAW_PLAIN, entry, -1, nullptr, 0, {x, y});
}

bool GR_Texture_DrawExt(int texture, uint32_t colour, float xorigin, float yorigin, float x, float y, float xscale,
                        float yscale, float angle, float alpha)
{
    return Record(GR_DRAW_EXT, nullptr, texture, &colour, 1, {xorigin, yorigin, x, y, xscale, yscale, angle, alpha});
}

bool GR_TPageEntry_DrawExt(const TPageEntry* entry, uint32_t colour, float xorigin, float yorigin, float x, float y,
                           float xscale, float yscale, float angle, float alpha)
{
    return entry && Record(GR_DRAW_EXT, entry, -1, &colour, 1, {xorigin, yorigin, x, y, xscale, yscale, angle, alpha});
}

bool GR_Texture_DrawPart(int texture, uint32_t colour, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float angle, float alpha)
{
    return Record(GR_DRAW_PART, nullptr, texture, &colour, 1,
                  {left, top, width, height, x, y, xscale, yscale, angle, alpha});
}

bool GR_TPageEntry_DrawPart(const TPageEntry* entry, uint32_t colour, float left, float top, float width,
                            float height, float x, float y, float xscale, float yscale, float angle, float alpha)
{
    return entry && Record(GR_DRAW_PART, entry, -1, &colour, 1,
                           {left, top, width, height, x, y, xscale, yscale, angle, alpha});
}

// The tiling flags go on the call just recorded.
static bool Tiled(bool recorded, bool htiled, bool vtiled)
{
    if (recorded) {
        g_calls[g_callCount - 1].htiled = htiled;
        g_calls[g_callCount - 1].vtiled = vtiled;
    }
    return recorded;
}

bool GR_Texture_DrawTiled(int texture, bool htiled, bool vtiled, uint32_t colour, float xorigin, float yorigin,
                          float x, float y, float xscale, float yscale, float areaLeft, float areaTop,
                          float areaWidth, float areaHeight, float alpha)
{
    return Tiled(Record(GR_DRAW_TILED, nullptr, texture, &colour, 1,
                        {xorigin, yorigin, x, y, xscale, yscale, areaLeft, areaTop, areaWidth, areaHeight, alpha}),
                 htiled, vtiled);
}

bool GR_TPageEntry_DrawTiled(const TPageEntry* entry, bool htiled, bool vtiled, uint32_t colour, float xorigin,
                             float yorigin, float x, float y, float xscale, float yscale, float areaLeft,
                             float areaTop, float areaWidth, float areaHeight, float alpha)
{
    return entry && Tiled(Record(GR_DRAW_TILED, entry, -1, &colour, 1,
                                 {xorigin, yorigin, x, y, xscale, yscale, areaLeft, areaTop, areaWidth, areaHeight,
                                  alpha}),
                          htiled, vtiled);
}

bool GR_TPageEntry_DrawPos(const TPageEntry* entry, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
                           float y3, float x4, float y4, float alpha)
{
    return entry && Record(GR_DRAW_POS, entry, -1, &colour, 1, {x1, y1, x2, y2, x3, y3, x4, y4, alpha});
}

void GR_Texture_FreeAll()
{
    for (int i = 0; i < g_textureCount; i++) MEMORY_FREE(g_textures[i].pixels);
    MEMORY_FREE(g_textures);
    g_textures = nullptr;
    g_textureCount = 0;
}

void GR_Reset()
{
    GR_Texture_FreeAll();
    GR_ClearDrawCalls();
    GR_SetBackBufferStandIn(nullptr, 0, 0);
    g_maxTextureSize = DEFAULT_MAX_TEXTURE_SIZE;
    GR_FrameCount = 0;
    g_CornerIdEnabled = false;
    g_depth = 0.0f;
    GR_CullingOff = GR_3DMode = false;
    Camera_SetActiveStandIn(false, false);
}
