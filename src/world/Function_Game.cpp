// The Game family: its registration table, and the collision, instance,
// activation, room, game and shape-test members. Room and game requests only
// record the pending room change; the frame loop carries it out after the
// step. Shape tests compare in 32-bit floats with boundaries inside and
// corners taken as given.
#include "world/Function_Game.h"

#include <cmath>
#include <initializer_list>

#include "core/Builtin.h"
#include "core/RValue.h"
#include "core/Timing.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "room/Room.h"
#include "vm/TNObjectBase.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Command.h"
#include "world/Command_Collision.h"
#include "world/EventDispatch.h"
#include "world/Events.h"
#include "world/Function_Motion.h"
#include "world/Game_Save.h"
#include "world/Run.h"

namespace {

// Barycentric weights of p in the triangle: the edge from the second corner
// to the third is outside.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // The two edges and the point are taken relative to the first corner, so u and v become the
    // weights of the second and third corners. For (0,0), (4,0), (0,4) and the point (1,1), the
    // denominator is 256 and u = v = 0.25, which is inside. The point (2,2) gives 0.5 + 0.5 = 1
    // and is outside, and so are the second and third corners themselves, while the first corner
    // is inside.
    float ex = x2 - x1, ey = y2 - y1, fx = x3 - x1, fy = y3 - y1, gx = px - x1, gy = py - y1;
    float d00 = ex * ex + ey * ey, d01 = ex * fx + ey * fy, d11 = fx * fx + fy * fy;
    float d20 = gx * ex + gy * ey, d21 = gx * fx + gy * fy;
    float denominator = d00 * d11 - d01 * d01;
    if (denominator == 0) return false;  // degenerate: contains nothing
    float inv = 1.0f / denominator;
    float u = (d20 * d11 - d01 * d21) * inv;
    float v = (d00 * d21 - d20 * d01) * inv;
    return u >= 0 && v >= 0 && u + v < 1;
}

// The first corner must hold the smaller values. With x1 = 10 and x2 = 0 no px passes both
// comparisons, so a swapped pair contains nothing; callers that accept corners in either order
// sort them first.
bool InRect(float px, float py, float x1, float y1, float x2, float y2)
{
    return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}

}  // namespace

// Returns 0 when the rectangles are apart, 1 when the source lies wholly in the target and 2 for
// other contact, including a shared edge or a source that encloses the target. The order of the
// two rectangles therefore matters: a small one in a large one gives 1, and the same pair swapped
// gives 2.
int Shape_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2)
{
    // Sorting both rectangles lets the corners arrive in either order and meets the ordering that
    // InRect needs.
    float sl = fminf(sx1, sx2), sr = fmaxf(sx1, sx2), st = fminf(sy1, sy2), sb = fmaxf(sy1, sy2);
    float dl = fminf(dx1, dx2), dr = fmaxf(dx1, dx2), dt = fminf(dy1, dy2), db = fmaxf(dy1, dy2);
    const float source[4][2] = {{sl, st}, {sr, st}, {sr, sb}, {sl, sb}};
    const float target[4][2] = {{dl, dt}, {dr, dt}, {dr, db}, {dl, db}};
    int inside = 0;
    // Counts source corners in the target. Source (0,0)-(10,10) against target (5,5)-(20,20) has
    // just (10,10) inside, so the count is 1 and the answer is 2.
    for (const auto& corner : source) inside += InRect(corner[0], corner[1], dl, dt, dr, db);
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    for (const auto& corner : target) {
        // Reached when no source corner is in the target. A target corner in the source still
        // means contact, which covers a source that encloses the target.
        if (InRect(corner[0], corner[1], sl, st, sr, sb)) return 2;
    }
    // A vertical edge of one crossing a horizontal edge of the other.
    for (float x : {dl, dr}) {
        for (float y : {st, sb}) {
            // Finds crosses in which neither rectangle has a corner in the other. Source
            // (0,4)-(10,6) and target (4,0)-(6,10) meet at x = 4, y = 4.
            if (x >= sl && x <= sr && y >= dt && y <= db) return 2;
        }
    }
    // The same test with the roles exchanged, needed when the source is the upright bar of the
    // cross. Source (4,0)-(6,10) and target (0,4)-(10,6) pass through the loop above without a hit
    // and are caught here.
    for (float x : {sl, sr}) {
        for (float y : {dt, db}) {
            if (x >= dl && x <= dr && y >= st && y <= sb) return 2;
        }
    }
    return 0;
}

