// Object definitions: records, the table, OBJT loading, queries, instance
// lists, event lists and collision pairs.
#include "world/CObject.h"

#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/Error.h"
#include "core/HashMap.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "data/GameImage.h"

// Keeps the object definitions in a table keyed by index and answers which events, ancestors and
// instances each one has. Object_Load fills the records from a chunk, cuts parent loops and links
// parents; Object_Prepare then compiles the events, and Object_BuildEventLists derives the
// per-event lists and collision pairs. A parent is held twice: as the index "parent", which event
// queries look up in the table, and as the pointer "parentObject", which the instance lists
// follow. The derived lists are a snapshot, so they need building again after objects, events or
// parents change.
int32_t Object_MarkerFlag;
// Indexed by event type and subtype; each list holds the indices of objects that have the event,
// their own or inherited, in ascending order.
EventObjectListEntry EventObjectList[EVENT_TYPE_COUNT][EVENT_LIST_SUBTYPES];
// Pairs hold raw record pointers, so a record's pairs must go before the record is freed.
CollisionPairs CollisionPairList;
// When set, Object_BuildEventLists makes pairs only if every object uses physics; otherwise it
// just flags the objects.
bool Object_SpatialIndexOption;

// Made once and never destroyed: the records it holds live until the
// process ends (a destroyed map would leave them unreachable at exit).
static HashMap<CObject>& Table()
{
    static HashMap<CObject>* table = new HashMap<CObject>(512);
    return *table;
}
// One past the highest index in use, gaps included. Deleting an object does not lower it.
static int g_objectSlots;

// Instance lists of pointers.

static void List_Append(SLinkedList* list, void* data)
{
    auto* node = (SLinkedListNode*)MEMORY_ALLOC(sizeof(SLinkedListNode));
    node->data = data;
    node->previous = list->tail;
    if (list->tail) list->tail->next = node;
    else list->head = node;
    list->tail = node;
    list->count++;
}

// Removes the first node that holds data, by a linear search, and frees the node but not the data.
// A list without it is left unchanged.
static void List_Unlink(SLinkedList* list, void* data)
{
    for (SLinkedListNode* node = list->head; node; node = node->next) {
        if (node->data != data) continue;
        if (node->previous) node->previous->next = node->next;
        else list->head = node->next;
        if (node->next) node->next->previous = node->previous;
        else list->tail = node->previous;
        list->count--;
        MEMORY_FREE(node);
        return;
    }
}

static void List_Clear(SLinkedList* list)
{
    for (SLinkedListNode* node = list->head; node;) {
        // The link is read before the node that holds it is freed.
        SLinkedListNode* next = node->next;
        MEMORY_FREE(node);
        node = next;
    }
    *list = SLinkedList{};
}

// Puts the instance in the object's own list and in allInstances of the object and each ancestor.
// If object 7 has parent 5, the instance lands in 7's own list, 7's full list and 5's full list.
// The walk follows parentObject, so parents must be linked first.
void SLinkedList_Add(CObject* object, CInstance* instance)
{
    List_Append(&object->ownInstances, instance);
    for (CObject* o = object; o; o = o->parentObject) List_Append(&o->allInstances, instance);
}

// Walks the same chain as SLinkedList_Add. If parentObject links changed in between, a former
// ancestor would keep a node for the instance.
void SLinkedList_Remove(CObject* object, CInstance* instance)
{
    List_Unlink(&object->ownInstances, instance);
    for (CObject* o = object; o; o = o->parentObject) List_Unlink(&o->allInstances, instance);
}

void Object_ClearInstanceLists(CObject* object)
{
    List_Clear(&object->ownInstances);
    List_Clear(&object->allInstances);
}

// The record.

CObject::CObject(int index)
    : flags(0), sprite(-1), depth(0), parent(-1), mask(-1), name(nullptr), index(index), usesPhysics(0), sensor(0),
      shape(0), group(0), density(0), restitution(0), linearDamping(0), angularDamping(0), friction(0), awake(0),
      kinematic(0), pointCount(0), points(nullptr), parentObject(nullptr), eventTables(), ownInstances(),
      allInstances(), holds(0), deleted(false)
{
    // Reset frees the name and the event tables, so the initialisers above must have made them
    // null and empty first.
    Reset();
}

