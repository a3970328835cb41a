// PNG decoding over libpng: images held in memory become 32-bit pixels
// (bytes R, G, B, A; rows of width x 4 bytes, top row first), whatever the
// file's colour type and bit depth. One decoded image is kept at a time:
// PNG_Decode frees the previous one before decoding, so its pixels stay
// valid only until the next PNG_Decode or PNG_FreeDecoded. Main thread only.
#pragma once

#include <cstdint>

// Texture scale factor: 1, or 2 for half-size textures on the device (the
// game's options file asks for it, handed in by the loader); decoded PNGs
// are halved by it when allowed.
extern int TextureScaleOption;

// Width and height from the PNG header without decoding; false (sizes
// untouched) when the data is not a readable PNG header.
bool PNG_GetSize(const void* data, int length, int* width, int* height);

// Decodes into the kept image and returns its pixels, or null with both
// sizes -1. With allow set and a texture scale option of 2 or more the
// pixels are halved floor(log2(scale)) times while both sides are at least
// 2; the sizes are those of the pixels returned.
uint8_t* PNG_Decode(const void* data, int length, int* width, int* height, bool allow);
void PNG_FreeDecoded();
// Hands the kept image's pixels (a memory-manager block) to the caller and
// frees the rest of the kept image; null when none is kept.
uint8_t* PNG_TakeDecoded();

// 2 x 2 box filter from source to a destination of half the size (rounded
// down); destination rows are packed. dest may be source (in place).
void Image_BoxHalve(int destWidth, int destHeight, uint8_t* dest, int sourceWidth, int sourceHeight,
                    const uint8_t* source);
