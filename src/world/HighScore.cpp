// The high-score table and its file. Names are owned memory-manager texts
// (null for an entry the file left without a name); captions are owned copies
// once set, the built-in texts before.
#include "world/HighScore.h"

#include <cstring>

#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

// Keeps the score table sorted by inserting at the right place, and fills it from little-endian
// file bytes. Loading overwrites entries one by one and clears the changed flag, while adding
// shifts the lower entries down and sets it. Each slot owns its name, so a replaced name is freed
// and a shifted one moves as a pointer.
struct HighScoreEntry {
    char* name;
    int32_t score;
};

static HighScoreEntry g_table[HIGHSCORE_COUNT];
static int g_lastAdded = -1;
static bool g_changed;

static const char* const DEFAULT_CAPTIONS[HIGHSCORE_CAPTION_COUNT] = {
    "Times New Roman", "Top Ten Players", "<nobody>", "press <Escape> to close"};
static char* g_captions[HIGHSCORE_CAPTION_COUNT];

const int HIGHSCORE_MAX_NAME = 256;

// Takes over the given text, which must come from the memory manager or be null.
static void SetName(HighScoreEntry* entry, char* name)
{
    MEMORY_FREE(entry->name);
    entry->name = name;
}

// Bounded little-endian reads over the file's bytes.
struct HighScoreReader {
    const uint8_t* data;
    size_t length;
    size_t position;

    // Subtracting avoids a sum that could wrap. The first test matters because skipping a name's
    // padding can leave the position beyond the data.
    bool Has(size_t count) const { return position <= length && length - position >= count; }
    // Does no check itself: the caller must know that four bytes are left. The casts come before
    // the shifts so that a top byte of 128 or more does not overflow a signed int.
    uint32_t U32()
    {
        uint32_t value = (uint32_t)data[position] | (uint32_t)data[position + 1] << 8 |
                         (uint32_t)data[position + 2] << 16 | (uint32_t)data[position + 3] << 24;
        position += 4;
        return value;
    }
};

bool HighScore_LoadFromMemory(const uint8_t* data, size_t length)
{
    if (data == nullptr || length < 8 || memcmp(data, "HISC", 4) != 0) return false;
    HighScoreReader reader = {data, length, 4};
    if (reader.U32() > length) return false;
    for (HighScoreEntry& entry : g_table) {
        if (!reader.Has(4)) break;
        SetName(&entry, nullptr);
        uint32_t nameLength = reader.U32();
        if (nameLength > HIGHSCORE_MAX_NAME) break;
        if (nameLength > 0) {
            // Rounds up to a multiple of 4: a length of 5 skips 8 bytes, a length of 8 skips 8.
            size_t padded = (nameLength + 3) & ~3u;
            // Only the name bytes have to be there. If the padding is cut off, the name is kept
            // and the score check below ends the loop.
            if (!reader.Has(nameLength)) break;
            char* name = (char*)MEMORY_ALLOC(nameLength + 1);
            memcpy(name, data + reader.position, nameLength);
            entry.name = name;
            reader.position += padded;
        }
        if (!reader.Has(4)) break;
        entry.score = (int32_t)reader.U32();
    }
    g_changed = false;
    return true;
}

void HighScore_Load()
{
    int length = 0;
    uint8_t* data = (uint8_t*)LoadSave_ReadSaveFile("hiscore.dat", &length);
    if (data == nullptr) return;
    HighScore_LoadFromMemory(data, (size_t)length);
    MEMORY_FREE(data);
}

void HighScore_Clear()
{
    for (HighScoreEntry& entry : g_table) {
        SetName(&entry, VM_StrDup(HighScore_GetCaption(HIGHSCORE_CAPTION_NOBODY)));
        entry.score = 0;
    }
}

void HighScore_Reset()
{
    for (char*& caption : g_captions) {
        MEMORY_FREE(caption);
        caption = nullptr;
    }
    HighScore_Clear();
}

void HighScore_Add(const char* name, int32_t score)
{
    // Equal scores stay above the new one: adding 40 to 50, 40, 40 gives index 3.
    int place = 0;
    while (place < HIGHSCORE_COUNT && g_table[place].score >= score) place++;
    if (place == HIGHSCORE_COUNT) return;
    // Only the last name is freed. The shift leaves the slot at the new place with a pointer that
    // its lower neighbour now owns, so the name is assigned directly below; SetName would free a
    // text still in use.
    MEMORY_FREE(g_table[HIGHSCORE_COUNT - 1].name);
    for (int i = HIGHSCORE_COUNT - 1; i > place; i--) g_table[i] = g_table[i - 1];
    g_table[place].name = VM_StrDup(name != nullptr ? name : "");
    g_table[place].score = score;
    g_lastAdded = place;
    g_changed = true;
}

static bool ValidPlace(int place) { return place >= 1 && place <= HIGHSCORE_COUNT; }

int32_t HighScore_Value(int place) { return ValidPlace(place) ? g_table[place - 1].score : 0; }

const char* HighScore_Name(int place)
{
    if (!ValidPlace(place) || g_table[place - 1].name == nullptr) return "";
    return g_table[place - 1].name;
}

void HighScore_Show() {}

int HighScore_LastAddedPlace() { return g_lastAdded; }
bool HighScore_Changed() { return g_changed; }

const char* HighScore_GetCaption(HighScoreCaption caption)
{
    // The index is not checked, so it must be below HIGHSCORE_CAPTION_COUNT.
    return g_captions[caption] != nullptr ? g_captions[caption] : DEFAULT_CAPTIONS[caption];
}

void HighScore_SetCaption(HighScoreCaption caption, const char* text)
{
    MEMORY_FREE(g_captions[caption]);
    g_captions[caption] = VM_StrDup(text != nullptr ? text : "");
}
