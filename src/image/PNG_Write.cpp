// PNG writer. libpng encodes into a memory stream (its error handler jumps
// back to the one jump point here, and the stage being run picks the
// message); the finished bytes then replace the file in one step, so a
// failure at any stage leaves an existing file as it was.
#include "image/PNG_Write.h"

#include <png.h>

#include <csetjmp>

#include "core/Console.h"
#include "core/CStream.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"

namespace {

enum WriteStage { STAGE_INIT_IO, STAGE_HEADER, STAGE_IMAGE, STAGE_END };

const char* const kStageMessages[] = {
    "[write_png_file] Error during init_io\n",
    "[write_png_file] Error during writing header\n",
    "[write_png_file] Error during writing bytes",
    "[write_png_file] Error during end of write",
};

void PNG_WriteToStream(png_structp png, png_bytep data, png_size_t length)
{
    CStream* stream = (CStream*)png_get_io_ptr(png);
    if (stream == nullptr) return;
    if (length > INT32_MAX || stream->WriteBytes(data, (int32_t)length) != (int32_t)length)
        png_error(png, "cannot grow the output");
}

void PNG_FlushStream(png_structp) {}

[[noreturn]] void PNG_WriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PNG_WriteWarning(png_structp, png_const_charp) {}

// Runs the stages; false after printing the failing stage's message.
bool PNG_Encode(png_structp png, png_infop info, CStream* stream, const uint8_t* pixels, int width, int height,
                png_bytep* rows)
{
    volatile int stage = STAGE_INIT_IO;
    if (setjmp(png_jmpbuf(png))) {
        dbg_csol->Output("%s", kStageMessages[stage]);
        return false;
    }
    png_set_write_fn(png, stream, PNG_WriteToStream, PNG_FlushStream);
    stage = STAGE_HEADER;
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    stage = STAGE_IMAGE;
    for (int row = 0; row < height; row++) rows[row] = (png_bytep)pixels + (size_t)row * width * 4;
    png_write_image(png, rows);
    stage = STAGE_END;
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool write_png_file(const char* name, const uint8_t* pixels, int width, int height)
{
    if (name == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PNG_WriteError, PNG_WriteWarning);
    if (png == nullptr) {
        dbg_csol->Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        dbg_csol->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_bytep* rows = (png_bytep*)MemoryManager_Alloc(sizeof(png_bytep) * (size_t)height, __FILE__, __LINE__, true);
    CStream stream;
    bool written = rows != nullptr && PNG_Encode(png, info, &stream, pixels, width, height, rows) &&
                   LoadSave_ReplaceFile(name, stream.GetData(), stream.GetPosition()) == 1;
    png_destroy_write_struct(&png, &info);
    MemoryManager_Free(rows);
    return written;
}
