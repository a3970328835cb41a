// The shader built-ins: see the header.
#include "gfx/Function_Shader.h"

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "gfx/Shader.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

namespace {

// Gives scripts their shader and texture functions, each a step between an argument list and the
// gfx and gpu modules. Choosing a shader goes through Shader_Request, with Shader_Apply following
// when the shared g_GfxShaders says a switch is pending. The uniform setters take no shader
// handle: their values go to the shader in force once UniformStep has flushed the batch and made a
// pending switch. The texture functions first turn a script value into a TextureValue through
// TextureOf. InitShaderFunctions enters the whole table in its order.
void Report(const char* text) { Error_Report(text, 0); }

// The shader of a handle; null after the handle error.
Shader* ShaderAt(int32_t index)
{
    // A handle is a position in the shader list: with a count of 3, handles 0 to 2 pass, while -1
    // and 3 both end in the error.
    if (index >= 0 && index < g_GfxShaders.count) return g_GfxShaders.list[index];
    Report("Illegal shader handle");
    return nullptr;
}

Shader* ShaderOf(RValue* args) { return ShaderAt(TNGetInt32(args, 0)); }

// Before a uniform is set: what was queued draws with the old values and a
// pending switch happens, so the values reach the shader just selected.
void UniformStep()
{
    // The flush has to come before the switch, or vertices already queued would be drawn by the
    // shader that Shader_Apply brings in.
    VertexBatch_Flush();
    if (g_GfxShaders.switchPending) Shader_Apply();
}

// The first row of the array argument of a uniform setter, holding at
// least `minimum` values: null after "Illegal argument type" when the value
// is not exactly an array (before the uniform step) or after "Illegal array
// count" (after it).
const ArrayRow* UniformArray(int argc, RValue* args, int minimum)
{
    // argc is tested first, so args[1] is not read when the script passed the uniform alone.
    if (argc < 2 || args[1].kind != KIND_ARRAY) {
        Report("Illegal argument type");
        return nullptr;
    }
    UniformStep();
    const RefCountedArray* array = args[1].pRefArray;
    // Scripts see a one-dimensional array as row 0. An array without storage or without rows ends
    // in the same count error as one that is too short.
    const ArrayRow* row = array != nullptr && array->rowCount >= 1 ? &array->rows[0] : nullptr;
    if (row == nullptr || row->length < minimum) {
        Report("Illegal array count");
        return nullptr;
    }
    return row;
}

void F_ShaderSet(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int32_t index = TNGetInt32(args, 0);
    Shader* shader = nullptr;
    // -1 is the script's way to ask for no game shader and skips the handle check. Any other bad
    // handle returns before the request, so the shader in force stays.
    if (index != -1) {
        shader = ShaderAt(index);
        if (shader == nullptr) return;
    }
    Shader_Request(shader);
    if (g_GfxShaders.switchPending) Shader_Apply();
}

void F_ShaderReset(RValue*, CInstance*, CInstance*, int argc, RValue*)
{
    if (argc != 0) {
        Report("shader_set: Illegal argument count");
        return;
    }
    // Vertices queued under the game shader are drawn before it is given up.
    VertexBatch_Flush();
    Shader_Request(nullptr);
    if (g_GfxShaders.switchPending) Shader_Apply();
}

void F_ShaderGetUniform(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The result is set before the handle is checked, so a bad handle leaves -1 with the script.
    RValue_SetReal(result, -1);
    Shader* shader = ShaderOf(args);
    if (shader != nullptr) RValue_SetReal(result, Shader_GetUniform(shader, TNGetString(args, 1)));
}

void F_ShaderGetSamplerIndex(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1);
    Shader* shader = ShaderOf(args);
    if (shader != nullptr) RValue_SetReal(result, Shader_GetSamplerIndex(shader, TNGetString(args, 1)));
}

// uniform, then up to four values; missing ones are 0.
void ReadUniformValues(int argc, RValue* args, int* uniform, int* count, double* values)
{
    UniformStep();
    *uniform = TNGetInt32(args, 0);
    *count = argc - 1;
    // The count passed on is the number of values the script gave, not the number filled in: a
    // uniform followed by 0.5 and 1 has argc 3, so count is 2 and values hold 0.5, 1, 0, 0.
    for (int i = 0; i < 4; i++) values[i] = i < *count ? TNGetReal(args, i + 1) : 0.0;
}

void F_ShaderSetUniformI(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    int uniform, count;
    double v[4];
    ReadUniformValues(argc, args, &uniform, &count, v);
    Shader_SetUniformI(uniform, count, v[0], v[1], v[2], v[3]);
}

void F_ShaderSetUniformF(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    int uniform, count;
    double v[4];
    ReadUniformValues(argc, args, &uniform, &count, v);
    Shader_SetUniformF(uniform, count, (float)v[0], (float)v[1], (float)v[2], (float)v[3]);
}

