/*
 * Steps a small room once through HandleInstanceMovement and checks where its instances end up,
 * which events fire and what the call returns. The fixture loads one object whose path-end event
 * is a probe, and Add links instances into room_ through their next pointers. Movement reads the
 * global Current_Room, so SetUp must set it before a test makes the call.
 */
#include "world/HandleInstanceMovement.h"

#include <gtest/gtest.h>

#include "data/Path.h"
#include "world/EventDispatch.h"
#include "world/WorldTestSupport.h"

using gamebuild::FileObject;
using gamebuild::FilePath;
using gamebuild::GameFile;
using worldtest::Calls;

namespace {

class MovementTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Object 0 handles the end of a path; path 0 is a line 100 long.
        GameFile file;
        int probe = ProbeCode(file);
        FileObject object;
        object.name = "obj_walker";
        object.events.push_back({7, 8, probe});
        file.objects = {object};
        FilePath path;
        path.name = "pth_line";
        path.points = {{0, 0, 100}, {100, 0, 100}};
        file.paths = {path};
        LoadGame(file);
        Current_Room = &room_;
    }

    void TearDown() override
    {
        // The hook is global, so a lambda left here would still run in the next test.
        InstancePhysics.stepWorld = nullptr;
        room_.activeHead = nullptr;  // the instances are the fixture's
        WorldTest::TearDown();
    }

    // Appended to the room's active list.
    CInstance* Add(int id, float x, float y)
    {
        CInstance* instance = Make(0, id);
        instance->SetPosition(x, y);
        CInstance** end = &room_.activeHead;
        while (*end) end = &(*end)->next;
        *end = instance;
        return instance;
    }

    CRoom room_;
};

TEST_F(MovementTest, EveryActiveInstanceMovesAndOnlyOldOnesHearThePathEnd)
{
    ASSERT_EQ(Path_Find("pth_line"), 0);
    // Speed 25 on a path 100 long advances the position by 0.25, so 0.75 reaches 1.0 in this one
    // step.
    CInstance* ending = Add(100001, 10, 20);
    ending->StartPath(0, true, PATH_END_RESTART, 25, 1, 0);
    ending->pathPosition = 0.75f;
    CInstance* walker = Add(100002, 0, 0);
    walker->SetHSpeed(2);
    walker->SetVSpeed(-1);
    walker->gravity = 0.5f;
    CInstance* newborn = Add(100003, 10, 20);
    newborn->StartPath(0, true, PATH_END_RESTART, 25, 1, 0);
    newborn->pathPosition = 0.75f;
    CInstance* doomed = Add(100004, 5, 5);
    doomed->SetHSpeed(1);
    doomed->marked = 1;
    int64_t stamp = Event_StampCounter;
    // The movement call raises the counter to stamp + 1. An instance stamped with that value still
    // moves but gets no event.
    newborn->creationStamp = stamp + 1;  // made by an event of this step

    EXPECT_EQ(HandleInstanceMovement(true), 0);
    EXPECT_EQ(Event_StampCounter, stamp + 1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, 100001);
    EXPECT_EQ(Calls()[0].type, 7);
    EXPECT_EQ(Calls()[0].subtype, 8);
    EXPECT_EQ(ending->x, 10.0f);  // back at the start
    EXPECT_EQ(newborn->x, 10.0f);
    EXPECT_EQ(newborn->pathPosition, 0.0f);
    // Gravity first, then the move by the new speeds.
    EXPECT_FLOAT_EQ(walker->x, 2);
    // Vertical speed -1 plus gravity 0.5 gives -0.5. Moving before adding gravity would give -1.
    EXPECT_FLOAT_EQ(walker->y, -0.5f);
    EXPECT_EQ(doomed->x, 6.0f);
    EXPECT_EQ(walker->boxDirty, 1);
}

TEST_F(MovementTest, ASteppedPhysicsWorldMovesNothingHere)
{
    CInstance* walker = Add(100001, 0, 0);
    walker->SetHSpeed(3);
    // This hook returns its anyPath argument, so true makes the call return 1 with x untouched,
    // while false lets the normal movement run.
    InstancePhysics.stepWorld = [](CRoom*, bool anyPath) { return anyPath; };
    EXPECT_EQ(HandleInstanceMovement(true), 1);
    EXPECT_EQ(walker->x, 0.0f);
    // A room without a world moves its instances.
    EXPECT_EQ(HandleInstanceMovement(false), 0);
    EXPECT_EQ(walker->x, 3.0f);
    Current_Room = nullptr;
    EXPECT_EQ(HandleInstanceMovement(false), 0);
}

}  // namespace
