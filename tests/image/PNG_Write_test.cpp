/*
 * Saves RGBA images with write_png_file under temporary root folders and looks at what is left on
 * disk. Successful saves are read back through PNG_Decode and compared byte for byte; refused or
 * failed ones must return false and leave existing files as they were. Each test makes its own
 * TempRoots before it writes, because saved names are resolved against those folders.
 */
#include "image/PNG_Write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/TempRoots.h"
#include "image/ImageFixtures.h"
#include "image/PNG.h"

namespace {

// Derives four bytes from each pixel's index, cut to 8 bits, so that a swapped channel shows up:
// pixel 1 is {7, 14, 254, 100}. Alpha runs through 0, 100 and 200.
Bytes Pattern(int width, int height)
{
    Bytes pixels;
    for (int i = 0; i < width * height; i++)
        pixels.insert(pixels.end(), {(uint8_t)(i * 7), (uint8_t)(i * 13 + 1), (uint8_t)(255 - i), (uint8_t)(i % 3 * 100)});
    return pixels;
}

// Reads a saved file back through the decoder; empty when it does not decode.
Bytes DecodeSaved(const char* name, int* width, int* height)
{
    int length = 0;
    uint8_t* file = (uint8_t*)LoadSave_ReadSaveFile(name, &length);
    if (file == nullptr) return Bytes();
    uint8_t* pixels = PNG_Decode(file, length, width, height, false);
    // The pixels belong to the decoder, so they are copied before PNG_FreeDecoded runs.
    Bytes result = pixels ? Bytes(pixels, pixels + (size_t)*width * *height * 4) : Bytes();
    PNG_FreeDecoded();
    MemoryManager_Free(file);
    return result;
}

TEST(PNG_Write, RoundTripKeepsEveryPixel)
{
    TempRoots roots;
    struct Case {
        const char* name;
        int width, height;
    };
    // The last name lies three folders down, and the test does not create them beforehand.
    const Case cases[] = {{"one.png", 1, 1}, {"wide.png", 37, 3}, {"shots/a/b/tall.png", 2, 50}};
    for (const Case& c : cases) {
        Bytes pixels = Pattern(c.width, c.height);
        ASSERT_TRUE(write_png_file(c.name, pixels.data(), c.width, c.height)) << c.name;
        int width = 0, height = 0;
        EXPECT_EQ(DecodeSaved(c.name, &width, &height), pixels) << c.name;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // Alpha 0 is written as it is.
    Bytes clear = {9, 8, 7, 0};
    ASSERT_TRUE(write_png_file("clear.png", clear.data(), 1, 1));
    int width, height;
    EXPECT_EQ(DecodeSaved("clear.png", &width, &height), clear);
    // Only the finished files are left: no temporary files beside them.
    int files = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(roots.save))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 4);
}

TEST(PNG_Write, RefusedRequestsWriteNothing)
{
    TempRoots roots;
    Bytes pixels = Pattern(2, 2);
    roots.Put("save/keep.png", "old");
    std::string inBundle = roots.bundle + "inside-bundle.png";
    struct Case {
        const char* name;
        const uint8_t* pixels;
        int width, height;
    };
    // Each row breaks one condition: the size, the pixels, the name, a path out of the save folder
    // or into the bundle, and a parent that is a file. Most reuse keep.png, so a refusal that came
    // too late would damage "old".
    const Case cases[] = {
        {"keep.png", pixels.data(), 0, 2},
        {"keep.png", pixels.data(), 2, -1},
        {"keep.png", nullptr, 2, 2},
        {nullptr, pixels.data(), 2, 2},
        {"../outside.png", pixels.data(), 2, 2},
        {inBundle.c_str(), pixels.data(), 2, 2},
        {"keep.png/inner.png", pixels.data(), 2, 2},
    };
    for (const Case& c : cases) EXPECT_FALSE(write_png_file(c.name, c.pixels, c.width, c.height));
    EXPECT_EQ(roots.Get("save/keep.png"), "old");
    EXPECT_FALSE(roots.Has("outside.png"));
    EXPECT_FALSE(roots.Has("bundle/inside-bundle.png"));
}

TEST(PNG_Write, FailedWriteKeepsTheOldFile)
{
    TempRoots roots;
    Bytes small = Pattern(1, 1);
    ASSERT_TRUE(write_png_file("shot.png", small.data(), 1, 1));
    std::string before = roots.Get("save/shot.png");
    ASSERT_LT(before.size(), 300u);

    // A file size limit makes the write of a bigger image fail part way.
    Bytes noise;
    // The product wraps at 32 bits and scatters the bytes, so they compress badly and the PNG goes
    // well past 300 bytes.
    for (int i = 0; i < 64 * 64 * 4; i++) noise.push_back((uint8_t)(i * 2654435761u >> 13));
    // Crossing the limit raises SIGXFSZ, which by default ends the process; when ignored, the
    // write returns an error instead.
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit previous;
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 300;
    setrlimit(RLIMIT_FSIZE, &limited);
    bool written = write_png_file("shot.png", noise.data(), 64, 64);
    // Restored before the checks, so that a failed one cannot leave later tests with the limit.
    // Only the soft limit was lowered, which is why it can be raised again.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(roots.Get("save/shot.png"), before);
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(roots.save)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(PNG_Write, HeaderErrorIsReported)
{
    TempRoots roots;
    DebugConsoleCapture console;
    // libpng refuses widths above its limit of 1,000,000 at the header stage.
    uint8_t pixel[4] = {};
    // Four bytes are enough for a row that would need 8,000,000, since the error comes before the
    // row is read.
    EXPECT_FALSE(write_png_file("huge.png", pixel, 2000000, 1));
    EXPECT_EQ(console.text, "[write_png_file] Error during writing header\n");
    EXPECT_FALSE(roots.Has("save/huge.png"));
}

} // namespace
