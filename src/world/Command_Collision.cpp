// Collision queries over the room's lists or the spatial index: see the
// header.
#include "world/Command_Collision.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Collision.h"
#include "world/RTree.h"

namespace {

// Selects the exact test that Passes makes. A list walk applies that test to each candidate, while
// a tree search first narrows the candidates by box or line.
enum ShapeKind { SHAPE_POINT, SHAPE_RECTANGLE, SHAPE_ELLIPSE, SHAPE_LINE, SHAPE_PLACE };

// One query: its shape, arguments and the calling instance.
struct Query {
    ShapeKind shape;
    CInstance* self;
    // TARGET_ALL, an object index below 100000, or an instance id from 100000 up.
    int target;
    bool precise;
    bool notme;
    // A point uses only the first pair, and a place query uses neither, since it tests against
    // self.
    float x1, y1, x2, y2;
    // Filled in by TreeCallback. ListSearch returns its result directly and leaves this alone.
    CInstance* found;
};

bool Live(const CInstance* instance) { return !instance->marked && !instance->deactivated; }

bool Passes(CInstance* instance, const Query& q)
{
    switch (q.shape) {
    case SHAPE_POINT: return instance->Collision_Point(q.x1, q.y1, q.precise);
    case SHAPE_RECTANGLE: return instance->Collision_Rectangle(q.x1, q.y1, q.x2, q.y2, q.precise);
    case SHAPE_ELLIPSE: return instance->Collision_Ellipse(q.x1, q.y1, q.x2, q.y2, q.precise);
    case SHAPE_LINE: return instance->Collision_Line(q.x1, q.y1, q.x2, q.y2, q.precise);
    // Tests against self where it now stands, so the caller must have moved it to the trial
    // position. The precise field is not consulted.
    case SHAPE_PLACE: return instance->Collision_Instance(q.self, true);
    }
    // Reached only for a value outside the enum.
    return false;
}

bool Skipped(const CInstance* instance, const Query& q)
{
    return !Live(instance) || (q.notme && instance == q.self);
}

// Returns the first hit in list order. It needs no tree, so it serves every kind of target and
// also works with the spatial index off.
CInstance* ListSearch(const Query& q)
{
    if (q.target == TARGET_ALL) {
        for (CInstance* instance = Current_Room ? Current_Room->activeHead : nullptr; instance;
             instance = instance->next) {
            if (!Skipped(instance, q) && Passes(instance, q)) return instance;
        }
        return nullptr;
    }
    if (q.target >= 0 && q.target < 100000) {
        CObject* object = Object_Get(q.target);
        if (object == nullptr) return nullptr;
        // This list also holds instances of descendant objects, so a parent index finds its
        // children without a parent test here.
        for (SLinkedListNode* node = object->allInstances.head; node; node = node->next) {
            auto* instance = (CInstance*)node->data;
            if (!Skipped(instance, q) && Passes(instance, q)) return instance;
        }
        return nullptr;
    }
    if (q.target >= 100000) {
        // An id names a single instance, so excluding self leaves nothing to test when the id is
        // its own.
        if (q.notme && q.self != nullptr && q.self->id == q.target) return nullptr;
        CInstance* instance = InstanceIdMap_Find(q.target);
        if (instance != nullptr && Live(instance) && Passes(instance, q)) return instance;
    }
    return nullptr;
}

// Called for each tree entry the search touches. Returning 1 asks for the next entry, and 0 ends
// the search at the first hit.
int TreeCallback(CInstance* instance, void* context)
{
    auto* q = (Query*)context;
    if (!Live(instance) || instance->objectKind != OBJKIND_INSTANCE) return 1;
    // A place query leaves self out even without notme, because its own entry can lie in the
    // searched area.
    if (instance == q->self && (q->notme || q->shape == SHAPE_PLACE)) return 1;
    // The tree mixes instances of different objects, so the target is checked here, before the
    // costlier shape test.
    if (!Command_Matches(instance, q->target) || !Passes(instance, *q)) return 1;
    q->found = instance;
    return 0;
}

// Cuts fractions toward zero and sorts the corners. From (20.6, -3.7) to (5.2, 8.9) gives left 5,
// top -3, right 20, bottom 8.
RTreeRect TruncatedBox(float x1, float y1, float x2, float y2)
{
    int ax = (int)std::trunc(x1), ay = (int)std::trunc(y1), bx = (int)std::trunc(x2), by = (int)std::trunc(y2);
    return RTreeRect{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// The tree must exist. Callers make sure of that through Command_TreeSearchKind.
CInstance* BoxSearch(Query* q, const RTreeRect& box)
{
    int found = 0;
    SpatialTreeQuery(SpatialTree, SpatialTree->root, box, &found, TreeCallback, q);
    return q->found;
}

// Takes its own copy of the query, so setting found does not reach the caller. Only the area given
// to the tree is truncated; Passes still gets the original coordinates.
CInstance* Search(Query q)
{
    CObject* object;
    switch (Command_TreeSearchKind(q.target, &object)) {
    case -1: return nullptr;
    case 2: return ListSearch(q);
    default: break;
    }
    // Brings moved instances under their current boxes. Without it the search could miss them.
    Collision_UpdateDirty();
    q.found = nullptr;
    if (q.shape != SHAPE_LINE) return BoxSearch(&q, TruncatedBox(q.x1, q.y1, q.x2, q.y2));
    float ax = std::trunc(q.x1), ay = std::trunc(q.y1), bx = std::trunc(q.x2), by = std::trunc(q.y2);
    // The line is given as its left end and an extent, so the x extent is never negative. From
    // (30, 5) to (10, 25) becomes start (10, 25) with extent (20, -20).
    RTreeLine line = ax < bx ? RTreeLine{ax, ay, bx - ax, by - ay} : RTreeLine{bx, by, ax - bx, ay - by};
    int found = 0;
    SpatialTree->SearchLine(SpatialTree->root, line, &found, TreeCallback, &q);
    return q.found;
}

Query Shape(ShapeKind shape, CInstance* self, int target, bool precise, bool notme, float x1, float y1, float x2,
            float y2)
{
    return Query{shape, self, target, precise, notme, x1, y1, x2, y2, nullptr};
}

}  // namespace

// Tells whether a live instance belongs to a target, following the parent chain for an object
// index. TARGET_ALL is compared before the range tests, so its own value does not matter to them.
bool Command_Matches(const CInstance* instance, int target)
{
    if (!Live(instance)) return false;
    if (target == TARGET_ALL) return true;
    if (target >= 100000) return instance->id == target;
    if (target < 0) return false;
    return instance->objectIndex == target || Object_IsDescendantOf(instance->object, target);
}

// Chooses the search: -1 when the object does not exist, 2 for the list walk, 1 for the tree. Ids
// and negative targets take the list walk, and object stays null for them.
int Command_TreeSearchKind(int target, CObject** object)
{
    *object = nullptr;
    if (target < 0 || target >= 100000) return 2;
    *object = Object_Get(target);
    // Decided before the option is looked at, so a missing object gives the same answer with and
    // without the index.
    if (*object == nullptr) return -1;
    if (!Object_SpatialIndexOption || SpatialTree == nullptr) return 2;
    // A short list is cheaper to walk than a tree is to descend. With a root at level 2, one
    // instance is walked, while two or more use the tree.
    return (*object)->allInstances.count >= SpatialTree->root->level ? 1 : 2;
}

CInstance* Command_CollisionPoint(CInstance* self, int target, bool precise, bool notme, float x, float y)
{
    // Goes to the list walk directly, whether or not a tree exists.
    return ListSearch(Shape(SHAPE_POINT, self, target, precise, notme, x, y, x, y));
}

CInstance* Command_CollisionRectangle(CInstance* self, int target, bool precise, bool notme, float x1, float y1,
                                      float x2, float y2)
{
    return Search(Shape(SHAPE_RECTANGLE, self, target, precise, notme, x1, y1, x2, y2));
}

CInstance* Command_CollisionEllipse(CInstance* self, int target, bool precise, bool notme, float x1, float y1,
                                    float x2, float y2)
{
    return ListSearch(Shape(SHAPE_ELLIPSE, self, target, precise, notme, x1, y1, x2, y2));
}

CInstance* Command_CollisionLine(CInstance* self, int target, bool precise, bool notme, float x1, float y1, float x2,
                                 float y2)
{
    return Search(Shape(SHAPE_LINE, self, target, precise, notme, x1, y1, x2, y2));
}

CInstance* Command_InstancePosition(int target, float x, float y)
{
    // There is no calling instance, so nothing is excluded, and the test is precise.
    return ListSearch(Shape(SHAPE_POINT, nullptr, target, true, false, x, y, x, y));
}

bool Command_PositionMeeting(int target, float x, float y) { return Command_InstancePosition(target, x, y) != nullptr; }

// Like Command_PositionMeeting, but uses the tree when that is worthwhile. On that route the exact
// test also gets the truncated point, while the list route gets the point as passed.
bool Command_PositionMeetingSearch(int target, float x, float y)
{
    CObject* object;
    switch (Command_TreeSearchKind(target, &object)) {
    case -1: return false;
    case 2: return Command_PositionMeeting(target, x, y);
    default: break;
    }
    Collision_UpdateDirty();
    float px = std::trunc(x), py = std::trunc(y);
    Query q = Shape(SHAPE_POINT, nullptr, target, true, false, px, py, px, py);
    return BoxSearch(&q, TruncatedBox(px, py, px, py)) != nullptr;
}

// The squared distance of each live target instance from the point; better
// decides which one wins, the first in list order among equals.
static CInstance* ByDistance(int target, float px, float py, float start, bool (*better)(float, float))
{
    // At most one of these two is set: head for the whole room, node for one object and its
    // descendants. The loop below follows whichever it is.
    CInstance* head = nullptr;
    SLinkedListNode* node = nullptr;
    if (target == TARGET_ALL) {
        head = Current_Room ? Current_Room->activeHead : nullptr;
    } else if (target >= 0 && target < 100000) {
        CObject* object = Object_Get(target);
        if (object == nullptr) return nullptr;
        node = object->allInstances.head;
    } else {
        // Instance ids and other negative targets have no list to walk, so they give no result.
        return nullptr;
    }
    CInstance* best = nullptr;
    float bestValue = start;
    for (;;) {
        CInstance* instance;
        if (head != nullptr) {
            instance = head;
            head = head->next;
        } else if (node != nullptr) {
            instance = (CInstance*)node->data;
            node = node->next;
        } else {
            break;
        }
        if (!Live(instance)) continue;
        float dx = instance->x - px, dy = instance->y - py;
        // Squares order the same way as distances, so no root is needed: offsets 3 and 4 give 25.
        float value = dx * dx + dy * dy;
        if (better(value, bestValue)) {
            best = instance;
            bestValue = value;
        }
    }
    return best;
}

CInstance* Command_InstanceNearest(int target, float x, float y)
{
    // Starts at the largest float, so the first live instance at any smaller squared distance is
    // taken.
    return ByDistance(target, x, y, FLT_MAX, [](float value, float best) { return value < best; });
}

CInstance* Command_InstanceFurthest(int target, float x, float y)
{
    // Starts below zero because a squared distance can be 0: an instance exactly on the point
    // still beats -1.
    return ByDistance(target, x, y, -1.0f, [](float value, float best) { return value > best; });
}

int Command_InstanceNumber(int target)
{
    int count = 0;
    if (target == TARGET_ALL) {
        for (CInstance* instance = Current_Room ? Current_Room->activeHead : nullptr; instance;
             instance = instance->next) {
            count += Live(instance);
        }
        return count;
    }
    // An id counts as 1 or 0, depending on whether its instance is found and live.
    if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        return instance != nullptr && Live(instance) ? 1 : 0;
    }
    CObject* object = target >= 0 ? Object_Get(target) : nullptr;
    if (object == nullptr) return 0;
    for (SLinkedListNode* node = object->allInstances.head; node; node = node->next) {
        count += Live((CInstance*)node->data);
    }
    // Changed into the object during this phase: not on its list yet.
    for (int i = 0; i < ObjectChangeList.count; i++) {
        const CInstance* instance = ObjectChangeList.items[i];
        count += Live(instance) && instance->objectIndex == target;
    }
    return count;
}

// Runs test with self standing at (x, y), then puts self back; the box stays
// dirty for its next user.
template <typename Test>
static auto AtTrialPosition(CInstance* self, float x, float y, Test test)
{
    // The old position is kept in locals and the result is held until self is back, so callers see
    // self where it was. The test must return normally, or the restoring step is skipped.
    float oldX = self->x, oldY = self->y;
    self->SetPosition(x, y);
    auto result = test();
    self->SetPosition(oldX, oldY);
    return result;
}

static CInstance* PlaceSearch(CInstance* self, int target)
{
    // The zeros only fill the coordinate fields. Self's position and box take their place.
    Query q = Shape(SHAPE_PLACE, self, target, true, false, 0, 0, 0, 0);
    CObject* object;
    switch (Command_TreeSearchKind(target, &object)) {
    case -1: return nullptr;
    case 2: return ListSearch(q);
    default: break;
    }
    if (self->boxDirty) self->Compute_BoundingBox(false);
    // Taken while self stands at the trial position, so the search covers the place asked about
    // and not the one self came from.
    RTreeRect box = Collision_InstanceBox(self);
    Collision_UpdateDirty();
    return BoxSearch(&q, box);
}

CInstance* Command_InstancePlace(CInstance* self, int target, float x, float y)
{
    // Without an instance there is no mask to test, so nothing is found. The two functions at the
    // end answer true for the same case, since nothing is in the way.
    if (self == nullptr) return nullptr;
    return AtTrialPosition(self, x, y, [&] { return PlaceSearch(self, target); });
}

bool Command_PlaceMeeting(CInstance* self, int target, float x, float y)
{
    return Command_InstancePlace(self, target, x, y) != nullptr;
}

namespace {

struct PlaceQuery {
    CInstance* self;
    bool solidOnly;
    // Starts true and is cleared by the first instance that is in the way.
    bool empty;
};

int PlaceCallback(CInstance* instance, void* context)
{
    auto* q = (PlaceQuery*)context;
    // Makes the same checks for tree entries and for room instances, because PlaceIsEmpty uses
    // this function on both routes. Self is left out by id.
    if (!Live(instance) || instance->objectKind != OBJKIND_INSTANCE || instance->id == q->self->id) return 1;
    // Cheap flag test ahead of the mask test. With solidOnly, instances that are not solid never
    // block the place.
    if (q->solidOnly && !instance->solid) return 1;
    if (!instance->Collision_Instance(q->self, true)) return 1;
    q->empty = false;
    return 0;
}

bool PlaceIsEmpty(CInstance* self, bool solidOnly)
{
    PlaceQuery q{self, solidOnly, true};
    // No particular object is asked for, so the choice rests on the index alone and not on an
    // instance count.
    if (Object_SpatialIndexOption && SpatialTree != nullptr) {
        if (self->boxDirty) self->Compute_BoundingBox(true);
        Collision_UpdateDirty();
        int found = 0;
        SpatialTreeQuery(SpatialTree, SpatialTree->root, Collision_InstanceBox(self), &found, PlaceCallback, &q);
        return q.empty;
    }
    for (CInstance* instance = Current_Room ? Current_Room->activeHead : nullptr; instance;
         instance = instance->next) {
        // A result of 0 means something is in the way, and one such instance settles the answer.
        if (PlaceCallback(instance, &q) == 0) break;
    }
    return q.empty;
}

}  // namespace

bool Command_PlaceEmpty(CInstance* self, float x, float y)
{
    if (self == nullptr) return true;
    // Any live instance blocks the place, solid or not.
    return AtTrialPosition(self, x, y, [&] { return PlaceIsEmpty(self, false); });
}

bool Command_PlaceFree(CInstance* self, float x, float y)
{
    if (self == nullptr) return true;
    // Only solid instances block, so a place can be free without being empty.
    return AtTrialPosition(self, x, y, [&] { return PlaceIsEmpty(self, true); });
}
