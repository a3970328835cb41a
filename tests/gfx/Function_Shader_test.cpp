/*
 * Drives the shader and texture stage built-ins against a real GL context and judges them by the
 * pixels drawn, the uniforms read back and the GL calls recorded. SetUp builds a small game file
 * with two shaders and loads its chunk, so handle 0 is the tinting shader and handle 1 the one
 * with a second sampler and the lights. Quads are queued in the vertex batch and reach the screen
 * at a flush, which makes the order of shader changes, uniform changes and quads part of what is
 * tested. TearDown empties the batch and drops the game shader before the runner is reset.
 */
#include "gfx/Function_Shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "gamebuild/GameFile.h"
#include "gfx/BatchTestSupport.h"
#include "gfx/Function_Light.h"
#include "gfx/Shader.h"
#include "gfx/ShaderTestSupport.h"
#include "GLTestContext.h"
#include "gpu/BuiltinShaders.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/ShaderProgram.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"
#include "vm/Code_Function.h"

using gamebuild::FileShader;
using gamebuild::GameFile;

namespace {

// A screen of 64 pixels holds four quads of 16 side by side. The tests read the middle of a quad,
// for example (24, 8) for the one at x = 16.
const int SIZE = 64;
// Alpha is the top byte and red the lowest, so 0xFF00FF00 is green and 0xFFFF0000 is blue.
const uint32_t WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;

// The texel tinted by u_tint, plus u_add[1] in blue; u_ints and u_matrix
// add next to nothing (nothing while they are 0).
const char* const TINT = R"(precision mediump float;
uniform sampler2D lc_BaseTexture;
uniform vec3 u_tint;
uniform float u_add[2];
uniform ivec2 u_ints;
uniform mat4 u_matrix[2];
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    vec4 texel = texture2D(lc_BaseTexture, v_uv) * v_colour;
    gl_FragColor = vec4(u_tint, 1.0) * texel + vec4(0.0, 0.0, u_add[1], 0.0)
                   + vec4(float(u_ints.y) * 0.001) + u_matrix[1][0] * 0.001;
}
)";

// The texel of a second sampler, or with lighting on the ambient colour the
// lights sent.
const char* const LIT = R"(precision mediump float;
uniform sampler2D lc_BaseTexture;
uniform sampler2D u_second;
uniform vec4 lc_AmbientColour;
uniform bool lc_LightingEnabled;
varying vec2 v_uv;
void main()
{
    vec4 base = texture2D(lc_BaseTexture, v_uv) * 0.001;
    gl_FragColor = lc_LightingEnabled ? vec4(lc_AmbientColour.rgb, 1.0) : texture2D(u_second, v_uv) + base;
}
)";

// For built-ins that answer with a number. The ones that answer with nothing of interest are
// called through it too and the result is dropped.
double Call(const char* name, std::initializer_list<RValue> args)
{
    BuiltinCall call(Builtin_Find(name), args);
    return call.Real();
}

class ShaderBuiltinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Registered once per process; another suite may have done it already.
        int found;
        if (!Code_Function_Find("shader_set", &found)) InitShaderFunctions();
    }

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        // Black, so a quad that was not drawn cannot pass for a white one.
        GR_Clear(BLACK, 0, 1, 1.0f);
        // The fixture's game file: one shader in its SHDR chunk, loaded as
        // the loader does.
        GameFile file;
        FileShader shader;
        shader.name = "sh_tint";
        shader.vertex = shadertest::VERTEX;
        shader.fragment = TINT;
        shader.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
        file.shaders.push_back(shader);
        // push_back copies, so the same object is changed and added again: the second shader keeps
        // the vertex source and the attributes of the first.
        shader.name = "sh_lit";
        shader.fragment = LIT;
        file.shaders.push_back(shader);
        // Kept in a member, so the bytes the chunk was loaded from live as long as the test.
        image_ = file.Build();
        ASSERT_TRUE(shadertest::RunChunk(image_, file.chunkOffsets.at("SHDR")));
        // A single white texel: multiplied by a tint, it shows the tint itself on the screen.
        const uint32_t white = WHITE;
        texture_ = GR_Texture_CreateFromPixels(1, 1, (const uint8_t*)&white, 4);
    }
    void TearDown() override
    {
        // The quads still queued are drawn before the program request changes. The flush after the
        // request leaves nothing pending when the runner is reset.
        VertexBatch_Flush();
        ShaderProgram_Request(-1);
        VertexBatch_Flush();
        Runner_ResetAll();
    }

    // Looks the name up in shader 0 only and returns -1 for a name it does not have. The handle
    // indexes the program's uniforms and is not the GL location.
    int Uniform(const char* name) { return (int)Call("shader_get_uniform", {Real(0), Str(name)}); }
    void Quad(float x, float y) { batchtest::Quad(GR_Texture_Get(texture_), x, y, 16, 16, WHITE); }
    std::string LastError() const
    {
        const char* text = Error_GetLastMessage();
        return text != nullptr ? text : "";
    }

    ErrorCapture errors_;
    std::vector<uint8_t> image_;
    int texture_ = -1;
};

