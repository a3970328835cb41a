// The skeleton built-ins of the Graphic family. The state built-ins act on
// the calling instance's skeleton state (made on first use when its sprite
// is a skeleton sprite) and do nothing without one but set their result:
// setters -1 (skeleton_animation_set 0), 1 when they acted; name getters a
// string without text, else the name; the bone built-ins 1 when the bone and
// map were found, else 0. The sprite built-ins draw or list any skeleton
// sprite and leave their result at -1; the draw forms say nothing about a
// sprite that is missing or no skeleton, the list forms report it. Game
// thread only.
#pragma once

struct RValue;
struct CInstance;

#define SKELETON_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

SKELETON_BUILTIN(F_SkeletonAnimationSet);
SKELETON_BUILTIN(F_SkeletonAnimationGet);  // one argument: the track, else track 0
SKELETON_BUILTIN(F_SkeletonAnimationMix);
SKELETON_BUILTIN(F_SkeletonAnimationSetExt);
SKELETON_BUILTIN(F_SkeletonAnimationGetDuration);
SKELETON_BUILTIN(F_SkeletonAnimationClear);
SKELETON_BUILTIN(F_SkeletonSkinSet);
SKELETON_BUILTIN(F_SkeletonSkinGet);
SKELETON_BUILTIN(F_SkeletonAttachmentSet);
SKELETON_BUILTIN(F_SkeletonAttachmentGet);
SKELETON_BUILTIN(F_SkeletonAttachmentCreate);
SKELETON_BUILTIN(F_SkeletonCollisionDrawSet);
SKELETON_BUILTIN(F_SkeletonBoneDataGet);
SKELETON_BUILTIN(F_SkeletonBoneDataSet);
SKELETON_BUILTIN(F_SkeletonBoneStateGet);
SKELETON_BUILTIN(F_SkeletonBoneStateSet);
SKELETON_BUILTIN(F_DrawSkeleton);
SKELETON_BUILTIN(F_DrawSkeletonTime);
SKELETON_BUILTIN(F_DrawSkeletonCollision);
SKELETON_BUILTIN(F_SkeletonAnimationList);
SKELETON_BUILTIN(F_SkeletonSkinList);
SKELETON_BUILTIN(F_SkeletonSlotData);

#undef SKELETON_BUILTIN
