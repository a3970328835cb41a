// TBitmap and BitmapLoader. Blocks read from BMP files are rebuilt in the
// in-memory layout (header, offset 52, packed top-first rows), so every block
// follows one convention and the copy and attach operations need no case for
// where a block came from.
#include "image/TBitmap.h"

#include <climits>
#include <cstring>

#include "core/CStream.h"
#include "core/MemoryManager.h"

namespace {

// Holds pictures as one block each, a 52-byte header followed by the pixels, and converts BMP
// files into that form. A bitmap gets its block in one of four ways: Lock makes a cleared one,
// LoadFromStream rebuilds one from a file, CopyFrom duplicates another bitmap's, and Attach takes
// over one made elsewhere. BitmapLoader keeps a master block and gives each new bitmap its own
// copy through Attach. The bitmap owns its block, and Free must run before another takes its
// place.
const int kMagic = 0x4D42;
const int kInfoHeaderSize = 40;
// Field offsets within the block header.
const int kPixelOffsetField = 8;
// The header offsets count from just after the two magic bytes of a BMP file, so the same
// constants serve file data and blocks. The width, at byte 18 of a file, is at 16 here.
const int kInfoSizeField = 12;
const int kWidthField = 16;
const int kHeightField = 20;
const int kPlanesField = 24;
const int kBitsField = 26;

// The top byte is cast before its shift because a value of 128 or more moved up by 24 bits does
// not fit a signed int.
uint32_t ReadU32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | (uint32_t)at[3] << 24; }
int ReadU16(const uint8_t* at) { return at[0] | at[1] << 8; }
void WriteU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; i++) at[i] = (uint8_t)(value >> (8 * i));
}
void WriteU16(uint8_t* at, int value)
{
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

int FormatFromBits(int bits)
{
    switch (bits) {
    case 1: return BITMAP_FORMAT_1;
    case 4: return BITMAP_FORMAT_4;
    case 8: return BITMAP_FORMAT_8;
    case 15: return BITMAP_FORMAT_15;
    case 16: return BITMAP_FORMAT_16;
    case 24: return BITMAP_FORMAT_24;
    case 32: return BITMAP_FORMAT_32;
    default: return 0;
    }
}

// A new block of header plus size bytes (cleared), its pixel offset 52 and
// the information header filled in.
uint8_t* NewBlock(int64_t size, int width, int height, int bits)
{
    // The limit leaves room for the header, so the total length still fits the int32 that TBitmap
    // keeps.
    if (size < 0 || size > INT32_MAX - BITMAP_HEADER_SIZE) return nullptr;
    uint8_t* block = (uint8_t*)MemoryManager_Alloc((size_t)size + BITMAP_HEADER_SIZE, __FILE__, __LINE__, true);
    if (block == nullptr) return nullptr;
    WriteU32(block + kPixelOffsetField, BITMAP_HEADER_SIZE);
    WriteU32(block + kInfoSizeField, kInfoHeaderSize);
    WriteU32(block + kWidthField, (uint32_t)width);
    WriteU32(block + kHeightField, (uint32_t)height);
    WriteU16(block + kPlanesField, 1);
    WriteU16(block + kBitsField, bits);
    return block;
}

// The checked facts of a BMP file (bytes after the magic).
struct BMPLayout {
    int width, height, bits, format;
    size_t pixelStart;  // within the bytes after the magic
    size_t fileStride;  // padded to 4 bytes
    size_t paletteStart;
    int paletteEntries;
};

// Checks run in an order that later ones depend on: the size covers the fixed header before any
// field is read, and infoSize is bounded before it is added to anything. Negative heights, which
// mark top-down files, are refused. On false the layout may be partly filled and must not be used.
bool BMP_CheckLayout(const uint8_t* file, size_t size, BMPLayout* layout)
{
    if (size < (size_t)BITMAP_HEADER_SIZE) return false;
    uint32_t infoSize = ReadU32(file + kInfoSizeField);
    int32_t width = (int32_t)ReadU32(file + kWidthField);
    int32_t height = (int32_t)ReadU32(file + kHeightField);
    uint32_t pixelOffset = ReadU32(file + kPixelOffsetField);
    layout->bits = ReadU16(file + kBitsField);
    layout->format = FormatFromBits(layout->bits);
    if (infoSize < (uint32_t)kInfoHeaderSize || infoSize > size - 12 || width <= 0 || height <= 0 || layout->format == 0)
        return false;
    // The offset counts the two magic bytes; the pixels lie after the headers.
    if (pixelOffset < 2 || pixelOffset - 2 < 12 + infoSize || pixelOffset - 2 > size) return false;
    layout->width = width;
    layout->height = height;
    layout->pixelStart = pixelOffset - 2;
    // Rounds a row's bits up to whole 32-bit units. Width 3 at 24 bits is 72 bits: (72 + 31) / 32
    // * 4 = 12 bytes, 9 of pixels and 3 of padding.
    layout->fileStride = ((uint64_t)width * layout->bits + 31) / 32 * 4;
    if (layout->fileStride * (uint64_t)height > size - layout->pixelStart) return false;
    // Every image here becomes a block with i32 lengths (8-bit ones as 32-bit).
    int outBytes = Bitmap_RowBytes(layout->format == BITMAP_FORMAT_8 ? BITMAP_FORMAT_32 : layout->format, width);
    if (outBytes < 0 || (uint64_t)outBytes * height > (uint64_t)INT32_MAX - BITMAP_HEADER_SIZE) return false;
    layout->paletteStart = 12 + infoSize;
    // The palette is whatever lies between the information header and the pixels, at 4 bytes an
    // entry. With paletteStart 52 and pixelStart 116 there are 64 / 4 = 16 entries.
    size_t paletteBytes = layout->pixelStart - layout->paletteStart;
    layout->paletteEntries = paletteBytes / 4 < 256 ? (int)(paletteBytes / 4) : 256;
    return true;
}

// File row y (bottom-up) to block row height - 1 - y, in the block's byte order.
void BMP_CopyRows(const uint8_t* file, const BMPLayout& layout, uint8_t* pixels, int rowBytes)
{
    for (int y = 0; y < layout.height; y++) {
        const uint8_t* in = file + layout.pixelStart + (size_t)(layout.height - 1 - y) * layout.fileStride;
        uint8_t* out = pixels + (size_t)y * rowBytes;
        if (layout.format == BITMAP_FORMAT_8) {
            for (int x = 0; x < layout.width; x++, out += 4) {
                const uint8_t* entry = file + layout.paletteStart + (size_t)in[x] * 4;
                // An index past the palette becomes opaque black; without this test the lookup
                // would read pixel data or run beyond the file.
                bool known = in[x] < layout.paletteEntries;
                // Palette entries are stored blue, green, red, so the order is reversed here. The
                // fourth byte is ignored and alpha is set to 255.
                out[0] = known ? entry[2] : 0;
                out[1] = known ? entry[1] : 0;
                out[2] = known ? entry[0] : 0;
                out[3] = 255;
            }
            continue;
        }
        // Copies rowBytes, not fileStride, which drops the file's row padding.
        memcpy(out, in, (size_t)rowBytes);
        // A step of 0 skips the red and blue swap for formats whose pixels are not made of
        // whole-byte channels. In 32-bit pixels the fourth byte stays as it was in the file.
        int step = layout.format == BITMAP_FORMAT_24 ? 3 : layout.format == BITMAP_FORMAT_32 ? 4 : 0;
        for (int x = 0; step && x < layout.width; x++) {
            uint8_t blue = out[x * step];
            out[x * step] = out[x * step + 2];
            out[x * step + 2] = blue;
        }
    }
}

} // namespace

