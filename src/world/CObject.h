// Stand-in until the object-definition module lands: the object table keyed by
// object index, the name lookups and the per-object instance lists.
#pragma once

#include <cstdint>

struct CCode;
struct CInstance;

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

void SLinkedList_Add(SLinkedList* list, void* data);
void SLinkedList_Remove(SLinkedList* list, void* data);
void SLinkedList_Clear(SLinkedList* list);

struct CEvent {
    CCode* code;
    char* name;
};

const int OBJECT_EVENT_TYPES = 12;

struct CObjectEventTable {
    int32_t count;
    CEvent** events;  // entry s: handler for subtype s, or null
};

struct CObject {
    int32_t flags;     // bit 0 solid, bit 1 visible, bit 2 persistent
    int32_t sprite;
    int32_t depth;
    int32_t parent;
    int32_t mask;
    char* name;        // owned
    int32_t index;
    CObject* parentObject;
    CObjectEventTable eventTables[OBJECT_EVENT_TYPES];
    SLinkedList ownInstances;
    SLinkedList allInstances;
};

// Makes an empty definition with that index and name and puts it into the
// object table, replacing one with the same index.
CObject* Object_Add(int index, const char* name);
CObject* Object_Get(int index);
bool Object_Exists(int index);
const char* Object_GetName(int index);  // "<undefined>" when none
int Object_Find(const char* name);     // -1 when none
int Object_GetCount();                  // number of object slots
void Object_ClearTable();               // deletes every definition

// Instances whose object or activation changed during this step and are not
// yet in the object lists.
struct InstanceChangeList {
    CInstance** items;
    int capacity;
    int count;
};
extern InstanceChangeList ObjectChangeList;
extern InstanceChangeList ActivationChangeList;
