// The general header record (GEN8, or the older GEN7 and GENL): read by the
// pre-scan for what the window, graphics, debugger and built-in registration
// need, and again by the chunk loop (load/GameHeader_Load.h) for the room
// order, the id counters and the game speed. Texts point into the loaded image. Game thread only.
#pragma once

#include <cstdint>

struct FormChunk;

struct GameHeaderValues {
    const uint8_t* data;      // the chunk data, read in place; null before a header
    uint32_t size;
    int flagsByte;            // offset 0
    int bytecodeVersion;      // offset 1
    const char* gameName;
    const char* configName;
    const char* projectName;
    const char* displayName;  // "Made with Loomcraft: Brimel" unless the header names one
    uint32_t lastInstanceId;
    uint32_t lastTileId;
    uint32_t gameId;
    int32_t windowWidth;      // 800 unless the header gives one
    int32_t windowHeight;     // 480
    uint32_t infoFlags;       // 2; bit 0 cleared under in-a-window
    int debuggerPort;         // 6502 unless the header gives one
    bool newerFixups;         // byte-code version above 14
    bool layerModel;          // version word above 1 (byte-code version 8 and later)
    uint32_t roomCount;       // the room order, read in place (u32 room indices)
    const uint8_t* roomOrder;
    bool hasGameSpeed;
    float gameSpeed;
};

extern GameHeaderValues GameHeader;

// 800 after the pre-scan found the header, 700 once the chunk loop met GEN7
// or GENL; 0 before.
extern int Form_FormatWord;
// Set by "-inawindow": full screen and bit 0 of the info flags are cleared.
extern bool Runner_InAWindow;

// Info-flag bits the runner reads.
const uint32_t INFO_FULLSCREEN = 1u << 0;
const uint32_t INFO_INTERPOLATE = 1u << 3;
const uint32_t INFO_KEEP_ASPECT = 1u << 4;
const uint32_t INFO_NO_EXTERNAL_CALLS = 1u << 12;
const uint32_t INFO_SCRIPT_OBJECTS = 1u << 15;

// The pre-scan's reading of the header; false when the chunk is damaged.
bool GameHeader_Read(const FormChunk* chunk);
// The chunk loop's reading, in its order: the byte-code version and the id
// counters; the window size and info flags (byte-code version 8 and later);
// the room order and the game speed. Each false when the chunk is damaged.
bool GameHeader_ReadIds(const FormChunk* chunk);
bool GameHeader_ReadWindow(const FormChunk* chunk);
bool GameHeader_ReadRoomOrder(const FormChunk* chunk);
// Back to the defaults (before a load, tests).
void GameHeader_Reset();
// The layer model of the game, handed to the drawing of 2D depth too.
void GameHeader_SetLayerModel(bool layerModel);

// The layer-model flag; the flags byte, the game id, the display and project
// names (the display name's default when the header gives none; the project
// name empty before a header).
bool GameData_LayerModel();
int GameHeader_FlagsByte();
uint32_t GameHeader_GameId();
const char* GameHeader_DisplayName();
const char* GameHeader_ProjectName();
