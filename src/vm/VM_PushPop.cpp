// Push, pop, duplicate and conversion handlers: constants from the
// instruction stream and the string tables, variables of every scope through
// the variable access by id and by scope, discards and reorders, and typed
// conversions. A pushed value is a counted copy; a popped value is released
// after it was stored. Scopes that address script objects on the stack
// (-9 by variable name, -10 by key value) and the arguments of enclosing
// functions (-13) go through the object model; its faults are thrown as
// script exceptions, and the handler still keeps its declared stack effect.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue_Convert.h"
#include "data/GameImage.h"
#include "vm/BuiltinVariable.h"
#include "vm/CVariableList.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/JS_Conversion.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Property.h"
#include "vm/JS_StandardObjects.h"
#include "vm/Scope.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Error.h"
#include "vm/VM_FastForms.h"
#include "vm/VM_Handlers.h"
#include "vm/VM_ObjectMode.h"
#include "vm/VariableAccess.h"
#include "world/CInstance.h"
#include "world/CObject.h"

// Table that a VMT_WATCHSTRING push indexes; DoPush checks the index against VMWatchStringCount
// first. While the count is 0 each such push yields a null string entry.
const char* const* VMWatchStrings;
int VMWatchStringCount;

// Copies length bytes into a new record and adds a terminating zero, so length 3 takes a 4-byte
// text buffer. A negative length counts as 0, and text may be null only when the length is 0 or
// less. The record starts with one reference, which belongs to the caller: it must reach a stack
// entry or a value, or be released.
RefCountedString* VMString_New(const char* text, int length)
{
    if (length < 0) length = 0;
    auto* record = (RefCountedString*)MemoryManager_Alloc(sizeof(RefCountedString), __FILE__, __LINE__, false);
    record->text = (char*)MemoryManager_Alloc((size_t)length + 1, __FILE__, __LINE__, false);
    if (length > 0) memcpy(record->text, text, (size_t)length);
    record->text[length] = 0;
    record->refCount = 1;
    record->length = length;
    return record;
}

namespace {

const int NO_INDEX = ARRAY_NO_INDEX;

// The unset kind is the "nothing found yet" marker that the chain and prototype reads test for, so
// a result has to start out like this before it goes into them.
inline RValue Value_Unset()
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_UNSET;
    return value;
}

// A decoded variable reference: the parts popped from the stack, the scope,
// the id and the packed array index.
struct VarRef {
    // The raw reference word, kept for flag tests after decoding. It is 0 for an instruction
    // without an operand, so those tests then find no flag set.
    uint32_t reference;
    int id;
    int scope;
    // NO_INDEX for a plain variable, otherwise the int popped from the stack.
    int index;
    bool scopeFromStack;  // such a scope pops no container values
};

// Pops the reference parts (the index first, then the scope) and decodes the
// reference word of the operand.
inline uint8_t* VarRef_Decode(uint32_t word, uint8_t* sp, const uint8_t* operand, VarRef* ref)
{
    // Without an operand there is nothing to pop: the scope is the immediate of the word, and the
    // id of -1 names no variable.
    if (!(word & VMI_OPERAND_FLAG)) {
        ref->reference = 0;
        ref->id = -1;
        ref->index = NO_INDEX;
        ref->scope = VMI_Immediate(word);
        ref->scopeFromStack = false;
        return sp;
    }
    uint32_t reference;
    memcpy(&reference, operand, 4);
    ref->reference = reference;
    ref->id = (int)(reference & VMREF_ID_MASK);
    ref->index = NO_INDEX;
    // Both flags are inverted: a set bit means the part is not on the stack. With both clear the
    // index lies at sp and the scope at sp + 4, and 8 bytes go. Reading them in the other order
    // would swap the two numbers.
    if (!(reference & VMREF_NO_INDEX)) {
        ref->index = VMStack_ReadInt(sp);
        sp += 4;
    }
    ref->scopeFromStack = !(reference & VMREF_IMMEDIATE_SCOPE);
    if (ref->scopeFromStack) {
        ref->scope = VMStack_ReadInt(sp);
        sp += 4;
    } else {
        ref->scope = VMI_Immediate(word);
    }
    // A scope from the stack near the top of the int range names no instance.
    if ((reference & VMREF_INSTANCE_SCOPE) && __builtin_add_overflow(ref->scope, CODE_ID_SCRIPT_BASE, &ref->scope)) {
        // The builtin has already stored the wrapped sum in the scope, which could look like a
        // valid number. This value is negative, so the scope >= 0 branches of the read and the
        // write do not take it.
        ref->scope = INT32_MIN;
    }
    return sp;
}

// The result is more than message text: reads, writes and deletes through -9 look the property up
// by this name.
const char* VariableName(VMExecFrame* frame, int scope, int id) { return Code_Variable_GetName(VMExecFrame_Name(frame), scope, id); }

inline bool IsContainerScope(int scope) { return scope == VMSCOPE_STACKTOP || scope == VMSCOPE_KEYED; }

// The container value of scopes -9 and -10 and, for -10, the key value below
// it: popped with the reference parts, released once the access is done.
struct Container {
    RValue object;
    RValue key;
};

// Must run right after VarRef_Decode, with the sp it returned. For -10 the object lies at sp and
// the key at sp + 16, 32 bytes in all; for -9 only the object is popped. The stack's references
// pass to the container, so each path out of a handler has to call Container_Release once. Both
// parts are set to unset first, which lets that call run for scopes without a container too.
inline uint8_t* Container_Pop(const VarRef& ref, uint8_t* sp, Container* container)
{
    container->object = Value_Unset();
    container->key = Value_Unset();
    // The prepare pass counts container values only for an immediate scope.
    if (!IsContainerScope(ref.scope) || ref.scopeFromStack) return sp;
    container->object = VMStack_ReadValue(sp);
    if (ref.scope == VMSCOPE_STACKTOP) return sp + 16;
    container->key = VMStack_ReadValue(sp + 16);
    return sp + 32;
}

inline void Container_Release(Container* container)
{
    RValue_Release(&container->object);
    RValue_Release(&container->key);
}

// The object of an object or pointer container, or null.
inline TNObjectBase* Container_Object(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    return kind == KIND_OBJECT || kind == KIND_PTR ? static_cast<TNObjectBase*>(value->ptr) : nullptr;
}

// The object an object value holds, or null (also for no value).
inline TNObjectBase* ObjectIn(const RValue* value)
{
    // Narrower than Container_Object: a pointer value does not count as an object here.
    return value && RValue_Kind(value) == KIND_OBJECT ? value->pObj : nullptr;
}

// A CInstance only when the record is one: self may also be the global
// object or a plain script object.
CInstance* AsInstance(CInstance* self)
{
    // The cast only serves to read objectKind from the common base; CInstance fields may be used
    // only after this test has passed.
    return self && reinterpret_cast<TNObjectBase*>(self)->objectKind == OBJKIND_INSTANCE ? self : nullptr;
}

int SelfObjectIndex(VMExecFrame* frame)
{
    CInstance* self = AsInstance(frame->level.self);
    return self ? self->objectIndex : -1;
}

