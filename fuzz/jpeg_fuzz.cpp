// A JPEG decoded into a new pixel block, which is then freed.
#include "core/MemoryManager.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageInput.h"
#include "image/JPEG_Main.h"

LC_FUZZ_TARGET(jpeg)
{
    FuzzImageLimit limit;
    int width = 0, height = 0;
    uint8_t* pixels = JPEG_Decode(data, (int)size, &width, &height);
    if (pixels && pixels[(size_t)width * height * 4 - 1] == 0x5A) width++;
    MemoryManager_Free(pixels);
    return 0;
}