TEST_F(ShaderBuiltinTest, UniformsSetByScriptsReachTheGameShader)
{
    EXPECT_EQ(Call("shader_is_compiled", {Real(0)}), 1);
    EXPECT_EQ(Call("shaders_are_supported", {}), 1);
    int tint = Uniform("u_tint"), add = Uniform("u_add");
    ASSERT_GE(tint, 0);
    ASSERT_GE(add, 0);
    EXPECT_EQ(Uniform("u_missing"), -1);

    Quad(0, 0);  // queued before the switch: drawn by the built-in program
    Call("shader_set", {Real(0)});
    EXPECT_EQ(g_GfxShaders.current, Shader_Get(0));
    // Tints with (0, 1, 0), so the white texel of the quad at x = 16 comes out green.
    Call("shader_set_uniform_f", {Real(tint), Real(0), Real(1), Real(0)});
    Quad(16, 0);
    Call("shader_set_uniform_f_array", {Real(tint), ArrayOf({{1, 0, 0}})});
    // Adds u_add[1] = 1 to blue on top of the red tint, which makes the quad at x = 32 magenta,
    // 0xFFFF00FF.
    Call("shader_set_uniform_f_array", {Real(add), ArrayOf({{0, 1}})});
    Quad(32, 0);
    Call("shader_reset", {});
    EXPECT_EQ(g_GfxShaders.current, nullptr);
    Quad(48, 0);
    // The test's only explicit flush for these four quads. Their colours differ, so the shader and
    // uniform changes in between must have drawn the earlier quads with the values in force when
    // they were queued.
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(8, 8), WHITE);
    EXPECT_EQ(GLTest_ScreenPixel(24, 8), 0xFF00FF00u);
    EXPECT_EQ(GLTest_ScreenPixel(40, 8), 0xFFFF00FFu);
    EXPECT_EQ(GLTest_ScreenPixel(56, 8), WHITE);

    // A uniform set right after shader_set of a pending shader reaches it.
    Call("shader_set", {Real(0)});
    Call("shader_set_uniform_f", {Real(tint), Real(0), Real(0), Real(1)});
    // A program keeps its uniform values while another is in use, so u_add[1] is still 1 from the
    // first part and is put back to 0 here.
    Call("shader_set_uniform_f_array", {Real(add), ArrayOf({{0, 0}})});
    Quad(0, 32);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(8, 40), 0xFFFF0000u);

    const ShaderProgram* program = ShaderProgram_Get(Shader_Get(0)->program);
    int ints = Uniform("u_ints");
    ASSERT_GE(ints, 0);
    Call("shader_set_uniform_i", {Real(ints), Real(4), Real(9)});
    // u_ints adds only a thousandth of its value to a pixel, so it is read back from the program
    // instead of the screen. The handle finds the entry, and the entry holds the location GL
    // wants.
    GLint read[2];
    GL.GetUniformiv(program->program, program->uniforms[ints].location, read);
    EXPECT_EQ(read[1], 9);
    Call("shader_set_uniform_i_array", {Real(ints), ArrayOf({{7, 8}})});
    GL.GetUniformiv(program->program, program->uniforms[ints].location, read);
    EXPECT_EQ(read[0], 7);
    EXPECT_EQ(read[1], 8);
    EXPECT_TRUE(errors_.errors().empty());
}

