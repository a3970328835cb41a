// Script object core: records, the record pool, the script-object table, the
// id-keyed property map (Robin Hood hashing) and the shared value-cell pool.
#include "vm/TNObjectBase.h"

#include <cstdlib>
#include <cstring>

#include "core/MemoryManager.h"
#include "data/GameImage.h"
#include "vm/CVariableList.h"
#include "vm/Code_Variable.h"
#include "vm/JS_StandardObjects.h"

// Creates and recycles script object records, registers them in a table and gives access to their
// values by id and by name. TNObjectBase_Alloc reuses a pooled record or makes a new one and then
// registers it; TNObjectBase_Free unregisters it, releases its values and pools it if it is plain.
// Values with an id live in a slot array or, without one, in a property map whose cells come from
// a shared pool; other named values live in namedList. The pools and the table are shared without
// locking, so calls must not overlap.
bool ScriptObjectModeFlag;
TNObjectBase* GlobalObject;
TNObjectBase* GlobalScopeObject;
ScriptObjectTableState ScriptObjectTable;

// Linked through nextFree. Pooled records keep their slot array and their emptied named list for
// the next use.
static TNObjectBase* g_recordPool;

// ---- value-cell pool: 1 MB blocks of 65,535 cells, never returned ----

static const size_t CELL_BLOCK_BYTES = 1048600;
// With 16-byte cells these take 1,048,560 bytes, which leaves 40 bytes of the block for the link
// and the alignment gap.
static const int CELLS_PER_BLOCK = 0xFFFF;
// Bounds of the offsets where a cell can lie. Rounding puts the first cell 8 to 23 bytes into the
// block, so with 16-byte cells the last one ends at 1,048,583 at the latest, just inside
// CELL_BLOCK_END.
static const size_t CELL_BLOCK_FIRST = 8;
static const size_t CELL_BLOCK_END = 1048584;

struct CellBlock {
    CellBlock* previous;
};

// The link lies over the cell's own bytes, so a free cell must not be read as a value.
struct FreeCell {
    FreeCell* next;
};

static CellBlock* g_cellBlocks;
static FreeCell* g_freeCells;
static int g_cellsUsed;
static int g_cellsFree;

int ValueCellPool_UsedCount() { return g_cellsUsed; }
int ValueCellPool_FreeCount() { return g_cellsFree; }

static void CellPool_AddBlock()
{
    auto* block = (CellBlock*)MemoryManager_Alloc(CELL_BLOCK_BYTES, __FILE__, __LINE__, false);
    block->previous = g_cellBlocks;
    g_cellBlocks = block;
    memset((char*)block + 8, 0x78, CELL_BLOCK_BYTES - 8);
    // Skips the link and rounds up to a multiple of 16: a block at an address ending in hex 0 has
    // its first cell at offset 16, one ending in 8 at offset 8.
    uintptr_t first = ((uintptr_t)block + 8 + 15) & ~(uintptr_t)15;
    auto* cells = (RValue*)first;
    // The last cell ends up as the head of the free list.
    for (int i = 0; i < CELLS_PER_BLOCK; i++) {
        auto* cell = (FreeCell*)&cells[i];
        cell->next = g_freeCells;
        g_freeCells = cell;
    }
    g_cellsFree += CELLS_PER_BLOCK;
}

// The cell still holds its old link, so the caller must set every field before anyone reads it.
static RValue* CellPool_Take()
{
    if (g_freeCells == nullptr) CellPool_AddBlock();
    FreeCell* cell = g_freeCells;
    g_freeCells = cell->next;
    g_cellsUsed++;
    g_cellsFree--;
    return (RValue*)cell;
}

// Looks for the block that contains the address and ignores a pointer that lies in none. The value
// must have been released already, since its bytes become the link.
static void CellPool_Return(RValue* value)
{
    for (CellBlock* block = g_cellBlocks; block; block = block->previous) {
        uintptr_t offset = (uintptr_t)value - (uintptr_t)block;
        if ((uintptr_t)value >= (uintptr_t)block && offset >= CELL_BLOCK_FIRST && offset < CELL_BLOCK_END) {
            auto* cell = (FreeCell*)value;
            cell->next = g_freeCells;
            g_freeCells = cell;
            g_cellsUsed--;
            g_cellsFree++;
            return;
        }
    }
}

