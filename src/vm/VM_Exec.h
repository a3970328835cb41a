// The interpreter: frames, the value stack, the fast and the debug loop,
// script call levels, the break instruction and the breakpoint table.
//
// VM_Exec runs one code object in a VMExecFrame with a value stack of its own
// (one block, growing towards its start; typed entries of 4, 8 or 16 bytes).
// Script calls stay in the frame: each pushes a VMCallRecord below its
// arguments and switches the frame to the callee. The block is sized at each
// call boundary from the prepared stack bound of the unit that starts, so the
// loops run without a stack test per instruction. CurrentVMFrame names the
// innermost running frame. Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "vm/CCode.h"
#include "vm/VMBuffer.h"

struct CCode;
struct CInstance;
struct TNObjectBase;
struct BuiltinFunctionEntry;

const int VMStackBlockSize = 16384;
// A script call finds at least this much room below its arguments.
const int VMStackCallReserve = 1024;
// The value stack of one run never grows past this; a deeper run is a
// stack-overflow error.
const int VMStackMaxSize = 8 * 1024 * 1024;

struct VMCallRecord;

// The running call level's state. A script call saves it whole in the
// record it pushes and the return copies it back: one copy each way.
struct VMLevel {
    VMCallRecord* callRecord;  // the level's record; its value stack starts below it
    VMBuffer* byteCode;
    CCode* codeObject;  // null for a unit without one (a watch)
    TNObjectBase* locals;
    CInstance* self;
    CInstance* other;
    int32_t pc;
    int32_t localsGiven;
};

// The caller's state below a call level's arguments. The caller's debug
// table, source text and name are read through its code object; only a
// caller without one (a watch) keeps them here. The depth-0 record is all
// zero: its saved byte code is null.
struct VMCallRecord {
    VMLevel saved;  // saved.callRecord: the caller's record, null at depth 0
    RValue* savedArgs;  // the caller's VMArgs
    int32_t savedArgCount;
    void* tryList;
    VMBuffer* savedDebugTable;   // set only when saved.codeObject is null
    const char* savedSourceText;  // set only when saved.codeObject is null
    const char* savedName;        // set only when saved.codeObject is null
};

inline VMBuffer* VMCallRecord_DebugTable(const VMCallRecord* record)
{
    return record->saved.codeObject ? record->saved.codeObject->lineTable : record->savedDebugTable;
}
inline const char* VMCallRecord_SourceText(const VMCallRecord* record)
{
    return record->saved.codeObject ? record->saved.codeObject->sourceText : record->savedSourceText;
}
inline const char* VMCallRecord_Name(const VMCallRecord* record)
{
    return record->saved.codeObject ? record->saved.codeObject->name : record->savedName;
}

struct VMExecFrame {
    VMExecFrame* inner;
    VMExecFrame* outer;
    uint8_t* stackBlock;
    VMLevel level;
    uint32_t* code;  // the level's code words and their length
    int32_t length;
    // The unit's name, debug table and source text, kept here only for a
    // unit without a code object (a watch): read them through
    // VMExecFrame_Name and its siblings.
    const char* name;
    VMBuffer* debugTable;
    const char* sourceText;
    int32_t stackSize;
    // The lowest byte of the block the run's levels may write (null: any).
    uint8_t* stackLow;
    int32_t instructionNumber;
    int32_t depth;
    int32_t currentOffset;
    int32_t abandoned;  // an error ended the run: no result is taken
    int32_t abandonedBefore;  // it ended before the instruction at currentOffset ran
    // The level a thrown value left running, released by the loop once its
    // handler returns: its unit (null when none), the instruction, and where
    // its entries end (a try's resume position or its record), measured from
    // the stack block's top end.
    const VMBuffer* unwindCode;
    int32_t unwindOffset;
    int32_t unwindDistance;
};

inline const char* VMExecFrame_Name(const VMExecFrame* frame)
{
    return frame->level.codeObject ? frame->level.codeObject->name : frame->name;
}
inline VMBuffer* VMExecFrame_DebugTable(const VMExecFrame* frame)
{
    return frame->level.codeObject ? frame->level.codeObject->lineTable : frame->debugTable;
}
inline const char* VMExecFrame_SourceText(const VMExecFrame* frame)
{
    return frame->level.codeObject ? frame->level.codeObject->sourceText : frame->sourceText;
}

