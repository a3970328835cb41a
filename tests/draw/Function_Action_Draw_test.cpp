/*
 * Runs the drawing actions and checks what they leave behind. Sprite, life image and background
 * tests read the quads still queued in the vertex batch, while shape and text tests read pixels
 * back from the screen. The actions take much of their input from globals such as
 * Argument_Relative, Run_Lives, Run_Health and Run_Score, so each test sets the ones it needs
 * before the call. Tests that turn Argument_Relative on put it back to 0 before calls that need
 * absolute places.
 */
#include "draw/Function_Action_Draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/TempRoots.h"
#include "data/Background.h"
#include "data/GameOptions.h"
#include "data/Sprite.h"
#include "draw/SpriteWorld.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Text.h"
#include "gfx/Graphics_Window.h"
#include "gfx/QuadTestSupport.h"
#include "gfx/TextTestSupport.h"
#include "GLTestContext.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"
#include "world/MotionTestSupport.h"
#include "world/Run_Globals.h"

using motiontest::ActionTest;
using motiontest::CallReal;
using namespace quadtest;

namespace {

// The cases rely on the base's sprite being 32 wide with two frames, and its background being 40 x
// 20. Changing either there changes the expected numbers here.
class DrawActionTest : public drawtest::SpriteWorld {};

TEST_F(DrawActionTest, LifeImagesDrawOneFramePerLife)
{
    CInstance* self = Add(1, 100, 50);
    // Copies step by the sprite's width: 10, 42, 74. The relative case adds the instance's place
    // to the arguments, 100 + 10 and 50 + 20, giving (110, 70).
    struct Case {
        int lives;
        bool relative;
        std::vector<float> xs;
        float y;
    } cases[] = {
        {3, false, {10, 42, 74}, 20},
        {1, true, {110}, 70},
        {0, false, {}, 0},
        {-1, false, {}, 0},
    };
    for (const Case& c : cases) {
        VertexBatch_Reset();
        Run_Lives = c.lives;
        Argument_Relative = c.relative ? 1 : 0;
        CallReal(F_ActionDrawLifeImages, self, {10, 20, (double)sprite_});
        std::vector<Drawn> drawn = Quads();
        // Has to stop the test on a mismatch, because the loop below indexes xs by the number of
        // quads drawn.
        ASSERT_EQ(drawn.size(), c.xs.size()) << c.lives;
        for (size_t i = 0; i < drawn.size(); i++) {
            EXPECT_EQ(drawn[i].frame, 0);
            EXPECT_EQ(drawn[i].x, c.xs[i]) << c.lives;
            EXPECT_EQ(drawn[i].y, c.y) << c.lives;
            EXPECT_EQ(drawn[i].colour, 0xFFFFFFFFu);
        }
    }
    Argument_Relative = 0;
    VertexBatch_Reset();
    Run_Lives = 3;
    CallReal(F_ActionDrawLifeImages, self, {10, 20, 9});  // no such sprite: nothing, no error
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_STREQ(LastError(), "");
}

TEST_F(DrawActionTest, SpritesAndBackgroundsDrawAtTheirPlaces)
{
    CInstance* self = Add(1, 100, 50);
    // 1.75 tells truncation from rounding: truncated it is frame 1, rounded it would be 2, which
    // wraps to frame 0.
    self->imageIndex = 1.75f;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, 0});
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, -1});  // self's frame, truncated
    Argument_Relative = 1;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, 2});  // wraps to frame 0
    Argument_Relative = 0;
    std::vector<Drawn> drawn = Quads();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].frame, 0);
    EXPECT_EQ(drawn[1].frame, 1);
    EXPECT_EQ(drawn[2].frame, 0);
    EXPECT_EQ(drawn[2].x, 105.0f);
    EXPECT_EQ(drawn[2].y, 56.0f);
    // An image index past any integer draws the first frame.
    VertexBatch_Reset();
    // 1e20 does not fit even a 64-bit integer, and converting such a float directly is undefined
    // in C++, so the range has to be handled before the conversion.
    self->imageIndex = 1e20f;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, -1});
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].frame, 0);

    VertexBatch_Reset();
    CallReal(F_ActionDrawBackground, self, {(double)background_, 7, 8, 0});
    ASSERT_EQ(QueuedCount(), 6);
    EXPECT_EQ(Quads()[0].x, 7.0f);
    EXPECT_EQ(Quads()[0].y, 8.0f);
    // Tiled both ways over the view 0..640 x 0..480 from (107, 58): pitch
    // 40 x 20, so the first tile's bottom-left is at (107 mod 40 - 40, 58
    // mod 20 - 20 + 20).
    const int32_t bounds[4] = {0, 0, 640, 480};
    // The number of tiles follows from the view, so the bounds must be in place before the tiled
    // call.
    memcpy(GR_Device().viewBounds, bounds, sizeof bounds);
    VertexBatch_Reset();
    Argument_Relative = 1;
    CallReal(F_ActionDrawBackground, self, {(double)background_, 7, 8, 1});
    Argument_Relative = 0;
    // Works out to 18 columns (18.975 truncated) and 26 rows (26.95 truncated), so 468 tiles of
    // six vertices each.
    int columns = (int)((39.0f + 640) / 40 + 2), rows = (int)((19.0f + 480) / 20 + 2);
    ASSERT_EQ(QueuedCount(), columns * rows * 6);
    // The raw vertex is read here, and the first one queued is the bottom-left corner: 107 mod 40
    // is 27, less 40 is -13.
    EXPECT_EQ(Queued()[0].x, -13.0f);
    EXPECT_EQ(Queued()[0].y, 18.0f);

    VertexBatch_Reset();
    // Unlike the life images, which skip a missing sprite silently, these two actions report an
    // error. Each message is read before the next call replaces it.
    CallReal(F_ActionDrawSprite, self, {9, 0, 0, 0});
    EXPECT_STREQ(LastError(), "Trying to draw a non-existing sprite.");
    CallReal(F_ActionDrawBackground, self, {9, 0, 0, 0});
    EXPECT_STREQ(LastError(), "Trying to draw a non-existing background.");
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(DrawActionTest, LifeImagesStopAtWhatFitsTheRoom)
{
    CInstance* self = Add(1, 0, 0);
    Run_Lives = 1000000;
    CallReal(F_ActionDrawLifeImages, self, {0, 0, (double)sprite_});
    // 640 / 32 gives 20 copies, however many lives there are.
    EXPECT_EQ(QueuedCount(), 640 / 32 * 6);
    VertexBatch_Reset();
    // Copies start at 0, 32, 64 and 96; the next would start at 128, outside the room.
    room_->width = 100;  // a copy that starts inside counts
    CallReal(F_ActionDrawLifeImages, self, {0, 0, (double)sprite_});
    EXPECT_EQ(QueuedCount(), 4 * 6);

    // Left of the room: the copies from the first that reaches x 0 to the
    // last that starts inside are drawn.
    struct Case {
        int lives;
        float x;
        // Equal values mean that no copy is expected, so a row of this table cannot describe
        // exactly one copy. From -300 the tenth copy is at -300 + 9 * 32 = -12 and still reaches
        // into the room; from -320 the tenth ends exactly at 0 and is left out.
        float firstX, lastX;
    } cases[] = {
        {1000000, -320, 0, 96},
        {1000000, -300, -12, 84},
        {12, -320, 0, 32},
        {3, -40, -8, 24},
        {3, -200, 0, 0},  // none reaches the room
    };
    for (const Case& c : cases) {
        VertexBatch_Reset();
        Run_Lives = c.lives;
        CallReal(F_ActionDrawLifeImages, self, {c.x, 0, (double)sprite_});
        std::vector<Drawn> drawn = Quads();
        if (c.firstX == c.lastX) {
            EXPECT_TRUE(drawn.empty()) << c.x;
            continue;
        }
        ASSERT_FALSE(drawn.empty()) << c.x;
        EXPECT_EQ(drawn.front().x, c.firstX) << c.lives << " " << c.x;
        EXPECT_EQ(drawn.back().x, c.lastX) << c.lives << " " << c.x;
        EXPECT_EQ(drawn.size(), (size_t)((c.lastX - c.firstX) / 32 + 1));
    }
}

