// The dialog back ends without a window: see the header.
#include "platform/DialogConsole.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "core/Console.h"
#include "platform/DialogState.h"
#include "platform/HostSignals.h"
#include "world/Run.h"

// ---- What both write ----

// The view as console lines; the login's password never.
static void WriteView(DialogKind kind)
{
    const DialogView& view = g_Dialog.views[kind];
    switch (kind) {
    case DIALOG_INPUT_QUERY:
        dbg_csol->Output("Input: %s [%s]\n", view.title.c_str(), view.field.c_str());
        break;
    case DIALOG_QUESTION:
        // One non-empty title is enough for the second form. With title "Quit" and prompt "Sure?"
        // the plain form prints "Question: Quit: Sure? (y/n)"; an empty title drops its colon too.
        if (view.yes.empty() && view.no.empty())
            dbg_csol->Output("Question: %s%s%s (y/n)\n", view.title.c_str(), view.title.empty() ? "" : ": ",
                             view.prompt.c_str());
        else
            dbg_csol->Output("Question: %s%s%s (y: %s / n: %s)\n", view.title.c_str(),
                             view.title.empty() ? "" : ": ", view.prompt.c_str(), view.yes.c_str(), view.no.c_str());
        break;
    case DIALOG_MESSAGE:
        dbg_csol->Output("Message: %s%s%s\n", view.title.c_str(), view.title.empty() ? "" : ": ",
                         view.prompt.c_str());
        break;
    default: dbg_csol->Output("Login: user name [%s]\n", view.field.c_str()); break;
    }
}

// The asynchronous view on screen is answered in a later step than its own.
static bool ShownThisStep() { return g_Dialog.shownStep == Run_StepCounter; }

// ---- Headless ----

static void HeadlessShow(DialogKind kind)
{
    const DialogView& view = g_Dialog.views[kind];
    if (!(view.modal && kind == DIALOG_MESSAGE)) WriteView(kind);
    if (!view.modal) g_Dialog.shownStep = Run_StepCounter;
}

static void HeadlessWait(DialogKind kind) { Dialog_PressCancel(kind); }

// A view shown in step 10 ignores a poll in step 10 and is cancelled by the first one in a later
// step.
static void HeadlessPoll(DialogKind kind)
{
    if (!ShownThisStep()) Dialog_PressCancel(kind);
}

// Fills the hide slot, which Hide in Dialog.cpp calls without testing for null.
static void Nothing(DialogKind) {}

const DialogBackend DialogBackend_Headless = {HeadlessShow, HeadlessWait, HeadlessPoll, Nothing};

// ---- Terminal ----

static void SetEcho(bool on)
{
    // Does nothing when the echo is already as asked, so a second switch-off cannot overwrite
    // savedTerminal with the quiet settings.
    if (on == !g_Dialog.echoOff) return;
    if (!on) {
        // If standard input is no terminal this fails, echoOff stays false and nothing has to be
        // put back later.
        if (tcgetattr(STDIN_FILENO, &g_Dialog.savedTerminal) != 0) return;
        termios quiet = g_Dialog.savedTerminal;
        quiet.c_lflag &= ~(tcflag_t)ECHO;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return;
        g_Dialog.echoOff = true;
    } else {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_Dialog.savedTerminal);
        g_Dialog.echoOff = false;
    }
}

void DialogConsole_Reset() { SetEcho(true); }

