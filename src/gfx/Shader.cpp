// The game's shaders: see the header.
#include "gfx/Shader.h"

#include <cstring>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/ShaderProgram.h"
#include "gpu/VertexBatch.h"

// Holds the game's shaders in one list, loads them from a data chunk and switches between them
// while drawing. Loading checks each entry, makes a record for it, compiles its program and looks
// up the built-in uniforms. A switch takes two steps: a request notes the wanted shader, and
// applying it flushes the batch, makes it current and sends the matrices and lights. The uniform
// setters act on the current shader, so a value set between request and apply goes to the old one.
// Shaders are known by their position in the list.
ScriptLightStateRecord g_GfxLights;

ShaderState g_GfxShaders;
ShaderState& Shader_State() { return g_GfxShaders; }


static const char* const INVALID_SHADER = "Invalid shader";

// The record owns its name, its error text and the array of attribute names. The texts, data
// blocks and the names in that array are borrowed from whoever made the record, so they are not
// freed here.
static void FreeShader(Shader* shader)
{
    MEMORY_FREE(shader->name);
    MEMORY_FREE(shader->attributeNames);
    MEMORY_FREE(shader->errorText);
    MEMORY_FREE(shader);
}

void Shader_FreeAll()
{
    for (int i = 0; i < g_GfxShaders.count; i++) FreeShader(g_GfxShaders.list[i]);
    MEMORY_FREE(g_GfxShaders.list);
    g_GfxShaders.list = nullptr;
    g_GfxShaders.count = 0;
    // The records are gone: nothing may point at them, and the program of the
    // one in force stops drawing.
    if (g_GfxShaders.current || g_GfxShaders.requested) ShaderProgram_Request(-1);
    // Cleared after the test above, which needs to see whether a shader was in force or requested.
    g_GfxShaders.current = g_GfxShaders.requested = nullptr;
    g_GfxShaders.switchPending = 0;
}

// Copies the name but keeps the other pointers as given, so the texts and blocks must outlive the
// record. The attributeNames array passes to the record, which frees it. Nothing is compiled here.
Shader* Shader_Create(const char* name, int type, const char* const texts[8], const uint8_t* const blocks[4],
                      const int32_t blockSizes[4], const uint8_t* const further[2], int attributeCount,
                      const char** attributeNames)
{
    Shader* shader = (Shader*)MEMORY_ALLOC(sizeof(Shader));
    shader->index = g_GfxShaders.count;
    shader->name = name ? VM_StrDup(name) : nullptr;
    shader->type = type;
    for (int i = 0; i < 8; i++) shader->texts[i] = texts[i];
    for (int i = 0; i < 4; i++) {
        shader->blocks[i] = blocks[i];
        shader->blockSizes[i] = blockSizes[i];
    }
    shader->further[0] = further[0];
    shader->further[1] = further[1];
    shader->attributeCount = attributeCount;
    shader->attributeNames = attributeNames;
    // Until loading succeeds there is no program, and the -1 uniforms make each later send to them
    // a no-op.
    shader->program = -1;
    shader->baseTextureUnit = -1;
    shader->matricesUniform = shader->lightsDirectionUniform = shader->lightsPosRangeUniform = -1;
    shader->lightsColourUniform = shader->ambientColourUniform = shader->lightingEnabledUniform = -1;
    // One per shader the game holds.
    MEMORY_GROW_OR_EXIT(g_GfxShaders.list, (size_t)g_GfxShaders.count + 1);
    g_GfxShaders.list[g_GfxShaders.count++] = shader;
    return shader;
}

// Makes a record that has just a name, with no texts and no program, and returns its index.
int Shader_Create(const char* name)
{
    const char* texts[8] = {};
    const uint8_t* blocks[4] = {};
    const int32_t sizes[4] = {};
    const uint8_t* further[2] = {};
    return Shader_Create(name, 0, texts, blocks, sizes, further, 0, nullptr)->index;
}

