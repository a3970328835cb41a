// Drawing one line of UTF-16 text (units up to a zero) with one font (its
// width is Font_TextWidth's, gfx/Font_Class.h): the pen starts at (x, y) and moves right, or along a rotated
// baseline, by each glyph's shift. Texture fonts add two triangles per glyph
// to the vertex batch (or draw a part of their page entry or texture with
// corner colours); sprite fonts draw their sprite's frames (draw/Sprite_Draw.h)
// and never draw a space. A character the font lacks (with no U+25AF glyph)
// draws nothing and does not move the pen. Colours are 24-bit words, red in
// the low byte; alpha 0..1. Game thread only.
#pragma once

#include <cstdint>

struct CFontLC;

void Font_DrawText(CFontLC* font, const uint16_t* text, uint32_t colour, float x, float y, float alpha);
// The given scales replace the font's own; angle in degrees, anticlockwise.
void Font_DrawTextTransformed(CFontLC* font, const uint16_t* text, uint32_t colour, float x, float y, float xscale,
                              float yscale, float angle, float alpha);
// colours: the line's top-left, top-right, bottom-right and bottom-left,
// spread horizontally over the line's width.
void Font_DrawTextColour(CFontLC* font, const uint16_t* text, const uint32_t colours[4], float x, float y,
                         float alpha);
void Font_DrawTextTransformedColour(CFontLC* font, const uint16_t* text, const uint32_t colours[4], float x, float y,
                                    float xscale, float yscale, float angle, float alpha);
