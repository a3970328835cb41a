/*
 * Checks that a double is written with the fewest digits that read back to the same value, in
 * plain or exponent layout. A table fixes the layouts, a pseudo-random run checks the round trip,
 * and the last test covers the buffer limit.
 */
#include "vm/NumberToText.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

// On success the returned pointer is the terminating zero, so its distance from the buffer is the
// text length; null means refusal.
static std::string Text(double value)
{
    char buffer[NUMBER_TEXT_BUFFER];
    char* end = NumberToText(buffer, value, sizeof buffer);
    if (end == nullptr) return "<null>";
    EXPECT_EQ(*end, 0);
    EXPECT_EQ((size_t)(end - buffer), strlen(buffer));
    return buffer;
}

TEST(NumberToText, LaysOutShortestDigits)
{
    // For large values the number of zeros to append decides the layout: 123 with 20 zeros stays
    // plain, while 1 with 21 zeros becomes 1e+21.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1, "1"},
        {100, "100"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.000001, "0.000001"},
        {0.00001, "0.00001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-1.5e-7, "-1.5e-7"},
        {1.2345678e-6, "0.0000012345678"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {-1e21, "-1e+21"},
        {1.23e22, "12300000000000000000000"},
        {1.23e23, "1.23e+23"},
        {std::ldexp(1.0, 70), "1180591620717411300000"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {std::ldexp(1.0, -1074), "5e-324"},
        {DBL_MIN, "2.2250738585072014e-308"},
        {123.456, "123.456"},
        {-0.001, "-0.001"},
        {9007199254740993.0, "9007199254740992"},
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-7, "5e-7"},
        {1e100, "1e+100"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;
}

// Every text reads back to the very same double.
TEST(NumberToText, RoundTrips)
{
    // The fixed seed repeats the same values on each run. It must not be zero, since the shifts
    // and xors would then stay at zero.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; i++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double value;
        memcpy(&value, &state, sizeof value);
        if (!std::isfinite(value) || value == 0) continue;
        std::string text = Text(value);
        ASSERT_EQ(strtod(text.c_str(), nullptr), value) << text;
    }
}

TEST(NumberToText, RefusesBuffersTooSmall)
{
    char buffer[8];
    // "0.5" needs four bytes with its terminator, so three are refused.
    EXPECT_EQ(NumberToText(buffer, 0.5, 3), nullptr);
    EXPECT_EQ(NumberToText(buffer, 1e20, sizeof buffer), nullptr);
    EXPECT_EQ(NumberToText(buffer, 1e-7, sizeof buffer), buffer + 4);
    EXPECT_STREQ(buffer, "1e-7");
}
