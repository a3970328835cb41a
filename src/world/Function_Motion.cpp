// Motion and motion-planning built-ins: see the header.
#include "world/Function_Motion.h"

#include <cmath>
#include <cstdint>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "data/Path.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Command_Collision.h"
#include "world/Command_Motion.h"
#include "world/Motion_Grid.h"
#include "world/Motion_Plan.h"

// Turns script calls for moving, testing places, measuring distances and planning paths into calls
// on the instance, the Command_ functions and the Motion_ functions. The built-ins read their
// arguments by position, hand them on in the order the helper takes, and store a number in result
// only where there is an answer to give. The distance built-ins do their own arithmetic on
// bounding boxes. The step and path planners unpack their arguments through ReadStep and ReadPath,
// so the check-all and by-object variants share one call. Planners that fill a path first ask
// Motion_CheckPath whether it exists.
static const double NO_DISTANCE = 1000000.0;
// Scripts cannot change this number; F_MoveRandom passes it along with their two arguments.
static const int MOVE_RANDOM_TRIES = 100;

// ---- Motion ----

void F_PlaceSnapped(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double hsnap = TNGetReal(args, 0), vsnap = TNGetReal(args, 1);
    // Both axes must be snapped; when x already fails, y is not tested.
    bool snapped = Command_IsSnapped(self->x, hsnap) && Command_IsSnapped(self->y, vsnap);
    RValue_SetReal(result, snapped ? 1.0 : 0.0);
}

void F_MoveSnap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveSnap(self, TNGetFloat(args, 0), TNGetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveTowardsPoint(self, TNGetFloat(args, 0), TNGetFloat(args, 1), TNGetFloat(args, 2));
}

// A coordinate beyond the margin on one side comes in on the other.
static float Wrap(float value, float size, float margin)
{
    // With size 640 and margin 32, -40 is below -32 and becomes -40 + 640 + 64 = 664. That is
    // still inside the far limit of 672, so the next test leaves it alone.
    if (value < -margin) value = value + size + 2 * margin;
    // The mirror case: 680 is above 672 and becomes 680 - 640 - 64 = -24. A value exactly on a
    // limit stays where it is. Only one span is taken off per call, so a value several spans away
    // is not brought all the way back.
    if (value > size + margin) value = value - size - 2 * margin;
    return value;
}

void F_MoveWrap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    bool hor = TNGetBool(args, 0), vert = TNGetBool(args, 1);
    float margin = TNGetFloat(args, 2);
    // Without a room there is no width or height to wrap against, so self stays where it is.
    if (Current_Room == nullptr) return;
    // Both coordinates start from the current position, so an axis whose flag is off goes back
    // into SetPosition unchanged.
    float x = self->x, y = self->y;
    if (hor) x = Wrap(x, (float)Current_Room->width, margin);
    if (vert) y = Wrap(y, (float)Current_Room->height, margin);
    self->SetPosition(x, y);
}

// Replaces the motion through two setters, direction first and then speed, where F_MotionAdd hands
// both values over in a single call.
void F_MotionSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float direction = TNGetFloat(args, 0), speed = TNGetFloat(args, 1);
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

void F_MotionAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float direction = TNGetFloat(args, 0), speed = TNGetFloat(args, 1);
    self->AddMotion(direction, speed);
}

// Measures from the point to the nearest edge of self's bounding box, not to its position. A point
// inside the box or on its edge gives 0.
void F_DistanceToPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x = TNGetReal(args, 0), y = TNGetReal(args, 1);
    int32_t left, top, right, bottom;
    Instance_GetBoundingBox(self, &left, &top, &right, &bottom);
    // Each axis counts only the part outside the box. For a box from 10 to 20 on both axes and the
    // point (23, 24), dx is 3, dy is 4 and the result is 5. A point at (15, 24) has dx 0 and gives
    // 4.
    double dx = x < left ? x - left : x > right ? x - right : 0.0;
    double dy = y < top ? y - top : y > bottom ? y - bottom : 0.0;
    RValue_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