const char* ScopeObjectName(VMExecFrame* frame, int scope)
{
    if (scope == VMSCOPE_SELF) {
        CInstance* self = AsInstance(frame->level.self);
        return self ? Object_GetName(self->objectIndex) : "<unknown_object>";
    }
    return Scope_GetObjectName(scope);
}

// Local slot of an id, or -1 when the locals object has no such slot.
int LocalSlot(const TNObjectBase* locals, int id)
{
    // Slot numbers are ids counted from CODE_ID_SCRIPT_BASE: base + 3 is slot 3, and with a
    // slotCount of 3 that is out of range and gives -1. An object without a slot array has no
    // bound to compare with, so any slot from 0 up passes, and the caller must go through
    // GetVarRef or test slots itself before indexing the array.
    int slot = id - CODE_ID_SCRIPT_BASE;
    if (locals == nullptr || slot < 0) return -1;
    if (locals->slots && (uint32_t)slot >= locals->slotCount) return -1;
    return slot;
}

bool Locals_Read(TNObjectBase* locals, int id, int index, RValue* out)
{
    if (locals == nullptr) return false;
    // A locals object keeps its variables in one of three ways, tried in this order: a slot array,
    // a list searched by id, or neither, where GetVarRef supplies the slot.
    if (locals->slots) {
        int slot = LocalSlot(locals, id);
        if (slot < 0) return false;
        return Array_GetElement(out, &locals->slots[slot], index);
    }
    if (locals->namedList) return locals->namedList->GetById(id, index, out);
    int slot = id - CODE_ID_SCRIPT_BASE;
    if (slot < 0) return false;
    return Array_GetElement(out, GetVarRef(locals, slot), index);
}

// The chain of enclosing locals: the first set value wins.
bool LocalChain_Read(TNObjectBase* locals, int id, int index, RValue* out)
{
    // The caller passes out as unset; its kind, not the result of Array_GetElement, decides
    // whether the search goes on. Within one scope the slot comes before the named list, and an
    // unset value in either lets the search move on to the parent. So a variable declared but not
    // yet set in the inner function still reads the outer function's value.
    int slot = id - CODE_ID_SCRIPT_BASE;
    for (TNObjectBase* scope = locals; scope; scope = scope->scopeParent) {
        if (scope->slots && slot >= 0 && (uint32_t)slot < scope->slotCount) {
            RValue_Release(out);
            Array_GetElement(out, &scope->slots[slot], index);
        }
        if ((out->kind & KIND_MASK) == KIND_UNSET && scope->namedList && scope->namedList->HasId(id)) {
            scope->namedList->GetById(id, index, out);
        }
        if ((out->kind & KIND_MASK) != KIND_UNSET) return true;
    }
    return false;
}

// False without a self, which Read_Report then reports like any other failed read.
bool Self_Read(VMExecFrame* frame, int id, int index, RValue* out)
{
    return frame->level.self && Instance_GetVariableById(frame->level.self, id, index, out);
}

bool Self_Write(VMExecFrame* frame, int id, int index, RValue* value)
{
    return frame->level.self && Instance_SetVariableById(frame->level.self, id, index, value);
}

bool Global_Write(int id, int index, RValue* value)
{
    if (GlobalObject == nullptr) return false;
    // The setter's outcome is not looked at: a global write fails only when there is no global
    // object.
    GlobalObject_SetVariableById(id, index, value);
    return true;
}

// ---- script objects on the stack and arguments of enclosing functions ----

void Throw_Formatted(void (*thrower)(const char*), const char* format, ...) __attribute__((format(printf, 2, 3)));
void Throw_Formatted(void (*thrower)(const char*), const char* format, ...)
{
    // Longer messages are cut to 511 characters plus the terminator. The buffer ends with this
    // call, so a thrower must copy the text if it needs it afterwards.
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    thrower(message);
}

// The caller picks the error type: Container_Resolve passes the TypeError thrower for undefined
// and null objects, and the ReferenceError thrower for unset ones.
void Throw_Unresolved(VMExecFrame* frame, const VarRef& ref, void (*thrower)(const char*))
{
    Throw_Formatted(thrower, "Variable %s.%s(%d, %d) cannot be resolved.", ScopeObjectName(frame, ref.scope),
                    VariableName(frame, ref.scope, ref.id), ref.id, ref.index);
}

// The object a push through -9 or -10 reads: objects and pointers as they
// are, other values through their wrapper object. Null when the read fails
// (the fault is thrown, or an exception is already unwinding).
TNObjectBase* Container_Resolve(VMExecFrame* frame, const VarRef& ref, const RValue* container)
{
    TNObjectBase* object = Container_Object(container);
    if (object) return object;
    switch (RValue_Kind(container)) {
    case KIND_OBJECT:
    case KIND_PTR:  // a null object resolves to nothing, as undefined does
    case KIND_UNDEFINED: Throw_Unresolved(frame, ref, JS_ThrowTypeError); return nullptr;
    case KIND_UNSET: Throw_Unresolved(frame, ref, JS_ThrowReferenceError); return nullptr;
    default: {
        RValue wrapper = Value_Unset();
        int status = F_JS_ToObject(&wrapper, container);
        // The raw pointer is returned and the wrapper is dropped without a release, because an
        // object value holds no reference.
        if (status == 0 && RValue_Kind(&wrapper) == KIND_OBJECT && wrapper.pObj) return wrapper.pObj;
        RValue_Release(&wrapper);
        // Status 2 means that an exception is already unwinding, and throwing again would replace
        // it with a less exact one.
        if (status != 2) JS_ThrowTypeError("unable to convert to object");
        return nullptr;
    }
    }
}

// Gives an empty string in place of null, so the result can go straight into name lookups. The
// value must be a string, since pRefString is read without a look at the kind; callers use it only
// after Key_ToText returned true.
const char* TextOf(const RValue& value)
{
    return value.pRefString && value.pRefString->text ? value.pRefString->text : "";
}

// The key of a -10 access as text: false when it has none (the fault is
// thrown, or an exception is already unwinding). text is released by the
// caller.
bool Key_ToText(const RValue* key, RValue* text)
{
    *text = Value_Unset();
    int status = JS_ToString(text, key);
    if (status == 0 && RValue_Kind(text) == KIND_STRING) return true;
    if (status != 2) JS_ThrowTypeError("could not convert array-style access key to a string");
    return false;
}

// A -9 read: the variable's name in the object's named list, else the value
// the object holds for the id; while unset, the same in its prototype. An
// accessor found gives what its getter returns.
void Stacktop_Read(TNObjectBase* object, const char* name, int id, int index, RValue* out)
{
    // The loop runs only while out is unset, so the caller must pass it in that way. On each
    // object the name is tried first and the slot for the id second; when both are missing or
    // unset, the continue goes on to the prototype.
    for (TNObjectBase* scope = object; scope && JS_IsUnset(out); scope = JS_GetPrototypeObject(scope)) {
        RValue* held = TNObjectBase_FindOwnValue(scope, name);
        if (held == nullptr || JS_IsUnset(held)) held = TNObjectBase_FindHeldValueAt(scope, id - CODE_ID_SCRIPT_BASE);
        if (held == nullptr || JS_IsUnset(held)) continue;
        RValue_Release(out);
        Array_GetElement(out, held, index);
    }
    // The getter is called with the object the read began at, even when the accessor was found
    // further up in a prototype. The pair is copied first because out then receives the getter's
    // result.
    if (JS_IsAccessorPair(out)) {
        RValue accessor = *out;  // an object value holds no reference
        JS_SetUnset(out);
        JS_CallGetter(object, out, &accessor);
    }
}

