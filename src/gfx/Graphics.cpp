// Stand-in graphics hooks; empty on this platform.
#include "gfx/Graphics.h"

#include "resources/ResourceNames.h"

void GR_BeforeDialog() {}

int Shader_Find(const char* name) { return ResourceNames_FindFirst(RESOURCE_SHADER, name); }
