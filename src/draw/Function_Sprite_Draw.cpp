// The sprite and background drawing built-ins: see the header.
#include "draw/Function_Sprite_Draw.h"

#include <cmath>
#include <cstdio>

#include "core/Builtin.h"
#include "core/Error.h"
#include "data/Background.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "draw/Background_Draw.h"
#include "draw/Sprite_Draw.h"
#include "gfx/Graphics_Draw.h"
#include "room/Room.h"
#include "world/CInstance.h"

namespace {

// The blend colour for the forms without a colour argument.
const uint32_t WHITE = 0xFFFFFF;
const char* const NO_SPRITE = "Trying to draw non-existing sprite.";
const char* const NO_BACKGROUND = "Trying to draw non-existing background.";

float F(RValue* args, int index) { return TNGetFloat(args, index); }

// The value passes through a signed integer and keeps its bit pattern, so -1 arrives as
// 0xFFFFFFFF.
uint32_t Colour(RValue* args, int index) { return (uint32_t)TNGetInt32(args, index); }

// The instance's frame: image_index rounded down, 0 past any integer.
int InstanceFrame(const CInstance* self)
{
    // A call without an instance falls back to frame 0.
    if (self == nullptr) return 0;
    // Rounding down differs from a plain cast below zero: -0.5 becomes -1, where the cast would
    // give 0.
    double frame = std::floor((double)self->imageIndex);
    // The bound is tested on the double because casting a value outside the range of int is
    // undefined. NaN fails the comparison as well and gives 0.
    return std::fabs(frame) < 2147483647.0 ? (int)frame : 0;
}

// Image index first (negative: self's frame), then the sprite; null after
// reporting a missing sprite.
const CSprite* SpriteAndFrame(CInstance* self, RValue* args, int* frame)
{
    *frame = TNGetInt32(args, 1);
    // Any negative index selects the instance's frame, not just -1. The frame can still be
    // negative afterwards when image_index itself is below 0.
    if (*frame < 0) *frame = InstanceFrame(self);
    int index = TNGetInt32(args, 0);
    // The index is tested before the lookup, and a null from the lookup itself is treated like a
    // missing sprite.
    const CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    // The report returns here, so each caller has to test for null before it uses the sprite.
    if (sprite == nullptr) Error_Report(NO_SPRITE, 0);
    return sprite;
}

// The part, general and corner-point forms draw bitmap sprites only.
bool BitmapOnly(const CSprite* sprite, const char* name)
{
    // Skeleton and vector sprites each get their own message; any other kind leaves the pointer
    // null and passes.
    const char* problem = sprite->kind == SPRITE_SKELETON ? "not supported for skeleton based sprites"
                          : sprite->kind == SPRITE_VECTOR ? "not supported for vector sprites"
                                                          : nullptr;
    if (problem == nullptr) return true;
    char text[128];
    // The built-in's name leads the message, as in "draw_sprite_part: not supported for vector
    // sprites". snprintf cuts a longer text to fit the buffer.
    snprintf(text, sizeof text, "%s: %s", name, problem);
    Error_Report(text, 0);
    return false;
}

// Gives the size of the current room as the area to tile, or 0 by 0 when there is no current room.
void RoomArea(float* width, float* height)
{
    *width = Current_Room != nullptr ? (float)Current_Room->width : 0.0f;
    *height = Current_Room != nullptr ? (float)Current_Room->height : 0.0f;
}

// What a background index names: a background, or in the layer model a
// sprite; both null after reporting.
struct BackgroundImage {
    // After BackgroundOf has returned true exactly one of the two pointers is set. The drawing
    // code relies on this: it tests only sprite and takes background as valid in the other branch.
    const CBackground* background;
    const CSprite* sprite;
};

// Resolves argument 0 for all the background forms. On false the report has been made and the
// caller must return without drawing, since both pointers are null.
bool BackgroundOf(RValue* args, BackgroundImage* image)
{
    int index = TNGetInt32(args, 0);
    // Both pointers are cleared first because the callers pass an uninitialised struct and only
    // one branch below assigns. Otherwise the test for a missing resource would read an
    // indeterminate pointer.
    image->background = nullptr;
    image->sprite = nullptr;
    // The game's model alone decides where the index is looked up. There is no second try in the
    // other table, so a background index that names no sprite is reported as missing in a layer
    // model game.
    if (GameData_LayerModel()) image->sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    else image->background = Background_Exists(index) ? Background_Get(index) : nullptr;
    if (image->background == nullptr && image->sprite == nullptr) {
        Error_Report(NO_BACKGROUND, 0);
        return false;
    }
    return true;
}

}  // namespace