// The shape actions on the screen: relative corners, the health display's
// colour tables, the draw colour and the snapshot.
class ShapeActionTest : public ActionTest {
protected:
    // Window, render size and room are all 64 x 64, so the coordinates given to an action are also
    // the pixels read back. The screen starts opaque black.
    void SetUp() override
    {
        ActionTest::SetUp();
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(64, 64));
        GR_Window().renderWidth = GR_Window().renderHeight = 64;
        GR_Clear(0xFF000000, 0, 1, 1.0f);
        room_->width = room_->height = 64;
    }
    void TearDown() override
    {
        ActionTest::TearDown();
        HeadlessGL_BindScreen();
    }
    // Shapes wait in the batch until it is flushed, so reading without the flush would miss the
    // latest ones. The result has alpha in the top byte, then blue, green and red, so 0xFF0000FF
    // is opaque red.
    static uint32_t Pixel(int x, int y)
    {
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }
};

TEST_F(ShapeActionTest, HealthBarsTakeTheirColoursFromTheTables)
{
    CInstance* self = Add(1, 0, 0);
    struct Case {
        double health, back, bar;
        uint32_t left, right;
    } cases[] = {
        {100, 0, 0, 0xFF00FF00, 0xFF00FF00},  // full health: lime
        {0, 11, 0, 0xFF0000FF, 0xFF0000FF},   // no health: the red back shows
        {50, 11, 5, 0xFFFFFFFF, 0xFF0000FF},  // white bar half way over red
        {50, 0, 18, 0xFF000000, 0xFF000000},  // a bar index outside the table: black
    };
    for (const Case& c : cases) {
        // Each case starts from black, or the previous case's bar could be read where this one
        // paints nothing.
        GR_Clear(0xFF000000, 0, 1, 1.0f);
        Run_Health = c.health;
        // At half health the bar ends near x 31, so the pixel at 10 lies in the bar and the one at
        // 55 in the back.
        CallReal(F_ActionDrawHealth, self, {0, 0, 63, 20, c.back, c.bar});
        EXPECT_EQ(Pixel(10, 10), c.left) << c.bar;
        EXPECT_EQ(Pixel(55, 10), c.right) << c.bar;
    }
}

