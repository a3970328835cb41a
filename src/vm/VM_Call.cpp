// Call and with-block handlers. DoCall reaches built-ins (native code called
// with the arguments where the caller pushed them), scripts (a call level on
// the same frame, VM_PushCallFrame), the indirect script call, extension
// functions and function values. A with-block keeps a record on the value
// stack (single, pending or list form) that DoPopEnv walks and removes.
#include <cstdint>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "room/Room.h"
#include "vm/CCode.h"
#include "vm/CVariableList.h"
#include "vm/Code_Function.h"
#include "vm/JS_Conversion.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Function.h"
#include "vm/Profiler.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Error.h"
#include "vm/VM_Handlers.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Extension.h"

// ---- calls ----

// The n arguments of a native call, where the caller pushed them. Entries
// pushed after 4-byte ones may leave them unaligned for a value: the native
// then gets an aligned copy (and without arguments an aligned empty block).
// A native registered with more arguments than the call passes gets a copy
// that holds undefined for the missing ones, since natives may index their
// registered arguments directly. The block is the one the argument getters
// check indices against.
struct NativeArguments {
    RValue local[8];
    RValue* values;
    uint8_t* stack;
    int count;
    BuiltinArguments saved;
};

static RValue* Arguments_Take(NativeArguments* arguments, uint8_t* sp, int n, int registered = 0)
{
    arguments->stack = sp;
    arguments->count = n;
    arguments->values = (RValue*)sp;
    int slots = registered > n ? registered : n;
    if (((uintptr_t)sp & 7) != 0 || slots > n || n == 0) {
        arguments->values = slots <= 8 ? arguments->local
                                       : (RValue*)MemoryManager_Alloc(sizeof(RValue) * (size_t)slots, __FILE__,
                                                                      __LINE__, false);
        memcpy((void*)arguments->values, sp, sizeof(RValue) * (size_t)n);
        for (int i = n; i < slots; i++) {
            arguments->values[i].v64 = 0;
            arguments->values[i].flags = 0;
            arguments->values[i].kind = KIND_UNDEFINED;
        }
    }
    arguments->saved = g_BuiltinArguments;
    g_BuiltinArguments = {arguments->values, n, sp + 16 * n};
    return arguments->values;
}

// Ends the call: the arguments are released (or, with keep, left on the
// stack as the native left them).
static void Arguments_Finish(NativeArguments* arguments, bool keep)
{
    g_BuiltinArguments = arguments->saved;
    bool copied = arguments->values != (RValue*)arguments->stack;
    size_t bytes = sizeof(RValue) * (size_t)arguments->count;
    if (keep && copied) memcpy(arguments->stack, (const void*)arguments->values, bytes);
    if (!keep) {
        for (int i = 0; i < arguments->count; i++) RValue_Release(&arguments->values[i]);
    }
    if (copied && arguments->values != arguments->local) MemoryManager_Free(arguments->values);
}

// Releases n arguments on the stack and puts the result in their place.
static uint8_t* Call_Result(uint8_t* sp, int n, const RValue* result, bool release)
{
    for (int i = 0; release && i < n; i++) {
        RValue value = VMStack_ReadValue(sp + 16 * i);
        RValue_Release(&value);
    }
    uint8_t* at = sp + 16 * n - 16;
    VMStack_WriteValue(at, result);
    return at;
}

// Runs a native function with the n arguments at sp, releases them and puts
// the result in their place, also when it left a script exception pending
// (the unwinder releases the entries the call leaves).
static uint8_t* Call_Native(BuiltinFunctionProc function, CInstance* self, CInstance* other, RValue* result, int n,
                            uint8_t* sp, VMExecFrame* frame, int registered = 0)
{
    NativeArguments arguments;
    function(result, self, other, n, Arguments_Take(&arguments, sp, n, registered));
    CurrentVMFrame = frame;
    Arguments_Finish(&arguments, false);
    return Call_Result(sp, n, result, false);
}

