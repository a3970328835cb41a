// The built-in variable table.
#include "vm/BuiltinVariable.h"

#include <cstring>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

// Keeps the built-in variables in a fixed array whose position is the variable's id, so the order
// of registration decides the ids. Register appends at the count and Find scans by name, while the
// two look-ups by index answer a bad index with a placeholder text or -1. Register, Clear and Free
// advance the generation, so a holder of older argument numbers can tell that the table has
// changed.
BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_CAPACITY];
int g_BuiltinVariableCount;
uint32_t g_BuiltinVariableGeneration = 1;

// k for the names argument0 .. argument15, else -1.
static int ArgumentNumber(const char* name)
{
    if (strncmp(name, "argument", 8) != 0) return -1;
    const char* digits = name + 8;
    if (digits[0] < '0' || digits[0] > '9') return -1;
    if (digits[1] == '\0') return digits[0] - '0';
    // Two digits pass only from 10 to 15: "argument12" gives 10 + 2 = 12, while "argument16" and
    // "argument05" give -1.
    if (digits[0] != '1' || digits[1] < '0' || digits[1] > '5' || digits[2] != '\0') return -1;
    return 10 + digits[1] - '0';
}

void BuiltinVariable_Register(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    if (g_BuiltinVariableCount >= BUILTIN_VARIABLE_CAPACITY) {
        Message_Show("INTERNAL ERROR: Adding too many variables");
        return;
    }
    g_BuiltinVariableGeneration++;
    BuiltinVariableEntry* entry = &g_BuiltinVariables[g_BuiltinVariableCount++];
    // After Clear the slot may still hold a name from the earlier pass, which would leak if the
    // pointer were simply replaced.
    MEMORY_FREE(entry->name);
    entry->name = VM_StrDup(name);
    entry->getter = getter;
    entry->setter = setter;
    entry->hasSetter = setter != nullptr;
    entry->argument = (int8_t)(name ? ArgumentNumber(name) : -1);
}

int BuiltinVariable_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < g_BuiltinVariableCount; i++) {
        if (g_BuiltinVariables[i].name && strcmp(g_BuiltinVariables[i].name, name) == 0) return i;
    }
    return -1;
}

const char* BuiltinVariable_GetName(int index)
{
    if (index < 0 || index >= g_BuiltinVariableCount) return "<unknown built-in variable>";
    return g_BuiltinVariables[index].name;
}

int BuiltinVariable_ArgumentNumber(int index)
{
    if (index < 0 || index >= g_BuiltinVariableCount) return -1;
    return g_BuiltinVariables[index].argument;
}

void BuiltinVariable_Clear()
{
    g_BuiltinVariableCount = 0;
    g_BuiltinVariableGeneration++;
}

void BuiltinVariable_Free()
{
    for (BuiltinVariableEntry& entry : g_BuiltinVariables) {
        MEMORY_FREE(entry.name);
        entry = BuiltinVariableEntry{};
    }
    g_BuiltinVariableCount = 0;
    g_BuiltinVariableGeneration++;
}
