/*
 * Drives the gpu_ builtins by name and checks the render and sampler states they leave behind. The
 * setters write to pending states held in GR_States, and GR_FlushStates carries them to GL, so the
 * tests read the cache through Render or the matching getter, and the save and restore test also
 * flushes, asks GL and draws. The fixture resets the runner, starts graphics and flushes before
 * each test, so that the cache and GL agree at the start, and it collects the errors reported.
 */
#include "gfx/Function_GPU.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "core/DS_Native.h"
#include "core/ValueTestSupport.h"
#include "gfx/Function_3D.h"
#include "GLTestContext.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_3D.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"
#include "vm/Code_Function.h"

namespace {

// Looking the builtin up by its script name also covers its registration, which the suite's set-up
// has to have done first.
double Call(const char* name, std::initializer_list<RValue> args)
{
    BuiltinCall call(Builtin_Find(name), args);
    return call.Real();
}

std::vector<double> CallArray(const char* name, std::initializer_list<RValue> args = {})
{
    BuiltinCall call(Builtin_Find(name), args);
    return FirstRowReals(call.result);
}

int32_t Render(int state) { return GR_GetRenderState(GR_States(), state); }

class GPUBuiltinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The builtins are registered once per process: the lookup skips a second registration
        // when another suite has already made it.
        int found;
        if (!Code_Function_Find("gpu_set_blendenable", &found)) Init3DFunctions(true);
    }

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics());
        GR_3D().mode = 0;
        GR_FlushStates(GR_States());
    }
    void TearDown() override
    {
        Runner_ResetAll();
    }

    ErrorCapture errors_;
};

TEST_F(GPUBuiltinTest, BlendModesAndTheirReadBack)
{
    const struct {
        int mode;
        int src, dest;
    } modes[] = {{0, BF_SRC_ALPHA, BF_INV_SRC_ALPHA},
                 {1, BF_SRC_ALPHA, BF_ONE},
                 {2, BF_SRC_ALPHA, BF_INV_SRC_COLOUR},
                 {3, BF_ZERO, BF_INV_SRC_COLOUR},
                 {7, BF_SRC_ALPHA, BF_INV_SRC_ALPHA}};
    for (const auto& m : modes) {
        // Each round first sets separate alpha factors that match none of the modes, so the mode
        // reads back as -1. The plain setter then has to overwrite all four factors and switch the
        // separate flag off. Mode 7 isn't known and acts as 0: it gets the same factors and reads
        // back as 0.
        Call("gpu_set_blendmode_ext_sepalpha", {Real(5), Real(6), Real(2), Real(2)});
        EXPECT_EQ(Render(RS_SEPALPHAENABLE), 1);
        EXPECT_EQ(Call("gpu_get_blendmode", {}), -1) << m.mode;
        EXPECT_EQ(Call("gpu_set_blendmode", {Real(m.mode)}), -1);
        EXPECT_EQ(CallArray("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{(double)m.src, (double)m.dest,
                                                                                    (double)m.src, (double)m.dest}))
            << m.mode;
        EXPECT_EQ(Render(RS_SEPALPHAENABLE), 0);
        EXPECT_EQ(Call("gpu_get_blendmode", {}), m.mode == 7 ? 0 : m.mode);
    }
    // The array forms read the first row.
    Call("gpu_set_blendmode_ext", {ArrayOf({{2, 1}})});
    EXPECT_EQ(CallArray("gpu_get_blendmode_ext"), (std::vector<double>{2, 1}));
    // The two-value form uses its factors for alpha as well: {2, 1} reads back as 2 and 1 there
    // too.
    EXPECT_EQ(Call("gpu_get_blendmode_srcalpha", {}), 2);
    EXPECT_EQ(Call("gpu_get_blendmode_destalpha", {}), 1);
    Call("gpu_set_blendmode_ext_sepalpha", {ArrayOf({{3, 4, 7, 8}})});
    EXPECT_EQ(Call("gpu_get_blendmode_src", {}), 3);
    EXPECT_EQ(Call("gpu_get_blendmode_dest", {}), 4);
    EXPECT_EQ(Call("gpu_get_blendmode_destalpha", {}), 8);
    EXPECT_TRUE(errors_.errors().empty());
}

