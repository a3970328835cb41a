/*
 * Drives maps, lists and queues through their integer handles and checks the outcome by reading
 * the global tables or by calling ds_* built-ins through the registry. Those tables are shared by
 * every test in the process, so handles are compared with each other or with the table's count and
 * capacity, not with fixed numbers. Where a DSCapture is used, it is created before the calls
 * whose errors are examined.
 */
#include "core/DS_Native.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CDS_Queue.h"
#include "core/ListMapTestSupport.h"

namespace {

// The map must be live, since its pointer is used unchecked. Texts are shown in quotes, so a
// stored text "absent" would not be mistaken for a missing key.
std::string ValueOf(int map, const char* key)
{
    RValue k = Str(key);
    MapEntry* entry = DS_GetMap(map)->Find(&k);
    RValue_Release(&k);
    return entry != nullptr ? Show(&entry->value) : "absent";
}

TEST(DSMapCreateFromPairs, RealsAndTextsUnderStringKeysFirstValueWins)
{
    // Each pair is key, real, text. A non-null text decides the value, even an empty one: {"e", 1,
    // ""} stores '' and the 1 is ignored. A repeated key keeps its first value, so k=5 followed by
    // k='later' gives size 1 and 5.
    struct Case {
        std::vector<DSMapPair> pairs;
        int size;
        std::vector<std::pair<const char*, const char*>> expected;
    } cases[] = {
        {{{"id", 5, nullptr}, {"url", 0, "http://x"}}, 2, {{"id", "5"}, {"url", "'http://x'"}}},
        {{{"k", 5, nullptr}, {"k", 0, "later"}}, 1, {{"k", "5"}}},
        {{{"k", 0, "first"}, {"k", 6, nullptr}, {"e", 1, ""}}, 2, {{"k", "'first'"}, {"e", "''"}}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        int map = DS_MapCreateFromPairs((int)c.pairs.size(), c.pairs.empty() ? nullptr : c.pairs.data());
        ASSERT_NE(DS_GetMap(map), nullptr);
        // The bucket count is the same for zero, two or three pairs.
        EXPECT_EQ(DS_GetMap(map)->BucketCount(), 4096);
        EXPECT_EQ(CallDSReal("ds_map_size", {Real(map)}), c.size);
        for (const auto& [key, value] : c.expected) EXPECT_EQ(ValueOf(map, key), value) << key;
        DS_MapDestroy(map);
    }
}

TEST(DSMapCreateFromPairs, ReusesTheHandleOfADestroyedMap)
{
    DSMapPair pair = {"status", 200, nullptr};
    int first = DS_MapCreateFromPairs(1, &pair);
    // This map stays live while the first is destroyed. With handles 3 and 4, destroying 3 makes
    // the next creation return 3.
    int second = DS_MapCreateFromPairs(1, &pair);
    DS_MapDestroy(first);
    EXPECT_EQ(DS_GetMap(first), nullptr);
    int third = DS_MapCreateFromPairs(0, nullptr);
    EXPECT_EQ(third, first);
    EXPECT_EQ(DS_GetMap(third)->Size(), 0);
    DS_MapDestroy(second);
    DS_MapDestroy(third);
}

TEST(DSNativeMaps, GetMapAndDestroyAtTheEdgesOfTheTable)
{
    DSCapture capture;
    EXPECT_EQ(DS_GetMap(-1), nullptr);
    EXPECT_EQ(DS_GetMap(g_DSMapTable.capacity), nullptr);
    EXPECT_EQ(DS_GetMap(1 << 30), nullptr);
    int map = DS_CreateMap();
    DS_MapDestroy(map);
    // Destroying an emptied slot below count is silent, whereas a handle equal to count is
    // reported as bad.
    DS_MapDestroy(map);
    EXPECT_EQ(capture.LastError(), "");
    DS_MapDestroy(g_DSMapTable.count);
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);
}

TEST(DSNativeMaps, AddRealAndAddStringKeepExistingKeys)
{
    int map = DS_MapCreateFromPairs(0, nullptr);
    EXPECT_EQ(DS_MapAddReal(map, "a", 1), 1);
    EXPECT_EQ(DS_MapAddString(map, "b", "text"), 1);
    EXPECT_EQ(DS_MapAddReal(map, "b", 2), 0);
    EXPECT_EQ(DS_MapAddString(map, "a", "x"), 0);
    EXPECT_EQ(ValueOf(map, "a"), "1");
    EXPECT_EQ(ValueOf(map, "b"), "'text'");
    DS_MapDestroy(map);
    // A destroyed or negative handle also returns 0, so 0 alone does not tell an existing key from
    // a missing map.
    EXPECT_EQ(DS_MapAddReal(map, "a", 1), 0);
    EXPECT_EQ(DS_MapAddString(-5, "a", "x"), 0);
}

TEST(DSNativeMaps, ReservedSlotsStayEmptyUntilFilled)
{
    // Reserving yields an index below count whose slot is still null; storing a structure there
    // makes the handle live.
    int map = DS_ReserveMapIndex();
    EXPECT_EQ(DS_GetMap(map), nullptr);
    EXPECT_LT(map, g_DSMapTable.count);
    g_DSMapTable.slots[map] = new CDS_Map;
    EXPECT_NE(DS_GetMap(map), nullptr);
    DS_MapDestroy(map);

    int list = DS_ReserveListIndex();
    EXPECT_EQ(g_DSListTable.Get(list), nullptr);
    EXPECT_LT(list, g_DSListTable.count);
    g_DSListTable.slots[list] = new CDS_List;
    EXPECT_EQ(CallDSReal("ds_list_size", {Real(list)}), 0);
    DS_FreeList(list);
}

TEST(DSNativeQueues, NegativeHandlesDoNothing)
{
    DSCapture capture;
    DSQueueItem item = {1, nullptr};
    DS_QueueEnqueue(-1, 1, &item);
    DS_QueueClear(-1);
    // The output starts with a text so that any write by the dequeue would show.
    RValue out = Str("kept");
    DS_QueueDequeue(-1, &out);
    EXPECT_EQ(Show(out), "'kept'");
    RValue_Release(&out);
    EXPECT_EQ(DS_QueueSize(-1), 0);
    EXPECT_EQ(capture.LastError(), "");
}

TEST(DSNativeQueues, ADestroyedQueueReportsOncePerValue)
{
    DSCapture capture;
    int queue = DS_QueueCreate();
    CallDS("ds_queue_destroy", {Real(queue)});
    // Destroying the queue may log lines of its own, so only the difference counts: three values,
    // three reports.
    int before = 0;
    for (const std::string& line : capture.lines()) before += line.find(BAD_HANDLE) != std::string::npos;
    DSQueueItem items[] = {{1, nullptr}, {2, nullptr}, {3, nullptr}};
    DS_QueueEnqueue(queue, 3, items);
    int after = 0;
    for (const std::string& line : capture.lines()) after += line.find(BAD_HANDLE) != std::string::npos;
    EXPECT_EQ(after - before, 3);
    EXPECT_EQ(DS_QueueSize(queue), 0);
}

TEST(DSNativeQueues, PointersAndRealsGoThroughInOrder)
{
    int queue = DS_QueueCreate();
    int object = 0;
    DSQueueItem items[] = {{0, &object}, {2.5, nullptr}};
    DS_QueueEnqueue(queue, 2, items);
    EXPECT_EQ(DS_QueueSize(queue), 2);
    RValue out = Undefined();
    DS_QueueDequeue(queue, &out);
    EXPECT_EQ(out.kind, KIND_PTR);
    EXPECT_EQ(out.ptr, &object);
    // The pointer is borrowed: it refers to a local int, which releasing the value must not free.
    EXPECT_EQ(out.flags & RVALUE_FLAG_OWNED, 0u);
    DS_QueueDequeue(queue, &out);
    EXPECT_EQ(Show(out), "2.5");
    // An empty live queue overwrites the output with undefined, unlike a negative handle, which
    // leaves it untouched.
    DS_QueueDequeue(queue, &out);
    EXPECT_EQ(Show(out), "undef");
    EXPECT_EQ(DS_QueueSize(queue), 0);
    DS_QueueEnqueue(queue, 1, items);
    DS_QueueClear(queue);
    EXPECT_EQ(DS_QueueSize(queue), 0);
    CallDS("ds_queue_destroy", {Real(queue)});
}

}  // namespace
