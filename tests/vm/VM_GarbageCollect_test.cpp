/*
 * Runs the collector on small hand-built object graphs and checks which objects are still in the
 * script object table afterwards. The fixture makes one empty global object as the root and
 * switches script object mode on, because a collection does nothing without it. Tests create
 * objects that nothing holds, link them to a root or not, collect, and compare the table entry
 * with the pointer they kept. After each test the root goes away and one more collection has to
 * leave the table empty, so a test must unhook and delete the instances it made.
 */
#include "vm/VM_GarbageCollect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CDS_Grid.h"
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/CDS_Priority.h"
#include "core/CDS_Queue.h"
#include "core/CDS_Stack.h"
#include "core/DS_Core.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/CVariableList.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"
#include "world/CInstance.h"

namespace {

// The pointer is stored as it is, with no check against the kind, so a test can store the same
// object as an ordinary object value or as an accessor.
RValue ObjectValue(TNObjectBase* object, uint32_t kind = KIND_OBJECT)
{
    RValue value{};
    value.kind = kind;
    value.pObj = object;
    return value;
}

RValue Undefined()
{
    RValue value{};
    value.kind = KIND_UNDEFINED;
    return value;
}

// A collected object goes back to the record pool: its table entry is gone.
struct Tracked {
    // May be stale after a collection, so it is compared but not dereferenced in Live().
    TNObjectBase* object;
    // Copied at allocation, so that looking up the entry later does not need the object's own
    // memory.
    int index;
    // Check this before allocating again: a new object that got both the same record and the same
    // index would pass for the old one.
    bool Live() const
    {
        return index >= 0 && index < ScriptObjectTable.capacity && ScriptObjectTable.entries[index] == object;
    }
};

Tracked NewObject()
{
    // Nothing refers to the new object yet, so a collection that runs before the test links it
    // somewhere will free it.
    TNObjectBase* object = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    return {object, object->tableIndex};
}

class GarbageCollect : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the mode is saved, so savedMode is the mode as the reset leaves
        // it, and the global object is allocated into a freshly reset table.
        Runner_ResetAll();
        savedMode = ScriptObjectModeFlag;
        ScriptObjectModeFlag = true;
        GlobalObject = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
        GlobalScopeObject = GlobalObject;
        Current_Room = nullptr;
    }
    void TearDown() override
    {
        // Tests point these globals at rooms and slot arrays on their own stack, which are gone by
        // now. They must be cleared before the collection below walks them.
        Current_Room = nullptr;
        Room_Running = RoomArray{};
        TNObjectBase_Free(GlobalObject);
        GlobalObject = GlobalScopeObject = nullptr;
        // Nothing is a root any more: the next collection empties the table.
        VM_GarbageCollect();
        // Instances are not swept, so one that a test forgot to delete shows up here as a count
        // above zero.
        EXPECT_EQ(ScriptObjectTable.count, 0);
        // Restored only after the collection, which needs the mode to be on.
        ScriptObjectModeFlag = savedMode;
        Runner_ResetAll();
    }
    bool savedMode = false;
};

// Each holder keeps one object alive until it lets go of it.
struct HolderCase {
    const char* name;
    // Makes the given object reachable by one path only, so a survivor proves that this path is
    // followed.
    std::function<void(TNObjectBase*)> hold;
    // Cuts that path. Some cases delete the holder, others leave it in place and clear just the
    // link or flag that counted.
    std::function<void()> letGo;
};