CObject::~CObject()
{
    Reset();
    // Reset leaves the shape points alone, so they are freed separately here.
    MEMORY_FREE(points);
}

// Returns the record to its defaults and frees its name, events and instance list nodes. The
// index, holds, deleted mark, shape points and physics values stay as they are.
void CObject::Reset()
{
    flags = OBJECT_VISIBLE | OBJECT_COLLISIONS_ON;
    sprite = -1;
    depth = 0;
    parent = -1;
    mask = -1;
    parentObject = nullptr;
    SetName(nullptr);
    for (CObjectEventTable& table : eventTables) {
        for (int i = 0; i < table.count; i++) delete table.events[i];
        MEMORY_FREE(table.events);
        table = CObjectEventTable{};
    }
    Object_ClearInstanceLists(this);
}

// Stores a copy; null and empty text both become a null name. The old name is freed before the
// copy is made, so text must not point into it.
void CObject::SetName(const char* text)
{
    MEMORY_FREE(name);
    name = text && text[0] ? VM_StrDup(text) : nullptr;
}

// Takes over text without copying it. It is later given to MEMORY_FREE, so it must come from the
// matching allocator.
void CObject::SetNameOwned(char* text)
{
    MEMORY_FREE(name);
    name = text;
}

// The table.

static HashNode<CObject>* NodeOf(int index)
{
    // The index serves as the hash, and the lambda then picks the record whose index matches
    // exactly.
    return Table().Find((uint32_t)index, [index](const CObject* object) { return object->index == index; });
}

CObject* Object_Get(int index)
{
    HashNode<CObject>* node = NodeOf(index);
    return node ? node->element : nullptr;
}

bool Object_Exists(int index) { return NodeOf(index) != nullptr; }

// Gives a printable name in every case: a missing object and an unnamed one both yield
// "<undefined>".
const char* Object_GetName(int index)
{
    CObject* object = Object_Get(index);
    return object && object->name ? object->name : "<undefined>";
}

// Linear, case-sensitive search in table order that skips unnamed records; returns -1 for a null
// name or no match.
int Object_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (HashNode<CObject>* node = Table().First(); node; node = Table().Next(node)) {
        if (node->element->name && strcmp(node->element->name, name) == 0) return node->element->index;
    }
    return -1;
}

// Gives the number of index slots, not of live objects. Loops up to it must expect Object_Get to
// return null for gaps.
int Object_GetCount() { return g_objectSlots; }

// A hold keeps the record's memory alive after it leaves the table; each hold needs one
// Object_Release.
void Object_Hold(CObject* object)
{
    if (object) object->holds++;
}

// Frees the record only when the last hold goes and it has already been retired. A record still in
// the table survives with no holds.
void Object_Release(CObject* object)
{
    if (object && --object->holds <= 0 && object->deleted) delete object;
}

// Takes a record that has left the table out of every list and frees it
// unless something holds it.
static void Retire(CObject* object)
{
    object->deleted = true;
    object->parentObject = nullptr;
    Object_ClearInstanceLists(object);
    if (object->holds <= 0) delete object;
}

// Compacts the pairs in place, keeping their order. "kept" never passes "i", so no pair is
// overwritten before it is read.
static void DropPairsOf(const CObject* object)
{
    int kept = 0;
    for (int i = 0; i < CollisionPairList.count; i++) {
        const CollisionPair& pair = CollisionPairList.pairs[i];
        if (pair.objectA != object && pair.objectB != object) CollisionPairList.pairs[kept++] = pair;
    }
    CollisionPairList.count = kept;
}

// Empties the table along with the counts that refer to it. The list memory stays allocated for
// reuse; Object_FreeEventLists gives it back. Every record goes, so none has to be unlinked from
// its ancestors as Object_Delete does.
void Object_InitTable()
{
    CollisionPairList.count = 0;
    for (auto& type : EventObjectList) {
        for (EventObjectListEntry& list : type) list.count = 0;
    }
    while (HashNode<CObject>* node = Table().First()) Retire(Table().Remove(node));
    g_objectSlots = 0;
}

