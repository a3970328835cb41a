// The renderer: owns the OpenGL ES 2 context and the screen framebuffer,
// paces frames and drives the runner through the start-up state machine:
// 1 clear, 2 choose (splash), 3..7 the development download, 8 start the
// runner, 10 one game frame per call; 9 only presents. The screen is either
// a window's (GameWindow, framebuffer 0, presented by swapping) or the
// offscreen framebuffer object of an EGL surfaceless context (HeadlessGL),
// which is also the screen whenever no renderer was made (tests). Pacing
// sleeps until 1/Renderer_FrameRate s after the last frame's start (never
// spins), through a clock tests replace. Main thread only.
#pragma once

#include <cstdint>

extern int32_t StartupState;
extern int64_t Renderer_FrameRate;  // 60 at init, then what each game frame returns
extern double Renderer_LastFrameTime;  // seconds
extern bool Renderer_FirstFrame;
extern int64_t Renderer_SplashShownTime;  // microseconds of the monotonic clock
extern int32_t Display_Width, Display_Height;  // the backing size in pixels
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
// Pacing, then the state machine's call; the frame rate for the next frame.
int64_t ES2Renderer_Render();
int64_t ES2Renderer_RenderTheScene();
// Set when the runner could not start (state 8): the run ends with status 1.
bool ES2Renderer_StartFailed();

// The absolute clock in seconds and the sleep of the pacing; null restores
// the real ones (Timing_GetTime, Timing_Sleep).
void ES2Renderer_SetClock(double (*seconds)(), void (*sleep)(int64_t microseconds));
double ES2Renderer_GetTimeInSeconds();

// The development download's host ("-devhost HOST[:PORT]", port 51268 by
// default): without one the download states are never entered. With one,
// the game file missing or the app setting "TNTargetRunner" takes the path:
// the package "GameAssetsIOS.zip" fetched from the host into the host's
// own save folder ("development-0"), unpacked into its "game" folder, and
// "game/assets/game.ios" run; a failure says so and starts over.
void ES2Renderer_SetDevelopmentHost(const char* hostAndPort);

// Every state back to program start (tests).
void ES2Renderer_Reset();
