// Stand-in culling state and the quad call recorder: see the header.
#include "gfx/Graphics.h"

#include <cstring>
#include <initializer_list>

#include "core/MemoryManager.h"
#include "gfx/Graphics_3D.h"
#include "gfx/PixelReadBack.h"
#include "gfx/Shader.h"
#include "gfx/TexturesM.h"
#include "gfx/VertexBatch.h"
#include "gfx/VertexFormat.h"

int GR_FrameCount;
bool g_CornerIdEnabled;

IBitmap* Surface_ToBitmap(int surface, int x, int y, int width, int height)
{
    return GR_BitmapFromSurface(GR_Texture_Get(surface), x, y, width, height);
}

bool GR_CullingOff;

// The draw record.

static GRDrawCall* g_calls;
static int g_callCount;

int GR_DrawCallCount() { return g_callCount; }

const GRDrawCall* GR_GetDrawCall(int index) { return index >= 0 && index < g_callCount ? &g_calls[index] : nullptr; }

void GR_ClearDrawCalls()
{
    MEMORY_FREE(g_calls);
    g_calls = nullptr;
    g_callCount = 0;
    VertexBatch_Reset();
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

void GR_Reset()
{
    GR_Texture_FreeAll();
    TexturesM_Reset();
    GR_ClearDrawCalls();
    Shader_FreeAll();
    VertexFormat_FreeAll();
    GR_FrameCount = 0;
    g_CornerIdEnabled = false;
    GR_CullingOff = false;
    Graphics3D_Reset();
}
