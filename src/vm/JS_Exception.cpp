// Script exceptions: error objects, throws, try records and the unwinder.
// The thrown value is a counted copy held by PendingException; the catching
// frame receives a counted copy of its own.
#include "vm/JS_Exception.h"

#include <cstdio>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "vm/Code_Function.h"
#include "vm/JS_Conversion.h"
#include "vm/JS_Function.h"
#include "vm/JS_Property.h"
#include "vm/JS_StandardObjects.h"
#include "vm/TNObjectBase.h"
#include "vm/VMBuffer.h"
#include "vm/VM_Error.h"
#include "vm/VM_Exec.h"

// Carries a thrown script value from the throw to the call level that handles it. JS_Throw stores
// the value in PendingException, then JS_FindExceptionHandler walks the frames outwards from
// CurrentVMFrame, looking at the newest try record of each frame's innermost level that has one.
// If a record catches, the inner frames are unwound and the catching frame is pointed at its
// handler; if none does, the exception is reported and the frames stay. Try records form one stack
// per call level, pushed by F_JS_TryHook and popped by F_JS_TryUnhook. The pending flag marks
// unwinding, while inFlight lasts until a catch block finishes.
bool JS_ExceptionUnwinding() { return PendingException.pending; }

bool JS_ExceptionInFlight() { return PendingException.inFlight; }

// The saved stack position and frame point into a running frame, so they are dropped together with
// the value.
void JS_ExceptionReset()
{
    RValue_Release(&PendingException.value);
    PendingException.pending = false;
    PendingException.inFlight = false;
    PendingException.stackPosition = nullptr;
    PendingException.frame = nullptr;
}

// Returns to its native caller like any other call, as no C++ stack is unwound. The caller must
// stop its own work and return so that the unwinding flag is noticed.
void JS_Throw(const RValue* value)
{
    RValue_Copy(&PendingException.value, value);
    // Set separately so that the held value carries exactly the source's flags.
    PendingException.value.flags = value->flags;
    PendingException.inFlight = true;
    JS_FindExceptionHandler();
}

// The type indexes both ErrorTypeNames and ErrorPrototypes, so the two tables must keep the same
// order as JSErrorType.
static void ThrowError(JSErrorType type, const char* message)
{
    RValue text;
    JS_SetUnset(&text);
    RValue_InitString(&text, message);
    RValue error;
    JS_SetUnset(&error);
    JS_NewError(ErrorTypeNames[type], ErrorPrototypes[type], &error, 1, &text);
    JS_Throw(&error);
    // PendingException holds its own counted copy by now, so both locals can be released.
    RValue_Release(&error);
    RValue_Release(&text);
}

void JS_ThrowTypeError(const char* message) { ThrowError(JS_TYPE_ERROR, message); }

void JS_ThrowReferenceError(const char* message) { ThrowError(JS_REFERENCE_ERROR, message); }

// The message and name entries get flags 0, so none of the enumerable, configurable or writable
// bits is set on them.
void JS_NewError(const char* typeName, TNObjectBase* typePrototype, RValue* out, int argc, RValue* args)
{
    TNObjectBase* error = JS_NewPlainObject(out);
    TNObjectBase_AddObject(error, "[[Prototype]]", typePrototype, 0);
    TNObjectBase_AddString(error, "[[Class]]", "Error", 0);
    TNObjectBase_AddReal(error, "[[Extensible]]", 1.0, 0);
    TNObjectBase_AddString(error, "message", argc > 0 ? TNGetString(args, 0) : "", 0);
    TNObjectBase_AddString(error, "name", typeName, 0);
    JS_SetPrototypeSlot(error, PROP_CONFIGURABLE | PROP_WRITABLE);
}

