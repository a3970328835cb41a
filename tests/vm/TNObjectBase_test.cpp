/*
 * Exercises the object records of the VM: variable cells found by id through a property map, the
 * optional slot array, the list of named properties and the global table that registers objects.
 * Freed plain records, and the cells they used, go back to pools, so several tests read a freed
 * record or allocate right after a free to see what was kept. Pool and table counts are
 * process-wide and are compared with a value taken at the start. The named-property tests need
 * ScriptObjectModeFlag and declared variable names before they allocate.
 */
#include "vm/TNObjectBase.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "JSTestSupport.h"
#include "data/GameImage.h"
#include "host/Runner_Reset.h"
#include "vm/CVariableList.h"
#include "vm/Code_Variable.h"
#include "world/CInstance.h"

namespace {

TEST(TNObjectBase, PropertyMapGrowsAtTheEighthAndFourteenthId)
{
    TNObjectBase* object = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    // The map grows when an id is added while the count is already above the limit. Seven ids
    // exceed the limit of 6 but still fit in 8; the eighth finds a count of 7 and doubles the
    // capacity. In the same way the fourteenth finds 13 above 12. The limits match eight tenths of
    // the capacity, rounded down: 6, 12 and 25.
    struct Step {
        int ids;
        int capacity;
        int limit;
    } steps[] = {{1, 8, 6}, {7, 8, 6}, {8, 16, 12}, {13, 16, 12}, {14, 32, 25}};
    // Carried over from step to step, so each step adds just the ids still lacking.
    int added = 0;
    for (const Step& step : steps) {
        while (added < step.ids) GetVarRef(object, 100000 + added++);
        ASSERT_NE(object->propertyMap, nullptr);
        EXPECT_EQ(object->propertyMap->capacity, step.capacity) << step.ids << " ids";
        EXPECT_EQ(object->propertyMap->growLimit, step.limit) << step.ids << " ids";
        EXPECT_EQ(object->propertyMap->count, step.ids);
    }
    TNObjectBase_Free(object);
}

TEST(TNObjectBase, SameIdSameCellAndNewCellsHaveTheDefaultKind)
{
    TNObjectBase* object = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    std::vector<RValue*> cells;
    for (int id : {5, 100000, 3, 77, -1, -2}) {
        RValue* cell = GetVarRef(object, id);
        EXPECT_EQ(cell->kind, (uint32_t)KIND_UNSET) << id;
        RValue_SetReal(cell, id);
        cells.push_back(cell);
    }
    // A set drops duplicates, so equal sizes mean that no two ids share a cell.
    std::set<RValue*> distinct(cells.begin(), cells.end());
    EXPECT_EQ(distinct.size(), cells.size());
    int i = 0;
    for (int id : {5, 100000, 3, 77, -1, -2}) {
        EXPECT_EQ(GetVarRef(object, id), cells[(size_t)i++]) << id;
        EXPECT_EQ(GetVarRef(object, id)->val, id);
    }
    // The second round of lookups must not have added anything: six ids, six entries.
    EXPECT_EQ(object->propertyMap->count, 6);
    TNObjectBase_Free(object);
}

TEST(TNObjectBase, FreeReleasesValuesAndReturnsCellsToThePool)
{
    int usedBefore = ValueCellPool_UsedCount();
    TNObjectBase* object = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    RValue_SetString(GetVarRef(object, 1), "kept only here");
    RValue_SetReal(GetVarRef(object, 2), 4);
    EXPECT_EQ(ValueCellPool_UsedCount(), usedBefore + 2);
    TNObjectBase_Free(object);
    EXPECT_EQ(ValueCellPool_UsedCount(), usedBefore);
    // The record is read after its free. That works for pooled records, whose memory stays in
    // place; the map pointer must be cleared so that the next user does not find the old
    // variables.
    EXPECT_EQ(object->propertyMap, nullptr);
}

TEST(TNObjectBase, ReusedRecordGetsALargerSlotArrayBeforeItsKindsAreWritten)
{
    TNObjectBase* small = TNObjectBase_Alloc(2, (int32_t)KIND_UNSET, true);
    RValue_SetString(&small->slots[1], "released on free");
    TNObjectBase_Free(small);
    // The pooled record has an array made for 2 slots. It must be enlarged before the 40 kinds are
    // written, or the writes would run past its end.
    TNObjectBase* reused = TNObjectBase_Alloc(40, (int32_t)KIND_UNSET, true);
    EXPECT_EQ(reused, small);  // the pool hands the record back
    EXPECT_EQ(reused->slotCount, 40u);
    EXPECT_GE(reused->slotCapacity, 40u);
    for (uint32_t i = 0; i < 40; i++) {
        EXPECT_EQ(reused->slots[i].kind, (uint32_t)KIND_UNSET) << i;
        // The payload must be cleared as well as the kind, since slot 1 held a string pointer in
        // the record's earlier life.
        EXPECT_EQ(reused->slots[i].v64, 0) << i;
    }
    EXPECT_NE(reused->tableIndex, -1);
    TNObjectBase_Free(reused);
}

TEST(TNObjectBase, UndefinedDefaultKindMakesUndefinedSlots)
{
    TNObjectBase* object = TNObjectBase_Alloc(3, (int32_t)KIND_UNDEFINED, true);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(object->slots[i].kind, (uint32_t)KIND_UNDEFINED) << i;
    TNObjectBase_Free(object);
}

TEST(ScriptObjectTable, GrowsByHalfAndReusesTheFreedEntry)
{
    std::vector<TNObjectBase*> objects;
    int start = ScriptObjectTable.count;
    objects.push_back(TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false));
    // Read after the first allocation, so that the table already has storage.
    int capacity = ScriptObjectTable.capacity;  // 128 in a fresh process
    EXPECT_GE(capacity, 128);
    for (int growth = 0; growth < 2; growth++) {
        while (ScriptObjectTable.count < capacity) objects.push_back(TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false));
        // A table that is exactly full has not grown yet; the next object makes it grow. From 128
        // entries the two rounds lead to 192 and then 288.
        EXPECT_EQ(ScriptObjectTable.capacity, capacity);
        objects.push_back(TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false));
        capacity = capacity * 3 / 2;
        EXPECT_EQ(ScriptObjectTable.capacity, capacity);
    }

    TNObjectBase* middle = objects[objects.size() / 2];
    int freedIndex = middle->tableIndex;
    TNObjectBase_Free(middle);
    // The entry is emptied in place and nothing moves up, so the indices stored in the other
    // objects stay valid.
    EXPECT_EQ(ScriptObjectTable.entries[freedIndex], nullptr);
    EXPECT_EQ(middle->tableIndex, -1);
    TNObjectBase* next = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    EXPECT_EQ(next->tableIndex, freedIndex);
    // The loop below frees whatever the list names, so the list must name the object that is now
    // live.
    objects[objects.size() / 2] = next;
    for (TNObjectBase* object : objects) TNObjectBase_Free(object);
    EXPECT_EQ(ScriptObjectTable.count, start);
}

