// Text layout over the fonts: the text state of the drawing context (current
// font, horizontal and vertical alignment), the splitting of a text into
// lines at hard breaks or wrapped at a width, and measuring (drawing the
// lines is draw/Graphics_TextDraw.h). A '#' is a line break and "\#" a '#'; the caller's text is
// never changed (the rewriting happens on a copy). The UTF-16 buffer of the
// lines is sized by the same decoding walk that fills it. An invalid font
// selects the built-in font "debug" (the overlay font image), made on first
// need and kept. Main thread only.
#pragma once

#include <cstdint>

struct CFontLC;

// The lines of one operation: the UTF-16 buffer (each code point kept in 16
// bits) and the offset of each line's first unit; a line ends at a 0 unit.
// The font and alignment of text drawing, held by g_GfxText.
struct GfxTextState {
    int font = -1;
    int halign = 0, valign = 0;
    CFontLC* operationFont = nullptr;  // the font of the operation under way
    CFontLC* builtinFont = nullptr;    // owned; made at its first use

    bool operator==(const GfxTextState&) const = default;
};
extern GfxTextState g_GfxText;  // this module's part of the gfx state, reset by Gfx_ResetState

struct TStringList {
    uint16_t* buffer;
    int length;  // units before the final 0
    int* starts;
    int count;
    int capacity;
};

void TStringList_Free(TStringList* list);
inline const uint16_t* TStringList_Line(const TStringList* list, int i) { return list->buffer + list->starts[i]; }

void GR_Text_SetFont(int font);
int GR_Text_GetFont();
// 1 and 2 are kept, anything else becomes 0 (left, top).
void GR_Text_SetHAlign(int align);
void GR_Text_SetVAlign(int align);
int GR_Text_GetHAlign();
int GR_Text_GetVAlign();
// The font of the current index, else the built-in font; it becomes the font
// that splitting measures with.
CFontLC* GR_Text_SelectFont();

// The lines of a text (null leaves the list as it was) with the font last
// selected; maxWidth below 0: no wrapping.
void GR_Text_SplitLines(const char* text, int maxWidth, TStringList* list);

// The font and lines of one measuring or drawing operation: the font
// selected, the text split (a max width below 0: no wrapping) and the line
// step (a separation below 0: the font's line height); the lines are freed
// when it ends.
struct TextOperation {
    CFontLC* font;
    TStringList lines;
    int step;

    TextOperation(const char* text, int separation, int maxWidth);
    ~TextOperation();
    TextOperation(const TextOperation&) = delete;
    TextOperation& operator=(const TextOperation&) = delete;

    const uint16_t* Line(int i) const { return TStringList_Line(&lines, i); }
};

// A separation below 0 is the font's line height, a max width below 0 no
// wrapping.
int GR_Text_Width(const char* text, int separation, int maxWidth);
int GR_Text_Height(const char* text, int separation, int maxWidth);

// Game end: font -1, alignments 0, no operation font, draw colour black at
// alpha 1.
void GR_Text_Reset();
// Also frees the built-in font (tests, a new graphics start-up).
void GR_Text_Free();
