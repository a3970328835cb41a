// Mark-and-sweep collection of script objects. Marking stamps each object
// with the collection's epoch, so an object is visited once and cycles end;
// objects and arrays still to be visited wait on work lists instead of the
// native stack. Arrays carry no epoch of their own: a set of the arrays seen
// in the current collection stops arrays that hold themselves.
#include "vm/VM_GarbageCollect.h"

#include <unordered_set>
#include <vector>

#include "core/CDS_Grid.h"
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/CDS_Priority.h"
#include "core/CDS_Queue.h"
#include "core/CDS_Stack.h"
#include "core/DS_Core.h"
#include "core/MemoryManager.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/CVariableList.h"
#include "vm/JS_StandardObjects.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"
#include "world/CInstance.h"

uint32_t GCEpoch;

namespace {

struct MarkWork {
    std::vector<TNObjectBase*> objects;
    std::vector<const RefCountedArray*> arrays;
    std::unordered_set<const RefCountedArray*> seenArrays;
    uint32_t seenEpoch = 0;
    bool draining = false;
};

MarkWork& Work()
{
    static MarkWork work;
    return work;
}

}  // namespace

static void Mark_Visit(TNObjectBase* object, uint8_t* marks, uint32_t markCount)
{
    if (object->propertyMap) {
        const PropertyMap* map = object->propertyMap;
        for (int i = 0; i < map->capacity; i++) {
            if (map->entries[i].hash != 0) TNObjectBase_MarkValue(map->entries[i].cell, marks, markCount);
        }
    }
    if (object->namedList) {
        for (CVariableListNode* head : object->namedList->buckets) {
            for (CVariableListNode* node = head; node; node = node->next) {
                TNObjectBase_MarkValue(&node->key, marks, markCount);
                TNObjectBase_MarkValue(&node->value, marks, markCount);
            }
        }
    }
    if (object->slots) {
        for (uint32_t i = 0; i < object->slotCount; i++) TNObjectBase_MarkValue(&object->slots[i], marks, markCount);
    }
    // The locals captured by a function and the built-ins behind the global
    // object are reached only through this link.
    if (object->scopeParent) TNObjectBase_Mark(object->scopeParent, marks, markCount);
}

static void Mark_VisitArray(const RefCountedArray* array, uint8_t* marks, uint32_t markCount)
{
    if (array->rows == nullptr) return;
    for (int i = 0; i < array->rowCount; i++) {
        const ArrayRow& row = array->rows[i];
        if (row.elements == nullptr) continue;
        for (int j = 0; j < row.length; j++) TNObjectBase_MarkValue(&row.elements[j], marks, markCount);
    }
}

static void Mark_Drain(uint8_t* marks, uint32_t markCount)
{
    MarkWork& work = Work();
    if (work.draining) return;
    work.draining = true;
    while (!work.objects.empty() || !work.arrays.empty()) {
        if (!work.objects.empty()) {
            TNObjectBase* object = work.objects.back();
            work.objects.pop_back();
            Mark_Visit(object, marks, markCount);
        } else {
            const RefCountedArray* array = work.arrays.back();
            work.arrays.pop_back();
            Mark_VisitArray(array, marks, markCount);
        }
    }
    work.draining = false;
}

void TNObjectBase_Mark(TNObjectBase* object, uint8_t* marks, uint32_t markCount)
{
    if (object == nullptr || object->markEpoch >= GCEpoch) return;
    object->markEpoch = GCEpoch;
    if (object->tableIndex >= 0 && (uint32_t)object->tableIndex < markCount) marks[object->tableIndex] = 1;
    Work().objects.push_back(object);
    Mark_Drain(marks, markCount);
}

void TNObjectBase_MarkValue(const RValue* value, uint8_t* marks, uint32_t markCount)
{
    switch (RValue_Kind(value)) {
    case KIND_OBJECT:
    case KIND_ACCESSOR:
        if (value->pObj != nullptr) TNObjectBase_Mark(value->pObj, marks, markCount);
        break;
    case KIND_ARRAY: {
        if (value->pRefArray == nullptr) break;
        MarkWork& work = Work();
        if (work.seenEpoch != GCEpoch) {
            work.seenArrays.clear();
            work.seenEpoch = GCEpoch;
        }
        if (!work.seenArrays.insert(value->pRefArray).second) break;
        work.arrays.push_back(value->pRefArray);
        Mark_Drain(marks, markCount);
        break;
    }
    default:
        break;
    }
}

static void Mark_InstanceList(CInstance* head, uint8_t* marks, uint32_t markCount)
{
    for (CInstance* instance = head; instance; instance = instance->next) TNObjectBase_Mark(instance, marks, markCount);
}

static void Mark_Room(const CRoom* room, uint8_t* marks, uint32_t markCount)
{
    Mark_InstanceList(room->activeHead, marks, markCount);
    Mark_InstanceList(room->inactiveHead, marks, markCount);
}