// ---- property map ----

static PropertyMap* PropertyMap_Create()
{
    auto* map = new PropertyMap();
    map->capacity = 8;
    map->count = 0;
    map->mask = 7;
    // The same as Grow's formula gives: 8 x 0.8 = 6.4, cut to 6.
    map->growLimit = 6;
    // Zeroed memory matters here, because a hash of 0 marks an empty entry.
    map->entries = (PropertyMapEntry*)calloc(8, sizeof(PropertyMapEntry));
    return map;
}

// Entries must be inserted afresh because their home index depends on the mask. Only the cell
// pointers move, so an RValue pointer obtained earlier stays valid. Going from 8 to 16 entries
// raises the limit from 6 to 12.
void PropertyMap_Grow(PropertyMap* map)
{
    PropertyMapEntry* old = map->entries;
    int oldCapacity = map->capacity;
    map->capacity = oldCapacity * 2;
    map->mask = map->capacity - 1;
    map->entries = (PropertyMapEntry*)calloc((size_t)map->capacity, sizeof(PropertyMapEntry));
    // Insert counts each entry again.
    map->count = 0;
    map->growLimit = (int)((float)map->capacity * 0.8f);
    for (int i = 0; i < oldCapacity; i++) {
        if (old[i].hash != 0) PropertyMap_Insert(map, old[i].id, old[i].cell);
    }
    free(old);
}

void PropertyMap_Insert(PropertyMap* map, int id, RValue* cell)
{
    // Checked before adding, so a map of 8 holds at most 7 entries: the eighth insertion finds
    // count 7 above the limit 6 and doubles it first. The entry left empty is what ends the search
    // loops.
    if (map->count > map->growLimit) PropertyMap_Grow(map);
    PropertyMapEntry carried = {id, cell, PropertyMap_Hash(id)};
    int index = carried.hash & map->mask;
    int distance = 0;
    for (;;) {
        PropertyMapEntry& entry = map->entries[index];
        if (entry.hash == 0) {
            entry = carried;
            map->count++;
            return;
        }
        int own = PropertyMap_Distance(map, index);
        // For an id already present only the cell pointer changes and the count stays. The earlier
        // cell is not released here; GetVarRef looks the id up first and so does not come this way
        // for a known id.
        if (entry.hash == carried.hash && own == distance && entry.id == carried.id) {
            entry.cell = carried.cell;
            return;
        }
        // The entry farther from its home index takes the place. A carried entry at distance 2
        // that meets one at distance 1 is stored there, and the search goes on with the displaced
        // one, at distance 2 on the next index.
        if (own < distance) {
            PropertyMapEntry displaced = entry;
            entry = carried;
            carried = displaced;
            distance = own;
        }
        index = (index + 1) & map->mask;
        distance++;
    }
}

// Releases every cell and returns it to the pool, then frees the map.
static void PropertyMap_Destroy(PropertyMap* map)
{
    for (int i = 0; i < map->capacity; i++) {
        if (map->entries[i].hash == 0) continue;
        // Release comes first, because returning the cell overwrites its bytes with the free-list
        // link.
        RValue_Release(map->entries[i].cell);
        CellPool_Return(map->entries[i].cell);
    }
    free(map->entries);
    delete map;
}

// ---- records ----

TNObjectBase::TNObjectBase()
    : slots(nullptr), nextFree(nullptr), scopeParent(nullptr), slotCount(0), slotCapacity(0),
      namedList(nullptr), markEpoch(0), tableIndex(-1), objectKind(OBJKIND_PLAIN),
      defaultKind((int32_t)KIND_UNSET), propertyMap(nullptr), textVisitMark(0)
{
}

