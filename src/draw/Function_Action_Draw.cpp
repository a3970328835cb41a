// The drawing actions: see the header.
#include "draw/Function_Action_Draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/Function_Value.h"
#include "core/MemoryManager.h"
#include "core/RValue_Convert.h"
#include "core/Support_Various.h"
#include "data/Background.h"
#include "data/GameOptions.h"
#include "data/Sprite.h"
#include "draw/Background_Draw.h"
#include "draw/Graphics_TextDraw.h"
#include "draw/Sprite_Draw.h"
#include "gfx/Function_Draw.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Text.h"
#include "gfx/Graphics_Window.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/Function_Action.h"
#include "world/Run_Globals.h"

// Carries out the drawing actions: each function reads its arguments by position, converts them
// and calls a graphics, text or window routine, and none of them writes to result. Positions pass
// through Action_RelativeX and Action_RelativeY, and the two-point shapes share CornersOf for
// this. Lives, score and health come from the Run_ globals, and room sizes from Current_Room,
// where a null room counts as size 0. The text actions work on a newly made string, which they
// release with MEMORY_FREE after its last use.
static const uint32_t WHITE = 0xFFFFFF;

void F_ActionDrawLifeImages(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = Action_RelativeX(self, TNGetFloat(args, 0)), y = Action_RelativeY(self, TNGetFloat(args, 1));
    CSprite* sprite = Sprite_Get(TNGetInt32(args, 2));
    // A missing sprite is passed over silently here, while F_ActionDrawSprite reports it.
    if (sprite == nullptr || Run_Lives < 1) return;
    // A huge lives value draws only the copies that overlap the room's
    // width, wherever x puts the first one.
    double first = 0, last = 1;
    // Copy i covers left + i * width up to the start of the next copy, so the range runs from the
    // first copy reaching past 0 to the last one starting before the room's right edge. With left
    // -100, width 32 and room width 320, first is floor(3.125) = 3 and last is ceil(13.125) = 14,
    // so copies 3 to 13 qualify. A sprite without width keeps the range 0 to 1, a single copy.
    if (sprite->width >= 1) {
        double left = (double)x - sprite->xOrigin, width = sprite->width;
        double roomWidth = Current_Room != nullptr ? (double)Current_Room->width : 0.0;
        first = std::max(0.0, std::floor(-left / width));
        last = std::ceil((roomWidth - left) / width);
    }
    // Written as a negation so that a NaN bound, which makes the comparison false, also ends here.
    if (!(first < last)) return;
    double end = std::min((double)Run_Lives, last);
    // Counts in double because a far negative x can push first beyond the integer range. The limit
    // is the smaller of the lives and the visible range, so 5 lives in the example above draw only
    // copies 3 and 4.
    for (double i = first; i < end; i++) {
        Sprite_Draw(sprite, 0, WHITE, x + (float)(i * sprite->width), y, 1, 1, 0, 1);
    }
}

void F_ActionDrawSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    float x = Action_RelativeX(self, TNGetFloat(args, 1)), y = Action_RelativeY(self, TNGetFloat(args, 2));
    int frame = TNGetInt32(args, 3);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        Error_Report("Trying to draw a non-existing sprite.", 0);
        return;
    }
    // A negative frame means the instance's current image. The range test comes before the cast
    // because converting a float outside the int range is undefined; NaN fails the test as well
    // and gives frame 0.
    if (frame < 0) frame = std::fabs(self->imageIndex) < 2147483647.0f ? (int)self->imageIndex : 0;
    Sprite_Draw(sprite, frame, WHITE, x, y, 1, 1, 0, 1);
}

// Tiled: over the running room's area, in both directions.
void F_ActionDrawBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    float x = Action_RelativeX(self, TNGetFloat(args, 1)), y = Action_RelativeY(self, TNGetFloat(args, 2));
    bool tiled = TNGetInt32(args, 3) > 0;
    // The record is fetched only once the index is known to exist, so both a bad index and a null
    // record end in the same report.
    const CBackground* record = Background_Exists(index) ? Background_Get(index) : nullptr;
    if (record == nullptr) {
        Error_Report("Trying to draw a non-existing background.", 0);
        return;
    }
    if (!tiled) {
        Background_DrawExt(record, WHITE, x, y, 1, 1, 0, 1);
        return;
    }
    // Without a room the tiled area is 0 by 0.
    float width = Current_Room != nullptr ? (float)Current_Room->width : 0;
    float height = Current_Room != nullptr ? (float)Current_Room->height : 0;
    Background_DrawTiled(record, true, true, WHITE, x, y, 1, 1, 0, 0, width, height, 1);
}


