// Function objects of the script-object model: calls with a this object and
// arguments (script code on the interpreter, or a native built-in), the
// Arguments object every call receives, the callable tests and the standard
// instance test. Function objects are ordinary collected script objects.
// Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct TNObjectBase;

// 0 done, 2 a script exception is unwinding.
int JS_CallFunction(TNObjectBase* thisObject, RValue* result, TNObjectBase* function, int argc, RValue* args);
// 1 when the value is not an object, else as JS_CallFunction.
int JS_CallValue(TNObjectBase* thisObject, RValue* result, RValue* value, int argc, RValue* args);
// Runs the script code of a function object ("[[Call_Script]]" holding a
// pointer) and returns true; false when it has none. Locals: with
// scopeAsLocals the object held in "[[Scope]]" itself (a getter), else new
// locals whose scope parent is that object.
bool JS_RunScriptFunction(TNObjectBase* function, TNObjectBase* thisObject, RValue* result, int argc, RValue* args,
                          bool scopeAsLocals);
// Runs an accessor's function: a getter runs script code in the function's
// scope object itself, a setter in new locals whose parent is that scope.
void JS_RunAccessorFunction(TNObjectBase* function, TNObjectBase* thisObject, RValue* result, int argc, RValue* args,
                            bool getter);

// out := a new Arguments object for a call of function with these arguments;
// "callee" is defined unless noCallee is set.
TNObjectBase* JS_NewArguments(RValue* out, TNObjectBase* function, int argc, RValue* args, bool noCallee);
void JS_ArgumentsGetOwnProperty(TNObjectBase* object, RValue* out, const char* name);

bool JS_IsCallableObject(TNObjectBase* object);
bool JS_IsCallable(const RValue* value);
// 0 not an instance, 1 an instance, 2 the function has no prototype object.
int JS_HasInstance(TNObjectBase* function, RValue* value);
typedef int (*JS_HasInstanceHook)(TNObjectBase* function, RValue* value);

// Slot 0 of owner := a new object (sized like plain objects) with
// "constructor" = owner (flags 6) and "[[Prototype]]" = the Object prototype;
// the slot gets slotFlags. Functions, wrappers, arrays and errors carry one.
void JS_SetPrototypeSlot(TNObjectBase* owner, uint32_t slotFlags);

// A function object that holds no routine: the plain-object setup, then the
// Function prototype and class, "[[Call_Cpp]]" real 1 when callable is set
// (0 when not), the standard instance test and "length".
TNObjectBase* JS_NewFlagFunctionObject(bool callable, double length);

