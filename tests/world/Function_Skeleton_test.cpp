/*
 * Checks the skeleton built-ins in two settings: an instance with a plain bitmap sprite, which has
 * no skeleton state, and one whose sprite carries a small test skeleton. The first fixture pins
 * the fallback results and which calls report an error; the second extends it and follows real
 * changes to animations, skins, attachments and bones. Values travel as RValues, and strings among
 * them hold references that the tests release when they call a built-in directly instead of
 * through SelfCall.
 */
#include "world/Function_Skeleton.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "data/Sprite.h"
#include "draw/Function_Skeleton_Draw.h"
#include "gpu/VertexBatch.h"
#include "skeleton/SkeletonSpriteFixture.h"
#include "world/MotionTestSupport.h"

using motiontest::SelfCall;

namespace {

// Reads a result as text. The kind is checked first because the string pointer means something
// only for a string value; the marker text makes a number show up in a failed comparison. A null
// string or null text reads as empty.
std::string Text(const RValue& value)
{
    if (RValue_Kind(&value) != KIND_STRING) return "<not a string>";
    return value.pRefString && value.pRefString->text ? value.pRefString->text : "";
}

// A room with an instance drawn with a plain bitmap sprite: it has no
// skeleton state.
class SkeletonBuiltinTest : public motiontest::MotionTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the instance below is added to the world it prepares.
        MotionTest::SetUp();
        plain_ = Sprite_AddNamed("spr_plain");
        CSprite* sprite = Sprite_Get(plain_);
        sprite->width = sprite->height = 8;
        sprite->frameCount = 1;
        self_ = Add(1, 10, 10);
        self_->SetSpriteIndex(plain_);
    }

    int plain_ = -1;
    CInstance* self_ = nullptr;
};

TEST_F(SkeletonBuiltinTest, WithoutASkeletonStateTheStateBuiltinsOnlySetTheirResult)
{
    // Setting an animation on a real skeleton rewinds this to 0, so an unusual value shows whether
    // the call without a state left it alone.
    self_->imageIndex = 2.5f;
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        std::vector<RValue> args;
        double result;
    };
    // The fallback result is not uniform: setting an animation, clearing a track and asking for a
    // duration give 0, the others -1.
    Case cases[] = {
        {"skeleton_animation_set", F_SkeletonAnimationSet, {Str("walk")}, 0},
        {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, {Str("walk"), Real(1)}, -1},
        {"skeleton_animation_mix", F_SkeletonAnimationMix, {Str("walk"), Str("run"), Real(0.5)}, -1},
        {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, {Str("walk")}, 0},
        {"skeleton_animation_clear", F_SkeletonAnimationClear, {Real(0)}, 0},
        {"skeleton_skin_set", F_SkeletonSkinSet, {Str("red")}, -1},
        {"skeleton_attachment_set", F_SkeletonAttachmentSet, {Str("hand"), Str("sword")}, -1},
        {"skeleton_attachment_create", F_SkeletonAttachmentCreate,
         {Str("sword"), Real(plain_), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0)}, -1},
        {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, {Real(1)}, -1},
        {"skeleton_bone_data_get", F_SkeletonBoneDataGet, {Str("root"), Real(0)}, -1},
        {"skeleton_bone_data_set", F_SkeletonBoneDataSet, {Str("root"), Real(0)}, -1},
        {"skeleton_bone_state_get", F_SkeletonBoneStateGet, {Str("root"), Real(0)}, -1},
        {"skeleton_bone_state_set", F_SkeletonBoneStateSet, {Str("root"), Real(0)}, -1},
    };
    // The same table is also run without any calling instance, which must end in the same results
    // and not in a crash.
    for (CInstance* self : {self_, (CInstance*)nullptr}) {
        for (const Case& c : cases) {
            std::vector<RValue> args;
            // Each call gets references of its own, released after the call, so the table's values
            // stay valid for the second round.
            for (const RValue& arg : c.args) args.push_back(RValue_TakeReference(&arg));
            // 7 is none of the expected results, so a built-in that leaves its result unset is
            // caught.
            RValue result = Real(7);
            c.function(&result, self, self, (int)args.size(), args.data());
            EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_REAL) << c.name;
            EXPECT_EQ(result.val, c.result) << c.name;
            for (RValue& arg : args) RValue_Release(&arg);
        }
    }
    // Gives back the references the table itself has held since it was built.
    for (Case& c : cases) {
        for (RValue& arg : c.args) RValue_Release(&arg);
    }
    EXPECT_EQ(self_->imageIndex, 2.5f);
    EXPECT_STREQ(LastError(), "");
}

