// The file-system built-ins of the file family: existence, delete, rename,
// copy, folders, wildcard search, names and paths, the command line, the
// environment, and the execute_* built-ins (programs are never started on
// this platform). Every name is resolved in the save area or the bundle
// (core/LoadSave.h): a name that leaves both is treated as missing, and
// writes, renames, deletes and new folders reach the save area only.
// Game thread only.
#pragma once

#include <cstdint>

struct RValue;
struct CInstance;

// The runner's command line as parameter_count and parameter_string see it;
// the start-up installs it (until then there are no parameters).
struct FileParameterSource {
    int (*count)();
    const char* (*token)(int index);  // index in 0 .. count - 1
};
void File_SetParameterSource(const FileParameterSource* source);

// The names found by the last file_find_first, without their folders.
struct FileFindList {
    int32_t index;
    int32_t count;
    char** names;
    uint8_t found;  // 1 while the last search found a name
};
extern FileFindList FileFind;

// Adds the name unless it is "." or "..", or already in the list.
void FileFind_Add(FileFindList* list, const char* name);
// The names matching either resolved pattern (save area first, each group in
// glob's sorted order), in their composed (NFC) form; matches that lie
// outside both roots are skipped.
void FileFind_Glob(FileFindList* list, const char* savePattern, const char* bundlePattern);
// Empties the list.
void FileFind_Clear(FileFindList* list);

void F_FileExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileRename(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindFirst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindClose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileAttributes(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenamePath(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDir(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDrive(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameChangeExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExecuteProgram(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExecuteShell(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ParameterCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ParameterString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EnvironmentGetVariable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