TEST_F(GarbageCollect, EachHolderKeepsItsObjectUntilItLetsGo)
{
    // The lambdas capture these locals by reference and the cases run one after another, so each
    // case has to leave them fit for the next one.
    CRoom room;
    CInstance* instance = nullptr;
    RValue array = Undefined();
    TNObjectBase* holder = nullptr;
    int handle = -1;
    VMExecFrame frame{};
    CRoom stored;
    // The empty first slot makes the collector step over a null room before it reaches the stored
    // one.
    CRoom* slots[2] = {nullptr, &stored};

    const HolderCase cases[] = {
        {"global by id", [](TNObjectBase* o) { *GetVarRef(GlobalObject, 3) = ObjectValue(o); },
         [] { *GetVarRef(GlobalObject, 3) = Undefined(); }},
        {"global by name", [](TNObjectBase* o) { TNObjectBase_AddObject(GlobalObject, "kept", o, 7); },
         [] { TNObjectBase_AddNull(GlobalObject, "kept", 7); }},
        {"named-list key",
         [](TNObjectBase* o) {
             // The object is the key of the node, not its value, so marking only the values of a
             // named list would lose it.
             RValue key = ObjectValue(o);
             GlobalObject->namedList->Insert(CVariableList::NewNodeByKey(&key));
         },
         [] { GlobalObject->namedList->Clear(); }},
        {"accessor value", [](TNObjectBase* o) { *GetVarRef(GlobalObject, 4) = ObjectValue(o, KIND_ACCESSOR); },
         [] { *GetVarRef(GlobalObject, 4) = Undefined(); }},
        {"slot array",
         [&](TNObjectBase* o) {
             // The holder hangs under the global object by name and stays reachable after letGo,
             // so the outcome depends on slot 3, the last of its four, alone.
             holder = TNObjectBase_Alloc(4, (int32_t)KIND_UNSET, true);
             holder->slots[3] = ObjectValue(o);
             TNObjectBase_AddObject(GlobalObject, "holder", holder, 7);
         },
         [&] { holder->slots[3] = Undefined(); }},
        {"script array element",
         [&](TNObjectBase* o) {
             *Array_GetElementRef(&array, 2 * ARRAY_ROW_STRIDE + 5) = ObjectValue(o);
             // The local array is no root. Global variable 5 gives the collector its way in, and
             // letGo releases both so that the next case can build a new array in the same local.
             RValue_Copy(GetVarRef(GlobalObject, 5), &array);
         },
         [&] {
             RValue_Release(GetVarRef(GlobalObject, 5));
             RValue_Release(&array);
         }},
        {"array inside an array",
         [&](TNObjectBase* o) {
             // The path is global variable 5, outer array, element 0, inner array, element 1,
             // object. The local inner value is released once the outer array has its copy.
             RValue inner = Undefined();
             *Array_GetElementRef(&inner, 1) = ObjectValue(o);
             RValue_Copy(Array_GetElementRef(&array, 0), &inner);
             RValue_Release(&inner);
             RValue_Copy(GetVarRef(GlobalObject, 5), &array);
         },
         [&] {
             RValue_Release(GetVarRef(GlobalObject, 5));
             RValue_Release(&array);
         }},
        {"scope parent",
         [&](TNObjectBase* o) {
             // The holder has neither slots nor variables of its own, so scopeParent is the one
             // link from it to the object.
             holder = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
             holder->scopeParent = o;
             TNObjectBase_AddObject(GlobalObject, "holder", holder, 7);
         },
         [&] { holder->scopeParent = nullptr; }},
        {"scope parent of the global object", [](TNObjectBase* o) { GlobalObject->scopeParent = o; },
         [] { GlobalObject->scopeParent = nullptr; }},
        {"ds_map value",
         [&](TNObjectBase* o) {
             // Nothing on the global object mentions this handle: an entry in the map table has to
             // count as a root by itself. The same holds for the other ds_ cases.
             handle = DS_CreateMap(8);
             RValue key{}, value = ObjectValue(o);
             g_DSMapTable.Get(handle)->Add(&key, &value);
         },
         [&] { DS_FreeMap(handle); }},
        {"ds_map key",
         [&](TNObjectBase* o) {
             handle = DS_CreateMap(8);
             RValue key = ObjectValue(o), value{};
             g_DSMapTable.Get(handle)->Add(&key, &value);
         },
         [&] { DS_FreeMap(handle); }},
        {"ds_list",
         [&](TNObjectBase* o) {
             handle = DS_CreateList();
             RValue value = ObjectValue(o);
             g_DSListTable.Get(handle)->Add(&value);
         },
         [&] { DS_FreeList(handle); }},
        {"ds_stack",
         [&](TNObjectBase* o) {
             // Remove hands the stack back to the caller, which is why letGo deletes the result.
             handle = g_DSStackTable.Add(new CDS_Stack());
             RValue value = ObjectValue(o);
             g_DSStackTable.Get(handle)->Push(&value);
         },
         [&] { delete g_DSStackTable.Remove(handle); }},
        {"ds_queue slot after dequeue",
         [&](TNObjectBase* o) {
             // The queue counts as empty after the dequeue, yet the object must survive until the
             // queue is deleted. Marking therefore has to cover the slots and not just the entries
             // still waiting.
             handle = g_DSQueueTable.Add(new CDS_Queue());
             RValue value = ObjectValue(o);
             g_DSQueueTable.Get(handle)->Enqueue(&value);
             g_DSQueueTable.Get(handle)->Dequeue();  // the slot still holds it
         },
         [&] { delete g_DSQueueTable.Remove(handle); }},
        {"ds_queue slot left past a smaller copy",
         [&](TNObjectBase* o) {
             // Twenty zeros go in first, so the object is the twenty-first entry. Copying an empty
             // queue over this one leaves that old slot filled, far beyond the new contents.
             handle = g_DSQueueTable.Add(new CDS_Queue());
             CDS_Queue* queue = g_DSQueueTable.Get(handle);
             RValue value = ObjectValue(o), zero{};
             for (int i = 0; i < 20; i++) queue->Enqueue(&zero);
             queue->Enqueue(&value);
             CDS_Queue empty;
             queue->Copy(&empty);
         },
         [&] { delete g_DSQueueTable.Remove(handle); }},
        {"ds_priority value",
         [&](TNObjectBase* o) {
             handle = g_DSPriorityTable.Add(new CDS_Priority());
             RValue value = ObjectValue(o), priority{};
             g_DSPriorityTable.Get(handle)->Add(&value, &priority);
         },
         [&] { delete g_DSPriorityTable.Remove(handle); }},
        {"ds_priority priority",
         [&](TNObjectBase* o) {
             handle = g_DSPriorityTable.Add(new CDS_Priority());
             RValue value{}, priority = ObjectValue(o);
             g_DSPriorityTable.Get(handle)->Add(&value, &priority);
         },
         [&] { delete g_DSPriorityTable.Remove(handle); }},
        {"ds_grid",
         [&](TNObjectBase* o) {
             handle = DS_Grid_Create(3, 2);
             CDS_Grid* grid = g_DSGridTable.Get(handle);
             // Column 2 of row 1 in a grid three wide and two high: 2 + 1 * 3 = 5, the last of the
             // six cells, so a walk that stops short misses it.
             grid->cells[2 + 1 * 3] = ObjectValue(o);
         },
         [&] { delete g_DSGridTable.Remove(handle); }},
        {"instance of the current room",
         [&](TNObjectBase* o) {
             instance = new CInstance(0, 0, 100001, 0, false);
             *GetVarRef(instance, 2) = ObjectValue(o);
             room.activeHead = instance;
             Current_Room = &room;
         },
         [&] {
             // The room lets go of the instance before it is deleted, so neither the collector nor
             // the room is left with a dangling pointer.
             Current_Room = nullptr;
             room.activeHead = nullptr;
             delete instance;
         }},
        {"inactive instance of the current room",
         [&](TNObjectBase* o) {
             // Hangs on the inactive list instead, and holds the object by name where the case
             // before used a variable id.
             instance = new CInstance(0, 0, 100002, 0, false);
             TNObjectBase_AddObject(instance, "kept", o, 7);
             room.inactiveHead = instance;
             Current_Room = &room;
         },
         [&] {
             Current_Room = nullptr;
             room.inactiveHead = nullptr;
             delete instance;
         }},
        {"instance of a persistent room between rooms",
         [&](TNObjectBase* o) {
             instance = new CInstance(0, 0, 100003, 0, false);
             *GetVarRef(instance, 2) = ObjectValue(o);
             stored.activeHead = instance;
             // letGo clears just this flag. The room stays in the table with its instance, so the
             // flag alone decides whether the object lives; the loop below deletes the instance.
             stored.persistent = true;
             Room_Running = RoomArray{2, slots};
         },
         [&] { stored.persistent = false; }},
        {"the layer scripts' instance",
         [&](TNObjectBase* o) {
             LayerScriptInstance = new CInstance(0, 0, 0, -1, false);
             *GetVarRef(LayerScriptInstance, 2) = ObjectValue(o);
         },
         [&] {
             delete LayerScriptInstance;
             LayerScriptInstance = nullptr;
         }},
        {"locals of a running frame",
         [&](TNObjectBase* o) {
             // The rest of the frame was zeroed when it was declared, so the locals are the one
             // object it offers.
             frame.level.locals = o;
             CurrentVMFrame = &frame;
         },
         [&] { CurrentVMFrame = nullptr; }},
    };
    for (const HolderCase& c : cases) {
        Tracked tracked = NewObject();
        c.hold(tracked.object);
        VM_GarbageCollect();
        // Each run starts a new epoch, so the second one shows that the object is found again and
        // does not live on an old mark.
        VM_GarbageCollect();
        EXPECT_TRUE(tracked.Live()) << c.name;
        c.letGo();
        VM_GarbageCollect();
        EXPECT_FALSE(tracked.Live()) << c.name;
        // Only the persistent room case leaves an instance here; for the others this deletes null,
        // which does nothing.
        delete stored.activeHead;
        stored.activeHead = nullptr;
        Room_Running = RoomArray{};
        // Drops the "holder" entry some cases leave behind, so that holder becomes garbage for a
        // later collection.
        GlobalObject->namedList->Clear();
    }
}

