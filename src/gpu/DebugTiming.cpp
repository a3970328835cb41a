// Frame timing markers: see the header.
#include "gpu/DebugTiming.h"

#include "core/Timing.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

// Records nested time spans in a flat table, with a stack of indices for those still open. Begin
// appends and pushes, End pops and stamps the time. The first Begin or CloseFrame starts a frame
// by itself if none has begun; after that, DebugTiming_FrameBegin must be called to start the next
// one.
DebugTimingRecord g_GPUTiming;
DebugTimingRecord& DebugTiming_State() { return g_GPUTiming; }

void DebugTiming_FrameBegin()
{
    DebugTimingRecord& timing = g_GPUTiming;
    timing.depth = timing.unrecordedOpen = 0;
    // Must be set before the Begin call below, which would otherwise call back into this function
    // without end.
    timing.frameBegun = true;
    timing.frameStart = Timing_GetTime();
    g_GPUTextures.swaps = 0;
    g_GPUBatch.drawCounter = 0;
    timing.count = 0;
    DebugTiming_Begin(0xFF000080u, "Total");
}

void DebugTiming_Begin(uint32_t colour, const char* name)
{
    DebugTimingRecord& timing = g_GPUTiming;
    if (!timing.frameBegun) DebugTiming_FrameBegin();
    if (timing.count >= DEBUG_TIMING_MARKERS) {
        timing.unrecordedOpen++;
        return;
    }
    TimingMarker& marker = timing.markers[timing.count];
    marker.start = Timing_GetTime();
    marker.end = marker.start - 1;
    marker.colour = colour;
    marker.name = name;
    timing.open[timing.depth++] = timing.count++;
}

void DebugTiming_End()
{
    DebugTimingRecord& timing = g_GPUTiming;
    // Once the table is full it stays full for the frame, so unrecorded markers are the innermost
    // ones and their ends come first.
    if (timing.unrecordedOpen > 0) {
        timing.unrecordedOpen--;
        return;
    }
    if (timing.depth > 0) timing.markers[timing.open[--timing.depth]].end = Timing_GetTime();
}

void DebugTiming_CloseFrame()
{
    DebugTimingRecord& timing = g_GPUTiming;
    if (!timing.frameBegun) DebugTiming_FrameBegin();
    if (timing.depth > 0) timing.markers[timing.open[--timing.depth]].end = Timing_GetTime();
    timing.depth = timing.unrecordedOpen = 0;
}
