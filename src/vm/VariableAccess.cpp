// Variable access by id.
#include "vm/VariableAccess.h"

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/GameImage.h"
#include "io/IBuffer.h"
#include "io/RValue_Save.h"
#include "vm/BuiltinVariable.h"
#include "vm/CVariableList.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/JS_Property.h"
#include "vm/TNObjectBase.h"
#include "world/CInstance.h"

// Reads and writes variables by id. Access to an instance splits ids by range between the built-in
// table and the object's own storage, where the slot array is preferred and the named map serves
// objects without one. The global scope functions walk from GlobalScopeObject along scopeParent
// and try slot, then name, in each object, so an inner object hides what its parents hold. A value
// of kind KIND_UNSET means "nothing here" and sends a global read on to the next place. The
// declared flags are a separate table, saved behind the global values.
uint8_t ScopeNotFoundFlag;
GlobalDeclaredFlagsTable GlobalDeclaredFlags;

static const int GLOBAL_DECLARED_FLAG_COUNT = 10000;
static const uint32_t PROP_ALL = PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE;

static bool IsUnset(const RValue* value) { return RValue_Kind(value) == KIND_UNSET; }

static void SetUnset(RValue* value)
{
    // The old value is released before its kind is overwritten, since afterwards nothing would
    // tell what it held.
    RValue_Release(value);
    value->kind = KIND_UNSET;
}

static bool IsAccessor(const RValue* value)
{
    return RValue_Kind(value) == KIND_OBJECT && value->pObj && value->pObj->objectKind == OBJKIND_ACCESSOR;
}

// The value of a user variable id held by id, or null when the object has a
// slot array that does not reach that slot.
static RValue* SlotRef(TNObjectBase* object, int id)
{
    int slot = id - CODE_ID_SCRIPT_BASE;
    // With a base of 100000, id 100003 is slot 3, and an id below the base gives a negative slot
    // and null. An object without a slot array passes the upper check and is left to GetVarRef.
    if (slot < 0 || (object->slots && (uint32_t)slot >= object->slotCount)) return nullptr;
    return GetVarRef(object, slot);
}

// Built-in getters and setters take an instance; other objects give them none,
// as a read without any instance does.
static CInstance* AsInstance(TNObjectBase* object)
{
    return object->objectKind == OBJKIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}

static const BuiltinVariableEntry* BuiltinEntry(int id)
{
    // An id can lie within the built-in range and still be past the registered count; it gives
    // null here, so callers must test the entry.
    return id >= 0 && id < g_BuiltinVariableCount ? &g_BuiltinVariables[id] : nullptr;
}

// Assignment that keeps a variable's attribute flags, or gives a variable
// that was unset all three.
static void AssignKeepingFlags(RValue* target, const RValue* value, int arrayIndex)
{
    uint32_t flags = target->flags;
    // Both facts are taken before the assignment, because afterwards the target no longer shows
    // whether it was unset.
    bool wasUnset = IsUnset(target);
    RValue_AssignIndexed(target, value, arrayIndex);
    target->flags = wasUnset ? PROP_ALL : flags;
}

bool Instance_GetVariableById(TNObjectBase* instance, int id, int arrayIndex, RValue* out)
{
    if (id <= BUILTIN_VARIABLE_ID_LIMIT) {
        const BuiltinVariableEntry* entry = BuiltinEntry(id);
        // A built-in id without an entry or getter returns with out untouched, whereas a slot out
        // of range below sets out to unset.
        if (entry == nullptr || entry->getter == nullptr) return false;
        return entry->getter(AsInstance(instance), arrayIndex, out);
    }
    if (instance->slots == nullptr && instance->namedList) return instance->namedList->GetById(id, arrayIndex, out);
    RValue* slot = SlotRef(instance, id);
    if (slot == nullptr) {
        SetUnset(out);
        return false;
    }
    return Array_GetElement(out, slot, arrayIndex);
}