TEST_F(GarbageCollect, OnlyUnreachableObjectsAreFreedAndInstancesNeverAre)
{
    Tracked kept = NewObject();
    Tracked child = NewObject();
    Tracked a = NewObject();
    Tracked b = NewObject();
    TNObjectBase_AddObject(GlobalObject, "kept", kept.object, 7);
    TNObjectBase_AddObject(kept.object, "child", child.object, 7);
    // A cycle reachable from nothing else.
    TNObjectBase_AddObject(a.object, "other", b.object, 7);
    // Each of the two is held by the other, so reference counts alone would keep both forever;
    // reachability from a root is what frees them.
    TNObjectBase_AddObject(b.object, "other", a.object, 7);
    // An instance outside every room is in the table but never swept; its
    // room deletes it.
    CInstance* loose = new CInstance(0, 0, 100010, 0, false);
    uint32_t before = GCEpoch;
    VM_GarbageCollect();
    EXPECT_EQ(GCEpoch, before + 1);
    EXPECT_TRUE(kept.Live());
    EXPECT_TRUE(child.Live());
    EXPECT_FALSE(a.Live());
    EXPECT_FALSE(b.Live());
    EXPECT_EQ(kept.object->markEpoch, GCEpoch);
    // A negative index would make the lookup below read outside the table, so the test stops here.
    ASSERT_GE(loose->tableIndex, 0);
    EXPECT_EQ(ScriptObjectTable.entries[loose->tableIndex], loose);
    // Has to happen before TearDown, which expects an empty table.
    delete loose;
}

