// The Game family of built-ins: motion, motion planning, collision,
// instance, activation, room, game (saving and loading among them),
// transition, sleep and shape-test members, registered in one table in their
// order (instance_create is left out under the layer model). Instance
// results are ids as reals, -4 (noone) for none; creation results are the new
// id or -1, or the instance itself as an object value in the script-object
// mode. Game thread only.
#pragma once

struct CInstance;
struct RValue;

void InitGameFunctions();

// The shape tests behind the built-ins: 0 outside, 1 wholly inside, 2 partly.
int Shape_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
int Shape_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
                              float tx3, float ty3);
int Shape_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r);

// game_save and game_load: the state to a file of the save area, and a
// saved file queued for loading.
void F_GameSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The collision, instance and activation members.
void F_CollisionPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CollisionRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CollisionCircle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CollisionEllipse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CollisionLine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstancePosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNearest(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFurthest(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstancePlace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreateDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreateLayer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceChange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionMeeting(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionChange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceIdGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