TEST_F(GPUBuiltinTest, FogAndColourMaskAndStageStates)
{
    Call("gpu_set_fog", {Real(1), Real(0x123456), Real(10.5), Real(99)});
    // The colour goes in as 24 bits and comes back with an opaque alpha byte on top.
    EXPECT_EQ(CallArray("gpu_get_fog"), (std::vector<double>{1, (double)0xFF123456u, 10.5, 99}));
    // Off: only the switch changes.
    Call("gpu_set_fog", {ArrayOf({{0, 0xFF, 1, 2}})});
    EXPECT_EQ(CallArray("gpu_get_fog"), (std::vector<double>{0, (double)0xFF123456u, 10.5, 99}));

    Call("gpu_set_colorwriteenable", {Real(2), Real(0), Real(1), Real(0)});
    // Each channel becomes one bit, red lowest, and the 2 counts simply as on: 2, 0, 1, 0 gives 1
    // + 4 = 5. The getter therefore returns 1 for red.
    EXPECT_EQ(Render(RS_COLORWRITEENABLE), 5);
    EXPECT_EQ(CallArray("gpu_get_colorwriteenable"), (std::vector<double>{1, 0, 1, 0}));

    Call("gpu_set_texfilter", {Real(1)});
    Call("gpu_set_texfilter_ext", {Real(3), Real(0)});
    Call("gpu_set_texfilter_ext", {Real(8), Real(0)});  // no such stage: nothing
    // The form without a stage writes all the stages but reads stage 0, so it still gives 1 after
    // stage 3 was switched off. Stage 8 is out of range: setting it does nothing and reading it
    // gives 0.
    EXPECT_EQ(Call("gpu_get_texfilter", {}), 1);
    EXPECT_EQ(Call("gpu_get_texfilter_ext", {Real(3)}), 0);
    EXPECT_EQ(Call("gpu_get_texfilter_ext", {Real(7)}), 1);
    EXPECT_EQ(Call("gpu_get_texfilter_ext", {Real(8)}), 0);
    EXPECT_EQ(GR_GetSamplerState(GR_States(), 3, SS_MINFILTER), 1);
    Call("gpu_set_texrepeat", {Real(1)});
    Call("gpu_set_texrepeat_ext", {Real(0), Real(0)});
    EXPECT_EQ(Call("gpu_get_texrepeat", {}), 0);
    EXPECT_EQ(Call("gpu_get_texrepeat_ext", {Real(1)}), 1);
    // Repeat off is stored as address value 1, the opposite sense of the builtin's argument.
    EXPECT_EQ(GR_GetSamplerState(GR_States(), 0, SS_ADDRESSV), 1);

    const struct {
        const char* set;
        const char* get;
        double value, readBack;
    } singles[] = {{"gpu_set_blendenable", "gpu_get_blendenable", 5, 1},
                   {"gpu_set_ztestenable", "gpu_get_ztestenable", 1, 1},
                   {"gpu_set_zfunc", "gpu_get_zfunc", 6, 6},
                   {"gpu_set_zwriteenable", "gpu_get_zwriteenable", 0, 0},
                   {"gpu_set_cullmode", "gpu_get_cullmode", 2, 2},
                   {"gpu_set_alphatestenable", "gpu_get_alphatestenable", 1, 1},
                   {"gpu_set_alphatestref", "gpu_get_alphatestref", 128, 128},
                   {"gpu_set_alphatestfunc", "gpu_get_alphatestfunc", 3, 3}};
    for (const auto& s : singles) {
        EXPECT_EQ(Call(s.set, {Real(s.value)}), -1) << s.set;
        EXPECT_EQ(Call(s.get, {}), s.readBack) << s.get;
    }
    EXPECT_EQ(Render(RS_BLENDENABLE), 5);  // stored as given; read back as a flag
    EXPECT_TRUE(errors_.errors().empty());
}