// Prototype and constructor refer to each other: the prototype through "constructor", the
// constructor through its slot 0.
TNObjectBase* JS_NewErrorType(const char* typeName, void (*nativeConstructor)(RValue*, CInstance*, CInstance*, int,
                                                                              RValue*),
                              TNObjectBase** prototypeOut, TNObjectBase* parentPrototype)
{
    RValue value;
    JS_SetUnset(&value);
    TNObjectBase* prototype = JS_NewPlainObject(&value);
    TNObjectBase_AddString(prototype, "[[Class]]", "Error", 0);
    TNObjectBase_AddObject(prototype, "[[Prototype]]", parentPrototype, 0);
    TNObjectBase_AddReal(prototype, "[[Extensible]]", 1.0, 0);
    TNObjectBase_AddString(prototype, "name", typeName, 0);
    TNObjectBase_AddString(prototype, "message", "", 0);
    // With a null prototypeOut the prototype is still reachable through the returned constructor.
    if (prototypeOut) *prototypeOut = prototype;

    TNObjectBase_AddObject(prototype, "toString", JS_NewFlagFunctionObject(true, 0), 0);

    bool constructible = nativeConstructor != nullptr;
    TNObjectBase* constructor = JS_NewFlagFunctionObject(constructible, 0);
    TNObjectBase_AddReal(constructor, "[[Construct]]", constructible ? 1.0 : 0.0, 0);
    TNObjectBase_AddObject(prototype, "constructor", constructor, 0);
    // Slot 0 is where JS_HasInstance looks for the prototype to compare against.
    TNObjectBase_SetIdObject(constructor, 0, prototype, PROP_CONFIGURABLE | PROP_WRITABLE);
    return constructor;
}

static TryRecord* TryList(VMCallRecord* record) { return static_cast<TryRecord*>(record->tryList); }

// The level of the frame that the unwinder stops at: the innermost level
// with a try record, else the frame's depth-0 level (null without records).
static VMCallRecord* CatchingLevel(VMExecFrame* frame)
{
    // For example, at depth 2 with a record only at depth 0, the walk passes levels 2 and 1 and
    // stops at 0. The depth-0 level is returned even when its list is empty, so callers still have
    // to test it with CatchesHere.
    VMCallRecord* record = frame->level.callRecord;
    for (int depth = frame->depth; record && depth >= 1 && TryList(record) == nullptr; depth--) {
        record = record->saved.callRecord;
        if (record == nullptr) return nullptr;
    }
    return record;
}

// Looks at the newest record alone. One with both offsets at -1 does not catch, which is how
// F_JS_TryHook leaves a record it could not verify.
static bool CatchesHere(VMCallRecord* record)
{
    TryRecord* head = record ? TryList(record) : nullptr;
    return head && (head->catchOffset != -1 || head->finallyOffset != -1);
}

void JS_FindExceptionHandler()
{
    // Nothing is unwound unless some level catches: after an uncaught
    // exception every frame stays as the throwing handler knows it, so the
    // stack pointer it returns still belongs to the level that runs on.
    VMExecFrame* catcher = CurrentVMFrame;
    while (catcher && !CatchesHere(CatchingLevel(catcher))) catcher = catcher->outer;
    if (catcher == nullptr) {
        // Cleared before the text conversion, which may run script code: JS_CallFunction would
        // otherwise take the old flag for a new exception and return 2.
        PendingException.pending = false;
        RValue text;
        JS_SetUnset(&text);
        JS_ToString(&text, &PendingException.value);
        // The conversion's status is not checked; anything but a usable string is reported as
        // empty text.
        const char* message = RValue_Kind(&text) == KIND_STRING && text.pRefString && text.pRefString->text
                                  ? text.pRefString->text
                                  : "";
        // The first snprintf only measures, and the 1 is for the terminator: an empty message
        // gives 39 characters and 40 bytes.
        size_t size = snprintf(nullptr, 0, "Unable to find a handler for exception %s", message) + 1;
        char* report = (char*)MEMORY_ALLOC(size);
        snprintf(report, size, "Unable to find a handler for exception %s", message);
        // The message points into this string, so it must outlive the second snprintf.
        RValue_Release(&text);
        Error_Report(report, 0);
        MEMORY_FREE(report);
        return;
    }
    // Every level above the catching one is abandoned, with all it holds.
    PendingException.pending = true;
    // The second pass starts from the same frame as the search, so it is sure to reach the catcher
    // and return there.
    for (VMExecFrame* frame = CurrentVMFrame; frame; frame = frame->outer) {
        if (frame != catcher) {
            VM_UnwindFrame(frame, nullptr, nullptr);
            continue;
        }
        VMCallRecord* level = CatchingLevel(frame);
        TryRecord* head = TryList(level);
        // The handler resumes with the stack as it was at the try.
        uint8_t* resume = frame->stackBlock + frame->stackSize - head->resumeDistance;
        // The record is read again after this call, so unwinding must keep the catching level's
        // try list alive.
        VM_UnwindFrame(frame, level, resume);
        // A catch block takes precedence over a finally block. The record stays on the list here;
        // F_JS_TryUnhook removes it.
        frame->level.pc = head->catchOffset != -1 ? head->catchOffset : head->finallyOffset;
        PendingException.stackPosition = resume;
        PendingException.frame = frame;
        return;
    }
}

