// Motion-planning grids: see the header.
#include "world/Motion_Grid.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Path.h"
#include "world/CInstance.h"

// Keeps motion-planning grids in a table, edits their cells and finds routes through them. Calls
// that take an index look it up through Motion_GridGet, so a bad index turns into null and is
// dealt with there. Rectangles and instance boxes become clamped cell ranges before any cell is
// written. A route request has a fixed order: Search floods the cells with distance marks,
// BuildPath follows the marks back from the goal, and ClearMarks frees them again. The marks live
// in the grid itself and all searches share one queue, so two searches cannot overlap.
static CGrid** GridTable;
static int GridCount;

int Motion_GridCreate(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight)
{
    if (hcells < 1 || vcells < 1 || cellWidth < 1 || cellHeight < 1) {
        Error_Report("mp_grid_create: the numbers of cells and the cell sizes must be 1 or more", 0);
        return -1;
    }
    // The product is taken in 64 bits because it can pass the int32 range: 50000 by 50000 cells is
    // 2,500,000,000. The limit of 536,870,911 cells keeps both cellCount and the byte size of the
    // array within an int32.
    if ((int64_t)hcells * vcells > INT32_MAX / (int64_t)sizeof(int32_t)) {
        Error_Report("mp_grid_create: too many cells", 0);
        return -1;
    }
    auto* grid = (CGrid*)MEMORY_ALLOC(sizeof(CGrid));
    grid->left = left;
    grid->top = top;
    grid->cellWidth = cellWidth;
    grid->cellHeight = cellHeight;
    grid->hcells = hcells;
    grid->vcells = vcells;
    grid->cellCount = hcells * vcells;
    grid->cells = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * grid->cellCount);
    // The first empty slot is reused: with grids 0, 1 and 2 made and grid 1 destroyed, the next
    // grid gets index 1. An index kept after its grid was destroyed can therefore come to mean
    // another grid.
    int slot = 0;
    while (slot < GridCount && GridTable[slot] != nullptr) slot++;
    if (grid->cells == nullptr || (slot == GridCount && !MEMORY_GROW(GridTable, (size_t)GridCount + 1))) {
        Error_Report("mp_grid_create: out of memory", 0);
        MEMORY_FREE(grid->cells);
        MEMORY_FREE(grid);
        return -1;
    }
    if (slot == GridCount) GridCount++;
    GridTable[slot] = grid;
    return slot;
}

CGrid* Motion_GridGet(int index)
{
    if (index < 0 || index >= GridCount) return nullptr;
    return GridTable[index];
}

static void FreeGrid(CGrid* grid)
{
    MEMORY_FREE(grid->cells);
    MEMORY_FREE(grid);
}

void Motion_GridDestroy(int index)
{
    CGrid* grid = Motion_GridGet(index);
    if (grid == nullptr) return;
    FreeGrid(grid);
    // The slot is emptied and not removed, so the other grids keep their indices and a second
    // destroy of this one finds null.
    GridTable[index] = nullptr;
}

void Motion_GridDestroyAll()
{
    for (int i = 0; i < GridCount; i++) {
        if (GridTable[i] != nullptr) FreeGrid(GridTable[i]);
    }
    MEMORY_FREE(GridTable);
    GridTable = nullptr;
    GridCount = 0;
}

void Motion_GridClearAll(int index)
{
    CGrid* grid = Motion_GridGet(index);
    if (grid != nullptr) memset(grid->cells, 0, sizeof(int32_t) * grid->cellCount);
}

static int32_t* CellAt(CGrid* grid, int h, int v)
{
    if (grid == nullptr || h < 0 || h >= grid->hcells || v < 0 || v >= grid->vcells) return nullptr;
    // With 5 rows, cell (2, 3) is entry 2 * 5 + 3 = 13. Each axis needs its own bounds test: (0,
    // 7) would otherwise land on entry 7, which is cell (1, 2).
    return &grid->cells[h * grid->vcells + v];
}

static void SetCell(int index, int h, int v, int32_t value)
{
    int32_t* cell = CellAt(Motion_GridGet(index), h, v);
    if (cell != nullptr) *cell = value;
}

void Motion_GridClearCell(int index, int h, int v) { SetCell(index, h, v, GRID_CELL_FREE); }
void Motion_GridAddCell(int index, int h, int v) { SetCell(index, h, v, GRID_CELL_BLOCKED); }

int Motion_GridGetCell(int index, int h, int v)
{
    int32_t* cell = CellAt(Motion_GridGet(index), h, v);
    return cell != nullptr ? *cell : GRID_CELL_BLOCKED;
}

