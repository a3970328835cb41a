// Fonts and the glyph cache: see the header.
#include "gfx/Font_Class.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/UTF8.h"
#include "data/ChunkReader.h"
#include "data/Sprite.h"
#include "gfx/Font_Main.h"
#include "gfx/Sprite_Image.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TPageEntry.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

// Builds fonts of four kinds and turns characters into glyph records. Each loader or constructor
// fills one CFontLC, and every kind is looked up the same way: Font_FindGlyph does a binary search
// of the glyph array, so that array must stay sorted by character. FreeType fonts get their
// metrics at load time and their pixels at first lookup, when Font_RenderGlyph takes a cell from
// the back of the cache list and uploads it. Clear undoes every kind and relies on the ownership
// fields to tell which memory belongs to the font. FreeType fonts need Font_InitFreeType to have
// run first.
static const uint16_t MISSING_GLYPH = 0x25AF;
// White with zero alpha. Glyph coverage goes only into the top byte, so the colour stays white
// even at soft edges.
static const uint32_t CLEAR_PIXEL = 0x00FFFFFFu;

// 26.6 fixed point rounded up to whole pixels.
static int Ceil64(FT_Pos value) { return (int)((value + 63) >> 6); }

void Font_InitFreeType()
{
    // A second call keeps the handle, as open faces belong to it.
    if (g_GfxFonts.freeType) return;
    FT_Error error = FT_Init_FreeType(&g_GfxFonts.freeType);
    if (error) {
        dbg_csol->Output("Error while initialising FreeType %d\n", error);
        g_GfxFonts.freeType = nullptr;
    }
}

void Font_DoneFreeType()
{
    // FT_Done_FreeType also destroys the faces still open on the library, so fonts must be deleted
    // before this call.
    if (g_GfxFonts.freeType) FT_Done_FreeType(g_GfxFonts.freeType);
    g_GfxFonts.freeType = nullptr;
}

CFontLC::CFontLC()
    : name(nullptr), size(12), bold(0), italic(0), charset(0), antialias(0), first(32), last(128), sprite(-1),
      pageWidth(0), pageHeight(0), lineHeight(0), coverage(nullptr), texture(-1), pageEntry(nullptr),
      glyphCount(0), glyphs(nullptr), xscale(1), yscale(1), expansion(0), fileData(nullptr), fileSize(0),
      cache(), glyphCells(nullptr), ownsEachGlyph(false), glyphBlock(nullptr), ownedPageEntry(nullptr)
{
    // Zero counts as a texture id in this code, so "none" has to be -1 and the zeroed cache needs
    // this line.
    cache.texture = -1;
}

CFontLC::~CFontLC() { Clear(); }

// Frees everything the font holds, its glyphs and cache cells included, so a
// font can be filled again.
void CFontLC::Clear()
{
    MEMORY_FREE(name);
    MEMORY_FREE(fileData);
    if (cache.face) FT_Done_Face(cache.face);
    MEMORY_FREE(glyphCells);
    MEMORY_FREE(coverage);
    // For a FreeType font this is also the cache's texture. The id is freed through this field
    // alone, so it is not freed twice.
    if (texture >= 0) GR_Texture_Free(texture);
    // The records go before the pointer array that leads to them. Chunk fonts skip this step
    // because their records lie in the game data.
    if (ownsEachGlyph) {
        for (int i = 0; i < glyphCount; i++) MEMORY_FREE(glyphs[i]);
    }
    // With a glyph block the pointer array is the start of that block, and one free below covers
    // both. Otherwise the array is an allocation of its own.
    if (glyphBlock != (void*)glyphs) MEMORY_FREE(glyphs);
    MEMORY_FREE(glyphBlock);
    MEMORY_FREE(ownedPageEntry);
    for (FontCacheCell* cell = cache.first; cell;) {
        FontCacheCell* next = cell->next;
        MEMORY_FREE(cell);
        cell = next;
    }
    name = nullptr;
    fileData = nullptr;
    fileSize = 0;
    glyphCells = nullptr;
    coverage = nullptr;
    texture = -1;
    glyphs = nullptr;
    glyphBlock = nullptr;
    ownedPageEntry = nullptr;
    pageEntry = nullptr;
    glyphCount = 0;
    ownsEachGlyph = false;
    // Forgets the closed face and the freed cells, so that a second Clear, such as the
    // destructor's, finds nothing left to release.
    cache = FontGlyphCache{};
    cache.texture = -1;
    size = 12;
    bold = italic = 0;
    first = 32;
    last = 128;
    sprite = -1;
    xscale = yscale = 1;
    expansion = 0;
    lineHeight = 0;
}