// Returns 1 when an object was removed and 0 when the index was empty. Children keep their parent
// index, so a later object at this index can become their parent again through Object_LinkParents.
int Object_Delete(int index)
{
    HashNode<CObject>* node = NodeOf(index);
    if (node == nullptr) return 0;
    CObject* object = Table().Remove(node);
    // Its instances and its descendants' leave the lists of its ancestors.
    for (SLinkedListNode* item = object->allInstances.head; item; item = item->next) {
        // This has to run before Retire, which clears both parentObject and the instance list
        // being walked.
        for (CObject* o = object->parentObject; o; o = o->parentObject) List_Unlink(&o->allInstances, item->data);
    }
    for (HashNode<CObject>* other = Table().First(); other; other = Table().Next(other)) {
        // Children would otherwise keep a pointer to a record that may be freed below.
        if (other->element->parentObject == object) other->element->parentObject = nullptr;
    }
    DropPairsOf(object);
    Retire(object);
    return 1;
}

// Replaces any object already at the index. The table owns the new record.
CObject* Object_Add(int index, const char* name)
{
    Object_Delete(index);
    auto* object = new CObject(index);
    object->SetName(name);
    Table().Append((uint32_t)index, object);
    // Only ever raises the slot count: adding index 9 to a table of 5 slots makes it 10, with 5..8
    // left as gaps.
    if (index >= g_objectSlots) g_objectSlots = index + 1;
    return object;
}

int Object_AddNew()
{
    // Takes the index just past all slots, so indices of deleted objects are not reused.
    int index = g_objectSlots;
    char name[32];
    snprintf(name, sizeof name, "__newobject%d", index);
    Object_Add(index, name);
    return index;
}

// Turns parent indices into pointers. An index that is out of range or names no object leaves
// parentObject as it was. Loops are not detected here, so BreakParentCycles must run first when
// loading.
void Object_LinkParents()
{
    for (HashNode<CObject>* node = Table().First(); node; node = Table().Next(node)) {
        CObject* object = node->element;
        if (object->parent < 0 || object->parent > 99999) continue;
        if (CObject* parent = Object_Get(object->parent)) object->parentObject = parent;
    }
}

// Loading.

// The highest subtype a type may have in the file; collisions name objects.
// Alarm 12 loads (the per-event lists cover alarms 0..12), though instances
// have alarms 0..11 only.
static int MaxSubtype(int type, int objectCount)
{
    static const int limits[EVENT_TYPE_COUNT] = {0, 0, 12, 2, -1, 255, 61, 75, 77, 255, 255, 255};
    // With 10 objects a collision subtype may be 0..9. The collision entry in the table is only a
    // placeholder that is not read.
    return type == EVENT_COLLISION ? objectCount - 1 : limits[type];
}

