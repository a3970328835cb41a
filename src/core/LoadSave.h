// File roots and whole-file access. The runner sees two roots: the bundle
// (read-only game folder) and the save area (everything the game writes).
// Every name from a script, a file or the network is resolved here; a name
// that resolves outside both roots (through "..", an absolute path elsewhere
// or a symlink) resolves to the empty path and so behaves as a missing file.
// Writes and deletes reach the save area only. Resolved paths are built in
// buffers of LOADSAVE_PATH_SIZE bytes; a path that does not fit is refused.
// Roots are computed once on the game thread before any worker reads files.
#pragma once

#include <cstdint>

struct IniFile;

const int LOADSAVE_PATH_SIZE = 2048;

// What the file roots come from: the platform's folders and path rules and
// the game's working directory. The start-up installs them
// (Platform_InstallFileRoots); until then every root is empty.
struct LoadSavePlatform {
    bool (*getBundleDirectory)(char* out, int size);
    bool (*getSaveDirectory)(const char* bundleFolder, char* out, int size);
    bool (*getExecutablePath)(char* out, int size);
    const char* (*getWorkingDirectory)();  // null while unset
    bool (*standardisePath)(const char* path, char* buffer, int size);
    bool (*directoryExists)(const char* path);
};
// Copies the table (null: none) and makes the roots be computed again.
void LoadSave_SetPlatform(const LoadSavePlatform* platform);

// Roots, with a trailing "/". The first call computes both.
const char* GetBundlePath();
const char* GetSaveDirectory();
const char* GetExecutablePath();
// A copy of the temporary directory setting: never set here, so null.
char* GetTempDirectory();
// Makes the next root query compute the roots again (after the platform's
// root folders were reconfigured).
void LoadSave_ResetRoots();

// Name resolution into out (LOADSAVE_PATH_SIZE bytes); "" when refused.
void LoadSave_SavePath(char* out, const char* name);
void LoadSave_BundlePath(char* out, const char* name);
// The path a write of the name reaches: strictly inside the save area (never
// the bundle, never the save folder itself); "" when refused. The save folder
// is made here, by the first write.
void LoadSave_SaveWritePath(char* out, const char* name);

// Whole files. LoadSave_ReadFile takes an already resolved path and gives a
// zero-filled memory-manager block of max(length, 1) bytes holding the file
// (no terminator), or null with length untouched; the caller frees it.
void* LoadSave_ReadFile(const char* path, int* length);
void* LoadSave_ReadSaveFile(const char* name, int* length);
void* LoadSave_ReadBundleFile(const char* name, int* length);
// The save area's copy when it exists there, else the bundle's, else null.
void* LoadSave_ReadSaveOrBundleFile(const char* name, int* length);
// 1 only when every byte was written and the file closed cleanly.
int LoadSave_WriteFile(const char* name, const void* data, int length);
// As LoadSave_WriteFile, but the bytes go to a new file beside the target
// that replaces it only once it is complete: on failure the target keeps
// what it held and no temporary file is left.
int LoadSave_ReplaceFile(const char* name, const void* data, int length);
int LoadSave_SaveFileExists(const char* name);
int LoadSave_BundleFileExists(const char* name);
int File_Exists(const char* name);
int LoadSave_DeleteFile(const char* name);
void LoadSave_ApplyIniOptions(IniFile* options);

// Folders and names. The Filename_ results are new memory-manager texts.
int Directory_CreateAll(const char* path);
// Directory_CreateAll of the path's folder (cut at its last "\\", else its
// last "/"); 0 when the path has no separator.
int File_MakeParentDirectory(const char* path);
char* Filename_Dir(const char* name);
char* Filename_Name(const char* name);
char* Filename_Ext(const char* name);
char* Filename_Drive_Stub(const char* name);
void Directory_Destroy_Stub(const char* path);
void File_InitStub();
// Other programs cannot be run on this platform: both give 0.
int Support_ExecuteShell(const char* command, const char* arguments);
int ExecuteProgram_Stub(const char* program, const char* arguments, bool wait);
