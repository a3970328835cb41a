// The motion and motion-planning members of the Game family: moving self
// (snapping, wrapping, heading for a point, setting and adding motion,
// starting and ending a path), measuring distances, and the mp_grid_*
// built-ins over the planning grids. Arguments are read through the typed
// getters only, so a built-in called with fewer arguments than it reads sees
// undefined values, never memory past them. Game thread only.
#pragma once

struct RValue;
struct CInstance;

void F_PlaceSnapped(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveSnap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveTowardsPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveWrap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MotionSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MotionAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DistanceToPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DistanceToObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_MpGridCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridClearAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridClearCell(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridClearRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridAddCell(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridGetCell(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridAddRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridAddInstances(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridPath(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridDraw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridToDSGrid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
