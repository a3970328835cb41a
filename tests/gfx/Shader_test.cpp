#include "gfx/Shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "data/ChunkReader.h"
#include "gamebuild/GameFile.h"
#include "gfx/BatchTestSupport.h"
#include "gfx/ShaderTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/ShaderProgram.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"

using gamebuild::FileShader;
using gamebuild::GameFile;

using batchtest::Quad;

namespace {

const int SIZE = 64;
const uint32_t WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;

using shadertest::VERTEX;

// The texel times a tint; u_weights keeps an array uniform alive.
const char* const TINT = R"(precision mediump float;
uniform sampler2D lc_BaseTexture;
uniform vec3 u_tint;
uniform float u_weights[4];
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    gl_FragColor = vec4(u_tint, 1.0) * texture2D(lc_BaseTexture, v_uv) * v_colour + vec4(u_weights[3]);
}
)";

class ShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        GR_Clear(BLACK, 0, 1, 1.0f);
    }
    void TearDown() override
    {
        VertexBatch_Flush();
        ShaderProgram_Request(-1);
        VertexBatch_Flush();
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }

    static FileShader Entry(const std::string& name, const std::string& vertex, const std::string& fragment,
                            std::vector<std::string> attributes = {})
    {
        FileShader shader;
        shader.name = name;
        shader.vertex = vertex;
        shader.fragment = fragment;
        shader.attributes = std::move(attributes);
        return shader;
    }

    // Runs the SHDR chunk at file_offset_ of image_ through the handler.
    bool RunChunk() { return shadertest::RunChunk(image_, file_offset_); }
    // Builds the file and runs its SHDR chunk.
    bool Load(GameFile& file)
    {
        image_ = file.Build();
        file_offset_ = file.chunkOffsets.at("SHDR");
        return RunChunk();
    }


    static void Select(Shader* shader)
    {
        Shader_Request(shader);
        if (g_GfxShaders.switchPending) Shader_Apply();
    }

    std::vector<uint8_t> image_;
    uint32_t file_offset_ = 0;
};

TEST_F(ShaderTest, AGameShaderCompilesAndDraws)
{
    GameFile file;
    file.shaders.push_back(Entry("sh_tint", VERTEX, TINT, {"in_Position", "in_Colour", "in_TextureCoord"}));
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(Shader_Count(), 1);
    Shader* shader = Shader_Get(0);
    EXPECT_STREQ(shader->name, "sh_tint");
    EXPECT_EQ(shader->errorText, nullptr);
    EXPECT_EQ(Shader_Find("sh_tint"), 0);
    EXPECT_EQ(Shader_Find("sh_other"), -1);
    EXPECT_EQ(shader->baseTextureUnit, 0);
    EXPECT_GE(shader->matricesUniform, 0);
    EXPECT_EQ(shader->lightsColourUniform, -1);
    int tint = Shader_GetUniform(shader, "u_tint");
    ASSERT_GE(tint, 0);
    // An array is found by its plain name and by name[0].
    EXPECT_GE(Shader_GetUniform(shader, "u_weights"), 0);
    EXPECT_EQ(Shader_GetUniform(shader, "u_weights"), Shader_GetUniform(shader, "u_weights[0]"));
    EXPECT_EQ(Shader_GetUniform(shader, "u_missing"), -1);

    const uint32_t white = WHITE;
    GLTexture* texture = GR_Texture_Get(GR_Texture_CreateFromPixels(1, 1, (const uint8_t*)&white, 4));
    Quad(texture, 0, 0, 16, 16, WHITE);  // queued before the switch: drawn white by the built-in program
    Select(shader);
    EXPECT_EQ(Shader_SetUniformF(tint, 3, 0, 1, 0, 0), 1);
    Quad(texture, 32, 0, 16, 16, WHITE);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(8, 8), WHITE);
    EXPECT_EQ(GLTest_ScreenPixel(40, 8), 0xFF00FF00u);
    Select(nullptr);
    Quad(texture, 0, 32, 16, 16, WHITE);
    VertexBatch_Flush();
    EXPECT_EQ(g_GPUPrograms.inUse, -1);
    EXPECT_EQ(GLTest_ScreenPixel(8, 40), WHITE);
}

