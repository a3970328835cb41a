// The skeleton built-ins: see the header.
#include "world/Function_Skeleton.h"

#include "core/Builtin.h"
#include "core/DS_Core.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "data/Sprite.h"
#include "skeleton/SkeletonAnimation_Class.h"
#include "skeleton/SkeletonRuntime.h"
#include "world/CInstance.h"

namespace {

// Translates script calls into calls on skeleton data: arguments are unpacked from args, the
// target is looked up, and the work is handed to a CSkeletonInstance method or a Skeleton_
// function. The target is either the calling instance's skeleton state or, for the list functions,
// a sprite given by index. A default result is written before the lookup, so an early return needs
// no further step and a later write replaces it on success. SetterState, BoneBuiltin and
// ListBuiltin hold the sequences that several built-ins share.
float F(RValue* args, int index) { return TNGetFloat(args, index); }

// Folds a null self and an instance without a state into one null. A caller that got a state
// therefore knows that self is not null, which F_SkeletonAnimationSet relies on when it writes
// self->imageIndex.
CSkeletonInstance* StateOf(CInstance* self) { return self != nullptr ? self->GetSkeletonAnimation() : nullptr; }

// The state setters' result: -1, and null without a state.
CSkeletonInstance* SetterState(RValue* result, CInstance* self)
{
    // Written before the lookup, so a caller can simply return on null; one that goes on must
    // overwrite it to signal success.
    RValue_SetReal(result, -1);
    return StateOf(self);
}

// The name getters' result: a string without text, replaced by the name.
void NameResult(RValue* result, const char* name)
{
    // A null name becomes an empty string here, so getters can pass on what the state returns
    // without testing it. They call this twice: first for the default, then with the real name.
    RValue_SetString(result, name != nullptr ? name : "");
}

typedef int (*BoneOperation)(CSkeletonInstance* state, const char* bone, int map);

// Shared body of the four bone built-ins: args[0] is the bone name and args[1] the map handle. The
// script gets -1 without a state, otherwise 0 or 1 from the operation.
void BoneBuiltin(RValue* result, CInstance* self, RValue* args, BoneOperation operation)
{
    CSkeletonInstance* state = SetterState(result, self);
    if (state == nullptr) return;
    const char* bone = TNGetString(args, 0);
    int map = TNGetInt32(args, 1);
    // Any non-zero return of the operation is reduced to 1.
    RValue_SetReal(result, operation(state, bone, map) ? 1 : 0);
}

typedef void (*ListOperation)(CSkeletonSprite* sprite, int list);

// The operation returns nothing, so the result is -1 after a completed listing as well. The sprite
// is checked before the list; when both are wrong, only the sprite is reported.
void ListBuiltin(RValue* result, RValue* args, const char* notSkeleton, ListOperation operation)
{
    RValue_SetReal(result, -1);
    CSkeletonSprite* sprite = Skeleton_OfSprite(TNGetInt32(args, 0));
    if (sprite == nullptr) {
        Error_Report(notSkeleton, 0);
        return;
    }
    int list = TNGetInt32(args, 1);
    // The lookup only proves that the handle names a list; the operation is given the number, not
    // the pointer.
    if (g_DSListTable.Get(list) == nullptr) {
        Error_Report(DS_BAD_HANDLE_MESSAGE, 0);
        return;
    }
    operation(sprite, list);
}

}  // namespace

void F_SkeletonAnimationSet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    // The failure value is 0 here, so SetterState with its -1 cannot be used.
    RValue_SetReal(result, 0);
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    state->SetAnimation(TNGetString(args, 0));
    // Puts the instance back to the start of its image index, so the new animation does not begin
    // at the position the previous one had reached.
    self->imageIndex = 0;
    RValue_SetReal(result, 1);
}

void F_SkeletonAnimationGet(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    NameResult(result, "");
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    // Only a count of exactly 1 reads the track; with any other count args[0] is left alone and
    // track 0 is used.
    int track = argc == 1 ? TNGetInt32(args, 0) : 0;
    NameResult(result, state->GetAnimation(track));
}

void F_SkeletonAnimationMix(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1);
    // The arguments are converted before the state is looked up, so this happens even for an
    // instance without a skeleton.
    const char* from = TNGetString(args, 0);
    const char* to = TNGetString(args, 1);
    float duration = F(args, 2);
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    state->SetMix(from, to, duration);
    RValue_SetReal(result, 1);
}

