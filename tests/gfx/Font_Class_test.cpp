/*
 * Checks a font object from loading to glyph look-up, for fonts made by FreeType, from sprite
 * frames, from a built-in table and from a coverage bitmap. The FreeType cases write a small
 * bitmap font as text, load it and read its metrics while no glyph has a cell yet. Font_FindGlyph
 * then renders a glyph into a cell of the font's texture on demand, so pixel checks come after
 * that call. Cell recycling also depends on global state, the device's frame count and the pending
 * vertex batch, which the test sets and reads directly.
 */
#include "gfx/Font_Class.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/MemoryManager.h"
#include "gfx/FontTestSupport.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"

using namespace fonttest;

namespace {

// White with zero alpha, a texel without coverage. Coverage goes into the top byte alone, so a
// covered texel is CLEAR | alpha << 24.
const uint32_t CLEAR = 0x00FFFFFF;

// FreeType takes a bitmap font's widest advance from its widest glyph box:
// 'W' makes it 10, so cells are 10 x 12 and 42 x 36 of them fill 512 x 512,
// the last at (494, 492).
BdfGlyph Widest() { return Solid('W', 10, 10, 1, 0, 0, 0); }

// Ascent 10, descent 2: a space, 'A', 'g' and 'W'.
BdfFont SmallFont()
{
    BdfFont font;
    // Solid takes char, advance, box width and height, the box's offsets from pen and baseline,
    // and the pixel level. 'g' starts 2 below the baseline, so it uses the descent.
    font.glyphs = {Solid(32, 5, 1, 1, 0, 0, 0), Solid(65, 8, 4, 3, 1, 2, 1), Solid(103, 6, 5, 4, 0, -2, 1), Widest()};
    return font;
}

// Finds a glyph by a plain scan, without the side effects of Font_FindGlyph, which would render it
// and could take another glyph's cell. Returns nullptr if the font lacks the char.
FontGlyph* Glyph(CFontLC* font, uint16_t ch)
{
    for (int i = 0; i < font->glyphCount; i++) {
        if (font->glyphs[i]->ch == ch) return font->glyphs[i];
    }
    return nullptr;
}

TEST_F(FontTest, FreeTypeFontGlyphMetricsAndCache)
{
    CFontLC* font = Font_ConstructFreeType("fixture.bdf", 12, true, false, -5, 300);
    EXPECT_EQ(font->glyphCount, 0) << "no file yet";
    delete font;

    font = Open(SmallFont());
    EXPECT_STREQ(font->GetName(), "fixture.bdf");
    EXPECT_EQ(font->GetSize(), 12);
    EXPECT_EQ(font->antialias, 3);
    ASSERT_EQ(font->glyphCount, 5) << "the space glyph and the four characters";
    // Neighbours may be equal: the font's own space stands beside the leading space glyph, so char
    // 32 occurs twice and the order is not strict.
    for (int i = 1; i < font->glyphCount; i++) EXPECT_LE(font->glyphs[i - 1]->ch, font->glyphs[i]->ch);
    // The leading space is never rendered: its rectangle is 0, 0, 0, 0.
    EXPECT_EQ(font->glyphs[0]->ch, 32);
    EXPECT_EQ(font->glyphs[0]->shift, 5);

    struct Case {
        uint16_t ch;
        int w, h, shift, offset;
    } cases[] = {
        {65, 4, 8, 8, 1},    // h: from the line's top (ascent 10) to the box bottom 2 above the baseline
        {103, 5, 12, 6, 0},  // reaches 2 below the baseline
    };
    for (const Case& c : cases) {
        FontGlyph* glyph = Glyph(font, c.ch);
        ASSERT_NE(glyph, nullptr) << c.ch;
        EXPECT_EQ(glyph->w, c.w) << c.ch;
        EXPECT_EQ(glyph->h, c.h) << c.ch;
        EXPECT_EQ(glyph->shift, c.shift) << c.ch;
        EXPECT_EQ(glyph->offset, c.offset) << c.ch;
        // Loading fills in the metrics but renders nothing; -1 marks a glyph without a cell.
        EXPECT_EQ(glyph->x, -1);
        EXPECT_EQ(glyph->y, -1);
    }
    EXPECT_EQ(Font_GetLineHeight(font), 12);
    // (10 + 4) x (12 + 4) fits 20 times into 512 x 512.
    int width = 0, height = 0;
    EXPECT_EQ(font->texture, font->cache.texture);
    ASSERT_TRUE(GR_Texture_GetSize(font->texture, &width, &height));
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 512);
    EXPECT_EQ(font->cache.cellWidth, 10);
    EXPECT_EQ(font->cache.cellHeight, 12);
    // Cells lie 2 texels apart: 512 / (10 + 2) gives 42 columns and 512 / (12 + 2) gives 36 rows.
    EXPECT_EQ(font->cache.cellCount, 42 * 36);
    EXPECT_EQ(font->expansion, 0);
    EXPECT_EQ(Font_GetCharShift(font, 'A'), 8);
    EXPECT_EQ(Font_GetCharShift(font, 'z'), 0);
    delete font;