// Decided by the rectangle's four corners alone: 1 when all are in the triangle, 2 when some are
// and 0 when none is. The open edge of PointInTriangle carries over, so (0,0)-(2,2) in the
// triangle (0,0), (4,0), (0,4) gives 2, because (2,2) lies on that edge and doesn't count.
int Shape_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
                              float tx3, float ty3)
{
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    int inside = 0;
    for (const auto& c : corners) inside += PointInTriangle(c[0], c[1], tx1, ty1, tx2, ty2, tx3, ty3);
    return inside == 4 ? 1 : inside > 0 ? 2 : 0;
}

int Shape_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r)
{
    // Clamping the centre to the rectangle gives the rectangle's nearest point, or the centre
    // itself when it lies inside. This needs x1 <= x2 and y1 <= y2.
    float nx = fminf(fmaxf(cx, x1), x2), ny = fminf(fmaxf(cy, y1), y2);
    // Distances are compared squared, which spares a square root per corner.
    float r2 = r * r;
    if ((nx - cx) * (nx - cx) + (ny - cy) * (ny - cy) > r2) return 0;
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    // The point of a rectangle farthest from the centre is a corner, so four corners within the
    // radius prove that the whole rectangle is. With centre (0,0), radius 5 and rectangle
    // (3,0)-(6,2), the nearest point gives 9 <= 25, but the corner (6,0) gives 36, so the answer
    // is 2.
    for (const auto& c : corners) {
        if ((c[0] - cx) * (c[0] - cx) + (c[1] - cy) * (c[1] - cy) > r2) return 2;
    }
    return 1;
}

// Like the other static handlers, it is reached only through its row in GAME_FUNCTIONS, so a
// change to the arguments it reads must be matched by the argument count there.
static void F_RoomGoto(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomGoto(TNGetInt32(args, 0));
}
static void F_RoomGotoPrevious(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomGotoPrevious();
}
static void F_RoomGotoNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomGotoNext();
}
static void F_RoomPrevious(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int room = TNGetInt32(args, 0);
    // -1 stands both for a room that doesn't exist and for one with nothing before it. The first
    // room is ruled out before Room_Previous is called, so that call isn't made for the start of
    // the order.
    RValue_SetReal(result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}
static void F_RoomNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int room = TNGetInt32(args, 0);
    // Mirrors room_previous: the last room is ruled out before the lookup and also gives -1.
    RValue_SetReal(result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}
static void F_RoomRestart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomRestart();
}
static void F_GameEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { Run_RequestGameEnd(); }
static void F_GameRestart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Run_RequestRestart();
}
void F_GameLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Game_Load(TNGetString(args, 0));
}
void F_GameSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* name = TNGetString(args, 0);
    // A null name skips the save, and the script gets no result either way.
    if (name != nullptr) Game_Save(name);
}
static void F_GameSaveBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Game_SaveBuffer(TNGetInt32(args, 0));
}
static void F_GameLoadBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Game_LoadFromBuffer(TNGetInt32(args, 0));
}
// Transitions do not exist on this platform.
static void F_TransitionDefine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
}
static void F_TransitionExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
}
static void F_Sleep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The cast comes before the multiplication so that the product is 64-bit. An argument of
    // 3,000,000 gives 3,000,000,000, which a 32-bit int can't hold.
    Timing_Sleep((int64_t)TNGetInt32(args, 0) * 1000);
}
static void F_PointInRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, InRect(TNGetFloat(args, 0), TNGetFloat(args, 1), TNGetFloat(args, 2), TNGetFloat(args, 3),
                           TNGetFloat(args, 4), TNGetFloat(args, 5)));
}
static void F_PointInTriangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The point comes first, then the three corners as x, y pairs. Corner order matters for points
    // on the boundary, since the edge between the second and third corners is excluded.
    float v[8];
    for (int i = 0; i < 8; i++) v[i] = TNGetFloat(args, i);
    RValue_SetReal(result, PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}
static void F_PointInCircle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float px = TNGetFloat(args, 0), py = TNGetFloat(args, 1), cx = TNGetFloat(args, 2), cy = TNGetFloat(args, 3);
    float dx = px - cx, dy = py - cy;
    // A point exactly on the circle is inside: (3,4) from a centre at the origin has distance 5
    // and passes with radius 5.
    RValue_SetReal(result, sqrtf(dx * dx + dy * dy) <= TNGetFloat(args, 4));
}
static void F_RectangleInRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The first four values are the source and the last four the target, so an answer of 1 means
    // that the first rectangle lies in the second.
    float v[8];
    for (int i = 0; i < 8; i++) v[i] = TNGetFloat(args, i);
    RValue_SetReal(result, Shape_RectangleInRectangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}
