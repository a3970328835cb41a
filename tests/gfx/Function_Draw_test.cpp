/*
 * Runs the drawing builtins against a 64 by 64 GL screen and checks the colours that land in
 * single pixels. Shapes wait in the vertex batch until Pixel flushes it and reads the screen back,
 * so a read that skipped the flush could miss them. The tests of colour arithmetic and draw state
 * need no screen; the others share a fixture that resets the runner and clears to opaque black
 * first. The screenshot test decodes the files it saved, so it checks their pixels as well as the
 * return values.
 */
#include "gfx/Function_Draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"
#include "data/Path.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Window.h"
#include "GLTestContext.h"
#include "host/Runner_Reset.h"
#include "image/PNG.h"
#include "room/Room.h"

namespace {

const int SIZE = 64;
// Screen pixels hold red in the lowest byte and alpha in the highest, so pure blue reads as
// 0xFFFF0000. Script colours use the same order without the alpha: 0xFF0000 is blue.
const uint32_t BLACK = 0xFF000000, RED = 0xFF0000FF, WHITE = 0xFFFFFFFF;

double Call(BuiltinFunctionProc function, std::initializer_list<RValue> args)
{
    BuiltinCall call(function, args);
    return call.Real();
}

// ---- Colour arithmetic and draw state (no drawing) ----

TEST(DrawColourBuiltins, ColourArithmetic)
{
    // Channels are shifted into place without being masked: 256 as red equals green 1, and 32768
    // as blue lands on bit 31, which a signed 32-bit result reads as -2147483648. Hue runs over a
    // byte, so pure green sits a third of the way round at 85. Half way between black and white is
    // 127.5 per channel, which comes out as 128.
    struct Case {
        BuiltinFunctionProc function;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {F_MakeColourRGB, {255, 255, 255}, 16777215},
        {F_MakeColourRGB, {256, 0, 0}, 256},  // red carries into green
        {F_MakeColourRGB, {0, 0, 255}, 16711680},
        {F_MakeColourRGB, {0, 0, 256}, 16777216},
        {F_MakeColourRGB, {0, 0, 32768}, -2147483648.0},  // signed
        {F_ColourGetRed, {16777215}, 255},
        {F_ColourGetGreen, {16777215}, 255},
        {F_ColourGetBlue, {0x123456}, 0x12},
        {F_ColourGetRed, {-1}, -1},
        {F_ColourGetGreen, {-1}, 0},
        {F_ColourGetBlue, {-1}, 0},
        {F_MakeColourHSV, {0, 0, 255}, 16777215},
        {F_MakeColourHSV, {0, 255, 255}, 255},
        {F_MakeColourHSV, {256, 255, 255}, 255},  // the hue's low byte
        {F_ColourGetHue, {0x00FF00}, 85},
        {F_ColourGetSaturation, {0x00FF00}, 255},
        {F_ColourGetValue, {0x000080}, 128},
        {F_MergeColour, {0x0000FF, 0xFF0000, 0}, 0x0000FF},
        {F_MergeColour, {0x0000FF, 0xFF0000, 1}, 0xFF0000},
        {F_MergeColour, {0x000000, 0xFFFFFF, 0.5}, 0x808080},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuiltinReals(c.function, c.args), c.expected) << c.args[0] << " " << c.args[1];
    }
}

TEST(DrawColourBuiltins, ColourAndAlphaAreKeptApart)
{
    GR_Draw_Reset();
    // Alpha is clamped to 0..1 and kept as a whole byte: 0.5 gives 127.5, stored as 127, so it
    // reads back as about 0.498.
    Call(F_DrawSetAlpha, {Real(2)});
    EXPECT_EQ(Call(F_DrawGetAlpha, {}), 1.0);
    Call(F_DrawSetAlpha, {Real(0.5)});
    EXPECT_FLOAT_EQ(Call(F_DrawGetAlpha, {}), 127.0f / 255.0f);
    Call(F_DrawSetColour, {Real(0x123456)});
    EXPECT_EQ(Call(F_DrawGetColour, {}), 0x123456);  // never the alpha
    EXPECT_FLOAT_EQ(Call(F_DrawGetAlpha, {}), 127.0f / 255.0f);
    // Both values share one word, alpha 0x7F on top and the colour in the low 24 bits, so each
    // setter must leave the other's bits alone.
    EXPECT_EQ(GR_GetColour(), 0x7F123456u);
    Call(F_DrawSetAlpha, {Real(-1)});
    EXPECT_EQ(Call(F_DrawGetAlpha, {}), 0.0);
    GR_Draw_Reset();
}

