// The gfx subsystem's state: see the header.
#include "gfx/Gfx.h"

#include "core/HashMap.h"

GfxState g_Gfx;

void Gfx_ResetState()
{
    Surface_Reset();
    delete g_Gfx.surfaces.map;
    Shader_FreeAll();
    GR_Text_Free();
    Font_Free();
    Camera_FreeAll(&g_Gfx.cameras);
    ModelTable_Reset();
    VertexBuffer_FreeAll();
    GR_Window_Reset();

    g_Gfx.draw = GfxDrawState{};
    GR_Draw_Init();
    g_Gfx.text = GfxTextState{};
    g_Gfx.surfaces = SurfaceState{};
    g_Gfx.shaders = ShaderState{};
    g_Gfx.lights = ScriptLightStateRecord{};
    g_Gfx.matrices = MatrixBuiltinState{};
    g_Gfx.views = RoomViewsState{};
    Display_ResetSwitches();
    g_Gfx.textureDraw = TextureDrawState{};
    DebugOverlay_Reset();
    D3DPrimitive_Reset();
}
