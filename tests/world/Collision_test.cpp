#include "world/Collision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Frame.h"
#include "world/CollisionTestSupport.h"
#include "world/Command.h"
#include "world/Command_Collision.h"
#include "world/EventDispatch.h"
#include "world/InputState.h"
#include "world/RTree.h"
#include "world/Run.h"

using worldtest::Calls;

namespace {

using collisiontest::SPR_ANIMATED;

// Object 0 handles collisions with object 1 and object 1 with object 0;
// object 2 handles nothing. Run with the spatial index off and on.
class CollisionPassTest : public collisiontest::CollisionWorld, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        Start({{{4, 1}, {3, 2}}, {{4, 0}, {3, 2}}, {}}, GetParam());
    }

    // "self id/subtype" per collision event since the last call.
    static std::vector<std::string> Events()
    {
        std::vector<std::string> events;
        for (const worldtest::ProbeCall& call : Calls()) {
            if (call.type == EVENT_COLLISION) events.push_back(std::to_string(call.self) + "/" + std::to_string(call.subtype));
        }
        Calls().clear();
        return events;
    }
};

TEST_P(CollisionPassTest, EachOfTwoOverlappingInstancesHearsOneEventAPass)
{
    CInstance* a = Add(0, 0, 0);
    CInstance* b = Add(1, 5, 5);
    Add(2, 3, 3);  // overlaps both, no events between them
    HandleCollision();
    std::string first = std::to_string(a->id) + "/1", second = std::to_string(b->id) + "/0";
    // With the index the instance searched around (the latest added) comes
    // first; without it the pair's first object does.
    if (GetParam()) {
        EXPECT_EQ(Events(), (std::vector<std::string>{second, first}));
    } else {
        EXPECT_EQ(Events(), (std::vector<std::string>{first, second}));
    }
    // Standing still they meet again in every pass.
    HandleCollision();
    EXPECT_EQ(Events().size(), 2u);
}

TEST_P(CollisionPassTest, ASolidPairIsPutBackBeforeItsEventsAndAfterMovingOnIfStillMeeting)
{
    CInstance* mover = Add(0, 0, 0);
    CInstance* wall = Add(1, 12, 0);
    wall->solid = 1;
    mover->SetHSpeed(5);
    mover->SetPosition(5, 0);  // moved this step from (0, 0)
    std::vector<float> seen;
    worldtest::Hook() = [&](CInstance* self) { seen.push_back(self->x); };
    HandleCollision();
    worldtest::Hook() = nullptr;
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_EQ(seen.size(), 2u);
    for (float x : seen) EXPECT_TRUE(x == 0 || x == 12) << x;  // back at the previous positions
    EXPECT_EQ(mover->x, 0.0f);  // moved on to 5 again, met again, put back
    EXPECT_EQ(wall->x, 12.0f);

    // Without a solid one nobody is moved.
    wall->solid = 0;
    mover->SetPosition(5, 0);
    HandleCollision();
    EXPECT_EQ(mover->x, 5.0f);
}

