// Built-in functions as the families see them: the function type, registration
// by name and the typed argument getters, whose type errors name the running
// built-in. The registry's table is core/BuiltinTable.h; the interpreter
// looks names up and calls entries (vm/Code_Function.h). Game thread only.
#pragma once

#include <cmath>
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

// How the getters read a real or bool argument as an integer: truncated
// toward zero, saturated at the type's ends; NaN and infinities give 0.
inline bool Builtin_NotFinite(double value) { return std::isnan(value) || std::isinf(value); }
inline int64_t Builtin_RealToInt64(double value)
{
    if (Builtin_NotFinite(value)) return 0;
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)value;
}
inline int32_t Builtin_RealToInt32(double value)
{
    if (Builtin_NotFinite(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return (int32_t)value;
}
inline uint32_t Builtin_RealToUint32(double value)
{
    if (Builtin_NotFinite(value)) return 0;
    if (value >= 4294967295.0) return UINT32_MAX;
    if (value <= 0.0) return 0;
    return (uint32_t)value;
}

double TNGetReal(RValue* args, int index);
float TNGetFloat(RValue* args, int index);
int32_t TNGetInt32(RValue* args, int index);
uint32_t TNGetUint32(RValue* args, int index);
int64_t TNGetInt64(RValue* args, int index);
bool TNGetBool(RValue* args, int index);
const char* TNGetString(RValue* args, int index);
int64_t TNGetPtrOrInt(RValue* args, int index);
