// Game instances: the record, its life cycle, geometry, motion and paths, the
// instance-id map and the change lists.
#include "world/CInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/HashMap.h"
#include "core/MemoryManager.h"
#include "data/GameHeader.h"
#include "data/GameImage.h"
#include "data/Path.h"
#include "data/Sprite.h"
#include "room/Room.h"
#include "skeleton/SkeletonAnimation_Class.h"
#include "vm/CVariableList.h"
#include "vm/Profiler.h"
#include "world/CObject.h"
#include "world/Collision.h"
#include "world/EventDispatch.h"
#include "world/Events.h"
#include "world/Run.h"

// Keeps the state of a game instance together with the bookkeeping that has to follow each change.
// Changes to place or shape mark the collision box dirty, and the box is computed when
// Instance_GetBoundingBox asks for it. Speed with direction and hspeed with vspeed describe the
// same motion, so setting one pair recomputes the other. A change of object has two stages:
// ChangeObject switches the record and queues the instance, and FinishObjectChange moves it
// between the object lists. The id map and change lists hold plain pointers, which the destructor
// takes out.
InstanceChangeList ObjectChangeList;
InstanceChangeList ActivationChangeList;
InstanceChangeList DepthChangeList;
// Each hook is tested before it is called, so they may stay null when no physics is installed.
InstancePhysicsHooks InstancePhysics;

static const float PI_F = 3.1415927f;

// ---- links and change lists ----

void InstanceLink_Init(InstanceLink* link)
{
    link->next = link;
    link->previous = link;
    link->list = nullptr;
}

void InstanceLink_Unlink(InstanceLink* link)
{
    // A link that points to itself is on no list, which makes unlinking it a second time harmless.
    if (link->next == link) return;
    link->previous->next = link->next;
    link->next->previous = link->previous;
    InstanceLink_Init(link);
}

void InstanceChangeList_Add(InstanceChangeList* list, CInstance* instance)
{
    // An instance is listed once, however often it changes before the list is processed.
    for (int i = 0; i < list->count; i++) {
        if (list->items[i] == instance) return;
    }
    if (list->count == list->capacity) {
        // The capacity goes 32, 64, 128 and so on, and stays until the list is freed.
        int capacity = list->capacity ? list->capacity * 2 : 32;
        // A pointer for each instance, which is already held.
        MEMORY_GROW_OR_EXIT(list->items, (size_t)capacity);
        list->capacity = capacity;
    }
    list->items[list->count++] = instance;
}

void InstanceChangeList_Remove(InstanceChangeList* list, CInstance* instance)
{
    int kept = 0;
    for (int i = 0; i < list->count; i++) {
        // Entries are moved down in place, so the others keep their order. The indexes behind the
        // removed one shift, which matters to code walking the list at the time.
        if (list->items[i] != instance) list->items[kept++] = list->items[i];
    }
    list->count = kept;
}

void InstanceChangeList_Free(InstanceChangeList* list)
{
    // The list is reset to empty after this, so it can be filled again.
    MEMORY_FREE(list->items);
    *list = InstanceChangeList{};
}

void InstanceChangeList_FreeAll()
{
    InstanceChangeList_Free(&ObjectChangeList);
    InstanceChangeList_Free(&ActivationChangeList);
    InstanceChangeList_Free(&DepthChangeList);
}

// ---- the id map ----

// Keyed by the id itself; the instances belong to their rooms, not to the map.
// The buckets double once the map holds twice as many instances, so chains
// stay short in rooms of any size (nothing reads the map's order).
static const int ID_MAP_LOAD = 2;

static HashMap<CInstance>& IdMap()
{
    // Built at the first call, with 512 buckets to start.
    static HashMap<CInstance> map(512);
    return map;
}

static HashNode<CInstance>* IdMapNode(int id)
{
    return IdMap().Find((uint32_t)id, [id](const CInstance* instance) { return instance->id == id; });
}

CInstance* InstanceIdMap_Find(int id)
{
    HashNode<CInstance>* node = IdMapNode(id);
    return node != nullptr ? node->element : nullptr;
}

