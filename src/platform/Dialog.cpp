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
#include "platform/DialogWindow.h"
#include "platform/ShellHooks.h"

DialogView DialogViews[DIALOG_KIND_COUNT];
int Dialog_PendingId = -1;

static const DialogBackend* g_installed;
// The blocking forms' state: the input query finished, the question's
// answer (-1 open), the message box's button (-1 open).
static bool g_inputFinished;
static int g_questionResult = -1;
static int g_messageButton = -1;
// The kind of the asynchronous dialog on screen.
static DialogKind g_pendingKind = DIALOG_MESSAGE;

void Dialog_SetBackend(const DialogBackend* backend) { g_installed = backend; }

const DialogBackend* Dialog_GetBackend()
{
    if (g_installed != nullptr) return g_installed;
    if (g_Headless) return &DialogBackend_Headless;
    if (ShellHooks.windowExists != nullptr && ShellHooks.windowExists()) return &DialogBackend_Window;
    return isatty(STDIN_FILENO) ? &DialogBackend_Terminal : &DialogBackend_Headless;
}

static const char* Text(const char* text) { return text != nullptr ? text : ""; }

static void PutUp(DialogKind kind, bool modal, const char* title, const char* prompt, const char* field,
                  const char* field2, const char* yes = nullptr, const char* no = nullptr)
{
    DialogView& view = DialogViews[kind];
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
    if (!DialogViews[kind].visible) return;
    DialogViews[kind].visible = false;
    Dialog_GetBackend()->hide(kind);
}

// The pending asynchronous dialog is answered by a button: its view goes
// too, whichever view's button it was.
static void AnswerPending(DialogKind kind)
{
    Dialog_PendingId = -1;
    Hide(kind);
    Hide(g_pendingKind);
}

static char* CopyOf(const std::string& text) { return VM_StrDup(text.c_str()); }

void Dialog_PressInputOK()
{
    if (Dialog_PendingId >= 0) {
        DialogRequest_SetResult(Dialog_PendingId, 1, CopyOf(DialogViews[DIALOG_INPUT_QUERY].field));
        AnswerPending(DIALOG_INPUT_QUERY);
    }
    g_inputFinished = true;
}

void Dialog_PressQuestion(bool yes)
{
    if (Dialog_PendingId >= 0) {
        DialogRequest_SetResult(Dialog_PendingId, yes ? 1 : 0, VM_StrDup(yes ? "1" : "0"));
        AnswerPending(DIALOG_QUESTION);
    }
    g_questionResult = yes ? 1 : 0;
}

void Dialog_PressMessage(int button)
{
    if (Dialog_PendingId >= 0) {
        DialogRequest_SetResult(Dialog_PendingId, 0, VM_StrDup("OK"));
        AnswerPending(DIALOG_MESSAGE);
    }
    g_messageButton = button;
}

void Dialog_PressLoginOK()
{
    const DialogView& view = DialogViews[DIALOG_LOGIN];
    std::string text = view.field + "#" + view.field2;
    DialogRequest_SetLoginResult(Dialog_PendingId, (int)view.field.size(), CopyOf(text));
    AnswerPending(DIALOG_LOGIN);
}

void Dialog_PressLoginCancel()
{
    DialogRequest_SetLoginResult(Dialog_PendingId, 0, VM_StrDup(""));
    AnswerPending(DIALOG_LOGIN);
}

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
    const DialogBackend* backend = Dialog_GetBackend();
    while (!answered()) backend->wait(kind);
    Hide(kind);
}

int Dialog_ShowMessage(const char* text)
{
    g_messageButton = -1;
    PutUp(DIALOG_MESSAGE, true, GR_Window_GetCaption(), text, nullptr, nullptr);
    WaitUntil(DIALOG_MESSAGE, [] { return g_messageButton != -1; });
    return g_messageButton;
}

int Dialog_ShowQuestion(const char* caption, const char* question)
{
    g_questionResult = -1;
    PutUp(DIALOG_QUESTION, true, caption, question, nullptr, nullptr);
    WaitUntil(DIALOG_QUESTION, [] { return g_questionResult >= 0; });
    return g_questionResult;
}

int Dialog_GetString(const char* caption, const char* prompt, const char* defaultText, char** out)
{
    g_inputFinished = false;
    PutUp(DIALOG_INPUT_QUERY, true, prompt, nullptr, defaultText, nullptr);
    WaitUntil(DIALOG_INPUT_QUERY, [] { return g_inputFinished; });
    *out = CopyOf(DialogViews[DIALOG_INPUT_QUERY].field);
    return 1;
}

// ---- Asynchronous forms ----

int Dialog_GetStringAsync(const char* caption, const char* prompt, const char* defaultText)
{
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
    Dialog_PendingId = id;
    g_pendingKind = kind;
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
    for (const DialogView& view : DialogViews)
        if (view.visible) return true;
    return false;
}

void Dialog_Reset()
{
    for (DialogView& view : DialogViews) view = DialogView{};
    Dialog_PendingId = -1;
    g_pendingKind = DIALOG_MESSAGE;
    g_inputFinished = false;
    g_questionResult = -1;
    g_messageButton = -1;
    DialogConsole_Reset();
}
