/*
 * Checks the hash map from 32-bit integer keys to pointers, both through its functions and by
 * looking into its slots, where a hash of 0 marks an empty one. Each test gets a new map of the
 * room capacity, freed afterwards. The tests go from growth, collisions and replacement to awkward
 * keys, emptying and a long random run.
 */
#include "room/IntMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>

namespace {

class IntMapTest : public ::testing::Test {
protected:
    void SetUp() override { IntMap_Init(&map, INTMAP_ROOM_CAPACITY); }
    void TearDown() override { IntMap_Free(&map); }

    // One is added so that Value(0) is not null, which is what a lookup gives for an absent key.
    static void* Value(intptr_t n) { return (void*)(n + 1); }

    // Scans the slots directly instead of using IntMap_Find, so a test can see where a key was
    // placed; -1 when it is nowhere.
    int SlotOf(int32_t key) const
    {
        for (int i = 0; i < map.capacity; i++) {
            if (map.slots[i].hash != 0 && map.slots[i].key == key) return i;
        }
        return -1;
    }

    IntMap map;
};

TEST_F(IntMapTest, GrowsBeforeCountingTheEntryPastTheLimit)
{
    EXPECT_EQ(map.growthLimit, 102);
    // The limit is 128 * 0.8 cut to 102. Insert 103 still sees a count of 102 and does not grow;
    // insert 104 sees 103, past the limit, and doubles the map first.
    for (int key = 0; key < 103; key++) IntMap_Insert(&map, key, Value(key));
    EXPECT_EQ(map.capacity, 128);
    EXPECT_EQ(map.count, 103);
    IntMap_Insert(&map, 103, Value(103));
    EXPECT_EQ(map.capacity, 256);
    EXPECT_EQ(map.mask, 255);
    EXPECT_EQ(map.growthLimit, 204);
    EXPECT_EQ(map.count, 104);
    for (int key = 0; key < 104; key++) EXPECT_EQ(IntMap_Find(&map, key), Value(key)) << key;
}

TEST_F(IntMapTest, CollidingKeysSitSideBySideAndRemovalShiftsBack)
{
    IntMap_Insert(&map, 0, Value(0));
    // With 128 slots, keys 0 and 128 have the same home slot, so the second goes one further.
    // Removing the first must pull it back, or the gap would cut it off from its home.
    IntMap_Insert(&map, 128, Value(128));
    EXPECT_EQ(SlotOf(0), 1);
    EXPECT_EQ(SlotOf(128), 2);
    IntMap_Remove(&map, 0);
    EXPECT_EQ(SlotOf(128), 1);
    EXPECT_EQ(map.slots[2].hash, 0u);
    EXPECT_EQ(IntMap_Find(&map, 0), nullptr);
    EXPECT_EQ(IntMap_Find(&map, 128), Value(128));
    EXPECT_EQ(map.count, 1);
    IntMap_Remove(&map, 0);  // absent: nothing changes
    EXPECT_EQ(map.count, 1);
}

TEST_F(IntMapTest, ReplacingAKeyKeepsTheCount)
{
    EXPECT_EQ(IntMap_Find(&map, 5), nullptr);
    IntMap_Insert(&map, 5, Value(1));
    IntMap_Insert(&map, 5, Value(2));
    EXPECT_EQ(IntMap_Find(&map, 5), Value(2));
    EXPECT_EQ(map.count, 1);
    IntMap_Remove(&map, 5);
    EXPECT_EQ(map.count, 0);
}

// Keys outside the ids the rooms give out share hashes with others (or hash
// to the empty mark); each still finds its own value.
TEST_F(IntMapTest, KeysWithSharedOrZeroHashesStayApart)
{
    const int32_t keys[] = {-2, 0x7FFFFFFE, -1, INT_MAX, INT_MIN, 0};
    for (int i = 0; i < 6; i++) IntMap_Insert(&map, keys[i], Value(i));
    EXPECT_EQ(map.count, 6);
    for (int i = 0; i < 6; i++) EXPECT_EQ(IntMap_Find(&map, keys[i]), Value(i)) << keys[i];
    // INT_MAX is at index 3 of the keys, so it must still give Value(3) once -1 is gone.
    IntMap_Remove(&map, -1);
    EXPECT_EQ(IntMap_Find(&map, -1), nullptr);
    EXPECT_EQ(IntMap_Find(&map, INT_MAX), Value(3));
}

TEST_F(IntMapTest, EmptyingKeepsTheGrownCapacity)
{
    // 300 keys pass the limits 102 and 204, so the map has grown twice by now.
    for (int key = 0; key < 300; key++) IntMap_Insert(&map, key, Value(key));
    int capacity = map.capacity;
    IntMap_Empty(&map);
    EXPECT_EQ(map.capacity, capacity);
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(map.growthLimit, (int)(capacity * 0.8));
    EXPECT_EQ(IntMap_Find(&map, 7), nullptr);
}

// Inserts and removals in a random mix agree with an ordinary map, and every
// entry stays within reach of its home slot.
TEST_F(IntMapTest, MixedInsertsAndRemovalsAgreeWithAReferenceMap)
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(26);
    std::map<int32_t, void*> reference;
    for (int step = 0; step < 20000; step++) {
        int32_t key = (int32_t)(random() % 600);
        if (random() % 3 == 0) {
            IntMap_Remove(&map, key);
            reference.erase(key);
        } else {
            // The step number makes each stored value distinct, so a stale one left by a
            // replacement shows up.
            IntMap_Insert(&map, key, Value(step));
            reference[key] = Value(step);
        }
    }
    ASSERT_EQ(map.count, (int)reference.size());
    // Goes over the whole key range, so removed keys are checked to be absent too.
    for (int32_t key = 0; key < 600; key++) {
        auto found = reference.find(key);
        EXPECT_EQ(IntMap_Find(&map, key), found == reference.end() ? nullptr : found->second) << key;
    }
}

}  // namespace