bool Instance_SetVariableById(TNObjectBase* instance, int id, int arrayIndex, RValue* value)
{
    if (id <= BUILTIN_VARIABLE_ID_LIMIT) {
        const BuiltinVariableEntry* entry = BuiltinEntry(id);
        if (entry == nullptr || !entry->hasSetter) return false;
        return entry->setter(AsInstance(instance), arrayIndex, value);
    }
    if (instance->slots == nullptr && instance->namedList) {
        instance->namedList->SetById(id, arrayIndex, value);
        return true;
    }
    RValue* slot = SlotRef(instance, id);
    if (slot == nullptr) return false;
    // Flags are not restored here; that is done for the global object and the scope chain through
    // AssignKeepingFlags.
    RValue_AssignIndexed(slot, value, arrayIndex);
    return true;
}

void GlobalObject_SetVariableById(int id, int arrayIndex, RValue* value)
{
    TNObjectBase* global = GlobalObject;
    // There is no result to report with: without a global object, or with a slot out of range, the
    // value is dropped silently.
    if (global == nullptr) return;
    if (global->slots == nullptr && global->namedList) {
        global->namedList->SetById(id, arrayIndex, value);
        return;
    }
    RValue* slot = SlotRef(global, id);
    if (slot) AssignKeepingFlags(slot, value, arrayIndex);
}

// A function object for a built-in routine read as a global variable: a new
// plain object carrying the routine under "[[Call_Cpp]]".
static bool NewBuiltinFunctionObject(const char* name, RValue* out)
{
    int id;
    // The id found by name is checked against the table's count before it indexes
    // g_BuiltinFunctions; on failure out is left as it was.
    if (!Code_Function_Find(name, &id) || id < 0 || id >= g_BuiltinFunctionCount) return false;
    RValue_Release(out);
    out->flags = 0;
    RValue_NewObject(out);
    TNObjectBase_AddPointer(out->pObj, "[[Call_Cpp]]", reinterpret_cast<void*>(g_BuiltinFunctions[id].function), 0);
    return true;
}

// Tries the slot, then the named map, then a built-in function of the same name, going on while
// the value found is unset. If all of them fail, the result is the one the slot read gave.
bool GlobalObject_GetVariableById(int id, int arrayIndex, RValue* out)
{
    TNObjectBase* global = GlobalObject;
    if (global == nullptr) return false;
    if (global->slots == nullptr && global->namedList) return global->namedList->GetById(id, arrayIndex, out);
    RValue* slot = SlotRef(global, id);
    bool result;
    if (slot) {
        result = Array_GetElement(out, slot, arrayIndex);
    } else {
        SetUnset(out);
        result = false;
    }
    // A global with a named map but no slot array has already returned above, so here the map is a
    // second source behind the slots.
    if (global->namedList && IsUnset(out)) {
        const char* name = Code_Variable_GetName(nullptr, -5, id);
        CVariableListNode* node = global->namedList->FindByName(name);
        if (node) {
            RValue_Copy(out, &node->value);
            return true;
        }
        if (NewBuiltinFunctionObject(name, out)) return true;
    }
    return result;
}

// The value an object of the scope chain holds for a variable: its slot when
// it has a slot array and the slot is set, else its named property.
static RValue* ChainValue(TNObjectBase* object, int id, const char* name)
{
    // Gives a pointer into the object's storage, not a copy, so GlobalScope_SetVariable can assign
    // through it. An unset slot or property counts as absent.
    if (object->slots) {
        RValue* slot = SlotRef(object, id);
        if (slot && !IsUnset(slot)) return slot;
    }
    if (object->namedList) {
        CVariableListNode* node = object->namedList->FindByName(name);
        if (node && !IsUnset(&node->value)) return &node->value;
    }
    return nullptr;
}

