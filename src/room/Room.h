// Stand-in until the room module lands: the running room and its instance
// lists, singly linked through CInstance::next in room order.
#pragma once

struct CInstance;

struct CRoom {
    CInstance* activeHead;
    CInstance* inactiveHead;
};

extern CRoom* Current_Room;  // null between rooms

// Room index by exact name, -1 when none.
int Room_Find(const char* name);

// The first room of the room order (0 in the stand-in).
int Room_First();
