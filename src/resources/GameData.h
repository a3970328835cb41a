// Stand-in until the game-file loader lands: the loaded game image and the
// tables the interpreter reads from it (code entries, strings, debug
// information, variable counts). Offsets are absolute in the image unless
// noted; every reader checks them against the image size.
#pragma once

#include <cstdint>

extern const uint8_t* GameData_Base;
extern uint32_t GameData_Size;
extern int GameData_BytecodeVersion;      // above 14: the newer code-entry layout
extern bool GameData_HasCodeChunk;
extern int GameData_CodeCount;
extern const uint32_t* GameData_CodeOffsets;  // one entry offset per code index

extern int GameStrings_Count;
extern const uint32_t* GameStrings_Offsets;   // each: u32 length, then the text

// Debug information: per code index a line-table offset and a source-text
// offset, both relative to DebugInfo_Base; 0 means none.
extern const uint8_t* DebugInfo_Base;
extern uint32_t DebugInfo_Size;
extern int DebugInfo_Count;
extern const uint32_t* DebugInfo_LineOffsets;
extern const uint32_t* DebugInfo_SourceOffsets;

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

const char* TimeLine_GetName(int index);  // "<undefined>" for every index

// Clears every table above (tests install their own image).
void GameData_Reset();
