// The font table: fonts by index with a parallel table of owned resource
// names, filled from the FONT chunk and grown by fonts added at run time. A
// deleted font leaves its slot empty; indices never move and the count
// never shrinks. The character table (256 u16 codes, the FONT chunk's last
// 512 bytes) maps the characters of Font_AddSprite. Game thread only.
#pragma once

#include <cstdint>

struct CFontLC;
struct FormChunk;
struct FT_LibraryRec_;

// The table and the FreeType library, held by g_GfxFonts.
struct FontTableState {
    CFontLC** fonts = nullptr;
    char** names = nullptr;
    int count = 0;
    int capacity = 0;
    const uint8_t* characterTable = nullptr;  // in the game data
    FT_LibraryRec_* freeType = nullptr;
    bool operator==(const FontTableState&) const = default;
};
extern FontTableState g_GfxFonts;  // this module's part of the gfx state, reset by Gfx_ResetState

// Initialises FreeType (once) and empties the table.
void Font_Init();
// The FONT chunk handler: false on damage (reported through Form_Fail).
bool Font_Load(const FormChunk* chunk);
// Empties the table and releases FreeType: the record at its defaults.
void Font_Free();

int Font_GetCount();
bool Font_Exists(int index);
CFontLC* Font_Get(int index);
// The resource name, "<undefined>" for an index out of range or an empty slot.
const char* Font_GetName(int index);
// Lowest filled slot of that name (case-sensitive), -1 when none.
int Font_Find(const char* name);

// Each appends a slot named "__newfont" with its index and returns the index.
int Font_Add(const char* fileName, int size, bool bold, bool italic, int first, int last);
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation);

// Each answers false for an index out of range; the slot keeps its name (a
// slot emptied by a delete gets "__newfont" and its index).
bool Font_Replace(int index, const char* fileName, int size, bool bold, bool italic, int first, int last);
bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int index, int sprite, const char* characters, bool proportional, int separation);
bool Font_Delete(int index);

void Font_InitTextures();