int Shader_Load(Shader* shader)
{
    if (!GR_Device().graphicsUp) {
        dbg_csol->Output("NOGL2!!! Shader_Load\n");
        return 0;
    }
    // Just the first two of the eight texts are compiled. Any error message is stored in the
    // record, which then owns it.
    int program = ShaderProgram_Add(shader->texts[0], shader->texts[1], &shader->errorText, shader->attributeCount,
                                    shader->attributeNames);
    shader->program = program;
    if (program < 0) return 0;
    // The lookups go through shader->program, so they have to follow its assignment. A name the
    // program lacks gives -1, which the setters ignore.
    shader->baseTextureUnit = Shader_GetSamplerIndex(shader, "lc_BaseTexture");
    shader->matricesUniform = Shader_GetUniform(shader, "lc_Matrices");
    shader->lightsDirectionUniform = Shader_GetUniform(shader, "lc_Lights_Direction");
    shader->lightsPosRangeUniform = Shader_GetUniform(shader, "lc_Lights_PosRange");
    shader->lightsColourUniform = Shader_GetUniform(shader, "lc_Lights_Colour");
    shader->ambientColourUniform = Shader_GetUniform(shader, "lc_AmbientColour");
    shader->lightingEnabledUniform = Shader_GetUniform(shader, "lc_LightingEnabled");
    return 1;
}

// One entry at its image offset; false when it is damaged.
static bool ReadEntry(const ChunkReader& reader, uint32_t at)
{
    const uint8_t* base = reader.chunk->base;
    // The fixed part is 44 bytes: name offset 4, type word 4, eight text offsets 32 and attribute
    // count 4.
    if (!reader.Record(at, 44, "shader entry")) return false;
    const char* name;
    if (!reader.Text(Form_ReadU32(base + at), &name, "shader name")) return false;
    uint32_t typeWord = Form_ReadU32(base + at + 4);
    const char* texts[8];
    for (int i = 0; i < 8; i++) {
        if (!reader.Text(Form_ReadU32(base + at + 8 + 4 * (uint32_t)i), &texts[i], "shader text")) return false;
    }
    uint32_t attributes = Form_ReadU32(base + at + 40);
    // Worked out in 64 bits so a damaged count cannot wrap past the bounds check: 0x40000000
    // attributes times 4 would be 0 in 32 bits.
    uint64_t listAt = (uint64_t)at + 44;
    if (!reader.Record(listAt, (uint64_t)attributes * 4, "shader attribute list")) return false;
    const char** names = attributes ? (const char**)MEMORY_ALLOC(sizeof(char*) * attributes) : nullptr;
    for (uint32_t i = 0; i < attributes; i++) {
        if (!reader.Text(Form_ReadU32(base + listAt + 4 * i), &names[i], "shader attribute name")) {
            // Until the record takes it over, this function owns the array and has to free it on
            // each failure.
            MEMORY_FREE(names);
            return false;
        }
    }
    const uint8_t* blocks[4] = {};
    int32_t sizes[4] = {};
    const uint8_t* further[2] = {};
    // The top bit of the type word says that an extended block follows the attribute list; the
    // other 31 bits are the type.
    if (typeWord & 0x80000000u) {
        uint64_t x = listAt + (uint64_t)attributes * 4;
        bool fits = reader.Record(x, 4, "shader extended block");
        uint32_t count = fits ? Form_ReadU32(base + x) : 0;
        // The block is checked in steps, as its count decides how much of it exists. A count of 1
        // or more needs 36 bytes: the count itself and four pairs of offset and size.
        if (fits && count >= 1) fits = reader.Record(x, 36, "shader extended block");
        for (int i = 0; fits && count >= 1 && i < 4; i++) {
            uint32_t offset = Form_ReadU32(base + x + 4 + 8 * (uint64_t)i);
            uint32_t bytes = Form_ReadU32(base + x + 8 + 8 * (uint64_t)i);
            // An offset of 0 marks an absent block, which keeps its null pointer and size of 0.
            if (offset == 0) continue;
            fits = reader.Record(offset, bytes, "shader data block");
            blocks[i] = base + offset;
            sizes[i] = (int32_t)bytes;
        }
        // A count of 2 or more adds two offsets at 36 and 44, so the block must reach 48 bytes.
        if (fits && count >= 2) fits = reader.Record(x, 48, "shader extended block");
        for (int i = 0; fits && count >= 2 && i < 2; i++) {
            uint32_t offset = Form_ReadU32(base + x + 36 + 8 * (uint64_t)i);
            if (offset == 0) continue;
            // No size is recorded for these, so the check covers just where the data starts.
            fits = reader.Record(offset, 0, "shader data");
            further[i] = base + offset;
        }
        if (!fits) {
            MEMORY_FREE(names);
            return false;
        }
    }
    Shader* shader = Shader_Create(name, (int)(typeWord & 0x7FFFFFFFu), texts, blocks, sizes, further,
                                   (int)attributes, names);
    // A shader that fails to compile keeps its place in the list and is not treated as damage, so
    // the rest still load. The general text is used when the compiler left no message of its own.
    if (!Shader_Load(shader) && shader->errorText == nullptr) {
        dbg_csol->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                         shader->name ? shader->name : "");
        shader->errorText = VM_StrDup(INVALID_SHADER);
    }
    return true;
}