static void F_RectangleInTriangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Four rectangle values, then six for the triangle. The rectangle's corners aren't sorted on
    // the way.
    float v[10];
    for (int i = 0; i < 10; i++) v[i] = TNGetFloat(args, i);
    RValue_SetReal(result, Shape_RectangleInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
}
static void F_RectangleInCircle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Rectangle corners, then the centre and radius. The corners are passed on unsorted, so the
    // script must give the smaller values first.
    float v[7];
    for (int i = 0; i < 7; i++) v[i] = TNGetFloat(args, i);
    RValue_SetReal(result, Shape_RectangleInCircle(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
}

// ---- results ----

static void SetInstance(RValue* result, const CInstance* instance)
{
    // Gives a number even in script-object mode, unlike SetObjectOr, so the queries that end here
    // answer with an id in both modes.
    RValue_SetReal(result, instance != nullptr ? instance->id : TARGET_NOONE);
}

// The instance itself in the script-object mode (null when none).
static void SetObjectOr(RValue* result, CInstance* instance, double none)
{
    // The none value matters only in number mode, where callers choose it: instance_find passes
    // TARGET_NOONE and the create functions pass -1.
    if (!ScriptObjectModeFlag) {
        RValue_SetReal(result, instance != nullptr ? instance->id : none);
        return;
    }
    // The old value must be released while its kind still describes it; overwriting kind first
    // would lose the knowledge of what there is to release. The instance pointer is then stored as
    // it is, with no count raised here.
    RValue_Release(result);
    result->kind = KIND_OBJECT;
    result->flags = 0;
    result->pObj = instance;
}

// Produces a value of boolean kind with 1 or 0 in val, whereas the other yes-or-no answers here go
// through RValue_SetReal and are plain reals.
static void SetBool(RValue* result, bool value)
{
    RValue_Release(result);
    result->kind = KIND_BOOL;
    result->flags = 0;
    result->val = value ? 1.0 : 0.0;
}

// The common filter for lookups. Since deactivated is a flag that is set at once, an instance
// drops out of searches before the room has moved it to another list. Null is accepted and counts
// as not usable.
static bool Usable(const CInstance* instance) { return instance != nullptr && !instance->marked && !instance->deactivated; }

// -1 self and -2 other as their ids, when they exist.
static int SelfOrOther(int target, const CInstance* self, const CInstance* other)
{
    // When self or other is null, the negative code is passed on unchanged, and the command called
    // with it has to deal with it. With a self of id 100005, -1 becomes 100005.
    if (target == TARGET_SELF && self != nullptr) return self->id;
    if (target == TARGET_OTHER && other != nullptr) return other->id;
    return target;
}

// ---- collision ----

void F_CollisionPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    int target = TNGetInt32(args, 2);
    // The flags follow the target, at positions 3 and 4 here; each query shape has its own
    // positions, which must agree with the argument counts in the table.
    bool precise = TNGetBool(args, 3), notme = TNGetBool(args, 4);
    SetInstance(result, Command_CollisionPoint(self, target, precise, notme, x, y));
}

// The argument block (x1, y1, x2, y2, obj, prec, notme) of the shape queries.
struct ShapeArguments {
    float x1, y1, x2, y2;
    // Values from 100000 up are instance ids and lower non-negative ones are object indices;
    // special targets such as self and other have codes of their own.
    int target;
    bool precise, notme;
};

// Fits the queries that take four coordinates. The circle and point queries have fewer, so their
// later arguments sit at other positions and they read them themselves.
static ShapeArguments ReadShape(RValue* args)
{
    ShapeArguments a;
    a.x1 = TNGetFloat(args, 0);
    a.y1 = TNGetFloat(args, 1);
    a.x2 = TNGetFloat(args, 2);
    a.y2 = TNGetFloat(args, 3);
    a.target = TNGetInt32(args, 4);
    a.precise = TNGetBool(args, 5);
    a.notme = TNGetBool(args, 6);
    return a;
}

void F_CollisionRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ShapeArguments a = ReadShape(args);
    SetInstance(result, Command_CollisionRectangle(self, a.target, a.precise, a.notme, a.x1, a.y1, a.x2, a.y2));
}

void F_CollisionCircle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1), r = TNGetFloat(args, 2);
    int target = TNGetInt32(args, 3);
    bool precise = TNGetBool(args, 4), notme = TNGetBool(args, 5);
    // A circle is passed on as the ellipse that fills its bounding square: centre (50,50) with
    // radius 10 becomes the box (40,40)-(60,60).
    SetInstance(result, Command_CollisionEllipse(self, target, precise, notme, x - r, y - r, x + r, y + r));
}