// A -10 read: an element of an array object, else the property named by the
// key's text.
void Keyed_Read(TNObjectBase* object, const RValue* key, RValue* out)
{
    RValue objectValue = JS_ObjectValue(object);
    // Arrays take the key as a value, so no text is made for them. For other objects the key
    // becomes text first: the number 5 and the string "5" name the same property.
    if (JS_HasClass(object, "Array")) {
        JS_GetByValue(&objectValue, key, out);
        return;
    }
    RValue text;
    if (Key_ToText(key, &text)) JS_Get(object, out, TextOf(text));
    RValue_Release(&text);
}

// Pushes through -9 and -10 always find something: a failure has been
// thrown and the result is undefined.
void Container_Read(VMExecFrame* frame, const VarRef& ref, const Container& container, RValue* out)
{
    TNObjectBase* object = Container_Resolve(frame, ref, &container.object);
    // Resolving can itself raise an exception, and one may be pending from before; either way no
    // getter or property lookup may run on top of it.
    if (object && !PendingException.pending) {
        if (ref.scope == VMSCOPE_KEYED) Keyed_Read(object, &container.key, out);
        else Stacktop_Read(object, VariableName(frame, ref.scope, ref.id), ref.id, ref.index, out);
    }
    // Undefined instead of unset matters for Read_Report: Variable_Read answers found for these
    // scopes, and an unset value would draw a "not set before reading" message besides the
    // exception.
    if (JS_IsUnset(out)) {
        RValue_Release(out);
        out->v64 = 0;
        out->kind = KIND_UNDEFINED;
    }
}

// A -9 write: into the value held for the id when it is set, else into the
// named property; an accessor's setter takes the value instead. A new
// property gets the flags 7 and is refused by an object that is not
// extensible; an existing one keeps its flags and refuses the value when it
// is not writable.
void Stacktop_Write(TNObjectBase* object, const char* name, int id, int index, RValue* value)
{
    // The slot for the id has priority, and the name is asked only when that slot is missing or
    // unset. If no named property exists either, target stays on the unset slot, which the code
    // below then treats as a new property.
    RValue* slot = TNObjectBase_FindHeldValueAt(object, id - CODE_ID_SCRIPT_BASE);
    RValue* target = slot;
    if (target == nullptr || JS_IsUnset(target)) {
        RValue* named = TNObjectBase_FindOwnValue(object, name);
        if (named) target = named;
    }
    // Has to come before the writable test and the assignment: storing into the target would
    // overwrite the accessor pair itself instead of calling its setter.
    if (target && JS_IsAccessorPair(target)) {
        JS_CallSetter(object, value, target);
        return;
    }
    if (target && !JS_IsUnset(target)) {
        if (!(target->flags & PROP_WRITABLE)) return;
        // Saved and put back around the assignment, so an existing property keeps its own flags
        // whatever the assignment does to them.
        uint32_t flags = target->flags;
        RValue_AssignIndexed(target, value, index);
        target->flags = flags;
        return;
    }
    if (!JS_IsExtensible(object)) {
        // Nothing is added; a slot the object already holds reads undefined.
        if (target) {
            target->v64 = 0;
            target->kind = KIND_UNDEFINED;
        }
        return;
    }
    // An unset slot already held for the id is reused; only when there is none is a property added
    // under the name.
    if (target == nullptr) target = FindOrAddProperty(object, name);
    RValue_AssignIndexed(target, value, index);
    target->flags = PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE;
}

void Container_Write(VMExecFrame* frame, const VarRef& ref, const Container& container, RValue* value)
{
    // Containers that are not objects take nothing, without a message.
    TNObjectBase* object = Container_Object(&container.object);
    if (object == nullptr) return;
    if (ref.scope == VMSCOPE_STACKTOP) {
        Stacktop_Write(object, VariableName(frame, ref.scope, ref.id), ref.id, ref.index, value);
        return;
    }
    RValue text;
    if (Key_ToText(&container.key, &text)) {
        if (JS_HasClass(object, "Array")) {
            // An array answers no own-property reads, so the put's can-put
            // would refuse every element: the array's define step stores it.
            RValue descriptor = *value;
            // The flags are set on a copy, so the value that the caller still has to release stays
            // as it was.
            descriptor.flags = PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE;
            JS_ArrayDefineByName(object, TextOf(text), &descriptor, 0);
        } else {
            JS_Put(object, value, TextOf(text), 0);
        }
    }
    RValue_Release(&text);
}

// The argument of an enclosing function that a -13 reference names: (id >> 8)
// & 0xFF scope parents up from the locals, the Arguments object in that
// locals' slot 0, its element store (held for 1), entry id & 0xFF. Null when
// a step is missing.
RValue* Argument_Find(TNObjectBase* locals, int id)
{
    TNObjectBase* scope = locals;
    // Example: id 0x0203 goes two scope parents up and takes entry 3, while 0x0003 stays in the
    // function's own locals. When the chain ends early the scope is null, and each later step
    // passes that null on to the result.
    for (int level = (id >> 8) & 0xFF; scope && level > 0; level--) scope = scope->scopeParent;
    TNObjectBase* arguments = scope ? ObjectIn(TNObjectBase_FindHeldValueAt(scope, 0)) : nullptr;
    TNObjectBase* store = arguments ? ObjectIn(TNObjectBase_FindHeldValueAt(arguments, 1)) : nullptr;
    return store ? TNObjectBase_FindHeldValueAt(store, id & 0xFF) : nullptr;
}

bool Argument_Read(VMExecFrame* frame, const VarRef& ref, RValue* out)
{
    RValue* argument = Argument_Find(VM_FrameLocals(frame), ref.id);
    return argument && Array_GetElement(out, argument, ref.index);
}

