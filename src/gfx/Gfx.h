// The state of the gfx subsystem: one record per module, all held by g_Gfx,
// each field with its default, the state before a game loads. Gfx_ResetState
// frees what the records own and restores the defaults; it runs before the
// gpu reset, since what it frees lives on the device. Hooks installed at
// start-up and tables made once for the run are not state and stay outside.
// Main thread only.
#pragma once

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

struct GfxState {
    GfxDrawState draw;
    GfxTextState text;
    SurfaceState surfaces;
    ShaderState shaders;
    ScriptLightStateRecord lights;
    MatrixBuiltinState matrices;
    GfxWindowState window;
    CCameraManager cameras;
    RoomViewsState views;
    DisplaySwitches display;
    TextureDrawState textureDraw;
    DebugOverlayState overlay;
    FontTableState fonts;
    ModelTableRecord models;
    D3DPrimitiveState d3dPrimitive;
    VertexBufferTable vertexBuffers;
};

extern GfxState g_Gfx;

// Frees what the records own (surfaces, the game's shaders, the built-in
// font, fonts and FreeType, cameras, models, vertex buffers, the caption),
// then puts every record back to its defaults (the circle table made again).
void Gfx_ResetState();
