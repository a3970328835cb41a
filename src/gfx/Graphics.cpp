// Stand-in graphics hooks; empty on this platform.
#include "gfx/Graphics.h"

void GR_BeforeDialog() {}
