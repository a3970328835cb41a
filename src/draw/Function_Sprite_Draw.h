// The sprite and background drawing built-ins of the Graphic family: a frame
// plain, transformed, stretched, in part, with corner colours, on four
// corner points or tiled over the room. A negative image index (but in
// draw_sprite_pos) is the calling instance's image_index rounded down; the
// sprite wraps any frame into its frame count. In games of the layer model
// a background index names a sprite whose frame 0 is drawn. Missing
// resources are reported (not fatal) and nothing is drawn. Game thread only.
#pragma once

struct RValue;
struct CInstance;

#define SPRITE_DRAW_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

SPRITE_DRAW_BUILTIN(F_DrawSelf);
SPRITE_DRAW_BUILTIN(F_DrawSprite);
SPRITE_DRAW_BUILTIN(F_DrawSpriteExt);
SPRITE_DRAW_BUILTIN(F_DrawSpritePos);
SPRITE_DRAW_BUILTIN(F_DrawSpriteStretched);
SPRITE_DRAW_BUILTIN(F_DrawSpriteStretchedExt);
SPRITE_DRAW_BUILTIN(F_DrawSpritePart);
SPRITE_DRAW_BUILTIN(F_DrawSpritePartExt);
SPRITE_DRAW_BUILTIN(F_DrawSpriteGeneral);
SPRITE_DRAW_BUILTIN(F_DrawSpriteTiled);
SPRITE_DRAW_BUILTIN(F_DrawSpriteTiledExt);
SPRITE_DRAW_BUILTIN(F_DrawBackground);
SPRITE_DRAW_BUILTIN(F_DrawBackgroundExt);
SPRITE_DRAW_BUILTIN(F_DrawBackgroundStretched);
SPRITE_DRAW_BUILTIN(F_DrawBackgroundStretchedExt);
SPRITE_DRAW_BUILTIN(F_DrawBackgroundPart);
SPRITE_DRAW_BUILTIN(F_DrawBackgroundPartExt);
SPRITE_DRAW_BUILTIN(F_DrawBackgroundGeneral);
SPRITE_DRAW_BUILTIN(F_DrawBackgroundTiled);
SPRITE_DRAW_BUILTIN(F_DrawBackgroundTiledExt);

#undef SPRITE_DRAW_BUILTIN