TEST_F(GarbageCollect, NonPersistentStoredRoomsAndNonObjectValuesAreNoRoots)
{
    Tracked tracked = NewObject();
    CInstance* instance = new CInstance(0, 0, 100020, 0, false);
    *GetVarRef(instance, 1) = ObjectValue(tracked.object);
    CRoom left;
    // The persistent flag is not set and Current_Room is null, so this instance must not act as a
    // root.
    left.activeHead = instance;
    CRoom* slots[1] = {&left};
    Room_Running = RoomArray{1, slots};
    // A pointer value is not followed even when it points at an object.
    RValue pointer{};
    pointer.kind = KIND_PTR;
    // The object now has two holders that must not count. If either were followed, the one
    // expectation below would fail.
    pointer.ptr = tracked.object;
    *GetVarRef(GlobalObject, 9) = pointer;
    VM_GarbageCollect();
    EXPECT_FALSE(tracked.Live());
    *GetVarRef(GlobalObject, 9) = Undefined();
    left.activeHead = nullptr;
    delete instance;
}

TEST_F(GarbageCollect, LongChainsAndSelfHoldingArraysEnd)
{
    // Marking that called itself once per link would nest 50,000 calls deep here and could exhaust
    // the stack.
    const int length = 50000;
    std::vector<Tracked> chain;
    chain.push_back(NewObject());
    TNObjectBase_AddObject(GlobalObject, "head", chain[0].object, 7);
    for (int i = 1; i < length; i++) {
        chain.push_back(NewObject());
        *GetVarRef(chain[(size_t)i - 1].object, 1) = ObjectValue(chain[(size_t)i].object);
    }
    // An array whose element is the array itself, holding the tail too.
    RValue array = Undefined();
    *Array_GetElementRef(&array, 0) = ObjectValue(chain.back().object);
    // Element 1 refers back to its own array, so the walk ends only if it notices arrays it has
    // already visited.
    RValue* self = Array_GetElementRef(&array, 1);
    *self = RValue_TakeReference(&array);
    RValue_Copy(GetVarRef(GlobalObject, 2), &array);
    VM_GarbageCollect();
    int live = 0;
    for (const Tracked& t : chain) live += t.Live() ? 1 : 0;
    EXPECT_EQ(live, length);

    // Cuts the chain at its first link. All but the last object become unreachable, and that one
    // is still held by element 0 of the array.
    TNObjectBase_AddNull(GlobalObject, "head", 7);
    VM_GarbageCollect();
    EXPECT_TRUE(chain.back().Live());  // still in the array
    EXPECT_FALSE(chain.front().Live());
    // The array's reference to itself goes first; with it in place, releasing the two outer
    // references would not bring the count to zero.
    RValue_Release(Array_GetElementRef(&array, 1));
    RValue_Release(GetVarRef(GlobalObject, 2));
    RValue_Release(&array);
    VM_GarbageCollect();
    EXPECT_FALSE(chain.back().Live());
}

TEST_F(GarbageCollect, NothingHappensOutsideScriptObjectMode)
{
    Tracked tracked = NewObject();
    ScriptObjectModeFlag = false;
    uint32_t before = GCEpoch;
    VM_GarbageCollect();
    EXPECT_EQ(GCEpoch, before);
    EXPECT_TRUE(tracked.Live());
    // TearDown's own collection needs the mode back on to empty the table.
    ScriptObjectModeFlag = true;
}

TEST_F(GarbageCollect, SweepDeletesObjectsThatAreNotPlain)
{
    Tracked pair = NewObject();
    // Changed by hand on a plain record, so the sweep meets an unreachable object of another kind.
    pair.object->objectKind = OBJKIND_ACCESSOR;
    VM_GarbageCollect();
    EXPECT_FALSE(pair.Live());  // deleted, not pooled: ASan would see a leak otherwise
}

}  // namespace
