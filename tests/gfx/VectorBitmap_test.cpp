/*
 * Gives VectorBitmap_CreateTexture one source for each image kind, sound or damaged, and compares
 * the returned size and the first pixels. The cases are rows of a table whose bytes come from
 * image fixtures or short literals; a loop copies each into a VectorBitmapSource. Pixels are read
 * from the texture's pixelStore, so the fixture only resets the runner and starts no graphics.
 */
#include "gfx/VectorBitmap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "data/Sprite_Vector.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TexturesM.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"

namespace {

// One source and its result. The expected list may be shorter than the image, as only the pixels
// listed are compared.
struct Case {
    const char* name;
    int32_t kind;
    int32_t width, height;  // as the item gives them
    Bytes data, alpha, colours;
    bool withTables;
    int expectedWidth, expectedHeight;  // 0: no texture
    std::vector<uint32_t> expected;     // the texture's first pixels
};

// Compresses with zlib. compressBound gives room for the worst case, and compress then sets length
// to the bytes really written, so the rest is cut off.
Bytes Deflated(const Bytes& bytes)
{
    uLongf length = compressBound((uLong)bytes.size());
    Bytes out(length);
    compress(out.data(), &length, bytes.data(), (uLong)bytes.size());
    out.resize(length);
    return out;
}

// JPEG subtracts 128 from samples before its transform, so a flat 0x80 gives only zero
// coefficients and decodes exactly, without loss.
Bytes Grey8x8() { return Fixture_JPEG(8, 8, 1, Bytes(64, 0x80)); }

class VectorBitmapTest : public ::testing::Test {
protected:
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
};

TEST_F(VectorBitmapTest, EachImageKindDecodesIntoATexture)
{
    GIFFixture gif;
    gif.width = 2;
    gif.globalMap = {{255, 0, 0}, {0, 0, 255}};
    GIFFrame frame;
    frame.width = 2;
    // Index 1 is blue and 0 is red, so the texture starts with blue, then red.
    frame.indices = {1, 0};
    gif.frames = {frame};
    // Rows of 3 indices padded to 4; index 2 is past the 2-entry table.
    const Bytes palette = {0, 1, 2, 9, 1, 1, 0, 9};
    // Entries are four bytes with red first and alpha last: 10, 20, 30, 40 becomes 0x281E140A.
    const Bytes table = {10, 20, 30, 40, 50, 60, 70, 80};
    // Two whole pixels and one spare byte; the 3 x 1 case leaves its third pixel 0 and does not
    // use the 99.
    const Bytes raw = {1, 2, 3, 4, 5, 6, 7, 8, 99};
    // Alpha replaces the top byte and leaves the colour unscaled: 0x40 over grey is 0x40808080.
    // Short alpha changes only the pixels it covers. Short palette data is refused, since 3 rows
    // of 4 bytes need 12 and there are 8, while short raw data still gives a texture.
    const Case cases[] = {
        {"0: JPEG after the block's tables", 0, 0, 0, Grey8x8(), {}, {}, true, 8, 8, {0xFF808080u}},
        {"0: JPEG alone without tables", 0, 0, 0, Grey8x8(), {}, {}, false, 8, 8, {0xFF808080u}},
        {"1: JPEG", 1, 0, 0, Grey8x8(), {}, {}, true, 8, 8, {0xFF808080u, 0xFF808080u}},
        {"2: JPEG with inflated alpha", 2, 0, 0, Grey8x8(), Deflated(Bytes(64, 0x40)), {}, false, 8, 8,
         {0x40808080u, 0x40808080u}},
        {"2: alpha shorter than the image", 2, 0, 0, Grey8x8(), Deflated(Bytes(1, 0x40)), {}, false, 8, 8,
         {0x40808080u, 0xFF808080u}},
        {"2: damaged alpha leaves it opaque", 2, 0, 0, Grey8x8(), Bytes{1, 2, 3}, {}, false, 8, 8, {0xFF808080u}},
        {"3: PNG", 3, 0, 0, Fixture_RGBAPNG(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), {}, {}, false, 2, 1,
         {0x04030201u, 0x08070605u}},
        {"4: GIF", 4, 0, 0, gif.Encode(), {}, {}, false, 2, 1, {0xFFFF0000u, 0xFF0000FFu}},
        {"5: palette", 5, 3, 2, palette, {}, table, false, 3, 2,
         {0x281E140Au, 0x50463C32u, 0, 0x50463C32u, 0x50463C32u, 0x281E140Au}},
        {"8: palette", 8, 3, 2, palette, {}, table, false, 3, 2, {0x281E140Au}},
        {"5: palette rows past the data", 5, 3, 3, palette, {}, table, false, 0, 0, {}},
        {"6: raw, whole pixels only", 6, 3, 1, raw, {}, {}, false, 3, 1, {0x04030201u, 0x08070605u, 0}},
        {"7: raw", 7, 1, 1, raw, {}, {}, false, 1, 1, {0x04030201u}},
        {"9: raw", 9, 2, 1, raw, {}, {}, false, 2, 1, {0x04030201u, 0x08070605u}},
        {"9: raw of no size", 9, 0, 1, raw, {}, {}, false, 0, 0, {}},
        {"10: unknown kind", 10, 1, 1, raw, {}, {}, false, 0, 0, {}},
        {"1: damaged JPEG", 1, 0, 0, Bytes{0xFF, 0xD8, 0xFF, 0x00}, {}, {}, false, 0, 0, {}},
        {"3: no data", 3, 0, 0, {}, {}, {}, false, 0, 0, {}},
    };
    const Bytes tables = {0xFF, 0xD8, 0xFF, 0xD9};  // a tables-only stream with none in it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroed, so the table pointer stays null in cases without tables.
        VectorBitmapSource source = {};
        source.kind = c.kind;
        source.width = c.width;
        source.height = c.height;
        // data() of an empty vector need not be null, so null is passed explicitly.
        source.data = c.data.empty() ? nullptr : c.data.data();
        source.dataLength = (int32_t)c.data.size();
        source.alpha = c.alpha.empty() ? nullptr : c.alpha.data();
        source.alphaLength = (int32_t)c.alpha.size();
        source.colours = c.colours.empty() ? nullptr : c.colours.data();
        source.colourLength = (int32_t)c.colours.size();
        if (c.withTables) {
            source.jpegTables = tables.data();
            source.jpegLength = (int32_t)tables.size();
        }
        // Starting at -1 shows that a failed call itself sets both sizes to 0.
        int width = -1, height = -1;
        int id = VectorBitmap_CreateTexture(&source, &width, &height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
        if (c.expectedWidth == 0) {
            EXPECT_EQ(id, -1);
            continue;
        }
        ASSERT_GE(id, 0);
        // The store may be wider than the image (a power of two).
        const GLTexture* texture = GR_Texture_Get(id);
        int storeWidth = 0, storeHeight = 0;
        ASSERT_TRUE(texture && texture->pixelStore && GR_Texture_GetTextureSize(id, &storeWidth, &storeHeight));
        for (size_t i = 0; i < c.expected.size(); i++) {
            // The position comes from the image width but the store is stepped by its own: pixel 3
            // of a 3-wide image is x 0, y 1, which is index 4 in a store 4 wide.
            size_t x = i % (size_t)width, y = i / (size_t)width;
            EXPECT_EQ(texture->pixelStore[y * (size_t)storeWidth + x], c.expected[i]) << "pixel " << i;
        }
    }
}

}  // namespace