// Does not touch the object table, so a registered record must be unregistered before it is
// deleted, as TNObjectBase_Free does.
TNObjectBase::~TNObjectBase()
{
    if (propertyMap) {
        PropertyMap_Destroy(propertyMap);
        propertyMap = nullptr;
    }
    if (slots) {
        for (uint32_t i = 0; i < slotCount; i++) RValue_Release(&slots[i]);
        MemoryManager_Free(slots);
        slots = nullptr;
    }
    delete namedList;
    namedList = nullptr;
    slotCount = 0;
}

// A slot array takes precedence and is not range-checked: the caller keeps id below slotCount.
// Without one, asking for an unknown id creates its cell with the default kind, so even a read can
// add an entry.
RValue* TNObjectBase::GetVarRef(int id)
{
    if (slots) return &slots[id];
    if (propertyMap == nullptr) propertyMap = PropertyMap_Create();
    RValue* cell = PropertyMap_Find(propertyMap, id);
    if (cell) return cell;
    cell = CellPool_Take();
    // A pooled cell holds leftover bytes, so all three fields are set before it becomes visible in
    // the map.
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = (uint32_t)defaultKind;
    PropertyMap_Insert(propertyMap, id, cell);
    return cell;
}

RValue* GetVarRef(TNObjectBase* object, int id) { return object->GetVarRef(id); }

// Undefined is written too: a fresh zeroed slot would otherwise read as real 0.
static void Slots_SetKind(TNObjectBase* object, uint32_t count)
{
    if (object->slots == nullptr) return;
    for (uint32_t i = 0; i < count; i++) object->slots[i].kind = (uint32_t)object->defaultKind;
}

static void Table_Register(TNObjectBase* object)
{
    ScriptObjectTableState& table = ScriptObjectTable;
    if (table.entries == nullptr) {
        table.capacity = 128;
        table.entries = (TNObjectBase**)MemoryManager_Alloc(sizeof(TNObjectBase*) * 128, __FILE__, __LINE__, true);
    }
    // Growing when full guarantees the search below a free entry. The capacity rises by half, from
    // 128 to 192 and then to 288.
    if (table.count >= table.capacity) {
        int capacity = table.capacity * 3 / 2;
        // A pointer for each live object: no game makes this fail before its objects do.
        MEMORY_GROW_OR_EXIT(table.entries, (size_t)capacity);
        // The added part is cleared by hand, since the search takes a null entry for a free one.
        for (int i = table.capacity; i < capacity; i++) table.entries[i] = nullptr;
        table.capacity = capacity;
    }
    int index = table.hint >= 0 && table.hint < table.capacity ? table.hint : 0;
    object->tableIndex = -1;
    for (int tried = 0; tried < table.capacity; tried++) {
        if (table.entries[index] == nullptr) {
            table.entries[index] = object;
            // The next search starts past the entry just taken.
            table.hint = index + 1 < table.capacity ? index + 1 : 0;
            object->tableIndex = index;
            break;
        }
        if (++index == table.capacity) index = 0;
    }
    table.count++;
}

