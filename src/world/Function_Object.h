// The object built-ins of the Resource family: reading and changing object
// definitions at run time, the ancestor test, adding and deleting
// definitions and clearing an event. Game thread only.
#pragma once

// Declares handlers that share one signature: a slot for the result, the calling instance, the
// other instance, the argument count and the argument array. A handler returns void, so whatever
// it has to tell the script goes through the result pointer. InitObjectFunctions takes the
// layer-model flag as a parameter, so the choice of model has to be settled before it is called.
// RValue and CInstance appear here only behind pointers, which is why forward declarations are
// enough; code that looks inside them needs their own headers.
struct RValue;
struct CInstance;

// object_get_depth and object_set_depth are left out under the layer model.
void InitObjectFunctions(bool layerModel);

void F_ObjectName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetVisible(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// This getter and its setter are declared whatever the layer model is. Only their registration
// depends on the flag, so C++ code can name them in both cases.
void F_ObjectGetDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetPersistent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetParent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetPhysics(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Shares the common signature like the getters and setters, so its answer too is delivered through
// result and not as a C++ bool.
void F_ObjectIsAncestor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetVisible(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetPersistent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetParent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetCollisions(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectEventClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectEventAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
