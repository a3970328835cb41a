// Standard object pointers, and stand-ins for the standard property hooks
// until the built-in objects module replaces them: the read is the full rule,
// the define only checks extensibility before it stores, the delete removes a
// configurable named property.
#include "vm/JS_StandardObjects.h"

#include "vm/CVariableList.h"
#include "vm/Code_Variable.h"
#include "vm/JS_Property.h"
#include "vm/TNObjectBase.h"

TNObjectBase* ObjectPrototype;
TNObjectBase* FunctionPrototype;
TNObjectBase* ArrayPrototype;
TNObjectBase* StringPrototype;
TNObjectBase* BooleanPrototype;
TNObjectBase* NumberPrototype;
TNObjectBase* DatePrototype;
TNObjectBase* RegExpPrototype;
RValue ObjectConstructorValue = {{0}, 0, KIND_UNDEFINED};
TNObjectBase* BuiltinsObject;
TNObjectBase* ErrorPrototypes[JS_ERROR_TYPE_COUNT];
const char* const ErrorTypeNames[JS_ERROR_TYPE_COUNT] = {
    "Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError",
};

void JS_DefaultGetOwnProperty(TNObjectBase* object, RValue* out, const char* name)
{
    JS_SetUnset(out);
    RValue* own = TNObjectBase_FindOwnValue(object, name);
    if (own) {
        *out = RValue_TakeReference(own);
    } else {
        RValue* held = TNObjectBase_FindHeldValue(object, name);
        if (held) *out = RValue_TakeReference(held);
    }
    if (JS_IsAccessorPair(out)) {
        RValue accessor = *out;
        JS_SetUnset(out);
        JS_CallGetter(object, out, &accessor);
    }
}

int JS_DefaultDefineOwnProperty(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag)
{
    RValue current;
    JS_SetUnset(&current);
    JS_GetOwnProperty(object, &current, name);
    bool absent = JS_IsAbsent(&current);
    RValue_Release(&current);
    if (absent && !JS_IsExtensible(object)) return throwFlag ? 2 : 0;
    RValue* held = TNObjectBase_FindHeldValue(object, name);
    if (held) {
        RValue_Copy(held, descriptor);
        held->flags = descriptor->flags;
    } else {
        TNObjectBase_AddValue(object, name, descriptor, descriptor->flags);
    }
    return 1;
}

void JS_DefaultDelete(TNObjectBase* object, RValue* out, const char* name, int strict)
{
    RValue_Release(out);
    out->kind = KIND_BOOL;
    out->val = 1.0;
    CVariableListNode* node = object->namedList ? object->namedList->FindByName(name) : nullptr;
    if (node == nullptr) return;
    if (node->value.flags & PROP_CONFIGURABLE) {
        object->namedList->Remove(node);
    } else {
        out->val = 0.0;
    }
}
