// General header reading (the record). Fields beyond what the byte-code version promises
// are not read; every field read lies inside the chunk.
#include "data/GameHeader.h"

#include <cstring>

#include "data/ChunkReader.h"
#include "data/GameImage.h"
#include "gpu/Graphics_3D.h"

// Fills the one GameHeader record from the header chunk, starting from defaults that stay wherever
// the chunk gives no value. GameHeader_Read takes the names, ids, window values and layer model in
// one go; the other readers take the ids, the window and the room order separately. The byte-code
// version decides which fields exist and where the room order starts, so GameHeader_Read or
// GameHeader_ReadIds has to run before GameHeader_ReadRoomOrder. Only GameHeader_Read works out
// the layer model that the game speed depends on.
static GameHeaderValues DefaultHeader()
{
    GameHeaderValues header = {};
    header.displayName = "Made with Loomcraft: Brimel";
    header.windowWidth = 800;
    header.windowHeight = 480;
    header.infoFlags = 2;
    header.debuggerPort = 6502;
    return header;
}

GameHeaderValues GameHeader = DefaultHeader();
int Form_FormatWord;
bool Runner_InAWindow;

void GameHeader_Reset()
{
    GameHeader = DefaultHeader();
    // The new record already holds false; the call is needed to clear the copy kept by GR_3D().
    GameHeader_SetLayerModel(false);
    Form_FormatWord = 0;
}

void GameHeader_SetLayerModel(bool layerModel)
{
    GameHeader.layerModel = layerModel;
    GR_3D().layerModel = layerModel;
}

