/*
 * Checks decoding, encoding, counting and comparing of UTF-8 text, and the unit count of UTF-16
 * text. Tables pair literal bytes with code points, so decoder and encoder are each held to fixed
 * values before the round trip sets one against the other. The readers take text that ends in a
 * zero byte, while the encoder writes no terminator; the tests therefore fill or zero their
 * buffers first.
 */
#include "core/UTF8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct DecodeCase {
    const char* bytes;
    uint32_t codePoint;
    // Bytes the cursor must move, which for malformed input follows from the lead byte alone.
    int length;
};

// Well-formed sequences of every length, and the lead-byte rule applied to
// bytes that are not valid UTF-8.
const DecodeCase kDecodeCases[] = {
    { "A", 0x41, 1 },
    { "\x7F", 0x7F, 1 },
    { "\xC2\x80", 0x80, 2 },
    { "\xC3\xA9", 0xE9, 2 },
    { "\xDF\xBF", 0x7FF, 2 },
    { "\xE0\xA0\x80", 0x800, 3 },
    { "\xE2\x82\xAC", 0x20AC, 3 },
    { "\xEF\xBF\xBF", 0xFFFF, 3 },
    { "\xF0\x90\x80\x80", 0x10000, 4 },
    { "\xF0\x9F\x98\x80", 0x1F600, 4 },
    { "\xF4\x8F\xBF\xBF", 0x10FFFF, 4 },
    // A stray continuation byte with bit 5 set leads a three-byte form,
    // without it a two-byte form.
    { "\xA0\x81\x82", (0x0u << 12) | (0x01 << 6) | 0x02, 3 },
    { "\x85\x81", (0x05u << 6) | 0x01, 2 },
    // Continuation bytes give their low six bits whatever their high bits.
    { "\xC3\xE9", 0xE9, 2 },
    // Leads above 0xF7 keep the three-byte form.
    { "\xF8\x81\x82", (0x8u << 12) | (0x01 << 6) | 0x02, 3 },
};

TEST(UTF8, DecodeAndNextCharFollowTheLeadByte)
{
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(UTF8_DecodeChar(c.bytes), c.codePoint);
        // The added z is the next character: a cursor that moves too little or too far does not
        // land on it.
        std::string text = std::string(c.bytes) + "z";
        const char* cursor = text.c_str();
        EXPECT_EQ(UTF8_NextChar(&cursor), c.codePoint);
        EXPECT_EQ(cursor - text.c_str(), c.length);
        EXPECT_EQ(*cursor, 'z');
    }
}

