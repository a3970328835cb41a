// One frame in its order: see the header.
#include "host/Frame.h"

#include "audio/SoundHardware.h"
#include "draw/Room_Draw.h"
#include "gfx/DebugOverlay.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "host/AdClient.h"
#include "host/DialogWindow.h"
#include "host/ES2Renderer.h"
#include "vm/Debug_NetworkInterface.h"
#include "vm/Profiler.h"
#include "world/Run.h"

static void StartFrame()
{
    SetCurrentFramebuffer(ES2Renderer_ScreenFramebuffer());
    Start_Frame();
}

static void EndFrame(bool present)
{
    // Asynchronous dialogs stay over the game's picture.
    if (present) DialogWindow_Draw(false);
    End_Frame(present ? 1 : 0);
    g_DebugCurrentFps = DebugOverlay_FpsReal();
}

void DoAStep()
{
    if (!Run_StepUpdate()) return;
    bool drawn = Run_StepDrawBegin();
    if (drawn) DrawRoom();
    Run_StepDrawEnd(drawn);
    Run_StepEnd();
}

void Frame_Redraw()
{
    DrawRoom();
    EndFrame(true);
    StartFrame();
}

int TickRunner()
{
    // The ad client's answers arrive between frames, as on a run loop.
    AdClient_RunLoop();
    Run_FrameBegin();
    Audio_Update();
    if (!DebugPaused) {
        if (Run_DisplayResetCountdown >= 2) {
            GR_D3D_ResetWait();
            Run_DisplayResetCountdown--;
        } else if (Run_DisplayResetCountdown == 1) {
            GR_D3D_Reset();
            Run_DisplayResetCountdown = 0;
        }
        StartFrame();
        if (g_ProfilingActive) g_Profiler.BeginFrame();
        DoAStep();
        if (g_ProfilingActive) g_Profiler.EndFrame();
        EndFrame(New_Room < 0 && Run_AutomaticDrawing);
        if (!Run_FrameChangeRoom()) return RUN_STOPPED_RATE;
    }
    Run_FrameFinish();
    TickDebugger();
    return Run_FrameRate();
}
