// Rooms. A CRoom is one level: size, speed, caption, colour, eight legacy
// backgrounds, eight views, creation code, physics settings, the instance
// lists, running legacy tiles and the layer maps. Two kinds exist: template
// rooms in the room table (from the ROOM chunk or made at run time; never
// run) and running rooms, made from a template with CRoom::Assign when the
// room is entered (or taken up again when persistent).
//
// Instance lists are doubly linked through CInstance::next/previous. The
// active list is in ascending list depth, the last inserted of equal depths
// nearest the tail; the inactive list is in deactivation order. An instance
// sits in exactly one list of one room, and every instance of a running room
// is in the instance-id map. A room owns its instances, its tiles, its text
// copies and its stored record lists; a stored list, when present, always
// belongs to its room. Game thread only.
#pragma once

#include <cstdint>

#include "room/IntMap.h"

struct CInstance;
struct CCode;
struct CLayer;
struct CLayerElement;
struct CPhysicsWorld;
struct FormChunk;
struct ChunkReader;
class IBuffer;

const int ROOM_BACKGROUND_COUNT = 8;
const int ROOM_VIEW_COUNT = 8;

struct CRoomBackground {
    uint8_t visible;
    uint8_t foreground;
    int32_t index;
    float x, y;
    uint8_t htiled, vtiled;
    float hspeed, vspeed;
    float xscale, yscale;
    uint32_t blend;
    float alpha;
};

struct CRoomView {
    uint8_t visible;
    float xview, yview, wview, hview;
    int32_t xport, yport, wport, hport;
    float angle;
    int32_t hborder, vborder;
    int32_t hspeed, vspeed;  // -1: no limit
    int32_t object;          // followed object index, or an instance id above 99999
    int32_t surfaceId;
    int32_t cameraId;
};

// A stored instance record (36 bytes in the file). code is a code-table
// index once loaded (Code_Get); -1 for none.
struct RoomInstanceEntry {
    int32_t x, y;
    int32_t objectIndex;  // negative: skipped when instantiating
    int32_t id;
    int32_t code;
    float xscale, yscale;
    uint32_t colour;  // alpha in the top byte, blend below
    float rotation;   // degrees
};

// A stored tile record (48 bytes in the file).
struct RoomTileEntry {
    int32_t x, y;
    int32_t background;
    int32_t left, top, width, height;
    int32_t depth;
    int32_t id;
    float xscale, yscale;
    uint32_t colour;
};

struct RoomInstanceList {
    int32_t count;
    RoomInstanceEntry* records;
};

struct RoomTileList {
    int32_t count;
    RoomTileEntry* records;
};

// What a room was described by: the words of its file entry that are read
// again after loading (run-time rooms get speed 30 and flags 0).
struct RoomEntry {
    int32_t speed;
    uint32_t flags;   // entry format in the upper 16 bits
    uint32_t layers;  // image offset of the layer list; 0 when none
};

// A running legacy tile.
struct RoomTile {
    float x, y;
    int32_t background;
    int32_t left, top, width, height;
    float depth;
    int32_t id;
    float xscale, yscale;
    uint32_t blend;
    float alpha;
    uint8_t visible;
};

// The running tile of a stored record: visible, blend and alpha from the colour.
RoomTile RoomTile_FromEntry(const RoomTileEntry& record);

// A list in a room entry: u32 count, then count record offsets.
struct RoomEntryList {
    const uint8_t* offsets;
    uint32_t count;
};

// Reads the list at an image offset (0: empty), at most limit entries; false
// on damage (reported through Form_Fail naming what).
bool RoomEntry_ReadList(const ChunkReader& reader, uint32_t offset, uint32_t limit, RoomEntryList* list,
                        const char* what);
// Record i of a list, checked to hold bytes; null on damage (an offset of 0
// included).
const uint8_t* RoomEntry_ListRecord(const ChunkReader& reader, const RoomEntryList& list, uint32_t i, uint32_t bytes,
                                    const char* what);

