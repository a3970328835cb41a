/*
 * Feeds PNG files built in memory to PNG_Decode and PNG_GetSize, and raw pixels to Image_BoxHalve.
 * A successful decode gives RGBA pixels that the decoder keeps until the next decode or
 * PNG_FreeDecoded, so the tests read them before either call. Failures are judged by the null or
 * false result and, where a DebugConsoleCapture is set up, by the exact console text. The texture
 * scale is a global, so ScaleSetting changes it for one case at a time.
 */
#include "image/PNG.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "image/ImageFixtures.h"

namespace {

// Sets the global TextureScaleOption for one scope and puts the old value back in the destructor,
// which also runs when an ASSERT leaves the test early. The old value is taken in the initialiser
// list, before the body overwrites it.
struct ScaleSetting {
    int previous;
    explicit ScaleSetting(int scale) : previous(TextureScaleOption) { TextureScaleOption = scale; }
    ~ScaleSetting() { TextureScaleOption = previous; }
};

// Every colour type and depth comes out as 8-bit RGBA rows of width x 4 bytes.
TEST(PNG, DecodesEveryLayoutToRGBA)
{
    std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    struct Case {
        const char* name;
        int colourType, bitDepth, width;
        Bytes row;
        std::vector<png_color> palette;
        Bytes transparency;
        std::vector<uint32_t> expected;
    };
    // Expected words hold red in the lowest byte and alpha in the highest, so {1, 2, 3, 0} reads
    // as 0x00030201. Samples below 8 bits are packed from the high bit, and grey ones are
    // stretched to 0-255: the grey2 row 0x60 starts 01 10, giving 1 x 85 = 0x55 and 2 x 85 = 0xAA.
    // The palette2 row 0x24 starts 00 10 01, entries 0, 2 and 1. Palette entries past the
    // transparency list stay opaque, as the third one does in "palette trns".
    const Case cases[] = {
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 2, {1, 2, 3, 0, 250, 251, 252, 253}, {}, {}, {0x00030201, 0xFDFCFBFA}},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, 2, {1, 2, 3, 4, 5, 6}, {}, {}, {0xFF030201, 0xFF060504}},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, 2, {0x80, 0}, {}, {}, {0xFF808080, 0xFF000000}},
        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, {0x40, 0x10}, {}, {}, {0x10404040}},
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, 3, {0xA0}, {}, {}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"grey2", PNG_COLOR_TYPE_GRAY, 2, 2, {0x60}, {}, {}, {0xFF555555, 0xFFAAAAAA}},
        {"grey4", PNG_COLOR_TYPE_GRAY, 4, 2, {0xF0}, {}, {}, {0xFFFFFFFF, 0xFF000000}},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, 1, {0x80, 0x80}, {}, {}, {0xFF808080}},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, 1, {0xFF, 0xFF, 0x80, 0x80, 0, 0}, {}, {}, {0xFF0080FF}},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 1, {0, 0, 0xFF, 0xFF, 0x10, 0x10, 0, 0}, {}, {}, {0x0010FF00}},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, 3, {2, 0, 1}, palette, {}, {0xFF5A5046, 0xFF1E140A, 0xFF3C3228}},
        {"palette trns", PNG_COLOR_TYPE_PALETTE, 8, 3, {0, 1, 2}, palette, {0, 128}, {0x001E140A, 0x803C3228, 0xFF5A5046}},
        {"palette2", PNG_COLOR_TYPE_PALETTE, 2, 3, {0x24}, palette, {}, {0xFF1E140A, 0xFF5A5046, 0xFF3C3228}},
    };
    for (const Case& c : cases) {
        PNGFixture fixture;
        fixture.width = c.width;
        fixture.colourType = c.colourType;
        fixture.bitDepth = c.bitDepth;
        fixture.rows = {c.row};
        fixture.palette = c.palette;
        fixture.transparency = c.transparency;
        Bytes file = fixture.Encode();
        ASSERT_FALSE(file.empty()) << c.name;
        int width = 0, height = 0;
        uint8_t* pixels = PNG_Decode(file.data(), (int)file.size(), &width, &height, false);
        ASSERT_NE(pixels, nullptr) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, 1) << c.name;
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(PixelAt(pixels, i), c.expected[i]) << c.name << " pixel " << i;
        PNG_FreeDecoded();
    }
}

