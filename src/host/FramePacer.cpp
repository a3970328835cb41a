// The frame pacer: see the header.
#include "host/FramePacer.h"

#include "core/Timing.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "host/InputEvents.h"
#include "host/Screen.h"
#include "host/StartupStates.h"

// Paces and runs frames against one shared record of rate and last start time. A tick polls the
// touches, Render waits out the rest of the last frame's period, and RunFrame does the work and
// returns the rate, which the next Render reads again from Renderer_FrameRate. The running flag is
// only stored here: Tick does not look at it, so whoever drives the ticks has to ask
// FramePacer_IsRunning.
int64_t Renderer_FrameRate = 60;
double Renderer_LastFrameTime;
bool Renderer_FirstFrame = true;

static bool g_running;
static int64_t g_frameInterval = 1;

// The monotonic clock without the runner's start (InitRunner moves that).
int64_t FramePacer_AbsoluteMicroseconds() { return Timing_GetTime() + Timing_GetBaseTime(); }
static double RealSeconds() { return (double)FramePacer_AbsoluteMicroseconds() * 1e-6; }
static double (*g_seconds)() = RealSeconds;
static void (*g_sleep)(int64_t) = Timing_Sleep;

void FramePacer_SetClock(double (*seconds)(), void (*sleep)(int64_t microseconds))
{
    // Each argument falls back by itself, so a test can replace the clock and keep the real sleep.
    g_seconds = seconds != nullptr ? seconds : RealSeconds;
    g_sleep = sleep != nullptr ? sleep : Timing_Sleep;
}

double FramePacer_GetTimeInSeconds() { return g_seconds(); }
void FramePacer_Sleep(int64_t microseconds) { g_sleep(microseconds); }

void FramePacer_Init() { Renderer_FrameRate = 60; }

void FramePacer_Start() { g_running = true; }
void FramePacer_Stop() { g_running = false; }
bool FramePacer_IsRunning() { return g_running; }

void FramePacer_SetFrameInterval(int64_t interval)
{
    if (interval >= 1) g_frameInterval = interval;
}

int64_t FramePacer_FrameInterval() { return g_frameInterval; }

int64_t FramePacer_Tick()
{
    // The window takes any orientation, so a new set needs no asking again.
    OrientationRequery = 0;
    EAGLView_UpdateTouches();
    return FramePacer_Render();
}

int64_t FramePacer_RunFrame()
{
    SetCurrentFramebuffer(GR_DefaultFramebuffer);
    // Set before the state machine runs, so a frame is presented unless something during it clears
    // the request.
    GR_Device().presentRequested = 1;
    StartupStates_Run();
    if (GR_Device().presentRequested && !StartupStates_StartFailed()) Screen_PresentFrame();
    return Renderer_FrameRate;
}

int64_t FramePacer_Render()
{
    // The first frame has no earlier start to measure from, so it runs without waiting.
    if (Renderer_FirstFrame) {
        Renderer_LastFrameTime = g_seconds();
        Renderer_FirstFrame = false;
    } else {
        // A rate below one frame a second (the game speed's measured rate)
        // paces at one a second.
        int64_t rate = Renderer_FrameRate < 1 ? 1 : Renderer_FrameRate;
        // At rate 60 and a last start of 10.0 s, the frame is due at about 10.0167 s.
        double due = Renderer_LastFrameTime + 1.0 / (double)rate;
        double now = g_seconds();
        // A sleep may end early, so the clock is read again until the due time has passed.
        while (now < due) {
            int64_t micros = (int64_t)((due - now) * 1e6);
            // Less than a microsecond left truncates to 0; sleeping 1 keeps the loop from
            // spinning.
            g_sleep(micros > 0 ? micros : 1);
            now = g_seconds();
        }
        // The real start is kept, not the due time, so a late frame is not followed by a burst of
        // short ones.
        Renderer_LastFrameTime = now;
    }
    return FramePacer_RunFrame();
}

void FramePacer_Reset()
{
    Renderer_FrameRate = 60;
    Renderer_LastFrameTime = 0;
    Renderer_FirstFrame = true;
    g_running = false;
    g_frameInterval = 1;
    StartupStates_Reset();
    FramePacer_SetClock(nullptr, nullptr);
}
