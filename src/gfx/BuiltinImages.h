// The built-in image table: images the runner carries in its own data, made
// by this module at first use. Entries 0-14 are white 64 x 64 masks (only
// alpha draws the shape): a full square, then the particle shapes in the
// order of their pt_shape_* numbers; entry 15 is the 256 x 128 font of the
// debug overlay, its glyphs where BuiltinFont_Glyph says; entry 16 a spare
// 64 x 64 PNG. Layout of the block (little-endian i32): count at 0, then
// {size, offset} of entry i at 4 + 8i and 8 + 8i; entries start at multiples
// of 128 bytes, the first at 256. A raw entry is "RAW ", width, height,
// format word 0, then width x height RGBA pixels, rows top first.
#pragma once

#include <cstdint>

struct GLTexture;

const int BUILTIN_IMAGE_COUNT = 17;
const int BUILTIN_IMAGE_FONT = 15;

// The table, made once; it lives for the run.
const uint8_t* BuiltinImages_Table();
// Keeps the table for BuiltinImage_MakeTexture.
void BuiltinImages_Init(const uint8_t* table);
// A texture of the entry that refers to the table's bytes (never copied or
// freed), uploaded when first used; an index outside the table gives a
// texture of no data.
GLTexture* BuiltinImage_MakeTexture(int index);

// Where a character of the overlay font lies on entry 15: u and v in
// pixels, width and height in pixels. Codes 32 to 136; code 32 has a width
// and no image. False for other codes.
struct BuiltinGlyph {
    uint8_t u, v, width, height;
};
bool BuiltinFont_Glyph(int code, BuiltinGlyph* glyph);
