// Every graphics module back to program load for the tests that use them:
// surfaces, textures, the batch, shaders, vertex buffers and formats, the draw colour,
// corner ids, the 3D state, models and the 3D primitive staging, culling and
// the frame count.
#pragma once

#include "gfx/D3DPrimitive.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Model3D.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"
#include "gfx/VertexBuffer.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"

inline void GraphicsTest_Reset()
{
    ModelTable_Reset();
    D3DPrimitive_Reset();
    Surface_Reset();
    GR_Texture_FreeAll();
    TexturesM_Reset();
    VertexBatch_Reset();
    Shader_FreeAll();
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    GR_FrameCount = 0;
    Draw_CornerIdEnabled = false;
    GR_CullingOff = false;
    Graphics3D_Reset();
    GR_Draw_Reset();
}
