// Stand-in current room and room slots.
#include "room/Room.h"

#include "resources/ResourceNames.h"

CRoom* Current_Room;
CRoom** Room_Slots;
int Room_SlotCount;

int Room_Number() { return Room_SlotCount; }

CRoom* Room_Data(int index) { return index >= 0 && index < Room_SlotCount ? Room_Slots[index] : nullptr; }

int Room_Find(const char* name) { return ResourceNames_FindFirst(RESOURCE_ROOM, name); }

int Room_First() { return 0; }
