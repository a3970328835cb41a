// Script exceptions of the script-object model: error objects and their
// types, the throw helpers that the handlers and the object model call, the
// try records opened and closed by the byte code, and the unwinder that picks
// the catching call level. The interpreter finishes the hand-over: after a
// handler returns with the unwinding flag set, the catching frame resumes at
// its handler with the thrown value on its stack. Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct TNObjectBase;
struct CInstance;

struct TryRecord {
    TryRecord* previous;
    int32_t catchOffset;     // -1 none
    int32_t finallyOffset;   // -1 none
    int32_t resumeDistance;  // the level's stack position at the try, from the stack block's top end
};

// Whether a thrown value is on its way to a handler (the unwinding flag).
bool JS_ExceptionUnwinding();
// Whether a thrown value has not been finished by a catch block.
bool JS_ExceptionInFlight();
// Drops the thrown value and clears every exception flag (game end, tests).
void JS_ExceptionReset();

void JS_Throw(const RValue* value);
void JS_ThrowTypeError(const char* message);
void JS_ThrowReferenceError(const char* message);

// out := a new error object of the type; "message" is argument 0's text, or
// empty without arguments.
void JS_NewError(const char* typeName, TNObjectBase* typePrototype, RValue* out, int argc, RValue* args);
// Makes an error type's prototype (stored through prototypeOut) and returns
// its constructor function object. The native constructor only decides
// whether the constructor is marked constructible; it is not kept.
TNObjectBase* JS_NewErrorType(const char* typeName, void (*nativeConstructor)(RValue*, CInstance*, CInstance*, int,
                                                                              RValue*),
                              TNObjectBase** prototypeOut, TNObjectBase* parentPrototype);

void JS_FindExceptionHandler();
// Frees a call level's try records (a level that ends inside try blocks).
void JS_FreeTryList(void* list);

// The try built-ins, with the built-in signature.
void F_JS_TryHook(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_TryUnhook(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Throw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_FinishCatch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_FinishFinally(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
