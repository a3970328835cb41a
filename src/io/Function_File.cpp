// File handle built-ins and the family's registration. Binary and text slots
// hold handles over whole files in memory (io/LoadSaveFOpen.h); text slot 0
// belongs to the older file_* built-ins, which read and write a C file as
// they go. Names are resolved before anything opens: the save area's copy
// first, then the bundle's, and new files in the save area only.
#include "io/Function_File.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "io/Function_FileSystem.h"
#include "io/Function_Http.h"
#include "io/Function_Ini.h"
#include "io/Function_JSON.h"
#include "io/IBuffer.h"
#include "io/LoadSaveFile.h"

// Gives scripts numbered slots for open files and turns each built-in call into a check of the
// slot followed by an operation on its handle. An open call finds a free slot, resolves the name,
// opens the handle and marks the slot as taken last, so a failure on the way leaves it free.
// Whether a slot is in use is told by open or state, not by its handle. Searches start at 1, so
// binary slot 0 is never given out.
BinaryFileTable BinaryFileSlots;
// Here state also records the direction, so a slot serves either reading or writing.
// File_ResetSlots clears the table with memset, which closes the slots only as long as
// TEXT_FILE_CLOSED is 0.
TextFileTable TextFileSlots;

static const char* const TOO_MANY_FILES = "Cannot open another file (maximum exceeded).";
static const char* const NOT_READING = "File is not opened for reading.";
static const char* const NOT_WRITING = "File not opened for writing.";
// Differs from NOT_READING by one word. The older read built-ins use this text, while file_eof
// uses the other one.
static const char* const LEGACY_NOT_READING = "File not opened for reading.";

// The path of a file to open: the save area's when it is there, else the
// bundle's when it is there; otherwise, for a new file, the save area's
// (strictly inside it) or "" when reading.
static void FindPath(char* path, const char* name, bool newFile)
{
    // Set first because none of the branches below may apply. F_FileTextOpenRead takes the empty
    // path as "not found".
    path[0] = '\0';
    if (LoadSave_SaveFileExists(name)) LoadSave_SavePath(path, name);
    else if (LoadSave_BundleFileExists(name)) LoadSave_BundlePath(path, name);
    else if (newFile) LoadSave_SaveWritePath(path, name);
}

// Only a C string is passed on, so the text ends at its first zero byte: a line holding a, b,
// zero, c comes out as "ab".
static void SetText(RValue* result, const std::string& text) { RValue_SetString(result, text.c_str()); }

// A handle dropped without writing it back.
static void Discard(LoadSaveFile* handle)
{
    if (handle == nullptr) return;
    // Clearing the flag is what stops the close from writing the file back, so changes made
    // through the handle are dropped.
    handle->writable = 0;
    LoadSaveFOpen_Close(handle);
}

// ---- Binary files ----

static bool BinaryOpen(int slot) { return slot >= 1 && slot < FILE_SLOT_COUNT && BinaryFileSlots.open[slot]; }

// The slot named by the first argument, or null after "File is not opened.".
static FileSlot* BinarySlot(RValue* args)
{
    // The range is checked before the table is indexed, so a number outside the table gets the
    // same error as a closed slot.
    int slot = TNGetInt32(args, 0);
    if (!BinaryOpen(slot)) {
        Error_Report("File is not opened.", 0);
        return nullptr;
    }
    return &BinaryFileSlots.slots[slot];
}