void InstanceIdMap_Add(CInstance* instance)
{
    HashNode<CInstance>* node = IdMapNode(instance->id);
    if (node != nullptr) {
        // An id already present is pointed at the new instance instead of getting a second node.
        // The destructor therefore removes an id only if it still leads to the instance being
        // deleted.
        node->element = instance;
    } else {
        HashMap<CInstance>& map = IdMap();
        map.Append((uint32_t)instance->id, instance);
        // With 512 buckets the limit is 1024, so the instance that brings the count to 1025
        // doubles them to 1024.
        if (map.count > map.BucketCount() * ID_MAP_LOAD) map.Rehash(map.BucketCount() * 2);
    }
}

int InstanceIdMap_BucketCount() { return IdMap().BucketCount(); }

void InstanceIdMap_Remove(int id)
{
    HashNode<CInstance>* node = IdMapNode(id);
    if (node != nullptr) IdMap().Remove(node);
}

// ---- sprites ----

// What the instance reads of a sprite.
struct SpriteFacts {
    int frames;
    int left, top, right, bottom;  // box, inclusive
    int originX, originY;
    bool precise;
};

static bool Sprite_Facts(int index, SpriteFacts* facts)
{
    const CSprite* sprite = Sprite_Get(index);
    // On false the facts are not written, so callers must test the result before using them.
    if (sprite == nullptr) return false;
    facts->frames = sprite->frameCount;
    facts->left = sprite->bboxLeft;
    facts->top = sprite->bboxTop;
    facts->right = sprite->bboxRight;
    facts->bottom = sprite->bboxBottom;
    facts->originX = sprite->xOrigin;
    facts->originY = sprite->yOrigin;
    facts->precise = sprite->precise != 0;
    return true;
}

// ---- life cycle ----

// The object lists an instance is on: its object's, or the old object's
// while a change is unfinished.
static void LeaveObjectLists(CInstance* instance)
{
    // Between ChangeObject and FinishObjectChange the object pointer already names the new record
    // while the instance is still linked under the old one.
    CObject* lists = instance->changedFrom ? instance->changedFrom : instance->object;
    if (lists) SLinkedList_Remove(lists, instance);
}

// Object pointer with its hold: the record outlives every instance of it.
static void SetObject(CInstance* instance, CObject* object)
{
    // Holding the new record before releasing the old one keeps the count above zero when both are
    // the same. Null is passed to drop the object, so both calls have to accept it.
    Object_Hold(object);
    Object_Release(instance->object);
    instance->object = object;
}

CInstance::CInstance(float x, float y, int id, int objectIndex, bool link)
{
    slotCount = (uint32_t)VARI_InstanceCount;
    slotCapacity = slotCount;
    if (ScriptObjectModeFlag) namedList = new CVariableList();
    objectKind = OBJKIND_INSTANCE;
    boxDirty = visible = solid = persistent = marked = deactivated = destroying = carriedOver = created = 0;
    creationStamp = Event_StampCounter;
    this->id = id;
    this->objectIndex = 0;
    object = nullptr;
    physicsObject = nullptr;
    skeleton = nullptr;
    spriteIndex = -1;
    imageIndex = 0;
    imageSpeed = 1;
    imageXscale = imageYscale = 1;
    imageAngle = 0;
    imageAlpha = 1;
    imageBlend = 0xFFFFFF;
    maskIndex = -1;
    precise = 0;
    depth = 0;
    creationCode = nullptr;
    changedFrom = nullptr;
    mouseOverState = 2;
    layerId = -1;
    onLayer = 0;
    next = previous = nullptr;
    listDepth = 0;
    collisionStamp = -1;
    InstanceLink_Init(&checkLink);
    InstanceLink_Init(&dirtyLink);
    InstanceLink_Init(&iterationLink);
    // This reads object, skeleton and imageIndex and marks the box dirty, so those fields and the
    // links must be set before it. It also replaces mask, depth, sprite and the flags above with
    // the object's defaults.
    SetObjectIndex(objectIndex, link);
    this->x = xstart = xprevious = x;
    this->y = ystart = yprevious = y;
    direction = speed = friction = gravity = hspeed = vspeed = 0;
    // Down the screen: the sine of 270 degrees is -1 and is subtracted from vspeed, so a gravity
    // of 0.5 adds 0.5 to it.
    gravityDirection = 270;
    for (int32_t& counter : alarm) counter = -1;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    pathIndex = -1;
    pathPosition = pathPositionPrevious = pathSpeed = 0;
    pathScale = 1;
    pathOrientation = 0;
    pathEndAction = PATH_END_STOP;
    pathOriginX = pathOriginY = 0;
    timelineIndex = -1;
    timelinePrevious = timelinePosition = 0;
    timelineSpeed = 1;
    timelineRunning = timelineLoop = 0;
    outsideRoom = 0;
    TNObjectBase_Register(this);
    objectKind = OBJKIND_INSTANCE;
}