TEST(UTF8, EncodeWritesShortestFormAndRoundTrips)
{
    struct Case {
        uint32_t codePoint;
        const char* bytes;
    };
    // The rows sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
    // and 0x10000.
    const Case cases[] = {
        { 0x00, "" }, // one zero byte, compared by length below
        { 0x41, "A" },
        { 0x7F, "\x7F" },
        { 0x80, "\xC2\x80" },
        { 0x7FF, "\xDF\xBF" },
        { 0x800, "\xE0\xA0\x80" },
        { 0x20AC, "\xE2\x82\xAC" },
        { 0xFFFF, "\xEF\xBF\xBF" },
        { 0x10000, "\xF0\x90\x80\x80" },
        { 0x1F600, "\xF0\x9F\x98\x80" },
        { 0x10FFFF, "\xF4\x8F\xBF\xBF" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        char buffer[8];
        // A nonzero fill makes a stray terminator visible: the byte after the sequence must still
        // be 0x55.
        std::memset(buffer, 0x55, sizeof buffer);
        char* cursor = buffer;
        UTF8_EncodeChar(&cursor, c.codePoint);
        // strlen gives 0 for the first row, but code point 0 is written as one zero byte. The
        // string comparison below then takes the literal's own terminator as that byte.
        size_t expected = c.codePoint == 0 ? 1 : std::strlen(c.bytes);
        ASSERT_EQ(static_cast<size_t>(cursor - buffer), expected);
        EXPECT_EQ(UTF8_CharSize(c.codePoint), static_cast<int>(expected));
        EXPECT_EQ(std::string(buffer, expected), std::string(c.bytes, expected));
        EXPECT_EQ(static_cast<unsigned char>(buffer[expected]), 0x55u) << "no terminator written";
        EXPECT_EQ(UTF8_DecodeChar(buffer), c.codePoint);
    }
}

TEST(UTF8, EveryCodePointRoundTrips)
{
    // Zero is left out because it ends the text; the table test covers it. The surrogate values
    // 0xD800 to 0xDFFF are in the range, so they too must come back unchanged and not as a
    // replacement character.
    for (uint32_t codePoint = 1; codePoint <= 0x10FFFF; codePoint++) {
        // Four bytes for the longest sequence and one that stays zero as the terminator.
        char buffer[5] = {};
        char* cursor = buffer;
        UTF8_EncodeChar(&cursor, codePoint);
        const char* read = buffer;
        uint32_t decoded = UTF8_NextChar(&read);
        if (decoded != codePoint || read != cursor) {
            FAIL() << "code point " << std::hex << codePoint << " decoded as " << decoded;
        }
    }
}

TEST(UTF8, ValuesBeyondUnicodeEncodeAsReplacementCharacter)
{
    // Just past the last code point, the largest 21-bit value and the largest 32-bit value. 0xFFFD
    // is EF BF BD in UTF-8, hence the three bytes expected.
    for (uint32_t codePoint : { 0x110000u, 0x1FFFFFu, 0xFFFFFFFFu }) {
        char buffer[8] = {};
        char* cursor = buffer;
        UTF8_EncodeChar(&cursor, codePoint);
        EXPECT_EQ(cursor - buffer, 3);
        EXPECT_EQ(UTF8_CharSize(codePoint), 3);
        EXPECT_EQ(UTF8_DecodeChar(buffer), 0xFFFDu);
    }
}

TEST(UTF8, LengthCountsSequences)
{
    struct Case {
        const char* text;
        int32_t length;
    };
    // The last row has 1 + 2 + 3 + 4 + 1 = 11 bytes but five characters, so a byte count would
    // fail.
    const Case cases[] = {
        { "", 0 },
        { "abc", 3 },
        { "\xC3\xA9", 1 },
        { "\xE2\x82\xAC", 1 },
        { "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", 5 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UTF8_Length(c.text), c.length) << c.text;
    }
    EXPECT_EQ(UTF8_Length(nullptr), 0);
}

TEST(UTF8, UTF16LengthCountsUnitsBeforeTheZero)
{
    // The pair 0xD83D 0xDE00 is one code point but two units, so with the 'a' the length is 3. The
    // 'b' lies behind the first zero and must not be counted; starting at index 3 lands on that
    // zero and gives 0.
    const uint16_t surrogates[] = {'a', 0xD83D, 0xDE00, 0, 'b', 0};
    EXPECT_EQ(UTF16_Length(surrogates), 3);
    EXPECT_EQ(UTF16_Length(surrogates + 3), 0);
    EXPECT_EQ(UTF16_Length(nullptr), 0);
}

TEST(UTF8, SequenceCutShortByTerminatorEndsTheText)
{
    // Each text sits in a block that ends with its terminator, so reading a
    // byte behind it trips AddressSanitizer; the cursor must stop on it.
    const struct {
        const char* bytes;
        // Missing continuation bytes count as zero bits. E2 82 gives 0x2000 + 0x80 = 0x2080, and
        // F0 9F 98 gives 0x1F000 + 0x600 = 0x1F600, the same as with a final 80, whose low six
        // bits are zero.
        uint32_t codePoint;
    } cases[] = {
        { "\xC3", (0xC3u & 0x1F) << 6 },
        { "\xE2\x82", ((0xE2u & 0x0F) << 12) | (0x02 << 6) },
        { "\xE2", (0xE2u & 0x0F) << 12 },
        { "\xF0\x9F\x98", 0x1F600u },
        { "\xF0", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        // The block is exactly the text and its terminator, so size - 1 is the terminator's index
        // and the place where the cursor must stop.
        size_t size = std::strlen(c.bytes) + 1;
        std::unique_ptr<char[]> text(new char[size]);
        std::memcpy(text.get(), c.bytes, size);
        const char* cursor = text.get();
        EXPECT_EQ(UTF8_NextChar(&cursor), c.codePoint);
        EXPECT_EQ(cursor, text.get() + size - 1);
        EXPECT_EQ(UTF8_DecodeChar(text.get()), c.codePoint);
        EXPECT_EQ(UTF8_Length(text.get()), 1);
        // The limit of 5 exceeds the single character, so the comparison has to end at the
        // terminator and not at the count.
        EXPECT_EQ(UTF8_CompareN(text.get(), text.get(), 5), 0);
    }
}

TEST(UTF8, CompareN)
{
    struct Case {
        const char* a;
        const char* b;
        int n;
        int32_t result;
    };
    // The result is the difference of the first unequal code points, not just a sign: "ab" against
    // "abc" compares the terminator with 'c' and gives 0 - 0x63. A count of zero or less compares
    // nothing. Literals such as "\xC3\xA9" "a" are split because 'a' and 'b' are hex digits and
    // would otherwise join the escape.
    const Case cases[] = {
        { "abc", "abd", 2, 0 },
        { "abc", "abd", 3, -1 },
        { "abd", "abc", 3, 1 },
        { "ab", "abc", 3, -0x63 },
        { "abc", "ab", 3, 0x63 },
        { "abc", "abc", 10, 0 },
        { "", "", 5, 0 },
        { "abc", "xyz", 0, 0 },
        { "x", "y", -1, 0 },
        // Code points, not bytes, are compared and counted.
        { "\xC3\xA9" "a", "\xC3\xA9" "b", 1, 0 },
        { "\xC3\xA9", "\xE2\x82\xAC", 1, 0xE9 - 0x20AC },
        { "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", 1, -1 },
        { "\xF0\x9F\x98\x80" "x", "\xF0\x9F\x98\x80" "y", 2, 'x' - 'y' },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UTF8_CompareN(c.a, c.b, c.n), c.result) << c.a << " vs " << c.b << " n=" << c.n;
    }
}

} // namespace
