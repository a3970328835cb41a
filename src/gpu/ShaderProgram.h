// Compiled OpenGL ES programs, built-in and game, in one list by program
// index (it grows one slot per program and never shrinks), with their
// attribute, sampler and uniform tables looked up once at link time. Program
// switches are deferred: ShaderProgram_Request records one and the vertex
// batch performs it (ShaderProgram_ApplyPending) after drawing what was
// queued with the old program. Every uniform upload flushes the batch first.
// Main thread only, with the GL context current.
#pragma once

#include <cstdint>

struct ShaderSampler {
    char* name;
    int32_t location;
    int32_t unit;
};

struct ShaderUniform {
    char* name;
    int32_t location;
    int32_t type;        // GL type
    int32_t components;  // per column
    int32_t columns;     // 1 unless a matrix
    int32_t total;       // columns x components
    int32_t arraySize;
};

// Names of -1 mark a program whose GL objects must be made again.
const uint32_t SHADER_NO_OBJECT = 0xFFFFFFFFu;

struct ShaderProgram {
    uint32_t vertexShader, fragmentShader, program;
    char* vertexText;
    char* fragmentText;
    ShaderSampler* samplers;  // at the position of their unit
    int32_t samplerCount;
    int32_t positionAt, normalAt, texCoordAt, colourAt;
    // Declared attributes of a game shader, in declaration order.
    int32_t* attributeLocations;
    int32_t attributeCount;
    int32_t* attributeUsages;        // VertexUsage
    int32_t* attributeUsageIndices;  // earlier declared attributes of the same usage
    char** attributeNames;           // own copies, for making the program again
    int32_t matricesAt, baseTextureAt, lightingEnabledAt;
    int32_t vsFogEnabledAt, fogStartAt, rcpFogRangeAt, psFogEnabledAt, fogColourAt;
    int32_t alphaTestEnabledAt, alphaRefValueAt;
    int32_t ambientAt, dirLightsDirAt, dirLightsColourAt, pointLightsPosRangeAt, pointLightsColourAt;
    ShaderUniform* uniforms;  // active uniforms other than sampler2D and samplerCube
    int32_t uniformCount;
    uint32_t matricesSent;  // g_GPUDevice.matricesSerial of the matrices it holds; 0 none
};

// The program table and the deferred switch, held by g_GPUPrograms.
// The programs live as long as the GL context.
struct ShaderProgramState {
    ShaderProgram** list = nullptr;
    int32_t count = 0;
    int32_t inUse = -1;       // bound by the last deferred switch; -1 none
    int32_t requested = -1;   // asked for; -1 none
    uint8_t switchPending = 0;
    uint32_t inGL = ~0u;      // the program GL has bound; ~0 unknown

    bool operator==(const ShaderProgramState&) const = default;
};
extern ShaderProgramState g_GPUPrograms;  // this module's part of the gpu state, reset by GPU_ResetState

// Compiles and links the two texts with the declared attributes; the program
// index, or -1 (both texts missing: no error text; otherwise *errorText, when
// given, gets a memory-manager copy of the log).
int ShaderProgram_Add(const char* vertexText, const char* fragmentText, char** errorText, int attributeCount,
                      const char* const* attributeNames);
ShaderProgram* ShaderProgram_Get(int index);
// Deletes the GL objects and frees the texts and tables (not the record).
void ShaderProgram_Free(ShaderProgram* program);
void ShaderProgram_Request(int index);
// glUseProgram, skipped when GL already has that program bound.
void ShaderProgram_UseGL(uint32_t program);
// Forgets which program and attribute arrays GL has (after a new context, or
// after code that binds its own).
void ShaderProgram_ForgetGL();
void ShaderProgram_ApplyPending();
// Makes again every program whose GL objects are gone and binds the program
// in use again (graphics set-up).
void ShaderPrograms_Restore();

// The GL location of a uniform of the program by name; -1 when it has none
// (GLSL's own uniforms are listed at -1 too).
int ShaderProgram_UniformLocation(const ShaderProgram* program, const char* name);
// Uploads to a location of the bound program after flushing the batch;
// nothing for location -1 or no data. components 1..4, size 2..4.
void ShaderProgram_UniformFv(int location, int components, int count, const float* data);
void ShaderProgram_UniformIv(int location, int components, int count, const int32_t* data);
void ShaderProgram_UniformMatrixFv(int location, int size, int count, const float* data);

// The usage of a declared attribute name: 1 position, 2 colour, 3 normal,
// 4 texture coordinate (and any other name).
int ShaderProgram_AttributeUsage(const char* name);

// Frees every program and forgets the switch state (tests, a second start-up).
void ShaderPrograms_Reset();
// Keeps the programs and forgets their use: none in use, requested or known
// bound in GL, and no program holds the matrices it was sent.
void ShaderPrograms_ForgetUse();
