/*
 * Feeds single render and sampler states to the apply functions and compares the GL calls they
 * issue with expected names and arguments. The calls bypass the pending and dirty tables of
 * GPUState, so each value is applied at once. Some states turn into a GL call, while others only
 * leave a copy in g_GPUApply. Those copies also supply the remaining arguments when a GL function
 * takes several states together. Since g_GPUApply is global, the tests that change yFlipSign set
 * it back to 1.
 */
#include "gpu/GPUApply.h"

#include <gtest/gtest.h>

#include <cstring>

#include "GLTestContext.h"
#include "gpu/GPUState.h"
#include "host/Runner_Reset.h"

namespace {

class GPUApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics());
    }
    void TearDown() override { Runner_ResetAll(); }
};

// A nonzero value counts as on, so 3 enables the depth test and 9 gives GL_TRUE. Comparisons 0 and
// 9 are outside 1 to 8 and fall back to GL_ALWAYS. Colour mask 5 is 1 + 4, which leaves red and
// blue writable. State 36 is past the last one and is ignored.
TEST_F(GPUApplyTest, EachStateIssuesItsCall)
{
    // One state to apply, with the single GL call it must cause. The arguments are doubles because
    // that is how the recorder keeps them.
    struct Case {
        int state;
        int32_t value;
        int yFlip;
        const char* name;  // null: no GL call
        std::vector<double> args;
    } cases[] = {
        {RS_ZTESTENABLE, 3, 1, "Enable", {GL_DEPTH_TEST}},
        {RS_ZTESTENABLE, 0, 1, "Disable", {GL_DEPTH_TEST}},
        {RS_ZWRITEENABLE, 9, 1, "DepthMask", {GL_TRUE}},
        {RS_ZFUNC, 2, 1, "DepthFunc", {GL_LESS}},
        {RS_ZFUNC, 0, 1, "DepthFunc", {GL_ALWAYS}},
        {RS_ZFUNC, 9, 1, "DepthFunc", {GL_ALWAYS}},
        {RS_BLENDENABLE, 1, 1, "Enable", {GL_BLEND}},
        {RS_COLORWRITEENABLE, 5, 1, "ColorMask", {1, 0, 1, 0}},
        {RS_STENCILENABLE, 1, 1, "Enable", {GL_STENCIL_TEST}},
        {RS_STENCILWRITEMASK, 0x0F, 1, "StencilMask", {0x0F}},
        {RS_SRCBLENDALPHA, 2, 1, nullptr, {}},
        {RS_SEPALPHAENABLE, 1, 1, nullptr, {}},
        {RS_ALPHATESTFUNC, 3, 1, nullptr, {}},
        {RS_SHADING, 1, 1, nullptr, {}},
        {RS_ALPHATESTENABLE, 1, 1, nullptr, {}},
        {RS_FOGENABLE, 1, 1, nullptr, {}},
        {36, 1, 1, nullptr, {}},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each row keeps the calls of earlier rows out of the count.
        GLCallRecorder calls;
        g_GPUApply.yFlipSign = c.yFlip;
        GR_ApplyRenderState(c.state, c.value);
        if (c.name == nullptr) {
            EXPECT_TRUE(calls.Calls().empty()) << c.state;
            continue;
        }
        // An ASSERT, because the next lines index the first call.
        ASSERT_EQ(calls.Calls().size(), 1u) << c.state;
        EXPECT_EQ(calls.Calls()[0].name, c.name) << c.state;
        EXPECT_EQ(calls.Calls()[0].args, c.args) << c.state << " " << c.value;
    }
    g_GPUApply.yFlipSign = 1;
}

