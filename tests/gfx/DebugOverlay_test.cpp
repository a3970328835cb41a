#include "gfx/DebugOverlay.h"

#include <gtest/gtest.h>

#include <string>

#include "GLTestContext.h"
#include "core/Timing.h"
#include "gfx/Graphics_Window.h"
#include "gpu/DebugTiming.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "world/InputState.h"
#include "world/Run.h"

namespace {

const int SIZE = 64;
const uint32_t BLACK = 0xFF000000u;

class DebugOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        g_GfxWindow.renderWidth = g_GfxWindow.renderHeight = SIZE;
        DebugOverlay_Init();
        GR_Clear(BLACK, 0, 1, 1.0f);
    }

    void TearDown() override
    {
        VertexBatch_Flush();
        Runner_ResetAll();
    }

    // One frame whose "Total" marker lasts at least the given time.
    static void Frame(int64_t microseconds)
    {
        DebugTiming_FrameBegin();
        Timing_Sleep(microseconds);
        DebugOverlay_Draw();
        VertexBatch_Flush();
    }

    static int LitPixels(int x0, int y0, int x1, int y1)
    {
        int lit = 0;
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) lit += GLTest_ScreenPixel(x, y) != BLACK;
        }
        return lit;
    }

    uint32_t kept_ = 0;
    int32_t width_ = 0, height_ = 0;
};

TEST_F(DebugOverlayTest, BarsAndTheFrameRateDrawWhenOnAndNothingWhenOff)
{
    DebugOptions = 0;
    Frame(20000);
    EXPECT_EQ(LitPixels(0, 0, SIZE, SIZE), 0);
    // The frame rate is measured all the same: at most 50 frames a second.
    EXPECT_GT(DebugOverlay_FpsReal(), 0.0f);
    EXPECT_LE(DebugOverlay_FpsReal(), 50.0f);

    DebugOptions = DEBUG_OVERLAY_BARS;
    Frame(20000);
    // "Total" from x 0 over at least 20000 / 66666 of the width, y 10 to 20,
    // below the frame-rate text.
    for (int x : {2, 10, 18}) EXPECT_EQ(GLTest_ScreenPixel(x, 17), 0xFF000080u) << x;
    EXPECT_EQ(GLTest_ScreenPixel(2, 21), BLACK);
    EXPECT_GT(LitPixels(0, 0, 40, 9), 10);
    EXPECT_EQ(LitPixels(0, 22, SIZE, SIZE), 0);
}

TEST_F(DebugOverlayTest, MarkersNestAndTheOverflowClosesNothingRecorded)
{
    DebugOptions = DEBUG_OVERLAY_BARS;
    DebugTiming_FrameBegin();
    for (int i = 0; i < 1100; i++) DebugTiming_Begin(0xFF00FF00u, "Deep");
    for (int i = 0; i < 1100; i++) DebugTiming_End();
    Timing_Sleep(20000);
    DebugOverlay_Draw();
    VertexBatch_Flush();
    // The table's markers all ended before the sleep; "Total" spans it.
    EXPECT_EQ(GLTest_ScreenPixel(18, 17), 0xFF000080u);
}

TEST_F(DebugOverlayTest, TextAdvancesByGlyphWidthsAndTabStops)
{
    struct Case {
        const char* text;
        int max;
        float x;
        int advance;
    } cases[] = {
        {"AB", 10, 0, 12},     {" ", 10, 0, 4},      {"\t", 10, 10, 54}, {"\t", 10, 64, 0},
        {"\tA", 10, 10, 60},   {"\x01" "A", 10, 0, 6}, {"ABC", 2, 0, 12},  {"AB", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x));
        EXPECT_EQ(DebugOverlay_DrawText(0xFFFFFFFFu, c.text, c.max, c.x, 0, 1, 1), c.advance);
        VertexBatch_Reset();
    }
    EXPECT_EQ(DebugOverlay_TextWidth("AB C", 10), 22);
    EXPECT_EQ(DebugOverlay_TextWidth("AB C", 0), 0);
    EXPECT_EQ(DebugOverlay_LineHeight(), 15);
}