// Mode 0 reads, 1 writes and any other value opens with "rw". The preset -1 stays on each failure.
// A full table is a runtime error, while a file that can't be opened is only noted on the console.
BUILTIN(F_FileBinOpen)
{
    RValue_SetReal(result, -1);
    const char* name = TNGetString(args, 0);
    int mode = TNGetInt32(args, 1);
    int slot = 1;
    while (slot < FILE_SLOT_COUNT && BinaryFileSlots.open[slot]) slot++;
    if (slot == FILE_SLOT_COUNT) {
        Error_Report(TOO_MANY_FILES, 0);
        return;
    }
    FileSlot* entry = &BinaryFileSlots.slots[slot];
    // Lets go of whatever a free slot still holds. After CloseBinarySlot both fields are null
    // already and these lines change nothing.
    LoadSaveFOpen_Close(entry->handle);
    entry->handle = nullptr;
    MEMORY_FREE(entry->name);
    entry->name = nullptr;
    char path[LOADSAVE_PATH_SIZE];
    FindPath(path, name, mode != 0);
    // Folders are made only when the file may have to be created; opening for reading must leave
    // the disk as it is.
    if (mode != 0 && path[0] != '\0' && !File_Exists(name)) File_MakeParentDirectory(path);
    LoadSaveFile* handle = LoadSaveFOpen_Open(path, mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
    if (handle == nullptr) {
        dbg_csol->Output("Error opening binary file %s\n", name != nullptr ? name : "");
        return;
    }
    // The resolved path is kept, not the script's name, so that file_bin_rewrite opens the same
    // file again without a new search.
    entry->name = VM_StrDup(path);
    entry->mode = mode;
    entry->handle = handle;
    // Marked only now, so the early returns above leave the slot free for the next open.
    BinaryFileSlots.open[slot] = 1;
    RValue_SetReal(result, slot);
}

// Closes the handle (written back when writable) and frees the slot.
static void CloseBinarySlot(int slot)
{
    FileSlot* entry = &BinaryFileSlots.slots[slot];
    LoadSaveFOpen_Close(entry->handle);
    entry->handle = nullptr;
    MEMORY_FREE(entry->name);
    entry->name = nullptr;
    BinaryFileSlots.open[slot] = 0;
}

// Empties an open file by closing it and opening its stored path again with "wb+". The slot number
// stays valid for the script.
BUILTIN(F_FileBinRewrite)
{
    int slot = TNGetInt32(args, 0);
    if (!BinaryOpen(slot)) {
        Error_Report("Trying to rewrite unopened file.", 0);
        return;
    }
    FileSlot* entry = &BinaryFileSlots.slots[slot];
    LoadSaveFOpen_Close(entry->handle);
    entry->handle = LoadSaveFOpen_Open(entry->name, "wb+");
    // The old handle is gone by now, so the slot can't fall back on it and is closed instead. Left
    // open, it would hand a null handle to the next built-in.
    if (entry->handle == nullptr) {
        CloseBinarySlot(slot);
        return;
    }
    LoadSaveFOpen_Seek(entry->handle, 0, 0);
    // The slot counts as write-only from here on, whatever mode it was opened with, so
    // file_bin_read_byte then reports an error.
    entry->mode = 1;
}

BUILTIN(F_FileBinClose)
{
    int slot = TNGetInt32(args, 0);
    if (!BinaryOpen(slot)) {
        Error_Report("Trying to close unopened file.", 0);
        return;
    }
    CloseBinarySlot(slot);
}

// BinarySlot has already reported a bad slot, so the result is simply left as it came in.
BUILTIN(F_FileBinPosition)
{
    FileSlot* entry = BinarySlot(args);
    if (entry != nullptr) RValue_SetReal(result, LoadSaveFOpen_Tell(entry->handle));
}

BUILTIN(F_FileBinSize)
{
    FileSlot* entry = BinarySlot(args);
    if (entry == nullptr) return;
    // The size is found by seeking to the end, so the position has to be saved and put back. At
    // position 10 of a 100-byte file the seek returns 100 and the last line goes back to 10.
    int position = LoadSaveFOpen_Tell(entry->handle);
    RValue_SetReal(result, LoadSaveFOpen_Seek(entry->handle, 0, 2));
    LoadSaveFOpen_Seek(entry->handle, position, 0);
}

BUILTIN(F_FileBinSeek)
{
    FileSlot* entry = BinarySlot(args);
    // Origin 0 counts from the start of the file, so the script's number is an absolute position.
    if (entry != nullptr) LoadSaveFOpen_Seek(entry->handle, TNGetInt32(args, 1), 0);
}

// Reading at the end of the file and reading a slot in mode 1 give the same error and a result of
// 0. A script that wants to avoid it compares the position with the size first.
BUILTIN(F_FileBinReadByte)
{
    FileSlot* entry = BinarySlot(args);
    if (entry == nullptr) return;
    uint8_t byte = 0;
    if ((entry->mode == 0 || entry->mode == 2) && LoadSaveFOpen_Read(&byte, 1, 1, entry->handle) == 1) {
        RValue_SetReal(result, byte);
        return;
    }
    Error_Report("Error reading byte.", 0);
    RValue_SetReal(result, 0);
}

// A slot opened for reading is skipped without a message, unlike the error that file_bin_read_byte
// gives in the opposite case.
BUILTIN(F_FileBinWriteByte)
{
    FileSlot* entry = BinarySlot(args);
    if (entry == nullptr || (entry->mode != 1 && entry->mode != 2)) return;
    // Only the low 8 bits are kept: 257 is written as 1 and -1 as 255.
    uint8_t byte = (uint8_t)(TNGetInt32(args, 1) & 0xFF);
    LoadSaveFOpen_Write(&byte, 1, 1, entry->handle);
}

// ---- Text files ----

// The first free text slot with its old name freed, or -1 after the error.
static int FreeTextSlot()
{
    // Starts at 1 because slot 0 belongs to the older built-ins. The slot isn't marked as taken
    // here; TakeTextSlot does that once a handle exists, so a caller may give up in between
    // without undoing anything.
    int slot = 1;
    while (slot < FILE_SLOT_COUNT && TextFileSlots.state[slot] != TEXT_FILE_CLOSED) slot++;
    if (slot == FILE_SLOT_COUNT) {
        Error_Report(TOO_MANY_FILES, 0);
        return -1;
    }
    MEMORY_FREE(TextFileSlots.slots[slot].name);
    TextFileSlots.slots[slot].name = nullptr;
    return slot;
}

// The state must match exactly, so reading from a slot opened for writing gets the same error as
// using a closed one. Slot 0 is refused too, as it has no handle of this kind.
static LoadSaveFile* TextHandle(RValue* args, int state)
{
    int slot = TNGetInt32(args, 0);
    if (slot < 1 || slot >= FILE_SLOT_COUNT || TextFileSlots.state[slot] != state) {
        Error_Report(state == TEXT_FILE_READING ? NOT_READING : NOT_WRITING, 0);
        return nullptr;
    }
    return TextFileSlots.slots[slot].handle;
}

// From here the slot owns the handle, and file_text_close gives it up. The name is duplicated
// because the callers pass a local array or a literal.
static void TakeTextSlot(RValue* result, int slot, const char* name, LoadSaveFile* handle, int state)
{
    TextFileSlots.slots[slot].name = VM_StrDup(name);
    TextFileSlots.slots[slot].handle = handle;
    TextFileSlots.state[slot] = state;
    RValue_SetReal(result, slot);
}

// Makes the string itself the content of a read-only slot, so the other file_text_* reads work on
// it unchanged. No path exists, and a fixed name fills the field.
BUILTIN(F_FileTextOpenFromString)
{
    RValue_SetReal(result, -1);
    int slot = FreeTextSlot();
    if (slot < 0) return;
    // pRefString means something only for a string, so the kind must be checked before it is read
    // below.
    if (RValue_Kind(&args[0]) != KIND_STRING) {
        dbg_csol->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* text = args[0].pRefString != nullptr && args[0].pRefString->text != nullptr ? args[0].pRefString->text : "";
    TakeTextSlot(result, slot, "FileFromString", LoadSaveFOpen_FromBytes(text, (int)strlen(text)), TEXT_FILE_READING);
}

// A missing file isn't a runtime error: the script gets -1 and the console a line. The first
// message shows the name as given, since no path was found; the second shows the path that failed
// to open.
BUILTIN(F_FileTextOpenRead)
{
    RValue_SetReal(result, -1);
    int slot = FreeTextSlot();
    if (slot < 0) return;
    const char* name = TNGetString(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    FindPath(path, name, false);
    if (path[0] == '\0') {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
        return;
    }
    LoadSaveFile* handle = LoadSaveFOpen_Open(path, "rt");
    if (handle == nullptr) dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path);
    else TakeTextSlot(result, slot, path, handle, TEXT_FILE_READING);
}

// file_text_open_write and file_text_open_append: a file of the save area.
static void OpenForWriting(RValue* result, const char* name, const char* mode)
{
    RValue_SetReal(result, -1);
    int slot = FreeTextSlot();
    if (slot < 0) return;
    char path[LOADSAVE_PATH_SIZE];
    // The bundle isn't looked at, so writing can't reach a file there. A name that gets no path
    // leaves an empty string, and the open is then skipped.
    LoadSave_SaveWritePath(path, name);
    LoadSaveFile* handle = nullptr;
    if (path[0] != '\0') {
        // The folder has to be there before the open, so that a name such as "logs/run.txt" works
        // the first time.
        File_MakeParentDirectory(path);
        handle = LoadSaveFOpen_Open(path, mode);
    }
    if (handle == nullptr) dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path[0] ? path : name ? name : "");
    else TakeTextSlot(result, slot, path, handle, TEXT_FILE_WRITING);
}

BUILTIN(F_FileTextOpenWrite)
{
    OpenForWriting(result, TNGetString(args, 0), "w");
}

// The copy is made only while the save area has no file of that name. A second append finds the
// first one's file there and must not replace it with the bundle's, or the earlier additions would
// be lost.
BUILTIN(F_FileTextOpenAppend)
{
    const char* name = TNGetString(args, 0);
    // Appending to a bundle file appends to its copy in the save area.
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        int length = 0;
        void* bytes = LoadSave_ReadBundleFile(name, &length);
        // When the bundle file can't be read nothing is copied, and the append goes ahead without
        // the bundle's text.
        if (bytes != nullptr) LoadSave_WriteFile(name, bytes, length);
        MEMORY_FREE(bytes);
    }
    OpenForWriting(result, name, "a+");
}

