// Layers and layer elements: see the header.
#include "room/Room_Layers.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Background.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "world/CInstance.h"

// Keeps a room's layers as a list sorted by rising depth and, on each layer, a list of typed
// elements, with id maps in the room for lookup of both. Layers_LoadRoom or Layers_CopyRoom fills
// a room with mostly unbuilt elements, then Layers_BuildRoomElements ties them to live instances
// and gives the remaining instances dynamic layers by depth. Layers_UpdateScrolling then advances
// positions and animation, and Layers_ResetRoomElements undoes the building while keeping the
// lists. Records come from shared pools and go back to them on deletion, so a pointer to a deleted
// layer or element must not be kept. An instance's layerId and onLayer fields mirror its element
// and have to change together with it.
int32_t Layer_TargetRoom = -1;
uint8_t Layer_ForceDrawDepth = 0;
int32_t Layer_ForcedDepth = 0;
// Set to the default again by the first Layers_InitPools call; Layers_ResetGlobals leaves it as it
// is.
uint32_t Tilemap_GlobalMask = TILEMAP_DEFAULT_MASK;
// Owned here: Layers_BuildRoomElements makes it when there is none, and the places that delete it
// also null the pointer, so that the next room start makes a new one.
CInstance* LayerScriptInstance;

// The last id handed to a layer made at run time. NewLayerId raises it to the highest file id
// before counting on.
static int32_t g_layerIdCounter;
// Raised by Layers_LoadRoom across the rooms it loads, so a run-time layer id does not match one a
// later room brings from the same file.
static int32_t g_highestFileLayerId;
// One sequence for the elements of all rooms. Layers_CopyRoom does not draw from it, since copies
// keep the ids of their sources.
static int32_t g_nextElementId;
// Stays set after Layers_ResetGlobals, because the pools keep their records through such a reset.
static bool g_poolsReady;

// ---- Pools ----

// A free list of blank records of one kind, linked through their next
// fields. Under the sanitizer build every record is its own allocation so
// that a record used after its return is caught.
template <typename T>
struct LayerPool {
    // First free record, or null when the next take has to refill the pool.
    T* head;
    // Free records in the list, not records in use.
    int32_t count;
    // How many records the next refill makes; Pool_Take doubles it after a refill, while the first
    // fill in Layers_InitPools does not.
    int32_t grow;
};

// The third value is both the size of the first fill and the size of the first refill, chosen per
// kind: tiles start at 1024, layers at 32.
static LayerPool<CLayer> g_layerPool = {nullptr, 0, 32};
static LayerPool<CLayerBackgroundElement> g_backgroundPool = {nullptr, 0, 32};
static LayerPool<CLayerInstanceElement> g_instancePool = {nullptr, 0, 256};
static LayerPool<CLayerOldTilemapElement> g_oldTilemapPool = {nullptr, 0, 32};
static LayerPool<CLayerSpriteElement> g_spritePool = {nullptr, 0, 64};
static LayerPool<CLayerTilemapElement> g_tilemapPool = {nullptr, 0, 32};
static LayerPool<CLayerParticleElement> g_particlePool = {nullptr, 0, 32};
static LayerPool<CLayerTileElement> g_tilePool = {nullptr, 0, 1024};
static LayerPool<OldTileChunk> g_chunkPool = {nullptr, 0, 32};

// Pushes new blank records on the front of the free list. The sanitizer build leaves the body
// empty, since Pool_Take then allocates for itself.
template <typename T>
static void Pool_Fill(LayerPool<T>* pool, int count)
{
#ifndef LC_SANITIZE
    for (int i = 0; i < count; i++) {
        T* record = new T();
        record->next = pool->head;
        pool->head = record;
        pool->count++;
    }
#endif
}

// Hands out a blank record, last returned first. The caller owns it until it is linked into a room
// or given back.
template <typename T>
static T* Pool_Take(LayerPool<T>* pool)
{
#ifdef LC_SANITIZE
    return new T();
#else
    // With the layer pool's 32, the 33rd layer in use at once adds 32 records and sets the next
    // refill to 64, so refills get rarer as a room grows. It also works when Layers_InitPools has
    // not run.
    if (pool->head == nullptr) {
        Pool_Fill(pool, pool->grow);
        pool->grow *= 2;
    }
    T* record = pool->head;
    pool->head = (T*)record->next;
    pool->count--;
    // The free list used this field as its link; left set, it would join the new owner's list to
    // the pool.
    record->next = nullptr;
    return record;
#endif
}

// Takes a record back and blanks it for the next user. Memory the record points to is not freed
// here, so callers free names, cells and blocks first.
template <typename T>
static void Pool_Give(LayerPool<T>* pool, T* record)
{
#ifdef LC_SANITIZE
    delete record;
#else
    *record = T();
    // The link has to be set after the record is blanked, which would wipe it.
    record->next = pool->head;
    pool->head = record;
    pool->count++;
#endif
}

// Fills the pools once per run; later calls return at once, which lets Layers_LoadRoom call it for
// each room.
void Layers_InitPools()
{
    if (g_poolsReady) return;
    g_poolsReady = true;
    Tilemap_GlobalMask = TILEMAP_DEFAULT_MASK;
    Pool_Fill(&g_layerPool, g_layerPool.grow);
    Pool_Fill(&g_backgroundPool, g_backgroundPool.grow);
    Pool_Fill(&g_instancePool, g_instancePool.grow);
    Pool_Fill(&g_oldTilemapPool, g_oldTilemapPool.grow);
    Pool_Fill(&g_spritePool, g_spritePool.grow);
    Pool_Fill(&g_tilemapPool, g_tilemapPool.grow);
    Pool_Fill(&g_particlePool, g_particlePool.grow);
    Pool_Fill(&g_tilePool, g_tilePool.grow);
    Pool_Fill(&g_chunkPool, g_chunkPool.grow);
    delete LayerScriptInstance;
    LayerScriptInstance = nullptr;
}

// Starts the id sequences over. Layers and elements that still exist keep their ids, and the pools
// are not touched.
void Layers_ResetGlobals()
{
    g_layerIdCounter = 0;
    g_highestFileLayerId = 0;
    g_nextElementId = 0;
    Layer_TargetRoom = -1;
    Layer_ForceDrawDepth = 0;
    Layer_ForcedDepth = 0;
    delete LayerScriptInstance;
    LayerScriptInstance = nullptr;
}

