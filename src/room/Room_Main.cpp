// The room table: template rooms by index with their names, the room order,
// the id counters and the running-rooms table. A room replaced by
// Room_Assign is kept (anything may still point at it) until the table is
// emptied.
#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "room/Room.h"
#include "room/Room_Layers.h"

// Room_Table and g_names change length together through SetTableLength, so one index serves both.
// Loading, adding and duplicating fill table slots, and lookups go through Room_Data, which gives
// null for an index out of range just as for an empty slot. Room_Assign swaps only the room
// pointer in a slot. Each RoomArray owns its rooms, so shortening one deletes them, and
// Room_ResetGlobals empties the lot for new game data.
CRoom* Current_Room;
int32_t Current_Room_Index;
int32_t View_Current;
RoomArray Room_Table;
RoomArray Room_Running;
static char** g_names;  // parallel to Room_Table
static RoomArray g_replaced;

int32_t Room_OrderCount;
int32_t* Room_Order;
uint32_t Room_LastInstanceId;
uint32_t Room_LastTileId;
float Room_InverseGUIMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
static const RoomGUISettings GUI_DEFAULTS = {-1, -1, 0, ROOM_GUI_OFFSET_UNSET, ROOM_GUI_OFFSET_UNSET, 1.0f, 1.0f};
RoomGUISettings Room_GUI = GUI_DEFAULTS;
RoomCameraHookTable RoomCameraHooks;
int32_t DefaultCameraId = -1;

// Rooms past the new length are deleted and new slots start null: going from 2 to 5 nulls slots 2
// to 4. A negative length counts as 0. False comes only from a failed growth, with the count
// unchanged.
bool RoomArray_SetLength(RoomArray* array, int length)
{
    if (length < 0) length = 0;
    if (length > array->count && !MEMORY_GROW(array->rooms, (size_t)length)) return false;
    for (int i = length; i < array->count; i++) delete array->rooms[i];
    if (length == 0) {
        MEMORY_FREE(array->rooms);
        *array = RoomArray{};
        return true;
    }
    for (int i = array->count; i < length; i++) array->rooms[i] = nullptr;
    array->count = length;
    return true;
}

// Resizes the table and its names together; false, with both as they were,
// when they cannot grow.
static bool SetTableLength(int length)
{
    // Taken before the table changes its count, since both name loops below need the old length.
    int old = Room_Table.count;
    // The names grow first. If the table then fails to grow, the name array merely has spare room
    // past the count, which is never read.
    if (length > old && !MEMORY_GROW(g_names, (size_t)length)) return false;
    if (!RoomArray_SetLength(&Room_Table, length)) return false;
    for (int i = length; i < old; i++) MEMORY_FREE(g_names[i]);
    if (length == 0) {
        MEMORY_FREE(g_names);
        g_names = nullptr;
        return true;
    }
    for (int i = old; i < length; i++) g_names[i] = nullptr;
    return true;
}

// The new room's index; -1 (and the room deleted) when the table cannot grow.
static int Append(CRoom* room, const char* name)
{
    int index = Room_Table.count;
    if (!SetTableLength(index + 1)) {
        delete room;
        return -1;
    }
    Room_Table.rooms[index] = room;
    // The name is copied because callers pass a buffer on their own stack.
    g_names[index] = VM_StrDup(name);
    return index;
}

// Callers pass the current table length, which is the index Append then gives: with 5 rooms the
// new one is "__newroom5" at index 5.
static void NewRoomName(char* out, size_t size, int index) { snprintf(out, size, "__newroom%d", index); }

bool Room_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "room table")) return false;
    // A second chunk replaces the first.
    SetTableLength(0);
    if (count == 0) return true;
    if (!SetTableLength((int)count)) return Form_Fail(chunk, "no memory for %u rooms", count);
    for (uint32_t i = 0; i < count; i++) {
        // A zero offset leaves a null slot, so the rooms after it keep their indices.
        if (entries[i] == 0) continue;
        auto* room = new CRoom();
        // In the table before it is read, so a room whose load fails is still owned and goes when
        // the table is next emptied.
        Room_Table.rooms[i] = room;
        if (!room->LoadFromChunk(chunk, entries[i])) return false;
        g_names[i] = VM_StrDup(room->name);
    }
    return true;
}

int Room_Number() { return Room_Table.count; }

bool Room_Exists(int index) { return Room_Data(index) != nullptr; }

CRoom* Room_Data(int index) { return index >= 0 && index < Room_Table.count ? Room_Table.rooms[index] : nullptr; }

const char* Room_Name(int index)
{
    if (!Room_Exists(index) || g_names[index] == nullptr) return "<undefined>";
    return g_names[index];
}

