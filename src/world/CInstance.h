// Game instances: the record of one live instance of an object definition,
// its construction, copy, object change and destruction, its geometry
// (bounding box), motion (direction and speed kept consistent with hspeed and
// vspeed, friction, gravity) and path following, and the instance-id map.
//
// An instance is a script object (TNObjectBase) with a slot in the
// script-object table; the collector never frees it: rooms own their
// instances and delete them. A deleted instance is out of the id map and the
// change lists. Motion values are 32-bit floats in degrees, y pointing down.
// Game thread only.
#pragma once

#include <cstdint>

#include "vm/TNObjectBase.h"

struct CCode;
struct CObject;
struct CInstance;
struct CPhysicsObject;
struct CPhysicsWorld;
struct CSkeletonInstance;
class CSprite;
struct CCode;
struct CRoom;
struct SpriteRect;
class IBuffer;

// Membership of an intrusive list (collision checks, dirty boxes, the
// selection of a with-block); an unlinked link points at itself and has no
// owning list.
struct InstanceLink {
    InstanceLink* next;
    InstanceLink* previous;
    void* list;
};

void InstanceLink_Init(InstanceLink* link);
// Takes the link out of its list (an unlinked link stays as it is).
void InstanceLink_Unlink(InstanceLink* link);

// Path end actions.
enum PathEndAction : int32_t {
    PATH_END_STOP = 0,
    PATH_END_RESTART = 1,
    PATH_END_CONTINUE = 2,
    PATH_END_REVERSE = 3,
};

const int INSTANCE_ALARM_COUNT = 12;

struct CInstance : TNObjectBase {
    uint8_t boxDirty;     // the box must be recomputed before use
    uint8_t visible;
    uint8_t solid;
    uint8_t persistent;
    uint8_t marked;       // destroyed, waiting for removal from the room
    uint8_t deactivated;
    uint8_t destroying;   // its destroy event has been performed
    uint8_t carriedOver;  // persistent, placed over an instance of the same id
    uint8_t created;      // its create event has run
    int64_t creationStamp;  // Event_StampCounter when made
    int32_t id;
    int32_t objectIndex;
    CObject* object;  // held while the instance refers to it; null when none
    CPhysicsObject* physicsObject;  // owned; null without a body
    CSkeletonInstance* skeleton;    // owned; null unless a skeleton sprite
    int32_t spriteIndex;
    float imageIndex, imageSpeed, imageXscale, imageYscale, imageAngle, imageAlpha;
    uint32_t imageBlend;
    int32_t maskIndex;  // -1: the sprite is the mask
    uint8_t precise;    // of the sprite the box was computed from
    float x, y;
    float xstart, ystart;
    float xprevious, yprevious;
    float direction, speed, friction, gravityDirection, gravity, hspeed, vspeed;
    int32_t bboxLeft, bboxTop, bboxRight, bboxBottom;  // right and bottom inclusive
    int32_t alarm[INSTANCE_ALARM_COUNT];               // -1 off
    int32_t pathIndex;                                 // -1 none
    float pathPosition, pathPositionPrevious, pathSpeed, pathScale, pathOrientation;
    int32_t pathEndAction;  // PathEndAction
    float pathOriginX, pathOriginY;
    int32_t timelineIndex;  // -1 none
    float timelinePrevious, timelinePosition, timelineSpeed;
    uint8_t timelineRunning, timelineLoop;
    uint8_t outsideRoom;  // the outside-room test's state of the previous step
    CCode* creationCode;  // the room editor's code; not owned
    CObject* changedFrom;  // the definition before an unfinished object change
    int32_t mouseOverState;     // 0 out, 1 in, 2 not yet known (and change bits)
    int32_t layerId;       // -1 none
    uint8_t onLayer;
    CInstance* next;  // room active or inactive list
    CInstance* previous;
    float depth;
    float listDepth;  // the depth it was placed at in the room list
    int32_t collisionStamp;
    InstanceLink checkLink;      // CollisionCheckList
    InstanceLink dirtyLink;      // BBoxDirtyList
    InstanceLink iterationLink;  // selection of a running with-block

    // (x, y, id, object index, link flag): the defaults, then the object's;
    // with the link flag the instance joins its object's instance lists.
    CInstance(float x, float y, int id, int objectIndex, bool link);
    ~CInstance() override;

    // Sets the object and takes its mask, depth, flags and sprite.
    void SetObjectIndex(int objectIndex, bool link);
    // Copies the state of source (not its body, stamps, links or list places).
    void Assign(const CInstance* source, bool link);
    // instance_change: the immediate half, then the half run when the step
    // brings the lists up to date.
    void ChangeObject(int objectIndex);
    void FinishObjectChange();