TEST_F(ShapeActionTest, ShapesTakeBothCornersRelative)
{
    CInstance* self = Add(1, 30, 30);
    GR_SetColour(0x0000FF);
    Argument_Relative = 1;
    // Lands on 30..40 both ways. Were the offset ignored, the rectangle would cover (5, 5)
    // instead; were only the first corner moved, it would miss (35, 35).
    CallReal(F_ActionDrawRectangle, self, {0, 0, 10, 10, 0});
    EXPECT_EQ(Pixel(35, 35), 0xFF0000FFu);
    EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
    // Relative to (30, 30) this runs from (0, 2) to (30, 2).
    CallReal(F_ActionDrawLine, self, {-30, -28, 0, -28});
    EXPECT_EQ(Pixel(10, 2), 0xFF0000FFu);
    Argument_Relative = 0;
    // Gradients: colour1 left or top, colour2 right or bottom.
    GR_Clear(0xFF000000, 0, 1, 1.0f);
    CallReal(F_ActionDrawGradientHor, self, {0, 0, 63, 20, 0x0000FF, 0xFF0000});
    CallReal(F_ActionDrawGradientVert, self, {0, 30, 63, 63, 0x00FF00, 0xFF0000});
    // Sampled one pixel inside each edge, where the blend has already moved a little, by about 4
    // of 255 per pixel across and 8 down. The checks therefore ask for more than 240 and not for
    // 255.
    uint32_t left = Pixel(1, 10), right = Pixel(62, 10), top = Pixel(30, 31), bottom = Pixel(30, 62);
    EXPECT_GT(left & 0xFF, 240u);
    EXPECT_GT(right >> 16 & 0xFF, 240u);
    EXPECT_GT(top >> 8 & 0xFF, 240u);
    EXPECT_GT(bottom >> 16 & 0xFF, 240u);
    // The ellipse covers the pixels the gradients painted, so they are cleared first.
    GR_Clear(0xFF000000, 0, 1, 1.0f);
    CallReal(F_ActionDrawEllipseGradient, self, {0, 0, 63, 63, 0xFFFFFF, 0x000000});
    EXPECT_GT(Pixel(32, 32) & 0xFF, 240u);  // the centre colour
}

