// The skeleton built-ins of the Graphic family. The state built-ins act on
// the calling instance's skeleton state (made on first use when its sprite
// is a skeleton sprite) and do nothing without one but set their result:
// setters -1 (skeleton_animation_set 0), 1 when they acted; name getters a
// string without text, else the name; the bone built-ins 1 when the bone and
// map were found, else 0. The list built-ins list any skeleton sprite, leave
// their result at -1 and report a sprite that is missing or no skeleton.
// The draw forms are draw/Function_Skeleton_Draw.h's. Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_SkeletonAnimationSet);
BUILTIN(F_SkeletonAnimationGet);  // one argument: the track, else track 0
BUILTIN(F_SkeletonAnimationMix);
BUILTIN(F_SkeletonAnimationSetExt);
BUILTIN(F_SkeletonAnimationGetDuration);
BUILTIN(F_SkeletonAnimationClear);
BUILTIN(F_SkeletonSkinSet);
BUILTIN(F_SkeletonSkinGet);
BUILTIN(F_SkeletonAttachmentSet);
BUILTIN(F_SkeletonAttachmentGet);
BUILTIN(F_SkeletonAttachmentCreate);
BUILTIN(F_SkeletonCollisionDrawSet);
BUILTIN(F_SkeletonBoneDataGet);
BUILTIN(F_SkeletonBoneDataSet);
BUILTIN(F_SkeletonBoneStateGet);
BUILTIN(F_SkeletonBoneStateSet);
BUILTIN(F_SkeletonAnimationList);
BUILTIN(F_SkeletonSkinList);
BUILTIN(F_SkeletonSlotData);