// Whether at lies in the frame's value stack block.
inline bool VMExecFrame_Holds(const VMExecFrame* frame, const void* at)
{
    auto* byte = (const uint8_t*)at;
    return byte != nullptr && byte >= frame->stackBlock && byte < frame->stackBlock + frame->stackSize;
}

struct VMPendingException {
    bool pending;  // unwinding: a handler is chosen and not yet entered
    RValue value;  // the thrown value, a counted copy owned here
    uint8_t* stackPosition;  // where the catching level resumes
    VMExecFrame* frame;      // the frame that catches
    bool inFlight;           // thrown and not yet finished by a catch block
};

struct VMBreakpoint {
    uint32_t word;
    uint32_t* address;  // VM_NO_ADDRESS when free
};

extern uint32_t* const VM_NO_ADDRESS;
const int VM_BREAKPOINT_SLOTS = 256;

extern VMExecFrame* CurrentVMFrame;
extern BuiltinFunctionEntry* RunningBuiltin;
extern int VMArgCount;
extern RValue* VMArgs;
extern bool VMTraceFlag;
extern VMPendingException PendingException;
extern VMBreakpoint BreakpointTable[VM_BREAKPOINT_SLOTS];

// Set while a debug server exists: runs go through the debug loop and
// breaks wait in VMBreakWaitHook (the debugger's wait while paused).
extern bool VMDebugServerActive;
typedef void (*VMBreakWaitProc)(VMExecFrame* frame);
extern VMBreakWaitProc VMBreakWaitHook;

void VM_Exec(CCode* code, CInstance* self, CInstance* other, RValue* result, TNObjectBase* locals, int argCount,
             RValue* args, TNObjectBase* argumentsObject);
void VM_ExecLoop(VMExecFrame* frame, RValue* result);
void VM_ExecLoopDebug(VMExecFrame* frame, RValue* result, int freeLocals);
TNObjectBase* VM_NewLocals(int count);
// The current call level's locals object. A script call outside the
// script-object mode makes none until something asks for it here (a local
// read or write, the debugger, a watch, a function value): until then the
// level's locals would be unset slots nobody can reach. Everything that reads
// a running frame's locals goes through here.
TNObjectBase* VM_FrameLocals(VMExecFrame* frame);
// Slots of the locals object a unit runs with: the game's local count, or
// more when the unit itself declares more.
int VM_LocalSlotCount(const VMBuffer* byteCode);

// Pushes a call level for code with argCount arguments at args (on the
// frame's stack) and switches the frame to it; returns the new stack pointer.
// Code without byte code pushes real 0 below the arguments and runs nothing.
uint8_t* VM_PushCallFrame(CCode* code, int argCount, RValue* args, VMExecFrame* frame, TNObjectBase* locals,
                          TNObjectBase* argumentsObject);
uint8_t* VM_ReturnFromCall(VMExecFrame* frame);
// Unwinds a frame for a thrown value: the running level is left for the loop
// to release, then levels return down to catching (null: down to depth 0),
// each with its locals, arguments and what its caller left below the call.
// The catching level's entries end at resume, where its try stood.
void VM_UnwindFrame(VMExecFrame* frame, VMCallRecord* catching, uint8_t* resume);

void VM_Init();
// The interpreter's globals back to their start-up values: no frame, no
// arguments, no pending exception, no breakpoint, no trace, no debug server.
// The handler tables stay.
void VM_Reset();
void VM_ClearBreakpoints();
void VM_SetBreakpoint(uint32_t* address);
void VM_ClearBreakpoint(uint32_t* address);
void VM_RemoveBreakpoints();
void VM_ArmBreakpoints();
uint8_t* DoBreak(uint32_t word, uint8_t* sp, VMExecFrame* frame, bool rewind);

// Typed stack entries may lie on any 4-byte boundary: access them by copy.
inline void VMStack_WriteValue(uint8_t* at, const RValue* value) { __builtin_memcpy(at, value, sizeof(RValue)); }
inline RValue VMStack_ReadValue(const uint8_t* at)
{
    RValue value;
    __builtin_memcpy(&value, at, sizeof(RValue));
    return value;
}
inline int32_t VMStack_ReadInt(const uint8_t* at)
{
    int32_t value;
    __builtin_memcpy(&value, at, 4);
    return value;
}
inline void VMStack_WriteInt(uint8_t* at, int32_t value) { __builtin_memcpy(at, &value, 4); }
