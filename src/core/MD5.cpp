// MD5 (RFC 1321): 64-byte blocks of sixteen little-endian words, four rounds
// of sixteen steps, the digest the four state words little-endian.
#include "core/MD5.h"

#include <cstdio>
#include <cstring>

// n must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; the kShift entries
// run from 4 to 23.
static uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

static uint32_t ReadLittle(const uint8_t* p)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more can't overflow a signed
    // int. Going byte by byte also allows unaligned input.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void WriteLittle(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

// Per step: the sine-derived constant and the rotation.
static const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// One row per round; the column is step % 4.
static const int kShift[4][4] = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };

static void Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; i++) x[i] = ReadLittle(block + i * 4);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; step++) {
        int round = step / 16;
        uint32_t f;
        int word;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round visits all sixteen words once in its own order: step 16 gives 81 % 16 =
            // 1, step 17 gives 86 % 16 = 6.
            word = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        // Computed before the shuffle below, which overwrites the a and b it reads.
        uint32_t next = b + RotateLeft(a + f + kSine[step] + x[word], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5_Init(MD5Context* context)
{
    // A zero count also marks input as empty, so the buffer needs no clearing.
    context->bitCount[0] = 0;
    context->bitCount[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
}

void MD5_Update(MD5Context* context, const void* bytes, size_t length)
{
    // Keeps memcpy from seeing a null pointer when there is nothing to add.
    if (length == 0) return;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    // Buffered bytes come from the count before this call is added: after 100 bytes, 800 >> 3 =
    // 100 and 100 & 63 = 36.
    size_t used = (context->bitCount[0] >> 3) & 0x3F;
    uint64_t bits = (uint64_t(context->bitCount[1]) << 32 | context->bitCount[0]) + uint64_t(length) * 8;
    context->bitCount[0] = uint32_t(bits);
    context->bitCount[1] = uint32_t(bits >> 32);

    if (used != 0) {
        size_t take = 64 - used;
        // When length equals take the block is full, so it is transformed now and never left
        // waiting.
        if (length < take) {
            std::memcpy(context->input + used, data, length);
            return;
        }
        std::memcpy(context->input + used, data, take);
        Transform(context->state, context->input);
        data += take;
        length -= take;
    }
    // Whole blocks are read straight from the caller's memory, bypassing input.
    for (; length >= 64; data += 64, length -= 64) Transform(context->state, data);
    if (length != 0) std::memcpy(context->input, data, length);
}

void MD5_Final(MD5Context* context)
{
    // The length is saved first, because the padding calls advance bitCount too.
    uint8_t bitCount[8];
    WriteLittle(bitCount, context->bitCount[0]);
    WriteLittle(bitCount + 4, context->bitCount[1]);
    static const uint8_t kPadding[64] = { 0x80 };
    size_t used = (context->bitCount[0] >> 3) & 0x3F;
    // Pads to 56 mod 64 with at least one byte: 55 used takes 1, 56 used takes 64, the whole
    // table.
    MD5_Update(context, kPadding, used < 56 ? 56 - used : 120 - used);
    // These 8 bytes complete the last block, so its transform runs before the state is read.
    MD5_Update(context, bitCount, 8);
    for (int i = 0; i < 4; i++) WriteLittle(context->digest + i * 4, context->state[i]);
}

void MD5_DigestText(const MD5Context* context, char text[33])
{
    // Each write's terminator is overwritten by the next pair; the last lands in text[32].
    for (int i = 0; i < 16; i++) std::snprintf(text + i * 2, 3, "%02x", context->digest[i]);
}
