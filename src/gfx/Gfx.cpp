// The gfx subsystem's reset: see the header.
#include "gfx/Gfx.h"

#include "core/HashMap.h"
#include "gfx/Camera.h"
#include "gfx/D3DPrimitive.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Font_Main.h"
#include "gfx/Function_Display.h"
#include "gfx/Function_Matrix.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Text.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Model3D.h"
#include "gfx/Room_Views.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"
#include "gfx/VertexBuffer.h"

// Returns the graphics state to its starting values in two stages: resources are released first,
// then the state records are overwritten with fresh defaults. The stages must not be swapped,
// because the records hold what the release steps need.
void Gfx_ResetState()
{
    Surface_Reset();
    // Freed before g_GfxSurfaces is replaced below, which would otherwise lose the only pointer
    // used here to delete the map.
    delete g_GfxSurfaces.map;
    Shader_FreeAll();
    GR_Text_Free();
    Font_Free();
    Camera_FreeAll(&g_GfxCameras);
    ModelTable_Reset();
    VertexBuffer_FreeAll();
    GR_Window_Reset();

    g_GfxDraw = GfxDrawState{};
    GR_Draw_Init();
    g_GfxText = GfxTextState{};
    g_GfxSurfaces = SurfaceState{};
    g_GfxShaders = ShaderState{};
    g_GfxLights = ScriptLightStateRecord{};
    g_GfxMatrices = MatrixBuiltinState{};
    g_GfxViews = RoomViewsState{};
    Display_ResetSwitches();
    g_GfxTextureDraw = TextureDrawState{};
    DebugOverlay_Reset();
    D3DPrimitive_Reset();
}
