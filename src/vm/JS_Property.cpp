// Property access: reads and writes through the hooks objects carry as
// internal properties, by-value access of arrays and named lists, accessors.
#include "vm/JS_Property.h"

#include <cmath>
#include <cstring>

#include "vm/CVariableList.h"
#include "vm/JS_Array.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Function.h"
#include "vm/JS_StandardObjects.h"
#include "vm/TNObjectBase.h"

// Reads, writes and defines properties of script objects. Objects carry their property hooks as
// internal entries, which JS_FindHookEntry looks up along the prototype chain. JS_GetProperty asks
// object after object until one answers, and JS_Get then runs the getter if the answer is an
// accessor pair, an object with the getter in slot 0 and the setter in slot 1. JS_Put asks
// JS_CanPut first, then redefines an own data property, calls a setter or defines a new property.
// Access by value works on the element store held under id 1 or on the named list.
bool JS_IsAccessorPair(const RValue* value)
{
    return RValue_Kind(value) == KIND_OBJECT && value->pObj != nullptr && value->pObj->objectKind == OBJKIND_ACCESSOR;
}

TNObjectBase* JS_GetPrototypeObject(TNObjectBase* object)
{
    RValue* prototype = TNObjectBase_FindOwnValue(object, "[[Prototype]]");
    if (prototype == nullptr || RValue_Kind(prototype) != KIND_OBJECT) return nullptr;
    return prototype->pObj;
}

RValue* JS_FindHookEntry(TNObjectBase* object, const char* hookName)
{
    // The nearest entry wins even when it is not a callable pointer, so callers test that
    // themselves. The walk ends at an object without a prototype, so the chain must not loop back.
    for (TNObjectBase* o = object; o; o = JS_GetPrototypeObject(o)) {
        RValue* entry = TNObjectBase_FindOwnValue(o, hookName);
        if (entry) return entry;
    }
    return nullptr;
}

bool JS_HasClass(TNObjectBase* object, const char* className)
{
    // Read from the object itself, so an object that merely inherits from an array is not taken
    // for one.
    RValue* entry = TNObjectBase_FindOwnValue(object, "[[Class]]");
    return entry && RValue_Kind(entry) == KIND_STRING && entry->pRefString && entry->pRefString->text &&
           strcmp(entry->pRefString->text, className) == 0;
}

static void CallGetOwnHook(const RValue* hook, TNObjectBase* object, RValue* out, const char* name)
{
    ((JS_GetOwnPropertyHook)hook->ptr)(object, out, name);
}

void JS_GetProperty(TNObjectBase* object, RValue* out, const char* name)
{
    // Overwrites out without a release, so it must not hold a counted value on entry;
    // JS_GetOwnProperty releases it instead.
    JS_SetUnset(out);
    for (TNObjectBase* o = object; o; o = JS_GetPrototypeObject(o)) {
        // The hook may be inherited but is called with o, the object being searched. Finding none
        // ends the search with out unset; one that is not callable passes on to the next
        // prototype.
        RValue* hook = JS_FindHookEntry(o, "[[GetOwnProperty]]");
        if (hook == nullptr) return;
        if (JS_IsCallablePointer(hook)) CallGetOwnHook(hook, o, out, name);
        if (!JS_IsUnset(out)) return;
    }
}

void JS_GetOwnProperty(TNObjectBase* object, RValue* out, const char* name)
{
    // A hook that is found but not callable leaves out exactly as it was.
    RValue* hook = JS_FindHookEntry(object, "[[GetOwnProperty]]");
    if (hook == nullptr) {
        RValue_Release(out);
        JS_SetUnset(out);
    } else if (JS_IsCallablePointer(hook)) {
        RValue_Release(out);
        JS_SetUnset(out);
        CallGetOwnHook(hook, object, out, name);
    }
}

static bool AccessorSideMissing(TNObjectBase* pair, int side)
{
    RValue* function = GetVarRef(pair, side);
    return JS_IsAbsent(function) || function->pObj == nullptr;
}

void JS_Get(TNObjectBase* object, RValue* out, const char* name)
{
    JS_GetProperty(object, out, name);
    if (!JS_IsAccessorPair(out)) return;
    RValue accessor = *out;
    if (AccessorSideMissing(accessor.pObj, 0)) {
        out->kind = KIND_UNDEFINED;
        out->v64 = 0;
        return;
    }
    // Starts as real 0, which the read returns if the getter's run leaves it alone.
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = KIND_REAL;
    // The object the read began on becomes this, not the prototype that holds the pair.
    JS_CallGetter(object, &result, &accessor);
    *out = result;
}