    // The range asked for is clamped: -5 becomes 0 and 300 becomes 255.
    font = Font_ConstructFreeType("fixture.bdf", 12, true, true, -5, 300);
    EXPECT_EQ(font->GetFirst(), 0);
    EXPECT_EQ(font->GetLast(), 255);
    EXPECT_TRUE(font->GetBold());
    EXPECT_TRUE(font->GetItalic());
    delete font;
}

TEST_F(FontTest, RenderingCopiesCoverageIntoTheLastCellByPixelMode)
{
    // Coverage is scaled by a fixed factor per depth: 2-bit levels by 63, so 3 gives 189, and
    // 4-bit levels by 7, so 15 gives 105. Full level reaches 255 at 1 and 8 bits alone.
    struct Case {
        int bpp, level;
        uint32_t alpha;
    } cases[] = {
        {1, 1, 255}, {2, 3, 189}, {2, 1, 63}, {4, 15, 105}, {4, 2, 14}, {8, 200, 200}, {8, 255, 255},
    };
    for (const Case& c : cases) {
        BdfFont bdf;
        bdf.bpp = c.bpp;
        bdf.glyphs = {Solid(65, 8, 2, 2, 0, 3, c.level), Widest()};
        CFontLC* font = Open(bdf);
        FontGlyph* glyph = Font_FindGlyph(font, 'A');
        ASSERT_NE(glyph, nullptr);
        // The first glyph takes the last cell made.
        EXPECT_EQ(glyph->x, 494);
        EXPECT_EQ(glyph->y, 492);
        const uint32_t* pixels = GR_Texture_GetPixels(font->texture);
        // The bitmap's top lies ceil((ascent - bearing) / 64) = 10 - 5 rows down.
        auto at = [&](int x, int y) { return pixels[(size_t)(492 + y) * 512 + (size_t)(494 + x)]; };
        // The box starts 3 above the baseline and is 2 high, so it fills rows 5 and 6 of the cell.
        // The texels around it have to stay clear.
        EXPECT_EQ(at(0, 5), CLEAR | c.alpha << 24) << "bpp " << c.bpp;
        EXPECT_EQ(at(1, 6), CLEAR | c.alpha << 24) << "bpp " << c.bpp;
        EXPECT_EQ(at(0, 4), CLEAR);
        EXPECT_EQ(at(2, 5), CLEAR);
        EXPECT_EQ(at(0, 7), CLEAR);
        // Cached: a second look-up finds the same cell.
        EXPECT_EQ(Font_FindGlyph(font, 'A'), glyph);
        EXPECT_EQ(glyph->x, 494);
        delete font;
    }
}

// The top 4 rows would land at y 488 to 491, on the gap and the last rows of the cell above, so
// they have to be dropped.
TEST_F(FontTest, BitmapsReachingAboveTheCellAreClipped)
{
    BdfFont bdf;
    // 14 rows from the baseline up: 4 above the ascent of 10.
    bdf.glyphs = {Solid(65, 8, 2, 14, 0, 0, 1), Widest()};
    CFontLC* font = Open(bdf);
    ASSERT_NE(Font_FindGlyph(font, 'A'), nullptr);
    const uint32_t* pixels = GR_Texture_GetPixels(font->texture);
    auto at = [&](int x, int y) { return pixels[(size_t)y * 512 + (size_t)x]; };
    EXPECT_EQ(at(494, 491), CLEAR) << "the row above the cell";
    EXPECT_EQ(at(494, 492), CLEAR | 0xFFu << 24);
    EXPECT_EQ(at(495, 501), CLEAR | 0xFFu << 24) << "the bitmap's last row";
    EXPECT_EQ(at(494, 502), CLEAR);
    delete font;
}

