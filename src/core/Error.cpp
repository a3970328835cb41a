// Runtime error reports: the report layout, the show path with its stop
// rules, the dialog layout and the printf-style interpreter entries.
#include "core/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "gfx/Graphics.h"
#include "host/Platform.h"
#include "resources/GameData.h"
#include "vm/CCode.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"
#include "world/CObject.h"
#include "world/Events.h"
#include "world/Run.h"

bool g_ErrorOccurred;
bool g_ErrorAborting;
bool g_ShowErrorDialogs = true;
bool g_AbortOnError;
bool g_Headless;
bool ErrorSuppressFlag;
bool EvaluationFailedFlag;
CErrorForm* ErrorForm;

static RValue g_lastError = {{0}, 0, KIND_UNDEFINED};
static std::string g_lastMessage;
static std::string g_reportMessage;  // message of the report being shown
static bool g_reporting;
static ErrorExitHook g_exitHook;

static const int HEADER_BYTES = 32768;
static const int MESSAGE_BYTES = 1024;

const char* Error_GetLastText()
{
    if (RValue_Kind(&g_lastError) != KIND_STRING || g_lastError.pRefString == nullptr) return nullptr;
    return g_lastError.pRefString->text ? g_lastError.pRefString->text : "";
}

const char* Error_GetLastMessage() { return Error_GetLastText() ? g_lastMessage.c_str() : nullptr; }

void Error_ResetState()
{
    g_ErrorOccurred = false;
    g_ErrorAborting = false;
    EvaluationFailedFlag = false;
    RValue_Release(&g_lastError);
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

void Error_StopGame()
{
    New_Room = -400;
    Runner_AbortHook();
}

void Message_Show(const char* text)
{
    dbg_csol->Output("Loomcraft: %s\n", text);
    Dialog_ShowMessage(text);
}

void ErrorForm_Init()
{
    if (ErrorForm == nullptr) ErrorForm = new CErrorForm();
}

int ErrorForm_Show(CErrorForm* form)
{
    Message_Show(form && form->text ? form->text : "");
    return 1;
}

bool ErrorDialog_Show(const char* text)
{
    GR_BeforeDialog();
    if (text == nullptr) text = "";
    size_t limit = 2 * strlen(text) + 256;
    std::string dialog = "\r\n" + std::string(43, '_') + "\r\n";
    std::string line;
    for (const char* c = text; *c; c++) {
        if (*c == '\r' || *c == '\n') {
            dialog += line + "\r\n";
            line.clear();
            if (c[1] == '\r' || c[1] == '\n') c++;
        } else if (*c == '\t') {
            line += "       ";
        } else {
            line += *c;
        }
        if (dialog.size() >= limit) break;
    }
    dialog += line;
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
        GR_BeforeDialog();
        if (g_ShowErrorDialogs) {
            ErrorDialog_Show(text);
            stop = true;
        }
    }
    IO_Clear();
    RValue_SetString(&g_lastError, text);
    g_lastMessage = g_reporting ? g_reportMessage : text;
    if (!ErrorSuppressFlag) err_csol->Output("ERROR!!! :: %s\n", text);
    g_ErrorOccurred = true;
    if (stop) {
        g_ErrorAborting = true;
        Error_StopGame();
    }
}

// The action number a "#line" name decides: the digits at its end.
static bool ActionFromLineName(const char* name, int* action)
{
    if (name == nullptr || strncmp(name, "lcl_Object", 10) != 0) return false;
    size_t end = strlen(name);
    size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') start--;
    int number = 0;
    for (size_t i = start; i < end && number < 100000000; i++) number = number * 10 + (name[i] - '0');
    *action = number;
    return true;
}

static const char* TextOrEmpty(const char* text) { return text ? text : ""; }

static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

static std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int bytes = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text((size_t)(bytes > 0 ? bytes : 0), '\0');
    va_start(args, format);
    vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// Appends text to the stream literally, in pieces the stream's formatter
// takes whole.
static void Stream_Append(TErrStreamConsole* stream, const std::string& text)
{
    const size_t piece = 8192;
    for (size_t at = 0; at < text.size(); at += piece) {
        size_t bytes = text.size() - at < piece ? text.size() - at : piece;
        stream->Output("%.*s", (int)bytes, text.c_str() + at);
    }
}

// The call-stack lines of a report, from the most recent call outwards.
static std::string CallStackText(VMExecFrame* frame, const char* name, int line, int* action)
{
    std::string stack(92, '-');
    stack += "\n";
    stack += Format("stack frame is\n%s (line %d)\n", name ? name : TextOrEmpty(frame->name), line);
    uint8_t* top = frame->stackBlock + frame->stackSize;
    VMCallRecord* record = frame->callRecord;
    for (int i = 0; i < frame->depth && record && record->savedByteCode; i++) {
        if (record->savedDebugTable) {
            const VMDebugRecord* debug = VMBuffer_FindDebugRecord(record->savedDebugTable, record->savedPc);
            char* lineName = nullptr;
            int callerLine = VM_GetLineNumber(debug, record->savedSourceText, &lineName);
            ActionFromLineName(lineName, action);
            stack += Format("called from - %s (line %d) - %s\n", lineName ? lineName : TextOrEmpty(record->savedName),
                            callerLine, VM_GetSourceLine(debug, record->savedSourceText));
            free(lineName);
        } else {
            stack += TextOrEmpty(record->savedName);
            stack += "\n";
        }
        if (record->callerLink < 0 || record->callerLink > frame->stackSize) break;
        record = (VMCallRecord*)(top - record->callerLink);
    }
    return stack;
}

