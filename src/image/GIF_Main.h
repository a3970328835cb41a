// GIF decoding over giflib: the first frame of an image held in memory
// becomes 32-bit pixels (bytes R, G, B, A; rows top first) the size of the
// logical screen, in a new memory-manager block that the caller frees.
// Damaged or truncated data gives null; nothing is printed.
#pragma once

#include <cstdint>

uint8_t* GIF_Decode(const void* data, int length, int* width, int* height);
