// Drawing text: see the header.
#include "draw/Graphics_TextDraw.h"

#include <cmath>

#include "draw/Font_Draw.h"
#include "gfx/Font_Class.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Text.h"
#include "gpu/DebugTiming.h"

// Whole-number layout of the level forms: colours null draws in the draw
// colour, else with the four corner colours.
static void DrawLevel(const char* text, int separation, int maxWidth, float x, float y, const uint32_t* colours,
                      float alpha)
{
    TextOperation op(text, separation, maxWidth);
    int halign = GR_Text_GetHAlign(), valign = GR_Text_GetVAlign();
    int n = op.lines.count;
    // Bottom alignment lifts the first line by the height of the whole block, counted in line
    // steps.
    if (valign == 2) y -= (float)(op.step * n);
    // Middle alignment halves in whole numbers, so the text stays on its pixel grid: 3 lines of
    // step 15 give 45 / 2 = 22, not 22.5.
    if (valign == 1) y -= (float)(op.step * n / 2);
    // y advances in the loop header, so an empty line skipped by continue still takes up its
    // height.
    for (int i = 0; i < n; i++, y += (float)op.step) {
        const uint16_t* line = op.Line(i);
        if (line[0] == 0) continue;
        int width = Font_TextWidth(op.font, line);
        int offset = halign == 1 ? -(width / 2) : halign == 2 ? -width : 0;
        if (colours) {
            Font_DrawTextColour(op.font, line, colours, x + (float)offset, y, alpha);
        } else {
            // The alpha parameter counts only together with colours; without them both colour and
            // alpha come from the draw state.
            Font_DrawText(op.font, line, GR_GetColour(), x + (float)offset, y, GR_GetAlpha());
        }
    }
}

// The layout of DrawLevel for scaled and rotated text. The line step and the alignment offset are
// both turned by the angle, and the arithmetic stays in floats.
static void DrawTurned(const char* text, int separation, int maxWidth, float x, float y, float xscale, float yscale,
                       float angle, const uint32_t* colours, float alpha)
{
    TextOperation op(text, separation, maxWidth);
    int halign = GR_Text_GetHAlign(), valign = GR_Text_GetVAlign();
    int n = op.lines.count;
    float radians = angle * 3.1415927f / 180.0f;
    float sa = sinf(radians), ca = cosf(radians);
    // The step from one line to the next, at right angles to the writing direction. At angle 0 it
    // is (0, yscale * step), straight down; at 90 it is (yscale * step, about 0), so the lines
    // follow each other to the right.
    float dx = sa * yscale * (float)op.step, dy = ca * yscale * (float)op.step;
    if (valign == 2) {
        x -= dx * (float)n;
        y -= dy * (float)n;
    } else if (valign == 1) {
        // Half the block is not rounded here: 3 lines of step 15 at scale 1 and angle 0 move up by
        // 22.5.
        x -= dx * (float)n * 0.5f;
        y -= dy * (float)n * 0.5f;
    }
    // The whole step is added in the loop header so that skipped empty lines keep their place.
    for (int i = 0; i < n; i++, x += dx, y += dy) {
        const uint16_t* line = op.Line(i);
        if (line[0] == 0) continue;
        float width = (float)Font_TextWidth(op.font, line);
        float u = halign == 1 ? -width * xscale * 0.5f : halign == 2 ? -width * xscale : 0.0f;
        if (colours) {
            Font_DrawTextTransformedColour(op.font, line, colours, x + ca * u, y - sa * u, xscale, yscale, angle,
                                           alpha);
        } else {
            Font_DrawTextTransformed(op.font, line, GR_GetColour(), x + ca * u, y - sa * u, xscale, yscale, angle,
                                     GR_GetAlpha());
        }
    }
}

// The timing bar of plain and transformed text.
static const uint32_t TEXT_MARKER_COLOUR = 0xFFFFFF00u;

void GR_Text_Draw(const char* text, int separation, int maxWidth, float x, float y)
{
    DebugTiming_Begin(TEXT_MARKER_COLOUR, "Text");
    // With null colours the alpha of 0 is not used. The draw has to stay between the Begin and End
    // calls to be timed.
    DrawLevel(text, separation, maxWidth, x, y, nullptr, 0);
    DebugTiming_End();
}

void GR_Text_DrawTransformed(const char* text, int separation, int maxWidth, float x, float y, float xscale,
                             float yscale, float angle)
{
    DebugTiming_Begin(TEXT_MARKER_COLOUR, "Text");
    DrawTurned(text, separation, maxWidth, x, y, xscale, yscale, angle, nullptr, 0);
    DebugTiming_End();
}

void GR_Text_DrawColour(const char* text, int separation, int maxWidth, uint32_t colour1, uint32_t colour2,
                        uint32_t colour3, uint32_t colour4, float x, float y, float alpha)
{
    // The four colours are gathered into an array because a non-null pointer is what selects the
    // coloured drawing in DrawLevel.
    const uint32_t colours[4] = {colour1, colour2, colour3, colour4};
    DrawLevel(text, separation, maxWidth, x, y, colours, alpha);
}

void GR_Text_DrawTransformedColour(const char* text, int separation, int maxWidth, uint32_t colour1,
                                   uint32_t colour2, uint32_t colour3, uint32_t colour4, float x, float y,
                                   float xscale, float yscale, float angle, float alpha)
{
    const uint32_t colours[4] = {colour1, colour2, colour3, colour4};
    DrawTurned(text, separation, maxWidth, x, y, xscale, yscale, angle, colours, alpha);
}
