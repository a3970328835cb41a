// Function calls, Arguments objects, callable and instance tests.
#include "vm/JS_Function.h"

#include "core/Error.h"
#include "vm/BuiltinVariable.h"
#include "vm/CVariableList.h"
#include "vm/Code_Function.h"
#include "vm/JS_Conversion.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Property.h"
#include "vm/JS_StandardObjects.h"
#include "vm/CCode.h"
#include "vm/JS_Functions.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"

// Calls function objects and builds the objects that calls need. A call first tries the script
// entry through JS_RunScriptFunction and then the native routine under "[[Call_Cpp]]"; accessors
// can also fall back to a built-in variable routine. What to run is read from the function's own
// bracketed entries, which F_JS_ScriptRef fills in for scripts. Two numbered slots are shared by
// convention: slot 0 of a function holds its prototype object and slot 1 of an Arguments object
// its element store.
static CInstance* AsSelf(TNObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// The native built-in under "[[Call_Cpp]]" when it holds one.
static BuiltinFunctionProc NativeOf(TNObjectBase* function, const char* entryName)
{
    // The entry can exist without a routine, as a null pointer from F_JS_ScriptRef or a number
    // from JS_NewFlagFunctionObject, so it is tested before the cast.
    RValue* entry = TNObjectBase_FindOwnValue(function, entryName);
    return JS_IsCallablePointer(entry) ? (BuiltinFunctionProc)entry->ptr : nullptr;
}

// False means that there is no script entry and nothing ran, so the caller may try another
// routine. True says only that the script was run; an exception shows in the unwinding flag.
bool JS_RunScriptFunction(TNObjectBase* function, TNObjectBase* thisObject, RValue* result, int argc, RValue* args,
                          bool scopeAsLocals)
{
    if (!JS_IsCallablePointer(TNObjectBase_FindOwnValue(function, "[[Call_Script]]"))) return false;
    // The script's compiled code, as recorded when the function object was made.
    RValue* codeEntry = TNObjectBase_FindOwnValue(function, "[[Code]]");
    CCode* code = codeEntry && RValue_Kind(codeEntry) == KIND_PTR ? static_cast<CCode*>(codeEntry->ptr) : nullptr;
    RValue* scopeEntry = TNObjectBase_FindOwnValue(function, "[[Scope]]");
    TNObjectBase* scope = scopeEntry && RValue_Kind(scopeEntry) == KIND_OBJECT ? scopeEntry->pObj : nullptr;
    TNObjectBase* locals = scope;
    // An ordinary call gets fresh locals whose scopeParent leads to the scope the function was
    // made in. With scopeAsLocals, which getters use, the code runs directly on that scope's
    // locals.
    if (!scopeAsLocals) {
        locals = VM_NewLocals(VM_LocalSlotCount(code ? code->byteCode : nullptr));
        locals->scopeParent = scope;
    }
    RValue arguments;
    JS_SetUnset(&arguments);
    TNObjectBase* argumentsObject = JS_NewArguments(&arguments, function, argc, args, false);
    VM_Exec(code, AsSelf(thisObject), AsSelf(thisObject), result, locals, argc, args, argumentsObject);
    return true;
}

// A null function, or one with neither entry, returns 0 and leaves the result untouched.
int JS_CallFunction(TNObjectBase* thisObject, RValue* result, TNObjectBase* function, int argc, RValue* args)
{
    if (function == nullptr) return 0;
    if (!JS_RunScriptFunction(function, thisObject, result, argc, args, false)) {
        BuiltinFunctionProc native = NativeOf(function, "[[Call_Cpp]]");
        if (native) native(result, AsSelf(thisObject), AsSelf(thisObject), argc, args);
    }
    // Neither kind of routine returns a status, so the flag is read after the call to tell whether
    // an exception is unwinding.
    return JS_ExceptionUnwinding() ? 2 : 0;
}

// Adds status 1 for a value that is not an object; JS_CallFunction itself returns 0 or 2.
int JS_CallValue(TNObjectBase* thisObject, RValue* result, RValue* value, int argc, RValue* args)
{
    if (RValue_Kind(value) != KIND_OBJECT) return 1;
    return JS_CallFunction(thisObject, result, value->pObj, argc, args);
}

// Returns no status, so a caller that must know of an exception has to ask JS_ExceptionUnwinding.
void JS_RunAccessorFunction(TNObjectBase* function, TNObjectBase* thisObject, RValue* result, int argc, RValue* args,
                            bool getter)
{
    if (JS_RunScriptFunction(function, thisObject, result, argc, args, getter)) return;
    BuiltinFunctionProc native = NativeOf(function, "[[Call_Cpp]]");
    if (native) {
        native(result, AsSelf(thisObject), AsSelf(thisObject), argc, args);
        return;
    }
    // Last choice, for properties backed by a built-in variable: a getter writes to the result, a
    // setter takes the new value from args. Both use array index 0.
    RValue* variableRoutine = TNObjectBase_FindOwnValue(function, "[[Call_Cpp_Builtin]]");
    if (!JS_IsCallablePointer(variableRoutine)) return;
    if (getter) {
        ((BuiltinVariableGetter)variableRoutine->ptr)(AsSelf(thisObject), 0, result);
    } else {
        ((BuiltinVariableSetter)variableRoutine->ptr)(AsSelf(thisObject), 0, args);
    }
}

// "length" reports the arguments passed, while the store is sized for the larger of passed and
// declared. A function declaring 3 and called with 1 gets length 1 and a store of 3, whose last
// two elements stay undefined.
TNObjectBase* JS_NewArguments(RValue* out, TNObjectBase* function, int argc, RValue* args, bool noCallee)
{
    TNObjectBase* arguments = JS_NewPlainObject(out);
    TNObjectBase_AddReal(arguments, "[[Extensible]]", 1.0, 0);
    TNObjectBase_AddPointer(arguments, "[[GetOwnProperty]]", (void*)&JS_ArgumentsGetOwnProperty, 0);
    TNObjectBase_AddString(arguments, "[[Class]]", "Arguments", 0);
    TNObjectBase_AddReal(arguments, "length", (double)argc, PROP_CONFIGURABLE | PROP_WRITABLE);

    RValue length;
    JS_SetUnset(&length);
    // Without a function the length stays unset and counts as 0 declared arguments.
    if (function) JS_GetProperty(function, &length, "length");
    double declared = RValue_Kind(&length) == KIND_REAL ? length.val : 0.0;
    RValue_Release(&length);
    double count = declared > (double)argc ? declared : (double)argc;
    // Keeps the cast to uint32_t in range: a declared length of 1e10 with 2 arguments falls back
    // to 2.
    if (!(count <= 4294967295.0)) count = argc;

    TNObjectBase* store = TNObjectBase_Alloc((uint32_t)count, (int32_t)KIND_UNDEFINED, false);
    for (int i = argc - 1; i >= 0; i--) {
        RValue* element = GetVarRef(store, i);
        RValue_Copy(element, &args[i]);
        // Replaces whatever flags came with the argument, so passed elements are enumerable,
        // configurable and writable.
        element->flags = PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE;
    }
    // JS_ArgumentsGetOwnProperty reads the store from this same slot.
    TNObjectBase_SetIdObject(arguments, 1, store, 0);

    if (!noCallee) {
        RValue callee;
        callee.kind = KIND_OBJECT;
        callee.flags = PROP_CONFIGURABLE | PROP_WRITABLE;
        callee.pObj = function;
        JS_DefineByHook(arguments, "callee", &callee, 0);
    }
    return arguments;
}

// Serves indexed elements from the store and leaves names such as "length" or "callee" to the
// default lookup.
void JS_ArgumentsGetOwnProperty(TNObjectBase* object, RValue* out, const char* name)
{
    RValue* store = GetVarRef(object, 1);
    if (RValue_Kind(store) == KIND_OBJECT && store->pObj) {
        uint64_t index = 0;
        bool digits = true;
        for (const char* p = name; *p && digits; p++) {
            digits = *p >= '0' && *p <= '9';
            // "12" gives 1, then 12. The 64-bit index cannot wrap, because the next line stops the
            // loop once it passes the 32-bit range, as at "4294967296".
            if (digits) index = index * 10 + (uint64_t)(*p - '0');
            if (index > UINT32_MAX) digits = false;
        }
        // The bound is the store's size, not "length", so a declared but unpassed argument is
        // found here as undefined.
        if (digits && index < store->pObj->slotCount) {
            RValue_Copy(out, GetVarRef(store->pObj, (int)index));
            return;
        }
    }
    JS_DefaultGetOwnProperty(object, out, name);
}

// Tests that an entry is present, not that it holds a usable pointer; the calling functions make
// that stricter test themselves.
bool JS_IsCallableObject(TNObjectBase* object)
{
    return object && (TNObjectBase_FindOwnValue(object, "[[Call_Script]]") ||
                      TNObjectBase_FindOwnValue(object, "[[Call_Cpp]]"));
}

bool JS_IsCallable(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == KIND_OBJECT) return JS_IsCallableObject(value->pObj);
    // Primitives and unset values are quietly not callable, while the remaining kinds, such as
    // arrays and pointers, raise an error.
    if (JS_IsPrimitiveKind(kind) || kind == KIND_UNSET) return false;
    VM_Error("unhandled type for JS_IsCallable");
    return false;
}

