// The object-model operators that compiled scripts reach as "@@" built-ins
// (typeof, instanceof, new, delete, this, other, the global scope, object
// literals, accessor properties, for-in loops), registered with the try,
// throw and array makers by InitJSFunctions in one table. Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct TNObjectBase;
struct CInstance;
struct CVariableListNode;

// For-in enumeration of one object; a prototype's iterator continues the
// loop of the object that started it.
struct JSForInIterator {
    TNObjectBase* object;
    int32_t state;  // 0 ids, 1 elements, 2 named list, 3 exhausted
    int32_t index;
    int32_t attributeMask;
    uint8_t walkPrototypes;
    uint8_t includeInternal;
    TNObjectBase* startingObject;  // null at the top of the chain
    CVariableListNode* currentNode;
    CVariableListNode** currentBucket;
    CVariableListNode** bucketEnd;
    JSForInIterator* prototypeIterator;
};

void JS_ForInInit(JSForInIterator* iterator, TNObjectBase* object, int32_t attributeMask);
// key := a counted copy of the next listed name; false when none is left.
bool JS_ForInNext(JSForInIterator* iterator, RValue* key);
// Frees the iterator with its prototype iterators.
void JS_ForInFree(JSForInIterator* iterator);

void InitJSFunctions();

void F_JS_Error(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_TypeOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_New(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Delete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ScriptRef(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_InstanceOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_This(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Other(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_GlobalScope(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_NewObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_NewProperty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ForInIterator(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ForInIteratorGetNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ForInIteratorDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
