// FrameTimer: a clock that advances once per frame and reports a frame rate.
// With a rate set (the game clock) every tick advances by exactly one frame's
// length whatever the real time; with none (layer animation) ticks measure
// the real time on Timing_GetTime. Game thread only.
#pragma once

#include <cstdint>

struct FrameTimer {
    int64_t total = 0;     // microseconds accumulated by ticks since the last reset
    int64_t lastTick = 0;  // clock time of the last tick, or 0
    double fps = 0.0;      // fixed rate; 0 or less: ticks measure the real time
    int64_t lastFrame = 0; // duration of the last tick in microseconds
};

void FrameTimer_SetFps(FrameTimer* timer, double fps);
void FrameTimer_Reset(FrameTimer* timer);
void FrameTimer_Tick(FrameTimer* timer);
// The fixed rate, else 30 while no frame has been measured, else the rate of
// the last measured frame.
double FrameTimer_GetFps(const FrameTimer* timer);
