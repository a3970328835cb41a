/*
 * Checks a frame timer that works in microseconds and in two modes. With a positive rate every
 * tick adds the same computed frame length without looking at the clock; with a zero or negative
 * rate a tick measures the time since the last one. Tests of the measuring mode and of the start
 * time call Timing_Init before reading the clock.
 */
#include "core/FrameTimer.h"

#include <gtest/gtest.h>

#include "core/Timing.h"

namespace {

TEST(FrameTimer, FixedRateAdvancesByWholeFrames)
{
    struct Case {
        double fps;
        int64_t frame;
    };
    // The frame is 1000000 / fps with the fraction dropped: 144 gives 6944.4 and so 6944, and 1e9
    // gives 0.001 and so 0, a timer that never advances.
    const Case cases[] = {
        { 60.0, 16666 },
        { 30.0, 33333 },
        { 144.0, 6944 },
        { 1.0, 1000000 },
        { 0.5, 2000000 },
        { 1e9, 0 },
    };
    Timing_Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        FrameTimer timer;
        int64_t before = Timing_GetTime();
        FrameTimer_SetFps(&timer, c.fps);
        int64_t start = timer.lastTick;
        EXPECT_GE(start, before);
        EXPECT_LE(start, Timing_GetTime());
        EXPECT_EQ(timer.total, 0);
        for (int tick = 1; tick <= 5; tick++) {
            FrameTimer_Tick(&timer);
            EXPECT_EQ(timer.lastFrame, c.frame);
            EXPECT_EQ(timer.total, c.frame * tick);
            // Exact equality holds only because lastTick moves by the frame length from the start
            // time, whatever the real clock did meanwhile.
            EXPECT_EQ(timer.lastTick, start + c.frame * tick);
        }
        EXPECT_EQ(FrameTimer_GetFps(&timer), c.fps);
    }
}

TEST(FrameTimer, TinyRateStaysInRange)
{
    // A rate that makes one frame longer than an int64 can hold.
    FrameTimer timer;
    // The frame would be 1e306 microseconds. The stored length has to stay positive and small
    // enough for two of them to add up without overflow.
    FrameTimer_SetFps(&timer, 1e-300);
    FrameTimer_Tick(&timer);
    FrameTimer_Tick(&timer);
    EXPECT_GT(timer.lastFrame, 0);
    EXPECT_EQ(timer.total, 2 * timer.lastFrame);
}

TEST(FrameTimer, ResetStartsAgain)
{
    FrameTimer timer;
    FrameTimer_SetFps(&timer, 60.0);
    FrameTimer_Tick(&timer);
    FrameTimer_Reset(&timer);
    EXPECT_EQ(timer.total, 0);
    EXPECT_EQ(timer.lastFrame, 0);
    // Reset clears the measurements but keeps the rate, so the next tick again yields one whole
    // frame of 16666.
    EXPECT_EQ(timer.fps, 60.0);
    FrameTimer_Tick(&timer);
    EXPECT_EQ(timer.total, 16666);
}

TEST(FrameTimer, WithoutRateTicksMeasureTheClock)
{
    Timing_Init();
    for (double fps : { 0.0, -5.0 }) {
        FrameTimer timer;
        FrameTimer_SetFps(&timer, fps);
        // SetFps leaves lastTick at 0 without a rate, which is why the first tick spans the whole
        // clock reading.
        EXPECT_EQ(timer.lastTick, 0);
        // The first tick measures from the clock's start.
        int64_t before = Timing_GetTime();
        FrameTimer_Tick(&timer);
        int64_t after = Timing_GetTime();
        EXPECT_GE(timer.lastFrame, before);
        EXPECT_LE(timer.lastFrame, after);
        EXPECT_EQ(timer.total, timer.lastFrame);
        EXPECT_GE(timer.lastTick, before);
        EXPECT_LE(timer.lastTick, after);
        // Later ticks add up what passed between them.
        int64_t first = timer.total;
        FrameTimer_Tick(&timer);
        EXPECT_GE(timer.lastFrame, 0);
        EXPECT_EQ(timer.total, first + timer.lastFrame);
        EXPECT_LE(timer.lastTick, Timing_GetTime());
    }
}

TEST(FrameTimer, RateWithoutFixedFps)
{
    FrameTimer timer;
    // Without a fixed rate the result is 1000000 / lastFrame, so 20000 gives 50. A lastFrame of 0
    // would divide by zero and yields 30 instead.
    EXPECT_EQ(FrameTimer_GetFps(&timer), 30.0); // nothing measured yet
    timer.lastFrame = 20000;
    EXPECT_EQ(FrameTimer_GetFps(&timer), 50.0);
    timer.lastFrame = 1;
    EXPECT_EQ(FrameTimer_GetFps(&timer), 1000000.0);
    FrameTimer_Reset(&timer);
    EXPECT_EQ(FrameTimer_GetFps(&timer), 30.0);
}

} // namespace
