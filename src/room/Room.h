// Stand-in until the room module lands: the running room and its instance
// lists, singly linked through CInstance::next in room order, and the room
// slots whose persistent rooms keep their instances while another room runs.
#pragma once

#include <cstdint>

struct CInstance;

struct CRoom {
    CInstance* activeHead;
    CInstance* inactiveHead;
    bool persistent;  // keeps its instances when left
};

extern CRoom* Current_Room;  // null between rooms

// Room slots: Room_Data(index) is the room of a slot or null.
extern CRoom** Room_Slots;
extern int Room_SlotCount;
int Room_Number();
CRoom* Room_Data(int index);

// Room index by exact name, -1 when none.
int Room_Find(const char* name);

// The first room of the room order (0 in the stand-in).
int Room_First();

// The counters new instance and tile ids count up from, and the room order
// (count u32 room indices read in place, any alignment) from the game header.
extern uint32_t Room_LastInstanceId;
extern uint32_t Room_LastTileId;
extern uint32_t Room_OrderCount;
extern const uint8_t* Room_Order;
void Room_SetLastInstanceId(uint32_t id);
void Room_SetLastTileId(uint32_t id);
void Room_LoadOrder(uint32_t count, const uint8_t* order);

// Window pixels to GUI coordinates: the inverse of the GUI view matrix, rows
// of four (identity in the stand-in).
extern float Room_InverseGUIMatrix[16];
