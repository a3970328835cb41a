// The "@@" built-ins of the object model. Faults a script can catch are
// thrown as TypeError or ReferenceError objects; stack faults of the for-in
// built-ins and "$ERROR" are runtime errors.
#include "vm/JS_Functions.h"

#include <cstdio>
#include <cstring>

#include "core/Error.h"
#include "vm/CVariableList.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/JS_Array.h"
#include "vm/JS_Conversion.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Function.h"
#include "vm/JS_Property.h"
#include "vm/TNObjectBase.h"

// Backs the operators that compiled scripts call as built-ins: type and instance tests,
// construction, object literals, scope objects and for-in loops. A for-in loop runs through three
// of them: F_JS_ForInIterator puts a heap-allocated iterator into a script value,
// F_JS_ForInIteratorGetNext advances it with JS_ForInNext, and F_JS_ForInIteratorDelete frees it.
// Underneath, ForIn_Step walks ids, elements and the named list in that order, ForIn_Listed
// filters what it finds, and a chained iterator carries on with the prototype. InitJSFunctions
// binds the script names to the routines.
static const char* const FOR_IN_STACK_ERROR =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// An argument left out by the script reads as a shared unset value, so callers need no argc test
// before looking at it.
static const RValue* Argument(int argc, RValue* args, int index)
{
    static const RValue unset = {{0}, 0, KIND_UNSET};
    return index < argc ? &args[index] : &unset;
}

static void SetBool(RValue* result, bool value)
{
    RValue_Release(result);
    result->kind = KIND_BOOL;
    result->val = value ? 1.0 : 0.0;
}

static void SetUndefined(RValue* result) { RValue_Release(result); }

void F_JS_Error(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    VM_Error("%s", argc > 0 ? TNGetString(args, 0) : "");
}

void F_JS_TypeOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue* value = Argument(argc, args, 0);
    const char* name = "[[unknown]]";
    switch (RValue_Kind(value)) {
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64: name = "number"; break;
    case KIND_STRING: name = "string"; break;
    case KIND_UNDEFINED:
    case KIND_UNSET: name = "undefined"; break;
    case KIND_OBJECT:
        // The presence of an own entry decides, not its value: a function object made with
        // "[[Call_Cpp]]" at real 0 still reports "function". An entry on the prototype does not
        // count.
        name = TNObjectBase_FindOwnValue(value->pObj, "[[Call_Script]]") ||
                       TNObjectBase_FindOwnValue(value->pObj, "[[Call_Cpp]]")
                   ? "function"
                   : "object";
        break;
    case KIND_NULL: name = "object"; break;
    case KIND_BOOL: name = "boolean"; break;
    default: break;
    }
    RValue_SetString(result, name);
}

void F_JS_InstanceOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The right operand comes first in args, the left one second.
    const RValue* right = Argument(argc, args, 0);
    RValue left = *Argument(argc, args, 1);
    if (JS_IsUnset(&left)) return JS_ThrowReferenceError("lhs of instanceof does not exist");
    if (JS_IsUnset(right)) return JS_ThrowReferenceError("rhs of instanceof does not exist");
    // Stored before the remaining checks so that a right side holding a null object answers false.
    SetBool(result, false);
    if (RValue_Kind(right) != KIND_OBJECT)
        return JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
    if (right->pObj == nullptr) return;
    RValue hook;
    JS_SetUnset(&hook);
    JS_GetProperty(right->pObj, &hook, "[[HasInstance]]");
    bool pointer = RValue_Kind(&hook) == KIND_PTR;
    // Copied out before hook is released, because the two failures below are told apart by it: a
    // value of another kind throws (2), a null pointer throws (1).
    void* routine = pointer ? hook.ptr : nullptr;
    RValue_Release(&hook);
    if (!pointer) return JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
    if (routine == nullptr) return JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
    int answer = ((JS_HasInstanceHook)routine)(right->pObj, &left);
    if (answer == 2) return JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    SetBool(result, answer == 1);
}

void F_JS_New(RValue* result, CInstance*, CInstance* other, int argc, RValue* args)
{
    const RValue* constructor = Argument(argc, args, 0);
    if (argc > 0 && JS_IsUnset(constructor))
        return JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    if (RValue_Kind(constructor) != KIND_OBJECT)
        return JS_ThrowTypeError("Trying to construct something which isn't an object");
    // Looked up on the object itself, so an inherited "[[Construct]]" does not make an object
    // constructible.
    RValue* routine = TNObjectBase_FindOwnValue(constructor->pObj, "[[Construct]]");
    // The routine gets the constructor as its self and the arguments after it: new F(a, b) arrives
    // here with argc 3 and the routine sees argc 2.
    if (!JS_IsCallablePointer(routine)) return JS_ThrowTypeError("Trying to construct something that isn't a function");
    ((BuiltinFunctionProc)routine->ptr)(result, reinterpret_cast<CInstance*>(constructor->pObj), other, argc - 1, args + 1);
}