// ---- Drawing on the screen ----

class DrawBuiltinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        g_GfxWindow.renderWidth = g_GfxWindow.renderHeight = SIZE;
        GR_Clear(BLACK, 0, 1, 1.0f);
    }
    void TearDown() override
    {
        VertexBatch_Flush();
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }

    static uint32_t Pixel(int x, int y)
    {
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }
};

TEST_F(DrawBuiltinTest, AlphaTestState)
{
    Call(F_DrawSetAlphaTest, {Real(1)});
    Call(F_DrawSetAlphaTestRefValue, {Real(40)});
    EXPECT_EQ(Call(F_DrawGetAlphaTest, {}), 1.0);
    EXPECT_EQ(Call(F_DrawGetAlphaTestRefValue, {}), 40.0);
    Call(F_DrawSetAlphaTest, {Real(0.3)});
    EXPECT_EQ(Call(F_DrawGetAlphaTest, {}), 0.0);
}

// Each shape drawn in red on black covers a pixel inside it and leaves one
// outside alone; probes sit in flat areas.
TEST_F(DrawBuiltinTest, ShapesCoverTheirAreaInTheDrawColour)
{
    // The triangle's long side is x + y = 60: 20 + 20 lies within it, 45 + 45 beyond. The line of
    // width 6 at y = 20 reaches about y = 23, so row 22 is covered and row 26 is not. An outline
    // argument of 0.3 counts as false for the rectangle, which is filled, but as true for the
    // triangle and the extended round rectangle, which leave their middle black.
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        std::vector<double> args;
        int inX, inY, outX, outY;
    } cases[] = {
        {"point", F_DrawPoint, {5, 6}, 5, 6, 6, 6},
        {"line", F_DrawLine, {2, 10, 40, 10}, 20, 10, 20, 12},
        {"line_width", F_DrawLineWidth, {2, 20, 40, 20, 6}, 20, 22, 20, 26},
        {"rectangle filled", F_DrawRectangle, {10, 10, 30, 30, 0}, 20, 20, 31, 20},
        {"rectangle 0.3 fills", F_DrawRectangle, {10, 10, 30, 30, 0.3}, 20, 20, 40, 20},
        {"rectangle outline", F_DrawRectangle, {10, 10, 30, 30, 1}, 10, 20, 20, 20},
        {"roundrect", F_DrawRoundRect, {4, 4, 50, 50, 0}, 27, 27, 4, 4},  // radius-10 corners stay clear
        {"roundrect_ext", F_DrawRoundRectExt, {4, 4, 50, 50, 2, 2, 0}, 27, 27, 1, 1},
        {"roundrect_ext outline", F_DrawRoundRectExt, {4, 4, 50, 50, 2, 2, 0.3}, 27, 4, 27, 27},
        {"triangle filled", F_DrawTriangle, {10, 10, 50, 10, 10, 50, 0}, 20, 20, 45, 45},
        {"triangle 0.3 outline", F_DrawTriangle, {10, 10, 50, 10, 10, 50, 0.3}, 30, 10, 20, 20},
        {"circle", F_DrawCircle, {32, 32, 12, 0}, 32, 32, 32, 50},
        {"circle outline", F_DrawCircle, {32, 32, 12, 1}, 32, 20, 32, 32},
        {"ellipse", F_DrawEllipse, {10, 20, 54, 44, 0}, 32, 32, 32, 10},
        {"arrow", F_DrawArrow, {4, 32, 60, 32, 10}, 30, 32, 30, 40},
    };
    for (const Case& c : cases) {
        GR_Clear(BLACK, 0, 1, 1.0f);
        GR_Draw_Reset();
        Call(F_DrawSetColour, {Real(0x0000FF)});
        BuiltinReals(c.function, c.args);
        EXPECT_EQ(Pixel(c.inX, c.inY), RED) << c.name;
        EXPECT_EQ(Pixel(c.outX, c.outY), BLACK) << c.name;
    }
}

