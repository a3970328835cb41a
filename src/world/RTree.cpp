// The R-tree of instance boxes: insertion with the quadratic split, removal
// with reinsertion of dissolved nodes, the box and line searches.
#include "world/RTree.h"

#include <algorithm>
#include <bit>

#include "core/MemoryManager.h"

namespace {

// The candidates of one split: a full node's entries and the new one.
const int SPLIT_TOTAL = RTREE_MAX_ENTRIES + 1;

// Working state of one split. group, count, cover and coverArea change together through Assign;
// cover[g] means nothing while count[g] is 0.
struct RTreeSplitScratch {
    int32_t group[SPLIT_TOTAL];  // -1 unassigned, 0 or 1
    int32_t count[2];
    RTreeRect cover[2];
    float coverArea[2];
    RTreeBranch candidates[SPLIT_TOTAL];
    RTreeRect coverAll;
    float coverAllArea;
};

// Deep enough for any tree that fits in memory (each level at least doubles).
const int REINSERT_LIMIT = 64;

// Puts a candidate in a group and refreshes that group's cover and area. The count goes up last
// because its zero value marks the first member, whose box replaces the unset cover instead of
// being joined to it.
void Assign(RTreeSplitScratch* s, int candidate, int group)
{
    s->group[candidate] = group;
    const RTreeRect& box = s->candidates[candidate].box;
    s->cover[group] = s->count[group] == 0 ? box : RTreeRect_Union(s->cover[group], box);
    s->coverArea[group] = RTreeRect_Area(s->cover[group]);
    s->count[group]++;
}

// Tries each pair and starts the two groups with the pair that would waste the most area in one
// box. Boxes 0..2 by 0..2 and 8..10 by 0..2 have a union of area 20, so the waste is 20 - 4 - 4 =
// 12; two identical boxes of area 4 give -4.
void ChooseSeeds(RTreeSplitScratch* s)
{
    float area[SPLIT_TOTAL];
    for (int i = 0; i < SPLIT_TOTAL; i++) area[i] = RTreeRect_Area(s->candidates[i].box);
    // Waste can be negative but not below minus the whole cover's area, so the search starts just
    // under that. The default seeds 0 and 1 are distinct, so both groups get a member even if no
    // pair beats the start.
    float worst = -s->coverAllArea - 1;
    int seed0 = 0, seed1 = 1;
    for (int a = 0; a < SPLIT_TOTAL - 1; a++) {
        for (int b = a + 1; b < SPLIT_TOTAL; b++) {
            float waste =
                RTreeRect_Area(RTreeRect_Union(s->candidates[a].box, s->candidates[b].box)) - area[a] - area[b];
            if (waste > worst) {
                worst = waste;
                seed0 = a;
                seed1 = b;
            }
        }
    }
    Assign(s, seed0, 0);
    Assign(s, seed1, 1);
}

// Seeds the groups, then repeatedly places the candidate with the strongest preference, measuring
// the rest again each round because the covers have grown. On return each candidate is in group 0
// or 1 and neither group is below RTREE_MIN_ENTRIES.
void ChooseGroups(RTreeSplitScratch* s)
{
    for (int i = 0; i < SPLIT_TOTAL; i++) s->group[i] = -1;
    s->count[0] = s->count[1] = 0;
    s->coverArea[0] = s->coverArea[1] = 0;
    ChooseSeeds(s);
    // A group that reaches this size leaves exactly RTREE_MIN_ENTRIES candidates for the other.
    // With 9 candidates and a minimum of 2, for instance, the limit would be 7.
    const int limit = SPLIT_TOTAL - RTREE_MIN_ENTRIES;
    while (s->count[0] + s->count[1] < SPLIT_TOTAL && s->count[0] < limit && s->count[1] < limit) {
        // Preferences are never negative, so -1 lets the first unassigned candidate win and chosen
        // is set before Assign uses it.
        float biggest = -1;
        int chosen = -1, chosenGroup = 0;
        for (int i = 0; i < SPLIT_TOTAL; i++) {
            if (s->group[i] != -1) continue;
            const RTreeRect& box = s->candidates[i].box;
            float growth0 = RTreeRect_Area(RTreeRect_Union(box, s->cover[0])) - s->coverArea[0];
            float growth1 = RTreeRect_Area(RTreeRect_Union(box, s->cover[1])) - s->coverArea[1];
            // The sign picks the group that grows less and the size tells how much it matters:
            // growths of 10 and 4 give -6, so group 1 with a preference of 6. Equal growths fall
            // to group 0 with preference 0.
            float diff = growth1 - growth0;
            int group = 0;
            if (diff < 0) {
                group = 1;
                diff = -diff;
            }
            // Among equally strong preferences, the candidate whose group has fewer members goes
            // first, which keeps the groups more even.
            if (diff > biggest || (diff == biggest && s->count[group] < s->count[chosenGroup])) {
                biggest = diff;
                chosen = i;
                chosenGroup = group;
            }
        }
        Assign(s, chosen, chosenGroup);
    }
    // One group hit the limit with candidates left over. They all go to the other group, whatever
    // its growth, to bring it up to the minimum.
    if (s->count[0] + s->count[1] < SPLIT_TOTAL) {
        int group = s->count[0] >= limit ? 1 : 0;
        for (int i = 0; i < SPLIT_TOTAL; i++) {
            if (s->group[i] == -1) Assign(s, i, group);
        }
    }
}

// The node scans below test all RTREE_MAX_ENTRIES slots without branches
// and keep the bits of the first count: slots past the count hold stale but
// readable entries (pool nodes start zeroed and only their first word is
// reused by the free stack). Walking the set bits visits entries in order.
unsigned CountMask(const RTreeNode* node) { return (1u << node->count) - 1; }

// Bit i: entry i overlaps box.
unsigned OverlapMask(const RTreeNode* node, const RTreeRect& box)
{
    unsigned mask = 0;
    for (int i = 0; i < RTREE_MAX_ENTRIES; i++) mask |= (unsigned)RTreeRect_Overlap(node->entries[i].box, box) << i;
    // With a count of 3 the mask is binary 111, so a match on a stale slot such as 5 is dropped.
    return mask & CountMask(node);
}

// Bit i: entry i holds instance.
unsigned DataMask(const RTreeNode* node, const CInstance* instance)
{
    unsigned mask = 0;
    for (int i = 0; i < RTREE_MAX_ENTRIES; i++) mask |= (unsigned)(node->entries[i].data == instance) << i;
    return mask & CountMask(node);
}

}  // namespace

