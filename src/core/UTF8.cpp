// UTF-8 helpers; see UTF8.h for the decoding rules.
#include "core/UTF8.h"

// Converts between UTF-8 bytes and code points without ever rejecting input. Decoding goes through
// DecodeSequence, which takes the length from the lead byte and stops at a terminator;
// UTF8_NextChar adds cursor movement, on which counting and comparing are built. Encoding takes
// its size from UTF8_CharSize, so the two must agree on every code point.
static const uint32_t REPLACEMENT_CHARACTER = 0xFFFD;
static const uint32_t LAST_CODE_POINT = 0x10FFFF;

static int SequenceLength(uint8_t lead)
{
    if (lead < 0x80) return 1;
    // This test must come before the 0x20 one, because 0xF0 to 0xF7 have that bit set too.
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    // Stray continuation bytes 0xA0-0xBF and the invalid leads 0xF8-0xFF fall
    // into the three-byte form as well: the lead byte alone decides.
    if (lead & 0x20) return 3;
    return 2;
}

// Decodes one sequence; *used receives the bytes it covers, which stops short
// at a terminating zero (the missing bytes then contribute zero bits).
static uint32_t DecodeSequence(const uint8_t* bytes, int* used)
{
    uint8_t lead = bytes[0];
    int length = SequenceLength(lead);
    if (length == 1) {
        *used = 1;
        return lead;
    }
    static const uint8_t leadMask[5] = { 0, 0, 0x1F, 0x0F, 0x07 };
    uint32_t value = lead & leadMask[length];
    int count = 1;
    for (; count < length; count++) {
        uint8_t next = bytes[count];
        // Stopping here keeps the read inside the text and leaves UTF8_NextChar's cursor on the
        // terminator.
        if (next == 0) break;
        value = (value << 6) | (next & 0x3F);
    }
    // For E2 82 and then the terminator, value is 0x82 with one byte missing, so it shifts by 6 to
    // 0x2080.
    value <<= 6 * (length - count);
    *used = count;
    return value;
}

uint32_t UTF8_DecodeChar(const char* position)
{
    int used;
    return DecodeSequence(reinterpret_cast<const uint8_t*>(position), &used);
}

// At a terminator this returns 0 and still steps one byte, past the end of the text, so callers
// test for the end first.
uint32_t UTF8_NextChar(const char** cursor)
{
    int used;
    uint32_t value = DecodeSequence(reinterpret_cast<const uint8_t*>(*cursor), &used);
    *cursor += used;
    return value;
}

int UTF8_CharSize(uint32_t codePoint)
{
    if (codePoint < 0x80) return 1;
    if (codePoint < 0x800) return 2;
    // Values above the last code point count as three bytes because UTF8_EncodeChar writes U+FFFD
    // for them.
    if (codePoint < 0x10000 || codePoint > LAST_CODE_POINT) return 3;
    return 4;
}

void UTF8_EncodeChar(char** cursor, uint32_t codePoint)
{
    if (codePoint > LAST_CODE_POINT) codePoint = REPLACEMENT_CHARACTER;
    uint8_t* out = reinterpret_cast<uint8_t*>(*cursor);
    int size = UTF8_CharSize(codePoint);
    switch (size) {
    case 1:
        out[0] = static_cast<uint8_t>(codePoint);
        break;
    case 2:
        out[0] = static_cast<uint8_t>(0xC0 | ((codePoint >> 6) & 0x1F));
        out[1] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        break;
    case 3:
        out[0] = static_cast<uint8_t>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        break;
    default:
        out[0] = static_cast<uint8_t>(0xF0 | (codePoint >> 18));
        out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[3] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        break;
    }
    *cursor += size;
}

int32_t UTF8_Length(const char* text)
{
    if (text == nullptr) return 0;
    int32_t count = 0;
    while (*text != 0) {
        UTF8_NextChar(&text);
        count++;
    }
    return count;
}

// Compares at most n code points, not bytes; null reads as empty text.
int32_t UTF8_CompareN(const char* a, const char* b, int n)
{
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (; n > 0; n--) {
        bool endA = *a == 0;
        bool endB = *b == 0;
        int32_t charA = endA ? 0 : static_cast<int32_t>(UTF8_NextChar(&a));
        int32_t charB = endB ? 0 : static_cast<int32_t>(UTF8_NextChar(&b));
        // An ended text counts as 0, so "ab" against "a" gives 98 - 0 = 98 at the second step.
        // Testing the ends as well stops the loop when both finish together, before either cursor
        // passes its terminator.
        if (charA != charB || endA || endB) return charA - charB;
    }
    return 0;
}

// Counts 16-bit units, so a surrogate pair counts as two; null gives 0.
int32_t UTF16_Length(const uint16_t* text)
{
    int32_t count = 0;
    while (text && text[count] != 0) count++;
    return count;
}
