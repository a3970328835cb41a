// In-memory images. IBitmap is the interface; TBitmap, its one
// implementation, owns one block laid out like a BMP file without its two
// magic bytes: a 52-byte header (file header rest, then the 40-byte
// information header), then the pixel rows, top row first and not padded.
// The header's pixel-data offset counts from the block's start (52 for
// every block made here, including those read from BMP files). 32-bit
// pixels are colour words (bytes R, G, B, A); 24-bit ones are R, G, B.
// BitmapLoader wraps decoded pixels and hands out TBitmap copies of them.
#pragma once

#include <cstdint>

class CStream;

const int BITMAP_HEADER_SIZE = 52;

// TBitmap pixel formats.
enum BitmapFormat {
    BITMAP_FORMAT_1 = 1,
    BITMAP_FORMAT_4 = 2,
    BITMAP_FORMAT_8 = 3,
    BITMAP_FORMAT_15 = 4,
    BITMAP_FORMAT_16 = 5,
    BITMAP_FORMAT_24 = 6,
    BITMAP_FORMAT_32 = 7,
};

class IBitmap {
public:
    virtual ~IBitmap() {}
    virtual void LoadFromStream(CStream* stream) = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() = 0;
    virtual void SetPixelFormat(int format) = 0;
    virtual int GetPixelFormat() = 0;
    // Pixel base (made cleared when there is none yet), the row's start and
    // the row bytes.
    virtual uint8_t* Lock(int row, uint8_t** rowPointer, int* pitch) = 0;
    virtual void Unlock() = 0;
    virtual void CopyFrom(IBitmap* other) = 0;
    virtual void Free() = 0;
    virtual int GetFlags() = 0;
    // Takes the block (not copied) of a 32-bit image made in memory.
    virtual void Attach(uint8_t* block, int length) = 0;
};

class TBitmap : public IBitmap {
public:
    uint8_t* block;   // owned
    int32_t flags;
    uint8_t* pixels;  // into block
    int32_t length;   // block bytes
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    int32_t reserved;
    int32_t changes;

    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // A BMP file at the stream's position: headers, sizes and offsets are
    // checked against the bytes there before any pixel is read; a file that
    // fails them (or whose height is negative) leaves no pixels. Rows come
    // out top first without padding, 24- and 32-bit pixels in R, G, B order
    // and 8-bit images as 32-bit colour words through their palette.
    void LoadFromStream(CStream* stream) override;
    void SetWidth(int value) override;
    int GetWidth() override { return width; }
    void SetHeight(int value) override;
    int GetHeight() override { return height; }
    void SetPixelFormat(int value) override;
    int GetPixelFormat() override { return format; }
    uint8_t* Lock(int row, uint8_t** rowPointer, int* pitch) override;
    void Unlock() override {}
    void CopyFrom(IBitmap* other) override;
    void Free() override;
    int GetFlags() override { return flags; }
    void Attach(uint8_t* newBlock, int newLength) override;
};

TBitmap* TBitmap_Create();
// Row bytes of a format (0 for an unknown one).
int Bitmap_RowBytes(int format, int width);

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() {}
    virtual int Load() = 0;
    virtual int GetCount() = 0;
    virtual IBitmap* CreateBitmap(int index) = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
    uint8_t* block;  // owned; header with 32 bits per pixel, then the pixels
    int32_t count;
    int32_t unused1;
    int32_t unused2;

    BitmapLoader();
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    int Load() override { return 0; }
    int GetCount() override { return count; }
    // A new TBitmap holding a copy of the image, or null past the count.
    IBitmap* CreateBitmap(int index) override;
};

// One image of width x height colour words, copied as given (top row first).
BitmapLoader* BitmapLoader_CreateFromPixels(const uint8_t* pixels, int width, int height);
