// Header loading over the header record.
#include "load/GameHeader_Load.h"

#include "core/FrameTimer.h"
#include "data/GameHeader.h"
#include "room/Room.h"
#include "vm/JS_BuiltinObjects.h"
#include "vm/TNObjectBase.h"
#include "world/Run.h"

bool GameHeader_PreScan(const FormChunk* chunk)
{
    if (!GameHeader_Read(chunk)) return false;
    if (GameHeader.bytecodeVersion >= 8) {
        ScriptObjectModeFlag = (GameHeader.infoFlags & INFO_SCRIPT_OBJECTS) != 0;
        // The flag is only raised here: a header without the bit leaves the value it had.
        if (GameHeader.infoFlags & INFO_NO_EXTERNAL_CALLS) NoExternalCallsFlag = 1;
    } else {
        ScriptObjectModeFlag = false;
    }
    return true;
}

// Relies on GameHeader_PreScan having set ScriptObjectModeFlag. Each part of the record is read
// before it is handed on, and the first damaged part ends the load with the earlier parts already
// applied.
bool GEN8_Load(const FormChunk* chunk)
{
    if (!GameHeader_ReadIds(chunk)) return false;
    Room_SetLastInstanceId(GameHeader.lastInstanceId);
    Room_SetLastTileId(GameHeader.lastTileId);
    // Below version 8 the window part is skipped and does not count as damage.
    if (GameHeader.bytecodeVersion >= 8 && !GameHeader_ReadWindow(chunk)) return false;
    if (!GameHeader_ReadRoomOrder(chunk)) return false;
    Room_LoadOrder(GameHeader.roomCount, GameHeader.roomOrder);
    if (ScriptObjectModeFlag) JS_InitBuiltinObjects();
    if (GameHeader.hasGameSpeed) FrameTimer_SetFps(&GameTimer, GameHeader.gameSpeed);
    return true;
}
