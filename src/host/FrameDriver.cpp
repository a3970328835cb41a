// The frame driver: see the header.
#include "host/FrameDriver.h"

#include "core/Timing.h"
#include "world/IO_Main.h"
#include "world/Run.h"

int FrameDriver_Run()
{
    while (true) {
        int64_t start = Timing_GetTime();
        int fps = TickRunner();
        if (!Run_MainLoop) break;
        // A measured rate can come out below one frame a second.
        if (fps < 1) fps = 1;
        Timing_Sleep(start + 1000000 / fps - Timing_GetTime());
    }
    IO_CloseRecordFile();
    return New_Room == -400 ? 1 : 0;
}
