// Variable names. Game data of byte-code version 15 and later declares its
// global and instance names by slot and its local names per code unit, and
// names are looked up by scope there; older game data only has the flat list.
#include "vm/Code_Variable.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/GameImage.h"
#include "vm/BuiltinVariable.h"
#include "vm/Code_Function.h"
#include "vm/TNObjectBase.h"

// Maps variable names to ids and back, using a table each for global, instance and added names,
// and a list of local names per code unit. Code_Variable_InitTables sizes the declared tables,
// Code_Variable_SetName fills their slots, and names without a declared slot go to the flat list.
// An id is 100000 plus a slot, and lower ids are built-in variables. A global, an instance
// variable and a local can share an id, so finding its name takes the scope as well. The tables
// must be sized before names are added, because that moves the base of the added ids.
static const char UNKNOWN_VARIABLE[] = "<unknown variable>";

// Owns copies of its names. An entry below count may be null: a slot that has been sized but not
// named, which the search skips.
struct NameTable {
    char** names;
    int count;
    int capacity;
};

struct LocalNames {
    char* codeName;
    int localCount;
    char** names;
};

// The flat list's ids follow the declared global and instance slots (none
// in older game data), so a name added at run time never takes the id of a
// declared variable: id - 100000 - g_addedBase.
static NameTable g_variableNames;
static int g_addedBase;
static NameTable g_globalNames;
static NameTable g_instanceNames;
static LocalNames* g_localNames;
static int g_localNameCount;

static void NameTable_Free(NameTable* table)
{
    for (int i = 0; i < table->count; i++) MEMORY_FREE(table->names[i]);
    MEMORY_FREE(table->names);
    *table = NameTable{};
}

static bool NameTable_Resize(NameTable* table, int count)
{
    if (count < 0) count = 0;
    if (count > table->capacity) {
        // A failed growth returns before the count or any name has changed.
        if (!MEMORY_GROW(table->names, (size_t)count)) return false;
        table->capacity = count;
    }
    // At most one of these two loops runs: going from 5 to 3 frees slots 3 and 4, going from 3 to
    // 5 sets them to null. The capacity does not shrink.
    for (int i = count; i < table->count; i++) MEMORY_FREE(table->names[i]);
    for (int i = table->count; i < count; i++) table->names[i] = nullptr;
    table->count = count;
    return true;
}

static int NameTable_Find(const NameTable* table, const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < table->count; i++) {
        if (table->names[i] && strcmp(table->names[i], name) == 0) return i;
    }
    return -1;
}

// Does not look for the name first; Code_Variable_FindOrAdd does that, which keeps the flat list
// free of duplicates.
static int NameTable_Append(NameTable* table, const char* name)
{
    if (table->count == table->capacity) {
        int capacity = table->capacity ? table->capacity * 2 : 64;
        // Bounded by the names themselves, which are already held.
        MEMORY_GROW_OR_EXIT(table->names, (size_t)capacity);
        table->capacity = capacity;
    }
    table->names[table->count] = VM_StrDup(name);
    return table->count++;
}

static const char* NameTable_Get(const NameTable* table, int index)
{
    if (index < 0 || index >= table->count || table->names[index] == nullptr) return UNKNOWN_VARIABLE;
    return table->names[index];
}

static void LocalNames_Free()
{
    for (int i = 0; i < g_localNameCount; i++) {
        LocalNames* entry = &g_localNames[i];
        for (int j = 0; j < entry->localCount; j++) MEMORY_FREE(entry->names[j]);
        MEMORY_FREE(entry->names);
        MEMORY_FREE(entry->codeName);
    }
    MEMORY_FREE(g_localNames);
    g_localNames = nullptr;
    g_localNameCount = 0;
}

bool Code_Variable_InitTables(int globalCount, int instanceCount)
{
    if (!NameTable_Resize(&g_globalNames, globalCount) || !NameTable_Resize(&g_instanceNames, instanceCount))
        return false;
    // With 30 global and 50 instance names the base is 50, so the first added name gets id 100050,
    // past the slots of both tables.
    g_addedBase = g_globalNames.count > g_instanceNames.count ? g_globalNames.count : g_instanceNames.count;
    return true;
}

