// The room record: defaults, the ROOM entry, copying one room into another
// (how a room is entered), stored records and the instance lists.
//
// The file entry is read once into owned copies: the stored instance and tile
// records (instance creation code turned into code-table indices) and the few
// entry words read again later. Nothing of the loaded image is written.
#include "room/Room.h"

#include <cmath>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "data/GameImage.h"
#include "room/Room_Layers.h"
#include "vm/CCode.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Collision.h"
#include "world/Events.h"

// The values follow CRoomBackground's field order: hidden, not foreground, index -1, position 0,0,
// tiled both ways, speeds 0, scales 1, white blend, alpha 1. Clear copies this over all eight
// slots. The ROOM entry carries no scales, so a loaded background keeps the 1.0 given here.
static const CRoomBackground DEFAULT_BACKGROUND = {0, 0, -1, 0, 0, 1, 1, 0, 0, 1.0f, 1.0f, 0xFFFFFF, 1.0f};

// A file float as an integer, truncated; values outside the int range (and
// not-a-number) give 0 rather than an undefined conversion.
static int32_t TruncateToInt(float value)
{
    // Written as a negated range test so that not-a-number, which fails both comparisons, also
    // lands on 0. The bounds are strict, so exactly -2147483648 gives 0 as well; 2.9 passes and
    // becomes 2, -2.9 becomes -2.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return (int32_t)value;
}

static float FileFloat(const uint8_t* p)
{
    uint32_t bits = Form_ReadU32(p);
    float value;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules; a cast would
    // convert the integer's value instead.
    memcpy(&value, &bits, 4);
    return value;
}

// Stored record lists (RoomInstanceList, RoomTileList): a count and an owned
// array of records.
template <typename List>
static void FreeList(List* list)
{
    // A room without stored records holds a null list, so Clear and CreateStoredData may call this
    // unconditionally. The caller must reset its own pointer afterwards.
    if (list == nullptr) return;
    MEMORY_FREE(list->records);
    MEMORY_FREE(list);
}

template <typename List>
static List* CopyList(const List* source)
{
    // For a null or empty source neither field is assigned below, so a valid empty list relies on
    // MEMORY_ALLOC returning zeroed memory.
    auto* list = (List*)MEMORY_ALLOC(sizeof(List));
    if (source != nullptr && source->count > 0) {
        size_t bytes = sizeof(*source->records) * (size_t)source->count;
        list->records = (decltype(list->records))MEMORY_ALLOC(bytes);
        // A bitwise copy is enough because the records hold only numbers. An instance record's
        // code is a code-table index, so the copy refers to the same code as the source.
        memcpy(list->records, source->records, bytes);
        list->count = source->count;
    }
    return list;
}

// A new zeroed record at the end of the list, which is started when missing;
// null when the list cannot grow.
template <typename List>
static auto AppendRecord(List** slot) -> decltype((*slot)->records)
{
    if (*slot == nullptr) *slot = CopyList<List>(nullptr);
    List* list = *slot;
    // On failure the count has not moved, so the list still describes exactly the records it had.
    // Growing may move the array, so a record pointer from an earlier append must not be kept.
    if (!MEMORY_GROW(list->records, (size_t)list->count + 1)) return nullptr;
    auto* record = &list->records[list->count++];
    memset(record, 0, sizeof *record);
    return record;
}

// Builds the owned backgrounds, views and maps, then lets Clear set the defaults, so a new room
// and a cleared one are in the same state.
CRoom::CRoom() : self(this)
{
    for (CRoomBackground*& background : backgrounds) background = new CRoomBackground();
    for (CRoomView*& view : views) {
        view = new CRoomView();
        // Both ids must be -1 before the first Clear: it carries surfaceId over as it finds it,
        // and it destroys any camera whose id is not -1. A zeroed view would name camera 0, which
        // is the default camera's id.
        view->surfaceId = -1;
        view->cameraId = -1;
    }
    // The maps need their slots before Clear runs, since Clear empties them.
    IntMap_Init(&layerMap, INTMAP_ROOM_CAPACITY);
    IntMap_Init(&elementMap, INTMAP_ROOM_CAPACITY);
    Clear();
}