// A pooled record is fitted to the request: its slot array is dropped, kept or grown, and the
// kinds are set anew. A new record starts empty and gets its array further down. slotCount is
// stored even when no array is made, because FindOrAddProperty compares slot numbers with it.
TNObjectBase* TNObjectBase_Alloc(uint32_t slotCount, int32_t defaultKind, bool makeSlots)
{
    TNObjectBase* object = g_recordPool;
    // Slot arrays hold at least one value so that "has slots" never means an
    // empty array.
    uint32_t allocated = slotCount ? slotCount : 1;
    if (object) {
        g_recordPool = object->nextFree;
        object->nextFree = nullptr;
        // A kept slot array would make an object asked for without slots
        // read every id from it.
        if (!makeSlots && object->slots) {
            MemoryManager_Free(object->slots);
            object->slots = nullptr;
            object->slotCapacity = 0;
        }
        // A pooled record with 4 slots asked for 10 grows to 10, has items 4 to 9 zeroed here and
        // the kinds of all 10 set below. Without an array and with none wanted, only the capacity
        // number changes.
        if (object->slotCapacity < slotCount) {
            uint32_t old = object->slots ? object->slotCapacity : 0;
            object->slotCapacity = slotCount;
            if (object->slots || makeSlots) {
                MemoryManager_GrowItemsOrExit(&object->slots, allocated, "Platform/MemoryManager", 74);
                memset(object->slots + old, 0, sizeof(RValue) * (allocated - old));
            }
        }
        object->slotCount = slotCount;
        object->defaultKind = defaultKind;
        Slots_SetKind(object, slotCount);
        // The record may come from a time when the mode was off and so have no list yet.
        if (ScriptObjectModeFlag && object->namedList == nullptr) object->namedList = new CVariableList();
    } else {
        object = new TNObjectBase();
        if (ScriptObjectModeFlag) object->namedList = new CVariableList();
        object->slotCount = slotCount;
        object->slotCapacity = slotCount;
        object->defaultKind = defaultKind;
    }
    if (makeSlots && object->slots == nullptr) {
        // A reused record may remember a larger capacity from a life without
        // slots: the array is made that long, so the capacity stays true.
        if (object->slotCapacity < allocated) object->slotCapacity = allocated;
        object->slots = (RValue*)MemoryManager_Alloc(sizeof(RValue) * object->slotCapacity, "Platform/MemoryManager",
                                                     74, true);
        Slots_SetKind(object, slotCount);
    }
    Table_Register(object);
    return object;
}

void TNObjectBase_Register(TNObjectBase* object) { Table_Register(object); }

void TNObjectBase_Unregister(TNObjectBase* object)
{
    // The entry must still point back to this object, so a stale index cannot clear another's
    // place. A second call finds -1 and leaves the count alone.
    if (object->tableIndex >= 0 && object->tableIndex < ScriptObjectTable.capacity &&
        ScriptObjectTable.entries[object->tableIndex] == object) {
        ScriptObjectTable.entries[object->tableIndex] = nullptr;
        ScriptObjectTable.count--;
        // The freed index is where the next registration looks first.
        ScriptObjectTable.hint = object->tableIndex;
    }
    object->tableIndex = -1;
}

// Replaces the id-keyed properties only; slots and named values stay as they are. The destination
// loses its old map even when the source has none.
void TNObjectBase_CopyProperties(TNObjectBase* destination, const TNObjectBase* source)
{
    // Copying onto itself would destroy the map before it is read.
    if (destination == source) return;
    if (destination->propertyMap) {
        PropertyMap_Destroy(destination->propertyMap);
        destination->propertyMap = nullptr;
    }
    const PropertyMap* from = source->propertyMap;
    if (from == nullptr) return;
    destination->propertyMap = PropertyMap_Create();
    for (int i = 0; i < from->capacity; i++) {
        if (from->entries[i].hash == 0) continue;
        // Each copy gets its own cell, so storing into one object's property does not change the
        // other's.
        RValue* cell = CellPool_Take();
        *cell = RValue_TakeReference(from->entries[i].cell);
        PropertyMap_Insert(destination->propertyMap, from->entries[i].id, cell);
    }
}

// Accepts null. The record leaves the table before its values go, and the caller must not use the
// pointer afterwards, as the next allocation may hand out the same record.
void TNObjectBase_Free(TNObjectBase* object)
{
    if (object == nullptr) return;
    TNObjectBase_Unregister(object);
    // Only plain records are pooled: TNObjectBase_Alloc does not reset objectKind when it reuses
    // one.
    if (object->objectKind != OBJKIND_PLAIN) {
        delete object;
        return;
    }
    // The values are released but the array stays, with its capacity, for the next use.
    if (object->slots) {
        for (uint32_t i = 0; i < object->slotCount; i++) RValue_Release(&object->slots[i]);
    }
    if (object->propertyMap) {
        PropertyMap_Destroy(object->propertyMap);
        object->propertyMap = nullptr;
    }
    if (object->namedList && object->namedList->count > 0) object->namedList->Clear();
    object->nextFree = g_recordPool;
    g_recordPool = object;
    object->scopeParent = nullptr;
}