static void DropSkeleton(CInstance* instance)
{
    delete instance->skeleton;
    // Cleared so that GetSkeletonAnimation can make a new state and the old one is not deleted
    // twice.
    instance->skeleton = nullptr;
}

CInstance::~CInstance()
{
    // Comes first because it needs object and changedFrom to know which list to leave; both are
    // cleared right after.
    LeaveObjectLists(this);
    SetObject(this, nullptr);
    // Gives back the hold ChangeObject took, for an instance deleted before its change was
    // finished.
    Object_Release(changedFrom);
    changedFrom = nullptr;
    if (physicsObject && InstancePhysics.destroyBody) InstancePhysics.destroyBody(physicsObject);
    physicsObject = nullptr;
    DropSkeleton(this);
    TNObjectBase_Unregister(this);
    Collision_RemoveInstance(this);
    // Nothing may reach a deleted instance.
    if (InstanceIdMap_Find(id) == this) InstanceIdMap_Remove(id);
    InstanceChangeList_Remove(&ObjectChangeList, this);
    InstanceChangeList_Remove(&ActivationChangeList, this);
    InstanceChangeList_Remove(&DepthChangeList, this);
    InstanceLink_Unlink(&iterationLink);
}

// The defaults an object gives (mask, depth, flags, sprite); the lists are
// the caller's.
static void TakeObjectDefaults(CInstance* instance, CObject* object)
{
    instance->maskIndex = object->mask;
    instance->depth = (float)object->depth;
    instance->solid = (object->flags & OBJECT_SOLID) != 0;
    instance->visible = (object->flags & OBJECT_VISIBLE) != 0;
    instance->persistent = (object->flags & OBJECT_PERSISTENT) != 0;
    instance->SetSpriteIndex(object->sprite);
}

void CInstance::SetObjectIndex(int index, bool link)
{
    objectIndex = index;
    if (object) {
        // The list is left while object still names it. Unlike ChangeObject, the move is made at
        // once and nothing is queued.
        SLinkedList_Remove(object, this);
        SetObject(this, nullptr);
    }
    if (objectIndex == -1) objectIndex = 0;
    CObject* found = Object_Get(index);
    // For an unknown index the instance stays without an object and keeps its present mask, depth
    // and sprite.
    if (found == nullptr) return;
    SetObject(this, found);
    if (link) SLinkedList_Add(found, this);
    TakeObjectDefaults(this, found);
    MarkBoxDirty();
}

void CInstance::Assign(const CInstance* s, bool link)
{
    LeaveObjectLists(this);
    SetObject(this, nullptr);
    carriedOver = 0;
    // The id is copied too, but the id map is not changed here; which instance the id leads to is
    // up to the caller.
    id = s->id;
    spriteIndex = s->spriteIndex;
    imageIndex = s->imageIndex;
    imageSpeed = s->imageSpeed;
    imageXscale = s->imageXscale;
    imageYscale = s->imageYscale;
    imageAngle = s->imageAngle;
    imageAlpha = s->imageAlpha;
    imageBlend = s->imageBlend;
    maskIndex = s->maskIndex;
    precise = s->precise;
    depth = s->depth;
    x = s->x;
    y = s->y;
    xstart = s->xstart;
    ystart = s->ystart;
    xprevious = s->xprevious;
    yprevious = s->yprevious;
    direction = s->direction;
    speed = s->speed;
    friction = s->friction;
    gravityDirection = s->gravityDirection;
    gravity = s->gravity;
    hspeed = s->hspeed;
    vspeed = s->vspeed;
    boxDirty = s->boxDirty;
    // The copied flag alone would not tell the collision code about this instance, so it is
    // reported as well.
    if (boxDirty) Collision_MarkDirty(this);
    bboxLeft = s->bboxLeft;
    bboxTop = s->bboxTop;
    bboxRight = s->bboxRight;
    bboxBottom = s->bboxBottom;
    visible = s->visible;
    solid = s->solid;
    persistent = s->persistent;
    objectIndex = s->objectIndex;
    // Takes a hold of its own, since each instance releases its object separately.
    SetObject(this, s->object);
    if (object && link) SLinkedList_Add(object, this);
    memcpy(alarm, s->alarm, sizeof alarm);
    if (namedList && s->namedList) namedList->CopyFrom(s->namedList);
    if (s->propertyMap) TNObjectBase_CopyProperties(this, s);
    marked = s->marked;
    deactivated = s->deactivated;
    pathIndex = s->pathIndex;
    pathPosition = s->pathPosition;
    pathPositionPrevious = s->pathPositionPrevious;
    pathSpeed = s->pathSpeed;
    pathScale = s->pathScale;
    pathOrientation = s->pathOrientation;
    pathEndAction = s->pathEndAction;
    timelineIndex = s->timelineIndex;
    timelinePrevious = s->timelinePrevious;
    timelinePosition = s->timelinePosition;
    timelineSpeed = s->timelineSpeed;
    timelineRunning = s->timelineRunning;
    timelineLoop = s->timelineLoop;
    outsideRoom = s->outsideRoom;
    creationCode = s->creationCode;
    layerId = s->layerId;
    if (s->skeleton) {
        DropSkeleton(this);
        // The state is copied, not shared, because each instance deletes its own skeleton.
        skeleton = Skeleton_CopyState(s->skeleton, Instance_SkeletonFrameRate());
    }
}

