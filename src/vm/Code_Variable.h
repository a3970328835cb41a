// Variable names: the names behind the variable ids of compiled code. Ids
// below 10000 are built-in variables (their index in the built-in variable
// table); user variables are 100000 + slot. Newer game data declares global and
// instance names per slot and local names per code unit; older game data (and
// names added at run time) use one flat list. All texts are owned copies.
// Lookups are linear, exact and case-sensitive; the first match wins.
#pragma once

#include <cstddef>
#include <cstdint>

struct TNObjectBase;

// Sizes the global-name and instance-name tables (new entries null); false
// when they cannot grow.
bool Code_Variable_InitTables(int globalCount, int instanceCount);
// Scope -1 names an instance slot, -5 a global slot: returns slot + 100000, or
// -1 when the slot is outside the table. Scope -6 returns the built-in
// variable's index (-1 when none) and stores nothing.
int Code_Variable_SetName(const char* name, int scope, int slot);
// A built-in variable's index, else 100000 + the name's index in the flat
// list (added when new), past the declared slots of newer game data.
int Code_Variable_FindOrAdd(const char* name);
// The id code uses for the name on the global object (global) or on an
// instance: a built-in variable, a declared slot, else Code_Variable_FindOrAdd.
int Code_Variable_FindOrAddInScope(const char* name, bool global);
int Variable_Find(const char* name);

// Reads the code-locals block of the function chunk: u32 entry count, then per
// entry u32 local count n, u32 code-name offset and n pairs {u32 slot, u32 name
// offset}. Offsets count from data (the game file, dataSize bytes) and point at
// NUL-terminated text; 0 means none. False when the block or a text runs past
// the data; what was read before stays.
bool Code_Variable_LoadLocalNames(const uint8_t* data, size_t dataSize, size_t blockOffset);

int Code_Variable_FindGlobalSlot(const char* name);
int Code_Variable_FindInstanceSlot(const char* name);
int Code_Variable_FindSlotByObject(TNObjectBase* object, const char* name);

const char* Code_Variable_GetNameInScope(const char* codeName, int scope, int id);
const char* Code_Variable_GetName(const char* codeName, int scope, int id);

// The local-name tables of the code units that declare locals (the
// debugger lists them): the count, table t's code name and local count, and
// the name of its local j (null when unnamed or outside the table).
int Code_Variable_LocalTableCount();
const char* Code_Variable_LocalTable(int table, int* localCount);
const char* Code_Variable_LocalName(int table, int slot);
// Frees every table (exit, tests).
void Code_Variable_Free();
