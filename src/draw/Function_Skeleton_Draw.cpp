// The skeleton drawing built-ins: see the header.
#include "draw/Function_Skeleton_Draw.h"

#include "core/RValue.h"
#include "draw/Skeleton_Draw.h"
#include "skeleton/SkeletonAnimation_Class.h"

namespace {

float F(RValue* args, int index) { return TNGetFloat(args, index); }

uint32_t Colour(RValue* args, int index) { return (uint32_t)TNGetInt32(args, index); }

}  // namespace

void F_DrawSkeleton(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    // The result is set before the sprite lookup, so a call that finds no skeleton sprite and one
    // that draws leave the same -1.
    RValue_SetReal(result, -1);
    CSkeletonSprite* sprite = Skeleton_OfSprite(TNGetInt32(args, 0));
    if (sprite == nullptr) return;
    // The colour is argument 9, between the transform (4 to 8) and the alpha (10), but is passed
    // ahead of both. self goes along so that the instance's own state can be used.
    Skeleton_Draw(sprite, TNGetString(args, 1), TNGetString(args, 2), TNGetInt32(args, 3), Colour(args, 9), self,
                  F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 10));
}

void F_DrawSkeletonTime(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1);
    CSkeletonSprite* sprite = Skeleton_OfSprite(TNGetInt32(args, 0));
    if (sprite == nullptr) return;
    // Argument 3 is read as a float here, not as an integer, and no instance is passed.
    Skeleton_DrawTime(sprite, TNGetString(args, 1), TNGetString(args, 2), F(args, 3), Colour(args, 9), F(args, 4),
                      F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 10));
}

void F_DrawSkeletonCollision(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1);
    CSkeletonSprite* sprite = Skeleton_OfSprite(TNGetInt32(args, 0));
    if (sprite == nullptr) return;
    // The colour (argument 8) is read as the call gives it; the boxes take
    // none.
    Colour(args, 8);
    // There is one string argument fewer than in F_DrawSkeleton after the sprite, so the five
    // floats start at argument 3 instead of 4.
    Skeleton_DrawCollision(sprite, TNGetString(args, 1), TNGetInt32(args, 2), F(args, 3), F(args, 4), F(args, 5),
                           F(args, 6), F(args, 7));
}
