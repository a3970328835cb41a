/*
 * Drives the touch feed and the input state behind it together, with a fake clock in place of real
 * time. A test reports touches by id, steps a frame, then reads buttons, keys and mouse positions
 * back through the IO queries. Both modules keep global state, so the fixture resets them before
 * and after each test. Positions change as soon as a touch is reported, while button and key edges
 * appear only after a frame.
 */
#include "host/InputFeed.h"

#include <gtest/gtest.h>

#include "world/IO_Main.h"

namespace {

int64_t g_now;
int64_t FakeClock() { return g_now; }

struct FeedTest : ::testing::Test {
    void SetUp() override
    {
        IO_Reset();
        g_now = 50000000;
        IO_SetClock(FakeClock);
        InputFeed_Reset();
        IO_Init();
        IO_Update();
    }
    void TearDown() override
    {
        InputFeed_Reset();
        IO_Reset();
    }

    // One frame: the view's poll, then the step's input update.
    void Frame()
    {
        // Time moves before the poll, and the poll comes before IO_Update, which consumes the
        // touch records the poll wrote.
        g_now += 16667;
        InputFeed_UpdateTouches();
        IO_Update();
    }
};

// Packs down, pressed and released into three fixed places: "dp-" is the frame a press starts,
// "d--" a held button, "--r" the frame of release.
std::string Button(int button, int device)
{
    std::string s;
    s += IO_ButtonCheck(button, device) ? 'd' : '-';
    s += IO_ButtonCheckPressed(button, device) ? 'p' : '-';
    s += IO_ButtonCheckReleased(button, device) ? 'r' : '-';
    return s;
}

TEST_F(FeedTest, EachTouchHoldsTheFirstFreeDeviceUntilAFrameSeesItEnd)
{
    InputFeed_TouchBegan(11, 10.7, 20.2);
    EXPECT_EQ(IO_MouseX, 10);
    EXPECT_EQ(IO_MouseY, 20);
    Frame();
    EXPECT_EQ(Button(1, 0), "dp-");
    InputFeed_TouchBegan(22, 300, 400);
    EXPECT_EQ(IO_DeviceMouseX[1], 300);
    // The plain mouse position follows device 0, so a second finger leaves it alone.
    EXPECT_EQ(IO_MouseX, 10);
    Frame();
    EXPECT_EQ(Button(1, 0), "d--");
    EXPECT_EQ(Button(1, 1), "dp-");
    InputFeed_TouchMoved(22, 310, 410);
    EXPECT_EQ(IO_DeviceMouseY[1], 410);
    InputFeed_TouchEnded(11);
    Frame();
    EXPECT_EQ(Button(1, 0), "--r");
    EXPECT_EQ(Button(1, 1), "d--");
    // Device 0 is free again; a new touch takes it (late enough to be no double tap).
    g_now += 1000000;
    InputFeed_TouchBegan(33, 1, 2);
    Frame();
    EXPECT_EQ(Button(1, 0), "dp-");
    EXPECT_EQ(IO_MouseY, 2);
}

TEST_F(FeedTest, TwoQuickTapsGiveButtonOneThenButtonTwo)
{
    InputFeed_TouchBegan(1, 5, 5);
    Frame();
    EXPECT_EQ(Button(1, 0), "dp-");
    InputFeed_TouchEnded(1);
    Frame();
    EXPECT_EQ(Button(1, 0), "--r");
    // Begins one frame after the release was seen, so this tap counts as button 2 and button 1
    // stays idle.
    InputFeed_TouchBegan(2, 5, 5);
    Frame();
    EXPECT_EQ(Button(2, 0), "dp-");
    Frame();
    EXPECT_EQ(Button(2, 0), "d--");
    EXPECT_EQ(Button(1, 0), "---");
    InputFeed_TouchEnded(2);
    Frame();
    EXPECT_EQ(Button(2, 0), "--r");
}

TEST_F(FeedTest, TouchesOnAVirtualKeyDriveItsKey)
{
    IO_VirtualKey* entry = IO_VirtualKeyAlloc();
    *entry = {1, entry->index, 100, 100, 150, 150, 50, 50, 0, 0, 37, 0};
    InputFeed_TouchBegan(7, 120, 130);
    Frame();
    EXPECT_TRUE(IO_KeyCheckPressed(37));
    // The press edge and the held state do not overlap for keys: held turns true a frame later.
    EXPECT_FALSE(IO_KeyCheck(37));
    EXPECT_EQ(IO_TouchInput[0].state, 0);
    Frame();
    EXPECT_TRUE(IO_KeyCheck(37));
    InputFeed_TouchMoved(7, 10, 10);  // slides off the key
    Frame();
    EXPECT_TRUE(IO_KeyCheckReleased(37));
    // Back inside the 100 to 150 square, the same touch presses the key again without a new begin.
    InputFeed_TouchMoved(7, 149, 149);
    Frame();
    EXPECT_TRUE(IO_KeyCheckPressed(37));
    InputFeed_TouchEnded(7);
    Frame();
    EXPECT_TRUE(IO_KeyCheckReleased(37));
    Frame();
    EXPECT_FALSE(IO_KeyCheck(37) || IO_KeyCheckPressed(37) || IO_KeyCheckReleased(37));
}

TEST_F(FeedTest, TouchesBeyondTenDevicesAndSixtyFourSlots)
{
    // Each x equals its touch id: touch 10 lands on device 9, touch 64 in slot 63 without a device
    // (-1), and touches 65 to 70 find no slot.
    for (int touch = 1; touch <= 70; touch++) InputFeed_TouchBegan(touch, touch, 0);
    Frame();
    for (int device = 0; device < IO_DEVICE_COUNT; device++) EXPECT_EQ(Button(1, device), "dp-") << device;
    EXPECT_EQ(IO_DeviceMouseX[9], 10);
    // Frame() consumed the records; the next poll writes one per held slot.
    InputFeed_UpdateTouches();
    int live = 0;
    for (const IO_Touch& touch : IO_TouchInput) live += (touch.state & (int32_t)0x80000000u) != 0;
    EXPECT_EQ(live, 64);
    EXPECT_EQ(IO_TouchInput[63].x, 64);
    EXPECT_EQ(IO_TouchInput[63].device, -1);
    EXPECT_EQ(IO_TouchInput[0].state, (int32_t)0x80000002u);
}

}  // namespace