void CInstance::ChangeObject(int index)
{
    InstanceChangeList_Add(&ObjectChangeList, this);
    objectIndex = index;
    // Changing from A to B and then to C before the finish keeps A here, because A's list is the
    // one the instance is still on. The extra hold keeps A's record alive until then.
    if (changedFrom == nullptr) {
        changedFrom = object;
        Object_Hold(changedFrom);
    }
    CObject* found = Object_Get(index);
    SetObject(this, found);
    // With no such object the instance keeps its old defaults and body, but stays queued so that
    // it still leaves the old list.
    if (found == nullptr) return;
    TakeObjectDefaults(this, found);
    InstanceChangeList_Add(&DepthChangeList, this);
    // The body was made for the previous object; the new one may use no physics, in which case
    // none is created below.
    if (physicsObject) {
        if (InstancePhysics.destroyBody) InstancePhysics.destroyBody(physicsObject);
        physicsObject = nullptr;
    }
    CreatePhysicsBody(Current_Room);
    MarkBoxDirty();
}

void CInstance::FinishObjectChange()
{
    if (changedFrom) {
        SLinkedList_Remove(changedFrom, this);
        Object_Release(changedFrom);
        changedFrom = nullptr;
    }
    if (object) SLinkedList_Add(object, this);
    // Taken out and inserted again because the new object may have changed the depth. A
    // deactivated instance is skipped, so that finishing does not put it among the active ones.
    if (Current_Room && !deactivated) {
        Current_Room->UnlinkActive(this);
        Current_Room->InsertActive(this);
    }
}

// ---- sprite, mask, image transform, alarms ----

void CInstance::MarkBoxDirty()
{
    boxDirty = 1;
    // The flag serves readers of the box, and this call tells the collision code that what it
    // knows about the instance is out of date.
    Collision_MarkDirty(this);
}

void CInstance::SetSpriteIndex(int sprite)
{
    spriteIndex = sprite;
    if (CSprite* found = Sprite_Get(sprite)) {
        DropSkeleton(this);
        if (found->kind == SPRITE_SKELETON) skeleton = Skeleton_NewState(found->skeleton);
    }
    SpriteFacts facts;
    int frames = Sprite_Facts(sprite, &facts) ? facts.frames : 0;
    // With 4 frames an index of 3.7 stays, since its whole part is 3, while 4.0 goes back to 0.
    // Without a sprite the frame count is 0, so an index from 0 up is reset.
    if (std::trunc(imageIndex) >= (float)frames) imageIndex = 0;
    MarkBoxDirty();
}

void CInstance::SetMaskIndex(int sprite)
{
    // Setting the same mask again costs no new box.
    if (maskIndex == sprite) return;
    maskIndex = sprite;
    MarkBoxDirty();
}

static void SetTransformValue(CInstance* instance, float* field, float value)
{
    // An unchanged value returns early, so code that sets scale or angle in each step does not
    // force the box to be computed again.
    if (*field == value) return;
    *field = value;
    instance->MarkBoxDirty();
}

void CInstance::SetImageXScale(float value) { SetTransformValue(this, &imageXscale, value); }

void CInstance::SetImageYScale(float value) { SetTransformValue(this, &imageYscale, value); }

