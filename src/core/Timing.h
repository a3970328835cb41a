// The runner's clock: microseconds since Timing_Init on the monotonic system
// clock, and a sleep that never returns early. Timing_Init runs once during
// start-up, before other threads exist; afterwards both functions may be
// called from any thread.
#pragma once

#include <cstdint>

void Timing_Init();

// Microseconds since Timing_Init; monotonic.
int64_t Timing_GetTime();

// The clock's reading at Timing_Init: added to Timing_GetTime it gives the
// absolute reading (randomize seeds from it so runs differ).
int64_t Timing_GetBaseTime();

// Sleeps until at least the given number of microseconds has passed by the
// clock; returns at once for 0 or less.
void Timing_Sleep(int64_t microseconds);