TEST_F(SkeletonBuiltinTest, WithoutASkeletonStateTheNameGettersGiveAnEmptyString)
{
    const struct {
        BuiltinFunctionProc function;
        int argc;
    } getters[] = {{F_SkeletonAnimationGet, 0}, {F_SkeletonAnimationGet, 1}, {F_SkeletonSkinGet, 0},
                   {F_SkeletonAttachmentGet, 1}};
    for (const auto& getter : getters) {
        // The array is filled even when the count passed is 0; the count alone tells the getter
        // how many arguments it has.
        RValue args[1] = {Str("slot")};
        // Starts as a number, so a getter that does not write its result yields the marker text
        // and not an empty string.
        RValue result = Real(3);
        getter.function(&result, self_, self_, getter.argc, args);
        EXPECT_EQ(Text(result), "") << getter.argc;
        RValue_Release(&result);
        RValue_Release(&args[0]);
    }
}

TEST_F(SkeletonBuiltinTest, OnlyTheMixReadsItsArgumentsWithoutAState)
{
    // A number where a name belongs: the mix reports it, the skin setter
    // never reads it.
    SelfCall skin(F_SkeletonSkinSet, self_, {Real(4)});
    EXPECT_STREQ(LastError(), "");
    // The mix reads its arguments before it looks for a state, so the wrong type is reported even
    // though nothing can be mixed. The message counts arguments from 1.
    SelfCall mix(F_SkeletonAnimationMix, self_, {Real(4), Str("run"), Real(0.5)});
    EXPECT_NE(std::string(LastError()).find("argument 1 incorrect type"), std::string::npos) << LastError();
}

TEST_F(SkeletonBuiltinTest, SpriteBuiltinsWantASkeletonSprite)
{
    int list = DS_CreateList();
    // The draw forms keep -1 and draw nothing, silently.
    for (double sprite : {(double)plain_, 99.0, -1.0}) {
        // Three ways to have no skeleton: a bitmap sprite, an index without a sprite, and -1.
        SelfCall draw(F_DrawSkeleton, self_,
                      {Real(sprite), Str("walk"), Str("red"), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0),
                       Real(0xFFFFFF), Real(1)});
        SelfCall time(F_DrawSkeletonTime, self_,
                      {Real(sprite), Str("walk"), Str("red"), Real(0.5), Real(0), Real(0), Real(1), Real(1), Real(0),
                       Real(0xFFFFFF), Real(1)});
        SelfCall boxes(F_DrawSkeletonCollision, self_,
                       {Real(sprite), Str("walk"), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), Real(255)});
        EXPECT_EQ(draw.Result(), -1);
        EXPECT_EQ(time.Result(), -1);
        EXPECT_EQ(boxes.Result(), -1);
    }
    // An empty vertex batch shows that no geometry was queued by any of the nine calls.
    EXPECT_EQ(VertexBatch_State().count, 0);
    EXPECT_STREQ(LastError(), "");

    // The list forms report, each with its own name.
    const struct {
        BuiltinFunctionProc function;
        const char* message;
    } lists[] = {
        {F_SkeletonAnimationList, "skeleton_animation_list: Sprite is not a Skeleton"},
        {F_SkeletonSkinList, "skeleton_skin_list: Sprite is not a Skeleton"},
        {F_SkeletonSlotData, "skeleton_slot_map: Sprite is not a Skeleton"},
    };
    for (const auto& form : lists) {
        for (double sprite : {(double)plain_, 99.0}) {
            // Each message must come from its own call, so the error state is cleared for every
            // sprite.
            Error_ResetState();
            SelfCall call(form.function, self_, {Real(sprite), Real(list)});
            EXPECT_EQ(call.Result(), -1);
            EXPECT_STREQ(LastError(), form.message) << sprite;
        }
    }
    // The refused calls must not have added anything to the list.
    EXPECT_EQ(g_DSListTable.Get(list)->Size(), 0);
}

// An instance drawn with the fixture's skeleton sprite: its state is made on
// first use.
class SkeletonStateBuiltinTest : public SkeletonBuiltinTest {
protected:
    void SetUp() override
    {
        SkeletonBuiltinTest::SetUp();
        skeleton_ = Sprite_AddNamed("spr_skeleton");
        CSprite* sprite = Sprite_Get(skeleton_);
        // The kind marks the sprite as a skeleton and the skeleton pointer supplies the data; both
        // are in place before an instance uses the sprite.
        sprite->kind = SPRITE_SKELETON;
        sprite->frameCount = SPRITE_SKELETON_FRAMES;
        sprite->skeleton = skeletontest::NewSkeletonSprite();
        // A fatal failure during set-up keeps the test body from running, so the tests can rely on
        // a valid skeleton.
        ASSERT_TRUE(sprite->skeleton->IsValid());
        body_ = Add(1, 100, 100);
        body_->SetSpriteIndex(skeleton_);
        // Asking for the animation creates the state, so each test of this fixture starts with
        // one. The plain instance self_ is still there as well.
        ASSERT_NE(body_->GetSkeletonAnimation(), nullptr);
    }

