// The loaded game data file and the tables the passes keep from it (code
// entries, strings, texture-page entries, debug information, variable
// counts), and the one bounded reader that every chunk handler reads through.
// The image is owned by the loader for the whole run; handlers keep pointers
// into it and read records in place. Offsets are from the image's first byte
// (the file base) unless noted, 0 meaning none; every read is checked against
// the chunk or the image first. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t* GameData_Base;
extern uint32_t GameData_Size;
extern int GameData_BytecodeVersion;      // above 14: the newer layouts
extern bool GameData_HasCodeChunk;
extern int GameData_CodeCount;
extern const uint32_t* GameData_CodeOffsets;  // one entry offset per code index

extern int GameStrings_Count;
extern const uint32_t* GameStrings_Offsets;   // each: u32 length, then the text

// Texture-page entries (TPAG): one offset of a 22-byte entry per page entry.
extern int GameData_TPageCount;
extern const uint32_t* GameData_TPageOffsets;

// Debug information: per code index a line-table offset and a source-text
// offset, both relative to DebugInfo_Base; 0 means none. The instance list
// holds one name offset per instance creation code, in room order.
extern const uint8_t* DebugInfo_Base;
extern uint32_t DebugInfo_Size;
extern int DebugInfo_Count;
extern const uint32_t* DebugInfo_LineOffsets;
extern const uint32_t* DebugInfo_SourceOffsets;
extern int DebugInfo_InstanceCount;
extern const uint32_t* DebugInfo_InstanceNames;

// Counts recorded by the variable chunk.
extern int VARI_GlobalCount;
extern int VARI_InstanceCount;  // 1 before any file is loaded
extern int VARI_LocalCount;     // locals of the largest code object

// Text of string-table entry index and its length, or null when the entry is
// empty or does not lie inside the image.
const char* GameStrings_Get(int index, int* length);

// Zero-terminated text at an image offset, or null when the offset is 0 or
// the text does not end inside the image.
const char* GameData_Text(uint32_t offset);

// What the script layer reads of the timeline table (resources/TimeLine.h):
// slots (empty ones included), whether a slot is filled, its name
// ("<undefined>" when none), and moment i's entry (a CEvent pointer, or a
// script index s as s * 2 + 1) and time; false when either is missing.
int TimeLine_GetCount();
bool TimeLine_Exists(int index);
const char* TimeLine_GetName(int index);
bool TimeLine_GetMoment(int index, int moment, uintptr_t* entry, int* time);
int TimeLine_Find(const char* name);  // first filled slot of that name; -1 when none
// The moment count (0 for a missing timeline), and the moment searches of the
// timeline step: the first moment at or after a position (the count when
// none), the last one at or before it (-1 when none).
int TimeLine_GetMomentCount(int index);
int TimeLine_FindFirstMoment(int index, double position);
int TimeLine_FindLastMoment(int index, double position);

// The layer-model flag of the game header.
bool GameData_LayerModel();

// What the script layer reads of the general header (resources/GameHeader.h):
// its flags byte, the game id, the display and project names (the display
// name's default when the header gives none; the project name empty before a
// header).
int GameHeader_FlagsByte();
uint32_t GameHeader_GameId();
const char* GameHeader_DisplayName();
const char* GameHeader_ProjectName();

// Clears every table above (tests install their own image).
void GameData_Reset();

// Four ASCII letters compared as one little-endian word.
constexpr uint32_t FormTag(const char (&text)[5])
{
    return (uint32_t)(uint8_t)text[0] | (uint32_t)(uint8_t)text[1] << 8 | (uint32_t)(uint8_t)text[2] << 16 |
           (uint32_t)(uint8_t)text[3] << 24;
}

// One chunk as the passes see it: its tag, and its data inside an image.
struct FormChunk {
    uint32_t tag;
    const uint8_t* data;
    uint32_t size;
    const uint8_t* base;  // the image the chunk lies in (offsets count from it)
    uint32_t baseSize;
};

// Set by the first damage found in the game file; the passes stop there.
extern bool Form_Damaged;

// Logs one line naming the chunk and what is wrong ("Damaged game file:
// CHNK chunk: ..."), sets Form_Damaged and returns false.
bool Form_Fail(const FormChunk* chunk, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Why the last load failed, as one line: the first damage's line, or the
// first unknown chunk; empty when nothing failed.
const char* Form_FailureText();
void Form_SetFailureText(const char* text);

// Bounded reads of one chunk. Positions (at) count from the chunk's data;
// offsets count from the image. Each read that fails reports through
// Form_Fail with what names and returns false.
struct ChunkReader {
    const FormChunk* chunk;

    bool U32(uint32_t at, uint32_t* out, const char* what) const;
    bool I32(uint32_t at, int32_t* out, const char* what) const;
    // A u32 count at at followed by that many u32 entries, all in the chunk.
    // The entries must be word aligned in memory (they are kept as a table).
    bool Table(uint32_t at, uint32_t* count, const uint32_t** entries, const char* what) const;
    // bytes at an image offset, all inside the image.
    bool Record(uint64_t offset, uint64_t bytes, const char* what) const;
    // Text at an image offset: null for 0, else it must end inside the image.
    bool Text(uint32_t offset, const char** out, const char* what) const;
};

// The tag as four printable characters ("?" for any other byte).
void Form_TagText(uint32_t tag, char out[5]);

// The u32 or i32 at p (any alignment).
uint32_t Form_ReadU32(const uint8_t* p);
int32_t Form_ReadI32(const uint8_t* p);