void F_JS_Delete(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) RValue_Release(&args[0]);
    SetUndefined(result);
}

// Self, other or the global scope as an object value; the flags word stays.
static void SetObjectKeepingFlags(RValue* result, TNObjectBase* object)
{
    uint32_t flags = result->flags;
    RValue_Release(result);
    result->kind = KIND_OBJECT;
    result->flags = flags;
    result->pObj = object;
}

void F_JS_This(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    // The cast adjusts no address, so it holds only while the TNObjectBase part lies at the very
    // start of CInstance.
    SetObjectKeepingFlags(result, reinterpret_cast<TNObjectBase*>(self));
}

void F_JS_Other(RValue* result, CInstance*, CInstance* other, int, RValue*)
{
    SetObjectKeepingFlags(result, reinterpret_cast<TNObjectBase*>(other));
}

void F_JS_GlobalScope(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    SetObjectKeepingFlags(result, GlobalScopeObject);
}

void F_JS_NewObject(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    TNObjectBase* object = JS_NewPlainObject(result);
    const uint32_t literal = PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE;
    // Arguments come as name and value pairs; a last name without a value is dropped, so argc 5
    // makes two properties.
    for (int i = 0; i + 1 < argc; i += 2) {
        const RValue* name = &args[i];
        const RValue* value = &args[i + 1];
        // A repeated name overwrites the earlier value instead of adding a second node: a = 1
        // followed by a = 2 leaves one a, equal to 2. Names that are not strings skip this search.
        RValue* held = nullptr;
        if (RValue_Kind(name) == KIND_STRING && name->pRefString && name->pRefString->text)
            held = TNObjectBase_FindHeldValue(object, name->pRefString->text);
        if (held) {
            RValue_Copy(held, value);
            held->flags = literal;
            continue;
        }
        CVariableListNode* node = CVariableList::NewNodeByKey(name, value);
        node->value.flags |= literal;
        object->namedList->Insert(node);
    }
}

void F_JS_NewProperty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The setter is the first argument and the getter the second. One left out arrives as an unset
    // value with a zero payload, which is later treated as a missing side.
    TNObjectBase* pair = JS_NewAccessorPair(Argument(argc, args, 1), Argument(argc, args, 0));
    RValue_Release(result);
    result->kind = KIND_OBJECT;
    result->pObj = pair;
}

// ---- for-in ----

static void ForIn_FirstBucket(JSForInIterator* iterator, CVariableListNode** from)
{
    // from may equal bucketEnd, as it does after the last bucket; the scan then stops at once and
    // currentNode stays null, which marks the list as finished.
    iterator->currentBucket = from;
    iterator->currentNode = nullptr;
    while (iterator->currentBucket < iterator->bucketEnd && *iterator->currentBucket == nullptr)
        iterator->currentBucket++;
    if (iterator->currentBucket < iterator->bucketEnd) iterator->currentNode = *iterator->currentBucket;
}

void JS_ForInInit(JSForInIterator* iterator, TNObjectBase* object, int32_t attributeMask)
{
    *iterator = {};
    // No count is taken here, so object must stay alive for as long as the iterator is used.
    iterator->object = object;
    iterator->index = 2;
    iterator->attributeMask = attributeMask;
    CVariableList* list = object->namedList;
    iterator->bucketEnd = list ? list->buckets + VARIABLE_LIST_BUCKETS : nullptr;
    if (list) ForIn_FirstBucket(iterator, list->buckets);
    // Elements are listed even when the game declares fewer than two
    // instance variables: the element store is id 1 whatever the slot count.
    iterator->state = object->slotCount > 2 && object->propertyMap != nullptr ? 0 : 1;
    // The index is an id in state 0 and an element position in state 1. Ids 0 and 1 are passed
    // over, id 1 being the element store: an object with a property map and 5 slots starts at id
    // 2, one with 2 slots at element 0.
    iterator->index = iterator->state == 0 ? 2 : 0;
}

void JS_ForInFree(JSForInIterator* iterator)
{
    while (iterator) {
        // Read before the delete, as the link lives in the freed iterator.
        JSForInIterator* next = iterator->prototypeIterator;
        delete iterator;
        iterator = next;
    }
}

static void ForIn_EndIds(JSForInIterator* iterator)
{
    iterator->state = 1;
    iterator->index = 0;
}

