/*
 * Runs the frame loop with a counting hook that requests a new room at the third frame, and checks
 * the status, the frame count and the cleared loop flag.
 */
#include "host/FrameDriver.h"

#include <gtest/gtest.h>

#include "room/Room.h"
#include "world/Run.h"

namespace {

int g_frames;
int g_endAt;
int32_t g_ending;

// Ends the game at the given frame, the way game_end or an error stop does.
void CountFrame()
{
    if (++g_frames == g_endAt) New_Room = g_ending;
}

TEST(FrameDriver, RunsFramesUntilTheGameEndsOrStops)
{
    struct Case {
        int32_t ending;
        int status;
    };
    // The ending picks the status: -100 returns 0 and -400 returns 1.
    const Case cases[] = {{-100, 0}, {-400, 1}};
    RunHookTable saved = RunHooks;
    RunHooks = RunHookTable{};
    RunHooks.startFrame = CountFrame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        Current_Room = nullptr;
        New_Room = -1;
        Run_MainLoop = 1;
        g_frames = 0;
        g_endAt = 3;
        g_ending = c.ending;
        EXPECT_EQ(FrameDriver_Run(), c.status);
        EXPECT_EQ(g_frames, 3);
        EXPECT_FALSE(Run_MainLoop);
    }
    New_Room = -1;
    // The hook table is global, so later tests need the saved one back.
    RunHooks = saved;
}

}  // namespace