TEST_F(ShaderBuiltinTest, MatrixUniformsTakeWholeMatrices)
{
    Call("shader_set", {Real(0)});
    int matrix = Uniform("u_matrix");
    ASSERT_GE(matrix, 0);
    // 40 numbers are two whole matrices of 16 and 8 left over. The left-over numbers are dropped,
    // not refused.
    std::vector<double> forty(40);
    for (int i = 0; i < 40; i++) forty[i] = i;
    {
        // The inner block ends the recorder's life before the uniforms are read back through GL.
        GLCallRecorder calls;
        Call("shader_set_uniform_matrix_array", {Real(matrix), ArrayOf({forty})});
        ASSERT_EQ(calls.Count("UniformMatrix4fv"), 1);
        for (const GLCall& call : calls.Calls()) {
            // Argument 1 of glUniformMatrix4fv is the number of matrices: 40 / 16 = 2 in whole
            // numbers.
            if (call.name == "UniformMatrix4fv") EXPECT_EQ(call.args[1], 2);
        }
    }
    const ShaderProgram* program = ShaderProgram_Get(Shader_Get(0)->program);
    float read[16];
    GL.GetUniformfv(program->program, GL.GetUniformLocation(program->program, "u_matrix[1]"), read);
    // The last element of the second matrix is number 16 + 15 = 31 of the array.
    EXPECT_EQ(read[15], 31.0f);

    // The world matrix goes to one matrix.
    float world[16];
    // 100 to 115 do not occur in the earlier upload of 0 to 39, so old contents cannot pass for
    // the world matrix.
    for (int i = 0; i < 16; i++) world[i] = (float)(100 + i);
    GR_SetMatrix(MATRIX_WORLD, world);
    Call("shader_set_uniform_matrix", {Real(matrix)});
    GL.GetUniformfv(program->program, GL.GetUniformLocation(program->program, "u_matrix[0]"), read);
    EXPECT_EQ(std::vector<float>(read, read + 16), std::vector<float>(world, world + 16));
    EXPECT_TRUE(errors_.errors().empty());
}

TEST_F(ShaderBuiltinTest, BadHandlesCountsAndArraysAreReported)
{
    // With a shader in force the uniform calls below have a target, so only their bad arguments
    // can stop them.
    Call("shader_set", {Real(0)});
    int tint = Uniform("u_tint"), matrix = Uniform("u_matrix");
    // Two shaders are loaded, so handles 2, 3 and 5 name none. The two look-ups answer -1 because
    // 0 is a valid handle or sampler unit; the other calls answer 0.
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* text;
        double result;
    } cases[] = {
        {"shader_set", {Real(2)}, "Illegal shader handle", 0},
        {"shader_reset", {Real(0)}, "shader_set: Illegal argument count", 0},
        {"shader_get_uniform", {Real(-1), Str("u_tint")}, "Illegal shader handle", -1},
        {"shader_get_sampler_index", {Real(3), Str("lc_BaseTexture")}, "Illegal shader handle", -1},
        {"shader_is_compiled", {Real(5)}, "Illegal shader handle", 0},
        {"shader_set_uniform_f_array", {Real(tint), Real(1)}, "Illegal argument type", 0},
        {"shader_set_uniform_i_array", {Real(tint)}, "Illegal argument type", 0},
        {"shader_set_uniform_f_array", {Real(tint), ArrayOf({})}, "Illegal array count", 0},
        {"shader_set_uniform_i_array", {Real(tint), ArrayOf({{}})}, "Illegal array count", 0},
        {"shader_set_uniform_matrix_array", {Real(matrix), ArrayOf({std::vector<double>(15, 1.0)})},
         "Illegal array count", 0},
    };
    for (const auto& c : cases) {
        GLCallRecorder calls;
        // Neither 0 nor -1, the two results expected, so an unwritten result would show.
        double result = -99;
        EXPECT_EQ(BuiltinError(Builtin_Find(c.name), c.args, &result), c.text) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        // Shows that the arguments are checked before GL is touched: no program is bound and no
        // value uploaded for a refused call.
        EXPECT_EQ(calls.Count("UseProgram") + calls.Count("UniformMatrix4fv") + calls.Count("Uniform3fv"), 0)
            << c.name;
    }
    // Neither the refused shader_set nor the shader_reset with an extra argument took shader 0
    // away.
    EXPECT_EQ(g_GfxShaders.current, Shader_Get(0));
}

TEST_F(ShaderBuiltinTest, SettingTheShaderInForceAgainDoesNothing)
{
    Call("shader_set", {Real(0)});
    int tint = Uniform("u_tint");
    // Made after the first shader_set and the uniform look-up, so it records only what the
    // repeated calls do.
    GLCallRecorder calls;
    Call("shader_set", {Real(0)});
    Call("shader_set_uniform_f", {Real(tint)});  // no value: nothing uploaded
    EXPECT_TRUE(calls.Calls().empty());
    // Handle -1 is accepted, unlike the -1 refused by shader_get_uniform, and leaves no game
    // shader in force.
    Call("shader_set", {Real(-1)});
    EXPECT_EQ(g_GfxShaders.current, nullptr);
    EXPECT_EQ(calls.Count("UseProgram"), 0);  // the built-in program binds at the next draw
    EXPECT_EQ(g_GfxShaders.switchPending, 0);
}