bool JS_CanPut(TNObjectBase* object, const char* name)
{
    RValue* hook = JS_FindHookEntry(object, "[[GetOwnProperty]]");
    if (hook) {
        if (!JS_IsCallablePointer(hook)) return false;
        RValue own;
        JS_SetUnset(&own);
        CallGetOwnHook(hook, object, &own, name);
        // Stays true when the object has the property itself: a pair is writable if it has a
        // setter, a data property if its flag says so. Otherwise the prototypes are asked.
        bool decided = true;
        bool answer = false;
        if (JS_IsAccessorPair(&own)) {
            answer = !AccessorSideMissing(own.pObj, 1);
        } else if (!JS_IsAbsent(&own)) {
            answer = (own.flags & PROP_WRITABLE) != 0;
        } else {
            decided = false;
        }
        RValue_Release(&own);
        if (decided) return answer;
    }
    if (JS_GetPrototypeObject(object)) {
        RValue found;
        // An inherited data property decides too: if x on a prototype lacks PROP_WRITABLE, writing
        // x to the object is refused even when the object is extensible.
        JS_GetProperty(object, &found, name);
        bool data = !JS_IsAbsent(&found) && !JS_IsAccessorPair(&found);
        bool writable = (found.flags & PROP_WRITABLE) != 0;
        RValue_Release(&found);
        if (data) return writable;
    }
    return JS_IsExtensible(object);
}

int JS_DefineByHook(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag)
{
    RValue* hook = JS_FindHookEntry(object, "[[DefineOwnProperty]]");
    if (JS_IsCallablePointer(hook))
        return ((JS_DefineOwnPropertyHook)hook->ptr)(object, name, descriptor, throwFlag);
    return JS_DefaultDefineOwnProperty(object, name, descriptor, throwFlag);
}

static int DefineByClass(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag)
{
    if (JS_HasClass(object, "Array")) return JS_ArrayDefineByName(object, name, descriptor, throwFlag);
    if (JS_HasClass(object, "Arguments")) return JS_ArgumentsDefineByName(object, name, descriptor, throwFlag);
    return JS_DefineByHook(object, name, descriptor, throwFlag);
}

int JS_Put(TNObjectBase* object, RValue* value, const char* name, int throwFlag)
{
    if (!JS_CanPut(object, name)) {
        if (throwFlag) JS_ThrowTypeError("NoMessage");
        return 0;
    }
    // A copy, so that its flags can be changed without touching the caller's value.
    RValue descriptor = *value;
    RValue* hook = JS_FindHookEntry(object, "[[GetOwnProperty]]");
    if (JS_IsCallablePointer(hook)) {
        RValue own;
        JS_SetUnset(&own);
        CallGetOwnHook(hook, object, &own, name);
        bool data = !JS_IsAbsent(&own) && !JS_IsAccessorPair(&own);
        // Assignment keeps the existing attributes: a property that was not enumerable stays so.
        descriptor.flags = own.flags;
        RValue_Release(&own);
        if (data) return DefineByClass(object, name, &descriptor, throwFlag);
    }
    RValue found;
    JS_GetProperty(object, &found, name);
    // The lookup covers own and inherited pairs; either way the setter gets object as this.
    if (JS_IsAccessorPair(&found)) {
        JS_CallSetter(object, value, &found);
        return 1;
    }
    RValue_Release(&found);
    descriptor.flags = PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE;
    return JS_DefineByHook(object, name, &descriptor, throwFlag);
}

// A name made only of decimal digits (the empty name counts, as 0) that fits
// below limit; false for any other name.
static bool DigitName(const char* name, uint64_t limit, uint64_t* index)
{
    uint64_t number = 0;
    for (const char* p = name; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        number = number * 10 + (uint64_t)(*p - '0');
        // Tested after each digit, so number cannot overflow with the 32-bit limits used here. The
        // limit itself passes: with UINT32_MAX, "4294967295" is accepted and "4294967296" is not.
        if (number > limit) return false;
    }
    *index = number;
    return true;
}

int JS_ArrayDefineByName(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag)
{
    uint64_t index;
    // Names that are no index, such as "length", go to the object's define hook.
    if (!DigitName(name, UINT32_MAX, &index)) return JS_DefineByHook(object, name, descriptor, throwFlag);
    RValue objectValue = JS_ObjectValue(object);
    RValue key = JS_RealValue((double)index);
    JS_PutByValue(&objectValue, &key, descriptor);
    return 1;
}

int JS_ArgumentsDefineByName(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag)
{
    uint64_t index;
    RValue* store = GetVarRef(object, 1);
    // The limit is INT32_MAX because index is cast to int for GetVarRef.
    if (!DigitName(name, INT32_MAX, &index) || RValue_Kind(store) != KIND_OBJECT || store->pObj == nullptr)
        return JS_DefineByHook(object, name, descriptor, throwFlag);
    RValue* element = GetVarRef(store->pObj, (int)index);
    RValue_Copy(element, descriptor);
    // Stored separately so that the element ends up with the descriptor's attributes whatever the
    // copy does with flags.
    element->flags = descriptor->flags;
    return 1;
}

// The element store of an array object, or null.
static TNObjectBase* ElementStore(TNObjectBase* array)
{
    RValue* store = GetVarRef(array, 1);
    return RValue_Kind(store) == KIND_OBJECT ? store->pObj : nullptr;
}

