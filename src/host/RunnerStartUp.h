// Stand-in until the start-up sequence lands (InitRunner, RunnerStartUp): the
// built-in registration and the loading part of the sequence, with the
// loader's hooks to the layers above it.
#pragma once

// Registers every built-in family that exists, logging one label per family
// and "Fini" at the end.
void InitLCLFunctions();
// Points the loader's hooks at the registration, the graphics and the game
// directory.
void RunnerStartUp_InstallLoaderHooks();
// RunnerLoadGame, the pre-scan, the chunk loop and PrepareGame with their log
// lines; 0 when the game is loaded and prepared, else the exit status (1).
int RunnerStartUp_LoadGame();
