// Clock on clock_gettime(CLOCK_MONOTONIC), sleep on nanosleep; see Timing.h.
#include "core/Timing.h"

#include <ctime>

static int64_t s_BaseTime = 0;

static int64_t MonotonicMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void Timing_Init()
{
    s_BaseTime = MonotonicMicroseconds();
}

int64_t Timing_GetTime()
{
    return MonotonicMicroseconds() - s_BaseTime;
}

int64_t Timing_GetBaseTime()
{
    return s_BaseTime;
}

void Timing_Sleep(int64_t microseconds)
{
    // A wake-up may come early (a signal, a coarse timer): sleep again for
    // whatever the clock says is left.
    int64_t remaining = microseconds;
    while (remaining >= 1) {
        int64_t start = Timing_GetTime();
        timespec request;
        request.tv_sec = static_cast<time_t>(remaining / 1000000);
        request.tv_nsec = static_cast<long>((remaining % 1000000) * 1000);
        nanosleep(&request, nullptr);
        remaining -= Timing_GetTime() - start;
    }
}