// Mode 2 makes clockwise faces the front with sign 1, and mode 1 does the opposite. A sign of -1
// mirrors the picture vertically, which reverses the winding on screen, so the front face has to
// be swapped too. Modes 0 and 3 turn culling off.
TEST_F(GPUApplyTest, CullWindingFollowsTheYFlipSign)
{
    struct Case {
        int32_t mode;
        int yFlip;
        std::vector<std::string> names;
        double frontFace;
    } cases[] = {
        {2, 1, {"Enable", "FrontFace"}, GL_CW},
        {2, -1, {"Enable", "FrontFace"}, GL_CCW},
        {1, 1, {"Enable", "FrontFace"}, GL_CCW},
        {1, -1, {"Enable", "FrontFace"}, GL_CW},
        {0, 1, {"Disable"}, 0},
        {3, -1, {"Disable"}, 0},
    };
    for (const Case& c : cases) {
        GLCallRecorder calls;
        g_GPUApply.yFlipSign = c.yFlip;
        GR_ApplyRenderState(RS_CULLMODE, c.mode);
        EXPECT_EQ(calls.Names(), c.names);
        EXPECT_EQ(calls.Calls()[0].args[0], GL_CULL_FACE);
        // Rows with frontFace 0 expect only the Disable call, so there is no second call to look
        // at.
        if (c.frontFace != 0) EXPECT_EQ(calls.Calls()[1].args[0], c.frontFace) << c.mode << " " << c.yFlip;
        // The mode is kept as given, even 3, which is not one of the culling modes.
        EXPECT_EQ(g_GPUApply.cullMode, c.mode);
    }
    g_GPUApply.yFlipSign = 1;
}

// GL sets both blend factors in one call, and likewise the three stencil operations and the three
// stencil test values, while the states arrive one at a time. Each call therefore has to be
// completed from the values applied earlier.
TEST_F(GPUApplyTest, BlendAndStencilCallsTakeTheOtherArgumentsFromTheirCopies)
{
    // Applied before the recorder exists, so these calls are not counted; only their copies matter
    // below.
    GR_ApplyRenderState(RS_DESTBLEND, BF_INV_DEST_COLOUR);
    GR_ApplyRenderState(RS_STENCILFAIL, 3);
    GR_ApplyRenderState(RS_STENCILZFAIL, 6);
    GR_ApplyRenderState(RS_STENCILREF, 7);
    GR_ApplyRenderState(RS_STENCILMASK, 0xF0);
    GLCallRecorder calls;
    // 12 is not a blend factor and maps to GL_ZERO; the destination factor comes from its copy.
    GR_ApplyRenderState(RS_SRCBLEND, 12);
    // StencilOp takes fail, depth fail and pass in that order: 3 gives GL_REPLACE, 6 GL_INVERT and
    // 7 GL_INCR.
    GR_ApplyRenderState(RS_STENCILPASS, 7);
    GR_ApplyRenderState(RS_STENCILFUNC, 5);
    // An unknown operation becomes GL_KEEP and replaces only the first argument.
    GR_ApplyRenderState(RS_STENCILFAIL, 99);
    ASSERT_EQ(calls.Names(), (std::vector<std::string>{"BlendFunc", "StencilOp", "StencilFunc", "StencilOp"}));
    EXPECT_EQ(calls.Calls()[0].args, (std::vector<double>{GL_ZERO, GL_ONE_MINUS_DST_COLOR}));
    EXPECT_EQ(calls.Calls()[1].args, (std::vector<double>{GL_REPLACE, GL_INVERT, GL_INCR}));
    EXPECT_EQ(calls.Calls()[2].args, (std::vector<double>{GL_GREATER, 7, 0xF0}));
    EXPECT_EQ(calls.Calls()[3].args, (std::vector<double>{GL_KEEP, GL_INVERT, GL_INCR}));
}

