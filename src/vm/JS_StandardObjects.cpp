// Standard object pointers and the three standard property hooks: the own
// read, the define under the attribute rules (configurable, enumerable,
// writable in the value's flags word) and the delete. Reads hand out counted
// copies, which the caller releases.
#include "vm/JS_StandardObjects.h"

#include <cstring>

#include "core/Error.h"
#include "vm/CVariableList.h"
#include "vm/Code_Variable.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Property.h"
#include "vm/TNObjectBase.h"

// Keeps the process-wide prototype pointers and supplies the default read, define and delete
// behaviour of script objects. A define fetches the current value through the nearest read hook,
// lets Define_Decide weigh it against the descriptor, and ends in Define_Store or a refusal
// status. Attributes travel in the flags word, so a descriptor is a plain value whose flags carry
// the wished attributes.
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

void JS_ResetStandardObjects()
{
    ObjectPrototype = FunctionPrototype = ArrayPrototype = StringPrototype = nullptr;
    BooleanPrototype = NumberPrototype = DatePrototype = RegExpPrototype = nullptr;
    RValue_Release(&ObjectConstructorValue);
    BuiltinsObject = nullptr;
    for (TNObjectBase*& prototype : ErrorPrototypes) prototype = nullptr;
}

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
        // The pair moves to a local so that out is empty when the getter writes its result, as
        // JS_CallGetter expects, while the pair stays readable for the call.
        RValue accessor = *out;
        JS_SetUnset(out);
        JS_CallGetter(object, out, &accessor);
        // A pair whose getter holds no routine stays in out.
        if (JS_IsUnset(out)) *out = accessor;
    }
}

static bool IsDataValue(const RValue* value) { return !JS_IsAbsent(value) && !JS_IsAccessorPair(value); }

static const char* TextOf(const RValue* value)
{
    return value->pRefString && value->pRefString->text ? value->pRefString->text : "";
}

static double NumberOf(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case KIND_INT32: return (double)value->v32;
    case KIND_INT64: return (double)value->v64;
    default: return value->val;
    }
}

static bool IsNumberKind(uint32_t kind) { return kind == KIND_REAL || kind == KIND_INT32 || kind == KIND_INT64; }

// The same value of the define rules: numbers compared as reals, texts byte
// for byte, objects by identity, undefined and null always; other kinds never.
static bool SameValue(const RValue* a, const RValue* b)
{
    uint32_t kind = RValue_Kind(a);
    if (kind != RValue_Kind(b)) return false;
    if (IsNumberKind(kind)) return NumberOf(a) == NumberOf(b);
    switch (kind) {
    case KIND_STRING: return strcmp(TextOf(a), TextOf(b)) == 0;
    case KIND_OBJECT: return a->pObj == b->pObj;
    case KIND_UNDEFINED:
    case KIND_NULL: return true;
    default: return false;
    }
}

static int Reject(int throwFlag) { return throwFlag ? 2 : 0; }

// The new value replaces the old, attributes included.
static int Define_Store(TNObjectBase* object, const char* name, const RValue* descriptor)
{
    RValue* target = TNObjectBase_FindHeldValue(object, name);
    if (target == nullptr) {
        TNObjectBase_AddValue(object, name, descriptor, descriptor->flags);
        return 1;
    }
    RValue_Copy(target, descriptor);
    // A pointer keeps a single owner: the descriptor's.
    target->flags = RValue_Kind(descriptor) == KIND_PTR ? descriptor->flags & ~RVALUE_FLAG_OWNED : descriptor->flags;
    return 1;
}

