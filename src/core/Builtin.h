// Built-in functions as the families below the interpreter see them: the
// function type, registration by name and the typed argument getters, whose
// type errors name the running built-in. Implemented by the interpreter
// (vm/Code_Function.cpp). Game thread only.
#pragma once

#include <cstdint>

struct RValue;
struct CInstance;

typedef void (*BuiltinFunctionProc)(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// A built-in's signature, the one spelling every family uses: `BUILTIN(F_Name);`
// declares one, `BUILTIN(F_Name) { ... }` defines it (`static BUILTIN` for a
// family's own).
#define BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

void Code_Function_Add(const char* name, BuiltinFunctionProc function, int argumentCount, int flag);
void Code_Function_Replace(const char* name, BuiltinFunctionProc function);

// One row of a family's registration table.
struct BuiltinTableEntry {
    const char* name;
    BuiltinFunctionProc function;
    int argumentCount;
};
// Code_Function_Add of each row in order, all with the one flag.
void Code_Function_AddTable(const BuiltinTableEntry* entries, int count, int flag);

double TNGetReal(RValue* args, int index);
float TNGetFloat(RValue* args, int index);
int32_t TNGetInt32(RValue* args, int index);
uint32_t TNGetUint32(RValue* args, int index);
int64_t TNGetInt64(RValue* args, int index);
bool TNGetBool(RValue* args, int index);
const char* TNGetString(RValue* args, int index);
int64_t TNGetPtrOrInt(RValue* args, int index);
