// Stand-in until the room module lands: the running room and its instance
// lists, linked through CInstance::next and previous in room order, and the room
// slots whose persistent rooms keep their instances while another room runs.
#pragma once

#include <cstdint>

struct CInstance;

struct CPhysicsWorld;

// One of the eight legacy backgrounds of a room.
struct CRoomBackground {
    uint8_t visible = 0, foreground = 0;
    int32_t index = -1;  // background resource
    float x = 0, y = 0;
    uint8_t htiled = 1, vtiled = 1;
    float hspeed = 0, vspeed = 0, xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
};

// One of the eight views of a room.
struct CRoomView {
    uint8_t visible = 0;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1, surfaceId = -1, cameraId = -1;
};

const int ROOM_BACKGROUND_COUNT = 8;
const int ROOM_VIEW_COUNT = 8;

struct CRoom {
    CInstance* activeHead;
    CInstance* inactiveHead;
    bool persistent;  // keeps its instances when left
    CInstance* activeTail = nullptr;
    int32_t activeCount = 0;
    int32_t speed = 30;  // steps per second
    int32_t width = 640, height = 480;
    char* caption = nullptr;  // memory-manager text, or null
    uint32_t colour = 0xC0C0C0;
    uint8_t showColour = 1;
    CRoomBackground backgrounds[ROOM_BACKGROUND_COUNT];
    uint8_t viewsEnabled = 0;
    CRoomView* views[ROOM_VIEW_COUNT] = {};  // null: a view that is not visible
    CPhysicsWorld* physicsWorld = nullptr;   // null without physics
};

extern CRoom* Current_Room;  // null between rooms
extern int32_t Current_Room_Index;
// The index of the view being drawn; 0 outside drawing.
extern int32_t View_Current;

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

// The first and last rooms of the room order (0 in the stand-in without an
// order).
int Room_First();
int Room_Last();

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
