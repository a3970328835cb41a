// The dialog layer: see the header.
#include "platform/Dialog.h"

#include <unistd.h>

#include <cstring>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GraphicsDevice.h"
#include "platform/DialogConsole.h"
#include "platform/DialogRequest.h"
#include "platform/DialogState.h"
#include "platform/DialogWindow.h"
#include "platform/ShellHooks.h"

// Puts up dialogs, takes their button presses and turns these into answers, with the state in
// g_Dialog. A blocking form clears its answer flag, fills its view and lets the back end wait
// until a press sets the flag. An asynchronous form only adds a request; the request queue calls
// back into the ShowAsync functions when its turn comes, and the press stores the result under
// pendingId. The input, question and message presses serve both forms: they complete a pending
// request first and then set the blocking flag.
DialogState g_Dialog;

DialogView& Dialog_View(DialogKind kind) { return g_Dialog.views[kind]; }
int Dialog_PendingRequest() { return g_Dialog.pendingId; }

void Dialog_SetBackend(const DialogBackend* backend) { g_Dialog.installed = backend; }

// The order decides: an installed back end wins over headless mode, that over a window, and a
// window over a terminal. Nothing is cached, so the choice can differ between show and hide if the
// window comes or goes meanwhile.
const DialogBackend* Dialog_GetBackend()
{
    if (g_Dialog.installed != nullptr) return g_Dialog.installed;
    if (g_Headless) return &DialogBackend_Headless;
    if (ShellHooks.windowExists != nullptr && ShellHooks.windowExists()) return &DialogBackend_Window;
    return isatty(STDIN_FILENO) ? &DialogBackend_Terminal : &DialogBackend_Headless;
}

static const char* Text(const char* text) { return text != nullptr ? text : ""; }

// The view is complete before show runs, because the back ends read it from g_Dialog. Every text
// is overwritten, so the button titles of an earlier alert cannot linger on a plain question.
static void PutUp(DialogKind kind, bool modal, const char* title, const char* prompt, const char* field,
                  const char* field2, const char* yes = nullptr, const char* no = nullptr)
{
    DialogView& view = g_Dialog.views[kind];
    view.modal = modal;
    view.title = Text(title);
    view.prompt = Text(prompt);
    view.field = Text(field);
    view.field2 = Text(field2);
    view.yes = Text(yes);
    view.no = Text(no);
    view.visible = true;
    Dialog_GetBackend()->show(kind);
}

static void Hide(DialogKind kind)
{
    if (!g_Dialog.views[kind].visible) return;
    g_Dialog.views[kind].visible = false;
    Dialog_GetBackend()->hide(kind);
}

// The pending asynchronous dialog is answered by a button: its view goes
// too, whichever view's button it was.
static void AnswerPending(DialogKind kind)
{
    // Without this a further press would answer the same request again, and PollDialog would go on
    // polling it.
    g_Dialog.pendingId = -1;
    Hide(kind);
    // The two kinds differ when a blocking question is answered while, say, an asynchronous login
    // is pending: both views come down. When they match, Hide finds the view already down and does
    // nothing.
    Hide(g_Dialog.pendingKind);
}

static char* CopyOf(const std::string& text) { return VM_StrDup(text.c_str()); }

void Dialog_PressInputOK()
{
    if (g_Dialog.pendingId >= 0) {
        DialogRequest_SetResult(g_Dialog.pendingId, 1, CopyOf(g_Dialog.views[DIALOG_INPUT_QUERY].field));
        AnswerPending(DIALOG_INPUT_QUERY);
    }
    // Set for an asynchronous answer too; Dialog_GetString clears it before it waits, so an old
    // press cannot end a new wait.
    g_Dialog.inputFinished = true;
}

void Dialog_PressQuestion(bool yes)
{
    if (g_Dialog.pendingId >= 0) {
        DialogRequest_SetResult(g_Dialog.pendingId, yes ? 1 : 0, VM_StrDup(yes ? "1" : "0"));
        AnswerPending(DIALOG_QUESTION);
    }
    g_Dialog.questionResult = yes ? 1 : 0;
}

void Dialog_PressMessage(int button)
{
    if (g_Dialog.pendingId >= 0) {
        DialogRequest_SetResult(g_Dialog.pendingId, 0, VM_StrDup("OK"));
        AnswerPending(DIALOG_MESSAGE);
    }
    g_Dialog.messageButton = button;
}

// The user name's length goes along with the joined text, so a '#' inside the name is not taken
// for the separator: "a#b" and "pw" give "a#b#pw" with length 3.
void Dialog_PressLoginOK()
{
    const DialogView& view = g_Dialog.views[DIALOG_LOGIN];
    std::string text = view.field + "#" + view.field2;
    DialogRequest_SetLoginResult(g_Dialog.pendingId, (int)view.field.size(), CopyOf(text));
    AnswerPending(DIALOG_LOGIN);
}

void Dialog_PressLoginCancel()
{
    DialogRequest_SetLoginResult(g_Dialog.pendingId, 0, VM_StrDup(""));
    AnswerPending(DIALOG_LOGIN);
}