bool Shader_LoadChunk(const FormChunk* chunk)
{
    // Loading replaces the whole list, so the old records and the program in force go first.
    Shader_FreeAll();
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "shader table")) return false;
    for (uint32_t i = 0; i < count; i++) {
        // An entry of 0 makes no record: from a table of entry, 0, entry, the last becomes index
        // 1. A damaged entry ends the load, with the shaders before it still listed.
        if (entries[i] != 0 && !ReadEntry(reader, entries[i])) return false;
    }
    return true;
}

Shader* Shader_Get(int index) { return index >= 0 && index < g_GfxShaders.count ? g_GfxShaders.list[index] : nullptr; }

bool Shader_Exists(int index) { return Shader_Get(index) != nullptr; }

int Shader_Find(const char* name)
{
    if (name == nullptr) return -1;
    // Names are compared case by case, and the first match wins when two shaders share a name.
    for (int i = 0; i < g_GfxShaders.count; i++) {
        if (g_GfxShaders.list[i]->name && strcmp(g_GfxShaders.list[i]->name, name) == 0) return i;
    }
    return -1;
}

const char* Shader_GetName(int index)
{
    const Shader* shader = Shader_Get(index);
    return shader != nullptr && shader->name != nullptr ? shader->name : "<undefined>";
}

int Shader_Count() { return g_GfxShaders.count; }

// Gives null when graphics is down or there is no shader, so the lookups and setters built on it
// can be called at such times.
static ShaderProgram* ProgramOf(const Shader* shader)
{
    if (!GR_Device().graphicsUp || shader == nullptr) return nullptr;
    return ShaderProgram_Get(shader->program);
}

// The result is a position in the program's uniform table, not a GL location; the setters expect
// that position.
int Shader_GetUniform(Shader* shader, const char* name)
{
    ShaderProgram* p = ProgramOf(shader);
    if (p == nullptr || p->uniforms == nullptr || name == nullptr) return -1;
    // By location, so an array is found by its plain name and by name[0].
    int location = ShaderProgram_UniformLocation(p, name);
    if (location == -1) return -1;  // built-in uniforms of GLSL are listed at -1
    for (int i = 0; i < p->uniformCount; i++) {
        if (p->uniforms[i].location == location) return i;
    }
    return -1;
}

// Returns the texture unit the sampler reads from, not its place in the table.
int Shader_GetSamplerIndex(Shader* shader, const char* name)
{
    ShaderProgram* p = ProgramOf(shader);
    if (p == nullptr || name == nullptr) return -1;
    for (int i = 0; i < p->samplerCount; i++) {
        if (p->samplers[i].name && strcmp(p->samplers[i].name, name) == 0) return p->samplers[i].unit;
    }
    return -1;
}