TEST(TNObjectBase, InstancesAreRegisteredAndAreDeletedOnFree)
{
    int count = ScriptObjectTable.count;
    auto* instance = new CInstance(1, 2, 100001, 0, false);
    EXPECT_EQ(instance->objectKind, OBJKIND_INSTANCE);
    ASSERT_GE(instance->tableIndex, 0);
    EXPECT_EQ(ScriptObjectTable.entries[instance->tableIndex], instance);
    EXPECT_EQ(ScriptObjectTable.count, count + 1);
    // Gives the instance a string of its own, so that the destructor has a variable to release.
    RValue_SetString(GetVarRef(instance, 100003), "instance variable");
    TNObjectBase_Free(instance);  // deleted through its own destructor
    EXPECT_EQ(ScriptObjectTable.count, count);
}

// Named properties need the object-model flag and the variable-name tables.
class NamedProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ScriptObjectModeFlag = true;
        // The two sizes leave room for the highest index used in each scope: 1 for the global name
        // and 2 for the instance name.
        Code_Variable_InitTables(2, 3);
        Code_Variable_SetName("score", -5, 1);
        Code_Variable_SetName("speed", -1, 2);
    }
    void TearDown() override
    {
        Runner_ResetAll();
        ScriptObjectModeFlag = false;
    }
};