// ---- named properties ----

static const int PROTOTYPE_CHAIN_LIMIT = 10000;

RValue* FindOrAddProperty(TNObjectBase* object, const char* name)
{
    // The global object has its own numbering of names, so the slot must come from the matching
    // look-up.
    int slot = object == GlobalObject ? Code_Variable_FindGlobalSlot(name) : Code_Variable_FindInstanceSlot(name);
    // A slot number below slotCount goes through GetVarRef, which serves it from the array or the
    // map; names without such a slot fall through to the named list.
    if (slot >= 0 && (uint32_t)slot < object->slotCount) return GetVarRef(object, slot);
    // Outside script-object mode objects have no named list until one is
    // needed here.
    if (object->namedList == nullptr) object->namedList = new CVariableList();
    CVariableListNode* node = object->namedList->FindByName(name);
    if (node == nullptr) {
        node = CVariableList::NewNodeByName(name);
        object->namedList->Insert(node);
    }
    return &node->value;
}

// "[[Extensible]]" of the object or the nearest prototype that has one.
bool JS_IsExtensible(TNObjectBase* object)
{
    // The depth limit ends the walk on a prototype chain that loops back on itself, and the answer
    // is then true.
    for (int depth = 0; object && depth < PROTOTYPE_CHAIN_LIMIT; depth++) {
        if (object->namedList == nullptr) return true;
        CVariableListNode* node = object->namedList->FindByName("[[Extensible]]");
        // Read as a real, the form in which JS_SetupPlainObject stores it.
        if (node) return node->value.val != 0.0;
        CVariableListNode* prototype = object->namedList->FindByName("[[Prototype]]");
        // A missing prototype or one that is not an object ends the chain, and nothing has
        // forbidden new properties.
        if (prototype == nullptr || RValue_Kind(&prototype->value) != KIND_OBJECT) return true;
        object = prototype->value.pObj;
    }
    return true;
}

// The slot an adder stores into, its old value released (strings, arrays,
// pointers and vec3 values), or null when the object takes no new property.
static RValue* Adder_Slot(TNObjectBase* object, const char* name)
{
    // Asked before the look-up, so a non-extensible object refuses changes to existing properties
    // through the adders too.
    if (!JS_IsExtensible(object)) return nullptr;
    RValue* slot = FindOrAddProperty(object, name);
    RValue_Release(slot);
    return slot;
}

// Stores a value that holds no reference.
static void Adder_Put(TNObjectBase* object, const char* name, RValue stored)
{
    RValue* slot = Adder_Slot(object, name);
    if (slot) *slot = stored;
}

static RValue Plain(uint32_t kind, uint32_t flags)
{
    RValue value = {};
    value.kind = kind;
    value.flags = flags;
    return value;
}

void TNObjectBase_AddObject(TNObjectBase* object, const char* name, TNObjectBase* value, uint32_t flags)
{
    RValue stored = Plain(KIND_OBJECT, flags);
    stored.pObj = value;
    Adder_Put(object, name, stored);
}

// Stored as a real, so true reads back as 1.0 and not as a kind of its own.
void TNObjectBase_AddBool(TNObjectBase* object, const char* name, uint32_t value, uint32_t flags)
{
    TNObjectBase_AddReal(object, name, (double)value, flags);
}

// A double holds every 32-bit integer exactly, so nothing is lost.
void TNObjectBase_AddInt(TNObjectBase* object, const char* name, int32_t value, uint32_t flags)
{
    TNObjectBase_AddReal(object, name, (double)value, flags);
}

void TNObjectBase_AddReal(TNObjectBase* object, const char* name, double value, uint32_t flags)
{
    RValue stored = Plain(KIND_REAL, flags);
    stored.val = value;
    Adder_Put(object, name, stored);
}

void TNObjectBase_AddPointer(TNObjectBase* object, const char* name, void* value, uint32_t flags)
{
    RValue stored = Plain(KIND_PTR, flags);
    stored.ptr = value;
    Adder_Put(object, name, stored);
}

