// The frame pacer on the offscreen screen: pacing through a fake clock, the
// start-up states before the runner, and the splash.
#include "host/FramePacer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "GLTestContext.h"
#include "core/LoadSave.h"
#include "gamebuild/GameFile.h"
#include "gfx/Graphics_Window.h"
#include "host/PlatformPaths.h"
#include "host/Runner_Reset.h"
#include "host/Screen.h"
#include "host/Splash.h"
#include "host/StartupStates.h"

namespace {

double g_clock;  // seconds
int g_reads, g_sleeps;
double FakeSeconds()
{
    g_reads++;
    return g_clock;
}
void FakeSleep(int64_t microseconds)
{
    g_sleeps++;
    g_clock += (double)microseconds * 1e-6;
}

struct FramePacerTest : ::testing::Test {
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_Context(64, 64));
        Display_Width = 32;
        Display_Height = 16;
        ASSERT_TRUE(Screen_Init(nullptr));
        g_clock = 100.0;
        g_reads = g_sleeps = 0;
        FramePacer_SetClock(FakeSeconds, FakeSleep);
    }
    void TearDown() override { Runner_ResetAll(); }
};

TEST_F(FramePacerTest, TheScreenTakesTheDisplaySizeAndTheRateStartsAtSixty)
{
    EXPECT_EQ(GR_Display_GetWidth(), 32);
    EXPECT_EQ(GR_Display_GetHeight(), 16);
    EXPECT_EQ(GR_DefaultFramebuffer, HeadlessGL_ScreenFramebuffer());
    EXPECT_EQ(Screen_Framebuffer(), HeadlessGL_ScreenFramebuffer());
    EXPECT_EQ(Renderer_FrameRate, 60);
    ASSERT_TRUE(Screen_SetSize(20, 10));
    EXPECT_EQ(Display_Width, 20);
    EXPECT_EQ(GR_Window().windowHeight, 10);
}

// Frames start 1/rate s apart, sleeping the rest of the time, never earlier
// and with a few clock readings each (no spinning); lateness is not made up.
TEST_F(FramePacerTest, FramesArePacedByTheRateBySleeping)
{
    StartupState = 9;
    struct Case {
        int64_t rate;
        double interval;
    };
    const Case cases[] = {{30, 1.0 / 30}, {60, 1.0 / 60}, {0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Renderer_FirstFrame = true;
        FramePacer_Render();
        double previous = Renderer_LastFrameTime;
        for (int frame = 0; frame < 4; frame++) {
            Renderer_FrameRate = c.rate;
            g_reads = g_sleeps = 0;
            g_clock += 0.004;  // the frame's own work
            EXPECT_EQ(FramePacer_Render(), c.rate);
            EXPECT_GE(Renderer_LastFrameTime - previous, c.interval - 1e-9);
            EXPECT_LT(Renderer_LastFrameTime - previous, c.interval + 1e-5);
            EXPECT_GE(g_sleeps, 1);
            EXPECT_LE(g_reads, 3);
            previous = Renderer_LastFrameTime;
        }
    }
    // A late frame starts at once and the next is due 1/rate after it.
    Renderer_FrameRate = 30;
    g_clock += 0.5;
    g_sleeps = 0;
    FramePacer_Render();
    EXPECT_EQ(g_sleeps, 0);
    EXPECT_DOUBLE_EQ(Renderer_LastFrameTime, g_clock);
}

TEST_F(FramePacerTest, TheFirstStateClearsToTransparentBlackAndKeepsTheWriteMask)
{
    SetCurrentFramebuffer(GR_DefaultFramebuffer);
    GL.ClearColor(1, 0, 0, 1);
    GL.Clear(GL_COLOR_BUFFER_BIT);
    GL.ColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    FramePacer_Render();
    EXPECT_EQ(StartupState, 2);
    EXPECT_EQ(GLTest_ScreenPixel(5, 5), 0x00000000u);
    GLboolean mask[4];
    GL.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
    GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// The splash from the bundle fills the screen (nearest to its flat halves)
// in the second state, which then goes on to start the runner.
TEST_F(FramePacerTest, TheSecondStateShowsTheSplashFromTheBundle)
{
    char pattern[] = "/tmp/lcsplashXXXXXX";
    std::string folder = mkdtemp(pattern);
    // Left half red, right half blue: probes inside the halves are exact.
    std::vector<uint32_t> pixels(8 * 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) pixels[y * 8 + x] = x < 4 ? 0xFF0000FFu : 0xFFFF0000u;
    ASSERT_TRUE(gamebuild::WriteFile(folder + "/splash.png", gamebuild::PngImage(8, 4, 0, pixels)));
    Platform_SetBundleDirectory(folder.c_str());
    LoadSave_ResetRoots();
    StartupState = 2;
    FramePacer_Render();
    EXPECT_EQ(StartupState, 8);
    EXPECT_TRUE(Splash_IsLoaded());
    EXPECT_EQ(GLTest_ScreenPixel(2, 8), 0xFF0000FFu);
    EXPECT_EQ(GLTest_ScreenPixel(29, 8), 0xFFFF0000u);
    Splash_Free();
    EXPECT_FALSE(Splash_IsLoaded());
    // Without a file nothing is loaded and the start goes on.
    std::filesystem::remove(folder + "/splash.png");
    StartupState = 2;
    FramePacer_Render();
    EXPECT_EQ(StartupState, 8);
    EXPECT_FALSE(Splash_IsLoaded());
    Platform_SetBundleDirectory(nullptr);
    LoadSave_ResetRoots();
    std::filesystem::remove_all(folder);
}

}  // namespace