RTreeRect RTreeRect_Union(const RTreeRect& a, const RTreeRect& b)
{
    return RTreeRect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                     std::max(a.maxY, b.maxY)};
}

// Sides are max minus min, so a box whose minX equals its maxX has area 0 however tall it is.
float RTreeRect_Area(const RTreeRect& rect)
{
    return (float)(rect.maxX - rect.minX) * (float)(rect.maxY - rect.minY);
}

// ---- the pool ----

RTree::RTree(int nodesPerBlock)
{
    pool = (RTreeNodePool*)MEMORY_ALLOC(sizeof(RTreeNodePool));
    pool->nodesPerBlock = nodesPerBlock;
    pool->blocks = (RTreeNode**)MEMORY_ALLOC(sizeof(RTreeNode*));
    pool->blocks[0] = (RTreeNode*)MEMORY_ALLOC(sizeof(RTreeNode) * (size_t)nodesPerBlock);
    pool->blockCount = 1;
    pool->usedInLastBlock = 0;
    pool->freeStack = nullptr;
    // The tree starts as a single empty leaf. AllocNode leaves the level at -1, so it must be set
    // here for insertion to find level 0.
    root = AllocNode();
    root->level = 0;
}

// Nodes live inside the blocks, so freeing the blocks releases the whole tree without walking it.
// The instances are not touched.
RTree::~RTree()
{
    for (int i = 0; i < pool->blockCount; i++) MEMORY_FREE(pool->blocks[i]);
    MEMORY_FREE(pool->blocks);
    MEMORY_FREE(pool);
}