TEST_F(FontTest, MissingCharactersFallBackToTheWhiteRectangle)
{
    BdfFont with = SmallFont();
    with.glyphs.push_back(Solid(0x25AF, 7, 3, 3, 0, 0, 1));
    CFontLC* fonts[2] = {Open(with, "with.bdf"), Open(SmallFont(), "without.bdf")};
    struct Case {
        int font;
        uint16_t ch;
        int found;  // char of the glyph, -1 for none
    } cases[] = {
        {0, 'A', 'A'}, {0, 'z', 0x25AF}, {0, 0x25AF, 0x25AF}, {1, 'z', -1}, {1, 0x25AF, -1}, {1, 'g', 'g'},
    };
    for (const Case& c : cases) {
        FontGlyph* glyph = Font_FindGlyph(fonts[c.font], c.ch);
        // Widened to int, so that -1 for a null glyph cannot equal a 16-bit char.
        EXPECT_EQ(glyph ? (int)glyph->ch : -1, c.found) << "font " << c.font << " char " << c.ch;
    }
    EXPECT_EQ(Font_GetCharShift(fonts[0], 'z'), 7);
    CFontLC empty;
    EXPECT_EQ(Font_FindGlyph(&empty, 'A'), nullptr);
    for (CFontLC* font : fonts) delete font;
}

// The cache works as a queue: when no cell is free, the one filled longest ago is taken and its
// old glyph goes back to -1, -1. 26 letters on 25 cells force that, and looking up a cached glyph
// does not renew its place.
TEST_F(FontTest, CellsAreRecycledInTheOrderTheyWereFilled)
{
    // Size 200 needs a 1024 x 1024 cache, which holds 5 x 5 cells.
    BdfFont bdf;
    bdf.pixelSize = 200;
    bdf.ascent = 160;
    bdf.descent = 40;
    bdf.boxWidth = 200;
    for (unsigned code = 'A'; code <= 'Z'; code++) bdf.glyphs.push_back(Solid(code, 200, 200, 1, 0, 0, 1));
    CFontLC* font = Open(bdf);
    int width = 0, height = 0;
    ASSERT_TRUE(GR_Texture_GetSize(font->texture, &width, &height));
    EXPECT_EQ(width, 1024);
    ASSERT_EQ(font->cache.cellCount, 25);

    GR_Device().frameCount = 1;
    for (uint16_t ch = 'A'; ch < 'Z'; ch++) Font_FindGlyph(font, ch);
    int ax = Glyph(font, 'A')->x, ay = Glyph(font, 'A')->y;
    // The last cell made is handed out first: column 4 and row 4 start at 2 + 4 * 202 = 810.
    EXPECT_EQ(ax, 2 + 4 * 202);
    EXPECT_EQ(ay, 2 + 4 * 202);
    Font_FindGlyph(font, 'A');  // drawing with it does not move its cell
    // A quad of this frame is pending on the texture: recycling a cell used
    // in this frame flushes it first.
    ASSERT_NE(VertexBatch_Alloc(PR_TRIANGLELIST, GR_Texture_Get(font->texture), 24, 6), nullptr);
    // Taken after the allocation, so that the look-up alone can account for a change.
    int before = VertexBatch_State().drawCounter;
    FontGlyph* z = Font_FindGlyph(font, 'Z');
    EXPECT_EQ(z->x, ax);
    EXPECT_EQ(z->y, ay);
    // Glyph is used here because Font_FindGlyph would render 'A' again and take a further cell.
    EXPECT_EQ(Glyph(font, 'A')->x, -1);
    EXPECT_EQ(Glyph(font, 'A')->y, -1);
    // The pending quad may still need the cell's old texels, so it has to be drawn before they are
    // overwritten.
    EXPECT_EQ(VertexBatch_State().drawCounter, before + 1);
    EXPECT_EQ(VertexBatch_State().count, 0);

    // In a later frame 'A' comes back into 'B''s cell without a flush.
    GR_Device().frameCount = 2;
    int bx = Glyph(font, 'B')->x, by = Glyph(font, 'B')->y;
    ASSERT_NE(VertexBatch_Alloc(PR_TRIANGLELIST, GR_Texture_Get(font->texture), 24, 6), nullptr);
    before = VertexBatch_State().drawCounter;
    FontGlyph* a = Font_FindGlyph(font, 'A');
    EXPECT_EQ(a->x, bx);
    EXPECT_EQ(a->y, by);
    EXPECT_EQ(Glyph(font, 'B')->x, -1);
    // 'B' was last used in frame 1, so its cell is overwritten at once and the 6 vertices stay
    // pending.
    EXPECT_EQ(VertexBatch_State().drawCounter, before);
    EXPECT_EQ(VertexBatch_State().count, 6);
    delete font;
}

