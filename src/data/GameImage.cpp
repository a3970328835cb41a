// Game image tables.
#include "data/GameImage.h"

#include <cstring>

#include "data/ChunkReader.h"
#include "gpu/TPageEntry.h"

// Holds the globals that describe the loaded image and finds texts in it, either by image offset
// or by string-table index. The lookups return pointers into the image, or null when the text does
// not fit, so results last only as long as the image does. GameData_Reset clears the tables
// together with the damage state.
const uint8_t* GameData_Base;
uint32_t GameData_Size;
int GameData_BytecodeVersion;
bool GameData_HasCodeChunk;
int GameData_CodeCount;
const uint32_t* GameData_CodeOffsets;
int GameStrings_Count;
const uint32_t* GameStrings_Offsets;
int GameData_TPageCount;
const uint32_t* GameData_TPageOffsets;
const uint8_t* DebugInfo_Base;
uint32_t DebugInfo_Size;
int DebugInfo_Count;
const uint32_t* DebugInfo_LineOffsets;
const uint32_t* DebugInfo_SourceOffsets;
int DebugInfo_InstanceCount;
const uint32_t* DebugInfo_InstanceNames;
int VARI_GlobalCount;
int VARI_InstanceCount = 1;
int VARI_LocalCount;

const char* GameData_Text(uint32_t offset)
{
    if (offset == 0 || GameData_Base == nullptr || offset >= GameData_Size) return nullptr;
    const void* end = memchr(GameData_Base + offset, 0, GameData_Size - offset);
    return end ? (const char*)GameData_Base + offset : nullptr;
}

const char* GameStrings_Get(int index, int* length)
{
    if (index < 0 || index >= GameStrings_Count || GameStrings_Offsets == nullptr) return nullptr;
    uint32_t offset = GameStrings_Offsets[index];
    if (offset == 0 || GameData_Base == nullptr || offset > GameData_Size || GameData_Size - offset < 5) return nullptr;
    uint32_t bytes;
    memcpy(&bytes, GameData_Base + offset, 4);
    // With a size of 20 and an offset of 8, bytes may be at most 7, which puts the closing zero at
    // 19, the image's last byte. On failure length is left untouched.
    if (bytes > GameData_Size - offset - 5 || GameData_Base[offset + 4 + bytes] != 0) return nullptr;
    if (length) *length = (int)bytes;
    return (const char*)GameData_Base + offset + 4;
}

void GameData_Reset()
{
    GameData_Base = nullptr;
    GameData_Size = 0;
    GameData_BytecodeVersion = 0;
    GameData_HasCodeChunk = false;
    GameData_CodeCount = 0;
    GameData_CodeOffsets = nullptr;
    GameStrings_Count = 0;
    GameStrings_Offsets = nullptr;
    GameData_TPageCount = 0;
    GameData_TPageOffsets = nullptr;
    TPageEntry_ResetHandedOut();
    DebugInfo_Base = nullptr;
    DebugInfo_Size = 0;
    DebugInfo_Count = 0;
    DebugInfo_LineOffsets = nullptr;
    DebugInfo_SourceOffsets = nullptr;
    DebugInfo_InstanceCount = 0;
    DebugInfo_InstanceNames = nullptr;
    VARI_GlobalCount = 0;
    VARI_InstanceCount = 1;
    VARI_LocalCount = 0;
    Form_Damaged = false;
    // Null is the clearing call; without it the old reason would stay and block the next one
    // passed to Form_SetFailureText.
    Form_SetFailureText(nullptr);
}
