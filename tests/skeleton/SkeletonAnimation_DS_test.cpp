/*
 * Checks the calls that carry skeleton data through lists and maps: names, slots, and bone values
 * read and written by key. Lists are appended to and maps are filled in, so earlier contents stay
 * unless the same key is written again. Bone setup data belongs to the sprite and shows in its
 * other instances, whereas bone state belongs to one instance, and a change to it reaches the
 * world values only with the next Pose.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"
#include "skeleton/SkeletonAnimation_Class.h"
#include "skeleton/SkeletonSpriteFixture.h"

namespace {

const double FPS = 30;  // the game speed the poses count frames at

class SkeletonDSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(sprite_->IsValid());
        state_ = std::make_unique<CSkeletonInstance>(sprite_.get());
    }
    void TearDown() override
    {
        // The instance goes before the runner is reset, not after it as the member's own
        // destruction would have it.
        state_.reset();
        Runner_ResetAll();
    }

    // The list's values as text (reals as whole numbers).
    static std::vector<std::string> Items(int list)
    {
        std::vector<std::string> items;
        // The list must exist, as the result is used unchecked.
        CDS_List* target = g_DSListTable.Get(list);
        for (int i = 0; i < target->Size(); i++) {
            RValue* value = target->GetValue(i);
            // Map handles are stored as reals; they become whole-number text here, which the slot
            // test turns back with stoi.
            if (RValue_Kind(value) == KIND_STRING) items.push_back(value->pRefString->text);
            else items.push_back(std::to_string((int)value->val));
        }
        return items;
    }

    // Gives a pointer to the value inside the map, not a copy, or null when the key is missing.
    // The key text is needed only for the lookup and is released before returning.
    static RValue* Find(int map, const char* key)
    {
        RValue name = Str(key);
        MapEntry* entry = g_DSMapTable.Get(map)->Find(&name);
        RValue_Release(&name);
        return entry ? &entry->value : nullptr;
    }
    static double RealAt(int map, const char* key)
    {
        RValue* value = Find(map, key);
        // Stands for a missing key or a value that is not a real; no bone value expected here
        // equals it, so the comparison fails instead of reading through null.
        return value && RValue_Kind(value) == KIND_REAL ? value->val : -12345;
    }
    static std::string TextAt(int map, const char* key)
    {
        RValue* value = Find(map, key);
        return value && RValue_Kind(value) == KIND_STRING ? value->pRefString->text : "<missing>";
    }
    static void Put(int map, const char* key, double real)
    {
        RValue name = Str(key), value = Real(real);
        g_DSMapTable.Get(map)->Replace(&name, &value);
        // Only the name holds a string to let go of; the value is a plain real.
        RValue_Release(&name);
    }

    std::unique_ptr<CSkeletonSprite> sprite_{skeletontest::NewSkeletonSprite()};
    std::unique_ptr<CSkeletonInstance> state_;
};

TEST_F(SkeletonDSTest, NamesAndSlotsAreAppendedToTheList)
{
    int list = DS_CreateList();
    RValue first = Str("kept");
    g_DSListTable.Get(list)->Add(&first);
    // The list keeps its own hold on the text, which the check for "kept" below relies on.
    RValue_Release(&first);
    Skeleton_ListAnimations(sprite_.get(), list);
    Skeleton_ListSkins(sprite_.get(), list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"kept", "walk", "run", "default", "red"}));

    int slots = DS_CreateList();
    Skeleton_SlotData(sprite_.get(), slots);
    // Each item is the handle of a map made for one slot, in slot order.
    std::vector<std::string> handles = Items(slots);
    ASSERT_EQ(handles.size(), 2u);
    // A slot with no setup attachment gets the text "(none)" and not a missing key, so both maps
    // have three entries.
    const struct {
        const char *name, *bone, *attachment;
    } expected[] = {{"body", "root", "square"}, {"hand", "arm", "(none)"}};
    for (int i = 0; i < 2; i++) {
        int map = std::stoi(handles[(size_t)i]);
        ASSERT_NE(g_DSMapTable.Get(map), nullptr);
        EXPECT_EQ(g_DSMapTable.Get(map)->Size(), 3);
        EXPECT_EQ(TextAt(map, "name"), expected[i].name);
        EXPECT_EQ(TextAt(map, "bone"), expected[i].bone);
        EXPECT_EQ(TextAt(map, "attachment"), expected[i].attachment);
    }

    // A list that does not exist gets nothing and breaks nothing.
    Skeleton_ListAnimations(sprite_.get(), 99);
    Skeleton_SlotData(sprite_.get(), -1);
}

TEST_F(SkeletonDSTest, BoneSetupDataGoesThroughAMapAndIsSharedByTheSprite)
{
    int map = DS_CreateMap();
    ASSERT_EQ(Skeleton_GetBoneData(state_.get(), "root", map), 1);
    // The root has no parent, and the key is left out, not written empty.
    EXPECT_EQ(Find(map, "parent"), nullptr);
    EXPECT_EQ(RealAt(map, "xscale"), 1);
    // The same map again: the arm's values replace the root's, so xscale goes from 1 to 2, and
    // "parent" is added.
    ASSERT_EQ(Skeleton_GetBoneData(state_.get(), "arm", map), 1);
    const struct {
        const char* key;
        double value;
    } arm[] = {{"length", 12}, {"x", 3}, {"y", 4}, {"angle", 30}, {"xscale", 2}, {"yscale", 0.5}};
    for (const auto& field : arm) EXPECT_EQ(RealAt(map, field.key), field.value) << field.key;
    EXPECT_EQ(TextAt(map, "parent"), "root");

    // Only the keys present change the setup; another state of the sprite
    // sees the change.
    int changes = DS_CreateMap();
    Put(changes, "x", 7);
    Put(changes, "angle", -15);
    ASSERT_EQ(Skeleton_SetBoneData(state_.get(), "arm", changes), 1);
    CSkeletonInstance other(sprite_.get());
    int read = DS_CreateMap();
    ASSERT_EQ(Skeleton_GetBoneData(&other, "arm", read), 1);
    EXPECT_EQ(RealAt(read, "x"), 7);
    EXPECT_EQ(RealAt(read, "angle"), -15);
    EXPECT_EQ(RealAt(read, "y"), 4);
    EXPECT_EQ(RealAt(read, "length"), 12);

    // Unknown bones and maps.
    EXPECT_EQ(Skeleton_GetBoneData(state_.get(), "leg", map), 0);
    EXPECT_EQ(Skeleton_SetBoneData(state_.get(), "arm", 99), 0);
    EXPECT_EQ(Skeleton_GetBoneData(state_.get(), "arm", -1), 0);
}

TEST_F(SkeletonDSTest, BoneStateIsTheCurrentPoseAndTheWorldFollowsAtTheNextPose)
{
    // World values come from a pose, so one is needed before they are read.
    state_->Pose(0, FPS, 50, 60, 1, 1, 0);
    int map = DS_CreateMap();
    ASSERT_EQ(Skeleton_GetBoneState(state_.get(), "arm", map), 1);
    EXPECT_EQ(TextAt(map, "parent"), "root");
    for (const char* key : {"x", "y", "angle", "xscale", "yscale", "worldX", "worldY", "worldAngle", "worldScaleX",
                            "worldScaleY"}) {
        EXPECT_NE(Find(map, key), nullptr) << key;
    }
    EXPECT_EQ(RealAt(map, "x"), 3);
    EXPECT_EQ(RealAt(map, "xscale"), 2);
    // Kept to show that writing x does not move the world position by itself.
    double worldX = RealAt(map, "worldX");

    int changes = DS_CreateMap();
    Put(changes, "x", 13);
    ASSERT_EQ(Skeleton_SetBoneState(state_.get(), "arm", changes), 1);
    ASSERT_EQ(Skeleton_GetBoneState(state_.get(), "arm", map), 1);
    EXPECT_EQ(RealAt(map, "x"), 13);
    EXPECT_EQ(RealAt(map, "worldX"), worldX);
    // The same frame and place, so no time passes, yet the world values are worked out again from
    // the new x.
    state_->Pose(0, FPS, 50, 60, 1, 1, 0);
    ASSERT_EQ(Skeleton_GetBoneState(state_.get(), "arm", map), 1);
    // x went from 3 to 13 under a root with scale 1 and angle 0, so the 10 arrives in worldX
    // unchanged. Compared as floats, since the sum is rounded to that precision.
    EXPECT_FLOAT_EQ((float)RealAt(map, "worldX"), (float)worldX + 10);
    // The setup is untouched.
    int setup = DS_CreateMap();
    ASSERT_EQ(Skeleton_GetBoneData(state_.get(), "arm", setup), 1);
    EXPECT_EQ(RealAt(setup, "x"), 3);

    ASSERT_EQ(Skeleton_GetBoneState(state_.get(), "root", map), 1);
    EXPECT_EQ(TextAt(map, "parent"), "root");  // left from the arm: the root writes none
    // A fresh map is needed to see that the root writes no parent.
    int root = DS_CreateMap();
    ASSERT_EQ(Skeleton_GetBoneState(state_.get(), "root", root), 1);
    EXPECT_EQ(Find(root, "parent"), nullptr);
    EXPECT_EQ(Skeleton_GetBoneState(state_.get(), "leg", map), 0);
    EXPECT_EQ(Skeleton_SetBoneState(state_.get(), "arm", 99), 0);
}

}  // namespace