TEST_F(FontTest, FontFilesThatFailKeepNoGlyphs)
{
    roots_.Put("bundle/junk.ttf", "not a font at all");
    roots_.Put("bundle/fixture.bdf", SmallFont().Text());
    // The bitmap font exists at size 12 alone, so asking for 13 fails at the size step. The line
    // is compared at its start and end, leaving out what stands between.
    struct Case {
        const char* file;
        int size;
        std::string start, end;
    } cases[] = {
        {"nothere.ttf", 12, "FreeType :: unable to find font file nothere.ttf", ""},
        {"junk.ttf", 12, "FreeType :: error = ", ":: Unable to open font file junk.ttf"},
        {"fixture.bdf", 13, "FreeType :: error = ", ":: Unable to set font pixel size"},
    };
    for (const Case& c : cases) {
        Lines().clear();
        CFontLC* font = Font_ConstructFreeType(c.file, c.size, false, false, 32, 127);
        EXPECT_EQ(font->glyphCount, 0) << c.file;
        EXPECT_EQ(Font_FindGlyph(font, 'A'), nullptr);
        EXPECT_EQ(Font_GetLineHeight(font), 0);
        ASSERT_EQ(Lines().size(), 1u) << c.file;
        const std::string& line = Lines()[0];
        EXPECT_EQ(line.substr(0, c.start.size()), c.start);
        EXPECT_GE(line.size(), c.end.size());
        EXPECT_EQ(line.substr(line.size() - c.end.size()), c.end) << line;
        delete font;
    }
}

TEST_F(FontTest, TheSaveAreaCopyOfAFontFileComesFirst)
{
    BdfFont saved;
    // The saved copy holds 'S' alone and the other copy lacks it, so the glyph that is found tells
    // which file was read.
    saved.glyphs = {Solid('S', 8, 1, 1, 0, 0, 1)};
    roots_.Put("save/fixture.bdf", saved.Text());
    CFontLC* font = Open(SmallFont());
    EXPECT_NE(Font_FindGlyph(font, 'S'), nullptr);
    EXPECT_EQ(Font_FindGlyph(font, 'A'), nullptr);
    delete font;
}

