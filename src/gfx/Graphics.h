// Stand-in until surfaces and room drawing land (issue 50): the culling flag
// of sprite drawing, the frame count, and surfaces read back as bitmaps.
#pragma once

#include <cstdint>

#include "gfx/Graphics_Texture.h"

// Everything back to its start-up state: no textures, an empty batch, no
// shaders or vertex formats, the draw colour, corner ids and 3D state at
// their defaults, culling on.
void GR_Reset();

class IBitmap;
// Surfaces are render-target textures here: a new 32-bit image of the
// rectangle read from the texture's framebuffer; null when it is missing or
// not wholly inside.
IBitmap* Surface_ToBitmap(int surface, int x, int y, int width, int height);

// The culling-off flag.
extern bool GR_CullingOff;

// Incremented once per frame at the end of the frame; read as a time stamp.
extern int GR_FrameCount;
