// The frame pacer: the frame clock, which runs frames only while it is
// started, and each frame's pacing and work. A frame polls the touches,
// sleeps until 1/Renderer_FrameRate s after the last frame's start (never
// spins), through a clock tests replace, then runs one call of the start-up
// state machine (host/StartupStates.h) on the bound screen and presents what
// it asked for. Main thread only.
#pragma once

#include <cstdint>

extern int64_t Renderer_FrameRate;  // 60 at init, then what each game frame returns
extern double Renderer_LastFrameTime;  // seconds
extern bool Renderer_FirstFrame;

// The rate back to 60 frames a second (the screen was made).
void FramePacer_Init();

// The frame clock: frames run only while it is started.
void FramePacer_Start();
void FramePacer_Stop();
bool FramePacer_IsRunning();
// Stored for the interface; the clock does not use it. Values below 1 are
// ignored.
void FramePacer_SetFrameInterval(int64_t interval);
int64_t FramePacer_FrameInterval();

// One frame of the clock: the touch poll, then the paced frame; the frame
// rate asked for next.
int64_t FramePacer_Tick();
// Pacing, then the frame's work: the screen bound, the state machine's call,
// and a present when asked for (never after a failed start); the frame rate
// for the next frame.
int64_t FramePacer_Render();
int64_t FramePacer_RunFrame();

// The absolute clock in seconds and the sleep of the pacing; null restores
// the real ones (Timing_GetTime, Timing_Sleep).
void FramePacer_SetClock(double (*seconds)(), void (*sleep)(int64_t microseconds));
double FramePacer_GetTimeInSeconds();
// The pacing's sleep; the monotonic clock in microseconds without the
// runner's start.
void FramePacer_Sleep(int64_t microseconds);
int64_t FramePacer_AbsoluteMicroseconds();

// Every state back to program start, the state machine's too (tests).
void FramePacer_Reset();