// Takes a freed node first, then the next unused one of the last block, then a new block. The node
// comes back with stale entries and level -1; the caller must set its level.
RTreeNode* RTree::AllocNode()
{
    RTreeNode* node;
    if (pool->freeStack != nullptr) {
        node = pool->freeStack;
        // The link sits in the node's first word, so it is read before the count and level are
        // reset below.
        pool->freeStack = *(RTreeNode**)node;
    } else {
        if (pool->usedInLastBlock == pool->nodesPerBlock) {
            // Nodes index the instances, which are already held.
            MEMORY_GROW_OR_EXIT(pool->blocks, (size_t)pool->blockCount + 1);
            // Only the array of block pointers is resized; existing blocks stay where they are, so
            // node pointers held by the tree remain valid.
            RTreeNode* block = (RTreeNode*)MEMORY_ALLOC(sizeof(RTreeNode) * (size_t)pool->nodesPerBlock);
            if (block == nullptr)
                MemoryManager_OutOfMemory(sizeof(RTreeNode) * (size_t)pool->nodesPerBlock, __FILE__, __LINE__);
            pool->blocks[pool->blockCount++] = block;
            pool->usedInLastBlock = 0;
        }
        node = &pool->blocks[pool->blockCount - 1][pool->usedInLastBlock++];
    }
    node->count = 0;
    node->level = -1;
    return node;
}

// The link overwrites the node's first word, so nothing may be read from the node afterwards. Its
// memory stays with the pool until the tree is destroyed.
void RTree::FreeNode(RTreeNode* node)
{
    *(RTreeNode**)node = pool->freeStack;
    pool->freeStack = node;
}

// The node must hold at least one entry, as the union starts from entry 0 without looking at the
// count.
RTreeRect RTree::Cover(const RTreeNode* node)
{
    RTreeRect cover = node->entries[0].box;
    for (int i = 1; i < node->count; i++) cover = RTreeRect_Union(cover, node->entries[i].box);
    return cover;
}

// ---- insertion ----

void RTree::SplitNode(RTreeNode* node, const RTreeBranch& branch, RTreeNode** sibling)
{
    RTreeSplitScratch s;
    // The entries are copied out first because node is emptied and refilled in place below.
    for (int i = 0; i < RTREE_MAX_ENTRIES; i++) s.candidates[i] = node->entries[i];
    s.candidates[RTREE_MAX_ENTRIES] = branch;
    s.coverAll = s.candidates[0].box;
    for (int i = 1; i < SPLIT_TOTAL; i++) s.coverAll = RTreeRect_Union(s.coverAll, s.candidates[i].box);
    s.coverAllArea = RTreeRect_Area(s.coverAll);
    ChooseGroups(&s);
    RTreeNode* other = AllocNode();
    // Both halves stand at the same height, and insertion and removal steer by this number.
    other->level = node->level;
    node->count = 0;
    for (int i = 0; i < SPLIT_TOTAL; i++) {
        RTreeNode* target = s.group[i] == 0 ? node : other;
        target->entries[target->count++] = s.candidates[i];
    }
    *sibling = other;
}

// Returns true when the node was full and had to split. The caller must then recompute the node's
// box and give *sibling an entry in the parent.
bool RTree::AddBranch(const RTreeBranch& branch, RTreeNode* node, RTreeNode** sibling)
{
    if (node->count < RTREE_MAX_ENTRIES) {
        node->entries[node->count++] = branch;
        return false;
    }
    SplitNode(node, branch, sibling);
    return true;
}

