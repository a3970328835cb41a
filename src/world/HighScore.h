// The high-score table: the ten best scores with their names, place 1 first,
// read at start-up from "hiscore.dat" in the save area (nothing on this
// platform writes it) and changed afterwards only in memory. Also the
// captions of the high-score display, which this platform never shows.
// Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

const int HIGHSCORE_COUNT = 10;

enum HighScoreCaption {
    HIGHSCORE_CAPTION_FONT,     // "Times New Roman"
    HIGHSCORE_CAPTION_TITLE,    // "Top Ten Players"
    HIGHSCORE_CAPTION_NOBODY,   // "<nobody>": the name of an empty entry
    HIGHSCORE_CAPTION_ESCAPE,   // "press <Escape> to close"
    HIGHSCORE_CAPTION_COUNT,
};

// Loads "hiscore.dat" into the table when the file is valid.
void HighScore_Load();
// The file form, little-endian: "HISC", u32 stored size (the data is used only
// when it holds at least that many bytes), then 10 entries of u32 name length
// L (at most 256), L name bytes padded to a multiple of 4, i32 score. Reading
// stops at the first field that runs past the data or at a length above 256;
// an entry whose length was read loses its old name, the entries after the
// stop keep their values. False when the data is not used at all.
bool HighScore_LoadFromMemory(const uint8_t* data, size_t length);

// Every entry gets the empty-entry name and score 0.
void HighScore_Clear();
// The captions back to their defaults, then the table cleared.
void HighScore_Reset();
// Inserts above the first entry with a lower score; the last entry drops out.
// A score that beats no entry changes nothing.
void HighScore_Add(const char* name, int32_t score);
// Place 1 to 10; any other place gives 0 and "".
int32_t HighScore_Value(int place);
const char* HighScore_Name(int place);
void HighScore_Show();

// The 0-based place of the latest add (-1 before any), and whether the table
// changed since it was loaded.
int HighScore_LastAddedPlace();
bool HighScore_Changed();

const char* HighScore_GetCaption(HighScoreCaption caption);
void HighScore_SetCaption(HighScoreCaption caption, const char* text);
