// The font table and the FONT chunk: see the header.
#include "gfx/Font_Main.h"

#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/UTF8.h"
#include "data/ChunkReader.h"
#include "data/Sprite.h"
#include "gfx/Font_Class.h"

// Keeps the game's fonts in a table addressed by index, with a parallel array for their names.
// Font_Load fills it from the FONT chunk, and fonts can then be appended, replaced or deleted one
// by one. The table owns its fonts and names, and a deleted font leaves an empty slot so that the
// other indices stay valid. Font_Init has to come before any FreeType font is added, and Font_Free
// ends the table's use.
FontTableState g_GfxFonts;

// 256 entries of two bytes, at the very end of the chunk.
static const uint32_t CHARACTER_TABLE_BYTES = 512;

static void FreeTable()
{
    for (int i = 0; i < g_GfxFonts.count; i++) {
        delete g_GfxFonts.fonts[i];
        MEMORY_FREE(g_GfxFonts.names[i]);
    }
    MEMORY_FREE(g_GfxFonts.fonts);
    MEMORY_FREE(g_GfxFonts.names);
    g_GfxFonts.fonts = nullptr;
    g_GfxFonts.names = nullptr;
    g_GfxFonts.count = g_GfxFonts.capacity = 0;
    // Points into the chunk's data, so it is dropped and not freed.
    g_GfxFonts.characterTable = nullptr;
}

void Font_Init()
{
    Font_InitFreeType();
    FreeTable();
}

void Font_Free()
{
    // The fonts go first: deleting one closes its FreeType face, which needs the library still
    // open.
    FreeTable();
    Font_DoneFreeType();
}

bool Font_Load(const FormChunk* chunk)
{
    FreeTable();
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* offsets;
    if (!reader.Table(0, &count, &offsets, "font table")) return false;
    // Summed in 64 bits so that a damaged count cannot wrap. 10 fonts need 4 + 40 + 512 = 556
    // bytes.
    if ((uint64_t)chunk->size < 4 + (uint64_t)count * 4 + CHARACTER_TABLE_BYTES) {
        return Form_Fail(chunk, "the chunk's %u bytes leave no room for the %u-byte character table", chunk->size,
                         CHARACTER_TABLE_BYTES);
    }
    g_GfxFonts.characterTable = chunk->data + chunk->size - CHARACTER_TABLE_BYTES;
    if (count > 0) {
        g_GfxFonts.fonts = (CFontLC**)MEMORY_ALLOC(sizeof(CFontLC*) * count);
        g_GfxFonts.names = (char**)MEMORY_ALLOC(sizeof(char*) * count);
    }
    g_GfxFonts.capacity = (int)count;
    for (uint32_t i = 0; i < count; i++) {
        // Raised before the slot is filled, so that FreeTable also reaches a font whose loading
        // fails halfway.
        g_GfxFonts.count = (int)i + 1;
        // A zero offset leaves an empty slot, which keeps the later fonts at their own indices.
        if (offsets[i] == 0) continue;
        g_GfxFonts.fonts[i] = Font_Construct();
        const char* name;
        // The order matters: LoadFromChunk checks that the entry lies inside the chunk before its
        // first word is read for the name. On failure the fonts read so far stay until the next
        // FreeTable.
        if (!g_GfxFonts.fonts[i]->LoadFromChunk(reader, offsets[i]) ||
            !reader.Text(Form_ReadU32(chunk->base + offsets[i]), &name, "font name")) {
            return false;
        }
        g_GfxFonts.names[i] = name ? VM_StrDup(name) : nullptr;
    }
    return true;
}

int Font_GetCount() { return g_GfxFonts.count; }

bool Font_Exists(int index) { return index >= 0 && index < g_GfxFonts.count && g_GfxFonts.fonts[index] != nullptr; }

CFontLC* Font_Get(int index) { return Font_Exists(index) ? g_GfxFonts.fonts[index] : nullptr; }

const char* Font_GetName(int index)
{
    // Covers an index out of range, an empty slot and a font without a name, so the result is
    // never null.
    return Font_Exists(index) && g_GfxFonts.names[index] ? g_GfxFonts.names[index] : "<undefined>";
}

// Exact, case-sensitive match; the lowest index wins among equal names, and a null name finds
// nothing.
int Font_Find(const char* name)
{
    for (int i = 0; name && i < g_GfxFonts.count; i++) {
        if (g_GfxFonts.fonts[i] && g_GfxFonts.names[i] && strcmp(g_GfxFonts.names[i], name) == 0) return i;
    }
    return -1;
}

static char* NewFontName(int index)
{
    char name[257];
    snprintf(name, sizeof name, "__newfont%d", index);
    return VM_StrDup(name);
}

