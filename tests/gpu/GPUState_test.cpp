/*
 * Tests the state record that sits between the drawing setters and GL. A setter writes a pending
 * value and marks it dirty if it differs from the applied one; a flush sends the dirty states to
 * GL and makes them the applied ones. Push and pop save and restore the pending values.
 * Higher-level setters for blending, fog, textures and 3D write into the same record, several of
 * them also into g_GPUFlags. Most tests read the tables directly, and some record the GL calls
 * that a flush makes.
 */
#include "gpu/GPUState.h"

#include <gtest/gtest.h>

#include <cstring>

#include "GLTestContext.h"
#include "gpu/GPU.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_3D.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"
#include "io/IBuffer.h"

namespace {

class GPUStateTest : public ::testing::Test {
protected:
    // Points at the global record, because setters without a record argument, such as
    // GR_SetBlendMode, write there too.
    GPUState* record = &g_GPUStates;

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics());
        // GR_3D_SetHidden depends on this mode, so the tests begin in 2D.
        g_GPU3D.mode = false;
        // Start-up's clear leaves its pops pending.
        GR_FlushStates(record);
    }
    void TearDown() override { Runner_ResetAll(); }
};

// BF_SRC_ALPHA is the source factor already applied at the start. Going back to it clears the
// dirty bit again, and with no other bit left anyDirty drops to zero too.
TEST_F(GPUStateTest, AValueSetBackBeforeAFlushIssuesNoGLCall)
{
    GLCallRecorder calls;
    GR_SetRenderState(record, RS_SRCBLEND, BF_ONE);
    EXPECT_NE(record->anyDirty, 0u);
    GR_SetRenderState(record, RS_SRCBLEND, BF_SRC_ALPHA);
    EXPECT_EQ(record->dirtyRender, 0u);
    EXPECT_EQ(record->anyDirty, 0u);
    GR_FlushStates(record);
    EXPECT_TRUE(calls.Calls().empty());
}