CLayer* Layers_NewLayer() { return Pool_Take(&g_layerPool); }
CLayerBackgroundElement* Layers_NewBackgroundElement() { return Pool_Take(&g_backgroundPool); }
CLayerInstanceElement* Layers_NewInstanceElement() { return Pool_Take(&g_instancePool); }
CLayerOldTilemapElement* Layers_NewOldTilemapElement() { return Pool_Take(&g_oldTilemapPool); }
CLayerSpriteElement* Layers_NewSpriteElement() { return Pool_Take(&g_spritePool); }
CLayerTilemapElement* Layers_NewTilemapElement() { return Pool_Take(&g_tilemapPool); }
CLayerParticleElement* Layers_NewParticleElement() { return Pool_Take(&g_particlePool); }
CLayerTileElement* Layers_NewTileElement() { return Pool_Take(&g_tilePool); }

// Gives a record back to the pool of its type; its name goes with it.
static void GiveElement(CLayerElement* element)
{
    // Freed before the record goes back, because Pool_Give overwrites the pointer.
    MEMORY_FREE(element->name);
    element->name = nullptr;
    // The type picks the pool, so it must match the real kind of the record: the cast decides how
    // much is blanked, or which type is deleted in the sanitizer build.
    switch (element->type) {
    case LAYER_ELEMENT_BACKGROUND: Pool_Give(&g_backgroundPool, (CLayerBackgroundElement*)element); break;
    case LAYER_ELEMENT_INSTANCE: Pool_Give(&g_instancePool, (CLayerInstanceElement*)element); break;
    case LAYER_ELEMENT_OLD_TILEMAP: Pool_Give(&g_oldTilemapPool, (CLayerOldTilemapElement*)element); break;
    case LAYER_ELEMENT_SPRITE: Pool_Give(&g_spritePool, (CLayerSpriteElement*)element); break;
    case LAYER_ELEMENT_TILEMAP: Pool_Give(&g_tilemapPool, (CLayerTilemapElement*)element); break;
    case LAYER_ELEMENT_PARTICLE: Pool_Give(&g_particlePool, (CLayerParticleElement*)element); break;
    case LAYER_ELEMENT_TILE: Pool_Give(&g_tilePool, (CLayerTileElement*)element); break;
    default: break;
    }
}

// ---- Layer list ----

// A new id above every id read from the game file; past the largest int the
// count starts again from 1, skipping the ids the room holds.
static int NewLayerId(CRoom* room)
{
    // With a counter of 0 and a highest file id of 57, the first layer made at run time gets 58.
    if (g_layerIdCounter < g_highestFileLayerId) g_layerIdCounter = g_highestFileLayerId;
    do {
        // The wrap is tested before adding, since adding 1 to INT32_MAX would overflow a signed
        // int.
        g_layerIdCounter = g_layerIdCounter == INT32_MAX ? 1 : g_layerIdCounter + 1;
    } while (Layers_FindLayer(room, g_layerIdCounter) != nullptr);
    return g_layerIdCounter;
}

// Links the layer in before another (null: at the tail).
static void LinkLayerBefore(CRoom* room, CLayer* layer, CLayer* before)
{
    // Both links of the new layer are set first, as the lines below reach its neighbours through
    // them. A null neighbour means that the room's head or tail moves instead.
    layer->next = before;
    layer->previous = before != nullptr ? before->previous : room->layerTail;
    if (layer->previous != nullptr) layer->previous->next = layer;
    else room->layerHead = layer;
    if (before != nullptr) before->previous = layer;
    else room->layerTail = layer;
    room->layerCount++;
}

// Takes the layer out of the list only. It stays in the room's id map, which lets
// Layers_SetLayerDepth unlink and relink it without losing the id.
static void UnlinkLayer(CRoom* room, CLayer* layer)
{
    if (layer->previous != nullptr) layer->previous->next = layer->next;
    else room->layerHead = layer->next;
    if (layer->next != nullptr) layer->next->previous = layer->previous;
    else room->layerTail = layer->previous;
    layer->next = layer->previous = nullptr;
    room->layerCount--;
}

// After every layer of its depth or less.
static void InsertLayer(CRoom* room, CLayer* layer)
{
    // Layers of equal depth keep the order they came in: with depths 100, 200, 300 in the list, a
    // new 200 stops at the 300 and is linked before it.
    CLayer* before = room->layerHead;
    while (before != nullptr && before->depth <= layer->depth) before = before->next;
    LinkLayerBefore(room, layer, before);
}

// Makes a layer with a fresh id, then enters it in both the sorted list and the id map, which must
// agree. The name is duplicated, so the layer owns its copy and ReleaseLayer frees it.
static CLayer* NewRoomLayer(CRoom* room, int depth, const char* name, bool dynamic)
{
    if (room == nullptr) return nullptr;
    CLayer* layer = Layers_NewLayer();
    // The id is chosen before the layer enters the map, so the search for a free id cannot meet
    // the layer itself.
    layer->id = NewLayerId(room);
    layer->depth = depth;
    layer->dynamic = dynamic;
    layer->name = VM_StrDup(name);
    InsertLayer(room, layer);
    IntMap_Insert(&room->layerMap, layer->id, layer);
    return layer;
}

CLayer* Layers_CreateLayer(CRoom* room, int depth, const char* name) { return NewRoomLayer(room, depth, name, false); }

// A dynamic layer is one made to hold things at a depth. It has no name given, may be merged with
// another of its depth, and is destroyed by the removal functions once it is empty.
CLayer* Layers_CreateDynamicLayer(CRoom* room, int depth) { return NewRoomLayer(room, depth, nullptr, true); }

CLayer* Layers_FindLayer(CRoom* room, int id)
{
    if (room == nullptr) return nullptr;
    return (CLayer*)IntMap_Find(&room->layerMap, id);
}

// Compares without regard to case and returns the first match in list order, so among equal names
// the layer of least depth wins.
CLayer* Layers_FindByName(CRoom* room, const char* name)
{
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
        if (layer->name != nullptr && strcasecmp(layer->name, name) == 0) return layer;
    }
    return nullptr;
}

// The layer of an id found by walking the list.
static CLayer* FindLayerInList(CRoom* room, int id)
{
    for (CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
        if (layer->id == id) return layer;
    }
    return nullptr;
}

// The first match in list order. With dynamicOnly set, layers not marked dynamic are passed over
// even when their depth fits.
static CLayer* FirstLayerAtDepth(CRoom* room, int depth, bool dynamicOnly)
{
    for (CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
        if (layer->depth == depth && (!dynamicOnly || layer->dynamic)) return layer;
    }
    return nullptr;
}