// Clear comes first because it still writes through the backgrounds, views and maps that are freed
// after it. The name is freed here because Clear leaves it alone.
CRoom::~CRoom()
{
    Clear();
    MEMORY_FREE(name);
    for (CRoomBackground* background : backgrounds) delete background;
    for (CRoomView* view : views) delete view;
    IntMap_Free(&layerMap);
    IntMap_Free(&elementMap);
}

// Returns the room to its defaults and releases what it holds, while keeping the background and
// view objects, the map storage, the name, ownsStoredData and the surface ids. It serves the
// constructor, the destructor, LoadFromChunk and Assign, so it must work on a room in any state,
// including one whose load stopped halfway.
void CRoom::Clear()
{
    // The world goes first, taking the bodies of the room's instances.
    if (physicsWorld && InstancePhysics.destroyWorld) InstancePhysics.destroyWorld(physicsWorld);
    physicsWorld = nullptr;
    // The caption, the creation code name and the stored lists are the
    // room's own copies: they go here rather than leak on a reload or copy.
    hasStoredEntry = 0;
    storedEntry = RoomEntry{};
    MEMORY_FREE(caption);
    caption = nullptr;
    FreeList(storedInstances);
    FreeList(storedTiles);
    storedInstances = nullptr;
    storedTiles = nullptr;
    width = 640;
    height = 480;
    speed = 30;
    persistent = 0;
    colour = 0xC0C0C0;
    showColour = 1;
    MEMORY_FREE(creationCodeName);
    creationCodeName = nullptr;
    // Only dropped, not freed: Assign shares this pointer between a template and the rooms made
    // from it.
    creationCode = nullptr;
    physics = 0;
    gravityX = gravityY = 0;
    pixelsToMetres = 0;
    for (CRoomBackground* background : backgrounds) *background = DEFAULT_BACKGROUND;
    for (CRoomView* view : views) {
        // The camera has to go before the view is overwritten below, since that wipes the id
        // needed to destroy it.
        if (GameData_LayerModel() && view->cameraId != -1 && RoomCameraHooks.destroy)
            RoomCameraHooks.destroy(view->cameraId);
        // The surface outlives the reset: its id is saved, the whole view is zeroed, and the id is
        // put back.
        int32_t surfaceId = view->surfaceId;
        *view = CRoomView{};
        view->wview = 640.0f;
        view->hview = 480.0f;
        view->wport = 640;
        view->hport = 480;
        view->hborder = view->vborder = 32;
        view->hspeed = view->vspeed = -1;
        view->object = -1;
        view->surfaceId = surfaceId;
        view->cameraId = -1;
    }
    viewsEnabled = clearViewBackground = clearDisplay = 0;
    // Instances are deleted while the layers still exist, because DeleteInstance takes each one
    // off its layer first. Layers_ClearRoom therefore has to stay below these two calls.
    DeleteActiveInstances();
    DeleteInactiveInstances();
    MEMORY_FREE(newInstanceIds);
    newInstanceIds = nullptr;
    newInstanceCount = 0;
    MEMORY_FREE(tiles);
    tiles = nullptr;
    tileCount = tileCapacity = 0;
    // The cached hit is an index into the tile array just freed, so it must not survive it.
    lastTileHit = -1;
    Layers_ClearRoom(this);
    IntMap_Empty(&layerMap);
    IntMap_Empty(&elementMap);
    lastElement = nullptr;
}

// The ROOM entry.

bool RoomEntry_ReadList(const ChunkReader& reader, uint32_t offset, uint32_t limit, RoomEntryList* list,
                        const char* what)
{
    *list = RoomEntryList{};
    // A zero offset means an absent list, which counts as success with no entries.
    if (offset == 0) return true;
    // The count word is itself checked before it is read, and the offset table after it only once
    // its length is known.
    if (!reader.Record(offset, 4, what)) return false;
    const uint8_t* base = reader.chunk->base;
    uint32_t count = Form_ReadU32(base + offset);
    if (count > limit) return Form_Fail(reader.chunk, "%s holds %u entries; at most %u", what, count, limit);
    // The sizes are computed in 64 bits because the count comes from the file: 0x40000000 entries
    // times 4 would wrap to 0 in 32 bits and pass the check.
    if (!reader.Record((uint64_t)offset + 4, (uint64_t)count * 4, what)) return false;
    // Points into the loaded image and is not owned, so the list is usable only while the image
    // stays loaded.
    list->offsets = base + offset + 4;
    list->count = count;
    return true;
}