// Returns 1 when the function's prototype object is on the value's prototype chain, 0 when it is
// not or the value is no object, and 2 when slot 0 holds no object to compare with.
int JS_HasInstance(TNObjectBase* function, RValue* value)
{
    if (RValue_Kind(value) != KIND_OBJECT) return 0;
    RValue* prototype = GetVarRef(function, 0);
    if (RValue_Kind(prototype) != KIND_OBJECT) return 2;
    // Starts at the value's prototype, so the prototype object does not count as an instance of
    // its own function.
    for (TNObjectBase* o = JS_GetPrototypeObject(value->pObj); o; o = JS_GetPrototypeObject(o)) {
        if (o == prototype->pObj) return 1;
    }
    return 0;
}

TNObjectBase* JS_NewFlagFunctionObject(bool callable, double length)
{
    RValue value;
    JS_SetUnset(&value);
    TNObjectBase* function = JS_NewPlainObject(&value);
    TNObjectBase_AddObject(function, "[[Prototype]]", FunctionPrototype, 0);
    TNObjectBase_AddString(function, "[[Class]]", "Function", 0);
    TNObjectBase_AddReal(function, "[[Extensible]]", 1.0, 0);
    // A number used as a mark, not the address of a routine to run.
    TNObjectBase_AddReal(function, "[[Call_Cpp]]", callable ? 1.0 : 0.0, 0);
    TNObjectBase_AddPointer(function, "[[HasInstance]]", (void*)&JS_HasInstance, 0);
    TNObjectBase_AddReal(function, "length", length, 0);
    return function;
}

