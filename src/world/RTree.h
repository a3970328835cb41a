// The R-tree of instance boxes: Guttman's tree with the quadratic split, at
// most 6 and at least 2 entries a node, over inclusive integer boxes (boxes
// that only touch overlap). Nodes come from blocks of 1024 and go back to a
// free stack; the memory manager is called only for a new block and by the
// destructor. Both searches are recursive and allocate nothing; their
// callbacks must not change the tree. Game thread only.
#pragma once

#include <cstdint>

struct CInstance;
struct RTreeNode;

// min x, min y, max x, max y; both ends inclusive.
struct RTreeRect {
    int32_t minX, minY, maxX, maxY;
};

struct RTreeBranch {
    RTreeRect box;
    RTreeNode* child;  // inner nodes
    CInstance* data;   // leaves
};

const int RTREE_MAX_ENTRIES = 6;
const int RTREE_MIN_ENTRIES = 2;
const int RTREE_NODES_PER_BLOCK = 1024;

struct RTreeNode {
    int32_t count;  // entries in use
    int32_t level;  // 0 leaf; -1 fresh from the pool
    RTreeBranch entries[RTREE_MAX_ENTRIES];
};

struct RTreeNodePool {
    int32_t nodesPerBlock;
    RTreeNode** blocks;
    int32_t blockCount;
    int32_t usedInLastBlock;
    RTreeNode* freeStack;  // a freed node's first word holds the previous top
};

// The segment from (startX, startY) to (startX + xExtent, startY + yExtent);
// the start is its left end (xExtent >= 0).
struct RTreeLine {
    float startX, startY, xExtent, yExtent;
};

// Search callback: 0 stops the whole search.
typedef int (*RTreeCallback)(CInstance* instance, void* context);

// Without branches: the node scans test every entry and pay for a jump
// only per hit.
inline bool RTreeRect_Overlap(const RTreeRect& a, const RTreeRect& b)
{
    return (a.minX <= b.maxX) & (b.minX <= a.maxX) & (a.minY <= b.maxY) & (b.minY <= a.maxY);
}
RTreeRect RTreeRect_Union(const RTreeRect& a, const RTreeRect& b);
// (max x - min x) * (max y - min y) in floats.
float RTreeRect_Area(const RTreeRect& rect);

class RTree {
public:
    explicit RTree(int nodesPerBlock);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    // Adds the branch at level (0 for an instance); true when the root split.
    bool Insert(const RTreeBranch& branch, RTreeNode** root, int level);
    // Removes the leaf entry of instance under entries overlapping box: 0
    // removed, 1 none found.
    int Remove(const RTreeRect& box, CInstance* instance, RTreeNode** root);
    int SearchLine(RTreeNode* node, const RTreeLine& line, int* found, RTreeCallback callback, void* context);
    // The union of a node's entries.
    static RTreeRect Cover(const RTreeNode* node);

    RTreeNodePool* pool;
    RTreeNode* root;

private:
    RTreeNode* AllocNode();
    void FreeNode(RTreeNode* node);
    bool InsertAtLevel(const RTreeBranch& branch, RTreeNode* node, RTreeNode** sibling, int level);
    bool AddBranch(const RTreeBranch& branch, RTreeNode* node, RTreeNode** sibling);
    void SplitNode(RTreeNode* node, const RTreeBranch& branch, RTreeNode** sibling);
    bool RemoveAtLevel(const RTreeRect& box, CInstance* instance, RTreeNode* node, RTreeNode** reinsert,
                       int* reinsertCount);
};

// The box search from node: every leaf entry overlapping box is counted and
// passed to callback (null: count only). 0 when a callback stopped it.
int SpatialTreeQuery(RTree* tree, RTreeNode* node, const RTreeRect& box, int* found, RTreeCallback callback,
                     void* context);
