// SHA-1 (RFC 3174): 64-byte blocks of big-endian words, an 80-word schedule,
// four rounds of twenty steps.
#include "core/SHA1.h"

#include <cstdio>

// Hashes a byte stream by folding 64-byte blocks into five running words. A context must go
// through SHA1_Reset first; SHA1_Input then fills messageBlock and runs ProcessBlock whenever it
// is full, and SHA1_Result pads and folds in the tail. RotateLeft needs n from 1 to 31, since a
// shift by 32 is undefined.
static uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

static void ProcessBlock(SHA1Context* context)
{
    static const uint32_t kRound[4] = { 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6 };
    uint32_t w[80];
    const uint8_t* block = context->messageBlock;
    for (int t = 0; t < 16; t++)
        w[t] = uint32_t(block[t * 4]) << 24 | uint32_t(block[t * 4 + 1]) << 16 | uint32_t(block[t * 4 + 2]) << 8 |
               uint32_t(block[t * 4 + 3]);
    for (int t = 16; t < 80; t++) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = context->hash[0], b = context->hash[1], c = context->hash[2], d = context->hash[3],
             e = context->hash[4];
    for (int t = 0; t < 80; t++) {
        uint32_t f;
        if (t < 20) f = (b & c) | (~b & d);
        else if (t < 40) f = b ^ c ^ d;
        else if (t < 60) f = (b & c) | (b & d) | (c & d);
        else f = b ^ c ^ d;
        uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + kRound[t / 20];
        // The words move down from e to a, so every assignment reads a value not yet overwritten;
        // temp was formed first because it needs the old a and e.
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    context->hash[0] += a;
    context->hash[1] += b;
    context->hash[2] += c;
    context->hash[3] += d;
    context->hash[4] += e;
    // An emptied block lets SHA1_Input store at index 0 again and never write past byte 63.
    context->blockIndex = 0;
}

void SHA1_Reset(SHA1Context* context)
{
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->blockIndex = 0;
    context->hash[0] = 0x67452301;
    context->hash[1] = 0xEFCDAB89;
    context->hash[2] = 0x98BADCFE;
    context->hash[3] = 0x10325476;
    context->hash[4] = 0xC3D2E1F0;
    context->computed = 0;
    context->corrupted = 0;
}

void SHA1_Input(SHA1Context* context, const void* bytes, size_t length)
{
    // An empty feed returns before the state check, so it does not corrupt a finished context and
    // bytes may be null.
    if (length == 0) return;
    if (context->computed || context->corrupted) {
        context->corrupted = 1;
        return;
    }
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; i++) {
        context->messageBlock[context->blockIndex++] = data[i];
        context->lengthLow += 8;
        // The low word counts bits in steps of 8, so reaching 0 means it wrapped and a carry is
        // due.
        if (context->lengthLow == 0) {
            context->lengthHigh++;
            if (context->lengthHigh == 0) {
                context->corrupted = 1;
                return;
            }
        }
        if (context->blockIndex == 64) ProcessBlock(context);
    }
}

// Pads to 56 bytes modulo 64 (a second block when fewer than 8 bytes are
// left) and appends the 64-bit bit length big-endian.
static void PadMessage(SHA1Context* context)
{
    int32_t index = context->blockIndex;
    // There is always room for this byte, as a full block was already processed. With 55 bytes
    // held, index becomes 56 and one block is enough; with 56 it becomes 57 and a second block
    // follows.
    context->messageBlock[index++] = 0x80;
    if (index > 56) {
        while (index < 64) context->messageBlock[index++] = 0;
        ProcessBlock(context);
        index = 0;
    }
    while (index < 56) context->messageBlock[index++] = 0;
    // Padding bypasses SHA1_Input, so these counts still cover the message alone.
    uint32_t high = context->lengthHigh, low = context->lengthLow;
    for (int i = 0; i < 4; i++) {
        context->messageBlock[56 + i] = uint8_t(high >> (24 - 8 * i));
        context->messageBlock[60 + i] = uint8_t(low >> (24 - 8 * i));
    }
    ProcessBlock(context);
}

int32_t SHA1_Result(SHA1Context* context)
{
    if (context->corrupted) return 0;
    if (!context->computed) {
        PadMessage(context);
        context->computed = 1;
    }
    return 1;
}

void SHA1_DigestText(const SHA1Context* context, char text[41])
{
    // Every call writes eight digits and a terminator that the next call overwrites; the last
    // terminator lands in text[40].
    for (int i = 0; i < 5; i++) std::snprintf(text + i * 8, 9, "%08x", context->hash[i]);
}
