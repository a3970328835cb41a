// The skeleton drawing built-ins of the Graphic family: draw_skeleton (the
// calling instance's own state when it is one of the sprite's),
// draw_skeleton_time and draw_skeleton_collision draw any skeleton sprite,
// say nothing about a sprite that is missing or no skeleton and leave their
// result at -1. Registered by the Graphic family's table
// (host/Function_Graphic.h). Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_DrawSkeleton);
BUILTIN(F_DrawSkeletonTime);
BUILTIN(F_DrawSkeletonCollision);
