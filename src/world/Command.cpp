// Instance and room commands: see the header.
#include "world/Command.h"

#include <cstdio>

#include "core/Console.h"
#include "core/Error.h"
#include "data/Sprite.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"
#include "world/Run.h"
#include "world/Run_Globals.h"

// The runtime error of a message with an index written after it.
static void ReportIndex(const char* text, int index, int fatal)
{
    char message[128];
    // The output is cut to the buffer, terminator included. Room 7 gives "Unexisting room number:
    // 7".
    snprintf(message, sizeof message, "%s%d", text, index);
    Error_Report(message, fatal);
}

// Shared last step of the creation commands. The create event runs before created is set, so code
// in that event still sees the earlier value. The event may also destroy the instance, in which
// case the pointer returned is to a marked one.
static CInstance* Created(CInstance* instance)
{
    PerformInstanceEvent(instance, instance, EVENT_CREATE, 0);
    instance->created = 1;
    return instance;
}

// Must pass before Current_Room is used, since a true result also means there is a room. A missing
// object is reported, while a missing room fails silently.
static bool CanCreate(int objectIndex)
{
    if (!Object_Exists(objectIndex)) {
        ReportIndex("Creating instance for non-existing object: ", objectIndex, 0);
        return false;
    }
    return Current_Room != nullptr;
}

CInstance* Command_InstanceCreate(int objectIndex, float x, float y)
{
    if (!CanCreate(objectIndex)) return nullptr;
    return Created(Current_Room->AddInstance(objectIndex, x, y));
}

CInstance* Command_InstanceCreateDepth(int objectIndex, int depth, float x, float y)
{
    if (!CanCreate(objectIndex)) return nullptr;
    return Created(Current_Room->AddInstanceAtDepth(depth, objectIndex, x, y));
}

// After CanCreate, so that a missing object is reported before a missing layer.
static CInstance* CreateOnLayer(CLayer* layer, int objectIndex, float x, float y)
{
    // A missing layer gets a console line and not a runtime error, so the calling code goes on
    // with null.
    if (layer == nullptr) {
        dbg_csol->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return Created(Current_Room->AddInstanceOnLayer(layer, objectIndex, x, y));
}

CInstance* Command_InstanceCreateLayer(int objectIndex, int layerId, float x, float y)
{
    if (!CanCreate(objectIndex)) return nullptr;
    // The layer is looked up only after CanCreate has made sure there is a room to look in.
    return CreateOnLayer(Layers_FindLayer(Current_Room, layerId), objectIndex, x, y);
}

CInstance* Command_InstanceCreateLayerByName(int objectIndex, const char* layerName, float x, float y)
{
    if (!CanCreate(objectIndex)) return nullptr;
    return CreateOnLayer(Layers_FindByName(Current_Room, layerName), objectIndex, x, y);
}

void Command_InstanceDestroy(CInstance* instance)
{
    if (instance->destroying) return;
    // Set before the event, so a destroy call made from inside the destroy event returns at once
    // and does not recurse.
    instance->destroying = 1;
    PerformInstanceEvent(instance, instance, EVENT_DESTROY, 0);
    // Marked only after the event, so during it the instance still counts as live for queries.
    instance->marked = 1;
}

void Command_InstanceChange(CInstance* instance, int objectIndex, bool performEvents)
{
    if (!Object_Exists(objectIndex)) {
        ReportIndex("Asking to change into non-existing object: ", objectIndex, 0);
        return;
    }
    // Changing into the object it already has is no change: neither event runs.
    if (objectIndex == instance->objectIndex) return;
    // Has to run before ChangeObject, while the handlers of the old object still apply. It leaves
    // destroying and marked alone, because the instance lives on.
    if (performEvents && !instance->destroying) PerformInstanceEvent(instance, instance, EVENT_DESTROY, 0);
    instance->ChangeObject(objectIndex);
    if (performEvents) PerformInstanceEvent(instance, instance, EVENT_CREATE, 0);
}

void Command_DestroyAt(float x, float y)
{
    if (Current_Room == nullptr) return;
    CInstance* next;
    for (CInstance* instance = Current_Room->activeHead; instance != nullptr; instance = next) {
        // Read before the destroy event gets a chance to run.
        next = instance->next;
        // The flag is tested first, which spares the collision test for an instance already being
        // destroyed.
        if (!instance->destroying && instance->Collision_Point(x, y, true)) Command_InstanceDestroy(instance);
    }
}

void Command_ChangeAt(int objectIndex, bool performEvents, float x, float y)
{
    // Checked once up front, so a bad index gives one error and not one for each instance at the
    // point.
    if (!Object_Exists(objectIndex)) {
        ReportIndex("Asking to change into non-existing object: ", objectIndex, 0);
        return;
    }
    if (Current_Room == nullptr) return;
    CInstance* next;
    for (CInstance* instance = Current_Room->activeHead; instance != nullptr; instance = next) {
        next = instance->next;
        if (instance->Collision_Point(x, y, true)) Command_InstanceChange(instance, objectIndex, performEvents);
    }
}

void Command_SetSprite(CInstance* instance, int sprite)
{
    // On a missing sprite the instance keeps the one it has.
    if (!Sprite_Exists(sprite)) {
        ReportIndex("Setting instance to non-existing sprite: ", sprite, 0);
        return;
    }
    instance->SetSpriteIndex(sprite);
}

// A room request for an index that may name no room.
static void RequestRoom(int room)
{
    // The request is stored first and replaced by -400 below when the room does not exist, so no
    // request for a missing room is left pending once the error call returns.
    New_Room = room;
    Run_TransitionKind = 0;
    if (Room_Exists(room)) return;
    ReportIndex("Unexisting room number: ", room, 1);
    New_Room = -400;
}

void Command_RoomGoto(int room) { RequestRoom(room); }

// The neighbour of the current room in the room order; from the end room
// of that direction the fatal error.
static void RequestNeighbour(int end, int (*neighbour)(int), const char* error)
{
    // The end room has no neighbour, so it is caught before neighbour is called. With the order 3,
    // 5, 2, going next from 5 requests 2, and going next from 2 is the error.
    if (Current_Room_Index == end) {
        Error_Report(error, 1);
        New_Room = -400;
        return;
    }
    RequestRoom(neighbour(Current_Room_Index));
}

void Command_RoomGotoPrevious()
{
    // The end room and the neighbour function must belong to the same direction.
    RequestNeighbour(Room_First(), Room_Previous, "Moving to previous room before the first room.");
}

void Command_RoomGotoNext() { RequestNeighbour(Room_Last(), Room_Next, "Moving to next room after the last room."); }

// Restarting is a request for the room already current, so it takes the same existence check as
// any other.
void Command_RoomRestart() { RequestRoom(Current_Room_Index); }

// Changes the pointer alone; Current_Room_Index and New_Room stay as they are.
void Run_SetCurrentRoom(CRoom* room) { Current_Room = room; }
