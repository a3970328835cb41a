// Asynchronous dialogs as requests on the request list (io/LoadSaveFOpen.h).
// Each also waits in the dialog queue so that one dialog is on screen at a
// time: new requests go in at the queue's head and the one on screen is the
// oldest, at its tail. A button's answer completes the request; in the next
// asynchronous phase its completion function builds the async_load map,
// takes it out of the queue and puts up the next oldest, and the dialog
// event (other, 63) fires. Maps by kind:
//   input query, question: {"id", "result" (the text), "value" (its number,
//     0 when it is none), "status" (input 1; question 1 yes, 0 no)}
//   message: {"id", "status" 0}
//   login: {"id", "username", "password", "status" (the user name's byte
//     length + 1, or 0 for an empty user name or Cancel)}
// Game thread only.
#pragma once

#include <cstdint>

#include "platform/Dialog.h"
#include "io/LoadSaveFOpen.h"

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // Pushed at the head of the request list, pending, mark 1; the texts are
    // copied (null stays null).
    DIALOG_REQ_CONTEXT(DialogKind kind, const char* text1, const char* text2, const char* text3);
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* nextDialog;  // the dialog queue's link
    // Input query: caption, prompt, default text; question: caption,
    // question; message: caption, text; login: user name, password.
    char* text1;
    char* text2;
    char* text3;
    DialogKind kind;
    // The runner's own alert (a question): its button titles, and where its
    // answer goes in place of the game's dialog event.
    char* yesTitle;
    char* noTitle;
    void (*answered)(bool yes);
};

// The queue's head, the newest request (null when empty).
DIALOG_REQ_CONTEXT* DialogRequest_Queue();

// Each adds a request, puts it up at once when no other dialog waits, and
// returns its id.
int DialogRequest_AddInputQuery(const char* caption, const char* prompt, const char* defaultText);
int DialogRequest_AddQuestion(const char* caption, const char* question);
int DialogRequest_AddMessage(const char* caption, const char* text);
int DialogRequest_AddLogin(const char* userName, const char* password);
// A question with no caption and the given button titles whose answer goes
// to answered; no dialog event fires for it.
int DialogRequest_AddAlert(const char* text, const char* yesTitle, const char* noTitle, void (*answered)(bool yes));
// Puts up the oldest queued request; nothing when the queue is empty.
void DialogRequest_ShowNext();
// Completes the request with that id: status 7, the HTTP status field set
// to status, and text (a memory-manager block the request takes) as its
// data. A text for an id no longer listed is freed.
void DialogRequest_SetResult(int id, int status, char* text);
// The same for the login's "user#password" text: the user name's length
// says where the '#' is, which becomes the name's terminator when the name
// is not empty.
void DialogRequest_SetLoginResult(int id, int userNameLength, char* text);