// Reads a variable through its scope; false when nothing was found.
bool Variable_Read(VMExecFrame* frame, const VarRef& ref, const Container& container, RValue* out)
{
    switch (ref.scope) {
    case VMSCOPE_SELF: return Self_Read(frame, ref.id, ref.index, out);
    case VMSCOPE_OTHER: return frame->level.other && Instance_GetVariableById(frame->level.other, ref.id, ref.index, out);
    // The flag is the only thing set here; it makes Read_Report say that no instance was found
    // instead of giving the general read error.
    case VMSCOPE_NOONE: ScopeNotFoundFlag = 1; return false;
    case VMSCOPE_GLOBAL: return GlobalObject && GlobalObject_GetVariableById(ref.id, ref.index, out);
    case VMSCOPE_BUILTIN_OR_SELF:
        // One reference can mean a global or a variable of self; the declared flag of the id
        // decides. For a declared global there is no second try on self when the read fails.
        if (GlobalDeclaredFlags_IsSet(ref.id)) return GlobalObject && GlobalObject_GetVariableById(ref.id, ref.index, out);
        return Self_Read(frame, ref.id, ref.index, out);
    case VMSCOPE_LOCAL: return Locals_Read(VM_FrameLocals(frame), ref.id, ref.index, out);
    case VMSCOPE_LOCAL_OR_SELF:
        // A local slot is tried first, and self only when there is no such slot or its read fails.
        // A slot that reads successfully ends the search even if its value is unset.
        if (LocalSlot(VM_FrameLocals(frame), ref.id) >= 0 && Locals_Read(VM_FrameLocals(frame), ref.id, ref.index, out)) return true;
        return Self_Read(frame, ref.id, ref.index, out);
    case VMSCOPE_GLOBAL_CHAIN: return GlobalScope_GetVariable(ref.id, ref.index, out);
    case VMSCOPE_LOCAL_CHAIN: return LocalChain_Read(VM_FrameLocals(frame), ref.id, ref.index, out);
    // Answers found but leaves the value unset, so outside script-object mode Read_Report gives
    // the "not set" message.
    case VMSCOPE_NONE: return true;
    case VMSCOPE_STACKTOP:
    case VMSCOPE_KEYED: Container_Read(frame, ref, container, out); return true;
    case VMSCOPE_ARGUMENT: return Argument_Read(frame, ref, out);
    default:
        // Scopes from 0 up are resolved by Scope_GetVariableById, as is VMSCOPE_ALL for reads; a
        // write through VMSCOPE_ALL is refused in Variable_Write. The remaining negative numbers
        // are read failures.
        if (ref.scope >= 0 || ref.scope == VMSCOPE_ALL) return Scope_GetVariableById(ref.scope, ref.id, ref.index, out);
        return false;
    }
}

// Gives at most one message per read, the most specific first: a bad array index, then a scope
// without instances, then the general error. It relies on Push_Variable having cleared both flags
// before the read; otherwise it would report the fault of an earlier access.
void Read_Report(VMExecFrame* frame, const VarRef& ref, bool found, const RValue& value)
{
    int scope = ref.scope;
    if (found) {
        // In script-object mode an unset value goes onto the stack without a message, and the
        // handler that uses it as an operand throws.
        if ((value.kind & KIND_MASK) == KIND_UNSET && !ScriptObjectModeFlag) {
            VM_ErrorInFrame(frame, "Variable %s.%s(%d, %d) not set before reading it.", ScopeObjectName(frame, scope),
                            VariableName(frame, scope, ref.id), ref.id, ref.index);
        }
        return;
    }
    if (ArrayIndexError.set) {
        VM_ErrorInFrame(frame, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                        ArrayIndexError.first, ArrayIndexError.second, ArrayIndexError.rowCount,
                        ArrayIndexError.rowLength, scope, VariableName(frame, scope, ref.id), ref.id, ref.index);
    } else if (ScopeNotFoundFlag) {
        VM_ErrorInFrame(frame, "Unable to find any instance for object index '%d' name '%s'", scope,
                        Scope_GetObjectName(scope));
    } else {
        VM_ErrorInFrame(frame, "Push :: Execution Error - Variable Get %d.%s(%d, %d)",
                        scope == VMSCOPE_SELF ? SelfObjectIndex(frame) : scope, VariableName(frame, scope, ref.id),
                        ref.id, ref.index);
    }
}

uint8_t* Push_Variable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    VarRef ref;
    sp = VarRef_Decode(word, sp, operand, &ref);
    Container container;
    sp = Container_Pop(ref, sp, &container);
    RValue value = Value_Unset();
    // Cleared before each read, since the lookups only raise these flags and Read_Report decides
    // by them.
    ArrayIndexError.set = 0;
    ScopeNotFoundFlag = 0;
    bool found = Variable_Read(frame, ref, container, &value);
    // Only now, since the read uses the object and the key. It also comes before the report, so
    // the container's references are gone even if the error does not return here.
    Container_Release(&container);
    Read_Report(frame, ref, found, value);
    // The entry is pushed whether or not the read succeeded. With an index popped and the scope in
    // the word, sp ends 12 bytes lower: 4 up for the index and 16 down for the value.
    sp -= 16;
    VMStack_WriteValue(sp, &value);
    return sp;
}

// Stores into the locals object; false when it has no such slot.
bool Locals_Write(TNObjectBase* locals, int id, int index, const RValue* value)
{
    // True, not false: a write without a locals object is dropped without a message.
    if (locals == nullptr) return true;
    // The named list is used only when there is no slot array, matching the order in Locals_Read.
    // GetVarRef serves both the slot array and the object that has neither.
    if (locals->slots || locals->namedList == nullptr) {
        int slot = LocalSlot(locals, id);
        if (slot < 0) return false;
        RValue_AssignIndexed(GetVarRef(locals, slot), value, index);
        return true;
    }
    locals->namedList->SetById(id, index, value);
    return true;
}

bool LocalChain_Write(TNObjectBase* locals, int id, int index, const RValue* value)
{
    int slot = id - CODE_ID_SCRIPT_BASE;
    for (TNObjectBase* scope = locals; scope; scope = scope->scopeParent) {
        // Only a slot that is already set takes the value; an unset one lets the search go on to
        // the named list and then to the parents. The chain write therefore never creates a
        // variable, and returns false when no scope has it.
        if (scope->slots && slot >= 0 && (uint32_t)slot < scope->slotCount &&
            (scope->slots[slot].kind & KIND_MASK) != KIND_UNSET) {
            RValue_AssignIndexed(&scope->slots[slot], value, index);
            return true;
        }
        // Knowing the id is enough here, even if its value is unset, whereas LocalChain_Read would
        // pass over such a value and look in the parent.
        if (scope->namedList && scope->namedList->HasId(id)) {
            scope->namedList->SetById(id, index, value);
            return true;
        }
    }
    return false;
}

bool Argument_Write(VMExecFrame* frame, const VarRef& ref, const RValue* value)
{
    RValue* argument = Argument_Find(VM_FrameLocals(frame), ref.id);
    // Reports the fault itself with the entry and the level taken from the id, then returns true
    // so that DoPop does not add the read-only message of Pop_Report.
    if (argument == nullptr) {
        VM_ErrorInFrame(frame, "Unable to find any instance for argument scope '%d / %d'", ref.id & 0xFF,
                        (ref.id >> 8) & 0xFF);
        return true;
    }
    RValue_AssignIndexed(argument, value, ref.index);
    return true;
}