TEST_F(ShaderTest, FailuresLeaveTheShaderListedWithItsError)
{
    GameFile file;
    file.shaders.push_back(Entry("sh_broken", "void main() { gl_Position = nonsense; }", TINT));
    file.shaders.push_back(Entry("sh_textless", "", ""));
    file.shaders.push_back(Entry("sh_good", VERTEX, TINT));
    DebugConsoleCapture console;
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(Shader_Count(), 3);
    ASSERT_NE(Shader_Get(0)->errorText, nullptr);
    EXPECT_NE(std::string(Shader_Get(0)->errorText), "");
    EXPECT_EQ(Shader_Get(0)->program, -1);
    EXPECT_NE(console.text.find("Error compiling shader:\n"), std::string::npos);
    EXPECT_NE(console.text.find("Copying error "), std::string::npos);
    EXPECT_STREQ(Shader_Get(1)->errorText, "Invalid shader");
    EXPECT_NE(console.text.find("Invalid shader (is it marked as incompatible type for this target?) "
                                "\"sh_textless\":\n"),
              std::string::npos);
    EXPECT_EQ(Shader_Get(2)->errorText, nullptr);
    // A broken shader can be selected: the built-in programs draw.
    Select(Shader_Get(0));
    EXPECT_EQ(g_GfxShaders.current, Shader_Get(0));
    Quad(nullptr, 0, 0, 8, 8, WHITE);
    VertexBatch_Flush();
    EXPECT_EQ(g_GPUPrograms.inUse, -1);
    EXPECT_EQ(GLTest_ScreenPixel(4, 4), WHITE);
}

TEST_F(ShaderTest, ExtendedEntriesAndEmptySlotsLoad)
{
    GameFile file;
    file.shaders.push_back(Entry("sh_one", VERTEX, TINT));
    file.shaders.back().extendedCount = 1;
    file.shaders.back().blockData = {1, 2, 3, 4, 5};
    file.shaders.push_back({});
    file.shaders.back().present = false;
    file.shaders.push_back(Entry("sh_two", VERTEX, TINT, {"in_Position"}));
    file.shaders.back().extendedCount = 2;
    file.order = {"GEN8", "SHDR", "OPTN", "STRG"};
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(Shader_Count(), 2);
    EXPECT_EQ(Shader_Get(0)->type, 1);
    EXPECT_EQ(Shader_Get(0)->blockSizes[0], 5);
    ASSERT_NE(Shader_Get(0)->blocks[0], nullptr);
    EXPECT_EQ(Shader_Get(0)->blocks[0][4], 5);
    EXPECT_STREQ(Shader_Get(1)->name, "sh_two");
    EXPECT_EQ(Shader_Get(1)->index, 1);
    EXPECT_EQ(Shader_Get(1)->attributeCount, 1);
}

TEST_F(ShaderTest, DamagedChunksFailTheLoad)
{
    GameFile file;
    file.shaders.push_back(Entry("sh_one", VERTEX, TINT, {"in_Position"}));
    file.shaders.back().extendedCount = 1;
    image_ = file.Build();
    const std::vector<uint8_t> good = image_;
    uint32_t chunk = file.chunkOffsets.at("SHDR");
    uint32_t entry;
    memcpy(&entry, &good[chunk + 12], 4);
    struct Damage {
        const char* what;
        uint32_t at;  // file offset of the word
        uint32_t value;
    } cases[] = {
        {"entry count", chunk + 8, 1000},
        {"entry offset", chunk + 12, 0x7FFFFFF0},
        {"name offset", entry, (uint32_t)good.size() + 4},
        {"vertex text", entry + 8, 0xFFFFFFF0},
        {"attribute count", entry + 40, 0x40000000},
        {"attribute name", entry + 44, (uint32_t)good.size()},
        {"data block", entry + 52, (uint32_t)good.size() - 2},
    };
    for (const Damage& d : cases) {
        image_ = good;
        uint32_t value = d.value;
        if (strcmp(d.what, "data block") == 0) {
            const uint32_t bytes = 16;
            memcpy(&image_[d.at + 4], &bytes, 4);
        }
        memcpy(&image_[d.at], &value, 4);
        Form_Damaged = false;
        Form_SetFailureText(nullptr);
        file_offset_ = chunk;
        DebugConsoleCapture console;
        EXPECT_FALSE(RunChunk()) << d.what;
        EXPECT_TRUE(Form_Damaged) << d.what;
        EXPECT_EQ(std::string(Form_FailureText()).rfind("Damaged game file: SHDR chunk", 0), 0u)
            << d.what << ": " << Form_FailureText();
    }
}

TEST_F(ShaderTest, SamplersTakeUnitsAfterTheBaseTexture)
{
    const std::string three = R"(precision mediump float;
uniform sampler2D a_first;
uniform sampler2D lc_BaseTexture;
uniform sampler2D z_third;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(a_first, v_uv) + texture2D(lc_BaseTexture, v_uv) + texture2D(z_third, v_uv); }
)";
    const std::string two = R"(precision mediump float;