// The depth an instance's layer is chosen by: truncated toward zero, held to
// the int32 range (not-a-number gives 0).
static int InstanceLayerDepth(const CInstance* instance)
{
    float depth = instance->depth;
    if (std::isnan(depth)) return 0;
    // The constant has no exact float and becomes 2147483648, one past the int range, so equality
    // must be caught here too. Converting an out-of-range float to int is undefined.
    if (depth >= 2147483647.0f) return INT32_MAX;
    if (depth <= -2147483648.0f) return INT32_MIN;
    // Truncation gives 3 for 3.9 and -3 for -3.9.
    return (int)depth;
}

// ---- Elements ----

CLayerElement* Layers_FindElement(CRoom* room, int id)
{
    if (room == nullptr) return nullptr;
    if (room->lastElement != nullptr && room->lastElement->id == id) return room->lastElement;
    auto* element = (CLayerElement*)IntMap_Find(&room->elementMap, id);
    if (element != nullptr) room->lastElement = element;
    return element;
}

// Sets the element's owner and links it last. The element must be on no layer, as its old links
// are overwritten without telling the old neighbours.
static void AppendElement(CLayer* layer, CLayerElement* element)
{
    element->layer = layer;
    element->next = nullptr;
    element->previous = layer->elementTail;
    if (layer->elementTail != nullptr) layer->elementTail->next = element;
    else layer->elementHead = element;
    layer->elementTail = element;
    layer->elementCount++;
}

// Leaves element->layer as it was; AppendElement sets it when the element goes to another layer.
static void UnlinkElement(CLayer* layer, CLayerElement* element)
{
    if (element->previous != nullptr) element->previous->next = element->next;
    else layer->elementHead = element->next;
    if (element->next != nullptr) element->next->previous = element->previous;
    else layer->elementTail = element->previous;
    element->next = element->previous = nullptr;
    layer->elementCount--;
}

// Enters an element with the next id at the layer's tail and in the map.
static int PlaceElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    // The id is set before the map entry is made under it. The element keeps it when moved between
    // layers.
    element->id = g_nextElementId++;
    AppendElement(layer, element);
    IntMap_Insert(&room->elementMap, element->id, element);
    return element->id;
}

// Turns a stored element into a live one by its type. An instance element may stay unbuilt when
// its instance cannot be found, while the kinds without a step of their own are just marked.
static void BuildElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (element->type == LAYER_ELEMENT_INSTANCE) {
        Layers_LinkInstanceElement(room, layer, (CLayerInstanceElement*)element);
    } else if (element->type == LAYER_ELEMENT_OLD_TILEMAP) {
        Layers_BuildOldTilemap((CLayerOldTilemapElement*)element);
    } else {
        element->built = 1;
    }
}

// Takes the element over and returns its new id, or -1 with the element still the caller's. An
// element already marked built is not built again.
int Layers_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool build)
{
    if (room == nullptr || layer == nullptr || element == nullptr) return -1;
    int id = PlaceElement(room, layer, element);
    if (build && !element->built) BuildElement(room, layer, element);
    return id;
}

// Finds a layer of exactly this depth. When there is none, it fails with -1 for a search over all
// layers, but makes a dynamic layer when only dynamic ones were wanted.
int Layers_AddElementAtDepth(CRoom* room, int depth, CLayerElement* element, bool build, bool dynamicOnly)
{
    if (room == nullptr || element == nullptr) return -1;
    CLayer* layer = FirstLayerAtDepth(room, depth, dynamicOnly);
    if (layer == nullptr) {
        if (!dynamicOnly) return -1;
        layer = Layers_CreateDynamicLayer(room, depth);
    }
    return Layers_AddElement(room, layer, element, build);
}

static void ReturnChunks(CLayerOldTilemapElement* element)
{
    OldTileChunk* next;
    for (OldTileChunk* chunk = element->chunkHead; chunk != nullptr; chunk = next) {
        // Read before the chunk is given back, since that changes or frees its next field.
        next = chunk->next;
        Pool_Give(&g_chunkPool, chunk);
    }
    element->chunkHead = element->chunkTail = nullptr;
    element->chunkCount = 0;
}

// Undoes the building but keeps what the element was loaded with, such as its tile block or
// instance id, so that BuildElement can run on it again.
void Layers_ResetElement(CLayerElement* element)
{
    if (element == nullptr) return;
    if (element->type == LAYER_ELEMENT_OLD_TILEMAP) {
        ReturnChunks((CLayerOldTilemapElement*)element);
    } else if (element->type == LAYER_ELEMENT_INSTANCE) {
        auto* held = (CLayerInstanceElement*)element;
        // Only the instance this element is tied to leaves its layer: an
        // element of another room that merely names the id must not take a
        // live instance off the layer it is really on.
        CInstance* instance = held->instanceId >= 0 ? InstanceIdMap_Find(held->instanceId) : nullptr;
        if (instance != nullptr && instance == held->instance) {
            instance->onLayer = 0;
            instance->layerId = -1;
        }
        held->instance = nullptr;
    }
    element->built = 0;
}

// Moves an element to the tail of another layer with its id and map entry unchanged. For an
// instance element tied to an instance, the instance's own layer fields follow. An emptied source
// layer is left in place.
void Layers_MoveElement(CLayerElement* element, CLayer* target)
{
    CLayer* from = element->layer;
    if (from == target || target == nullptr) return;
    if (from != nullptr) UnlinkElement(from, element);
    AppendElement(target, element);
    if (element->type != LAYER_ELEMENT_INSTANCE) return;
    CInstance* instance = ((CLayerInstanceElement*)element)->instance;
    if (instance == nullptr) return;
    instance->layerId = target->id;
    instance->onLayer = 1;
}

// Removes an element for good: out of the map, then unbuilt, its owned memory freed, unlinked and
// given back. It leaves the layer even when that is now empty; callers that want it gone check for
// that afterwards.
void Layers_DeleteElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (layer == nullptr || element == nullptr) return;
    if (room != nullptr) {
        IntMap_Remove(&room->elementMap, element->id);
        // The pool may hand this record out again under another id, so the remembered pointer must
        // go.
        if (room->lastElement == element) room->lastElement = nullptr;
    }
    // Has to come while the type and instance fields are intact; it returns the tile chunks and
    // takes the instance off its layer.
    Layers_ResetElement(element);
    if (element->type == LAYER_ELEMENT_BACKGROUND) {
        auto* background = (CLayerBackgroundElement*)element;
        MEMORY_FREE(background->background);
        background->background = nullptr;
    } else if (element->type == LAYER_ELEMENT_OLD_TILEMAP) {
        auto* tiles = (CLayerOldTilemapElement*)element;
        // The records hang from the block, so they are freed before it.
        if (tiles->tileBlock != nullptr) MEMORY_FREE(tiles->tileBlock->records);
        MEMORY_FREE(tiles->tileBlock);
        tiles->tileBlock = nullptr;
    } else if (element->type == LAYER_ELEMENT_TILEMAP) {
        auto* tilemap = (CLayerTilemapElement*)element;
        MEMORY_FREE(tilemap->cells);
        tilemap->cells = nullptr;
    }
    // The neighbours are joined before the record goes back, because Pool_Give wipes its links.
    UnlinkElement(layer, element);
    GiveElement(element);
}

