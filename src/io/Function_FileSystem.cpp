// File-system built-ins: see the header.
#include "io/Function_FileSystem.h"

#include <glob.h>
#include <sys/stat.h>
#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/Support_Various.h"

// Answers file questions from scripts by resolving each name through the LoadSave functions and
// passing the resulting path to the C library. An empty path means the name was refused, so the
// code that goes on to stat, rename, glob or create a folder tests for it first. A search lives in
// the shared FileFind: file_find_first empties and refills it, file_find_next walks its index, and
// file_find_close frees it. The filename built-ins work on text, except that a bare name's folder
// is looked up on disk. The command line is read through two borrowed pointers that must outlive
// every call.
FileFindList FileFind;
static const char* const* g_parameterTokens;
static const int* g_parameterCount;

void File_SetParameters(const char* const* tokens, const int* count)
{
    g_parameterTokens = tokens;
    // Without tokens the count pointer is dropped too, so ParameterCount gives 0 and the null
    // token array is never indexed.
    g_parameterCount = tokens != nullptr ? count : nullptr;
}

static int ParameterCount() { return g_parameterCount != nullptr ? *g_parameterCount : 0; }

// Sets a memory-manager text as the string result and frees it.
static void TakeText(RValue* result, char* text)
{
    RValue_SetString(result, text != nullptr ? text : "");
    MEMORY_FREE(text);
}