// The entry whose box grows least to cover box; equal growth: the smaller;
// equal again: the earlier. The choice is made by selects, not jumps.
static int ChooseEntry(const RTreeNode* node, const RTreeRect& box)
{
    int chosen = 0;
    float bestArea = RTreeRect_Area(node->entries[0].box);
    float bestIncrease = RTreeRect_Area(RTreeRect_Union(node->entries[0].box, box)) - bestArea;
    for (int i = 1; i < node->count; i++) {
        float area = RTreeRect_Area(node->entries[i].box);
        float increase = RTreeRect_Area(RTreeRect_Union(node->entries[i].box, box)) - area;
        // If two entries of area 100 and 25 both already contain the box, each grows by 0 and the
        // one of area 25 is taken.
        bool better = (increase < bestIncrease) | ((increase == bestIncrease) & (area < bestArea));
        chosen = better ? i : chosen;
        bestIncrease = better ? increase : bestIncrease;
        bestArea = better ? area : bestArea;
    }
    return chosen;
}

// Descends to the node at the given level and adds the branch there: 0 for an instance, higher for
// a subtree put back by Remove. Returns true when this node split, leaving *sibling for the caller
// to link.
bool RTree::InsertAtLevel(const RTreeBranch& branch, RTreeNode* node, RTreeNode** sibling, int level)
{
    if (node->level > level) {
        // ChooseEntry reads entry 0 unconditionally, so an empty inner node has to be turned away
        // first.
        if (node->count == 0) return false;
        int i = ChooseEntry(node, branch.box);
        RTreeNode* childSibling = nullptr;
        if (!InsertAtLevel(branch, node->entries[i].child, &childSibling, level)) {
            node->entries[i].box = RTreeRect_Union(node->entries[i].box, branch.box);
            return false;
        }
        // The split moved some of the child's entries to the sibling, so its box may have shrunk
        // and is rebuilt rather than widened.
        node->entries[i].box = Cover(node->entries[i].child);
        RTreeBranch added{Cover(childSibling), childSibling, nullptr};
        return AddBranch(added, node, sibling);
    }
    if (node->level == level) return AddBranch(branch, node, sibling);
    return false;
}

// Inserts from the root and returns true when the root itself split. The tree then gains a level
// at the top, which keeps the leaves at level 0, and *rootPointer changes.
bool RTree::Insert(const RTreeBranch& branch, RTreeNode** rootPointer, int level)
{
    RTreeNode* sibling = nullptr;
    RTreeNode* old = *rootPointer;
    if (!InsertAtLevel(branch, old, &sibling, level)) return false;
    RTreeNode* top = AllocNode();
    top->level = old->level + 1;
    top->entries[0] = RTreeBranch{Cover(old), old, nullptr};
    top->entries[1] = RTreeBranch{Cover(sibling), sibling, nullptr};
    top->count = 2;
    *rootPointer = top;
    return true;
}

// ---- removal ----

bool RTree::RemoveAtLevel(const RTreeRect& box, CInstance* instance, RTreeNode* node, RTreeNode** reinsert,
                          int* reinsertCount)
{
    if (node->level == 0) {
        unsigned mask = DataMask(node, instance);
        if (mask == 0) return false;
        int i = std::countr_zero(mask);
        // The last entry fills the gap, so removal does not preserve the order of entries.
        node->entries[i] = node->entries[--node->count];
        return true;
    }
    // Only children overlapping the box are searched, so it must overlap the box the instance was
    // stored with. Several may overlap, hence the loop; clearing the lowest set bit turns 0110
    // into 0100.
    for (unsigned mask = OverlapMask(node, box); mask != 0; mask &= mask - 1) {
        int i = std::countr_zero(mask);
        RTreeNode* child = node->entries[i].child;
        if (!RemoveAtLevel(box, instance, child, reinsert, reinsertCount)) continue;
        if (child->count >= RTREE_MIN_ENTRIES) {
            node->entries[i].box = Cover(child);
        } else {
            // An underfull child is unlinked but not freed, since Remove still needs its entries.
            // Only one path is unwound, so each level adds at most one node.
            if (*reinsertCount < REINSERT_LIMIT) reinsert[(*reinsertCount)++] = child;
            node->entries[i] = node->entries[--node->count];
        }
        return true;
    }
    return false;
}