// The cells a span of room coordinates touches along one axis: truncating
// divisions, clamped to the grid (first > last when none).
static void CellSpan(int64_t low, int64_t high, int32_t origin, int32_t size, int32_t count, int* first, int* last)
{
    // With origin 0, size 32 and 10 cells, the span 40..100 gives cells 1 to 3. A high of 400
    // gives 12, clamped to 9; a low of 400 leaves first at 12 above last at 9.
    int64_t a = (low - origin) / size;
    int64_t b = (high - origin) / size;
    *first = (int)std::max<int64_t>(a, 0);
    *last = (int)std::min<int64_t>(b, count - 1);
}

// Both ends are inclusive, so loops over a range use <= and do nothing on an axis whose first is
// above its last. The ends are already clamped, which is why those loops index the cells without
// CellAt.
struct CellRange {
    int h1, h2, v1, v2;
};

static CellRange RangeOf(const CGrid* grid, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    CellRange range;
    CellSpan(std::min(x1, x2), std::max(x1, x2), grid->left, grid->cellWidth, grid->hcells, &range.h1, &range.h2);
    CellSpan(std::min(y1, y2), std::max(y1, y2), grid->top, grid->cellHeight, grid->vcells, &range.v1, &range.v2);
    return range;
}

static void FillRectangle(int index, int x1, int y1, int x2, int y2, int32_t value)
{
    CGrid* grid = Motion_GridGet(index);
    if (grid == nullptr) return;
    CellRange r = RangeOf(grid, x1, y1, x2, y2);
    for (int h = r.h1; h <= r.h2; h++) {
        for (int v = r.v1; v <= r.v2; v++) grid->cells[h * grid->vcells + v] = value;
    }
}

void Motion_GridClearRectangle(int index, int x1, int y1, int x2, int y2)
{
    FillRectangle(index, x1, y1, x2, y2, GRID_CELL_FREE);
}

void Motion_GridAddRectangle(int index, int x1, int y1, int x2, int y2)
{
    FillRectangle(index, x1, y1, x2, y2, GRID_CELL_BLOCKED);
}

void Motion_GridAddInstance(int index, CInstance* instance, bool precise)
{
    CGrid* grid = Motion_GridGet(index);
    if (grid == nullptr || instance == nullptr) return;
    int32_t left, top, right, bottom;
    Instance_GetBoundingBox(instance, &left, &top, &right, &bottom);
    CellRange r = RangeOf(grid, left, top, right, bottom);
    for (int h = r.h1; h <= r.h2; h++) {
        for (int v = r.v1; v <= r.v2; v++) {
            int32_t* cell = &grid->cells[h * grid->vcells + v];
            if (!precise) {
                *cell = GRID_CELL_BLOCKED;
                continue;
            }
            if (*cell == GRID_CELL_BLOCKED) continue;
            float cx1 = (float)((int64_t)grid->left + (int64_t)h * grid->cellWidth);
            float cy1 = (float)((int64_t)grid->top + (int64_t)v * grid->cellHeight);
            // The rectangle ends on the cell's last pixel: with left 0 and width 32, column 1
            // covers 32 to 63. The sums are made in 64 bits before the conversion to float.
            float cx2 = (float)((int64_t)grid->left + (int64_t)(h + 1) * grid->cellWidth - 1);
            float cy2 = (float)((int64_t)grid->top + (int64_t)(v + 1) * grid->cellHeight - 1);
            if (instance->Collision_Rectangle(cx1, cy1, cx2, cy2, true)) *cell = GRID_CELL_BLOCKED;
        }
    }
}

// ---- The search queue ----

static int32_t* QueueCells;
static uint32_t QueueCapacity;  // a power of two
static uint32_t QueueRead, QueueWrite, QueueCount;

// The buffer is made on first use and kept at whatever size it has grown to; only the positions
// start over for each search.
static void Queue_Reset()
{
    if (QueueCells == nullptr) {
        QueueCapacity = 4096;
        QueueCells = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * QueueCapacity);
    }
    QueueRead = QueueWrite = QueueCount = 0;
}

static void Queue_Push(int32_t cell)
{
    uint32_t mask = QueueCapacity - 1;
    // One entry stays unused, so a ring of 4096 grows on the push that finds 4095 waiting.
    if (((QueueWrite + 1) & mask) == QueueRead) {
        // Full: the waiting entries move to the front of a buffer twice the size.
        uint32_t grown = QueueCapacity * 2;
        auto* cells = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * grown);
        // Copied oldest first, following the wrap, because the search depends on cells leaving in
        // the order they entered. The mask still belongs to the old buffer here.
        for (uint32_t i = 0; i < QueueCount; i++) cells[i] = QueueCells[(QueueRead + i) & mask];
        MEMORY_FREE(QueueCells);
        QueueCells = cells;
        QueueCapacity = grown;
        QueueRead = 0;
        QueueWrite = QueueCount;
        mask = grown - 1;
    }
    QueueCells[QueueWrite] = cell;
    QueueWrite = (QueueWrite + 1) & mask;
    QueueCount++;
}