// Character i of the string takes frame i, and the finished glyphs are sorted by char. A space
// missing from the string is appended, with the number of characters before it as its frame.
TEST_F(FontTest, SpriteFontsTakeOneFramePerCharacter)
{
    const std::vector<FakeSprite> sprites = {
        {12, 10, 16, {}},
        {2, 10, 20, {{2, 7}, {1, 9}}},
        {3, 10, 16, {}},
    };
    PutSprites(sprites);
    struct Expected {
        uint16_t ch;
        int frame, shift, offset;
    };
    // A fixed-width advance is the sprite width plus the separation, 10 + 2 = 12. A proportional
    // one is right edge minus left plus separation: 7 - 2 + 1 = 6 for 'A', 9 - 1 + 1 = 9 for 'B'.
    // Its offset is minus the left edge, which skips the empty margin.
    struct Case {
        int sprite;
        const char* characters;
        bool proportional;
        int separation;
        int count;
        std::vector<Expected> glyphs;  // by char
    } cases[] = {
        // Ten digits and an appended space as wide as the widest digit.
        {0, "0123456789", false, 2, 11, {{' ', 10, 12, 0}, {'0', 0, 12, 0}, {'5', 5, 12, 0}, {'9', 9, 12, 0}}},
        {0, "", false, 0, 1, {{' ', 0, -999, 0}}},
        {1, "AB", true, 1, 3, {{' ', 2, 9, 0}, {'A', 0, 6, -2}, {'B', 1, 9, -1}}},
        // A space among the characters takes its frame; none is appended.
        {2, "A B", false, 0, 3, {{' ', 1, 10, 0}, {'A', 0, 10, 0}, {'B', 2, 10, 0}}},
        // More characters than frames: the extra ones are dropped.
        {2, "ABCDE", false, 0, 4, {{' ', 3, 10, 0}, {'A', 0, 10, 0}, {'C', 2, 10, 0}}},
        // A character beyond U+FFFF is replaced.
        {2, "A\xF0\x9F\x98\x80", false, 0, 3, {{' ', 2, 10, 0}, {'A', 0, 10, 0}, {0xFFFD, 1, 10, 0}}},
    };
    for (const Case& c : cases) {
        CFontLC* font = Font_ConstructSprite(c.sprite, c.characters, c.proportional, c.separation);
        SCOPED_TRACE(c.characters);
        EXPECT_EQ(font->sprite, c.sprite);
        ASSERT_EQ(font->glyphCount, c.count);
        EXPECT_EQ(font->first, font->glyphs[0]->ch);
        // last is first plus the glyph count, not the highest char: the digits give 32 + 11 = 43,
        // although '9' is 57.
        EXPECT_EQ(font->last, font->first + font->glyphCount);
        EXPECT_EQ(font->lineHeight, sprites[(size_t)c.sprite].height);
        for (int i = 1; i < font->glyphCount; i++) EXPECT_LT(font->glyphs[i - 1]->ch, font->glyphs[i]->ch);
        for (const Expected& e : c.glyphs) {
            FontGlyph* glyph = Font_FindGlyph(font, e.ch);
            ASSERT_NE(glyph, nullptr) << e.ch;
            EXPECT_EQ(glyph->ch, e.ch);
            // In a sprite font w holds the frame number, not a width.
            EXPECT_EQ(glyph->w, e.frame) << e.ch;
            EXPECT_EQ(glyph->h, sprites[(size_t)c.sprite].height);
            EXPECT_EQ(glyph->shift, e.shift) << e.ch;
            EXPECT_EQ(glyph->offset, e.offset) << e.ch;
        }
        delete font;
    }
    // Sprite 7 does not exist, so the font is empty and records -1 in place of the index.
    CFontLC* missing = Font_ConstructSprite(7, "AB", false, 0);
    EXPECT_EQ(missing->glyphCount, 0);
    EXPECT_EQ(missing->sprite, -1);
    delete missing;
}

TEST_F(FontTest, TheBuiltInFontOwnsItsPageEntry)
{
    const uint8_t table[] = {0, 0, 6, 9, 6, 0, 5, 11, 11, 0, 7, 10};
    CFontLC* font = Font_ConstructDefault(table, 32, 34, 17);
    EXPECT_STREQ(font->GetName(), "debug");
    EXPECT_EQ(font->GetSize(), 10);
    EXPECT_EQ(font->antialias, 3);
    EXPECT_EQ(font->expansion, 0.5f);
    ASSERT_EQ(font->glyphCount, 3);
    EXPECT_EQ(font->lineHeight, 11);
    FontGlyph* glyph = Font_FindGlyph(font, 34);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->x, 11);
    EXPECT_EQ(glyph->w, 7);
    EXPECT_EQ(glyph->shift, 7);
    EXPECT_EQ(glyph->offset, 0);
    // The built-in font reaches its texture through a page entry, handed out by pointer. The id 17
    // given to the constructor ends up in that entry.
    const TPageEntry* entry = nullptr;
    Font_GetTexture(font, &entry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->w, 256);
    EXPECT_EQ(entry->h, 128);
    EXPECT_EQ(entry->fullWidth, 256);
    EXPECT_EQ(entry->texture, 17);
    delete font;
}