int Code_Variable_SetName(const char* name, int scope, int slot)
{
    NameTable* table;
    switch (scope) {
    case -1: table = &g_instanceNames; break;
    case -5: table = &g_globalNames; break;
    // The slot is ignored here: the id of a built-in is its index in the built-in table, or -1
    // when the name is not registered.
    case -6: return BuiltinVariable_Find(name);
    // For other scopes no name is stored; only the id is worked out.
    default: return slot + CODE_ID_SCRIPT_BASE;
    }
    // The tables do not grow here, so a slot beyond the size given to Code_Variable_InitTables is
    // refused.
    if (slot < 0 || slot >= table->count) return -1;
    MEMORY_FREE(table->names[slot]);
    table->names[slot] = VM_StrDup(name);
    return slot + CODE_ID_SCRIPT_BASE;
}

int Code_Variable_FindOrAdd(const char* name)
{
    int builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    int index = NameTable_Find(&g_variableNames, name);
    if (index < 0) index = NameTable_Append(&g_variableNames, name);
    return CODE_ID_SCRIPT_BASE + g_addedBase + index;
}

// Only the table of the asked scope is searched. A name declared just in the other scope therefore
// gets an id from the flat list.
int Code_Variable_FindOrAddInScope(const char* name, bool global)
{
    int builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    int slot = global ? Code_Variable_FindGlobalSlot(name) : Code_Variable_FindInstanceSlot(name);
    return slot >= 0 ? CODE_ID_SCRIPT_BASE + slot : Code_Variable_FindOrAdd(name);
}

// Searches the flat list only and adds nothing, so a name that has just a declared slot gives -1.
int Variable_Find(const char* name)
{
    int index = NameTable_Find(&g_variableNames, name);
    return index < 0 ? -1 : CODE_ID_SCRIPT_BASE + g_addedBase + index;
}

// The name of a declared slot of table, or of a name added at run time.
static const char* SlotName(const NameTable* table, int slot)
{
    // Slots from the table's own count up to g_addedBase belong to the larger table alone. With 30
    // global and 50 instance names, global slot 40 is unknown, and slot 50 is the first added
    // name.
    if (slot < table->count || slot < g_addedBase) return NameTable_Get(table, slot);
    return NameTable_Get(&g_variableNames, slot - g_addedBase);
}

// Bounded reads over the game file for the locals block.
struct LocalsReader {
    const uint8_t* data;
    size_t size;
    size_t position;
    bool failed;

    uint32_t U32()
    {
        // A failure sticks: later reads give 0 and later texts null, so a caller can make several
        // reads and test failed once.
        if (failed || position > size || size - position < 4) {
            failed = true;
            return 0;
        }
        uint32_t value = (uint32_t)data[position] | (uint32_t)data[position + 1] << 8 |
                         (uint32_t)data[position + 2] << 16 | (uint32_t)data[position + 3] << 24;
        position += 4;
        return value;
    }

    // The text at a file offset, copied; null for offset 0.
    char* TextAt(uint32_t offset)
    {
        if (offset == 0 || failed) return nullptr;
        if (offset >= size || memchr(data + offset, 0, size - offset) == nullptr) {
            failed = true;
            return nullptr;
        }
        return VM_StrDup((const char*)data + offset);
    }

    // Divides instead of multiplying count by each, which could overflow: 20 bytes left at 8 each
    // have room for 2.
    bool Has(size_t count, size_t each) const { return !failed && position <= size && (size - position) / each >= count; }
};

// Drops the names of an earlier load first. A failure gives false but keeps the entries read so
// far, which the look-ups and LocalNames_Free can still use, because the counts cover only what
// has been filled in.
bool Code_Variable_LoadLocalNames(const uint8_t* data, size_t dataSize, size_t blockOffset)
{
    LocalNames_Free();
    LocalsReader reader{data, dataSize, blockOffset, false};
    uint32_t entryCount = reader.U32();
    // An entry takes at least its two header words.
    if (!reader.Has(entryCount, 8)) return false;
    // An empty block still gets one entry, so no allocation of size zero is asked for.
    g_localNames = (LocalNames*)MEMORY_ALLOC(sizeof(LocalNames) * (entryCount ? entryCount : 1));
    for (uint32_t i = 0; i < entryCount; i++) {
        uint32_t localCount = reader.U32();
        uint32_t codeNameOffset = reader.U32();
        // Checked before the allocation below, so a false count cannot ask for more names than the
        // remaining bytes could describe. The upper limit is there because the entry keeps its
        // count as an int.
        if (reader.failed || !reader.Has(localCount, 8) || localCount > INT32_MAX) return false;
        LocalNames* entry = &g_localNames[g_localNameCount++];
        entry->codeName = reader.TextAt(codeNameOffset);
        entry->localCount = 0;
        entry->names = localCount ? (char**)MEMORY_ALLOC(sizeof(char*) * localCount) : nullptr;
        for (uint32_t j = 0; j < localCount; j++) {
            reader.U32();  // slot number: the names come in slot order
            char* name = reader.TextAt(reader.U32());
            if (reader.failed) return false;
            // The count rises with each stored name, since the rest of the array is not filled in
            // yet and must not be freed.
            entry->names[entry->localCount++] = name;
        }
    }
    // Catches a bad code name in a last entry without locals, which no check inside the loop gets
    // to see.
    return !reader.failed;
}

