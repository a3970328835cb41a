// Source-level stepping of the debugger: the step mode (-1 none, 0 into, 1 over,
// 2 out) with the line, source text and call depth it started from, and the
// one-shot break request. The debugger sets them; the debug loop asks
// Step_WantsBreak before each instruction while a debug server is active.
#pragma once

struct VMExecFrame;

extern int StepMode;
extern int StepLine;
extern const char* StepText;
extern int StepDepth;
extern bool BreakRequested;

// Whether the stepping state asks for a break before the instruction whose
// operand starts at the frame's pc.
bool Step_WantsBreak(VMExecFrame* frame);

// Starts a step of the mode from where the frame stands (null: no code runs).
void Step_Start(VMExecFrame* frame, int mode);

// Forgets the line a step started from.
void Step_ClearLine();

// No step, no break request.
void Step_Reset();