    void SetSpriteIndex(int sprite);
    void SetMaskIndex(int sprite);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetImageAngle(float value);
    int GetAlarm(int index) const;  // -1 outside 0..11
    void SetAlarm(int index, int value);
    int GetImageNumber();
    CSkeletonInstance* GetSkeletonAnimation();

    void CreatePhysicsBody(CRoom* room);
    void RecreatePhysicsBody(CRoom* room);

    // Geometry and motion.
    void MarkBoxDirty();  // box dirty and Collision_MarkDirty
    // Recomputes the box; with updateIndex the spatial index learns the old box.
    void Compute_BoundingBox(bool updateIndex);
    void SetPosition(float x, float y);
    void SetDirection(float value);
    void SetSpeed(float value);
    void SetHSpeed(float value);
    void SetVSpeed(float value);
    void ComputeDirectionSpeed();
    void AddMotion(float direction, float speed);
    void ApplyFrictionGravity();

    // Paths: path -1 stops following.
    void StartPath(int path, bool relative, int endAction, float speed, float scale, float orientation);
    // One path step; true when an end was reached with a path speed not 0.
    bool AdvancePath();
    void SetPathPosition(float value);
    void SetPathPositionPrevious(float value);
    void SetPathSpeed(float value);

    // Saved games: the record of the instance (the box recomputed first when
    // dirty); loading sets the object (joining its lists with link unless the
    // saved instance is deactivated) and is false when the record is cut
    // short or damaged.
    void Serialise(IBuffer* buffer);
    bool DeSerialise(IBuffer* buffer, bool link);

    // Collision tests (CInstance_Collision.cpp): the box first, then with
    // precise asked for and a precise mask, the mask. Rectangles and ellipses
    // by their corners in any order; lines between two points.
    bool Collision_Point(float px, float py, bool precise);
    bool Collision_Rectangle(float x1, float y1, float x2, float y2, bool precise);
    bool Collision_Ellipse(float x1, float y1, float x2, float y2, bool precise);
    bool Collision_Line(float x1, float y1, float x2, float y2, bool precise);
    // Whether the masks of this instance and other meet where they stand.
    bool Collision_Instance(CInstance* other, bool precise);
    // The same when this instance has a skeleton state: its bounding
    // polygons against the other's polygons or mask.
    bool Collision_InstanceSkeleton(CInstance* other, bool precise);
};

// The box of an instance, recomputed first when dirty.
void Instance_GetBoundingBox(CInstance* instance, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// The instance-id map: keyed by id; the instances belong to their rooms.
CInstance* InstanceIdMap_Find(int id);
void InstanceIdMap_Add(CInstance* instance);
void InstanceIdMap_Remove(int id);
int InstanceIdMap_BucketCount();  // grows with the instances held

// Instances whose object, activation or depth changed during this step; the
// step applies them when it brings the active lists up to date. Growable
// arrays of pointers (capacity 32, doubling).
struct InstanceChangeList {
    CInstance** items;
    int capacity;
    int count;
};
extern InstanceChangeList ObjectChangeList;
extern InstanceChangeList ActivationChangeList;
extern InstanceChangeList DepthChangeList;

// Appends instance unless it is on the list already.
void InstanceChangeList_Add(InstanceChangeList* list, CInstance* instance);
// Takes instance off the list (order kept).
void InstanceChangeList_Remove(InstanceChangeList* list, CInstance* instance);
// Empties the list and frees its memory.
void InstanceChangeList_Free(InstanceChangeList* list);
// Empties and frees all three lists.
void InstanceChangeList_FreeAll();

// The physics layer's side of rooms and instances, installed at start-up:
// building and binding a body for the instance in the room's world,
// destroying an instance's body (in the world that owns it; the record is
// freed too), stepping the room's world (false when the room has none; the
// rate is the game clock's with the layer model, else the room speed), and
// a room's world made from its physics settings, copied and destroyed (the
// bodies of its instances go with it). Unset hooks do nothing; without
// createWorld no room has a world.
struct InstancePhysicsHooks {
    void (*createBody)(CRoom* room, CInstance* instance);
    void (*destroyBody)(CPhysicsObject* body);
    bool (*stepWorld)(CRoom* room, bool anyPath);
    CPhysicsWorld* (*createWorld)(const CRoom* room);
    CPhysicsWorld* (*copyWorld)(const CPhysicsWorld* source);
    void (*destroyWorld)(CPhysicsWorld* world);
};
extern InstancePhysicsHooks InstancePhysics;

// The game's speed as skeleton animations count it: the game's frames a
// second in the layer model, else the room's speed (30 without a room).
double Instance_SkeletonFrameRate();
// Poses the instance's skeleton state for drawing: the tracks at frame, the
// instance's Animation Update event, then the world transform (so a bone the
// event moves is drawn moved).
void Instance_PoseSkeleton(CInstance* instance, CSkeletonInstance* state, int frame, float x, float y, float xscale,
                           float yscale, float angle);