// ---- Shapes, colour and the platform ----

namespace {

// The corners or ends of a two-point shape, both under the relative rule.
struct Corners {
    float x1, y1, x2, y2;
};

// Uses up arguments 0 to 3, so the callers' own arguments start at index 4.
Corners CornersOf(const CInstance* self, RValue* args)
{
    float x1 = TNGetFloat(args, 0), y1 = TNGetFloat(args, 1), x2 = TNGetFloat(args, 2), y2 = TNGetFloat(args, 3);
    return {Action_RelativeX(self, x1), Action_RelativeY(self, y1), Action_RelativeX(self, x2),
            Action_RelativeY(self, y2)};
}

// The colours of the health display by index: 0 none, then black, gray,
// silver, white, maroon, green, olive, navy, purple, teal, red, lime,
// yellow, blue, fuchsia and aqua.
const uint32_t HEALTH_COLOURS[17] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                     0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                     0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

// Any index outside the table gives black instead of reading past its end.
uint32_t HealthColour(int index) { return index >= 0 && index <= 16 ? HEALTH_COLOURS[index] : 0; }

}  // namespace

void F_ActionDrawHealth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Corners c = CornersOf(self, args);
    int back = TNGetInt32(args, 4), bar = TNGetInt32(args, 5);
    uint32_t low = 0, mid = 0, high = 0;
    // Bar 0 runs from red through yellow to green and bar 1 from black through gray to white. Bars
    // 2 to 17 use one table colour for all three, shifted by one: 2 takes entry 1 (black) and 17
    // takes entry 16 (aqua). Other values keep the zeros set above, which is black.
    if (bar == 0) {
        low = 0x0000FF, mid = 0x00FFFF, high = 0x00FF00;
    } else if (bar == 1) {
        low = 0x000000, mid = 0x808080, high = 0xFFFFFF;
    } else if (bar >= 2 && bar <= 17) {
        low = mid = high = HEALTH_COLOURS[bar - 1];
    }
    // Table entries 0 and 1 are both black, so the back >= 1 flag is what tells no background from
    // a black one.
    GR_Draw_Healthbar(HealthColour(back), low, mid, high, 0, back >= 1, true, c.x1, c.y1, c.x2, c.y2,
                      (float)Run_Health);
}

void F_ActionDrawRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Corners c = CornersOf(self, args);
    // Only values above 0 set the flag, so -1 counts as off; the ellipse action goes by TNGetBool
    // instead.
    GR_Draw_Rectangle(TNGetInt32(args, 4) > 0, c.x1, c.y1, c.x2, c.y2);
}

void F_ActionDrawGradientHor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Corners c = CornersOf(self, args);
    uint32_t left = (uint32_t)TNGetInt32(args, 4), right = (uint32_t)TNGetInt32(args, 5);
    // The colours go round the corners from the top-left clockwise, so left, right, right, left
    // makes both vertical sides uniform.
    GR_Draw_RectangleColour(left, right, right, left, false, c.x1, c.y1, c.x2, c.y2);
}

void F_ActionDrawGradientVert(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Corners c = CornersOf(self, args);
    uint32_t top = (uint32_t)TNGetInt32(args, 4), bottom = (uint32_t)TNGetInt32(args, 5);
    // The same clockwise order: the two top corners come first, then the two bottom ones.
    GR_Draw_RectangleColour(top, top, bottom, bottom, false, c.x1, c.y1, c.x2, c.y2);
}

void F_ActionDrawEllipse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Corners c = CornersOf(self, args);
    GR_Draw_Ellipse(TNGetBool(args, 4), c.x1, c.y1, c.x2, c.y2);
}

void F_ActionDrawEllipseGradient(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Corners c = CornersOf(self, args);
    uint32_t centre = (uint32_t)TNGetInt32(args, 4), edge = (uint32_t)TNGetInt32(args, 5);
    GR_Draw_EllipseColour(centre, edge, false, c.x1, c.y1, c.x2, c.y2);
}

