/*
 * Takes TBitmap through its ways of getting pixels: setters followed by Lock, a BMP read from a
 * stream, CopyFrom, Attach and a BitmapLoader. The pixels lie in one block behind a 52-byte
 * header, top row first and without row padding, and the pixels member points into that block.
 * MakeBMP and Load build a file in memory and pass it through a CStream, so a bad header is made
 * by changing one field of a good file. A refused load or attach leaves pixels null.
 */
#include "image/TBitmap.h"

#include <gtest/gtest.h>

#include "core/CStream.h"
#include "core/MemoryManager.h"
#include "image/ImageFixtures.h"

namespace {

// Writes the low byte first, as BMP fields are stored; out must already hold at + 4 bytes.
void PutU32(Bytes& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)(value >> (8 * i));
}

// A BMP file: rows given top first without padding; they are stored bottom
// up, each padded to 4 bytes, after the palette.
Bytes MakeBMP(int width, int height, int bits, const std::vector<Bytes>& topRows, const Bytes& palette = {})
{
    // Rounds the row's bits up to whole 32-bit words: 2 pixels of 24 bits are 48 bits, (48 + 31) /
    // 32 = 2 words, so 8 bytes.
    size_t stride = ((size_t)width * bits + 31) / 32 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header. With the palette added, this
    // size is also the offset of the first stored row, so it goes into the field at 10 before rows
    // are appended.
    Bytes file(54 + palette.size());
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 10, (uint32_t)file.size());
    PutU32(file, 14, 40);
    PutU32(file, 18, (uint32_t)width);
    PutU32(file, 22, (uint32_t)height);
    file[26] = 1;
    file[28] = (uint8_t)bits;
    std::copy(palette.begin(), palette.end(), file.begin() + 54);
    for (int y = (int)topRows.size() - 1; y >= 0; y--) {
        Bytes row = topRows[y];
        row.resize(stride, 0);
        file.insert(file.end(), row.begin(), row.end());
    }
    PutU32(file, 2, (uint32_t)file.size());
    return file;
}

void Load(TBitmap& bitmap, const Bytes& file)
{
    CStream stream;
    stream.WriteBytes(file.data(), (int32_t)file.size());
    stream.SetPosition(0);
    bitmap.LoadFromStream(&stream);
}

Bytes Row(const TBitmap& bitmap, int y)
{
    const uint8_t* start = bitmap.pixels + (size_t)y * bitmap.rowBytes;
    return Bytes(start, start + bitmap.rowBytes);
}

TEST(TBitmap, SettersAndLockFollowTheFormatTable)
{
    struct Case {
        int format, width, rowBytes;
    };
    // Rows are not padded: 5 pixels take 15 bytes in format 6, where a BMP file would use 16.
    const Case cases[] = {{1, 17, 2}, {2, 5, 2}, {3, 5, 5}, {4, 5, 10}, {5, 5, 10}, {6, 5, 15}, {7, 3, 12}};
    for (const Case& c : cases) {
        TBitmap* bitmap = TBitmap_Create();
        EXPECT_EQ(bitmap->GetPixelFormat(), 7);
        bitmap->SetPixelFormat(c.format);
        bitmap->SetWidth(c.width);
        bitmap->SetHeight(2);
        // Three setters have run but 2 is expected, so not every setter counts as a change.
        EXPECT_EQ(bitmap->changes, 2);
        uint8_t* row = nullptr;
        int pitch = 0;
        // The return value is the start of the first row whatever row is asked for; the asked row
        // comes back through the second argument.
        uint8_t* base = bitmap->Lock(1, &row, &pitch);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(pitch, c.rowBytes) << c.format;
        EXPECT_EQ(row, base + c.rowBytes);
        EXPECT_EQ(base, bitmap->block + 52);
        EXPECT_EQ(bitmap->length, 2 * c.rowBytes + 52);
        EXPECT_EQ(bitmap->block[8], 52);
        // A second lock keeps the block.
        EXPECT_EQ(bitmap->Lock(0, nullptr, nullptr), base);
        bitmap->Unlock();
        delete (IBitmap*)bitmap;
    }
}

TEST(TBitmap, StreamRowsComeOutTopFirstInColourOrder)
{
    // 24-bit, 2 pixels wide (6 bytes, padded to 8 in the file), 4 rows; file
    // bytes are blue, green, red.
    std::vector<Bytes> rows;
    for (uint8_t y = 0; y < 4; y++) rows.push_back({1, 2, (uint8_t)(10 + y), 4, 5, 6});
    TBitmap bitmap;
    Load(bitmap, MakeBMP(2, 4, 24, rows));
    ASSERT_NE(bitmap.pixels, nullptr);
    EXPECT_EQ(bitmap.GetPixelFormat(), 6);
    EXPECT_EQ(bitmap.GetWidth(), 2);
    EXPECT_EQ(bitmap.GetHeight(), 4);
    EXPECT_EQ(bitmap.rowBytes, 6);
    // The file holds row 3 first, and the value 10 + y tells the rows apart. Blue and red change
    // places: {1, 2, 10} comes out as {10, 2, 1}.
    for (uint8_t y = 0; y < 4; y++) EXPECT_EQ(Row(bitmap, y), Bytes({(uint8_t)(10 + y), 2, 1, 6, 5, 4})) << (int)y;
    EXPECT_EQ(bitmap.length, 52 + 24);

    // 32-bit: colour words.
    TBitmap words;
    Load(words, MakeBMP(1, 2, 32, {{0x30, 0x20, 0x10, 0x80}, {1, 2, 3, 4}}));
    EXPECT_EQ(PixelAt(words.pixels, 0), 0x80302010u);
    EXPECT_EQ(PixelAt(words.pixels, 1), 0x04010203u);
}