void F_SkeletonAnimationSetExt(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = SetterState(result, self);
    if (state == nullptr) return;
    int track = TNGetInt32(args, 1);
    // A track equal to SP_TRACK_MAX is already refused, with the result left at -1. The message
    // spells the limit out in digits, so it has to be changed together with the constant.
    if (track >= SP_TRACK_MAX) {
        Error_Report("skeleton_animation_set_ext() - track number above 1023", 0);
        return;
    }
    state->SetAnimationExt(TNGetString(args, 0), track);
    RValue_SetReal(result, 1);
}

void F_SkeletonAnimationGetDuration(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    // Without a state the duration is 0, not -1.
    RValue_SetReal(result, 0);
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    RValue_SetReal(result, Skeleton_GetAnimationDuration(state, TNGetString(args, 0)));
}

void F_SkeletonAnimationClear(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    // The result is 0 whether or not there was a state to clear, so a script learns nothing from
    // it.
    RValue_SetReal(result, 0);
    CSkeletonInstance* state = StateOf(self);
    if (state != nullptr) state->ClearAnimation(TNGetInt32(args, 0));
}

void F_SkeletonSkinSet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = SetterState(result, self);
    if (state == nullptr) return;
    state->SetSkin(TNGetString(args, 0));
    // Says that a state was there to receive the call; SetSkin itself reports nothing back here.
    RValue_SetReal(result, 1);
}

void F_SkeletonSkinGet(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    NameResult(result, "");
    CSkeletonInstance* state = StateOf(self);
    if (state != nullptr) NameResult(result, state->GetSkin());
}

void F_SkeletonAttachmentSet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = SetterState(result, self);
    if (state == nullptr) return;
    // A plain number names a sprite, whose name is the attachment's; a
    // missing sprite passes no name.
    const char* attachment;
    // The value's kind decides the meaning: a real 12 is looked up as sprite 12 and its name is
    // used, while a string is taken as the attachment name itself. The sprite's name is only
    // borrowed for the call below.
    if (RValue_Kind(&args[1]) == KIND_REAL) {
        CSprite* sprite = Sprite_Get(TNGetInt32(args, 1));
        attachment = sprite != nullptr ? sprite->name : nullptr;
    } else {
        attachment = TNGetString(args, 1);
    }
    state->SetAttachment(TNGetString(args, 0), attachment);
    RValue_SetReal(result, 1);
}

void F_SkeletonAttachmentGet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    NameResult(result, "");
    CSkeletonInstance* state = StateOf(self);
    if (state != nullptr) NameResult(result, state->GetAttachment(TNGetString(args, 0)));
}

void F_SkeletonAttachmentCreate(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = SetterState(result, self);
    if (state == nullptr) return;
    CSprite* sprite = Sprite_Get(TNGetInt32(args, 1));
    int frame = TNGetInt32(args, 2);
    // Both failures leave the -1 from SetterState and report nothing. Frame 0 is the lowest
    // accepted.
    if (sprite == nullptr || frame < 0) return;
    Skeleton_CreateAttachment(state, TNGetString(args, 0), sprite, frame, F(args, 3), F(args, 4), F(args, 5),
                              F(args, 6), F(args, 7));
    RValue_SetReal(result, 1);
}

void F_SkeletonCollisionDrawSet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = SetterState(result, self);
    if (state == nullptr) return;
    // Only stores the flag in the state; nothing is drawn by this call.
    state->drawCollision = TNGetBool(args, 0);
    RValue_SetReal(result, 1);
}

void F_SkeletonBoneDataGet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    // The four bone built-ins differ only in the operation passed, so a change to argument
    // handling or results belongs in BoneBuiltin.
    BoneBuiltin(result, self, args, Skeleton_GetBoneData);
}

void F_SkeletonBoneDataSet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneBuiltin(result, self, args, Skeleton_SetBoneData);
}

void F_SkeletonBoneStateGet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneBuiltin(result, self, args, Skeleton_GetBoneState);
}

void F_SkeletonBoneStateSet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneBuiltin(result, self, args, Skeleton_SetBoneState);
}

void F_SkeletonAnimationList(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The message is passed in because ListBuiltin does not know which built-in it serves.
    ListBuiltin(result, args, "skeleton_animation_list: Sprite is not a Skeleton", Skeleton_ListAnimations);
}

void F_SkeletonSkinList(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ListBuiltin(result, args, "skeleton_skin_list: Sprite is not a Skeleton", Skeleton_ListSkins);
}

void F_SkeletonSlotData(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ListBuiltin(result, args, "skeleton_slot_map: Sprite is not a Skeleton", Skeleton_SlotData);
}
