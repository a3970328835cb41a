// Stand-in current room.
#include "room/Room.h"

#include "resources/ResourceNames.h"

CRoom* Current_Room;

int Room_Find(const char* name) { return ResourceNames_FindFirst(RESOURCE_ROOM, name); }

int Room_First() { return 0; }