// Follows three levels of offsets from the chunk base: event types, the list of each type, and the
// entries of each list. Each span is checked with Record before it is read. A failure returns
// false and leaves the events loaded so far in the object.
static bool LoadEvents(CObject* object, const ChunkReader& reader, uint32_t at, int objectCount)
{
    const uint8_t* base = reader.chunk->base;
    if (!reader.Record(at, 4, "event table")) return false;
    uint32_t types = Form_ReadU32(base + at);
    if (types > EVENT_TYPE_COUNT) {
        return Form_Fail(reader.chunk, "object %d has %u event types (at most %d)", object->index, types,
                         EVENT_TYPE_COUNT);
    }
    // The sums are done in 64 bits so that a large offset or count cannot wrap round and pass the
    // check.
    if (!reader.Record((uint64_t)at + 4, (uint64_t)types * 4, "event table")) return false;
    for (uint32_t type = 0; type < types; type++) {
        uint32_t list = Form_ReadU32(base + at + 4 + 4 * type);
        if (!reader.Record(list, 4, "event list")) return false;
        uint32_t count = Form_ReadU32(base + list);
        if (!reader.Record((uint64_t)list + 4, (uint64_t)count * 4, "event list")) return false;
        CObjectEventTable& table = object->eventTables[type];
        for (uint32_t e = 0; e < count; e++) {
            uint32_t entry = Form_ReadU32(base + list + 4 + 4 * e);
            if (!reader.Record(entry, 4, "event entry")) return false;
            int32_t subtype = Form_ReadI32(base + entry);
            if (subtype < 0 || subtype > MaxSubtype((int)type, objectCount)) {
                return Form_Fail(reader.chunk, "object %d: event type %u has subtype %d outside 0..%d", object->index,
                                 type, subtype, MaxSubtype((int)type, objectCount));
            }
            // The table is indexed by subtype. If the first entry has subtype 3, it grows to 4
            // slots, with 0..2 null to mean no event.
            if (subtype >= table.count) {
                if (!MEMORY_GROW(table.events, (size_t)subtype + 1))
                    return Form_Fail(reader.chunk, "object %d: no memory for event subtype %d", object->index, subtype);
                for (int s = table.count; s <= subtype; s++) table.events[s] = nullptr;
                table.count = subtype + 1;
            }
            // A subtype listed twice loads into the event that is already there, so the first one
            // is not leaked.
            if (table.events[subtype] == nullptr) table.events[subtype] = new CEvent();
            if (!table.events[subtype]->LoadFromChunk(reader, entry + 4)) return false;
        }
    }
    return true;
}

// Copies the bytes because p need not be aligned for a float.
static float ReadFloat(const uint8_t* p)
{
    float value;
    memcpy(&value, p, 4);
    return value;
}

// Resets the record and fills it from one entry, then loads its events. The name offset at the
// start of the entry is left to Object_Load.
static bool LoadEntry(CObject* object, const ChunkReader& reader, uint32_t entry, int objectCount)
{
    const uint8_t* base = reader.chunk->base;
    int version = GameData_BytecodeVersion;
    // The fixed part grows with the version: 32 bytes before 6, 68 for 6 to 8, and 80 from 9 on.
    // Shape points, if there are any, and the event table follow it.
    uint32_t fixed = version < 6 ? 32 : version <= 8 ? 68 : 80;
    if (!reader.Record(entry, fixed, "object entry")) return false;
    const uint8_t* p = base + entry;
    object->Reset();
    uint32_t sprite = Form_ReadU32(p + 4);
    // With bits 28 to 30 clear, the top bit is a marker and not part of the index: 0x80000005 sets
    // the marker flag and gives sprite 5. A sprite of -1 has those bits set and so stays -1.
    if ((sprite & 0x70000000u) == 0) {
        Object_MarkerFlag |= (int32_t)(sprite & 0x80000000u);
        sprite &= 0x7FFFFFFFu;
    }
    object->sprite = (int32_t)sprite;
    if (Form_ReadU32(p + 8)) object->flags |= OBJECT_VISIBLE;
    else object->flags &= ~OBJECT_VISIBLE;
    // Solid and persistent are only ever switched on, since Reset has just cleared them; visible
    // is on after Reset and may need clearing.
    if (Form_ReadU32(p + 12)) object->flags |= OBJECT_SOLID;
    if (Form_ReadU32(p + 20)) object->flags |= OBJECT_PERSISTENT;
    object->depth = Form_ReadI32(p + 16);
    object->parent = Form_ReadI32(p + 24);
    object->mask = Form_ReadI32(p + 28);
    object->usesPhysics = 0;
    // Reset does not free the points, so a record loaded again would leak them without this.
    MEMORY_FREE(object->points);
    object->points = nullptr;
    object->pointCount = 0;
    uint32_t events = 32;
    if (version >= 6) {
        object->usesPhysics = Form_ReadU32(p + 32) != 0;
        object->sensor = Form_ReadU32(p + 36) != 0;
        object->shape = Form_ReadI32(p + 40);
        object->density = ReadFloat(p + 44);
        object->restitution = ReadFloat(p + 48);
        object->group = Form_ReadI32(p + 52);
        object->linearDamping = ReadFloat(p + 56);
        object->angularDamping = ReadFloat(p + 60);
        int32_t points = Form_ReadI32(p + 64);
        if (version <= 8) {
            // Entries of versions 6 to 8 end before these three fields, so fixed values stand in
            // for them.
            object->friction = 0.2f;
            object->awake = 1;
            object->kinematic = 0;
        } else {
            object->friction = ReadFloat(p + 68);
            object->awake = Form_ReadU32(p + 72) != 0;
            object->kinematic = Form_ReadU32(p + 76) != 0;
        }
        // Must come before the casts below, which would turn a negative count into a huge size.
        if (points < 0) return Form_Fail(reader.chunk, "object %d has %d shape points", object->index, points);
        if (!reader.Record((uint64_t)entry + fixed, (uint64_t)points * 8, "shape points")) return false;
        if (points > 0) {
            // Each point is two floats, 8 bytes; pointCount counts points, not floats.
            object->points = (float*)MEMORY_ALLOC((size_t)points * 8);
            memcpy(object->points, p + fixed, (size_t)points * 8);
            object->pointCount = points;
        }
        // Record has already accepted the points' span, so this size fits: version 9 with 4 points
        // puts the events at 80 + 32 = 112.
        events = fixed + (uint32_t)points * 8;
    }
    return LoadEvents(object, reader, entry + events, objectCount);
}