// Follows one offset of a list that RoomEntry_ReadList has accepted. The caller must keep i below
// list.count, as the index itself is not checked here.
const uint8_t* RoomEntry_ListRecord(const ChunkReader& reader, const RoomEntryList& list, uint32_t i, uint32_t bytes,
                                    const char* what)
{
    uint32_t offset = Form_ReadU32(list.offsets + 4 * i);
    if (offset == 0) {
        Form_Fail(reader.chunk, "%s %u has no record", what, i);
        return nullptr;
    }
    if (!reader.Record(offset, bytes, what)) return nullptr;
    return reader.chunk->base + offset;
}

// Clears the room, then reads the fixed entry words, the backgrounds, views, instances and tiles,
// and finally the layers. It stops with false at the first damage, leaving what was read so far in
// the room; Clear or the destructor releases it.
bool CRoom::LoadFromChunk(const FormChunk* chunk, uint32_t entry)
{
    ChunkReader reader = {chunk};
    Clear();
    // The first 56 bytes are common to every entry form and hold the flags, which are needed to
    // work out the full size checked next.
    if (!reader.Record(entry, 56, "room entry")) return false;
    const uint8_t* e = chunk->base + entry;
    uint32_t flags = Form_ReadU32(e + 36);
    // The format sits in the upper half of the flags and the switches in the low bits: 0x00020001
    // is format 2 with views enabled.
    int format = (int32_t)flags >> 16;
    bool physicsWords = GameData_BytecodeVersion >= 6;
    // The size covers the last word read for each form: the layer offset at 88 ends at 92, the
    // physics words end at 88, and the oldest form ends at 56.
    uint32_t size = format > 1 ? 92 : physicsWords ? 88 : 56;
    if (!reader.Record(entry, size, "room entry")) return false;

    const char* text;
    if (!reader.Text(Form_ReadU32(e), &text, "room name")) return false;
    // Clear does not release the name, so an earlier one has to be freed before it is replaced.
    MEMORY_FREE(name);
    name = VM_StrDup(text);
    if (!reader.Text(Form_ReadU32(e + 4), &text, "room caption")) return false;
    caption = VM_StrDup(text);
    width = Form_ReadI32(e + 8);
    height = Form_ReadI32(e + 12);
    speed = Form_ReadI32(e + 16);
    persistent = Form_ReadI32(e + 20) != 0;
    colour = Form_ReadU32(e + 24);
    showColour = Form_ReadI32(e + 28) != 0;
    if (GameData_HasCodeChunk) {
        // An empty string rather than null marks that creation code may run; without a code chunk
        // the name stays null from Clear.
        creationCodeName = VM_StrDup("");
        int32_t code = Form_ReadI32(e + 32);
        creationCode = code < 0 ? nullptr : CCode::Construct(code, 0);  // only listed codes are freed
    }
    viewsEnabled = (flags & 1) != 0;
    clearViewBackground = (flags & 2) != 0;
    // This bit is inverted, unlike the two above: a set bit turns display clearing off. Flags of 5
    // give viewsEnabled 1 and clearDisplay 0.
    clearDisplay = (flags & 4) == 0;
    physics = 0;
    if (physicsWords) {
        physics = Form_ReadI32(e + 56) != 0;
        // The file holds gravity as floats but the room keeps integers, so 9.8 becomes 9.
        // pixelsToMetres keeps its fraction.
        gravityX = TruncateToInt(FileFloat(e + 76));
        gravityY = TruncateToInt(FileFloat(e + 80));
        pixelsToMetres = FileFloat(e + 84);
    }
    // The world is made only after gravity and scale are filled in, because the hook is handed
    // this room to read them from.
    if (physics && InstancePhysics.createWorld) physicsWorld = InstancePhysics.createWorld(this);
    hasStoredEntry = 1;
    storedEntry.speed = speed;
    storedEntry.flags = flags;
    // The word at 88 was range-checked only for formats above 1, so it must not be read for the
    // others.
    storedEntry.layers = format > 1 ? Form_ReadU32(e + 88) : 0;

    RoomEntryList list;
    // The limit equals the array size, which is what keeps backgrounds[i] in bounds. Slots past
    // the list's count keep the defaults from Clear.
    if (!RoomEntry_ReadList(reader, Form_ReadU32(e + 40), ROOM_BACKGROUND_COUNT, &list, "room background list")) return false;
    for (uint32_t i = 0; i < list.count; i++) {
        const uint8_t* r = RoomEntry_ListRecord(reader, list, i, 40, "room background");
        if (r == nullptr) return false;
        CRoomBackground* b = backgrounds[i];
        b->visible = Form_ReadI32(r) != 0;
        b->foreground = Form_ReadI32(r + 4) != 0;
        b->index = Form_ReadI32(r + 8);
        b->x = (float)Form_ReadI32(r + 12);
        b->y = (float)Form_ReadI32(r + 16);
        b->htiled = Form_ReadI32(r + 20) != 0;
        b->vtiled = Form_ReadI32(r + 24) != 0;
        b->hspeed = (float)Form_ReadI32(r + 28);
        b->vspeed = (float)Form_ReadI32(r + 32);
        b->blend = 0xFFFFFF;
        b->alpha = 1.0f;
    }
    if (!RoomEntry_ReadList(reader, Form_ReadU32(e + 44), ROOM_VIEW_COUNT, &list, "room view list")) return false;
    for (uint32_t i = 0; i < list.count; i++) {
        const uint8_t* r = RoomEntry_ListRecord(reader, list, i, 56, "room view");
        if (r == nullptr) return false;
        CRoomView* v = views[i];
        v->visible = Form_ReadI32(r) != 0;
        v->xview = (float)Form_ReadI32(r + 4);
        v->yview = (float)Form_ReadI32(r + 8);
        v->wview = (float)Form_ReadI32(r + 12);
        v->hview = (float)Form_ReadI32(r + 16);
        v->xport = Form_ReadI32(r + 20);
        v->yport = Form_ReadI32(r + 24);
        v->wport = Form_ReadI32(r + 28);
        v->hport = Form_ReadI32(r + 32);
        v->angle = 0;
        v->hborder = Form_ReadI32(r + 36);
        v->vborder = Form_ReadI32(r + 40);
        v->hspeed = Form_ReadI32(r + 44);
        v->vspeed = Form_ReadI32(r + 48);
        v->object = Form_ReadI32(r + 52);
        // Done last for each view, since the hook builds the camera from the fields just read.
        if (GameData_LayerModel() && RoomCameraHooks.createFromView) v->cameraId = RoomCameraHooks.createFromView(v);
    }

    // The records' counts are bounded by the image: each takes a 4-byte offset.
    if (!RoomEntry_ReadList(reader, Form_ReadU32(e + 48), UINT32_MAX, &list, "room instance list")) return false;
    // An empty instance list leaves storedInstances null, so its readers must test for null.
    if (list.count > 0) {
        storedInstances = (RoomInstanceList*)MEMORY_ALLOC(sizeof(RoomInstanceList));
        storedInstances->records = (RoomInstanceEntry*)MEMORY_ALLOC(sizeof(RoomInstanceEntry) * list.count);
        for (uint32_t i = 0; i < list.count; i++) {
            const uint8_t* r = RoomEntry_ListRecord(reader, list, i, 36, "room instance");
            if (r == nullptr) return false;
            RoomInstanceEntry* record = &storedInstances->records[i];
            record->x = Form_ReadI32(r);
            record->y = Form_ReadI32(r + 4);
            record->objectIndex = Form_ReadI32(r + 8);
            record->id = Form_ReadI32(r + 12);
            // Turns the file's code reference into a code-table index, which Assign later resolves
            // with Code_Get.
            record->code = Code_Create(Form_ReadI32(r + 16), 0);
            if (record->code < 0) return Form_Fail(reader.chunk, "no memory for the code of room instance %u", i);
            record->xscale = FileFloat(r + 20);
            record->yscale = FileFloat(r + 24);
            record->colour = Form_ReadU32(r + 28);
            record->rotation = FileFloat(r + 32);
            // The count rises with each finished record instead of being set up front, so if a
            // later record is damaged the list covers only records that were filled.
            storedInstances->count = (int32_t)i + 1;
        }
    }
    uint32_t tilesOffset = Form_ReadU32(e + 52);
    if (!RoomEntry_ReadList(reader, tilesOffset, UINT32_MAX, &list, "room tile list")) return false;
    // Tests the offset, not the count: a list that is present but empty still gives a non-null
    // storedTiles, unlike the instances above.
    if (tilesOffset != 0) {
        storedTiles = (RoomTileList*)MEMORY_ALLOC(sizeof(RoomTileList));
        if (list.count > 0) storedTiles->records = (RoomTileEntry*)MEMORY_ALLOC(sizeof(RoomTileEntry) * list.count);
        for (uint32_t i = 0; i < list.count; i++) {
            const uint8_t* r = RoomEntry_ListRecord(reader, list, i, 48, "room tile");
            if (r == nullptr) return false;
            RoomTileEntry* record = &storedTiles->records[i];
            record->x = Form_ReadI32(r);
            record->y = Form_ReadI32(r + 4);
            record->background = Form_ReadI32(r + 8);
            record->left = Form_ReadI32(r + 12);
            record->top = Form_ReadI32(r + 16);
            record->width = Form_ReadI32(r + 20);
            record->height = Form_ReadI32(r + 24);
            record->depth = Form_ReadI32(r + 28);
            record->id = Form_ReadI32(r + 32);
            record->xscale = FileFloat(r + 36);
            record->yscale = FileFloat(r + 40);
            record->colour = Form_ReadU32(r + 44);
            storedTiles->count = (int32_t)i + 1;
        }
    }
    // Formats 0 and 1 have no layers and are complete here; for later ones the result of loading
    // the layers decides.
    return format <= 1 || Layers_LoadRoom(this, chunk, storedEntry.layers);
}

