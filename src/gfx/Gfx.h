// The state of the gfx subsystem: one record per module, all held by g_Gfx,
// each field with its default, the state before a game loads. Gfx_ResetState
// frees what the records own and restores the defaults; it runs before the
// gpu reset, since what it frees lives on the device. Main thread only.
#pragma once

#include "gfx/Function_Matrix.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Text.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"

struct GfxState {
    GfxDrawState draw;
    GfxTextState text;
    SurfaceState surfaces;
    ShaderState shaders;
    ScriptLightStateRecord lights;
    MatrixBuiltinState matrices;
};

extern GfxState g_Gfx;

// Frees the surfaces, the game's shaders and the built-in font, then puts
// every record back to its defaults (the circle table made again).
void Gfx_ResetState();
