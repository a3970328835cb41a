// The built-in variable table: room, x, score and the others, addressed by
// their index (0 .. 499; ids up to 9999 are reserved for built-ins). The
// families register their variables at start-up; the table then stays as it
// is. Game thread only.
#pragma once

#include <cstdint>

struct CInstance;
struct RValue;

typedef bool (*BuiltinVariableGetter)(CInstance* instance, int arrayIndex, RValue* out);
typedef bool (*BuiltinVariableSetter)(CInstance* instance, int arrayIndex, RValue* value);

struct BuiltinVariableEntry {
    char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null for read-only variables
    uint8_t hasSetter;
    int8_t argument;  // k for argument0 .. argument15, else -1
};

const int BUILTIN_VARIABLE_CAPACITY = 500;
const int BUILTIN_VARIABLE_ID_LIMIT = 9999;  // ids up to this one are built-ins

extern BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_CAPACITY];
extern int g_BuiltinVariableCount;
// Changes with every change of the table: prepared code keeps the argument
// numbers of the variables it reads for one generation (VMBuffer.h).
extern uint32_t g_BuiltinVariableGeneration;

void BuiltinVariable_Register(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
int BuiltinVariable_Find(const char* name);
const char* BuiltinVariable_GetName(int index);
// k when the variable of index is argumentK (argument0 .. argument15), else -1.
int BuiltinVariable_ArgumentNumber(int index);
// Empties the table for a new registration pass; names are freed as their
// entries are reused, or by BuiltinVariable_Free at exit.
void BuiltinVariable_Clear();
void BuiltinVariable_Free();