uniform sampler2D a_first;
uniform sampler2D b_second;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(a_first, v_uv) + texture2D(b_second, v_uv); }
)";
    GameFile file;
    file.shaders.push_back(Entry("sh_three", VERTEX, three));
    file.shaders.push_back(Entry("sh_two", VERTEX, two));
    ASSERT_TRUE(Load(file));
    Shader* first = Shader_Get(0);
    EXPECT_EQ(Shader_GetSamplerIndex(first, "a_first"), 1);
    EXPECT_EQ(Shader_GetSamplerIndex(first, "lc_BaseTexture"), 0);
    EXPECT_EQ(Shader_GetSamplerIndex(first, "z_third"), 2);
    Shader* second = Shader_Get(1);
    EXPECT_EQ(Shader_GetSamplerIndex(second, "a_first"), 0);
    EXPECT_EQ(Shader_GetSamplerIndex(second, "b_second"), 1);
    EXPECT_EQ(second->baseTextureUnit, -1);
    EXPECT_EQ(Shader_GetSamplerIndex(second, "missing"), -1);
    // A shader without a base texture leaves textures unbound for its draws.
    Select(second);
    EXPECT_EQ(VertexBatch_State().textureStage, -1);
    Select(nullptr);
    EXPECT_EQ(VertexBatch_State().textureStage, 0);
}

TEST_F(ShaderTest, DeclaredAttributesGetUsagesAndUsageIndices)
{
    const std::string vertex = R"(attribute vec3 in_Position;
attribute vec4 in_Colour3;
attribute vec4 in_Colour;
attribute vec2 uv_extra;
varying vec4 v_colour;
varying vec2 v_uv;
void main() { gl_Position = vec4(in_Position, 1.0); v_colour = in_Colour3 + in_Colour; v_uv = uv_extra; }
)";
    const std::string fragment =
        "precision mediump float; varying vec4 v_colour; varying vec2 v_uv;\n"
        "void main() { gl_FragColor = v_colour + vec4(v_uv, 0.0, 0.0); }\n";
    GameFile file;
    file.shaders.push_back(Entry("sh_attrs", vertex, fragment, {"in_Position", "in_Colour3", "in_Colour", "uv_extra"}));
    ASSERT_TRUE(Load(file));
    const ShaderProgram* p = ShaderProgram_Get(Shader_Get(0)->program);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->attributeCount, 4);
    EXPECT_EQ(std::vector<int>(p->attributeUsages, p->attributeUsages + 4), (std::vector<int>{1, 2, 2, 4}));
    EXPECT_EQ(std::vector<int>(p->attributeUsageIndices, p->attributeUsageIndices + 4),
              (std::vector<int>{0, 0, 1, 0}));
    for (int i = 0; i < 4; i++) EXPECT_GE(p->attributeLocations[i], 0) << i;
    const struct {
        const char* name;
        int usage;
    } names[] = {{"in_Position", 1}, {"in_Colour", 2}, {"in_Colour0", 2}, {"in_Colour16", 2}, {"in_Color", 2},
                 {"in_Color7", 2},   {"in_Colour17", 4}, {"in_Normal", 3}, {"in_TextureCoord", 4}, {"other", 4}};
    for (const auto& n : names) EXPECT_EQ(ShaderProgram_AttributeUsage(n.name), n.usage) << n.name;
}

