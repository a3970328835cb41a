// File handles over byte buffers: a file is read whole into a grow buffer
// (alignment 1) at open, read and written there, and written back whole (its
// used bytes) when a writable handle is closed. Names are resolved in the
// save area or the bundle (core/LoadSave.h), so a write-back reaches the
// save area only. A file that exists but cannot be read never opens: a
// writable handle over it would replace it with what little was written.
// The handle's position is the buffer's, its end the buffer's size.
// Game thread only.
#pragma once

#include <cstdint>

class IBuffer;

struct LoadSaveFile {
    IBuffer* buffer;  // grow, alignment 1: the whole file
    uint8_t text;     // the mode had 't'
    char* name;       // memory-manager copy, writable handles only
    uint8_t writable; // the mode had 'w', 'a' or '+'
};

// Mode letters in any order: 'r' read, 'w' write (start empty), 'a' append
// (start at the end), '+' update, 't' text (a UTF-8 byte-order mark is
// skipped when reading); others are ignored. Null when a reading mode finds
// no file, or the file is there but cannot be read.
LoadSaveFile* LoadSaveFOpen_Open(const char* name, const char* mode);
// Writes a writable handle back, then frees it; 1, or 0 when the write-back
// failed (also reported on the debug console).
int LoadSaveFOpen_Close(LoadSaveFile* file);
int LoadSaveFOpen_Tell(LoadSaveFile* file);
// whence 0 from the start, 1 from the position, 2 back from the end; other
// values leave the position. The position.
int LoadSaveFOpen_Seek(LoadSaveFile* file, int offset, int whence);
int LoadSaveFOpen_Read(void* destination, int elementSize, int count, LoadSaveFile* file);
int LoadSaveFOpen_Write(const void* data, int elementSize, int count, LoadSaveFile* file);
int LoadSaveFOpen_Eof(LoadSaveFile* file);
// 1 at the end or on a CR or LF; the position stays.
int LoadSaveFOpen_Eoln(LoadSaveFile* file);
// The byte at the position as a signed char (bytes 128 to 255 negative), the
// position one on; -1 at the end (the position still moves one on).
int LoadSaveFOpen_GetChar(LoadSaveFile* file);
// Skips blanks, then reads a real by strtod's rules (0 without one); the
// characters consumed.
int LoadSaveFOpen_ReadReal(LoadSaveFile* file, double* out);
// Writes the text with every LF not after a CR as CR LF; the bytes written.
int LoadSaveFOpen_WriteString(LoadSaveFile* file, const char* text);
// A handle over a copy of the bytes (not writable, not text).
LoadSaveFile* LoadSaveFOpen_FromBytes(const void* data, int length);