void Shader_Request(Shader* shader)
{
    // Asking again for the shader already requested changes nothing.
    if (shader == g_GfxShaders.requested) return;
    // Pending is set by comparing with the shader in force. With A current, requesting B sets it,
    // and requesting A again before the switch clears it.
    g_GfxShaders.switchPending = shader != g_GfxShaders.current;
    g_GfxShaders.requested = shader;
}

void Shader_SetProgram(Shader* shader) { ShaderProgram_Request(shader ? shader->program : -1); }

// The uniform of the shader in force, or null.
static const ShaderUniform* UniformOf(int uniform, ShaderProgram** program)
{
    // Uniforms that were not found arrive here as -1 and are turned away.
    if (uniform < 0) return nullptr;
    ShaderProgram* p = ProgramOf(g_GfxShaders.current);
    if (p == nullptr || uniform >= p->uniformCount) return nullptr;
    *program = p;
    return &p->uniforms[uniform];
}

// Returns 0 when the current shader has no such uniform and 1 otherwise, even if count is too
// small for anything to be sent.
int Shader_SetUniformI(int uniform, int count, double a, double b, double c, double d)
{
    ShaderProgram* p;
    const ShaderUniform* u = UniformOf(uniform, &p);
    if (u == nullptr) return 0;
    // Takes the smaller of the two widths. Three values for a two-component uniform send a and b;
    // one value for a four-component uniform sends a, 0, 0, 0.
    int n = count < u->components ? count : u->components;
    if (n < 1) return 1;
    // GL takes a uniform's values only in its own width: the missing ones go
    // as 0.
    int32_t values[4] = {(int32_t)a, n > 1 ? (int32_t)b : 0, n >= 3 ? (int32_t)c : 0, n >= 4 ? (int32_t)d : 0};
    ShaderProgram_UniformIv(u->location, u->components, 1, values);
    return 1;
}

// Booleans go out as integers, which GL accepts for bool uniforms.
int Shader_SetUniformB(int uniform, int count, double a, double b, double c, double d)
{
    return Shader_SetUniformI(uniform, count, a, b, c, d);
}

int Shader_SetUniformF(int uniform, int count, float a, float b, float c, float d)
{
    ShaderProgram* p;
    const ShaderUniform* u = UniformOf(uniform, &p);
    if (u == nullptr) return 0;
    // Same width rule as the integer setter: surplus values are dropped and missing ones sent as
    // 0.
    int n = count < u->components ? count : u->components;
    if (n < 1) return 1;
    float values[4] = {a, n > 1 ? b : 0.0f, n >= 3 ? c : 0.0f, n >= 4 ? d : 0.0f};
    ShaderProgram_UniformFv(u->location, u->components, 1, values);
    return 1;
}

int Shader_SetUniformIArray(int uniform, int count, const int32_t* values)
{
    ShaderProgram* p;
    const ShaderUniform* u = UniformOf(uniform, &p);
    if (u == nullptr) return 0;
    // Fewer than two columns means a scalar or vector. count is in single values, so 8 values for
    // a four-component uniform are two array elements, and a remainder is dropped.
    if (u->columns < 2) {
        ShaderProgram_UniformIv(u->location, u->components, count / u->components, values);
        return 1;
    }
    // total is the number of values in one matrix: 32 values at 16 each make two matrices.
    int matrices = count / u->total;
    if (matrices > 0) {
        int n = matrices * u->total;
        // GL has no integer matrix uniforms, so the values are converted to floats in a temporary
        // block.
        float* floats = (float*)MEMORY_ALLOC(sizeof(float) * (size_t)n);
        for (int i = 0; i < n; i++) floats[i] = (float)values[i];
        ShaderProgram_UniformMatrixFv(u->location, u->columns, matrices, floats);
        MEMORY_FREE(floats);
    }
    return 1;
}

