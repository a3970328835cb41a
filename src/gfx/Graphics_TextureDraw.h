// Textured quads into the vertex batch: the GR_Texture writers draw a
// texture-table entry (an image filling the top-left corner of its texture),
// the GR_TPageEntry writers a texture-page entry (a rectangle of a page whose
// image may have been trimmed of transparent borders). Every vertex is a
// VertexPosColourUV at the current 2D depth; one quad is one allocation of
// six vertices, so quads of one texture merge into one draw. Angles are in
// radians; a positive angle turns the image counter-clockwise on the y-down
// screen. Each writer returns true when it drew or had nothing left to draw
// after clipping, false for a missing texture or entry. Degenerate sizes are
// repaired in the entry itself (an empty table entry becomes 8 x 8, a page
// entry's empty target size 1). Main thread only.
#pragma once

#include <cstdint>

struct TPageEntry;
struct GLTexture;

// Corner-id mode: the writers that mark corners put each vertex's slot
// number into red bit 0 and blue bit 0 of its colour (slots 1 and 6: 0,
// slot 2: 1, slots 3 and 4: 2, slot 5: 3). Held by g_GfxTextureDraw.
struct TextureDrawState {
    bool cornerIdEnabled = false;
    bool operator==(const TextureDrawState&) const = default;
};
extern TextureDrawState g_GfxTextureDraw;  // this module's part of the gfx state, reset by Gfx_ResetState
// The textured drawing's switches.
TextureDrawState& TextureDraw_State();

// The colour word of a script colour and an alpha of 0..1: truncated toward
// zero, or rounded, and clamped to 0..255.
uint32_t GR_PackColour(uint32_t colour, float alpha);
uint32_t GR_PackColourRounded(uint32_t colour, float alpha);

bool GR_Texture_Draw(int texture, float x, float y);
bool GR_Texture_DrawExt(int texture, uint32_t colour, float xorigin, float yorigin, float x, float y, float xscale,
                        float yscale, float angle, float alpha);
bool GR_Texture_DrawPart(int texture, uint32_t colour, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float angle, float alpha);
// Corner colours top-left, top-right, bottom-right, bottom-left.
bool GR_Texture_DrawGeneral(int texture, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                            float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, float alpha);
// Tiles of whole-pixel width over the area, each a four-vertex fan.
bool GR_Texture_DrawTiled(int texture, bool htiled, bool vtiled, uint32_t colour, float xorigin, float yorigin,
                          float x, float y, float xscale, float yscale, float areaLeft, float areaTop,
                          float areaWidth, float areaHeight, float alpha);

bool GR_TPageEntry_Draw(const TPageEntry* entry, float x, float y);
// Corners 1 to 4 show the image's top-left, top-right, bottom-right and
// bottom-left; the trimming offsets are not applied.
bool GR_TPageEntry_DrawPos(const TPageEntry* entry, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
                           float y3, float x4, float y4, float alpha);
bool GR_TPageEntry_DrawExt(const TPageEntry* entry, uint32_t colour, float xorigin, float yorigin, float x, float y,
                           float xscale, float yscale, float angle, float alpha);
// left, top, width, height are in the untrimmed image.
bool GR_TPageEntry_DrawPart(const TPageEntry* entry, uint32_t colour, float left, float top, float width,
                            float height, float x, float y, float xscale, float yscale, float angle, float alpha);
bool GR_TPageEntry_DrawGeneral(const TPageEntry* entry, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                               uint32_t colour4, float left, float top, float width, float height, float x, float y,
                               float xscale, float yscale, float angle, float alpha);
// Tiles across the view bounds; rows are written in as many batch
// allocations as they need (a row wider than a batch is split too).
bool GR_TPageEntry_DrawTiled(const TPageEntry* entry, bool htiled, bool vtiled, uint32_t colour, float xorigin,
                             float yorigin, float x, float y, float xscale, float yscale, float alpha);

// A quad of the texture object (null: the batch's default texture) with the
// corners p1 to p4 showing the texture's (uLeft, vTop), (uRight, vTop),
// (uRight, vBottom), (uLeft, vBottom); colours as given, alpha included.
bool GR_Texture_WriteQuad(GLTexture* texture, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                          float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float uLeft,
                          float vTop, float uRight, float vBottom);
