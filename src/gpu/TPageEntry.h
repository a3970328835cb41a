// Texture page entries: the 22-byte record of where an image lies on a
// texture page, read in place in the loaded game image, and the entries
// handed out to scripts as texture values. Game thread only.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct TPageEntry {
    int16_t x, y;                  // source rectangle on the page
    int16_t w, h;
    int16_t xOffset, yOffset;      // where the stored image starts in the untrimmed rectangle
    int16_t cropWidth, cropHeight; // drawn size
    int16_t fullWidth, fullHeight; // untrimmed size
    int16_t texture;               // page index in the file; texture id after loading
};
#pragma pack(pop)
static_assert(sizeof(TPageEntry) == 22, "page entries are read in place");

// Page entries handed out to scripts as texture values (the number a script
// holds is the entry's address). Only a handed-out entry is ever read back
// from a script's number. The entries handed out live in the game image.
// Hands the entry out (once) and returns its texture value; -1 for null.
int64_t TPageEntry_HandOut(const TPageEntry* entry);
// The handed-out entry whose value this is, else null.
const TPageEntry* TPageEntry_FromValue(int64_t value);
// Forgets every handed-out entry (a new game image).
void TPageEntry_ResetHandedOut();
// Frees the table of handed-out entries (the subsystem's reset).
void TPageEntry_FreeHandedOut();

template <typename T> class HashMap;

// The handed-out entries by address, held by g_GPUPageEntries;
// made at the first hand-out.
struct TPageEntryState {
    HashMap<TPageEntry>* handedOut = nullptr;

    bool operator==(const TPageEntryState&) const = default;
};
extern TPageEntryState g_GPUPageEntries;  // this module's part of the gpu state, reset by GPU_ResetState
