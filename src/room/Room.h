// Stand-in until the room module lands: the running room and its instance
// lists, linked through CInstance::next and previous in room order, and the room
// slots whose persistent rooms keep their instances while another room runs.
#pragma once

#include <cstdint>

struct CInstance;

// The part of a view the step reads: its room rectangle.
struct CRoomView {
    uint8_t visible = 0;
    float xview = 0, yview = 0, wview = 640, hview = 480;
};

struct CRoom {
    CInstance* activeHead;
    CInstance* inactiveHead;
    bool persistent;  // keeps its instances when left
    CInstance* activeTail = nullptr;
    int32_t activeCount = 0;
    int32_t speed = 30;  // steps per second
    int32_t width = 640, height = 480;
    uint8_t viewsEnabled = 0;
    CRoomView* views[8] = {};  // null: a view that is not visible
};

extern CRoom* Current_Room;  // null between rooms

// The active list in ascending list depth: an unlinked instance is put
// after the last one of a lower or equal list depth (the head when none) and
// takes its depth as list depth; unlinking keeps the count exact.
void Room_InsertActiveByDepth(CRoom* room, CInstance* instance);
void Room_UnlinkActive(CRoom* room, CInstance* instance);
// Deletes the marked instances of the active list (CRoom::RemoveDeletedInstances).
void Room_RemoveDeletedInstances(CRoom* room);
// Moves instances between the active and inactive lists by their flag
// (CRoom::UpdateActivation).
void Room_UpdateActivation(CRoom* room);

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
