// Stand-in until the extension packages land: the look-up of extension
// functions by name across all packages.
#pragma once

// Index of the extension function with that name, -1 when none.
int Extension_FindFunction(const char* name);
