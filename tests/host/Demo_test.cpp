#include "gamebuild/Demo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "load/LoaderTestSupport.h"
#include "room/Room.h"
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
        "walker 100004 reached x 100",
        "the last room is done: game_end",
    };
    int last = -1;
    for (const std::string& line : expected) {
        int at = IndexOf(line);
        EXPECT_GT(at, last) << line;
        last = at;
    }
    EXPECT_EQ(LinesWith("ERROR"), 0);
}

}  // namespace