TEST_F(GPUStateTest, AFlushSendsEachChangedStateOnceInStateOrder)
{
    GLCallRecorder calls;
    // The states are set out of order on purpose: the flush below must follow the state numbers,
    // not the order of these calls.
    GR_SetRenderState(record, RS_ZWRITEENABLE, 0);
    GR_SetRenderState(record, RS_SRCBLEND, BF_ONE);
    GR_SetRenderState(record, RS_SRCBLEND, BF_ZERO);  // only the last value counts
    GR_SetRenderState(record, RS_ZTESTENABLE, 1);
    GR_SetSamplerState(record, 1, SS_ADDRESSU, 0);
    EXPECT_EQ(record->dirtyRender, (1ull << RS_ZTESTENABLE) | (1ull << RS_ZWRITEENABLE) | (1ull << RS_SRCBLEND));
    // A sampler bit is stage * 4 + state: stage 1 with SS_ADDRESSU, which is 2, gives 1 * 4 + 2 =
    // 6. appliedSampler uses the same index.
    EXPECT_EQ(record->dirtySampler, 1ull << 6);
    GR_FlushStates(record);
    // The sampler state makes its stage the active unit (no texture there yet).
    ASSERT_EQ(calls.Names(), (std::vector<std::string>{"Enable", "DepthMask", "BlendFunc", "ActiveTexture"}));
    EXPECT_EQ(calls.Calls()[0].args, (std::vector<double>{GL_DEPTH_TEST}));
    EXPECT_EQ(calls.Calls()[1].args, (std::vector<double>{GL_FALSE}));
    // Only the source factor was dirty; the destination factor is the one applied before.
    EXPECT_EQ(calls.Calls()[2].args, (std::vector<double>{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(record->anyDirty | record->dirtyRender | record->dirtySampler, 0u);
    EXPECT_EQ(record->appliedRender[RS_SRCBLEND], BF_ZERO);
    EXPECT_EQ(record->appliedSampler[6], 0);
    // Setting an applied value again is free.
    calls.Clear();
    GR_SetRenderState(record, RS_ZTESTENABLE, 1);
    GR_FlushStates(record);
    EXPECT_TRUE(calls.Calls().empty());
}

TEST_F(GPUStateTest, GettersGiveThePendingValueAndZeroOutsideTheTables)
{
    GR_SetRenderState(record, RS_ZFUNC, 7);
    EXPECT_EQ(GR_GetRenderState(record, RS_ZFUNC), 7);
    // The applied table keeps the default 4 until a flush.
    EXPECT_EQ(record->appliedRender[RS_ZFUNC], 4);
    EXPECT_EQ(GR_GetRenderState(record, 36), 0);
    GR_SetSamplerState(record, 7, SS_ADDRESSV, 1);
    EXPECT_EQ(GR_GetSamplerState(record, 7, SS_ADDRESSV), 1);
    EXPECT_EQ(GR_GetSamplerState(record, 8, 0), 0);
    // Without a check of the state number, stage 0 with state 4 would compute index 4, which
    // belongs to stage 1.
    EXPECT_EQ(GR_GetSamplerState(record, 0, 4), 0);
}

// Each round saves the current values and then changes them, so push i + 1 holds what round i - 1
// set. The last round sets 100 + 31 = 131, which is pending but not saved.
TEST_F(GPUStateTest, ThirtyTwoPushesFitAndThirtyTwoPopsRestoreTheFirst)
{
    DebugConsoleCapture console;
    GR_SetRenderState(record, RS_ZFUNC, 2);
    int32_t magFilter = GR_GetSamplerState(record, 0, SS_MAGFILTER);
    for (int i = 0; i < GR_STATE_STACK_SIZE; i++) {
        GR_PushState(record);
        GR_SetRenderState(record, RS_ZFUNC, 100 + i);
        GR_SetSamplerState(record, 0, SS_MAGFILTER, i + 10);
    }
    EXPECT_EQ(console.text, "");
    // One push too many is reported and saves nothing; neither the depth nor the pending values
    // change.
    GR_PushState(record);
    EXPECT_EQ(console.text, "GPU state stack has run out of space\n");
    EXPECT_EQ(record->depth, GR_STATE_STACK_SIZE);
    EXPECT_EQ(GR_GetRenderState(record, RS_ZFUNC), 131);
    GR_PopState(record);
    // The first pop brings back what the 32nd push saved, the 130 set one round earlier.
    EXPECT_EQ(GR_GetRenderState(record, RS_ZFUNC), 130);
    for (int i = 1; i < GR_STATE_STACK_SIZE; i++) GR_PopState(record);
    EXPECT_EQ(record->depth, 0);
    EXPECT_EQ(GR_GetRenderState(record, RS_ZFUNC), 2);
    EXPECT_EQ(GR_GetSamplerState(record, 0, SS_MAGFILTER), magFilter);
    // Only the state that differs from the applied one is dirty.
    EXPECT_EQ(record->dirtyRender, 1ull << RS_ZFUNC);
    // The filter was changed in every round too, but it is back at its applied value, so its bit
    // is clear.
    EXPECT_EQ(record->dirtySampler, 0u);
}

TEST_F(GPUStateTest, APopWithNothingPushedReportsAndLeavesTheStates)
{
    DebugConsoleCapture console;
    // A change left unflushed, so that a pop which wrongly copied other values over the pending
    // ones would show in the comparison.
    GR_SetRenderState(record, RS_BLENDENABLE, 0);
    int32_t before[GR_RENDER_STATES];
    memcpy(before, record->pendingRender, sizeof before);
    GR_PopState(record);
    EXPECT_EQ(console.text, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(record->depth, 0);
    EXPECT_EQ(memcmp(before, record->pendingRender, sizeof before), 0);
}

// Choosing a mode writes the same pair of factors for colour and alpha. Mode 7 is none of the
// named ones and gets the normal pair.
TEST_F(GPUStateTest, BlendModesSetTheColourAndAlphaFactorPairs)
{
    struct Case {
        int mode, src, dest;
    } cases[] = {
        {BM_ADD, BF_SRC_ALPHA, BF_ONE},          {BM_MAX, BF_SRC_ALPHA, BF_INV_SRC_COLOUR},
        {BM_SUBTRACT, BF_ZERO, BF_INV_SRC_COLOUR}, {BM_NORMAL, BF_SRC_ALPHA, BF_INV_SRC_ALPHA},
        {7, BF_SRC_ALPHA, BF_INV_SRC_ALPHA},
    };
    for (const Case& c : cases) {
        // Blending is off before each mode is chosen, to show that choosing one does not switch it
        // on.
        GR_SetRenderState(record, RS_BLENDENABLE, 0);
        GR_SetBlendMode(c.mode);
        EXPECT_EQ(GR_GetRenderState(record, RS_SRCBLEND), c.src) << c.mode;
        EXPECT_EQ(GR_GetRenderState(record, RS_SRCBLENDALPHA), c.src) << c.mode;
        EXPECT_EQ(GR_GetRenderState(record, RS_DESTBLEND), c.dest) << c.mode;
        EXPECT_EQ(GR_GetRenderState(record, RS_DESTBLENDALPHA), c.dest) << c.mode;
        EXPECT_EQ(GR_GetRenderState(record, RS_BLENDENABLE), 0) << c.mode;
    }
    // Factors given directly are stored as they are, with no range check at this point.
    GR_SetBlendModeExt(40, -3);
    EXPECT_EQ(GR_GetRenderState(record, RS_SRCBLEND), 40);
    EXPECT_EQ(GR_GetRenderState(record, RS_DESTBLENDALPHA), -3);
}

TEST_F(GPUStateTest, AlphaTestNeedsGraphicsUpButItsReferenceDoesNot)
{
    // After this reset graphics count as not started, so the enable below is ignored while the
    // reference is still stored.
    GPU_ResetState();
    GR_SetAlphaTest(1);
    GR_SetAlphaTestRef(40);
    EXPECT_EQ(GR_GetAlphaTest(), 0);
    EXPECT_EQ(GR_GetAlphaTestRef(), 40);
    // Setting the flag by hand is enough for the setter; graphics are not started again.
    g_GPUDevice.graphicsUp = 1;
    GR_SetAlphaTest(5);
    // The getter answers 0 or 1, while the state keeps the 5 it was given.
    EXPECT_EQ(GR_GetAlphaTest(), 1);
    EXPECT_EQ(GR_GetRenderState(record, RS_ALPHATESTENABLE), 5);
}

// The four arguments stand for the bits 1, 2, 4 and 8, and a nonzero one sets its bit whatever its
// value. So (1, 0, 7, 0) gives 1 + 4 = 5 and (0, 1, 0, -1) gives 2 + 8 = 10.
TEST_F(GPUStateTest, ColourWriteEnableBuildsTheMask)
{
    GR_SetColourWriteEnable(1, 0, 7, 0);
    EXPECT_EQ(GR_GetRenderState(record, RS_COLORWRITEENABLE), 5);
    GR_SetColourWriteEnable(0, 1, 0, -1);
    EXPECT_EQ(GR_GetRenderState(record, RS_COLORWRITEENABLE), 10);
}

// The sampler values run opposite to the flags: interpolation 0 stores filter 1, and repeat 1
// stores address mode 0. The plain setters cover every stage, the Ext ones a single stage.
TEST_F(GPUStateTest, TextureInterpolationAndRepeatSetFlagsAndSamplerStates)
{
    GR_SetTextureInterpolation(0);
    GR_SetTextureRepeat(1);
    for (int stage = 0; stage < GR_TEXTURE_STAGES; stage++) {
        EXPECT_EQ(g_GPUFlags.interpolation[stage], 0);
        EXPECT_EQ(GR_GetSamplerState(record, stage, SS_MAGFILTER), 1);
        EXPECT_EQ(GR_GetSamplerState(record, stage, SS_MINFILTER), 1);
        EXPECT_EQ(g_GPUFlags.repeat[stage], 1);
        EXPECT_EQ(GR_GetSamplerState(record, stage, SS_ADDRESSU), 0);
        EXPECT_EQ(GR_GetSamplerState(record, stage, SS_ADDRESSV), 0);
    }
    GR_SetTextureInterpolationExt(3, 1);
    GR_SetTextureRepeatExt(2, 0);
    // Stages 8 and -1 lie outside the range 0 to 7, and these calls must leave the valid stages
    // alone.
    GR_SetTextureRepeatExt(8, 0);
    GR_SetTextureInterpolationExt(-1, 1);
    EXPECT_EQ(GR_GetSamplerState(record, 3, SS_MAGFILTER), 0);
    EXPECT_EQ(GR_GetSamplerState(record, 2, SS_ADDRESSU), 1);
    EXPECT_EQ(GR_GetSamplerState(record, 4, SS_MAGFILTER), 1);
    // The getters answer for stage 0, so the changes to stages 2 and 3 do not show here; only the
    // later change of stage 0 does.
    EXPECT_EQ(GR_GetTextureInterpolation(), 0);
    EXPECT_EQ(GR_GetTextureRepeat(), 1);
    GR_SetTextureRepeatExt(0, 0);
    EXPECT_EQ(GR_GetTextureRepeat(), 0);
}

TEST_F(GPUStateTest, ThreeDFlags)
{
    // In 2D mode the request does not turn the depth test on.
    GR_3D_SetHidden(1);
    EXPECT_EQ(GR_GetRenderState(record, RS_ZTESTENABLE), 0);
    g_GPU3D.mode = true;
    GR_3D_SetHidden(3);
    EXPECT_EQ(GR_GetRenderState(record, RS_ZTESTENABLE), 1);
    // 2 turns the depth test off where 3 turned it on, so being nonzero is not what decides. The
    // flag still keeps the number as given.
    GR_3D_SetHidden(2);
    EXPECT_EQ(GR_GetRenderState(record, RS_ZTESTENABLE), 0);
    EXPECT_EQ(g_GPUFlags.hidden, 2);
    GR_3D_SetCulling(5);
    // Any culling value is not passed on as it is: 5 ends up as mode 2 in the render state.
    EXPECT_EQ(GR_GetRenderState(record, RS_CULLMODE), 2);
    GR_3D_SetShading(0);
    EXPECT_EQ(GR_GetRenderState(record, RS_SHADING), 1);
    GR_3D_SetLighting(1);
    GR_3D_SetZWriteEnable(0);
    EXPECT_EQ(GR_GetRenderState(record, RS_LIGHTING), 1);
    EXPECT_EQ(GR_GetRenderState(record, RS_ZWRITEENABLE), 0);
    GR_3D_SetPerspective(0);
    EXPECT_EQ(g_GPUFlags.perspective, 0);
}

TEST_F(GPUStateTest, FogOffKeepsTheFogColourAndDistances)
{
    GR_3D_SetFog(1, 0x12345678, 10, 200);
    EXPECT_EQ(GR_GetRenderState(record, RS_FOGENABLE), 1);
    EXPECT_EQ(GR_GetRenderState(record, RS_FOGMODE), 3);
    // The top byte of the colour is replaced by full alpha, so 0x12345678 is stored as 0xFF345678.
    EXPECT_EQ((uint32_t)GR_GetRenderState(record, RS_FOGCOLOR), 0xFF345678u);
    float start, end;
    int32_t bits = GR_GetRenderState(record, RS_FOGSTART);
    // The distances are stored as float bits, so they are copied back and not converted.
    memcpy(&start, &bits, 4);
    bits = GR_GetRenderState(record, RS_FOGEND);
    memcpy(&end, &bits, 4);
    EXPECT_EQ(start, 10.0f);
    EXPECT_EQ(end, 200.0f);
    // Turning fog off changes only RS_FOGENABLE among the render states, while g_GPUFlags still
    // takes the new colour and distances.
    GR_3D_SetFog(0, 0xFF, 1, 2);
    EXPECT_EQ(GR_GetRenderState(record, RS_FOGENABLE), 0);
    EXPECT_EQ((uint32_t)GR_GetRenderState(record, RS_FOGCOLOR), 0xFF345678u);
    EXPECT_EQ(g_GPUFlags.fogColour, 0xFF0000FFu);
    EXPECT_EQ(g_GPUFlags.fogEnd, 2.0f);
}

TEST_F(GPUStateTest, WriteRenderStatesReturnsTheValuesReallyWritten)
{
    GR_SetRenderState(record, RS_ZFUNC, 6);
    Buffer_Standard grow(4, eBuffer_Grow, 1);
    EXPECT_EQ(GR_WriteRenderStates(record, &grow), 35);
    // 35 states of 4 bytes each make 140.
    ASSERT_EQ(grow.position, 140);
    int32_t values[35];
    memcpy(values, grow.data, sizeof values);
    // State numbers start at 1, so state n is found at index n - 1.
    EXPECT_EQ(values[0], 0);            // ztestenable
    EXPECT_EQ(values[RS_ZFUNC - 1], 6);
    EXPECT_EQ(values[RS_STENCILMASK - 1], -1);
    EXPECT_EQ(values[34], BF_INV_SRC_ALPHA);  // destblendalpha

    // 22 bytes hold five whole values, 20 bytes. The sixth does not fit and is not counted,
    // although the position ends at the end of the buffer.
    Buffer_Standard fixed(22, eBuffer_Fixed, 1);
    EXPECT_EQ(GR_WriteRenderStates(record, &fixed), 5);
    EXPECT_EQ(fixed.position, 22);
}

TEST_F(GPUStateTest, ResetStatesGoesBackToTheDefaults)
{
    GR_SetRenderState(record, RS_SRCBLEND, BF_ONE);
    GR_SetRenderState(record, RS_STENCILREF, 9);
    GR_SetSamplerState(record, 0, SS_MINFILTER, 1);
    GR_SetSamplerState(record, 5, SS_MINFILTER, 1);
    // Leaves one entry on the stack, which the reset has to drop.
    GR_PushState(record);
    GR_3D_SetFog(1, 0xFF, 1, 2);
    GR_SetTextureRepeat(1);
    GR_ResetStates(record);
    EXPECT_EQ(record->depth, 0);
    EXPECT_EQ(GR_GetRenderState(record, RS_SRCBLEND), BF_SRC_ALPHA);
    EXPECT_EQ(GR_GetRenderState(record, RS_STENCILREF), 0);
    EXPECT_EQ(GR_GetRenderState(record, RS_STENCILFUNC), 8);
    EXPECT_EQ(GR_GetRenderState(record, RS_COLORWRITEENABLE), 15);
    // Every bit is set, even for states already at their default, so that the next flush sends
    // them all.
    EXPECT_EQ(record->dirtyRender, ~0ull);
    EXPECT_EQ(GR_GetSamplerState(record, 0, SS_MINFILTER), 0);
    EXPECT_EQ(GR_GetSamplerState(record, 5, SS_MINFILTER), 1);  // only stage 0 of pending
    // Index 5 * 4 + 1 = 21 is the SS_MINFILTER entry of stage 5. The applied value is reset
    // although the pending one is not.
    EXPECT_EQ(record->appliedSampler[5 * 4 + 1], 0);
    EXPECT_EQ(g_GPUFlags.fogOn, 0);
    EXPECT_EQ(g_GPUFlags.fogEnd, 1.0f);
    EXPECT_EQ(g_GPUFlags.repeat[3], 0);
}

// The counts follow from how many states share a GL function: source and destination factor each
// send a BlendFunc, fail, depth fail and pass each a StencilOp, and function, reference and mask
// each a StencilFunc. The rest have a call of their own.
TEST_F(GPUStateTest, RestoreStatesSendsEveryRenderStateAndTheFirstSamplers)
{
    GLCallRecorder calls;
    GR_RestoreStates();
    EXPECT_EQ(g_GPUStates.anyDirty, 0u);
    EXPECT_EQ(calls.Count("BlendFunc"), 2);
    EXPECT_EQ(calls.Count("StencilOp"), 3);
    EXPECT_EQ(calls.Count("StencilFunc"), 3);
    EXPECT_EQ(calls.Count("ColorMask"), 1);
    EXPECT_EQ(calls.Count("StencilMask"), 1);
    EXPECT_EQ(calls.Count("DepthFunc"), 1);
    EXPECT_EQ(calls.Count("DepthMask"), 1);
}

}  // namespace