TEST(PNG, InterlacedImageComesOutInRowOrder)
{
    Bytes pixels;
    for (int i = 0; i < 9 * 9; i++) pixels.insert(pixels.end(), {(uint8_t)i, (uint8_t)(i * 3), 7, 255});
    PNGFixture fixture;
    // Nine is one more than the 8 x 8 tile of PNG interlacing, so the passes also meet partial
    // tiles. The first byte counts from 0 to 80, so each pixel is distinct and a misplaced one
    // shows.
    fixture.width = fixture.height = 9;
    fixture.interlaced = true;
    for (int y = 0; y < 9; y++) fixture.rows.emplace_back(pixels.begin() + y * 36, pixels.begin() + (y + 1) * 36);
    Bytes file = fixture.Encode();
    int width, height;
    uint8_t* decoded = PNG_Decode(file.data(), (int)file.size(), &width, &height, false);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(Bytes(decoded, decoded + pixels.size()), pixels);
    PNG_FreeDecoded();
}

TEST(PNG, HalvesByTheTextureScaleWhenAllowed)
{
    struct Case {
        int scale, width, height;
        bool allow;
        int expectedWidth, expectedHeight;
    };
    // The expected sizes follow from halving while the scale, itself halved and rounded down, is
    // above 1: scale 3 gives one step (8 to 4), scale 4 gives two (8 to 2). A side of 1 stops it,
    // so 4 x 2 at scale 8 ends at 2 x 1 and 1 x 100 stays. Odd sides round down, 5 x 3 becoming 2
    // x 1.
    const Case cases[] = {
        {2, 256, 128, true, 128, 64},
        {2, 256, 128, false, 256, 128},
        {1, 8, 8, true, 8, 8},
        {3, 8, 8, true, 4, 4},
        {4, 8, 8, true, 2, 2},
        {4, 1, 100, true, 1, 100},
        {8, 4, 2, true, 2, 1},
        {2, 5, 3, true, 2, 1},
    };
    for (const Case& c : cases) {
        ScaleSetting scale(c.scale);
        Bytes file = Fixture_RGBAPNG(c.width, c.height, Bytes((size_t)c.width * c.height * 4, 9));
        int width, height;
        uint8_t* pixels = PNG_Decode(file.data(), (int)file.size(), &width, &height, c.allow);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(width, c.expectedWidth) << c.scale << " " << c.width << "x" << c.height;
        EXPECT_EQ(height, c.expectedHeight) << c.scale << " " << c.width << "x" << c.height;
        EXPECT_EQ(PixelAt(pixels, (size_t)width * height - 1), 0x09090909u);
        PNG_FreeDecoded();
    }
}

