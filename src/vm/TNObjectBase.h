// Script object core: the record behind every script object (plain objects,
// locals of a running unit, the global object, game instances). Values are
// held by variable id in a slot array or, without one, in an open-addressing
// property map whose 16-byte cells come from one shared cell pool. Freed plain
// records go back to a pool and keep their slot arrays for reuse; every
// allocated record has an entry in the script-object table. Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CVariableList;

struct CInstanceBase {};

enum : int32_t {
    OBJKIND_PLAIN = 0,
    OBJKIND_INSTANCE = 1,
    OBJKIND_ACCESSOR = 2,
};

struct PropertyMapEntry {
    int id;
    RValue* cell;
    int hash;  // 0 empty, else (id + 1) with bit 31 clear
};

struct PropertyMap {
    int capacity;  // a power of two
    int count;
    int mask;
    int growLimit;
    PropertyMapEntry* entries;  // C allocator
};

// An id of -1 would hash to 0, the empty mark, and its entry would never be
// found again; it takes the top hash instead (lookups also compare the id).
inline int PropertyMap_Hash(int id)
{
    int hash = (int)((uint32_t)(id + 1) & 0x7FFFFFFF);
    return hash == 0 ? 0x7FFFFFFF : hash;
}

inline int PropertyMap_Distance(const PropertyMap* map, int index)
{
    return (map->capacity + index - (map->entries[index].hash & map->mask)) & map->mask;
}

// The cell held for id, or null. Inline: instance variables are read through
// it on the interpreter's hot path.
inline RValue* PropertyMap_Find(const PropertyMap* map, int id)
{
    int hash = PropertyMap_Hash(id);
    int index = hash & map->mask;
    // Most ids sit where they hash.
    if (map->entries[index].hash == hash && map->entries[index].id == id) return map->entries[index].cell;
    int distance = 0;
    while (map->entries[index].hash != 0 && distance <= PropertyMap_Distance(map, index)) {
        const PropertyMapEntry& entry = map->entries[index];
        if (entry.hash == hash && entry.id == id) return entry.cell;
        index = (index + 1) & map->mask;
        distance++;
    }
    return nullptr;
}

struct TNObjectBase : CInstanceBase {
    RValue* slots;              // owned; null without a slot array
    TNObjectBase* nextFree;     // link in the record pool while free
    TNObjectBase* scopeParent;  // enclosing scope, or null
    uint32_t slotCount;
    uint32_t slotCapacity;
    CVariableList* namedList;   // owned; script-object mode only
    uint32_t markEpoch;
    int32_t tableIndex;         // -1 when not in the script-object table
    int32_t objectKind;
    int32_t defaultKind;        // kind word of every new slot and cell
    PropertyMap* propertyMap;   // owned; made on first use
    uint32_t textVisitMark;     // the value text form expands the object once per conversion

    TNObjectBase();
    virtual ~TNObjectBase();
    // Reference to the value held for a variable id; never null. With a slot
    // array the caller keeps the id below the slot count.
    virtual RValue* GetVarRef(int id);
};

extern bool ScriptObjectModeFlag;
extern TNObjectBase* GlobalObject;
extern TNObjectBase* GlobalScopeObject;

TNObjectBase* TNObjectBase_Alloc(uint32_t slotCount, int32_t defaultKind, bool makeSlots);
void TNObjectBase_Free(TNObjectBase* object);
// Entry in the script-object table for a record made outside the allocator
// (instances), and its release; the index is -1 after the release.
void TNObjectBase_Register(TNObjectBase* object);
void TNObjectBase_Unregister(TNObjectBase* object);
// destination's property map := a new map (capacity 8) holding a counted
// copy of every property of source's map (none: destination's is dropped).
void TNObjectBase_CopyProperties(TNObjectBase* destination, const TNObjectBase* source);
RValue* GetVarRef(TNObjectBase* object, int id);
// Overwrites value (without releasing it) with a new empty object.
void RValue_NewObject(RValue* value);

// Reference to the value of a named property, created when absent; a name
// that is a declared variable below the slot count is held by id.
RValue* FindOrAddProperty(TNObjectBase* object, const char* name);
bool JS_IsExtensible(TNObjectBase* object);

// Adders: each stores under name with the flags word given, releasing the old
// value, and does nothing on an object that is not extensible.
void TNObjectBase_AddObject(TNObjectBase* object, const char* name, TNObjectBase* value, uint32_t flags);
void TNObjectBase_AddBool(TNObjectBase* object, const char* name, uint32_t value, uint32_t flags);
void TNObjectBase_AddInt(TNObjectBase* object, const char* name, int32_t value, uint32_t flags);
void TNObjectBase_AddReal(TNObjectBase* object, const char* name, double value, uint32_t flags);
void TNObjectBase_AddString(TNObjectBase* object, const char* name, const char* value, uint32_t flags);
void TNObjectBase_AddPointer(TNObjectBase* object, const char* name, void* value, uint32_t flags);
void TNObjectBase_AddValue(TNObjectBase* object, const char* name, const RValue* value, uint32_t flags);
void TNObjectBase_AddNull(TNObjectBase* object, const char* name, uint32_t flags);

void PropertyMap_Insert(PropertyMap* map, int id, RValue* cell);
void PropertyMap_Grow(PropertyMap* map);

// The script-object table: every allocated record's index for the collector.
struct ScriptObjectTableState {
    TNObjectBase** entries;
    int capacity;
    int count;
    int hint;
};
extern ScriptObjectTableState ScriptObjectTable;

// ---- script-object mode: named and internal properties ----
// Values read here are the stored values themselves (no reference added).

// The value stored under a name in the object's own named list, or null.
RValue* TNObjectBase_FindOwnValue(TNObjectBase* object, const char* name);
// The value held by id for a name that is an instance variable name, or null
// when the name is none or its slot lies outside the object's slot array.
RValue* TNObjectBase_FindHeldValue(TNObjectBase* object, const char* name);
// The value held for id, or null when id is negative or lies outside the
// object's slot array.
RValue* TNObjectBase_FindHeldValueAt(TNObjectBase* object, int id);

// The value held for id := an object value with the flags (the old value
// released): prototype slots, element stores.
void TNObjectBase_SetIdObject(TNObjectBase* owner, int id, TNObjectBase* value, uint32_t flags);

// The plain-object setup: "[[Prototype]]" the Object prototype, "[[Class]]"
// "Object", "[[Extensible]]" 1 and the three standard hooks, all flags 0.
void JS_SetupPlainObject(TNObjectBase* object);
// value := a new object with the plain-object setup (the old value released).
TNObjectBase* JS_NewPlainObject(RValue* value);
// A new registered object sized like every plain object (the instance
// variable count), unset default kind, no slot array, no properties.
TNObjectBase* JS_AllocObject();

// Cell pool figures, for tests and the debugger.
int ValueCellPool_UsedCount();
int ValueCellPool_FreeCount();
