// The renderer: owns the OpenGL ES 2 context and the screen framebuffer,
// paces frames, runs one call of the start-up state machine a frame
// (host/StartupStates.h) and presents what it asked for. The screen is either
// a window's (GameWindow, framebuffer 0, presented by swapping) or the
// offscreen framebuffer object of an EGL surfaceless context (HeadlessGL),
// which is also the screen whenever no renderer was made (tests). Pacing
// sleeps until 1/Renderer_FrameRate s after the last frame's start (never
// spins), through a clock tests replace. Main thread only.
#pragma once

#include <cstdint>

extern int64_t Renderer_FrameRate;  // 60 at init, then what each game frame returns
extern double Renderer_LastFrameTime;  // seconds
extern bool Renderer_FirstFrame;
extern int32_t Display_Width, Display_Height;  // the backing size in pixels
int ES2Renderer_DisplayWidth();
int ES2Renderer_DisplayHeight();
extern uint32_t GR_DefaultFramebuffer;

// The screen a renderer draws to.
struct RendererSurface {
    // Gives the screen the size asked for (a window may get another); false
    // when its buffers cannot be made. The size is then the backing size.
    bool (*resize)(int* width, int* height);
    uint32_t (*framebuffer)();
    void (*present)();
};

// The offscreen screen (EGL surfaceless, an RGBA8 framebuffer object).
extern const RendererSurface Renderer_OffscreenSurface;

// Makes the renderer over the surface (the offscreen one when null) with
// the context current and the screen at the display size; the frame rate
// 60. False when the context or screen cannot be made.
bool ES2Renderer_Init(const RendererSurface* surface);
// The backing size changed (a window resized by its user): the screen and
// the display globals follow.
bool ES2Renderer_ResizeFromLayer(int width, int height);
// The game's window size: the screen becomes width x height (or what the
// window gets), published to the graphics core. Makes the offscreen screen
// when no renderer was made.
bool ES2Renderer_SetScreenSize(int width, int height);
// The screen's framebuffer: the surface's, or the offscreen one's when no
// renderer was made.
uint32_t ES2Renderer_ScreenFramebuffer();
// Pacing, then the scene: the screen bound, the state machine's call, and a
// present when asked for (never after a failed start); the frame rate for
// the next frame.
int64_t ES2Renderer_Render();
int64_t ES2Renderer_RenderTheScene();
// The screen presented now, outside the frame (a blocking dialog's wait).
void ES2Renderer_Present();
// The screen cleared to transparent black, the colour write mask kept.
void ES2Renderer_ClearScreen();
// What the ad client shows over the game (platform/AdClient.h), drawn into the
// bound screen before each present.
void ES2Renderer_DrawOverlays();

// The absolute clock in seconds and the sleep of the pacing; null restores
// the real ones (Timing_GetTime, Timing_Sleep).
void ES2Renderer_SetClock(double (*seconds)(), void (*sleep)(int64_t microseconds));
double ES2Renderer_GetTimeInSeconds();
// The pacing's sleep; the monotonic clock in microseconds without the
// runner's start.
void ES2Renderer_Sleep(int64_t microseconds);
int64_t ES2Renderer_AbsoluteMicroseconds();

// Every state back to program start, the state machine's too (tests).
void ES2Renderer_Reset();
