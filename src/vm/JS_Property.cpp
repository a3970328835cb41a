// Stand-in accessor calls: no function objects exist yet, so nothing runs.
#include "vm/JS_Property.h"

void JS_CallGetter(TNObjectBase*, RValue*, RValue*) {}

void JS_CallSetter(TNObjectBase*, RValue*, RValue*) {}
