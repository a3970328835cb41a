// The spatial index's upkeep and the collision pass: see the header.
#include "world/Collision.h"

#include <algorithm>

#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "room/Room.h"
#include "vm/Profiler.h"
#include "world/CObject.h"
#include "world/EventDispatch.h"
#include "world/Events.h"
#include "world/RTree.h"

// Keeps the R-tree of instance boxes current and runs the collision pass, either through that tree
// or, with the spatial-index option off, over the object pair list. Changed instances wait on two
// intrusive lists: the dirty list is worked off by recomputing boxes, the check list by searching
// the tree around each instance. The searches fill a pair buffer, and events run from that buffer
// once the searching is done, so no event runs in the middle of a search. Both routes end in the
// same response to a meeting pair. The dirty list must be worked off before the tree is searched,
// or entries sit under old boxes.
InstanceList BBoxDirtyList = {{&BBoxDirtyList.head, &BBoxDirtyList.head, nullptr}, &CInstance::dirtyLink, 0};
// Each list goes through its own link member, so one instance can be on both at once. The heads
// start out pointing at themselves, which is the empty state the loops below test for.
InstanceList CollisionCheckList = {{&CollisionCheckList.head, &CollisionCheckList.head, nullptr},
                                   &CInstance::checkLink, 0};
RTree* SpatialTree;
CollisionPairArray CollisionPairBuffer;
// Number of the current indexed pass. An instance carrying this number has already been searched
// in it.
int32_t CollisionPassStamp;

// ---- lists ----

CInstance* InstanceList_Owner(InstanceList* list, InstanceLink* link)
{
    // The head is not embedded in an instance, so the subtraction below would give a meaningless
    // pointer for it.
    if (link == &list->head) return nullptr;
    // Steps back from the link to the start of its instance. The offset is valid once anything has
    // been linked, and before that the list holds nothing but its head.
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - list->offset);
}

void InstanceList_LinkFront(InstanceList* list, CInstance* instance)
{
    InstanceLink* link = &(instance->*list->member);
    list->offset = reinterpret_cast<char*>(link) - reinterpret_cast<char*>(instance);
    // Only membership of this same list is undone here. A link that sits on another list through
    // the same member must be unlinked by the caller first, or that list keeps pointing at it.
    if (link->list == list) InstanceLink_Unlink(link);
    InstanceLink_Init(link);
    link->list = list;
    link->previous = &list->head;
    link->next = list->head.next;
    list->head.next->previous = link;
    list->head.next = link;
}

void InstanceList_Clear(InstanceList* list)
{
    while (list->head.next != &list->head) InstanceLink_Unlink(list->head.next);
}

void Collision_InitLists()
{
    InstanceList_Clear(&BBoxDirtyList);
    InstanceList_Clear(&CollisionCheckList);
}

// ---- the index ----

static bool Indexed(const CInstance* instance)
{
    // Decides whether an instance may get a fresh entry. The null test on the object has to come
    // before its flags are read.
    return !instance->marked && !instance->deactivated && instance->object != nullptr &&
           (instance->object->flags & OBJECT_COLLISIONS_ON) != 0;
}