// Copying.

RoomTile RoomTile_FromEntry(const RoomTileEntry& record)
{
    RoomTile tile = {};
    tile.x = (float)record.x;
    tile.y = (float)record.y;
    tile.background = record.background;
    tile.left = record.left;
    tile.top = record.top;
    tile.width = record.width;
    tile.height = record.height;
    tile.depth = (float)record.depth;
    tile.id = record.id;
    tile.xscale = record.xscale;
    tile.yscale = record.yscale;
    // The colour is split into blend and alpha: 0x80FF8040 gives blend 0xFF8040 and alpha 128/255,
    // about 0.5.
    tile.blend = record.colour & 0xFFFFFF;
    tile.alpha = (float)(record.colour >> 24) / 255.0f;
    tile.visible = 1;
    return tile;
}

// Copies settings first, then the physics world, stored data, instances and tiles, and the layers
// last. The source must be a different room, because Clear would wipe it before anything was read.
void CRoom::Assign(const CRoom* source, bool instantiate)
{
    Clear();
    if (source == nullptr) return;
    caption = VM_StrDup(source->caption);
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    colour = source->colour;
    showColour = source->showColour;
    creationCodeName = VM_StrDup(source->creationCodeName);
    // The code object is shared, whereas the caption and creation code name are duplicated because
    // each room frees its own.
    creationCode = source->creationCode;
    physics = source->physics;
    gravityX = source->gravityX;
    gravityY = source->gravityY;
    pixelsToMetres = source->pixelsToMetres;
    for (int i = 0; i < ROOM_BACKGROUND_COUNT; i++) *backgrounds[i] = *source->backgrounds[i];
    viewsEnabled = source->viewsEnabled;
    clearViewBackground = source->clearViewBackground;
    clearDisplay = source->clearDisplay;
    for (int i = 0; i < ROOM_VIEW_COUNT; i++) {
        // Copying the whole view brings in the source's surface and camera ids. This room's own
        // surface id is put back, and the camera is cloned or set to -1; with a shared id,
        // clearing either room would destroy the other's camera.
        int32_t surfaceId = views[i]->surfaceId;
        *views[i] = *source->views[i];
        views[i]->surfaceId = surfaceId;
        int32_t sourceCamera = source->views[i]->cameraId;
        bool clone = GameData_LayerModel() && sourceCamera != -1 && RoomCameraHooks.clone;
        views[i]->cameraId = clone ? RoomCameraHooks.clone(sourceCamera) : -1;
    }

    // The world must exist before the instances below create their bodies in this room.
    if (source->physicsWorld && InstancePhysics.copyWorld) physicsWorld = InstancePhysics.copyWorld(source->physicsWorld);
    if (ownsStoredData) {
        hasStoredEntry = 1;
        // A room that owns its records keeps only the speed of the entry. Flags and layer offset
        // become 0, so it no longer refers to a layer list in the image.
        storedEntry = RoomEntry{source->storedEntry.speed, 0, 0};
        storedInstances = CopyList(source->storedInstances);
        storedTiles = CopyList(source->storedTiles);
    } else {
        // Without ownership only the entry words are taken; the record lists stay null here and
        // remain with the source.
        hasStoredEntry = source->hasStoredEntry;
        storedEntry = source->storedEntry;
    }

    if (instantiate && source->hasStoredEntry) {
        const RoomInstanceList* records = source->storedInstances;
        if (records != nullptr) {
            // The extra element keeps the allocation from being zero bytes when the list is empty.
            newInstanceIds = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)(records->count + 1));
            for (int i = 0; i < records->count; i++) {
                const RoomInstanceEntry& record = records->records[i];
                // Skipped records get no id in newInstanceIds, so newInstanceCount can be lower
                // than the number of records.
                if (record.objectIndex < 0) continue;
                auto* instance = new CInstance((float)record.x, (float)record.y, record.id, record.objectIndex, true);
                instance->creationCode = Code_Get(record.code);
                instance->imageXscale = record.xscale;
                instance->imageYscale = record.yscale;
                instance->imageAngle = record.rotation;
                // Scale and angle were written directly after construction, so the bounding box
                // has to be marked for recalculation.
                instance->boxDirty = 1;
                instance->imageBlend = record.colour & 0xFFFFFF;
                instance->imageAlpha = (float)(record.colour >> 24) / 255.0f;
                // Set before the body is made, and not restored afterwards: it is left at the
                // object of the last instance created.
                Current_Event_Object = instance->objectIndex;
                instance->CreatePhysicsBody(this);
                // Looked up in the source because this room has no layers until Layers_CopyRoom
                // runs at the end.
                instance->layerId = Layers_FindInstanceLayerId(source, instance->id);
                InsertActive(instance);
                InstanceIdMap_Add(instance);
                newInstanceIds[newInstanceCount++] = instance->id;
            }
        }
        const RoomTileList* stored = source->storedTiles;
        if (stored != nullptr && stored->count > 0) {
            tiles = (RoomTile*)MEMORY_ALLOC(sizeof(RoomTile) * (size_t)stored->count);
            for (int i = 0; i < stored->count; i++) tiles[i] = RoomTile_FromEntry(stored->records[i]);
            // The array was allocated to the exact size, so capacity equals count and the next
            // added tile has to grow it.
            tileCount = tileCapacity = stored->count;
        }
    } else if (!instantiate && !ownsStoredData && source->tileCount > 0) {
        // Reached for a plain copy without instantiation: the source's running tiles are taken as
        // they are, rather than rebuilt from stored records.
        tiles = (RoomTile*)MEMORY_ALLOC(sizeof(RoomTile) * (size_t)source->tileCount);
        memcpy(tiles, source->tiles, sizeof(RoomTile) * (size_t)source->tileCount);
        tileCount = tileCapacity = source->tileCount;
    }
    Layers_CopyRoom(this, source);
}

