// The game's window on a desktop (SDL2): one window with an OpenGL ES 2
// context, its default framebuffer as the screen, presented by swapping.
// Made once by the run loop's launch; the window keeps the game's size
// until its user resizes it. Main thread only.
#pragma once

#include "host/Screen.h"

// Whether a display is there (DISPLAY or WAYLAND_DISPLAY set and not empty).
bool GameWindow_DisplayPresent();
// Starts SDL's video, makes the window (width x height points, shown) and
// its context current and fills the GL table; false when any of that fails
// (nothing is left made), with the reason in GameWindow_Failure. Each size
// the window takes is logged ("Window W x H through SDL's DRIVER driver").
bool GameWindow_Create(int width, int height);
const char* GameWindow_Failure();
bool GameWindow_Exists();
// The window's screen (host/Screen.h).
extern const ScreenSurface GameWindow_Surface;
// The window's size in points and in pixels.
void GameWindow_GetSize(int* widthPoints, int* heightPoints, int* widthPixels, int* heightPixels);
// The window's id in SDL's events (0 without a window).
unsigned GameWindow_Id();
void GameWindow_SetTitle(const char* title);
void GameWindow_Destroy();
