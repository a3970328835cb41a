// A PNG decoded with and without halving, after its header was read alone.
// The decoder's console lines (one for nearly every input) are dropped.
#include "core/Platform.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageInput.h"
#include "image/PNG.h"

static void DropLine(const char*) {}

static void Decode(const uint8_t* data, size_t size)
{
    int width = 0, height = 0;
    if (!PNG_GetSize(data, (int)size, &width, &height)) return;
    int scale = TextureScaleOption;
    TextureScaleOption = 2;
    for (bool allow : {false, true}) {
        uint8_t* pixels = PNG_Decode(data, (int)size, &width, &height, allow);
        // Every row is width x 4 bytes: touch the last byte.
        if (pixels && pixels[(size_t)width * height * 4 - 1] == 0x5A) width++;
    }
    PNG_FreeDecoded();
    TextureScaleOption = scale;
}

LC_FUZZ_TARGET(png)
{
    PlatformLogSink previous = Platform_SetLogSink(DropLine);
    FuzzImageLimit limit;
    Decode(data, size);
    Platform_SetLogSink(previous);
    return 0;
}
