// The 28 built-in programs that draw when no game shader is in force, made
// from the GLSL ES 1.00 texts kept here, chosen per draw by vertex format and
// the fog, alpha-test and lighting copies, each compiled the first time a
// draw needs it (a game typically uses three: compiling all at start-up cost
// a fifth of the time to the first frame); and the table of 8 lights that the
// lit programs receive.
// Slots: 0-3 format 24, 4-7 format 36 unlit, 8-11 format 16, 12-27 format 36
// lit; within a set bit 0 is fog, bit 1 alpha test, and in the lit set bits
// 2-3 the light-count code (1, 2, 4 or 8 lights). Main thread only.
#pragma once

#include <cstdint>

struct ShaderProgram;

const int BUILTIN_SHADER_SLOTS = 28;
const int BUILTIN_SLOT_FAILED = -2;
struct BuiltinLights {
    float ambient[4] = {0, 0, 0, 1};
    float colour[8][4] = {{1, 0, 0, 0}};
    float vector[8][4] = {};  // direction (w 0) or position (w 1)
    float range[8] = {};
    int32_t kind[8] = {};  // 0 directional, 1 point
    int32_t enableMask = 0;
    int32_t countIndex = 0;  // max(enabled directional, enabled point), 0..8

    bool operator==(const BuiltinLights&) const = default;
};

// The built-in programs' slots and the lights, held by g_GPUShaders.
// The slots' programs live as long as the GL context.
struct BuiltinShaderState {
    // Program indices of the slots; -1 while a slot is not built,
    // BUILTIN_SLOT_FAILED when its program did not compile.
    int32_t slots[BUILTIN_SHADER_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    BuiltinLights lights;

    bool operator==(const BuiltinShaderState&) const = default;
};
extern BuiltinShaderState g_GPUShaders;  // this module's part of the gpu state, reset by GPU_ResetState

// Compiles every slot that has no program (draws compile their own slot on first use).
void BuiltinShaders_Build();
// Chooses, binds and feeds the program for one draw of the format (enabling
// the attribute arrays it will feed); null draws nothing.
ShaderProgram* BuiltinShaders_Bind(int format);

// colour 0x00BBGGRR; the light number is taken modulo 8.
void GR_Light_DefineAmbient(uint32_t colour);
void GR_Light_DefineDirection(int light, uint32_t colour, float dx, float dy, float dz);
void GR_Light_DefinePoint(int light, uint32_t colour, float x, float y, float z, float range);
void GR_Light_Enable(int light, bool on);

// Slots back to -1 and the lights to their defaults (tests, a new start-up;
// the programs themselves belong to the program list).
void BuiltinShaders_Reset();