// Stored records.

void CRoom::CreateStoredData()
{
    FreeList(storedInstances);
    FreeList(storedTiles);
    hasStoredEntry = 1;
    storedEntry = RoomEntry{30, 0, 0};
    storedInstances = CopyList<RoomInstanceList>(nullptr);
    storedTiles = CopyList<RoomTileList>(nullptr);
}

// Appends a record that a later instantiating Assign turns into an instance. Coordinates are
// truncated, so x 12.7 is stored as 12.
int CRoom::AddInstanceEntry(int objectIndex, float x, float y)
{
    RoomInstanceEntry* record = AppendRecord(&storedInstances);
    if (record == nullptr) return -1;
    record->x = TruncateToInt(x);
    record->y = TruncateToInt(y);
    record->objectIndex = objectIndex;
    // The counter moves only once the record exists, so a failed append uses up no id.
    record->id = (int32_t)++Room_LastInstanceId;
    record->code = -1;
    record->xscale = record->yscale = 1.0f;
    record->colour = 0xFFFFFFFF;
    record->rotation = 0;
    return record->id;
}

// The tile counterpart of AddInstanceEntry, with its own id counter. The colour carries alpha in
// its top byte, which RoomTile_FromEntry splits off.
int CRoom::AddTileEntry(int background, int left, int top, int width, int height, float x, float y, int depth,
                        float xscale, float yscale, uint32_t colour)
{
    RoomTileEntry* record = AppendRecord(&storedTiles);
    if (record == nullptr) return -1;
    record->x = TruncateToInt(x);
    record->y = TruncateToInt(y);
    record->background = background;
    record->left = left;
    record->top = top;
    record->width = width;
    record->height = height;
    record->depth = depth;
    record->id = (int32_t)++Room_LastTileId;
    record->xscale = xscale;
    record->yscale = yscale;
    record->colour = colour;
    return record->id;
}