// The chunk's bytes [offset, offset + bytes) as image offsets; damage is
// reported naming what.
static bool InChunk(const ChunkReader& reader, uint64_t offset, uint64_t bytes, const char* what)
{
    // Subtracting from the end instead of adding to the offset keeps huge sizes from wrapping
    // round. For a chunk at 1000 with 100 bytes, offset 1090 leaves 10 bytes, so a request for 20
    // fails.
    const FormChunk* chunk = reader.chunk;
    uint64_t start = (uint64_t)(chunk->data - chunk->base);
    if (offset < start || offset > start + chunk->size || bytes > start + chunk->size - offset) {
        return Form_Fail(chunk, "%s at offset %llu (%llu bytes) lies outside the chunk", what,
                         (unsigned long long)offset, (unsigned long long)bytes);
    }
    return true;
}

// Eleven words are 44 bytes: the fixed fields, ending with the glyph count at byte 40. The table
// of glyph offsets starts right after them.
static const int FONT_ENTRY_WORDS = 11;
// Glyph records are read up to the offset field; the kerning data after it is not.
static const int CHUNK_GLYPH_BYTES = 14;

// Checks every offset the entry holds before it builds the glyph array, so a damaged entry returns
// false with no glyphs set. On success the page entry and glyph records are pointers into the game
// data, which must outlive the font. The entry's first word, the font's name, is left to
// Font_Load.
bool CFontLC::LoadFromChunk(const ChunkReader& reader, uint32_t entry)
{
    Clear();
    const uint8_t* base = reader.chunk->base;
    if (!InChunk(reader, entry, FONT_ENTRY_WORDS * 4, "font entry")) return false;
    const uint8_t* words = base + entry;
    uint32_t count = Form_ReadU32(words + 40);
    // The 64-bit product keeps a damaged count from wrapping to a small size that would pass the
    // check.
    if (!InChunk(reader, (uint64_t)entry + 44, (uint64_t)count * 4, "font glyph table")) return false;
    const char* face;
    if (!reader.Text(Form_ReadU32(words + 4), &face, "font face name")) return false;
    uint32_t pageOffset = Form_ReadU32(words + 28);
    if (pageOffset != 0) {
        if (!reader.Record(pageOffset, sizeof(TPageEntry), "font page entry")) return false;
        pageEntry = (const TPageEntry*)(base + pageOffset);
    }
    for (uint32_t i = 0; i < count; i++) {
        if (!InChunk(reader, Form_ReadU32(words + 44 + 4 * i), CHUNK_GLYPH_BYTES, "font glyph")) return false;
    }
    size = Form_ReadI32(words + 8);
    bold = Form_ReadI32(words + 12) != 0;
    italic = Form_ReadI32(words + 16) != 0;
    // One word packs three fields. 0x02010020 gives first 32, charset 1 and antialias 1, since the
    // top byte is stored one higher than its value. A zero byte leaves its field as it was.
    uint32_t range = Form_ReadU32(words + 20);
    first = (int32_t)(range & 0xFFFF);
    if ((range >> 16) & 0xFF) charset = (int32_t)((range >> 16) & 0xFF);
    if (range >> 24) antialias = (int32_t)(range >> 24) - 1;
    last = Form_ReadI32(words + 24);
    if (pageEntry) {
        pageWidth = pageEntry->w;
        pageHeight = pageEntry->h;
    }
    // Copied bytewise, so the floats need no alignment in the image.
    memcpy(&xscale, words + 32, 4);
    memcpy(&yscale, words + 36, 4);
    if (count > 0) glyphs = (FontGlyph**)MEMORY_ALLOC(sizeof(FontGlyph*) * count);
    for (uint32_t i = 0; i < count; i++) {
        // Points into the image without a copy. Neither ownsEachGlyph nor glyphBlock is set, so
        // Clear frees just the pointer array.
        glyphs[i] = (FontGlyph*)(base + Form_ReadU32(words + 44 + 4 * i));
        lineHeight = std::max<int32_t>(lineHeight, glyphs[i]->h);
    }
    glyphCount = (int32_t)count;
    name = face ? VM_StrDup(face) : nullptr;
    return true;
}

