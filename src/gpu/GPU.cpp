// The gpu subsystem's state: see the header.
#include "gpu/GPU.h"

#include "image/Image_Decode.h"

GPURecord g_GPU;

void GPU_ResetState()
{
    GR_Texture_FreeAll();
    TexturesM_FreeAll();
    VertexFormat_FreeAll();
    TPageEntry_FreeHandedOut();
    GR_Caps_Free();

    g_GPU.device = GraphicsDeviceState{};
    g_GPU.caps = GraphicsCapsState{};
    g_GPU.states = GR_DefaultStates();
    g_GPU.flags = GPUStateFlags{};
    g_GPU.apply = GPUApplyState{};
    g_GPU.d3d = Graphics3DState{};
    g_GPU.textures = TexturesState{};
    g_GPU.textureIds = TextureTableState{};
    ShaderPrograms_ForgetUse();
    // The slots name programs that stay: only the lights go back.
    g_GPU.shaders.lights = BuiltinLights{};
    g_GPU.formats = VertexFormatState{};
    g_GPU.batch = VertexBatchRecord{};
    g_GPU.timing = DebugTimingRecord{};
    g_GPU.pageEntries = TPageEntryState{};
    Image_SetMaxTextureSide(g_GPU.textures.display.maxTextureSize);
}
