// A JPEG decoded into a new pixel block, which is then freed.
#include "core/MemoryManager.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageInput.h"
#include "gfx/JPEG_Main.h"

// Every frame header (SOF0 to SOF15 but DHT, JPG and DAC) anywhere in the
// input must fit; the one the decoder reads is among them.
static bool FramesFit(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 9 <= size; i++) {
        if (data[i] != 0xFF || (data[i + 1] & 0xF0) != 0xC0) continue;
        if (data[i + 1] == 0xC4 || data[i + 1] == 0xC8 || data[i + 1] == 0xCC) continue;
        uint32_t height = data[i + 5] << 8 | data[i + 6], width = data[i + 7] << 8 | data[i + 8];
        if (!Fuzz_PictureFits(width, height)) return false;
    }
    return true;
}

LC_FUZZ_TARGET(jpeg)
{
    if (!FramesFit(data, size)) return 0;
    int width = 0, height = 0;
    uint8_t* pixels = JPEG_Decode(data, (int)size, &width, &height);
    if (pixels && pixels[(size_t)width * height * 4 - 1] == 0x5A) width++;
    MemoryManager_Free(pixels);
    return 0;
}