TEST_F(DebugOverlayTest, TouchSequencesAreSettingsWithBuiltInDefaults)
{
    // Render area 64 x 64: a cell is 6.4 pixels.
    ASSERT_TRUE(DebugOverlay_SetSequence(DEBUG_SEQUENCE_OPEN, "0:0, 9:9:1,5:5"));
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 1, 1));
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 60, 52));  // cell (9, 8): within 1
    // Outside the grid: neither advances nor resets.
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 30, 70));
    EXPECT_TRUE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 33, 33));
    // A wrong touch starts over.
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 1, 1));
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 33, 33));
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 60, 60));
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 1, 1));
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 60, 60));
    EXPECT_TRUE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 33, 33));

    // Texts that are not sequences keep the one there.
    std::string tooLong;
    for (int i = 0; i < 33; i++) tooLong += "1:1,";
    tooLong += "1:1";
    for (const char* bad : {"", "10:0", "a", "1", "1:2,", "1:-1", "1:2:3:4", "1;2", tooLong.c_str()}) {
        EXPECT_FALSE(DebugOverlay_SetSequence(DEBUG_SEQUENCE_OPEN, bad)) << bad;
    }
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 1, 1));
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 60, 60));
    EXPECT_TRUE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 33, 33));

    // Null restores the built-in sequence, which three touches do not complete.
    ASSERT_TRUE(DebugOverlay_SetSequence(DEBUG_SEQUENCE_OPEN, nullptr));
    int completed = 0;
    for (int i = 0; i < 3; i++) {
        completed += DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 1, 1);
        completed += DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 60, 60);
        completed += DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, 33, 33);
    }
    EXPECT_EQ(completed, 0);
}

// A left click at window position (x, y), released in this step.
void Click(int x, int y)
{
    IO_MouseX = x;
    IO_MouseY = y;
    IO_RawButtons[0] = 1;
    IO_Update();
    IO_RawButtons[0] = 0;
    IO_Update();
    DebugOverlay_HandleTouch();
}

TEST_F(DebugOverlayTest, TouchesOpenTheMenuEnableItsSwitchesAndCloseIt)
{
    // A room of 128 x 128 on the 64 x 64 display: touches count double.
    CRoom room;
    room.width = room.height = 128;
    CRoom* kept = Current_Room;
    Current_Room = &room;
    IO_Reset();
    IO_DoubleClickEnabled = 0;  // quick clicks stay left clicks
    ASSERT_TRUE(DebugOverlay_SetSequence(DEBUG_SEQUENCE_OPEN, "0:0,5:5"));
    ASSERT_TRUE(DebugOverlay_SetSequence(DEBUG_SEQUENCE_ENABLE, "9:9"));
    DebugOptions = 0;
    Click(1, 1);
    EXPECT_EQ(DebugOptions, 0u);
    Click(14, 14);  // (28, 28): cell (4, 4) misses (5, 5) and starts over
    Click(1, 1);
    Click(18, 18);  // (36, 36): cell (5, 5)
    EXPECT_EQ(DebugOptions, DEBUG_OVERLAY_MENU);
    Click(30, 30);  // (60, 60): cell (9, 9) of the 64-pixel render area
    EXPECT_EQ(DebugOptions, DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_SWITCHES);
    Click(10, 8);   // (20, 16): the FPS switch
    EXPECT_EQ(DebugOptions, DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_SWITCHES | DEBUG_OVERLAY_BARS);
    Click(10, 18);  // (20, 36): the AUDIO switch
    EXPECT_EQ(DebugOptions & DEBUG_OVERLAY_AUDIO_SOURCES, DEBUG_OVERLAY_AUDIO_SOURCES);
    // CLOSE: both menu bits go, the switches' settings stay.
    Click(20, 43);  // (40, 86)
    EXPECT_EQ(DebugOptions, DEBUG_OVERLAY_BARS | DEBUG_OVERLAY_AUDIO_SOURCES);
    // Opening again needs the sequence again.
    Click(30, 30);
    EXPECT_EQ(DebugOptions & DEBUG_OVERLAY_MENU, 0u);
    IO_Reset();
    Current_Room = kept;
}

}  // namespace