// The flags apply to the owner's slot 0; the entries inside the new prototype have fixed flags.
// Owner and prototype end up referring to each other.
void JS_SetPrototypeSlot(TNObjectBase* owner, uint32_t slotFlags)
{
    TNObjectBase* prototype = JS_AllocObject();
    TNObjectBase_AddObject(prototype, "constructor", owner, PROP_CONFIGURABLE | PROP_WRITABLE);
    TNObjectBase_AddObject(prototype, "[[Prototype]]", ObjectPrototype, 0);
    TNObjectBase_SetIdObject(owner, 0, prototype, slotFlags);
}

// Makes a function object for a script id, so CODE_ID_SCRIPT_BASE + 5 stands for script 5. The
// result is left untouched when the id names no script.
void F_JS_ScriptRef(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Below the script base the id names no script (and the difference stays in range).
    int32_t id = argc > 0 ? TNGetInt32(args, 0) : -1;
    CScript* script = id >= CODE_ID_SCRIPT_BASE ? Script_Get(id - CODE_ID_SCRIPT_BASE) : nullptr;
    if (script == nullptr) return;
    CCode* code = script->GetCode();
    TNObjectBase* function = JS_NewPlainObject(result);
    TNObjectBase_AddObject(function, "[[Prototype]]", FunctionPrototype, 0);
    TNObjectBase_AddString(function, "[[Class]]", "Function", 0);
    TNObjectBase_AddReal(function, "[[Extensible]]", 1.0, 0);
    TNObjectBase_AddPointer(function, "[[Call_Cpp]]", nullptr, 0);
    TNObjectBase_AddPointer(function, "[[HasInstance]]", (void*)&JS_HasInstance, 0);
    // The function keeps the locals of the frame that made it: the frame must
    // not free them when it ends.
    VMExecFrame* frame = CurrentVMFrame;
    // VM_FrameLocals is asked first, and level.locals is read only once it has answered with
    // locals.
    if (frame && VM_FrameLocals(frame)) {
        frame->level.localsGiven++;
        TNObjectBase_AddObject(function, "[[Scope]]", frame->level.locals, 0);
    } else {
        // JS_RunScriptFunction reads a null entry as no scope, so the call's locals get a null
        // scopeParent.
        TNObjectBase_AddNull(function, "[[Scope]]", 0);
    }
    TNObjectBase_AddPointer(function, "[[FormalParameters]]", nullptr, 0);
    TNObjectBase_AddPointer(function, "[[Code]]", code, 0);
    // At call time this entry only marks the function as a script; the code that runs comes from
    // "[[Code]]".
    TNObjectBase_AddPointer(function, "[[Call_Script]]", script, 0);
    // JS_NewArguments reads this length back to size its element store.
    TNObjectBase_AddReal(function, "length", code ? (double)code->argumentCount : 0.0, 0);
    TNObjectBase_AddReal(function, "[[Construct]]", 1.0, 0);
    JS_SetPrototypeSlot(function, PROP_CONFIGURABLE | PROP_WRITABLE);
}