static uint8_t* Call_Builtin(int id, int n, uint8_t* sp, VMExecFrame* frame)
{
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = KIND_REAL;
    if (id < 0 || id >= g_BuiltinFunctionCount) {
        // Ids come from the game file: one outside the table calls nothing.
        VM_ErrorInFrame(frame, "DoCall :: built-in function %d does not exist", id);
        return Call_Result(sp, n, &result, true);
    }
    if (g_ProfilingActive) g_Profiler.Push(PROFILE_BUILTIN, id);
    BuiltinFunctionEntry* saved = RunningBuiltin;
    RunningBuiltin = &g_BuiltinFunctions[id];
    uint8_t* top = Call_Native(RunningBuiltin->function, frame->level.self, frame->level.other, &result, n, sp, frame,
                               RunningBuiltin->argumentCount);
    RunningBuiltin = saved;
    if (g_ProfilingActive) g_Profiler.Pop();
    return top;
}

static uint8_t* Call_Script(int id, int n, uint8_t* sp, VMExecFrame* frame)
{
    if (id == CODE_ID_SCRIPT_EXECUTE) {
        int index = -1;
        // The first argument selects the script and is not passed on: it is
        // released here, its place left to the result.
        if (n > 0) {
            RValue first = VMStack_ReadValue(sp);
            index = TNGetInt32(&first, 0);
            RValue_Release(&first);
            sp += 16;
            n--;
        }
        return VM_PushCallFrame(Script_GetCode(index), n, (RValue*)sp, frame, nullptr, nullptr);
    }
    return VM_PushCallFrame(Script_GetCode(id - CODE_ID_SCRIPT_BASE), n, (RValue*)sp, frame, nullptr, nullptr);
}

static uint8_t* Call_Extension(int id, int n, uint8_t* sp, VMExecFrame* frame)
{
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = KIND_REAL;
    NativeArguments arguments;
    Extension_CallFunction(id - CODE_ID_EXTENSION_BASE, n, Arguments_Take(&arguments, sp, n), &result);
    CurrentVMFrame = frame;
    Arguments_Finish(&arguments, false);
    return Call_Result(sp, n, &result, false);
}

// The pointer held by a named property of an object, or null.
static void* Object_NamedPointer(TNObjectBase* object, const char* name)
{
    if (object == nullptr || object->namedList == nullptr) return nullptr;
    CVariableListNode* node = object->namedList->FindByName(name);
    if (node == nullptr || (node->value.kind & KIND_MASK) != KIND_PTR) return nullptr;
    return node->value.ptr;
}

static TNObjectBase* Object_NamedObject(TNObjectBase* object, const char* name)
{
    if (object == nullptr || object->namedList == nullptr) return nullptr;
    CVariableListNode* node = object->namedList->FindByName(name);
    if (node == nullptr || (node->value.kind & KIND_MASK) != KIND_OBJECT) return nullptr;
    return node->value.pObj;
}

// A function-value call that cannot be made: the fault is thrown and, as
// after any call, the function, this value and arguments are released and
// undefined takes their place, so a run whose exception finds no handler
// goes on with the stack the call declares.
static uint8_t* CallValue_Fail(void (*thrower)(const char*), const char* message, int n, uint8_t* sp)
{
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = KIND_UNDEFINED;
    for (int i = 0; i < 2; i++) {
        RValue value = VMStack_ReadValue(sp + 16 * i);
        RValue_Release(&value);
    }
    uint8_t* top = Call_Result(sp + 32, n, &result, true);
    thrower(message);
    return top;
}

// The this object of a function-value call: objects and pointers as they
// are, other values through their wrapper object (collected like any script
// object); null when there is none.
static TNObjectBase* CallValue_This(const RValue* self, VMExecFrame* frame)
{
    uint32_t kind = RValue_Kind(self);
    if (kind == KIND_OBJECT || kind == KIND_PTR) return static_cast<TNObjectBase*>(self->ptr);
    RValue wrapper;
    wrapper.v64 = 0;
    wrapper.flags = 0;
    wrapper.kind = KIND_UNSET;
    if (F_JS_ToObject(&wrapper, self) == 0 && RValue_Kind(&wrapper) == KIND_OBJECT) return wrapper.pObj;
    RValue_Release(&wrapper);
    VM_ErrorInFrame(frame, "could not convert rvalue of kind=%d to object", (int)kind);
    return nullptr;
}