TEST_F(ShaderTest, UniformSettersCutToTheUniformsShape)
{
    const std::string fragment = R"(precision mediump float;
uniform vec3 u_vec;
uniform mat4 u_matrix[2];
uniform int u_ints[3];
void main() { gl_FragColor = vec4(u_vec, 1.0) + u_matrix[0][0] + u_matrix[1][1] + vec4(float(u_ints[2])); }
)";
    GameFile file;
    file.shaders.push_back(Entry("sh_shapes", VERTEX, fragment));
    ASSERT_TRUE(Load(file));
    Shader* shader = Shader_Get(0);
    Select(shader);
    const ShaderProgram* p = ShaderProgram_Get(shader->program);
    int vec = Shader_GetUniform(shader, "u_vec"), matrix = Shader_GetUniform(shader, "u_matrix");
    int ints = Shader_GetUniform(shader, "u_ints");
    ASSERT_GE(vec, 0);
    ASSERT_GE(matrix, 0);
    ASSERT_GE(ints, 0);
    GLint vecAt = p->uniforms[vec].location;
    float read[4];
    Shader_SetUniformF(vec, 4, 1, 2, 3, 4);
    GL.GetUniformfv(p->program, vecAt, read);
    EXPECT_EQ(std::vector<float>(read, read + 3), (std::vector<float>{1, 2, 3}));
    Shader_SetUniformF(vec, 1, 5, 6, 7, 8);
    GL.GetUniformfv(p->program, vecAt, read);
    EXPECT_EQ(std::vector<float>(read, read + 3), (std::vector<float>{5, 0, 0}));
    // No value: nothing is uploaded.
    {
        GLCallRecorder none;
        EXPECT_EQ(Shader_SetUniformF(vec, 0, 9, 9, 9, 9), 1);
        EXPECT_EQ(none.Count("Uniform3fv") + none.Count("Uniform1fv"), 0);
    }

    float values[32];
    int32_t intValues[32];
    for (int i = 0; i < 32; i++) {
        values[i] = (float)i;
        intValues[i] = i;
    }
    const struct {
        const char* what;
        int count;
        bool ints;
        int matrices;  // in the one UniformMatrix4fv call; -1 none
    } cases[] = {{"20 floats", 20, false, 1}, {"15 floats", 15, false, -1}, {"32 ints", 32, true, 2}};
    for (const auto& c : cases) {
        GLCallRecorder calls;
        if (c.ints) {
            EXPECT_EQ(Shader_SetUniformIArray(matrix, c.count, intValues), 1);
        } else {
            EXPECT_EQ(Shader_SetUniformFArray(matrix, c.count, values), 1);
        }
        ASSERT_EQ(calls.Count("UniformMatrix4fv"), c.matrices < 0 ? 0 : 1) << c.what;
        for (const GLCall& call : calls.Calls()) {
            if (call.name == "UniformMatrix4fv") EXPECT_EQ(call.args[1], c.matrices) << c.what;
        }
    }
    float matrixRead[16];
    GL.GetUniformfv(p->program, GL.GetUniformLocation(p->program, "u_matrix[1]"), matrixRead);
    EXPECT_EQ(matrixRead[0], 16.0f);

    // Integers: three of them, by count / components.
    EXPECT_EQ(Shader_SetUniformIArray(ints, 3, intValues + 7), 1);
    GLint intsRead[1];
    GL.GetUniformiv(p->program, GL.GetUniformLocation(p->program, "u_ints[2]"), intsRead);
    EXPECT_EQ(intsRead[0], 9);
    // Indices that name nothing do nothing.
    EXPECT_EQ(Shader_SetUniformF(-1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(Shader_SetUniformF(p->uniformCount, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(Shader_SetUniformMatrix(vec, 1, values), 0);
    Select(nullptr);
    EXPECT_EQ(Shader_SetUniformF(vec, 1, 0, 0, 0, 0), 0);
}

TEST_F(ShaderTest, SwitchesAreRecordedOnceAndCancelled)
{
    GameFile file;
    file.shaders.push_back(Entry("sh_a", VERTEX, TINT));
    ASSERT_TRUE(Load(file));
    Shader* shader = Shader_Get(0);
    Shader_Request(shader);
    EXPECT_EQ(g_GfxShaders.switchPending, 1);
    Shader_Request(shader);
    EXPECT_EQ(g_GfxShaders.switchPending, 1);
    Shader_Request(nullptr);
    EXPECT_EQ(g_GfxShaders.switchPending, 0);

    GLCallRecorder calls;
    Select(shader);
    Select(shader);
    VertexBatch_Flush();
    EXPECT_EQ(calls.Count("UseProgram"), 1);
    EXPECT_EQ(g_GPUPrograms.inUse, shader->program);
    // A program asked for and then not before a flush leaves nothing pending.
    ShaderProgram_Request(-1);
    ShaderProgram_Request(shader->program);
    EXPECT_EQ(g_GPUPrograms.switchPending, 0);
}

TEST_F(ShaderTest, ACustomFormatFeedsTheDeclaredAttributesByUsage)
{
    // The shader declares colour before position; the format has position
    // (float2) then colour.
    const std::string vertex = R"(attribute vec4 in_Colour;
attribute vec2 in_Position;
uniform mat4 lc_Matrices[5];
varying vec4 v_colour;
void main() { gl_Position = lc_Matrices[4] * vec4(in_Position, 0.0, 1.0); v_colour = in_Colour; }
)";
    const std::string fragment = "precision mediump float; varying vec4 v_colour;\n"
                                 "void main() { gl_FragColor = v_colour; }\n";
    GameFile file;
    file.shaders.push_back(Entry("sh_custom", vertex, fragment, {"in_Colour", "in_Position"}));
    ASSERT_TRUE(Load(file));
    BuiltinCall(F_VertexFormatBegin, {});
    BuiltinCall(F_VertexFormatAddPosition, {});
    BuiltinCall(F_VertexFormatAddColour, {});
    BuiltinCall end(F_VertexFormatEnd, {});
    int format = (int)end.Real();
    struct Vertex {
        float x, y;
        uint32_t colour;
    };
    Select(Shader_Get(0));
    auto* v = (Vertex*)VertexBatch_Alloc(PR_TRIANGLESTRIP, nullptr, format, 4);
    ASSERT_NE(v, nullptr);
    const uint32_t blue = 0xFFFF0000;
    v[0] = {0, 0, blue};
    v[1] = {16, 0, blue};
    v[2] = {0, 16, blue};
    v[3] = {16, 16, blue};
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(8, 8), blue);
    EXPECT_EQ(GLTest_ScreenPixel(24, 8), BLACK);
}

}  // namespace