void CInstance::SetImageAngle(float value) { SetTransformValue(this, &imageAngle, value); }

int CInstance::GetAlarm(int index) const
{
    // An index out of range reads as -1, the value the constructor gives to alarms, and SetAlarm
    // ignores such an index.
    return index >= 0 && index < INSTANCE_ALARM_COUNT ? alarm[index] : -1;
}

void CInstance::SetAlarm(int index, int value)
{
    if (index >= 0 && index < INSTANCE_ALARM_COUNT) alarm[index] = value;
}

int CInstance::GetImageNumber()
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr) return 0;
    if (sprite->kind != SPRITE_SKELETON) return sprite->frameCount;
    CSkeletonInstance* state = GetSkeletonAnimation();
    // A skeleton sprite has no fixed number of frames here; it comes from the animation state and
    // the frame rate.
    return state ? state->GetFrameCount(Instance_SkeletonFrameRate()) : 0;
}

CSkeletonInstance* CInstance::GetSkeletonAnimation()
{
    if (skeleton == nullptr) {
        CSprite* sprite = Sprite_Get(spriteIndex);
        // The state is made at first need and kept in the instance, which owns it. Null comes back
        // when there is none and the sprite is not a skeleton.
        if (sprite && sprite->kind == SPRITE_SKELETON) skeleton = Skeleton_NewState(sprite->skeleton);
    }
    return skeleton;
}

static const int OTHER_ANIMATION_UPDATE = 58;

double Instance_SkeletonFrameRate()
{
    if (GameData_LayerModel()) return FrameTimer_GetFps(&GameTimer);
    return Current_Room != nullptr ? Current_Room->speed : 30.0;
}

void Instance_PoseSkeleton(CInstance* instance, CSkeletonInstance* state, int frame, float x, float y, float xscale,
                           float yscale, float angle)
{
    state->PoseTracks(frame, Instance_SkeletonFrameRate(), x, y, xscale, yscale, angle);
    // The event runs between the two pose steps, so changes its code makes to the pose are in
    // place before PoseWorld runs.
    PerformInstanceEvent(instance, instance, EVENT_OTHER, OTHER_ANIMATION_UPDATE);
    state->PoseWorld();
}

// ---- physics body ----

void CInstance::CreatePhysicsBody(CRoom* room)
{
    SpriteFacts facts;
    // The facts themselves are not used; the call tests that the sprite exists, since no body is
    // made without one.
    if (object == nullptr || !object->usesPhysics || !Sprite_Facts(spriteIndex, &facts)) return;
    if (room && InstancePhysics.createBody) InstancePhysics.createBody(room, this);
}

void CInstance::RecreatePhysicsBody(CRoom* room)
{
    // The old body goes even when no new one can be made, for instance after the sprite was
    // removed.
    if (physicsObject) {
        if (InstancePhysics.destroyBody) InstancePhysics.destroyBody(physicsObject);
        physicsObject = nullptr;
    }
    if (object && object->usesPhysics) CreatePhysicsBody(room);
}

// ---- geometry ----

// Nearest integer, halves to even, in double precision; truncation toward
// zero under the spatial-index option.
static int32_t BoxRound(float value)
{
    // The two modes differ for fractions: 3.5 gives 3 here and 4 below, and -1.7 gives -1 here and
    // -2 below.
    if (Object_SpatialIndexOption) return (int32_t)std::trunc((double)value);
    return (int32_t)std::nearbyint((double)value);
}

static float Radians(float degrees) { return degrees * PI_F / 180.0f; }

// A computed value within 0.0001 of an integer becomes that integer.
static float Snap(float value)
{
    // The cosine of 90 degrees comes out near -0.00000004 in float, so a speed of 4 straight up
    // would leave a tiny hspeed; this makes it 0.
    double rounded = std::nearbyint((double)value);
    return std::fabs((double)value - rounded) < 0.0001 ? (float)rounded : value;
}