// Walks each parent chain once; a chain that comes back to an object on it
// loses the link that closes the loop.
static void BreakParentCycles(int slots)
{
    // 0 not seen, 1 on the chain being walked, 2 done.
    auto* state = (uint8_t*)MEMORY_ALLOC((size_t)slots + 1);
    for (int start = 0; start < slots; start++) {
        CObject* object = Object_Get(start);
        while (object && state[object->index] == 0) {
            state[object->index] = 1;
            // A parent index outside the slots counts as no parent, which also keeps the state
            // lookup within its array.
            CObject* parent = object->parent >= 0 && object->parent < slots ? Object_Get(object->parent) : nullptr;
            if (parent && state[parent->index] == 1) {
                dbg_csol->Output("Object %s: its parents lead back to it; its parent %s is dropped\n",
                                 object->name ? object->name : "<undefined>",
                                 parent->name ? parent->name : "<undefined>");
                // With parents 0 to 1, 1 to 2 and 2 to 0, the walk from 0 reaches 2, finds 0 still
                // on the chain and drops the parent of 2. An object that is its own parent loses
                // it the same way.
                object->parent = -1;
                parent = nullptr;
            }
            object = parent;
        }
        // Marks the walked chain as done, so a later walk that joins it stops there and does not
        // mistake it for a loop.
        for (object = Object_Get(start); object && state[object->index] == 1;) {
            state[object->index] = 2;
            object = object->parent >= 0 && object->parent < slots ? Object_Get(object->parent) : nullptr;
        }
    }
    MEMORY_FREE(state);
}

// On failure the objects added so far stay in the table, without parent links.
bool Object_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "object table")) return false;
    g_objectSlots = (int)count;
    for (uint32_t i = 0; i < count; i++) {
        // A zero offset marks an empty slot; the index stays unused and later objects keep their
        // numbers.
        if (entries[i] == 0) continue;
        CObject* object = Object_Add((int)i, nullptr);
        const char* name;
        if (!LoadEntry(object, reader, entries[i], (int)count) ||
            !reader.Text(Form_ReadU32(chunk->base + entries[i]), &name, "object name")) {
            return false;
        }
        // Set after LoadEntry, whose Reset would drop the name.
        object->SetName(name);
    }
    // Must come before linking: the parentObject walks stop only at null and would circle for ever
    // in a loop.
    BreakParentCycles((int)count);
    Object_LinkParents();
    return true;
}

