// Stand-in object table: definitions by index, lookups by name, instance lists.
#include "world/CObject.h"

#include <cstring>
#include <map>

#include "core/MemoryManager.h"
#include "core/RValue.h"

InstanceChangeList ObjectChangeList;
InstanceChangeList ActivationChangeList;

static std::map<int, CObject*>& Table()
{
    static std::map<int, CObject*> table;
    return table;
}
static int g_objectSlots;

void SLinkedList_Add(SLinkedList* list, void* data)
{
    auto* node = (SLinkedListNode*)MEMORY_ALLOC(sizeof(SLinkedListNode));
    node->data = data;
    node->next = nullptr;
    node->previous = list->tail;
    if (list->tail) list->tail->next = node;
    else list->head = node;
    list->tail = node;
    list->count++;
}

void SLinkedList_Remove(SLinkedList* list, void* data)
{
    for (SLinkedListNode* node = list->head; node; node = node->next) {
        if (node->data != data) continue;
        if (node->previous) node->previous->next = node->next;
        else list->head = node->next;
        if (node->next) node->next->previous = node->previous;
        else list->tail = node->previous;
        list->count--;
        MEMORY_FREE(node);
        return;
    }
}

void SLinkedList_Clear(SLinkedList* list)
{
    SLinkedListNode* node = list->head;
    while (node) {
        SLinkedListNode* next = node->next;
        MEMORY_FREE(node);
        node = next;
    }
    list->head = list->tail = nullptr;
    list->count = 0;
}

static void Object_Delete(CObject* object)
{
    SLinkedList_Clear(&object->ownInstances);
    SLinkedList_Clear(&object->allInstances);
    for (auto& table : object->eventTables) {
        for (int i = 0; i < table.count; i++) delete table.events[i];
        delete[] table.events;
    }
    MEMORY_FREE(object->name);
    delete object;
}

CObject* Object_Add(int index, const char* name)
{
    auto* object = new CObject();
    object->flags = 0x12;
    object->sprite = -1;
    object->parent = -1;
    object->mask = -1;
    object->index = index;
    object->name = name ? VM_StrDup(name) : nullptr;
    auto found = Table().find(index);
    if (found != Table().end()) Object_Delete(found->second);
    Table()[index] = object;
    if (index >= g_objectSlots) g_objectSlots = index + 1;
    return object;
}

CObject* Object_Get(int index)
{
    auto found = Table().find(index);
    return found == Table().end() ? nullptr : found->second;
}

bool Object_Exists(int index) { return Object_Get(index) != nullptr; }

const char* Object_GetName(int index)
{
    CObject* object = Object_Get(index);
    return object && object->name ? object->name : "<undefined>";
}

int Object_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (auto& entry : Table()) {
        if (entry.second->name && strcmp(entry.second->name, name) == 0) return entry.first;
    }
    return -1;
}

int Object_GetCount() { return g_objectSlots; }

void Object_ClearTable()
{
    for (auto& entry : Table()) Object_Delete(entry.second);
    Table().clear();
    g_objectSlots = 0;
}
