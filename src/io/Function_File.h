// The file family: the file handle built-ins (file_bin_*, file_text_* and
// the older file_* on one C file) and the one ordered registration table of
// the whole family (files, file system, INI, JSON, zip and CSV). Every name
// a script gives is resolved in the save area or the bundle and refused
// outside them; a written file reaches the disk when its slot is closed.
// Game thread only.
#pragma once

#include "core/Builtin.h"

#include <cstdint>
#include <cstdio>

struct LoadSaveFile;

const int FILE_SLOT_COUNT = 32;  // slot 0 is never handed out by file_bin_* / file_text_*

struct FileSlot {
    char* name;          // the resolved path, or "FileFromString"
    int32_t mode;        // binary slots: file_bin_open's mode argument
    LoadSaveFile* handle;
    FILE* file;          // text slot 0 only: the older file_* built-ins' C file
};

struct BinaryFileTable {
    FileSlot slots[FILE_SLOT_COUNT];
    uint8_t open[FILE_SLOT_COUNT];
};

enum TextFileState { TEXT_FILE_CLOSED = 0, TEXT_FILE_READING = 1, TEXT_FILE_WRITING = 2 };

struct TextFileTable {
    FileSlot slots[FILE_SLOT_COUNT];
    int32_t state[FILE_SLOT_COUNT];
};

extern BinaryFileTable BinaryFileSlots;
extern TextFileTable TextFileSlots;

// Frees every slot without writing anything back (a file never closed is
// never written), then registers the family in its order.
void InitFileFunctions();
// Frees every slot without writing anything back and drops the open INI and
// the find list.
void File_ResetSlots();

BUILTIN(F_FileBinOpen);
BUILTIN(F_FileBinRewrite);
BUILTIN(F_FileBinClose);
BUILTIN(F_FileBinPosition);
BUILTIN(F_FileBinSize);
BUILTIN(F_FileBinSeek);
BUILTIN(F_FileBinReadByte);
BUILTIN(F_FileBinWriteByte);
BUILTIN(F_FileTextOpenFromString);
BUILTIN(F_FileTextOpenRead);
BUILTIN(F_FileTextOpenWrite);
BUILTIN(F_FileTextOpenAppend);
BUILTIN(F_FileTextClose);
BUILTIN(F_FileTextReadString);
BUILTIN(F_FileTextReadReal);
BUILTIN(F_FileTextReadln);
BUILTIN(F_FileTextEof);
BUILTIN(F_FileTextEoln);
BUILTIN(F_FileTextWriteString);
BUILTIN(F_FileTextWriteReal);
BUILTIN(F_FileTextWriteln);
BUILTIN(F_FileOpenRead);
BUILTIN(F_FileOpenWrite);
BUILTIN(F_FileOpenAppend);
BUILTIN(F_FileClose);
BUILTIN(F_FileReadString);
BUILTIN(F_FileReadReal);
BUILTIN(F_FileReadln);
BUILTIN(F_FileEof);
BUILTIN(F_FileWriteString);
BUILTIN(F_FileWriteReal);
BUILTIN(F_FileWriteln);