    // Calls a getter on the skeleton instance and returns its text. By default the argument count
    // is the number of values; passing argc overrides it, for instance to state a count of 0
    // explicitly.
    std::string Name(BuiltinFunctionProc getter, std::initializer_list<RValue> args, int argc = -1)
    {
        // The elements of an initializer list are const, so they are copied into a vector that the
        // built-in can be given and that can be released.
        std::vector<RValue> values(args);
        RValue result = Real(0);
        getter(&result, body_, body_, argc < 0 ? (int)values.size() : argc, values.data());
        // The text is copied into a std::string before the result is released, since the release
        // may free the characters.
        std::string text = Text(result);
        RValue_Release(&result);
        for (RValue& value : values) RValue_Release(&value);
        return text;
    }

    int skeleton_ = -1;
    CInstance* body_ = nullptr;
};

TEST_F(SkeletonStateBuiltinTest, AnimationsPerTrack)
{
    // Any value but 0 will do: it makes the rewind by the next call visible.
    body_->imageIndex = 4;
    EXPECT_EQ(SelfCall(F_SkeletonAnimationSet, body_, {Str("run")}).Result(), 1);
    EXPECT_EQ(body_->imageIndex, 0);
    EXPECT_EQ(SelfCall(F_SkeletonAnimationSetExt, body_, {Str("walk"), Real(1)}).Result(), 1);
    // Track 1 was set after track 0, yet the call without arguments still reports track 0.
    EXPECT_EQ(Name(F_SkeletonAnimationGet, {}), "run");
    EXPECT_EQ(Name(F_SkeletonAnimationGet, {Real(1)}), "walk");
    // The track is read only when exactly one argument comes.
    EXPECT_EQ(Name(F_SkeletonAnimationGet, {Real(1), Real(0)}), "run");
    EXPECT_EQ(SelfCall(F_SkeletonAnimationGetDuration, body_, {Str("run")}).Result(), 0.5);
    EXPECT_EQ(SelfCall(F_SkeletonAnimationMix, body_, {Str("run"), Str("walk"), Real(0.25)}).Result(), 1);
    // Clearing returns 0 here too, so the result does not tell whether there was a state; the
    // empty name on the next line does.
    EXPECT_EQ(SelfCall(F_SkeletonAnimationClear, body_, {Real(1)}).Result(), 0);
    EXPECT_EQ(Name(F_SkeletonAnimationGet, {Real(1)}), "");

    // Tracks go up to 1023; a higher number is refused, not a table of
    // billions of tracks.
    EXPECT_EQ(SelfCall(F_SkeletonAnimationSetExt, body_, {Str("walk"), Real(1023)}).Result(), 1);
    EXPECT_EQ(Name(F_SkeletonAnimationGet, {Real(1023)}), "walk");
    // Tests the first number above the limit and the largest 32-bit integer. Both are refused with
    // a message, and asking for such a track afterwards gives an empty name.
    for (double track : {1024.0, 2147483647.0}) {
        Error_ResetState();
        EXPECT_EQ(SelfCall(F_SkeletonAnimationSetExt, body_, {Str("walk"), Real(track)}).Result(), -1);
        EXPECT_STREQ(LastError(), "skeleton_animation_set_ext() - track number above 1023");
        EXPECT_EQ(Name(F_SkeletonAnimationGet, {Real(track)}), "");
    }
}