// Offset of the room order's count by byte-code version.
static uint32_t RoomOrderOffset(int version)
{
    // The steps follow fields placed ahead of the list: the display name at 100 moves it to 104 in
    // version 10, and the debugger port at 124 moves it from there to 128 in version 14.
    if (version <= 7) return 44;
    if (version <= 9) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

static bool ReadText(const ChunkReader& reader, uint32_t at, const char** out, const char* what)
{
    uint32_t offset;
    // The word in the chunk is itself an image offset, so two checks are needed: the word against
    // the chunk, then the text against the image. A zero word succeeds with a null text.
    return reader.U32(at, &offset, what) && reader.Text(offset, out, what);
}

// The window size and info flags (byte-code version 8 and later).
static bool ReadWindow(const ChunkReader& reader)
{
    int32_t width, height;
    uint32_t flags;
    if (!reader.I32(60, &width, "window width") || !reader.I32(64, &height, "window height") ||
        !reader.U32(68, &flags, "info flags")) {
        return false;
    }
    // Done here because both window readings pass through this function; a second reading would
    // otherwise bring the bit back. Flags of 9 become 8. The record is written only after all
    // three reads succeed.
    if (Runner_InAWindow) flags &= ~INFO_FULLSCREEN;
    GameHeader.windowWidth = width;
    GameHeader.windowHeight = height;
    GameHeader.infoFlags = flags;
    return true;
}

// The room order and, with the layer model from version 14 on, the game speed
// after it.
static bool ReadRoomOrder(const ChunkReader& reader)
{
    uint32_t at = RoomOrderOffset(GameHeader.bytecodeVersion);
    uint32_t count;
    if (!reader.U32(at, &count, "room order count")) return false;
    // The 64-bit product keeps a huge count from wrapping, and the successful read above
    // guarantees that size - at - 4 does not go below zero.
    if ((uint64_t)count * 4 > reader.chunk->size - at - 4) {
        return Form_Fail(reader.chunk, "room order count %u runs past the chunk's %u bytes", count, reader.chunk->size);
    }
    GameHeader.roomCount = count;
    // Kept as a byte pointer into the image, since its alignment is not checked here.
    GameHeader.roomOrder = reader.chunk->data + at + 4;
    // Cleared first, so a header without a speed, or a failed read of it, does not leave the flag
    // from an earlier reading.
    GameHeader.hasGameSpeed = false;
    if (GameHeader.bytecodeVersion >= 14 && GameHeader.layerModel) {
        // The speed lies 40 bytes after the last room entry. For version 14 with 3 rooms, the
        // count is at 128, the entries fill 132 to 143, and the speed is at 184.
        uint32_t speedAt = at + 44 + 4 * count;
        uint32_t bits;
        if (!reader.U32(speedAt, &bits, "game speed")) return false;
        // Copies the bit pattern into the float; an assignment would convert the integer's value
        // instead.
        memcpy(&GameHeader.gameSpeed, &bits, 4);
        GameHeader.hasGameSpeed = true;
    }
    return true;
}

bool GameHeader_Read(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t first, word44;
    if (!reader.U32(0, &first, "header flags and byte-code version")) return false;
    GameHeader.data = chunk->data;
    GameHeader.size = chunk->size;
    // The low byte holds the flags and the next one the version: a first word of 0x0E01 gives
    // flags 1 and version 14. Fields are stored as they are read, so a failure further down leaves
    // the record partly filled.
    GameHeader.flagsByte = (int)(first & 0xFF);
    GameHeader.bytecodeVersion = (int)((first >> 8) & 0xFF);
    GameData_BytecodeVersion = GameHeader.bytecodeVersion;
    int version = GameHeader.bytecodeVersion;
    if (!ReadText(reader, 4, &GameHeader.gameName, "game name") ||
        !ReadText(reader, 8, &GameHeader.configName, "configuration name") ||
        !reader.U32(12, &GameHeader.lastInstanceId, "last instance id") ||
        !reader.U32(16, &GameHeader.lastTileId, "last tile id") || !reader.U32(20, &GameHeader.gameId, "game id") ||
        !ReadText(reader, 40, &GameHeader.projectName, "project name") ||
        !reader.U32(44, &word44, "version word")) {
        return false;
    }
    if (version >= 10) {
        const char* display;
        if (!ReadText(reader, 100, &display, "display name")) return false;
        // A zero offset gives null here, and the name already in the record stays.
        if (display) GameHeader.displayName = display;
    }
    if (version >= 14) {
        int32_t port;
        if (!reader.I32(124, &port, "debugger port")) return false;
        GameHeader.debuggerPort = port;
    }
    if (version >= 8 && !ReadWindow(reader)) return false;
    GameHeader.newerFixups = version > 14;
    // Before version 8 the word at 44 is the room count, not a version.
    GameHeader_SetLayerModel(version >= 8 && (int32_t)word44 > 1);
    // Set last, so a header that fails part-way leaves the word unchanged.
    Form_FormatWord = 800;
    return true;
}

// Reads a subset of GameHeader_Read and leaves the texts, the flags byte and the layer model as
// they were, so GameHeader_ReadRoomOrder can still rely on the layer model found earlier.
bool GameHeader_ReadIds(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t first;
    if (!reader.U32(0, &first, "header flags and byte-code version")) return false;
    GameHeader.data = chunk->data;
    GameHeader.size = chunk->size;
    GameHeader.bytecodeVersion = (int)((first >> 8) & 0xFF);
    GameData_BytecodeVersion = GameHeader.bytecodeVersion;
    return reader.U32(20, &GameHeader.gameId, "game id") &&
           reader.U32(12, &GameHeader.lastInstanceId, "last instance id") &&
           reader.U32(16, &GameHeader.lastTileId, "last tile id");
}

// Does not test the version itself: the caller must hold this back before version 8, as
// GameHeader_Read does.
bool GameHeader_ReadWindow(const FormChunk* chunk) { return ReadWindow(ChunkReader{chunk}); }

bool GameHeader_ReadRoomOrder(const FormChunk* chunk) { return ReadRoomOrder(ChunkReader{chunk}); }

bool GameData_LayerModel() { return GameHeader.layerModel; }
int GameHeader_FlagsByte() { return GameHeader.flagsByte; }
uint32_t GameHeader_GameId() { return GameHeader.gameId; }
const char* GameHeader_DisplayName() { return GameHeader.displayName ? GameHeader.displayName : ""; }
const char* GameHeader_ProjectName() { return GameHeader.projectName ? GameHeader.projectName : ""; }
