#include "host/Frame.h"

#include <gtest/gtest.h>

#include "draw/GameDrawTestSupport.h"
#include "gpu/GraphicsDevice.h"
#include "room/Room.h"
#include "world/Run.h"

namespace {

// A writer-made game of one empty room run through the real frame on the
// offscreen screen: the graphics frame, the step and the room change in
// their order.
class FrameTest : public drawtest::GameDrawTest {
protected:
    void SetUp() override
    {
        GameDrawTest::SetUp();
        gamebuild::GameFile file;
        gamebuild::FileRoom room;
        room.name = "rm_frame";
        room.width = room.height = 32;
        ASSERT_NO_FATAL_FAILURE(Start(file, room));
        ASSERT_TRUE(GR_Device().graphicsUp);
    }

    void TearDown() override
    {
        GameDrawTest::TearDown();
    }
};

// A frame asks for a present unless its step left a room change pending; the
// room change happens in the same frame.
TEST_F(FrameTest, AFrameThatChangesRoomsIsNotPresented)
{
    TickRunner();
    EXPECT_TRUE(GR_Device().presentRequested);
    EXPECT_EQ(Run_StepCounter, 1);
    New_Room = 0;
    CRoom* before = Current_Room;
    TickRunner();
    EXPECT_FALSE(GR_Device().presentRequested);
    EXPECT_EQ(New_Room, -1);
    EXPECT_NE(Current_Room, before);  // a new copy of the room
    EXPECT_EQ(Run_StepCounter, 1);  // the step stopped at its first room-change test
}

// While the debugger pauses the game no graphics frame and no step run; the
// frame still returns the rate.
TEST_F(FrameTest, APausedFrameRunsNoGraphicsFrameAndNoStep)
{
    int frames = GR_Device().frameCount;
    DebugPaused = 1;
    EXPECT_EQ(TickRunner(), Run_FrameRate());
    EXPECT_EQ(GR_Device().frameCount, frames);
    EXPECT_EQ(Run_StepCounter, 0);
    DebugPaused = 0;
    TickRunner();
    EXPECT_EQ(GR_Device().frameCount, frames + 1);
    EXPECT_EQ(Run_StepCounter, 1);
}

// A display reset asked for two frames ahead waits one frame, then resets.
TEST_F(FrameTest, TheDisplayResetCountdownRunsDownOneAFrame)
{
    Run_DisplayResetCountdown = 2;
    TickRunner();
    EXPECT_EQ(Run_DisplayResetCountdown, 1);
    TickRunner();
    EXPECT_EQ(Run_DisplayResetCountdown, 0);
    EXPECT_TRUE(GR_Device().graphicsUp);
    TickRunner();
    EXPECT_TRUE(GR_Device().presentRequested);
}

// After the game ends, frames still run the graphics frame but no step, and
// return the stopped rate.
TEST_F(FrameTest, AfterTheGameEndsFramesKeepTheirDeviceFrame)
{
    New_Room = -100;
    EXPECT_EQ(TickRunner(), 60);
    EXPECT_FALSE(Run_MainLoop);
    int frames = GR_Device().frameCount;
    EXPECT_EQ(TickRunner(), 60);
    EXPECT_EQ(GR_Device().frameCount, frames + 1);
    EXPECT_EQ(Run_StepCounter, 0);
}

}  // namespace