// Returns an emptied layer record to its pool, out of the list and the map.
static void ReleaseLayer(CRoom* room, CLayer* layer)
{
    while (layer->elementHead != nullptr) Layers_DeleteElement(room, layer, layer->elementHead);
    // The id map is not changed here. Layers_DestroyLayer and MergeLayer remove the id beforehand,
    // and Layers_ClearRoom empties the whole map afterwards.
    UnlinkLayer(room, layer);
    MEMORY_FREE(layer->name);
    layer->name = nullptr;
    Pool_Give(&g_layerPool, layer);
}

void Layers_DestroyLayer(CRoom* room, int id)
{
    CLayer* layer = Layers_FindLayer(room, id);
    if (layer == nullptr) return;
    IntMap_Remove(&room->layerMap, id);
    ReleaseLayer(room, layer);
}

// With destroyEmpty set, also removes the layer if it is dynamic and this was its last element.
// Layers that are not dynamic stay, empty or not.
void Layers_RemoveElement(CRoom* room, int id, bool destroyEmpty)
{
    CLayerElement* element = Layers_FindElement(room, id);
    if (element == nullptr) return;
    // Fetched first, as the element's record is gone after the deletion.
    CLayer* layer = element->layer;
    Layers_DeleteElement(room, layer, element);
    if (destroyEmpty && layer->dynamic && layer->elementCount == 0) Layers_DestroyLayer(room, layer->id);
}

void Layers_ClearRoom(CRoom* room)
{
    if (room == nullptr) return;
    while (room->layerHead != nullptr) ReleaseLayer(room, room->layerHead);
    // Only the layer map needs emptying at once; the element map lost its entries one by one as
    // the elements were deleted.
    IntMap_Empty(&room->layerMap);
}

// Moves every element of a dynamic layer behind those of another of its
// depth and gives the emptied layer back.
static void MergeLayer(CRoom* room, CLayer* moved, CLayer* target)
{
    // Only the owner has to be set for each element. The links inside the chain stay valid, and
    // the ids and map entries do not change.
    for (CLayerElement* element = moved->elementHead; element != nullptr; element = element->next) {
        element->layer = target;
        if (element->type == LAYER_ELEMENT_INSTANCE) {
            CInstance* instance = ((CLayerInstanceElement*)element)->instance;
            if (instance != nullptr) instance->layerId = target->id;
        }
    }
    // Joins the two chains at a single point. An empty moved layer has no chain, and must not set
    // the target's tail to null.
    if (moved->elementHead != nullptr) {
        moved->elementHead->previous = target->elementTail;
        if (target->elementTail != nullptr) target->elementTail->next = moved->elementHead;
        else target->elementHead = moved->elementHead;
        target->elementTail = moved->elementTail;
        target->elementCount += moved->elementCount;
    }
    // Emptied by hand, because ReleaseLayer deletes whatever it still finds on the layer, which
    // would be the elements just handed over.
    moved->elementHead = moved->elementTail = nullptr;
    moved->elementCount = 0;
    IntMap_Remove(&room->layerMap, moved->id);
    ReleaseLayer(room, moved);
}

// Changes the depth and moves the layer so that the list stays sorted. It passes layers of equal
// depth in either direction: lowered, it lands before them; raised, after them. With merge set,
// raising a dynamic layer may return it to the pool, so the caller must not use the pointer
// afterwards.
void Layers_SetLayerDepth(CRoom* room, CLayer* layer, int depth, bool merge)
{
    if (room == nullptr || layer == nullptr || depth == layer->depth) return;
    int old = layer->depth;
    layer->depth = depth;
    if (depth < old) {
        // From 10, 20, 20, 30, lowering the 30 to 20 walks back to the 10 and places the layer
        // right after it, ahead of both 20s.
        CLayer* after = layer->previous;
        while (after != nullptr && !(after->depth < depth)) after = after->previous;
        // Unlinking comes first: when the layer does not need to move, after->next or the list
        // head is the layer itself, and it would be linked before itself.
        UnlinkLayer(room, layer);
        LinkLayerBefore(room, layer, after != nullptr ? after->next : room->layerHead);
        return;
    }
    CLayer* before = layer->next;
    while (before != nullptr && !(before->depth > depth)) {
        // Met while walking up: the first dynamic layer already at the new depth takes the
        // elements over, and this layer ends.
        if (merge && before->depth == depth && before->dynamic && layer->dynamic) {
            MergeLayer(room, layer, before);
            return;
        }
        before = before->next;
    }
    UnlinkLayer(room, layer);
    // A null neighbour here means that no layer is deeper, and the layer becomes the tail.
    LinkLayerBefore(room, layer, before);
}

// ---- Instances ----

// A built element for an instance on no layer, at the layer's tail.
static void PutOnLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    // Already tied to its instance, so it is marked built and Layers_BuildRoomElements will pass
    // it by. The instance must not be on a layer, or it would have two elements.
    CLayerInstanceElement* element = Layers_NewInstanceElement();
    element->instanceId = instance->id;
    element->instance = instance;
    instance->layerId = layer->id;
    instance->onLayer = 1;
    element->built = 1;
    PlaceElement(room, layer, element);
}

// Places an instance that is on no layer yet. A layerId other than -1 names the wanted layer, and
// if the room lacks it nothing happens. With -1 the truncated depth picks a dynamic layer, made if
// needed.
void Layers_AddInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || !GameData_LayerModel() || instance->onLayer) return;
    CLayer* target;
    if (instance->layerId != -1) {
        target = Layers_FindLayer(room, instance->layerId);
        if (target == nullptr) return;
    } else {
        int depth = InstanceLayerDepth(instance);
        target = FirstLayerAtDepth(room, depth, true);
        if (target == nullptr) target = Layers_CreateDynamicLayer(room, depth);
    }
    PutOnLayer(room, target, instance);
}

void Layers_PutInstanceOnLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr || instance->onLayer) return;
    PutOnLayer(room, layer, instance);
}

