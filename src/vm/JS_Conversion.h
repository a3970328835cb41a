// Runtime conversions between script values, shaped on those of ECMAScript:
// to primitive (through an object's "valueOf" and "toString"), to number, to
// boolean, to object (wrapper objects), to 32-bit integers, to text, and the
// relational, equality and strict-equality comparisons. Conversions that can
// run script code return a status: 0 done, 1 failed (the caller reports or
// throws), 2 a script exception is unwinding (pass it on untouched).
// Game thread only.
#pragma once

#include "core/RValue.h"
#include "core/RValue_Convert.h"

struct CInstance;
struct TNObjectBase;

// Hints for to-primitive: the kind of the wanted type.
const int JS_HINT_NUMBER = 0;
const int JS_HINT_STRING = 1;

// out := the value as a real. Strings follow the script grammar: surrounding
// white space, hexadecimal "0x" literals (32-bit, wrapping), "Infinity" with an
// optional sign, and otherwise the C library's decimal reader; anything left
// over gives NaN, an empty or blank text 0. Objects go through their primitive
// value; arrays, pointers and the other non-script kinds leave out untouched.
int JS_ToNumber(RValue* out, const RValue* value);

// Real, string, undefined, int32, int64, null and bool.
bool JS_IsPrimitiveKind(uint32_t kind);

// out := a counted copy of a primitive value, or an object's default value.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
int JS_Object_DefaultValue(TNObjectBase* object, RValue* out, int hint);
bool JS_ToBoolean(const RValue* value);
// out := a wrapper object for a number, string or bool, or the object itself.
int F_JS_ToObject(RValue* out, const RValue* value);
// out := a real holding the integer.
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
bool JS_IsNaNOrInfinite(const double* value);
// out := the text of the value as a new string (a counted copy of a string).
// Out is overwritten without being released: pass an empty value.
int JS_ToString(RValue* out, const RValue* value);

// x < y: out := real 1 or 0, or undefined when either side is NaN.
int JS_LessThan(RValue* out, const RValue* x, const RValue* y, bool leftFirst);
// x == y: out := 1.0 or 0.0.
int JS_Equals(double* out, const RValue* x, const RValue* y);
bool JS_StrictEquals(const RValue* x, const RValue* y);

// The wrapper makers (built-in signature, self and other unused): a Number
// object of argument 0 through JS_ToNumber, a Boolean object of
// JS_ToBoolean; 0 without an argument.
int JS_NewNumberObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
int JS_NewBooleanObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The built-in behind the Object function.
void JS_ObjectConstructor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Makes the value text form append an object's callable "toString" result;
// the object model's set-up calls it. Returns the procedure it replaced.
ObjectTextProc JS_InstallObjectText();