TEST(PNG, BoxHalveAveragesEachTwoByTwoBlockTruncated)
{
    // 4 x 2 source: the left block averages to (1+2+3+5)/4 = 2 (truncated), the right block is 255 everywhere.
    Bytes source = {1, 10, 0, 255, 2, 20, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                    3, 30, 0, 255, 5, 41, 3, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    Bytes dest(8);
    // Green is truncated as well: 10 + 20 + 30 + 41 = 101, and 101 / 4 gives 25. Blue sums to 3
    // and gives 0.
    Image_BoxHalve(2, 1, dest.data(), 4, 2, source.data());
    EXPECT_EQ(dest, Bytes({2, 25, 0, 255, 255, 255, 255, 255}));
    // In place, the result is packed at the start of the block.
    Image_BoxHalve(2, 1, source.data(), 4, 2, source.data());
    // The call has overwritten source, so the result is compared with dest from the earlier call.
    EXPECT_EQ(Bytes(source.begin(), source.begin() + 8), dest);
}

TEST(PNG, NewDecodeReplacesTheKeptImage)
{
    Bytes first = Fixture_RGBAPNG(1, 1, {1, 1, 1, 1});
    Bytes second = Fixture_RGBAPNG(2, 1, {2, 2, 2, 2, 3, 3, 3, 3});
    int width, height;
    ASSERT_NE(PNG_Decode(first.data(), (int)first.size(), &width, &height, false), nullptr);
    // The first decode's pixels must not be used after this call, so its result was only checked
    // for null.
    uint8_t* pixels = PNG_Decode(second.data(), (int)second.size(), &width, &height, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(PixelAt(pixels, 1), 0x03030303u);
    // A failed decode frees the kept image too.
    EXPECT_EQ(PNG_Decode("junk", 4, &width, &height, false), nullptr);
    // Called twice with nothing kept, to check that freeing again does no harm.
    PNG_FreeDecoded();
    PNG_FreeDecoded();
}

TEST(PNG, DamagedAndTruncatedDataFailCleanly)
{
    Bytes good = Fixture_RGBAPNG(3, 2, Bytes(24, 0x55));
    DebugConsoleCapture console;
    int width = 7, height = 7;
    EXPECT_EQ(PNG_Decode(nullptr, 0, &width, &height, false), nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    // A wrong signature takes the error path too.
    EXPECT_EQ(console.text, "Not a PNGReadPNG :: a PNG error occured");

    Bytes notPNG = good;
    notPNG[1] = 'Q';
    EXPECT_EQ(PNG_Decode(notPNG.data(), (int)notPNG.size(), &width, &height, false), nullptr);
    EXPECT_EQ(PNG_Decode(good.data(), -5, &width, &height, false), nullptr);

    // Cut anywhere before the closing IEND chunk (12 bytes, never read).
    for (size_t length = 0; length < good.size() - 12; length++) {
        console.text.clear();
        EXPECT_EQ(PNG_Decode(good.data(), (int)length, &width, &height, false), nullptr) << length;
        // Fewer than 8 bytes cannot hold the signature, so both messages appear; from 8 on the
        // signature matches and just the read error is left.
        EXPECT_EQ(console.text, length < 8 ? "Not a PNGReadPNG :: a PNG error occured" : "ReadPNG :: a PNG error occured") << length;
    }
    // Any damaged byte after the signature breaks a chunk's CRC.
    for (size_t at = 8; at < good.size() - 12; at++) {
        Bytes damaged = good;
        damaged[at] ^= 0x21;
        EXPECT_EQ(PNG_Decode(damaged.data(), (int)damaged.size(), &width, &height, false), nullptr) << at;
    }
    EXPECT_NE(PNG_Decode(good.data(), (int)good.size(), &width, &height, false), nullptr);
    PNG_FreeDecoded();
}

TEST(PNG, ImageTooLargeForItsLengthsFails)
{
    // The header claims 40000 x 40000 pixels: 6.4 GB of RGBA.
    Bytes file = Fixture_RGBAPNG(1, 1, {0, 0, 0, 0});
    // Width and height, 0x9C40 = 40000 each, are stored high byte first from offset 16, behind the
    // 8-byte signature, the chunk length and the chunk type.
    uint8_t size[8] = {0, 0, 0x9C, 0x40, 0, 0, 0x9C, 0x40};
    memcpy(file.data() + 16, size, 8);
    // The CRC covers the chunk's type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored behind them at 29. With the old CRC the file would fail as damaged, not for its size.
    uint32_t crc = crc32(0, file.data() + 12, 17);
    uint8_t crcBytes[4] = {(uint8_t)(crc >> 24), (uint8_t)(crc >> 16), (uint8_t)(crc >> 8), (uint8_t)crc};
    memcpy(file.data() + 29, crcBytes, 4);
    DebugConsoleCapture console;
    int width, height;
    EXPECT_TRUE(PNG_GetSize(file.data(), (int)file.size(), &width, &height));
    EXPECT_EQ(width, 40000);
    EXPECT_EQ(PNG_Decode(file.data(), (int)file.size(), &width, &height, false), nullptr);
    EXPECT_EQ(console.text,
              "Image of 40000 x 40000 pixels refused: more than the 2048 x 2048 of the largest texture\n"
              "ReadPNG :: a PNG error occured");
}

TEST(PNG, GetSizeReadsTheHeaderOnly)
{
    Bytes file = Fixture_RGBAPNG(5, 3, Bytes(60, 1));
    int width = 0, height = 0;
    EXPECT_TRUE(PNG_GetSize(file.data(), (int)file.size(), &width, &height));
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);

    DebugConsoleCapture console;
    width = height = 1;
    // Twenty bytes end right after the width, before the height. Unlike PNG_Decode, a failure here
    // leaves both outputs alone, which the last two checks show.
    EXPECT_FALSE(PNG_GetSize(file.data(), 20, &width, &height));
    EXPECT_EQ(console.text, "getTextureInfo :: a PNG error occured");
    console.text.clear();
    EXPECT_FALSE(PNG_GetSize("GIF89a....", 10, &width, &height));
    EXPECT_EQ(console.text, "Not a PNGgetTextureInfo :: a PNG error occured");
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
}

} // namespace