// Compiles every event present and stops at the first that fails, which also skips the linking at
// the end.
bool Object_Prepare()
{
    dbg_csol->Output("Preparing %d objects:\n", g_objectSlots);
    for (HashNode<CObject>* node = Table().First(); node; node = Table().Next(node)) {
        CObject* object = node->element;
        dbg_csol->Output("\tObjects %d: %s\n", object->index, object->name ? object->name : "");
        // The Current_Event globals are set before each Compile call so that they name the object,
        // type and subtype being compiled.
        Current_Event_Object = object->index;
        for (int type = 0; type < EVENT_TYPE_COUNT; type++) {
            const CObjectEventTable& table = object->eventTables[type];
            for (int s = 0; s < table.count; s++) {
                if (table.events[s] == nullptr) continue;
                Current_Event_Type = type;
                Current_Event_Subtype = s;
                if (!table.events[s]->Compile()) return false;
            }
        }
    }
    Object_LinkParents();
    return true;
}

// Queries.

static bool ValidEventArgument(int type, int subtype)
{
    if (type >= 0 && type < EVENT_TYPE_COUNT && subtype >= 0) return true;
    Error_Report("Invalid event argument", 1);
    return false;
}

// An event without a name counts as absent, so the search goes on to the parent. The type must
// already be in range.
static CEvent* OwnEvent(const CObject* object, int type, int subtype)
{
    const CObjectEventTable& table = object->eventTables[type];
    if (subtype >= table.count) return nullptr;
    CEvent* event = table.events[subtype];
    return event && event->name ? event : nullptr;
}

CEvent* Object_GetOwnEvent(CObject* object, int type, int subtype)
{
    if (!ValidEventArgument(type, subtype) || object == nullptr) return nullptr;
    return OwnEvent(object, type, subtype);
}

// Parent walks follow the indices: a negative or missing parent ends them.
static CObject* ParentOf(const CObject* object) { return object->parent < 0 ? nullptr : Object_Get(object->parent); }

// Finds the nearest definition, starting with the object itself, so a child's event hides its
// parent's. The owner is written only when an event is found.
static CEvent* Chain(CObject* object, int type, int subtype, int* owner)
{
    for (; object; object = ParentOf(object)) {
        if (CEvent* event = OwnEvent(object, type, subtype)) {
            *owner = object->index;
            return event;
        }
    }
    return nullptr;
}

// For collisions, the other object's ancestors are tried after the exact match fails. If object 3
// has parent 2 and meets object 7 with parent 5, the order is 3 with 7, 2 with 7, 3 with 5, 2 with
// 5.
CEvent* Object_FindEvent(CObject* object, int type, int subtype, int* owner)
{
    if (!ValidEventArgument(type, subtype)) return nullptr;
    if (CEvent* event = Chain(object, type, subtype, owner)) return event;
    if (type != EVENT_COLLISION) return nullptr;
    CObject* other = Object_Get(subtype);
    for (CObject* ancestor = other ? ParentOf(other) : nullptr; ancestor; ancestor = ParentOf(ancestor)) {
        if (CEvent* event = Chain(object, type, ancestor->index, owner)) return event;
    }
    return nullptr;
}

CEvent* Object_GetEvent(CObject* object, int type, int subtype)
{
    int owner;
    return Object_FindEvent(object, type, subtype, &owner);
}

// Unlike Object_FindEvent, it reports no error for bad arguments and does not try the other
// object's ancestors for a collision.
bool Object_HasEvent(CObject* object, int type, int subtype)
{
    int owner;
    if (type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0) return false;
    return Chain(object, type, subtype, &owner) != nullptr;
}

// The walk starts at the parent, so an object is not its own descendant.
bool Object_IsDescendantOf(CObject* object, int index)
{
    for (CObject* o = object ? ParentOf(object) : nullptr; o; o = ParentOf(o)) {
        if (o->index == index) return true;
    }
    return false;
}

void Object_ClearAllInstanceLists()
{
    for (HashNode<CObject>* node = Table().First(); node; node = Table().Next(node)) {
        Object_ClearInstanceLists(node->element);
    }
}

// Event lists and collision pairs.

static void EventList_Append(EventObjectListEntry* list, int index)
{
    if (list->count >= list->capacity) {
        // Bounded by the objects and events already loaded.
        MEMORY_GROW_OR_EXIT(list->objects, (size_t)list->capacity + 5);
        list->capacity += 5;
    }
    list->objects[list->count++] = index;
}