// Writes a variable through its scope; false when the store failed (the
// caller reports it), true also when a message was already given.
bool Variable_Write(VMExecFrame* frame, const VarRef& ref, const Container& container, RValue* value)
{
    switch (ref.scope) {
    case VMSCOPE_SELF: return Self_Write(frame, ref.id, ref.index, value);
    case VMSCOPE_OTHER: return frame->level.other && Instance_SetVariableById(frame->level.other, ref.id, ref.index, value);
    case VMSCOPE_GLOBAL: return Global_Write(ref.id, ref.index, value);
    case VMSCOPE_BUILTIN_OR_SELF:
    case VMSCOPE_LOCAL_OR_SELF:
        // Locals are not considered for either scope: VMSCOPE_LOCAL_OR_SELF reads a local first,
        // but its write goes to the declared global or to self.
        if (GlobalDeclaredFlags_IsSet(ref.id)) return Global_Write(ref.id, ref.index, value);
        return Self_Write(frame, ref.id, ref.index, value);
    case VMSCOPE_LOCAL: return Locals_Write(VM_FrameLocals(frame), ref.id, ref.index, value);
    case VMSCOPE_GLOBAL_CHAIN: return GlobalScope_SetVariable(ref.id, ref.index, value);
    case VMSCOPE_LOCAL_CHAIN: return LocalChain_Write(VM_FrameLocals(frame), ref.id, ref.index, value);
    case VMSCOPE_STACKTOP:
    case VMSCOPE_KEYED: Container_Write(frame, ref, container, value); return true;
    case VMSCOPE_ARGUMENT: return Argument_Write(frame, ref, value);
    default:
        if (ref.scope >= 0) return Scope_SetVariableById(ref.scope, ref.id, ref.index, value);
        // Reached by negative scopes without a case of their own, among them the INT32_MIN that
        // VarRef_Decode sets on overflow. The message is given on the spot, hence true.
        VM_ErrorInFrame(frame, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope,
                        VariableName(frame, ref.scope, ref.id));
        return true;
    }
}

// The value a pop stores, read from a typed entry; false for a type that has
// none. int64 entries become reals when the value lies above the reference.
// A watch-string entry is no value a pop takes, but its string is read so the
// caller can release it.
bool Pop_ReadValue(int type, const uint8_t* at, bool int64AsReal, RValue* value, int* bytes)
{
    // The payload is zeroed first so that types without a value leave no stray pointer for the
    // caller's release. The byte count is set for those types as well, so sp still moves past the
    // entry.
    value->flags = 0;
    value->v64 = 0;
    *bytes = VMStackSizes[type];
    switch (type) {
    case VMT_DOUBLE: value->val = VMStack_ReadDouble(at); value->kind = KIND_REAL; return true;
    case VMT_INT: value->val = VMStack_ReadInt(at); value->kind = KIND_REAL; return true;
    case VMT_LONG:
        // A real holds whole numbers exactly only up to 2^53: 9007199254740993 is stored as
        // 9007199254740992. With the flag off the value keeps all 64 bits as an int64.
        if (int64AsReal) {
            value->val = (double)VMStack_ReadInt64(at);
            value->kind = KIND_REAL;
        } else {
            value->v64 = VMStack_ReadInt64(at);
            value->kind = KIND_INT64;
        }
        return true;
    // Any nonzero entry is normalised, so 7 is stored as 1.0.
    case VMT_BOOL: value->val = VMStack_ReadInt(at) != 0 ? 1.0 : 0.0; value->kind = KIND_BOOL; return true;
    case VMT_STRING: value->pRefString = VMStack_ReadString(at); value->kind = KIND_STRING; return true;
    case VMT_VAR: *value = VMStack_ReadValue(at); return true;
    case VMT_WATCHSTRING: value->pRefString = VMStack_ReadString(at); value->kind = KIND_STRING; return false;
    default: value->kind = KIND_UNDEFINED; return false;
    }
}

// A delete through -9 or -10: the object's "[[Delete]]" hook with the
// variable's name or the key's text; real 0 for a container that is no
// object.
void Container_Delete(VMExecFrame* frame, const VarRef& ref, const Container& container, RValue* result)
{
    // The result keeps the bool 0 that Pop_Delete prepared, and is still pushed after the throw.
    if (JS_IsUnset(&container.object)) {
        JS_ThrowReferenceError("Cannot find variable to delete");
        return;
    }
    TNObjectBase* object = Container_Object(&container.object);
    // The payload is already zero from Pop_Delete, so changing the kind is enough to make real 0.
    // That stays the answer for a container that is no object and for an object without a callable
    // hook.
    result->kind = KIND_REAL;
    if (object == nullptr) return;
    RValue text = Value_Unset();
    const char* name = VariableName(frame, ref.scope, ref.id);
    if (ref.scope == VMSCOPE_KEYED) {
        if (!Key_ToText(&container.key, &text)) return;
        name = TextOf(text);
    }
    RValue* hook = JS_FindHookEntry(object, "[[Delete]]");
    if (JS_IsCallablePointer(hook)) {
        result->kind = KIND_BOOL;
        ((JS_DeleteHook)hook->ptr)(object, result, name, 0);
    }
    // For -10 the name points into this text, so it must live until the hook has returned.
    RValue_Release(&text);
}

// Pushes a 16-byte result for each scope, so the stack effect does not depend on the outcome.
// Scopes without a case of their own answer bool 0 and delete nothing.
uint8_t* Pop_Delete(const VarRef& ref, const Container& container, uint8_t* sp, VMExecFrame* frame)
{
    RValue result;
    result.flags = 0;
    result.v64 = 0;
    result.kind = KIND_BOOL;
    switch (ref.scope) {
    case VMSCOPE_LOCAL: {
        RValue local = Value_Unset();
        // The success flag can be ignored: a failed read leaves the value unset, which answers 0.
        // Nothing is removed in this scope; the answer is 1 only when the variable holds
        // undefined.
        Locals_Read(VM_FrameLocals(frame), ref.id, NO_INDEX, &local);
        result.val = (local.kind & KIND_MASK) == KIND_UNDEFINED ? 1.0 : 0.0;
        RValue_Release(&local);
        break;
    }
    case VMSCOPE_LOCAL_CHAIN: {
        int slot = LocalSlot(VM_FrameLocals(frame), ref.id);
        // Looks only at the innermost locals, not at the parents. The slot is released only when
        // its flag bit 2 is set, the same bit DoPop clears from a value whose reference word has
        // VMREF_CLEAR_FLAG.
        if (slot >= 0 && VM_FrameLocals(frame)->slots && (VM_FrameLocals(frame)->slots[slot].flags & 2)) {
            RValue_Release(&VM_FrameLocals(frame)->slots[slot]);
            result.val = 1.0;
        }
        break;
    }
    case VMSCOPE_GLOBAL_CHAIN: result.val = GlobalScope_DeleteVariable(ref.id, ref.index) ? 1.0 : 0.0; break;
    case VMSCOPE_STACKTOP:
    case VMSCOPE_KEYED: Container_Delete(frame, ref, container, &result); break;
    default: break;
    }
    sp -= 16;
    VMStack_WriteValue(sp, &result);
    return sp;
}

void Pop_Report(VMExecFrame* frame, const VarRef& ref)
{
    const char* name = VariableName(frame, ref.scope, ref.id);
    // Meaningful only because the pop handlers clear the flag just before the store; a failed
    // store without an index fault is taken for a read-only variable.
    if (ArrayIndexError.set) {
        VM_ErrorInFrame(frame, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                        ArrayIndexError.first, ArrayIndexError.second, ArrayIndexError.rowCount,
                        ArrayIndexError.rowLength, ref.scope, name, ref.id, ref.index);
    } else {
        VM_ErrorInFrame(frame, "Pop :: Execution Error - Variable set failed %s - read only variable?", name);
    }
}

