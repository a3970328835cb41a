// The textures of the TXTR chunk: TXTR_Load hands every page image to the
// graphics layer and rewrites each page entry's page index (gpu/TPageEntry.h)
// into the texture id it got. Game thread only.
#pragma once

#include <cstdint>

struct FormChunk;

// Texture id per TXTR record, made by TXTR_Load; lives for the run.
extern int TXTR_Count;
extern int32_t* TXTR_TextureIds;

// The TXTR chunk; false when damaged.
bool TXTR_Load(const FormChunk* chunk);
void TXTR_Free();
