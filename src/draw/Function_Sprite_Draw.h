// The sprite and background drawing built-ins of the Graphic family: a frame
// plain, transformed, stretched, in part, with corner colours, on four
// corner points or tiled over the room. A negative image index (but in
// draw_sprite_pos) is the calling instance's image_index rounded down; the
// sprite wraps any frame into its frame count. In games of the layer model
// a background index names a sprite whose frame 0 is drawn. Missing
// resources are reported (not fatal) and nothing is drawn. Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_DrawSelf);
BUILTIN(F_DrawSprite);
BUILTIN(F_DrawSpriteExt);
BUILTIN(F_DrawSpritePos);
BUILTIN(F_DrawSpriteStretched);
BUILTIN(F_DrawSpriteStretchedExt);
BUILTIN(F_DrawSpritePart);
BUILTIN(F_DrawSpritePartExt);
BUILTIN(F_DrawSpriteGeneral);
BUILTIN(F_DrawSpriteTiled);
BUILTIN(F_DrawSpriteTiledExt);
BUILTIN(F_DrawBackground);
BUILTIN(F_DrawBackgroundExt);
BUILTIN(F_DrawBackgroundStretched);
BUILTIN(F_DrawBackgroundStretchedExt);
BUILTIN(F_DrawBackgroundPart);
BUILTIN(F_DrawBackgroundPartExt);
BUILTIN(F_DrawBackgroundGeneral);
BUILTIN(F_DrawBackgroundTiled);
BUILTIN(F_DrawBackgroundTiledExt);
