// Stand-in until textured-quad drawing lands: the culling flags of drawing and
// the textured-quad calls. The quad calls are recorded in order so tests can
// read them back; nothing is drawn.
#pragma once

#include <cstdint>

#include "gfx/Graphics_Texture.h"

struct TPageEntry;

// Everything back to its start-up state: no textures, no recorded draws, an
// empty batch, no shaders or vertex formats, no surfaces, culling on, 2D, an
// empty view, depth 0.
void GR_Reset();

class IBitmap;
// Surfaces are render-target textures here: a new 32-bit image of the
// rectangle read from the texture's framebuffer; null when it is missing or
// not wholly inside.
IBitmap* Surface_ToBitmap(int surface, int x, int y, int width, int height);

// The culling-off flag.
extern bool GR_CullingOff;

// Incremented once per frame at the end of the frame; read as a time stamp.
extern int GR_FrameCount;
// shader_enable_corner_id: 2D quads mark their corners in the low bits of the
// vertex colours (top-right bit 0, bottom-right bit 16, bottom-left both).
extern bool g_CornerIdEnabled;

enum GRDrawKind {
    GR_DRAW_GENERAL,         // left, top, width, height, x, y, xscale, yscale, angle (radians), alpha
    GR_DRAW_PLAIN,           // x, y
    GR_DRAW_EXT,             // x origin, y origin, x, y, xscale, yscale, angle (radians), alpha
    GR_DRAW_PART,            // left, top, width, height, x, y, xscale, yscale, angle, alpha
    GR_DRAW_TILED,           // x origin, y origin, x, y, xscale, yscale, area left, top, width, height, alpha
    GR_DRAW_POS,             // x1, y1, x2, y2, x3, y3, x4, y4 (top-left, then clockwise), alpha
};

// One recorded call: of a page entry's or a texture's (entry null).
struct GRDrawCall {
    GRDrawKind kind;
    const TPageEntry* entry;
    int texture;
    uint32_t colours[4];  // the four corners of a general draw, else the colour first
    bool htiled, vtiled;
    int argCount;
    float args[12];
};

int GR_DrawCallCount();
const GRDrawCall* GR_GetDrawCall(int index);
// Forgets the recorded calls and empties the vertex batch.
void GR_ClearDrawCalls();

// Draw part (left, top, width, height) of a texture or a page entry with the
// corner colours (top-left, top-right, bottom-right, bottom-left) at (x, y),
// scaled and rotated (radians); false for a null entry or a texture id that
// names no texture (nothing is recorded then).
bool GR_Texture_DrawGeneral(int texture, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                            float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, float alpha);
bool GR_TPageEntry_DrawGeneral(const TPageEntry* entry, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                               uint32_t colour4, float left, float top, float width, float height, float x, float y,
                               float xscale, float yscale, float angle, float alpha);

// The other image drawers, with the same answer and record. Angles are in
// radians.
bool GR_Texture_Draw(int texture, float x, float y);
bool GR_TPageEntry_Draw(const TPageEntry* entry, float x, float y);
bool GR_Texture_DrawExt(int texture, uint32_t colour, float xorigin, float yorigin, float x, float y, float xscale,
                        float yscale, float angle, float alpha);
bool GR_TPageEntry_DrawExt(const TPageEntry* entry, uint32_t colour, float xorigin, float yorigin, float x, float y,
                           float xscale, float yscale, float angle, float alpha);
bool GR_Texture_DrawPart(int texture, uint32_t colour, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float angle, float alpha);
bool GR_TPageEntry_DrawPart(const TPageEntry* entry, uint32_t colour, float left, float top, float width,
                            float height, float x, float y, float xscale, float yscale, float angle, float alpha);
bool GR_Texture_DrawTiled(int texture, bool htiled, bool vtiled, uint32_t colour, float xorigin, float yorigin,
                          float x, float y, float xscale, float yscale, float areaLeft, float areaTop,
                          float areaWidth, float areaHeight, float alpha);
bool GR_TPageEntry_DrawTiled(const TPageEntry* entry, bool htiled, bool vtiled, uint32_t colour, float xorigin,
                             float yorigin, float x, float y, float xscale, float yscale, float areaLeft,
                             float areaTop, float areaWidth, float areaHeight, float alpha);
bool GR_TPageEntry_DrawPos(const TPageEntry* entry, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
                           float y3, float x4, float y4, float alpha);