static int Define_Decide(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag,
                         const RValue* current)
{
    RValue extensible;
    JS_SetUnset(&extensible);
    JS_GetProperty(object, &extensible, "[[Extensible]]");
    uint32_t extensibleKind = RValue_Kind(&extensible);
    // A missing "[[Extensible]]", or one of another kind, reads as 0.0 and closes the object to
    // new properties. The number is taken out before the value is released.
    double extensibleValue = extensibleKind == KIND_REAL || extensibleKind == KIND_BOOL ? extensible.val : 0.0;
    RValue_Release(&extensible);

    // A current value of undefined counts as no property here, so the extensible test alone
    // decides and the attribute checks below are skipped.
    if (JS_IsAbsent(current)) {
        if (!(extensibleValue > 0.5)) return Reject(throwFlag);
        return Define_Store(object, name, descriptor);
    }
    if (JS_IsUnset(descriptor)) return 1;
    // An exact match of kind, flags and value succeeds before the attribute checks, so defining a
    // locked property again with its own content is not refused.
    if (RValue_Kind(current) == RValue_Kind(descriptor) && current->flags == descriptor->flags &&
        SameValue(current, descriptor))
        return 1;
    bool configurable = (current->flags & PROP_CONFIGURABLE) != 0;
    if (!configurable) {
        if (descriptor->flags & PROP_CONFIGURABLE) return Reject(throwFlag);
        if ((descriptor->flags & PROP_ENUMERABLE) && !(current->flags & PROP_ENUMERABLE)) return Reject(throwFlag);
    }
    bool currentData = IsDataValue(current);
    bool descriptorData = IsDataValue(descriptor);
    if (currentData != descriptorData) {
        VM_Error("one of these is an accessor i guess??");
        return configurable ? Define_Store(object, name, descriptor) : Reject(throwFlag);
    }
    if (!currentData) {
        VM_Error("these are both accessors i guess??");
        return Define_Store(object, name, descriptor);
    }
    // Either bit is enough for a new value: a writable property that is not configurable can still
    // go from 1 to 2, provided the checks above let the descriptor through.
    if (configurable || (current->flags & PROP_WRITABLE)) return Define_Store(object, name, descriptor);
    if (descriptor->flags & PROP_WRITABLE) return Reject(throwFlag);
    if (RValue_Kind(current) != RValue_Kind(descriptor)) return Reject(throwFlag);
    // Exact matches have already returned, so an equal value reaching this point differs in its
    // flags, and the store changes the attributes alone.
    if (SameValue(current, descriptor)) return Define_Store(object, name, descriptor);
    return Reject(throwFlag);
}

int JS_DefaultDefineOwnProperty(TNObjectBase* object, const char* name, RValue* descriptor, int throwFlag)
{
    RValue current;
    JS_SetUnset(&current);
    // Without a callable hook current stays unset and the define is taken as the creation of a new
    // property. The hook hands over a counted copy, hence the release once the decision is made.
    RValue* hook = JS_FindHookEntry(object, "[[GetOwnProperty]]");
    if (JS_IsCallablePointer(hook)) ((JS_GetOwnPropertyHook)hook->ptr)(object, &current, name);
    int status = Define_Decide(object, name, descriptor, throwFlag, &current);
    RValue_Release(&current);
    return status;
}

// Non-empty and all ASCII digits.
static bool IsIndexName(const char* name)
{
    // The loop below would accept an empty name, which would then be deleted as element 0.
    if (*name == 0) return false;
    for (const char* p = name; *p; p++) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

static bool Delete_Element(TNObjectBase* object, const char* name)
{
    RValue* store = GetVarRef(object, 1);
    if (RValue_Kind(store) != KIND_OBJECT || store->pObj == nullptr) return false;
    uint64_t index = 0;
    for (const char* p = name; *p; p++) {
        index = index * 10 + (uint64_t)(*p - '0');
        // Tested after each digit, so the running value stays far from the 64-bit limit however
        // long the name is, and the cast to int below fits. "2147483648" is refused at its last
        // digit.
        if (index > INT32_MAX) return false;
    }
    if (index >= store->pObj->slotCount) return false;
    // The slot is emptied in place: slotCount stays as it is and later elements keep their
    // indexes.
    RValue_Release(GetVarRef(store->pObj, (int)index));
    return true;
}

void JS_DefaultDelete(TNObjectBase* object, RValue* out, const char* name, int strict)
{
    // Unlike the read hooks, this one releases out, so out must hold a valid value on entry. The
    // result is preset to true because deleting a property that is not there succeeds.
    RValue_Release(out);
    out->kind = KIND_BOOL;
    out->val = 1.0;
    if (IsIndexName(name) && (JS_HasClass(object, "Array") || JS_HasClass(object, "Arguments"))) {
        out->val = Delete_Element(object, name) ? 1.0 : 0.0;
        return;
    }
    CVariableListNode* node = object->namedList ? object->namedList->FindByName(name) : nullptr;
    RValue* value = node ? &node->value : TNObjectBase_FindHeldValue(object, name);
    if (value == nullptr || JS_IsUnset(value)) return;
    if (value->flags & PROP_CONFIGURABLE) {
        // A list node is unlinked, while a held value has no node to remove and is marked unset
        // instead, which the test above treats as not there.
        if (node) {
            object->namedList->Remove(node);
        } else {
            RValue_Release(value);
            value->kind = KIND_UNSET;
        }
        return;
    }
    if (strict) JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
    out->val = 0.0;
}