static int32_t Queue_Pop()
{
    int32_t cell = QueueCells[QueueRead];
    QueueRead = (QueueRead + 1) & (QueueCapacity - 1);
    QueueCount--;
    return cell;
}

// ---- The search ----

static bool Inside(const CGrid* grid, int x, int y)
{
    // The right and bottom edges are outside: left 0 with 10 cells of 32 takes x from 0 to 319. A
    // point that passes gives valid cell numbers in Motion_GridPath's divisions.
    return x >= grid->left && (int64_t)x < (int64_t)grid->left + (int64_t)grid->hcells * grid->cellWidth &&
           y >= grid->top && (int64_t)y < (int64_t)grid->top + (int64_t)grid->vcells * grid->cellHeight;
}

// The value of (h, v), or INT32_MIN outside the grid (never a mark or 0).
static int32_t ValueAt(const CGrid* grid, int h, int v)
{
    if (h < 0 || h >= grid->hcells || v < 0 || v >= grid->vcells) return INT32_MIN;
    return grid->cells[h * grid->vcells + v];
}

static void ClearMarks(CGrid* grid)
{
    for (int i = 0; i < grid->cellCount; i++) {
        if (grid->cells[i] > 0) grid->cells[i] = GRID_CELL_FREE;
    }
}

// Neighbour offsets (dh, dv): the order the search marks them in.
enum { LEFT, RIGHT, UP, DOWN, DOWN_LEFT, UP_LEFT, DOWN_RIGHT, UP_RIGHT, NEIGHBOURS };
// The four straight directions come first, so a count of DOWN_LEFT, which is 4, leaves out the
// diagonals.
static const int OFFSET_H[NEIGHBOURS] = {-1, 1, 0, 0, -1, -1, 1, 1};
static const int OFFSET_V[NEIGHBOURS] = {0, 0, -1, 1, 1, -1, 1, -1};
// The order the walk back from the goal looks at them in.
static const int BACK_ORDER[NEIGHBOURS] = {LEFT, RIGHT, UP, DOWN, DOWN_LEFT, DOWN_RIGHT, UP_LEFT, UP_RIGHT};

static bool Search(CGrid* grid, int start, int goal, bool diagonal)
{
    Queue_Reset();
    // The start gets 1 because 0 means not yet reached, and the start would then be entered again.
    grid->cells[start] = 1;
    Queue_Push(start);
    int vcells = grid->vcells;
    while (QueueCount > 0) {
        int cell = Queue_Pop();
        // A mark is never changed during a search once it is set, so the goal's mark is final
        // here. A start and goal in the same cell end on the first pass.
        if (cell == goal) return true;
        int h = cell / vcells, v = cell % vcells;
        int32_t next = grid->cells[cell] + 1;
        // Every neighbour is judged before any is marked.
        bool open[NEIGHBOURS];
        int count = diagonal ? NEIGHBOURS : DOWN_LEFT;
        // Open means free and not yet reached. The answers are stored first because marking at
        // once would make the straight neighbours non-zero, and the diagonal tests below, which
        // need them open, would then fail.
        for (int n = 0; n < count; n++) open[n] = ValueAt(grid, h + OFFSET_H[n], v + OFFSET_V[n]) == 0;
        if (diagonal) {
            // A diagonal step needs both cells beside it open, so the search does not step past
            // the corner of a blocked cell. A side cell that already carries a mark rules the step
            // out too.
            open[DOWN_LEFT] = open[DOWN_LEFT] && open[DOWN] && open[LEFT];
            open[UP_LEFT] = open[UP_LEFT] && open[UP] && open[LEFT];
            open[DOWN_RIGHT] = open[DOWN_RIGHT] && open[DOWN] && open[RIGHT];
            open[UP_RIGHT] = open[UP_RIGHT] && open[UP] && open[RIGHT];
        }
        for (int n = 0; n < count; n++) {
            if (!open[n]) continue;
            int neighbour = (h + OFFSET_H[n]) * vcells + v + OFFSET_V[n];
            // Marking on entry to the queue, not on leaving it, lets each cell enter at most once.
            grid->cells[neighbour] = next;
            Queue_Push(neighbour);
        }
    }
    return false;
}