// Replaces the list with an empty one instead of leaving null.
void CRoom::ClearTileEntries()
{
    FreeList(storedTiles);
    storedTiles = CopyList<RoomTileList>(nullptr);
}

void CRoom::ClearInstanceEntries() {}

// Instance lists.

// A new instance at a depth (null: the object's) in the active list and the
// id map, on the given layer or else on the layer its depth chooses.
static CInstance* NewInstance(CRoom* room, const float* depth, CLayer* layer, int objectIndex, float x, float y)
{
    // The counter is raised before use, so it holds the last id given out: at 100000 the new
    // instance gets 100001.
    auto* instance = new CInstance(x, y, (int)++Room_LastInstanceId, objectIndex, true);
    // The depth must be settled before InsertActive sorts by it and Layers_AddInstance picks a
    // layer from it.
    if (depth != nullptr) instance->depth = *depth;
    instance->CreatePhysicsBody(room);
    room->InsertActive(instance);
    InstanceIdMap_Add(instance);
    if (layer != nullptr) Layers_PutInstanceOnLayer(room, layer, instance);
    else Layers_AddInstance(room, instance);
    Collision_AddInstance(instance);
    return instance;
}

CInstance* CRoom::AddInstance(int objectIndex, float x, float y)
{
    return NewInstance(this, nullptr, nullptr, objectIndex, x, y);
}

