/*
 * Checks the display, window and drawing-switch built-ins, called directly, against a small test
 * screen. Part of the answers are fixed whatever a script sets, others are stored and read back.
 * The remaining tests follow a display reset, which frees surfaces and unwinds the stack of
 * drawing targets, and then draw to show that output reaches the screen again.
 */
#include "gfx/Function_Display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Window.h"
#include "GLTestContext.h"
#include "gfx/Surface.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"
#include "world/Run.h"

namespace {

const int SIZE = 64;
// Red is in the lowest byte and alpha in the highest, so the drawing colour 0x0000FF reads back as
// 0xFF0000FF.
const uint32_t BLACK = 0xFF000000, RED = 0xFF0000FF;

class DisplayBuiltinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        // Has to follow the start of graphics, since it takes its size from that screen.
        GR_Window_Reset();  // the program-load window over the context's screen
        GR_Clear(BLACK, 0, 1, 1.0f);
    }
    void TearDown() override
    {
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }
};

TEST_F(DisplayBuiltinTest, FixedDisplayAnswers)
{
    EXPECT_EQ(BuiltinReals(F_DisplayGetColourDepth, {}), 32.0);
    EXPECT_EQ(BuiltinReals(F_DisplayGetFrequency, {}), 60.0);
    // The setters report success, but the depth and frequency read below are still 32 and 60.
    EXPECT_EQ(BuiltinReals(F_DisplaySetColourDepth, {16}), 1.0);
    EXPECT_EQ(BuiltinReals(F_DisplaySetFrequency, {30}), 1.0);
    EXPECT_EQ(BuiltinReals(F_DisplayGetColourDepth, {}), 32.0);
    EXPECT_EQ(BuiltinReals(F_DisplayGetFrequency, {}), 60.0);
    EXPECT_EQ(BuiltinReals(F_DisplayGetWidth, {}), (double)SIZE);
    EXPECT_EQ(BuiltinReals(F_DisplayTestAll, {1, 1, 1, 1}), 1.0);
    EXPECT_EQ(BuiltinReals(F_WindowGetFullscreen, {}), 1.0);
    EXPECT_EQ(BuiltinReals(F_WindowGetVisible, {}), 1.0);
}

// display_reset waits for the next frame; the setters reset at once.
TEST_F(DisplayBuiltinTest, DisplaySettersResetTheDeviceInsideTheCall)
{
    int kept = Surface_Create(8, 8, -1);
    EXPECT_EQ(BuiltinReals(F_DisplayReset, {4, 1}), 0.0);
    EXPECT_EQ(Run_DisplayResetCountdown, 1);
    // Nothing is freed by the call itself; it just starts the countdown.
    EXPECT_TRUE(Surface_Exists(kept));

    const BuiltinFunctionProc setters[] = {F_DisplaySetSize, F_DisplaySetAll, F_DisplaySetColourDepth,
                                           F_DisplaySetFrequency};
    for (BuiltinFunctionProc setter : setters) {
        // Made anew for each setter, because the one before has freed its surface.
        int id = Surface_Create(8, 8, -1);
        EXPECT_EQ(BuiltinReals(setter, {320, 240, 60, 32}), 1.0);
        EXPECT_FALSE(Surface_Exists(id));
    }
}

// Surfaces that drawing is in, nested, are freed after the target stack is
// unwound: nothing is left on it, and drawing is back on the screen.
TEST_F(DisplayBuiltinTest, ResetUnwindsNestedTargetsBeforeFreeingThem)
{
    // Three of the four become nested targets and the first is also the application surface. The
    // fourth is not drawn to, yet it must be freed as well.
    int ids[4];
    for (int& id : ids) id = Surface_Create(8, 8, -1);
    g_GfxSurfaces.appSurfaceId = ids[0];
    for (int i = 0; i < 3; i++) ASSERT_TRUE(Surface_SetTarget(0, ids[i]));
    ASSERT_EQ(Surface_StackDepth(), 3);
    // The size equals the current one, and the reset still happens.
    EXPECT_EQ(BuiltinReals(F_DisplaySetSize, {SIZE, SIZE}), 1.0);
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(g_GfxSurfaces.targets[0], -1);
    EXPECT_EQ(g_GfxSurfaces.appSurfaceId, SURFACE_APP_NONE);
    for (int id : ids) EXPECT_FALSE(Surface_Exists(id));
    EXPECT_FALSE(Surface_ResetTarget());
    GR_SetColour(0x0000FF);
    GR_Draw_Rectangle(false, 0, 0, 10, 10);
    // Drawing is collected in a batch, so it must be flushed before the pixel is read.
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(5, 5), RED);
}

TEST_F(DisplayBuiltinTest, SwitchesAndWindowValues)
{
    struct Case {
        // Levels are limited to 0 through 1: 2 becomes 1 and -1 becomes 0, while 0.25 passes
        // unchanged.
        double level, expected;
    } levels[] = {{2, 1}, {-1, 0}, {0.25, 0.25}};
    for (const Case& c : levels) {
        BuiltinReals(F_DrawSetSwfAALevel, {c.level});
        EXPECT_EQ(BuiltinReals(F_DrawGetSwfAALevel, {}), c.expected);
    }
    BuiltinReals(F_DrawEnableSwfAA, {1});
    EXPECT_EQ(g_GfxDisplay.vectorAntialias, 1);
    BuiltinReals(F_DrawEnableDrawEvent, {0});
    EXPECT_EQ(Run_AutomaticDrawing, 0);
    BuiltinReals(F_DrawEnableDrawEvent, {1});
    EXPECT_EQ(Run_AutomaticDrawing, 1);

    BuiltinReals(F_WindowSetCursor, {5});
    // The cursor reads 0 after 5 was set, whereas the colour and the caption below are returned as
    // given.
    EXPECT_EQ(BuiltinReals(F_WindowGetCursor, {}), 0.0);
    BuiltinReals(F_WindowSetColour, {255});
    EXPECT_EQ(BuiltinReals(F_WindowGetColour, {}), 255.0);
    BuiltinCall caption(F_WindowSetCaption, {Str("My game")});
    BuiltinCall read(F_WindowGetCaption, {});
    EXPECT_EQ(read.Text(), "My game");

    BuiltinCall rects(F_WindowGetVisibleRects, {Real(0), Real(0), Real(100), Real(100)});
    ASSERT_EQ(rects.Kind(), (uint32_t)KIND_ARRAY);
    // The result is an array even when there are no rectangles to list; its first row is then
    // empty.
    EXPECT_TRUE(FirstRowReals(rects.result).empty());
}

}  // namespace