TEST_F(DrawBuiltinTest, ColouredShapesTakeTheirOwnColours)
{
    // No draw colour is set in this test, so the expected pixel has to come from the colour
    // arguments. Shapes with several colours get the same one throughout, which keeps the probe
    // independent of how they blend.
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        std::vector<double> args;
        int x, y;
        uint32_t expected;
    } cases[] = {
        {"point", F_DrawPointColour, {5, 6, 0x00FF00}, 5, 6, 0xFF00FF00},
        {"line", F_DrawLineColour, {0, 10, 63, 10, 0x0000FF, 0x0000FF}, 30, 10, RED},
        {"line_width", F_DrawLineWidthColour, {0, 10, 63, 10, 4, 0xFF0000, 0xFF0000}, 30, 11, 0xFFFF0000},
        {"rectangle corners", F_DrawRectangleColour,
         {0, 0, 63, 63, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0}, 40, 40, RED},
        {"triangle", F_DrawTriangleColour, {0, 0, 63, 0, 0, 63, 0x00FF00, 0x00FF00, 0x00FF00, 0}, 10, 10, 0xFF00FF00},
        {"circle", F_DrawCircleColour, {32, 32, 20, 0x0000FF, 0x0000FF, 0}, 32, 40, RED},
        {"ellipse", F_DrawEllipseColour, {10, 10, 54, 54, 0x0000FF, 0x0000FF, 0}, 32, 32, RED},
        {"roundrect", F_DrawRoundRectColour, {4, 4, 60, 60, 0xFF0000, 0xFF0000, 0}, 32, 32, 0xFFFF0000},
        {"roundrect_ext", F_DrawRoundRectColourExt, {4, 4, 60, 60, 3, 3, 0x00FF00, 0x00FF00, 0}, 32, 32, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        GR_Clear(BLACK, 0, 1, 1.0f);
        BuiltinReals(c.function, c.args);
        EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.name;
    }
}

TEST_F(DrawBuiltinTest, DrawAlphaBlendsShapesOverTheTarget)
{
    Call(F_DrawSetColour, {Real(0xFFFFFF)});
    Call(F_DrawSetAlpha, {Real(0.5)});
    BuiltinReals(F_DrawRectangle, {0, 0, 20, 20, 0});
    BuiltinReals(F_DrawCircle, {40, 40, 8, 0});
    // 255 * 127/255 over black.
    for (uint32_t pixel : {Pixel(10, 10), Pixel(40, 40)}) {
        for (int shift = 0; shift < 24; shift += 8) EXPECT_NEAR((int)((pixel >> shift) & 0xFF), 127, 1);
    }
    EXPECT_EQ(Pixel(30, 5), BLACK);
}

TEST_F(DrawBuiltinTest, GradientShapesBlendFromCentreToEdge)
{
    BuiltinReals(F_DrawCircleColour, {32, 32, 20, 0xFFFFFF, 0x000000, 0});
    BuiltinReals(F_DrawEllipseColour, {0, 54, 63, 63, 0x0000FF, 0x000000, 0});
    // The circle fades from white at its centre to black at radius 20. Row 50 is 18 away, which
    // leaves about 2/20 of 255, near 25. Row 53 is 21 away and just above the ellipse, so neither
    // shape touches it.
    EXPECT_GT(Pixel(32, 32) & 0xFF, 240u);
    EXPECT_LT(Pixel(32, 50) & 0xFF, 40u);
    EXPECT_EQ(Pixel(32, 53), BLACK);
}