// ---- Sprites ----

void F_DrawSelf(RValue*, CInstance* self, CInstance*, int, RValue*)
{
    // A null instance and a sprite index that names nothing both end in the same report below.
    const CSprite* sprite = self != nullptr && Sprite_Exists(self->spriteIndex) ? Sprite_Get(self->spriteIndex) : nullptr;
    if (sprite == nullptr) {
        Error_Report(NO_SPRITE, 0);
        return;
    }
    // The instance is published in this global just for the duration of Sprite_Draw and cleared
    // afterwards, so that later draws do not see a stale instance. An early return added between
    // the two assignments would have to clear it too.
    Draw_CurrentInstance = self;
    Sprite_Draw(sprite, InstanceFrame(self), self->imageBlend, self->x, self->y, self->imageXscale, self->imageYscale,
                self->imageAngle, self->imageAlpha);
    Draw_CurrentInstance = nullptr;
}

void F_DrawSprite(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    int frame;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    // Colour, scale and alpha are left to Sprite_DrawSimple; arguments 2 and 3 are the position.
    if (sprite != nullptr) Sprite_DrawSimple(sprite, frame, F(args, 2), F(args, 3));
}

void F_DrawSpriteExt(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    int frame;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    if (sprite == nullptr) return;
    // The script order is position (2, 3), scales (4, 5), angle (6), colour (7) and alpha (8),
    // while Sprite_Draw takes the colour before the position.
    Sprite_Draw(sprite, frame, Colour(args, 7), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                F(args, 8));
}

// The image index is taken as it is: -1 is the last frame.
void F_DrawSpritePos(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // SpriteAndFrame is not used here because it would replace a negative image index with the
    // instance's frame.
    int index = TNGetInt32(args, 0);
    const CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    if (sprite == nullptr) {
        Error_Report(NO_SPRITE, 0);
        return;
    }
    if (!BitmapOnly(sprite, "draw_sprite_pos")) return;
    int frame = TNGetInt32(args, 1);
    // Arguments 2 to 9 are the four corner points as x and y pairs, and argument 10 is the alpha.
    // The blend is fixed to white.
    Sprite_DrawPos(sprite, frame, WHITE, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                   F(args, 8), F(args, 9), F(args, 10));
}

void F_DrawSpriteStretched(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    int frame;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    if (sprite == nullptr) return;
    // Without colour and alpha arguments the form uses white and the current draw alpha, not an
    // alpha of 1.
    Sprite_DrawStretched(sprite, frame, WHITE, F(args, 2), F(args, 3), F(args, 4), F(args, 5), GR_GetAlpha());
}

void F_DrawSpriteStretchedExt(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    int frame;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    if (sprite == nullptr) return;
    // The extended form takes the same rectangle from arguments 2 to 5 and adds colour (6) and
    // alpha (7), so the draw alpha plays no part.
    Sprite_DrawStretched(sprite, frame, Colour(args, 6), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 7));
}

void F_DrawSpritePart(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    int frame;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    // The null test has to come first, because BitmapOnly reads the sprite's kind.
    if (sprite == nullptr || !BitmapOnly(sprite, "draw_sprite_part")) return;
    // Arguments 2 to 5 are left, top, width and height of the part, and 6 and 7 the position. The
    // scales are fixed at 1.
    Sprite_DrawPart(sprite, frame, WHITE, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), 1.0f,
                    1.0f, GR_GetAlpha());
}