void F_CollisionEllipse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The four coordinates are corners of the ellipse's bounding box, not a centre and two radii.
    ShapeArguments a = ReadShape(args);
    SetInstance(result, Command_CollisionEllipse(self, a.target, a.precise, a.notme, a.x1, a.y1, a.x2, a.y2));
}

void F_CollisionLine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ShapeArguments a = ReadShape(args);
    SetInstance(result, Command_CollisionLine(self, a.target, a.precise, a.notme, a.x1, a.y1, a.x2, a.y2));
}

// ---- instances ----

static CInstance* FindNth(int target, int n)
{
    // n counts from 0 over usable instances only. It isn't a lasting handle: once the instance at
    // 0 is marked or deactivated, the one that was at 1 answers to 0, so a script loop that
    // removes instances while counting upwards skips some.
    if (n < 0) return nullptr;
    if (target == TARGET_ALL) {
        for (CInstance* instance = Current_Room ? Current_Room->activeHead : nullptr; instance;
             instance = instance->next) {
            // The decrement runs only for usable instances, because && stops before it otherwise.
            // With n = 1 the first usable instance lowers n to 0 and the second is returned.
            if (Usable(instance) && n-- == 0) return instance;
        }
        return nullptr;
    }
    if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        // An id names a single instance, so an index other than 0 finds nothing.
        return n == 0 && Usable(instance) ? instance : nullptr;
    }
    // Self, other and further negative codes have no object and end in null here; callers that
    // support them must handle them before calling.
    CObject* object = target >= 0 ? Object_Get(target) : nullptr;
    if (object == nullptr) return nullptr;
    for (SLinkedListNode* node = object->allInstances.head; node; node = node->next) {
        auto* instance = (CInstance*)node->data;
        if (Usable(instance) && n-- == 0) return instance;
    }
    return nullptr;
}

void F_InstanceFind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int target = TNGetInt32(args, 0), n = TNGetInt32(args, 1);
    // In script-object mode a failed search yields an object value with a null pointer, not
    // TARGET_NOONE.
    SetObjectOr(result, FindNth(target, n), TARGET_NOONE);
}

static bool Exists(int target, CInstance* self, CInstance* other)
{
    if (target == TARGET_ALL) return FindNth(TARGET_ALL, 0) != nullptr;
    // A self that is marked or deactivated counts as not existing, even while its own code is
    // running.
    if (target == TARGET_SELF) return Usable(self);
    if (target == TARGET_OTHER) return Usable(other);
    if (target < 0) return false;
    // The lookup goes through the id map and not the object's list, so an instance activated a
    // moment ago is found by id without the search below.
    if (target >= 100000) return Usable(InstanceIdMap_Find(target));
    if (!Object_Exists(target)) return false;
    if (FindNth(target, 0) != nullptr) return true;
    // Activated during this phase: not back on the object's list yet.
    for (int i = 0; i < ActivationChangeList.count; i++) {
        // The list takes changes in both directions, so the Usable test is needed to drop
        // instances that were just deactivated. FindNth doesn't look here, so until the room has
        // caught up, instance_exists can be true for an object while instance_find still finds
        // none.
        CInstance* instance = ActivationChangeList.items[i];
        if (Usable(instance) && (instance->objectIndex == target || Object_IsDescendantOf(instance->object, target))) {
            return true;
        }
    }
    return false;
}

void F_InstanceExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Exists(TNGetInt32(args, 0), self, other) ? 1.0 : 0.0);
}

void F_InstanceNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int target = TNGetInt32(args, 0);
    // Self and other each stand for one instance, so their count is 1 or 0, and 0 when the pointer
    // is null.
    if (target == TARGET_SELF) {
        RValue_SetReal(result, Usable(self) ? 1.0 : 0.0);
    } else if (target == TARGET_OTHER) {
        RValue_SetReal(result, Usable(other) ? 1.0 : 0.0);
    } else {
        RValue_SetReal(result, Command_InstanceNumber(target));
    }
}

// The (x, y, obj) queries.
struct PointArguments {
    float x, y;
    int target;
};

static PointArguments ReadPoint(RValue* args)
{
    // Values in braces are evaluated from left to right, so the arguments are read in script
    // order; a normal call would not promise that.
    return PointArguments{TNGetFloat(args, 0), TNGetFloat(args, 1), TNGetInt32(args, 2)};
}

void F_InstancePosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PointArguments a = ReadPoint(args);
    SetInstance(result, Command_InstancePosition(a.target, a.x, a.y));
}

