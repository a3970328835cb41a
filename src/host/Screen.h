// The screen: the OpenGL ES 2 context's screen framebuffer with its size, the
// game view over it and the orientations. The screen is either a window's
// (GameWindow, framebuffer 0, presented by swapping) or the offscreen
// framebuffer object of an EGL surfaceless context (HeadlessGL), which is
// also the screen whenever none was made (tests). The game view has a size in
// points (fingers arrive as fractions of it) and its pixels per point
// (ContentScale). Main thread only.
#pragma once

#include <cstdint>

extern int32_t Display_Width, Display_Height;  // the backing size in pixels
int Screen_DisplayWidth();
int Screen_DisplayHeight();
extern uint32_t GR_DefaultFramebuffer;
extern float ContentScale;  // pixels per point
// AllowedOrientations bits: 1 landscape right, 2 landscape left, 4 portrait,
// 8 portrait upside down. 15 before launch, then from the app settings.
extern int AllowedOrientations;
// Set when the allowed orientations change; the next frame clears it.
extern uint8_t OrientationRequery;
// Sets AllowedOrientations and asks the view to requery them.
void Screen_AllowOrientations(int mask);

// The screen a window or the offscreen context gives.
struct ScreenSurface {
    // Gives the screen the size asked for (a window may get another); false
    // when its buffers cannot be made. The size is then the backing size.
    bool (*resize)(int* width, int* height);
    uint32_t (*framebuffer)();
    void (*present)();
};

// The offscreen screen (EGL surfaceless, an RGBA8 framebuffer object).
extern const ScreenSurface Screen_OffscreenSurface;

// Makes the screen over the surface (the offscreen one when null) with the
// context current, at the display size. False when the context or screen
// cannot be made.
bool Screen_Init(const ScreenSurface* surface);
// The backing size changed (a window resized by its user): the screen and
// the display globals follow.
bool Screen_Resize(int width, int height);
// The game's window size: the screen becomes width x height (or what the
// window gets), published to the graphics core. Makes the offscreen screen
// when none was made.
bool Screen_SetSize(int width, int height);
// The screen's framebuffer: the surface's, or the offscreen one's when none
// was made.
uint32_t Screen_Framebuffer();
// The screen presented now, outside the frame (a blocking dialog's wait).
void Screen_Present();
// The end of a frame that asked for a present: the screen bound, the
// overlays drawn over it and presented, the present's time recorded. Nothing
// when no screen was made.
void Screen_PresentFrame();
// The screen cleared to transparent black, the colour write mask kept.
void Screen_Clear();
// What the ad client shows over the game (platform/AdClient.h), drawn into the
// bound screen before each present.
void Screen_DrawOverlays();

// The game view at creation: the scale 1, 1024 x 768 points, the device's
// type, no orientation request.
void Screen_InitView();
// The view's size in points and its pixels per point.
void Screen_SetViewSize(int widthPoints, int heightPoints, float contentScale);
void Screen_GetViewSize(int* widthPoints, int* heightPoints);
// The game view takes the screen's size: the window's in points and pixels,
// or offscreen the screen's pixels as points; called where the screen's size
// changes. A window's new size may not have arrived yet: only the view
// follows it here.
void Screen_LayoutView();
// The window's size changed: the view and the screen follow it.
void Screen_FollowWindow();

// The orientation as the script's display value: the view's shape gives the
// status bar's orientation (landscape left when wider than tall, else
// portrait), which maps to 0 or 1.
int GetDisplayOrientation();

// Back to program start, the orientations too (tests).
void Screen_Reset();