void F_DrawSpritePartExt(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    int frame;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    if (sprite == nullptr || !BitmapOnly(sprite, "draw_sprite_part_ext")) return;
    // Behind the part and the position come the scales (8, 9), the colour (10) and the alpha (11).
    Sprite_DrawPart(sprite, frame, Colour(args, 10), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                    F(args, 7), F(args, 8), F(args, 9), F(args, 11));
}

void F_DrawSpriteGeneral(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    int frame;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    if (sprite == nullptr || !BitmapOnly(sprite, "draw_sprite_general")) return;
    // The four corner colours (11 to 14) follow the angle (10) in the script call but go first
    // here. The alpha is last in both, as argument 15.
    Sprite_DrawGeneral(sprite, frame, Colour(args, 11), Colour(args, 12), Colour(args, 13), Colour(args, 14),
                       F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9),
                       F(args, 10), F(args, 15));
}

void F_DrawSpriteTiled(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    int frame;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    if (sprite == nullptr) return;
    float width, height;
    RoomArea(&width, &height);
    // The area handed over starts at 0, 0 and has the size of the room, so the position in
    // arguments 2 and 3 shifts the pattern and not the area.
    Sprite_DrawTiled(sprite, frame, true, true, WHITE, F(args, 2), F(args, 3), 1.0f, 1.0f, 0.0f, 0.0f, width, height,
                     GR_GetAlpha());
}

void F_DrawSpriteTiledExt(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    int frame;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    if (sprite == nullptr) return;
    float width, height;
    RoomArea(&width, &height);
    // The scales are arguments 4 and 5, ahead of the colour (6) and the alpha (7).
    Sprite_DrawTiled(sprite, frame, true, true, Colour(args, 6), F(args, 2), F(args, 3), F(args, 4), F(args, 5), 0.0f,
                     0.0f, width, height, F(args, 7));
}

// ---- Backgrounds ----

void F_DrawBackground(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BackgroundImage image;
    if (!BackgroundOf(args, &image)) return;
    // Background forms have no image index, so the position starts at argument 1, one place lower
    // than in the sprite forms.
    float x = F(args, 1), y = F(args, 2);
    if (image.sprite != nullptr) Sprite_DrawSimple(image.sprite, 0, x, y);
    else Background_Draw(image.background, x, y);
}

void F_DrawBackgroundExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BackgroundImage image;
    if (!BackgroundOf(args, &image)) return;
    float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4), angle = F(args, 5);
    uint32_t colour = Colour(args, 6);
    float alpha = F(args, 7);
    // Both branches get the same transform, colour and alpha; the sprite branch adds only the
    // fixed frame 0.
    if (image.sprite != nullptr) Sprite_Draw(image.sprite, 0, colour, x, y, xscale, yscale, angle, alpha);
    else Background_DrawExt(image.background, colour, x, y, xscale, yscale, angle, alpha);
}

// Shared by the plain and the extended form. It reads the rectangle from arguments 1 to 4 itself,
// so the callers choose only colour and alpha. The image must already have been resolved by
// BackgroundOf.
static void BackgroundStretched(RValue* args, uint32_t colour, float alpha, const BackgroundImage& image)
{
    float x = F(args, 1), y = F(args, 2), width = F(args, 3), height = F(args, 4);
    if (image.sprite != nullptr) Sprite_DrawStretched(image.sprite, 0, colour, x, y, width, height, alpha);
    else Background_DrawStretched(image.background, colour, x, y, width, height, alpha);
}

void F_DrawBackgroundStretched(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BackgroundImage image;
    if (BackgroundOf(args, &image)) BackgroundStretched(args, WHITE, GR_GetAlpha(), image);
}

void F_DrawBackgroundStretchedExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BackgroundImage image;
    if (!BackgroundOf(args, &image)) return;
    uint32_t colour = Colour(args, 5);
    // Colour and alpha follow the rectangle, as arguments 5 and 6.
    BackgroundStretched(args, colour, F(args, 6), image);
}

