/*
 * Draws small batches through the built-in shader programs on a headless GL context and checks
 * which program is bound, which uniforms are sent and which pixels come out. The usual path is to
 * set graphics or light state, flush, queue vertices with VertexBatch_Alloc or Quad, and flush
 * again so that the draw reaches GL. Results are read from a GLCallRecorder, from g_GPUShaders or
 * from the screen. The programs and lights are global, so the fixture resets and rebuilds them on
 * both sides of a test.
 */
#include "gpu/BuiltinShaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "gfx/BatchTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/ShaderProgram.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "host/Runner_Reset.h"

using batchtest::Quad;

namespace {

// Large enough for two 16-pixel quads side by side, the second starting at x 32, with sample
// points at (8, 8) and (40, 8).
const int SIZE = 64;
// Alpha is in the top byte and red in the lowest one.
const uint32_t WHITE = 0xFFFFFFFF, BLACK = 0xFF000000, GREEN = 0xFF00FF00;

class BuiltinShadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        // A reset leaves the slots at -1; the build then fills them, which EveryProgramCompiles
        // relies on.
        BuiltinShaders_Reset();
        BuiltinShaders_Build();
        GR_Clear(BLACK, 0, 1, 1.0f);
    }
    void TearDown() override
    {
        // Vertices still queued are drawn before the reset takes their programs away.
        VertexBatch_Flush();
        BuiltinShaders_Reset();  // the programs back for the tests after
        BuiltinShaders_Build();
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }

    // The program the next draw of the format binds.
    static int SlotDrawn(int format)
    {
        // Records the GL calls of a three-vertex draw and traces the program given to UseProgram
        // back to its slot. The result is -1 if no such call was made or its program is in no
        // slot.
        GLCallRecorder calls;
        VertexBatch_Alloc(PR_TRIANGLELIST, nullptr, format, 3);
        VertexBatch_Flush();
        for (const GLCall& call : calls.Calls()) {
            if (call.name != "UseProgram") continue;
            for (int slot = 0; slot < BUILTIN_SHADER_SLOTS; slot++) {
                const ShaderProgram* p = ShaderProgram_Get(g_GPUShaders.slots[slot]);
                if (p && p->program == (GLuint)call.args[0]) return slot;
            }
        }
        return -1;
    }

    // Queues a 16 by 16 square at the origin with one normal for all four corners. The corners
    // zigzag, as a triangle strip needs to cover the square. Nothing is drawn until the caller
    // flushes.
    static void Lit(const float normal[3], uint32_t colour)
    {
        // The cast relies on format 36 having the same layout as this struct, so the two must
        // change together.
        auto* v = (VertexPosNormalColourUV*)VertexBatch_Alloc(PR_TRIANGLESTRIP, nullptr, 36, 4);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(v, nullptr);
        const float corners[4][2] = {{0, 0}, {16, 0}, {0, 16}, {16, 16}};
        for (int i = 0; i < 4; i++) {
            v[i] = {corners[i][0], corners[i][1], 0, normal[0], normal[1], normal[2], colour, 0, 0};
        }
    }
};

TEST_F(BuiltinShadersTest, EveryProgramCompiles)
{
    for (int slot = 0; slot < BUILTIN_SHADER_SLOTS; slot++) {
        EXPECT_NE(ShaderProgram_Get(g_GPUShaders.slots[slot]), nullptr) << slot;
    }
}

// Graphics start-up compiles no built-in program; a draw compiles the one it
// uses, once.
TEST_F(BuiltinShadersTest, GraphicsStartCompilesNoneAndADrawOnlyTheOneItUses)
{
    // Drops the programs SetUp built, so that the slots start empty.
    BuiltinShaders_Reset();
    ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
    for (int slot = 0; slot < BUILTIN_SHADER_SLOTS; slot++) EXPECT_EQ(g_GPUShaders.slots[slot], -1) << slot;
    // Other programs may already be counted, so the checks compare with this number instead of a
    // fixed one.
    int programs = g_GPUPrograms.count;
    EXPECT_EQ(SlotDrawn(16), 8);
    EXPECT_EQ(g_GPUPrograms.count, programs + 1);
    SlotDrawn(16);
    EXPECT_EQ(g_GPUPrograms.count, programs + 1) << "compiled again";
    for (int slot = 0; slot < BUILTIN_SHADER_SLOTS; slot++) {
        if (slot != 8) EXPECT_EQ(g_GPUShaders.slots[slot], -1) << slot;
    }
}