struct CRoom {
    int32_t lastTileHit = -1;
    CRoom* self;
    char* caption = nullptr;
    int32_t speed = 30;
    int32_t width = 640;
    int32_t height = 480;
    uint8_t persistent = 0;
    uint32_t colour = 0xC0C0C0;
    uint8_t showColour = 1;
    CRoomBackground* backgrounds[ROOM_BACKGROUND_COUNT];
    uint8_t viewsEnabled = 0;
    uint8_t clearViewBackground = 0;
    uint8_t clearDisplay = 0;
    CRoomView* views[ROOM_VIEW_COUNT];
    char* creationCodeName = nullptr;  // set (maybe empty) when creation code may run
    CCode* creationCode = nullptr;     // shared with the template
    uint8_t physics = 0;
    int32_t gravityX = 0, gravityY = 0;
    float pixelsToMetres = 0;
    CInstance* activeHead = nullptr;
    CInstance* activeTail = nullptr;
    int32_t activeCount = 0;
    CInstance* inactiveHead = nullptr;
    CInstance* inactiveTail = nullptr;
    int32_t inactiveCount = 0;
    int32_t* newInstanceIds = nullptr;  // made by the last instantiating Assign
    int32_t newInstanceCount = 0;
    uint8_t hasStoredEntry = 0;
    RoomEntry storedEntry = {};
    CPhysicsWorld* physicsWorld = nullptr;
    int32_t tileCount = 0;
    int32_t tileCapacity = 0;
    RoomTile* tiles = nullptr;
    RoomTileList* storedTiles = nullptr;
    RoomInstanceList* storedInstances = nullptr;
    char* name = nullptr;  // not copied by Assign
    uint8_t ownsStoredData = 0;  // Room_Duplicate: Assign copies the stored records
    CLayer* layerHead = nullptr;
    CLayer* layerTail = nullptr;
    int32_t layerCount = 0;
    IntMap layerMap;
    IntMap elementMap;
    CLayerElement* lastElement = nullptr;

    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    void Clear();
    // Fills a fresh room from its entry at an image offset; false on damage
    // (reported through Form_Fail).
    bool LoadFromChunk(const FormChunk* chunk, uint32_t entry);
    // Makes this room a copy of source (null: only cleared); with instantiate,
    // also the instances and tiles of the source's stored records.
    void Assign(const CRoom* source, bool instantiate);
    void CreateStoredData();
    int AddInstanceEntry(int objectIndex, float x, float y);  // the new id (-1: no memory)
    int AddTileEntry(int background, int left, int top, int width, int height, float x, float y, int depth,
                     float xscale, float yscale, uint32_t colour);  // the new tile id (-1: no memory)
    void ClearTileEntries();
    void ClearInstanceEntries();

    // Running legacy tiles (Room_Tiles.cpp). Tiles are found by id through
    // the last-hit cache; depths compare exactly. A tile's rectangle runs
    // from (x, y) included to (x + width x xscale, y + height x yscale)
    // excluded.
    int AddTile(const RoomTile& tile);  // its index (-1: no memory); the tile gets the next tile id
    int FindTileIndex(int id);           // -1 when none
    void DeleteTile(int index);          // nothing outside the array
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void DeleteTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    int FindTileAt(float depth, float x, float y);  // the nearest centre wins; -1 when none
    void DeleteTileAt(float depth, float x, float y);
    void SetTileLayerDepth(float depth, float newDepth);
    // Descending depth, equal depths in their order; untouched when sorted.
    void SortTiles();

    // Instances made into the room: a new id, the object's depth (or the one
    // given), the object's lists, the active list by depth and the id map.
    CInstance* AddInstance(int objectIndex, float x, float y);
    CInstance* AddInstanceAtDepth(int depth, int objectIndex, float x, float y);
    // At the layer's depth, on that layer; null for no layer.
    CInstance* AddInstanceOnLayer(CLayer* layer, int objectIndex, float x, float y);
    // Inserts into the active list by depth: the list depth becomes the depth.
    void InsertActive(CInstance* instance);
    void UnlinkActive(CInstance* instance);  // nothing for an instance not in the list
    void AppendInactive(CInstance* instance);
    void RemoveDeletedInstances();
    void DeleteActiveInstances();
    void DeleteInactiveInstances();
    // Moves instances between the lists by their deactivated flag; an
    // inactive instance is off its object's lists, so the dispatchers and
    // queries never walk it.
    void UpdateActivation();