// Matches by pointer, so it finds only elements that have been tied to their instance; unbuilt
// ones hold null.
static CLayerInstanceElement* ElementOfInstance(CLayer* layer, const CInstance* instance)
{
    for (CLayerElement* element = layer->elementHead; element != nullptr; element = element->next) {
        if (element->type == LAYER_ELEMENT_INSTANCE && ((CLayerInstanceElement*)element)->instance == instance) {
            return (CLayerInstanceElement*)element;
        }
    }
    return nullptr;
}

// Matches by stored id, so it also finds elements that are not built yet.
static CLayerInstanceElement* ElementOfInstanceId(CLayer* layer, int id)
{
    for (CLayerElement* element = layer->elementHead; element != nullptr; element = element->next) {
        if (element->type == LAYER_ELEMENT_INSTANCE && ((CLayerInstanceElement*)element)->instanceId == id) {
            return (CLayerInstanceElement*)element;
        }
    }
    return nullptr;
}

// Ties an element to the live instance of its id and takes the instance over from any element that
// held it before. If the instance does not exist, the element stays unbuilt and can be tried
// again.
void Layers_LinkInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element)
{
    if (room == nullptr || element == nullptr || element->instanceId < 0) return;
    if (layer == nullptr) layer = element->layer;
    CInstance* instance = InstanceIdMap_Find(element->instanceId);
    if (instance == nullptr || layer == nullptr) return;
    if (instance->layerId != -1 && instance->onLayer) {
        CLayer* old = FindLayerInList(room, instance->layerId);
        CLayerInstanceElement* held = old != nullptr ? ElementOfInstance(old, instance) : nullptr;
        // Only the element is deleted, even if its dynamic layer is now empty, so
        // Layers_BuildRoomElements can go on walking the layer list.
        if (held != nullptr && held != element) Layers_DeleteElement(room, old, held);
    }
    // Set after the deletion above, because resetting the old element clears the instance's layer
    // fields.
    element->instance = instance;
    instance->layerId = layer->id;
    instance->onLayer = 1;
    element->built = 1;
}

// Deletes an instance element and, when that empties a dynamic layer, the layer.
static void DeleteInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element)
{
    Layers_DeleteElement(room, layer, element);
    // The layer pointer is dead after this, here and in the callers.
    if (layer->dynamic && layer->elementCount == 0) Layers_DestroyLayer(room, layer->id);
}

// Takes an instance off the given layer, which may be destroyed with it when dynamic. If the layer
// has no element for the instance, nothing changes.
void Layers_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr || !instance->onLayer) return;
    CLayerInstanceElement* element = ElementOfInstance(layer, instance);
    if (element == nullptr) return;
    // Cleared here as well as in Layers_ResetElement, which does so only when the id map still
    // yields this instance.
    instance->onLayer = 0;
    instance->layerId = -1;
    DeleteInstanceElement(room, layer, element);
}

// For use without an instance pointer: the element goes whether it is built or not.
void Layers_RemoveInstanceIdFromLayer(CRoom* room, CLayer* layer, int instanceId)
{
    if (room == nullptr || layer == nullptr || instanceId == -1) return;
    CLayerInstanceElement* element = ElementOfInstanceId(layer, instanceId);
    if (element != nullptr) DeleteInstanceElement(room, layer, element);
}

// Finds the layer through the instance. If the room has no such layer, only the instance's fields
// are cleared, so that it can be placed again.
void Layers_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (instance == nullptr || !instance->onLayer) return;
    CLayer* layer = Layers_FindLayer(room, instance->layerId);
    if (layer != nullptr) {
        Layers_RemoveInstanceFromLayer(room, layer, instance);
    } else {
        instance->onLayer = 0;
        instance->layerId = -1;
    }
}

// Brings an instance's layer in line with its changed depth. Depths are compared after truncation,
// so a change from 5.2 to 5.9 moves nothing.
void Layers_SetInstanceDepth(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || !instance->onLayer) return;
    CLayer* layer = Layers_FindLayer(room, instance->layerId);
    if (layer == nullptr) return;
    int depth = InstanceLayerDepth(instance);
    if (layer->depth == depth) return;
    // An instance alone on its layer takes the layer with it to the new depth, whether or not the
    // layer is dynamic. This may merge it into another dynamic layer, so the pointer is not used
    // again.
    if (layer->elementCount == 1) {
        CLayerElement* only = layer->elementHead;
        if (only->type == LAYER_ELEMENT_INSTANCE && ((CLayerInstanceElement*)only)->instance == instance) {
            Layers_SetLayerDepth(room, layer, depth, true);
        }
        return;
    }
    // Other elements share the layer and must keep its depth, so only this instance leaves.
    Layers_RemoveInstanceFromLayer(room, layer, instance);
    // Layers_AddInstance chooses by depth only when this is -1; any other value would send the
    // instance to that layer.
    instance->layerId = -1;
    Layers_AddInstance(room, instance);
}

// Searches the elements rather than the instance, so it answers for instances that do not exist
// yet. The first layer in list order wins, and -1 means none.
int Layers_FindInstanceLayerId(const CRoom* room, int instanceId)
{
    if (room == nullptr) return -1;
    for (CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
        if (ElementOfInstanceId(layer, instanceId) != nullptr) return layer->id;
    }
    return -1;
}

// The tile animation frame for the layer's elapsed time, from 0 to framesPerTile - 1. A missing
// tileset, or one without a positive frame time and count, gives 0.
int Layers_TilemapFrame(const CLayer* layer, const CLayerTilemapElement* element)
{
    const CBackground* tileset = Background_Get(element->tileset);
    if (tileset == nullptr || tileset->frameTime <= 0 || tileset->framesPerTile <= 0) return 0;
    // Evaluated left to right: a total of 950 with a frame time of 100 and 4 frames gives 9, then
    // 9 % 4 = 1.
    int64_t frame = layer->timer.total / tileset->frameTime % tileset->framesPerTile;
    // In C++ the remainder takes the sign of the dividend, so -1 of 4 frames becomes 3.
    return (int)(frame < 0 ? frame + tileset->framesPerTile : frame);
}

// ---- Legacy tiles ----

OldTileChunk* Layers_NewTileChunkList(int count, OldTileChunk** tail)
{
    OldTileChunk* head = nullptr;
    OldTileChunk* last = nullptr;
    // Division rounded up: one tile needs one chunk, a full chunk's worth still one, and one tile
    // more needs two.
    for (int i = 0; i < (count + OLD_TILE_CHUNK_SIZE - 1) / OLD_TILE_CHUNK_SIZE; i++) {
        OldTileChunk* chunk = Pool_Take(&g_chunkPool);
        chunk->previous = last;
        if (last != nullptr) last->next = chunk;
        else head = chunk;
        last = chunk;
    }
    if (tail != nullptr) *tail = last;
    return head;
}