CInstance* CRoom::AddInstanceAtDepth(int depth, int objectIndex, float x, float y)
{
    float value = (float)depth;
    return NewInstance(this, &value, nullptr, objectIndex, x, y);
}

CInstance* CRoom::AddInstanceOnLayer(CLayer* layer, int objectIndex, float x, float y)
{
    // Checked before the layer's depth is read, and before any instance is made or id used.
    if (layer == nullptr) return nullptr;
    float value = (float)layer->depth;
    return NewInstance(this, &value, layer, objectIndex, x, y);
}

// Walks back from the tail to the last entry whose list depth is not greater, and links in after
// it. With depths 0, 10, 10, 20 a new 10 goes behind the second 10. The instance must not be in a
// list already, since its links are overwritten.
void CRoom::InsertActive(CInstance* instance)
{
    activeCount++;
    CInstance* after = activeTail;
    // Not-a-number compares false and walks on to the head.
    while (after != nullptr && !(after->listDepth <= instance->depth)) after = after->previous;
    instance->previous = after;
    if (after != nullptr) {
        instance->next = after->next;
        after->next = instance;
    } else {
        instance->next = activeHead;
        activeHead = instance;
    }
    if (instance->next != nullptr) instance->next->previous = instance;
    else activeTail = instance;
    // The sort key is kept apart from the live depth, so changing an instance's depth does not
    // break the list's order; the new depth counts at the next insertion.
    instance->listDepth = instance->depth;
}

// Takes an instance out of whichever list the pointers describe, without checking membership. A
// null neighbour means the instance is at that end, so the head or tail moves instead. Clearing
// both links is what lets UnlinkActive recognise an unlinked instance.
static void Unlink(CInstance** head, CInstance** tail, int32_t* count, CInstance* instance)
{
    if (instance->previous != nullptr) instance->previous->next = instance->next;
    else *head = instance->next;
    if (instance->next != nullptr) instance->next->previous = instance->previous;
    else *tail = instance->previous;
    instance->next = instance->previous = nullptr;
    (*count)--;
}

