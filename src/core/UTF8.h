// UTF-8 helpers: decode and encode single code points, count and compare them.
// All text in the runner is UTF-8. Nothing validates: the lead byte alone
// decides a sequence's length and continuation bytes give their low six bits
// whatever their high bits are. Leads 0xF0-0xF7 start four-byte sequences, so
// code points above U+FFFF survive a decode and encode round trip.
// No loop here reads past a text's terminating zero byte: a sequence cut short
// by it counts as one code point and ends the text.
#pragma once

#include <cstdint>

// Decodes the sequence that starts at position.
uint32_t UTF8_DecodeChar(const char* position);

// Decodes at the cursor and advances it by the sequence length (stopping at a
// terminating zero that cuts the sequence short).
uint32_t UTF8_NextChar(const char** cursor);
inline uint32_t UTF8_NextChar(char** cursor)
{
    return UTF8_NextChar(const_cast<const char**>(cursor));
}

// Writes one code point (one to four bytes, no terminator) and advances the
// cursor. Values above U+10FFFF are not Unicode and are written as U+FFFD.
void UTF8_EncodeChar(char** cursor, uint32_t codePoint);

// Bytes UTF8_EncodeChar writes for the code point.
int UTF8_CharSize(uint32_t codePoint);

// Number of sequences before the terminating zero byte (0 for null).
int32_t UTF8_Length(const char* text);

// Compares at most n code points pairwise; 0 when n pairs matched or both
// texts ended together, else the code point of a minus that of b at the first
// difference (an ended text contributes 0).
int32_t UTF8_CompareN(const char* a, const char* b, int n);

// Number of 16-bit units before the terminating zero unit (0 for null).
int32_t UTF16_Length(const uint16_t* text);
