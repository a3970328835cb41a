/*
 * Builds images from solid colours, gradients, TBitmaps and parts of other images, changes some of
 * them, and compares the results as 32-bit words with red in the low byte and alpha in the top
 * one. One helper makes the source bitmaps from such words and the other copies an image's words
 * out. A constructor that cannot make its image reports it through the valid flag, so the failure
 * cases look there and leave the pixels alone.
 */
#include "image/CBitmap32.h"

#include <gtest/gtest.h>

#include "core/MemoryManager.h"
#include "image/ImageFixtures.h"
#include "image/TBitmap.h"

namespace {

// The words are copied, so the result outlives a temporary image passed in. The image must be
// valid, as its block is read without a check.
std::vector<uint32_t> Pixels(const CBitmap32& image)
{
    return std::vector<uint32_t>(image.data.pixels, image.data.pixels + (size_t)image.width * image.height);
}

// A 32-bit TBitmap of the given colour words.
TBitmap* Bitmap32(int width, int height, const std::vector<uint32_t>& words)
{
    // The caller deletes the bitmap. The words must fill width x height exactly, as they are
    // copied in one go with no gap between rows.
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    uint8_t* pixels = bitmap->Lock(0, nullptr, nullptr);
    memcpy(pixels, words.data(), words.size() * 4);
    return bitmap;
}

TEST(CBitmap32, SolidCopyAndRectangle)
{
    CBitmap32 solid(0, 5, 0x123456);
    EXPECT_TRUE(solid.valid);
    // A width of 0 is raised to 1, so the block holds 1 x 5 pixels of 4 bytes, 20 in all.
    EXPECT_EQ(solid.GetWidth(), 1);
    EXPECT_EQ(solid.GetHeight(), 5);
    EXPECT_EQ(solid.GetData()->length, 20);
    EXPECT_EQ(Pixels(solid), std::vector<uint32_t>(5, 0xFF123456));
    EXPECT_FALSE(CBitmap32(100000, 100000, 0).valid) << "a block beyond an i32 length";

    CBitmap32 copy(solid);
    EXPECT_EQ(Pixels(copy), Pixels(solid));

    TBitmap* bitmap = Bitmap32(3, 2, {1, 2, 3, 4, 5, 6});
    CBitmap32 source(bitmap, false, false, true);
    // The bitmap goes before any part is cut, so the source image has to hold its own pixels.
    delete bitmap;
    struct Case {
        int x, y, w, h;
        bool valid;
        std::vector<uint32_t> pixels;
    };
    // The source rows are 1 2 3 and 4 5 6. A rectangle that leaves the image is refused, not
    // clipped: x 2 with width 2 would need column 3.
    const Case cases[] = {
        {1, 0, 2, 2, true, {2, 3, 5, 6}},
        {0, 1, 3, 1, true, {4, 5, 6}},
        {2, 1, 1, 1, true, {6}},
        {2, 1, 2, 1, false, {}},
        {-1, 0, 1, 1, false, {}},
        {0, 0, -1, 1, false, {}},
        {0, 2, 1, 1, false, {}},
    };
    for (const Case& c : cases) {
        CBitmap32 part(source, c.x, c.y, c.w, c.h);
        EXPECT_EQ((bool)part.valid, c.valid) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        if (c.valid) EXPECT_EQ(Pixels(part), c.pixels);
    }
    CBitmap32 invalid(source, 9, 9, 1, 1);
    CBitmap32 invalidCopy(invalid);
    EXPECT_FALSE(invalidCopy.valid);
    EXPECT_EQ(invalidCopy.ToIBitmap(), nullptr);
}

TEST(CBitmap32, Gradients)
{
    struct Case {
        const char* name;
        int w, h, kind;
        std::vector<uint8_t> reds;  // red channel of every pixel, rows top first
    };
    // A simple gradient steps by 255 / size and rounds: for width 4, 63.75 gives 64 and 127.5
    // gives 128. A double one steps by 510 / size up to the middle and mirrors back: for width 5,
    // 0, 102, 204, 102, 0. An unknown kind keeps the first colour throughout.
    const Case cases[] = {
        {"horizontal", 4, 1, GRADIENT_HORIZONTAL, {0, 64, 128, 191}},
        {"vertical", 1, 2, GRADIENT_VERTICAL, {0, 128}},
        {"double horizontal", 5, 1, GRADIENT_DOUBLE_HORIZONTAL, {0, 102, 204, 102, 0}},
        {"double vertical", 1, 3, GRADIENT_DOUBLE_VERTICAL, {0, 170, 0}},
        {"rectangle", 3, 3, GRADIENT_RECTANGLE, {0, 0, 0, 0, 170, 0, 0, 0, 0}},
        {"ellipse", 5, 5, GRADIENT_ELLIPSE, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 102, 102, 0, 0, 0, 102, 102, 0, 0, 0, 0, 0, 0}},
        {"unknown kind", 2, 1, 9, {0, 0}},
        {"zero width", 0, 1, GRADIENT_HORIZONTAL, {0}},
    };
    for (const Case& c : cases) {
        CBitmap32 image(c.w, c.h, 0x000000, 0xFFFFFF, c.kind);
        ASSERT_TRUE(image.valid) << c.name;
        std::vector<uint8_t> reds;
        for (uint32_t pixel : Pixels(image)) {
            reds.push_back((uint8_t)pixel);
            EXPECT_EQ(pixel >> 24, 255u) << c.name;
            // Both end colours are grey, so blue has to follow red at each step.
            EXPECT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF) << c.name;
        }
        EXPECT_EQ(reds, c.reds) << c.name;
    }
    // Channels blend separately: red from colour1, blue from colour2.
    CBitmap32 mixed(2, 1, 0x0000FF, 0xFF0000, GRADIENT_HORIZONTAL);
    // The second pixel lies halfway, where each changing channel is 127.5, rounded to 0x80.
    EXPECT_EQ(Pixels(mixed), std::vector<uint32_t>({0xFF0000FF, 0xFF800080}));
}

