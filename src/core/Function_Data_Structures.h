// Registration of the data-structure built-ins (ds_*), and the release-mode
// switch between the checked and unchecked grid accessors.
#pragma once

// Registers every ds_* built-in, in the order the game data's call ids rely on.
void InitDSFunctions();

// flag non-zero: ds_grid_set and ds_grid_get check their bounds; 0: they do not.
void DS_SetReleaseMode(int flag);
