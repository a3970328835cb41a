// Reading the screen back as the game sees it (room positions, the surface
// drawn into) and copying rectangles between textures, over the GL read-back
// of gpu/ReadBack.h. Results are memory-manager blocks of 32-bit RGBA pixels
// (red in the lowest byte) that the caller frees. Rectangles are clipped
// against what is really there: a read never reaches outside the framebuffer.
// Matrices, viewport and the bound framebuffer are as before every call.
// Main thread, GL current.
#pragma once

#include <cstdint>

struct GLTexture;
class IBitmap;

// The rectangle at room position (x, y) (scaled to the back buffer of bound
// width x bound height) clipped to the back buffer: *outWidth x *outRows
// pixels, top row first; null when nothing is left.
uint8_t* GR_ReadScreenPixels(int boundWidth, int boundHeight, int x, int y, int width, int height, int* outWidth,
                             int* outRows);
// One pixel of the back buffer at room position (x, y), the screen size as
// bounds: red in the low byte, alpha in the top one; 0 when nothing is read.
uint32_t GR_GetPixel(int x, int y);
// Draws the source rectangle at (dx, dy) of the destination (a render
// target), clipped to both textures, in opaque white with the current render
// states (blending, colour mask); a texture copied onto itself gets the bytes.
void GR_CopyTextureRect(GLTexture* destination, int dx, int dy, GLTexture* source, int sx, int sy, int width,
                        int height);
// A new 32-bit image of the screen rectangle clipped to the back buffer;
// null when nothing is left or graphics is not up.
IBitmap* GR_CaptureScreenRect(int x, int y, int width, int height);
// The same image of pixels read from a texture's framebuffer.
IBitmap* GR_BitmapFromSurface(GLTexture* texture, int x, int y, int width, int height);