int Bitmap_RowBytes(int format, int width)
{
    switch (format) {
    case BITMAP_FORMAT_1: return width / 8;
    case BITMAP_FORMAT_4: return width / 2;
    case BITMAP_FORMAT_8: return width;
    case BITMAP_FORMAT_15:
    case BITMAP_FORMAT_16: return 2 * width;
    case BITMAP_FORMAT_24: return 3 * width;
    case BITMAP_FORMAT_32: return 4 * width;
    default: return 0;
    }
}

TBitmap::TBitmap()
    : block(nullptr), flags(0), pixels(nullptr), length(0), format(BITMAP_FORMAT_32), width(0), height(0),
      rowBytes(0), reserved(-1), changes(-1)
{
}

TBitmap::~TBitmap() { Free(); }

TBitmap* TBitmap_Create() { return new TBitmap(); }

// Changes only the description, not an existing block. Set the sizes and format before the first
// Lock, since Lock allocates from them only when there is no block.
void TBitmap::SetWidth(int value)
{
    width = value;
    changes++;
    rowBytes = Bitmap_RowBytes(format, width);
}

void TBitmap::SetHeight(int value)
{
    height = value;
    changes++;
    rowBytes = Bitmap_RowBytes(format, width);
}

void TBitmap::SetPixelFormat(int value)
{
    format = value;
    changes++;
    rowBytes = Bitmap_RowBytes(format, width);
}