static bool IsDirectory(const char* path)
{
    struct stat info;
    // The empty path of a refused name is no folder. stat follows symbolic links, so a link to a
    // folder counts as one.
    return path[0] != '\0' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

BUILTIN(F_FileExists)
{
    const char* name = TNGetString(args, 0);
    // The || binds tighter than the ?:, so a file in either root gives 1.
    RValue_SetReal(result, LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

BUILTIN(F_FileDelete)
{
    const char* name = TNGetString(args, 0);
    // A file found only in the bundle, or nowhere, is left alone, and the result stays as the
    // caller set it.
    if (LoadSave_SaveFileExists(name)) RValue_SetReal(result, LoadSave_DeleteFile(name));
}

BUILTIN(F_FileRename)
{
    const char* from = TNGetString(args, 0);
    const char* to = TNGetString(args, 1);
    // A missing source returns before any result is set, while a refused path or a failed rename
    // further down gives 0.
    if (!LoadSave_SaveFileExists(from)) return;
    char fromPath[LOADSAVE_PATH_SIZE];
    char toPath[LOADSAVE_PATH_SIZE];
    LoadSave_SaveWritePath(fromPath, from);
    LoadSave_SaveWritePath(toPath, to);
    // Both paths come from the save-area write resolver, so neither end can be in the bundle. On
    // POSIX, rename replaces an existing target file.
    bool renamed = fromPath[0] != '\0' && toPath[0] != '\0' && rename(fromPath, toPath) == 0;
    RValue_SetReal(result, renamed ? 1 : 0);
}

BUILTIN(F_FileCopy)
{
    // The result is -1 until the write has succeeded, so both failure branches only need to print
    // their message.
    RValue_SetReal(result, -1);
    const char* source = TNGetString(args, 0);
    const char* destination = TNGetString(args, 1);
    int length = 0;
    // The whole file is held in memory between read and write. The source may come from either
    // root, and the block is freed whether or not the write works.
    void* bytes = LoadSave_ReadSaveOrBundleFile(source, &length);
    if (bytes == nullptr) {
        dbg_csol->Output("Unable to open source file %s\n", source != nullptr ? source : "");
        return;
    }
    if (LoadSave_WriteFile(destination, bytes, length)) RValue_SetReal(result, 0);
    else dbg_csol->Output("Unable to open destination file %s\n", destination != nullptr ? destination : "");
    MEMORY_FREE(bytes);
}

BUILTIN(F_DirectoryExists)
{
    const char* name = TNGetString(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_SavePath(path, name);
    bool found = IsDirectory(path);
    // The bundle is tried only when the save area has no such folder, so the one path buffer can
    // be reused.
    if (!found) {
        LoadSave_BundlePath(path, name);
        found = IsDirectory(path);
    }
    RValue_SetReal(result, found ? 1 : 0);
}

BUILTIN(F_DirectoryCreate)
{
    RValue_SetReal(result, 0);
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_SaveWritePath(path, TNGetString(args, 0));
    if (path[0] != '\0' && Directory_CreateAll(path)) RValue_SetReal(result, 1);
}

// Folders are never removed on this platform.
BUILTIN(F_DirectoryDestroy) {}

void FileFind_Clear(FileFindList* list)
{
    // The names come from strdup and the array from realloc, hence free and not MEMORY_FREE. The
    // found flag is not touched here; the callers set it themselves.
    for (int i = 0; i < list->count; i++) free(list->names[i]);
    free(list->names);
    list->names = nullptr;
    list->index = 0;
    list->count = 0;
    list->capacity = 0;
}

// Appends the name unless it is "." or "..", or already among the names seen.
static void AddName(FileFindList* list, std::unordered_set<std::string>* seen, const char* name)
{
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return;
    // insert tests and records in one step: second is false when the name was already there.
    if (!seen->insert(name).second) return;
    // Capacity goes 0, 16, 32, 64, so the 17th name causes the second realloc. If realloc fails,
    // the old array is still valid and the list keeps what it had.
    if (list->count == list->capacity) {
        int32_t grown = list->capacity > 0 ? list->capacity * 2 : 16;
        char** names = (char**)realloc(list->names, sizeof(char*) * (size_t)grown);
        if (names == nullptr) return;
        list->names = names;
        list->capacity = grown;
    }
    list->names[list->count++] = strdup(name);
}

static void GlobInto(FileFindList* list, std::unordered_set<std::string>* seen, const char* pattern)
{
    if (pattern[0] == '\0') return;
    glob_t found;
    // glob returns nonzero when nothing matches, so an empty result simply adds no names.
    if (glob(pattern, 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; i++) {
            // A pattern can still reach past the roots ("." names match ".."):
            // only matches that resolve inside them count.
            char confined[LOADSAVE_PATH_SIZE];
            LoadSave_SavePath(confined, found.gl_pathv[i]);
            if (confined[0] == '\0') continue;
            const char* slash = strrchr(found.gl_pathv[i], '/');
            const char* name = slash != nullptr ? slash + 1 : found.gl_pathv[i];
            // Composing makes two spellings of one name equal: "e" followed by U+0301 becomes
            // U+00E9, so AddName sees a duplicate. utf8proc returns null for text that is not
            // valid UTF-8, and then the raw name is used. Its result comes from malloc, so free
            // releases it, and free accepts null.
            char* composed = (char*)utf8proc_NFC((const utf8proc_uint8_t*)name);
            AddName(list, seen, composed != nullptr ? composed : name);
            free(composed);
        }
    }
    globfree(&found);
}

void FileFind_Glob(FileFindList* list, const char* savePattern, const char* bundlePattern)
{
    std::unordered_set<std::string> seen;
    // Names already in the list are recorded first, so a further call on the same list extends it
    // without duplicates. A name in both roots keeps its save-area place because that pattern runs
    // first.
    for (int i = 0; i < list->count; i++) seen.insert(list->names[i]);
    GlobInto(list, &seen, savePattern);
    GlobInto(list, &seen, bundlePattern);
}

BUILTIN(F_FileFindFirst)
{
    RValue_SetString(result, "");
    FileFind.found = 0;
    // The old names must be freed before the new search, since FileFind_Glob appends to what is
    // there. This also puts index back to 0, the name returned below.
    FileFind_Clear(&FileFind);
    const char* mask = TNGetString(args, 0);
    char savePattern[LOADSAVE_PATH_SIZE];
    char bundlePattern[LOADSAVE_PATH_SIZE];
    LoadSave_SavePath(savePattern, mask);
    LoadSave_BundlePath(bundlePattern, mask);
    FileFind_Glob(&FileFind, savePattern, bundlePattern);
    if (FileFind.count > 0) {
        FileFind.found = 1;
        RValue_SetString(result, FileFind.names[0]);
    }
}

BUILTIN(F_FileFindNext)
{
    RValue_SetString(result, "");
    if (!FileFind.found) return;
    // The index stops at count. With two names, file_find_first gives names[0], the next call
    // moves to 1 and gives names[1], and later calls stay at 2 and give "".
    if (FileFind.index < FileFind.count) FileFind.index++;
    if (FileFind.index < FileFind.count) RValue_SetString(result, FileFind.names[FileFind.index]);
}

BUILTIN(F_FileFindClose)
{
    if (!FileFind.found) return;
    FileFind_Clear(&FileFind);
    FileFind.found = 0;
}

BUILTIN(F_FileAttributes)
{
    RValue_SetReal(result, 0);
}

BUILTIN(F_FilenameName)
{
    TakeText(result, Filename_Name(TNGetString(args, 0)));
}

BUILTIN(F_FilenameExt)
{
    TakeText(result, Filename_Ext(TNGetString(args, 0)));
}

BUILTIN(F_FilenameDrive)
{
    TakeText(result, Filename_Drive_Stub(TNGetString(args, 0)));
}

// The folder part of the name; for a bare name, the folder of the file it
// names in the save area, else in the bundle.
static std::string FolderOf(const char* name)
{
    // Filename_Dir hands over a memory-manager text, so it is copied into the string and freed at
    // once, here and for the second lookup.
    char* dir = Filename_Dir(name);
    std::string folder = dir;
    MEMORY_FREE(dir);
    if (!folder.empty()) return folder;
    char path[LOADSAVE_PATH_SIZE];
    path[0] = '\0';
    if (LoadSave_SaveFileExists(name)) LoadSave_SavePath(path, name);
    else if (LoadSave_BundleFileExists(name)) LoadSave_BundlePath(path, name);
    dir = Filename_Dir(path);
    folder = dir;
    MEMORY_FREE(dir);
    return folder;
}

BUILTIN(F_FilenamePath)
{
    const char* name = TNGetString(args, 0);
    if (name == nullptr) {
        Error_Report("null string passed to filename_path", 1);
        return;
    }
    std::string folder = FolderOf(name);
    // The slash is added only to a real folder; an unknown bare name gives "" and not "/".
    RValue_SetString(result, folder.empty() ? "" : (folder + "/").c_str());
}

BUILTIN(F_FilenameDir)
{
    const char* name = TNGetString(args, 0);
    if (name == nullptr) {
        Error_Report("null string passed to filename_dir", 1);
        return;
    }
    std::string folder = FolderOf(name);
    // One trailing separator of either kind is cut, so "maps/" would become "maps".
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    RValue_SetString(result, folder.c_str());
}

BUILTIN(F_FilenameChangeExt)
{
    const char* name = TNGetString(args, 0);
    const char* extension = TNGetString(args, 1);
    if (name == nullptr) {
        RValue_SetString(result, "");
        return;
    }
    if (extension == nullptr) extension = "";
    std::string text = name;
    size_t dot = text.rfind('.');
    // The old extension goes together with its dot: "a.txt" with ".bak" gives "a.bak", and with ""
    // gives "a". A name without a dot gets one when the extension lacks it, so "a" with "bak" also
    // gives "a.bak".
    if (dot != std::string::npos) text = text.substr(0, dot) + extension;
    else if (extension[0] != '.' && extension[0] != '\0') text = text + "." + extension;
    else text += extension;
    RValue_SetString(result, text.c_str());
}

// No program is ever started here, so nothing a script gives reaches a shell.
static void CannotExecute(RValue* result, const char* program)
{
    RValue_SetReal(result, -1);
    dbg_csol->Output("Cannot execute %s\n", program != nullptr ? program : "");
}

BUILTIN(F_ExecuteProgram)
{
    CannotExecute(result, TNGetString(args, 0));
}

BUILTIN(F_ExecuteShell)
{
    const char* program = TNGetString(args, 0);
    // A null program name keeps this 0 and prints nothing; any other name ends at -1 through
    // CannotExecute.
    RValue_SetReal(result, 0);
    if (program != nullptr) CannotExecute(result, program);
}

BUILTIN(F_ParameterCount)
{
    RValue_SetReal(result, ParameterCount());
}

BUILTIN(F_ParameterString)
{
    int index = TNGetInt32(args, 0);
    // The range check also covers the case of no command line, where the count is 0 and every
    // index gives "".
    const char* token = index >= 0 && index < ParameterCount() ? g_parameterTokens[index] : nullptr;
    RValue_SetString(result, token != nullptr ? token : "");
}

BUILTIN(F_EnvironmentGetVariable)
{
    TakeText(result, GetEnvironmentVariable(TNGetString(args, 0)));
}
