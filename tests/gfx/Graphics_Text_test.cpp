#include "gfx/Graphics_Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/Graphics_TextDraw.h"
#include "gfx/Font_Class.h"
#include "gfx/Font_Main.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/TextTestSupport.h"

using namespace texttest;

namespace {

class GraphicsTextTest : public TextTest {
protected:
    // The lines of a text as UTF-16 strings.
    static std::vector<std::u16string> Lines(const char* text, int maxWidth)
    {
        GR_Text_SelectFont();
        TStringList list{};
        GR_Text_SplitLines(text, maxWidth, &list);
        std::vector<std::u16string> lines;
        for (int i = 0; i < list.count; i++) lines.emplace_back((const char16_t*)TStringList_Line(&list, i));
        TStringList_Free(&list);
        return lines;
    }
};

TEST_F(GraphicsTextTest, HorizontalAlignmentPlacesTheLineAboutX)
{
    struct Case {
        int align;
        const char* text;
        int left;
        const char* row;
    } cases[] = {
        {0, "AB", 30, ".RRRRGGGGGG."},
        {1, "AB", 25, ".RRRRGGGGGG."},  // width 10: half of it to the left
        {2, "AB", 20, ".RRRRGGGGGG."},
        {1, "AC", 27, ".RRRRMMM."},     // width 7: three to the left
        {5, "AB", 30, ".RRRRGGGGGG."},  // anything else is left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::to_string(c.align));
        Clear();
        GR_Text_SetHAlign(c.align);
        GR_Text_Draw(c.text, -1, -1, 30, 10);
        EXPECT_EQ(Row(10, c.left - 1, (int)strlen(c.row)), c.row);
        EXPECT_EQ(Row(17, c.left - 1, (int)strlen(c.row)), c.row);
        EXPECT_EQ(Row(18, c.left - 1, (int)strlen(c.row)), std::string(strlen(c.row), '.'));
    }
}

TEST_F(GraphicsTextTest, HashBreaksTheLineOnACopyAndABackslashKeepsIt)
{
    std::string text = "A#B";
    GR_Text_Draw(text.c_str(), -1, -1, 10, 10);
    EXPECT_EQ(text, "A#B");
    EXPECT_EQ(Row(12, 9, 8), ".RRRR...");
    EXPECT_EQ(Row(20, 9, 8), ".GGGGGG.");
    EXPECT_EQ(GR_Text_Height(text.c_str(), -1, -1), 16);

    Clear();
    GR_Text_Draw("A\\#B", -1, -1, 10, 10);
    EXPECT_EQ(Row(12, 9, 14), ".RRRRBBGGGGGG.");
    EXPECT_EQ(Row(20, 9, 14), "..............");
    EXPECT_EQ(GR_Text_Width("A\\#B", -1, -1), 12);
    EXPECT_EQ(GR_Text_Height("A\\#B", -1, -1), 8);
}

TEST_F(GraphicsTextTest, HardBreaksPairCarriageReturnsWithLineFeeds)
{
    struct Case {
        const char* text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"A\r\nB", {u"A", u"\nB"}},
        {"A\n\rB", {u"A", u"\rB"}},
        {"A\n\nB", {u"A", u"", u"B"}},
        {"A\r\n\nB", {u"A", u"\n", u"B"}},
        {"A#", {u"A"}},
        {"", {}},
        {"  A B ", {u"  A B "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lines(c.text, -1), c.lines);
    }
    // The line feed of a pair is a character of the line (this font draws
    // it as U+25AF); the empty line advances.
    GR_Text_Draw("A\r\nB", -1, -1, 10, 10);
    EXPECT_EQ(Row(20, 9, 11), ".YYYGGGGGG.");
    Clear();
    GR_Text_Draw("A\n\nB", -1, -1, 10, 10);
    EXPECT_EQ(Row(20, 9, 8), "........");
    EXPECT_EQ(Row(28, 9, 8), ".GGGGGG.");
}

TEST_F(GraphicsTextTest, WrappingBreaksAtSpacesOrInsideAWordTooWide)
{
    struct Case {
        const char* text;
        int width;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"AB AB", 11, {u"AB", u"AB"}},
        {"AB AB", 23, {u"AB AB"}},
        {"AB   AB", 12, {u"AB", u"  AB"}},         // one space ends the line, the others lead the next
        {"A  AB", 10, {u"A", u"AB"}},              // spaces before the break are trimmed
        {"AAAA", 9, {u"AA", u"AA"}},               // a word wider than the limit is split
        {"A AAAA", 9, {u"A", u"AA", u"AA"}},
        {"AB#AB AB", 100, {u"AB", u"AB AB"}},      // a hard break still breaks
        {"A\nB", 100, {u"A\nB"}},                  // a line feed does not
        {"AB", 3, {}},                             // not even the first character fits
        {"AB", 0, {}},
        {"AB", 10, {u"AB"}},                       // a sum equal to the limit fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        EXPECT_EQ(Lines(c.text, c.width), c.lines);
    }
    GR_Text_Draw("AAAA", -1, 9, 10, 10);
    EXPECT_EQ(Row(12, 9, 10), ".RRRRRRRR.");
    EXPECT_EQ(Row(20, 9, 10), ".RRRRRRRR.");
    Clear();
    GR_Text_Draw("AB", -1, 3, 10, 10);
    EXPECT_EQ(Extent(12).first, -1);
    EXPECT_EQ(GR_Text_Width("AB", -1, 3), 0);
    EXPECT_EQ(GR_Text_Height("AB", -1, 3), 0);
}