bool JS_PutByValue(RValue* objectValue, const RValue* key, const RValue* value)
{
    if (RValue_Kind(objectValue) != KIND_OBJECT || objectValue->pObj == nullptr) return false;
    TNObjectBase* object = objectValue->pObj;
    // Whole reals from 0 to 4294967295 reach the element store; keys such as 1.5, -1, NaN or a
    // string go to the named list below.
    if (JS_HasClass(object, "Array") && RValue_Kind(key) == KIND_REAL && key->val >= 0 &&
        key->val <= 4294967295.0 && key->val == std::floor(key->val)) {
        TNObjectBase* store = ElementStore(object);
        if (store) {
            JS_ArraySetElement(store, (uint64_t)key->val, value);
            return true;
        }
    }
    if (object->namedList == nullptr) return false;
    object->namedList->Insert(CVariableList::NewNodeByKey(key, value));
    // False tells that the element store was not used, not that the value was dropped.
    return false;
}

bool JS_GetByValue(RValue* objectValue, const RValue* key, RValue* out)
{
    if (RValue_Kind(objectValue) != KIND_OBJECT || objectValue->pObj == nullptr) return false;
    TNObjectBase* object = objectValue->pObj;
    if (!JS_HasClass(object, "Array")) {
        CVariableListNode* node = object->namedList ? object->namedList->FindByKey(key) : nullptr;
        // A miss here returns false and leaves out as it was, whereas a missing array element
        // returns true with out undefined.
        if (node == nullptr) return false;
        RValue_Copy(out, &node->value);
        return true;
    }
    TNObjectBase* store = ElementStore(object);
    double index;
    if (RValue_Kind(key) == KIND_REAL) {
        // Fractions are cut off, so key 2.7 reads element 2.
        index = std::trunc(key->val);
    } else {
        RValue argument = *key;
        index = (double)TNGetInt32(&argument, 0);
    }
    // The test is negated so that NaN is caught as well, since it compares false with any number.
    if (store == nullptr || !(index >= 0) || index >= (double)store->slotCount) {
        RValue_Release(out);
        out->kind = KIND_UNDEFINED;
        return true;
    }
    RValue_Copy(out, GetVarRef(store, (int)index));
    return true;
}

void JS_CallGetter(TNObjectBase* thisObject, RValue* out, RValue* accessor)
{
    if (!JS_IsAccessorPair(accessor)) return;
    if (AccessorSideMissing(accessor->pObj, 0)) {
        RValue_Release(out);
        out->kind = KIND_UNDEFINED;
        return;
    }
    RValue* getter = GetVarRef(accessor->pObj, 0);
    JS_RunAccessorFunction(getter->pObj, thisObject, out, 0, nullptr, true);
}

void JS_CallSetter(TNObjectBase* thisObject, RValue* value, RValue* accessor)
{
    if (!JS_IsAccessorPair(accessor)) return;
    if (AccessorSideMissing(accessor->pObj, 1)) {
        // Without a setter nothing runs and nothing is thrown; the accessor value the caller
        // passed in becomes undefined.
        accessor->kind = KIND_UNDEFINED;
        return;
    }
    RValue* setter = GetVarRef(accessor->pObj, 1);
    RValue result;
    JS_SetUnset(&result);
    JS_RunAccessorFunction(setter->pObj, thisObject, &result, 1, value, false);
    RValue_Release(&result);
}

static TNObjectBase* NewAccessorObject()
{
    TNObjectBase* pair = TNObjectBase_Alloc(2, (int32_t)KIND_UNSET, false);
    // This mark is what JS_IsAccessorPair tests.
    pair->objectKind = OBJKIND_ACCESSOR;
    return pair;
}

TNObjectBase* JS_NewNativeAccessor(BuiltinFunctionProc getter, BuiltinFunctionProc setter)
{
    TNObjectBase* pair = NewAccessorObject();
    BuiltinFunctionProc natives[2] = {getter, setter};
    for (int side = 0; side < 2; side++) {
        RValue* slot = GetVarRef(pair, side);
        slot->kind = KIND_ACCESSOR;
        slot->flags = 0;
        slot->pObj = JS_NewFlagFunctionObject(natives[side] != nullptr, 0);
    }
    return pair;
}

TNObjectBase* JS_NewAccessorPair(const RValue* getter, const RValue* setter)
{
    TNObjectBase* pair = NewAccessorObject();
    const RValue* sides[2] = {getter, setter};
    for (int side = 0; side < 2; side++) {
        RValue* slot = GetVarRef(pair, side);
        slot->kind = KIND_ACCESSOR;
        slot->flags = 0;
        // Copies the payload bits and takes no count. A zero payload, as from an omitted side, is
        // later seen by AccessorSideMissing as no function.
        slot->v64 = sides[side]->v64;
    }
    return pair;
}