void F_InstanceNearest(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PointArguments a = ReadPoint(args);
    SetInstance(result, Command_InstanceNearest(a.target, a.x, a.y));
}

void F_InstanceFurthest(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PointArguments a = ReadPoint(args);
    SetInstance(result, Command_InstanceFurthest(a.target, a.x, a.y));
}

void F_InstancePlace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PointArguments a = ReadPoint(args);
    // Self is handed on here, while the position, nearest and furthest queries above depend on the
    // point and target alone.
    SetInstance(result, Command_InstancePlace(self, a.target, a.x, a.y));
}

void F_InstanceCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    int object = TNGetInt32(args, 2);
    // A failed creation gives -1 in number mode, not the TARGET_NOONE of the searches, so scripts
    // can't test both in the same way.
    SetObjectOr(result, Command_InstanceCreate(object, x, y), -1);
}

void F_InstanceCreateDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    int depth = TNGetInt32(args, 2), object = TNGetInt32(args, 3);
    // The script order is x, y, depth, object, but the command takes object and depth first. Both
    // are ints, so swapping them would compile without complaint.
    SetObjectOr(result, Command_InstanceCreateDepth(object, depth, x, y), -1);
}

void F_InstanceCreateLayer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    int object = TNGetInt32(args, 3);
    CInstance* made;
    // The layer may be given by name or by number, and the kind of the argument decides. The mask
    // is needed because kind can carry bits beyond the type itself, which would make a direct
    // comparison fail.
    if ((args[2].kind & KIND_MASK) == KIND_STRING) {
        made = Command_InstanceCreateLayerByName(object, TNGetString(args, 2), x, y);
    } else {
        made = Command_InstanceCreateLayer(object, TNGetInt32(args, 2), x, y);
    }
    SetObjectOr(result, made, -1);
}

void F_InstanceCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    bool performEvent = TNGetBool(args, 0);
    // Without an instance or a room nothing is made and result stays as the caller left it.
    if (self == nullptr || Current_Room == nullptr) return;
    CInstance* copy = Current_Room->AddInstance(self->objectIndex, self->x, self->y);
    // Assign writes the source's state over the new instance, so its own id is kept aside and put
    // back afterwards. If self is 100007 and the copy was added as 100042, it must remain 100042,
    // or two instances would answer to one id.
    int id = copy->id;
    copy->Assign(self, true);
    copy->id = id;
    InstanceChangeList_Add(&DepthChangeList, copy);
    if (performEvent) {
        // The event runs after the id is restored, so create code that reads its own id sees the
        // new one. The copy serves as both self and other, and created is set only once the event
        // has returned.
        PerformInstanceEvent(copy, copy, EVENT_CREATE, 0);
        copy->created = 1;
    }
    // The answer is the numeric id even in script-object mode, unlike the create functions.
    RValue_SetReal(result, id);
}

void F_InstanceChange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int object = TNGetInt32(args, 0);
    bool performEvents = TNGetBool(args, 1);
    // Both arguments are read before the null test, and a call without an instance does nothing.
    if (self != nullptr) Command_InstanceChange(self, object, performEvents);
}

void F_InstanceDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Takes no arguments: the target is always the calling instance, and with none the call has no
    // effect.
    if (self != nullptr) Command_InstanceDestroy(self);
}

void F_InstanceSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int sprite = TNGetInt32(args, 0);
    if (self != nullptr) Command_SetSprite(self, sprite);
}

void F_PositionEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    // The meeting test is inverted: a hit at the point gives 0 and no hit gives 1. The target is
    // every instance, so no object can be singled out.
    RValue_SetReal(result, Command_PositionMeeting(TARGET_ALL, x, y) ? 0.0 : 1.0);
}

void F_PositionMeeting(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Result becomes false before the arguments are read, so it must not be the same storage as
    // one of them.
    SetBool(result, false);
    PointArguments a = ReadPoint(args);
    // This is the one query here that turns self and other into ids before the search, so the
    // command sees an ordinary instance id when they exist.
    SetBool(result, Command_PositionMeetingSearch(SelfOrOther(a.target, self, other), a.x, a.y));
}

void F_PositionDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    Command_DestroyAt(x, y);
}

void F_PositionChange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    int object = TNGetInt32(args, 2);
    bool performEvents = TNGetBool(args, 3);
    // The command wants the object and flag before the point, the reverse of the script order.
    Command_ChangeAt(object, performEvents, x, y);
}