TEST_F(DrawBuiltinTest, HealthbarBlendsThroughTheMiddleColour)
{
    // Red at 0, green at 100: half way gives the merged middle colour.
    BuiltinReals(F_DrawHealthbar, {0, 0, 63, 20, 50, 0, 0x0000FF, 0x00FF00, 0, 0, 0});
    // An amount of 50 fills columns 0 to about 31. Red and green each come out at half, 127.5
    // rounded to 128, which is 0x80 in the two low bytes.
    EXPECT_EQ(Pixel(10, 10), 0xFF008080u);
    EXPECT_EQ(Pixel(60, 10), BLACK);  // past the amount, no back
    GR_Clear(BLACK, 0, 1, 1.0f);
    BuiltinReals(F_DrawHealthbar, {0, 0, 63, 20, 100, 0xFFFFFF, 0x0000FF, 0x00FF00, 0, 1, 0});
    EXPECT_EQ(Pixel(60, 10), 0xFF00FF00u);
}

TEST_F(DrawBuiltinTest, ClearsAndFreePrimitives)
{
    Call(F_DrawClear, {Real(0x00FF00)});
    EXPECT_EQ(Pixel(3, 3), 0xFF00FF00u);
    Call(F_DrawClearAlpha, {Real(0x0000FF), Real(0)});
    EXPECT_EQ(Pixel(3, 3), 0x000000FFu);

    // A texture freed while bound leaves its stage empty: drawing with no
    // texture binds the white one again rather than sampling nothing.
    int texture = GR_Texture_Create(4, 4, false, false, GR_TEXTURE_FORMAT_32BIT);
    BindTexture(0, GR_Texture_Get(texture));
    GR_Texture_Free(texture);
    Call(F_DrawClear, {Real(0)});
    Call(F_DrawPrimitiveBegin, {Real(5)});  // triangle strip
    // The arguments are x, y, colour and alpha. In a strip the second, third and fourth vertices
    // form the second triangle, so these four corners cover the whole screen.
    BuiltinReals(F_DrawVertexColour, {0, 0, 0x0000FF, 1});
    BuiltinReals(F_DrawVertexColour, {64, 0, 0x0000FF, 1});
    BuiltinReals(F_DrawVertexColour, {0, 64, 0x0000FF, 1});
    BuiltinReals(F_DrawVertexColour, {64, 64, 0x0000FF, 1});
    Call(F_DrawPrimitiveEnd, {});
    EXPECT_EQ(Pixel(32, 32), RED);
}

TEST_F(DrawBuiltinTest, PathsStartAtThePointOrStayWhereTheyAre)
{
    int path = Path_Add();
    // Through pixel centres: the line strip is not nudged into its pixels.
    Path_Get(path)->AddPoint(10.5, 10.5, 100);
    Path_Get(path)->AddPoint(50.5, 10.5, 100);
    Call(F_DrawSetColour, {Real(0x0000FF)});
    // With 0 as the last argument the path is shifted so that its first point lands on x, y:
    // (10.5, 10.5) moves by (-5, 20), and the line runs along row 30 from 5.5 to 45.5.
    BuiltinReals(F_DrawPath, {(double)path, 5.5, 30.5, 0});
    EXPECT_EQ(Pixel(25, 30), RED);
    EXPECT_EQ(Pixel(25, 10), BLACK);
    BuiltinReals(F_DrawPath, {(double)path, 5.5, 40.5, 1});  // absolute: x and y ignored
    // Nothing is cleared between the two draws; this pixel was black just above, so the second
    // call must have drawn it.
    EXPECT_EQ(Pixel(25, 10), RED);
    EXPECT_EQ(Pixel(25, 40), BLACK);
    BuiltinReals(F_DrawPath, {99, 0, 0, 1});
    EXPECT_STREQ(Error_GetLastMessage(), "Trying to drawn non-existing path.");
}

TEST_F(DrawBuiltinTest, GetPixelReadsTheTarget)
{
    Call(F_DrawClear, {Real(0xFFFFFF)});
    Call(F_DrawSetColour, {Real(0x123456)});
    BuiltinReals(F_DrawRectangle, {0, 0, 10, 10, 0});
    EXPECT_EQ(Call(F_DrawGetPixel, {Real(5), Real(5)}), 0x123456);
    EXPECT_EQ(Call(F_DrawGetPixelExt, {Real(5), Real(5)}), (double)0xFF123456u);
    EXPECT_EQ(Call(F_DrawGetPixelExt, {Real(40), Real(40)}), 4294967295.0);
    EXPECT_EQ(Call(F_DrawGetPixel, {Real(500), Real(5)}), 0);  // outside
}

