// The background built-ins of the Resource family: queries, backgrounds
// made from files, web addresses, the screen, surfaces, colours and
// gradients, replacing, copying, deleting, saving, prefetching and flushing.
// Game thread only.
#pragma once

// Registers the family in its order: the older forms when the format word is
// below 800, else the newer ones.
void InitBackgroundFunctions(int formatWord);