// The element store held for id 1, or null.
static TNObjectBase* ForIn_ElementStore(TNObjectBase* object)
{
    bool held = object->slots ? object->slotCount > 1 : object->propertyMap != nullptr;
    if (!held) return nullptr;
    RValue* store = GetVarRef(object, 1);
    if (RValue_Kind(store) != KIND_OBJECT || store->pObj == nullptr || store->pObj->slotCount == 0) return nullptr;
    return store->pObj;
}

// One step: key receives a counted copy (or stays unset when the id has no
// name), value points at the listed value (null when there is none).
static void ForIn_Step(JSForInIterator* iterator, RValue* key, const RValue** value)
{
    TNObjectBase* object = iterator->object;
    *value = nullptr;
    // A step may move the state on and yield nothing, so the caller repeats until state 3. The
    // slot count is read afresh at each step, so ids added during the loop are picked up while
    // state is still 0.
    switch (iterator->state) {
    case 0: {
        if ((uint32_t)iterator->index >= object->slotCount) {
            ForIn_EndIds(iterator);
            break;
        }
        int scope = object == GlobalObject ? -5 : -1;
        const char* name = Code_Variable_GetName(nullptr, scope, iterator->index + 100000);
        if (name) RValue_SetString(key, name);
        *value = GetVarRef(object, iterator->index);
        iterator->index++;
        if ((uint32_t)iterator->index >= object->slotCount) ForIn_EndIds(iterator);
        break;
    }
    case 1: {
        TNObjectBase* store = ForIn_ElementStore(object);
        if (store && (uint32_t)iterator->index < store->slotCount) {
            char text[16];
            snprintf(text, sizeof text, "%d", iterator->index);
            RValue_SetString(key, text);
            *value = GetVarRef(store, iterator->index);
            iterator->index++;
            if ((uint32_t)iterator->index >= store->slotCount) iterator->state = 2;
        } else {
            iterator->state = 2;
        }
        break;
    }
    case 2: {
        CVariableListNode* node = iterator->currentNode;
        if (node == nullptr) {
            iterator->state = 3;
            break;
        }
        RValue_Copy(key, &node->key);
        *value = &node->value;
        // The move comes after value is taken, so between calls currentNode is the node the next
        // step returns; it must still be in the list by then.
        if (node->next) {
            iterator->currentNode = node->next;
        } else {
            ForIn_FirstBucket(iterator, iterator->currentBucket + 1);
        }
        if (iterator->currentNode == nullptr) iterator->state = 3;
        break;
    }
    default: break;
    }
}

static bool SameKindAndPayload(const RValue* a, const RValue* b)
{
    // Compares raw bits, so strings match when they share one reference, not when their texts are
    // equal, and 0 differs from -0.
    return RValue_Kind(a) == RValue_Kind(b) && a->v64 == b->v64;
}

// Keys without a name text (numeric keys of the named list) are not listed.
static bool ForIn_Listed(JSForInIterator* iterator, const RValue* key, const RValue* value)
{
    if (value == nullptr || RValue_Kind(key) != KIND_STRING || key->pRefString == nullptr) return false;
    const char* name = key->pRefString->text ? key->pRefString->text : "";
    if (!iterator->includeInternal && strncmp(name, "[[", 2) == 0) return false;
    if (JS_IsUnset(value) || (value->flags & (uint32_t)iterator->attributeMask) == 0) return false;
    if (iterator->startingObject == nullptr) return true;
    RValue mine, theirs;
    JS_SetUnset(&mine);
    JS_SetUnset(&theirs);
    // Compares what the name gives from the starting object with what it gives from this
    // prototype. Different values mean a nearer object overrides the name: with x = 1 on the start
    // and x = 2 here, x is skipped here.
    JS_GetProperty(iterator->startingObject, &theirs, name);
    JS_GetProperty(iterator->object, &mine, name);
    bool same = SameKindAndPayload(&mine, &theirs);
    RValue_Release(&mine);
    RValue_Release(&theirs);
    return same;
}

bool JS_ForInNext(JSForInIterator* iterator, RValue* key)
{
    while (iterator->state != 3) {
        RValue candidate;
        JS_SetUnset(&candidate);
        const RValue* value = nullptr;
        ForIn_Step(iterator, &candidate, &value);
        if (ForIn_Listed(iterator, &candidate, value)) {
            RValue_Release(key);
            *key = candidate;
            return true;
        }
        RValue_Release(&candidate);
    }
    if (!iterator->walkPrototypes) return false;
    // Built on first need, so a loop that ends early does not look at the prototype.
    if (iterator->prototypeIterator == nullptr) {
        TNObjectBase* prototype = JS_GetPrototypeObject(iterator->object);
        if (prototype == nullptr) return false;
        auto* next = new JSForInIterator();
        JS_ForInInit(next, prototype, iterator->attributeMask);
        next->walkPrototypes = 1;
        // Handed down unchanged: in a chain A, B, C the iterators of B and C both compare against
        // A.
        next->startingObject = iterator->startingObject ? iterator->startingObject : iterator->object;
        iterator->prototypeIterator = next;
    }
    if (JS_ForInNext(iterator->prototypeIterator, key)) return true;
    JS_ForInFree(iterator->prototypeIterator);
    iterator->prototypeIterator = nullptr;
    // Cleared so that a further call returns false at once; otherwise it would build a new
    // prototype iterator and list the names again.
    iterator->walkPrototypes = 0;
    return false;
}