TEST(TBitmap, EightBitImageBecomesColourWords)
{
    Bytes palette(256 * 4, 0);
    palette[200 * 4 + 0] = 10;  // blue
    palette[200 * 4 + 1] = 20;  // green
    palette[200 * 4 + 2] = 30;  // red
    palette[255 * 4 + 2] = 0xFF;
    TBitmap bitmap;
    Load(bitmap, MakeBMP(3, 1, 8, {{200, 255, 0}}, palette));
    ASSERT_NE(bitmap.pixels, nullptr);
    EXPECT_EQ(bitmap.GetPixelFormat(), 7);
    EXPECT_EQ(bitmap.length, 52 + 12);
    // Red ends up in the lowest byte, and alpha is 255 although the palette's fourth byte is 0:
    // blue 10, green 20 and red 30 give 0xFF0A141E.
    EXPECT_EQ(PixelAt(bitmap.pixels, 0), 0xFF0A141Eu);
    EXPECT_EQ(PixelAt(bitmap.pixels, 1), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(bitmap.pixels, 2), 0xFF000000u);
    // A short palette: indices past it are black.
    TBitmap shortPalette;
    // The palette has one 4-byte entry, so the pixel data starts at 58 and a plain lookup of index
    // 1 would read pixel bytes as a colour.
    Load(shortPalette, MakeBMP(2, 1, 8, {{0, 1}}, {9, 8, 7, 0}));
    ASSERT_NE(shortPalette.pixels, nullptr);
    EXPECT_EQ(PixelAt(shortPalette.pixels, 0), 0xFF090807u);
    EXPECT_EQ(PixelAt(shortPalette.pixels, 1), 0xFF000000u);
}

TEST(TBitmap, BadHeadersLeaveNoPixels)
{
    Bytes good = MakeBMP(4, 4, 24, std::vector<Bytes>(4, Bytes(12, 7)));
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    };
    // The good file is 102 bytes: 54 of headers and 4 rows of 12. Each case spoils one field; a
    // height of 5, for example, needs 60 bytes of rows where 48 are present.
    const Case cases[] = {
        {"magic", 0, 0x4D43},
        {"negative height", 22, (uint32_t)-4},
        {"zero width", 18, 0},
        {"huge width", 18, 0x7FFFFFFF},
        {"tall", 22, 5},
        {"offset past the end", 10, 5000},
        {"offset inside the header", 10, 20},
        {"info header size", 14, 0x10000},
        {"small info header", 14, 12},
        {"bits", 28, 7},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        if (c.name == std::string("magic")) file[1] = 'X';
        else if (c.at == 28) file[28] = (uint8_t)c.value;
        else PutU32(file, c.at, c.value);
        TBitmap bitmap;
        Load(bitmap, file);
        EXPECT_EQ(bitmap.block, nullptr) << c.name;
        EXPECT_EQ(bitmap.pixels, nullptr) << c.name;
    }
    // Any cut must be refused, even one that loses just the last byte.
    for (size_t length = 0; length < good.size(); length++) {
        TBitmap bitmap;
        Load(bitmap, Bytes(good.begin(), good.begin() + length));
        EXPECT_EQ(bitmap.block, nullptr) << length;
    }
    TBitmap bitmap;
    Load(bitmap, good);
    EXPECT_NE(bitmap.block, nullptr);
    CStream empty;
    // The failed load has to drop the block left by the good one before it.
    bitmap.LoadFromStream(&empty);
    EXPECT_EQ(bitmap.block, nullptr);
}

TEST(TBitmap, CopyFromAndAttach)
{
    TBitmap source;
    source.SetPixelFormat(7);
    source.SetWidth(2);
    source.SetHeight(1);
    uint8_t* pixels = source.Lock(0, nullptr, nullptr);
    for (int i = 0; i < 8; i++) pixels[i] = (uint8_t)(i + 1);
    TBitmap copy;
    copy.CopyFrom(&source);
    ASSERT_NE(copy.block, nullptr);
    EXPECT_NE(copy.block, source.block);
    EXPECT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(copy.GetHeight(), 1);
    EXPECT_EQ(Bytes(copy.pixels, copy.pixels + 8), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    // A source without pixels gives none but keeps its size.
    TBitmap blank;
    blank.SetWidth(3);
    // copy still holds the two pixels from the first CopyFrom, which this call has to drop.
    copy.CopyFrom(&blank);
    EXPECT_EQ(copy.block, nullptr);
    EXPECT_EQ(copy.GetWidth(), 3);

    BitmapLoader* loader = BitmapLoader_CreateFromPixels(pixels, 2, 1);
    EXPECT_EQ(loader->GetCount(), 1);
    EXPECT_EQ(loader->Load(), 0);
    // Valid indices are below GetCount, so here just 0.
    EXPECT_EQ(loader->CreateBitmap(1), nullptr);
    IBitmap* made = loader->CreateBitmap(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetWidth(), 2);
    EXPECT_EQ(made->GetPixelFormat(), 7);
    int pitch = 0;
    uint8_t* base = made->Lock(0, nullptr, &pitch);
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(Bytes(base, base + 8), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    delete made;
    delete loader;

    // Attach refuses a header that does not fit its block, but owns the block.
    uint8_t* block = (uint8_t*)MemoryManager_Alloc(60, __FILE__, __LINE__, true);
    // These are the low bytes of header fields: pixel offset at 8, width at 16, height at 20.
    block[8] = 52;
    block[16] = 3;  // 3 x 1 needs 12 bytes after the header, 8 are there
    block[20] = 1;
    TBitmap attached;
    attached.Attach(block, 60);
    EXPECT_EQ(attached.pixels, nullptr);
    EXPECT_EQ(attached.GetWidth(), 0);
}

} // namespace