void F_ActionDrawLine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Corners c = CornersOf(self, args);
    GR_Draw_Line(c.x1, c.y1, c.x2, c.y2);
}

void F_ActionDrawArrow(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Corners c = CornersOf(self, args);
    GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, TNGetFloat(args, 4));
}

void F_ActionColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    GR_SetColour((uint32_t)TNGetInt32(args, 0));
}

void F_ActionSetCursor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Stored without a check that such a sprite exists.
    Run_CursorSprite = TNGetInt32(args, 0);
    bool show = TNGetInt32(args, 1) > 0;
    // The choice is kept in the options flags as well as applied to the window; change both
    // together so that they do not disagree.
    if (show) GameOptions.flags |= OPTION_SHOW_CURSOR;
    else GameOptions.flags &= ~OPTION_SHOW_CURSOR;
    GR_Window_SetCursor(show ? 0 : -1);
}

// 1 windowed, 2 full screen, anything else the other state.
void F_ActionFullscreen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int mode = TNGetInt32(args, 0);
    GR_Window_SetFullscreen(mode == 1 ? 0 : (mode == 2 ? 1 : !GR_Window_GetFullscreen()));
}

void F_ActionSnapshot(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* name = TNGetString(args, 0);
    // The null test has to come first, since the second one reads the name's first character.
    if (name == nullptr || name[0] == '\0') {
        Error_Report("Trying to save screen to empty image file name.", 0);
        return;
    }
    Screen_SavePart(name, 0, 0, GR_Window_GetRenderWidth(), GR_Window_GetRenderHeight());
}

// ---- Texts ----

void F_ActionDrawText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = Action_RelativeX(self, TNGetFloat(args, 1)), y = Action_RelativeY(self, TNGetFloat(args, 2));
    char* text = RValue_NewAppendedText(&args[0]);
    // Rewrites the text in place, which is why it works on the new string and not on the argument
    // itself.
    Text_HashToNewline(text);
    GR_Text_Draw(text, -1, -1, x, y);
    MEMORY_FREE(text);
}

void F_ActionDrawTextTransformed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = Action_RelativeX(self, TNGetFloat(args, 1)), y = Action_RelativeY(self, TNGetFloat(args, 2));
    float xscale = TNGetFloat(args, 3), yscale = TNGetFloat(args, 4), angle = TNGetFloat(args, 5);
    char* text = RValue_NewAppendedText(&args[0]);
    Text_HashToNewline(text);
    GR_Text_DrawTransformed(text, -1, -1, x, y, xscale, yscale, angle);
    MEMORY_FREE(text);
}

void F_ActionDrawVariable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = Action_RelativeX(self, TNGetFloat(args, 1)), y = Action_RelativeY(self, TNGetFloat(args, 2));
    // Leaves out the Text_HashToNewline step that the other text actions run.
    char* text = RValue_ToNewText(&args[0]);
    GR_Text_Draw(text, -1, -1, x, y);
    MEMORY_FREE(text);
}

static void DrawCount(CInstance* self, RValue* args, int32_t count)
{
    float x = Action_RelativeX(self, TNGetFloat(args, 0)), y = Action_RelativeY(self, TNGetFloat(args, 1));
    char* caption = RValue_NewAppendedText(&args[2]);
    Text_HashToNewline(caption);
    // Line breaks are converted in the caption before the number is joined on: caption "Lives: "
    // and count 3 give "Lives: 3". The result is a std::string of its own, so the caption can be
    // freed before drawing.
    std::string text = caption + std::to_string(count);
    MEMORY_FREE(caption);
    GR_Text_Draw(text.c_str(), -1, -1, x, y);
}

void F_ActionDrawScore(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawCount(self, args, Run_Score);
}

void F_ActionDrawLife(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawCount(self, args, Run_Lives);
}

// Align 1 centres, 2 aligns right, anything else left.
void F_ActionFont(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    GR_Text_SetFont(TNGetInt32(args, 0));
    int align = TNGetInt32(args, 1);
    // Reduces the argument to the three alignments 0, 1 and 2, so a value such as 7 or -1 becomes
    // left.
    GR_Text_SetHAlign(align == 1 || align == 2 ? align : 0);
}
