// Background drawing: see the header.
#include "draw/Background_Draw.h"

#include "data/Background.h"
#include "gfx/Graphics_TextureDraw.h"

// Draws a background by one of two routes, chosen anew in each call: a record with a page entry
// goes to the page-entry drawer, and its texture is read only when that entry is null. Both routes
// take the same scales, colours and alpha, so a change to one branch normally needs the same
// change in the other. Angles arrive in degrees and are turned into radians here before they reach
// the graphics core.
static const float DEGREES_TO_RADIANS = 3.1415927f / 180.0f;

void Background_Draw(const CBackground* record, float x, float y)
{
    if (record->pageEntry) GR_TPageEntry_Draw(record->pageEntry, x, y);
    else GR_Texture_Draw(record->texture, x, y);
}

void Background_DrawExt(const CBackground* record, uint32_t colour, float x, float y, float xscale, float yscale,
                        float angle, float alpha)
{
    // Converted once for both branches; 90 degrees becomes about 1.5708.
    float radians = angle * DEGREES_TO_RADIANS;
    if (record->pageEntry) {
        GR_TPageEntry_DrawExt(record->pageEntry, colour, 0.0f, 0.0f, x, y, xscale, yscale, radians, alpha);
    } else {
        GR_Texture_DrawExt(record->texture, colour, 0.0f, 0.0f, x, y, xscale, yscale, radians, alpha);
    }
}

void Background_DrawStretched(const CBackground* record, uint32_t colour, float x, float y, float width,
                              float height, float alpha)
{
    // The record's size is a divisor below, so a zero width or height has to stop here.
    if (width <= 0.0f || height <= 0.0f || record->width < 1 || record->height < 1) return;
    // The scale is wanted size over stored size: a 200-wide record drawn 50 wide gets xscale 0.25.
    float xscale = width / (float)record->width, yscale = height / (float)record->height;
    if (record->pageEntry) {
        GR_TPageEntry_DrawExt(record->pageEntry, colour, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, alpha);
    } else {
        GR_Texture_DrawExt(record->texture, colour, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, alpha);
    }
}

void Background_DrawPart(const CBackground* record, uint32_t colour, float left, float top, float width,
                         float height, float x, float y, float xscale, float yscale, float alpha)
{
    if (record->pageEntry) {
        // The 0.0f before alpha is the rotation; a turned part has to go through
        // Background_DrawGeneral.
        GR_TPageEntry_DrawPart(record->pageEntry, colour, left, top, width, height, x, y, xscale, yscale, 0.0f,
                               alpha);
    } else {
        GR_Texture_DrawPart(record->texture, colour, left, top, width, height, x, y, xscale, yscale, 0.0f, alpha);
    }
}

void Background_DrawGeneral(const CBackground* record, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                            uint32_t colour4, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, float alpha)
{
    float radians = angle * DEGREES_TO_RADIANS;
    if (record->pageEntry) {
        GR_TPageEntry_DrawGeneral(record->pageEntry, colour1, colour2, colour3, colour4, left, top, width, height, x,
                                  y, xscale, yscale, radians, alpha);
    } else {
        GR_Texture_DrawGeneral(record->texture, colour1, colour2, colour3, colour4, left, top, width, height, x, y,
                               xscale, yscale, radians, alpha);
    }
}

void Background_DrawTiled(const CBackground* record, bool htiled, bool vtiled, uint32_t colour, float x, float y,
                          float xscale, float yscale, float areaLeft, float areaTop, float areaWidth,
                          float areaHeight, float alpha)
{
    if (record->pageEntry) {
        // The area arguments are not passed on this route, so changing them has no effect for a
        // record with a page entry.
        GR_TPageEntry_DrawTiled(record->pageEntry, htiled, vtiled, colour, 0.0f, 0.0f, x, y, xscale, yscale, alpha);
    } else {
        GR_Texture_DrawTiled(record->texture, htiled, vtiled, colour, 0.0f, 0.0f, x, y, xscale, yscale, areaLeft,
                             areaTop, areaWidth, areaHeight, alpha);
    }
}