// Closing a slot that is in range but already closed does nothing and gives no error, unlike
// file_bin_close. Slot 0 is refused, so a script can't close the older built-ins' file through
// here.
BUILTIN(F_FileTextClose)
{
    int slot = TNGetInt32(args, 0);
    if (slot < 1 || slot >= FILE_SLOT_COUNT) {
        Error_Report("Trying to close text file that has not been opened.", 0);
        return;
    }
    FileSlot* entry = &TextFileSlots.slots[slot];
    if (TextFileSlots.state[slot] != TEXT_FILE_CLOSED) {
        MEMORY_FREE(entry->name);
        entry->name = nullptr;
        LoadSaveFOpen_Close(entry->handle);
        entry->handle = nullptr;
    }
    TextFileSlots.state[slot] = TEXT_FILE_CLOSED;
}

BUILTIN(F_FileTextEof)
{
    LoadSaveFile* handle = TextHandle(args, TEXT_FILE_READING);
    if (handle != nullptr) RValue_SetReal(result, LoadSaveFOpen_Eof(handle));
}

BUILTIN(F_FileTextEoln)
{
    LoadSaveFile* handle = TextHandle(args, TEXT_FILE_READING);
    if (handle != nullptr) RValue_SetReal(result, LoadSaveFOpen_Eoln(handle));
}