void TNObjectBase_AddNull(TNObjectBase* object, const char* name, uint32_t flags)
{
    Adder_Put(object, name, Plain(KIND_NULL, flags));
}

void TNObjectBase_AddString(TNObjectBase* object, const char* name, const char* value, uint32_t flags)
{
    RValue* slot = Adder_Slot(object, name);
    if (slot == nullptr) return;
    RValue_InitString(slot, value);
    // Set after the string is stored, so the caller's flags are the ones that stand.
    slot->flags = flags;
}

// value must not point at the property being replaced, because that slot is released before the
// copy.
void TNObjectBase_AddValue(TNObjectBase* object, const char* name, const RValue* value, uint32_t flags)
{
    RValue* slot = Adder_Slot(object, name);
    if (slot == nullptr) return;
    RValue_Copy(slot, value);
    slot->flags = flags;
}

// Overwrites value without releasing it, so the caller releases an old value first, as
// JS_NewPlainObject does. The object gets no slot array, and its values by id go to the property
// map.
void RValue_NewObject(RValue* value)
{
    value->pObj = TNObjectBase_Alloc((uint32_t)VARI_InstanceCount, (int32_t)KIND_UNSET, false);
    value->kind = KIND_OBJECT;
}

// Looks in the named list only: it creates nothing, does not follow the prototype and does not see
// values kept by id.
RValue* TNObjectBase_FindOwnValue(TNObjectBase* object, const char* name)
{
    if (object == nullptr || object->namedList == nullptr) return nullptr;
    CVariableListNode* node = object->namedList->FindByName(name);
    return node ? &node->value : nullptr;
}

// The upper bound applies only to a slot array. In a property map an id not yet used gets a new
// cell, so the result is then a value of the default kind, not null.
RValue* TNObjectBase_FindHeldValueAt(TNObjectBase* object, int id)
{
    if (object == nullptr || id < 0 || (object->slots && (uint32_t)id >= object->slotCount)) return nullptr;
    return GetVarRef(object, id);
}

RValue* TNObjectBase_FindHeldValue(TNObjectBase* object, const char* name)
{
    if (object == nullptr) return nullptr;
    // A negative slot number for the name is turned into null by the range check there.
    return TNObjectBase_FindHeldValueAt(object, Code_Variable_FindInstanceSlot(name));
}

// Bypasses the extensible check that the named adders make. When the owner has a slot array, id
// must be below its slotCount.
void TNObjectBase_SetIdObject(TNObjectBase* owner, int id, TNObjectBase* value, uint32_t flags)
{
    RValue* slot = GetVarRef(owner, id);
    RValue_Release(slot);
    slot->kind = KIND_OBJECT;
    slot->flags = flags;
    slot->pObj = value;
}

TNObjectBase* JS_AllocObject()
{
    return TNObjectBase_Alloc((uint32_t)VARI_InstanceCount, (int32_t)KIND_UNSET, false);
}

void JS_SetupPlainObject(TNObjectBase* object)
{
    // On a fresh object this first add passes because neither internal property exists yet. Until
    // [[Extensible]] is stored, the next add takes its answer from ObjectPrototype.
    TNObjectBase_AddObject(object, "[[Prototype]]", ObjectPrototype, 0);
    TNObjectBase_AddString(object, "[[Class]]", "Object", 0);
    TNObjectBase_AddReal(object, "[[Extensible]]", 1.0, 0);
    TNObjectBase_AddPointer(object, "[[GetOwnProperty]]", (void*)&JS_DefaultGetOwnProperty, 0);
    TNObjectBase_AddPointer(object, "[[Delete]]", (void*)&JS_DefaultDelete, 0);
    TNObjectBase_AddPointer(object, "[[DefineOwnProperty]]", (void*)&JS_DefaultDefineOwnProperty, 0);
}

TNObjectBase* JS_NewPlainObject(RValue* value)
{
    // Must come before RValue_NewObject, which overwrites the old contents.
    RValue_Release(value);
    RValue_NewObject(value);
    JS_SetupPlainObject(value->pObj);
    return value->pObj;
}
