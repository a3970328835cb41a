/*
 * Checks the table of fonts that a game file fills and that calls at run time extend, empty and
 * refill by index. A built game file with two fonts around an empty slot goes through the loader,
 * either intact or with bytes overwritten to make the load stop. Later tests add, delete and
 * replace fonts on top of the loaded table, so each expected index follows from the calls before
 * it. Sprite fonts given by a first code also depend on the character table that came with the
 * file.
 */
#include "gfx/Font_Main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "gfx/Font_Class.h"
#include "gfx/FontTestSupport.h"
#include "gpu/TPageEntry.h"
#include "load/LoaderTestSupport.h"
#include "load/Texture_Load.h"

using gamebuild::FileFont;
using gamebuild::FileGlyph;
using gamebuild::GameFile;

namespace {

class FontTableTest : public fonttest::FontLoaderTest {
protected:
    // Two fonts around an empty slot, on one texture page entry.
    static GameFile Fonts()
    {
        GameFile file;
        // FONT becomes entry 4 of the chunk order; the damaged-chunk test replaces that same entry
        // by index.
        file.order.insert(file.order.begin() + 4, "FONT");
        file.pageEntries = {gamebuild::FilePageEntry{10, 20, 64, 32, 0, 0, 64, 32, 64, 32, 0}};
        file.textures = {{0, gamebuild::PngImage(128, 64)}};
        FileFont a;
        a.name = "fnt_a";
        a.face = "Arial";
        a.size = 14;
        a.bold = true;
        // The word packs the first char in the low 16 bits, the charset in the next byte and
        // antialias in the top one: 0x02010020. The load test expects the top byte less one, so 2
        // is read back as 1.
        a.rangeWord = 32 | 1u << 16 | 2u << 24;
        a.last = 127;
        a.pageEntry = 0;
        a.xscale = 2;
        a.yscale = 0.5f;
        FileGlyph glyphA;
        glyphA.ch = 'A';
        glyphA.x = 1;
        glyphA.y = 2;
        glyphA.w = 3;
        glyphA.h = 9;
        glyphA.shift = 4;
        glyphA.offset = -1;
        glyphA.kerning = {{'V', -2}};
        FileGlyph glyphB = glyphA;
        glyphB.ch = 'B';
        glyphB.h = 11;
        // glyphB starts as a copy of glyphA, so the copied kerning has to be removed.
        glyphB.kerning.clear();
        a.glyphs = {glyphA, glyphB};
        // An absent font still takes an index, which keeps fnt_b at 2.
        FileFont gap;
        gap.present = false;
        FileFont b;
        b.name = "fnt_b";
        b.face = "Courier";
        file.fonts = {a, gap, b};
        return file;
    }
};

TEST_F(FontTableTest, FontsLoadFromTheChunk)
{
    GameFile file = Fonts();
    ASSERT_EQ(Load(file), 0);
    ASSERT_EQ(Font_GetCount(), 3);
    EXPECT_TRUE(Font_Exists(0));
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_TRUE(Font_Exists(2));
    EXPECT_FALSE(Font_Exists(3));
    EXPECT_FALSE(Font_Exists(-1));
    EXPECT_STREQ(Font_GetName(0), "fnt_a");
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_STREQ(Font_GetName(5), "<undefined>");
    EXPECT_EQ(Font_Get(1), nullptr);
    EXPECT_EQ(Font_Find("fnt_b"), 2);
    EXPECT_EQ(Font_Find("FNT_B"), -1);

    CFontLC* a = Font_Get(0);
    ASSERT_NE(a, nullptr);
    // The font object reports its face, while Font_GetName gives the table's name for the slot,
    // "fnt_a".
    EXPECT_STREQ(a->GetName(), "Arial");
    EXPECT_EQ(a->GetSize(), 14);
    EXPECT_TRUE(a->GetBold());
    EXPECT_FALSE(a->GetItalic());
    EXPECT_EQ(a->GetFirst(), 32);
    EXPECT_EQ(a->GetLast(), 127);
    EXPECT_EQ(a->charset, 1);
    EXPECT_EQ(a->antialias, 1);
    // The page size comes from the page entry's 64 x 32, not from the 128 x 64 texture.
    EXPECT_EQ(a->pageWidth, 64);
    EXPECT_EQ(a->pageHeight, 32);
    EXPECT_EQ(a->xscale, 2.0f);
    EXPECT_EQ(a->yscale, 0.5f);
    // The line height is that of the tallest glyph: 'A' has 9 and 'B' has 11.
    EXPECT_EQ(Font_GetLineHeight(a), 11);
    FontGlyph* glyph = Font_FindGlyph(a, 'A');
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->x, 1);
    EXPECT_EQ(glyph->y, 2);
    EXPECT_EQ(glyph->shift, 4);
    EXPECT_EQ(glyph->offset, -1);
    EXPECT_NE(Font_FindGlyph(a, 'B'), nullptr);
    EXPECT_EQ(Font_FindGlyph(a, 'C'), nullptr);
    const TPageEntry* entry = nullptr;
    EXPECT_EQ(Font_GetTexture(a, &entry), -1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->x, 10);
    // The file's texture number 0 has been replaced by the id of the loaded texture.
    EXPECT_EQ(entry->texture, TXTR_TextureIds[0]);

