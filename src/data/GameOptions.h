// The game options (OPTN chunk) in one process-wide record. Option_Init
// resets it at the start of every chunk loop; Option_Load reads either
// layout. Flags use the bit numbers of the newer layout whatever layout the
// file has. Texts point into the loaded image. Game thread only.
#pragma once

#include <cstdint>

struct FormChunk;

const uint32_t OPTION_FULLSCREEN = 1u << 0;
const uint32_t OPTION_NEW_AUDIO = 1u << 2;
const uint32_t OPTION_SHOW_CURSOR = 1u << 4;
const uint32_t OPTION_DISPLAY_MODE = 1u << 7;
const uint32_t OPTION_ABORT_ON_ERROR = 1u << 21;
const uint32_t OPTION_MISSING_VARIABLE_MARKER = 1u << 22;
const uint32_t OPTION_SPATIAL_INDEX = 1u << 26;

struct GameOptionsRecord {
    uint32_t flags;
    int32_t intA, intB, intC, intD, intE, intF;
    uint32_t windowColour;
    const char* textG;
    int32_t intH;  // 255 until a chunk is read, then 0 or 1
    int versionMajor;
    int versionMinor;
};

extern GameOptionsRecord GameOptions;

// Reads of missing variables give the marker 12345678.9 and fail.
extern bool MissingVariableMarkerOption;


// The constants of the options chunk, in order: names and value texts
// (owned copies).
extern int GameOptions_ConstantCount;
extern const char* const* GameOptions_ConstantNames;
extern const char* const* GameOptions_ConstantValues;

void Option_Init();
// 1, or 0 for a newer-layout chunk whose version is not 2 (defaults kept);
// -1 when the chunk is damaged.
int Option_Load(const FormChunk* chunk);
bool Option_IsSet(uint32_t flag);
// Frees the constant lists (exit, tests).
void Option_Free();
