// Layers and layer elements of a room. A layer is a depth-ordered container of
// elements; an element is one drawable thing of one of seven types. A room
// keeps its layers in a list in ascending depth (ties in order of creation),
// a layer map and an element map by id, and a cache of the element found
// last. Records come from process-wide pools and go back to them when
// deleted; under the sanitizer build each record is its own allocation.
//
// Layer ids read from the game file are kept; run-time layer ids count up
// from above the highest one read. Element ids count up from 0 over the whole
// run and are never handed out twice; a room copy keeps its source's ids.
//
// An instance is on a layer exactly when its on-layer flag is set; its
// instance element then lies on the layer of its layer id. Names, tile blocks
// and tilemap cells are the records' own copies. Game thread only.
#pragma once

#include <cstdint>

#include "core/FrameTimer.h"
#include "room/Room.h"

struct CBackground;
struct CInstance;
struct CLayer;
struct CLayerTilemapElement;
struct FormChunk;

enum LayerElementType : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_OLD_TILEMAP = 3,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE = 6,
    LAYER_ELEMENT_TILE = 7,
};

// The head of every element record.
struct CLayerElement {
    int32_t type = 0;
    int32_t id = -1;  // -1 while in its pool
    uint8_t built = 0;
    char* name = nullptr;  // owned; null when none
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;
    CLayerElement* previous = nullptr;
};

struct CLayerBackground {
    uint8_t visible;
    uint8_t foreground;
    int32_t spriteIndex;
    uint8_t htiled, vtiled;
    float xscale, yscale;
    int32_t blend;
    float alpha;
    float imageIndex;
    float imageSpeed;  // frames per second of the layer's timer
};

struct CLayerBackgroundElement : CLayerElement {
    CLayerBackground* background = nullptr;  // owned
    CLayerBackgroundElement() { type = LAYER_ELEMENT_BACKGROUND; }
};

struct CLayerInstanceElement : CLayerElement {
    int32_t instanceId = -1;
    CInstance* instance = nullptr;  // set while built
    CLayerInstanceElement() { type = LAYER_ELEMENT_INSTANCE; }
};

const int OLD_TILE_CHUNK_SIZE = 32;

// Running legacy tiles, 32 to a chunk.
struct OldTileChunk {
    RoomTile tiles[OLD_TILE_CHUNK_SIZE] = {};
    int32_t count = 0;
    OldTileChunk* next = nullptr;
    OldTileChunk* previous = nullptr;
};

struct CLayerOldTilemapElement : CLayerElement {
    RoomTileList* tileBlock = nullptr;  // owned stored records
    int32_t tileCount = 0;
    OldTileChunk* chunkHead = nullptr;
    OldTileChunk* chunkTail = nullptr;
    int32_t chunkCount = 0;
    CLayerOldTilemapElement() { type = LAYER_ELEMENT_OLD_TILEMAP; }
};

struct CLayerSpriteElement : CLayerElement {
    int32_t spriteIndex = -1;
    float imageIndex = 0;
    float imageSpeed = 1;
    float xscale = 1, yscale = 1;
    float angle = 0;  // degrees
    int32_t blend = -1;
    float alpha = 1;
    float x = 0, y = 0;
    CLayerSpriteElement() { type = LAYER_ELEMENT_SPRITE; }
};

const uint32_t TILEMAP_DEFAULT_MASK = 0x7FFFFFFF;

// Tile cell words: the tile index in bits 0-18 (0: empty), then the
// transform bits; bits 19-27 are kept as written.
const uint32_t TILE_INDEX_MASK = 0x7FFFF;
const uint32_t TILE_MIRROR = 0x10000000;
const uint32_t TILE_FLIP = 0x20000000;
const uint32_t TILE_ROTATE = 0x40000000;

struct CLayerTilemapElement : CLayerElement {
    int32_t tileset = -1;  // background index
    float x = 0, y = 0;
    int32_t width = 0, height = 0;  // cells
    int32_t frame = 0;
    uint32_t* cells = nullptr;  // owned, width x height row by row
    uint32_t mask = TILEMAP_DEFAULT_MASK;
    CLayerTilemapElement() { type = LAYER_ELEMENT_TILEMAP; }
};

struct CLayerParticleElement : CLayerElement {
    int32_t systemIndex = -1;
    CLayerParticleElement() { type = LAYER_ELEMENT_PARTICLE; }
};

struct CLayerTileElement : CLayerElement {
    uint8_t visible = 0;
    int32_t spriteIndex = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = -1;
    float alpha = 1;
    int32_t left = 0, top = 0;  // source rectangle in the sprite, with width and height
    CLayerTileElement() { type = LAYER_ELEMENT_TILE; }
};

