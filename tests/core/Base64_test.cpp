/*
 * Checks Base64Encode and Base64Decode on fixed vectors, cut or malformed text, small buffers and
 * a full round trip. The encoder's caller provides 4 * ((n + 2) / 3) + 1 chars and gets a
 * terminated text. The decoder returns the byte count, and its last argument chooses whether a 0
 * follows the bytes. Marker bytes set beforehand show which places a call wrote.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Base64, EncodesTheRfcVectors)
{
    struct Case {
        const char* data;
        const char* text;
    } cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        int length = (int)strlen(c.data);
        // Groups are rounded up, plus one char for the terminator: 5 bytes give 4 * 2 + 1 = 9.
        // Because of the X fill, the comparison passes only when the encoder writes that
        // terminator itself.
        std::vector<char> out(4 * ((length + 2) / 3) + 1, 'X');
        Base64Encode(c.data, length, out.data());
        EXPECT_STREQ(out.data(), c.text);
    }
    // The bits split into 62, 63, 60 and 0, which reaches "+" and "/", the last two symbols of the
    // alphabet.
    const uint8_t high[] = {0xFB, 0xFF, 0x00};
    char out[5];
    Base64Encode(high, 3, out);
    EXPECT_STREQ(out, "+/8A");
}

TEST(Base64, DecodesUpToPaddingOrAForeignCharacter)
{
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"Zm9vYmFy", "foobar"}, {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"},
        {"Zg==Zm9v", "f"},       // stops at the first "="
        {"Zm9v*Zm9v", "foo"},    // and at a character outside the alphabet
        {"Zm9vY", "foo"},        // a group cut after one character gives nothing
        {"Zm9vYm", "foob"},      // after two, one byte
        {"", ""},
    };
    for (const Case& c : cases) {
        uint8_t out[32];
        memset(out, 0xAA, sizeof out);
        int written = Base64Decode(c.text, sizeof out, out, true);
        EXPECT_EQ(std::string((const char*)out, written), c.bytes) << c.text;
        EXPECT_EQ(out[written], 0) << c.text;
    }
}

TEST(Base64, DecodingNeverPassesTheBufferSize)
{
    uint8_t out[5];
    memset(out, 0xAA, sizeof out);
    // Six bytes are due, but size 4 holds just one group of three and the terminator.
    EXPECT_EQ(Base64Decode("Zm9vYmFy", 4, out, true), 3);
    EXPECT_EQ(std::string((const char*)out, 3), "foo");
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0xAA);
    memset(out, 0xAA, sizeof out);
    EXPECT_EQ(Base64Decode("Zm9vYmFy", 4, out, false), 3);
    EXPECT_EQ(out[3], 0xAA);
    // Size 0 leaves no room even for the terminator, so the 'f' of the call before must survive.
    EXPECT_EQ(Base64Decode("Zm9v", 0, out, true), 0);
    EXPECT_EQ(out[0], 'f');
}

TEST(Base64, MalformedTextIsNeverReadPastItsEnd)
{
    // Each text sits in a heap block of exactly its size, so a read past the
    // terminator is an AddressSanitizer error.
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"Z", ""}, {"Zm", "f"}, {"Zm9", "fo"}, {"=", ""}, {"Zm=v", "f"}, {"Zm9v=", "foo"}, {"Zm9vY=", "foo"},
        {"Zm\n9v", "f"},
    };
    for (const Case& c : cases) {
        size_t length = strlen(c.text);
        std::vector<char> text(c.text, c.text + length + 1);
        std::vector<uint8_t> out(8, 0xAA);
        int written = Base64Decode(text.data(), (int)out.size(), out.data(), true);
        EXPECT_EQ(std::string((const char*)out.data(), written), c.bytes) << c.text;
        EXPECT_EQ(out[written], 0) << c.text;
    }
}

TEST(Base64, RoundTripOfEveryByte)
{
    uint8_t data[256];
    for (int i = 0; i < 256; i++) data[i] = (uint8_t)i;
    // The lengths cover each remainder by 3 at both ends: 254 leaves 2, 255 leaves 0 and 256
    // leaves 1.
    for (int length : {0, 1, 2, 3, 254, 255, 256}) {
        std::vector<char> text(4 * ((length + 2) / 3) + 1);
        Base64Encode(data, length, text.data());
        std::vector<uint8_t> back(length + 1);
        EXPECT_EQ(Base64Decode(text.data(), length + 1, back.data(), false), length);
        EXPECT_EQ(memcmp(back.data(), data, (size_t)length), 0);
    }
}

}  // namespace