// The distance between the boxes of q and self; 0 when they overlap or touch.
static double BoxDistance(CInstance* q, CInstance* self)
{
    int32_t ql, qt, qr, qb, sl, st, sr, sb;
    Instance_GetBoundingBox(q, &ql, &qt, &qr, &qb);
    Instance_GetBoundingBox(self, &sl, &st, &sr, &sb);
    // Positive when q lies wholly to the right of self: q's left 30 and self's right 20 give 10.
    // The operands are widened first so that the subtraction cannot overflow 32 bits.
    int64_t dx = (int64_t)ql - sr;
    if (dx <= 0) {
        // Otherwise q may lie wholly to the left, which shows as a negative gap: q's right 5 and
        // self's left 10 give -5. Zero or more here means the boxes share this axis, so it adds
        // nothing. The sign of a gap does not matter, as it is squared below.
        dx = (int64_t)qr - sl;
        if (dx >= 0) dx = 0;
    }
    // The vertical gap follows the same two steps, with bottom in place of right and top in place
    // of left.
    int64_t dy = (int64_t)qt - sb;
    if (dy <= 0) {
        dy = (int64_t)qb - st;
        if (dy >= 0) dy = 0;
    }
    // The root is taken in float, so the distance has float precision although the function
    // returns double.
    return std::sqrt((float)(dx * dx + dy * dy));
}

// Lowers best when q is closer than the candidates so far. A null q, self, and marked or
// deactivated instances are skipped, so callers can pass a lookup result or a list entry without
// checking it first.
static void Nearer(CInstance* q, CInstance* self, double* best)
{
    if (q == nullptr || q == self || q->marked || q->deactivated) return;
    double distance = BoxDistance(q, self);
    if (distance < *best) *best = distance;
}

void F_DistanceToObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int target = TNGetInt32(args, 0);
    // The result when no candidate counts: an empty list, an unknown id, a negative target other
    // than -2 and -3, or self as the only match. Because Nearer only ever lowers it, a real
    // distance above this value is also reported as 1000000.
    double best = NO_DISTANCE;
    // -3 goes through the room's active instances, -2 takes other, numbers above 99999 are
    // instance ids, and the remaining numbers from 0 up are object indices.
    if (target == -3) {
        if (Current_Room != nullptr) {
            for (CInstance* q = Current_Room->activeHead; q != nullptr; q = q->next) Nearer(q, self, &best);
        }
    } else if (target == -2) {
        Nearer(other, self, &best);
    } else if (target > 99999) {
        Nearer(InstanceIdMap_Find(target), self, &best);
    } else if (target >= 0) {
        if (CObject* object = Object_Get(target)) {
            for (SLinkedListNode* node = object->allInstances.head; node != nullptr; node = node->next) {
                Nearer((CInstance*)node->data, self, &best);
            }
        }
    }
    RValue_SetReal(result, best);
}

void F_PathStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int path = TNGetInt32(args, 0);
    float speed = TNGetFloat(args, 1);
    int endAction = TNGetInt32(args, 2);
    bool absolute = TNGetBool(args, 3);
    // StartPath takes the opposite of the script's flag, and takes the end action before the
    // speed, so the arguments are not in script order here.
    self->StartPath(path, !absolute, endAction, speed, 1, 0);
}

void F_PathEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Ending a path goes through StartPath too, with -1 in place of a path index and a speed of 0.
    self->StartPath(-1, false, PATH_END_STOP, 0, 1, 0);
}

// ---- Planning grids ----

void F_MpGridCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int left = TNGetInt32(args, 0), top = TNGetInt32(args, 1);
    int hcells = TNGetInt32(args, 2), vcells = TNGetInt32(args, 3);
    int cellWidth = TNGetInt32(args, 4), cellHeight = TNGetInt32(args, 5);
    RValue_SetReal(result, Motion_GridCreate(left, top, hcells, vcells, cellWidth, cellHeight));
}

void F_MpGridDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Motion_GridDestroy(TNGetInt32(args, 0));
}

void F_MpGridClearAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Motion_GridClearAll(TNGetInt32(args, 0));
}

void F_MpGridClearCell(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0), h = TNGetInt32(args, 1), v = TNGetInt32(args, 2);
    Motion_GridClearCell(index, h, v);
}

void F_MpGridAddCell(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0), h = TNGetInt32(args, 1), v = TNGetInt32(args, 2);
    Motion_GridAddCell(index, h, v);
}

void F_MpGridGetCell(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0), h = TNGetInt32(args, 1), v = TNGetInt32(args, 2);
    RValue_SetReal(result, Motion_GridGetCell(index, h, v));
}

void F_MpGridClearRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0), x1 = TNGetInt32(args, 1), y1 = TNGetInt32(args, 2);
    int x2 = TNGetInt32(args, 3), y2 = TNGetInt32(args, 4);
    Motion_GridClearRectangle(index, x1, y1, x2, y2);
}

void F_MpGridAddRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0), x1 = TNGetInt32(args, 1), y1 = TNGetInt32(args, 2);
    int x2 = TNGetInt32(args, 3), y2 = TNGetInt32(args, 4);
    Motion_GridAddRectangle(index, x1, y1, x2, y2);
}

