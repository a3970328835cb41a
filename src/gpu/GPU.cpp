// The gpu subsystem's reset: see the header.
#include "gpu/GPU.h"

#include "gpu/BuiltinShaders.h"
#include "gpu/DebugTiming.h"
#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/ShaderProgram.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "image/Image_Decode.h"

// Returns the gpu modules to their start-up state in two passes. The free calls run first, while
// the records still hold their values, since a fresh record overwrites whatever the old one kept.
// The assignments change only memory and make no GL call themselves.
void GPU_ResetState()
{
    GR_Texture_FreeAll();
    TexturesM_FreeAll();
    VertexFormat_FreeAll();
    TPageEntry_FreeHandedOut();
    GR_Caps_Free();

    g_GPUDevice = GraphicsDeviceState{};
    g_GPUCaps = GraphicsCapsState{};
    g_GPUStates = GR_DefaultStates();
    g_GPUFlags = GPUStateFlags{};
    g_GPUApply = GPUApplyState{};
    g_GPU3D = Graphics3DState{};
    g_GPUTextures = TexturesState{};
    g_GPUTextureIds = TextureTableState{};
    ShaderPrograms_ForgetUse();
    // The slots name programs that stay: only the lights go back.
    g_GPUShaders.lights = BuiltinLights{};
    g_GPUFormats = VertexFormatState{};
    g_GPUBatch = VertexBatchRecord{};
    g_GPUTiming = DebugTimingRecord{};
    g_GPUPageEntries = TPageEntryState{};
    // Has to follow the reset of g_GPUTextures, so that the image code gets the default limit and
    // not the one in use before.
    Image_SetMaxTextureSide(g_GPUTextures.display.maxTextureSize);
}
