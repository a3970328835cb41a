// JPEG decoding. The library's errors end in a long jump back to JPEG_Decode
// (its standard handler would end the process); coded data that ends early
// stops the decode too, other warnings about damaged entropy data are left to
// the library, which goes on decoding. The source
// is the caller's bytes: nothing is ever refilled, so running out of data is
// an error, and a skip stops at the end. Everything freed on the error path
// lives in the decoder record, not in locals the jump could leave stale.
#include "image/JPEG_Main.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "core/MemoryManager.h"
#include "image/Image_Decode.h"

namespace {

struct JPEGDecoder {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    jpeg_source_mgr source;
    jmp_buf jump;
    uint8_t* row;
    uint8_t* pixels;
};

[[noreturn]] void JPEG_ErrorExit(j_common_ptr cinfo)
{
    JPEGDecoder* decoder = (JPEGDecoder*)((char*)cinfo - offsetof(JPEGDecoder, cinfo));
    longjmp(decoder->jump, 1);
}

void JPEG_OutputMessage(j_common_ptr) {}

// Entropy data that ends early (a marker where coded data should be) would
// decode every row left as nothing: the decode stops there. Other warnings
// leave decoding to the library.
void JPEG_EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER) JPEG_ErrorExit(cinfo);
}

void JPEG_InitSource(j_decompress_ptr) {}
void JPEG_TermSource(j_decompress_ptr) {}

boolean JPEG_FillInputBuffer(j_decompress_ptr cinfo)
{
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

void JPEG_SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* source = cinfo->src;
    size_t skip = (size_t)count < source->bytes_in_buffer ? (size_t)count : source->bytes_in_buffer;
    source->next_input_byte += skip;
    source->bytes_in_buffer -= skip;
}

// One scanline of 1, 3 or 4 components into R, G, B, A pixels; other
// counts leave the pixels 0.
void JPEG_ConvertRow(const uint8_t* in, uint8_t* out, int width, int components)
{
    for (int x = 0; x < width; x++, out += 4) {
        switch (components) {
        case 1: out[0] = out[1] = out[2] = in[x]; out[3] = 255; break;
        case 3: memcpy(out, in + x * 3, 3); out[3] = 255; break;
        case 4: memcpy(out, in + x * 4, 4); break;
        default: break;
        }
    }
}

void JPEG_Destroy(JPEGDecoder* decoder)
{
    jpeg_destroy_decompress(&decoder->cinfo);
    MemoryManager_Free(decoder->row);
    MemoryManager_Free(decoder->pixels);
    MemoryManager_Free(decoder);
}

} // namespace

uint8_t* JPEG_Decode(const void* data, int length, int* width, int* height)
{
    if (data == nullptr || length <= 0) return nullptr;
    JPEGDecoder* decoder = (JPEGDecoder*)MemoryManager_Alloc(sizeof(JPEGDecoder), __FILE__, __LINE__, true);
    if (decoder == nullptr) return nullptr;
    jpeg_decompress_struct* cinfo = &decoder->cinfo;
    cinfo->err = jpeg_std_error(&decoder->error);
    decoder->error.error_exit = JPEG_ErrorExit;
    decoder->error.output_message = JPEG_OutputMessage;
    decoder->error.emit_message = JPEG_EmitMessage;
    if (setjmp(decoder->jump)) {
        JPEG_Destroy(decoder);
        return nullptr;
    }
    jpeg_CreateDecompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    jpeg_source_mgr* source = &decoder->source;
    source->next_input_byte = (const JOCTET*)data;
    source->bytes_in_buffer = (size_t)length;
    source->init_source = JPEG_InitSource;
    source->fill_input_buffer = JPEG_FillInputBuffer;
    source->skip_input_data = JPEG_SkipInputData;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = JPEG_TermSource;
    cinfo->src = source;

    int header;
    do {
        header = jpeg_read_header(cinfo, FALSE);
    } while (header == JPEG_HEADER_TABLES_ONLY);
    if (header != JPEG_HEADER_OK) {
        JPEG_Destroy(decoder);
        return nullptr;
    }
    // A picture larger than one texture is refused before anything is made
    // for its pixels.
    if (!Image_FitsTexture(cinfo->image_width, cinfo->image_height)) ERREXIT(cinfo, JERR_IMAGE_TOO_BIG);
    jpeg_start_decompress(cinfo);
    int outWidth = (int)cinfo->output_width;
    int outHeight = (int)cinfo->output_height;
    int components = cinfo->output_components;
    size_t rowBytes = (size_t)outWidth * 4;
    // Callers keep pixel blocks with i32 lengths.
    if ((uint64_t)rowBytes * outHeight > INT32_MAX) ERREXIT(cinfo, JERR_IMAGE_TOO_BIG);
    decoder->row = (uint8_t*)MemoryManager_Alloc((size_t)outWidth * components, __FILE__, __LINE__, false);
    decoder->pixels = (uint8_t*)MemoryManager_Alloc(rowBytes * outHeight, __FILE__, __LINE__, true);
    if (decoder->row == nullptr || decoder->pixels == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    while (cinfo->output_scanline < cinfo->output_height) {
        size_t line = cinfo->output_scanline;
        JSAMPROW rows[1] = {decoder->row};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EOF);
        JPEG_ConvertRow(decoder->row, decoder->pixels + line * rowBytes, outWidth, components);
    }
    jpeg_finish_decompress(cinfo);
    uint8_t* pixels = decoder->pixels;
    decoder->pixels = nullptr;
    *width = outWidth;
    *height = outHeight;
    JPEG_Destroy(decoder);
    return pixels;
}
