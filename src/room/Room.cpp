// Stand-in current room.
#include "room/Room.h"

CRoom* Current_Room;