void F_InstanceIdGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int n = TNGetInt32(args, 0);
    CInstance* found = nullptr;
    // Counts every instance on the active list, including marked or deactivated ones, so the same
    // n can give a different instance from instance_find. Out-of-range values fall through to
    // TARGET_NOONE.
    if (Current_Room != nullptr && n >= 0 && n < Current_Room->activeCount) {
        found = Current_Room->activeHead;
        // Walks from the head on every call, so a script that visits 1000 instances this way takes
        // about 500,000 steps. The null test ends the walk should the list be shorter than the
        // count.
        for (int i = 0; i < n && found != nullptr; i++) found = found->next;
    }
    SetInstance(result, found);
}

// ---- activation ----

// The flag decides at once; the room moves the instance between its lists
// when the step brings them up to date.
static void SetDeactivated(CInstance* instance, bool deactivated)
{
    // Flag and list entry belong together. With the flag alone, searches would change but the room
    // would not learn that the instance has to move, so changes of state should go through here.
    instance->deactivated = deactivated ? 1 : 0;
    InstanceChangeList_Add(&ActivationChangeList, instance);
}

// Calls change on every unmarked instance of the room (active list, then
// inactive list) whose deactivated flag equals state.
static void ForEachInState(bool deactivated, void (*change)(CInstance*, void*), void* context)
{
    if (Current_Room == nullptr) return;
    // Both lists are needed because a flag can be ahead of its list: an instance deactivated
    // earlier in the step may still be on the active list, and activating all must find it there.
    CInstance* heads[2] = {Current_Room->activeHead, Current_Room->inactiveHead};
    for (CInstance* head : heads) {
        // The callback may change flags and queue instances but must not relink them, because next
        // is read after it returns. SetDeactivated keeps to this by leaving the move to the room.
        for (CInstance* instance = head; instance != nullptr; instance = instance->next) {
            // The field is turned into a true or false value before the comparison, so any
            // non-zero flag counts as deactivated.
            if (!instance->marked && (instance->deactivated != 0) == deactivated) change(instance, context);
        }
    }
}

// Reverses the state, so its direction comes from the walk: called for active instances it
// deactivates, and called for deactivated ones it activates. The context pointer is unused and is
// there to match the callback type.
static void Flip(CInstance* instance, void*) { SetDeactivated(instance, !instance->deactivated); }

struct ObjectSelection {
    // Lives on the caller's stack for the length of one walk and reaches the callback as the
    // context pointer.
    int target;
};

static void FlipOfObject(CInstance* instance, void* context)
{
    int target = ((ObjectSelection*)context)->target;
    // Choosing an object also takes in instances of its descendants, so choosing a parent switches
    // its children with it.
    if (target == TARGET_ALL || instance->objectIndex == target || Object_IsDescendantOf(instance->object, target)) {
        Flip(instance, nullptr);
    }
}

struct Region {
    // Holds edges, not a size; ReadRegion has already added width and height to the left and top.
    float left, top, right, bottom;
    bool inside;
};

static bool InRegion(CInstance* instance, const Region& region)
{
    // With a sprite or a mask the whole bounding box is tested, and touching is enough: a box from
    // 100 to 120 counts as inside a region that ends at 100. With neither, the instance's position
    // has to lie in the region, edges included.
    if (Sprite_Exists(instance->spriteIndex) || Sprite_Exists(instance->maskIndex)) {
        int32_t left, top, right, bottom;
        Instance_GetBoundingBox(instance, &left, &top, &right, &bottom);
        return !((float)right < region.left || (float)left > region.right || (float)bottom < region.top ||
                 (float)top > region.bottom);
    }
    return instance->x >= region.left && instance->x <= region.right && instance->y >= region.top &&
           instance->y <= region.bottom;
}

static void FlipInRegion(CInstance* instance, void* context)
{
    const Region& region = *(Region*)context;
    // Comparing the two values serves both choices: with inside true the instances in the region
    // are switched, and with it false those outside are.
    if (InRegion(instance, region) == region.inside) Flip(instance, nullptr);
}

static Region ReadRegion(RValue* args)
{
    float left = TNGetFloat(args, 0), top = TNGetFloat(args, 1);
    float width = TNGetFloat(args, 2), height = TNGetFloat(args, 3);
    bool inside = TNGetBool(args, 4);
    // The script gives a corner and a size, so left 50 and width 100 become the edges 50 and 150.
    return Region{left, top, left + width, top + height, inside};
}

void F_InstanceDeactivateAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    bool notme = TNGetBool(args, 0);
    ForEachInState(false, Flip, nullptr);
    // The walk above has deactivated self like the rest, so notme works by switching it back on
    // afterwards. The order matters: done first, this would be undone by the walk.
    if (self != nullptr && notme && !self->marked) SetDeactivated(self, false);
}

