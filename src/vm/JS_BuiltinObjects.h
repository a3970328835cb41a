// The built-in objects of the script-object model, built once while the game
// file loads: the Function and Object prototypes and constructors, the global
// values and functions, the built-ins object (bound as "lc") that exposes
// every registry function, built-in constant and global built-in variable,
// the Array, String, Math, Boolean, error, Number, Date, RegExp and JSON
// objects, and the "resource" object of asset names. Built-in methods are
// function objects without a routine: they have a name and a "length", and
// calling them runs nothing. The global object reaches everything built
// here, so the collector keeps it. Game thread only.
#pragma once

#include "core/RValue.h"
#include "vm/BuiltinVariable.h"

struct TNObjectBase;
struct CInstance;

extern RValue UndefinedValue;
extern RValue NaNValue;
extern RValue InfinityValue;

// The whole set-up; nothing outside script-object mode.
void JS_InitBuiltinObjects();
// The resource object, bound as "resource" once every chunk has been read;
// nothing outside script-object mode.
void JS_InitResourceObject();
// One asset kind of the resource object: its slot count, whether a slot is
// filled, and the name of a filled slot.
struct JSResourceKind {
    int (*count)();
    bool (*exists)(int index);
    const char* (*name)(int index);
};
// The kinds in the resource object's order (later names win), installed by
// the start-up since several tables live above the script layer.
void JS_SetResourceKinds(const JSResourceKind* kinds, int count);
// Forgets that both were built: the next game's global object gets its own.
void JS_ResetBuiltinObjects();

// A built-in function object: Function prototype and class, extensible,
// callable without a routine, the standard instance test and "length".
TNObjectBase* JS_NewBuiltinFunction(double length);
// "[[Construct]]" routine: result := a new plain object.
void JS_ConstructPlainObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// An accessor pair standing for a built-in variable; a side whose routine is
// null stays unset.
TNObjectBase* JS_NewBuiltinAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter);
bool JS_IsGlobalBuiltinName(const char* name);

// Steps of JS_InitBuiltinObjects, in their order of use.
void JS_InitFunctionPrototype();
void JS_InitGlobalObject();
void JS_InitObjectConstructor();
void JS_InitArrayConstructor();
void JS_InitStringConstructor();
void JS_InitMathObject();
void JS_InitBooleanConstructor();
void JS_InitErrorConstructors();
void JS_InitNumberConstructor();
void JS_InitDateConstructor();
void JS_InitRegExpConstructor();
void JS_InitJSONObject();
