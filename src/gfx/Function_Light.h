// The light built-ins: definitions and switches that go to the lights of the
// built-in programs (gfx/BuiltinShaders.h) and to the script-side copy that
// game shaders receive and the getters read (ScriptLightState,
// gfx/Shader.h). Older games call the setters d3d_light_* and
// d3d_set_lighting, newer ones draw_light_* and draw_set_lighting: the same
// functions. The argument count is not checked. Game thread only.
#pragma once

struct RValue;
struct CInstance;

#define LIGHT_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

// colour
LIGHT_BUILTIN(F_LightDefineAmbient);
// light, dx, dy, dz, colour
LIGHT_BUILTIN(F_LightDefineDirection);
// light, x, y, z, range, colour
LIGHT_BUILTIN(F_LightDefinePoint);
// light, enable
LIGHT_BUILTIN(F_LightEnable);
// enable
LIGHT_BUILTIN(F_SetLighting);
// Newer games only; draw_light_get checks its argument count.
LIGHT_BUILTIN(F_LightGetAmbient);
LIGHT_BUILTIN(F_LightGet);
LIGHT_BUILTIN(F_GetLighting);

#undef LIGHT_BUILTIN

// The script-side copy back to its start (tests, a new start-up).
void ScriptLightState_Reset();