void CRoom::UnlinkActive(CInstance* instance)
{
    // A non-null previous is taken as proof of being in the active list, so an instance in the
    // inactive list must not be passed here.
    if (instance->previous == nullptr && activeHead != instance) return;  // not in the list
    Unlink(&activeHead, &activeTail, &activeCount, instance);
}

// Beyond this many removals at once the spatial index is rebuilt rather than
// emptied entry by entry.
const int ROOM_REBUILD_INDEX_REMOVALS = 250;

// Off its layer, then deleted (which takes it out of the id map, the change
// lists and the index).
static void DeleteInstance(CRoom* room, CInstance* instance)
{
    Layers_RemoveInstance(room, instance);
    delete instance;
}

// Counts the marked instances first, to choose how the spatial index is kept up, then deletes them
// in a second walk. Only the active list is swept.
void CRoom::RemoveDeletedInstances()
{
    int removals = 0;
    for (CInstance* instance = activeHead; instance != nullptr; instance = instance->next) removals += instance->marked;
    if (removals == 0) return;
    // The limit is exclusive: 250 removals still go entry by entry, 251 rebuild, provided the
    // index option is on.
    bool rebuild = removals > ROOM_REBUILD_INDEX_REMOVALS && Object_SpatialIndexOption;
    if (rebuild) Collision_DeleteTree();
    CInstance* next;
    for (CInstance* instance = activeHead; instance != nullptr; instance = next) {
        // Read ahead because the instance may be unlinked and deleted before the loop advances.
        next = instance->next;
        if (!instance->marked) continue;
        UnlinkActive(instance);
        DeleteInstance(this, instance);
    }
    // Runs after the deletions so that the new index is built without the removed instances.
    if (rebuild) Collision_RebuildTree();
}

void CRoom::DeleteActiveInstances()
{
    // Starts again from the head each time instead of saving a next pointer, so no link of a
    // deleted instance is followed.
    while (activeHead != nullptr) {
        CInstance* instance = activeHead;
        UnlinkActive(instance);
        DeleteInstance(this, instance);
    }
}

void CRoom::DeleteInactiveInstances()
{
    while (inactiveHead != nullptr) {
        CInstance* instance = inactiveHead;
        Unlink(&inactiveHead, &inactiveTail, &inactiveCount, instance);
        DeleteInstance(this, instance);
    }
}

// Adds at the tail without looking at depth. The instance must already be out of the active list,
// as both links are overwritten.
void CRoom::AppendInactive(CInstance* instance)
{
    instance->next = nullptr;
    instance->previous = inactiveTail;
    if (inactiveTail != nullptr) inactiveTail->next = instance;
    else inactiveHead = instance;
    inactiveTail = instance;
    inactiveCount++;
}

// Reactivates first, then deactivates. An instance moved by the first loop has its flag clear, so
// the second passes over it, and no instance moves twice. The id map is not touched here, in
// either direction.
void CRoom::UpdateActivation()
{
    CInstance* next;
    for (CInstance* instance = inactiveHead; instance != nullptr; instance = next) {
        next = instance->next;
        if (instance->deactivated) continue;
        Unlink(&inactiveHead, &inactiveTail, &inactiveCount, instance);
        // Sorted in by its present depth, so a depth changed while inactive takes effect now.
        InsertActive(instance);
        if (instance->object != nullptr) SLinkedList_Add(instance->object, instance);
    }
    for (CInstance* instance = activeHead; instance != nullptr; instance = next) {
        // Saved before the move, because AppendInactive rewrites the link and the walk would
        // otherwise end early.
        next = instance->next;
        if (!instance->deactivated) continue;
        UnlinkActive(instance);
        AppendInactive(instance);
        if (instance->object != nullptr) SLinkedList_Remove(instance->object, instance);
    }
}

// Moves all eight backgrounds, visible or not, with no wrapping of the position. Positions are
// floats, so fractions add up: a speed of 0.5 shifts x by 2 after four calls.
void Room_ScrollBackgrounds(CRoom* room)
{
    if (room == nullptr) return;
    for (CRoomBackground* background : room->backgrounds) {
        background->x += background->hspeed;
        background->y += background->vspeed;
    }
}
