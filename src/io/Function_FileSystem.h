// The file-system built-ins of the file family: existence, delete, rename,
// copy, folders, wildcard search, names and paths, the command line, the
// environment, and the execute_* built-ins (programs are never started on
// this platform). Every name is resolved in the save area or the bundle
// (core/LoadSave.h): a name that leaves both is treated as missing, and
// writes, renames, deletes and new folders reach the save area only.
// Game thread only.
#pragma once

#include "core/Builtin.h"

#include <cstdint>

// The runner's command line as parameter_count and parameter_string see it:
// the start-up hands in where its tokens and their count are kept, read at
// each call (until then, or with nulls, there are no parameters).
void File_SetParameters(const char* const* tokens, const int* count);

// The names found by the last file_find_first, without their folders.
struct FileFindList {
    int32_t index;
    int32_t count;
    int32_t capacity;
    char** names;
    uint8_t found;  // 1 while the last search found a name
};
extern FileFindList FileFind;

// Adds the names matching either resolved pattern (save area first, each
// group in glob's sorted order), in their composed (NFC) form, to the list:
// "." and "..", names already listed and matches that lie outside both
// roots are skipped.
void FileFind_Glob(FileFindList* list, const char* savePattern, const char* bundlePattern);
// Empties the list.
void FileFind_Clear(FileFindList* list);

BUILTIN(F_FileExists);
BUILTIN(F_FileDelete);
BUILTIN(F_FileRename);
BUILTIN(F_FileCopy);
BUILTIN(F_DirectoryExists);
BUILTIN(F_DirectoryCreate);
BUILTIN(F_DirectoryDestroy);
BUILTIN(F_FileFindFirst);
BUILTIN(F_FileFindNext);
BUILTIN(F_FileFindClose);
BUILTIN(F_FileAttributes);
BUILTIN(F_FilenameName);
BUILTIN(F_FilenamePath);
BUILTIN(F_FilenameDir);
BUILTIN(F_FilenameDrive);
BUILTIN(F_FilenameExt);
BUILTIN(F_FilenameChangeExt);
BUILTIN(F_ExecuteProgram);
BUILTIN(F_ExecuteShell);
BUILTIN(F_ParameterCount);
BUILTIN(F_ParameterString);
BUILTIN(F_EnvironmentGetVariable);