int Shader_SetUniformFArray(int uniform, int count, const float* values)
{
    ShaderProgram* p;
    const ShaderUniform* u = UniformOf(uniform, &p);
    if (u == nullptr) return 0;
    if (u->columns < 2) {
        ShaderProgram_UniformFv(u->location, u->components, count / u->components, values);
        return 1;
    }
    int matrices = count / u->total;
    if (matrices > 0) ShaderProgram_UniformMatrixFv(u->location, u->columns, matrices, values);
    return 1;
}

int Shader_SetUniformMatrix(int uniform, int count, const float* values)
{
    ShaderProgram* p;
    const ShaderUniform* u = UniformOf(uniform, &p);
    // Here count is a number of 4 x 4 matrices, not of values, so uniforms of another width are
    // refused.
    if (u == nullptr || u->components != 4) return 0;
    ShaderProgram_UniformMatrixFv(u->location, 4, count, values);
    return 1;
}

void Shader_SendMatrices(const float* matrices)
{
    // Sends five matrices, so the pointer must reach at least 80 floats.
    if (g_GfxShaders.current) Shader_SetUniformMatrix(g_GfxShaders.current->matricesUniform, 5, matrices);
}

// Pairs with Shader_PutBack. There is one slot, and a second call before putting back would store
// the null shader over the first.
void Shader_SetAside()
{
    // Saved before the switch, because applying the null request overwrites current.
    g_GfxShaders.aside = g_GfxShaders.current;
    Shader_Request(nullptr);
    Shader_Apply();
}

void Shader_PutBack()
{
    Shader_Request(g_GfxShaders.aside);
    Shader_Apply();
    g_GfxShaders.aside = nullptr;
}

void Shader_Apply()
{
    // Vertices already queued were meant for the old shader, so they are drawn before the program
    // changes.
    VertexBatch_Flush();
    g_GfxShaders.switchPending = 0;
    // Set before the values below are sent, since the setters look up their uniform in the current
    // shader.
    g_GfxShaders.current = g_GfxShaders.requested;
    Shader_SetProgram(g_GfxShaders.current);
    if (g_GfxShaders.current == nullptr) {
        // Without a game shader the batch's texture goes back to stage 0.
        VertexBatch_SetTextureStage(0);
        return;
    }
    Shader_SendMatrices(&GR_Device().matrices[0][0]);
    // The batch's texture has to be bound at the unit where this shader samples its base texture.
    VertexBatch_SetTextureStage(g_GfxShaders.current->baseTextureUnit);
    const ScriptLightStateRecord& lights = g_GfxLights;
    float ambient[4];
    // Unpacks the colour lowest byte first into 0 to 1: 0xFF0080FF gives 1.0, about 0.502, 0.0 and
    // 1.0.
    for (int i = 0; i < 4; i++) ambient[i] = (float)((uint32_t)lights.ambientColour >> (8 * i) & 0xFF) / 255.0f;
    Shader_SetUniformFArray(g_GfxShaders.current->ambientColourUniform, 4, ambient);
    // 32 values are eight lights of four floats each.
    Shader_SetUniformFArray(g_GfxShaders.current->lightsDirectionUniform, 32, &lights.direction[0][0]);
    float colours[8][4];
    for (int light = 0; light < 8; light++) {
        // A light whose enabled value is 0 is sent as black, so the shader needs no separate list
        // of which lights are on.
        for (int i = 0; i < 4; i++) colours[light][i] = lights.colour[light][i] * lights.enabled[light];
    }
    Shader_SetUniformFArray(g_GfxShaders.current->lightsColourUniform, 32, &colours[0][0]);
    Shader_SetUniformFArray(g_GfxShaders.current->lightsPosRangeUniform, 32, &lights.position[0][0]);
    Shader_SetUniformB(g_GfxShaders.current->lightingEnabledUniform, 1, lights.lightingOn ? 1 : 0, 0, 0, 0);
}
