/*
 * Checks that the clock counts microseconds from Timing_Init without stepping back, that base plus
 * time matches CLOCK_MONOTONIC, and that a sleep lasts at least as long as asked. Times are
 * relative to Timing_Init, so each test calls it first.
 */
#include "core/Timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace {

TEST(Timing, ClockStartsAtInitAndNeverGoesBack)
{
    Timing_Init();
    int64_t previous = Timing_GetTime();
    EXPECT_GE(previous, 0);
    // Generous: only catches a clock that does not start at Timing_Init.
    EXPECT_LT(previous, 1000000);
    for (int i = 0; i < 100000; i++) {
        int64_t now = Timing_GetTime();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(Timing, BasePlusTimeIsTheAbsoluteReading)
{
    Timing_Init();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Both parts become microseconds, with the rest cut off: 2 s and 3500 ns give 2000003.
    int64_t before = int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    int64_t absolute = Timing_GetBaseTime() + Timing_GetTime();
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t after = int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    EXPECT_GE(absolute, before);
    EXPECT_LE(absolute, after);
}

TEST(Timing, SleepNeverReturnsEarly)
{
    Timing_Init();
    for (int64_t duration : { 1, 1500, 20000 }) {
        int64_t start = Timing_GetTime();
        Timing_Sleep(duration);
        EXPECT_GE(Timing_GetTime() - start, duration);
    }
}

TEST(Timing, SleepOfNothingReturns)
{
    Timing_Init();
    int64_t start = Timing_GetTime();
    // INT64_MIN has no positive counterpart, so code that negates the duration would overflow on
    // it.
    for (int64_t duration : { int64_t(0), int64_t(-1), int64_t(-1000000), INT64_MIN })
        Timing_Sleep(duration);
    // Generous bound: catches a negative duration taken as a long sleep.
    EXPECT_LT(Timing_GetTime() - start, 1000000);
}

} // namespace
