// Stepping state of the debugger and the test the debug loop makes with it.
#include "vm/VM_Stepping.h"

#include "vm/VMBuffer.h"
#include "vm/VM_Exec.h"

// Remembers where a debugger step began and decides, instruction by instruction, whether execution
// has moved far enough to stop. Step_Start records line, text and depth; Step_WantsBreak compares
// the running frame with them and changes nothing, so ending a step is left to the caller.
int StepMode = -1;
int StepLine = -1;
const char* StepText;
int StepDepth;
bool BreakRequested;

bool Step_WantsBreak(VMExecFrame* frame)
{
    const char* sourceText = VMExecFrame_SourceText(frame);
    if (VMDebugServerActive && StepMode >= 0 && sourceText) {
        const VMDebugRecord* record = VMBuffer_FindDebugRecord(VMExecFrame_DebugTable(frame), frame->level.pc);
        int line = VM_GetLineNumber(record, sourceText, nullptr);
        bool sameLine = sourceText == StepText && line == StepLine;
        if (!sameLine) {
            if (StepMode == 0) return true;
            if (StepMode == 2) {
                // Mode 2 needs another source text as well: a new line of the same text at the
                // starting depth does not stop it, a caller's text does.
                if (sourceText != StepText && frame->depth <= StepDepth) return true;
            } else if (frame->depth <= StepDepth) {
                return true;
            }
        }
    }
    return BreakRequested;
}

void Step_Start(VMExecFrame* frame, int mode)
{
    if (frame != nullptr) {
        const VMDebugRecord* record = VMBuffer_FindDebugRecord(VMExecFrame_DebugTable(frame), frame->level.pc);
        StepLine = VM_GetLineNumber(record, VMExecFrame_SourceText(frame), nullptr);
        StepText = VMExecFrame_SourceText(frame);
        StepDepth = frame->depth;
    } else {
        StepLine = -1;
        StepText = nullptr;
        StepDepth = 0;
    }
    StepMode = mode;
}

void Step_ClearLine()
{
    // Mode and depth stay, so even the line the step began on counts as new again.
    StepLine = -1;
    StepText = nullptr;
}

void Step_Reset()
{
    StepMode = -1;
    Step_ClearLine();
    StepDepth = 0;
    BreakRequested = false;
}
