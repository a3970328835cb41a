// The TPAG chunk: the table of page entries (gpu/TPageEntry.h) that sprites,
// backgrounds and fonts point at, read in place in the loaded image. Their
// textures come from the TXTR chunk (load/Texture_Load.h). Game thread only.
#pragma once

#include "gpu/TPageEntry.h"

struct FormChunk;

// The TPAG chunk: checks and keeps the entry table; false when damaged.
bool TPAG_Load(const FormChunk* chunk);
// Page entry index of the TPAG table, or null.
TPageEntry* TPageEntry_Get(int index);
