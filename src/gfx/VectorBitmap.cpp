// Bitmap items of vector sprites as textures. Every length comes from the
// block reader, which has checked it against the block; sizes given by the
// item are checked against the bytes that are there before a pixel is read.
#include "gfx/VectorBitmap.h"

#include <zlib.h>

#include <cstring>

#include "core/MemoryManager.h"
#include "data/Sprite_Vector.h"
#include "gpu/Graphics_Texture.h"
#include "image/GIF_Main.h"
#include "image/JPEG_Main.h"
#include "image/PNG.h"

// Sides beyond the largest texture are refused before anything is allocated.
static const int SIDE_LIMIT = 8192;

static bool SizeFits(int width, int height)
{
    return width >= 1 && height >= 1 && width <= SIDE_LIMIT && height <= SIDE_LIMIT;
}

// The JPEG tables followed by the image data, decoded.
static uint8_t* DecodeWithTables(const VectorBitmapSource* source, int* width, int* height)
{
    int length = source->jpegLength + source->dataLength;
    auto* joined = (uint8_t*)MEMORY_ALLOC((size_t)(length > 0 ? length : 1));
    if (source->jpegLength > 0) memcpy(joined, source->jpegTables, (size_t)source->jpegLength);
    if (source->dataLength > 0) memcpy(joined + source->jpegLength, source->data, (size_t)source->dataLength);
    uint8_t* pixels = JPEG_Decode(joined, length, width, height);
    MEMORY_FREE(joined);
    return pixels;
}

// Pixel i's alpha becomes inflated byte i. Inflation stops once every pixel
// has its byte, so a stream that inflates to more costs nothing.
static void InflateAlpha(const VectorBitmapSource* source, uint8_t* pixels, int width, int height)
{
    if (source->alphaLength < 1) return;
    size_t count = (size_t)width * (size_t)height;
    auto* alpha = (uint8_t*)MEMORY_ALLOC(count > 0 ? count : 1);
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) {
        MEMORY_FREE(alpha);
        return;
    }
    zs.next_in = const_cast<uint8_t*>(source->alpha);
    zs.avail_in = (uInt)source->alphaLength;
    zs.next_out = alpha;
    zs.avail_out = (uInt)count;
    int result = Z_OK;
    while (result == Z_OK && zs.avail_out > 0) result = inflate(&zs, Z_NO_FLUSH);
    size_t have = count - zs.avail_out;
    inflateEnd(&zs);
    for (size_t i = 0; i < have; i++) pixels[i * 4 + 3] = alpha[i];
    MEMORY_FREE(alpha);
}

// Rows of width 8-bit indices padded to 4 bytes, each into the colour table
// of 4-byte RGBA entries; an index past the table is transparent black.
static uint8_t* DecodePalette(const VectorBitmapSource* source)
{
    int width = source->width, height = source->height;
    if (!SizeFits(width, height)) return nullptr;
    int64_t stride = ((int64_t)width + 3) & ~3ll;
    if (stride * height > source->dataLength) return nullptr;
    int entries = source->colourLength / 4;
    auto* pixels = (uint8_t*)MEMORY_ALLOC((size_t)width * (size_t)height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int index = source->data[y * stride + x];
            uint8_t* out = pixels + ((size_t)y * (size_t)width + (size_t)x) * 4;
            if (index < entries) {
                memcpy(out, source->colours + index * 4, 4);
            } else {
                memset(out, 0, 4);
            }
        }
    }
    return pixels;
}

// Raw RGBA: data length / 4 pixels at the item's size, the rest clear.
static uint8_t* CopyRaw(const VectorBitmapSource* source)
{
    if (!SizeFits(source->width, source->height)) return nullptr;
    size_t bytes = (size_t)source->width * (size_t)source->height * 4;
    auto* pixels = (uint8_t*)MEMORY_ALLOC(bytes);
    memset(pixels, 0, bytes);
    size_t copied = (size_t)(source->dataLength / 4) * 4;
    if (copied > 0) memcpy(pixels, source->data, copied < bytes ? copied : bytes);
    return pixels;
}

int VectorBitmap_CreateTexture(const VectorBitmapSource* source, int* width, int* height)
{
    *width = *height = 0;
    int w = 0, h = 0;
    uint8_t* pixels = nullptr;
    bool keptByPNG = false;
    switch (source->kind) {
    case 0: pixels = DecodeWithTables(source, &w, &h); break;
    case 1:
    case 2:
        if (source->dataLength > 0) pixels = JPEG_Decode(source->data, source->dataLength, &w, &h);
        if (pixels && source->kind == 2) InflateAlpha(source, pixels, w, h);
        break;
    case 3:
        if (source->dataLength > 0) pixels = PNG_Decode(source->data, source->dataLength, &w, &h, false);
        keptByPNG = true;
        break;
    case 4:
        if (source->dataLength > 0) pixels = GIF_Decode(source->data, source->dataLength, &w, &h);
        break;
    case 5:
    case 8:
        pixels = DecodePalette(source);
        w = source->width;
        h = source->height;
        break;
    case 6:
    case 7:
    case 9:
        pixels = CopyRaw(source);
        w = source->width;
        h = source->height;
        break;
    default: return -1;
    }
    if (pixels == nullptr) return -1;
    int id = GR_Texture_CreateFromPixels(w, h, pixels, w * h * 4);
    if (keptByPNG) {
        PNG_FreeDecoded();
    } else {
        MEMORY_FREE(pixels);
    }
    if (id >= 0) {
        *width = w;
        *height = h;
    }
    return id;
}
