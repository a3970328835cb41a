/*
 * Checks that Image_Decode refuses pictures with more pixels than one texture may hold, whether
 * they come as PNG, JPEG or GIF. Each test sets the texture limit, decodes files made in memory or
 * saved as regressions, and frees the returned block. The limit is shared state, so the fixture
 * puts the old value back after each test.
 */
#include "image/Image_Decode.h"

#include <gtest/gtest.h>

#include <string>

#include "core/MemoryManager.h"
#include "gpu/TexturesM.h"
#include "image/ImageFixtures.h"

namespace {

class ImageDecodeTest : public ::testing::Test {
protected:
    void TearDown() override { SetMaxTextureSize(saved_); }

private:
    // Read while the fixture is constructed, before the test body changes the limit.
    int saved_ = TexturesM_State().display.maxTextureSize;
};

Bytes PNGOf(int w, int h) { return Fixture_RGBAPNG(w, h, Bytes((size_t)w * h * 4, 0x80)); }

Bytes JPEGOf(int w, int h) { return Fixture_JPEG(w, h, 1, Bytes((size_t)w * h, 0x80)); }

Bytes GIFOf(int w, int h)
{
    GIFFixture fixture;
    fixture.width = w;
    fixture.height = h;
    fixture.globalMap = {{1, 2, 3}, {4, 5, 6}};
    GIFFrame frame;
    // The frame covers the whole screen, as the GIF decoder refuses a first frame that does not.
    frame.width = w;
    frame.height = h;
    frame.indices = Bytes((size_t)w * h, 1);
    fixture.frames = {frame};
    return fixture.Encode();
}

// The limit is the pixels of one texture, so a strip longer than a texture's
// side decodes (a sprite cuts it into frames) while its area fits.
TEST_F(ImageDecodeTest, APictureLargerThanOneTextureIsRefused)
{
    SetMaxTextureSize(16);
    struct Case {
        int width, height;
        // A limit of 16 allows 16 * 16 = 256 pixels: 256 x 1 fits, while 257 x 1 and 17 x 16 = 272
        // do not.
        bool fits;
    } cases[] = {{16, 16, true}, {17, 16, false}, {16, 17, false}, {256, 1, true},
                 {1, 256, true},  {257, 1, false}, {64, 5, false}};
    struct Format {
        const char* name;
        Bytes (*make)(int, int);
    } formats[] = {{"png", PNGOf}, {"jpeg", JPEGOf}, {"gif", GIFOf}};
    for (const Format& format : formats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
            Bytes file = format.make(c.width, c.height);
            int width = 0, height = 0;
            uint8_t* pixels = Image_Decode(file.data(), (int)file.size(), &width, &height, false);
            EXPECT_EQ(pixels != nullptr, c.fits);
            if (pixels) {
                EXPECT_EQ(width, c.width);
                EXPECT_EQ(height, c.height);
            }
            MemoryManager_Free(pixels);
        }
    }
}

// Headers of a few dozen bytes that claim pictures of 1 to 2 GB: refused at
// the default limit (8192 x 8192) before any block for pixels is made.
TEST_F(ImageDecodeTest, HugeHeadersAreRefusedBeforeAnyLargeBlock)
{
    SetMaxTextureSize(8192);
    for (const char* name : {"fuzz_jpeg-JPEG_Main_cpp_121-16000x16000-bomb.bin",
                             "fuzz_png-PNG_cpp_129-23170x23170-alloc.bin",
                             "fuzz_gif-GIF_Main_cpp_105-23000x23000-alloc.bin"}) {
        SCOPED_TRACE(name);
        Bytes file = Fixture_Regression(name);
        // An unreadable file comes back empty and would be refused as well, so the test would pass
        // without trying the header.
        ASSERT_FALSE(file.empty());
        DebugConsoleCapture console;
        // Created after the file is read, so that the file's own buffers are not counted.
        LargestAllocation watch;
        int width = 0, height = 0;
        uint8_t* pixels = Image_Decode(file.data(), (int)file.size(), &width, &height, true);
        EXPECT_EQ(pixels, nullptr);
        // Without the allocation hooks the recorded size stays 0 and would prove nothing.
        if (LargestAllocation::Seen()) {
            // The bound is 1 MiB, whereas 16000 x 16000 pixels of 4 bytes would take 1,024,000,000
            // bytes.
            EXPECT_LT(watch.Size(), (size_t)1 << 20);
        }
        MemoryManager_Free(pixels);
    }
}

}  // namespace
