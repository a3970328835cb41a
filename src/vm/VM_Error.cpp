// Interpreter errors: the report written around an error's message (the
// event and object or the timeline moment, the running script's source
// position and its call stack) and errors raised inside a running frame.
#include "vm/VM_Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "vm/CCode.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"
#include "world/CObject.h"
#include "world/Events.h"
#include "world/TimeLine.h"

static const int HEADER_BYTES = 32768;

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
    stack += Format("stack frame is\n%s (line %d)\n", name ? name : TextOrEmpty(VMExecFrame_Name(frame)), line);
    VMCallRecord* record = frame->level.callRecord;
    for (int i = 0; i < frame->depth && record && record->saved.byteCode; i++) {
        VMBuffer* debugTable = VMCallRecord_DebugTable(record);
        const char* sourceText = VMCallRecord_SourceText(record);
        if (debugTable) {
            const VMDebugRecord* debug = VMBuffer_FindDebugRecord(debugTable, record->saved.pc);
            char* lineName = nullptr;
            int callerLine = VM_GetLineNumber(debug, sourceText, &lineName);
            ActionFromLineName(lineName, action);
            stack += Format("called from - %s (line %d) - %s\n",
                            lineName ? lineName : TextOrEmpty(VMCallRecord_Name(record)), callerLine,
                            VM_GetSourceLine(debug, sourceText));
            free(lineName);
        } else {
            stack += TextOrEmpty(VMCallRecord_Name(record));
            stack += "\n";
        }
        record = record->saved.callRecord;
    }
    return stack;
}

void VM_WriteErrorReport(TErrStreamConsole* report, const char* message, int fatal)
{
    const char* prefix = fatal ? "FATAL " : "";
    int action = Current_Event_Action + 1;
    VMExecFrame* frame = CurrentVMFrame;
    int line = 0;
    char* lineName = nullptr;
    const VMDebugRecord* debug = nullptr;
    if (frame && VMExecFrame_DebugTable(frame)) {
        debug = VMBuffer_FindDebugRecord(VMExecFrame_DebugTable(frame), frame->currentOffset);
        line = VM_GetLineNumber(debug, VMExecFrame_SourceText(frame), &lineName);
        ActionFromLineName(lineName, &action);
    }
    std::string stack;
    if (frame && frame->depth >= 1) stack = CallStackText(frame, lineName, line, &action);

    char* header = (char*)MemoryManager_Alloc(HEADER_BYTES, __FILE__, __LINE__, false);
    if (Current_Event_Type == EVENT_TIMELINE_MOMENT) {
        snprintf(header, HEADER_BYTES, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix,
                 action, Current_Event_Subtype, TimeLine_GetName(Current_Event_Object), message);
    } else {
        snprintf(header, HEADER_BYTES, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, action,
                 Event_GetName(Current_Event_Type, Current_Event_Subtype), Object_GetName(Current_Event_Object),
                 message);
    }

    std::string rule(92, '#');
    report->Output("%s\n", rule.c_str());
    Stream_Append(report, header);
    report->Output("\n");
    if (frame) {
        const char* name = lineName ? lineName : TextOrEmpty(VMExecFrame_Name(frame));
        if (VMExecFrame_DebugTable(frame)) {
            report->Output(" at %s (line %d) - %s\n", name, line,
                           VM_GetSourceLine(debug, VMExecFrame_SourceText(frame)));
        } else {
            report->Output("at %s\n", TextOrEmpty(VMExecFrame_Name(frame)));
        }
    }
    report->Output("%s\n", rule.c_str());
    Stream_Append(report, stack);
    free(lineName);
    MemoryManager_Free(header);
}

// Ends the run at the loop's next test without returning into its callers.
// The locals that the abandoned call levels made are freed here; values left
// on the stack go with the stack block.
static void Frame_EndRun(VMExecFrame* frame)
{
    VMCallRecord* record = frame->level.callRecord;
    for (int level = frame->depth; level > 0 && record && record->saved.byteCode; level--) {
        if (!record->saved.localsGiven && record->saved.locals) TNObjectBase_Free(record->saved.locals);
        record->saved.locals = nullptr;
        record = record->saved.callRecord;
    }
    frame->level.pc = frame->length;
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
    va_list args;
    va_start(args, format);
    Error_ReportAndExit(-1, format, args);
    va_end(args);
    // Only a test's exit hook comes back here: the run still must not go on.
    if (frame) Frame_EndRun(frame);
}