// Returns the rest of the line without its end and stays in front of that end. With "ab", a
// newline and "cd", the first call gives "ab", further calls give "" until file_text_readln steps
// over the newline, and then "cd" follows.
BUILTIN(F_FileTextReadString)
{
    LoadSaveFile* handle = TextHandle(args, TEXT_FILE_READING);
    if (handle == nullptr) return;
    std::string text;
    // The character is held in an int so that the end mark -1 can be told from a character before
    // the cast.
    for (int c; (c = LoadSaveFOpen_GetChar(handle)) != -1;) {
        if (c == '\r' || c == '\n') {
            // Left for file_text_readln.
            LoadSaveFOpen_Seek(handle, -1, 1);
            break;
        }
        text += (char)c;
    }
    SetText(result, text);
}

// The value starts at 0, so a script gets 0 when ReadReal stores nothing.
BUILTIN(F_FileTextReadReal)
{
    LoadSaveFile* handle = TextHandle(args, TEXT_FILE_READING);
    if (handle == nullptr) return;
    double value = 0;
    LoadSaveFOpen_ReadReal(handle, &value);
    RValue_SetReal(result, value);
}

// Reads through the newline and returns it as part of the text. Called right after
// file_text_read_string, it gives just the line end; at the end of the file it gives "".
BUILTIN(F_FileTextReadln)
{
    LoadSaveFile* handle = TextHandle(args, TEXT_FILE_READING);
    if (handle == nullptr) return;
    std::string text;
    for (int c; (c = LoadSaveFOpen_GetChar(handle)) != -1;) {
        text += (char)c;
        if (c == '\n') break;
    }
    SetText(result, text);
}

BUILTIN(F_FileTextWriteString)
{
    LoadSaveFile* handle = TextHandle(args, TEXT_FILE_WRITING);
    if (handle != nullptr) LoadSaveFOpen_WriteString(handle, TNGetString(args, 1));
}

BUILTIN(F_FileTextWriteReal)
{
    LoadSaveFile* handle = TextHandle(args, TEXT_FILE_WRITING);
    if (handle == nullptr) return;
    char text[64];
    // %g keeps six significant digits, so 3.14159265 is written as "3.14159 " and 1234567 as
    // "1.23457e+06 ". The space at the end separates numbers written one after another.
    snprintf(text, sizeof text, "%g ", TNGetReal(args, 1));
    LoadSaveFOpen_WriteString(handle, text);
}