// Unpacks the loaded tile records into chunks. The tile block is kept, so the element can be built
// afresh after a reset, which drops changes made to the chunks.
void Layers_BuildOldTilemap(CLayerOldTilemapElement* element)
{
    if (element == nullptr) return;
    // Chunks from an earlier build go back first; otherwise they would be lost when the head is
    // replaced.
    ReturnChunks(element);
    int count = element->tileBlock != nullptr ? element->tileBlock->count : 0;
    element->tileCount = count;
    element->chunkHead = Layers_NewTileChunkList(count, &element->chunkTail);
    OldTileChunk* chunk = element->chunkHead;
    for (int i = 0; i < count; i++) {
        // Steps to the next chunk at each multiple of the chunk size except 0, where the head is
        // already the right one.
        if (i > 0 && i % OLD_TILE_CHUNK_SIZE == 0) chunk = chunk->next;
        chunk->tiles[chunk->count++] = RoomTile_FromEntry(element->tileBlock->records[i]);
    }
    element->chunkCount = (count + OLD_TILE_CHUNK_SIZE - 1) / OLD_TILE_CHUNK_SIZE;
    element->built = 1;
}

// ---- Room end and copies ----

void Layers_ResetRoomElements(CRoom* room)
{
    if (room != nullptr) {
        for (CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
            for (CLayerElement* element = layer->elementHead; element != nullptr; element = element->next) {
                Layers_ResetElement(element);
            }
        }
    }
    delete LayerScriptInstance;
    LayerScriptInstance = nullptr;
}

// A byte-for-byte copy, so it suits only plain records: a pointer inside T would end up shared.
// Nothing to copy gives null.
template <typename T>
static T* CopyBlock(const T* source, size_t count)
{
    if (source == nullptr || count == 0) return nullptr;
    auto* copy = (T*)MEMORY_ALLOC(sizeof(T) * count);
    memcpy(copy, source, sizeof(T) * count);
    return copy;
}

// A copy of an element with its id, or null for one that is not copied.
static CLayerElement* CopyElement(const CLayerElement* source)
{
    CLayerElement* copy = nullptr;
    switch (source->type) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* from = (const CLayerBackgroundElement*)source;
        // Refused before a record is taken, so there is nothing to give back.
        if (from->background == nullptr) return nullptr;
        CLayerBackgroundElement* to = Layers_NewBackgroundElement();
        to->background = CopyBlock(from->background, 1);
        copy = to;
        break;
    }
    case LAYER_ELEMENT_INSTANCE: {
        CLayerInstanceElement* to = Layers_NewInstanceElement();
        // Only the id is copied. The copy has no instance and stays unbuilt until the destination
        // room is built, when it looks up the live one.
        to->instanceId = ((const CLayerInstanceElement*)source)->instanceId;
        copy = to;
        break;
    }
    case LAYER_ELEMENT_OLD_TILEMAP: {
        auto* from = (const CLayerOldTilemapElement*)source;
        if (from->tileBlock == nullptr && from->chunkHead == nullptr) return nullptr;
        CLayerOldTilemapElement* to = Layers_NewOldTilemapElement();
        if (from->tileBlock != nullptr) {
            to->tileBlock = (RoomTileList*)MEMORY_ALLOC(sizeof(RoomTileList));
            to->tileBlock->count = from->tileBlock->count;
            // A negative count would turn into a huge size_t, so it is held to 0, which makes the
            // records null.
            to->tileBlock->records = CopyBlock(from->tileBlock->records, (size_t)std::max(from->tileBlock->count, 0));
        }
        to->tileCount = from->tileCount;
        // Chunks are copied as they stand, which keeps changes made since they were built.
        for (const OldTileChunk* chunk = from->chunkHead; chunk != nullptr; chunk = chunk->next) {
            OldTileChunk* made = Pool_Take(&g_chunkPool);
            memcpy(made->tiles, chunk->tiles, sizeof made->tiles);
            made->count = chunk->count;
            made->previous = to->chunkTail;
            if (to->chunkTail != nullptr) to->chunkTail->next = made;
            else to->chunkHead = made;
            to->chunkTail = made;
            to->chunkCount++;
            // Marks the copy built, or room start would remake its chunks from the tile block. A
            // copy without chunks stays unbuilt and gets them then.
            to->built = 1;
        }
        return to;  // no name
    }
    case LAYER_ELEMENT_SPRITE: {
        CLayerSpriteElement* to = Layers_NewSpriteElement();
        // The common part is saved and put back around the whole-record copy. Otherwise the copy
        // would carry the source's links, layer and name pointer, and the name would be freed
        // twice.
        CLayerElement head = *to;
        *to = *(const CLayerSpriteElement*)source;
        *(CLayerElement*)to = head;
        copy = to;
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        auto* from = (const CLayerTilemapElement*)source;
        CLayerTilemapElement* to = Layers_NewTilemapElement();
        to->tileset = from->tileset;
        to->x = from->x;
        to->y = from->y;
        to->width = from->width;
        to->height = from->height;
        // Both sizes must be positive before they are cast; otherwise the cells stay as the blank
        // record has them.
        if (from->width > 0 && from->height > 0) {
            to->cells = CopyBlock(from->cells, (size_t)from->width * (size_t)from->height);
        }
        copy = to;
        break;
    }
    case LAYER_ELEMENT_PARTICLE: {
        CLayerParticleElement* to = Layers_NewParticleElement();
        to->systemIndex = ((const CLayerParticleElement*)source)->systemIndex;
        copy = to;
        break;
    }
    case LAYER_ELEMENT_TILE: {
        CLayerTileElement* to = Layers_NewTileElement();
        // The same saving of the common part as for sprites.
        CLayerElement head = *to;
        *to = *(const CLayerTileElement*)source;
        *(CLayerElement*)to = head;
        copy = to;
        break;
    }
    default: return nullptr;
    }
    copy->name = VM_StrDup(source->name);
    return copy;
}

// Replaces the destination's layers with deep copies of the source's. Layer and element ids are
// kept, so code holding an id finds the matching record in the copy.
void Layers_CopyRoom(CRoom* destination, const CRoom* source)
{
    if (destination == nullptr) return;
    Layers_ClearRoom(destination);
    if (source == nullptr) return;
    for (const CLayer* from = source->layerHead; from != nullptr; from = from->next) {
        CLayer* layer = Layers_NewLayer();
        layer->id = from->id;
        layer->depth = from->depth;
        layer->x = from->x;
        layer->y = from->y;
        layer->hspeed = from->hspeed;
        layer->vspeed = from->vspeed;
        layer->visible = from->visible;
        layer->beginScript = from->beginScript;
        layer->endScript = from->endScript;
        layer->shader = from->shader;
        layer->name = VM_StrDup(from->name);
        for (const CLayerElement* element = from->elementHead; element != nullptr; element = element->next) {
            CLayerElement* copy = CopyElement(element);
            if (copy == nullptr) continue;
            copy->id = element->id;
            AppendElement(layer, copy);
            IntMap_Insert(&destination->elementMap, copy->id, copy);
        }
        // The source list is already sorted by depth, so adding at the tail keeps its order
        // without a search.
        LinkLayerBefore(destination, layer, nullptr);
        IntMap_Insert(&destination->layerMap, layer->id, layer);
    }
}

