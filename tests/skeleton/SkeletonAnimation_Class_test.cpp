/*
 * Drives skeleton instances the way a running game does: pose one at a frame, ask for its box,
 * change its animations, skins and attachments by name, and copy it whole. The tests build their
 * instances over the sprite from the fixture, so playback starts fresh while the skeleton data
 * underneath comes from one block. Pose is given a frame number and a game speed, and the track
 * time checked here follows from the frames passed since the Pose before it.
 */
#include "skeleton/SkeletonAnimation_Class.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skeleton/SkeletonBlockFixture.h"

namespace {

using skeletontest::BlockSkeleton;
using skeletontest::FPS;

class SkeletonInstanceStateTest : public skeletontest::SkeletonBlockTest {};

TEST_F(SkeletonInstanceStateTest, TheBlockReadsIntoBonesSlotsSkinsAndAnimations)
{
    const spSkeletonData* data = Sprite()->data;
    ASSERT_TRUE(Sprite()->IsValid());
    EXPECT_EQ(data->bonesCount, 2);
    EXPECT_EQ(data->slotsCount, 2);
    EXPECT_EQ(data->skinsCount, 4);
    ASSERT_EQ(data->animationsCount, 2);
    EXPECT_STREQ(data->animations[0]->name, "turn");
    // The page took the embedded image as a texture.
    ASSERT_NE(Sprite()->atlas->pages, nullptr);
    EXPECT_NE(Sprite()->atlas->pages->textureId, 0);
    EXPECT_EQ(Sprite()->atlas->pages->width, 32);
    // The block's bytes stay scrambled: they read again.
    BlockSkeleton again;
    again.body = block_.body;
    EXPECT_TRUE(again.Read());
}

TEST_F(SkeletonInstanceStateTest, PosingAdvancesForwardByTheFramesBetween)
{
    CSkeletonInstance state(Sprite());
    // The loop length the wrap below counts with: from frame 10 to frame 3 is 30 - 10 + 3 = 23
    // frames.
    ASSERT_EQ(state.GetFrameCount(FPS), 30);
    state.Pose(10, FPS, 5, 5, 1, 1, 0);
    EXPECT_NEAR(TrackTime(state), 10.0f / 30, 1e-5);
    // The same pose again does not advance.
    state.Pose(10, FPS, 5, 5, 1, 1, 0);
    EXPECT_NEAR(TrackTime(state), 10.0f / 30, 1e-5);
    // Back to frame 3 goes forward around the loop: 23 frames.
    state.Pose(3, FPS, 5, 5, 1, 1, 0);
    // The track time runs on past the end of the loop: 10 + 23 = 33 frames, not back to 3.
    EXPECT_NEAR(TrackTime(state), 33.0f / 30, 1e-5);
    // A moved skeleton on the same frame is placed again without advancing.
    state.Pose(3, FPS, 7, 5, 1, 1, 0);
    EXPECT_NEAR(TrackTime(state), 33.0f / 30, 1e-5);
    EXPECT_EQ(state.skeleton->x, 7.0f);
}

TEST_F(SkeletonInstanceStateTest, ANegativeScaleFlipsAndKeepsTheRootScalePositive)
{
    CSkeletonInstance state(Sprite());
    // The sign and the size of a scale go separate ways: -2 sets flipX and leaves a root scaleX of
    // 2, while 3 leaves flipY clear.
    state.Pose(1, FPS, 0, 0, -2, 3, 45);
    EXPECT_TRUE(state.skeleton->flipX);
    EXPECT_FALSE(state.skeleton->flipY);
    EXPECT_EQ(state.skeleton->root->scaleX, 2.0f);
    EXPECT_EQ(state.skeleton->root->scaleY, 3.0f);
    EXPECT_EQ(state.skeleton->root->rotation, 45.0f);
}

TEST_F(SkeletonInstanceStateTest, TheBoundingBoxIsThereOnlyOnceAPoseGaveIt)
{
    CSkeletonInstance state(Sprite());
    // Filled with -1 so that the refused call can be seen to leave the box alone.
    int32_t box[4] = {-1, -1, -1, -1};
    EXPECT_EQ(state.GetBoundingBox(box, 0, FPS, 32, 32, 1, 1, 0), 0);
    EXPECT_EQ(box[0], -1);
    state.Pose(1, FPS, 32, 32, 1, 1, 0);
    // The low edges come first, then the high ones: 10 to each side of (32, 32) gives 22 and 42.
    ASSERT_EQ(state.GetBoundingBox(box, 1, FPS, 32, 32, 1, 1, 0), 1);
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{22, 22, 42, 42}));
}

