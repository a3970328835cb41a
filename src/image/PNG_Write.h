// The PNG file writer that every saved image goes through.
#pragma once

#include <cstdint>

// Writes width x height pixels (bytes R, G, B, A; rows of width x 4 bytes,
// top row first; the caller keeps the block) as an 8-bit RGBA PNG under name
// in the save area, making its folders. The file is replaced only by a
// complete image; true when it was. Failures print on the debug console.
bool write_png_file(const char* name, const uint8_t* pixels, int width, int height);
