// JPEG decoding over libjpeg: an image held in memory becomes 32-bit pixels
// (bytes R, G, B, A; rows top first) in a new memory-manager block that the
// caller frees. Damaged or truncated data gives null; nothing is printed.
#pragma once

#include <cstdint>

uint8_t* JPEG_Decode(const void* data, int length, int* width, int* height);
