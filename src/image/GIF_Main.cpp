// GIF decoding. Only the records up to the first frame are read, line by line
// straight into the screen-sized result, so no frame raster is kept whatever
// size a frame claims. The first frame must cover the whole screen (a few
// bytes could otherwise claim a screen of gigabytes): one that does not is
// refused before the screen's block is made, with a console line; a frame
// larger than the screen is clipped to it. Its colours come from its own
// colour map, else the global one; with neither there is nothing to show and
// the decode fails. An index past the map's end is black.
#include "image/GIF_Main.h"

#include <gif_lib.h>

#include <climits>
#include <cstring>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "image/Image_Decode.h"

namespace {

const int kGraphicsControl = 0xF9;

struct GIFReader {
    const uint8_t* data;
    size_t length;
    size_t position;
};

int GIF_ReadFromMemory(GifFileType* gif, GifByteType* out, int count)
{
    GIFReader* reader = (GIFReader*)gif->UserData;
    if (count <= 0) return 0;
    size_t left = reader->length - reader->position;
    size_t take = (size_t)count < left ? (size_t)count : left;
    memcpy(out, reader->data + reader->position, take);
    reader->position += take;
    return (int)take;
}

// Reads one extension record's blocks; a graphics-control block of 4 bytes
// sets the transparent index (or clears it when its flag bit is off).
bool GIF_ReadExtension(GifFileType* gif, int* transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    while (block != nullptr) {
        if (code == kGraphicsControl && block[0] == 4) *transparent = (block[1] & 1) ? block[4] : -1;
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// The screen row that the n-th stored line of a frame lands on (relative to
// the frame's top).
int GIF_FrameRow(int line, int height, bool interlaced)
{
    if (!interlaced) return line;
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++) {
        int count = height > starts[pass] ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (line < count) return starts[pass] + line * steps[pass];
        line -= count;
    }
    return height;
}

// Reads the frame whose descriptor was just read into the screen pixels.
bool GIF_ReadFrame(GifFileType* gif, uint8_t* pixels, int transparent)
{
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (map == nullptr || frame.Width <= 0 || frame.Height <= 0) return false;
    GifPixelType* line = (GifPixelType*)MemoryManager_Alloc((size_t)frame.Width, __FILE__, __LINE__, false);
    if (line == nullptr) return false;
    bool ok = true;
    for (int stored = 0; stored < frame.Height && ok; stored++) {
        ok = DGifGetLine(gif, line, frame.Width) == GIF_OK;
        int y = frame.Top + GIF_FrameRow(stored, frame.Height, frame.Interlace);
        if (!ok || y >= gif->SHeight) continue;
        uint8_t* out = pixels + ((size_t)y * gif->SWidth) * 4;
        for (int x = 0; x < frame.Width && frame.Left + x < gif->SWidth; x++) {
            uint8_t* pixel = out + (size_t)(frame.Left + x) * 4;
            int index = line[x];
            GifColorType colour = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
            pixel[0] = colour.Red;
            pixel[1] = colour.Green;
            pixel[2] = colour.Blue;
            pixel[3] = index == transparent ? 0 : 255;
        }
    }
    MemoryManager_Free(line);
    return ok;
}

} // namespace

uint8_t* GIF_Decode(const void* data, int length, int* width, int* height)
{
    if (data == nullptr || length <= 0) return nullptr;
    GIFReader reader = {(const uint8_t*)data, (size_t)length, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, GIF_ReadFromMemory, &error);
    if (gif == nullptr) return nullptr;
    uint8_t* pixels = nullptr;
    int transparent = -1;
    // The picture is the first frame on its screen. A screen larger than one
    // texture, or one its first frame does not cover (a few bytes could claim
    // a screen of gigabytes), is refused before its block is made.
    bool described = false, ok = Image_FitsTexture(gif->SWidth, gif->SHeight);
    while (ok && !described) {
        GifRecordType record;
        ok = DGifGetRecordType(gif, &record) == GIF_OK;
        if (ok && record == EXTENSION_RECORD_TYPE) ok = GIF_ReadExtension(gif, &transparent);
        else if (ok && record == IMAGE_DESC_RECORD_TYPE) ok = described = DGifGetImageDesc(gif) == GIF_OK;
        else ok = false;
    }
    const GifImageDesc& frame = gif->Image;
    if (ok && (frame.Left > 0 || frame.Top > 0 || frame.Width < gif->SWidth || frame.Height < gif->SHeight)) {
        dbg_csol->Output("GIF refused: its first frame (%d x %d at %d, %d) does not cover its %d x %d screen\n",
                         frame.Width, frame.Height, frame.Left, frame.Top, gif->SWidth, gif->SHeight);
        ok = false;
    }
    if (ok) pixels = (uint8_t*)MemoryManager_Alloc((size_t)gif->SWidth * gif->SHeight * 4, __FILE__, __LINE__, true);
    if (pixels != nullptr && !GIF_ReadFrame(gif, pixels, transparent)) {
        MemoryManager_Free(pixels);
        pixels = nullptr;
    }
    if (pixels != nullptr) {
        *width = gif->SWidth;
        *height = gif->SHeight;
    }
    DGifCloseFile(gif, &error);
    return pixels;
}
