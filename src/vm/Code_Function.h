// Built-in function registry: the table behind core/Builtin.h. Every
// built-in family registers its functions by name at start-up into one
// growing table; entries are never removed or reordered, so an entry's index
// is its call id for the whole run. Game thread only.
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

// Call ids: below 100000 a built-in entry index, then scripts, the dynamic
// script call and extension functions. Variable ids share the base: built-in
// variables below it, user variables from it on.
const int CODE_ID_SCRIPT_BASE = 100000;
const int CODE_ID_SCRIPT_EXECUTE = 499999;
const int CODE_ID_EXTENSION_BASE = 500000;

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

bool Code_Function_Find(const char* name, int* id);
void Code_Function_GetInfo(int index, BuiltinFunctionEntry** entry, BuiltinFunctionProc* function, int* argumentCount,
                           int* flag);
