// Runtime error reports: the show path with its stop rules, the dialog layout
// and the printf-style interpreter entry. The report's context comes from the
// layers above through the installed ErrorContext.
#include "core/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "core/RValue.h"

// Carries a runtime error from its message to the log, the dialog and the end of the game.
// VM_Error formats through Error_ReportAndExit, which calls Error_Report and then Error_Exit;
// Error_Report wraps the message with the context's writeReport and passes the result to
// Error_Show. The flags here are shared by these steps: once g_ErrorAborting is set, further
// reports are dropped until Error_ResetState clears it.
bool g_ErrorOccurred;
bool g_ErrorAborting;
bool g_ShowErrorDialogs = true;
bool g_AbortOnError;
bool g_Headless;
bool ErrorSuppressFlag;
bool EvaluationFailedFlag;
CErrorForm* ErrorForm;

// Starting as undefined is what makes Error_GetLastText return null before the first error.
static RValue g_lastError = {{0}, 0, KIND_UNDEFINED};
static std::string g_lastMessage;
static std::string g_reportMessage;  // message of the report being shown
static bool g_reporting;
static ErrorExitHook g_exitHook;
static ErrorContext g_context;

const char* Error_GetLastText()
{
    if (RValue_Kind(&g_lastError) != KIND_STRING || g_lastError.pRefString == nullptr) return nullptr;
    return g_lastError.pRefString->text ? g_lastError.pRefString->text : "";
}

const char* Error_GetLastMessage() { return Error_GetLastText() ? g_lastMessage.c_str() : nullptr; }

void Error_SetLastText(const char* text)
{
    RValue_SetString(&g_lastError, text ? text : "");
    g_lastMessage = text ? text : "";
}

void Error_ResetState()
{
    g_ErrorOccurred = false;
    g_ErrorAborting = false;
    EvaluationFailedFlag = false;
    ErrorSuppressFlag = false;
    RValue_Release(&g_lastError);
    g_lastMessage.clear();
    g_reportMessage.clear();
    g_reporting = false;
    // Deleting the form does not free its text, so the text has to go first.
    if (ErrorForm != nullptr) MemoryManager_Free(ErrorForm->text);
    delete ErrorForm;
    ErrorForm = nullptr;
}

ErrorExitHook Error_SetExitHook(ErrorExitHook hook)
{
    ErrorExitHook previous = g_exitHook;
    g_exitHook = hook;
    return previous;
}

void Error_Exit(int status)
{
    if (g_exitHook) {
        g_exitHook(status);
        // An installed hook may return, and then Error_Exit returns too: callers cannot count on
        // the process having ended.
        return;
    }
    exit(status);
}

void Error_SetContext(const ErrorContext* context) { g_context = context ? *context : ErrorContext{}; }

void Error_StopGame()
{
    if (g_context.stopGame) g_context.stopGame();
}

static void BeforeDialog()
{
    if (g_context.beforeDialog) g_context.beforeDialog();
}

void Message_Show(const char* text)
{
    dbg_csol->Output("Loomcraft: %s\n", text);
    Platform_ShowMessage(text);
}

void ErrorForm_Init()
{
    // The parentheses zero the new form, so its text is null rather than garbage when
    // ErrorDialog_Show first frees it.
    if (ErrorForm == nullptr) ErrorForm = new CErrorForm();
}

// The report itself is logged once by Error_Show; the form only puts the
// text up in the platform's dialog.
int ErrorForm_Show(CErrorForm* form)
{
    Platform_ShowMessage(form && form->text ? form->text : "");
    return 1;
}

bool ErrorDialog_Show(const char* text)
{
    BeforeDialog();
    if (text == nullptr) text = "";
    // Bounds the dialog, since a tab grows to seven spaces: a 10-character text gives a limit of
    // 276 and at most 275 characters shown.
    size_t limit = 2 * strlen(text) + 256;
    std::string dialog = "\r\n" + std::string(43, '_') + "\r\n";
    std::string line;
    for (const char* c = text; *c; c++) {
        if (*c == '\r' || *c == '\n') {
            dialog += line + "\r\n";
            line.clear();
            // Two break characters in a row count as one break, so "\r\n" ends a single line, and
            // so does "\n\n".
            if (c[1] == '\r' || c[1] == '\n') c++;
        } else if (*c == '\t') {
            line += "       ";
        } else {
            line += *c;
        }
        if (dialog.size() >= limit) break;
    }
    dialog += line;
    // The loop's test sees only finished lines; the last one, added after it, can still pass the
    // limit and is cut here.
    if (dialog.size() > limit - 1) dialog.resize(limit - 1);
    ErrorForm_Init();
    MemoryManager_Free(ErrorForm->text);
    ErrorForm->text = VM_StrDup(dialog.c_str());
    ErrorForm_Show(ErrorForm);
    return true;
}

void Error_Show(const char* text, int abort)
{
    if (g_ErrorAborting) return;
    if (text == nullptr) text = "";
    bool stop = abort || g_AbortOnError;
    if (!g_Headless) {
        BeforeDialog();
        if (g_ShowErrorDialogs) {
            ErrorDialog_Show(text);
            // A shown dialog stops the game even when the caller passed abort as 0.
            stop = true;
        }
    }
    if (g_context.clearInput) g_context.clearInput();
    RValue_SetString(&g_lastError, text);
    // During Error_Report, text is the whole report, so the bare message is taken from
    // g_reportMessage instead.
    g_lastMessage = g_reporting ? g_reportMessage : text;
    if (!ErrorSuppressFlag) err_csol->Output("ERROR!!! :: %s\n", text);
    g_ErrorOccurred = true;
    if (stop) {
        // Set before the stop, so that an error raised by the stopGame callback is dropped at the
        // top of Error_Show.
        g_ErrorAborting = true;
        Error_StopGame();
    }
}

void Error_Report(const char* message, int fatal)
{
    if (g_ErrorAborting) return;
    if (message == nullptr) message = "";
    TErrStreamConsole report;
    if (g_context.writeReport) g_context.writeReport(&report, message, fatal);
    // Tested again because an error raised inside writeReport may already have begun the stop.
    if (!g_ErrorAborting) {
        g_reportMessage = message;
        g_reporting = true;
        Error_Show(g_context.writeReport ? report.text : message, fatal);
        g_reporting = false;
    }
}

void Error_ReportAndExit(int status, const char* format, va_list args)
{
    char message[1024];
    vsnprintf(message, sizeof message, format, args);
    Error_Report(message, 1);
    Error_Exit(status);
}

void VM_Error(const char* format, ...)
{
    if (ErrorSuppressFlag) {
        // Under suppression VM_Error returns to its caller, which carries on running; the flag is
        // the only trace of the error.
        EvaluationFailedFlag = true;
        return;
    }
    va_list args;
    va_start(args, format);
    Error_ReportAndExit(1, format, args);
    va_end(args);
}

void String_TrimCopy(char** target, const char* text)
{
    // The old text is freed before text is read, so text must not point into it.
    MemoryManager_Free(*target);
    if (text == nullptr) text = "";
    const char* start = text;
    while (*start && (signed char)*start < 33) start++;
    // For an all-blank text start already stands on the terminator, so end equals start and the
    // copy is an empty string.
    const char* end = start + strlen(start);
    while (end > start && (signed char)end[-1] < 33) end--;
    size_t bytes = (size_t)(end - start);
    char* copy = (char*)MemoryManager_Alloc(bytes + 1, __FILE__, __LINE__, false);
    memcpy(copy, start, bytes);
    copy[bytes] = 0;
    *target = copy;
}
