// The light built-ins: see the header.
#include "gfx/Function_Light.h"

#include <cmath>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "gfx/Shader.h"
#include "gpu/BuiltinShaders.h"
#include "gpu/GPUState.h"

namespace {

// Keeps up to eight script-defined lights in two places at once: each setter writes g_GfxLights
// and then passes the matching values to the built-in programs. The getters read only g_GfxLights,
// so a setter that skipped it would leave them out of date. Defining a light does not enable it;
// that is a separate call.
const int LIGHTS = 8;

// The light of the first argument, or -1 after the range error.
int LightIndex(RValue* args)
{
    int light = TNGetInt32(args, 0);
    if (light >= 0 && light < LIGHTS) return light;
    Error_Report("Light index out of range - must be between 0 and 7 (inclusive)", 0);
    return -1;
}

// Splits the colour word from its lowest byte up: 0x0080FF gives 1.0, about 0.502 and 0. The
// fourth component is 1 whatever the word's top byte holds.
void SetColour(int light, int32_t colour)
{
    for (int i = 0; i < 3; i++) g_GfxLights.colour[light][i] = (float)((colour >> (8 * i)) & 0xFF) / 255.0f;
    g_GfxLights.colour[light][3] = 1.0f;
}

void SetVector(float* vector, float x, float y, float z, float w)
{
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
}

// Undoes the division in SetColour. Rounding matters because 128 / 255 * 255 may land just below
// 128, which truncation would turn into 127.
uint32_t ColourByte(float value)
{
    long byte = std::lround(value * 255.0f);
    return (uint32_t)(byte < 0 ? 0 : byte > 255 ? 255 : byte);
}

}  // namespace

void F_LightDefineAmbient(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int32_t colour = TNGetInt32(args, 0);
    g_GfxLights.ambientColour = colour;
    GR_Light_DefineAmbient((uint32_t)colour);
}

void F_LightDefineDirection(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int light = LightIndex(args);
    if (light < 0) return;
    float dx = TNGetFloat(args, 1), dy = TNGetFloat(args, 2), dz = TNGetFloat(args, 3);
    int32_t colour = TNGetInt32(args, 4);
    float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero vector has no direction: it stays zero rather than 0 / 0.
    if (length > 0.0f) {
        // A vector (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
        dx /= length;
        dy /= length;
        dz /= length;
    }
    // The script-side copy holds the reversed direction, while GR_Light_DefineDirection below gets
    // the unreversed one.
    SetVector(g_GfxLights.direction[light], -dx, -dy, -dz, 1.0f);
    // Clears what an earlier point definition of this light may have left.
    SetVector(g_GfxLights.position[light], 0, 0, 0, 0);
    SetColour(light, colour);
    // 0 marks a directional light and 1 a point light; F_LightGet picks its vector by this.
    g_GfxLights.kind[light] = 0;
    GR_Light_DefineDirection(light, (uint32_t)colour | 0xFF000000u, dx, dy, dz);
}

void F_LightDefinePoint(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int light = LightIndex(args);
    if (light < 0) return;
    float x = TNGetFloat(args, 1), y = TNGetFloat(args, 2), z = TNGetFloat(args, 3), range = TNGetFloat(args, 4);
    int32_t colour = TNGetInt32(args, 5);
    SetVector(g_GfxLights.direction[light], 0, 0, 0, 0);
    // The range travels as the fourth component of the position.
    SetVector(g_GfxLights.position[light], x, y, z, range);
    SetColour(light, colour);
    g_GfxLights.kind[light] = 1;
    GR_Light_DefinePoint(light, (uint32_t)colour | 0xFF000000u, x, y, z, range);
}

void F_LightEnable(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int light = LightIndex(args);
    if (light < 0) return;
    bool on = TNGetBool(args, 1);
    g_GfxLights.enabled[light] = on ? 1.0f : 0.0f;
    GR_Light_Enable(light, on);
}

void F_SetLighting(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    bool on = TNGetBool(args, 0);
    g_GfxLights.lightingOn = on ? 1 : 0;
    GR_3D_SetLighting(on ? 1 : 0);
}

void F_LightGetAmbient(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The unsigned cast keeps a word with its top bit set from coming back negative.
    RValue_SetReal(result, (double)(uint32_t)g_GfxLights.ambientColour);
}

void F_LightGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    if (argc != 1) {
        Error_Report("draw_light_get() - wrong number of arguments - should take light index", 0);
        return;
    }
    int light = TNGetInt32(args, 0);
    if (light < 0 || light >= LIGHTS) {
        Error_Report("draw_light_get() - light index out of range", 0);
        return;
    }
    const ScriptLightStateRecord& lights = g_GfxLights;
    bool point = lights.kind[light] == 1;
    // For a directional light the script gets the stored, reversed vector: defined with (0, 3, 4),
    // it reads back about (0, -0.6, -0.8).
    const float* vector = point ? lights.position[light] : lights.direction[light];
    const float* colour = lights.colour[light];
    // Puts the colour word together again, with 0xFF in the top byte for a light that SetColour
    // has filled.
    uint32_t word = ColourByte(colour[0]) | ColourByte(colour[1]) << 8 | ColourByte(colour[2]) << 16 |
                    ColourByte(colour[3]) << 24;
    const double values[7] = {lights.enabled[light] != 0.0f ? 1.0 : 0.0, point ? 1.0 : 0.0, vector[0], vector[1],
                              vector[2], vector[3], (double)word};
    RValue_SetRealArray(result, 7, values);
}

void F_GetLighting(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, g_GfxLights.lightingOn ? 1 : 0);
}


