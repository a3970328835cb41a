#include "host/Runner_Reset.h"

#include <memory>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "gfx/Function_Light.h"
#include "gfx/Function_Matrix.h"
#include "gfx/Gfx.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Text.h"
#include "gfx/Surface.h"
#include "GLTestContext.h"
#include "gpu/DebugTiming.h"
#include "gpu/GPU.h"
#include "gpu/Matrix.h"

namespace {

class RunnerResetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(GLTest_StartGraphics(64, 64)); }
    void TearDown() override { Runner_ResetAll(); }
};

// A game's worth of state in every gpu record, then the reset: each record
// is back at its defaults, except what lives as long as the GL context (the
// programs, the built-in slots naming them, the host's back-buffer size).
TEST_F(RunnerResetTest, EveryGPURecordGoesBackToItsDefaults)
{
    int surface = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_SetBlendMode(BM_ADD);
    GR_SetTextureRepeat(1);
    GR_3D_SetMode(1);
    GR_3D_SetFog(1, 0x00FF00, 10, 20);
    GR_Light_Enable(2, true);
    float turned[16];
    Matrix_BuildRotationZ(turned, 30.0f);
    GR_SetMatrix(MATRIX_WORLD, turned);
    GR_PushState(&g_GPU.states);
    GR_SetColour(0x0000FF);
    GR_Draw_Rectangle(false, 0, 0, 8, 8);
    BuiltinCall(F_VertexFormatBegin, {});
    BuiltinCall(F_VertexFormatAddPosition, {});
    TPageEntry entry = {};
    TPageEntry_HandOut(&entry);
    DebugTiming_FrameBegin();
    Start_Frame();

    auto expected = std::make_unique<GPURecord>();
    expected->programs.list = g_GPU.programs.list;
    expected->programs.count = g_GPU.programs.count;
    memcpy(expected->shaders.slots, g_GPU.shaders.slots, sizeof expected->shaders.slots);
    expected->backBuffer = g_GPU.backBuffer;
    struct Part {
        const char* name;
        bool (*same)(const GPURecord&);
    } parts[] = {
        {"device", [](const GPURecord& e) { return g_GPU.device == e.device; }},
        {"caps", [](const GPURecord& e) { return g_GPU.caps == e.caps; }},
        {"backBuffer", [](const GPURecord& e) { return g_GPU.backBuffer == e.backBuffer; }},
        {"states", [](const GPURecord& e) { return g_GPU.states == e.states; }},
        {"flags", [](const GPURecord& e) { return g_GPU.flags == e.flags; }},
        {"apply", [](const GPURecord& e) { return g_GPU.apply == e.apply; }},
        {"d3d", [](const GPURecord& e) { return g_GPU.d3d == e.d3d; }},
        {"textures", [](const GPURecord& e) { return g_GPU.textures == e.textures; }},
        {"textureIds", [](const GPURecord& e) { return g_GPU.textureIds == e.textureIds; }},
        {"programs", [](const GPURecord& e) { return g_GPU.programs == e.programs; }},
        {"shaders", [](const GPURecord& e) { return g_GPU.shaders == e.shaders; }},
        {"formats", [](const GPURecord& e) { return g_GPU.formats == e.formats; }},
        {"batch", [](const GPURecord& e) { return g_GPU.batch == e.batch; }},
        {"timing", [](const GPURecord& e) { return g_GPU.timing == e.timing; }},
        {"pageEntries", [](const GPURecord& e) { return g_GPU.pageEntries == e.pageEntries; }},
    };
    int dirty = 0;
    for (const Part& part : parts) dirty += part.same(*expected) ? 0 : 1;
    EXPECT_GE(dirty, 12);  // the fixture reaches nearly every record

    Runner_ResetAll();
    for (const Part& part : parts) EXPECT_TRUE(part.same(*expected)) << part.name;
    for (int i = 0; i < g_GPU.programs.count; i++) EXPECT_EQ(g_GPU.programs.list[i]->matricesSent, 0u) << i;
}

// The same for gfx: a surface target, a draw colour and alpha, a font and
// alignment, a stacked matrix and a script light, then the reset.
TEST_F(RunnerResetTest, EveryGfxRecordGoesBackToItsDefaults)
{
    int surface = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_SetColour(0x00FF00);
    GR_SetAlpha(0.5f);
    GR_Draw_SetCirclePrecision(8);
    GR_Text_SetFont(3);
    GR_Text_SetHAlign(1);
    GR_Text_SelectFont();
    BuiltinCall(F_MatrixStackPush, {});
    BuiltinCall(F_LightDefineAmbient, {Real(0x102030)});
    BuiltinCall(F_FrustumBuild, {});

    auto expected = std::make_unique<GfxState>();
    EXPECT_FALSE(g_Gfx.surfaces == expected->surfaces);
    EXPECT_FALSE(g_Gfx.text == expected->text);
    EXPECT_FALSE(g_Gfx.matrices == expected->matrices);
    EXPECT_FALSE(g_Gfx.lights == expected->lights);
    EXPECT_NE(g_Gfx.draw.colour, expected->draw.colour);

    Runner_ResetAll();
    EXPECT_TRUE(g_Gfx.surfaces == expected->surfaces);
    EXPECT_TRUE(g_Gfx.text == expected->text);
    EXPECT_TRUE(g_Gfx.shaders == expected->shaders);
    EXPECT_TRUE(g_Gfx.lights == expected->lights);
    EXPECT_TRUE(g_Gfx.matrices == expected->matrices);
    EXPECT_EQ(g_Gfx.draw.colour, expected->draw.colour);
    EXPECT_EQ(g_Gfx.draw.alpha, expected->draw.alpha);
    EXPECT_EQ(g_Gfx.draw.precision, expected->draw.precision);
    EXPECT_EQ(g_Gfx.draw.primitive.count, 0);
    EXPECT_EQ(g_Gfx.draw.primitive.kind, 0);
    // The circle table is the default precision's.
    EXPECT_FLOAT_EQ(g_Gfx.draw.cos[0], 1.0f);
    EXPECT_NEAR(g_Gfx.draw.sin[6], 1.0f, 1e-6);  // a quarter of 24
}

}  // namespace