struct CLayer {
    int32_t id = -1;
    int32_t depth = 0;
    float x = 0, y = 0;
    float hspeed = 0, vspeed = 0;
    uint8_t visible = 1;
    uint8_t dynamic = 0;  // made for an instance depth or a particle system
    char* name = nullptr;  // owned; null when none
    int32_t beginScript = -1, endScript = -1, shader = -1;
    FrameTimer timer;
    CLayerElement* elementHead = nullptr;
    CLayerElement* elementTail = nullptr;
    int32_t elementCount = 0;
    CLayer* next = nullptr;
    CLayer* previous = nullptr;
};

// The room whose layers the layer built-ins change: a room-table index, -1
// for the current room.
extern int32_t Layer_TargetRoom;
// While the flag is set every layer is drawn at the forced depth.
extern uint8_t Layer_ForceDrawDepth;
extern int32_t Layer_ForcedDepth;
// AND-ed with every cell of a tilemap element before it is drawn.
extern uint32_t Tilemap_GlobalMask;

// The scratch instance that is self and other while layer scripts run; made
// at room start, destroyed at room end.
extern CInstance* LayerScriptInstance;

void Layers_InitPools();
// Ids and the script instance back to their start values (a new game's data).
void Layers_ResetGlobals();

CLayer* Layers_NewLayer();
CLayerBackgroundElement* Layers_NewBackgroundElement();
CLayerInstanceElement* Layers_NewInstanceElement();
CLayerOldTilemapElement* Layers_NewOldTilemapElement();
CLayerSpriteElement* Layers_NewSpriteElement();
CLayerTilemapElement* Layers_NewTilemapElement();
CLayerParticleElement* Layers_NewParticleElement();
CLayerTileElement* Layers_NewTileElement();

CLayer* Layers_CreateLayer(CRoom* room, int depth, const char* name);
CLayer* Layers_CreateDynamicLayer(CRoom* room, int depth);
CLayer* Layers_FindLayer(CRoom* room, int id);
CLayer* Layers_FindByName(CRoom* room, const char* name);
CLayerElement* Layers_FindElement(CRoom* room, int id);

int Layers_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool build);
int Layers_AddElementAtDepth(CRoom* room, int depth, CLayerElement* element, bool build, bool dynamicOnly);
void Layers_RemoveElement(CRoom* room, int id, bool destroyEmpty);
void Layers_DeleteElement(CRoom* room, CLayer* layer, CLayerElement* element);
// Unlinks the element from its layer and appends it to the target's tail; an
// instance element's instance goes on the target (its depth unchanged). An
// emptied dynamic layer is kept.
void Layers_MoveElement(CLayerElement* element, CLayer* target);
void Layers_DestroyLayer(CRoom* room, int id);
void Layers_ClearRoom(CRoom* room);
void Layers_SetLayerDepth(CRoom* room, CLayer* layer, int depth, bool merge);

void Layers_AddInstance(CRoom* room, CInstance* instance);
void Layers_PutInstanceOnLayer(CRoom* room, CLayer* layer, CInstance* instance);
void Layers_LinkInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
void Layers_RemoveInstance(CRoom* room, CInstance* instance);
void Layers_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
void Layers_RemoveInstanceIdFromLayer(CRoom* room, CLayer* layer, int instanceId);
void Layers_SetInstanceDepth(CRoom* room, CInstance* instance);
int Layers_FindInstanceLayerId(const CRoom* room, int instanceId);

// The animation frame of a tilemap element from its layer's clock: (total
// microseconds / the tile set's frame time) mod its frames per tile; 0
// without a tile set, frame time or frames.
int Layers_TilemapFrame(const CLayer* layer, const CLayerTilemapElement* element);

void Layers_BuildOldTilemap(CLayerOldTilemapElement* element);
// (count + 31) / 32 empty chunks linked in order; *tail gets the last.
OldTileChunk* Layers_NewTileChunkList(int count, OldTileChunk** tail);
void Layers_ResetElement(CLayerElement* element);
void Layers_ResetRoomElements(CRoom* room);
void Layers_CopyRoom(CRoom* destination, const CRoom* source);

// Reads the room entry's layer list at an image offset into the template
// (after the rest of the room); false on damage, reported through Form_Fail.
bool Layers_LoadRoom(CRoom* room, const FormChunk* chunk, uint32_t list);
// Room start: builds the elements of the room that becomes current, puts its
// other instances on layers and makes the script instance.
void Layers_BuildRoomElements(CRoom* room);
// Once a step (newer games): each layer's clock ticks, the layer moves by
// its speeds and its backgrounds, sprites and tilemaps animate at its rate.
// A null room does nothing.
void Layers_UpdateScrolling(CRoom* room);

