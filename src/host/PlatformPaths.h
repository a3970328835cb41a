// Platform paths for Linux: where the bundle and the save area live, path
// standardising and folder tests. The bundle is the folder that holds the game
// file (the entry point sets it), or LOOMCRAFT_BUNDLE_DIR. The save area is
// one folder per game, NAME-ID from the game's header, under
// LOOMCRAFT_SAVE_DIR, else $XDG_DATA_HOME/loomcraft, else
// ~/.local/share/loomcraft; until the header is read there is none. Tests set
// either root directly.
#pragma once

#include <cstdint>
#include <string>

// Overrides for the two roots; null returns to the default. They take effect
// when the roots are next computed (LoadSave_ResetRoots).
void Platform_SetBundleDirectory(const char* folder);
void Platform_SetSaveDirectory(const char* folder);

// Each writes an absolute, standardised folder path without a trailing "/"
// into out and returns false when it does not fit or cannot be found.
bool Platform_GetBundleDirectory(char* out, int size);
// The save folder need not exist: the first write makes it
// (LoadSave_SaveWritePath).
bool Platform_GetSaveDirectory(const char* bundleFolder, char* out, int size);
// The game whose save folder the save area is (from the header); the roots
// pick it up when next computed.
void Platform_SetSaveGame(const char* name, uint32_t id);
// The save folder's name for a game: its name with every byte other than a
// letter, digit, "-", "_" or "." (and a leading ".") as "_", at most 64 of
// them ("game" when empty), then "-" and the id.
std::string Platform_SaveFolderName(const char* name, uint32_t id);
bool Platform_GetExecutablePath(char* out, int size);

// A path that does not begin with "/" is taken relative to the working
// directory (or the bundle path while that is unset); "." and ".." are
// resolved and duplicate and trailing separators removed. Returns false, with
// an empty buffer, when the result does not fit in size - 1 bytes.
bool Platform_StandardisePath(const char* path, char* buffer, int size);
bool Platform_DirectoryExists(const char* path);

// The game's working directory: the game file's folder with its trailing
// separator, absolute and standardised, set once the game file is known;
// later calls keep the first value.
void Runner_SetGameDirectory(const char* gameFilePath);
// The working directory, or null while it is unset.
const char* Runner_GetGameDirectory();
// Unsets the working directory (a restart with another game file, tests).
void Runner_ClearGameDirectory();

// Hands these, with the game's working directory, to the file roots
// (LoadSave_SetPlatform). The start-up calls it first.
void Platform_InstallFileRoots();