// Takes ownership of the font. It always goes to the end, so the index of a deleted font is not
// handed out again here.
static int Append(CFontLC* font)
{
    if (g_GfxFonts.count == g_GfxFonts.capacity) {
        int capacity = g_GfxFonts.count + 5;
        // A pointer for each font, which is already held.
        MEMORY_GROW_OR_EXIT(g_GfxFonts.fonts, (size_t)capacity);
        MEMORY_GROW_OR_EXIT(g_GfxFonts.names, (size_t)capacity);
        // The slots past count must read as empty, so the grown part is cleared.
        for (int i = g_GfxFonts.capacity; i < capacity; i++) {
            g_GfxFonts.fonts[i] = nullptr;
            g_GfxFonts.names[i] = nullptr;
        }
        g_GfxFonts.capacity = capacity;
    }
    int index = g_GfxFonts.count++;
    g_GfxFonts.fonts[index] = font;
    g_GfxFonts.names[index] = NewFontName(index);
    return index;
}

// Negative codes and those above 0xFFFF become U+FFFD, as glyph records hold 16 bits.
static uint16_t SameCharacter(int code) { return (uint16_t)(code >= 0 && code <= 0xFFFF ? code : 0xFFFD); }

// A character-table entry; codes outside the table (or without one) stand
// for themselves.
static uint16_t TableCharacter(int code)
{
    if (g_GfxFonts.characterTable == nullptr || code < 0 || code >= (int)(CHARACTER_TABLE_BYTES / 2)) {
        return SameCharacter(code);
    }
    uint16_t entry;
    memcpy(&entry, g_GfxFonts.characterTable + 2 * code, 2);
    return entry;
}

// The UTF-8 text of count consecutive codes from first, each through map.
// The buffer is sized by the encoder that fills it.
static char* CharacterText(int first, int count, uint16_t (*map)(int code))
{
    // Starts at 1 for the closing zero. The map runs twice for each code and must give the same
    // answer both times, or the buffer would not fit the text.
    size_t bytes = 1;
    for (int i = 0; i < count; i++) bytes += (size_t)UTF8_CharSize(map(first + i));
    char* text = (char*)MEMORY_ALLOC(bytes);
    char* cursor = text;
    for (int i = 0; i < count; i++) UTF8_EncodeChar(&cursor, map(first + i));
    *cursor = 0;
    return text;
}

static int SpriteFrames(int sprite)
{
    const CSprite* source = Sprite_Get(sprite);
    return source != nullptr ? source->frameCount : 0;
}

// -1 for a file FreeType could not read as a font.
int Font_Add(const char* fileName, int size, bool bold, bool italic, int first, int last)
{
    CFontLC* font = Font_ConstructFreeType(fileName, size, bold, italic, first, last);
    // The glyph array is made only once the file has been opened, sized and given its Unicode map,
    // so null means the load failed.
    if (font->glyphs == nullptr) {
        delete font;
        return -1;
    }
    return Append(font);
}

int Font_AddSprite(int sprite, int first, bool proportional, int separation)
{
    // One character for each frame: 10 frames from 48 give the codes 48 to 57, each looked up in
    // the chunk's character table.
    char* characters = CharacterText(first, SpriteFrames(sprite), TableCharacter);
    int index = Append(Font_ConstructSprite(sprite, characters, proportional, separation));
    // The font has decoded the text into its own records, so the text can go.
    MEMORY_FREE(characters);
    return index;
}

int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation)
{
    return Append(Font_ConstructSprite(sprite, characters, proportional, separation));
}

// The caller has finished building the new font before the old one is deleted here. A font already
// named keeps its name, and a slot emptied by Font_Delete gets a generated one.
static bool Store(int index, CFontLC* font)
{
    delete g_GfxFonts.fonts[index];
    g_GfxFonts.fonts[index] = font;
    if (g_GfxFonts.names[index] == nullptr) g_GfxFonts.names[index] = NewFontName(index);
    return true;
}

bool Font_Replace(int index, const char* fileName, int size, bool bold, bool italic, int first, int last)
{
    // Tests the range rather than Font_Exists, so an emptied slot can be filled again.
    if (index < 0 || index >= g_GfxFonts.count) return false;
    return Store(index, Font_ConstructFreeType(fileName, size, bold, italic, first, last));
}

bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation)
{
    if (index < 0 || index >= g_GfxFonts.count) return false;
    // Here the codes stand for themselves; the chunk's character table is not used.
    char* characters = CharacterText(first, SpriteFrames(sprite), SameCharacter);
    Store(index, Font_ConstructSprite(sprite, characters, proportional, separation));
    MEMORY_FREE(characters);
    return true;
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char* characters, bool proportional, int separation)
{
    if (index < 0 || index >= g_GfxFonts.count) return false;
    return Store(index, Font_ConstructSprite(sprite, characters, proportional, separation));
}

// The count is not lowered and nothing moves up. A second delete of the same index returns false.
bool Font_Delete(int index)
{
    if (!Font_Exists(index)) return false;
    delete g_GfxFonts.fonts[index];
    MEMORY_FREE(g_GfxFonts.names[index]);
    g_GfxFonts.fonts[index] = nullptr;
    g_GfxFonts.names[index] = nullptr;
    return true;
}

void Font_InitTextures()
{
    for (int i = 0; i < g_GfxFonts.count; i++) {
        if (g_GfxFonts.fonts[i]) Font_CreateTexture(g_GfxFonts.fonts[i]);
    }
}