TEST_F(NamedProperties, DeclaredVariablesBelowTheSlotCountAreHeldById)
{
    TNObjectBase* object = TNObjectBase_Alloc(3, (int32_t)KIND_UNSET, false);
    ASSERT_NE(object->namedList, nullptr);
    // The name is declared with id 2, which is below the slot count of 3, so both ways of asking
    // must lead to the same cell and the named list stays empty.
    EXPECT_EQ(FindOrAddProperty(object, "speed"), GetVarRef(object, 2));
    EXPECT_EQ(object->namedList->count, 0);
    RValue* named = FindOrAddProperty(object, "score");  // a global name: named here
    EXPECT_EQ(object->namedList->count, 1);
    EXPECT_EQ(FindOrAddProperty(object, "score"), named);

    TNObjectBase* global = TNObjectBase_Alloc(3, (int32_t)KIND_UNSET, false);
    // A global name is resolved by id just for the object that is GlobalObject, so the test puts
    // its own object there for one lookup and restores the old one before anything is freed.
    TNObjectBase* previous = GlobalObject;
    GlobalObject = global;
    EXPECT_EQ(FindOrAddProperty(global, "score"), GetVarRef(global, 1));
    EXPECT_EQ(global->namedList->count, 0);
    GlobalObject = previous;

    TNObjectBase* narrow = TNObjectBase_Alloc(1, (int32_t)KIND_UNSET, false);
    FindOrAddProperty(narrow, "speed");  // slot 2 is beyond its slot count
    EXPECT_EQ(narrow->namedList->count, 1);
    for (TNObjectBase* each : {object, global, narrow}) TNObjectBase_Free(each);
}

TEST_F(NamedProperties, AddersStoreWithTheirFlagsUnlessNotExtensible)
{
    TNObjectBase* object = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    TNObjectBase* other = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    TNObjectBase_AddReal(object, "real", 2.5, 7);
    TNObjectBase_AddInt(object, "int", -3, 6);
    TNObjectBase_AddBool(object, "bool", 1, 0);
    TNObjectBase_AddString(object, "text", "hello", 4);
    TNObjectBase_AddObject(object, "child", other, 6);
    TNObjectBase_AddNull(object, "none", 1);
    TNObjectBase_AddString(object, "text", "replaced", 2);  // the old string is released
    RValue value = {};
    RValue_SetString(&value, "copied");
    TNObjectBase_AddValue(object, "value", &value, 5);
    // The stored property must survive the release of its source; its text is read again below.
    RValue_Release(&value);

    // Ints and bools have no kind of their own here: both are stored as reals, with the flags
    // exactly as passed.
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t flags;
    } cases[] = {{"real", KIND_REAL, 7}, {"int", KIND_REAL, 6},      {"bool", KIND_REAL, 0},   {"text", KIND_STRING, 2},
                 {"child", KIND_OBJECT, 6}, {"none", KIND_NULL, 1}, {"value", KIND_STRING, 5}};
    for (const Case& c : cases) {
        RValue* stored = FindOrAddProperty(object, c.name);
        EXPECT_EQ(RValue_Kind(stored), c.kind) << c.name;
        EXPECT_EQ(stored->flags, c.flags) << c.name;
    }
    EXPECT_EQ(FindOrAddProperty(object, "int")->val, -3);
    EXPECT_STREQ(FindOrAddProperty(object, "text")->pRefString->text, "replaced");
    EXPECT_STREQ(FindOrAddProperty(object, "value")->pRefString->text, "copied");
    EXPECT_EQ(FindOrAddProperty(object, "child")->pObj, other);

    // No flag has been stored yet, and an object without one counts as extensible.
    EXPECT_TRUE(JS_IsExtensible(object));
    TNObjectBase_AddReal(object, "[[Extensible]]", 0, 0);
    EXPECT_FALSE(JS_IsExtensible(object));
    int count = object->namedList->count;
    // The add is dropped silently, so the count is the way to notice it.
    TNObjectBase_AddReal(object, "late", 1, 7);
    EXPECT_EQ(object->namedList->count, count);

    // An object without its own flag takes its prototype's.
    TNObjectBase_AddObject(other, "[[Prototype]]", object, 0);
    EXPECT_FALSE(JS_IsExtensible(other));
    // The two objects refer to each other, so freeing the first must not free the second along
    // with it.
    TNObjectBase_Free(object);
    TNObjectBase_Free(other);
}

