// File handles: see the header.
#include "io/LoadSaveFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "io/IBuffer.h"

// IBuffer::Seek bases.
static const int FROM_START = 0;
static const int FROM_POSITION = 1;
static const int BACK_FROM_END = 2;

// A null mode has no letters, so LoadSaveFOpen_Open then neither reads nor writes and returns
// null.
static bool HasLetter(const char* mode, char letter) { return mode != nullptr && strchr(mode, letter) != nullptr; }

// Something is at the name's path in the save area or the bundle (a file that
// may not be readable, or a folder).
static bool NameExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    struct stat info;
    LoadSave_SavePath(path, name);
    if (path[0] != '\0' && stat(path, &info) == 0) return true;
    LoadSave_BundlePath(path, name);
    return path[0] != '\0' && stat(path, &info) == 0;
}

// The handle is plain allocated memory and the buffer a C++ object, so LoadSaveFOpen_Close frees
// the one and deletes the other.
static LoadSaveFile* NewHandle(int size)
{
    LoadSaveFile* file = (LoadSaveFile*)MEMORY_ALLOC(sizeof(LoadSaveFile));
    file->buffer = new IBuffer(size, eBuffer_Grow, 1);
    return file;
}

LoadSaveFile* LoadSaveFOpen_FromBytes(const void* data, int length)
{
    LoadSaveFile* file = NewHandle(length > 0 ? length : 0);
    // Copies straight into the buffer's block, which leaves the position where it was. With length
    // 0 data is not touched and may be null.
    if (length > 0) memcpy(file->buffer->data, data, (size_t)length);
    return file;
}

LoadSaveFile* LoadSaveFOpen_Open(const char* name, const char* mode)
{
    if (name == nullptr || name[0] == '\0') return nullptr;
    // 'a' has to read too: closing replaces the whole file, so the old bytes must be in the buffer
    // before more are added. With 'w' alone nothing is read and the old content is lost at close.
    bool reading = HasLetter(mode, 'r') || HasLetter(mode, 'a');
    bool writable = HasLetter(mode, 'w') || HasLetter(mode, 'a') || HasLetter(mode, '+');
    bool text = HasLetter(mode, 't');
    LoadSaveFile* file = nullptr;
    if (reading) {
        int length = 0;
        void* bytes = LoadSave_ReadBundleFile(name, &length);
        if (bytes == nullptr) bytes = LoadSave_ReadSaveFile(name, &length);
        if (bytes != nullptr) {
            file = LoadSaveFOpen_FromBytes(bytes, length);
            MEMORY_FREE(bytes);
            const uint8_t* data = file->buffer->data;
            // Only the position moves past the 3 mark bytes; they stay in the buffer, and offsets
            // from the start still count them.
            if (text && length > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
                file->buffer->Seek(FROM_START, 3);
        } else if (NameExists(name)) {
            return nullptr;
        }
    }
    if (writable) {
        // Reached without a handle when nothing was read: for 'w' alone, or when 'a' or '+' names
        // a file that does not exist, which starts a new one.
        if (file == nullptr) file = NewHandle(0);
        else if (HasLetter(mode, 'a')) file->buffer->Seek(FROM_START, file->buffer->size);
        file->name = VM_StrDup(name);
        file->writable = 1;
    }
    if (file != nullptr) file->text = text ? 1 : 0;
    return file;
}

// The handle is freed even when the write fails, so it must not be used or closed again. A handle
// that is not writable gives 1, a null one 0.
int LoadSaveFOpen_Close(LoadSaveFile* file)
{
    if (file == nullptr) return 0;
    int written = 1;
    if (file->writable && file->name != nullptr) {
        written = LoadSave_WriteFile(file->name, file->buffer->data, file->buffer->usedSize);
        if (!written) dbg_csol->Output("Unable to write file %s\n", file->name);
    }
    MEMORY_FREE(file->name);
    delete file->buffer;
    MEMORY_FREE(file);
    return written;
}

int LoadSaveFOpen_Tell(LoadSaveFile* file) { return file->buffer->position; }

int LoadSaveFOpen_Seek(LoadSaveFile* file, int offset, int whence)
{
    if (whence >= FROM_START && whence <= BACK_FROM_END) file->buffer->Seek(whence, offset);
    return file->buffer->position;
}

int LoadSaveFOpen_Read(void* destination, int elementSize, int count, LoadSaveFile* file)
{
    return IBuffer::ReadBytes(file->buffer, destination, elementSize, count);
}

int LoadSaveFOpen_Write(const void* data, int elementSize, int count, LoadSaveFile* file)
{
    return IBuffer::WriteBytes(file->buffer, data, elementSize, count);
}

// The position can lie beyond the size, because LoadSaveFOpen_GetChar moves on at the end as well;
// a test for equality would miss that.
int LoadSaveFOpen_Eof(LoadSaveFile* file) { return file->buffer->position >= file->buffer->size ? 1 : 0; }

int LoadSaveFOpen_Eoln(LoadSaveFile* file)
{
    // Tested first because there is no byte to look at once the position has reached the size.
    if (LoadSaveFOpen_Eof(file)) return 1;
    uint8_t byte = file->buffer->data[file->buffer->position];
    return byte == '\r' || byte == '\n' ? 1 : 0;
}

int LoadSaveFOpen_GetChar(LoadSaveFile* file)
{
    if (LoadSaveFOpen_Eof(file)) {
        file->buffer->Seek(FROM_POSITION, 1);
        return -1;
    }
    // A byte of 0xFF also comes back as -1, so the result alone does not prove the end;
    // LoadSaveFOpen_Eof asked before the read does.
    return (int)(signed char)file->buffer->data[file->buffer->position++];
}

int LoadSaveFOpen_ReadReal(LoadSaveFile* file, double* out)
{
    IBuffer* buffer = file->buffer;
    while (buffer->position < buffer->size && isspace(buffer->data[buffer->position])) buffer->position++;
    *out = 0.0;
    // The blanks stay skipped although 0 is returned; the count never includes them.
    if (buffer->position >= buffer->size) return 0;
    // strtod needs a terminated text; no number runs longer than this.
    int length = buffer->size - buffer->position;
    // The cap also keeps a series of reads from copying the whole rest of a large file each time.
    if (length > 1024) length = 1024;
    std::string text((const char*)buffer->data + buffer->position, (size_t)length);
    char* end = nullptr;
    double value = strtod(text.c_str(), &end);
    // With "12.5,7" strtod stops at the comma: 4 characters are consumed and *out is 12.5. A
    // second call stands on the comma, consumes nothing and gives 0, so the caller must step over
    // separators itself.
    int consumed = (int)(end - text.c_str());
    if (consumed > 0) *out = value;
    buffer->position += consumed;
    return consumed;
}

int LoadSaveFOpen_WriteString(LoadSaveFile* file, const char* text)
{
    if (text == nullptr || text[0] == '\0') return 0;
    std::string converted;
    for (const char* c = text; *c != '\0'; c++) {
        // "a\nb\r\n" becomes "a\r\nb\r\n", 5 characters to 6 bytes. The test for the first
        // character keeps c[-1] inside the text, so a leading LF gets a CR even when the previous
        // write ended in one.
        if (*c == '\n' && (c == text || c[-1] != '\r')) converted += '\r';
        converted += *c;
    }
    return IBuffer::WriteBytes(file->buffer, converted.data(), 1, (int)converted.size());
}