// Adds the pair unless it is listed already in either order, and flags both objects.
static void AppendPair(CObject* a, CObject* b)
{
    int low = a->index < b->index ? a->index : b->index;
    int high = a->index < b->index ? b->index : a->index;
    for (int i = 0; i < CollisionPairList.count; i++) {
        // This works because the caller goes through a in ascending order. If 2 and 5 both have
        // the event, {2, 5} is stored first and the later call with 5 and 2 matches it. If only 5
        // has it, {5, 2} is stored and no second call follows.
        if (CollisionPairList.pairs[i].a == low && CollisionPairList.pairs[i].b == high) return;
    }
    a->flags |= OBJECT_HAS_COLLISION;
    b->flags |= OBJECT_HAS_COLLISION;
    if (CollisionPairList.count >= CollisionPairList.capacity) {
        // One pair per collision event already loaded.
        MEMORY_GROW_OR_EXIT(CollisionPairList.pairs, (size_t)CollisionPairList.capacity + 5);
        CollisionPairList.capacity += 5;
    }
    CollisionPairList.pairs[CollisionPairList.count++] = {a->index, b->index, a, b, 1};
}

// Rebuilds everything from the loaded objects and may be run again. Inherited events count, so a
// child is listed beside its parent.
void Object_BuildEventLists()
{
    // Each row is an event type and the last subtype listed for it, so {2, 12} covers subtypes 0
    // to 12.
    static const int built[][2] = {{0, 0},   {1, 0},   {2, 12},  {3, 16}, {5, 128},
                                   {6, 128}, {7, 128}, {8, 0},   {9, 128}, {10, 128}};
    for (const auto& entry : built) {
        int type = entry[0];
        // Only the counts go back to zero; the arrays are kept and filled again.
        for (EventObjectListEntry& list : EventObjectList[type]) list.count = 0;
        for (int s = 0; s <= entry[1]; s++) {
            for (int j = 0; j < g_objectSlots; j++) {
                CObject* object = Object_Get(j);
                if (object && Object_GetEvent(object, type, s)) EventList_Append(&EventObjectList[type][s], j);
            }
        }
    }
    for (EventObjectListEntry& list : EventObjectList[EVENT_COLLISION]) list.count = 0;

    MEMORY_FREE(CollisionPairList.pairs);
    CollisionPairList = CollisionPairs{};
    // One object without physics is enough to make this false; an empty table leaves it true.
    bool allPhysics = true;
    for (HashNode<CObject>* node = Table().First(); node; node = Table().Next(node)) {
        if (!node->element->usesPhysics) allPhysics = false;
    }
    bool buildPairs = allPhysics || !Object_SpatialIndexOption;
    for (int i = 0; i < g_objectSlots; i++) {
        CObject* object = Object_Get(i);
        if (object == nullptr) continue;
        for (int j = 0; j < g_objectSlots; j++) {
            // The search includes the ancestors of j: if object 2 has an event for 5, and 7 is a
            // child of 5, both 2 with 5 and 2 with 7 are found here.
            if (!Object_GetEvent(object, EVENT_COLLISION, j)) continue;
            CObject* other = Object_Get(j);
            if (buildPairs && other) {
                AppendPair(object, other);
            } else {
                // Reached when pairs are not wanted or slot j is empty; the objects are still
                // flagged as having collisions.
                object->flags |= OBJECT_HAS_COLLISION;
                if (other) other->flags |= OBJECT_HAS_COLLISION;
            }
        }
    }
}

void Object_FreeEventLists()
{
    for (auto& type : EventObjectList) {
        for (EventObjectListEntry& list : type) {
            MEMORY_FREE(list.objects);
            // Clearing the pointer and capacity along with the count lets EventList_Append start
            // afresh.
            list = EventObjectListEntry{};
        }
    }
    MEMORY_FREE(CollisionPairList.pairs);
    CollisionPairList = CollisionPairs{};
}

// Goes back to the state before loading: Object_InitTable drops the records and zeroes the counts,
// then Object_FreeEventLists returns the list memory.
void Object_Reset()
{
    Object_InitTable();
    Object_FreeEventLists();
    Object_MarkerFlag = 0;
    Object_SpatialIndexOption = false;
}
