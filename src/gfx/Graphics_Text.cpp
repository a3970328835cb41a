// Text layout: see the header.
#include "gfx/Graphics_Text.h"

#include <cmath>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/Support_Various.h"
#include "core/UTF8.h"
#include "gfx/BuiltinImages.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Font_Class.h"
#include "gfx/Font_Main.h"
#include "gfx/Graphics_Draw.h"

// Splits a text into lines of 16-bit units and measures them in the current font. A TextOperation
// selects the font, has GR_Text_SplitLines decode a rewritten copy of the text, and frees the
// lines at its end. The splitters work inside the one buffer, writing a 0 at each line's end and
// noting where the line starts. Wrapping measures with g_GfxText.operationFont, so
// GR_Text_SelectFont has to run before a wrapped split.
GfxTextState g_GfxText;

static const int BUILTIN_FIRST = 32, BUILTIN_LAST = 136;
static const uint16_t CR = 13, LF = 10;


// ---- Line lists ----

void TStringList_Free(TStringList* list)
{
    MEMORY_FREE(list->buffer);
    MEMORY_FREE(list->starts);
    *list = TStringList{};
}

// Starts are offsets and not pointers, so they stay valid when InsertSpace moves the buffer.
static void Append(TStringList* list, int start)
{
    if (list->count == list->capacity) {
        // Bounded by the text, which is already held.
        int capacity = list->capacity ? list->capacity * 2 : 8;
        MEMORY_GROW_OR_EXIT(list->starts, (size_t)capacity);
        list->capacity = capacity;
    }
    list->starts[list->count++] = start;
}

// One walk both counts the units (out null) and writes them, so the buffer
// always fits what is written, whatever the bytes are.
static int DecodeUnits(const char* text, uint16_t* out)
{
    int count = 0;
    while (*text != 0) {
        uint16_t unit = (uint16_t)UTF8_NextChar(&text);
        if (out) out[count] = unit;
        count++;
    }
    return count;
}

// A space goes in at position (the word is wider than the limit).
static void InsertSpace(TStringList* list, int position)
{
    // Room for the old units, the new space and the final 0. The buffer may move, so callers must
    // fetch their pointer again.
    MEMORY_GROW_OR_EXIT(list->buffer, (size_t)list->length + 2);
    // The count takes in the final 0, which moves along with the tail.
    memmove(list->buffer + position + 1, list->buffer + position,
            sizeof(uint16_t) * (size_t)(list->length + 1 - position));
    list->buffer[position] = ' ';
    list->length++;
}

// Hard breaks only: CR LF and LF CR are one break, the second character then
// beginning the next line.
static void SplitUnlimited(TStringList* list)
{
    uint16_t* u = list->buffer;
    uint16_t previous = 0;
    int start = 0;
    while (start < list->length) {
        int at = start;
        for (; u[at] != 0; at++) {
            if (u[at] != CR && u[at] != LF) continue;
            // In "a", CR, LF, "b" the CR ends the first line, and the LF at the start of the next
            // is passed over. Two LFs in a row are no pair and give an empty line.
            bool pair = at == start && ((u[at] == LF && previous == CR) || (u[at] == CR && previous == LF));
            if (!pair) break;
        }
        // Has to be read before the 0 overwrites it.
        previous = u[at];
        u[at] = 0;
        Append(list, start);
        start = at + 1;
    }
}

static void SplitWrapped(TStringList* list, CFontLC* font, int maxWidth)
{
    int start = 0;
    while (start < list->length) {
        uint16_t* u = list->buffer;
        int at = start;
        while (u[at] == ' ') at++;
        if (maxWidth > 0 && u[at] != 0) {
            // Leading spaces are kept in the line but not measured. With characters 10 wide and a
            // limit of 25, the third brings the sum to 30 and is given back; at a limit of 20 two
            // fit exactly.
            int sum = 0;
            while (u[at] != 0 && u[at] != CR && sum < maxWidth) sum += Font_GetCharShift(font, u[at++]);
            if (sum > maxWidth) at--;
        }
        if (u[at] == CR) {
            u[at] = 0;
            Append(list, start);
            start = at + 1;
            continue;
        }
        // Not even one character fits. Going on would insert spaces at the same place for ever, so
        // splitting ends here.
        if (at == start) return;
        // The break fell inside a word, so go back to the last space after the line's start.
        if (u[at] != 0 && u[at] != ' ') {
            int space = at - 1;
            while (space > start && u[space] != ' ') space--;
            if (space > start) {
                at = space;
            } else {
                // Ending a line overwrites one unit, so a word without a space gets one to lose
                // instead of a letter.
                InsertSpace(list, at);
                u = list->buffer;
            }
        }
        // Trailing spaces are cut from the line, yet the next line still begins after the break
        // itself.
        int end = at;
        while (end > start && u[end - 1] == ' ') end--;
        u[end] = 0;
        u[at] = 0;
        Append(list, start);
        start = at + 1;
    }
}

