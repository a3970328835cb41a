#include "gamebuild/Demo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLTestContext.h"
#include "draw/Room_Draw.h"
#include "host/Frame.h"
#include "host/StartUp.h"
#include "load/LoaderTestSupport.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Variable_BuiltIn.h"

namespace {

class DemoTest : public loadertest::LoaderTest {
protected:
    void TearDown() override
    {
        EndGame();
        LoaderTest::TearDown();
    }
};

// The demo runs headless through the runner's start and frames and ends the
// game by itself after walking through both rooms.
TEST_F(DemoTest, TheDemoWalksThroughItsRoomsAndEndsItself)
{
    gamebuild::GameFile file = gamebuild::DemoGame();
    BuiltinVariables_Init();  // the subsystems' start, before the file is read
    ASSERT_EQ(Load(file), 0);
    Run_Start();
    int frames = 0;
    while (Run_MainLoop && frames < 1000) {
        TickRunner();
        frames++;
    }
    EXPECT_FALSE(Run_MainLoop);
    EXPECT_EQ(New_Room, -100);
    EXPECT_GT(frames, 60);
    EXPECT_LT(frames, 200);
    const std::vector<std::string> expected = {
        "walker 100001 starts at x 0 in room 0",
        "walker 100002 starts at x 40 in room 0",
        "keeper has seen 1 room(s)",
        "walker 100002 reached x 100",
        "walker 100004 starts at x -40 in room 1",
        "keeper has seen 2 room(s)",
        "crate 100005 lands on the ground",
        "walker 100004 reached x 100",
        "the last room is done: game_end",
    };
    int last = -1;
    for (const std::string& line : expected) {
        int at = IndexOf(line);
        EXPECT_GT(at, last) << line;
        last = at;
    }
    EXPECT_EQ(LinesWith("crate 100005 lands on the ground"), 1);
    EXPECT_EQ(LinesWith("ERROR"), 0);
}

// The demo's picture, drawn offscreen and read back after its frames: each
// walker's square where the walker stands and the room's colour where it
// stood, the keeper's white title and its green ground bar, in both rooms;
// in the second room the crate still above the ground, then on it.
class DemoPictureTest : public DemoTest {
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        StartUp_InstallHooks();
        FormHooks.registerBuiltins = loadertest::RegisterOnce;
    }
    void TearDown() override
    {
        DemoTest::TearDown();
        HeadlessGL_BindScreen();
    }

    static uint32_t Pixel(int x, int y)
    {
        HeadlessGL_BindScreen();
        return GLTest_ScreenPixel(x, y);
    }
};

TEST_F(DemoPictureTest, TheWalkersMoveAndTheKeeperDrawsItsTitleAndGround)
{
    using namespace gamebuild;
    GameFile file = DemoGame();
    BuiltinVariables_Init();
    ASSERT_EQ(Load(file), 0);
    Run_Start();
    const uint32_t room = 0xFF000000u | DEMO_ROOM_COLOUR, ground = 0xFF000000u | DEMO_GROUND_COLOUR;
    const int half = DEMO_WALKER_SIZE / 2;
    // Walker 100002 in the first room (from x 40), 100004 in the second
    // (from x -40), each seen twice.
    struct Look {
        int frames, id, roomIndex;
    } looks[] = {{5, 100002, 0}, {20, 100002, 0}, {20, 100004, 1}, {50, 100004, 1}};
    int lastX = INT_MIN;
    for (const Look& look : looks) {
        for (int i = 0; i < look.frames && Run_MainLoop; i++) TickRunner();
        ASSERT_EQ(Current_Room_Index, look.roomIndex);
        CInstance* walker = InstanceIdMap_Find(look.id);
        ASSERT_NE(walker, nullptr);
        int x = (int)walker->x, y = (int)walker->y;
        SCOPED_TRACE("walker " + std::to_string(look.id) + " at " + std::to_string(x));
        EXPECT_EQ(Pixel(x + half, y + half), DEMO_WALKER_COLOUR);
        EXPECT_EQ(Pixel(x + DEMO_WALKER_SIZE - 1, y + half), DEMO_WALKER_COLOUR);
        EXPECT_EQ(Pixel(x + DEMO_WALKER_SIZE + 1, y + half), room);
        if (x > 4) EXPECT_EQ(Pixel(x - 4, y + half), room);  // where it stood
        if (look.id == 100004 && lastX != INT_MIN) EXPECT_GT(x, lastX);
        if (look.id == 100004) lastX = x;
        EXPECT_EQ(Pixel(320, (DEMO_GROUND_TOP + DEMO_GROUND_BOTTOM) / 2), ground);
        EXPECT_EQ(Pixel(320, DEMO_GROUND_TOP - 2), room);
        if (look.roomIndex == 1) {
            uint32_t onGround = look.frames == 50 ? DEMO_WALKER_COLOUR : room;
            EXPECT_EQ(Pixel(DEMO_CRATE_X + half, DEMO_GROUND_TOP - half), onGround) << "the crate";
            EXPECT_EQ(Pixel(DEMO_CRATE_X + half, DEMO_GROUND_TOP - 3 * half), room) << "above the crate";
        }
        int white = 0;
        for (int ty = 16; ty < 32; ty++)
            for (int tx = 16; tx < 200; tx++) white += Pixel(tx, ty) == 0xFFFFFFFFu;
        EXPECT_GT(white, 30) << "the title";
    }
    EXPECT_EQ(LinesWith("ERROR"), 0);
}

}  // namespace