TEST_F(NamedProperties, FreedRecordsKeepAnEmptiedNamedList)
{
    TNObjectBase* object = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    TNObjectBase_AddString(object, "name", "value", 7);
    CVariableList* list = object->namedList;
    TNObjectBase_Free(object);
    EXPECT_EQ(object->namedList, list);
    EXPECT_EQ(list->count, 0);
}

TEST(RValueNewObject, MakesAnObjectOfTheInstanceVariableCount)
{
    RValue value = {};
    RValue_NewObject(&value);
    ASSERT_EQ(RValue_Kind(&value), KIND_OBJECT);
    EXPECT_EQ(value.pObj->slotCount, (uint32_t)VARI_InstanceCount);
    // The slot count is set although there is no array: it marks which ids count as declared and
    // does not promise storage.
    EXPECT_EQ(value.pObj->slots, nullptr);
    EXPECT_EQ(value.pObj->defaultKind, (int32_t)KIND_UNSET);
    TNObjectBase_Free(value.pObj);
}

class PlainObjects : public jstest::JSTest {};

TEST_F(PlainObjects, SetupGivesPrototypeClassAndHooks)
{
    RValue value = jstest::UnsetValue();
    TNObjectBase* object = JS_NewPlainObject(&value);
    EXPECT_EQ(JS_GetPrototypeObject(object), ObjectPrototype);
    EXPECT_TRUE(JS_HasClass(object, "Object"));
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "[[Extensible]]")->val, 1.0);
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "[[GetOwnProperty]]")->ptr, (void*)&JS_DefaultGetOwnProperty);
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "[[Delete]]")->ptr, (void*)&JS_DefaultDelete);
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "[[DefineOwnProperty]]")->ptr, (void*)&JS_DefaultDefineOwnProperty);
    // Prototype, class, extensible flag and the three hooks make up the six entries.
    EXPECT_EQ(object->namedList->count, 6);
}

// A record that lived without slots keeps its capacity in the pool: when it
// comes back with a slot array, the array is as long as that capacity.
TEST(TNObjectBase, ReusedRecordsSlotArrayCoversItsCapacity)
{
    TNObjectBase* wide = TNObjectBase_Alloc(40, (int32_t)KIND_UNSET, false);
    TNObjectBase_Free(wide);
    TNObjectBase* narrow = TNObjectBase_Alloc(2, (int32_t)KIND_UNSET, true);
    ASSERT_EQ(narrow, wide);
    ASSERT_GE(narrow->slotCapacity, 40u);
    for (uint32_t i = 0; i < narrow->slotCapacity; i++) narrow->slots[i].v64 = i;  // ASan checks the length
    // The slots now hold bare counters. With a slot count of zero the free does not go through
    // them as values.
    narrow->slotCount = 0;
    TNObjectBase_Free(narrow);
}

}  // namespace
