/*
 * Checks the spatial tree against small hand-placed layouts and then against a long random run
 * compared with a plain scan. Entries carry fake instance pointers that map to and from integers,
 * so a search result can be compared as a list of numbers. Each test builds its own tree and
 * changes it through insert and remove calls that receive the address of the root pointer, because
 * a split or a collapse can change which node is the root. Searches report hits through a
 * callback, whose return value decides whether they go on.
 */
#include "world/RTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// The tree never reads its data: tokens stand for instances.
char g_tokens[4096];
// The pointer is only an address within g_tokens and must never be dereferenced as an instance.
// Indices have to stay below 4096; the largest used here is 1499.
CInstance* Token(int i) { return reinterpret_cast<CInstance*>(&g_tokens[i]); }
int TokenIndex(const CInstance* instance) { return (int)(reinterpret_cast<const char*>(instance) - g_tokens); }

// Level 0 puts the entry in a leaf, which is why its child pointer is null.
void Add(RTree& tree, int i, RTreeRect box) { tree.Insert(RTreeBranch{box, nullptr, Token(i)}, &tree.root, 0); }

// Returning 1 lets the search continue; a 0 would end it at this hit.
int CollectInto(CInstance* instance, void* context)
{
    static_cast<std::vector<int>*>(context)->push_back(TokenIndex(instance));
    return 1;
}

// A result of 1 means the search ran to its end without being stopped. Hits are sorted because
// their order depends on how the tree happens to be shaped, and callers compare against ascending
// lists.
std::vector<int> Found(RTree& tree, RTreeRect box)
{
    std::vector<int> found;
    int count = 0;
    EXPECT_EQ(SpatialTreeQuery(&tree, tree.root, box, &count, CollectInto, &found), 1);
    EXPECT_EQ(count, (int)found.size());
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<int> FoundOnLine(RTree& tree, RTreeLine line)
{
    std::vector<int> found;
    int count = 0;
    EXPECT_EQ(tree.SearchLine(tree.root, line, &count, CollectInto, &found), 1);
    std::sort(found.begin(), found.end());
    return found;
}

// Every inner entry's box covers its child, every node but the root holds
// 2..6 entries, and levels drop by one per step down; the leaf entries count.
int CheckNode(const RTreeNode* node, bool isRoot)
{
    if (!isRoot) {
        EXPECT_GE(node->count, RTREE_MIN_ENTRIES);
    }
    EXPECT_LE(node->count, RTREE_MAX_ENTRIES);
    // The recursion has to end here, since leaf entries hold a token and a null child.
    if (node->level == 0) return node->count;
    int leaves = 0;
    for (int i = 0; i < node->count; i++) {
        const RTreeNode* child = node->entries[i].child;
        EXPECT_EQ(child->level, node->level - 1);
        RTreeRect cover = RTree::Cover(child);
        const RTreeRect& box = node->entries[i].box;
        // Containment is enough: a box larger than its child's cover still leads searches to the
        // right entries, while a smaller one would hide some.
        EXPECT_TRUE(box.minX <= cover.minX && box.minY <= cover.minY && box.maxX >= cover.maxX &&
                    box.maxY >= cover.maxY);
        leaves += CheckNode(child, false);
    }
    return leaves;
}

TEST(RTree, AnEmptyTreeFindsNothingAndTouchingBoxesOverlap)
{
    RTree tree(RTREE_NODES_PER_BLOCK);
    int count = 0;
    EXPECT_EQ(SpatialTreeQuery(&tree, tree.root, RTreeRect{-100, -100, 100, 100}, &count, nullptr, nullptr), 1);
    EXPECT_EQ(count, 0);

    Add(tree, 1, RTreeRect{0, 0, 9, 9});
    // Both edges of a box belong to it. For the box 0..9, a query starting at 9 hits and one
    // starting at 10 misses.
    struct Case {
        RTreeRect query;
        bool hit;
    } cases[] = {
        {{9, 9, 20, 20}, true},     // shares the corner pixel
        {{10, 0, 20, 9}, false},    // the next column
        {{-5, 9, 0, 15}, true},     // shares the bottom-left corner
        {{3, 3, 3, 3}, true},       // one point inside
        {{0, 10, 9, 10}, false},    // the row below
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!Found(tree, c.query).empty(), c.hit) << c.query.minX << "," << c.query.minY;
    }
}

