// The light built-ins: definitions and switches that go to the lights of the
// built-in programs (gpu/BuiltinShaders.h) and to the script-side copy that
// game shaders receive and the getters read (g_GfxLights,
// gfx/Shader.h). Older games call the setters d3d_light_* and
// d3d_set_lighting, newer ones draw_light_* and draw_set_lighting: the same
// functions. The argument count is not checked. Game thread only.
#pragma once

#include "core/Builtin.h"

// colour
BUILTIN(F_LightDefineAmbient);
// light, dx, dy, dz, colour
BUILTIN(F_LightDefineDirection);
// light, x, y, z, range, colour
BUILTIN(F_LightDefinePoint);
// light, enable
BUILTIN(F_LightEnable);
// enable
BUILTIN(F_SetLighting);
// Newer games only; draw_light_get checks its argument count.
BUILTIN(F_LightGetAmbient);
BUILTIN(F_LightGet);
BUILTIN(F_GetLighting);

// The script-side copy back to its start (tests, a new start-up).