TEST_F(GPUBuiltinTest, WrongCountsAndArraysAreReportedAndChangeNothing)
{
    // Here \f is one form feed character, so the string is "true", 0x0C, "alse". The reported
    // messages contain that character, and the comparison needs it exactly.
    const std::string formFeed = "true\ffalse";
    EXPECT_EQ(formFeed[4], '\x0C');
    // This copy is compared byte for byte at the end: a call that reports an error must leave the
    // pending states as they were.
    GPUState before = *GR_States();
    const struct {
        const char* name;
        std::vector<RValue> args;
        std::string text;
    } cases[] = {
        {"gpu_set_blendenable", {}, "gpu_set_blendenable() - wrong number of parameters (takes a single " + formFeed + " parameter)"},
        {"gpu_set_zwriteenable", {Real(1), Real(1)}, "gpu_set_zwriteenable() - wrong number of parameters (takes a single " + formFeed + " parameter)"},
        {"gpu_set_zfunc", {}, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_set_fog", {Real(1), Real(2)}, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_fog", {ArrayOf({{1, 2, 3}})}, "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_blendmode_ext", {Real(1)}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext", {Real(1), Real(2), Real(3)}, "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext_sepalpha", {ArrayOf({{}, {1, 2, 3, 4}})}, "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_colorwriteenable", {Real(1), Real(1)}, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_colorwriteenable", {ArrayOf({{1, 1, 1, 1, 1}})}, "gpu_set_colourwriteenable() - invalid array (must be 4 values)"},
        {"gpu_set_texfilter_ext", {Real(1)}, "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_texrepeat_ext", {Real(1)}, "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
        {"gpu_get_blendenable", {Real(1)}, "gpu_get_blendenable() - shouldn't take any arguments"},
        {"gpu_get_colorwriteenable", {Real(1)}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_texfilter_ext", {}, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_texrepeat_ext", {Real(1), Real(2)}, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
        {"gpu_set_state", {Real(40)}, "gpu_set_state() - ds_map index is invalid"},
    };
    // Where a setter has an array form, a single argument is taken as the array, so one plain
    // number gives the invalid array text and not the count text. The first row alone is looked
    // at: {{}, {1, 2, 3, 4}} fails because row 0 is empty.
    for (const auto& c : cases) EXPECT_EQ(BuiltinError(Builtin_Find(c.name), c.args), c.text) << c.name;
    EXPECT_EQ(memcmp(before.pendingRender, GR_States()->pendingRender, sizeof before.pendingRender), 0);
    EXPECT_EQ(memcmp(before.pendingSampler, GR_States()->pendingSampler, sizeof before.pendingSampler), 0);
}

TEST_F(GPUBuiltinTest, TheStateMapHoldsEveryKeyAndSetsWhatItNames)
{
    int map = (int)Call("gpu_get_state", {});
    CDS_Map* state = DS_GetMap(map);
    ASSERT_NE(state, nullptr);
    // These are 18 render states and 32 sampler states, four for each of the 8 stages, with the
    // stage number at the end of the key, as in addressv7.
    EXPECT_EQ(state->Size(), 18 + 32);
    RValue key = Str("fogend");
    ASSERT_NE(state->Find(&key), nullptr);
    EXPECT_EQ(state->Find(&key)->value.val, 1.0);  // a float state as its value
    RValue_Release(&key);
    key = Str("addressv7");
    EXPECT_NE(state->Find(&key), nullptr);
    RValue_Release(&key);

    GPUState before = *GR_States();
    // The starting filter value is turned round, so that stage 3 can be told from the stages that
    // must not change.
    int flipped = 1 - before.pendingSampler[0];
    int other = DS_MapCreateFromPairs(0, nullptr);
    DS_MapAddReal(other, "magfilter3", flipped);
    // Stage 12 doesn't exist and must not be read as stage 1 or 2; a name with no number and an
    // unknown name are ignored as well.
    DS_MapAddReal(other, "magfilter12", flipped);
    DS_MapAddReal(other, "magfilter", flipped);
    DS_MapAddReal(other, "fogstart", 2.5);
    DS_MapAddReal(other, "zfunc", 7);
    DS_MapAddReal(other, "nonsense", 3);
    RValue number = Real(4), value = Real(1);
    DS_GetMap(other)->Add(&number, &value);  // not a string key: skipped
    Call("gpu_set_state", {Real(other)});
    EXPECT_TRUE(errors_.errors().empty());
    for (int stage = 0; stage < 8; stage++) {
        EXPECT_EQ(GR_GetSamplerState(GR_States(), stage, SS_MAGFILTER), stage == 3 ? flipped : before.pendingSampler[0])
            << stage;
    }
    float start;
    int32_t bits = Render(RS_FOGSTART);
    // Float states are kept as their bit pattern in an int32_t, so the bits are copied into a
    // float; converting the integer would give another number.
    memcpy(&start, &bits, 4);
    EXPECT_EQ(start, 2.5f);
    EXPECT_EQ(Render(RS_ZFUNC), 7);
}

// What scripts save with gpu_get_state comes back whole with gpu_set_state:
// in the cache, in GL's own state after the flush and in what draws.
TEST_F(GPUBuiltinTest, GetStateThenSetStateRestoresEveryState)
{
    const float screen[] = {0, 0, 0, 64, 0, 0, 0, 64, 0, 64, 0, 0, 64, 64, 0, 0, 64, 0};
    auto drawRed = [&] {
        // The first flush puts the pending states into GL before the clear, since GL clears obey
        // the colour mask. The second applies them again for the triangles, in case the clear
        // changed GL's state.
        GR_FlushStates(GR_States());
        GR_Clear(0xFF000000u, 0, 1, 1.0f);
        GR_FlushStates(GR_States());
        GLTest_DrawTriangles(screen, 6, 0x800000FFu);  // red at half alpha
        return GLTest_ScreenPixel(10, 10);
    };
    // Holds what GL itself reports, so the comparison doesn't rest on the engine's own cache.
    struct GLView {
        GLboolean blend, depthTest, cull, depthMask, colourMask[4];
        GLint src, dest, depthFunc;
        bool operator==(const GLView& o) const
        {
            return blend == o.blend && depthTest == o.depthTest && cull == o.cull && depthMask == o.depthMask &&
                   memcmp(colourMask, o.colourMask, 4) == 0 && src == o.src && dest == o.dest &&
                   depthFunc == o.depthFunc;
        }
    };
    auto glView = [] {
        GLView v = {};
        v.blend = GL.IsEnabled(GL_BLEND);
        v.depthTest = GL.IsEnabled(GL_DEPTH_TEST);
        v.cull = GL.IsEnabled(GL_CULL_FACE);
        GL.GetBooleanv(GL_DEPTH_WRITEMASK, &v.depthMask);
        GL.GetBooleanv(GL_COLOR_WRITEMASK, v.colourMask);
        GL.GetIntegerv(GL_BLEND_SRC_RGB, &v.src);
        GL.GetIntegerv(GL_BLEND_DST_RGB, &v.dest);
        GL.GetIntegerv(GL_DEPTH_FUNC, &v.depthFunc);
        return v;
    };

    uint32_t original = drawRed();
    // Normal blending over black: 255 * 128 / 255 = 128, so the red byte is 0x80.
    EXPECT_EQ(original & 0xFF, 0x80u);
    GLView originalGL = glView();
    GPUState before = *GR_States();
    int saved = (int)Call("gpu_get_state", {});

    // Everything the map names, changed.
    Call("gpu_set_blendmode", {Real(1)});
    // Mode 1 alone would keep the normal source factor and leave the separate flag off. These four
    // factors make each of the blend states differ from its starting value.
    Call("gpu_set_blendmode_ext_sepalpha", {Real(2), Real(2), Real(1), Real(1)});
    Call("gpu_set_blendenable", {Real(0)});
    Call("gpu_set_ztestenable", {Real(1)});
    Call("gpu_set_zfunc", {Real(8)});
    Call("gpu_set_zwriteenable", {Real(0)});
    Call("gpu_set_fog", {Real(1), Real(0xFF), Real(5), Real(6)});
    Call("gpu_set_cullmode", {Real(1)});
    Call("gpu_set_colorwriteenable", {Real(0), Real(1), Real(1), Real(1)});
    Call("gpu_set_alphatestenable", {Real(1)});
    Call("gpu_set_alphatestref", {Real(200)});
    Call("gpu_set_alphatestfunc", {Real(7)});
    Call("gpu_set_texfilter", {Real(1)});
    Call("gpu_set_texrepeat", {Real(1)});
    const int keys[] = {RS_BLENDENABLE, RS_ZTESTENABLE,  RS_ZFUNC,         RS_ZWRITEENABLE, RS_FOGENABLE,
                        RS_FOGCOLOR,    RS_FOGSTART,     RS_FOGEND,        RS_CULLMODE,     RS_SRCBLEND,
                        RS_DESTBLEND,   RS_SRCBLENDALPHA, RS_DESTBLENDALPHA, RS_SEPALPHAENABLE, RS_COLORWRITEENABLE,
                        RS_ALPHATESTENABLE, RS_ALPHATESTREF, RS_ALPHATESTFUNC};
    // If a state still had its first value, restoring it would prove nothing, so each of the 18
    // render states and each sampler state is checked to have changed.
    for (int key : keys) EXPECT_NE(Render(key), before.pendingRender[key]) << "state " << key;
    for (int i = 0; i < GR_SAMPLER_STATES; i++) EXPECT_NE(GR_States()->pendingSampler[i], before.pendingSampler[i]) << i;
    // The red channel is masked off: the clear shows.
    EXPECT_EQ(drawRed() & 0xFF, 0u);
    EXPECT_FALSE(glView() == originalGL);

    // Recording starts after the changed states were flushed, so the counts cover only the
    // restore: one colour mask call and one depth mask call, however many states changed.
    GLCallRecorder calls;
    Call("gpu_set_state", {Real(saved)});
    EXPECT_EQ(memcmp(before.pendingRender, GR_States()->pendingRender, sizeof before.pendingRender), 0);
    EXPECT_EQ(memcmp(before.pendingSampler, GR_States()->pendingSampler, sizeof before.pendingSampler), 0);
    GR_FlushStates(GR_States());
    EXPECT_EQ(calls.Count("ColorMask"), 1);
    EXPECT_GE(calls.Count("BlendFunc"), 1);
    EXPECT_EQ(calls.Count("DepthMask"), 1);
    EXPECT_TRUE(glView() == originalGL);
    EXPECT_EQ(GR_Apply().alphaTestOn, 0);
    EXPECT_EQ(drawRed(), original);
    EXPECT_TRUE(errors_.errors().empty());
}

TEST_F(GPUBuiltinTest, PushAndPopSaveThePendingStates)
{
    DebugConsoleCapture console;
    Call("gpu_push_state", {});
    Call("gpu_set_zfunc", {Real(2)});
    Call("gpu_pop_state", {});
    // The pop brings back the 4 that was pending at the push, over the 2 set since. The stack is
    // then empty, and one more pop prints a line to the console.
    EXPECT_EQ(Render(RS_ZFUNC), 4);
    Call("gpu_pop_state", {});
    EXPECT_EQ(console.text, "Attempting to drop below bottom of GPU state stack\n");
}

}  // namespace
