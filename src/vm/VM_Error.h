// Interpreter errors: the report the start-up installs as the error context's
// writer, and errors raised inside a running frame, which end the frame's run
// (freeing the locals of the call levels it abandons) when the exit hook
// comes back or the debugger is evaluating a watch.
#pragma once

struct TErrStreamConsole;
struct VMExecFrame;

void VM_WriteErrorReport(TErrStreamConsole* report, const char* message, int fatal);
void VM_ErrorInFrame(VMExecFrame* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));