bool GlobalScope_GetVariable(int id, int arrayIndex, RValue* out)
{
    // Out starts unset because the loop uses it as its test for whether an object supplied a
    // value.
    SetUnset(out);
    const char* name = Code_Variable_GetName(nullptr, -11, id);
    bool slotRead = false;
    bool slotResult = false;
    TNObjectBase* foundIn = nullptr;
    for (TNObjectBase* object = GlobalScopeObject; object; object = object->scopeParent) {
        if (object->slots) {
            RValue* slot = SlotRef(object, id);
            slotRead = true;
            if (slot) {
                slotResult = Array_GetElement(out, slot, arrayIndex);
            } else {
                SetUnset(out);
                slotResult = false;
            }
        }
        // The named map is asked when the slot gave nothing, and before the parent's turn, so both
        // stores of one object come ahead of the next object.
        if (IsUnset(out) && object->namedList) {
            CVariableListNode* node = object->namedList->FindByName(name);
            if (node) RValue_Copy(out, &node->value);
        }
        if (!IsUnset(out)) {
            foundIn = object;
            break;
        }
    }
    if (foundIn && IsAccessor(out)) {
        RValue accessor = *out;  // an object value holds no reference
        out->kind = KIND_UNSET;
        // The getter is called for the object the accessor was found in, which may be a parent.
        // Out is made unset first so that a getter producing no value can be recognised below.
        JS_CallGetter(foundIn, out, &accessor);
        if (!IsUnset(out)) return true;
        // A getter that leaves out unset counts as not found, and the search falls through to the
        // built-in functions.
        foundIn = nullptr;
    }
    if (foundIn) return true;
    if (NewBuiltinFunctionObject(name, out)) return true;
    // Nothing was found: the result is that of the last slot array read, or false if the chain had
    // none.
    return slotRead && slotResult;
}

bool GlobalScope_SetVariable(int id, int arrayIndex, RValue* value)
{
    const char* name = Code_Variable_GetName(nullptr, -11, id);
    RValue* target = nullptr;
    TNObjectBase* owner = nullptr;
    for (TNObjectBase* object = GlobalScopeObject; object && target == nullptr; object = object->scopeParent) {
        target = ChainValue(object, id, name);
        // When the loop ends with a target, owner is the object that holds it; the setter call
        // below depends on that pairing.
        owner = object;
    }
    if (target == nullptr) {
        // A variable that is unset all along the chain is created in the innermost object, not in
        // the outermost parent.
        owner = GlobalScopeObject;
        if (owner == nullptr) return false;
        if (owner->slots == nullptr && owner->namedList) {
            owner->namedList->SetById(id, arrayIndex, value);
            return true;
        }
        target = SlotRef(owner, id);
        if (target == nullptr) return false;
    }
    // An accessor is not replaced by the value: its setter receives the value and the accessor
    // itself stays in place.
    if (IsAccessor(target)) {
        JS_CallSetter(owner, value, target);
        return true;
    }
    AssignKeepingFlags(target, value, arrayIndex);
    return true;
}

// Deletes the first set value met along the chain. The result is false if that value lacks
// PROP_CONFIGURABLE, and true when it was removed or when no object holds the variable.
bool GlobalScope_DeleteVariable(int id, int arrayIndex)
{
    const char* name = Code_Variable_GetName(nullptr, -11, id);
    for (TNObjectBase* object = GlobalScopeObject; object; object = object->scopeParent) {
        if (object->slots) {
            RValue* slot = SlotRef(object, id);
            if (slot) {
                RValue element;
                element.kind = KIND_UNSET;
                element.flags = 0;
                element.v64 = 0;
                Array_GetElement(&element, slot, arrayIndex);
                bool set = !IsUnset(&element);
                // The flags are copied out before the element is released, because the permission
                // check comes after it.
                uint32_t flags = element.flags;
                RValue_Release(&element);
                if (set) {
                    if (!(flags & PROP_CONFIGURABLE)) return false;
                    RValue unset;
                    unset.v64 = 0;
                    unset.flags = 0;
                    unset.kind = KIND_UNSET;
                    // A slot has a fixed place in the array, so it is emptied by storing an unset
                    // value, while a named property is unlinked from its map.
                    RValue_AssignIndexed(slot, &unset, arrayIndex);
                    return true;
                }
            }
        }
        if (object->namedList) {
            CVariableListNode* node = object->namedList->FindByName(name);
            if (node && !IsUnset(&node->value)) {
                if (!(node->value.flags & PROP_CONFIGURABLE)) return false;
                object->namedList->Remove(node);
                return true;
            }
        }
    }
    return true;
}

