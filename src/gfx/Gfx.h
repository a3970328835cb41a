// The reset of the gfx subsystem's state. Each module keeps its part of the
// state in its own record (g_GfxDraw in Graphics_Draw, g_GfxSurfaces in
// Surface, ...), each field with its default, the state before a game loads;
// the records are named only inside gfx. Gfx_ResetState frees what the
// records own and restores the defaults; it runs before the gpu reset, since
// what it frees lives on the device. Hooks installed at start-up and tables
// made once for the run are not state and stay outside. Main thread only.
#pragma once

// Frees what the records own (surfaces, the game's shaders, the built-in
// font, fonts and FreeType, cameras, models, vertex buffers, the caption),
// then puts every record back to its defaults (the circle table made again).
void Gfx_ResetState();
