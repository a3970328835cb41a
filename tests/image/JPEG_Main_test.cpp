#include "image/JPEG_Main.h"

#include <gtest/gtest.h>

#include "core/MemoryManager.h"
#include "image/ImageFixtures.h"

namespace {

struct Decoded {
    uint8_t* pixels = nullptr;
    int width = -7, height = -7;
    explicit Decoded(const Bytes& file, size_t length)
    {
        pixels = JPEG_Decode(file.data(), (int)length, &width, &height);
    }
    explicit Decoded(const Bytes& file) : Decoded(file, file.size()) {}
    ~Decoded() { MemoryManager_Free(pixels); }
};

TEST(JPEG_Main, DecodesGreyAndColour)
{
    // Flat blocks at quality 100 come back exact.
    Decoded grey(Fixture_JPEG(8, 8, 1, Bytes(64, 0x80)));
    ASSERT_NE(grey.pixels, nullptr);
    EXPECT_EQ(grey.width, 8);
    EXPECT_EQ(grey.height, 8);
    for (size_t i = 0; i < 64; i++) EXPECT_EQ(PixelAt(grey.pixels, i), 0xFF808080u) << i;

    Bytes samples;
    for (int i = 0; i < 16 * 8; i++) samples.insert(samples.end(), {200, 100, 50});
    Decoded colour(Fixture_JPEG(16, 8, 3, samples));
    ASSERT_NE(colour.pixels, nullptr);
    EXPECT_EQ(colour.width, 16);
    for (size_t i = 0; i < 128; i++) {
        const uint8_t* p = colour.pixels + i * 4;
        EXPECT_NEAR(p[0], 200, 2);
        EXPECT_NEAR(p[1], 100, 2);
        EXPECT_NEAR(p[2], 50, 2);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(JPEG_Main, FourComponentsAreCopiedAsTheyAre)
{
    Bytes samples;
    for (int i = 0; i < 8 * 8; i++) samples.insert(samples.end(), {10, 100, 200, 50});
    Decoded image(Fixture_JPEG(8, 8, 4, samples));
    ASSERT_NE(image.pixels, nullptr);
    const uint8_t expected[4] = {10, 100, 200, 50};
    for (int c = 0; c < 4; c++) EXPECT_NEAR(image.pixels[c], expected[c], 2) << c;
}

TEST(JPEG_Main, OddSizesKeepRowOrder)
{
    // A 3 x 5 grey image with one bright row at the bottom.
    Bytes samples(15, 0);
    for (int x = 0; x < 3; x++) samples[12 + x] = 255;
    Decoded image(Fixture_JPEG(3, 5, 1, samples));
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 5);
    EXPECT_LT(image.pixels[0], 40);
    EXPECT_GT(image.pixels[14 * 4], 215);
}

TEST(JPEG_Main, DamagedAndTruncatedDataFail)
{
    Bytes samples;
    for (int i = 0; i < 24 * 24 * 3; i++) samples.push_back((uint8_t)(i * 37));
    Bytes good = Fixture_JPEG(24, 24, 3, samples, 90);
    ASSERT_NE(Decoded(good).pixels, nullptr);
    EXPECT_EQ(JPEG_Decode(nullptr, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(JPEG_Decode(good.data(), 0, nullptr, nullptr), nullptr);
    // Every truncation fails, up to and including the missing end marker.
    for (size_t length = 1; length < good.size() - 2; length++) {
        Decoded image(good, length);
        EXPECT_EQ(image.pixels, nullptr) << length;
        EXPECT_EQ(image.width, -7) << length;
    }
    // Damaged headers and markers fail; damaged scan data may decode, never crashes.
    struct Damage {
        size_t at;
        uint8_t value;
    };
    const Damage broken[] = {{0, 0x00}, {1, 0x00}, {3, 0xC1}};
    for (const Damage& d : broken) {
        Bytes damaged = good;
        damaged[d.at] = d.value;
        EXPECT_EQ(Decoded(damaged).pixels, nullptr) << d.at;
    }
    for (size_t at = 0; at < good.size(); at += 3) {
        Bytes damaged = good;
        damaged[at] ^= 0x5A;
        Decoded image(damaged);
        if (image.pixels) {
            EXPECT_GT(image.width, 0);
        }
    }
}

// Coded data that ends at a marker before the last row would decode the rest
// as nothing: the decode stops and fails instead.
TEST(JPEG_Main, CodedDataEndingEarlyStopsTheDecode)
{
    Bytes samples;
    for (int i = 0; i < 64 * 64 * 3; i++) samples.push_back((uint8_t)(i * 37));
    Bytes good = Fixture_JPEG(64, 64, 3, samples, 90);
    size_t scan = 0;
    for (size_t i = 0; i + 3 < good.size(); i++)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) scan = i + 2 + (good[i + 2] << 8 | good[i + 3]);
    ASSERT_GT(scan, 0u);
    Bytes cut(good.begin(), good.begin() + (long)(scan + (good.size() - scan) / 3));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    EXPECT_EQ(Decoded(cut).pixels, nullptr);

    // A frame of 512 x 512 with a few bytes of coded data.
    Bytes bomb = Fixture_Regression("fuzz_jpeg-JPEG_Main_cpp_121-16000x16000-bomb.bin");
    ASSERT_GT(bomb.size(), 0x4Fu);
    ASSERT_EQ(bomb[0x48], 0xC0);
    const uint8_t size[4] = {0x02, 0x00, 0x02, 0x00};
    memcpy(bomb.data() + 0x4C, size, 4);
    EXPECT_EQ(Decoded(bomb).pixels, nullptr);
}

TEST(JPEG_Main, SkipPastTheEndStops)
{
    // An APP1 segment whose length runs past the data: the skip stops at the end
    // and the decode fails instead of reading beyond it.
    Bytes file = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 1, 2, 3, 4};
    Decoded image(file);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(JPEG_Main, TablesOnlyStreamBeforeTheImageIsSkipped)
{
    Bytes image = Fixture_JPEG(8, 8, 1, Bytes(64, 0x40));
    // A tables-only datastream is SOI, tables, EOI; here an empty one: SOI EOI.
    Bytes file = {0xFF, 0xD8, 0xFF, 0xD9};
    file.insert(file.end(), image.begin(), image.end());
    Decoded decoded(file);
    ASSERT_NE(decoded.pixels, nullptr);
    EXPECT_EQ(PixelAt(decoded.pixels, 0), 0xFF404040u);
}

} // namespace
