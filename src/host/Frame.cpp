// One frame in its order: see the header.
#include "host/Frame.h"

#include <cmath>
#include <cstdint>

#include "audio/Audio.h"
#include "audio/SoundHardware.h"
#include "core/Timing.h"
#include "draw/Room_Draw.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Graphics_Text.h"
#include "gfx/Surface.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "platform/AdClient.h"
#include "platform/PlatformServices.h"
#include "host/Screen.h"
#include "platform/DialogWindow.h"
#include "platform/Gamepad.h"
#include "vm/Debug_NetworkInterface.h"
#include "vm/Profiler.h"
#include "world/Run.h"

// Runs one frame from start to finish: ad client answers and audio first, then, unless the
// debugger has paused the game, a step between StartFrame and EndFrame, and last any room change.
// F_ActionSleep can close and reopen the frame in mid-step, so the two must stay paired.
static void StartFrame()
{
    SetCurrentFramebuffer(Screen_Framebuffer());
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
    Run_StepBegin();
    PlatformServices_Step();
    // A false result abandons the step, skipping drawing and Run_StepEnd.
    if (!Run_StepUpdate()) return;
    bool drawn = Run_StepDrawBegin();
    if (drawn) DrawRoom();
    Run_StepDrawEnd(drawn);
    Run_StepEnd();
}

void Frame_GameStartDisplay()
{
    GR_SetTextureInterpolation(GR_Device().interpolationOption);
    Surface_State().appSettings.resizePending = 0;
    Surface_State().appSettings.resizeWidth = Surface_State().appSettings.resizeHeight = -1;
}

void Frame_GameEndReset()
{
    Audio_StopAll(true);
    GR_ResetStates(GR_States());
    GR_Text_Reset();
}

BUILTIN(F_ActionSleep)
{
    double milliseconds = TNGetReal(args, 0);
    if (TNGetBool(args, 1)) {
        DrawRoom();
        // Presenting needs the frame closed; a new one is opened for the rest of the step.
        EndFrame(true);
        StartFrame();
    }
    double microseconds = std::rint(milliseconds * 1000.0);
    // 16.6 ms sleeps 16600 microseconds. Huge values are capped because the integer conversion
    // would overflow; negatives and NaN do not sleep.
    if (microseconds >= 1) Timing_Sleep(microseconds >= 9.2e18 ? INT64_MAX : (int64_t)microseconds);
}

int Run_Frame()
{
    // The ad client's answers arrive between frames, as on a run loop.
    AdClient_RunLoop();
    Run_FrameBegin();
    Audio_Update();
    if (!DebugPaused) {
        // From 3, two unpaused frames wait and the third resets.
        if (Run_DisplayResetCountdown >= 2) {
            GR_D3D_ResetWait();
            Run_DisplayResetCountdown--;
        } else if (Run_DisplayResetCountdown == 1) {
            GR_D3D_Reset();
            Run_DisplayResetCountdown = 0;
        }
        StartFrame();
        if (g_ProfilingActive) Profiler_BeginFrame();
        DoAStep();
        if (g_ProfilingActive) Profiler_EndFrame();
        // Not presented while a room change is pending.
        EndFrame(New_Room < 0 && Run_AutomaticDrawing);
        // Noted before Run_FrameChangeRoom acts on the pending room.
        bool restart = New_Room == -200 && Run_PlayerRunRequest == nullptr;
        if (!Run_FrameChangeRoom()) return RUN_STOPPED_RATE;
        if (restart) GamepadAnnounceConnected();
    }
    Run_FrameFinish();
    TickDebugger();
    return Run_FrameRate();
}

int TickRunner() { return Run_Frame(); }