void F_InstanceDeactivateObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int target = TNGetInt32(args, 0);
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* instance = target == TARGET_SELF ? self : other;
        if (instance != nullptr) SetDeactivated(instance, true);
        return;
    }
    if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        // Usable also rejects an instance that is already deactivated, so it isn't queued a second
        // time.
        if (Usable(instance)) SetDeactivated(instance, true);
        return;
    }
    // An object that doesn't exist ends the call before the walk. TARGET_ALL is let through
    // because FlipOfObject understands it.
    if (target != TARGET_ALL && !Object_Exists(target)) return;
    ObjectSelection selection{target};
    ForEachInState(false, FlipOfObject, &selection);
}

void F_InstanceDeactivateRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Region region = ReadRegion(args);
    // Follows the five region arguments, at position 5; instance_activate_region has no such flag
    // and takes five arguments in all.
    bool notme = TNGetBool(args, 5);
    ForEachInState(false, FlipInRegion, &region);
    // Self is switched back only if it is now deactivated. When the region didn't select it and it
    // was active already, nothing is queued.
    if (self != nullptr && notme && self->deactivated && !self->marked) SetDeactivated(self, false);
}

void F_InstanceActivateAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Undoes the deactivate functions however they selected their instances, since the flag alone
    // decides; marked instances stay as they are.
    ForEachInState(true, Flip, nullptr);
}

void F_InstanceActivateObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int target = TNGetInt32(args, 0);
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* instance = target == TARGET_SELF ? self : other;
        if (instance != nullptr && !instance->marked) SetDeactivated(instance, false);
        return;
    }
    if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        // Usable can't serve here, because it rejects the very instances this is for. The id map
        // is asked directly, and an instance that is already active is left alone.
        if (instance != nullptr && instance->deactivated && !instance->marked) SetDeactivated(instance, false);
        return;
    }
    ObjectSelection selection{target};
    ForEachInState(true, FlipOfObject, &selection);
}

void F_InstanceActivateRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Region region = ReadRegion(args);
    // Self gets no special treatment: if it is deactivated, it is switched by the same region test
    // as the others.
    ForEachInState(true, FlipInRegion, &region);
}

