// OpenGL ES 2 without a display: an EGL surfaceless context (Mesa) made once
// per process, drawing into a framebuffer object that plays the screen's
// framebuffer. It fills the GL function table and reports the back-buffer
// size to the graphics layer. The context is never torn down (Mesa's driver
// would be unloaded under the leak checker); later calls reuse it.
#pragma once

#include <cstdint>

// Makes the context current (first call only) and the screen framebuffer
// width x height with RGBA8 colour and packed 24-bit depth / 8-bit stencil,
// bound and reported as the back buffer. A second call with another size
// remakes the buffers. False when EGL or the framebuffer cannot be made
// (the reason is on the debug console).
bool HeadlessGL_Create(int width, int height);
// The screen framebuffer's GL name (0 before HeadlessGL_Create).
uint32_t HeadlessGL_ScreenFramebuffer();
// Binds the screen framebuffer, as the frame pacer does before each frame
// (nothing before HeadlessGL_Create).
void HeadlessGL_BindScreen();
