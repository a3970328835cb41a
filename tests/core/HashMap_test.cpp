/*
 * Exercises a bucketed hash map whose caller supplies the hash for each append, walking its nodes
 * from both ends and then finding, removing and clearing them. Forward and Backward both return
 * keys in first-to-last order, so comparing the two checks the links in each direction. Most
 * elements are stack objects that the map only points at, so those tests empty the map by removal
 * or with a clear that keeps the elements.
 */
#include "core/HashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
    int key;
    static int deleted;
    // Runs for stack items as well as heap ones, so a test must zero the counter just before the
    // part it measures.
    ~Item() { deleted++; }
};
int Item::deleted = 0;

std::vector<int> Forward(const HashMap<Item>& map)
{
    std::vector<int> keys;
    for (HashNode<Item>* node = map.First(); node != nullptr; node = map.Next(node)) keys.push_back(node->element->key);
    return keys;
}

std::vector<int> Backward(const HashMap<Item>& map)
{
    std::vector<int> keys;
    // Front insertion undoes the reversed walk, so intact links give the same list as Forward.
    for (HashNode<Item>* node = map.Last(); node != nullptr; node = map.Previous(node)) keys.insert(keys.begin(), node->element->key);
    return keys;
}

HashNode<Item>* FindKey(const HashMap<Item>& map, uint32_t hash, int key)
{
    return map.Find(hash, [key](const Item* item) { return item->key == key; });
}

TEST(HashMap, IteratesBucketsInOrderAndEachBucketInInsertionOrder)
{
    HashMap<Item> map(4);
    Item items[] = {{1}, {2}, {3}, {4}, {5}};
    uint32_t hashes[] = {6, 1, 2, 9, 5};  // buckets 2, 1, 2, 1, 1
    for (int i = 0; i < 5; i++) map.Append(hashes[i], &items[i]);
    EXPECT_EQ(map.count, 5);
    // Bucket 1 holds keys 2, 4, 5 (hashes 1, 9, 5) and bucket 2 holds 1, 3 (hashes 6, 2).
    EXPECT_EQ(Forward(map), (std::vector<int>{2, 4, 5, 1, 3}));
    EXPECT_EQ(Backward(map), Forward(map));
    map.Clear(HASHMAP_KEEP_ELEMENTS);
}

TEST(HashMap, RehashKeepsEveryNodeFindableAndEachBucketInOrder)
{
    HashMap<Item> map(2);
    Item items[] = {{1}, {2}, {3}, {4}, {5}, {6}};
    uint32_t hashes[] = {6, 1, 2, 9, 5, 14};  // with 8 buckets: 6, 1, 2, 1, 5, 6
    for (int i = 0; i < 6; i++) map.Append(hashes[i], &items[i]);
    // With two buckets the chains were 1, 3, 6 and 2, 4, 5; hash 6 and hash 14 still share a
    // bucket among eight, so keys 1 and 6 must keep their order.
    map.Rehash(8);
    EXPECT_EQ(map.BucketCount(), 8);
    EXPECT_EQ(map.count, 6);
    EXPECT_EQ(Forward(map), (std::vector<int>{2, 4, 3, 5, 1, 6}));
    EXPECT_EQ(Backward(map), Forward(map));
    for (int i = 0; i < 6; i++) EXPECT_EQ(FindKey(map, hashes[i], items[i].key)->element, &items[i]) << i;
    map.Remove(FindKey(map, 6, 1));
    EXPECT_EQ(Forward(map), (std::vector<int>{2, 4, 3, 5, 6}));
    map.Clear(HASHMAP_KEEP_ELEMENTS);
}

TEST(HashMap, FindMatchesHashAndElementRemoveRelinks)
{
    HashMap<Item> map(1);
    Item items[] = {{1}, {2}, {3}};
    map.Append(7, &items[0]);
    map.Append(7, &items[1]);
    map.Append(8, &items[2]);
    EXPECT_EQ(FindKey(map, 7, 2)->element, &items[1]);
    EXPECT_EQ(FindKey(map, 8, 2), nullptr);  // right element, other hash
    EXPECT_EQ(FindKey(map, 7, 3), nullptr);
    // One bucket chains all three nodes, so the cases unlink a middle node, then the head, then
    // the sole remaining one.
    struct Case {
        int key;
        uint32_t hash;
        std::vector<int> left;
    } cases[] = {{2, 7, {1, 3}}, {1, 7, {3}}, {3, 8, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(map.Remove(FindKey(map, c.hash, c.key)), &items[c.key - 1]);
        EXPECT_EQ(Forward(map), c.left);
        EXPECT_EQ(Backward(map), c.left);
    }
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(map.First(), nullptr);
    EXPECT_EQ(map.Last(), nullptr);
}

TEST(HashMap, ClearDeletesElementsOnlyWhenAsked)
{
    HashMap<Item> map(16);
    Item kept{1};
    map.Append(3, &kept);
    map.Clear(HASHMAP_KEEP_ELEMENTS);
    EXPECT_EQ(map.count, 0);
    Item::deleted = 0;
    // Hashes 0, 5 and 10 fall in different buckets of the 16, so the clear has to visit more than
    // one chain.
    for (int i = 0; i < 3; i++) map.Append((uint32_t)i * 5, new Item{i});
    map.Clear(HASHMAP_DELETE_ELEMENTS);
    EXPECT_EQ(Item::deleted, 3);
    EXPECT_EQ(map.count, 0);
    map.Append(3, &kept);
    EXPECT_EQ(Forward(map), std::vector<int>{1});
    map.Clear(HASHMAP_KEEP_ELEMENTS);
    Item::deleted = 0;
}

}  // namespace