namespace {

struct GameFunctionEntry {
    const char* name;
    BuiltinFunctionProc function;
    // The handlers in this file index args without looking at argc, so this count must cover the
    // highest position read. For example, rectangle_in_triangle reads positions 0 to 9 and is
    // registered with 10.
    int argumentCount;
    // Handed on to the registration unchanged; nothing in this file acts on it.
    int flag;
    bool withoutLayers = false;  // left out under the layer model
};

// The order is data: the game file's function table is resolved against it.
const GameFunctionEntry GAME_FUNCTIONS[] = {
    {"move_random", F_MoveRandom, 2, 0},
    {"place_free", F_PlaceFree, 2, 0},
    {"place_empty", F_PlaceEmpty, 2, 0},
    {"place_meeting", F_PlaceMeeting, 3, 0},
    {"place_snapped", F_PlaceSnapped, 2, 0},
    {"move_snap", F_MoveSnap, 2, 0},
    {"move_towards_point", F_MoveTowardsPoint, 3, 0},
    {"move_contact", F_MoveContact, 1, 0},
    {"move_contact_solid", F_MoveContactSolid, 2, 0},
    {"move_contact_all", F_MoveContactAll, 2, 0},
    {"move_outside_solid", F_MoveOutsideSolid, 2, 0},
    {"move_outside_all", F_MoveOutsideAll, 2, 0},
    {"move_bounce", F_MoveBounceSolid, 1, 0},
    {"move_bounce_solid", F_MoveBounceSolid, 1, 0},
    {"move_bounce_all", F_MoveBounceAll, 1, 0},
    {"move_wrap", F_MoveWrap, 3, 0},
    {"motion_set", F_MotionSet, 2, 0},
    {"motion_add", F_MotionAdd, 2, 0},
    {"distance_to_point", F_DistanceToPoint, 2, 0},
    {"distance_to_object", F_DistanceToObject, 1, 0},
    {"path_start", F_PathStart, 4, 0},
    {"path_end", F_PathEnd, 0, 0},
    {"mp_linear_step", F_MpLinearStep, 4, 0},
    {"mp_linear_path", F_MpLinearPath, 5, 1},
    {"mp_linear_step_object", F_MpLinearStepObject, 4, 0},
    {"mp_linear_path_object", F_MpLinearPathObject, 5, 1},
    {"mp_potential_settings", F_MpPotentialSettings, 4, 0},
    {"mp_potential_step", F_MpPotentialStep, 4, 0},
    {"mp_potential_path", F_MpPotentialPath, 6, 1},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4, 0},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6, 1},
    {"mp_grid_create", F_MpGridCreate, 6, 1},
    {"mp_grid_destroy", F_MpGridDestroy, 1, 1},
    {"mp_grid_clear_all", F_MpGridClearAll, 1, 1},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3, 1},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, 1},
    {"mp_grid_add_cell", F_MpGridAddCell, 3, 1},
    {"mp_grid_get_cell", F_MpGridGetCell, 3, 1},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5, 1},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3, 1},
    {"mp_grid_path", F_MpGridPath, 7, 1},
    {"mp_grid_draw", F_MpGridDraw, 1, 1},
    {"mp_grid_to_ds_grid", F_MpGridToDSGrid, 1, 1},
    {"collision_point", F_CollisionPoint, 5, 0},
    {"collision_rectangle", F_CollisionRectangle, 7, 0},
    {"collision_circle", F_CollisionCircle, 6, 0},
    {"collision_ellipse", F_CollisionEllipse, 7, 0},
    {"collision_line", F_CollisionLine, 7, 0},
    {"instance_find", F_InstanceFind, 2, 0},
    {"instance_exists", F_InstanceExists, 1, 0},
    {"instance_number", F_InstanceNumber, 1, 0},
    {"instance_position", F_InstancePosition, 3, 0},
    {"instance_nearest", F_InstanceNearest, 3, 0},
    {"instance_furthest", F_InstanceFurthest, 3, 0},
    {"instance_place", F_InstancePlace, 3, 0},
    {"instance_create", F_InstanceCreate, 3, 0, true},
    {"instance_create_depth", F_InstanceCreateDepth, 4, 0},
    {"instance_create_layer", F_InstanceCreateLayer, 4, 0},
    {"instance_copy", F_InstanceCopy, 1, 0},
    {"instance_change", F_InstanceChange, 2, 0},
    {"instance_destroy", F_InstanceDestroy, 0, 0},
    {"instance_sprite", F_InstanceSprite, 1, 0},
    {"position_empty", F_PositionEmpty, 2, 0},
    {"position_meeting", F_PositionMeeting, 3, 0},
    {"position_destroy", F_PositionDestroy, 2, 0},
    {"position_change", F_PositionChange, 4, 0},
    {"instance_id_get", F_InstanceIdGet, 1, 0},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1, 0},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1, 0},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0},
    {"instance_activate_all", F_InstanceActivateAll, 0, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1, 0},
    {"instance_activate_region", F_InstanceActivateRegion, 5, 0},
    {"room_goto", F_RoomGoto, 1, 0},
    {"room_goto_previous", F_RoomGotoPrevious, 0, 0},
    {"room_goto_next", F_RoomGotoNext, 0, 0},
    {"room_previous", F_RoomPrevious, 1, 0},
    {"room_next", F_RoomNext, 1, 0},
    {"room_restart", F_RoomRestart, 0, 0},
    {"game_end", F_GameEnd, 0, 0},
    {"game_restart", F_GameRestart, 0, 0},
    {"game_load", F_GameLoad, 1, 0},
    {"game_save", F_GameSave, 1, 0},
    {"game_save_buffer", F_GameSaveBuffer, 1, 0},
    {"game_load_buffer", F_GameLoadBuffer, 1, 0},
    {"transition_define", F_TransitionDefine, 2, 1},
    {"transition_exists", F_TransitionExists, 1, 1},
    {"sleep", F_Sleep, 1, 0},
    {"point_in_rectangle", F_PointInRectangle, 6, 1},
    {"point_in_triangle", F_PointInTriangle, 8, 1},
    {"point_in_circle", F_PointInCircle, 5, 1},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8, 1},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10, 1},
    {"rectangle_in_circle", F_RectangleInCircle, 7, 1},
};

}  // namespace

void InitGameFunctions()
{
    // The game's layer model must be known before this runs, because it decides which rows are
    // registered.
    bool layerModel = GameData_LayerModel();
    for (const GameFunctionEntry& entry : GAME_FUNCTIONS) {
        // Skipping a row moves the ones after it up by one: under the layer model
        // instance_create_depth is registered right after instance_place. New rows therefore shift
        // positions too.
        if (entry.withoutLayers && layerModel) continue;
        Code_Function_Add(entry.name, entry.function, entry.argumentCount, entry.flag);
    }
}
