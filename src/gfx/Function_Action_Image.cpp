// The image actions: see the header.
#include "gfx/Function_Action_Image.h"

#include "core/Action.h"
#include "core/Builtin.h"
#include "data/Background.h"
#include "data/Sprite.h"
#include "gfx/Background_Image.h"
#include "gfx/Sprite_Image.h"

// The sprite keeps its precise, transparent, smooth and preload settings and
// its origin.
void F_ActionReplaceSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    const char* name = Action_ReplaceFile(Sprite_Exists(index), args);
    if (name == nullptr) return;
    int frames = TNGetInt32(args, 2);
    const CSprite* sprite = Sprite_Get(index);
    Sprite_Replace(index, name, frames, sprite->precise != 0, sprite->transparent != 0, sprite->smooth != 0,
                   sprite->preload != 0, sprite->xOrigin, sprite->yOrigin);
}

// The background keeps its transparent, smooth and preload settings.
void F_ActionReplaceBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    const char* name = Action_ReplaceFile(Background_Exists(index), args);
    if (name == nullptr) return;
    const CBackground* record = Background_Get(index);
    Background_Replace(index, name, record->transparent != 0, record->smooth != 0, record->preload != 0);
}

