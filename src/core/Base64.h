// Standard base64 (alphabet A-Z, a-z, 0-9, "+", "/", "=" padding, no line
// breaks) into and out of caller-sized buffers.
#pragma once

#include <cstdint>

// Writes the text and a terminating 0; out must hold 4 * ceil(length / 3) + 1 bytes.
void Base64Encode(const void* data, int length, char* out);
// Decodes groups of four characters until "=", a character outside the
// alphabet or the end of the text. At most outSize - 1 bytes are written;
// with terminate set a 0 follows them. Returns the number of bytes written
// (the terminator not counted).
int Base64Decode(const char* text, int outSize, uint8_t* out, bool terminate);
