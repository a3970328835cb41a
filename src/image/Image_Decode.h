// Where run-time images come from, and encoded images told apart by their first bytes: JPEG (FF D8 FF), GIF
// ("GIF8") and PNG (89 "PNG"), decoded into 32-bit pixels (bytes R, G, B, A;
// rows top first) in a new memory-manager block the caller frees.
#pragma once

#include <cstdint>

// Whether a name is a web address ("http://" or "https://").
bool Image_IsWebAddress(const char* name);
// Whether a name is a file of the save area or the bundle.
bool Image_FileFound(const char* name);

// Widest and tallest texture the packed size holds.
const int TEXTURE_SIDE_LIMIT = 8192;

enum ImageKind { IMAGE_OTHER, IMAGE_JPEG, IMAGE_GIF, IMAGE_PNG };

ImageKind Image_Kind(const void* data, int length);
// The longest side a texture can have: the device's largest texture (handed
// in by the texture layer, 2048 until then), at most TEXTURE_SIDE_LIMIT.
int Image_LargestSide();
void Image_SetMaxTextureSide(int side);
// Whether a picture of width x height pixels holds no more pixels than the
// largest texture (Image_LargestSide squared: a strip longer than a side
// still fits, a sprite cuts it into frames); a console line names a picture
// that does not. The decoders refuse larger ones before they allocate
// anything for their pixels.
bool Image_FitsTexture(uint64_t width, uint64_t height);
// The pixels, or null when the data is none of the three or fails to decode.
// With pngFallback, data that is not JPEG or GIF, or fails as one, is tried
// as PNG whatever its first bytes.
uint8_t* Image_Decode(const void* data, int length, int* width, int* height, bool pngFallback);