// A whole line into *line when one has arrived, waiting for it at most
// timeout ms (-1: as long as it takes). False when none came; the end of
// the input sets g_Dialog.inputEnded.
static bool ReadLine(int timeout, std::string* line)
{
    // Lines left over from an earlier read are served first. More is read only when the buffer
    // holds no full line, so a last piece of text that ends without a newline is never returned.
    for (;;) {
        size_t end = g_Dialog.input.find('\n');
        if (end != std::string::npos) {
            *line = g_Dialog.input.substr(0, end);
            g_Dialog.input.erase(0, end + 1);
            if (!line->empty() && line->back() == '\r') line->pop_back();
            return true;
        }
        if (g_Dialog.inputEnded) return false;
        pollfd in = {STDIN_FILENO, POLLIN, 0};
        int ready = poll(&in, 1, timeout);
        // No data in time and a failed poll look the same to the caller: no line yet.
        if (ready <= 0) return false;
        char bytes[256];
        ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) {
            g_Dialog.inputEnded = true;
            return false;
        }
        g_Dialog.input.append(bytes, (size_t)got);
        // The caller's timeout covers only the first read. If "ye" arrives without its newline,
        // one more look takes what is already there, and the rest is left to a later call.
        timeout = 0;
    }
}

static void PromptLogin()
{
    if (g_Dialog.loginStage == 0) {
        WriteView(DIALOG_LOGIN);
    } else {
        dbg_csol->Output("Login: password (not shown; empty keeps the given one)\n");
        SetEcho(false);
    }
}

static void TerminalShow(DialogKind kind)
{
    const DialogView& view = g_Dialog.views[kind];
    if (!view.modal) g_Dialog.shownStep = Run_StepCounter;
    if (kind == DIALOG_MESSAGE) {
        if (!view.modal) WriteView(kind);
        return;
    }
    if (kind == DIALOG_LOGIN) {
        // A login starts over at the user name, whatever stage the last one reached.
        g_Dialog.loginStage = 0;
        PromptLogin();
        return;
    }
    WriteView(kind);
}

// The line answers the view; false when the view needs another line.
static bool Answer(DialogKind kind, const std::string& line)
{
    DialogView& view = g_Dialog.views[kind];
    switch (kind) {
    case DIALOG_INPUT_QUERY:
        if (!line.empty()) view.field = line;
        Dialog_PressInputOK();
        return true;
    // Only the first letter counts: "y" and "Yes" mean yes, while "ok" and an empty line mean no.
    case DIALOG_QUESTION: Dialog_PressQuestion(!line.empty() && tolower((unsigned char)line[0]) == 'y'); return true;
    case DIALOG_MESSAGE: Dialog_PressMessage(0); return true;
    default:
        // The first line is the user name, the second the password; returning false after the
        // first keeps the caller reading.
        if (g_Dialog.loginStage == 0) {
            if (!line.empty()) view.field = line;
            g_Dialog.loginStage = 1;
            PromptLogin();
            return false;
        }
        SetEcho(true);
        if (!line.empty()) view.field2 = line;
        g_Dialog.loginStage = 0;
        Dialog_PressLoginOK();
        return true;
    }
}

// The cancel may come in the middle of a password, so the echo is restored before the press.
static void GiveUp(DialogKind kind)
{
    SetEcho(true);
    g_Dialog.loginStage = 0;
    Dialog_PressCancel(kind);
}

static void TerminalWait(DialogKind kind)
{
    if (kind == DIALOG_MESSAGE) {
        Dialog_PressMessage(0);
        return;
    }
    std::string line;
    for (;;) {
        if (HostSignals_Pending() || g_Dialog.inputEnded) {
            GiveUp(kind);
            return;
        }
        // The 100 ms limit lets the loop look at pending signals about ten times a second while
        // nobody types.
        if (ReadLine(100, &line) && Answer(kind, line)) return;
    }
}

static void TerminalPoll(DialogKind kind)
{
    if (kind == DIALOG_MESSAGE) {
        if (!ShownThisStep()) Dialog_PressMessage(0);
        return;
    }
    std::string line;
    // Both login lines can be taken in one pass. Returning after the answer keeps further lines in
    // the buffer for the next dialog.
    while (ReadLine(0, &line))
        if (Answer(kind, line)) return;
    // Once the input has ended, the step check keeps a game that asks again on every answer to one
    // dialog a step.
    if (g_Dialog.inputEnded && !ShownThisStep()) GiveUp(kind);
}

const DialogBackend DialogBackend_Terminal = {TerminalShow, TerminalWait, TerminalPoll, Nothing};