CFontLC* Font_Construct() { return new CFontLC(); }

// The pairs start directly behind the 16-byte record. Use this only on records made by
// NewOwnedGlyph, and read no more than kerningCount pairs.
const int16_t* FontGlyph_Kerning(const FontGlyph* glyph) { return (const int16_t*)(glyph + 1); }

// Glyph lookup and the cache.

// Index of ch in the sorted glyph array, -1 when missing.
static int SearchGlyph(const CFontLC* font, uint16_t ch)
{
    int low = 0, high = font->glyphCount - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        uint16_t found = font->glyphs[middle]->ch;
        if (found == ch) return middle;
        if (found < ch) low = middle + 1;
        else high = middle - 1;
    }
    return -1;
}

// Takes the cell filled longest ago, moves it to the front and renders the
// glyph into it; null when the cache has no cells.
static FontCacheCell* Font_RenderGlyph(FontGlyphCache* cache, FontGlyph* glyph, int frame)
{
    // The back of the list is the cell filled longest ago. A lookup that finds its glyph in the
    // cache does not move the cell, so the order is that of filling, not of use.
    FontCacheCell* cell = cache->last;
    if (cell == nullptr) return nullptr;
    // A cell that is not first has a predecessor, so cell->prev can be followed here. With a
    // single cell there is nothing to relink.
    if (cell != cache->first) {
        cache->last = cell->prev;
        cache->last->next = nullptr;
        cell->prev = nullptr;
        cell->next = cache->first;
        cache->first->prev = cell;
        cache->first = cell;
    }
    // Quads of this frame may still sample the cell.
    if (cell->glyph && cell->lastUsed == frame) VertexBatch_Flush();
    // Marks the evicted glyph as not cached, so its next lookup renders it again. Its old entry in
    // glyphCells is overwritten at that point, before it is used.
    if (cell->glyph) cell->glyph->x = cell->glyph->y = -1;
    cell->glyph = glyph;
    glyph->x = (int16_t)cell->x;
    glyph->y = (int16_t)cell->y;

    uint32_t* pixels = GR_Texture_GetPixels(cache->texture);
    if (pixels == nullptr) return cell;
    // Wipes the whole cell first, since the new bitmap may be smaller than the old one and would
    // leave parts of it showing.
    for (int row = 0; row < cache->cellHeight; row++) {
        uint32_t* line = pixels + (size_t)(cell->y + row) * (size_t)cache->width + (size_t)cell->x;
        for (int col = 0; col < cache->cellWidth; col++) line[col] = CLEAR_PIXEL;
    }
    FT_Face face = cache->face;
    if (face && FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->ch), FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Rows from the cell's top, which stands for the ascender, to the bitmap's first row. With
        // an ascender of 20 pixels and a bearing of 14.5 the difference is 352/64, which rounds up
        // to 6.
        int top = Ceil64(face->size->metrics.ascender - face->glyph->metrics.horiBearingY);
        int stride = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        // Clipped to the cell: bitmaps may reach above the ascender or past
        // the widest advance.
        for (int row = 0; row < (int)bitmap.rows; row++) {
            int y = top + row;
            if (y < 0 || y >= cache->cellHeight) continue;
            const uint8_t* source = bitmap.buffer + (size_t)row * (size_t)stride;
            uint32_t* line = pixels + (size_t)(cell->y + y) * (size_t)cache->width + (size_t)cell->x;
            int columns = std::min((int)bitmap.width, cache->cellWidth);
            for (int col = 0; col < columns; col++) {
                uint32_t alpha;
                switch (bitmap.pixel_mode) {
                // Eight pixels a byte, the leftmost in the highest bit: column 10 is bit 5 of byte
                // 1.
                case FT_PIXEL_MODE_MONO: alpha = (source[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0; break;
                case FT_PIXEL_MODE_GRAY2: alpha = ((source[col >> 2] >> (6 - 2 * (col & 3))) & 3) * 63; break;
                case FT_PIXEL_MODE_GRAY4: alpha = ((source[col >> 1] >> (4 - 4 * (col & 1))) & 15) * 7; break;
                case FT_PIXEL_MODE_GRAY:
                case FT_PIXEL_MODE_LCD:
                case FT_PIXEL_MODE_LCD_V: alpha = source[col]; break;
                default: alpha = 0; break;
                }
                line[col] = CLEAR_PIXEL | alpha << 24;
            }
        }
    }
    // Only this cell's rectangle is uploaded, so the neighbouring glyphs are not sent again.
    GR_Texture_UpdateSubImage(cache->texture, cell->x, cell->y, cache->cellWidth, cache->cellHeight);
    return cell;
}

// The returned x and y of a cached glyph hold only until a later lookup recycles its cell, so use
// them before looking up many more characters.
FontGlyph* Font_FindGlyph(CFontLC* font, uint16_t ch)
{
    if (font == nullptr || font->glyphCount == 0) return nullptr;
    int index = SearchGlyph(font, ch);
    // The placeholder is searched for only once; if it is the character that is missing, the
    // result is null.
    if (index < 0 && ch != MISSING_GLYPH) index = SearchGlyph(font, MISSING_GLYPH);
    if (index < 0) return nullptr;
    FontGlyph* glyph = font->glyphs[index];
    // Only FreeType fonts that loaded fully have glyphCells. For the others the record is already
    // complete.
    if (font->glyphCells == nullptr) return glyph;
    FontCacheCell** cell = &font->glyphCells[index];
    // Position (-1, -1) is the sign that the glyph has no cell. The result can be null when the
    // cache has none, and then the position stays at -1.
    if (glyph->x == -1 && glyph->y == -1) *cell = Font_RenderGlyph(&font->cache, glyph, GR_Device().frameCount);
    // Stamped on every lookup. Font_RenderGlyph compares it with the current frame to decide
    // whether pending quads must be flushed before the cell is overwritten.
    if (*cell) (*cell)->lastUsed = GR_Device().frameCount;
    return glyph;
}

// Goes through Font_FindGlyph, so for a FreeType font even asking for an advance can render the
// glyph and recycle a cell.
int Font_GetCharShift(CFontLC* font, uint16_t ch)
{
    const FontGlyph* glyph = Font_FindGlyph(font, ch);
    return glyph ? glyph->shift : 0;
}

int Font_GetLineHeight(const CFontLC* font) { return font ? font->lineHeight : 0; }

int Font_TextWidth(CFontLC* font, const uint16_t* text)
{
    int width = 0;
    // Kerning is not added. A character with neither a glyph nor the placeholder adds nothing to
    // the width.
    for (const uint16_t* unit = text; font && unit && *unit; unit++) {
        const FontGlyph* glyph = Font_FindGlyph(font, *unit);
        if (glyph) width += glyph->shift;
    }
    return width;
}

int Font_GetTexture(const CFontLC* font, const TPageEntry** entry)
{
    *entry = font->pageEntry;
    return font->texture;
}

void Font_CreateTexture(CFontLC* font)
{
    if (font->texture >= 0) GR_Texture_Free(font->texture);
    font->texture = -1;
    // Sprite fonts, unnamed fonts and fonts without coverage bytes stay at -1.
    if (font->sprite < 0 && font->name && font->name[0] && font->coverage) {
        font->texture = GR_Texture_CreateFromAlpha(font->pageWidth, font->pageHeight, font->coverage);
    }
}

// FreeType fonts.

// Cells in rows from (2, 2), two pixels apart; the list runs from the first
// made to the last, so the first glyph rendered takes the last cell.
static void Font_CreateGlyphCache(FontGlyphCache* cache, int width, int height, FT_Face face)
{
    cache->face = face;
    cache->width = width;
    cache->height = height;
    cache->texture = GR_Texture_Create(width, height, false, false, GR_TEXTURE_FORMAT_32BIT);
    uint32_t* pixels = GR_Texture_GetPixels(cache->texture);
    if (pixels) std::fill(pixels, pixels + (size_t)width * (size_t)height, CLEAR_PIXEL);
    // Each cell is as large as the widest advance and the line height, so any glyph can go in any
    // cell. The clamp to 0 keeps the divisors below at 2 or more.
    cache->cellWidth = std::max(Ceil64(face->size->metrics.max_advance), 0);
    cache->cellHeight = std::max(Ceil64(face->size->metrics.height), 0);
    // Cells of 20 x 24 on a 512 x 512 texture give 508 / 22 = 23 columns and 508 / 26 = 19 rows,
    // 437 cells.
    int count = ((width - 4) / (cache->cellWidth + 2)) * ((height - 4) / (cache->cellHeight + 2));
    // Without pixels to write to there are no cells, and Font_RenderGlyph returns null.
    if (pixels == nullptr) count = 0;
    int x = 2, y = 2;
    for (int i = 0; i < count; i++) {
        auto* cell = (FontCacheCell*)MEMORY_ALLOC(sizeof(FontCacheCell));
        cell->x = x;
        cell->y = y;
        // No frame has used the cell yet. Its glyph and next fields are not set here, so they rely
        // on MEMORY_ALLOC returning zeroed memory.
        cell->lastUsed = -1;
        cell->prev = cache->last;
        if (cache->last) cache->last->next = cell;
        else cache->first = cell;
        cache->last = cell;
        x += cache->cellWidth + 2;
        // With 20-pixel cells the 23rd starts at x = 486. The next would start at 508 and end past
        // 512, so it wraps to x = 2 one row down.
        if (x + cache->cellWidth > width) {
            x = 2;
            y += cache->cellHeight + 2;
        }
    }
    cache->cellCount = count;
}

// One allocation holds the record and its pairs, two 16-bit values each: 3 pairs take 16 + 12 = 28
// bytes. The count must be final, as the record is not grown later.
static FontGlyph* NewOwnedGlyph(uint16_t ch, int kerningCount)
{
    auto* glyph = (FontGlyph*)MEMORY_ALLOC(sizeof(FontGlyph) + sizeof(int16_t) * 2 * (size_t)kerningCount);
    glyph->ch = ch;
    glyph->kerningCount = (int16_t)kerningCount;
    return glyph;
}

// Fills a font whose name, size, first and last are already set. Each failure prints a line and
// returns with glyphs still null, which is how Font_Add recognises it; whatever was opened by then
// stays in the font for Clear to release.
static void Font_LoadFreeType(CFontLC* font)
{
    int length = 0;
    // FreeType does not copy the bytes of a memory face, so the font keeps them for the glyphs
    // rendered later.
    font->fileData = (uint8_t*)LoadSave_ReadSaveOrBundleFile(font->name, &length);
    if (font->fileData == nullptr) {
        dbg_csol->Output("FreeType :: unable to find font file %s\n", font->name);
        return;
    }
    font->fileSize = length;
    FT_Face face = nullptr;
    // A library that failed to start is turned into an ordinary FreeType error, so it takes the
    // same report and return as a bad file.
    FT_Error error = g_GfxFonts.freeType ? FT_New_Memory_Face(g_GfxFonts.freeType, font->fileData, length, 0, &face)
                                : (FT_Error)FT_Err_Invalid_Library_Handle;
    if (error) {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error, font->name);
        return;
    }
    // Stored at once, so that Clear closes the face after any of the returns below.
    font->cache.face = face;
    // The size is in 26.6 units, and zero resolution means 72 dpi, where a point is a pixel: size
    // 12 is passed as 768 and gives 12 pixels per em.
    error = FT_Set_Char_Size(face, 0, (FT_F26Dot6)font->size * 64, 0, 0);
    if (error) {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
        return;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error) {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", error,
                         error);
        return;
    }

    // Glyph records address characters by one UTF-16 unit, so characters
    // above U+FFFF are left out.
    struct Character {
        FT_ULong code;
        FT_UInt index;
    };
    // The character map is walked twice, first to count and then to store, so the array can be
    // allocated in one go. Index 0 ends the walk.
    int characterCount = 0;
    FT_UInt index;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index)) {
        if (code <= 0xFFFF) characterCount++;
    }
    auto* characters = (Character*)MEMORY_ALLOC(sizeof(Character) * (size_t)(characterCount + 1));
    int n = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0 && n < characterCount;
         code = FT_Get_Next_Char(face, code, &index)) {
        if (code <= 0xFFFF) characters[n++] = Character{code, index};
    }

    font->glyphs = (FontGlyph**)MEMORY_ALLOC(sizeof(FontGlyph*) * (size_t)(n + 1));
    font->ownsEachGlyph = true;
    // A space is made even if the file has none. Unlike the other records it is not marked (-1,
    // -1), so looking it up does not render a cell.
    FontGlyph* space = NewOwnedGlyph(32, 0);
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0) {
        space->shift = (int16_t)Ceil64(face->glyph->advance.x);
    }
    font->glyphs[0] = space;
    font->glyphCount = 1;

    const FT_Size_Metrics& metrics = face->size->metrics;
    bool kerning = FT_HAS_KERNING(face);
    // Scratch space reused for each character. A character has fewer than n partners, so n + 1
    // pairs always suffice.
    auto* pairs = (int16_t*)MEMORY_ALLOC(sizeof(int16_t) * 2 * (size_t)(n + 1));
    // Kerning is looked up only between characters of the range asked for:
    // every pair of a large font costs seconds (minutes when its kerning
    // table is unsorted and FreeType searches it from the start).
    auto inRange = [font](FT_ULong code) { return (int64_t)code >= font->first && (int64_t)code <= font->last; };
    for (int j = 0; j < n; j++) {
        int pairCount = 0;
        // Only characters earlier in the enumeration are tried as the left partner.
        for (int i = 0; kerning && inRange(characters[j].code) && i <= j; i++) {
            if (!inRange(characters[i].code)) continue;
            FT_Vector delta;
            // FT_Get_Kerning returns nonzero on an error, and such pairs are skipped like a
            // character paired with itself.
            if (i == j || FT_Get_Kerning(face, characters[i].index, characters[j].index, FT_KERNING_DEFAULT, &delta)) {
                continue;
            }
            if (delta.x == 0) continue;
            pairs[2 * pairCount] = (int16_t)characters[i].code;
            // Rounding goes upwards for negative amounts too: -96 (-1.5 pixels) becomes -1, not
            // -2.
            pairs[2 * pairCount + 1] = (int16_t)Ceil64(delta.x);
            pairCount++;
        }
        FontGlyph* glyph = NewOwnedGlyph((uint16_t)characters[j].code, pairCount);
        memcpy(glyph + 1, pairs, sizeof(int16_t) * 2 * (size_t)pairCount);
        // Not in the cache yet; Font_FindGlyph renders it on first use.
        glyph->x = glyph->y = -1;
        if (FT_Load_Glyph(face, characters[j].index, FT_LOAD_DEFAULT) == 0) {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            glyph->w = (int16_t)Ceil64(m.width);
            // Height from the ascender line down to the glyph's lowest row, matching where
            // Font_RenderGlyph puts it: ascender 20, height 10 and bearing 14 give 16, that is 6
            // empty rows and 10 drawn ones.
            glyph->h = (int16_t)Ceil64(metrics.ascender + m.height - m.horiBearingY);
            glyph->shift = (int16_t)Ceil64(face->glyph->advance.x);
            glyph->offset = (int16_t)Ceil64(m.horiBearingX);
        }
        font->glyphs[font->glyphCount++] = glyph;
    }
    MEMORY_FREE(pairs);
    MEMORY_FREE(characters);
    // SearchGlyph needs this order, and the character map does not supply the added space in its
    // place.
    std::stable_sort(font->glyphs, font->glyphs + font->glyphCount,
                     [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
    font->lineHeight = Ceil64(metrics.height);

    int64_t area = (int64_t)(Ceil64(metrics.max_advance) + 4) * (int64_t)(font->lineHeight + 4);
    // Keeps the division below from dividing by zero when a face reports empty metrics.
    if (area < 1) area = 1;
    // The side doubles until about 20 of the largest glyphs fit. An area of 128 x 128 fits 16
    // times into 512 x 512, so the side becomes 1024, where it fits 64 times.
    int side = 512;
    while ((int64_t)side * side / area < 20) side *= 2;
    Font_CreateGlyphCache(&font->cache, side, side, face);
    // Runs parallel to glyphs, so it is made after the sort and the glyphs must not be reordered
    // from here on. Setting it also switches Font_FindGlyph to the cache.
    font->glyphCells = (FontCacheCell**)MEMORY_ALLOC(sizeof(FontCacheCell*) * (size_t)font->glyphCount);
    font->texture = font->cache.texture;
    font->expansion = 0;
}

// Always returns a font, even when the file could not be loaded; callers must test glyphs for null
// to find out.
CFontLC* Font_ConstructFreeType(const char* fileName, int size, bool bold, bool italic, int first, int last)
{
    CFontLC* font = Font_Construct();
    font->name = VM_StrDup(fileName ? fileName : "");
    font->size = size;
    font->bold = bold;
    font->italic = italic;
    font->first = std::max(first, 0);
    // The range limits only the kerning pairs. Characters above 255 still get glyph records, but
    // no pairs.
    font->last = std::min(last, 255);
    font->charset = 0;
    font->antialias = 3;
    Font_LoadFreeType(font);
    return font;
}

// Sprite and built-in fonts keep the pointer array and the glyph records in
// one block.
static void AllocGlyphBlock(CFontLC* font, int count)
{
    // The pointers come first because they need alignment, while the packed records do not. With
    // 8-byte pointers, 3 glyphs take 24 bytes of pointers and then 48 of records.
    auto* block = (uint8_t*)MEMORY_ALLOC((sizeof(FontGlyph*) + sizeof(FontGlyph)) * (size_t)count);
    font->glyphBlock = block;
    font->glyphs = (FontGlyph**)block;
    auto* records = (FontGlyph*)(block + sizeof(FontGlyph*) * (size_t)count);
    for (int i = 0; i < count; i++) font->glyphs[i] = &records[i];
    font->glyphCount = count;
}

static const uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

CFontLC* Font_ConstructSprite(int sprite, const char* characters, bool proportional, int separation)
{
    CFontLC* font = Font_Construct();
    const CSprite* source = Sprite_Get(sprite);
    // An unknown sprite gives a font without glyphs, not null.
    if (source == nullptr) return font;
    int frames = source->frameCount, width = source->width, height = source->height;
    font->sprite = sprite;
    // Counted and decoded by the same walk, so the two always agree.
    int count = UTF8_Length(characters);
    // Characters and frames are paired in order and the surplus of either is ignored: 10
    // characters on 8 frames give 8 glyphs.
    int n = std::min(count, std::max(frames, 0));
    bool hasSpace = false;
    const char* cursor = characters ? characters : "";
    auto* codes = (uint16_t*)MEMORY_ALLOC(sizeof(uint16_t) * (size_t)(n + 1));
    for (int i = 0; i < n; i++) {
        uint32_t code = UTF8_NextChar(&cursor);
        codes[i] = (uint16_t)(code > 0xFFFF ? REPLACEMENT_CHARACTER : code);
        if (codes[i] == ' ') hasSpace = true;
    }
    // One record more when the text has no space, as a space is then added at the end.
    AllocGlyphBlock(font, hasSpace ? n : n + 1);
    int widest = -999;
    for (int i = 0; i < n; i++) {
        FontGlyph* glyph = font->glyphs[i];
        glyph->ch = codes[i];
        // The frame number is kept in the record because the sort below breaks the link between
        // array position and frame.
        glyph->w = (int16_t)i;
        glyph->h = (int16_t)height;
        if (proportional) {
            int32_t* bounds = Sprite_GetFrameBounds(source, i);
            // With bounds[0] = 3, bounds[2] = 12 and separation 2 the advance is 11 and the offset
            // -3, which cancels the empty columns on the left.
            glyph->shift = (int16_t)(bounds[2] + separation - bounds[0]);
            glyph->offset = (int16_t)-bounds[0];
            // The bounds array is a fresh allocation for each call and is released here.
            MemoryManager_Free(bounds);
        } else {
            glyph->shift = (int16_t)(width + separation);
        }
        font->lineHeight = std::max<int32_t>(font->lineHeight, glyph->h);
        if (glyph->ch != ' ') widest = std::max<int>(widest, glyph->shift);
    }
    if (!hasSpace) {
        FontGlyph* space = font->glyphs[n];
        space->ch = ' ';
        space->w = (int16_t)n;
        space->h = (int16_t)height;
        // The added space is as wide as the widest other glyph.
        space->shift = (int16_t)widest;
        font->lineHeight = std::max<int32_t>(font->lineHeight, space->h);
    }
    MEMORY_FREE(codes);
    std::stable_sort(font->glyphs, font->glyphs + font->glyphCount,
                     [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
    // Read after the sort, so this is the lowest character. The array holds at least a space, so
    // index 0 exists.
    font->first = font->glyphs[0]->ch;
    font->last = font->first + font->glyphCount;
    return font;
}

CFontLC* Font_ConstructDefault(const uint8_t* table, int first, int last, int texture)
{
    CFontLC* font = Font_Construct();
    font->name = VM_StrDup("debug");
    font->size = 10;
    font->first = first;
    font->last = last;
    font->charset = 0;
    font->antialias = 3;
    font->expansion = 0.5f;
    // Both ends are included: 32 to 127 makes 96 glyphs and reads 384 bytes of the table. A
    // reversed range makes none.
    AllocGlyphBlock(font, std::max(last - first + 1, 0));
    for (int i = 0; i < font->glyphCount; i++) {
        FontGlyph* glyph = font->glyphs[i];
        const uint8_t* rect = table + 4 * i;
        // Codes rise with the index, so the array is in search order without a sort.
        glyph->ch = (uint16_t)(first + i);
        glyph->x = rect[0];
        glyph->y = rect[1];
        glyph->w = rect[2];
        glyph->h = rect[3];
        glyph->shift = rect[2];
        font->lineHeight = std::max<int32_t>(font->lineHeight, glyph->h);
    }
    auto* entry = (TPageEntry*)MEMORY_ALLOC(sizeof(TPageEntry));
    *entry = TPageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, (int16_t)texture};
    // Held twice: this pointer is the one Clear frees, while pageEntry is what readers use. The
    // texture id sits only in the entry and font->texture stays -1, so deleting the font does not
    // free the texture.
    font->ownedPageEntry = entry;
    font->pageEntry = entry;
    return font;
}
