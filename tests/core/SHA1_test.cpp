/*
 * Checks SHA-1 hashing against known digests, then the rules for using its context. The order of
 * calls is reset, any number of inputs, result, then reading the digest as text; DigestOf wraps
 * that order for the table tests. The later tests drive a context by hand to show that misuse sets
 * a lasting corrupted mark, which makes the result call return 0.
 */
#include "core/SHA1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string TextOf(SHA1Context* context)
{
    // Forty hex digits plus the terminator.
    char text[41];
    SHA1_DigestText(context, text);
    return text;
}

// Feeds the buffer repeat times into one context, in chunks of at most piece bytes. The piece must
// not be 0, or the inner loop would never advance.
std::string DigestOf(const void* bytes, size_t length, size_t piece, int repeat = 1)
{
    SHA1Context context;
    SHA1_Reset(&context);
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    for (int r = 0; r < repeat; r++) {
        for (size_t done = 0; done < length;) {
            size_t take = std::min(piece, length - done);
            SHA1_Input(&context, data + done, take);
            done += take;
        }
    }
    EXPECT_EQ(SHA1_Result(&context), 1);
    return TextOf(&context);
}

// Padding adds one byte and an 8-byte length, so 55 bytes still fit one 64-byte block while 56
// need a second; 119 and 120 sit on the same edge one block later.
struct Vector {
    std::string message;
    int repeat;
    const char* digest;
};

// The RFC 3174 tests, the empty message, then the padding boundaries.
const Vector kVectors[] = {
    { "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d" },
    { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
    { "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f" },
    { "0123456701234567012345670123456701234567012345670123456701234567", 10,
      "dea356a2cddd90c7a7ecedc5ebb563934f460452" },
    { "", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
    { std::string(55, 'a'), 1, "c1c8bbdc22796e28c0e15163d20899b65621d65a" },
    { std::string(56, 'a'), 1, "c2db330f6083854c99d4b5bfb6e8f29f201be699" },
    { std::string(63, 'a'), 1, "03f09f5b158a7a8cdad920bddc29b81c18a551f5" },
    { std::string(64, 'a'), 1, "0098ba824b5c16427bd7a1122a5a442a25ec644d" },
    { std::string(65, 'a'), 1, "11655326c708d70319be2610e8a57d9a5b959d3b" },
    { std::string(119, 'a'), 1, "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56" },
    { std::string(120, 'a'), 1, "f34c1488385346a55709ba056ddd08280dd4c6d6" },
};

TEST(SHA1, StandardDigests)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.message.substr(0, 10) + " x" + std::to_string(v.repeat));
        // A piece one larger than the message passes it in a single call and is still non-zero for
        // the empty message.
        EXPECT_EQ(DigestOf(v.message.data(), v.message.size(), v.message.size() + 1, v.repeat), v.digest);
    }
}

TEST(SHA1, SplittingTheInputNeverChangesTheDigest)
{
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    // Going to 130 covers pieces shorter than, equal to and longer than both one and two 64-byte
    // blocks.
    for (size_t piece = 1; piece <= 130; piece++) {
        ASSERT_EQ(DigestOf(bytes.data(), bytes.size(), piece), "2b498a2177b181ad0e5eddbd5cb58b8d52cf6941") << piece;
    }
}

TEST(SHA1, ResultTwiceDoesNotPadAgain)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    EXPECT_EQ(SHA1_Result(&context), 1);
    EXPECT_EQ(SHA1_Result(&context), 1);
    EXPECT_EQ(TextOf(&context), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(SHA1, InputAfterResultCorruptsTheContext)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    ASSERT_EQ(SHA1_Result(&context), 1);
    SHA1_Input(&context, "", 0); // nothing fed: no harm
    EXPECT_EQ(context.corrupted, 0);
    SHA1_Input(&context, "d", 1);
    // SHA1_Input reports the misuse through this field; the failure then shows in the return value
    // of SHA1_Result.
    EXPECT_EQ(context.corrupted, 1);
    EXPECT_EQ(SHA1_Result(&context), 0);
    // A reset makes the context usable again.
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    EXPECT_EQ(SHA1_Result(&context), 1);
    EXPECT_EQ(TextOf(&context), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(SHA1, LengthBeyondTwoToTheSixtyFourBitsCorrupts)
{
    SHA1Context context;
    SHA1_Reset(&context);
    // The two halves hold the message length in bits, set here to 2^64 - 16. One more byte brings
    // it to 2^64 - 8, which still fits; the next byte wraps it to zero and marks the context
    // corrupted.
    context.lengthLow = 0xFFFFFFF0u;
    context.lengthHigh = 0xFFFFFFFFu;
    SHA1_Input(&context, "a", 1);
    EXPECT_EQ(context.corrupted, 0);
    SHA1_Input(&context, "bc", 2);
    EXPECT_EQ(context.corrupted, 1);
    EXPECT_EQ(SHA1_Result(&context), 0);
}

} // namespace