// Width, height, format and rowBytes stay, so a later Lock makes a new cleared block of the same
// shape.
void TBitmap::Free()
{
    MemoryManager_Free(block);
    block = nullptr;
    pixels = nullptr;
    length = 0;
    changes++;
}

// Allocates on first use and returns the start of the pixels, with rowPointer at the wanted row.
// For 10 x 4 at 32 bits, rowBytes is 40, the block is 4 * 40 + 52 = 212 bytes and row 2 starts 80
// bytes into the pixels. The row is not range-checked, and when allocation fails both out
// parameters stay unset.
uint8_t* TBitmap::Lock(int row, uint8_t** rowPointer, int* pitch)
{
    if (block == nullptr) {
        int64_t size = width > 0 && height > 0 ? (int64_t)height * rowBytes : 0;
        block = NewBlock(size, 0, 0, 0);
        if (block == nullptr) return nullptr;
        length = (int32_t)size + BITMAP_HEADER_SIZE;
        pixels = block + BITMAP_HEADER_SIZE;
    }
    if (pitch) *pitch = rowBytes;
    if (rowPointer) *rowPointer = pixels + (ptrdiff_t)row * rowBytes;
    return pixels;
}

// The old picture is dropped first, so a failed load leaves no block, while the size and format
// fields keep their earlier values. They change only once the new block is complete.
void TBitmap::LoadFromStream(CStream* stream)
{
    Free();
    if (stream == nullptr || stream->GetPosition() >= stream->GetSize()) return;
    uint8_t magic[2] = {};
    if (stream->Read(magic, 2) != 2 || ReadU16(magic) != kMagic) return;
    const uint8_t* file = stream->GetData() + stream->GetPosition();
    size_t size = (size_t)(stream->GetSize() - stream->GetPosition());
    BMPLayout layout;
    if (!BMP_CheckLayout(file, size, &layout)) return;
    int outFormat = layout.format == BITMAP_FORMAT_8 ? BITMAP_FORMAT_32 : layout.format;
    int outRowBytes = Bitmap_RowBytes(outFormat, layout.width);
    int64_t pixelBytes = (int64_t)outRowBytes * layout.height;
    // 8-bit images are expanded through their palette, so the new header has to say 32 bits
    // instead of the file's 8.
    uint8_t* made = NewBlock(pixelBytes, layout.width, layout.height, outFormat == BITMAP_FORMAT_32 ? 32 : layout.bits);
    if (made == nullptr) return;
    // Stops just before the pixel offset field, so the 52 written by NewBlock survives; the file's
    // own offset would not match the rebuilt block.
    memcpy(made, file, kPixelOffsetField);
    BMP_CopyRows(file, layout, made + BITMAP_HEADER_SIZE, outRowBytes);
    block = made;
    length = (int32_t)pixelBytes + BITMAP_HEADER_SIZE;
    pixels = block + BITMAP_HEADER_SIZE;
    width = layout.width;
    height = layout.height;
    format = outFormat;
    rowBytes = outRowBytes;
}

