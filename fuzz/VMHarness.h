// Shared set-up of the byte-code targets: the built-in families that code can
// call, runtime errors suppressed as in a debugger watch, and an instruction
// budget. The budget rides on the debug loop's break request: every
// instruction breaks into a hook that counts it, and once the budget is spent
// the hook ends each run it meets as an error does (nothing in the loops
// changes for it).
#pragma once

#include <cstdint>

#include "core/Error.h"
#include "core/Function_Data_Structures.h"
#include "core/Function_Math.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "vm/Code_Function.h"
#include "vm/Debug_Commands.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Functions.h"
#include "vm/VMBuffer.h"
#include "vm/VM_Error.h"
#include "vm/VM_Exec.h"
#include "vm/VM_Stepping.h"
#include "vm/VM_GarbageCollect.h"

inline int& VMHarness_Budget()
{
    static int budget;
    return budget;
}

inline void VMHarness_Step(VMExecFrame* frame)
{
    BreakRequested = true;
    if (--VMHarness_Budget() < 0) VM_ErrorInFrame(frame, "instruction budget spent");
}

// The interpreter and the built-in families, once per process.
inline void VMHarness_Init()
{
    static bool started = false;
    if (started) return;
    started = true;
    g_ShowErrorDialogs = false;
    VM_Init();
    InitJSFunctions();
    InitMathFunctions();
    InitDSFunctions();
}

// A fresh budget for one input.
inline void VMHarness_Begin(int budget)
{
    VMHarness_Init();
    VMHarness_Budget() = budget;
    VMDebugServerActive = true;
    VMBreakWaitHook = VMHarness_Step;
    Step_Reset();
    BreakRequested = true;
    ErrorSuppressFlag = true;
}

inline void VMHarness_End()
{
    VMDebugServerActive = false;
    VMBreakWaitHook = nullptr;
    Step_Reset();
    ErrorSuppressFlag = false;
    EvaluationFailedFlag = false;
    VM_RemoveBreakpoints();
    VM_ClearBreakpoints();
    JS_ExceptionReset();
    // Script objects the runs made (thrown errors among them) are collected
    // now and then.
    static int runs = 0;
    if (++runs % 256 == 0) VM_GarbageCollect();
}

// A unit from the bytes: byte 0 the local count (bits 0-4), then the code as
// little-endian words (a trailing part word is dropped). Owns its code.
inline VMBuffer* VMHarness_Unit(const uint8_t* data, size_t size)
{
    auto* unit = new VMBuffer();
    if (size == 0) return unit;
    unit->locals = data[0] & 31;
    size_t words = (size - 1) / 4;
    unit->length = (int32_t)(words * 4);
    unit->code = (uint32_t*)MEMORY_ALLOC(words > 0 ? words * 4 : 4);
    unit->ownsCode = true;
    for (size_t i = 0; i < words; i++) {
        const uint8_t* at = data + 1 + i * 4;
        unit->code[i] = (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
    }
    return unit;
}