TEST_F(SkeletonInstanceStateTest, AnimationsSkinsAndAttachmentsByName)
{
    CSkeletonInstance state(Sprite());
    EXPECT_STREQ(state.GetAnimation(0), "turn");
    EXPECT_STREQ(state.GetAnimation(1), "");
    state.SetAnimation("wave");
    EXPECT_STREQ(state.GetAnimation(0), "wave");
    EXPECT_EQ(state.GetFrameCount(FPS), 60);
    // An unknown name leaves the track playing what it had.
    state.SetAnimation("nothing");
    EXPECT_STREQ(state.GetAnimation(0), "wave");
    state.SetAnimationExt(nullptr, 1);  // other tracks need a name
    EXPECT_STREQ(state.GetAnimation(1), "");
    state.SetAnimationExt("turn", 1);
    EXPECT_STREQ(state.GetAnimation(1), "turn");
    EXPECT_STREQ(state.GetAnimation(0), "wave");
    state.ClearAnimation(1);
    EXPECT_STREQ(state.GetAnimation(1), "");
    // On track 0 a null name is not ignored as it was on track 1: it goes back to "turn", the
    // first animation in the data.
    state.SetAnimation(nullptr);
    EXPECT_STREQ(state.GetAnimation(0), "turn");

    EXPECT_FLOAT_EQ(Skeleton_GetAnimationDuration(&state, "wave"), 2.0f);
    // Emptied first, so that the comparison below sees the one warning and nothing printed
    // earlier.
    console_.text.clear();
    EXPECT_EQ(Skeleton_GetAnimationDuration(&state, "run"), 0.0f);
    EXPECT_EQ(console_.text, "WARNING: Could not find animation \"run\"\n");

    EXPECT_STREQ(state.GetSkin(), "default");
    state.SetSkin("blue");
    EXPECT_STREQ(state.GetSkin(), "blue");
    state.SetSkin(nullptr);
    EXPECT_STREQ(state.GetSkin(), "default");

    EXPECT_STREQ(state.GetAttachment("hitbox"), "box");
    // A null name empties the slot and counts as success, while unknown names give 0 and change
    // nothing.
    EXPECT_EQ(state.SetAttachment("hitbox", nullptr), 1);
    EXPECT_STREQ(state.GetAttachment("hitbox"), "");
    EXPECT_EQ(state.SetAttachment("hitbox", "box"), 1);
    EXPECT_STREQ(state.GetAttachment("hitbox"), "box");
    EXPECT_EQ(state.SetAttachment("hitbox", "nothing"), 0);
    EXPECT_STREQ(state.GetAttachment("hitbox"), "box");
    EXPECT_EQ(state.SetAttachment("nowhere", "box"), 0);
    EXPECT_STREQ(state.GetAttachment("nowhere"), "");
}

TEST_F(SkeletonInstanceStateTest, ACopyTakesTracksSkinMixesAndThePose)
{
    CSkeletonInstance state(Sprite());
    state.SetAnimation("wave");
    // Track 1 stays empty, so the copy has to get across a gap between the tracks.
    state.SetAnimationExt("turn", 2);
    state.SetSkin("blue");
    state.SetMix("turn", "wave", 0.25f);
    state.drawCollision = true;
    state.Pose(12, FPS, 40, 30, 1, 1, 10);

    CSkeletonInstance copy(Sprite());
    copy.Assign(&state, FPS);
    EXPECT_STREQ(copy.GetAnimation(0), "wave");
    EXPECT_STREQ(copy.GetAnimation(2), "turn");
    EXPECT_STREQ(copy.GetSkin(), "blue");
    EXPECT_TRUE(copy.drawCollision);
    EXPECT_EQ(copy.lastFrame, 12);
    EXPECT_EQ(copy.skeleton->x, 40.0f);
    EXPECT_EQ(copy.skeleton->root->rotation, 10.0f);
    // Mixes are looked up by animation pointer, so both animations are found through the copy's
    // own data.
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(copy.stateData, spSkeletonData_findAnimation(copy.data, "turn"),
                                                spSkeletonData_findAnimation(copy.data, "wave")),
                    0.25f);
}

}  // namespace