// The route walked back from the goal: goal point, the centres of the cells
// entered up to (not including) the start cell, start point; the path gets
// it reversed in one go.
static void BuildPath(const CGrid* grid, CPath* path, int start, int goal, int xs, int ys, int xg, int yg,
                      bool diagonal)
{
    // The goal's mark is the route's length in cells plus 1.
    auto* route = (PathPoint*)MEMORY_ALLOC(sizeof(PathPoint) * ((size_t)grid->cells[goal] + 2));
    // For a goal mark of 4 the route is the goal point, the centres of the cells marked 3 and 2,
    // and the start point: 4 points in a buffer of 6. With start and goal in one cell the mark is
    // 1, and the two end points fit in 3.
    int length = 0;
    route[length++] = {(float)xg, (float)yg, 100};
    int vcells = grid->vcells;
    int count = diagonal ? NEIGHBOURS : DOWN_LEFT;
    int cell = goal;
    while (cell != start) {
        int h = cell / vcells, v = cell % vcells;
        // At least 1, since only the start is marked 1 and the loop ends there; so it cannot match
        // a free cell, a blocked one or INT32_MIN. BACK_ORDER tries straight neighbours first, so
        // they win over a diagonal with the same mark.
        int32_t wanted = grid->cells[cell] - 1;
        int n = 0;
        while (n < count && ValueAt(grid, h + OFFSET_H[BACK_ORDER[n]], v + OFFSET_V[BACK_ORDER[n]]) != wanted) n++;
        if (n == count) break;  // cannot happen: every mark above 1 has a lower neighbour
        h += OFFSET_H[BACK_ORDER[n]];
        v += OFFSET_V[BACK_ORDER[n]];
        cell = h * vcells + v;
        // The start cell's centre is left out because the exact start point is added after the
        // loop.
        if (cell == start) break;
        int64_t cx = (int64_t)grid->left + (int64_t)h * grid->cellWidth + grid->cellWidth / 2;
        int64_t cy = (int64_t)grid->top + (int64_t)v * grid->cellHeight + grid->cellHeight / 2;
        route[length++] = {(float)cx, (float)cy, 100};
    }
    route[length++] = {(float)xs, (float)ys, 100};
    for (int i = 0, j = length - 1; i < j; i++, j--) std::swap(route[i], route[j]);
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->SetPoints(route, length);
    MEMORY_FREE(route);
}

int Motion_GridPath(CGrid* grid, CPath* path, int xstart, int ystart, int xgoal, int ygoal, bool diagonal)
{
    if (grid == nullptr || path == nullptr) return 0;
    if (!Inside(grid, xstart, ystart) || !Inside(grid, xgoal, ygoal)) return 0;
    // With left and top 0, cells of 32 by 32 and 10 rows, the point (70, 40) is column 2, row 1,
    // entry 21.
    int start = (int)(((int64_t)xstart - grid->left) / grid->cellWidth) * grid->vcells +
                (int)(((int64_t)ystart - grid->top) / grid->cellHeight);
    int goal = (int)(((int64_t)xgoal - grid->left) / grid->cellWidth) * grid->vcells +
               (int)(((int64_t)ygoal - grid->top) / grid->cellHeight);
    if (grid->cells[start] != GRID_CELL_FREE || grid->cells[goal] != GRID_CELL_FREE) return 0;
    bool found = Search(grid, start, goal, diagonal);
    if (found) BuildPath(grid, path, start, goal, xstart, ystart, xgoal, ygoal, diagonal);
    // Must come after BuildPath, which reads the marks, and must run after a failed search too:
    // marks left behind are not 0, so a later search would take those cells as closed.
    ClearMarks(grid);
    return found ? 1 : 0;
}

int Motion_GridPathByIndex(int index, int path, int xstart, int ystart, int xgoal, int ygoal, bool diagonal)
{
    return Motion_GridPath(Motion_GridGet(index), Path_Get(path), xstart, ystart, xgoal, ygoal, diagonal);
}

void Motion_GridToDSGrid(int index, int dsGrid)
{
    CGrid* grid = Motion_GridGet(index);
    CDS_Grid* target = g_DSGridTable.Get(dsGrid);
    if (grid == nullptr || target == nullptr) {
        Error_Report("Invalid source or destination grid", 0);
        return;
    }
    // The loops below run over the target's size and index the grid's cells unchecked, so equal
    // sizes keep them in bounds.
    if (target->width != grid->hcells || target->height != grid->vcells) {
        Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ", 0);
        return;
    }
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_REAL;
    for (int y = 0; y < target->height; y++) {
        for (int x = 0; x < target->width; x++) {
            value.val = grid->cells[x * grid->vcells + y];
            DS_Grid_SetValue(target, x, y, &value);
        }
    }
}
