// Dialogs the runner shows for the game: a text input query, a yes/no
// question, a message box and a login (user name and password). The blocking
// forms return only once a button answered them, so the game's frame does
// not advance meanwhile; the asynchronous forms return a request id at once
// and their answer reaches the game later as the dialog event (other, 63)
// through the request list (platform/DialogRequest.h).
//
// Four views stand for the platform's dialog views, one per kind: what they
// show (labels and text fields) lives here and a back end puts them up.
// Their buttons are the Dialog_Press* functions; a view's buttons serve the
// blocking and the asynchronous form alike, so a button pressed in a blocking
// dialog also answers the asynchronous dialog pending at that moment.
//
// Back ends, chosen each time a view is put up: the window's (the dialog
// drawn over the game, platform/DialogWindow.h) when the game has a window
// (platform/ShellHooks.h); the
// terminal's when standard input is a terminal; otherwise, and always with
// the -headless switch, the headless one,
// which answers every dialog at once as cancelled (question no, login
// cancel, input query its default text, message OK) and writes its text to
// the console. Tests install their own. The password of a login dialog is
// never written to the console by any of them. Game thread only.
#pragma once

#include <string>

enum DialogKind {
    DIALOG_INPUT_QUERY = 0,
    DIALOG_QUESTION = 1,
    DIALOG_MESSAGE = 2,
    DIALOG_LOGIN = 3,
    DIALOG_KIND_COUNT,
};

// One dialog view, indexed by its kind. Labels: the input query shows its
// prompt as title; the question its caption and question; the message its
// caption and text; the login shows no title. Fields: the input query's
// text, the login's user name and password.
struct DialogView {
    bool visible;
    bool modal;  // put up by a blocking form
    std::string title, prompt;
    std::string field, field2;
    std::string yes, no;  // the question's button titles; empty: Yes and No
};
DialogView& Dialog_View(DialogKind kind);

// The asynchronous dialog waiting for its button, -1 when none.
int Dialog_PendingRequest();

// A back end puts views up and takes them down. wait is one slice of a
// blocking dialog's wait: it must service the user and, whenever no answer
// can come (no input, window closed), press Dialog_PressCancel. poll runs in
// every asynchronous phase while an asynchronous dialog is on screen.
struct DialogBackend {
    void (*show)(DialogKind kind);
    void (*wait)(DialogKind kind);
    void (*poll)(DialogKind kind);
    void (*hide)(DialogKind kind);
};
// Null returns to the choice at run time.
void Dialog_SetBackend(const DialogBackend* backend);
const DialogBackend* Dialog_GetBackend();

// Blocking forms. The message box's caption is the window caption; its
// result is the button's index (0). The question answers 1 yes, 0 no. The
// input query shows its prompt (the caption is not shown) and puts a new
// memory-manager copy of the entered text into *out; it returns 1.
int Dialog_ShowMessage(const char* text);
int Dialog_ShowQuestion(const char* caption, const char* question);
int Dialog_GetString(const char* caption, const char* prompt, const char* defaultText, char** out);

// Asynchronous forms: the new request's id. Absent texts may be null.
int Dialog_GetStringAsync(const char* caption, const char* prompt, const char* defaultText);
int Dialog_ShowQuestionAsync(const char* caption, const char* question);
int Dialog_ShowMessageAsync(const char* caption, const char* text);
int Dialog_GetLoginAsync(const char* userName, const char* password);
// The runner's own alert: a question with the given button titles, queued
// like the asynchronous forms; its answer goes to answered (true for the
// first title), not to the game as a dialog event.
int Dialog_ShowAlertAsync(const char* text, const char* acceptTitle, const char* declineTitle,
                          void (*answered)(bool accepted));

// The views put up for asynchronous requests (DialogRequest_ShowNext).
void InputQuery_ShowAsync(const char* caption, const char* prompt, const char* defaultText, int id);
// A question's button titles may be null (Yes and No).
void ShowQuestion_ShowAsync(const char* caption, const char* question, int id, const char* yesTitle = nullptr,
                            const char* noTitle = nullptr);
void ShowMessage_ShowAsync(const char* caption, const char* text, int id);
void LoginDialog_ShowAsync(const char* userName, const char* password, int id);

// The buttons. OK of the input query and the login take their fields' texts.
void Dialog_PressInputOK();
void Dialog_PressQuestion(bool yes);
void Dialog_PressMessage(int button);
void Dialog_PressLoginOK();
void Dialog_PressLoginCancel();
// The button that gives up on a view: input OK with its field as it is,
// question no, message OK, login cancel.
void Dialog_PressCancel(DialogKind kind);

// Whether any view is up (the window draws them and takes the input).
bool Dialog_AnyVisible();
// The service's state back to program start (the reset-all): views,
// blocking state, the pending id, the request queue (its requests belong to
// the request list) and the back ends' state; the terminal's echo is put
// back on. A back end installed by Dialog_SetBackend is kept.
void Dialog_Reset();
