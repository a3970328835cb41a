// Shared fixture of the text tests: a loaded game (from the writer) whose
// one font, "fnt_fixture", has glyphs 8 pixels high of flat colours, each
// as wide as its shift, on the OpenGL ES screen of 96 x 64 pixels; rows of
// the screen read back as letters of those colours. A sprite and a
// background share the font's page entry; a second background has none.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gfx/Font_Main.h"
#include "gfx/FontTestSupport.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Text.h"
#include "GLTestContext.h"
#include "gpu/VertexBatch.h"

namespace texttest {

using gamebuild::FileFont;
using gamebuild::FileGlyph;
using gamebuild::GameFile;

const int WIDTH = 96, HEIGHT = 64;
const uint32_t BLACK = 0xFF000000u;

// Pixel colours of the fixture page and the letters the rows show them by.
struct Paint {
    char letter;
    uint32_t colour;
};
const Paint PAINTS[] = {{'.', BLACK},        {'R', 0xFF0000FFu}, {'G', 0xFF00FF00u}, {'B', 0xFFFF0000u},
                        {'M', 0xFFFF00FFu}, {'W', 0xFFFFFFFFu}, {'Y', 0xFF00FFFFu}};

inline uint32_t ColourOf(char letter)
{
    for (const Paint& p : PAINTS) {
        if (p.letter == letter) return p.colour;
    }
    return 0;
}

// The fixture font's glyphs: 8 pixels high, each shift equal to its width
// (so a line's drawn width is its measured width), side by side on a 48 x 8
// page in the colours their letters name; the space is transparent.
struct GlyphSpec {
    uint16_t ch;
    int x, w;
    char paint;
};
const GlyphSpec GLYPHS[] = {{' ', 40, 3, 0},   {'#', 0, 2, 'B'},  {'A', 4, 4, 'R'},      {'B', 8, 6, 'G'},
                            {'C', 16, 3, 'M'}, {'W', 20, 8, 'W'}, {0x25AF, 32, 3, 'Y'}};

inline GameFile FixtureGame()
{
    GameFile file;
    file.order.insert(file.order.begin() + 4, "FONT");
    file.pageEntries = {gamebuild::FilePageEntry{0, 0, 48, 8, 0, 0, 48, 8, 48, 8, 0}};
    std::vector<uint32_t> pixels(48 * 8, 0x00000000u);
    FileFont font;
    font.name = "fnt_fixture";
    font.pageEntry = 0;
    for (const GlyphSpec& g : GLYPHS) {
        FileGlyph glyph;
        glyph.ch = g.ch;
        glyph.x = (int16_t)g.x;
        glyph.w = (int16_t)g.w;
        glyph.h = 8;
        glyph.shift = (int16_t)g.w;
        font.glyphs.push_back(glyph);
        for (int y = 0; y < 8 && g.paint; y++) {
            for (int x = g.x; x < g.x + g.w; x++) pixels[(size_t)(y * 48 + x)] = ColourOf(g.paint);
        }
    }
    file.fonts = {font};
    // A sprite and a background on the same page entry, and a background
    // without one.
    gamebuild::FileSprite sprite;
    sprite.name = "spr_page";
    sprite.width = 48;
    sprite.height = 8;
    sprite.countAfter = true;
    sprite.frames = {0};
    file.sprites = {sprite};
    gamebuild::FileBackground onPage, without;
    onPage.name = "bg_page";
    onPage.pageEntry = 0;
    without.name = "bg_none";
    file.backgrounds = {onPage, without};
    file.textures = {{0, gamebuild::PngImage(48, 8, 0, pixels)}};
    return file;
}

class TextTest : public fonttest::FontLoaderTest {
protected:
    void SetUp() override
    {
        FontLoaderTest::SetUp();
        ASSERT_TRUE(GLTest_StartGraphics(WIDTH, HEIGHT));
        GameFile file = FixtureGame();
        ASSERT_EQ(Load(file), 0);
        ASSERT_TRUE(Font_Exists(0));
        GR_Text_SetFont(0);
        GR_SetColour(0xFFFFFF);
        GR_Clear(BLACK, 0, 1, 1.0f);
    }

    void TearDown() override
    {
        VertexBatch_Flush();
        FontLoaderTest::TearDown();
    }

    static void Clear()
    {
        VertexBatch_Flush();
        GR_Clear(BLACK, 0, 1, 1.0f);
    }

    // The screen's row y from x0 for n columns as paint letters ('?' for a
    // colour of none), with the batch drawn.
    static std::string Row(int y, int x0, int n)
    {
        VertexBatch_Flush();
        std::string row;
        for (int x = x0; x < x0 + n; x++) {
            uint32_t pixel = GLTest_ScreenPixel(x, y);
            char letter = '?';
            for (const Paint& p : PAINTS) {
                if (p.colour == pixel) letter = p.letter;
            }
            row += letter;
        }
        return row;
    }

    // Leftmost and one past the rightmost column of row y that is not black.
    static std::pair<int, int> Extent(int y)
    {
        std::string row = Row(y, 0, WIDTH);
        size_t first = row.find_first_not_of('.'), last = row.find_last_not_of('.');
        if (first == std::string::npos) return {-1, -1};
        return {(int)first, (int)last + 1};
    }
};

}  // namespace texttest