// Writes a single newline character through the same call as the strings, so no carriage return is
// added here.
BUILTIN(F_FileTextWriteln)
{
    LoadSaveFile* handle = TextHandle(args, TEXT_FILE_WRITING);
    if (handle != nullptr) LoadSaveFOpen_WriteString(handle, "\n");
}

// ---- The older file_* built-ins: text slot 0, a C file ----

static FileSlot* const Legacy = &TextFileSlots.slots[0];

static void CloseLegacy()
{
    if (Legacy->file != nullptr) {
        // The error flag must be read before fclose, because the stream can't be used afterwards.
        bool failed = ferror(Legacy->file) != 0;
        // fclose stands first in the condition so that it runs in every case. Its own result
        // matters as well: buffered text may reach the disk only now, and fail there.
        if (fclose(Legacy->file) != 0 || failed)
            dbg_csol->Output("Unable to write file %s\n", Legacy->name != nullptr ? Legacy->name : "");
    }
    // This part runs without an open file too, so the slot ends up closed and nameless whatever
    // state it was in.
    Legacy->file = nullptr;
    MEMORY_FREE(Legacy->name);
    Legacy->name = nullptr;
    TextFileSlots.state[0] = TEXT_FILE_CLOSED;
}

// Expects CloseLegacy to have run: the file and name fields are overwritten without being freed,
// and on failure the state simply remains closed.
static void OpenLegacy(const char* path, const char* mode, int state)
{
    Legacy->file = path[0] != '\0' ? fopen(path, mode) : nullptr;
    if (Legacy->file == nullptr) return;
    Legacy->name = VM_StrDup(path);
    TextFileSlots.state[0] = state;
}

// The C file when slot 0 is in the state, else null after the error.
static FILE* LegacyFile(int state, const char* error)
{
    // Both tests count, since the state tells the direction and the pointer tells that a stream is
    // really there.
    if (TextFileSlots.state[0] != state || Legacy->file == nullptr) {
        Error_Report(error, 0);
        return nullptr;
    }
    return Legacy->file;
}

// The previous file is closed even if the new one isn't found. A missing file gives no error at
// this point; the first read or file_eof reports it.
BUILTIN(F_FileOpenRead)
{
    CloseLegacy();
    char path[LOADSAVE_PATH_SIZE];
    FindPath(path, TNGetString(args, 0), false);
    OpenLegacy(path, "rt", TEXT_FILE_READING);
}

static void OpenLegacyForWriting(const char* name, const char* mode, const char* error)
{
    // Checked before CloseLegacy, so a null name leaves the current file open. Any later failure
    // comes after that file has been closed.
    if (name == nullptr) {
        Error_Report(error, 0);
        return;
    }
    CloseLegacy();
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_SaveWritePath(path, name);
    OpenLegacy(path, mode, TEXT_FILE_WRITING);
    if (Legacy->file == nullptr) Error_Report(error, 0);
}

// "w+" empties an existing file, while the "a+" of file_open_append keeps its content and writes
// at the end.
BUILTIN(F_FileOpenWrite)
{
    OpenLegacyForWriting(TNGetString(args, 0), "w+", "Error opening file for writing.");
}

BUILTIN(F_FileOpenAppend)
{
    OpenLegacyForWriting(TNGetString(args, 0), "a+", "Error opening file for appending.");
}

// Closing with nothing open is allowed and silent.
BUILTIN(F_FileClose)
{
    if (TextFileSlots.state[0] != TEXT_FILE_CLOSED) CloseLegacy();
}

BUILTIN(F_FileEof)
{
    FILE* file = LegacyFile(TEXT_FILE_READING, NOT_READING);
    // feof turns true only after a read has run into the end. After the last line of a file that
    // ends in a newline it still gives 0, and one more read is needed to change that.
    if (file != nullptr) RValue_SetReal(result, feof(file) ? 1 : 0);
}

// Unlike file_text_read_string, this consumes the character that ends the text.
BUILTIN(F_FileReadString)
{
    FILE* file = LegacyFile(TEXT_FILE_READING, LEGACY_NOT_READING);
    if (file == nullptr) return;
    std::string text;
    // The length is tested before fgetc, so no character is lost at the limit: a line of 1500
    // characters comes back as 1024 and then 476.
    for (int c; text.size() < 1024 && (c = fgetc(file)) != EOF && c != '\n' && c != '\r';) text += (char)c;
    SetText(result, text);
}