TEST_F(BuiltinShadersTest, TheSlotFollowsFormatFogAlphaTestAndLights)
{
    // The format alone picks slots 0, 8 and 4 here. Fog and alpha test together then add 3, giving
    // 0 + 3 = 3 for format 24 and 8 + 3 = 11 for format 16.
    EXPECT_EQ(SlotDrawn(24), 0);
    EXPECT_EQ(SlotDrawn(16), 8);
    EXPECT_EQ(SlotDrawn(36), 4);
    GR_3D_SetFog(1, 0xFF, 0, 100);
    GR_SetAlphaTest(1);
    VertexBatch_Flush();
    EXPECT_EQ(SlotDrawn(24), 3);
    EXPECT_EQ(SlotDrawn(16), 11);
    GR_3D_SetFog(0, 0, 0, 0);
    GR_SetAlphaTest(0);
    GR_3D_SetLighting(1);
    VertexBatch_Flush();
    // 3 directional lights and 1 point light: index 3, 4 uniforms, code 2.
    for (int light = 0; light < 3; light++) {
        GR_Light_DefineDirection(light, 0xFFFFFF, 0, 0, 1);
        GR_Light_Enable(light, true);
    }
    GR_Light_DefinePoint(3, 0xFFFFFF, 0, 0, 0, 0);
    GR_Light_Enable(3, true);
    EXPECT_EQ(g_GPUShaders.lights.countIndex, 3);
    // The point light was defined with range 0, which is raised to this small minimum.
    EXPECT_EQ(g_GPUShaders.lights.range[3], 0.001f);
    EXPECT_EQ(SlotDrawn(36), 20);
    GLCallRecorder calls;
    VertexBatch_Alloc(PR_TRIANGLELIST, nullptr, 36, 3);
    VertexBatch_Flush();
    int arrays = 0;
    for (const GLCall& call : calls.Calls()) {
        // The second recorded argument is the array length, so this counts the uploads of four
        // vectors, one vector per enabled light.
        if (call.name == "Uniform4fv" && call.args[1] == 4) arrays++;
    }
    EXPECT_EQ(arrays, 4);
}

// Light numbers wrap into 0 to 7: 9 becomes 1, 15 becomes 7 and -1 becomes 7. A plain C++
// remainder would leave -1 negative and index before the arrays.
TEST_F(BuiltinShadersTest, LightsWrapAndKeepTheirKinds)
{
    GR_Light_DefineDirection(9, 0x0000FF, 1, 2, 3);
    EXPECT_EQ(g_GPUShaders.lights.vector[1][0], 1.0f);
    EXPECT_EQ(g_GPUShaders.lights.vector[1][3], 0.0f);
    EXPECT_EQ(g_GPUShaders.lights.range[1], 1000000.0f);
    EXPECT_EQ(std::vector<float>(g_GPUShaders.lights.colour[1], g_GPUShaders.lights.colour[1] + 4), (std::vector<float>{1, 0, 0, 1}));
    GR_Light_DefinePoint(-1, 0xFF0000, 4, 5, 6, 50);
    EXPECT_EQ(g_GPUShaders.lights.kind[7], 1);
    EXPECT_EQ(g_GPUShaders.lights.range[7], 50.0f);
    GR_Light_Enable(1, true);
    GR_Light_Enable(7, true);
    GR_Light_Enable(15, true);
    // Lights 1 and 7 give 0x02 + 0x80 = 0x82. Enabling 15 hits light 7 again and changes nothing.
    EXPECT_EQ(g_GPUShaders.lights.enableMask, 0x82);
    EXPECT_EQ(g_GPUShaders.lights.countIndex, 1);
    GR_Light_Enable(7, false);
    GR_Light_Enable(1, false);
    EXPECT_EQ(g_GPUShaders.lights.countIndex, 0);
}