TEST_F(GraphicsTextTest, VerticalAlignmentMovesTheBlockOfLinesUp)
{
    struct Case {
        int align;
        int tops[3];
    } cases[] = {{0, {40, 52, 64}}, {1, {22, 34, 46}}, {2, {4, 16, 28}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        Clear();
        GR_Text_SetVAlign(c.align);
        GR_Text_Draw("A#B#C", 12, -1, 10, 40);
        const char* rows[3] = {".RRRR.", ".GGGGG", ".MMM.."};
        for (int i = 0; i < 3; i++) {
            if (c.tops[i] >= HEIGHT) continue;
            EXPECT_EQ(Row(c.tops[i], 9, 6), rows[i]) << i;
            EXPECT_EQ(Row(c.tops[i] - 1, 9, 6), "......") << i;
        }
    }
    EXPECT_EQ(GR_Text_Height("A#B#C", 12, -1), 8 + 24);
    EXPECT_EQ(GR_Text_Height("A#B#C", -1, -1), 24);
}

TEST_F(GraphicsTextTest, StringWidthIsTheDrawnWidthOfTheWidestLine)
{
    const char* texts[] = {"AB", "A#ABBA", "C B  A", "W#AB AB", "A\\#B"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        for (int align = 0; align < 3; align++) {
            Clear();
            GR_Text_SetHAlign(align);
            GR_Text_Draw(text, 8, -1, 48, 2);
            int left = WIDTH, right = 0;
            for (int y = 2; y < 2 + 8 * 3; y++) {
                std::pair<int, int> extent = Extent(y);
                if (extent.first < 0) continue;
                left = std::min(left, extent.first);
                right = std::max(right, extent.second);
            }
            EXPECT_EQ(right - left, GR_Text_Width(text, -1, -1)) << align;
        }
    }
    EXPECT_EQ(GR_Text_Width("", -1, -1), 0);
    EXPECT_EQ(GR_Text_Height("", -1, -1), 0);
    EXPECT_EQ(GR_Text_Width(nullptr, -1, -1), 0);
}

TEST_F(GraphicsTextTest, MeasuringAndDrawingDecodeTheSameUnits)
{
    // A four-byte sequence is one unit (missing from the font: U+25AF), a
    // sequence cut short by the end is one, a stray continuation byte leads
    // a two-byte one.
    struct Case {
        const char* text;
        std::u16string units;
        const char* row;
    } cases[] = {
        {"A\xF0\x9F\x98\x80" "B", u"A\xF600" "B", "RRRRYYYGGGGGG"},
        {"A\xE2\x82", u"A\x2080", "RRRRYYY"},
        {"A\x80" "A", u"A\x01", "RRRRYYY"},  // the lead takes the A with it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<std::u16string> lines = Lines(c.text, -1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.units);
        Clear();
        GR_Text_Draw(c.text, -1, -1, 10, 10);
        EXPECT_EQ(Row(12, 10, (int)strlen(c.row)), c.row);
        EXPECT_EQ(GR_Text_Width(c.text, -1, -1), (int)strlen(c.row));
    }
}

TEST_F(GraphicsTextTest, TransformedTextScalesAndTurnsAboutItsStart)
{
    GR_Text_DrawTransformed("AB", -1, -1, 10, 10, 2, 1, 0);
    EXPECT_EQ(Row(12, 9, 22), ".RRRRRRRRGGGGGGGGGGGG.");
    // Centred: the scaled width's half to the left.
    Clear();
    GR_Text_SetHAlign(1);
    GR_Text_DrawTransformed("AB", -1, -1, 40, 10, 2, 1, 0);
    EXPECT_EQ(Extent(12), std::make_pair(30, 50));
    // A quarter turn: the line runs up the screen from (30, 40), the glyphs'
    // height to the right.
    Clear();
    GR_Text_SetHAlign(0);
    GR_Text_DrawTransformed("AB", -1, -1, 30, 40, 1, 1, 90);
    EXPECT_EQ(Row(38, 29, 10), ".RRRRRRRR.");
    EXPECT_EQ(Row(32, 29, 10), ".GGGGGGGG.");
    EXPECT_EQ(Row(40, 29, 10), "..........");
    // The second line of a turned text is one line step along x.
    Clear();
    GR_Text_DrawTransformed("A#A", -1, -1, 30, 40, 1, 1, 90);
    EXPECT_EQ(Row(38, 29, 18), ".RRRRRRRRRRRRRRRR.");
}

TEST_F(GraphicsTextTest, CornerColoursSpreadOverTheLine)
{
    // Red at the left, blue at the right, over two white glyphs.
    GR_Text_DrawColour("WW", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 10, 10, 1);
    VertexBatch_Flush();
    uint32_t left = GLTest_ScreenPixel(10, 14), right = GLTest_ScreenPixel(25, 14);
    EXPECT_GT(left & 0xFF, 0xE0u);
    EXPECT_LT(left >> 16 & 0xFF, 0x20u);
    EXPECT_GT(right >> 16 & 0xFF, 0xE0u);
    EXPECT_LT(right & 0xFF, 0x20u);
    // The alpha of the colour forms is their own, not the draw alpha.
    Clear();
    GR_SetAlpha(0);
    GR_Text_DrawTransformedColour("W", -1, -1, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 10, 10, 1, 1, 0, 1);
    EXPECT_EQ(Row(12, 9, 10), ".GGGGGGGG.");
    // Right alignment and the line step of the separation.
    Clear();
    GR_Text_SetHAlign(2);
    GR_Text_DrawColour("W#WW", 10, -1, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 40, 10, 1);
    EXPECT_EQ(Row(12, 31, 10), ".GGGGGGGG.");
    EXPECT_EQ(Row(22, 23, 18), ".GGGGGGGGGGGGGGGG.");
}

TEST_F(GraphicsTextTest, AnInvalidFontSelectsTheBuiltInFont)
{
    GR_Text_SetFont(7);
    EXPECT_EQ(GR_Text_GetFont(), -1);
    CFontLC* font = GR_Text_SelectFont();
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "debug");
    EXPECT_EQ(Font_GetLineHeight(font), 13);
    // Its glyphs are the overlay font's: white pixels where the letter is.
    GR_Text_Draw("I", -1, -1, 10, 10);
    VertexBatch_Flush();
    int lit = 0;
    for (int y = 10; y < 23; y++) {
        for (int x = 9; x < 17; x++) lit += GLTest_ScreenPixel(x, y) != BLACK;
    }
    EXPECT_GT(lit, 5);
    EXPECT_EQ(GR_Text_Width("I", -1, -1), 6);
    // The same object for the run.
    GR_Text_SetFont(-3);
    EXPECT_EQ(GR_Text_SelectFont(), font);
    GR_Text_SetFont(0);
    EXPECT_EQ(GR_Text_SelectFont(), Font_Get(0));
}

// The operation font goes too: the fonts may go with the game, and a
// split of wrapped lines would measure with a freed one.
TEST_F(GraphicsTextTest, ResetAtGameEnd)
{
    GR_Text_SetHAlign(2);
    GR_Text_SetVAlign(1);
    GR_SetColour(0x123456);
    GR_SetAlpha(0.5f);
    ASSERT_NE(GR_Text_SelectFont(), nullptr);
    GR_Text_Reset();
    EXPECT_EQ(g_GfxText.operationFont, nullptr);
    EXPECT_EQ(GR_Text_GetFont(), -1);
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
    EXPECT_EQ(GR_Text_GetVAlign(), 0);
    EXPECT_EQ(GR_GetColour(), 0xFF000000u);
    EXPECT_EQ(GR_GetAlpha(), 1.0f);
}

}  // namespace
