// Runtime error reports: the one path every runtime error takes.
// Error_Report has the installed context write the report around the message
// (the interpreter's: a header naming the event and object, or the timeline
// moment; the message; the running script's source position and its call
// stack) and passes it to Error_Show, which records it as the last error,
// logs it, shows the dialog and, when asked, stops the game. VM_Error (and
// the interpreter's VM_ErrorInFrame) report and then end the process through
// the exit hook, which tests replace; while the debugger evaluates a watch
// they only mark the evaluation as failed. Game thread only.
#pragma once

#include <cstdarg>

struct TErrStreamConsole;

// What the layers above add to errors; the start-up installs it. A member
// left null is skipped (without writeReport the report is the message).
struct ErrorContext {
    void (*writeReport)(TErrStreamConsole* report, const char* message, int fatal);
    void (*beforeDialog)();  // the graphics hook before a dialog shows
    void (*clearInput)();
    void (*stopGame)();      // the pending room change -400 and the abort hook
};
// Copies the table; null installs none.
void Error_SetContext(const ErrorContext* context);

void Error_Report(const char* message, int fatal);
void Error_Show(const char* text, int abort);
void VM_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats the message (at most 1023 bytes), reports it as fatal and ends the
// process with status through the exit hook.
void Error_ReportAndExit(int status, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
void Message_Show(const char* text);
bool ErrorDialog_Show(const char* text);
// Frees the text target holds and stores a memory-manager copy of text
// without leading and trailing blanks (bytes below 33 as signed chars).
void String_TrimCopy(char** target, const char* text);

// Error state.
extern bool g_ErrorOccurred;
extern bool g_ErrorAborting;
extern bool g_ShowErrorDialogs;  // off with -noerrors
extern bool g_AbortOnError;      // game option
extern bool g_Headless;          // -headless
extern bool ErrorSuppressFlag;     // set while the debugger evaluates a watch
extern bool EvaluationFailedFlag;  // an error ended a run under suppression
const char* Error_GetLastText(); // null when no error was shown
// The last error shown without the report around it: the message of a
// report, the text itself for errors shown directly; null when none.
const char* Error_GetLastMessage();
// Makes text the last error's text and message (the error_last variable).
void Error_SetLastText(const char* text);
// Forgets every error and the error form; the options (dialogs, headless,
// abort on error), the context and the exit hook stay.
void Error_ResetState();

// The error form: holds the text the error dialog last put up.
struct CErrorForm {
    char* text;
};
extern CErrorForm* ErrorForm;
void ErrorForm_Init();
int ErrorForm_Show(CErrorForm* form);

// Ends the process after an interpreter error. Tests install a hook that
// records the status (and may longjmp or throw inside the test only).
typedef void (*ErrorExitHook)(int status);
ErrorExitHook Error_SetExitHook(ErrorExitHook hook);
void Error_Exit(int status);

// Stops the game through the context: the pending room change becomes -400
// and the platform's abort hook runs.
void Error_StopGame();