void TBitmap::CopyFrom(IBitmap* other)
{
    Free();
    if (other == nullptr) return;
    width = other->GetWidth();
    height = other->GetHeight();
    // Pixels can be copied only from a TBitmap that has a block. Any other bitmap passes on just
    // its width and height.
    TBitmap* source = dynamic_cast<TBitmap*>(other);
    if (source != nullptr && source->block != nullptr) {
        block = (uint8_t*)MemoryManager_Alloc((size_t)source->length, __FILE__, __LINE__, false);
        if (block != nullptr) {
            memcpy(block, source->block, (size_t)source->length);
            length = source->length;
            // The distance is taken from the source because an attached block may start its pixels
            // at an offset other than 52.
            pixels = block + (source->pixels - source->block);
            format = source->format;
            rowBytes = source->rowBytes;
        }
    }
    changes++;
}

// Takes ownership: Free or the destructor releases newBlock, so it must come from the memory
// manager and have no other owner. The pixels are treated as 32-bit whatever bit count the header
// gives. A block that is too short or inconsistent is still owned, but the sizes stay 0 and pixels
// stays null.
void TBitmap::Attach(uint8_t* newBlock, int newLength)
{
    Free();
    block = newBlock;
    length = newLength;
    format = BITMAP_FORMAT_32;
    width = height = rowBytes = 0;
    if (block == nullptr || newLength < BITMAP_HEADER_SIZE) return;
    uint32_t offset = ReadU32(block + kPixelOffsetField);
    int32_t newWidth = (int32_t)ReadU32(block + kWidthField);
    int32_t newHeight = (int32_t)ReadU32(block + kHeightField);
    // A header that does not fit its block gives no pixels.
    if (offset > (uint32_t)newLength || newWidth < 0 || newHeight < 0 ||
        (uint64_t)newWidth * newHeight * 4 > (uint64_t)newLength - offset)
        return;
    pixels = block + offset;
    width = newWidth;
    height = newHeight;
    rowBytes = 4 * width;
}

BitmapLoader::BitmapLoader() : block(nullptr), count(0), unused1(0), unused2(1) {}

// Bitmaps made by CreateBitmap have their own copies, so they can outlive the loader.
BitmapLoader::~BitmapLoader() { MemoryManager_Free(block); }

// Returns a loader even on failure; its count is then 0 and CreateBitmap gives null. The pixels
// are copied, so the caller keeps its own.
BitmapLoader* BitmapLoader_CreateFromPixels(const uint8_t* pixels, int width, int height)
{
    BitmapLoader* loader = new BitmapLoader();
    if (width < 0 || height < 0 || pixels == nullptr) return loader;
    int64_t size = (int64_t)width * height * 4;
    loader->block = NewBlock(size, width, height, 32);
    if (loader->block == nullptr) return loader;
    memcpy(loader->block + BITMAP_HEADER_SIZE, pixels, (size_t)size);
    loader->count = 1;
    return loader;
}

IBitmap* BitmapLoader::CreateBitmap(int index)
{
    if (index < 0 || index >= count || block == nullptr) return nullptr;
    // Rebuilds the block's length from its header, as the loader doesn't store it. A 2 x 3 picture
    // gives 2 * 3 * 4 + 52 = 76 bytes.
    int64_t size = (int64_t)ReadU32(block + kWidthField) * ReadU32(block + kHeightField) * 4 + BITMAP_HEADER_SIZE;
    uint8_t* copy = (uint8_t*)MemoryManager_Alloc((size_t)size, __FILE__, __LINE__, false);
    if (copy == nullptr) return nullptr;
    memcpy(copy, block, (size_t)size);
    TBitmap* bitmap = new TBitmap();
    // Attach reads the width and height from the copied header, so nothing else needs setting on
    // the new bitmap.
    bitmap->Attach(copy, (int)size);
    return bitmap;
}
