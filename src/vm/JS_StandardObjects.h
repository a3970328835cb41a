// The standard objects of the script-object model that every object maker
// refers to: the prototypes (null until the built-in set-up makes them) and
// the three standard property hooks that plain objects carry. The set-up of
// the built-in objects fills the pointers; the makers of objects, wrappers,
// arrays and errors read them. Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct TNObjectBase;

extern TNObjectBase* ObjectPrototype;
extern TNObjectBase* FunctionPrototype;
extern TNObjectBase* ArrayPrototype;
extern TNObjectBase* StringPrototype;
extern TNObjectBase* BooleanPrototype;
extern TNObjectBase* NumberPrototype;
extern TNObjectBase* DatePrototype;
extern TNObjectBase* RegExpPrototype;
extern RValue ObjectConstructorValue;
extern TNObjectBase* BuiltinsObject;

// The error types, in the order the set-up makes them.
enum JSErrorType : int {
    JS_ERROR = 0,
    JS_EVAL_ERROR,
    JS_RANGE_ERROR,
    JS_REFERENCE_ERROR,
    JS_SYNTAX_ERROR,
    JS_TYPE_ERROR,
    JS_URI_ERROR,
    JS_ERROR_TYPE_COUNT
};
extern TNObjectBase* ErrorPrototypes[JS_ERROR_TYPE_COUNT];
extern const char* const ErrorTypeNames[JS_ERROR_TYPE_COUNT];

// Forgets every standard object (the pointers only: the objects belong to
// the script-object table) and releases the held constructor value.
void JS_ResetStandardObjects();

// Hook signatures, stored as pointer values under "[[GetOwnProperty]]",
// "[[DefineOwnProperty]]" and "[[Delete]]". A read hook writes a counted copy
// of the own value into out (which holds nothing on entry), or unset.
typedef void (*JS_GetOwnPropertyHook)(TNObjectBase* object, RValue* out, const char* name);
typedef int (*JS_DefineOwnPropertyHook)(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag);
typedef void (*JS_DeleteHook)(TNObjectBase* object, RValue* out, const char* name, int strict);

void JS_DefaultGetOwnProperty(TNObjectBase* object, RValue* out, const char* name);
// 1 defined or unchanged, 0 rejected, 2 rejected under the throw flag.
int JS_DefaultDefineOwnProperty(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag);
void JS_DefaultDelete(TNObjectBase* object, RValue* out, const char* name, int strict);