TEST_P(CollisionPassTest, DeactivatedDestroyedAndNewInstancesTakeNoPart)
{
    CInstance* a = Add(0, 0, 0);
    CInstance* b = Add(1, 5, 5);
    b->deactivated = 1;
    HandleCollision();
    EXPECT_TRUE(Events().empty());
    b->deactivated = 0;
    b->SetPosition(5, 6);
    a->marked = 1;
    HandleCollision();
    EXPECT_TRUE(Events().empty());
    a->marked = 0;

    // Each event makes another instance over b: not tested in this pass.
    worldtest::Hook() = [&](CInstance*) { Command_InstanceCreate(0, 6, 6); };
    a->SetPosition(1, 1);
    HandleCollision();
    worldtest::Hook() = nullptr;
    EXPECT_EQ(Events().size(), 2u);
    HandleCollision();
    EXPECT_EQ(Events().size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(IndexOffAndOn, CollisionPassTest, ::testing::Bool());

using CollisionIndexTest = CollisionPassTest;

TEST_P(CollisionIndexTest, OnlyAnimatedPreciseMasksStayOnTheCheckListWhenStill)
{
    CInstance* animated = Add(2, 0, 0);
    animated->SetSpriteIndex(SPR_ANIMATED);
    CInstance* still = Add(2, 100, 0);
    HandleCollision();
    EXPECT_EQ(animated->checkLink.list, &CollisionCheckList);
    EXPECT_EQ(still->checkLink.list, nullptr);
    int stamp = CollisionPassStamp;
    HandleCollision();
    EXPECT_EQ(CollisionPassStamp, stamp + 1);
    EXPECT_EQ(animated->collisionStamp, stamp);
}

TEST_P(CollisionIndexTest, TheIndexNeverHoldsInstancesOfARoomThatWasLeft)
{
    CInstance* kept = Add(0, 0, 0);
    kept->persistent = 1;
    CRoom next;
    Current_Room = &next;
    Collision_RoomStart(&next);
    Add(1, 0, 0, &next);
    HandleCollision();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 0, false, false, -5, -5, 5, 5), nullptr);
    int found = 0;
    SpatialTreeQuery(SpatialTree, SpatialTree->root, RTreeRect{-1000, -1000, 1000, 1000}, &found, nullptr, nullptr);
    EXPECT_EQ(found, 1);

    // Back in the kept room its instance is indexed and searched again.
    Current_Room = &room_;
    Collision_RoomStart(&room_);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 0, false, false, -5, -5, 5, 5), kept);
    EmptyRoom(&next);
}

TEST_P(CollisionIndexTest, MassDestructionRebuildsTheIndexFromTheRoom)
{
    std::vector<CInstance*> made;
    for (int i = 0; i < 300; i++) made.push_back(Add(2, (float)(i % 20) * 12, (float)(i / 20) * 12));
    for (int i = 0; i < 260; i++) made[i]->marked = 1;
    room_.RemoveDeletedInstances();
    ASSERT_NE(SpatialTree, nullptr);
    int found = 0;
    SpatialTreeQuery(SpatialTree, SpatialTree->root, RTreeRect{-1000, -1000, 10000, 10000}, &found, nullptr, nullptr);
    EXPECT_EQ(found, 40);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 2, false, false, 0, 0, 5, 5), nullptr);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 2, false, false, 0, 13 * 12, 5, 13 * 12 + 5), made[260]);
}

// A rebuild keeps the entries of deactivated instances: activated again
// without moving, they are found at once.
TEST_P(CollisionIndexTest, ARebuildKeepsDeactivatedInstancesIndexed)
{
    CInstance* sleeper = Add(2, 0, 0);
    sleeper->deactivated = 1;
    Collision_RoomStart(&room_);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 2, false, false, 0, 0, 5, 5), nullptr);
    sleeper->deactivated = 0;
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 2, false, false, 0, 0, 5, 5), sleeper);
}

INSTANTIATE_TEST_SUITE_P(IndexOn, CollisionIndexTest, ::testing::Values(true));

// The step runs the pass after the other events and before the end step.
class CollisionStepTest : public CollisionPassTest {
protected:
    void SetUp() override
    {
        CollisionPassTest::SetUp();
        IO_Init();
    }
};

TEST_P(CollisionStepTest, TheStepRunsThePassBeforeTheEndStep)
{
    CInstance* a = Add(0, 0, 0);
    Add(1, 5, 5);
    DoAStep();
    std::vector<int> types;
    for (const worldtest::ProbeCall& call : Calls()) {
        if (call.self == a->id) types.push_back(call.type * 10 + call.subtype);
    }
    EXPECT_EQ(types, (std::vector<int>{41, 32}));
    Calls().clear();
}

INSTANTIATE_TEST_SUITE_P(IndexOffAndOn, CollisionStepTest, ::testing::Bool());

}  // namespace