    // A range word of the first char alone leaves charset and antialias.
    CFontLC* b = Font_Get(2);
    EXPECT_EQ(b->charset, 0);
    EXPECT_EQ(b->antialias, 0);
    EXPECT_EQ(b->glyphCount, 0);
    EXPECT_EQ(b->pageWidth, 0);
    EXPECT_EQ(Font_FindGlyph(b, 'A'), nullptr);
}

TEST_F(FontTableTest, DamagedFontChunksStopTheLoad)
{
    // Each damage function patches the built bytes in place. The word at chunk + 12 is the file
    // offset of the first font's entry, and the other fields are reached from there. memcpy is
    // used because the offsets need not be aligned.
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>& bytes, uint32_t chunk);
        const char* line;
    } cases[] = {
        {"glyph count past the chunk",
         [](std::vector<uint8_t>& bytes, uint32_t chunk) {
             // At 4 bytes per glyph offset, this count asks for 0x40000000 bytes of table, far
             // more than the chunk holds.
             uint32_t entry, count = 0x10000000;
             memcpy(&entry, &bytes[chunk + 12], 4);
             memcpy(&bytes[entry + 40], &count, 4);
         },
         "Damaged game file: FONT chunk: font glyph table"},
        {"glyph outside the chunk",
         [](std::vector<uint8_t>& bytes, uint32_t chunk) {
             uint32_t entry, glyph = 16;
             memcpy(&entry, &bytes[chunk + 12], 4);
             memcpy(&bytes[entry + 44], &glyph, 4);
         },
         "Damaged game file: FONT chunk: font glyph at offset 16"},
        {"entry outside the chunk",
         [](std::vector<uint8_t>& bytes, uint32_t chunk) {
             uint32_t entry = 8;
             memcpy(&bytes[chunk + 12], &entry, 4);
         },
         "Damaged game file: FONT chunk: font entry at offset 8"},
        {"page entry outside the file",
         [](std::vector<uint8_t>& bytes, uint32_t chunk) {
             // Close to the top of the 32-bit range: adding 16 already wraps to 0, so a bounds
             // check must not rely on a 32-bit sum.
             uint32_t entry, page = 0xFFFFFFF0;
             memcpy(&entry, &bytes[chunk + 12], 4);
             memcpy(&bytes[entry + 28], &page, 4);
         },
         "Damaged game file: FONT chunk: font page entry"},
    };
    for (const Case& c : cases) {
        GameFile file = Fonts();
        std::vector<uint8_t> bytes = file.Build();
        c.damage(bytes, file.chunkOffsets["FONT"]);
        EXPECT_EQ(LoadBytes(bytes), 1) << c.name;
        EXPECT_EQ(LineStarting("Damaged game file:").substr(0, strlen(c.line)), c.line) << c.name;
        // The cases share the global tables, so what a stopped load left is freed before the next
        // one.
        Runner_FreeGame();
    }

    // A chunk shorter than its character table.
    GameFile file = Fonts();
    file.fonts.clear();
    // "FONT_" is written as a raw chunk whose tag is its first four letters.
    file.order[4] = "FONT_";
    // The character table is 256 entries of 2 bytes, so 12 bytes cannot hold it.
    file.rawChunks["FONT_"] = std::vector<uint8_t>(12, 0);
    std::vector<uint8_t> bytes = file.Build();
    EXPECT_EQ(LoadBytes(bytes), 1);
    EXPECT_EQ(LineStarting("Damaged game file:"),
              "Damaged game file: FONT chunk: the chunk's 12 bytes leave no room for the 512-byte character table");
}

