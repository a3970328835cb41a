// PNG decoding. libpng reports errors by a long jump to png_jmpbuf: every
// function that calls into libpng after its set-up sets its own jump point,
// and everything that must be freed on that path lives in the heap record
// (never in locals that the jump could leave stale). The row layout callers
// rely on (8-bit RGBA) is asked of libpng for every colour type and depth and
// checked after png_read_update_info.
#include "image/PNG.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstring>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "image/Image_Decode.h"

int TextureScaleOption = 1;

namespace {

const int kSignatureSize = 8;

struct PNGImage {
    uint8_t error;
    const uint8_t* data;  // not owned
    int32_t length;
    int32_t width;
    int32_t height;
    png_structp png;
    png_infop info;
    png_infop endInfo;
    uint8_t* pixels;  // owned; height x width x 4
    uint8_t** rows;   // owned; one per row into pixels
    size_t position;  // read cursor into data
};

PNGImage* g_PNGImage;

void PNG_ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    PNGImage* image = (PNGImage*)png_get_io_ptr(png);
    if (count > (size_t)image->length - image->position) png_error(png, "read past the end of the data");
    memcpy(out, image->data + image->position, count);
    image->position += count;
}

[[noreturn]] void PNG_Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PNG_Warning(png_structp, png_const_charp) {}

void PNG_DestroyRead(PNGImage* image)
{
    if (image->png) png_destroy_read_struct(&image->png, &image->info, &image->endInfo);
    image->png = nullptr;
    image->info = image->endInfo = nullptr;
}

// Checks the signature and makes the libpng structures reading from the
// cursor right after it; false (nothing to free but what it made) otherwise.
bool PNG_StartRead(PNGImage* image)
{
    if (image->data == nullptr || image->length < kSignatureSize || png_sig_cmp(image->data, 0, kSignatureSize) != 0) {
        dbg_csol->Output("Not a PNG");
        return false;
    }
    image->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNG_Error, PNG_Warning);
    if (image->png == nullptr) return false;
    image->info = png_create_info_struct(image->png);
    image->endInfo = png_create_info_struct(image->png);
    if (image->info == nullptr || image->endInfo == nullptr) return false;
    image->position = kSignatureSize;
    png_set_read_fn(image->png, image, PNG_ReadFromMemory);
    png_set_sig_bytes(image->png, kSignatureSize);
    return true;
}

void PNG_FreeImage(PNGImage* image)
{
    if (image == nullptr) return;
    PNG_DestroyRead(image);
    MemoryManager_Free(image->pixels);
    MemoryManager_Free(image->rows);
    MemoryManager_Free(image);
}

// Asks libpng for 8-bit RGBA rows from any colour type and bit depth.
void PNG_SetTransforms(png_structp png, png_infop info)
{
    int depth = png_get_bit_depth(png, info);
    int colourType = png_get_color_type(png, info);
    if (depth == 16) png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB ||
        (colourType == PNG_COLOR_TYPE_PALETTE && !transparent))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Also turns a palette's transparency chunk into alpha.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Decodes the image's data into its pixels; 1, or 0 with the error flag set.
int ReadPNG(PNGImage* image)
{
    if (!PNG_StartRead(image)) {
        image->error = 1;
        PNG_DestroyRead(image);
        dbg_csol->Output("ReadPNG :: a PNG error occured");
        return 0;
    }
    if (setjmp(png_jmpbuf(image->png))) {
        image->error = 1;
        PNG_DestroyRead(image);
        dbg_csol->Output("ReadPNG :: a PNG error occured");
        return 0;
    }
    png_structp png = image->png;
    png_infop info = image->info;
    png_read_info(png, info);
    if (!Image_FitsTexture(png_get_image_width(png, info), png_get_image_height(png, info)))
        png_error(png, "image larger than a texture");
    PNG_SetTransforms(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    // Callers take rows of width x 4 bytes and i32 block lengths.
    if (rowBytes != (size_t)width * 4 || height == 0 || rowBytes > INT32_MAX / height)
        png_error(png, "unsupported image size or layout");
    image->width = (int32_t)width;
    image->height = (int32_t)height;
    image->pixels = (uint8_t*)MemoryManager_Alloc(rowBytes * height, __FILE__, __LINE__, true);
    image->rows = (uint8_t**)MemoryManager_Alloc(sizeof(uint8_t*) * height, __FILE__, __LINE__, false);
    if (image->pixels == nullptr || image->rows == nullptr) png_error(png, "out of memory");
    for (png_uint_32 row = 0; row < height; row++) image->rows[row] = image->pixels + row * rowBytes;
    png_read_image(png, image->rows);
    PNG_DestroyRead(image);
    return 1;
}

} // namespace

