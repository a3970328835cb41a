// Stand-in pending room change, error-stop hooks, release-mode switch, game
// clock and debug option word.
#include "world/Run.h"

#include "core/DS_Core.h"
#include "core/Function_Data_Structures.h"

int32_t New_Room = -1;

void SetReleaseMode(int flag)
{
    g_ReleaseModeFlag = flag != 0 ? 1 : 0;
    DS_SetReleaseMode(flag);
}

void Runner_AbortHook() {}

void Run_StopAfterError()
{
    New_Room = -400;
    Runner_AbortHook();
}

uint8_t NoExternalCallsFlag;

FrameTimer GameTimer;
uint32_t DebugOptions;

int32_t Run_LastStartedRoom = -1;

void StartRoom(int room, int flag) { Run_LastStartedRoom = room; }

void ProcessMessages() {}

void Run_RequestRestart() { New_Room = -200; }
