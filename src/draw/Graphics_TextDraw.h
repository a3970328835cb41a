// Drawing text with the text state of gfx/Graphics_Text.h: the text split
// into lines, each placed by the alignments and drawn by the font's line
// drawers (draw/Font_Draw.h), plainly, transformed or with four corner
// colours. A separation below 0 is the font's line height, a max width below
// 0 no wrapping. Colours are 24-bit script colours, alpha 0..1, angles
// degrees. Main thread only.
#pragma once

#include <cstdint>

void GR_Text_Draw(const char* text, int separation, int maxWidth, float x, float y);
void GR_Text_DrawTransformed(const char* text, int separation, int maxWidth, float x, float y, float xscale,
                             float yscale, float angle);
void GR_Text_DrawColour(const char* text, int separation, int maxWidth, uint32_t colour1, uint32_t colour2,
                        uint32_t colour3, uint32_t colour4, float x, float y, float alpha);
void GR_Text_DrawTransformedColour(const char* text, int separation, int maxWidth, uint32_t colour1,
                                   uint32_t colour2, uint32_t colour3, uint32_t colour4, float x, float y,
                                   float xscale, float yscale, float angle, float alpha);