// The saved file decoded: width, height and RGBA bytes; empty when missing.
struct Saved {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint32_t At(int x, int y) const
    {
        // Rows are packed without padding, four bytes to a pixel, and the bytes are joined lowest
        // first so that the result compares directly with RED. There is no range check, so the
        // pixel must exist: a missing file leaves the vector empty.
        const uint8_t* p = &pixels[((size_t)y * width + x) * 4];
        return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    }
};

Saved ReadSaved(const char* name)
{
    Saved saved;
    int length = 0;
    uint8_t* file = (uint8_t*)LoadSave_ReadSaveFile(name, &length);
    if (file == nullptr) return saved;
    uint8_t* pixels = PNG_Decode(file, length, &saved.width, &saved.height, false);
    // The decoded pixels are released by PNG_FreeDecoded, so they are copied out first; the file
    // buffer is freed separately. A file that doesn't decode leaves the vector empty but still
    // goes through both releases.
    if (pixels != nullptr) saved.pixels.assign(pixels, pixels + (size_t)saved.width * saved.height * 4);
    PNG_FreeDecoded();
    MemoryManager_Free(file);
    return saved;
}

TEST_F(DrawBuiltinTest, ScreenSaveWritesAnOpaquePNGOfTheRenderArea)
{
    TempRoots roots;
    Call(F_DrawClearAlpha, {Real(0x0000FF), Real(0)});  // red, transparent
    Call(F_DrawSetColour, {Real(0x00FF00)});
    BuiltinReals(F_DrawRectangle, {0, 0, 9, 9, 0});
    EXPECT_EQ(Call(F_ScreenSave, {Str("shots/screen.png")}), 1.0);
    Saved whole = ReadSaved("shots/screen.png");
    ASSERT_EQ(whole.width, SIZE);
    ASSERT_EQ(whole.height, SIZE);
    EXPECT_EQ(whole.At(5, 5), 0xFF00FF00u);
    EXPECT_EQ(whole.At(40, 40), RED);  // alpha forced to 255
    EXPECT_EQ(whole.At(40, 2), RED);   // the top row comes first

    // From x = -10 with width 30: 20 columns from x = 0.
    EXPECT_EQ(Call(F_ScreenSavePart, {Str("part.png"), Real(-10), Real(5), Real(30), Real(8)}), 1.0);
    Saved part = ReadSaved("part.png");
    EXPECT_EQ(part.width, 20);
    EXPECT_EQ(part.height, 8);
    // Row 0 of the part is screen row 5, so (2, 0) falls in the green square, while (15, 7) is
    // screen (15, 12), in the red around it.
    EXPECT_EQ(part.At(2, 0), 0xFF00FF00u);
    EXPECT_EQ(part.At(15, 7), RED);

    // Nothing written: wholly outside, or a name outside the save area.
    EXPECT_EQ(Call(F_ScreenSavePart, {Str("out.png"), Real(100), Real(0), Real(10), Real(10)}), 0.0);
    // Corners and sizes at the ends of int never overflow the clipping.
    const double extremes[][4] = {{-2147483648.0, 0, -1, 10},
                                  {0, -2147483648.0, 10, -1},
                                  {2147483647.0, 2147483647.0, 2147483647.0, 2147483647.0},
                                  {-2147483648.0, -2147483648.0, 2147483647.0, 2147483647.0}};
    // Corner plus size would leave the range of int in the first three rows: -2147483648 plus -1
    // is one below the smallest value. The last row adds up to -1, left of and above the screen,
    // so it has nothing to save either.
    for (const auto& e : extremes) {
        EXPECT_EQ(Call(F_ScreenSavePart, {Str("out.png"), Real(e[0]), Real(e[1]), Real(e[2]), Real(e[3])}), 0.0)
            << e[0] << ", " << e[1];
    }
    EXPECT_FALSE(roots.Has("save/out.png"));
    // A name that climbs out of the save directory is refused with 0, and the next check looks one
    // level up to see that no file appeared there.
    EXPECT_EQ(Call(F_ScreenSave, {Str("../escape.png")}), 0.0);
    EXPECT_FALSE(roots.Has("escape.png"));
}

}  // namespace
