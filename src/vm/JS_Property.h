// Stand-in until property access of the script object model lands: the calls
// of an accessor pair's getter and setter.
#pragma once

struct RValue;
struct TNObjectBase;

// Runs the getter of the accessor pair with thisObject as self; out is left
// as it is when no getter runs.
void JS_CallGetter(TNObjectBase* thisObject, RValue* out, RValue* accessor);
// Runs the setter of the accessor pair with thisObject as self.
void JS_CallSetter(TNObjectBase* thisObject, RValue* value, RValue* accessor);
