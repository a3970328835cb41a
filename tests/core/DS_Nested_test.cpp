/*
 * Checks how a list or map owns another through a real that holds the handle plus a mark bit in
 * its kind. Clearing or freeing a container destroys what its marked elements refer to, and
 * copying a container makes new structures for them, so that each has a single owner. The tests
 * build small trees, cycles and very deep chains, act on one container, then ask by handle which
 * structures still exist. Because freed handles can be given out again, several checks depend on
 * the order of frees and creations.
 */
#include "core/DS_Nested.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ListMapTestSupport.h"

namespace {

// Existence is judged by handle alone, so a new structure in a reused slot also counts as alive.
bool ListAlive(int handle) { return DS_Exists(DS_TYPE_LIST, handle); }
bool MapAlive(int handle) { return DS_Exists(DS_TYPE_MAP, handle); }

TEST(DSNested, OnlyMarkedRealsAreNested)
{
    // A mark counts only on a real: the same bits on a string or int32 kind are ignored.
    struct Case {
        uint32_t kind;
        bool nested;
    } cases[] = {
        {KIND_REAL, false},
        {KIND_REAL | KIND_MARK_LIST, true},
        {KIND_REAL | KIND_MARK_MAP, true},
        {KIND_REAL | KIND_MARK_LIST | KIND_MARK_MAP, true},
        {KIND_STRING | KIND_MARK_LIST, false},
        {KIND_INT32 | KIND_MARK_MAP, false},
    };
    for (const Case& c : cases) {
        RValue value = Real(0);
        value.kind = c.kind;
        EXPECT_EQ(DS_IsNested(&value), c.nested) << std::hex << c.kind;
    }
}

TEST(DSNested, ClearingDestroysOwnedStructuresDeletingDoesNot)
{
    int inner = MakeList({Real(1)});
    int innerMap = DS_CreateMap();
    int kept = MakeList({});
    int outer = MakeList({Marked(inner, KIND_MARK_LIST), Marked(innerMap, KIND_MARK_MAP), Marked(kept, KIND_MARK_LIST)});
    // Deleting index 2 drops the element but leaves its list alive and without an owner, so the
    // test frees it by hand. The clear that follows destroys the two structures still held, while
    // the outer list itself survives.
    ListOf(outer)->Delete(2);
    ListOf(outer)->Clear();
    EXPECT_FALSE(ListAlive(inner));
    EXPECT_FALSE(MapAlive(innerMap));
    EXPECT_TRUE(ListAlive(kept));
    DS_FreeList(kept);
    DS_FreeList(outer);
}

TEST(DSNested, TheMapMarkTakesPrecedence)
{
    // Give both tables a live structure at the same handle.
    std::vector<int> lists = {DS_CreateList()};
    std::vector<int> maps = {DS_CreateMap()};
    // The table that is behind gets another structure until the newest handles match. With list 2
    // and map 4, and the next slots free, lists 3 and 4 are made and the loop ends at 4.
    while (lists.back() != maps.back()) {
        if (lists.back() < maps.back()) {
            lists.push_back(DS_CreateList());
        } else {
            maps.push_back(DS_CreateMap());
        }
    }
    int same = lists.back();
    RValue both = Marked(same, KIND_MARK_LIST | KIND_MARK_MAP);
    // A value with both marks destroys one structure per call: first the map at that handle, and
    // the list only once the map is gone.
    DS_DestroyNested(&both);
    EXPECT_FALSE(MapAlive(same));
    EXPECT_TRUE(ListAlive(same));
    // With no map there, the list mark applies.
    DS_DestroyNested(&both);
    EXPECT_FALSE(ListAlive(same));
    for (int h : lists) DS_FreeList(h);
    for (int h : maps) DS_FreeMap(h);
}

TEST(DSNested, InvalidHandlesAreSkipped)
{
    // The handles are negative, too large for an int, and an int far past the slots used here.
    for (double handle : {-1.0, 1e12, 99999.0}) {
        RValue value = Real(handle);
        value.kind |= KIND_MARK_LIST;
        DS_DestroyNested(&value);
        RValue copy = Undefined();
        DS_CopyElement(&copy, &value);
        // Copying a marked value with no structure behind it keeps the number but drops the mark,
        // so the copy owns nothing.
        EXPECT_EQ(copy.kind, KIND_REAL);
        EXPECT_EQ(copy.val, handle);
    }
}

TEST(DSNested, CopyGivesEveryOwnedStructureOneOwner)
{
    int leaf = DS_CreateMap();
    MapPut(MapOf(leaf), Str("k"), Str("v"));
    int middle = MakeList({Marked(leaf, KIND_MARK_MAP), Real(5)});
    // The tree has three levels: source list, middle list, leaf map. Copying must therefore follow
    // marks inside an already copied list.
    int source = MakeList({Marked(middle, KIND_MARK_LIST), Str("s")});
    int copy = DS_CreateList();
    ListOf(copy)->Copy(ListOf(source));

    RValue* copiedMiddle = ListOf(copy)->GetValue(0);
    // The copied element keeps its mark but carries a new handle. A shared handle would give
    // middle two owners, and freeing both lists would destroy it twice.
    ASSERT_EQ(copiedMiddle->kind, KIND_REAL | KIND_MARK_LIST);
    int newMiddle = (int)copiedMiddle->val;
    EXPECT_NE(newMiddle, middle);
    RValue* copiedLeaf = ListOf(newMiddle)->GetValue(0);
    ASSERT_EQ(copiedLeaf->kind, KIND_REAL | KIND_MARK_MAP);
    int newLeaf = (int)copiedLeaf->val;
    EXPECT_NE(newLeaf, leaf);
    EXPECT_EQ(MapText(MapOf(newLeaf)), "{'k'='v'}");

    // Each destroy takes only its own tree.
    DS_FreeList(source);
    EXPECT_FALSE(ListAlive(middle));
    EXPECT_FALSE(MapAlive(leaf));
    EXPECT_TRUE(ListAlive(newMiddle));
    EXPECT_TRUE(MapAlive(newLeaf));
    // A structure that takes over a freed handle is not destroyed by the copy's owner.
    int reuse = DS_CreateList();
    // If the copy still held the old handle of middle, this free could destroy the list that has
    // since taken that slot.
    DS_FreeList(copy);
    EXPECT_FALSE(ListAlive(newMiddle));
    EXPECT_FALSE(MapAlive(newLeaf));
    EXPECT_TRUE(ListAlive(reuse));
    DS_FreeList(reuse);
}

TEST(DSNested, MapCopyCopiesOwnedValuesDeeply)
{
    int inner = MakeList({Real(1), Real(2)});
    int source = DS_CreateMap();
    MapPut(MapOf(source), Str("l"), Marked(inner, KIND_MARK_LIST));
    // The target is created with 16 while the source takes the default, so the key must be found
    // after a copy between differently created maps.
    int copy = DS_CreateMap(16);
    MapOf(copy)->Copy(MapOf(source));
    RValue key = Str("l");
    MapEntry* entry = MapOf(copy)->Find(&key);
    RValue_Release(&key);
    ASSERT_NE(entry, nullptr);
    int newInner = (int)entry->value.val;
    EXPECT_NE(newInner, inner);
    EXPECT_EQ(ListText(ListOf(newInner)), "[1, 2]");
    DS_FreeMap(source);
    DS_FreeMap(copy);
    EXPECT_FALSE(ListAlive(inner));
    EXPECT_FALSE(ListAlive(newInner));
}

TEST(DSNested, CyclesOfMarksEndWithoutDoubleDestruction)
{
    // A list that owns itself.
    int self = DS_CreateList();
    RValue own = Marked(self, KIND_MARK_LIST);
    ListOf(self)->Add(&own);
    int selfCopy = DS_CreateList();
    ListOf(selfCopy)->Copy(ListOf(self));
    // A structure met again during its own copy is not copied a second time; the element shows the
    // original's handle.
    EXPECT_EQ(Show(ListOf(selfCopy)->GetValue(0)), std::to_string(self));
    ListOf(self)->Clear();
    EXPECT_TRUE(ListAlive(self));
    // The clear removed the self reference, so it is added again for the free to meet it as well.
    ListOf(self)->Add(&own);
    DS_FreeList(self);
    EXPECT_FALSE(ListAlive(self));
    DS_FreeList(selfCopy);

    // A list and a map that own each other.
    int list = DS_CreateList();
    int map = DS_CreateMap();
    RValue ownsMap = Marked(map, KIND_MARK_MAP);
    ListOf(list)->Add(&ownsMap);
    MapPut(MapOf(map), Str("back"), Marked(list, KIND_MARK_LIST));
    int copy = DS_CreateList();
    ListOf(copy)->Copy(ListOf(list));
    // The map gets a fresh copy, but its way back leads to the list already being copied, so
    // 'back' still shows the original list's handle.
    int newMap = (int)ListOf(copy)->GetValue(0)->val;
    EXPECT_EQ(MapText(MapOf(newMap)), "{'back'=" + std::to_string(list) + "}");
    // Clearing the list destroys the map, whose own mark points back at the list being cleared;
    // that list must survive.
    ListOf(list)->Clear();
    EXPECT_FALSE(MapAlive(map));
    EXPECT_TRUE(ListAlive(list));
    DS_FreeList(list);
    DS_FreeList(copy);
    EXPECT_FALSE(MapAlive(newMap));
}

// Destroying the head of a chain nested far deeper than the stack could
// recurse takes the whole chain, lists in lists and lists and maps in turn,
// and frees every slot for reuse.
TEST(DSNested, DestroyingADeepChainTakesItAllWithoutRecursion)
{
    struct Case {
        const char* what;
        int depth;
        bool mixed;  // lists and maps in turn
    } cases[] = {{"lists", 100000, false}, {"lists and maps", 60000, true}};
    // Counts the occupied slots of both tables. Only differences are compared, so structures left
    // by other tests do not matter.
    auto live = [] {
        int alive = 0;
        for (int i = 0; i < g_DSListTable.count; i++) alive += g_DSListTable.slots[i] != nullptr;
        for (int i = 0; i < g_DSMapTable.count; i++) alive += g_DSMapTable.slots[i] != nullptr;
        return alive;
    };
    for (const Case& c : cases) {
        int before = live();
        int inner = DS_CreateList();
        bool innerIsMap = false;
        // Each pass wraps the current structure in a new container that owns it, so inner ends as
        // the head of the chain. In the mixed case pass 0 puts the list in a map and pass 1 puts
        // that map in a list; after 60000 passes the head is a list again.
        for (int i = 0; i < c.depth; i++) {
            RValue marked = Marked(inner, innerIsMap ? KIND_MARK_MAP : KIND_MARK_LIST);
            if (c.mixed && !innerIsMap) {
                inner = DS_CreateMap(1);
                MapPut(MapOf(inner), Str("next"), marked);
                innerIsMap = true;
            } else {
                inner = DS_CreateList();
                ListOf(inner)->Add(&marked);
                innerIsMap = false;
            }
        }
        // The innermost list comes on top of one container per pass: depth 100000 gives 100001
        // structures.
        EXPECT_EQ(live(), before + c.depth + 1) << c.what;
        // Only the head is freed, by the call matching its kind; the rest must go through the
        // marks.
        if (innerIsMap) DS_FreeMap(inner);
        else DS_FreeList(inner);
        EXPECT_EQ(live(), before) << c.what;
    }
}

}  // namespace
