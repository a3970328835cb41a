// Stand-in until the instance module lands: the game instance record with the
// fields the interpreter, the variable access and the debugger read, and the
// instance-id map. Instances are never in the script-object table.
#pragma once

#include <cstdint>

#include "vm/TNObjectBase.h"

struct CCode;
struct CObject;
struct CInstance;
struct CPhysicsObject;

// Membership of a temporary list (the selection of a with-block); an
// unlinked link points at itself and has no owning list.
struct InstanceLink {
    InstanceLink* next;
    InstanceLink* previous;
    void* list;
};

struct CInstance : TNObjectBase {
    uint8_t boxDirty;
    uint8_t visible;
    uint8_t solid;
    uint8_t persistent;
    uint8_t marked;
    uint8_t deactivated;
    int64_t creationStamp;  // the event stamp when it was made
    int32_t id;
    int32_t objectIndex;
    CObject* object;  // held while the instance lives
    float x, y;
    float depth;
    float listDepth = 0;  // the depth it was placed under in the active list
    CInstance* next;      // room active or inactive list
    CInstance* previous;
    CCode* creationCode = nullptr;  // run after the create event at room start
    int32_t layerId = -1;
    uint8_t onLayer = 0;
    InstanceLink iterationLink;
    // Motion, drawing, path, timeline and physics state; the debugger's
    // instance record reads them.
    float direction = 0, friction = 0, gravity = 0, gravityDirection = 270;
    float hspeed = 0, vspeed = 0, speed = 0, xprevious = 0, yprevious = 0, xstart = 0, ystart = 0;
    int32_t spriteIndex = -1, maskIndex = -1;
    float imageAlpha = 1, imageAngle = 0, imageIndex = 0, imageSpeed = 1, imageXscale = 1, imageYscale = 1;
    uint32_t imageBlend = 0xFFFFFF;
    int32_t alarm[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t pathIndex = -1, pathEndAction = 0;
    float pathPosition = 0, pathPositionPrevious = 0, pathScale = 1, pathSpeed = 0, pathOrientation = 0;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t timelineIndex = -1;
    uint8_t timelineRunning = 0, timelineLoop = 0;
    float timelineSpeed = 1, timelinePosition = 0, timelinePrevious = 0;
    uint8_t outsideRoom = 0;     // the outside-room event has fired and it has not come back yet
    int32_t mouseOverState = 2;  // bits 0-1: 1 inside, 2 outside; bits 2-3: their change
    CObject* changedFrom = nullptr;  // the object whose instance list it is still on after a change
    CPhysicsObject* physicsObject = nullptr;  // null without a body

    // (x, y, id, object index, link flag): the instance-variable count of
    // slots, default kind unset; linked into the object's lists when asked.
    CInstance(float x, float y, int id, int objectIndex, bool link);
    ~CInstance() override;

    // Without sprites the frame count is 0, the box is whatever was stored
    // and a point test is a box test.
    int GetImageNumber();
    void Compute_BoundingBox(bool updateIndex);
    bool Collision_Point(float px, float py, bool precise);
};

CInstance* InstanceIdMap_Find(int id);
void InstanceIdMap_Add(CInstance* instance);
void InstanceIdMap_Remove(int id);

// Instances whose object or activation changed during this step and are not
// yet in the object lists.
struct InstanceChangeList {
    CInstance** items;
    int capacity;
    int count;
};
extern InstanceChangeList ObjectChangeList;
extern InstanceChangeList ActivationChangeList;
// Instances whose depth changed this step, in the order they changed.
extern InstanceChangeList DepthChangeList;
// Appends; the array starts at 32 entries and doubles when full.
void InstanceChangeList_Add(InstanceChangeList* list, CInstance* instance);