void CInstance::Compute_BoundingBox(bool updateIndex)
{
    if (g_ProfilingActive) Profiler_PushRoutine(PROFILE_Compute_BoundingBox);
    // Saved before the fields are overwritten, because the collision index is given the old box
    // along with the instance.
    int oldBox[4] = {bboxLeft, bboxTop, bboxRight, bboxBottom};
    SpriteFacts sprite;
    // A mask sprite takes precedence over the drawn one. With neither, the box shrinks to the
    // single point of the position, truncated.
    if (!Sprite_Facts(maskIndex >= 0 ? maskIndex : spriteIndex, &sprite)) {
        bboxLeft = bboxRight = (int32_t)x;
        bboxTop = bboxBottom = (int32_t)y;
        precise = 0;
    } else if (imageAngle == 0) {
        // With x 100, origin 16, box 0 to 31 and scale 1, l is 84 and r is 116, giving 84 to 115.
        // With scale -1, l is 116 and r is 84, and min and max give the same box.
        int32_t l = BoxRound(x + imageXscale * (float)(sprite.left - sprite.originX));
        // Measured from the rounded l, not from x, so an unscaled box keeps its width at a
        // fractional position. The + 1 turns the inclusive edge into a width, and the - 1 below
        // turns it back.
        int32_t r = BoxRound((float)l + (float)(sprite.right + 1 - sprite.left) * imageXscale);
        int32_t t = BoxRound(y + imageYscale * (float)(sprite.top - sprite.originY));
        int32_t b = BoxRound((float)t + (float)(sprite.bottom + 1 - sprite.top) * imageYscale);
        bboxLeft = std::min(l, r);
        bboxRight = std::max(l, r) - 1;
        bboxTop = std::min(t, b);
        bboxBottom = std::max(t, b) - 1;
        precise = sprite.precise;
    } else {
        float a = Radians(imageAngle);
        float c = (float)std::cos((double)a), s = (float)std::sin((double)a);
        float x0 = imageXscale * (float)(std::min(sprite.left, sprite.right) - sprite.originX);
        float x1 = imageXscale * (float)(std::max(sprite.left, sprite.right) - sprite.originX + 1);
        float y0 = imageYscale * (float)(std::min(sprite.top, sprite.bottom) - sprite.originY);
        float y1 = imageYscale * (float)(std::max(sprite.top, sprite.bottom) - sprite.originY + 1);
        // Each rotated edge is a sum of an x part and a y part, so the extremes of both are added
        // without forming four corners. At position 100, 100 and 90 degrees, a 32 by 16 sprite
        // with its origin at the top left gives 100 to 115 across and 68 to 99 down.
        bboxLeft = BoxRound(x + std::min(x1 * c, x0 * c) + std::min(y1 * s, y0 * s));
        bboxRight = BoxRound(std::max(x1 * c, x0 * c) + x + std::max(y1 * s, y0 * s)) - 1;
        bboxTop = BoxRound(std::min(y1 * c, y0 * c) + y - std::max(x1 * s, x0 * s));
        bboxBottom = BoxRound(std::max(y1 * c, y0 * c) + y - std::min(x1 * s, x0 * s)) - 1;
        precise = sprite.precise;
    }
    // Cleared before the index update, so that a request for the box from there reads the new
    // values instead of computing them again.
    boxDirty = 0;
    if (updateIndex) Collision_UpdateInstance(this, oldBox);
    if (g_ProfilingActive) Profiler_PopRoutine();
}

void Instance_GetBoundingBox(CInstance* instance, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    // Several changes in a row thus cost one computation, at the first request after them. Reading
    // the box fields directly can give the old box while boxDirty is set.
    if (instance->boxDirty) instance->Compute_BoundingBox(true);
    *left = instance->bboxLeft;
    *top = instance->bboxTop;
    *right = instance->bboxRight;
    *bottom = instance->bboxBottom;
}

// ---- motion ----

void CInstance::SetPosition(float newX, float newY)
{
    if (newX == x && newY == y) return;
    x = newX;
    y = newY;
    MarkBoxDirty();
}

// hspeed and vspeed from speed and direction, snapped.
static void ComponentsFromDirection(CInstance* instance)
{
    float a = Radians(instance->direction);
    instance->hspeed = Snap(instance->speed * (float)std::cos((double)a));
    // The minus is there because y grows downward: speed 4 at direction 90 gives hspeed 0 and
    // vspeed -4.
    instance->vspeed = Snap(-instance->speed * (float)std::sin((double)a));
}

void CInstance::SetDirection(float value)
{
    // Into 0..360 as repeated steps of 360 would bring it, without looping
    // over values that steps of 360 cannot change (huge or infinite ones).
    double angle = std::fmod((double)value, 360.0);
    // The remainder keeps the sign of the value, so -90 becomes 270, while 450 has already become
    // 90.
    if (angle < 0) angle += 360.0;
    direction = (float)angle + 0.0f;  // no negative zero
    if (direction >= 360.0f) direction = 0;  // rounded up to 360 as a float
    ComponentsFromDirection(this);
    MarkBoxDirty();
}