// The Arguments object of a script function's call, made from the n
// arguments at args.
static TNObjectBase* CallValue_Arguments(TNObjectBase* function, int n, uint8_t* args)
{
    RValue holder;
    holder.v64 = 0;
    holder.flags = 0;
    holder.kind = KIND_UNSET;
    NativeArguments arguments;
    TNObjectBase* object = JS_NewArguments(&holder, function, n, Arguments_Take(&arguments, args, n), false);
    Arguments_Finish(&arguments, true);
    return object;
}

// A call of a function value: the function on top, the this value below it,
// the n arguments below that. The this value is popped with the function
// and released once the call has started (a script) or returned (a native).
static uint8_t* Call_Value(int n, uint8_t* sp, VMExecFrame* frame)
{
    RValue function = VMStack_ReadValue(sp);
    RValue self = VMStack_ReadValue(sp + 16);
    uint8_t* args = sp + 32;
    uint32_t functionKind = RValue_Kind(&function);
    if (functionKind == KIND_UNSET) return CallValue_Fail(JS_ThrowReferenceError, "Invalid callv target", n, sp);
    if (functionKind != KIND_OBJECT || function.pObj == nullptr)
        return CallValue_Fail(JS_ThrowTypeError, "Invalid callv target #2", n, sp);

    auto* script = (CScript*)Object_NamedPointer(function.pObj, "[[Call_Script]]");
    if (script) {
        CCode* code = script->GetCode();
        TNObjectBase* locals = VM_NewLocals(VM_LocalSlotCount(code ? code->byteCode : nullptr));
        locals->scopeParent = Object_NamedObject(function.pObj, "[[Scope]]");
        TNObjectBase* thisObject = CallValue_This(&self, frame);
        TNObjectBase* arguments = CallValue_Arguments(function.pObj, n, args);
        RValue_Release(&self);
        uint8_t* top = VM_PushCallFrame(code, n, (RValue*)args, frame, locals, arguments);
        // Given locals outlive the call (closures keep them); the object
        // model's collector frees them.
        if (frame->level.locals == locals) frame->level.self = reinterpret_cast<CInstance*>(thisObject);
        else TNObjectBase_Free(locals);
        return top;
    }
    auto proc = (BuiltinFunctionProc)Object_NamedPointer(function.pObj, "[[Call_Cpp]]");
    if (proc == nullptr) return CallValue_Fail(JS_ThrowTypeError, "Invalid callv target #1", n, sp);
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = KIND_UNDEFINED;
    TNObjectBase* thisObject = CallValue_This(&self, frame);
    uint8_t* top = Call_Native(proc, reinterpret_cast<CInstance*>(thisObject), frame->level.other, &result, n, args, frame);
    RValue_Release(&self);
    return top;
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int n = (int)(word & 0xFFFF);
    switch (VMI_Type1(word)) {
    case VMT_INT: {
        int32_t id;
        memcpy(&id, operand, 4);
        if (id < CODE_ID_SCRIPT_BASE) return Call_Builtin(id, n, sp, frame);
        if (id <= CODE_ID_EXTENSION_BASE) return Call_Script(id, n, sp, frame);
        return Call_Extension(id, n, sp, frame);
    }
    case VMT_VAR: return Call_Value(n, sp, frame);
    default: VM_ErrorInFrame(frame, "DoCall :: Execution Engine type error"); return sp;
    }
}

uint8_t* DoCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int32_t id;
    memcpy(&id, operand, 4);
    return Call_Builtin(id, (int)(word & 0xFFFF), sp, frame);
}

// ---- with-blocks ----
//
// Record forms, from the stack pointer up (8 bytes each):
//   single:  null, saved other, saved self
//   pending: instance still to run, null, saved other, saved self
//   list:    -1, end of the instance array, the array, saved other, saved self

static inline void* Record_Read(const uint8_t* at)
{
    void* pointer;
    memcpy(&pointer, at, sizeof pointer);
    return pointer;
}

static inline void Record_Write(uint8_t* at, const void* pointer) { memcpy(at, &pointer, sizeof pointer); }