// Adds one instance or a whole group to a grid, with target read as in F_DistanceToObject, except
// that -1 is accepted here and stands for self.
void F_MpGridAddInstances(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0), target = TNGetInt32(args, 1);
    bool precise = TNGetBool(args, 2);
    if (target == -3) {
        if (Current_Room == nullptr) return;
        for (CInstance* q = Current_Room->activeHead; q != nullptr; q = q->next) {
            Motion_GridAddInstance(index, q, precise);
        }
    } else if (target == -1) {
        Motion_GridAddInstance(index, self, precise);
    } else if (target == -2) {
        Motion_GridAddInstance(index, other, precise);
    } else if (target > 99999) {
        CInstance* q = InstanceIdMap_Find(target);
        // The lookup can give null, or an instance that is marked or deactivated; none of these is
        // put into the grid.
        if (q != nullptr && !q->marked && !q->deactivated) Motion_GridAddInstance(index, q, precise);
    } else if (CObject* object = Object_Get(target)) {
        for (SLinkedListNode* node = object->allInstances.head; node != nullptr; node = node->next) {
            Motion_GridAddInstance(index, (CInstance*)node->data, precise);
        }
    }
}

// The path argument of a planning built-in: false (reported) when it names no path.
static bool Motion_CheckPath(int path)
{
    if (Path_Exists(path)) return true;
    Error_Report("Trying to assign to a non-existing path.", 0);
    return false;
}

void F_MpGridPath(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0), path = TNGetInt32(args, 1);
    int xs = TNGetInt32(args, 2), ys = TNGetInt32(args, 3), xg = TNGetInt32(args, 4), yg = TNGetInt32(args, 5);
    bool diagonal = TNGetBool(args, 6);
    // Nothing is written to result on this way out; the reported error is the only sign of the
    // failure. The path is checked before the planner is given its index.
    if (!Motion_CheckPath(path)) return;
    RValue_SetReal(result, Motion_GridPathByIndex(index, path, xs, ys, xg, yg, diagonal));
}

void F_MpGridToDSGrid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int source = TNGetInt32(args, 0), destination = TNGetInt32(args, 1);
    Motion_GridToDSGrid(source, destination);
}

// ---- Moves that test places ----

void F_MoveRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveRandom(self, TNGetInt32(args, 0), TNGetInt32(args, 1), MOVE_RANDOM_TRIES);
}

void F_PlaceFree(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    RValue_SetReal(result, Command_PlaceFree(self, x, y) ? 1.0 : 0.0);
}

void F_PlaceEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    RValue_SetReal(result, Command_PlaceEmpty(self, x, y) ? 1.0 : 0.0);
}

// Self and other are turned into instance ids first, so the collision test gets a plain id or
// object index for them.
void F_PlaceMeeting(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    int target = TNGetInt32(args, 2);
    if (target == TARGET_SELF && self != nullptr) target = self->id;
    if (target == TARGET_OTHER && other != nullptr) target = other->id;
    // TARGET_NOONE answers 0 without running the collision test.
    bool meets = target != TARGET_NOONE && Command_PlaceMeeting(self, target, x, y);
    RValue_SetReal(result, meets ? 1.0 : 0.0);
}

void F_MoveContact(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float direction = TNGetFloat(args, 0);
    // One built-in covers two cases: from a free place self moves up to contact, and from a
    // blocked one it is moved out. Both calls pass false, as the solid variants do, and -1 where
    // those variants pass the script's second argument.
    if (Command_PlaceFree(self, self->x, self->y)) Command_MoveContact(self, false, direction, -1);
    else Command_MoveOutside(self, false, direction, -1);
}

void F_MoveContactSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveContact(self, false, TNGetFloat(args, 0), TNGetFloat(args, 1));
}

// Differs from F_MoveContactSolid only in the true flag; the two F_MoveOutside built-ins are
// paired in the same way.
void F_MoveContactAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveContact(self, true, TNGetFloat(args, 0), TNGetFloat(args, 1));
}

void F_MoveOutsideSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveOutside(self, false, TNGetFloat(args, 0), TNGetFloat(args, 1));
}

void F_MoveOutsideAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveOutside(self, true, TNGetFloat(args, 0), TNGetFloat(args, 1));
}

// In Command_MoveBounce the flag that separates solid from all comes last, after the script's own
// flag, while in Command_MoveContact and Command_MoveOutside it comes right after self. Both are
// bools, so swapping them would still compile.
void F_MoveBounceSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveBounce(self, TNGetBool(args, 0), false);
}

