// The 3D family's registration. Which built-ins a game sees depends on its
// layout generation: older games get the legacy set, newer ones the matrix
// stack, GPU-state and light built-ins, and both the matrix, frustum and
// flush built-ins, each set in its own fixed order (the bodies are in
// gfx/Function_D3D.h, gfx/Function_Matrix.h, gfx/Function_GPU.h and
// gfx/Function_Light.h).
// Game thread only.
#pragma once

// Registers the sets for the game's layout (newerLayout: the version word of
// the general settings is above 1); a newer game's matrix stack gets the
// identity as its base.
void Init3DFunctions(bool newerLayout);