TEST_F(GPUApplyTest, MappingsOfFactorsComparisonsAndOperations)
{
    // State values start at 1, so entry i of each table belongs to value i + 1.
    const GLenum factors[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                              GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                              GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
    for (int i = 0; i < 11; i++) EXPECT_EQ(GR_BlendFactorToGL(i + 1), factors[i]);
    // Values on both sides of the range 1 to 11 fall back to GL_ZERO.
    for (int value : {0, 12, 17, -1}) EXPECT_EQ(GR_BlendFactorToGL(value), (uint32_t)GL_ZERO);
    const GLenum compares[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    for (int i = 0; i < 8; i++) EXPECT_EQ(GR_CompareToGL(i + 1), compares[i]);
    // Values 4 and 7 share GL_INCR, and 5 and 8 share GL_DECR, so a GL operation cannot be mapped
    // back to one value.
    const GLenum ops[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
    for (int i = 0; i < 8; i++) EXPECT_EQ(GR_StencilOpToGL(i + 1), ops[i]);
    EXPECT_EQ(GR_StencilOpToGL(9), (uint32_t)GL_KEEP);
}

TEST_F(GPUApplyTest, ShaderStatesOnlyKeepCopies)
{
    float start = 2.5f, end = 90.0f;
    int32_t startBits, endBits;
    // Fog distances travel as the raw bits of a float inside an int32_t. A cast instead of memcpy
    // would turn 2.5 into 2 and lose the bit pattern.
    memcpy(&startBits, &start, 4);
    memcpy(&endBits, &end, 4);
    GLCallRecorder calls;
    GR_ApplyRenderState(RS_ALPHATESTENABLE, 4);
    GR_ApplyRenderState(RS_ALPHATESTREF, 128);
    GR_ApplyRenderState(RS_FOGENABLE, 1);
    GR_ApplyRenderState(RS_FOGCOLOR, (int32_t)0xFF0080FF);
    GR_ApplyRenderState(RS_FOGSTART, startBits);
    GR_ApplyRenderState(RS_FOGEND, endBits);
    GR_ApplyRenderState(RS_LIGHTING, 1);
    EXPECT_TRUE(calls.Calls().empty());
    // The value 4 is stored as a plain 1.
    EXPECT_EQ(g_GPUApply.alphaTestOn, 1);
    EXPECT_EQ(g_GPUApply.alphaRef, 128);
    EXPECT_EQ(g_GPUApply.fogEnabled, 1);
    // Red is the lowest byte: in 0xFF0080FF it is 0xFF and gives 1.0, green 0x80 gives 128 / 255,
    // about 0.502, and blue is 0.
    EXPECT_FLOAT_EQ(g_GPUApply.fogColourRGBA[0], 1.0f);
    EXPECT_FLOAT_EQ(g_GPUApply.fogColourRGBA[1], 128 * 0.003921569f);
    EXPECT_FLOAT_EQ(g_GPUApply.fogColourRGBA[2], 0.0f);
    EXPECT_EQ(g_GPUApply.fogColourRGBA[3], 1.0f);
    EXPECT_EQ(g_GPUApply.fogStartDistance, 2.5f);
    EXPECT_EQ(g_GPUApply.fogEndDistance, 90.0f);
    EXPECT_EQ(g_GPUApply.lightingOn, 1);
}

TEST_F(GPUApplyTest, SamplerStatesFillTheStageCopies)
{
    GR_ApplySamplerState(2, SS_MAGFILTER, 1);
    GR_ApplySamplerState(2, SS_MINFILTER, 0);
    GR_ApplySamplerState(7, SS_ADDRESSU, 1);
    GR_ApplySamplerState(5, SS_ADDRESSV, 1);
    // Stages run from 0 to 7, so this is one past the last; the copy stage 5 holds for the same
    // state must keep its 1.
    GR_ApplySamplerState(8, SS_ADDRESSV, 1);
    EXPECT_EQ(g_GPUApply.samplerMagFilter[2], 1);
    EXPECT_EQ(g_GPUApply.samplerMinFilter[2], 0);
    EXPECT_EQ(g_GPUApply.samplerAddressU[7], 1);
    EXPECT_EQ(g_GPUApply.samplerAddressV[5], 1);
}

}  // namespace
