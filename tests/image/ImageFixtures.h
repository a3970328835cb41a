// Test helpers for the image modules: PNG, JPEG and GIF files made in memory
// through the libraries' writers, and a capture of the debug console.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <atomic>
#include <cstdarg>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "core/Console.h"

using Bytes = std::vector<uint8_t>;

// Replaces the debug console while alive and keeps what it was given.
struct DebugConsoleCapture : tagIConsole {
    tagIConsole* previous;
    std::string text;

    DebugConsoleCapture() : previous(dbg_csol) { dbg_csol = this; }
    ~DebugConsoleCapture() override { dbg_csol = previous; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};

// A PNG in any colour type and depth; rows are given in the file's own
// packing (16-bit samples big-endian, sub-byte samples high bits first).
struct PNGFixture {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    Bytes transparency;

    Bytes Encode() const
    {
        Bytes out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return Bytes();
        }
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t length) {
                Bytes* target = (Bytes*)png_get_io_ptr(p);
                target->insert(target->end(), data, data + length);
            },
            nullptr);
        png_set_IHDR(png, info, width, height, bitDepth, colourType,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (!palette.empty()) png_set_PLTE(png, info, palette.data(), (int)palette.size());
        if (!transparency.empty())
            png_set_tRNS(png, info, transparency.data(), (int)transparency.size(), nullptr);
        png_write_info(png, info);
        std::vector<png_bytep> pointers;
        for (const Bytes& row : rows) pointers.push_back((png_bytep)row.data());
        png_write_image(png, pointers.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return out;
    }
};

// An 8-bit RGBA PNG of the given pixels (width x height x 4 bytes).
inline Bytes Fixture_RGBAPNG(int width, int height, const Bytes& pixels)
{
    PNGFixture fixture;
    fixture.width = width;
    fixture.height = height;
    for (int y = 0; y < height; y++)
        fixture.rows.emplace_back(pixels.begin() + (size_t)y * width * 4, pixels.begin() + (size_t)(y + 1) * width * 4);
    return fixture.Encode();
}

// A baseline JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components at the given quality.
inline Bytes Fixture_JPEG(int width, int height, int components, const Bytes& samples, int quality = 100)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = (JSAMPROW)samples.data() + (size_t)cinfo.next_scanline * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// A GIF: logical screen, optional global map, frames with optional local
// maps and graphics-control blocks.
struct GIFFrame {
    int left = 0, top = 0, width = 1, height = 1;
    bool interlaced = false;
    Bytes indices;
    std::vector<GifColorType> localMap;
    int transparentIndex = -1;
};

struct GIFFixture {
    int width = 1;
    int height = 1;
    std::vector<GifColorType> globalMap;
    std::vector<GIFFrame> frames;

    Bytes Encode() const
    {
        Bytes out;
        int error = 0;
        GifFileType* gif = EGifOpen(
            &out,
            [](GifFileType* file, const GifByteType* data, int length) {
                Bytes* target = (Bytes*)file->UserData;
                target->insert(target->end(), data, data + length);
                return length;
            },
            &error);
        ColorMapObject* global = MakeMap(globalMap);
        EGifSetGifVersion(gif, true);
        EGifPutScreenDesc(gif, width, height, 8, 0, global);
        for (const GIFFrame& frame : frames) {
            if (frame.transparentIndex >= 0) {
                GifByteType control[4] = {1, 0, 0, (GifByteType)frame.transparentIndex};
                EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
            }
            ColorMapObject* local = MakeMap(frame.localMap);
            EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local);
            Bytes indices = frame.indices;
            if (frame.interlaced) indices = InterlaceOrder(frame);
            for (int y = 0; y < frame.height; y++)
                EGifPutLine(gif, indices.data() + (size_t)y * frame.width, frame.width);
            GifFreeMapObject(local);
        }
        GifFreeMapObject(global);
        EGifCloseFile(gif, &error);
        return out;
    }

    static ColorMapObject* MakeMap(const std::vector<GifColorType>& colours)
    {
        if (colours.empty()) return nullptr;
        int size = 2;
        while (size < (int)colours.size()) size *= 2;
        std::vector<GifColorType> padded = colours;
        padded.resize(size, GifColorType{0, 0, 0});
        return GifMakeMapObject(size, padded.data());
    }

    // Rows in the order an interlaced frame stores them.
    static Bytes InterlaceOrder(const GIFFrame& frame)
    {
        Bytes out;
        const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; pass++)
            for (int y = starts[pass]; y < frame.height; y += steps[pass])
                out.insert(out.end(), frame.indices.begin() + (size_t)y * frame.width,
                           frame.indices.begin() + (size_t)(y + 1) * frame.width);
        return out;
    }
};

// The pixel at index i of a decoded R, G, B, A block as a colour word.
inline uint32_t PixelAt(const uint8_t* pixels, size_t i)
{
    uint32_t word;
    memcpy(&word, pixels + i * 4, 4);
    return word;
}

// An input saved in fuzz/regressions, empty when it cannot be read.
inline Bytes Fixture_Regression(const std::string& name)
{
    const char* source = getenv("LC_TEST_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/fuzz/regressions/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#endif

// The largest heap block any thread asked for while one is alive (seen
// through AddressSanitizer's allocation hooks; Seen() is false without them).
struct LargestAllocation {
    static std::atomic<size_t>& Largest()
    {
        static std::atomic<size_t> largest{0};
        return largest;
    }
    static bool Seen()
    {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(
                                          [](const volatile void*, size_t size) {
                                              if (size > Largest().load()) Largest().store(size);
                                          },
                                          [](const volatile void*) {}) != 0;
        return installed;
#else
        return false;
#endif
    }
    LargestAllocation()
    {
        Seen();
        Largest() = 0;
    }
    size_t Size() const { return Largest(); }
};
