// Built-in function lookup: names to call ids over the registry's table
// (core/BuiltinTable.h), scripts and extension functions first. Game thread
// only.
#pragma once

#include <cstdint>

#include "core/BuiltinTable.h"

// Call ids: below 100000 a built-in entry index, then scripts, the dynamic
// script call and extension functions. Variable ids share the base: built-in
// variables below it, user variables from it on.
const int CODE_ID_SCRIPT_BASE = 100000;
const int CODE_ID_SCRIPT_EXECUTE = 499999;
const int CODE_ID_EXTENSION_BASE = 500000;

bool Code_Function_Find(const char* name, int* id);
void Code_Function_GetInfo(int index, BuiltinFunctionEntry** entry, BuiltinFunctionProc* function, int* argumentCount,
                           int* flag);
// A string or object argument read as a real through the script conversion
// (the getters' BuiltinHooks.toNumber).
double Code_Function_ToNumber(const RValue* arg);