TEST_F(SkeletonStateBuiltinTest, SkinsAttachmentsAndTheCollisionFlag)
{
    // Registered with two arguments, called with none.
    EXPECT_EQ(Name(F_SkeletonSkinGet, {}, 0), "default");
    EXPECT_EQ(SelfCall(F_SkeletonSkinSet, body_, {Str("red")}).Result(), 1);
    // The getter returns the skin just set, so the result of 1 above stands for a real change and
    // not merely for an accepted call.
    EXPECT_EQ(Name(F_SkeletonSkinGet, {}, 0), "red");

    EXPECT_EQ(SelfCall(F_SkeletonAttachmentSet, body_, {Str("hand"), Str("glove")}).Result(), 1);
    EXPECT_EQ(Name(F_SkeletonAttachmentGet, {Str("hand")}), "glove");
    // A sprite index that names no sprite passes no name: the slot empties.
    EXPECT_EQ(SelfCall(F_SkeletonAttachmentSet, body_, {Str("hand"), Real(99)}).Result(), 1);
    EXPECT_EQ(Name(F_SkeletonAttachmentGet, {Str("hand")}), "");
    // Emptying one slot leaves the attachment in the other alone.
    EXPECT_EQ(Name(F_SkeletonAttachmentGet, {Str("body")}), "square");

    // An image index below 0 makes nothing and says nothing.
    EXPECT_EQ(SelfCall(F_SkeletonAttachmentCreate, body_,
                       {Str("badge"), Real(plain_), Real(-1), Real(0), Real(0), Real(1), Real(1), Real(0)})
                  .Result(),
              -1);
    // A sprite index without a sprite is refused in the same silent way as the negative image
    // index above.
    EXPECT_EQ(SelfCall(F_SkeletonAttachmentCreate, body_,
                       {Str("badge"), Real(99), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0)})
                  .Result(),
              -1);
    EXPECT_STREQ(LastError(), "");

    EXPECT_EQ(SelfCall(F_SkeletonCollisionDrawSet, body_, {Real(1)}).Result(), 1);
    // The switch is stored in the instance's animation state, which is why the call needs one.
    EXPECT_TRUE(body_->GetSkeletonAnimation()->drawCollision);
}

TEST_F(SkeletonStateBuiltinTest, BonesThroughMaps)
{
    int map = DS_CreateMap();
    EXPECT_EQ(SelfCall(F_SkeletonBoneDataGet, body_, {Str("root"), Real(map)}).Result(), 1);
    // With a state present, an unknown bone gives 0, while -1 is kept for an instance without a
    // state.
    EXPECT_EQ(SelfCall(F_SkeletonBoneDataGet, body_, {Str("leg"), Real(map)}).Result(), 0);
    EXPECT_EQ(SelfCall(F_SkeletonBoneDataSet, body_, {Str("arm"), Real(map)}).Result(), 1);
    // The bone exists this time but map 99 does not, which also gives 0.
    EXPECT_EQ(SelfCall(F_SkeletonBoneStateGet, body_, {Str("arm"), Real(99)}).Result(), 0);
    EXPECT_EQ(SelfCall(F_SkeletonBoneStateSet, body_, {Str("arm"), Real(map)}).Result(), 1);
}

TEST_F(SkeletonStateBuiltinTest, DrawingPosesTheCallersStateAndStillGivesMinusOne)
{
    // The sprite drawn is the caller's own, so the draw call sets the animation and skin on the
    // caller's state, and both remain after drawing.
    SelfCall draw(F_DrawSkeleton, body_,
                  {Real(skeleton_), Str("run"), Str("red"), Real(3), Real(10), Real(10), Real(1), Real(1), Real(0),
                   Real(0xFFFFFF), Real(1)});
    // The result is -1 for a successful draw as well, so it cannot be used to detect failure.
    EXPECT_EQ(draw.Result(), -1);
    EXPECT_EQ(Name(F_SkeletonAnimationGet, {}), "run");
    EXPECT_EQ(Name(F_SkeletonSkinGet, {}, 0), "red");
}

TEST_F(SkeletonStateBuiltinTest, ListsOfASkeletonSprite)
{
    // Index 5 names no list. The result would be -1 in any case, so the error message is the only
    // sign of failure.
    SelfCall missing(F_SkeletonSkinList, body_, {Real(skeleton_), Real(5)});
    EXPECT_EQ(missing.Result(), -1);
    EXPECT_STREQ(LastError(), "Data structure with index does not exist.");
    Error_ResetState();
    int list = DS_CreateList();
    // Success also returns -1; the list contents and the empty error below show that the calls
    // worked.
    EXPECT_EQ(SelfCall(F_SkeletonAnimationList, body_, {Real(skeleton_), Real(list)}).Result(), -1);
    EXPECT_EQ(SelfCall(F_SkeletonSkinList, body_, {Real(skeleton_), Real(list)}).Result(), -1);
    EXPECT_EQ(SelfCall(F_SkeletonSlotData, body_, {Real(skeleton_), Real(list)}).Result(), -1);
    // The calls append and do not clear the list first, so the three pairs of entries add up: 2 +
    // 2 + 2 = 6.
    EXPECT_EQ(g_DSListTable.Get(list)->Size(), 6);  // two animations, two skins, two slots
    EXPECT_STREQ(LastError(), "");
}

}  // namespace