TEST(CBitmap32, FromBitmapByFormat)
{
    // 24-bit: opaque; keeping alpha needs 32 bits.
    TBitmap rgb;
    rgb.SetPixelFormat(BITMAP_FORMAT_24);
    rgb.SetWidth(2);
    rgb.SetHeight(1);
    uint8_t* bytes = rgb.Lock(0, nullptr, nullptr);
    for (int i = 0; i < 6; i++) bytes[i] = (uint8_t)(i + 1);
    CBitmap32 opaque(&rgb, false, false);
    // The first byte in memory becomes the low byte of the word: 1, 2, 3 gives 0x030201, with
    // alpha 0xFF added.
    EXPECT_EQ(Pixels(opaque), std::vector<uint32_t>({0xFF030201, 0xFF060504}));
    EXPECT_FALSE(CBitmap32(&rgb, false, false, true).valid);

    TBitmap* words = Bitmap32(2, 1, {0x11223344, 0x00ABCDEF});
    EXPECT_EQ(Pixels(CBitmap32(words, false, false)), std::vector<uint32_t>({0xFF223344, 0xFFABCDEF}));
    EXPECT_EQ(Pixels(CBitmap32(words, false, false, true)), std::vector<uint32_t>({0x11223344, 0x00ABCDEF}));
    delete words;

    // Other formats, with or without pixels, and null give invalid images.
    TBitmap grey;
    grey.SetPixelFormat(BITMAP_FORMAT_8);
    grey.SetWidth(2);
    grey.SetHeight(2);
    // Before Lock is called here the format alone must be enough to refuse the bitmap.
    EXPECT_FALSE(CBitmap32(&grey, false, false).valid);
    grey.Lock(0, nullptr, nullptr);
    EXPECT_FALSE(CBitmap32(&grey, false, false).valid);
    EXPECT_FALSE(CBitmap32(nullptr, true, true).valid);
}

