// Stand-in until the frame loop lands: the pending room change and the hooks
// an error stop calls.
#pragma once

#include <cstdint>

// -1 none, -100 end the game, -200 restart, -300 load, -400 stop after an
// error, 0 and above the next room.
extern int32_t New_Room;

void Runner_AbortHook();
void IO_Clear();

// Set by "-steam" or by the game header; the built-in constants then leave out
// dll_cdecl and dll_stdcall.
extern uint8_t NoExternalCallsFlag;
