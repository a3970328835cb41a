// Background drawing: each call hands the record's page entry to the
// graphics core's page-entry drawer, or (without one) its texture to the
// texture drawer of the same kind. Colours are 0xBBGGRR, alpha 0..1, angles
// in degrees. Game thread only.
#pragma once

#include <cstdint>

struct CBackground;

void Background_Draw(const CBackground* record, float x, float y);
void Background_DrawExt(const CBackground* record, uint32_t colour, float x, float y, float xscale, float yscale,
                        float angle, float alpha);
// Nothing for a size not above 0 or a record narrower or lower than 1.
void Background_DrawStretched(const CBackground* record, uint32_t colour, float x, float y, float width,
                              float height, float alpha);
void Background_DrawPart(const CBackground* record, uint32_t colour, float left, float top, float width,
                         float height, float x, float y, float xscale, float yscale, float alpha);
void Background_DrawGeneral(const CBackground* record, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                            uint32_t colour4, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, float alpha);
// Covers the area (left, top, width, height) with copies of the picture
// placed from (x, y); a picture on a texture page covers the view bounds.
void Background_DrawTiled(const CBackground* record, bool htiled, bool vtiled, uint32_t colour, float x, float y,
                          float xscale, float yscale, float areaLeft, float areaTop, float areaWidth,
                          float areaHeight, float alpha);