void JS_FreeTryList(void* list)
{
    for (auto* record = static_cast<TryRecord*>(list); record;) {
        // Read before the delete, since the link lives in the record being freed.
        TryRecord* previous = record->previous;
        delete record;
        record = previous;
    }
}

void F_JS_TryHook(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    VMExecFrame* frame = CurrentVMFrame;
    if (frame == nullptr || frame->level.callRecord == nullptr) return;
    // The record is pushed before the checks, so a later unhook always has its matching record to
    // pop, even if this hook is refused.
    auto* record = new TryRecord;
    record->previous = TryList(frame->level.callRecord);
    record->catchOffset = -1;
    record->finallyOffset = -1;
    record->resumeDistance = 0;
    frame->level.callRecord->tryList = record;
    // Only the try statements the prepare pass verified may resume a level:
    // the hook's own call, with the offsets it was verified with.
    int catchOffset = TNGetInt32(args, 0);
    int finallyOffset = TNGetInt32(args, 1);
    const VMTrySite* site = VMBuffer_FindTrySite(frame->level.byteCode, frame->currentOffset);
    uint8_t* position = g_BuiltinArguments.stackEnd;
    uint8_t* top = frame->stackBlock + frame->stackSize;
    // The top end itself is a valid position: it means an empty stack and a distance of 0.
    if (site == nullptr || site->catchOffset != catchOffset || site->finallyOffset != finallyOffset ||
        position == nullptr || position > top || position < frame->stackBlock) {
        VM_ErrorInFrame(frame, "try hook called outside a try statement");
        return;
    }
    record->catchOffset = catchOffset;
    record->finallyOffset = finallyOffset;
    // With the top at 0x1400 and the position at 0x13C0 the distance is 0x40; the unwinder
    // subtracts it from the top again to find the resume position.
    record->resumeDistance = (int32_t)(top - position);
}

// Pops the newest record of the current level; an empty list is left as it is.
void F_JS_TryUnhook(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    VMExecFrame* frame = CurrentVMFrame;
    if (frame == nullptr || frame->level.callRecord == nullptr) return;
    TryRecord* head = TryList(frame->level.callRecord);
    if (head == nullptr) return;
    frame->level.callRecord->tryList = head->previous;
    delete head;
}

void F_JS_Throw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue undefined;
    undefined.v64 = 0;
    undefined.flags = 0;
    undefined.kind = KIND_UNDEFINED;
    // JS_Throw copies the argument before it unwinds anything, so the argument may lie on a stack
    // that is about to be abandoned.
    JS_Throw(argc > 0 ? &args[0] : &undefined);
}

// Once inFlight is cleared, a following F_JS_FinishFinally does not throw the value on. The value
// itself stays held until the next throw or a reset.
void F_JS_FinishCatch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PendingException.inFlight = false;
    PendingException.frame = nullptr;
}

// Continues the search with the same value when no catch block has finished it. The try's own
// record must be popped by then, or the search would pick the same finally block again.
void F_JS_FinishFinally(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (!PendingException.inFlight) return;
    JS_FindExceptionHandler();
    RValue_Copy(result, &PendingException.value);
}
