// Stand-in current room, room slots and active-list upkeep.
#include "room/Room.h"

#include <cstring>

#include "resources/ResourceNames.h"
#include "world/CInstance.h"
#include "world/CObject.h"

CRoom* Current_Room;
int32_t Current_Room_Index;
int32_t View_Current;
CRoom** Room_Slots;
int Room_SlotCount;
float Room_InverseGUIMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

int Room_Number() { return Room_SlotCount; }

CRoom* Room_Data(int index) { return index >= 0 && index < Room_SlotCount ? Room_Slots[index] : nullptr; }

int Room_Find(const char* name) { return ResourceNames_FindFirst(RESOURCE_ROOM, name); }

int Room_First() { return 0; }

uint32_t Room_LastInstanceId;
uint32_t Room_LastTileId;
uint32_t Room_OrderCount;
const uint8_t* Room_Order;

void Room_SetLastInstanceId(uint32_t id) { Room_LastInstanceId = id; }
void Room_SetLastTileId(uint32_t id) { Room_LastTileId = id; }

void Room_LoadOrder(uint32_t count, const uint8_t* order)
{
    Room_OrderCount = count;
    Room_Order = order;
}

void Room_InsertActiveByDepth(CRoom* room, CInstance* instance)
{
    float depth = instance->depth;
    CInstance* after = room->activeTail;
    while (after != nullptr && !(after->listDepth <= depth)) after = after->previous;
    instance->previous = after;
    instance->next = after != nullptr ? after->next : room->activeHead;
    if (instance->next != nullptr) instance->next->previous = instance;
    else room->activeTail = instance;
    if (after != nullptr) after->next = instance;
    else room->activeHead = instance;
    instance->listDepth = depth;
    room->activeCount++;
}

void Room_UnlinkActive(CRoom* room, CInstance* instance)
{
    if (instance->previous != nullptr) instance->previous->next = instance->next;
    else if (room->activeHead == instance) room->activeHead = instance->next;
    else return;  // not on the list
    if (instance->next != nullptr) instance->next->previous = instance->previous;
    else room->activeTail = instance->previous;
    instance->next = instance->previous = nullptr;
    room->activeCount--;
}

static void RemoveFromChangeList(InstanceChangeList* list, CInstance* instance)
{
    int kept = 0;
    for (int i = 0; i < list->count; i++) {
        if (list->items[i] != instance) list->items[kept++] = list->items[i];
    }
    list->count = kept;
}

void Room_RemoveDeletedInstances(CRoom* room)
{
    CInstance* next;
    for (CInstance* instance = room->activeHead; instance != nullptr; instance = next) {
        next = instance->next;
        if (!instance->marked) continue;
        RemoveFromChangeList(&DepthChangeList, instance);
        InstanceIdMap_Remove(instance->id);
        Room_UnlinkActive(room, instance);
        delete instance;
    }
}

void Room_UpdateActivation(CRoom* room)
{
    CInstance* previousInactive = nullptr;
    CInstance* next;
    for (CInstance* instance = room->inactiveHead; instance != nullptr; instance = next) {
        next = instance->next;
        if (instance->deactivated) {
            previousInactive = instance;
            continue;
        }
        if (previousInactive != nullptr) previousInactive->next = next;
        else room->inactiveHead = next;
        if (next != nullptr) next->previous = previousInactive;
        instance->next = instance->previous = nullptr;
        Room_InsertActiveByDepth(room, instance);
        if (instance->object != nullptr) SLinkedList_Add(instance->object, instance);
    }
    CInstance* inactiveTail = previousInactive;
    for (CInstance* instance = room->activeHead; instance != nullptr; instance = next) {
        next = instance->next;
        if (!instance->deactivated) continue;
        Room_UnlinkActive(room, instance);
        instance->previous = inactiveTail;
        if (inactiveTail != nullptr) inactiveTail->next = instance;
        else room->inactiveHead = instance;
        inactiveTail = instance;
        if (instance->object != nullptr) SLinkedList_Remove(instance->object, instance);
    }
}

int Room_Last()
{
    if (Room_OrderCount == 0 || Room_Order == nullptr) return 0;
    uint32_t last;
    memcpy(&last, Room_Order + 4 * (Room_OrderCount - 1), sizeof last);
    return (int)last;
}