// The input query has no cancelled result: giving up completes it with status 1 and the field's
// present text, just as OK does.
void Dialog_PressCancel(DialogKind kind)
{
    switch (kind) {
    case DIALOG_INPUT_QUERY: Dialog_PressInputOK(); break;
    case DIALOG_QUESTION: Dialog_PressQuestion(false); break;
    case DIALOG_MESSAGE: Dialog_PressMessage(0); break;
    default: Dialog_PressLoginCancel(); break;
    }
}

// ---- Blocking forms ----

static void WaitUntil(DialogKind kind, bool (*answered)())
{
    // One back end serves the entire wait, and its wait has to lead to a press that sets the flag,
    // or the loop never ends.
    const DialogBackend* backend = Dialog_GetBackend();
    while (!answered()) backend->wait(kind);
    Hide(kind);
}

int Dialog_ShowMessage(const char* text)
{
    // -1 means not answered yet. It is set before the view goes up, or the last answer would end
    // the wait at once.
    g_Dialog.messageButton = -1;
    PutUp(DIALOG_MESSAGE, true, GR_Window_GetCaption(), text, nullptr, nullptr);
    WaitUntil(DIALOG_MESSAGE, [] { return g_Dialog.messageButton != -1; });
    return g_Dialog.messageButton;
}

int Dialog_ShowQuestion(const char* caption, const char* question)
{
    g_Dialog.questionResult = -1;
    PutUp(DIALOG_QUESTION, true, caption, question, nullptr, nullptr);
    WaitUntil(DIALOG_QUESTION, [] { return g_Dialog.questionResult >= 0; });
    return g_Dialog.questionResult;
}

int Dialog_GetString(const char* caption, const char* prompt, const char* defaultText, char** out)
{
    g_Dialog.inputFinished = false;
    PutUp(DIALOG_INPUT_QUERY, true, prompt, nullptr, defaultText, nullptr);
    WaitUntil(DIALOG_INPUT_QUERY, [] { return g_Dialog.inputFinished; });
    *out = CopyOf(g_Dialog.views[DIALOG_INPUT_QUERY].field);
    return 1;
}

// ---- Asynchronous forms ----

int Dialog_GetStringAsync(const char* caption, const char* prompt, const char* defaultText)
{
    // Runs before the request is added, since adding to an empty queue puts the view up at once.
    GR_BeforeDialog();
    return DialogRequest_AddInputQuery(caption, prompt, defaultText);
}

int Dialog_ShowQuestionAsync(const char* caption, const char* question)
{
    GR_BeforeDialog();
    return DialogRequest_AddQuestion(caption, question);
}

int Dialog_ShowMessageAsync(const char* caption, const char* text)
{
    GR_BeforeDialog();
    return DialogRequest_AddMessage(caption, text);
}

int Dialog_GetLoginAsync(const char* userName, const char* password)
{
    GR_BeforeDialog();
    return DialogRequest_AddLogin(userName, password);
}

int Dialog_ShowAlertAsync(const char* text, const char* acceptTitle, const char* declineTitle,
                          void (*answered)(bool accepted))
{
    GR_BeforeDialog();
    return DialogRequest_AddAlert(text, acceptTitle, declineTitle, answered);
}

static void ShowAsync(DialogKind kind, int id, const char* title, const char* prompt, const char* field,
                      const char* field2, const char* yes = nullptr, const char* no = nullptr)
{
    // Both are set before the view goes up, so that a press finds the request it belongs to.
    g_Dialog.pendingId = id;
    g_Dialog.pendingKind = kind;
    PutUp(kind, false, title, prompt, field, field2, yes, no);
}

void InputQuery_ShowAsync(const char* caption, const char* prompt, const char* defaultText, int id)
{
    ShowAsync(DIALOG_INPUT_QUERY, id, prompt, nullptr, defaultText, nullptr);
}

void ShowQuestion_ShowAsync(const char* caption, const char* question, int id, const char* yesTitle,
                            const char* noTitle)
{
    ShowAsync(DIALOG_QUESTION, id, caption, question, nullptr, nullptr, yesTitle, noTitle);
}

void ShowMessage_ShowAsync(const char* caption, const char* text, int id)
{
    ShowAsync(DIALOG_MESSAGE, id, caption, text, nullptr, nullptr);
}

void LoginDialog_ShowAsync(const char* userName, const char* password, int id)
{
    ShowAsync(DIALOG_LOGIN, id, nullptr, nullptr, userName, password);
}

bool Dialog_AnyVisible()
{
    for (const DialogView& view : g_Dialog.views)
        if (view.visible) return true;
    return false;
}

void Dialog_Reset()
{
    // Comes first: restoring the echo needs echoOff and savedTerminal, which the fresh DialogState
    // wipes.
    DialogConsole_Reset();
    const DialogBackend* installed = g_Dialog.installed;
    g_Dialog = DialogState{};
    g_Dialog.installed = installed;
}