    // Saved games: the room's record; loading fills a fresh room and is false
    // when the record is cut short or damaged (the room then holds what was
    // read and is to be destroyed). Loaded instances are in no object list
    // and not in the id map.
    void Serialise(IBuffer* buffer);
    bool DeSerialise(IBuffer* buffer);
};

// The room being played (a running room), null between rooms, and its index.
extern CRoom* Current_Room;
extern int32_t Current_Room_Index;
// The index of the view being drawn; 0 outside drawing.
extern int32_t View_Current;

// A table of rooms: count slots, a slot may be null.
struct RoomArray {
    int32_t count;
    CRoom** rooms;
};

// Resizes a table: new slots are null, rooms beyond the new length are
// destroyed; length 0 also frees the array. False, with the table as it was,
// when it cannot grow.
bool RoomArray_SetLength(RoomArray* array, int length);

// The template rooms, their names and the room order.
extern RoomArray Room_Table;
// The running rooms by room index: persistent rooms keep their instances here
// while another room runs. Filled by room start.
extern RoomArray Room_Running;

// The ROOM chunk handler: u32 count, one entry offset per room (0: none).
bool Room_Load(const FormChunk* chunk);
int Room_Number();
bool Room_Exists(int index);
CRoom* Room_Data(int index);        // null out of range or empty
const char* Room_Name(int index);   // "<undefined>" out of range or empty
int Room_Find(const char* name);    // first exact match, -1 when none
int Room_Add();                     // room_add
int Room_Duplicate(int index);      // room_duplicate; -1 for a missing room
bool Room_Assign(int target, int source);  // room_assign

// The room order: count u32 room indices read from the header (any
// alignment); copied.
void Room_LoadOrder(uint32_t count, const uint8_t* order);
extern int32_t Room_OrderCount;
extern int32_t* Room_Order;
int Room_First();  // 0 when the order is empty
int Room_Last();   // 0 when the order is empty
int Room_Previous(int room);
int Room_Next(int room);
// Once a step: the legacy backgrounds move by their speeds; a null room does
// nothing.
void Room_ScrollBackgrounds(CRoom* room);

// The counters new instance and tile ids count up from (the header's).
extern uint32_t Room_LastInstanceId;
extern uint32_t Room_LastTileId;
void Room_SetLastInstanceId(uint32_t id);
void Room_SetLastTileId(uint32_t id);

bool Room_Prepare();
// Empties the room table, names and order and the running rooms (freeing
// them); the start of a game-data load and its end.
void Room_ResetGlobals();

// Window pixels to GUI coordinates: the inverse of the GUI view matrix, rows
// of four; written with the GUI transform by draw/Room_Views.h.
extern float Room_InverseGUIMatrix[16];

// The GUI size and maximise settings of display_set_gui_size and
// display_set_gui_maximise; Room_ResetGlobals sets the defaults.
const float ROOM_GUI_OFFSET_UNSET = 2147483648.0f;
struct RoomGUISettings {
    int32_t width, height;  // negative: no GUI scaling that way
    uint8_t maximise;
    float offsetX, offsetY;  // ROOM_GUI_OFFSET_UNSET: not given
    float scaleX, scaleY;
};
extern RoomGUISettings Room_GUI;

// The cameras of the views of layer-model rooms: made from a view when a
// room is loaded, cloned when it is copied, destroyed when it is cleared.
// The graphics core owns cameras; the start-up installs these. Without them
// no camera is made (ids stay -1).
struct RoomCameraHookTable {
    void (*destroyAll)();
    int (*create)();  // a new camera's id
    int (*createFromView)(const CRoomView* view);
    int (*clone)(int id);  // -1 when the id names no camera
    void (*destroy)(int id);
};
extern RoomCameraHookTable RoomCameraHooks;

// The camera through which a view area is set (Room_SetViewArea); -1 none.
extern int32_t DefaultCameraId;
// At game-data load in layer-model games: every camera destroyed, then the
// default camera made (it gets id 0).
void Room_CreateInternalCamera();
