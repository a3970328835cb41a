// Stand-in current room and room slots.
#include "room/Room.h"

#include "resources/ResourceNames.h"

CRoom* Current_Room;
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
