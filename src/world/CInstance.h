// Stand-in until the instance module lands: the game instance record with the
// fields the interpreter, the variable access and the debugger read, and the
// instance-id map. Instances are never in the script-object table.
#pragma once

#include <cstdint>

#include "vm/TNObjectBase.h"

struct CObject;
struct CInstance;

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
    int32_t id;
    int32_t objectIndex;
    CObject* object;
    float x, y;
    float depth;
    CInstance* next;      // room active or inactive list
    CInstance* previous;
    InstanceLink iterationLink;

    // (x, y, id, object index, link flag): the instance-variable count of
    // slots, default kind unset; linked into the object's lists when asked.
    CInstance(float x, float y, int id, int objectIndex, bool link);
    ~CInstance() override;
};

CInstance* InstanceIdMap_Find(int id);
void InstanceIdMap_Add(CInstance* instance);
void InstanceIdMap_Remove(int id);
