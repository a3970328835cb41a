// The dialog back ends without a window (platform/Dialog.h). The terminal's
// prints each view and reads its answer from standard input: a blocking
// dialog waits for the line, an asynchronous one reads what has arrived at
// each asynchronous phase, so the game runs on meanwhile; a message needs
// no answer, and the end of the input answers as cancelled. The headless
// one writes each view to the console and answers it as cancelled: a
// blocking dialog at once, an asynchronous one in the next step's
// asynchronous phase (so a game that asks again in its dialog event asks
// once a step). A blocking message box is not written again: its callers
// have logged its text. Passwords are never written, and the terminal reads
// them with its echo off. Game thread only.
#pragma once

#include "platform/Dialog.h"

extern const DialogBackend DialogBackend_Terminal;
extern const DialogBackend DialogBackend_Headless;

// Standard input's echo back on if a password read left it off (exit).
void DialogConsole_Reset();
