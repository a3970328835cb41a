#include "core/Colour.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Colour, PackingKeepsLowBytes)
{
    struct Case {
        int r, g, b;
        uint32_t rgb;
    };
    const Case cases[] = {
        { 255, 128, 0, 0x0080FFu },
        { 0, 0, 255, 0xFF0000u },
        { 256, 0, 0, 0x000000u },
        { -1, 0, 0, 0x0000FFu },
        { 0x1234, 0x56, -2, 0xFE5634u },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Colour_MakeRGB(c.r, c.g, c.b), c.rgb);
        EXPECT_EQ(Colour_MakeBGR(c.b, c.g, c.r), c.rgb);
        // Random particle colours: the BGR word's bytes in memory order, read back.
        uint32_t word = Colour_MakeBGR(c.r, c.g, c.b);
        uint8_t bytes[4];
        std::memcpy(bytes, &word, sizeof word);
        EXPECT_EQ(Colour_FromRGB(bytes), c.rgb);
    }
}

TEST(Colour, RGBToHSV)
{
    struct Case {
        uint32_t colour;
        uint32_t hue, saturation, value;
    };
    const Case cases[] = {
        { 0x0000FF, 0, 255, 255 },   // red
        { 0x00FF00, 85, 255, 255 },  // green: 120 * 255 / 360 = 85.0
        { 0xFF0000, 170, 255, 255 }, // blue
        { 0x808080, 0, 0, 128 },     // grey
        { 0x000000, 0, 0, 0 },
        { 0xFFFFFF, 0, 0, 255 },
        { 0x00FFFF, 43, 255, 255 },  // yellow: red wins the tie with green, 60 degrees
        { 0xFF00FF, 213, 255, 255 }, // magenta: (r - g) * 60 + 240 would be 300; red wins: -60 + 360
        { 0x8000FF, 234, 255, 255 }, // red is largest, blue above green: -30 wraps to 330
        { 0xFF0080, 191, 255, 255 }, // blue is largest: 270
        { 0x000080, 0, 255, 128 },
    };
    for (const Case& c : cases) {
        uint32_t hsv = Colour_RGBToHSV(c.colour);
        EXPECT_EQ(hsv & 255, c.hue) << std::hex << c.colour;
        EXPECT_EQ((hsv >> 8) & 255, c.saturation) << std::hex << c.colour;
        EXPECT_EQ(hsv >> 16, c.value) << std::hex << c.colour;
    }
}

TEST(Colour, HSVToRGB)
{
    struct Case {
        uint8_t hsv[3];
        uint32_t colour;
    };
    const Case cases[] = {
        { { 0, 255, 255 }, 0x0000FF },
        { { 255, 255, 255 }, 0x0000FF }, // hue 255 is 360 degrees: red again
        { { 85, 255, 255 }, 0x00FF00 },
        { { 170, 255, 255 }, 0xFF0000 },
        { { 128, 255, 255 }, 0xFFFC00 },
        { { 0, 0, 255 }, 0xFFFFFF },
        { { 77, 0, 128 }, 0x808080 }, // no saturation: hue does not matter
        { { 0, 255, 0 }, 0x000000 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Colour_HSVToRGB(c.hsv), c.colour)
            << int(c.hsv[0]) << "," << int(c.hsv[1]) << "," << int(c.hsv[2]);
    }
}

TEST(Colour, HSVFromScriptArgumentsTakesLowBytes)
{
    // The HSV bytes are packed like an RGB word from the low bytes of the arguments.
    auto makeHSV = [](int h, int s, int v) {
        uint32_t word = Colour_MakeRGB(h, s, v);
        uint8_t bytes[4];
        std::memcpy(bytes, &word, sizeof word);
        return Colour_HSVToRGB(bytes);
    };
    EXPECT_EQ(makeHSV(0, 0, 255), 0xFFFFFFu);
    EXPECT_EQ(makeHSV(256, 255, 255), makeHSV(0, 255, 255));
    EXPECT_EQ(makeHSV(256, 255, 255), 0x0000FFu);
}

TEST(Colour, PrimaryColoursAndGreysRoundTrip)
{
    // Hues are quantised to 256 steps, so only hues that land on a step
    // survive exactly (yellow at 60 degrees does not).
    for (uint32_t colour : { 0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFFFFu, 0x808080u, 0u }) {
        uint32_t hsv = Colour_RGBToHSV(colour);
        uint8_t bytes[3] = { uint8_t(hsv), uint8_t(hsv >> 8), uint8_t(hsv >> 16) };
        EXPECT_EQ(Colour_HSVToRGB(bytes), colour) << std::hex << colour;
    }
}

TEST(Colour, Merge)
{
    struct Case {
        uint32_t a, b;
        float amount;
        uint32_t result;
    };
    const Case cases[] = {
        { 0x000000, 0x0000FF, 0.5f, 0x000080 },  // 127.5 rounds to even 128
        { 0x000000, 0x0000FD, 0.5f, 0x00007E },  // 126.5 rounds to even 126
        { 0x000000, 0x0000FF, 2.0f, 0x0000FE },  // 510 keeps its low byte
        { 0x000000, 0x0000FF, -1.0f, 0x000001 }, // -255 keeps its low byte
        { 0x000000, 0xFFFFFF, 0.5f, 0x808080 },
        { 0x102030, 0x302010, 0.25f, 0x182028 },
        { 0x123456, 0xABCDEF, 0.0f, 0x123456 },
        { 0x123456, 0xABCDEF, 1.0f, 0xABCDEF },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Colour_Merge(c.a, c.b, c.amount), c.result)
            << std::hex << c.a << " " << c.b << " " << c.amount;
    }
}

} // namespace
