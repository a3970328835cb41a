// Object definitions: the record with its flags, defaults, physics settings,
// parent and 12 event tables, the object table (a hash map of 512 buckets
// keyed by index; walking it is "table order"), the OBJT chunk handler, the
// handler queries, the per-object instance lists, the per-event object lists
// and the collision pairs.
//
// Lifetime: a definition owns its events (not their code objects) and its
// points. A definition leaves the table when it is deleted, but its record
// lives on, marked deleted and cut off from the parent relation, while
// anything holds it (Object_Hold: every instance of it, and the perform that
// runs one of its handlers), so nothing reads freed memory. Parent chains
// loaded from the file are free of cycles: the loader breaks them.
// Game thread only.
#pragma once

#include <cstdint>

#include "world/Events.h"

struct CInstance;
struct FormChunk;

// The platform's doubly linked list of pointers; nodes come from the memory
// manager and are freed when unlinked. The list does not own its data.
struct SLinkedListNode {
    SLinkedListNode* next;
    SLinkedListNode* previous;
    void* data;
};

struct SLinkedList {
    SLinkedListNode* head;
    SLinkedListNode* tail;
    int32_t count;
};

struct CObjectEventTable {
    int32_t count;     // one more than the highest subtype
    CEvent** events;   // entry s: handler for subtype s, or null
};

enum ObjectFlags {
    OBJECT_SOLID = 1,
    OBJECT_VISIBLE = 2,
    OBJECT_PERSISTENT = 4,
    OBJECT_HAS_COLLISION = 8,
    OBJECT_COLLISIONS_ON = 16,
};

struct CObject {
    int32_t flags;  // ObjectFlags; 0x12 by default
    int32_t sprite;
    int32_t depth;
    int32_t parent;
    int32_t mask;
    char* name;  // owned
    int32_t index;
    uint8_t usesPhysics;
    uint8_t sensor;
    int32_t shape;  // 0 circle, 1 box, 2 polygon
    int32_t group;
    float density, restitution, linearDamping, angularDamping, friction;
    uint8_t awake;
    uint8_t kinematic;
    int32_t pointCount;
    float* points;  // owned, pointCount pairs (x, y)
    CObject* parentObject;
    CObjectEventTable eventTables[EVENT_TYPE_COUNT];
    SLinkedList ownInstances;  // instances of this object
    SLinkedList allInstances;  // instances of it and of its descendants
    int32_t holds;             // Object_Hold minus Object_Release
    bool deleted;              // out of the table; freed at the last release

    explicit CObject(int index);
    ~CObject();
    void Reset();
    void SetName(const char* text);
    void SetNameOwned(char* text);
};

// Deletes every definition (a held one lives on until its last release);
// slot count 0.
void Object_InitTable();
// A new empty definition entered under index (replacing one there); the slot
// count grows to cover it. The loader's step, and the tests'.
CObject* Object_Add(int index, const char* name);
// object_add: the next index, named "__newobject" and the index.
int Object_AddNew();
// object_delete: out of the table, cut from the parent relation and the
// instance lists of its ancestors, freed unless held. The slot stays unused.
int Object_Delete(int index);

CObject* Object_Get(int index);
bool Object_Exists(int index);
const char* Object_GetName(int index);  // "<undefined>" when none
int Object_Find(const char* name);     // first in table order; -1 when none
int Object_GetCount();                  // the object slot count

void Object_Hold(CObject* object);     // null does nothing
void Object_Release(CObject* object);  // null does nothing

// The OBJT chunk handler: false on damage (reported through Form_Fail).
bool Object_Load(const FormChunk* chunk);
void Object_LinkParents();
bool Object_Prepare();

// The object marker: bit 31 of every sprite word the loader stripped.
extern int32_t Object_MarkerFlag;

CEvent* Object_GetOwnEvent(CObject* object, int type, int subtype);
CEvent* Object_GetEvent(CObject* object, int type, int subtype);
// Object_GetEvent that also gives the index of the object whose table holds
// the handler (the owner is left alone when there is none).
CEvent* Object_FindEvent(CObject* object, int type, int subtype, int* owner);
bool Object_HasEvent(CObject* object, int type, int subtype);
bool Object_IsDescendantOf(CObject* object, int index);

// The instance lists: own list of the object, all-instance lists of the
// object and of each ancestor.
void SLinkedList_Add(CObject* object, CInstance* instance);
void SLinkedList_Remove(CObject* object, CInstance* instance);
void Object_ClearInstanceLists(CObject* object);
void Object_ClearAllInstanceLists();

// Per event type and subtype, the objects with a handler for it (their own
// or inherited), in ascending index order.
const int EVENT_LIST_SUBTYPES = 256;
struct EventObjectListEntry {
    int32_t capacity;
    int32_t* objects;
    int32_t count;
};
extern EventObjectListEntry EventObjectList[EVENT_TYPE_COUNT][EVENT_LIST_SUBTYPES];

struct CollisionPair {
    int32_t a, b;
    CObject* objectA;
    CObject* objectB;
    uint8_t active;
};
struct CollisionPairs {
    int32_t capacity;
    CollisionPair* pairs;
    int32_t count;
};
extern CollisionPairs CollisionPairList;

// The spatial-index option (the loader sets it from the options before the
// prepare pass); when on, and some object does not use physics, the pair
// build only marks the objects.
extern bool Object_SpatialIndexOption;

void Object_BuildEventLists();
// Frees the event lists' and the pair list's memory.
void Object_FreeEventLists();
// Every definition deleted, the lists freed, the marker flag and the spatial
// index option cleared.
void Object_Reset();