TEST(RTree, SplitsMakeLeavesOfAtLeastTwoAndARootOneLevelHigher)
{
    RTree tree(RTREE_NODES_PER_BLOCK);
    for (int i = 0; i < 6; i++) Add(tree, i, RTreeRect{i * 10, 0, i * 10 + 5, 5});
    EXPECT_EQ(tree.root->level, 0);
    EXPECT_EQ(tree.root->count, 6);
    // Six entries fill the root leaf, so the seventh forces a split into two leaves under a new
    // root at level 1.
    Add(tree, 6, RTreeRect{60, 0, 65, 5});
    ASSERT_EQ(tree.root->level, 1);
    ASSERT_EQ(tree.root->count, 2);
    int a = tree.root->entries[0].child->count, b = tree.root->entries[1].child->count;
    EXPECT_EQ(a + b, 7);
    EXPECT_GE(std::min(a, b), 2);
    EXPECT_EQ(Found(tree, RTreeRect{0, 0, 65, 5}), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(CheckNode(tree.root, true), 7);
}

TEST(RTree, RemovalDissolvesThinNodesAndCollapsesTheRoot)
{
    RTree tree(RTREE_NODES_PER_BLOCK);
    for (int i = 0; i < 7; i++) Add(tree, i, RTreeRect{i * 10, 0, i * 10 + 5, 5});
    ASSERT_EQ(tree.root->level, 1);
    // Removing down to below the split's minimum leaves one leaf again.
    for (int i = 0; i < 5; i++) EXPECT_EQ(tree.Remove(RTreeRect{i * 10, 0, i * 10 + 5, 5}, Token(i), &tree.root), 0);
    // Seven entries less five leave two, which fit in a single leaf, so the root is back at level
    // 0.
    EXPECT_EQ(tree.root->level, 0);
    EXPECT_EQ(Found(tree, RTreeRect{-1000, -1000, 1000, 1000}), (std::vector<int>{5, 6}));
    // Not there (any more): nothing changes.
    EXPECT_EQ(tree.Remove(RTreeRect{0, 0, 5, 5}, Token(0), &tree.root), 1);
    EXPECT_EQ(tree.Remove(RTreeRect{0, 0, 5, 5}, Token(6), &tree.root), 0);  // the box is not compared in a leaf
    EXPECT_EQ(Found(tree, RTreeRect{-1000, -1000, 1000, 1000}), std::vector<int>{5});
}

TEST(RTree, AnEntryUnderABoxThatNoLongerOverlapsIsOnlyFoundThroughTheRootCover)
{
    RTree tree(RTREE_NODES_PER_BLOCK);
    for (int i = 0; i < 40; i++) Add(tree, i, RTreeRect{i * 10, 0, i * 10 + 5, 5});
    ASSERT_GT(tree.root->level, 0);
    // Forty entries cannot fit in one leaf, so removal must descend through inner boxes. This box
    // overlaps none of them, so the token is not reached and the result is 1.
    EXPECT_EQ(tree.Remove(RTreeRect{1000, 1000, 1005, 1005}, Token(3), &tree.root), 1);
    // The root's cover overlaps every subtree, so the descent reaches token 3 wherever it is
    // stored.
    EXPECT_EQ(tree.Remove(RTree::Cover(tree.root), Token(3), &tree.root), 0);
    EXPECT_TRUE(Found(tree, RTreeRect{30, 0, 35, 5}).empty());
}

TEST(RTree, LinesHitTheBoxesTheyCross)
{
    RTree tree(RTREE_NODES_PER_BLOCK);
    Add(tree, 0, RTreeRect{0, 0, 9, 9});
    Add(tree, 1, RTreeRect{20, 0, 29, 9});
    Add(tree, 2, RTreeRect{0, 20, 9, 29});
    // A line is a start point followed by an offset, not an end point. {0, 29, 29, -29} runs from
    // (0, 29) to (29, 0): it crosses boxes 2 and 1 but misses box 0, where x + y is at most 18.
    struct Case {
        const char* name;
        RTreeLine line;
        std::vector<int> hits;
    } cases[] = {
        {"vertical inside a column", {5, -10, 0, 50}, {0, 2}},
        {"vertical between columns", {15, -10, 0, 50}, {}},
        {"vertical on the last column", {9, 0, 0, 5}, {0}},
        {"vertical one past it", {10, 0, 0, 5}, {}},
        {"horizontal through the top row", {-5, 3, 40, 0}, {0, 1}},
        {"diagonal down", {0, 0, 30, 30}, {0}},
        {"diagonal up from the lower box", {0, 29, 29, -29}, {1, 2}},
        {"passes above", {-5, -1, 40, 0}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FoundOnLine(tree, c.line), c.hits) << c.name;
}

TEST(RTree, ACallbackReturningZeroStopsTheSearch)
{
    RTree tree(RTREE_NODES_PER_BLOCK);
    // All twenty boxes overlap the query and are spread over several leaves, so a count of 1 shows
    // that the stop ends the whole search and not just one node. The hit that stops it is still
    // counted.
    for (int i = 0; i < 20; i++) Add(tree, i, RTreeRect{0, 0, 5, 5});
    int count = 0;
    auto stop = [](CInstance*, void*) { return 0; };
    EXPECT_EQ(SpatialTreeQuery(&tree, tree.root, RTreeRect{0, 0, 1, 1}, &count, stop, nullptr), 0);
    EXPECT_EQ(count, 1);
    count = 0;
    EXPECT_EQ(tree.SearchLine(tree.root, RTreeLine{0, 0, 5, 5}, &count, stop, nullptr), 0);
    EXPECT_EQ(count, 1);
}

// Random inserts, moves and removals agree with a brute-force search, and
// the tree keeps its shape; nodes come back through the free stack.
TEST(RTree, ManyChangesAgreeWithABruteForceSearch)
{
    RTree tree(16);  // small blocks: the pool grows several times
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-500, 500), size(0, 40);
    std::vector<RTreeRect> boxes(1500);
    std::vector<bool> present(boxes.size(), false);
    auto randomBox = [&] {
        int x = coordinate(random), y = coordinate(random);
        // Braced initialisers are evaluated left to right, so the width is always drawn before the
        // height.
        return RTreeRect{x, y, x + size(random), y + size(random)};
    };
    for (int round = 0; round < 6000; round++) {
        int i = (int)(random() % boxes.size());
        if (!present[i]) {
            boxes[i] = randomBox();
            Add(tree, i, boxes[i]);
            present[i] = true;
        } else if (random() % 2) {
            EXPECT_EQ(tree.Remove(boxes[i], Token(i), &tree.root), 0);
            present[i] = false;
        } else {
            // A move is a removal followed by an insert. The old box must stay in boxes[i] until
            // Remove has used it to find the entry.
            EXPECT_EQ(tree.Remove(boxes[i], Token(i), &tree.root), 0);
            boxes[i] = randomBox();
            Add(tree, i, boxes[i]);
        }
    }
    int live = (int)std::count(present.begin(), present.end(), true);
    EXPECT_EQ(CheckNode(tree.root, true), live);
    for (int q = 0; q < 200; q++) {
        RTreeRect query = randomBox();
        std::vector<int> expected;
        // Ascending indices give the same order as the sorted search result, so the lists compare
        // directly.
        for (size_t i = 0; i < boxes.size(); i++) {
            if (present[i] && RTreeRect_Overlap(boxes[i], query)) expected.push_back((int)i);
        }
        ASSERT_EQ(Found(tree, query), expected);
    }
}

}  // namespace
