// Stand-in until the graphics core lands: the hook called before dialogs,
// shader look-ups and the texture table of encoded page images.
#pragma once

#include <cstdint>

void GR_BeforeDialog();

// Shader index by name, -1 when none.
int Shader_Find(const char* name);

// Registers encoded image data (at most bound bytes) as a new texture and
// returns its id; the image is not decoded or uploaded here, only the size a
// PNG header gives is kept (-1 by -1 otherwise).
int GR_Texture_CreateFromData(const uint8_t* data, uint32_t bound, int flags);
bool GR_Texture_Exists(int id);
// The size kept for a texture; false for an unknown id.
bool GR_Texture_GetSize(int id, int* width, int* height);
int GR_Texture_Count();
void GR_Texture_FreeAll();