void F_ShaderSetUniformIArray(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArrayRow* row = UniformArray(argc, args, 1);
    if (row == nullptr) return;
    // UniformArray asked for at least one value, so the block is never empty. The row's elements
    // are themselves RValues, which lets the argument readers convert them by position.
    int32_t* values = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)row->length);
    for (int i = 0; i < row->length; i++) values[i] = TNGetInt32(row->elements, i);
    Shader_SetUniformIArray(TNGetInt32(args, 0), row->length, values);
    MEMORY_FREE(values);
}

// count floats of the row.
void SetFloatArray(int uniform, const ArrayRow* row, int count, int (*set)(int, int, const float*), int setCount)
{
    // count is the number of floats to convert, setCount the number the setter is told. They
    // differ for matrices, which are counted whole. The block is released right after the call, so
    // a setter has to be done with it on return.
    float* values = (float*)MEMORY_ALLOC(sizeof(float) * (size_t)count);
    for (int i = 0; i < count; i++) values[i] = TNGetFloat(row->elements, i);
    set(uniform, setCount, values);
    MEMORY_FREE(values);
}

void F_ShaderSetUniformFArray(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArrayRow* row = UniformArray(argc, args, 1);
    if (row == nullptr) return;
    SetFloatArray(TNGetInt32(args, 0), row, row->length, Shader_SetUniformFArray, row->length);
}

void F_ShaderSetUniformMatrix(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    UniformStep();
    // The uniform is the one argument: the matrix sent is the world matrix the device holds at
    // this moment, so a later change of it needs another call.
    Shader_SetUniformMatrix(TNGetInt32(args, 0), 1, GR_Device().matrices[MATRIX_WORLD]);
}

void F_ShaderSetUniformMatrixArray(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArrayRow* row = UniformArray(argc, args, 16);
    if (row == nullptr) return;
    // Values beyond the last whole matrix are dropped: a row of 35 gives 2 matrices, so 32 floats
    // are converted and 3 are ignored.
    int matrices = row->length / 16;
    SetFloatArray(TNGetInt32(args, 0), row, matrices * 16, Shader_SetUniformMatrix, matrices);
}

void F_ShaderIsCompiled(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0);
    Shader* shader = ShaderOf(args);
    // A shader counts as compiled when it holds no error text. A bad handle reports its error and
    // leaves the 0 set above.
    if (shader != nullptr) RValue_SetReal(result, shader->errorText == nullptr ? 1 : 0);
}

void F_ShadersAreSupported(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, GR_ShadersSupported() ? 1 : 0);
}

// The texture a script's value names when it is one in use. An index of the
// table whose texture was freed names no texture (stage unbound, texel size
// 1); false (with the error reported by the look-up) for any other value that
// names nothing.
bool TextureOf(RValue* args, int index, TextureValue* value)
{
    // The value may be a pointer as well as a table index, so it is read and compared at 64 bits.
    // The cast to int happens only after the range test.
    int64_t number = TNGetPtrOrInt(args, index);
    if (number >= 0 && number < GR_Texture_Count() && !GR_Texture_Exists((int)number)) {
        *value = TextureValue{TEXTURE_VALUE_NONE, -1, nullptr};
        return true;
    }
    return GR_Texture_FromValue(number, value);
}

void F_TextureSetStage(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int32_t stage = TNGetInt32(args, 0);
    TextureValue value;
    bool named = TextureOf(args, 1, &value);
    // Queued vertices were meant for the texture bound so far, so they are drawn before the stage
    // changes. This happens even when the value names nothing and the stage is then left alone.
    VertexBatch_Flush();
    if (!named) return;
    if (value.kind == TEXTURE_VALUE_NONE) {
        BindTexture(stage, nullptr);
    } else if (GR_Texture_Exists(value.index)) {
        BindTexture(stage, GR_Texture_Get(value.index));
    }
}

void TexelSize(RValue* result, RValue* args, bool width)
{
    // Each early return below leaves a texel size of 1. Otherwise it is one over the texture's
    // size in pixels: a width of 256 gives 0.00390625.
    RValue_SetReal(result, 1);
    TextureValue value;
    int w, h;
    if (!TextureOf(args, 0, &value) || value.kind == TEXTURE_VALUE_NONE) return;
    if (!GR_Texture_GetTextureSize(value.index, &w, &h)) return;
    int size = width ? w : h;
    if (size > 0) RValue_SetReal(result, 1.0 / size);
}

void F_TextureGetTexelWidth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    TexelSize(result, args, true);
}

void F_TextureGetTexelHeight(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    TexelSize(result, args, false);
}

// The registration order.
const BuiltinTableEntry SHADER_BUILTINS[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_reset", F_ShaderReset, 1},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

}  // namespace

void InitShaderFunctions()
{
    // The count is computed from the table, so a new row is registered without another change
    // here.
    Code_Function_AddTable(SHADER_BUILTINS, (int)(sizeof SHADER_BUILTINS / sizeof SHADER_BUILTINS[0]), 0);
}
