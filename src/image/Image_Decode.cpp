// Decoding by the first bytes: see the header.
#include "image/Image_Decode.h"

#include <cstring>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "image/GIF_Main.h"
#include "image/JPEG_Main.h"
#include "image/PNG.h"

// Picks a decoder by the leading bytes of the data, not by a name, and keeps the size limit that
// the decoders ask about. Image_Decode gets the kind from Image_Kind, runs the JPEG or GIF
// decoder, and turns to PNG for PNG data or as a fallback. The texture side set here is shared
// state: it decides what Image_FitsTexture accepts from then on.
bool Image_IsWebAddress(const char* name)
{
    return strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0;
}

bool Image_FileFound(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name); }

ImageKind Image_Kind(const void* data, int length)
{
    const auto* bytes = (const uint8_t*)data;
    if (bytes == nullptr) return IMAGE_OTHER;
    // The length test comes first in each condition, so short data is never read past its end.
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return IMAGE_JPEG;
    if (length >= 4 && memcmp(bytes, "GIF8", 4) == 0) return IMAGE_GIF;
    if (length >= 4 && bytes[0] == 0x89 && memcmp(bytes + 1, "PNG", 3) == 0) return IMAGE_PNG;
    return IMAGE_OTHER;
}

static int g_maxTextureSide = 2048;

void Image_SetMaxTextureSide(int side) { g_maxTextureSide = side; }

int Image_LargestSide()
{
    int side = g_maxTextureSide;
    return side < TEXTURE_SIDE_LIMIT ? side : TEXTURE_SIDE_LIMIT;
}

bool Image_FitsTexture(uint64_t width, uint64_t height)
{
    uint64_t side = (uint64_t)Image_LargestSide();
    // Dividing avoids the overflow that width * height could give, and height is tested before it
    // divides. With side 2048 and height 3000 the widest picture is 4194304 / 3000 = 1398.
    if (width > 0 && height > 0 && width <= side * side / height) return true;
    dbg_csol->Output("Image of %llu x %llu pixels refused: more than the %llu x %llu of the largest texture\n",
                     (unsigned long long)width, (unsigned long long)height, (unsigned long long)side,
                     (unsigned long long)side);
    return false;
}

// The caller takes the decoder's own block: no copy of the pixels.
static uint8_t* DecodePNG(const void* data, int length, int* width, int* height)
{
    // Passing false keeps the full size whatever TextureScaleOption says. The result can be
    // ignored: a failed decode keeps no image, so the next call returns null.
    PNG_Decode(data, length, width, height, false);
    return PNG_TakeDecoded();
}

uint8_t* Image_Decode(const void* data, int length, int* width, int* height, bool pngFallback)
{
    ImageKind kind = Image_Kind(data, length);
    uint8_t* pixels = nullptr;
    if (kind == IMAGE_JPEG) pixels = JPEG_Decode(data, length, width, height);
    else if (kind == IMAGE_GIF) pixels = GIF_Decode(data, length, width, height);
    if (pixels) return pixels;
    if (kind == IMAGE_PNG || pngFallback) return DecodePNG(data, length, width, height);
    return nullptr;
}
