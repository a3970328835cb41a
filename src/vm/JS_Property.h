// Property access of the script-object model: the read along the prototype
// chain through each object's nearest "[[GetOwnProperty]]" hook, the read that
// runs getters, can-put and put through "[[DefineOwnProperty]]", the define
// steps of arrays and Arguments objects, reads and writes by key value, and
// accessor pairs with the calls of their getter and setter.
//
// Every read writes a counted copy into out (which holds nothing to release on
// entry; unset when absent): the caller releases it. Getter results are fresh
// values, so a read cannot hand out borrowed bits. Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "vm/Code_Function.h"

struct TNObjectBase;

inline void JS_SetUnset(RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = KIND_UNSET;
}
inline RValue JS_ObjectValue(TNObjectBase* object)
{
    RValue value;
    value.kind = KIND_OBJECT;
    value.flags = 0;
    value.pObj = object;
    return value;
}
inline RValue JS_RealValue(double real)
{
    RValue value;
    value.kind = KIND_REAL;
    value.flags = 0;
    value.val = real;
    return value;
}
inline bool JS_IsUnset(const RValue* value) { return RValue_Kind(value) == KIND_UNSET; }
// Unset or undefined.
inline bool JS_IsAbsent(const RValue* value)
{
    return RValue_Kind(value) == KIND_UNSET || RValue_Kind(value) == KIND_UNDEFINED;
}
// An object value holding an accessor pair.
bool JS_IsAccessorPair(const RValue* value);
// A non-null pointer value: the only kind of hook that is ever called.
inline bool JS_IsCallablePointer(const RValue* value)
{
    return value != nullptr && RValue_Kind(value) == KIND_PTR && value->ptr != nullptr;
}

// The object held by the object's own "[[Prototype]]" entry, or null.
TNObjectBase* JS_GetPrototypeObject(TNObjectBase* object);
// The first entry of that name in the named lists along the prototype chain.
RValue* JS_FindHookEntry(TNObjectBase* object, const char* hookName);
// Whether the object's own "[[Class]]" is a string equal to className.
bool JS_HasClass(TNObjectBase* object, const char* className);

void JS_GetProperty(TNObjectBase* object, RValue* out, const char* name);
void JS_GetOwnProperty(TNObjectBase* object, RValue* out, const char* name);
void JS_Get(TNObjectBase* object, RValue* out, const char* name);
bool JS_CanPut(TNObjectBase* object, const char* name);
// Status of the step that did the work (the define statuses).
int JS_Put(TNObjectBase* object, RValue* value, const char* name, int throwFlag);
int JS_ArrayDefineByName(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag);
int JS_ArgumentsDefineByName(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag);
// The define step of plain objects: the nearest callable "[[DefineOwnProperty]]"
// hook, else the standard define.
int JS_DefineByHook(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag);

// True when an array element was stored; otherwise the pair went into the
// named list (false also for a non-object).
bool JS_PutByValue(RValue* objectValue, const RValue* key, const RValue* value);
// True when out was written.
bool JS_GetByValue(RValue* objectValue, const RValue* key, RValue* out);

// Runs the getter of the accessor pair in accessor with thisObject as self;
// out receives the result (undefined when the pair has no getter).
void JS_CallGetter(TNObjectBase* thisObject, RValue* out, RValue* accessor);
// Runs the setter with the value as its one argument; a pair without a
// setter turns the accessor value undefined and runs nothing.
void JS_CallSetter(TNObjectBase* thisObject, RValue* value, RValue* accessor);

// An accessor pair (slots 0 getter, 1 setter, kind 11) of two function
// objects marked callable when their native is given. The natives themselves
// are not kept: the function objects hold only the flag.
TNObjectBase* JS_NewNativeAccessor(BuiltinFunctionProc getter, BuiltinFunctionProc setter);
// An accessor pair of two script values (their payloads, kind 11).
TNObjectBase* JS_NewAccessorPair(const RValue* getter, const RValue* setter);