// The lowest index wins when names repeat. Case counts, and a null name gives -1.
int Room_Find(const char* name)
{
    for (int i = 0; name != nullptr && i < Room_Table.count; i++) {
        if (Room_Table.rooms[i] != nullptr && g_names[i] != nullptr && strcmp(g_names[i], name) == 0) return i;
    }
    return -1;
}

int Room_Add()
{
    char name[128];
    NewRoomName(name, sizeof name, Room_Table.count);
    auto* room = new CRoom();
    room->CreateStoredData();
    return Append(room, name);
}

// A stored room copied with its own stored instance and tile records; no
// instance is made, so nothing running sees the copy.
static CRoom* StoredCopy(const CRoom* source)
{
    auto* room = new CRoom();
    room->ownsStoredData = 1;
    room->Assign(source, false);
    return room;
}

// The copy gets a fresh generated name, not the source's.
int Room_Duplicate(int index)
{
    const CRoom* source = Room_Data(index);
    if (source == nullptr) return -1;
    char name[128];
    NewRoomName(name, sizeof name, Room_Table.count);
    return Append(StoredCopy(source), name);
}

bool Room_Assign(int target, int source)
{
    if (!Room_Exists(target) || !Room_Exists(source)) return false;
    // The slot for the old room is made before anything is copied, so a failure here leaves the
    // table untouched.
    if (!RoomArray_SetLength(&g_replaced, g_replaced.count + 1)) return false;
    CRoom* room = StoredCopy(Room_Table.rooms[source]);
    g_replaced.rooms[g_replaced.count - 1] = Room_Table.rooms[target];
    // g_names is left alone, so the target keeps its own name with the source's contents.
    Room_Table.rooms[target] = room;
    return true;
}

// The room order.

void Room_LoadOrder(uint32_t count, const uint8_t* order)
{
    // The old order goes first, so a zero count or null data simply leaves no order;
    // Room_ResetGlobals clears it this way.
    MEMORY_FREE(Room_Order);
    Room_Order = nullptr;
    Room_OrderCount = 0;
    if (count == 0 || order == nullptr) return;
    Room_Order = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * count);
    for (uint32_t i = 0; i < count; i++) Room_Order[i] = Form_ReadI32(order + 4 * i);
    Room_OrderCount = (int32_t)count;
}

// Without an order the game starts (and ends) in room 0.
int Room_First() { return Room_OrderCount > 0 ? Room_Order[0] : 0; }

int Room_Last() { return Room_OrderCount > 0 ? Room_Order[Room_OrderCount - 1] : 0; }

int Room_Previous(int room)
{
    if (Room_OrderCount < 2) return -1;
    // Starts at 1 because entry 0 has nothing before it. With the order 4, 7, 9, room 9 gives 7. A
    // room listed twice is matched at its first place after entry 0.
    for (int i = 1; i < Room_OrderCount; i++) {
        if (Room_Order[i] == room) return Room_Order[i - 1];
    }
    return Room_Order[Room_OrderCount - 2];
}

int Room_Next(int room)
{
    if (Room_OrderCount < 2) return -1;
    // Runs backwards from the last entry that has a successor, so a room listed twice is matched
    // at its later place: in 4, 7, 4, 9, room 4 gives 9.
    for (int i = Room_OrderCount - 2; i >= 0; i--) {
        if (Room_Order[i] == room) return Room_Order[i + 1];
    }
    return Room_Order[1];
}

void Room_SetLastInstanceId(uint32_t id) { Room_LastInstanceId = id; }
void Room_SetLastTileId(uint32_t id) { Room_LastTileId = id; }

bool Room_Prepare() { return true; }

void Room_ResetGlobals()
{
    // Current_Room may point into the running table, whose rooms are deleted next, so it is
    // cleared first to keep it from dangling.
    for (int i = 0; i < Room_Running.count; i++) {
        if (Room_Running.rooms[i] == Current_Room) Current_Room = nullptr;
    }
    RoomArray_SetLength(&Room_Running, 0);
    SetTableLength(0);
    RoomArray_SetLength(&g_replaced, 0);
    Room_LoadOrder(0, nullptr);
    Layers_ResetGlobals();
    Room_GUI = GUI_DEFAULTS;
}

void Room_CreateInternalCamera()
{
    // Old cameras go before the default one is made, or it would be destroyed with them. Without a
    // create hook the id is -1.
    if (RoomCameraHooks.destroyAll) RoomCameraHooks.destroyAll();
    DefaultCameraId = RoomCameraHooks.create ? RoomCameraHooks.create() : -1;
}
