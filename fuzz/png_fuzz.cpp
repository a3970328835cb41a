// A PNG decoded with and without halving, after its header was read alone.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageInput.h"
#include "gfx/PNG.h"

LC_FUZZ_TARGET(png)
{
    int width = 0, height = 0;
    if (!PNG_GetSize(data, (int)size, &width, &height) || !Fuzz_PictureFits((uint32_t)width, (uint32_t)height))
        return 0;
    int scale = g_TextureScale;
    g_TextureScale = 2;
    for (bool allow : {false, true}) {
        uint8_t* pixels = PNG_Decode(data, (int)size, &width, &height, allow);
        // Every row is width x 4 bytes: touch the last byte.
        if (pixels && pixels[(size_t)width * height * 4 - 1] == 0x5A) width++;
    }
    PNG_FreeDecoded();
    g_TextureScale = scale;
    return 0;
}
