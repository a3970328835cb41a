// FrameTimer; see FrameTimer.h.
#include "core/FrameTimer.h"

#include "core/Timing.h"

// A script can set a rate so small that one frame's length would not fit an
// int64; no run lasts this long, and it keeps the sums of ticks in range.
static const double LONGEST_FRAME = 4503599627370496.0; // 2^52 microseconds

void FrameTimer_SetFps(FrameTimer* timer, double fps)
{
    timer->fps = fps;
    FrameTimer_Reset(timer);
}

void FrameTimer_Reset(FrameTimer* timer)
{
    timer->total = 0;
    timer->lastTick = timer->fps > 0.0 ? Timing_GetTime() : 0;
    timer->lastFrame = 0;
}

void FrameTimer_Tick(FrameTimer* timer)
{
    int64_t now;
    if (timer->fps > 0.0) {
        double frame = (1.0 / timer->fps) * 1000000.0;
        if (frame > LONGEST_FRAME) frame = LONGEST_FRAME;
        now = timer->lastTick + static_cast<int64_t>(frame);
    } else {
        now = Timing_GetTime();
    }
    timer->lastFrame = now - timer->lastTick;
    timer->total += timer->lastFrame;
    timer->lastTick = now;
}

double FrameTimer_GetFps(const FrameTimer* timer)
{
    if (timer->fps > 0.0) return timer->fps;
    if (timer->lastFrame < 1) return 30.0;
    return 1000000.0 / static_cast<double>(timer->lastFrame);
}