void CInstance::SetSpeed(float value)
{
    if (value == speed) return;
    speed = value;
    // Direction is kept and a negative speed is allowed: -4 at direction 0 gives an hspeed of -4.
    ComponentsFromDirection(this);
    MarkBoxDirty();
}

void CInstance::SetHSpeed(float value)
{
    if (value == hspeed) return;
    hspeed = value;
    // The component just set is kept as given, while direction and speed are derived from both.
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float value)
{
    if (value == vspeed) return;
    vspeed = value;
    ComputeDirectionSpeed();
}

void CInstance::ComputeDirectionSpeed()
{
    float d;
    if (hspeed != 0) {
        float a = (float)std::atan2((double)vspeed, (double)hspeed) * 180.0f / PI_F;
        // Flips the angle to count upward with y growing downward: hspeed 1 with vspeed -1 gives
        // -45 and so 45, and with vspeed 1 it gives 45 and so 315.
        d = a <= 0 ? -a : 360 - a;
    } else {
        // Straight down is 270 and straight up 90. With both components zero the direction becomes
        // 0, so an instance stopped this way loses its former direction.
        d = vspeed > 0 ? 270.0f : vspeed < 0 ? 90.0f : 0.0f;
    }
    // + 0 turns a negative zero into zero.
    direction = (float)std::fmod((double)Snap(d), 360.0) + 0.0f;
    // The root is never negative, so a negative speed set earlier comes out positive here, with
    // the direction turned to match.
    speed = Snap((float)std::sqrt((double)hspeed * hspeed + (double)vspeed * vspeed));
    MarkBoxDirty();
}

void CInstance::AddMotion(float dir, float amount)
{
    float a = Radians(dir);
    // Adds as vectors: hspeed 3 plus an amount of 4 toward 90 gives hspeed 3 and vspeed -4, so a
    // speed of 5.
    hspeed += amount * (float)std::cos((double)a);
    vspeed -= amount * (float)std::sin((double)a);
    ComputeDirectionSpeed();
}

void CInstance::ApplyFrictionGravity()
{
    if (friction != 0 && speed != 0) {
        float slowed = speed > 0 ? speed - friction : speed + friction;
        // Friction that would carry the speed past zero stops the instance: 0.3 less 0.5 would be
        // -0.2 and becomes 0. The direction survives, since just the components are recomputed.
        if ((speed > 0 && slowed < 0) || (speed < 0 && slowed > 0)) {
            speed = 0;
            ComponentsFromDirection(this);
            MarkBoxDirty();
        } else if (slowed != speed) {
            speed = slowed;
            ComponentsFromDirection(this);
            MarkBoxDirty();
        }
    }
    // Runs after friction and also at rest, so a stopped instance begins to fall in the same call.
    if (gravity != 0) {
        float a = Radians(gravityDirection);
        hspeed += gravity * (float)std::cos((double)a);
        vspeed -= gravity * (float)std::sin((double)a);
        ComputeDirectionSpeed();
    }
}

// ---- paths ----

// A path that can be followed: it exists and has a length.
static CPath* FollowedPath(int index)
{
    CPath* path = Path_Get(index);
    // AdvancePath divides by the length, so a path of length zero must count as not there.
    return path && path->GetLength() > 0 ? path : nullptr;
}

void CInstance::StartPath(int path, bool relative, int endAction, float newSpeed, float scale, float orientation)
{
    pathIndex = path;
    if (path < 0) return;
    CPath* followed = FollowedPath(path);
    if (followed == nullptr) {
        pathIndex = -1;
        return;
    }
    pathSpeed = newSpeed;
    // A negative speed runs the path backward, so it starts at the far end.
    pathPosition = pathPositionPrevious = newSpeed < 0 ? 1.0f : 0.0f;
    pathScale = scale;
    if (scale < 0) {
        pathIndex = -1;
        return;
    }
    pathOrientation = orientation;
    pathEndAction = endAction;
    if (relative) {
        // A relative path is laid out from where the instance stands, which therefore does not
        // move now.
        pathOriginX = x;
        pathOriginY = y;
    } else {
        SetPosition(followed->GetX(pathPosition), followed->GetY(pathPosition));
        // The origin is the path's point 0 even when running backward from 1, because AdvancePath
        // measures its offsets from that point.
        pathOriginX = followed->GetX(0);
        pathOriginY = followed->GetY(0);
    }
}