// Moves the top entry below others. With an int on top and a low byte of 2, the 8 bytes under it
// move up to sp and the int lands at sp + 8. Both counts are signed and in units of 4 bytes; a low
// byte of 0 or less moves nothing.
uint8_t* Pop_Swap(uint32_t word, uint8_t* sp)
{
    int length = VMStackSizes[VMI_Type2(word)];
    if (VMI_Type2(word) > VMT_STRING) length = 0;
    int below = 4 * (int8_t)(word & 0xFF);
    if (below > 0 && length > 0) {
        // Room for the largest entry, the 16-byte variable; types beyond VMT_STRING were given
        // length 0 above and never reach the copy.
        uint8_t top[16];
        memcpy(top, sp, (size_t)length);
        memmove(sp, sp + length, (size_t)below);
        memcpy(sp + below, top, (size_t)length);
    }
    // The second byte then shifts sp by itself, so one instruction can reorder entries and also
    // discard some: a value of 1 drops 4 bytes.
    return sp + 4 * (int8_t)((word >> 8) & 0xFF);
}

}  // namespace

// ---- pushes ----

uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    switch (VMI_Type1(word)) {
    case VMT_DOUBLE:
    case VMT_LONG:
        // The stack grows downwards, so sp moves first. The operand bytes are already in stack
        // form and are copied as they are; memcpy puts no alignment demand on the instruction
        // stream.
        sp -= 8;
        memcpy(sp, operand, 8);
        return sp;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL:
        sp -= 4;
        memcpy(sp, operand, 4);
        return sp;
    case VMT_SHORT:
        sp -= 4;
        // The number sits in the instruction word, so no operand is read; it becomes a 4-byte int
        // entry.
        VMStack_WriteInt(sp, VMI_Immediate(word));
        return sp;
    case VMT_STRING: {
        int32_t index;
        memcpy(&index, operand, 4);
        int length = 0;
        const char* text = GameStrings_Get(index, &length);
        sp -= 8;
        // Each push makes its own record, so the entry can be released without touching the string
        // table. A null text gives an empty string.
        VMStack_WriteString(sp, VMString_New(text, text ? length : 0));
        return sp;
    }
    case VMT_WATCHSTRING: {
        int32_t index;
        memcpy(&index, operand, 4);
        // An index outside the table and an empty text both push a null string pointer, so code
        // that takes such an entry must accept null.
        const char* text = index >= 0 && index < VMWatchStringCount ? VMWatchStrings[index] : nullptr;
        sp -= 8;
        VMStack_WriteString(sp, text && text[0] ? VMString_New(text, (int)strlen(text)) : nullptr);
        return sp;
    }
    case VMT_VAR: return Push_Variable(word, sp, operand, frame);
    default: return sp;
    }
}

uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    uint32_t reference;
    memcpy(&reference, operand, 4);
    int id = (int)(reference & VMREF_ID_MASK);
    int slot = LocalSlot(VM_FrameLocals(frame), id);
    // Takes a counted reference because the slot keeps its own. Array indexes play no part in this
    // short form: the whole variable is pushed.
    RValue value = slot >= 0 ? RValue_TakeReference(GetVarRef(VM_FrameLocals(frame), slot)) : Value_Unset();
    sp -= 16;
    // Written before the check, so the entry is in place whether or not the error call returns.
    VMStack_WriteValue(sp, &value);
    if ((value.kind & KIND_MASK) == KIND_UNSET) {
        VM_ErrorInFrame(frame, "local variable %s(%d, %d) not set before reading it.",
                        VariableName(frame, VMSCOPE_LOCAL, id), id, NO_INDEX);
    }
    return sp;
}

uint8_t* DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    uint32_t reference;
    memcpy(&reference, operand, 4);
    int id = (int)(reference & VMREF_ID_MASK);
    // The global object uses the same id-to-slot numbering as a locals object, so the same helper
    // does the range check.
    int slot = LocalSlot(GlobalObject, id);
    RValue value = slot >= 0 ? RValue_TakeReference(GetVarRef(GlobalObject, slot)) : Value_Unset();
    sp -= 16;
    VMStack_WriteValue(sp, &value);
    if ((value.kind & KIND_MASK) == KIND_UNSET) {
        VM_ErrorInFrame(frame, "global variable %s(%d, %d) not set before reading it.",
                        VariableName(frame, VMSCOPE_GLOBAL, id), (int)reference, NO_INDEX);
    }
    return sp;
}

uint8_t* DoPushBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int index = Fast_BuiltinIndex(operand);
    if (index >= g_BuiltinVariableCount) {
        VM_ErrorInFrame(frame, "DoPushBuiltin :: variable index is out of range %d max is %d", index,
                        g_BuiltinVariableCount);
    }
    return Stack_PushBuiltin(index, sp);
}

// ---- pops ----

uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int type1 = VMI_Type1(word);
    int type2 = VMI_Type2(word);
    // The swap form names no variable, so it has to leave before the operand is decoded as a
    // reference.
    if (type1 == VMT_SHORT) return Pop_Swap(word, sp);
    if (type1 != VMT_INT && type1 != VMT_VAR) {
        VM_ErrorInFrame(frame, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    RValue value;
    int bytes = 0;
    bool readable = true;
    // The two forms differ in where the value lies. With VMT_INT it is on top, followed by index,
    // scope and containers; with VMT_VAR the index, scope and containers come first and the value
    // lies below them. Reading at the wrong moment would take an index for the value.
    if (type1 == VMT_INT) {
        readable = Pop_ReadValue(type2, sp, true, &value, &bytes);
        sp += bytes;
    }
    VarRef ref;
    sp = VarRef_Decode(word, sp, operand, &ref);
    Container container;
    sp = Container_Pop(ref, sp, &container);
    if (type1 == VMT_VAR) {
        // A delete has no value on the stack: after the reference parts it pushes its result
        // instead, and the instruction stream needs that entry.
        if (type2 == VMT_DELETE) {
            sp = Pop_Delete(ref, container, sp, frame);
            Container_Release(&container);
            return sp;
        }
        if (type2 == VMT_UNDEFINED) {
            // Sets an existing variable to undefined and pops no value. The id CODE_ID_SCRIPT_BASE
            // is slot 0, where Argument_Find expects the Arguments object, so it is left alone.
            if (ref.scope == VMSCOPE_LOCAL_CHAIN && ref.id != CODE_ID_SCRIPT_BASE) {
                RValue undefined;
                undefined.v64 = 0;
                undefined.flags = 0;
                undefined.kind = KIND_UNDEFINED;
                LocalChain_Write(VM_FrameLocals(frame), ref.id, NO_INDEX, &undefined);
            }
            Container_Release(&container);
            return sp;
        }
        readable = Pop_ReadValue(type2, sp, false, &value, &bytes);
        sp += bytes;
    }
    if (!readable) {
        VM_ErrorInFrame(frame, "Pop :: Execution Engine");
        // Only a watch evaluation comes back: what was read goes.
        RValue_Release(&value);
        Container_Release(&container);
        return sp;
    }
    if (ref.reference & VMREF_CLEAR_FLAG) value.flags &= ~2u;
    ArrayIndexError.set = 0;
    // An unset value is not stored in script-object mode. The throw does not leave the function,
    // so the releases below still run.
    if (ScriptObjectModeFlag && JS_IsUnset(&value)) {
        Throw_Formatted(JS_ThrowReferenceError, "Attempting to set variable %s to an invalid value",
                        VariableName(frame, ref.scope, ref.id));
    } else if (!Variable_Write(frame, ref, container, &value)) {
        Pop_Report(frame, ref);
    }
    // The store took its own reference, so the one that came from the stack has to go, after a
    // failed store as well.
    RValue_Release(&value);
    Container_Release(&container);
    return sp;
}

uint8_t* DoPopLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    uint32_t reference;
    memcpy(&reference, operand, 4);
    int index = NO_INDEX;
    if (!(reference & VMREF_NO_INDEX)) {
        index = VMStack_ReadInt(sp);
        sp += 4;
    }
    // A scope on the stack is skipped unread, since this handler stores only into locals; the 4
    // bytes still have to go to reach the value.
    if (!(reference & VMREF_IMMEDIATE_SCOPE)) sp += 4;
    RValue value = VMStack_ReadValue(sp);
    int id = (int)(reference & VMREF_ID_MASK);
    TNObjectBase* locals = VM_FrameLocals(frame);
    int slot = LocalSlot(locals, id);
    // On this path the reference moves from the stack into the slot, so there must be no release.
    // The path below copies instead and releases the popped value afterwards; mixing the two would
    // free a value still in use or leak it.
    if (index == NO_INDEX && slot >= 0 && locals->slots) {
        // The common case: the slot takes the popped value's reference.
        RValue_Place(&locals->slots[slot], value);
        return sp + 16;
    }
    ArrayIndexError.set = 0;
    // Built only so that Pop_Report can name the variable; the store itself uses the plain parts.
    VarRef ref = {reference, id, VMSCOPE_LOCAL, index, false};
    if (!Locals_Write(locals, id, index, &value)) Pop_Report(frame, ref);
    RValue_Release(&value);
    return sp + 16;
}

// ---- duplicates ----

static int DupEntryBytes(int typeByte)
{
    switch (typeByte) {
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL: return 4;
    case VMT_DOUBLE:
    case VMT_LONG:
    case VMT_STRING: return 8;
    case VMT_VAR: return 16;
    // Size 0 makes DoDup leave the stack as it is.
    default: return 0;
    }
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int typeByte = (int)((word >> 16) & 0xFF);
    // A nonzero second byte selects the swap mode, which reorders entries and copies none, so no
    // reference counts change.
    if (word & 0xFF00) {
        if (typeByte == VMT_VAR) {
            // The top k entries trade places with the m entries under them. With k = 2 and m = 1
            // the order A, B, C from the top becomes C, A, B. Four bits each limit k to 15, which
            // is exactly what the buffer holds.
            int k = (int)((word >> 4) & 0xF);
            int m = (int)(word & 0xF);
            if (k > 0 && m > 0) {
                uint8_t moved[15 * 16];
                memcpy(moved, sp, (size_t)k * 16);
                memmove(sp, sp + k * 16, (size_t)m * 16);
                memcpy(sp + m * 16, moved, (size_t)k * 16);
            }
        } else if (typeByte < 7) {
            VM_Error("Argument type %d currently unhandled by DoDup swap mode", typeByte);
        }
        return sp;
    }
    int size = DupEntryBytes(typeByte);
    if (size == 0) return sp;
    // The field holds the count less one: 0 duplicates the top entry, and 1 with VMT_INT copies
    // the top two, 8 bytes in all.
    int count = (int)(word & 0x7FFF) + 1;
    uint8_t* from = sp;
    sp -= count * size;
    memcpy(sp, from, (size_t)(count * size));
    for (int i = 0; i < count; i++) {
        uint8_t* at = sp + i * size;
        // After the raw copy both entries point to the same data. Each variable copy takes its own
        // reference and each string copy gets a new record; without that, releasing both entries
        // would give up one reference twice.
        if (typeByte == VMT_VAR) {
            RValue value = VMStack_ReadValue(at);
            value = RValue_TakeReference(&value);
            VMStack_WriteValue(at, &value);
        } else if (typeByte == VMT_STRING) {
            RefCountedString* record = VMStack_ReadString(at);
            if (record) VMStack_WriteString(at, VMString_New(record->text, record->text ? record->length : 0));
        }
    }
    return sp;
}

// ---- conversions ----

namespace {

// DoConv casts the VMT type straight to this enum, so the first seven entries must keep the order
// of the stack types. CS_NONE stands for a source that cannot be converted.
enum ConvSource : uint8_t { CS_DOUBLE, CS_FLOAT, CS_INT32, CS_INT64, CS_BOOL, CS_VARIABLE, CS_STRING, CS_NONE };

RefCountedString* String_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
RefCountedString* String_Format(const char* format, ...)
{
    char text[64];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) length = 0;
    // vsnprintf returns the length the full text would have had, so a cut text is limited to the
    // 63 characters that are really in the buffer.
    if (length >= (int)sizeof text) length = (int)sizeof text - 1;
    return VMString_New(text, length);
}

