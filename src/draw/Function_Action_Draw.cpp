// The drawing actions: see the header.
#include "draw/Function_Action_Draw.h"

#include <cmath>

#include "core/Builtin.h"
#include "core/Error.h"
#include "data/Background.h"
#include "data/Sprite.h"
#include "draw/Background_Draw.h"
#include "draw/Sprite_Draw.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/Function_Action.h"
#include "world/Run_Globals.h"

static const uint32_t WHITE = 0xFFFFFF;

void F_ActionDrawLifeImages(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = Action_RelativeX(self, TNGetFloat(args, 0)), y = Action_RelativeY(self, TNGetFloat(args, 1));
    CSprite* sprite = Sprite_Get(TNGetInt32(args, 2));
    if (sprite == nullptr) return;
    for (int32_t i = 0; i < Run_Lives; i++) {
        Sprite_Draw(sprite, 0, WHITE, x + (float)i * (float)sprite->width, y, 1, 1, 0, 1);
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
    if (frame < 0) frame = std::fabs(self->imageIndex) < 2147483647.0f ? (int)self->imageIndex : 0;
    Sprite_Draw(sprite, frame, WHITE, x, y, 1, 1, 0, 1);
}

// Tiled: over the running room's area, in both directions.
void F_ActionDrawBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    float x = Action_RelativeX(self, TNGetFloat(args, 1)), y = Action_RelativeY(self, TNGetFloat(args, 2));
    bool tiled = TNGetInt32(args, 3) > 0;
    const CBackground* record = Background_Exists(index) ? Background_Get(index) : nullptr;
    if (record == nullptr) {
        Error_Report("Trying to draw a non-existing background.", 0);
        return;
    }
    if (!tiled) {
        Background_DrawExt(record, WHITE, x, y, 1, 1, 0, 1);
        return;
    }
    float width = Current_Room != nullptr ? (float)Current_Room->width : 0;
    float height = Current_Room != nullptr ? (float)Current_Room->height : 0;
    Background_DrawTiled(record, true, true, WHITE, x, y, 1, 1, 0, 0, width, height, 1);
}

