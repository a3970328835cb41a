// The built-in function registry's table, behind core/Builtin.h: every
// built-in family registers its functions by name at start-up into one
// growing table (500 entries at a time, through the memory manager); entries
// are never removed or reordered, so an entry's index is its call id for the
// whole run. The interpreter looks names up and calls entries
// (vm/Code_Function.h); the families use core/Builtin.h only. Game thread
// only.
#pragma once

#include <cstdint>

#include "core/Builtin.h"

struct BuiltinFunctionEntry {
    char name[64];  // first field: the getters print the entry with "%s"
    BuiltinFunctionProc function;
    int argumentCount;  // -1 for any number
    int flag;
    int id;
};

extern BuiltinFunctionEntry* g_BuiltinFunctions;
extern int g_BuiltinFunctionCount;
extern int g_BuiltinFunctionCapacity;

// The entry being called; set and restored by the interpreter around each call.
extern BuiltinFunctionEntry* RunningBuiltin;

// The argument block of the native being called from byte code, set and
// restored by the interpreter around each call: the getters read an index at
// or past its count as undefined. stackEnd is the caller's stack top above
// the arguments (where the stack stands once they are popped).
struct BuiltinArguments {
    RValue* values;
    int count;
    uint8_t* stackEnd;
};
extern BuiltinArguments g_BuiltinArguments;

// The index of the first entry of that name, or -1.
int BuiltinTable_Find(const char* name);

// What the argument getters need of the interpreter, installed at start-up.
struct BuiltinHookTable {
    // A string or object argument read as a real by the script's conversion;
    // until it is installed such an argument reads as 0.
    double (*toNumber)(const RValue* arg);
};
extern BuiltinHookTable BuiltinHooks;
