// Arrays of the script-object model: an object of class "Array" whose
// elements live in a separate element store (slot 1), a record whose slot
// array holds element i at slot i, grown by half again on a write past its
// capacity. Also the two array-literal built-ins. Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct TNObjectBase;
struct CInstance;

// out := a new array object with elementCount unset elements.
TNObjectBase* JS_NewArrayObject(RValue* out, uint32_t elementCount);
// Stores a counted copy of value at index (flags 6), growing the store; the
// entries passed over become undefined. Returns 1.
int JS_ArraySetElement(TNObjectBase* store, uint64_t index, const RValue* value);

// "@@NewArray@@": an array object with one element per argument (flags 7).
void F_JS_NewArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@NewLCLArray@@": a script array value holding the arguments in one row.
void F_JS_NewLCLArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
