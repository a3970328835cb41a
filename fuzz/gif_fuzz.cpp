// A GIF's first frame decoded into a new pixel block, which is then freed.
#include "core/MemoryManager.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageInput.h"
#include "image/GIF_Main.h"

LC_FUZZ_TARGET(gif)
{
    FuzzImageLimit limit;
    int width = 0, height = 0;
    uint8_t* pixels = GIF_Decode(data, (int)size, &width, &height);
    if (pixels && pixels[(size_t)width * height * 4 - 1] == 0x5A) width++;
    MemoryManager_Free(pixels);
    return 0;
}