void GR_Text_SplitLines(const char* text, int maxWidth, TStringList* list)
{
    if (text == nullptr) return;
    // A list can be reused, but a new one must be zeroed before its first split, since its
    // pointers are freed here.
    TStringList_Free(list);
    size_t bytes = strlen(text) + 1;
    char* copy = (char*)MEMORY_ALLOC(bytes);
    memcpy(copy, text, bytes);
    Text_HashToNewline(copy);
    list->length = DecodeUnits(copy, nullptr);
    list->buffer = (uint16_t*)MEMORY_ALLOC(sizeof(uint16_t) * (size_t)(list->length + 1));
    DecodeUnits(copy, list->buffer);
    list->buffer[list->length] = 0;
    MEMORY_FREE(copy);
    // An empty text keeps its buffer but has no lines.
    if (list->length < 1) return;
    if (maxWidth < 0) {
        SplitUnlimited(list);
    } else {
        SplitWrapped(list, g_GfxText.operationFont, maxWidth);
    }
}

// ---- Text state ----

static CFontLC* BuiltinFont()
{
    if (g_GfxText.builtinFont == nullptr) {
        uint8_t table[(BUILTIN_LAST - BUILTIN_FIRST + 1) * 4];
        for (int code = BUILTIN_FIRST; code <= BUILTIN_LAST; code++) {
            BuiltinGlyph glyph = {};
            BuiltinFont_Glyph(code, &glyph);
            // Four bytes for each code from the first: code 65 starts at 4 * 33 = 132.
            uint8_t* rect = table + 4 * (code - BUILTIN_FIRST);
            rect[0] = glyph.u;
            rect[1] = glyph.v;
            rect[2] = glyph.width;
            rect[3] = glyph.height;
        }
        g_GfxText.builtinFont = Font_ConstructDefault(table, BUILTIN_FIRST, BUILTIN_LAST, DebugOverlay_FontTexture());
    }
    return g_GfxText.builtinFont;
}

void GR_Text_SetFont(int font)
{
    if (!Font_Exists(font)) {
        // Made at once, so the fallback is ready before the first text operation.
        BuiltinFont();
        font = -1;
    }
    g_GfxText.font = font;
}

int GR_Text_GetFont() { return g_GfxText.font; }

static int Alignment(int value) { return value == 1 || value == 2 ? value : 0; }

void GR_Text_SetHAlign(int align) { g_GfxText.halign = Alignment(align); }
void GR_Text_SetVAlign(int align) { g_GfxText.valign = Alignment(align); }
int GR_Text_GetHAlign() { return g_GfxText.halign; }
int GR_Text_GetVAlign() { return g_GfxText.valign; }

CFontLC* GR_Text_SelectFont()
{
    // Checked again, because the font may have gone since it was set.
    g_GfxText.operationFont = Font_Exists(g_GfxText.font) ? Font_Get(g_GfxText.font) : BuiltinFont();
    return g_GfxText.operationFont;
}

void GR_Text_Reset()
{
    g_GfxText.font = -1;
    g_GfxText.halign = g_GfxText.valign = 0;
    // The fonts may go with the game: no operation outlives it.
    g_GfxText.operationFont = nullptr;
    GR_SetColour(0);
    // Stamps the new alpha into the colour set just before, so the result is opaque black whatever
    // the alpha was.
    GR_SetAlpha(1.0f);
}

void GR_Text_Free()
{
    // Clears operationFont first, which may point to the font deleted next.
    GR_Text_Reset();
    delete g_GfxText.builtinFont;
    g_GfxText.builtinFont = nullptr;
}

TextOperation::TextOperation(const char* text, int separation, int maxWidth)
    : font(GR_Text_SelectFont()), lines()
{
    GR_Text_SplitLines(text, maxWidth, &lines);
    // Comes after the split in the body, but the font is selected in the initialiser list, because
    // the split measures with it.
    step = separation < 0 ? Font_GetLineHeight(font) : separation;
}

TextOperation::~TextOperation() { TStringList_Free(&lines); }

// ---- Measuring ----

int GR_Text_Width(const char* text, int separation, int maxWidth)
{
    TextOperation op(text, separation, maxWidth);
    // Stays 0 when there are no lines.
    int widest = 0;
    for (int i = 0; i < op.lines.count; i++) {
        int width = Font_TextWidth(op.font, op.Line(i));
        if (width > widest) widest = width;
    }
    return widest;
}

int GR_Text_Height(const char* text, int separation, int maxWidth)
{
    TextOperation op(text, separation, maxWidth);
    if (op.lines.count < 1) return 0;
    // Only the lines after the first add a step: three lines of height 16 with separation 20 give
    // 16 + 40 = 56.
    return Font_GetLineHeight(op.font) + op.step * (op.lines.count - 1);
}
