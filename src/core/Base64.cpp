// Base64 encoding and decoding (RFC 4648, standard alphabet).
#include "core/Base64.h"

// Bytes and text meet in groups of 24 bits, split into four six-bit values. The encoder indexes
// this table by such a value and SextetOf inverts it by character ranges, so the order here and
// the offsets there must agree.
static const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void Base64Encode(const void* data, int length, char* out)
{
    const uint8_t* bytes = (const uint8_t*)data;
    int o = 0;
    for (int i = 0; i < length; i += 3) {
        int left = length - i;
        // Bytes past the end stay zero bits: the single byte 77 gives the values 19 and 16, then
        // padding, so the text is "TQ==".
        uint32_t group = (uint32_t)bytes[i] << 16;
        if (left > 1) group |= (uint32_t)bytes[i + 1] << 8;
        if (left > 2) group |= bytes[i + 2];
        out[o++] = BASE64_ALPHABET[(group >> 18) & 63];
        out[o++] = BASE64_ALPHABET[(group >> 12) & 63];
        out[o++] = left > 1 ? BASE64_ALPHABET[(group >> 6) & 63] : '=';
        out[o++] = left > 2 ? BASE64_ALPHABET[group & 63] : '=';
    }
    out[o] = 0;
}

// The six bits of a character, or -1 outside the alphabet ("=" included).
static int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int Base64Decode(const char* text, int outSize, uint8_t* out, bool terminate)
{
    // One byte stays free for the terminator; an outSize of 0 gives -1, so nothing is written.
    int limit = outSize - 1;
    int written = 0;
    auto put = [&](uint8_t byte) {
        if (written < limit) out[written++] = byte;
    };
    const char* p = text;
    for (;;) {
        int sextets[4];
        int valid = 0;
        // The text's final 0 has no sextet, which keeps the scan from reading beyond it.
        while (valid < 4) {
            int sextet = SextetOf(p[valid]);
            if (sextet < 0) break;
            sextets[valid++] = sextet;
        }
        // A short last group still yields its whole bytes: two characters give one, three give
        // two, a lone one none.
        if (valid >= 2) put((uint8_t)(sextets[0] << 2 | sextets[1] >> 4));
        if (valid >= 3) put((uint8_t)(sextets[1] << 4 | sextets[2] >> 2));
        if (valid == 4) put((uint8_t)(sextets[2] << 6 | sextets[3]));
        if (valid < 4) break;
        p += 4;
    }
    if (terminate && written < outSize) out[written] = 0;
    return written;
}
