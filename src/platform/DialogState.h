// The dialog service's mutable state, one record: the views, the blocking
// forms' answers, the request queue and each back end's part. Included only
// by the dialog modules (platform/Dialog*.cpp); Dialog_Reset puts it back
// to program start, keeping an installed back end.
#pragma once

#include <termios.h>

#include <string>

#include "platform/Dialog.h"

struct DIALOG_REQ_CONTEXT;

struct DialogState {
    DialogView views[DIALOG_KIND_COUNT];
    // The asynchronous dialog waiting for its button (-1 none) and its kind.
    int pendingId = -1;
    DialogKind pendingKind = DIALOG_MESSAGE;
    // A back end installed over the choice at run time (tests).
    const DialogBackend* installed = nullptr;
    // The blocking forms: the input query finished, the question's answer
    // (-1 open), the message box's button (-1 open).
    bool inputFinished = false;
    int questionResult = -1;
    int messageButton = -1;
    // The request queue's head, the newest (platform/DialogRequest.h).
    DIALOG_REQ_CONTEXT* queue = nullptr;
    // The window's: the login's field that takes typed text.
    int focus = 0;
    // The console's: the step in which the asynchronous view on screen was
    // put up (headless); the bytes read after the last whole line, the end
    // of the input seen, the login's stage (0 user name, 1 password) and
    // the terminal's settings while its echo is off (terminal).
    int shownStep = -1;
    std::string input;
    bool inputEnded = false;
    int loginStage = 0;
    bool echoOff = false;
    termios savedTerminal = {};
};

extern DialogState g_Dialog;