static uint8_t* Record_PushSingle(uint8_t* sp, CInstance* savedSelf, CInstance* savedOther)
{
    sp -= 24;
    Record_Write(sp, nullptr);
    Record_Write(sp + 8, savedOther);
    Record_Write(sp + 16, savedSelf);
    return sp;
}

static void Frame_Branch(VMExecFrame* frame, uint32_t word)
{
    frame->level.pc = frame->currentOffset + 4 * VMI_BranchWords(word);
    frame->instructionNumber = frame->level.byteCode->offsetMap[frame->level.pc / 4];
}

static inline bool IsUsable(const CInstance* instance) { return instance && !instance->marked && !instance->deactivated; }

// The instances a with-block visits, in selection order; an instance met
// twice is taken once (its iteration link marks it while selecting).
struct WithSelection {
    CInstance** items;  // items[0] is left null for the list form
    int count;          // selected instances, from items[1]
    int capacity;
};

static int g_selectionMark;

// Room for count more instances (and items[0]) in one block.
static void Selection_Reserve(WithSelection* selection, int count)
{
    int capacity = selection->count + count + 2;
    if (capacity <= selection->capacity) return;
    // A pointer for each instance, which is already held: no game can make this
    // fail before its instances do. Each entry is written before it is read,
    // so the first block is not cleared.
    if (selection->items == nullptr) {
        size_t bytes = sizeof(CInstance*) * (size_t)capacity;
        selection->items = (CInstance**)MemoryManager_Alloc(bytes, __FILE__, __LINE__, false);
        if (selection->items == nullptr) MemoryManager_OutOfMemory(bytes, __FILE__, __LINE__);
    } else {
        MEMORY_GROW_OR_EXIT(selection->items, (size_t)capacity);
    }
    selection->capacity = capacity;
}

// A walk that meets each instance once needs no mark; one that may meet an
// instance again (the change lists after the object's list) marks them.
static inline __attribute__((always_inline)) void Selection_Add(WithSelection* selection, CInstance* instance,
                                                               bool mark)
{
    if (!IsUsable(instance)) return;
    if (mark) {
        if (instance->iterationLink.list == &g_selectionMark) return;
        instance->iterationLink.list = &g_selectionMark;
    }
    if (selection->count + 2 > selection->capacity) {
        Selection_Reserve(selection, selection->capacity ? selection->capacity : 14);
    }
    selection->items[++selection->count] = instance;
}

static void Selection_AddChanged(WithSelection* selection, const InstanceChangeList* list, int objectIndex)
{
    for (int i = 0; i < list->count; i++) {
        CInstance* instance = list->items[i];
        if (instance && instance->objectIndex == objectIndex) Selection_Add(selection, instance, true);
    }
}