void F_JS_ForInIterator(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue* subject = Argument(argc, args, 0);
    uint32_t kind = RValue_Kind(subject);
    // The result is then undefined, not an iterator. F_JS_ForInIteratorDelete ignores such a value
    // but F_JS_ForInIteratorGetNext raises an error for it, so a loop has to test it before its
    // first step.
    if (kind == KIND_UNDEFINED || kind == KIND_NULL || kind == KIND_UNSET) return SetUndefined(result);
    RValue object;
    JS_SetUnset(&object);
    if (F_JS_ToObject(&object, subject) != 0 || RValue_Kind(&object) != KIND_OBJECT || object.pObj == nullptr) {
        RValue_Release(&object);
        return JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
    }
    auto* iterator = new JSForInIterator();
    JS_ForInInit(iterator, object.pObj, PROP_ENUMERABLE);
    iterator->walkPrototypes = 1;
    RValue_Release(result);
    result->kind = KIND_ITERATOR;
    result->ptr = iterator;
}

void F_JS_ForInIteratorGetNext(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue* iterator = Argument(argc, args, 0);
    // Set first, so result is undefined both when the names run out and on a stack fault.
    SetUndefined(result);
    if (RValue_Kind(iterator) != KIND_ITERATOR || iterator->ptr == nullptr) return VM_Error("%s", FOR_IN_STACK_ERROR);
    RValue key;
    JS_SetUnset(&key);
    if (JS_ForInNext((JSForInIterator*)iterator->ptr, &key)) {
        *result = key;
    }
}

void F_JS_ForInIteratorDelete(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue* iterator = argc > 0 ? &args[0] : nullptr;
    if (iterator == nullptr || RValue_Kind(iterator) == KIND_UNDEFINED) return;
    if (RValue_Kind(iterator) != KIND_ITERATOR) return VM_Error("%s", FOR_IN_STACK_ERROR);
    JS_ForInFree((JSForInIterator*)iterator->ptr);
    // The value keeps its iterator kind but with a null pointer, so deleting it again does nothing
    // and a further step is reported as a stack fault.
    iterator->ptr = nullptr;
}

// ---- registration ----

void InitJSFunctions()
{
    struct Entry {
        const char* name;
        BuiltinFunctionProc function;
        int argumentCount;
    };
    static const Entry entries[] = {
        {"$ERROR", F_JS_Error, 1},
        {"ERROR", F_JS_Error, 1},
        {"testFailed", F_JS_Error, 1},
        {"@@typeof@@", F_JS_TypeOf, 1},
        {"@@new@@", F_JS_New, 1},
        {"@@delete@@", F_JS_Delete, 1},
        {"@@try_hook@@", F_JS_TryHook, 2},
        {"@@try_unhook@@", F_JS_TryUnhook, 0},
        {"@@throw@@", F_JS_Throw, 1},
        {"@@finish_catch@@", F_JS_FinishCatch, 0},
        {"@@finish_finally@@", F_JS_FinishFinally, 0},
        {"@@script_ref@@", F_JS_ScriptRef, 0},
        {"@@instanceof@@", F_JS_InstanceOf, 2},
        {"@@This@@", F_JS_This, 0},
        {"@@Other@@", F_JS_Other, 0},
        {"@@GlobalScope@@", F_JS_GlobalScope, 0},
        {"@@NewLCLArray@@", F_JS_NewLCLArray, 0},
        {"@@NewArray@@", F_JS_NewArray, 0},
        {"@@NewObject@@", F_JS_NewObject, 0},
        {"@@NewProperty@@", F_JS_NewProperty, 0},
        {"@@ForInIterator@@", F_JS_ForInIterator, 0},
        {"@@ForInIteratorGetNext@@", F_JS_ForInIteratorGetNext, 0},
        {"@@ForInIteratorDelete@@", F_JS_ForInIteratorDelete, 0},
    };
    // The registered counts are not what the routines go by: "@@NewProperty@@" is entered with 0
    // yet reads up to two arguments, relying on argc.
    for (const Entry& entry : entries) Code_Function_Add(entry.name, entry.function, entry.argumentCount, 1);
}
