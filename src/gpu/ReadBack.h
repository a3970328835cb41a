// Reading pixels back from OpenGL ES: the current target, textures and
// surfaces, and copying a rectangle within a surface. Results are
// memory-manager blocks of 32-bit RGBA pixels (red in the lowest byte) that
// the caller frees. Rectangles are checked against what is really there: a
// read never reaches outside the texture or the pixels in memory. The bound
// framebuffer is as before every call. Main thread, GL current.
#pragma once

#include <cstdint>

struct GLTexture;

// width x height pixels at (x, y) of the target bound now, in GL's
// coordinates and row order (bottom row first), after the batch is drawn.
// The caller clips the rectangle to the target.
uint8_t* GR_ReadTargetPixels(int x, int y, int width, int height);
// width x height pixels of the texture, from its image in memory when it has
// no framebuffer, else from the GL texture; null unless the rectangle lies
// wholly inside the texture.
uint8_t* GR_ReadTexturePixels(GLTexture* texture, int x, int y, int width, int height);
// The same through the texture's own framebuffer; null without one.
uint8_t* GR_ReadSurfacePixels(GLTexture* texture, int x, int y, int width, int height);
// Writing pixels into a surface texture does nothing on this platform.
void GR_WriteTexturePixels(const uint8_t* pixels, GLTexture* texture, int x, int y, int width, int height);
// Copies the bytes of a rectangle of a surface to (dx, dy) of the same
// surface, since GL cannot draw a texture into its own framebuffer. The
// caller clips both rectangles to the texture.
void GR_CopyWithinTexture(GLTexture* texture, int dx, int dy, int sx, int sy, int width, int height);
