// Room and game start and end: see the header.
#include "world/RoomStartEnd.h"

#include <cstdio>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/GameHeader.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/CCode.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_GarbageCollect.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Collision.h"
#include "world/Events.h"
#include "world/InputState.h"
#include "world/Particle_Effect.h"
#include "world/Particle_Main.h"
#include "world/Run.h"
#include "world/Run_Globals.h"

int32_t Run_LastStartedRoom = -1;

namespace {

const int EVENT_OTHER_GAME_START = 2;
const int EVENT_OTHER_GAME_END = 3;
const int EVENT_OTHER_ROOM_START = 4;
const int EVENT_OTHER_ROOM_END = 5;

// Copies of the persistent instances of the room being left, in list order.
struct CarriedList {
    CInstance** items;
    int capacity;
    int count;
};
CarriedList g_carried;

void Carried_Reset()
{
    for (int i = 0; i < g_carried.count; i++) delete g_carried.items[i];
    MEMORY_FREE(g_carried.items);
    g_carried.capacity = 10;
    g_carried.items = (CInstance**)MEMORY_ALLOC(sizeof(CInstance*) * (size_t)g_carried.capacity);
    g_carried.count = 0;
}

void Carried_Add(CInstance* copy)
{
    if (g_carried.count == g_carried.capacity) {
        // A pointer for each carried instance, which is already held.
        MEMORY_GROW_OR_EXIT(g_carried.items, (size_t)g_carried.capacity + 6);
        g_carried.capacity += 6;
    }
    g_carried.items[g_carried.count++] = copy;
}

void Carried_Free()
{
    for (int i = 0; i < g_carried.count; i++) delete g_carried.items[i];
    MEMORY_FREE(g_carried.items);
    g_carried = {};
}

void RemoveDeleted()
{
    if (Current_Room != nullptr) Current_Room->RemoveDeletedInstances();
}

void PerformOther(int subtype)
{
    PerformEventAllInstances(EVENT_OTHER, subtype);
    RemoveDeleted();
}

CInstance* FindActive(CRoom* room, int id)
{
    for (CInstance* instance = room->activeHead; instance != nullptr; instance = instance->next) {
        if (instance->id == id) return instance;
    }
    return nullptr;
}

// The carried copies take over the room's instance of the same id, or join
// the room as new instances; either way they get no create event.
void PlaceCarried(CRoom* room)
{
    for (int i = 0; i < g_carried.count; i++) {
        CInstance* copy = g_carried.items[i];
        CInstance* instance = FindActive(room, copy->id);
        if (instance != nullptr) {
            instance->Assign(copy, true);
            instance->RecreatePhysicsBody(room);
        } else {
            instance = new CInstance(copy->x, copy->y, copy->id, copy->objectIndex, true);
            if (GameData_LayerModel()) instance->depth = copy->depth;
            instance->Assign(copy, true);
            instance->RecreatePhysicsBody(room);
            room->InsertActive(instance);
            InstanceIdMap_Add(instance);
            Layers_AddInstance(Current_Room, instance);
        }
        instance->carriedOver = 1;
        delete copy;
    }
    g_carried.count = 0;
}

// The create events and creation code of the instances the room's first
// start made, in creation order.
void CreateRoomInstances(CRoom* room)
{
    for (int i = 0; i < room->newInstanceCount; i++) {
        CInstance* instance = InstanceIdMap_Find(room->newInstanceIds[i]);
        if (instance == nullptr) continue;  // destroyed by an earlier create event
        if (instance->carriedOver) {
            instance->carriedOver = 0;
            continue;
        }
        if (instance->marked) continue;
        PerformEvent(instance, instance, instance->objectIndex, EVENT_CREATE, 0);
        if (instance->creationCode != nullptr) {
            RValue result = {{0}, 0, KIND_UNDEFINED};
            Code_ExecuteEvent(instance, instance, instance->creationCode, &result, 0);
            RValue_Release(&result);
        }
        instance->created = 1;
    }
    MEMORY_FREE(room->newInstanceIds);
    room->newInstanceIds = nullptr;
    room->newInstanceCount = 0;
}

void RunCreationCode(CRoom* room)
{
    RValue result = {{0}, 0, KIND_UNDEFINED};
    if (ScriptObjectModeFlag) {
        auto* global = reinterpret_cast<CInstance*>(GlobalObject);
        Code_ExecuteEvent(global, global, room->creationCode, &result, 0);
    } else {
        auto* temporary = new CInstance(0, 0, 0, 0, false);
        Code_ExecuteEvent(temporary, temporary, room->creationCode, &result, 0);
        delete temporary;
    }
    RValue_Release(&result);
    if (g_Headless) Error_Exit(0);
}

// A kept persistent room's own instances leave the game's lookups while
// another room runs, and come back when it is entered again.
void ParkInstance(CInstance* instance)
{
    if (instance->object != nullptr) SLinkedList_Remove(instance->object, instance);
    if (InstanceIdMap_Find(instance->id) == instance) InstanceIdMap_Remove(instance->id);
    Collision_RemoveInstance(instance);
}

void UnparkInstance(CInstance* instance)
{
    if (instance->object != nullptr) SLinkedList_Add(instance->object, instance);
    InstanceIdMap_Add(instance);
    Collision_AddInstance(instance);
}

void FreeAllRooms()
{
    RoomArray_SetLength(&Room_Running, 0);
    Current_Room = nullptr;
}

}  // namespace

