// The runner's start-up: InitRunner (the platform's one call), the subsystem
// initialisation and the start-up sequence with its log lines. Its steps
// above the loader are host/LoaderSteps.h (the built-in families registered
// in their fixed order, host/BuiltinFamilies.h), its graphics step
// host/GraphicsStartUp.h. Main thread only.
#pragma once

// Set while the runner builds its own command line (-game and the bundle's
// games/game.ios); a platform that names the game file itself
// (Runner_SetGameFile) clears it.
extern bool Runner_GameFromBundle;
// The tokens the platform passes on (its own command line), parsed after the
// built one, each whole; null for none.
extern const char* const* Runner_PlatformArguments;
extern int Runner_PlatformArgumentCount;

// Banner, command line, memory manager, subsystems, then the start-up
// sequence; its result is RunnerStartUp's (1 when the game runs, 0 when
// graphics, loading or preparing failed).
int InitRunner();
// Built-in images, clock, CRC table, drawing tables, constants, view ports,
// particles, run globals, built-in variables, paths, high scores, change
// lists, camera built-ins; 1.
int InitSubsystems();
// Loads, pre-scans (registering the built-ins), opens graphics and input,
// starts the debug server when asked, loads and prepares the game and
// enters the main loop; 0 when a step failed.
int RunnerStartUp();
// The sequence up to and with PrepareGame, without entering the main loop;
// 0 when the game is loaded and prepared, else the exit status (1). The
// steps above the loader run around its own: the extension classes and the
// allowed orientations once the options file is read, the tables above the
// loader emptied before the chunk loop, the sounds prepared last.
int RunnerStartUp_LoadGame();

// The runner's name, version (major.minor.build) and revision tag, as the
// debug overlay's menu shows it.
const char* RunnerStartUp_Banner();
