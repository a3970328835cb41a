// Platform paths for Linux: where the bundle and the save area live, path
// standardising and folder tests. The bundle is the folder that holds the game
// file; the save area is a per-game folder under the user's data directory.
// Both can be set by the start-up (switches) or by the environment variables
// LOOMCRAFT_BUNDLE_DIR and LOOMCRAFT_SAVE_DIR, which tests point at temporary
// folders.
#pragma once

// Overrides for the two roots; null returns to the default. They take effect
// when the roots are next computed (LoadSave_ResetRoots).
void Platform_SetBundleDirectory(const char* folder);
void Platform_SetSaveDirectory(const char* folder);

// Each writes an absolute, standardised folder path without a trailing "/"
// into out and returns false when it does not fit or cannot be found.
bool Platform_GetBundleDirectory(char* out, int size);
// The save folder is created (with its parents) when it does not exist yet.
bool Platform_GetSaveDirectory(const char* bundleFolder, char* out, int size);
bool Platform_GetExecutablePath(char* out, int size);

// A path that does not begin with "/" is taken relative to the working
// directory (or the bundle path while that is unset); "." and ".." are
// resolved and duplicate and trailing separators removed. Returns false, with
// an empty buffer, when the result does not fit in size - 1 bytes.
bool Platform_StandardisePath(const char* path, char* buffer, int size);
bool Platform_DirectoryExists(const char* path);

// Hands these, with the game's working directory, to the file roots
// (LoadSave_SetPlatform). The start-up calls it first.
void Platform_InstallFileRoots();
