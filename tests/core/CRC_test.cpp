/*
 * Checks the CRC-32 over texts and over byte ranges, with CRC_InitTable run before the first sum.
 * The sum starts at 0xFFFFFFFF and is returned without the closing inversion, hence the ~ in the
 * expected values.
 */
#include "core/CRC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Results are the complement of the usual CRC-32 check values.
TEST(CRC, KnownValues)
{
    CRC_InitTable();
    struct Case {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        { "abc", 0xCADBBE3Du },
        { "123456789", ~0xCBF43926u },
        { "a", ~0xE8B7BE43u },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRC_CalcString(c.text), c.crc) << c.text;
        EXPECT_EQ(CRC_Calc(c.text, static_cast<int64_t>(std::strlen(c.text))), c.crc) << c.text;
    }
}

// Null input and lengths of zero or below hash no bytes, so the start value comes back unchanged.
TEST(CRC, NothingToHashGivesTheStartValue)
{
    EXPECT_EQ(CRC_CalcString(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC_CalcString(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC_Calc("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC_Calc("abc", -5), 0xFFFFFFFFu);
    EXPECT_EQ(CRC_Calc(nullptr, 10), 0xFFFFFFFFu);
}

TEST(CRC, CoversEveryByteValueIncludingZero)
{
    std::vector<uint8_t> bytes(300);
    // 7 is odd, so the first 256 results are all different modulo 256 and cover each byte value;
    // the other 44 repeat some.
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(CRC_Calc(bytes.data(), static_cast<int64_t>(bytes.size())), 0x21F1A831u);
    // A zero byte ends a text but not a byte range.
    const char withZero[] = { 'a', 0, 'b' };
    EXPECT_EQ(CRC_CalcString(withZero), CRC_CalcString("a"));
    EXPECT_NE(CRC_Calc(withZero, 3), CRC_CalcString("a"));
}

} // namespace