TEST_F(FontTest, CoverageTexturesAreMadeOnlyForNamedTextureFonts)
{
    CFontLC* font = Font_Construct();
    font->pageWidth = 2;
    font->pageHeight = 1;
    font->coverage = (uint8_t*)MEMORY_ALLOC(2);
    // The page has one byte per texel, which becomes the alpha of a white texel: 0x80 gives
    // 0x80FFFFFF.
    font->coverage[1] = 0x80;
    Font_CreateTexture(font);
    EXPECT_EQ(font->texture, -1) << "no name";
    font->name = (char*)MEMORY_ALLOC(2);
    font->name[0] = 'f';
    Font_CreateTexture(font);
    ASSERT_GE(font->texture, 0);
    EXPECT_EQ(GR_Texture_GetPixels(font->texture)[1], 0x80FFFFFFu);
    // A sprite index resets the texture id to -1 even after a texture was made, so this step has
    // to come last.
    font->sprite = 0;
    Font_CreateTexture(font);
    EXPECT_EQ(font->texture, -1) << "sprite fonts have none";
    delete font;
}

}  // namespace

namespace {

// A scalable font of the system's font package (tools/install-deps).
const char* const KERNED_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Needs a real scalable font with kerning. The system's file is copied under the test's own roots,
// where the loader finds it by name.
TEST_F(FontTest, ScalableFontsKeepKerningAgainstEarlierCharacters)
{
    std::ifstream in(KERNED_FONT, std::ios::binary);
    ASSERT_TRUE(in.good()) << KERNED_FONT;
    std::stringstream bytes;
    bytes << in.rdbuf();
    roots_.Put("bundle/serif.ttf", bytes.str());
    CFontLC* font = Font_ConstructFreeType("serif.ttf", 12, false, false, 32, 127);
    // The range 32 to 127 has 96 codes, so more than 100 glyphs shows that chars outside it are
    // loaded as well.
    ASSERT_GT(font->glyphCount, 100);
    int width = 0, height = 0;
    ASSERT_TRUE(GR_Texture_GetSize(font->texture, &width, &height));
    EXPECT_EQ(width, 512);

    // "LV" kerns: the pair lies on 'V', whose left partner 'L' comes earlier.
    // "PA" kerns too, but 'P' comes after 'A' and is never tried.
    auto pairWith = [&](uint16_t ch, uint16_t other) {
        const FontGlyph* glyph = Font_FindGlyph(font, ch);
        // Pairs lie flat in one array: pair i has the other char at 2 * i and the adjustment at 2
        // * i + 1.
        const int16_t* pairs = FontGlyph_Kerning(glyph);
        for (int i = 0; i < glyph->kerningCount; i++) {
            if (pairs[2 * i] == other) return (int)pairs[2 * i + 1];
        }
        return 0;
    };
    // 'L' is 76 and 'V' is 86, so 'L' is an earlier partner of 'V'. 'P' is 80 and 'A' is 65, which
    // leaves that pair out.
    EXPECT_EQ(pairWith('V', 'L'), -1);
    EXPECT_EQ(pairWith('L', 'V'), 0);
    EXPECT_EQ(pairWith('A', 'P'), 0);
    EXPECT_EQ(pairWith('P', 'A'), 0);
    // Only characters of the range asked for are paired: the glyphs outside
    // it are loaded without kerning.
    bool outsideKerned = false;
    for (int g = 0; g < font->glyphCount; g++) {
        const FontGlyph* outside = font->glyphs[g];
        if (outside->ch > 127) outsideKerned = outsideKerned || outside->kerningCount > 0;
    }
    EXPECT_FALSE(outsideKerned);
    EXPECT_NE(Font_FindGlyph(font, 0xE9), nullptr);  // e acute

    // Anti-aliased rendering gives partial coverage somewhere in the cell.
    FontGlyph* glyph = Font_FindGlyph(font, 'O');
    ASSERT_NE(glyph, nullptr);
    const uint32_t* pixels = GR_Texture_GetPixels(font->texture);
    bool partial = false;
    for (int y = 0; y < font->cache.cellHeight; y++) {
        for (int x = 0; x < font->cache.cellWidth; x++) {
            // 512 is the texture width checked above, and the shift leaves the alpha byte. Values
            // strictly between 0 and 255 come from smoothed edges.
            uint32_t alpha = pixels[(size_t)(glyph->y + y) * 512 + (size_t)(glyph->x + x)] >> 24;
            partial = partial || (alpha > 0 && alpha < 255);
        }
    }
    EXPECT_TRUE(partial);
    delete font;
}

}  // namespace
