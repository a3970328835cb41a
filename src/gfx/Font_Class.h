// Fonts: characters to glyph rectangles on a texture. One class serves four
// kinds: fonts of the FONT chunk (glyph records and page entry read in place
// in the game data, not owned), fonts opened from font files through
// FreeType (every glyph record owned, rendered on demand into a glyph-cache
// texture whose cells are recycled in the order they were filled), sprite
// fonts (glyph w is the sprite frame, h the sprite height) and the built-in
// font "debug". Glyph arrays are sorted by char. Game thread only.
#pragma once

#include <cstdint>

struct ChunkReader;
struct TPageEntry;
struct FT_FaceRec_;

#pragma pack(push, 1)
struct FontGlyph {
    uint16_t ch;
    int16_t x, y;   // on the font's texture; -1, -1 for a FreeType glyph not in the cache
    int16_t w, h;   // sprite fonts: the frame and the sprite height
    int16_t shift;  // pen advance
    int16_t offset; // rectangle's offset from the pen
    int16_t kerningCount;  // owned glyphs only: that many {other char, amount} pairs follow
};
#pragma pack(pop)
static_assert(sizeof(FontGlyph) == 16, "glyph records are read in place");

struct FontCacheCell {
    FontCacheCell* next;
    FontCacheCell* prev;
    FontGlyph* glyph;  // occupant, null when empty
    int x, y;
    int lastUsed;      // frame counter at the last use
};

// The list runs from the most recently filled cell (first) to the least
// recently filled (last).
struct FontGlyphCache {
    FontCacheCell* first;
    FontCacheCell* last;
    int texture;
    int cellCount;
    FT_FaceRec_* face;
    int cellWidth, cellHeight;
    int width, height;
};

struct CFontLC {
    char* name;
    int32_t size;
    uint8_t bold, italic;
    int32_t charset;
    int32_t antialias;
    int32_t first, last;
    int32_t sprite;
    int32_t pageWidth, pageHeight;
    int32_t lineHeight;
    uint8_t* coverage;
    int32_t texture;
    const TPageEntry* pageEntry;
    int32_t glyphCount;
    FontGlyph** glyphs;
    float xscale, yscale;
    float expansion;
    uint8_t* fileData;
    int32_t fileSize;
    FontGlyphCache cache;
    FontCacheCell** glyphCells;  // FreeType fonts only: each glyph's last cell
    // Ownership of the glyph records: per glyph (FreeType) or one block with
    // the pointer array (sprite and built-in fonts); chunk glyphs are not owned.
    bool ownsEachGlyph;
    void* glyphBlock;
    TPageEntry* ownedPageEntry;

    CFontLC();
    virtual ~CFontLC();
    void Clear();
    // The entry at an image offset (the FONT chunk's layout); false on
    // damage, reported through the reader.
    bool LoadFromChunk(const ChunkReader& reader, uint32_t entry);
    const char* GetName() const { return name; }
    int GetSize() const { return size; }
    bool GetBold() const { return bold != 0; }
    bool GetItalic() const { return italic != 0; }
    int GetFirst() const { return first; }
    int GetLast() const { return last; }
};

CFontLC* Font_Construct();
CFontLC* Font_ConstructFreeType(const char* fileName, int size, bool bold, bool italic, int first, int last);
CFontLC* Font_ConstructSprite(int sprite, const char* characters, bool proportional, int separation);
// table: 4 bytes (x, y, w, h) per character from first to last.
CFontLC* Font_ConstructDefault(const uint8_t* table, int first, int last, int texture);

// The glyph of ch, else of U+25AF, else null; FreeType glyphs are rendered
// into the cache first when not there.
FontGlyph* Font_FindGlyph(CFontLC* font, uint16_t ch);
int Font_GetCharShift(CFontLC* font, uint16_t ch);
int Font_GetLineHeight(const CFontLC* font);
// One line's width (UTF-16 units up to a zero): the sum of the shifts of the
// glyphs found, unscaled; 0 for no text.
int Font_TextWidth(CFontLC* font, const uint16_t* text);
// The page entry when the font has one (entry set), else its texture id.
int Font_GetTexture(const CFontLC* font, const TPageEntry** entry);
void Font_CreateTexture(CFontLC* font);
// Kerning pairs of an owned glyph: {other char, amount} each.
const int16_t* FontGlyph_Kerning(const FontGlyph* glyph);

// FreeType's library handle: made by Font_InitFreeType (console line on
// failure), released by Font_DoneFreeType.
void Font_InitFreeType();
void Font_DoneFreeType();