bool CInstance::AdvancePath()
{
    CPath* path = pathIndex >= 0 ? FollowedPath(pathIndex) : nullptr;
    if (path == nullptr) return false;
    float theta = Radians(pathOrientation);
    float c = (float)std::cos((double)theta), s = (float)std::sin((double)theta);
    float factor = path->GetSpeed(pathPosition);
    // The path's own speed factor counts as a percentage: factor 100, scale 1, speed 4 and length
    // 200 advance the position by 0.02, so 50 steps cover the path. Scale 2 halves the advance, as
    // the path is twice as long on screen.
    pathPosition += factor / (pathScale * 100.0f) * pathSpeed / path->GetLength();
    bool ended = false;
    if (!(pathPosition > 0 && pathPosition < 1)) {
        // A path standing still at position 0 or 1 gets here in each step, and must not report an
        // end each time.
        ended = pathSpeed != 0;
        bool forward = pathPosition >= 0;
        switch (pathEndAction) {
        case PATH_END_STOP:
            if (pathSpeed != 0) {
                // The local path pointer stays valid, so the rest of this call still places the
                // instance at position 1.
                pathIndex = -1;
                pathPosition = 1;
            }
            break;
        case PATH_END_RESTART:
            // The overshoot is kept: 1.02 becomes 0.02, and -0.02 becomes 0.98. The origin stays,
            // so the instance jumps back.
            pathPosition += forward ? -1.0f : 1.0f;
            break;
        case PATH_END_CONTINUE: {
            float dx = path->GetX(1) - path->GetX(0), dy = path->GetY(1) - path->GetY(0);
            // The way from start to end, turned and scaled like the path, is added to the origin
            // so the next round begins where this one ended. A path from x 0 to 100 at scale 1
            // without turning moves the origin from 50 to 150.
            float moveX = pathScale * (dx * c + dy * s), moveY = pathScale * (dy * c - dx * s);
            if (forward) {
                pathOriginX += moveX;
                pathOriginY += moveY;
                pathPosition -= 1;
            } else {
                pathOriginX -= moveX;
                pathOriginY -= moveY;
                pathPosition += 1;
            }
            break;
        }
        case PATH_END_REVERSE:
            if (forward) {
                // Mirrors the overshoot and turns the speed around: 1.02 becomes 0.98 running
                // backward, and at the start -0.02 becomes 0.02 running forward.
                pathPosition = 2 - pathPosition;
                pathSpeed = -std::fabs(pathSpeed);
            } else {
                pathPosition = -pathPosition;
                pathSpeed = std::fabs(pathSpeed);
            }
            break;
        default:
            pathIndex = -1;
            pathPosition = 1;
            break;
        }
    }
    float px = path->GetX(pathPosition) - path->GetX(0), py = path->GetY(pathPosition) - path->GetY(0);
    // The offset from the path's first point is turned by the orientation, scaled and set on the
    // origin.
    float nx = pathOriginX + pathScale * (px * c + py * s);
    float ny = pathOriginY + pathScale * (py * c - px * s);
    // The step about to be made is entered as a speed so that ComputeDirectionSpeed points the
    // instance along the path. This needs the old x and y, so SetPosition comes last.
    if (hspeed != nx - x) {
        hspeed = nx - x;
        ComputeDirectionSpeed();
    }
    if (vspeed != ny - y) {
        vspeed = ny - y;
        ComputeDirectionSpeed();
    }
    if (speed != 0) {
        // The borrowed speed is taken out again, which zeroes hspeed and vspeed too, while the
        // direction along the path remains.
        speed = 0;
        ComponentsFromDirection(this);
        MarkBoxDirty();
    }
    SetPosition(nx, ny);
    return ended;
}

static float Clamp01(float value) { return value < 0 ? 0.0f : value > 1 ? 1.0f : value; }

// Held to 0 to 1, the range of positions along a path; AdvancePath handles steps beyond it by the
// end action.
void CInstance::SetPathPosition(float value) { pathPosition = Clamp01(value); }

void CInstance::SetPathPositionPrevious(float value) { pathPositionPrevious = Clamp01(value); }

// Takes effect at the next AdvancePath; the sign gives the direction of travel, and the position
// is not changed.
void CInstance::SetPathSpeed(float value) { pathSpeed = value; }