bool PNG_GetSize(const void* data, int length, int* width, int* height)
{
    PNGImage header = {};
    header.data = (const uint8_t*)data;
    header.length = length;
    if (!PNG_StartRead(&header)) {
        PNG_DestroyRead(&header);
        dbg_csol->Output("getTextureInfo :: a PNG error occured");
        return false;
    }
    if (setjmp(png_jmpbuf(header.png))) {
        PNG_DestroyRead(&header);
        dbg_csol->Output("getTextureInfo :: a PNG error occured");
        return false;
    }
    png_read_info(header.png, header.info);
    *width = (int)png_get_image_width(header.png, header.info);
    *height = (int)png_get_image_height(header.png, header.info);
    PNG_DestroyRead(&header);
    return true;
}

uint8_t* PNG_Decode(const void* data, int length, int* width, int* height, bool allow)
{
    // A kept image is never handed out for other data.
    PNG_FreeDecoded();
    int factor = allow ? TextureScaleOption : 1;
    PNGImage* image = (PNGImage*)MemoryManager_Alloc(sizeof(PNGImage), __FILE__, __LINE__, true);
    if (image != nullptr) {
        image->data = (const uint8_t*)data;
        image->length = length;
    }
    if (image == nullptr || !ReadPNG(image)) {
        PNG_FreeImage(image);
        *width = *height = -1;
        return nullptr;
    }
    g_PNGImage = image;
    for (int step = factor; step >= 2 && image->width >= 2 && image->height >= 2; step /= 2) {
        Image_BoxHalve(image->width / 2, image->height / 2, image->pixels, image->width, image->height, image->pixels);
        image->width /= 2;
        image->height /= 2;
    }
    *width = image->width;
    *height = image->height;
    return image->pixels;
}

void PNG_FreeDecoded()
{
    PNG_FreeImage(g_PNGImage);
    g_PNGImage = nullptr;
}

uint8_t* PNG_TakeDecoded()
{
    if (g_PNGImage == nullptr) return nullptr;
    uint8_t* pixels = g_PNGImage->pixels;
    g_PNGImage->pixels = nullptr;
    PNG_FreeDecoded();
    return pixels;
}

void Image_BoxHalve(int destWidth, int destHeight, uint8_t* dest, int sourceWidth, int sourceHeight,
                    const uint8_t* source)
{
    if (destWidth <= 0 || destHeight <= 0) return;
    int64_t stepX = (int64_t)sourceWidth * 65536 / destWidth;
    int64_t stepY = (int64_t)sourceHeight * 65536 / destHeight;
    size_t sourcePitch = (size_t)sourceWidth * 4;
    uint8_t* out = dest;
    for (int dy = 0; dy < destHeight; dy++) {
        size_t sy = (size_t)(dy * stepY / 65536);
        for (int dx = 0; dx < destWidth; dx++) {
            size_t sx = (size_t)(dx * stepX / 65536);
            const uint8_t* top = source + sy * sourcePitch + sx * 4;
            const uint8_t* bottom = top + sourcePitch;
            uint8_t sum[4];
            for (int c = 0; c < 4; c++) sum[c] = (uint8_t)((top[c] + top[4 + c] + bottom[c] + bottom[4 + c]) >> 2);
            memcpy(out, sum, 4);
            out += 4;
        }
    }
}
