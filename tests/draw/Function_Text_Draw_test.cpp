/*
 * Checks the text drawing built-ins by the pixels they leave on the test screen. Row turns part of
 * a screen line into a string of colour letters, so a glyph's row can be compared as text. The
 * tests pass script values to the built-ins and cover the conversion of values to text, the
 * argument order of the eight forms, a very long text and a font loaded from a file. Font and
 * alignment are state that later draws use, so a test that depends on them sets them first.
 */
#include "draw/Function_Text_Draw.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "draw/Graphics_TextDraw.h"
#include "gfx/Function_Font.h"
#include "gfx/Function_Text.h"
#include "gfx/TextTestSupport.h"

using namespace texttest;

namespace {

class TextDrawFunctionsTest : public TextTest {
protected:
    // The screen's rows y0 .. y0 + h over the whole width, with the batch drawn.
    static std::vector<std::string> Rows(int y0, int h)
    {
        std::vector<std::string> rows;
        for (int y = y0; y < y0 + h; y++) rows.push_back(Row(y, 0, WIDTH));
        return rows;
    }
};

TEST_F(TextDrawFunctionsTest, DrawTextDrawsTheTextFormOfAnyValue)
{
    // The built-in font has digits; each value draws as its text would.
    GR_Text_SetFont(-1);
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {{Real(3), "3"}, {Real(2.5), "2.50"}, {Real(-1.0 / 3), "-0.33"}, {Str("A#B"), "A#B"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        Clear();
        // The reference picture is drawn from the finished string; the built-in must then match it
        // pixel for pixel from the bare value at the same position.
        GR_Text_Draw(c.text, -1, -1, 4, 4);
        std::vector<std::string> expected = Rows(0, 40);
        // Without this the reference picture would still be on the screen, and a call that drew
        // nothing would pass.
        Clear();
        BuiltinCall call(F_DrawText, {Real(4), Real(4), c.value});
        EXPECT_EQ(Rows(0, 40), expected);
        EXPECT_EQ(call.Real(), 0);
    }
}

TEST_F(TextDrawFunctionsTest, EveryFormReadsItsArgumentsInItsOrder)
{
    // Each form draws "AB#B" with separation 10 (or the line height 8),
    // scale 2 where it has one, white or green corners.
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        std::vector<RValue> extra;
        int step, xscale;
        char paint;
    } cases[] = {
        {"draw_text", F_DrawText, {}, 8, 1, 'W'},
        {"draw_text_ext", F_DrawTextExt, {Real(10), Real(-1)}, 10, 1, 'W'},
        {"draw_text_transformed", F_DrawTextTransformed, {Real(2), Real(1), Real(0)}, 8, 2, 'W'},
        {"draw_text_ext_transformed", F_DrawTextExtTransformed, {Real(10), Real(-1), Real(2), Real(1), Real(0)}, 10, 2,
         'W'},
        {"draw_text_colour", F_DrawTextColour,
         {Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(1)}, 8, 1, 'G'},
        {"draw_text_transformed_colour", F_DrawTextTransformedColour,
         {Real(2), Real(1), Real(0), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(1)}, 8, 2, 'G'},
        {"draw_text_ext_colour", F_DrawTextExtColour,
         {Real(10), Real(-1), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(1)}, 10, 1, 'G'},
        {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour,
         {Real(10), Real(-1), Real(2), Real(1), Real(0), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(0xFF00),
          Real(1)},
         10, 2, 'G'},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // Position and text come first in each form and the case's own arguments follow, so
        // misread arguments show up as a wrong step, width or colour.
        std::vector<RValue> args = {Real(10), Real(10), Str("W#W")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(BuiltinError(c.function, args), "");
        // The glyph is 8 pixels wide from x 10. Read from x 9, the row is one blank pixel, 8 or 16
        // painted ones, and a blank one.
        std::string line = "." + std::string((size_t)(8 * c.xscale), c.paint) + ".";
        EXPECT_EQ(Row(10, 9, (int)line.size()), line);
        EXPECT_EQ(Row(10 + c.step, 9, (int)line.size()), line);
        // The row just above the second line tells the steps apart: with step 8 it is row 17, the
        // last of the first line's rows 10 to 17; with step 10 it is row 19, in the gap between
        // the lines.
        EXPECT_EQ(Row(10 + c.step - 1, 9, (int)line.size()), c.step > 8 ? std::string(line.size(), '.') : line);
    }
}

TEST_F(TextDrawFunctionsTest, ALongTextIsDrawnWhole)
{
    // 4999 line breaks before a B: bottom alignment puts the B one line
    // above y, so the text's last character was reached.
    std::string text(4999, '#');
    text += "B";
    GR_Text_SetVAlign(2);
    BuiltinCall draw(F_DrawTextExt, {Real(10), Real(30), Str(text.c_str()), Real(8), Real(-1)});
    // The text has 5000 lines of 8 pixels, so with its bottom at 30 it starts at 30 - 40000 =
    // -39970, and the last line starts at -39970 + 4999 * 8 = 22.
    EXPECT_EQ(Row(22, 9, 8), ".GGGGGG.");
    EXPECT_EQ(Row(21, 9, 8), "........");
    EXPECT_EQ(BuiltinReal(F_StringHeightExt, {Str(text.c_str()), Real(8), Real(-1)}), 8 * 5000);
}

TEST_F(TextDrawFunctionsTest, AFontAddedAtRunTimeFromAFileDraws)
{
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream in(path, std::ios::binary);
    // The test needs this font installed on the machine and stops here without it.
    ASSERT_TRUE(in.good()) << path;
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    Put("sans.ttf", std::vector<uint8_t>(data.begin(), data.end()));
    BuiltinCall add(F_FontAdd, {Str("sans.ttf"), Real(16), Real(0), Real(0), Real(32), Real(127)});
    int font = (int)add.Real();
    ASSERT_EQ(font, 1);
    // Measuring and drawing both use the current font, so it is set before either.
    BuiltinCall set(F_DrawSetFont, {Real(font)});
    int width = (int)BuiltinReal(F_StringWidth, {Str("H")});
    EXPECT_GT(width, 6);
    EXPECT_EQ(BuiltinReal(F_StringWidth, {Str("HH")}), 2 * width);

    // An H: two white stems with a bar between, within the line below y.
    BuiltinCall draw(F_DrawText, {Real(20), Real(10), Str("H")});
    // The loop reads the screen directly, so the queued text has to be drawn first.
    VertexBatch_Flush();
    // The bounds start inside out, so the first lit pixel sets all four.
    int lit = 0, left = WIDTH, right = 0, top = HEIGHT, bottom = 0;
    for (int y = 0; y < HEIGHT; y++) {
        for (int x = 0; x < WIDTH; x++) {
            if (GLTest_ScreenPixel(x, y) == BLACK) continue;
            lit++;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(lit, 20);
    EXPECT_GE(left, 20);
    EXPECT_LT(right, 20 + width);
    EXPECT_GE(top, 10);
    EXPECT_LE(bottom, 10 + (int)BuiltinReal(F_StringHeight, {Str("H")}));
    // Full coverage somewhere on the row through the bar.
    std::string bar;
    // Blended edge pixels do not count here, just full white; one such pixel on the middle row is
    // enough.
    for (int x = left; x <= right; x++) bar += GLTest_ScreenPixel(x, (top + bottom) / 2) == 0xFFFFFFFFu ? 'W' : '.';
    EXPECT_NE(bar.find('W'), std::string::npos) << bar;
}

}  // namespace
