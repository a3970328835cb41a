// Stand-in until the frame loop lands: the pending room change, the hooks an
// error stop calls, the release-mode switch, the game clock and the debug
// option word.
#pragma once

#include <cstdint>

#include "core/FrameTimer.h"

// -1 none, -100 end the game, -200 restart, -300 load, -400 stop after an
// error, 0 and above the next room.
extern int32_t New_Room;

// Stores flag in the release-mode byte (g_ReleaseModeFlag, DS_Core.h) and
// swaps the checked and unchecked accessors.
void SetReleaseMode(int flag);

void Runner_AbortHook();
// The stop after an error: the pending room change becomes -400 and the
// abort hook runs.
void Run_StopAfterError();

// Set by "-steam" or by the game header; the built-in constants then leave out
// dll_cdecl and dll_stdcall.
extern uint8_t NoExternalCallsFlag;

// The game clock: its rate is the game speed.
extern FrameTimer GameTimer;

// The debug option word (start-up sets it from the command line): 2 shows the
// debug overlay, 0x10 the audio debug drawing.
extern uint32_t DebugOptions;
const uint32_t DEBUG_OPTION_OVERLAY = 2;

// Starts a room at once (flag: the game's first start). The stand-in only
// records the room, until the frame loop lands.
void StartRoom(int room, int flag);
extern int32_t Run_LastStartedRoom;  // -1 before any start
// The platform message pump: nothing to pump on this platform.
void ProcessMessages();
// The pending room change becomes -200 (restart).
void Run_RequestRestart();
