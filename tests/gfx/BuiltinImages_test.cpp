/*
 * Checks the built-in image table byte by byte and then through the textures made from it. The
 * table begins with a count and a size and offset for each entry; sixteen entries are raw white
 * masks with their shape in alpha, the last of these being the font, and one more is a PNG. The
 * helpers below read the table directly, so that the layout, the mask values and the glyph
 * rectangles are tested without the code that draws them.
 */
#include "gfx/BuiltinImages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GLTestContext.h"
#include "host/Runner_Reset.h"
#include "image/PNG.h"

namespace {

// Little-endian. The top byte is cast before the shift because a value of 128 or more, shifted by
// 24 as an int, would run into the sign bit.
uint32_t U32(const uint8_t* at) { return (uint32_t)at[0] | at[1] << 8 | at[2] << 16 | (uint32_t)at[3] << 24; }

// After the count come pairs of size and offset, eight bytes each: entry 0 has its size at 4 and
// its offset at 8, entry 1 at 12 and 16. Offsets count from the start of the table.
const uint8_t* Entry(int i) { return BuiltinImages_Table() + U32(BuiltinImages_Table() + 8 + 8 * i); }
uint32_t EntrySize(int i) { return U32(BuiltinImages_Table() + 4 + 8 * i); }

uint32_t RawPixel(int entry, int x, int y)
{
    const uint8_t* data = Entry(entry);
    // Pixels follow a 16-byte header as rows of four-byte values; the width at byte 4 gives the
    // row length. This holds for raw entries, not for the PNG in entry 16.
    return U32(data + 16 + 4 * ((size_t)y * U32(data + 4) + x));
}

TEST(BuiltinImages, EveryEntryLiesWhereTheHeaderSays)
{
    const uint8_t* table = BuiltinImages_Table();
    ASSERT_EQ(U32(table), 17u);
    uint32_t end = 0;
    for (int i = 0; i < 17; i++) {
        SCOPED_TRACE(i);
        uint32_t offset = U32(table + 8 + 8 * i);
        EXPECT_EQ(offset % 128, 0u);
        // The count and 17 pairs take 4 + 17 * 8 = 140 bytes, and the next multiple of 128 is 256.
        // Later entries may leave a gap but must not overlap the one before.
        EXPECT_GE(offset, i == 0 ? 256u : end);
        end = offset + EntrySize(i);
        if (i < 15) {
            // 16 header bytes and 64 * 64 pixels of four bytes: 16 + 16384 = 16400. The font's 256
            // x 128 gives 131088 in the same way.
            EXPECT_EQ(EntrySize(i), 16400u);
            EXPECT_EQ(memcmp(Entry(i), "RAW ", 4), 0);
            EXPECT_EQ(U32(Entry(i) + 4), 64u);
            EXPECT_EQ(U32(Entry(i) + 8), 64u);
            EXPECT_EQ(U32(Entry(i) + 12), 0u);
        }
    }
    EXPECT_EQ(EntrySize(15), 131088u);
    EXPECT_EQ(U32(Entry(15) + 4), 256u);
    EXPECT_EQ(U32(Entry(15) + 8), 128u);
    int width = 0, height = 0;
    ASSERT_TRUE(PNG_GetSize(Entry(16), (int)EntrySize(16), &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    EXPECT_NE(PNG_Decode(Entry(16), (int)EntrySize(16), &width, &height, false), nullptr);
    PNG_FreeDecoded();
}

TEST(BuiltinImages, MasksAreWhiteWithTheirShapesInAlpha)
{
    for (int i = 0; i < 16; i++) {
        int side = i == 15 ? 256 : 64;
        for (int p = 0; p < side * 64; p++) ASSERT_EQ(RawPixel(i, p % side, p / side) & 0xFFFFFF, 0xFFFFFFu) << i;
    }
    struct Case {
        int entry, x, y;
        uint32_t alpha;
    } cases[] = {
        {0, 0, 0, 255},   {0, 63, 63, 255},  {1, 32, 32, 255}, {1, 33, 32, 118}, {1, 33, 33, 45},
        {1, 34, 32, 26},  {1, 40, 40, 0},    {2, 32, 32, 255}, {2, 1, 1, 0},     {3, 4, 4, 255},
        {3, 59, 59, 255}, {3, 3, 30, 105},   {3, 60, 60, 105}, {3, 2, 2, 0},     {4, 30, 29, 255},
        {4, 30, 20, 0},   {4, 2, 31, 0},     {8, 1, 1, 0},     {14, 32, 32, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RawPixel(c.entry, c.x, c.y) >> 24, c.alpha) << c.entry << " at " << c.x << "," << c.y;
    }
    struct Peak {
        int entry;
        uint32_t most;
    } peaks[] = {{5, 222}, {6, 206}, {7, 239}, {8, 239}, {12, 92}, {13, 206}};
    for (const Peak& p : peaks) {
        uint32_t most = 0;
        for (int i = 0; i < 64 * 64; i++) most = std::max(most, RawPixel(p.entry, i % 64, i / 64) >> 24);
        // The brightest alpha must lie between three quarters of the listed peak and the peak
        // itself, for 222 between 166 and 222.
        EXPECT_LE(most, p.most) << p.entry;
        EXPECT_GE(most, p.most * 3 / 4) << p.entry;
    }
}

TEST(BuiltinImages, GlyphsSitInsideTheirRectanglesOfTheFont)
{
    BuiltinGlyph glyph;
    // 31 and 137 lie just outside the range of codes that have glyphs, 32 to 136.
    EXPECT_FALSE(BuiltinFont_Glyph(31, &glyph));
    EXPECT_FALSE(BuiltinFont_Glyph(137, &glyph));
    ASSERT_TRUE(BuiltinFont_Glyph('@', &glyph));
    EXPECT_EQ(glyph.height, 13);
    // Every pixel of the font belongs to exactly the glyph whose rectangle
    // holds it, and every glyph but the space has pixels.
    std::vector<int> owner(256 * 128, -1);
    for (int code = 32; code <= 136; code++) {
        ASSERT_TRUE(BuiltinFont_Glyph(code, &glyph));
        EXPECT_GT(glyph.width, 0) << code;
        ASSERT_LE(glyph.u + glyph.width, 256);
        ASSERT_LE(glyph.v + glyph.height, 128);
        int lit = 0;
        for (int y = glyph.v; y < glyph.v + glyph.height; y++) {
            for (int x = glyph.u; x < glyph.u + glyph.width; x++) {
                EXPECT_EQ(owner[y * 256 + x], -1) << code << " overlaps " << owner[y * 256 + x];
                owner[y * 256 + x] = code;
                lit += RawPixel(15, x, y) >> 24 == 255;
            }
        }
        if (code == 32) {
            EXPECT_EQ(lit, 0);
        } else {
            EXPECT_GT(lit, 0) << code;
        }
    }
    for (int i = 0; i < 256 * 128; i++) {
        if (owner[i] < 0) ASSERT_EQ(RawPixel(15, i % 256, i / 256) >> 24, 0u) << i % 256 << "," << i / 256;
    }
}

TEST(BuiltinImages, EntriesBecomeTexturesOfTheTablesBytes)
{
    ASSERT_TRUE(GLTest_StartGraphics(64, 64));
    GLTexture* square = BuiltinImage_MakeTexture(3);
    ASSERT_NE(square, nullptr);
    // The texture refers to the table's own bytes instead of a copy. Its width is known at once,
    // though it has not been realised yet.
    EXPECT_EQ(square->encoded, Entry(3));
    EXPECT_EQ(TextureWidth(square), 64);
    EXPECT_FALSE(TextureIsRealised(square));
    GLTest_DrawTexture(square, 0, 0, 64, 64);
    EXPECT_EQ(GLTest_ScreenPixel(10, 10), 0xFFFFFFFFu);
    // Drawn at its own size, the mask maps one texel to one pixel, and alpha reaches the screen as
    // stored: 0x69 is 105, the edge value in the mask test's cases.
    EXPECT_EQ(GLTest_ScreenPixel(3, 20), 0x69FFFFFFu);
    EXPECT_EQ(GLTest_ScreenPixel(1, 1), 0x00FFFFFFu);
    GLTexture* spare = BuiltinImage_MakeTexture(16);
    EXPECT_EQ(TextureWidth(spare), 64);
    GLTexture* missing = BuiltinImage_MakeTexture(17);
    // An entry number out of range still gives a texture object, but one without image data.
    EXPECT_EQ(missing->encoded, nullptr);
    EXPECT_EQ(BuiltinImage_MakeTexture(-1)->encoded, nullptr);
    Runner_ResetAll();
}

}  // namespace
