// Stand-in culling flag, frame count and surface read-back: see the header.
#include "gfx/Graphics.h"

#include "gfx/Graphics_3D.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/PixelReadBack.h"
#include "gfx/Shader.h"
#include "gfx/TexturesM.h"
#include "gfx/VertexBatch.h"
#include "gfx/VertexFormat.h"

// Reads a rectangle of a texture back as a bitmap and returns textures, batch, shaders, vertex
// formats and drawing state to their defaults in one call.
int GR_FrameCount;
bool GR_CullingOff;

IBitmap* Surface_ToBitmap(int surface, int x, int y, int width, int height)
{
    return GR_BitmapFromSurface(GR_Texture_Get(surface), x, y, width, height);
}

void GR_Reset()
{
    GR_Texture_FreeAll();
    TexturesM_Reset();
    VertexBatch_Reset();
    Shader_FreeAll();
    VertexFormat_FreeAll();
    GR_FrameCount = 0;
    g_CornerIdEnabled = false;
    GR_CullingOff = false;
    Graphics3D_Reset();
    // Also rebuilds the circle table, so round shapes can be drawn straight after a reset.
    GR_Draw_Reset();
}
