// One frame of the running game, called by the frame pacer once a frame after
// its pacing wait: the frame's clock and rate (world), the audio tick, the
// display reset a display setter asked for, the graphics frame's start on
// the screen, the world's step with the room drawn inside it, the
// asynchronous dialogs drawn over it in a window, the graphics frame's end
// (presented unless a room change is pending or drawing is off),
// the pending room change (the gamepads announced anew after a restart),
// and the debugger's tick. While the debugger
// pauses the game only the clock, the audio tick and the debugger's tick
// run. The frame pacer presents the screen afterwards. Game thread only.
#pragma once

#include "core/Builtin.h"

// One frame; returns the frame rate that paces the next one.
int Run_Frame();
// The start-up states' call each frame: Run_Frame.
int TickRunner();
// One step of the world: its start, the platform services' step, its
// update, the room's drawing when drawing is automatic, the backgrounds'
// scrolling. A room change asked for stops it.
void DoAStep();
// A new game's display (the world's run hook at game start): texture
// interpolation from the options, and no resize of the application surface
// pending.
void Frame_GameStartDisplay();
// A game's end (the world's run hook): every voice stops at once, then the
// GPU and text states reset.
void Frame_GameEndReset();
// action_sleep(milliseconds, redraw): with redraw the room is drawn and the
// frame presented at once and a new frame begun on the screen; then the game
// thread sleeps.
BUILTIN(F_ActionSleep);
