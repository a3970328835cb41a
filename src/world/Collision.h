// The spatial index and the collision pass.
//
// Under the spatial-index option the boxes of the room's instances live in
// one R-tree. Instance code reports changes here: a moved or reshaped
// instance goes on BBoxDirtyList (its box is recomputed lazily, once, before
// the tree is next searched) and on CollisionCheckList (the next collision
// pass searches around it). The tree holds only instances of the current
// room: it is rebuilt when a room starts. With the option off every
// maintenance call returns at once, the tree is never made, and the pass
// walks the object pairs that have collision events instead.
//
// The pass (HandleCollision) gathers the candidate pairs first and runs the
// collision events after, so event code may create, move and destroy
// instances. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "world/CInstance.h"

class RTree;
struct CRoom;
struct RTreeRect;

// An intrusive list of instances through one of their links. The head is a
// sentinel: an empty list's first and last are the head itself.
struct InstanceList {
    InstanceLink head;
    InstanceLink CInstance::*member;
    ptrdiff_t offset;  // of the link in an instance: set by the first link
};

extern InstanceList BBoxDirtyList;
extern InstanceList CollisionCheckList;

// Puts the instance at the front of the list (moving it when it is there).
void InstanceList_LinkFront(InstanceList* list, CInstance* instance);
// The instance of a link of the list; null for the head.
CInstance* InstanceList_Owner(InstanceList* list, InstanceLink* link);
// Unlinks every member.
void InstanceList_Clear(InstanceList* list);

// The index: null until first needed.
extern RTree* SpatialTree;

// Empties both lists (program start).
void Collision_InitLists();
void Collision_MarkDirty(CInstance* instance);
// old box: left, top, right, bottom (right and bottom inclusive).
void Collision_UpdateInstance(CInstance* instance, const int* oldBox);
// A new instance joins the index and the check list.
void Collision_AddInstance(CInstance* instance);
// Takes the instance off the index and its lists.
void Collision_RemoveInstance(CInstance* instance);
// Recomputes the box of every instance on BBoxDirtyList, moving its entry.
void Collision_UpdateDirty();
// Deletes the tree (destructors of instances then only unlink them).
void Collision_DeleteTree();
// A new tree of the current room's instances that are not marked and whose
// objects have collisions on.
void Collision_RebuildTree();
// A room starts: the lists and the tree take only the room's instances, and
// every one of them is searched by the next pass.
void Collision_RoomStart(CRoom* room);
// The normalised box of an instance (recomputed first when dirty).
RTreeRect Collision_InstanceBox(CInstance* instance);

// ---- the pass ----

struct CollisionPairEntry {
    CInstance* searched;
    CInstance* found;
};

struct CollisionPairArray {
    CollisionPairEntry* pairs;
    int32_t count;
    int32_t capacity;
};

extern CollisionPairArray CollisionPairBuffer;
extern int32_t CollisionPassStamp;

void HandleCollision();
// The tree-search callback of the pass: gathers {searched, found}; always 1.
int Collision_GatherPair(CInstance* found, void* searched);
void Collision_ProcessPair(const CollisionPairEntry& pair);
// Frees the pair buffer's memory.
void Collision_FreePairBuffer();
// No tree, both lists empty, the pair buffer freed, the pass stamp 0.
void Collision_Reset();