static void Selection_Collect(WithSelection* selection, int scope)
{
    bool marked = false;
    if (scope == VMSCOPE_ALL) {
        for (CInstance* instance = Current_Room ? Current_Room->activeHead : nullptr; instance;
             instance = instance->next) {
            Selection_Add(selection, instance, false);
        }
    } else if (scope >= 0 && scope < CODE_ID_SCRIPT_BASE) {
        CObject* object = Object_Get(scope);
        marked = ObjectChangeList.count + ActivationChangeList.count > 0;
        Selection_Reserve(selection, (object ? object->allInstances.count : 0) + ObjectChangeList.count +
                                         ActivationChangeList.count);
        if (object) {
            for (SLinkedListNode* node = object->allInstances.head; node; node = node->next) {
                Selection_Add(selection, (CInstance*)node->data, marked);
            }
        }
        Selection_AddChanged(selection, &ObjectChangeList, scope);
        Selection_AddChanged(selection, &ActivationChangeList, scope);
    } else if (scope >= CODE_ID_SCRIPT_BASE) {
        Selection_Add(selection, InstanceIdMap_Find(scope), false);
    }
    if (!marked) return;
    for (int i = 1; i <= selection->count; i++) selection->items[i]->iterationLink.list = nullptr;
}

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    CInstance* self = frame->level.self;
    CInstance* other = frame->level.other;
    if (word & 0x800000) {
        RValue target = VMStack_ReadValue(sp);
        if ((target.kind & KIND_MASK) != KIND_OBJECT) {
            VM_ErrorInFrame(frame, "FOo");
            RValue_Release(&target);
            // The run ends here with the stack as the block would leave it.
            return Record_PushSingle(sp + 16, self, other);
        }
        sp = Record_PushSingle(sp + 16, self, other);
        frame->level.other = self;
        frame->level.self = reinterpret_cast<CInstance*>(target.pObj);
        return sp;
    }
    int scope = VMStack_ReadInt(sp);
    sp += 4;
    switch (scope) {
    case VMSCOPE_LOCAL:
        VM_ErrorInFrame(frame, "Cannot use local in with statement");
        return Record_PushSingle(sp, self, other);
    case VMSCOPE_GLOBAL:
        VM_ErrorInFrame(frame, "Cannot use global in with statement");
        return Record_PushSingle(sp, self, other);
    case VMSCOPE_SELF:
    case VMSCOPE_BUILTIN_OR_SELF:
        sp = Record_PushSingle(sp, self, other);
        frame->level.other = self;
        return sp;
    case VMSCOPE_OTHER:
        sp = Record_PushSingle(sp, self, other);
        frame->level.self = other;
        frame->level.other = self;
        return sp;
    case VMSCOPE_NOONE:
        sp = Record_PushSingle(sp, self, other);
        Frame_Branch(frame, word);
        return sp;
    default: break;
    }

    WithSelection selection = {nullptr, 0, 0};
    Selection_Collect(&selection, scope);
    frame->level.other = self;
    int k = selection.count;
    if (k <= 1) {
        sp = Record_PushSingle(sp, self, other);
        if (k == 1) frame->level.self = selection.items[1];
        else Frame_Branch(frame, word);
        MemoryManager_Free(selection.items);
        return sp;
    }
    if (k == 2) {
        sp = Record_PushSingle(sp, self, other);
        sp -= 8;
        Record_Write(sp, selection.items[2]);
        frame->level.self = selection.items[1];
        MemoryManager_Free(selection.items);
        return sp;
    }
    // Three or more run in reverse order: the last first, then the array
    // (null, then the first k - 1) from its end.
    CInstance** array = selection.items;
    array[0] = nullptr;
    frame->level.self = array[k];
    sp -= 40;
    Record_Write(sp, (void*)VM_WITH_LIST_MARKER);
    Record_Write(sp + 8, array + k);
    Record_Write(sp + 16, array);
    Record_Write(sp + 24, other);
    Record_Write(sp + 32, self);
    return sp;
}

int VM_WithRecordBytes(const uint8_t* at)
{
    void* first = Record_Read(at);
    return first == (void*)VM_WITH_LIST_MARKER ? 40 : first == nullptr ? 24 : 32;
}

void VM_DropWithRecord(uint8_t* at)
{
    if (Record_Read(at) == (void*)VM_WITH_LIST_MARKER) MemoryManager_Free(Record_Read(at + 16));
}

// Restores self and other from the record whose saved other is at savedAt.
static uint8_t* Record_Pop(uint8_t* savedAt, VMExecFrame* frame)
{
    frame->level.other = (CInstance*)Record_Read(savedAt);
    frame->level.self = (CInstance*)Record_Read(savedAt + 8);
    return savedAt + 16;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    void* first = Record_Read(sp);
    bool exit = ((word >> 16) & 0xFF) == 0xF0;
    if (first == (void*)VM_WITH_LIST_MARKER) {
        CInstance* next = exit ? nullptr : VM_WithListNext(sp);
        if (next) {
            frame->level.self = next;
            Frame_Branch(frame, word);
            return sp;
        }
        MemoryManager_Free(Record_Read(sp + 16));
        return Record_Pop(sp + 24, frame);
    }
    if (first == nullptr) return Record_Pop(sp + 8, frame);
    if (exit) return Record_Pop(sp + 16, frame);
    frame->level.self = (CInstance*)first;
    Frame_Branch(frame, word);
    return sp + 8;
}