// An exact, case-sensitive match: "True" and "1" are not true.
bool IsTrueText(const char* text) { return text && strcmp(text, "true") == 0; }

}  // namespace

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int type1 = VMI_Type1(word);
    int type2 = VMI_Type2(word);
    int kind = VMI_Kind(word);
    // Either of the two low mode bits sends the word to the object-mode handler, which does the
    // whole job and returns its own sp.
    if (kind & 3) return VMObject_Conv(word, sp, frame);

    // The source, with a variable first resolved by its kind.
    int source = type1 <= VMT_STRING ? type1 : CS_NONE;
    double d = 0;
    float f = 0;
    int32_t i = 0;
    int64_t l = 0;
    RefCountedString* s = nullptr;
    RValue value = {};
    value.kind = KIND_UNDEFINED;
    bool reported = false;
    switch (type1) {
    case VMT_DOUBLE: d = VMStack_ReadDouble(sp); break;
    case VMT_FLOAT: memcpy(&f, sp, 4); break;
    case VMT_INT:
    case VMT_BOOL: i = VMStack_ReadInt(sp); break;
    case VMT_LONG: l = VMStack_ReadInt64(sp); break;
    case VMT_STRING: s = VMStack_ReadString(sp); break;
    case VMT_VAR:
        value = VMStack_ReadValue(sp);
        // Most kinds map to a plain source so that they share its rules: a bool variable converts
        // like a double, and undefined and null convert like false, which makes 0 or the text
        // "false". Arrays and pointers stay CS_VARIABLE and go through the general getters.
        switch (value.kind & KIND_MASK) {
        case KIND_REAL:
        case KIND_BOOL: source = CS_DOUBLE; d = value.val; break;
        case KIND_STRING: source = CS_STRING; s = value.pRefString; break;
        case KIND_UNDEFINED:
        case KIND_NULL: source = CS_BOOL; i = 0; break;
        case KIND_INT32: source = CS_INT32; i = value.v32; break;
        case KIND_INT64: source = CS_INT64; l = value.v64; break;
        case KIND_ARRAY:
        case KIND_PTR: break;
        case KIND_UNSET:
            JS_ThrowReferenceError("DoConv :1: Could not find variable");
            source = CS_NONE;
            // Marks the fault as already raised, so the general conversion error further down
            // stays quiet.
            reported = true;
            break;
        default:
            VM_ErrorInFrame(frame, "DoConv :1: Malformed variable");
            source = CS_NONE;
            reported = true;
            break;
        }
        break;
    // Read only so that the release below can give up its reference.
    case VMT_WATCHSTRING: s = VMStack_ReadString(sp); break;
    default: break;
    }

    const char* text = s && s->text ? s->text : "";
    double rd = 0;
    int64_t rl = 0;
    RefCountedString* rs = nullptr;
    RValue rv;
    rv.v64 = 0;
    rv.flags = 0;
    rv.kind = KIND_REAL;
    bool converted = true;
    // Text to text or to a variable makes no new record. Both releases are skipped when this is
    // set, since the result now owns the reference.
    bool takeString = false;  // the source's string reference moves to the result
    if (type2 > VMT_STRING) {
        converted = false;
    } else {
        switch (source) {
        case CS_DOUBLE:
        case CS_FLOAT: {
            double x = source == CS_DOUBLE ? d : (double)f;
            rd = x;
            rl = type2 == VMT_INT ? VM_TruncToInt32(x) : VM_TruncToInt64(x);
            // The threshold lies between 0 and 1: 0.5 and negative numbers are false, 0.6 is true.
            if (type2 == VMT_BOOL) rl = x > 0.5;
            // %g keeps six significant digits, so 1234567 becomes "1.23457e+06".
            if (type2 == VMT_STRING) rs = String_Format("%g", x);
            if (type2 == VMT_VAR) rv.val = x;
            break;
        }
        case CS_INT32:
            rd = i;
            // Only positive numbers are true here, so -1 converts to false.
            rl = type2 == VMT_BOOL ? (i > 0) : i;
            if (type2 == VMT_STRING) rs = String_Format("%d", i);
            if (type2 == VMT_VAR) rv.val = i;
            break;
        case CS_INT64:
            rd = (double)l;
            // Conversion to int keeps the low 32 bits: 4294967301, which is 2^32 + 5, gives 5.
            rl = type2 == VMT_BOOL ? (l > 0) : type2 == VMT_INT ? (int32_t)(uint32_t)l : l;
            if (type2 == VMT_STRING) rs = String_Format("%" PRId64, l);
            if (type2 == VMT_VAR) {
                rv.v64 = l;
                rv.kind = KIND_INT64;
            }
            break;
        case CS_BOOL:
            rd = i ? 1.0 : 0.0;
            rl = i ? 1 : 0;
            if (type2 == VMT_STRING) rs = String_Format("%s", i ? "true" : "false");
            if (type2 == VMT_VAR) {
                rv.val = rd;
                rv.kind = KIND_BOOL;
            }
            break;
        case CS_VARIABLE: {
            RValue* args = &value;
            switch (type2) {
            case VMT_DOUBLE: rd = TNGetReal(args, 0); break;
            case VMT_FLOAT: rd = TNGetFloat(args, 0); break;
            case VMT_INT: rl = TNGetInt32(args, 0); break;
            case VMT_LONG: rl = TNGetInt64(args, 0); break;
            case VMT_BOOL:
                rl = TNGetBool(args, 0);
                break;
            case VMT_STRING: {
                int capacity = 64;
                char* buffer = (char*)MemoryManager_Alloc((size_t)capacity, __FILE__, __LINE__, true);
                char* cursor = buffer;
                // Takes the addresses of cursor, buffer and capacity because appending may replace
                // the buffer. The length and the free below must therefore use the updated
                // pointers.
                RValue_AppendText(&cursor, &buffer, &capacity, &value);
                rs = VMString_New(buffer, (int)(cursor - buffer));
                MemoryManager_Free(buffer);
                break;
            }
            default: converted = false; break;
            }
            break;
        }
        case CS_STRING:
            // Parsing stops at the first character that does not fit: "12.5abc" gives 12.5, and
            // text without a leading number gives 0.
            rd = strtod(text, nullptr);
            // Decimal integers only, so "12.9" gives 12.
            rl = type2 == VMT_INT ? (int64_t)(int32_t)strtol(text, nullptr, 10) : strtoll(text, nullptr, 10);
            if (type2 == VMT_BOOL) rl = IsTrueText(text);
            if (type2 == VMT_STRING || type2 == VMT_VAR) {
                takeString = true;
                if (type2 == VMT_VAR) {
                    rv.pRefString = s;
                    rv.kind = KIND_STRING;
                } else {
                    rs = s;
                }
            }
            break;
        default: converted = false; break;
        }
    }
    if (!converted && !reported) VM_ErrorInFrame(frame, "DoConv :: Execution Error");

    // Release the source, then write the target entry in its place.
    if (type1 == VMT_VAR && !takeString) RValue_Release(&value);
    if ((type1 == VMT_STRING || type1 == VMT_WATCHSTRING) && !takeString && s) RefCountedString::Release(s);
    // The far end of the entry stays where it was and sp moves by the difference in size: int to
    // variable gives sp - 12, variable to int sp + 12. Writing over the source is fine because it
    // was read into locals first.
    uint8_t* at = sp + VMStackSizes[type1] - VMStackSizes[type2];
    if (!converted) {
        // A failed conversion still leaves an entry of the target's size: undefined for a
        // variable, zero bytes for the rest, which for a string is a null pointer.
        if (type2 == VMT_VAR) VMStack_WriteUndefined(at);
        else memset(at, 0, (size_t)VMStackSizes[type2]);
        return at;
    }
    switch (type2) {
    case VMT_DOUBLE: VMStack_WriteDouble(at, rd); break;
    case VMT_FLOAT: {
        float value32 = (float)rd;
        memcpy(at, &value32, 4);
        break;
    }
    case VMT_INT:
    case VMT_BOOL: VMStack_WriteInt(at, (int32_t)rl); break;
    case VMT_LONG: VMStack_WriteInt64(at, rl); break;
    case VMT_VAR: VMStack_WriteValue(at, &rv); break;
    case VMT_STRING: VMStack_WriteString(at, rs); break;
    default: break;
    }
    return at;
}

uint8_t* DoConvIntToVar(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    // Read before the write, because the new 16-byte entry covers the old 4 bytes; 12 more bytes
    // below sp make up the rest. The result matches DoConv from int to variable: a real.
    int32_t value = VMStack_ReadInt(sp);
    sp -= 12;
    VMStack_WriteReal(sp, value);
    return sp;
}