// Returns 0 when the instance was removed and 1 when it was not found, the reverse of
// RemoveAtLevel's true and false.
int RTree::Remove(const RTreeRect& box, CInstance* instance, RTreeNode** rootPointer)
{
    RTreeNode* reinsert[REINSERT_LIMIT];
    int reinsertCount = 0;
    if (!RemoveAtLevel(box, instance, *rootPointer, reinsert, &reinsertCount)) return 1;
    while (reinsertCount > 0) {
        RTreeNode* node = reinsert[--reinsertCount];
        // Each entry returns to the level it came from, so subtrees keep their leaves at level 0.
        // The node is freed only after the loop, or an insertion that splits could be handed it
        // while it is still being read.
        for (int i = 0; i < node->count; i++) Insert(node->entries[i], rootPointer, node->level);
        FreeNode(node);
    }
    // Read after the reinsertions, which may have replaced the root. An inner root with one child
    // gives way to that child; a leaf root may hold one entry or none.
    RTreeNode* top = *rootPointer;
    if (top->count == 1 && top->level > 0) {
        *rootPointer = top->entries[0].child;
        FreeNode(top);
    }
    return 0;
}

// ---- searches ----

int SpatialTreeQuery(RTree* tree, RTreeNode* node, const RTreeRect& box, int* found, RTreeCallback callback,
                     void* context)
{
    // The mask is taken before the callbacks run, so a callback must not insert into or remove
    // from this tree.
    unsigned mask = OverlapMask(node, box);
    if (node->level > 0) {
        for (; mask != 0; mask &= mask - 1) {
            int i = std::countr_zero(mask);
            if (SpatialTreeQuery(tree, node->entries[i].child, box, found, callback, context) == 0) return 0;
        }
        return 1;
    }
    for (; mask != 0; mask &= mask - 1) {
        int i = std::countr_zero(mask);
        (*found)++;
        // Already counted in found, so the instance that stops the search is included. A null
        // callback just counts; the 0 passes up through every level and ends the whole search.
        if (callback != nullptr && callback(node->entries[i].data, context) == 0) return 0;
    }
    return 1;
}

// Clips the line to the box's columns, then compares heights. The line must run left to right
// (xExtent not negative). A box reaches up to, but not including, its max plus 1.
static bool LineHits(const RTreeRect& box, const RTreeLine& line)
{
    float minX = (float)box.minX, minY = (float)box.minY, maxX = (float)box.maxX, maxY = (float)box.maxY;
    float x1 = line.startX, x2 = line.startX + line.xExtent;
    float ya = line.startY, yb = line.startY + line.yExtent;
    if (x1 >= maxX + 1 || x2 < minX) return false;
    if (std::min(ya, yb) >= maxY + 1 || std::max(ya, yb) < minY) return false;
    float xa = x1;
    if (x1 < minX) {
        // Moves the left end to the box's edge along the slope. For columns 10..20 and a line from
        // (0, 0) to (30, 30), ya becomes 10 and the next clip brings yb to 20. x2 is at least minX
        // here, so the divisor is above 0.
        ya = ya + (yb - ya) * (minX - x1) / (x2 - x1);
        xa = minX;
    }
    if (x2 > maxX) yb = yb + (maxX - x2) * (yb - ya) / (x2 - xa);
    // With both ends clipped, the line misses only if they lie on the same side, above or below;
    // ends on opposite sides mean it crosses.
    if (ya < minY && yb < minY) return false;
    if (ya >= maxY + 1 && yb >= maxY + 1) return false;
    return true;
}

// Follows the same contract as SpatialTreeQuery for found, a null callback and the 0 that stops
// the search, but tests the entries one by one with LineHits.
int RTree::SearchLine(RTreeNode* node, const RTreeLine& line, int* found, RTreeCallback callback, void* context)
{
    for (int i = 0; i < node->count; i++) {
        if (!LineHits(node->entries[i].box, line)) continue;
        if (node->level > 0) {
            if (SearchLine(node->entries[i].child, line, found, callback, context) == 0) return 0;
        } else {
            (*found)++;
            if (callback != nullptr && callback(node->entries[i].data, context) == 0) return 0;
        }
    }
    return 1;
}