// ---- The layer list of a room entry ----

static float FileFloat(const uint8_t* p)
{
    uint32_t bits = Form_ReadU32(p);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

// The top byte as a fraction: 0x80 is 128, which gives about 0.502, and 0xFF gives exactly 1.
static float ColourAlpha(uint32_t colour) { return (float)(colour >> 24) / 255.0f; }

// Reads up to byte 72 of the record without a check of its own; Layers_LoadRoom has checked that
// length for this kind. The element takes its layer's name.
static bool LoadBackground(CRoom* room, CLayer* layer, const uint8_t* r)
{
    CLayerBackgroundElement* element = Layers_NewBackgroundElement();
    auto* background = (CLayerBackground*)MEMORY_ALLOC(sizeof(CLayerBackground));
    background->xscale = background->yscale = 1.0f;
    background->visible = Form_ReadI32(r + 36) != 0;
    background->foreground = Form_ReadI32(r + 40) != 0;
    background->spriteIndex = Form_ReadI32(r + 44);
    background->htiled = Form_ReadI32(r + 48) != 0;
    background->vtiled = Form_ReadI32(r + 52) != 0;
    uint32_t colour = Form_ReadU32(r + 60);
    background->blend = (int32_t)(colour & 0xFFFFFF);
    background->alpha = ColourAlpha(colour);
    background->imageIndex = FileFloat(r + 64);
    background->imageSpeed = FileFloat(r + 68);
    const CSprite* sprite = Sprite_Get(background->spriteIndex);
    // A set flag stretches the sprite over the room: a room 1024 wide with a sprite 256 wide gives
    // a scale of 4. It uses the room's size, which must be known by now. Without a sprite, or
    // along a side of size 0, the scale stays 1.
    if (Form_ReadI32(r + 56) != 0 && sprite != nullptr) {
        if (sprite->width > 0) background->xscale = (float)room->width / (float)sprite->width;
        if (sprite->height > 0) background->yscale = (float)room->height / (float)sprite->height;
    }
    element->background = background;
    element->name = VM_StrDup(layer->name);
    PlaceElement(room, layer, element);
    return true;
}

// Stores only instance ids. The elements are left unbuilt, and Layers_BuildRoomElements ties them
// to instances.
static bool LoadInstances(const ChunkReader& reader, CRoom* room, CLayer* layer, uint32_t record)
{
    if (!reader.Record((uint64_t)record + 36, 4, "layer instance count")) return false;
    int32_t count = Form_ReadI32(reader.chunk->base + record + 36);
    if (count < 1) return true;
    // The count comes from the file, so the whole id array is checked before any of it is read.
    if (!reader.Record((uint64_t)record + 40, (uint64_t)count * 4, "layer instance ids")) return false;
    const uint8_t* ids = reader.chunk->base + record + 40;
    for (int32_t i = 0; i < count; i++) {
        CLayerInstanceElement* element = Layers_NewInstanceElement();
        element->instanceId = Form_ReadI32(ids + 4 * i);
        PlaceElement(room, layer, element);
    }
    return true;
}

// Reads two lists whose offsets follow the layer header, tiles first and then sprites, so tiles
// come earlier in the layer's element list. A failure part-way leaves the elements read so far
// with the layer.
static bool LoadAssets(const ChunkReader& reader, CRoom* room, CLayer* layer, uint32_t record)
{
    if (!reader.Record((uint64_t)record + 36, 8, "asset layer")) return false;
    const uint8_t* r = reader.chunk->base + record;
    RoomEntryList tiles, sprites;
    if (!RoomEntry_ReadList(reader, Form_ReadU32(r + 36), UINT32_MAX, &tiles, "layer tile list")) return false;
    if (!RoomEntry_ReadList(reader, Form_ReadU32(r + 40), UINT32_MAX, &sprites, "layer sprite list")) return false;
    for (uint32_t i = 0; i < tiles.count; i++) {
        const uint8_t* t = RoomEntry_ListRecord(reader, tiles, i, 48, "layer tile");
        if (t == nullptr) return false;
        CLayerTileElement* element = Layers_NewTileElement();
        element->visible = 1;
        element->x = (float)Form_ReadI32(t);
        element->y = (float)Form_ReadI32(t + 4);
        element->spriteIndex = Form_ReadI32(t + 8);
        element->left = Form_ReadI32(t + 12);
        element->top = Form_ReadI32(t + 16);
        element->width = Form_ReadI32(t + 20);
        element->height = Form_ReadI32(t + 24);
        element->xscale = FileFloat(t + 36);
        element->yscale = FileFloat(t + 40);
        // The low 24 bits are the blend colour and the top 8 the alpha.
        uint32_t colour = Form_ReadU32(t + 44);
        element->blend = (int32_t)(colour & 0xFFFFFF);
        element->alpha = ColourAlpha(colour);
        PlaceElement(room, layer, element);
    }
    for (uint32_t i = 0; i < sprites.count; i++) {
        const uint8_t* s = RoomEntry_ListRecord(reader, sprites, i, 40, "layer sprite");
        if (s == nullptr) return false;
        const char* name;
        // The name is checked before an element is taken from the pool, so a failure leaves no
        // record without an owner.
        if (!reader.Text(Form_ReadU32(s), &name, "layer sprite name")) return false;
        CLayerSpriteElement* element = Layers_NewSpriteElement();
        element->name = VM_StrDup(name);
        element->spriteIndex = Form_ReadI32(s + 4);
        element->x = (float)Form_ReadI32(s + 8);
        element->y = (float)Form_ReadI32(s + 12);
        element->xscale = FileFloat(s + 16);
        element->yscale = FileFloat(s + 20);
        uint32_t colour = Form_ReadU32(s + 24);
        element->blend = (int32_t)(colour & 0xFFFFFF);
        element->alpha = ColourAlpha(colour);
        element->imageSpeed = FileFloat(s + 28);
        element->imageIndex = FileFloat(s + 32);
        element->angle = FileFloat(s + 36);
        PlaceElement(room, layer, element);
    }
    return true;
}

static bool LoadTilemap(const ChunkReader& reader, CRoom* room, CLayer* layer, uint32_t record)
{
    if (!reader.Record((uint64_t)record + 36, 12, "tilemap layer")) return false;
    const uint8_t* r = reader.chunk->base + record;
    int32_t width = Form_ReadI32(r + 40);
    int32_t height = Form_ReadI32(r + 44);
    // Checked while still signed; after the casts below a negative size would look enormous.
    if (width < 0 || height < 0) {
        return Form_Fail(reader.chunk, "tilemap layer has %d x %d cells", (int)width, (int)height);
    }
    // Two sizes of at most 2^31 - 1 multiply to less than 2^62, so even four bytes per cell fits
    // in 64 bits.
    uint64_t cells = (uint64_t)width * (uint64_t)height;
    // Checked before the allocation, so a damaged size is refused without asking for the memory.
    if (!reader.Record((uint64_t)record + 48, cells * 4, "tilemap cells")) return false;
    CLayerTilemapElement* element = Layers_NewTilemapElement();
    element->tileset = Form_ReadI32(r + 36);
    element->width = width;
    element->height = height;
    if (cells > 0) {
        element->cells = (uint32_t*)MEMORY_ALLOC(cells * 4);
        memcpy(element->cells, r + 48, cells * 4);
    }
    element->name = VM_StrDup(layer->name);
    PlaceElement(room, layer, element);
    return true;
}

// Reads a room's layers from the file and returns false on damage, leaving the layers read so far
// in the room for its owner to clear. A list offset of 0 or a count below 1 is a room without
// layers, not an error.
bool Layers_LoadRoom(CRoom* room, const FormChunk* chunk, uint32_t list)
{
    if (room == nullptr || list == 0) return true;
    Layers_InitPools();
    ChunkReader reader = {chunk};
    RoomEntryList layers;
    // Each record takes a 4-byte offset, which bounds the count by the image.
    if (!reader.Record(list, 4, "layer list")) return false;
    // Read as signed, so a count with the top bit set is taken as empty too.
    if ((int32_t)Form_ReadU32(chunk->base + list) < 1) return true;
    if (!RoomEntry_ReadList(reader, list, UINT32_MAX, &layers, "layer list")) return false;
    for (uint32_t i = 0; i < layers.count; i++) {
        const uint8_t* r = RoomEntry_ListRecord(reader, layers, i, 36, "layer");
        if (r == nullptr) return false;
        uint32_t record = (uint32_t)(r - chunk->base);
        const char* name;
        if (!reader.Text(Form_ReadU32(r), &name, "layer name")) return false;
        int32_t kind = Form_ReadI32(r + 8);
        // Background records are longer than the 36 bytes checked above, and this is tested before
        // a layer exists; the other loaders check their own data.
        if (kind == 1 && !reader.Record(record, 72, "background layer")) return false;
        CLayer* layer = Layers_NewLayer();
        layer->name = VM_StrDup(name);
        layer->id = Form_ReadI32(r + 4);
        layer->depth = Form_ReadI32(r + 12);
        layer->x = FileFloat(r + 16);
        layer->y = FileFloat(r + 20);
        layer->hspeed = FileFloat(r + 24);
        layer->vspeed = FileFloat(r + 28);
        layer->visible = Form_ReadI32(r + 32) != 0;
        // In the room before its elements, so that damage part-way leaves
        // nothing the room does not own.
        InsertLayer(room, layer);
        IntMap_Insert(&room->layerMap, layer->id, layer);
        // Keeps NewLayerId above the ids of this file.
        if (layer->id > g_highestFileLayerId) g_highestFileLayerId = layer->id;
        bool read = true;
        switch (kind) {
        case 1: read = LoadBackground(room, layer, r); break;
        case 2: read = LoadInstances(reader, room, layer, record); break;
        case 3: read = LoadAssets(reader, room, layer, record); break;
        case 4: read = LoadTilemap(reader, room, layer, record); break;
        // An unknown kind is accepted and leaves a layer without elements.
        default: break;
        }
        if (!read) return false;
    }
    return true;
}

// ---- Room start ----

void Layers_BuildRoomElements(CRoom* room)
{
    if (room == nullptr || !GameData_LayerModel()) return;
    for (CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
        FrameTimer_Reset(&layer->timer);
        CLayerElement* element = layer->elementHead;
        while (element != nullptr) {
            if (!element->built) BuildElement(room, layer, element);
            // Building deletes only an element built before this one.
            element = element->next;
        }
    }
    CInstance* next;
    for (CInstance* instance = room->activeHead; instance != nullptr; instance = next) {
        next = instance->next;
        Layers_AddInstance(room, instance);
    }
    // Inactive instances need a layer as well, and are placed after the active ones.
    for (CInstance* instance = room->inactiveHead; instance != nullptr; instance = next) {
        next = instance->next;
        Layers_AddInstance(room, instance);
    }
    if (LayerScriptInstance == nullptr) LayerScriptInstance = new CInstance(0, 0, 0, -1, false);
}

// One step of layer movement and animation. Scrolling is per call, while image speeds are per
// second and are divided by the layer's measured rate.
void Layers_UpdateScrolling(CRoom* room)
{
    if (room == nullptr || !GameData_LayerModel()) return;
    for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
        // Ticked first, as both the rate and the tilemap frame below are read from this timer.
        FrameTimer_Tick(&layer->timer);
        float fps = (float)FrameTimer_GetFps(&layer->timer);
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        // Without a measured rate the division would fail, so animation waits while scrolling has
        // already been applied.
        if (fps == 0.0f) continue;
        for (CLayerElement* element = layer->elementHead; element; element = element->next) {
            if (element->type == LAYER_ELEMENT_BACKGROUND) {
                CLayerBackground* background = static_cast<CLayerBackgroundElement*>(element)->background;
                // A speed of 15 at 60 frames a second adds 0.25 per call. The index is not wrapped
                // here and goes on growing.
                if (background != nullptr) background->imageIndex += background->imageSpeed / fps;
            } else if (element->type == LAYER_ELEMENT_SPRITE) {
                CLayerSpriteElement* sprite = static_cast<CLayerSpriteElement*>(element);
                sprite->imageIndex += sprite->imageSpeed / fps;
            } else if (element->type == LAYER_ELEMENT_TILEMAP) {
                auto* tilemap = static_cast<CLayerTilemapElement*>(element);
                // Worked out anew from the timer's total, not added to, so a skipped call causes
                // no drift.
                tilemap->frame = Layers_TilemapFrame(layer, tilemap);
            }
        }
    }
}
