// Timing markers of a frame's phases, which the debug overlay draws as bars:
// opened and closed in nesting order, at most 1024 a frame (markers past the
// table are not recorded and their ends close nothing that was). The first
// marker of a frame begins it: the texture-bind and batch-draw counts go back
// to 0 and the "Total" marker opens. Times are Timing_GetTime microseconds.
// Game thread only.
#pragma once

#include <cstdint>

const int DEBUG_TIMING_MARKERS = 1024;

struct TimingMarker {
    int64_t start, end;  // end below start: not closed
    uint32_t colour;     // a vertex colour word (red in the low byte)
    const char* name;

    bool operator==(const TimingMarker&) const = default;
};

// Held by g_GPUTiming.
struct DebugTimingRecord {
    TimingMarker markers[DEBUG_TIMING_MARKERS] = {};
    int open[DEBUG_TIMING_MARKERS] = {};  // indices of the open markers, innermost last
    int count = 0, depth = 0;
    int unrecordedOpen = 0;  // markers past the table still open
    bool frameBegun = false;
    int64_t frameStart = 0;

    bool operator==(const DebugTimingRecord&) const = default;
};
extern DebugTimingRecord g_GPUTiming;  // this module's part of the gpu state, reset by GPU_ResetState
// The frame's timing markers, for the debug overlay.
DebugTimingRecord& DebugTiming_State();

void DebugTiming_FrameBegin();
void DebugTiming_Begin(uint32_t colour, const char* name);
void DebugTiming_End();
// Frame end: closes the innermost open marker and forgets the others still
// open; the "Total" marker is markers[0].
void DebugTiming_CloseFrame();