int Code_Variable_FindGlobalSlot(const char* name) { return NameTable_Find(&g_globalNames, name); }

int Code_Variable_FindInstanceSlot(const char* name) { return NameTable_Find(&g_instanceNames, name); }

int Code_Variable_FindSlotByObject(TNObjectBase* object, const char* name)
{
    if (object == GlobalObject && !ScriptObjectModeFlag) return Code_Variable_FindGlobalSlot(name);
    return Code_Variable_FindInstanceSlot(name);
}

static const char* LocalName(const char* codeName, int slot)
{
    if (codeName == nullptr) return UNKNOWN_VARIABLE;
    for (int i = 0; i < g_localNameCount; i++) {
        const LocalNames* entry = &g_localNames[i];
        if (entry->codeName == nullptr || strcmp(entry->codeName, codeName) != 0) continue;
        // The first entry with this code name settles the answer, even if the slot is not in it.
        if (slot < 0 || slot >= entry->localCount || entry->names[slot] == nullptr) return UNKNOWN_VARIABLE;
        return entry->names[slot];
    }
    return UNKNOWN_VARIABLE;
}

const char* Code_Variable_GetNameInScope(const char* codeName, int scope, int id)
{
    if (GameData_BytecodeVersion < 15) {
        if (id < CODE_ID_SCRIPT_BASE) return UNKNOWN_VARIABLE;
        // With a base of 0, id 100003 is entry 3. An id below the base gives a negative index,
        // which NameTable_Get answers with the placeholder.
        return NameTable_Get(&g_variableNames, id - CODE_ID_SCRIPT_BASE - g_addedBase);
    }
    if (id < CODE_ID_SCRIPT_BASE) return UNKNOWN_VARIABLE;
    int slot = id - CODE_ID_SCRIPT_BASE;
    switch (scope) {
    case -7:   // local
    case -12:  // enclosing locals
        return LocalName(codeName, slot);
    case -5: return SlotName(&g_globalNames, slot);
    case -1:   // self
    case -9:   // object on the stack
    case -11:  // global scope objects
        return SlotName(&g_instanceNames, slot);
    default:
        if (scope > CODE_ID_SCRIPT_BASE) return SlotName(&g_instanceNames, slot);
        return UNKNOWN_VARIABLE;
    }
}

int Code_Variable_LocalTableCount() { return g_localNameCount; }

const char* Code_Variable_LocalTable(int table, int* localCount)
{
    if (table < 0 || table >= g_localNameCount) {
        *localCount = 0;
        return nullptr;
    }
    *localCount = g_localNames[table].localCount;
    return g_localNames[table].codeName;
}

// Gives null, not the placeholder text, for a bad table, a bad slot or a local without a name, so
// callers must test the result.
const char* Code_Variable_LocalName(int table, int slot)
{
    if (table < 0 || table >= g_localNameCount) return nullptr;
    const LocalNames* entry = &g_localNames[table];
    return slot >= 0 && slot < entry->localCount && entry->names != nullptr ? entry->names[slot] : nullptr;
}

// Takes any id: below 100000 the code name and the scope play no part, and the built-in table
// answers.
const char* Code_Variable_GetName(const char* codeName, int scope, int id)
{
    if (id < CODE_ID_SCRIPT_BASE) return BuiltinVariable_GetName(id);
    return Code_Variable_GetNameInScope(codeName, scope, id);
}

void Code_Variable_Free()
{
    NameTable_Free(&g_variableNames);
    NameTable_Free(&g_globalNames);
    NameTable_Free(&g_instanceNames);
    // Reset along with the tables, or names added later would get ids that start after slots that
    // are gone.
    g_addedBase = 0;
    LocalNames_Free();
}