TEST_F(BuiltinShadersTest, FogMixesToItsColour)
{
    // The 2D view looks from z -16000: every vertex at z 0 is 16000 away.
    GR_3D_SetFog(1, 0x00FF00, 0, 100);
    Quad(nullptr, 0, 0, 16, 16, WHITE);
    VertexBatch_Flush();
    Quad(nullptr, 0, 0, 16, 16, WHITE);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(8, 8), GREEN);
    // Start and end alike: the reciprocal range is 1.
    GR_3D_SetFog(1, 0x00FF00, 100, 100);
    VertexBatch_Flush();
    // Recording starts after the flush above, so only the uniforms of the next draw are collected.
    GLCallRecorder calls;
    Quad(nullptr, 0, 0, 16, 16, WHITE);
    VertexBatch_Flush();
    std::vector<double> floats;
    for (const GLCall& call : calls.Calls()) {
        if (call.name == "Uniform1f") floats.push_back(call.args[1]);
    }
    // The start distance comes first, then the reciprocal range. Dividing by 100 - 100 would not
    // give a finite number.
    EXPECT_EQ(floats, (std::vector<double>{100, 1}));
}

TEST_F(BuiltinShadersTest, AlphaTestDiscardsAtOrBelowTheReference)
{
    GR_SetAlphaTest(1);
    GR_SetAlphaTestRef(128);
    VertexBatch_Flush();
    // Alpha 0x80 is 128, equal to the reference, and is discarded; 0x81 is 129 and passes.
    Quad(nullptr, 0, 0, 16, 16, 0x80FFFFFF);
    Quad(nullptr, 32, 0, 16, 16, 0x81FFFFFF);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(8, 8), BLACK);
    // Only a difference from black is checked, because blending may change the exact colour.
    EXPECT_NE(GLTest_ScreenPixel(40, 8), BLACK);
}

TEST_F(BuiltinShadersTest, ADirectionalLightLightsFacesTurnedToIt)
{
    // Without blending each quad replaces the pixels below it, so the black at the end shows that
    // the second quad was drawn, unlit, over the first green one.
    GR_SetRenderState(&g_GPUStates, RS_BLENDENABLE, 0);
    GR_3D_SetLighting(1);
    // The vector is the way the light travels: going towards -z it lights a face whose normal
    // points to +z.
    GR_Light_DefineDirection(0, 0xFFFFFF, 0, 0, -1);
    GR_Light_Enable(0, true);
    VertexBatch_Flush();
    const float facing[3] = {0, 0, 1}, away[3] = {0, 0, -1};
    Lit(facing, GREEN);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(8, 8), GREEN);
    Lit(away, GREEN);
    VertexBatch_Flush();
    // Only the ambient colour (0, 0, 0, 1) is left.
    EXPECT_EQ(GLTest_ScreenPixel(8, 8), BLACK);
    GR_Light_Enable(0, false);
}

TEST_F(BuiltinShadersTest, AFormatWithoutColourDrawsNothing)
{
    // Builds a format holding a position and nothing else; its id is the result of the End call.
    BuiltinCall(F_VertexFormatBegin, {});
    BuiltinCall(F_VertexFormatAddPosition, {});
    BuiltinCall end(F_VertexFormatEnd, {});
    GLCallRecorder calls;
    VertexBatch_Alloc(PR_TRIANGLELIST, nullptr, (int)end.Real(), 3);
    VertexBatch_Flush();
    EXPECT_EQ(batchtest::Draws(calls), 0);
}

}  // namespace
