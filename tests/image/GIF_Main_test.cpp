#include "image/GIF_Main.h"

#include <gtest/gtest.h>

#include "core/MemoryManager.h"
#include "image/ImageFixtures.h"

namespace {

struct Decoded {
    uint8_t* pixels = nullptr;
    int width = -7, height = -7;
    explicit Decoded(const Bytes& file, size_t length) { pixels = GIF_Decode(file.data(), (int)length, &width, &height); }
    explicit Decoded(const Bytes& file) : Decoded(file, file.size()) {}
    ~Decoded() { MemoryManager_Free(pixels); }
    std::vector<uint32_t> Words() const
    {
        std::vector<uint32_t> words;
        for (size_t i = 0; pixels && i < (size_t)width * height; i++) words.push_back(PixelAt(pixels, i));
        return words;
    }
};

const std::vector<GifColorType> kColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30},
                                            {1, 1, 1},   {50, 60, 70}, {2, 2, 2},  {3, 3, 3}};

// A screen with the global map and one frame that covers it.
GIFFixture ScreenWithFrame(int width, int height, const Bytes& indices)
{
    GIFFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.globalMap = kColours;
    GIFFrame frame;
    frame.width = width;
    frame.height = height;
    frame.indices = indices;
    fixture.frames = {frame};
    return fixture;
}

TEST(GIF_Main, TransparentIndexHasAlphaZero)
{
    GIFFixture fixture = ScreenWithFrame(3, 2, {0, 5, 1, 5, 2, 3});
    fixture.frames[0].transparentIndex = 5;
    Decoded image(fixture.Encode());
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.Words(), std::vector<uint32_t>({0xFF0000FF, 0x00463C32, 0xFF00FF00, 0x00463C32, 0xFFFF0000,
                                                    0xFF1E140A}));
    // Without the control block every pixel is opaque.
    fixture.frames[0].transparentIndex = -1;
    Decoded opaque(fixture.Encode());
    EXPECT_EQ(PixelAt(opaque.pixels, 1), 0xFF463C32u);
}

TEST(GIF_Main, OnlyTheFirstFrameIsDecoded)
{
    GIFFixture fixture = ScreenWithFrame(2, 2, {1, 1, 1, 1});
    GIFFrame second = fixture.frames[0];
    second.indices = {2, 2, 2, 2};
    fixture.frames.push_back(second);
    Decoded image(fixture.Encode());
    EXPECT_EQ(image.Words(), std::vector<uint32_t>(4, 0xFF00FF00));
}

// The first frame must cover the screen: one that leaves part of it out is
// refused (a few bytes could claim a screen of gigabytes); a frame larger
// than the screen is clipped to it.
TEST(GIF_Main, FirstFramesThatDoNotCoverTheScreenAreRefused)
{
    struct Case {
        const char* name;
        int left, top, width, height;
        bool decoded;
    } cases[] = {
        {"covers", 0, 0, 3, 3, true},
        {"larger", 0, 0, 4, 5, true},
        {"inside", 1, 1, 2, 2, false},
        {"narrower", 0, 0, 2, 3, false},
        {"shifted", 1, 0, 3, 3, false},
        {"outside", 7, 0, 2, 2, false},
    };
    for (const Case& c : cases) {
        GIFFixture fixture;
        fixture.width = fixture.height = 3;
        fixture.globalMap = kColours;
        GIFFrame frame;
        frame.left = c.left;
        frame.top = c.top;
        frame.width = c.width;
        frame.height = c.height;
        for (int i = 0; i < c.width * c.height; i++) frame.indices.push_back((uint8_t)(i % c.width == 0 ? 0 : 1));
        fixture.frames = {frame};
        Decoded image(fixture.Encode());
        EXPECT_EQ(image.pixels != nullptr, c.decoded) << c.name;
        if (!c.decoded) continue;
        EXPECT_EQ(image.width, 3);
        const uint32_t R = 0xFF0000FF, G = 0xFF00FF00;
        EXPECT_EQ(image.Words(), std::vector<uint32_t>({R, G, G, R, G, G, R, G, G})) << c.name;
    }
    // The 35-byte screen of 16384 x 16384 with a 1 x 1 frame, and the same
    // screen within a texture's size.
    for (int side : {16384, 2048}) {
        GIFFixture bomb;
        bomb.width = bomb.height = side;
        bomb.globalMap = kColours;
        GIFFrame dot;
        dot.width = dot.height = 1;
        dot.indices = {1};
        bomb.frames = {dot};
        EXPECT_EQ(Decoded(bomb.Encode()).pixels, nullptr) << side;
    }
}

TEST(GIF_Main, ColourMapsLocalGlobalOrNone)
{
    GIFFrame frame;
    frame.width = 2;
    frame.indices = {0, 3};
    GIFFixture fixture;
    fixture.width = 2;
    fixture.globalMap = kColours;
    // A local map wins over the global one.
    fixture.frames = {frame};
    fixture.frames[0].localMap = {{9, 9, 9}, {8, 8, 8}};
    // Index 3 lies past the 2 local entries: black.
    EXPECT_EQ(Decoded(fixture.Encode()).Words(), std::vector<uint32_t>({0xFF090909, 0xFF000000}));
    // Only a local map.
    fixture.globalMap.clear();
    EXPECT_EQ(Decoded(fixture.Encode()).Words(), std::vector<uint32_t>({0xFF090909, 0xFF000000}));
    // No map at all: nothing to show.
    fixture.frames[0].localMap.clear();
    Bytes file = fixture.Encode();
    ASSERT_FALSE(file.empty());
    Decoded none(file);
    EXPECT_EQ(none.pixels, nullptr);
    EXPECT_EQ(none.width, -7);
}

TEST(GIF_Main, InterlacedFrameComesOutInRowOrder)
{
    GIFFixture fixture = ScreenWithFrame(1, 10, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1});
    fixture.frames[0].interlaced = true;
    Decoded image(fixture.Encode());
    std::vector<uint32_t> expected;
    for (uint8_t index : fixture.frames[0].indices) {
        const GifColorType& c = kColours[index];
        expected.push_back(0xFF000000u | c.Blue << 16 | c.Green << 8 | c.Red);
    }
    EXPECT_EQ(image.Words(), expected);
}

TEST(GIF_Main, DamagedAndTruncatedDataFail)
{
    Bytes indices;
    for (int i = 0; i < 256; i++) indices.push_back((uint8_t)(i * 7 % 8));
    Bytes good = ScreenWithFrame(16, 16, indices).Encode();
    ASSERT_NE(Decoded(good).pixels, nullptr);
    EXPECT_EQ(GIF_Decode(nullptr, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(GIF_Decode(good.data(), -1, nullptr, nullptr), nullptr);
    // Cut anywhere before the frame's last data block ends: no image.
    for (size_t length = 0; length + 2 < good.size(); length++) {
        Decoded image(good, length);
        EXPECT_EQ(image.pixels, nullptr) << length;
        EXPECT_EQ(image.width, -7) << length;
    }
    for (size_t at = 0; at < good.size(); at++) {
        Bytes damaged = good;
        damaged[at] ^= 0xA5;
        Decoded image(damaged);
        if (image.pixels) {
            EXPECT_GT((size_t)image.width * image.height, 0u);
        }
    }
    // A screen too large for the callers' i32 block lengths.
    Bytes huge = good;
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_EQ(Decoded(huge).pixels, nullptr);
}

} // namespace
