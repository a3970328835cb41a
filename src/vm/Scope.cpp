// Variable access by scope. Instances of an object are looked for in the
// object's list (descendants included), then among the instances whose object
// changed this step, then among those whose activation changed; in the last
// two an instance matches through its object's parent chain.
#include "vm/Scope.h"

#include "core/Error.h"
#include "core/RValue.h"
#include "room/Room.h"
#include "vm/BuiltinVariable.h"
#include "vm/Code_Function.h"
#include "vm/VariableAccess.h"
#include "world/CInstance.h"
#include "world/CObject.h"

// Turns a scope number into instances and passes the access on to Instance_GetVariableById or
// Instance_SetVariableById. The number's range picks the path: -3 walks the room's active list,
// other negatives match nothing, values below CODE_ID_SCRIPT_BASE are object indices and the rest
// are instance ids. Reads and writes by object share ForEachUsableOfObject, whose visitor decides
// whether the walk goes on. A read stops at the first instance, while a write goes through all of
// them and gathers its outcome in one ScopeWrite.
static const char UNKNOWN_OBJECT[] = "<unknown_object>";

static bool IsUsable(const CInstance* instance) { return !instance->marked && !instance->deactivated; }

// Starts at the instance's own object, so an exact match counts as well as an ancestor; an
// instance without an object matches nothing.
static bool IsOfObject(const CInstance* instance, int objectIndex)
{
    for (const CObject* object = instance->object; object; object = object->parentObject) {
        if (object->index == objectIndex) return true;
    }
    return false;
}

static CInstance* FirstUsableInRoom()
{
    if (Current_Room == nullptr) return nullptr;
    for (CInstance* instance = Current_Room->activeHead; instance; instance = instance->next) {
        if (IsUsable(instance)) return instance;
    }
    return nullptr;
}

// Leaves out the deactivation test on purpose: an instance id still reaches a deactivated
// instance.
static CInstance* LiveInstanceById(int id)
{
    CInstance* instance = InstanceIdMap_Find(id);
    return instance && !instance->marked ? instance : nullptr;
}

// Visits every usable instance of the object in lookup order while visit
// returns true.
typedef bool (*InstanceVisit)(CInstance* instance, void* context);

// A false from visit ends the whole walk, not just the current list. An unknown object index skips
// the first list only. The visitor must not unlink the node it is called for, because node->next
// is read afterwards.
static void ForEachUsableOfObject(int objectIndex, InstanceVisit visit, void* context)
{
    if (CObject* object = Object_Get(objectIndex)) {
        for (SLinkedListNode* node = object->allInstances.head; node; node = node->next) {
            CInstance* instance = (CInstance*)node->data;
            if (IsUsable(instance) && !visit(instance, context)) return;
        }
    }
    const InstanceChangeList* lists[] = {&ObjectChangeList, &ActivationChangeList};
    for (const InstanceChangeList* list : lists) {
        for (int i = 0; i < list->count; i++) {
            CInstance* instance = list->items[i];
            if (IsUsable(instance) && IsOfObject(instance, objectIndex) && !visit(instance, context)) return;
        }
    }
}

// context is the caller's CInstance pointer, which stays null when nothing is visited.
static bool TakeFirst(CInstance* instance, void* context)
{
    *(CInstance**)context = instance;
    return false;
}

struct ScopeWrite {
    int id;
    int arrayIndex;
    RValue* value;
    bool written;
    bool setterResult;
};

// Returns true so that the walk reaches every match; setterResult is overwritten each time and
// ends up as the last instance's.
static bool WriteTo(CInstance* instance, void* context)
{
    ScopeWrite* write = (ScopeWrite*)context;
    write->setterResult = Instance_SetVariableById(instance, write->id, write->arrayIndex, write->value);
    write->written = true;
    return true;
}

// Raises ScopeNotFoundFlag but does not clear it, so a direct caller zeroes it first.
bool Object_GetVariableById(int objectIndex, int id, int arrayIndex, RValue* out)
{
    CInstance* found = nullptr;
    ForEachUsableOfObject(objectIndex, TakeFirst, &found);
    if (found == nullptr) {
        ScopeNotFoundFlag = 1;
        return false;
    }
    return Instance_GetVariableById(found, id, arrayIndex, out);
}

bool Scope_GetVariableById(int scope, int id, int arrayIndex, RValue* out)
{
    // Cleared before any search, so that after a false the flag tells a missing instance from a
    // failed read of a found one.
    ScopeNotFoundFlag = 0;
    CInstance* instance;
    if (scope == -3) {
        instance = FirstUsableInRoom();
    } else if (scope < 0) {
        instance = nullptr;
    } else if (scope < CODE_ID_SCRIPT_BASE) {
        return Object_GetVariableById(scope, id, arrayIndex, out);
    } else {
        instance = LiveInstanceById(scope);
    }
    if (instance == nullptr) {
        ScopeNotFoundFlag = 1;
        return false;
    }
    return Instance_GetVariableById(instance, id, arrayIndex, out);
}

const char* Scope_GetObjectName(int scope)
{
    if (scope == -3) {
        CInstance* instance = FirstUsableInRoom();
        if (instance) return Object_GetName(instance->objectIndex);
        ScopeNotFoundFlag = 1;
        return UNKNOWN_OBJECT;
    }
    if (scope < 0) return UNKNOWN_OBJECT;
    // An object index gives its name without needing an instance to exist.
    if (scope < CODE_ID_SCRIPT_BASE) return Object_GetName(scope);
    CInstance* instance = LiveInstanceById(scope);
    return instance ? Object_GetName(instance->objectIndex) : UNKNOWN_OBJECT;
}

bool Scope_SetVariableById(int scope, int id, int arrayIndex, RValue* value)
{
    ScopeWrite write = {id, arrayIndex, value, false, false};
    if (scope == -3) {
        if (Current_Room) {
            for (CInstance* instance = Current_Room->activeHead; instance; instance = instance->next) {
                if (IsUsable(instance)) WriteTo(instance, &write);
            }
        }
        if (!write.written) {
            VM_Error("Unable to find any instance for object index '%d'", scope);
            return false;
        }
    } else if (scope < 0) {
        return false;
    } else if (scope >= CODE_ID_SCRIPT_BASE) {
        CInstance* instance = LiveInstanceById(scope);
        if (instance == nullptr) {
            VM_Error("Unable to find any instance for object index '%d'", scope);
            return false;
        }
        WriteTo(instance, &write);
    } else {
        ForEachUsableOfObject(scope, WriteTo, &write);
        if (!write.written) {
            VM_Error("Unable to find any instance for object index '%d' name '%s'", scope, Object_GetName(scope));
            return false;
        }
    }
    // For ids up to the limit the setter's own answer counts, the last instance's when several
    // were written; above it, reaching one instance is enough.
    return id <= BUILTIN_VARIABLE_ID_LIMIT ? write.setterResult : write.written;
}