int Room_CarriedCount() { return g_carried.count; }

void RoomStartEnd_Reset()
{
    Carried_Free();
    Run_LastStartedRoom = -1;
}

void StartGame()
{
    Object_BuildEventLists();
    Run_Score = 0;
    Run_Lives = -1;
    Run_CursorSprite = -1;
    Run_StepCounter = 0;
    Run_TransitionKind = 0;
    if (!RunPhases.initializeExtensions()) return;
    if (RunHooks.gameStartDisplay != nullptr) RunHooks.gameStartDisplay();
    FreeAllRooms();
    // A pointer for each room of the table, which is already held.
    if (!RoomArray_SetLength(&Room_Running, Room_Number()))
        MemoryManager_OutOfMemory(sizeof(CRoom*) * (size_t)Room_Number(), __FILE__, __LINE__);
    Carried_Free();
    // A game that waits for the debugger gets its first room from it.
    if (!g_DebugWaitForDebugger) {
        int first = Room_First();
        New_Room = first;
        StartRoom(first, true);
        if (New_Room >= 0) {
            EndRoom(false);
            StartRoom(New_Room, false);
        }
    }
    MemoryManager_DumpTotal();
}

void StartRoom(int index, bool gameStart)
{
    New_Room = -1;
    if (gameStart) IO_Clear();
    Run_LastStartedRoom = index;
    bool kept = index >= 0 && index < Room_Running.count && Room_Running.rooms[index] != nullptr;
    if (!kept && !Room_Exists(index)) {
        // Never a null room: a saved game, a room order or the debugger may
        // name a room that is not there.
        char message[64];
        snprintf(message, sizeof message, "Unexisting room number: %d", index);
        Error_Show(message, 1);
        New_Room = -400;
        Current_Room = nullptr;
        return;
    }
    if (index >= Room_Running.count && !RoomArray_SetLength(&Room_Running, index + 1))
        MemoryManager_OutOfMemory(sizeof(CRoom*) * ((size_t)index + 1), __FILE__, __LINE__);
    Current_Room_Index = index;
    CRoom* room = Room_Running.rooms[index];
    bool created = room == nullptr;
    if (!created) {
        Current_Room = room;
        for (CInstance* instance = room->activeHead; instance != nullptr; instance = instance->next) {
            UnparkInstance(instance);
        }
    } else {
        room = new CRoom();
        Room_Running.rooms[index] = room;
        Current_Room = room;
        room->Assign(Room_Data(index), true);
    }
    // The room's layer elements, then the particle systems' elements; the
    // effects start with no particles in every room.
    Layers_BuildRoomElements(room);
    ParticleSystems_AttachToRoom();
    Effect_ClearSystems();
    if (RunHooks.roomStarted != nullptr) RunHooks.roomStarted(room);
    PlaceCarried(room);
    Collision_RoomStart(room);
    if (created) CreateRoomInstances(room);
    RemoveDeleted();
    g_carried.count = 0;
    if (gameStart) PerformOther(EVENT_OTHER_GAME_START);
    if (created && room->creationCode != nullptr) RunCreationCode(room);
    PerformOther(EVENT_OTHER_ROOM_START);
}

void EndRoom(bool gameEnd)
{
    ParticleSystems_DetachFromRoom();
    Layers_ResetRoomElements(Current_Room);
    if (RunHooks.roomEnded != nullptr) RunHooks.roomEnded();
    CRoom* room = Current_Room;
    if (room == nullptr) return;
    RemoveDeleted();
    int32_t pending = New_Room;
    New_Room = -1;  // the closing events are performed whatever is pending
    PerformOther(EVENT_OTHER_ROOM_END);
    if (gameEnd) PerformOther(EVENT_OTHER_GAME_END);
    New_Room = pending;
    IO_VirtualKeysClear();

    Carried_Reset();
    for (CInstance* instance = room->activeHead; instance != nullptr; instance = instance->next) {
        if (instance->marked || instance->deactivated || !instance->persistent) continue;
        auto* copy = new CInstance(instance->x, instance->y, instance->id, instance->objectIndex, false);
        copy->Assign(instance, false);
        Carried_Add(copy);
        instance->marked = 1;
    }
    RemoveDeleted();

    if (!room->persistent) {
        for (int i = 0; i < Room_Running.count; i++) {
            if (Room_Running.rooms[i] == room) Room_Running.rooms[i] = nullptr;
        }
        Current_Room = nullptr;
        delete room;
    } else {
        for (CInstance* instance = room->activeHead; instance != nullptr; instance = instance->next) {
            if (instance->marked || instance->deactivated || instance->persistent) continue;
            ParkInstance(instance);
        }
    }
    ActivationChangeList.count = 0;
}

void EndGame()
{
    EndRoom(true);
    FreeAllRooms();
    if (!RunPhases.finalizeExtensions()) return;
    if (RunHooks.gameEndReset != nullptr) RunHooks.gameEndReset();
    VM_GarbageCollect();
}