// An index stays valid for its font whatever happens to other slots. Deleting empties a slot
// without shrinking the count, adding appends at the end, and replacing fills a slot in place.
TEST_F(FontTableTest, AddingDeletingAndReplacingKeepIndicesAndNames)
{
    GameFile file = Fonts();
    ASSERT_EQ(Load(file), 0);
    fonttest::PutSprites({{3, 10, 16, {}}});
    // A file FreeType cannot open makes no font and takes no slot.
    EXPECT_EQ(Font_Add("none.ttf", 12, false, false, 32, 127), -1);
    EXPECT_EQ(Font_GetCount(), 3);
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    roots_.Put("bundle/sans.ttf", bytes.str());
    EXPECT_EQ(Font_Add("sans.ttf", 12, false, false, 32, 127), 3);
    EXPECT_STREQ(Font_GetName(3), "__newfont3");
    EXPECT_GT(Font_Get(3)->glyphCount, 100);
    EXPECT_EQ(Font_AddSpriteExt(0, "ab", false, 0), 4);
    EXPECT_EQ(Font_AddSpriteExt(0, "cd", false, 0), 5);
    EXPECT_EQ(Font_GetCount(), 6);

    EXPECT_TRUE(Font_Delete(2));
    EXPECT_FALSE(Font_Delete(2));
    EXPECT_FALSE(Font_Delete(9));
    EXPECT_EQ(Font_GetCount(), 6);
    EXPECT_FALSE(Font_Exists(2));
    EXPECT_STREQ(Font_GetName(2), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_b"), -1);

    // Unlike Font_Add, replacing succeeds with a file that cannot be opened. The slot keeps its
    // name and gets a font of the new size, 20.
    EXPECT_TRUE(Font_Replace(0, "none.ttf", 20, false, false, 32, 127));
    EXPECT_STREQ(Font_GetName(0), "fnt_a");
    EXPECT_EQ(Font_Find("fnt_a"), 0);
    EXPECT_EQ(Font_Get(0)->GetSize(), 20);
    // A slot refilled after a delete is named like an added one.
    EXPECT_TRUE(Font_ReplaceSpriteExt(2, 0, "xy", false, 0));
    EXPECT_STREQ(Font_GetName(2), "__newfont2");
    EXPECT_EQ(Font_Find("__newfont2"), 2);
    EXPECT_TRUE(Font_Replace(1, "none.ttf", 12, false, false, 32, 127));
    EXPECT_STREQ(Font_GetName(1), "__newfont1");

    // The indices just outside the six slots, 0 to 5.
    for (int bad : {-1, 6}) {
        EXPECT_FALSE(Font_Replace(bad, "none.ttf", 12, false, false, 32, 127));
        EXPECT_FALSE(Font_ReplaceSprite(bad, 0, 65, false, 0));
        EXPECT_FALSE(Font_ReplaceSpriteExt(bad, 0, "a", false, 0));
    }
    EXPECT_EQ(Font_GetCount(), 6);
}

TEST_F(FontTableTest, SpriteFontsByFirstCodeMapThroughTheCharacterTable)
{
    GameFile file = Fonts();
    file.fontCharacters.assign(256, 0);
    // Entries start as their own codes, so just the three changed below show the mapping.
    for (int i = 0; i < 256; i++) file.fontCharacters[(size_t)i] = (uint16_t)i;
    file.fontCharacters[65] = 'x';
    file.fontCharacters[66] = 0x263A;  // three UTF-8 bytes
    file.fontCharacters[67] = 'z';
    ASSERT_EQ(Load(file), 0);
    fonttest::PutSprites({{3, 10, 16, {}}});

    auto chars = [](int index) {
        std::vector<int> out;
        CFontLC* font = Font_Get(index);
        for (int i = 0; font && i < font->glyphCount; i++) out.push_back(font->glyphs[i]->ch);
        return out;
    };
    int added = Font_AddSprite(0, 65, false, 0);
    // The sprite has 3 frames, so the codes run from 65 to 67 and map to 'x', U+263A and 'z'. The
    // glyphs are sorted by char with the appended space first, which moves U+263A to the end.
    EXPECT_EQ(chars(added), (std::vector<int>{' ', 'x', 'z', 0x263A}));
    // Replacing does not use the table: the codes themselves become the chars.
    EXPECT_TRUE(Font_ReplaceSprite(added, 0, 65, false, 0));
    EXPECT_EQ(chars(added), (std::vector<int>{' ', 'A', 'B', 'C'}));
    // Past the table's 256 entries the codes stand for themselves.
    EXPECT_EQ(chars(Font_AddSprite(0, 300, false, 0)), (std::vector<int>{' ', 300, 301, 302}));
    // The run crosses the table's end: 254 and 255 are looked up, 256 is not.
    EXPECT_EQ(chars(Font_AddSprite(0, 254, false, 0)), (std::vector<int>{' ', 254, 255, 256}));

    // Without a FONT chunk there is no table.
    Font_Init();
    EXPECT_EQ(chars(Font_AddSprite(0, 65, false, 0)), (std::vector<int>{' ', 'A', 'B', 'C'}));
}

}  // namespace