void Error_Report(const char* message, int fatal)
{
    if (g_ErrorAborting) return;
    if (message == nullptr) message = "";
    const char* prefix = fatal ? "FATAL " : "";
    int action = Current_Event_Action + 1;
    VMExecFrame* frame = CurrentVMFrame;
    int line = 0;
    char* lineName = nullptr;
    const VMDebugRecord* debug = nullptr;
    if (frame && frame->debugTable) {
        debug = VMBuffer_FindDebugRecord(frame->debugTable, frame->currentOffset);
        line = VM_GetLineNumber(debug, frame->sourceText, &lineName);
        ActionFromLineName(lineName, &action);
    }
    std::string stack;
    if (frame && frame->depth >= 1) stack = CallStackText(frame, lineName, line, &action);

    char* header = (char*)MemoryManager_Alloc(HEADER_BYTES, __FILE__, __LINE__, false);
    if (Current_Event_Type == 100000) {
        snprintf(header, HEADER_BYTES, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix,
                 action, Current_Event_Subtype, TimeLine_GetName(Current_Event_Object), message);
    } else {
        snprintf(header, HEADER_BYTES, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, action,
                 Event_GetName(Current_Event_Type, Current_Event_Subtype), Object_GetName(Current_Event_Object),
                 message);
    }

    TErrStreamConsole report;
    std::string rule(92, '#');
    report.Output("%s\n", rule.c_str());
    Stream_Append(&report, header);
    report.Output("\n");
    if (frame) {
        const char* name = lineName ? lineName : TextOrEmpty(frame->name);
        if (frame->debugTable) {
            report.Output(" at %s (line %d) - %s\n", name, line, VM_GetSourceLine(debug, frame->sourceText));
        } else {
            report.Output("at %s\n", TextOrEmpty(frame->name));
        }
    }
    report.Output("%s\n", rule.c_str());
    Stream_Append(&report, stack);
    free(lineName);
    MemoryManager_Free(header);
    if (!g_ErrorAborting) {
        g_reportMessage = message;
        g_reporting = true;
        Error_Show(report.text, fatal);
        g_reporting = false;
    }
}

static void FormatMessage(char* message, const char* format, va_list args)
{
    vsnprintf(message, MESSAGE_BYTES, format, args);
}

void VM_Error(const char* format, ...)
{
    if (ErrorSuppressFlag) {
        EvaluationFailedFlag = true;
        return;
    }
    char message[MESSAGE_BYTES];
    va_list args;
    va_start(args, format);
    FormatMessage(message, format, args);
    va_end(args);
    Error_Report(message, 1);
    Error_Exit(1);
}

// Ends the run at the loop's next test without returning into its callers.
// The locals that the abandoned call levels made are freed here; values left
// on the stack go with the stack block.
static void Frame_EndRun(VMExecFrame* frame)
{
    uint8_t* top = frame->stackBlock + frame->stackSize;
    VMCallRecord* record = frame->callRecord;
    for (int level = frame->depth; level > 0 && record && record->savedByteCode; level--) {
        if (!record->savedLocalsGiven && record->savedLocals) TNObjectBase_Free(record->savedLocals);
        record->savedLocals = nullptr;
        if (record->callerLink < 0 || record->callerLink > frame->stackSize) break;
        record = (VMCallRecord*)(top - record->callerLink);
    }
    frame->pc = frame->length;
    frame->depth = 0;
    frame->abandoned = 1;
}

void VM_ErrorInFrame(VMExecFrame* frame, const char* format, ...)
{
    if (ErrorSuppressFlag) {
        if (frame) Frame_EndRun(frame);
        EvaluationFailedFlag = true;
        return;
    }
    char message[MESSAGE_BYTES];
    va_list args;
    va_start(args, format);
    FormatMessage(message, format, args);
    va_end(args);
    Error_Report(message, 1);
    Error_Exit(-1);
    // Only a test's exit hook comes back here: the run still must not go on.
    if (frame) Frame_EndRun(frame);
}

void String_TrimCopy(char** target, const char* text)
{
    MemoryManager_Free(*target);
    if (text == nullptr) text = "";
    const char* start = text;
    while (*start && (signed char)*start < 33) start++;
    const char* end = start + strlen(start);
    while (end > start && (signed char)end[-1] < 33) end--;
    size_t bytes = (size_t)(end - start);
    char* copy = (char*)MemoryManager_Alloc(bytes + 1, __FILE__, __LINE__, false);
    memcpy(copy, start, bytes);
    copy[bytes] = 0;
    *target = copy;
}