TEST_F(ShapeActionTest, ColourCursorAndSnapshot)
{
    CInstance* self = Add(1, 0, 0);
    // 0.5 becomes the alpha byte 0x7F, since 127.5 is truncated. The action replaces only the
    // three colour bytes below it.
    GR_SetAlpha(0.5f);
    CallReal(F_ActionColour, self, {0x0000FF});
    EXPECT_EQ(GR_GetColour(), 0x7F0000FFu);  // the alpha is kept
    CallReal(F_ActionSetCursor, self, {3, 0});
    EXPECT_EQ(Run_CursorSprite, 3);
    EXPECT_FALSE(Option_IsSet(OPTION_SHOW_CURSOR));
    CallReal(F_ActionSetCursor, self, {4, 1});
    EXPECT_EQ(Run_CursorSprite, 4);
    EXPECT_TRUE(Option_IsSet(OPTION_SHOW_CURSOR));

    TempRoots roots;
    // CallReal passes only numbers, so the file name is built by hand, and each string is released
    // before the vector is filled again or dropped.
    std::vector<RValue> args = {Str("")};
    RValue result = Real(0);
    F_ActionSnapshot(&result, self, nullptr, 1, args.data());
    EXPECT_STREQ(LastError(), "Trying to save screen to empty image file name.");
    RValue_Release(&args[0]);
    args = {Str("snap.png")};
    F_ActionSnapshot(&result, self, nullptr, 1, args.data());
    RValue_Release(&args[0]);
    EXPECT_TRUE(roots.Has("save/snap.png"));
}

// The text actions with the fixture font: 'A' red, 'B' green, '#' blue,
// and a yellow box for characters the font lacks (the digits).
class TextActionTest : public texttest::TextTest {
protected:
    // Takes over the arguments: string values made by the caller are released here after the call
    // and must not be used again. No instance is passed, so the places are absolute.
    static void Call(BuiltinFunctionProc function, std::vector<RValue> args)
    {
        RValue result = Real(0);
        function(&result, nullptr, nullptr, (int)args.size(), args.data());
        for (RValue& arg : args) RValue_Release(&arg);
    }
};

TEST_F(TextActionTest, TextsScoresAndLivesAreDrawnWithTheCurrentFont)
{
    Call(F_ActionDrawText, {Str("A#B"), Real(2), Real(2)});  // '#' breaks the line
    // Row takes y, x and a length. The text starts at y 2 and lines are 8 apart, so rows 4 and 12
    // cut through the first and second line.
    EXPECT_EQ(Row(4, 2, 6), "RRRR..");
    EXPECT_EQ(Row(12, 2, 6), "GGGGGG");
    Clear();
    Call(F_ActionDrawVariable, {Real(7), Real(2), Real(2)});
    EXPECT_EQ(Row(4, 2, 4), "YYY.");
    Clear();
    Run_Score = 12;
    Call(F_ActionDrawScore, {Real(2), Real(2), Str("AB")});
    // 'A' is 4 wide, 'B' 6 and each digit's box 3, so "AB12" fills 4 + 6 + 6 = 16 pixels and the
    // 17th stays empty.
    EXPECT_EQ(Row(4, 2, 17), "RRRRGGGGGGYYYYYY.");
    Clear();
    Run_Lives = 3;
    Call(F_ActionDrawLife, {Real(2), Real(2), Str("B")});
    EXPECT_EQ(Row(4, 2, 10), "GGGGGGYYY.");
    Clear();
    // A number caption is its text; '#' in a caption breaks the line.
    Call(F_ActionDrawLife, {Real(2), Real(2), Real(7)});
    EXPECT_EQ(Row(4, 2, 7), "YYYYYY.");
    Clear();
    Call(F_ActionDrawScore, {Real(2), Real(2), Str("A#")});
    EXPECT_EQ(Row(4, 2, 6), "RRRR..");
    EXPECT_EQ(Row(12, 2, 8), "YYYYYY..");
    Clear();
    // Right-aligned: the text ends at x.
    Call(F_ActionFont, {Real(0), Real(2)});
    // 'A' covers x 16 to 19, ending just before 20.
    Call(F_ActionDrawText, {Str("A"), Real(20), Real(2)});
    EXPECT_EQ(Row(4, 14, 8), "..RRRR..");
    EXPECT_EQ(GR_Text_GetHAlign(), 2);
    // An alignment outside the known ones falls back to 0, which also makes the transformed text
    // below start at its x again.
    Call(F_ActionFont, {Real(0), Real(5)});
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
    Clear();
    // The horizontal scale of 2 widens 'A' from 4 to 8 pixels.
    Call(F_ActionDrawTextTransformed, {Str("A"), Real(2), Real(2), Real(2), Real(1), Real(0)});
    EXPECT_EQ(Row(4, 2, 10), "RRRRRRRR..");
}

}  // namespace
