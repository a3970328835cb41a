// The loaded game image and the tables the passes keep from it (code
// entries, strings, texture-page entries, debug information, variable
// counts). The image is owned by the loader for the whole run; handlers keep
// pointers into it and read records in place. Offsets are from the image's
// first byte (the file base) unless noted, 0 meaning none. Game thread only.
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

// Clears every table above and the damage flag (tests install their own
// image).
void GameData_Reset();