TEST_F(ShaderBuiltinTest, TexturesOnStagesAndTheirTexelSizes)
{
    const uint32_t pixels[8] = {};
    // 4 x 2 pixels of 4 bytes are the 32 bytes of the array. One texel is then 1 / 4 of the width
    // and 1 / 2 of the height.
    int wide = GR_Texture_CreateFromPixels(4, 2, (const uint8_t*)pixels, sizeof pixels);
    ASSERT_GE(wide, 0);
    EXPECT_EQ(Call("texture_get_texel_width", {Real(wide)}), 0.25);
    EXPECT_EQ(Call("texture_get_texel_height", {Real(wide)}), 0.5);
    // With -1 for no texture the size is 1 and no error is raised, as the check of the error list
    // further down confirms.
    EXPECT_EQ(Call("texture_get_texel_width", {Real(-1)}), 1);

    Call("texture_set_stage", {Real(1), Real(wide)});
    EXPECT_EQ(BoundTexture(1), GR_Texture_Get(wide));
    Call("texture_set_stage", {Real(1), Real(-1)});
    EXPECT_EQ(BoundTexture(1), nullptr);
    EXPECT_TRUE(errors_.errors().empty());

    // A freed texture's index names no texture: texel size 1, stage unbound.
    int other = GR_Texture_CreateFromPixels(4, 2, (const uint8_t*)pixels, sizeof pixels);
    GR_Texture_Free(wide);
    EXPECT_EQ(Call("texture_get_texel_width", {Real(wide)}), 1);
    EXPECT_EQ(Call("texture_get_texel_height", {Real(wide)}), 1);
    // Puts a live texture on the stage first, so the null seen after the freed index comes from
    // that call and not from the earlier unbinding.
    Call("texture_set_stage", {Real(1), Real(other)});
    ASSERT_EQ(BoundTexture(1), GR_Texture_Get(other));
    Call("texture_set_stage", {Real(1), Real(wide)});
    EXPECT_EQ(BoundTexture(1), nullptr);
    EXPECT_TRUE(errors_.errors().empty());

    // A number that names nothing is refused by the one texture look-up.
    Error_ResetState();
    // Five past the number of textures lies beyond any index handed out. The size is still 1, but
    // unlike -1 and a freed index this reports an error.
    EXPECT_EQ(Call("texture_get_texel_width", {Real(GR_Texture_Count() + 5)}), 1);
    EXPECT_EQ(LastError(), "Illegal texture supplied.");
}

// A texture put on a sampler's stage is what the sampler reads; the lights
// the light built-ins defined reach the shader when it is selected.
TEST_F(ShaderBuiltinTest, SamplerStagesAndLightsReachTheShader)
{
    const uint32_t blue = 0xFFFF0000;
    int second = GR_Texture_CreateFromPixels(1, 1, (const uint8_t*)&blue, 4);
    // The stage is asked for rather than assumed, then used in texture_set_stage, the way a script
    // joins a sampler to a texture.
    int unit = (int)Call("shader_get_sampler_index", {Real(1), Str("u_second")});
    EXPECT_EQ(unit, 1);
    Call("shader_set", {Real(1)});
    Call("texture_set_stage", {Real(unit), Real(second)});
    Quad(0, 0);
    VertexBatch_Flush();
    // The shader adds only a thousandth of the white base texel, about a quarter of one step out
    // of 255, so the pixel rounds to exact blue.
    EXPECT_EQ(GLTest_ScreenPixel(8, 8), blue);

    Call("shader_reset", {});
    // The back end's lights are global, so they are saved here and put back at the end, together
    // with a cleared script light state.
    const BuiltinLights lights = g_GPUShaders.lights;
    // Both light calls come while no game shader is in force, so the green can reach the shader
    // only when shader_set selects it again.
    BuiltinCall ambient(F_LightDefineAmbient, {Real(0x00FF00)});
    BuiltinCall lighting(F_SetLighting, {Real(1)});
    Call("shader_set", {Real(1)});
    Quad(16, 0);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(24, 8), 0xFF00FF00u);
    BuiltinCall off(F_SetLighting, {Real(0)});
    g_GfxLights = ScriptLightStateRecord{};
    g_GPUShaders.lights = lights;
    EXPECT_TRUE(errors_.errors().empty());
}

}  // namespace