// Shared by both part forms, which have arguments 1 to 6 in common: the part's rectangle, then the
// position. Scales, colour and alpha come from the caller because the plain form has no arguments
// for them.
static void BackgroundPart(const BackgroundImage& image, RValue* args, uint32_t colour, float xscale, float yscale,
                           float alpha)
{
    float left = F(args, 1), top = F(args, 2), width = F(args, 3), height = F(args, 4), x = F(args, 5), y = F(args, 6);
    if (image.sprite != nullptr) {
        Sprite_DrawPart(image.sprite, 0, colour, left, top, width, height, x, y, xscale, yscale, alpha);
    } else {
        Background_DrawPart(image.background, colour, left, top, width, height, x, y, xscale, yscale, alpha);
    }
}

void F_DrawBackgroundPart(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BackgroundImage image;
    if (BackgroundOf(args, &image)) BackgroundPart(image, args, WHITE, 1.0f, 1.0f, GR_GetAlpha());
}

void F_DrawBackgroundPartExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BackgroundImage image;
    if (!BackgroundOf(args, &image)) return;
    // The extra arguments start at 7, just behind the six that BackgroundPart reads.
    float xscale = F(args, 7), yscale = F(args, 8);
    uint32_t colour = Colour(args, 9);
    BackgroundPart(image, args, colour, xscale, yscale, F(args, 10));
}

void F_DrawBackgroundGeneral(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BackgroundImage image;
    if (!BackgroundOf(args, &image)) return;
    // The script order is part (1 to 4), position (5, 6), scales (7, 8), angle (9), corner colours
    // (10 to 13) and alpha (14). The drawers take the colours first.
    float left = F(args, 1), top = F(args, 2), width = F(args, 3), height = F(args, 4), x = F(args, 5), y = F(args, 6);
    float xscale = F(args, 7), yscale = F(args, 8), angle = F(args, 9);
    uint32_t c1 = Colour(args, 10), c2 = Colour(args, 11), c3 = Colour(args, 12), c4 = Colour(args, 13);
    float alpha = F(args, 14);
    if (image.sprite != nullptr) {
        Sprite_DrawGeneral(image.sprite, 0, c1, c2, c3, c4, left, top, width, height, x, y, xscale, yscale, angle,
                           alpha);
    } else {
        Background_DrawGeneral(image.background, c1, c2, c3, c4, left, top, width, height, x, y, xscale, yscale, angle,
                               alpha);
    }
}

// Takes ready values and not the argument array, as BackgroundPart does for its own six, because
// the scales exist only in the extended form.
static void BackgroundTiled(const BackgroundImage& image, uint32_t colour, float x, float y, float xscale,
                            float yscale, float alpha)
{
    float width, height;
    // The room's size is read at each draw, so the tiling follows a change of room.
    RoomArea(&width, &height);
    if (image.sprite != nullptr) {
        Sprite_DrawTiled(image.sprite, 0, true, true, colour, x, y, xscale, yscale, 0.0f, 0.0f, width, height, alpha);
    } else {
        Background_DrawTiled(image.background, true, true, colour, x, y, xscale, yscale, 0.0f, 0.0f, width, height,
                             alpha);
    }
}

void F_DrawBackgroundTiled(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BackgroundImage image;
    if (BackgroundOf(args, &image)) BackgroundTiled(image, WHITE, F(args, 1), F(args, 2), 1.0f, 1.0f, GR_GetAlpha());
}

void F_DrawBackgroundTiledExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BackgroundImage image;
    if (!BackgroundOf(args, &image)) return;
    // Scales sit at 3 and 4, colour at 5 and alpha at 6; the plain form stops after the position
    // and uses scale 1, white and the draw alpha.
    float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4);
    uint32_t colour = Colour(args, 5);
    BackgroundTiled(image, colour, x, y, xscale, yscale, F(args, 6));
}
