// Runtime error reports, first form: plain messages without the frame and
// call-stack header.
#include "core/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "host/Platform.h"

bool g_ErrorOccurred;
bool g_ErrorAborting;
bool g_ShowErrorDialogs = true;
bool g_AbortOnError;
bool g_Headless;

static std::string g_lastError;
static bool g_hasLastError;
static ErrorExitHook g_exitHook;

const char* Error_GetLastText() { return g_hasLastError ? g_lastError.c_str() : nullptr; }

void Error_ResetState()
{
    g_ErrorOccurred = false;
    g_ErrorAborting = false;
    g_hasLastError = false;
    g_lastError.clear();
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
        return;
    }
    exit(status);
}

void Error_StopGame() {}

void Message_Show(const char* text)
{
    dbg_csol->Output("Loomcraft: %s\n", text);
    Dialog_ShowMessage(text);
}

void Error_Show(const char* text, int abort)
{
    if (g_ErrorAborting) return;
    if (text == nullptr) text = "";
    g_lastError = text;
    g_hasLastError = true;
    g_ErrorOccurred = true;
    err_csol->Output("ERROR!!! :: %s\n", text);
    bool dialogs = g_ShowErrorDialogs && !g_Headless;
    if (abort || dialogs || g_AbortOnError) {
        if (dialogs) Message_Show(text);
        g_ErrorAborting = true;
        Error_StopGame();
    }
}

void Error_Report(const char* message, int fatal)
{
    if (g_ErrorAborting) return;
    std::string report = fatal ? "FATAL " : "";
    report += message ? message : "";
    Error_Show(report.c_str(), fatal);
}

void VM_Error(const char* format, ...)
{
    char message[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Error_Report(message, 0);
    Error_Exit(1);
}
