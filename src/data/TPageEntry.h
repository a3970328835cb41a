// Texture pages: the 22-byte page entries (TPAG) that sprites, backgrounds
// and fonts point at, read in place in the loaded image. Their textures come
// from the TXTR chunk (load/Texture_Load.h). Game thread only.
#pragma once

#include <cstdint>

struct FormChunk;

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

// The TPAG chunk: checks and keeps the entry table; false when damaged.
bool TPAG_Load(const FormChunk* chunk);
// Page entry index of the TPAG table, or null.
TPageEntry* TPageEntry_Get(int index);

// Page entries handed out to scripts as texture values (the number a script
// holds is the entry's address). Only a handed-out entry is ever read back
// from a script's number. The entries handed out live in the game image.
// Hands the entry out (once) and returns its texture value; -1 for null.
int64_t TPageEntry_HandOut(const TPageEntry* entry);
// The handed-out entry whose value this is, else null.
const TPageEntry* TPageEntry_FromValue(int64_t value);
// Forgets every handed-out entry (a new game image, tests).
void TPageEntry_ResetHandedOut();
