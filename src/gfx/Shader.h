// The game's shaders: the "SHDR" chunk read into the shader list (each
// record owns a copy of its name; the texts stay in the game file's image
// and are read only while the chunk loads), each compiled and linked into a
// program at load; the asset look-ups by name and index; uniform and sampler look-ups; the game shader in force
// (g_GfxShaders.current, none = the built-in programs) with its deferred switch, and
// the uniform setters on it. Main thread only, with the GL context current.
#pragma once

#include <cstdint>

struct FormChunk;

struct Shader {
    int32_t index;
    char* name;  // owned
    int32_t type;  // bit 31 cleared
    // Vertex and fragment GLSL ES texts, then six more kept and not used.
    const char* texts[8];
    const uint8_t* blocks[4];
    const uint8_t* further[2];
    int32_t blockSizes[4];
    char* errorText;  // null while the shader is usable
    int32_t attributeCount;
    const char** attributeNames;
    int32_t program;          // -1 none
    int32_t baseTextureUnit;  // unit of its lc_BaseTexture sampler, -1 none
    // Uniform-table indices, -1 when absent.
    int32_t matricesUniform, lightsDirectionUniform, lightsPosRangeUniform, lightsColourUniform;
    int32_t ambientColourUniform, lightingEnabledUniform;
};

// The script-side copy of the lights that the light built-ins keep and game
// shaders receive at Shader_Apply.
// Held by g_GfxLights.
struct ScriptLightStateRecord {
    int32_t ambientColour = -1;  // colour word, -1 at start
    float direction[8][4] = {};
    float position[8][4] = {};
    float colour[8][4] = {};
    float enabled[8] = {};
    uint32_t kind[8] = {};
    uint8_t lightingOn = 0;

    bool operator==(const ScriptLightStateRecord&) const = default;
};
extern ScriptLightStateRecord g_GfxLights;  // this module's part of the gfx state, reset by Gfx_ResetState

// The game's shaders and the one in force, held by g_GfxShaders.
struct ShaderState {
    Shader** list = nullptr;
    int32_t count = 0;
    Shader* current = nullptr;
    Shader* requested = nullptr;
    uint8_t switchPending = 0;
    Shader* aside = nullptr;  // the game shader while the device draws with its own programs

    bool operator==(const ShaderState&) const = default;
};
extern ShaderState g_GfxShaders;  // this module's part of the gfx state, reset by Gfx_ResetState
// The game's shaders and the one in use.
ShaderState& Shader_State();

// The "SHDR" handler: the list is replaced by the chunk's shaders, each
// compiled; false (the load fails) when the chunk is damaged.
bool Shader_LoadChunk(const FormChunk* chunk);
// Appends a record (attributeNames is taken over); not yet compiled.
Shader* Shader_Create(const char* name, int type, const char* const texts[8], const uint8_t* const blocks[4],
                      const int32_t blockSizes[4], const uint8_t* const further[2], int attributeCount,
                      const char** attributeNames);
// A record with only a name (no texts); its index.
int Shader_Create(const char* name);
int Shader_Load(Shader* shader);
Shader* Shader_Get(int index);
bool Shader_Exists(int index);
// Index by exact name, -1 when absent.
int Shader_Find(const char* name);
// "<undefined>" when missing.
const char* Shader_GetName(int index);
int Shader_Count();
int Shader_GetUniform(Shader* shader, const char* name);
int Shader_GetSamplerIndex(Shader* shader, const char* name);

void Shader_Request(Shader* shader);
void Shader_Apply();
void Shader_SetProgram(Shader* shader);
// Setters on g_GfxShaders.current: 1 when they reached a uniform, else 0.
int Shader_SetUniformI(int uniform, int count, double a, double b, double c, double d);
int Shader_SetUniformB(int uniform, int count, double a, double b, double c, double d);
int Shader_SetUniformF(int uniform, int count, float a, float b, float c, float d);
int Shader_SetUniformIArray(int uniform, int count, const int32_t* values);
int Shader_SetUniformFArray(int uniform, int count, const float* values);
int Shader_SetUniformMatrix(int uniform, int count, const float* values);

// The five matrices to the game shader in force (a matrix changed).
void Shader_SendMatrices(const float* matrices);
// The shader in force set aside (none applied) and put back, around the
// device's own drawing.
void Shader_SetAside();
void Shader_PutBack();

// Frees every shader and forgets the shader in force (tests, a new game).
void Shader_FreeAll();