TEST(CBitmap32, RemoveBackgroundAndSmooth)
{
    const uint32_t M = 0x00FF00FF, W = 0x00FFFFFF, B = 0x00000000;
    // 4 x 3, magenta background (bottom-left), white block with one black pixel.
    TBitmap* bitmap = Bitmap32(4, 3, {M, W, B, M, M, W, W, M, M, M, M, M});
    // Only colour is filled in; alpha stays 0. Pixel 3 takes black from its left. The bottom
    // corners stay magenta because the pixels beside and above them are transparent too, and a
    // colour just filled in does not spread further.
    CBitmap32 keyed(bitmap, true, false);
    // Transparent pixels take the first opaque neighbour's colour: left, right, above, below.
    EXPECT_EQ(Pixels(keyed), std::vector<uint32_t>({W, W | 0xFF000000, B | 0xFF000000, B, W, W | 0xFF000000,
                                                    W | 0xFF000000, W, M, W, W, M}));

    // Each transparent pixel among the eight neighbours costs 32: 255 - 2 * 32 = 191 and 255 - 5 *
    // 32 = 95. Places outside the image do not count.
    CBitmap32 smooth(bitmap, true, true);
    std::vector<uint32_t> alphas;
    for (uint32_t pixel : Pixels(smooth)) alphas.push_back(pixel >> 24);
    // The top pixels touch 2 transparent pixels (191), the lower ones 5 (95).
    EXPECT_EQ(alphas, std::vector<uint32_t>({0, 191, 191, 0, 0, 95, 95, 0, 0, 0, 0, 0}));
    // Smooth alone does nothing.
    EXPECT_EQ(Pixels(CBitmap32(bitmap, false, true)), Pixels(CBitmap32(bitmap, false, false)));
    delete bitmap;

    // One transparent pixel in a corner: the diagonal neighbour ends at 223.
    TBitmap* corner = Bitmap32(2, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 0xFFFFFFFF});
    // The bottom-left pixel is black, so black is the background here.
    CBitmap32 cut(corner, true, true);
    EXPECT_EQ(Pixels(cut)[1] >> 24, 223u);
    delete corner;
}

TEST(CBitmap32, AlphaFromBitmapResizeBoundsAndBack)
{
    TBitmap* bitmap = Bitmap32(2, 2, {0xFF112233, 0x80112233, 0xFF000000, 0x00FFFFFF});
    CBitmap32 image(bitmap, false, false, true);
    delete bitmap;
    // Mask 1 x 2 (only the shared area changes): greys 30 and 255.
    CBitmap32 mask(1, 2, 0x1E1E1E);
    // The mask is one pixel wide, so its second word is row 1 and sets the alpha of the image's
    // pixel 2. Column 1 lies outside the mask and keeps its alpha.
    mask.data.pixels[1] = 0xFFFFFFFF;
    image.SetAlphaFromBitmap(&mask);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>({0x1E112233, 0x80112233, 0xFF000000, 0x00FFFFFF}));
    image.SetAlphaFromBitmap(nullptr);

    // The result holds the smallest x and y, then the largest, both inclusive. The caller frees
    // the block.
    int32_t* bounds = image.GetOpaqueBounds();
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), std::vector<int32_t>({0, 0, 1, 1}));
    MemoryManager_Free(bounds);
    CBitmap32 clear(10, 10, 0);
    std::fill(clear.data.pixels, clear.data.pixels + 100, 0x00FFFFFFu);
    bounds = clear.GetOpaqueBounds();
    // With no opaque pixel the bounds stay inverted: the minimums at size - 1 and the maximums at
    // 0.
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), std::vector<int32_t>({9, 9, 0, 0}));
    MemoryManager_Free(bounds);
    // 5 + 9 passes the side of 10, so this image is invalid. Its bounds are zeros, in a block that
    // still has to be freed.
    CBitmap32 invalid(clear, 5, 5, 9, 9);
    bounds = invalid.GetOpaqueBounds();
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), std::vector<int32_t>({0, 0, 0, 0}));
    MemoryManager_Free(bounds);

    CBitmap32 small(2, 2, 0);
    small.data.pixels[0] = 1;
    small.data.pixels[1] = 2;
    small.data.pixels[2] = 3;
    small.data.pixels[3] = 4;
    small.Resize(4, 4);
    EXPECT_EQ(Pixels(small), std::vector<uint32_t>({1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    EXPECT_EQ(small.GetData()->length, 64);
    // Shrinking samples pixels without blending: column 0 of rows 0 and 2 gives 1 and 3.
    small.Resize(1, 2);
    EXPECT_EQ(Pixels(small), std::vector<uint32_t>({1, 3}));
    // As in the constructor, a width of 0 becomes 1.
    small.Resize(0, 3);
    EXPECT_EQ(small.GetWidth(), 1);

    IBitmap* back = image.ToIBitmap();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPixelFormat(), 7);
    EXPECT_EQ(back->GetWidth(), 2);
    int pitch = 0;
    uint8_t* rows = back->Lock(0, nullptr, &pitch);
    // Two pixels of 4 bytes, with no padding after a row.
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(PixelAt(rows, 1), 0x80112233u);
    EXPECT_EQ(Pixels(CBitmap32(back, false, false, true)), Pixels(image));
    delete back;
}

} // namespace