BUILTIN(F_FileReadReal)
{
    FILE* file = LegacyFile(TEXT_FILE_READING, LEGACY_NOT_READING);
    double value = 0;
    // fscanf skips leading white space. When no number follows, the result is left as it came in.
    if (file != nullptr && fscanf(file, "%lf", &value) == 1) RValue_SetReal(result, value);
}

// Keeps the newline in the text and has the same limit of 1024 characters, so a longer line takes
// several calls.
BUILTIN(F_FileReadln)
{
    FILE* file = LegacyFile(TEXT_FILE_READING, LEGACY_NOT_READING);
    if (file == nullptr) return;
    std::string text;
    for (int c; text.size() < 1024 && (c = fgetc(file)) != EOF;) {
        text += (char)c;
        if (c == '\n') break;
    }
    SetText(result, text);
}

BUILTIN(F_FileWriteString)
{
    FILE* file = LegacyFile(TEXT_FILE_WRITING, NOT_WRITING);
    // The argument is read only once a file is known to be open, and a null text writes nothing.
    const char* text = file != nullptr ? TNGetString(args, 0) : nullptr;
    if (text != nullptr) fputs(text, file);
}

BUILTIN(F_FileWriteReal)
{
    FILE* file = LegacyFile(TEXT_FILE_WRITING, NOT_WRITING);
    // Four decimals, padded on the left to ten characters: 3.5 becomes four spaces and "3.5000".
    // Longer numbers aren't cut, so 1234567.5 takes twelve characters.
    if (file != nullptr) fprintf(file, "%10.4f", TNGetReal(args, 0));
}

BUILTIN(F_FileWriteln)
{
    FILE* file = LegacyFile(TEXT_FILE_WRITING, NOT_WRITING);
    // Ends the line, since neither file_write_string nor file_write_real adds a newline.
    if (file != nullptr) fputc('\n', file);
}

// ---- Registration ----

void File_ResetSlots()
{
    // Drops every open handle without writing it back, so a script's unsaved changes don't survive
    // a reset.
    for (int i = 0; i < FILE_SLOT_COUNT; i++) {
        Discard(BinaryFileSlots.slots[i].handle);
        MEMORY_FREE(BinaryFileSlots.slots[i].name);
        // Text slot 0 is left out because it holds a C stream, not a handle of this kind. It is
        // closed by the fclose after the loop, which does flush what was written.
        if (i > 0) Discard(TextFileSlots.slots[i].handle);
        MEMORY_FREE(TextFileSlots.slots[i].name);
    }
    if (Legacy->file != nullptr) fclose(Legacy->file);
    // Must follow the frees and closes above, as it wipes the pointers they need. All zeros then
    // stand for closed slots with no name and no handle.
    memset(&BinaryFileSlots, 0, sizeof BinaryFileSlots);
    memset(&TextFileSlots, 0, sizeof TextFileSlots);
    Ini_Reset();
    FileFind_Clear(&FileFind);
    FileFind.found = 0;
}

// The family in its order.
static const BuiltinTableEntry FILE_FUNCTIONS[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},
    {"file_open_read", F_FileOpenRead, 1},
    {"file_open_write", F_FileOpenWrite, 1},
    {"file_open_append", F_FileOpenAppend, 1},
    {"file_close", F_FileClose, 0},
    {"file_read_string", F_FileReadString, 0},
    {"file_read_real", F_FileReadReal, 0},
    {"file_readln", F_FileReadln, 0},
    {"file_eof", F_FileEof, 0},
    {"file_write_string", F_FileWriteString, 1},
    {"file_write_real", F_FileWriteReal, 1},
    {"file_writeln", F_FileWriteln, 0},
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"directory_destroy", F_DirectoryDestroy, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"execute_program", F_ExecuteProgram, 3},
    {"execute_shell", F_ExecuteShell, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_open", F_IniOpen, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},
    {"http_post_string", F_HttpPostString, 2},
    {"http_get", F_HttpGet, 1},
    {"http_get_file", F_HttpGetFile, 2},
    {"http_request", F_HttpRequest, 4},
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
    {"zip_unzip", F_ZipUnzip, 2},
};

void InitFileFunctions()
{
    // Calling this again also throws away the files that are open at that moment.
    File_ResetSlots();
    Code_Function_AddTable(FILE_FUNCTIONS, (int)(sizeof FILE_FUNCTIONS / sizeof FILE_FUNCTIONS[0]), 0);
    // Registered apart from the table because its last argument is 1, while the table call passes
    // 0 for all its rows.
    Code_Function_Add("load_csv", F_LoadCSV, 1, 1);
}