// Orders the edges so that the tree gets minimum before maximum: left 40 and right 10 become 10
// and 40.
static RTreeRect Normalised(int left, int top, int right, int bottom)
{
    return RTreeRect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

RTreeRect Collision_InstanceBox(CInstance* instance)
{
    int32_t left, top, right, bottom;
    Instance_GetBoundingBox(instance, &left, &top, &right, &bottom);
    return Normalised(left, top, right, bottom);
}

static void EnsureTree()
{
    if (SpatialTree == nullptr) SpatialTree = new RTree(RTREE_NODES_PER_BLOCK);
}

// Stores the box fields as they stand, so they must be up to date, and EnsureTree must have run.
// The entry goes in at level 0, with the instance as its data.
static void InsertEntry(CInstance* instance)
{
    RTreeBranch branch{Normalised(instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom),
                       nullptr, instance};
    SpatialTree->Insert(branch, &SpatialTree->root, 0);
}

// An entry stored under a box that no longer overlaps the given one is found
// through the root's cover, which overlaps every entry.
static void RemoveEntry(CInstance* instance, const RTreeRect& box)
{
    // A result of 0 means the entry was found and removed, which ends the work. Otherwise the
    // slower search through the whole cover follows.
    if (SpatialTree->Remove(box, instance, &SpatialTree->root) == 0) return;
    // An empty root has no entries to take a cover from.
    if (SpatialTree->root->count == 0) return;
    SpatialTree->Remove(RTree::Cover(SpatialTree->root), instance, &SpatialTree->root);
}

void Collision_MarkDirty(CInstance* instance)
{
    if (!Object_SpatialIndexOption) return;
    InstanceList_LinkFront(&BBoxDirtyList, instance);
    InstanceList_LinkFront(&CollisionCheckList, instance);
}

// Moves the entry from the old box to the one now in the instance's fields, so the caller must
// store the new box before calling. Without the removal the instance would have two entries.
void Collision_UpdateInstance(CInstance* instance, const int* oldBox)
{
    if (!Object_SpatialIndexOption || !Indexed(instance)) return;
    EnsureTree();
    RemoveEntry(instance, Normalised(oldBox[0], oldBox[1], oldBox[2], oldBox[3]));
    InsertEntry(instance);
}

void Collision_AddInstance(CInstance* instance)
{
    if (!Object_SpatialIndexOption) return;
    EnsureTree();
    // A new instance has no entry to move: its box goes straight in.
    instance->Compute_BoundingBox(false);
    // An instance whose object has collisions off gets no entry, yet it still joins the check list
    // below, so its own search can find partners that are in the tree.
    if (Indexed(instance)) InsertEntry(instance);
    InstanceList_LinkFront(&CollisionCheckList, instance);
}

void Collision_RemoveInstance(CInstance* instance)
{
    // Tests the tree and not the option, so this also works after the tree was deleted, when only
    // the links remain to be undone.
    if (SpatialTree != nullptr) {
        RemoveEntry(instance,
                    Normalised(instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom));
    }
    InstanceLink_Unlink(&instance->checkLink);
    InstanceLink_Unlink(&instance->dirtyLink);
}

void Collision_UpdateDirty()
{
    InstanceLink* next;
    for (InstanceLink* link = BBoxDirtyList.head.next; link != &BBoxDirtyList.head; link = next) {
        // Read before the unlink below, which takes this link out of the chain.
        next = link->next;
        CInstance* instance = InstanceList_Owner(&BBoxDirtyList, link);
        // Marked and deactivated instances skip the recomputation but still leave the list, so the
        // list is empty after the walk.
        if (!instance->marked && !instance->deactivated) instance->Compute_BoundingBox(true);
        InstanceLink_Unlink(link);
    }
}

void Collision_DeleteTree()
{
    delete SpatialTree;
    // EnsureTree and Collision_RemoveInstance test this pointer, so it must not keep the deleted
    // address.
    SpatialTree = nullptr;
}

// Deactivated instances keep entries, so one activated again is found
// without having to move first.
static void EnterList(CInstance* head)
{
    for (CInstance* instance = head; instance != nullptr; instance = instance->next) {
        if (instance->marked || instance->object == nullptr ||
            (instance->object->flags & OBJECT_COLLISIONS_ON) == 0) {
            continue;
        }
        // InsertEntry reads the stored box, so a stale one is refreshed first.
        if (instance->boxDirty) instance->Compute_BoundingBox(false);
        InsertEntry(instance);
    }
}

void Collision_RebuildTree()
{
    if (!Object_SpatialIndexOption) return;
    Collision_DeleteTree();
    EnsureTree();
    if (Current_Room == nullptr) return;
    EnterList(Current_Room->activeHead);
    EnterList(Current_Room->inactiveHead);
}

void Collision_RoomStart(CRoom* room)
{
    InstanceList_Clear(&BBoxDirtyList);
    InstanceList_Clear(&CollisionCheckList);
    // Comes before the option test, so a tree left from the previous room goes away even when the
    // option is now off.
    Collision_DeleteTree();
    if (!Object_SpatialIndexOption) return;
    EnsureTree();
    if (room == nullptr) return;
    EnterList(room->activeHead);
    EnterList(room->inactiveHead);
    // Only the active list is queued for searching. Inactive instances have entries but would be
    // passed over by the pass.
    for (CInstance* instance = room->activeHead; instance != nullptr; instance = instance->next) {
        if (!instance->marked) InstanceList_LinkFront(&CollisionCheckList, instance);
    }
}

// ---- the pass ----

static void AppendPair(CInstance* searched, CInstance* found)
{
    CollisionPairArray& buffer = CollisionPairBuffer;
    if (buffer.count == buffer.capacity) {
        // Overlapping instances can ask for pairs without end: a pair the
        // buffer cannot grow for is dropped.
        int capacity = std::max(buffer.capacity, 32) * 2;
        // The capacity is stored only after the growth succeeded, so it always matches the memory
        // held. Sizes run 64, 128, 256.
        if (capacity < buffer.capacity || !MEMORY_GROW(buffer.pairs, (size_t)capacity)) return;
        buffer.capacity = capacity;
    }
    buffer.pairs[buffer.count++] = CollisionPairEntry{searched, found};
}

void Collision_FreePairBuffer()
{
    MEMORY_FREE(CollisionPairBuffer.pairs);
    CollisionPairBuffer = CollisionPairArray{};
}

void Collision_Reset()
{
    Collision_DeleteTree();
    Collision_InitLists();
    Collision_FreePairBuffer();
    CollisionPassStamp = 0;
}

int Collision_GatherPair(CInstance* found, void* context)
{
    auto* searched = (CInstance*)context;
    // Returning 1 keeps the search going. The searched instance meets its own entry here and is
    // passed over.
    if (found == searched || found->marked || found->deactivated) return 1;
    // One handler on either side is enough, because Respond performs the event in both directions.
    if (Object_GetEvent(searched->object, EVENT_COLLISION, found->objectIndex) == nullptr &&
        Object_GetEvent(found->object, EVENT_COLLISION, searched->objectIndex) == nullptr) {
        return 1;
    }
    // Searched earlier in this pass: the pair came from its side.
    if (found->collisionStamp == CollisionPassStamp) return 1;
    AppendPair(searched, found);
    return 1;
}

static void PutBack(CInstance* instance)
{
    // Position and path position go back together, so AdvancePath later starts from the matching
    // place on the path.
    instance->SetPosition(instance->xprevious, instance->yprevious);
    instance->SetPathPosition(instance->pathPositionPrevious);
}

// Solid pairs are put back before their events, and again when they still
// meet after moving on.
static void Respond(CInstance* first, CInstance* second)
{
    if (first->solid || second->solid) {
        PutBack(first);
        PutBack(second);
    }
    PerformInstanceEvent(first, second, EVENT_COLLISION, second->objectIndex);
    PerformInstanceEvent(second, first, EVENT_COLLISION, first->objectIndex);
    // Read again after the events, which may have changed either solid flag.
    if (!first->solid && !second->solid) return;
    first->AdvancePath();
    second->AdvancePath();
    // For example, with xprevious 96, x 100 and hspeed 4, the instance is put back to 96, gets its
    // event and moves to 100 again. If it still meets the partner it returns to 96; if the event
    // set hspeed to 0, it simply stays at 96.
    first->SetPosition(first->x + first->hspeed, first->y + first->vspeed);
    second->SetPosition(second->x + second->hspeed, second->y + second->vspeed);
    if (first->Collision_Instance(second, true)) {
        PutBack(first);
        PutBack(second);
    }
}

void Collision_ProcessPair(const CollisionPairEntry& pair)
{
    // The search compared boxes only, and events of earlier pairs may have moved either partner,
    // so the exact test is made here.
    if (!pair.searched->Collision_Instance(pair.found, true)) return;
    // Partners that stand still are tested again next pass.
    if (Object_SpatialIndexOption) InstanceList_LinkFront(&CollisionCheckList, pair.found);
    Respond(pair.searched, pair.found);
}

// Its mask changes from frame to frame even when it stands still.
static bool AnimatedPreciseMask(const CInstance* instance)
{
    if (!instance->precise) return false;
    // A mask index of 0 or more takes the place of the drawn sprite.
    CSprite* sprite = Sprite_Get(instance->maskIndex >= 0 ? instance->maskIndex : instance->spriteIndex);
    return sprite != nullptr && sprite->frameCount >= 2;
}

static void PassWithIndex()
{
    CollisionPairBuffer.count = 0;
    // Instances to search again next pass wait here, because the check list is cleared below. This
    // list is local, so it must be emptied before the function returns, or links would point into
    // a dead stack frame.
    InstanceList keep = {{&keep.head, &keep.head, nullptr}, &CInstance::checkLink, 0};
    if (SpatialTree != nullptr) {
        Collision_UpdateDirty();
        InstanceLink* next;
        for (InstanceLink* link = CollisionCheckList.head.next; link != &CollisionCheckList.head; link = next) {
            next = link->next;
            CInstance* instance = InstanceList_Owner(&CollisionCheckList, link);
            InstanceLink_Unlink(link);
            if (instance->marked || instance->deactivated) continue;
            int found = 0;
            SpatialTreeQuery(SpatialTree, SpatialTree->root, Collision_InstanceBox(instance), &found,
                             Collision_GatherPair, instance);
            if (AnimatedPreciseMask(instance)) InstanceList_LinkFront(&keep, instance);
            // Stamped after its own search. If A and B overlap and A is searched first, {A, B} is
            // stored, and B's later search skips A by this stamp.
            instance->collisionStamp = CollisionPassStamp;
        }
    }
    // Makes the stamps of this pass old, so that every instance counts as unsearched next time.
    CollisionPassStamp++;
    InstanceList_Clear(&CollisionCheckList);
    while (keep.head.next != &keep.head) {
        CInstance* instance = InstanceList_Owner(&keep, keep.head.next);
        // Both lists use the same link, so it must leave this one first. Taking from the front and
        // linking to the front restores the order: A, B, C waited as C, B, A and return as A, B,
        // C.
        InstanceLink_Unlink(keep.head.next);
        InstanceList_LinkFront(&CollisionCheckList, instance);
    }
    // Runs after the check list is rebuilt, so what events and responses add to it is kept for the
    // next pass.
    for (int i = 0; i < CollisionPairBuffer.count; i++) Collision_ProcessPair(CollisionPairBuffer.pairs[i]);
}

static bool Takes(const CInstance* instance, int64_t stamp)
{
    // An instance with a creation stamp above the pair's stamp is left out of that pair.
    return !instance->marked && !instance->deactivated && instance->creationStamp <= stamp;
}

static void PassWithPairs()
{
    for (int e = 0; e < CollisionPairList.count; e++) {
        CollisionPair pair = CollisionPairList.pairs[e];
        if (!pair.active || pair.objectA == nullptr || pair.objectB == nullptr) continue;
        // Tested before a stamp is drawn, so a pair without instances of its first object uses
        // none.
        if (pair.objectA->ownInstances.count == 0) continue;
        int64_t stamp = Event_StampCounter++;
        SLinkedListNode* nextA;
        for (SLinkedListNode* nodeA = pair.objectA->ownInstances.head; nodeA != nullptr; nodeA = nextA) {
            nextA = nodeA->next;
            auto* a = (CInstance*)nodeA->data;
            if (!Takes(a, stamp)) continue;
            SLinkedListNode* nextB;
            for (SLinkedListNode* nodeB = pair.objectB->ownInstances.head; nodeB != nullptr; nodeB = nextB) {
                // Read before the events run, since a node is freed when it is unlinked.
                nextB = nodeB->next;
                auto* b = (CInstance*)nodeB->data;
                if (!Takes(b, stamp)) continue;
                if (a->Collision_Instance(b, true)) Respond(a, b);
            }
        }
    }
}

void HandleCollision()
{
    ProfilerRoutineScope scope(PROFILE_HandleCollision);
    if (Object_SpatialIndexOption) {
        PassWithIndex();
    } else {
        PassWithPairs();
    }
}
