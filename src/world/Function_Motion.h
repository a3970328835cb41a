// The motion and motion-planning members of the Game family: moving self
// (to a random free place, snapping, wrapping, heading for a point, into and
// out of contact, bouncing, setting and adding motion, starting and ending a
// path), testing places, measuring distances, the stepping planners and the
// mp_grid_* built-ins over the planning grids. Arguments are read through the typed
// getters only, so a built-in called with fewer arguments than it reads sees
// undefined values, never memory past them. Game thread only.
#pragma once

struct RValue;
struct CInstance;

void F_MoveRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceFree(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceMeeting(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContact(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContactSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContactAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveOutsideSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveOutsideAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveBounceSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveBounceAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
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

void F_MpLinearStep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpLinearPath(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpLinearStepObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpLinearPathObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialSettings(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialStep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialPath(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialStepObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialPathObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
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
// Its body belongs to the drawing (draw/Motion_Grid_Draw.h).
void F_MpGridDraw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridToDSGrid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
