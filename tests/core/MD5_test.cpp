/*
 * Checks the MD5 code against known digests, fed whole and in pieces, and looks into the running
 * bit count. A context goes through init, updates and final in that order, and the digest is read
 * only after final. DigestOf wraps that sequence and returns the digest as hex text.
 */
#include "core/MD5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The piece size must be above zero, or the loop would make no progress on a non-empty input.
std::string DigestOf(const void* bytes, size_t length, size_t piece)
{
    MD5Context context;
    MD5_Init(&context);
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    for (size_t done = 0; done < length;) {
        size_t take = std::min(piece, length - done);
        MD5_Update(&context, data + done, take);
        done += take;
    }
    MD5_Final(&context);
    // Room for two hex digits for each of the 16 digest bytes, plus the terminator.
    char text[33];
    MD5_DigestText(&context, text);
    return text;
}

// Padding adds one marker byte and eight length bytes to the message: 55 + 9 fills one 64-byte
// block exactly, while 56 needs a second. The same step lies between 119 and 120.
struct Vector {
    std::string message;
    const char* digest;
};

// The RFC 1321 test suite, then inputs around the padding boundaries.
const Vector kVectors[] = {
    { "", "d41d8cd98f00b204e9800998ecf8427e" },
    { "a", "0cc175b9c0f1b6a831c399e269772661" },
    { "abc", "900150983cd24fb0d6963f7d28e17f72" },
    { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
    { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
    { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
    { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
      "57edf4a22be3c955ac49da2e2107b67a" },
    { std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65" },
    { std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218" },
    { std::string(63, 'a'), "b06521f39153d618550606be297466d5" },
    { std::string(64, 'a'), "014842d480b571495a4a0363793f7367" },
    { std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435" },
    { std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613" },
    { std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537" },
    { std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21" },
};

TEST(MD5, StandardDigests)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.message.size());
        // A piece one byte longer than the message sends it in a single update, and stays above
        // zero for the empty message, which gets no update at all.
        EXPECT_EQ(DigestOf(v.message.data(), v.message.size(), v.message.size() + 1), v.digest);
    }
}

TEST(MD5, SplittingTheInputNeverChangesTheDigest)
{
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    // Sizes up to 130 cover pieces shorter than a block, exactly one or two blocks, and just past
    // two.
    for (size_t piece = 1; piece <= 130; piece++) {
        ASSERT_EQ(DigestOf(bytes.data(), bytes.size(), piece), "3ea74b65673e1390b90da3e462c02f9f") << piece;
    }
    std::string million(1000000, 'a');
    // 4093 is not a multiple of 64, so successive updates start at shifting places within a block.
    EXPECT_EQ(DigestOf(million.data(), million.size(), 4093), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, DigestBytesAndBitCount)
{
    MD5Context context;
    MD5_Init(&context);
    MD5_Update(&context, "abc", 3);
    MD5_Update(&context, "", 0);
    // The count is in bits, so three bytes give 24 and the empty update adds nothing.
    EXPECT_EQ(context.bitCount[0], 24u);
    EXPECT_EQ(context.bitCount[1], 0u);
    MD5_Final(&context);
    const uint8_t expected[16] = { 0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                   0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72 };
    EXPECT_EQ(std::memcmp(context.digest, expected, 16), 0);
}

TEST(MD5, BitCountCarriesIntoTheHighWord)
{
    // A context that has seen just under 2^32 bits: the next bytes carry.
    MD5Context context;
    MD5_Init(&context);
    // Set by hand to avoid hashing 512 MiB. Two more bytes add 16 bits: 0xFFFFFFF8 + 16 is 2^32 +
    // 8, leaving 8 in the low word and 1 in the high.
    context.bitCount[0] = 0xFFFFFFF8u;
    MD5_Update(&context, "ab", 2);
    EXPECT_EQ(context.bitCount[0], 8u);
    EXPECT_EQ(context.bitCount[1], 1u);
}

} // namespace