struct MarkTarget {
    uint8_t* marks;
    uint32_t markCount;
};

static void Mark_Visited(const RValue* value, void* context)
{
    const MarkTarget* target = static_cast<const MarkTarget*>(context);
    TNObjectBase_MarkValue(value, target->marks, target->markCount);
}

template <class T>
static void Mark_Table(T** slots, int count, uint8_t* marks, uint32_t markCount)
{
    MarkTarget target{marks, markCount};
    ValueVisitor visitor{Mark_Visited, &target};
    for (int i = 0; i < count; i++) {
        if (slots[i] != nullptr) slots[i]->VisitValues(&visitor);
    }
}

// Containers outlive rooms (they survive a restart) and script code may hold
// their handles anywhere, so they are roots with or without a room.
static void Mark_Containers(uint8_t* marks, uint32_t markCount)
{
    Mark_Table(g_DSMapTable.slots, g_DSMapTable.count, marks, markCount);
    Mark_Table(g_DSListTable.slots, g_DSListTable.count, marks, markCount);
    int count = 0;
    CDS_Stack** stacks = DS_GetStackTable(&count);
    Mark_Table(stacks, count, marks, markCount);
    CDS_Queue** queues = DS_GetQueueTable(&count);
    Mark_Table(queues, count, marks, markCount);
    CDS_Grid** grids = DS_GetGridTable(&count);
    Mark_Table(grids, count, marks, markCount);
    CDS_Priority** priorities = DS_GetPriorityTable(&count);
    Mark_Table(priorities, count, marks, markCount);
}

// The prototypes that object makers read by pointer stay alive even where no
// binding reaches them any more (the RegExp prototype never had one, and a
// script may rebind "Number" or "Array").
static void Mark_StandardObjects(uint8_t* marks, uint32_t markCount)
{
    TNObjectBase* const prototypes[] = {ObjectPrototype, FunctionPrototype, ArrayPrototype, StringPrototype,
                                        BooleanPrototype, NumberPrototype, DatePrototype, RegExpPrototype,
                                        BuiltinsObject};
    for (TNObjectBase* prototype : prototypes) TNObjectBase_Mark(prototype, marks, markCount);
    for (TNObjectBase* prototype : ErrorPrototypes) TNObjectBase_Mark(prototype, marks, markCount);
    TNObjectBase_MarkValue(&ObjectConstructorValue, marks, markCount);
}

// Frames that are still running (a collection asked for from a native called
// by script code) keep their locals, self, other and pending exception.
static void Mark_Frames(uint8_t* marks, uint32_t markCount)
{
    for (VMExecFrame* frame = CurrentVMFrame; frame; frame = frame->outer) {
        TNObjectBase_Mark(frame->level.locals, marks, markCount);
        TNObjectBase_Mark(frame->level.self, marks, markCount);
        TNObjectBase_Mark(frame->level.other, marks, markCount);
    }
    if (PendingException.pending) TNObjectBase_MarkValue(&PendingException.value, marks, markCount);
}

void VM_GarbageCollect()
{
    if (!ScriptObjectModeFlag) return;
    GCEpoch++;
    uint32_t markCount = (uint32_t)ScriptObjectTable.capacity;
    auto* marks = (uint8_t*)MemoryManager_Alloc(markCount ? markCount : 1, "Files/Code/VM_Exec", 413, true);

    TNObjectBase_Mark(GlobalObject, marks, markCount);
    Mark_StandardObjects(marks, markCount);
    // Instances live in the current room, in persistent rooms kept while
    // left, and in template rooms that room_assign filled.
    if (Current_Room != nullptr) Mark_Room(Current_Room, marks, markCount);
    for (int i = 0; i < Room_Running.count; i++) {
        CRoom* room = Room_Running.rooms[i];
        if (room != nullptr && room->persistent && room != Current_Room) Mark_Room(room, marks, markCount);
    }
    for (int i = 0; i < Room_Number(); i++) {
        CRoom* room = Room_Data(i);
        if (room != nullptr && room != Current_Room) Mark_Room(room, marks, markCount);
    }
    if (LayerScriptInstance != nullptr) TNObjectBase_Mark(LayerScriptInstance, marks, markCount);
    Mark_Containers(marks, markCount);
    Mark_Frames(marks, markCount);

    for (uint32_t i = 0; i < markCount; i++) {
        TNObjectBase* object = ScriptObjectTable.entries ? ScriptObjectTable.entries[i] : nullptr;
        // Instances belong to their rooms, which delete them.
        if (marks[i] == 0 && object != nullptr && object->objectKind != OBJKIND_INSTANCE) TNObjectBase_Free(object);
    }
    MemoryManager_Free(marks);
}