void F_MoveBounceAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveBounce(self, TNGetBool(args, 0), true);
}

// ---- Stepping planners ----

// x, y, speed and the check-all flag or the object of a step built-in.
struct StepArguments {
    float x, y, speed;
    int object;
    bool checkAll;
};

// Decodes the four arguments shared by the step built-ins. The fourth has two meanings: an object
// or instance number when byObject is set, otherwise the check-all flag.
static StepArguments ReadStep(RValue* args, bool byObject)
{
    StepArguments a;
    a.x = TNGetFloat(args, 0);
    a.y = TNGetFloat(args, 1);
    a.speed = TNGetFloat(args, 2);
    // Both fields are filled in either case: the by-object form fixes checkAll to true, and the
    // flag form fixes the target to TARGET_ALL. The planners can then be called in the same way
    // for both.
    a.object = byObject ? TNGetInt32(args, 3) : TARGET_ALL;
    a.checkAll = byObject ? true : TNGetBool(args, 3);
    return a;
}

void F_MpLinearStep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    StepArguments a = ReadStep(args, false);
    RValue_SetReal(result, Motion_LinearStep(self, a.object, a.checkAll, a.x, a.y, a.speed));
}

void F_MpLinearStepObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    StepArguments a = ReadStep(args, true);
    RValue_SetReal(result, Motion_LinearStep(self, a.object, a.checkAll, a.x, a.y, a.speed));
}

void F_MpPotentialStep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    StepArguments a = ReadStep(args, false);
    RValue_SetReal(result, Motion_PotentialStep(self, a.object, a.checkAll, a.x, a.y, a.speed));
}

void F_MpPotentialStepObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    StepArguments a = ReadStep(args, true);
    RValue_SetReal(result, Motion_PotentialStep(self, a.object, a.checkAll, a.x, a.y, a.speed));
}

void F_MpPotentialSettings(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float maxRotation = TNGetFloat(args, 0), rotationStep = TNGetFloat(args, 1), ahead = TNGetFloat(args, 2);
    // The script's fourth argument, a flag, becomes the first parameter; the three numbers keep
    // their order after it.
    Motion_PotentialSettings(TNGetBool(args, 3), maxRotation, rotationStep, ahead);
}

// path, x, y, step size (and factor), then the check-all flag or the object.
struct PathArguments {
    int path;
    float x, y, stepSize, factor;
    int object;
    bool checkAll;
};

// Decodes the arguments of the path planners, whose last position depends on whether a factor is
// present.
static PathArguments ReadPath(RValue* args, bool withFactor, bool byObject)
{
    PathArguments a;
    a.path = TNGetInt32(args, 0);
    a.x = TNGetFloat(args, 1);
    a.y = TNGetFloat(args, 2);
    a.stepSize = TNGetFloat(args, 3);
    // Index of the next unread argument. With a factor, it is read at 4 and the object or flag at
    // 5; without one, the object or flag is at 4 and factor is 1.
    int next = 4;
    a.factor = withFactor ? TNGetFloat(args, next++) : 1;
    a.object = byObject ? TNGetInt32(args, next) : TARGET_ALL;
    a.checkAll = byObject ? true : TNGetBool(args, next);
    return a;
}

// Shared body of the two linear path built-ins. It asks ReadPath for no factor and does not pass
// the default on. If the path does not exist, the error is reported and result is left untouched.
static void LinearPath(RValue* result, CInstance* self, RValue* args, bool byObject)
{
    PathArguments a = ReadPath(args, false, byObject);
    if (!Motion_CheckPath(a.path)) return;
    RValue_SetReal(result, Motion_LinearPath(self, a.path, a.object, a.checkAll, a.x, a.y, a.stepSize));
}

// Potential counterpart of LinearPath; here the script supplies a factor after the step size, and
// it goes to the planner as the last argument.
static void PotentialPath(RValue* result, CInstance* self, RValue* args, bool byObject)
{
    PathArguments a = ReadPath(args, true, byObject);
    if (!Motion_CheckPath(a.path)) return;
    RValue_SetReal(result,
                   Motion_PotentialPath(self, a.path, a.object, a.checkAll, a.x, a.y, a.stepSize, a.factor));
}

void F_MpLinearPath(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    LinearPath(result, self, args, false);
}

void F_MpLinearPathObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    LinearPath(result, self, args, true);
}

void F_MpPotentialPath(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PotentialPath(result, self, args, false);
}

void F_MpPotentialPathObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PotentialPath(result, self, args, true);
}