void GlobalDeclaredFlags_Init()
{
    // Any earlier table is freed first, so the function can be called again for a new one.
    MEMORY_FREE(GlobalDeclaredFlags.flags);
    GlobalDeclaredFlags.flags = (uint8_t*)MEMORY_ALLOC(GLOBAL_DECLARED_FLAG_COUNT);
    GlobalDeclaredFlags.count = GLOBAL_DECLARED_FLAG_COUNT;
}

bool GlobalDeclaredFlags_IsSet(int id)
{
    if (id < CODE_ID_SCRIPT_BASE || GlobalDeclaredFlags.flags == nullptr) return false;
    int slot = id - CODE_ID_SCRIPT_BASE;
    // Ids past the end of the table read as not declared; the count may be smaller than the
    // initial 10000 after a load.
    return slot < GlobalDeclaredFlags.count && GlobalDeclaredFlags.flags[slot] != 0;
}

void GlobalDeclaredFlags_Free()
{
    MEMORY_FREE(GlobalDeclaredFlags.flags);
    // With pointer and count both cleared, GlobalDeclaredFlags_IsSet gives false and a save writes
    // a flag count of zero.
    GlobalDeclaredFlags.flags = nullptr;
    GlobalDeclaredFlags.count = 0;
}

void GlobalVariables_Save(IBuffer* buffer)
{
    int count = GlobalObject ? VARI_GlobalCount : 0;
    IBuffer::WriteS32(buffer, count);
    for (int slot = 0; slot < count; slot++) RValue_WriteToBuffer(GetVarRef(GlobalObject, slot), buffer);
    IBuffer::WriteS32(buffer, GlobalDeclaredFlags.count);
    // A one-byte flag is widened to an s32, so a table of 10000 flags takes 40000 bytes after its
    // count.
    for (int i = 0; i < GlobalDeclaredFlags.count; i++) IBuffer::WriteS32(buffer, GlobalDeclaredFlags.flags[i] ? 1 : 0);
}

int GlobalVariables_Load(IBuffer* buffer)
{
    int saved;
    IBuffer::ReadS32(buffer, &saved);
    int count = VARI_GlobalCount;
    // Values are stored by slot position without names, so a different count means they cannot be
    // matched to the game's variables.
    if (saved != count) VM_Error("Save game format has changed");
    for (int slot = 0; slot < count; slot++) {
        // Without a global object the values are still read and released, since the flag count
        // follows them in the buffer and would otherwise be read from the wrong position.
        if (GlobalObject) {
            RValue_ReadFromBuffer(GetVarRef(GlobalObject, slot), buffer);
            continue;
        }
        RValue dropped;
        dropped.v64 = 0;
        dropped.flags = 0;
        dropped.kind = KIND_UNDEFINED;
        RValue_ReadFromBuffer(&dropped, buffer);
        RValue_Release(&dropped);
    }

    int flagCount;
    IBuffer::ReadS32(buffer, &flagCount);
    // Each flag is an s32 still to come in the buffer.
    int bytesLeft = buffer->size - buffer->position;
    // The count from the buffer is not taken beyond what can follow: with 40 bytes left, a count
    // of 1000000 becomes 10. This bounds both the allocation and the reads.
    if (flagCount > bytesLeft / 4) flagCount = bytesLeft / 4;
    // Also reached for a negative count; the old flags are dropped so that none survive from
    // before the load.
    if (flagCount <= 0) {
        GlobalDeclaredFlags_Free();
        return 1;
    }
    MEMORY_FREE(GlobalDeclaredFlags.flags);
    GlobalDeclaredFlags.flags = (uint8_t*)MEMORY_ALLOC((size_t)flagCount);
    GlobalDeclaredFlags.count = flagCount;
    for (int i = 0; i < flagCount; i++) {
        int flag;
        IBuffer::ReadS32(buffer, &flag);
        GlobalDeclaredFlags.flags[i] = flag != 0;
    }
    return 1;
}
