// Grid storage, editing, queries and the text form.
//
// Values are moved between blocks bitwise (sort, read); an array's owner
// pointer names the one holder that may write it in place, so a move carries
// that claim to the new address rather than leaving it on a freed slot.
#include "core/CDS_Grid.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/Builtin.h"
#include "core/CStream.h"
#include "core/Console.h"
#include "core/DS_Core.h"
#include "core/MemoryManager.h"
#include "core/Random.h"

// Keeps a two-dimensional array of values in one block, row after row, with a cell at x + y *
// width. Region operations clamp a rectangle or disk to the grid, then walk it column by column
// and hand the cells to a small visitor that combines, sums, compares or searches. SetSize, Resize
// and Destroy change the block and the size together, since the loops take width * height as the
// block's count. The text form is written in columns and read back in the same order, and the old
// cells are replaced only once the new values have been read.
static const uint32_t GRID_FORM = 602;
static const int GRID_KIND_BASE = 6;
// The smallest stored value is its kind word alone.
static const int MIN_VALUE_BYTES = 4;

// No value is copied or released: the bits now stand in both slots, and only the new one may be
// treated as holding them. An array owned by some other holder keeps that owner.
static void MoveValue(RValue* to, RValue* from)
{
    *to = *from;
    if ((to->kind & KIND_MASK) == KIND_ARRAY && to->pRefArray != nullptr && to->pRefArray->owner == from)
        to->pRefArray->owner = to;
}

// An owner pointer at a passes through the local slot and ends at b; the last move is what stops
// it from naming a dead stack address.
static void SwapValues(RValue* a, RValue* b)
{
    RValue held;
    MoveValue(&held, a);
    MoveValue(a, b);
    MoveValue(b, &held);
}

// Whatever the slot held is overwritten without being released, so this suits only raw memory.
static void SetRealCell(RValue* value, double real)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = KIND_REAL;
    value->val = real;
}

// ---------------------------------------------------------------------------
// Regions

namespace {

// Inclusive cell bounds; empty when xmin > xmax or ymin > ymax.
struct CellBox {
    int xmin, ymin, xmax, ymax;
    bool Empty() const { return xmin > xmax || ymin > ymax; }
};

// A cell belongs by its integer coordinates, with the rim included: centre (2,2) and radius 1 take
// (2,2) and its four direct neighbours, but not (3,3), where 2 > 1. The box merely limits how many
// cells are tested.
struct Disk {
    CellBox box;
    double cx, cy, radiusSquared;
    bool Contains(int x, int y) const
    {
        double dx = x - cx;
        double dy = y - cy;
        return dx * dx + dy * dy <= radiusSquared;
    }
};

}  // namespace

// The corners may come in any order. A rectangle wholly off the grid comes out empty: on a width
// of 5, columns 7 to 9 become xmin 7 and xmax 4.
static CellBox RectangleOf(const CDS_Grid* grid, int x1, int y1, int x2, int y2)
{
    CellBox box;
    box.xmin = x1 < x2 ? x1 : x2;
    box.xmax = x1 < x2 ? x2 : x1;
    box.ymin = y1 < y2 ? y1 : y2;
    box.ymax = y1 < y2 ? y2 : y1;
    if (box.xmin < 0) box.xmin = 0;
    if (box.ymin < 0) box.ymin = 0;
    if (box.xmax > grid->width - 1) box.xmax = grid->width - 1;
    if (box.ymax > grid->height - 1) box.ymax = grid->height - 1;
    return box;
}

// One axis of a disk's bounding box, clamped to 0..size-1 before the
// conversion so that no double outside the int32 range (or not a number)
// is ever converted.
static void DiskSpan(double centre, double radius, int size, int* low, int* high)
{
    double first = std::floor(centre - radius);
    double last = std::ceil(centre + radius);
    // Tested first because a NaN would pass through every comparison below unchanged and reach the
    // conversion to int.
    if (std::isnan(first) || std::isnan(last) || size <= 0) {
        *low = 0;
        *high = -1;
        return;
    }
    if (first < 0) first = 0;
    // The clamps go one step beyond the grid, to size and to -1, so that a disk wholly outside
    // stays empty: with size 10, centre 20 and radius 2, the span becomes 10 to 9.
    if (first > size) first = size;
    if (last > size - 1) last = size - 1;
    if (last < -1) last = -1;
    *low = (int)first;
    *high = (int)last;
}

static Disk DiskOf(const CDS_Grid* grid, double x, double y, double radius)
{
    Disk disk;
    DiskSpan(x, radius, grid->width, &disk.box.xmin, &disk.box.xmax);
    DiskSpan(y, radius, grid->height, &disk.box.ymin, &disk.box.ymax);
    disk.cx = x;
    disk.cy = y;
    disk.radiusSquared = radius * radius;
    return disk;
}

// Calls visit(x, y, cell) for every cell of the rectangle in column order;
// stops early when visit returns false.
template <class Visit>
static void VisitBox(const CDS_Grid* grid, const CellBox& box, Visit&& visit)
{
    // A side of 0 gives a high bound of -1, so a grid without cells leaves here before its null
    // block is indexed.
    if (box.Empty()) return;
    for (int x = box.xmin; x <= box.xmax; x++) {
        for (int y = box.ymin; y <= box.ymax; y++) {
            if (!visit(x, y, &grid->cells[x + (int64_t)y * grid->width])) return;
        }
    }
}

// Cells of the box outside the disk answer true, which continues the walk; a false from visit
// still ends it.
template <class Visit>
static void VisitDisk(const CDS_Grid* grid, const Disk& disk, Visit&& visit)
{
    VisitBox(grid, disk.box, [&](int x, int y, RValue* cell) { return !disk.Contains(x, y) || visit(x, y, cell); });
}

// ---------------------------------------------------------------------------
// Storage

CDS_Grid::CDS_Grid(int width, int height) { SetSize(width, height); }

CDS_Grid::~CDS_Grid() { Destroy(); }

// Null stands both for coordinates outside the grid and for a grid without cells, so callers need
// a single test.
RValue* CDS_Grid::Cell(int x, int y) const
{
    if (x < 0 || x >= width || y < 0 || y >= height || cells == nullptr) return nullptr;
    return &cells[x + (int64_t)y * width];
}

// The block and the size stay as they are. Callers must run this before changing width or height,
// which tell how many values to release, and then free the block.
void CDS_Grid::ReleaseCells()
{
    if (cells == nullptr) return;
    DS_ReleaseValues(cells, width * height);
}

// Each side is limited before the product is taken, so the 64-bit multiplication cannot overflow.
// 46340 by 46340 fits, 46341 by 46341 does not. Passing this test is what lets other loops count
// cells in an int.
bool DS_Grid_SizeFits(int64_t width, int64_t height)
{
    return width >= 0 && height >= 0 && width <= INT_MAX && height <= INT_MAX && width * height <= INT_MAX;
}

// A block of count fresh cells (real 0); null for no cells or no memory.
// Taken as growth from nothing, so the memory manager's growth limit covers it.
static RValue* NewCells(int64_t count)
{
    if (count <= 0) return nullptr;
    RValue* block = nullptr;
    if (!MEMORY_GROW(block, (size_t)count)) return nullptr;
    // The new memory holds no valid kinds until this loop has run, and later copies, comparisons
    // and releases read them.
    for (int64_t i = 0; i < count; i++) SetRealCell(&block[i], 0.0);
    return block;
}

// The old contents are dropped first, so a size that does not fit or a failed allocation leaves a
// 0 by 0 grid. The constructor comes through here as well, so the members must have their starting
// values before its body runs.
void CDS_Grid::SetSize(int newWidth, int newHeight)
{
    ReleaseCells();
    MEMORY_FREE(cells);
    cells = nullptr;
    width = 0;
    height = 0;
    if (!DS_Grid_SizeFits(newWidth, newHeight)) return;
    int64_t count = (int64_t)newWidth * newHeight;
    cells = NewCells(count);
    // A null block is a failure only when cells were wanted; a 0 by 5 grid keeps its sides and has
    // no block.
    if (count != 0 && cells == nullptr) return;
    width = newWidth;
    height = newHeight;
}

void CDS_Grid::Destroy()
{
    ReleaseCells();
    MEMORY_FREE(cells);
    cells = nullptr;
    width = 0;
    height = 0;
}

void CDS_Grid::Assign(const CDS_Grid* source)
{
    // Without this test SetSize would destroy the source before it is copied.
    if (source == this) return;
    SetSize(source->width, source->height);
    if (cells == nullptr) return;
    for (int i = 0; i < width * height; i++) RValue_Copy(&cells[i], &source->cells[i]);
}

// The new block is obtained before anything changes, so on false the grid is still as it was.
// Cells within both sizes keep their values and added ones are real 0.
bool CDS_Grid::Resize(int newWidth, int newHeight)
{
    if (!DS_Grid_SizeFits(newWidth, newHeight)) return false;
    int64_t count = (int64_t)newWidth * newHeight;
    RValue* newCells = NewCells(count);
    if (count != 0 && newCells == nullptr) return false;
    RValue* oldCells = cells;
    int oldWidth = width;
    int oldHeight = height;
    // The new block and size go in before the copy because DS_Grid_SetValue writes through the
    // grid itself; the old cells are then reached only by oldCells and oldWidth.
    cells = newCells;
    width = newWidth;
    height = newHeight;
    if (oldCells == nullptr) return true;
    int keepWidth = oldWidth < width ? oldWidth : width;
    int keepHeight = oldHeight < height ? oldHeight : height;
    if (cells != nullptr) {
        for (int y = 0; y < keepHeight; y++) {
            for (int x = 0; x < keepWidth; x++) DS_Grid_SetValue(this, x, y, &oldCells[x + y * oldWidth]);
        }
    }
    DS_ReleaseValues(oldCells, oldWidth * oldHeight);
    MEMORY_FREE(oldCells);
    return true;
}

void CDS_Grid::Clear(const RValue* value)
{
    VisitBox(this, CellBox{0, 0, width - 1, height - 1}, [&](int, int, RValue* cell) {
        RValue_Copy(cell, value);
        return true;
    });
}

// ---------------------------------------------------------------------------
// Editing

void DS_Grid_ReportOutOfBounds(int handle, const CDS_Grid* grid, int x, int y)
{
    err_csol->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", handle, x, y, grid->width,
                     grid->height);
}

void CDS_Grid::CombineCell(int handle, int operation, int x, int y, const RValue* value)
{
    RValue* cell = Cell(x, y);
    if (cell == nullptr) {
        DS_Grid_ReportOutOfBounds(handle, this, x, y);
        return;
    }
    DS_CombineValue(operation, cell, value);
}

// Parts of the rectangle beyond the grid are dropped silently, while CombineCell reports a cell
// outside.
void CDS_Grid::CombineRegion(int operation, int x1, int y1, int x2, int y2, const RValue* value)
{
    VisitBox(this, RectangleOf(this, x1, y1, x2, y2), [&](int, int, RValue* cell) {
        DS_CombineValue(operation, cell, value);
        return true;
    });
}

void CDS_Grid::CombineDisk(int operation, const RValue* value, double x, double y, double radius)
{
    VisitDisk(this, DiskOf(this, x, y, radius), [&](int, int, RValue* cell) {
        DS_CombineValue(operation, cell, value);
        return true;
    });
}

// Clips one axis of a grid-region copy: the source span [first, last] lands at
// target onwards in a destination of the given size. Computed in 64 bits so
// that no coordinate near the int32 limits wraps. Returns the offset added to
// a source coordinate to reach its destination.
static int64_t ClipCopyAxis(int a, int b, int sourceSize, int target, int destinationSize, int64_t* first,
                            int64_t* last)
{
    int64_t low = a < b ? a : b;
    int64_t high = a < b ? b : a;
    if (low < 0) low = 0;
    if (high > (int64_t)sourceSize - 1) high = (int64_t)sourceSize - 1;
    // The offset is fixed after the source's low end is clipped, so the first cell that exists
    // lands on target. For a span of -2 to 3 in a source of 10, with target 4 in a destination of
    // 6, low is 0 and the offset 4; high then drops from 3 to 1, and cells 0 and 1 land on 4 and
    // 5.
    int64_t offset = (int64_t)target - low;
    // A negative target skips source cells instead: target -2 with low 0 starts the copy at source
    // cell 2.
    if (low + offset < 0) low = -offset;
    if (high + offset > (int64_t)destinationSize - 1) high = (int64_t)destinationSize - 1 - offset;
    *first = low;
    *last = high;
    return offset;
}

void CDS_Grid::CombineGridRegion(int operation, const CDS_Grid* source, int x1, int y1, int x2, int y2, int x, int y)
{
    int64_t sx1, sx2, sy1, sy2;
    int64_t dx = ClipCopyAxis(x1, x2, source->width, x, width, &sx1, &sx2);
    int64_t dy = ClipCopyAxis(y1, y2, source->height, y, height, &sy1, &sy2);
    if (sx1 > sx2 || sy1 > sy2) return;
    // Walk away from the direction of travel so that, within one grid, each
    // source cell is read before a write reaches it.
    int64_t xStep = dx <= 0 ? 1 : -1;
    // The row direction matters when dx is 0, since otherwise reads and writes fall in different
    // columns and the column order protects them. With dx 1, columns 0 to 2 go in the order 2, 1,
    // 0; upwards, column 0 would overwrite column 1 before it was read.
    int64_t yStep = dy <= 0 ? 1 : -1;
    int64_t xStart = dx <= 0 ? sx1 : sx2;
    int64_t yStart = dy <= 0 ? sy1 : sy2;
    int64_t columns = sx2 - sx1 + 1;
    int64_t rows = sy2 - sy1 + 1;
    for (int64_t i = 0, sx = xStart; i < columns; i++, sx += xStep) {
        for (int64_t j = 0, sy = yStart; j < rows; j++, sy += yStep) {
            const RValue* from = source->Cell((int)sx, (int)sy);
            RValue* to = Cell((int)(sx + dx), (int)(sy + dy));
            if (from != nullptr && to != nullptr) DS_CombineValue(operation, to, from);
        }
    }
}

void CDS_Grid::Shuffle()
{
    // Eight random swaps per cell, so a 3 by 4 grid takes 96 rounds. With a side of 0 there are
    // none, and Random_Int is not asked for a number below 0.
    int64_t rounds = (int64_t)width * height * 8;
    for (int64_t i = 0; i < rounds; i++) {
        int xa = (int)Random_Int(width);
        int xb = (int)Random_Int(width);
        int ya = (int)Random_Int(height);
        int yb = (int)Random_Int(height);
        if (xa == xb && ya == yb) continue;
        SwapValues(&cells[xa + ya * width], &cells[xb + yb * width]);
    }
}

// qsort passes no context: the grid being sorted is held here for the
// comparison (game thread only, and the comparison runs no script code).
static const CDS_Grid* s_SortGrid;
static int s_SortColumn;
static int s_SortDirection;

// A direction of 1 puts the smaller value first and -1 the larger. qsort is not stable, so rows
// with equal values may change their relative order.
static int CompareRows(const void* a, const void* b)
{
    const RValue* first = s_SortGrid->Cell(s_SortColumn, *(const int*)a);
    const RValue* second = s_SortGrid->Cell(s_SortColumn, *(const int*)b);
    return DS_CompareValues(first, second, g_DSPrecision) * s_SortDirection;
}

void CDS_Grid::SortByColumn(int column, int direction)
{
    if (column < 0 || column >= width || cells == nullptr) return;
    // Row numbers are sorted rather than rows, because qsort would move values without carrying
    // their owner pointers along.
    int* order = (int*)MEMORY_ALLOC(sizeof(int) * (size_t)height);
    for (int i = 0; i < height; i++) order[i] = i;
    s_SortGrid = this;
    s_SortColumn = column;
    s_SortDirection = direction;
    qsort(order, (size_t)height, sizeof(int), CompareRows);
    s_SortGrid = nullptr;

    int count = width * height;
    RValue* aside = (RValue*)MEMORY_ALLOC(sizeof(RValue) * (size_t)count);
    // The whole grid is set aside first, since writing rows in place would overwrite some that are
    // still to be moved.
    for (int i = 0; i < count; i++) MoveValue(&aside[i], &cells[i]);
    for (int row = 0; row < height; row++) {
        // order[row] is the old row that belongs at row: an order of 2, 0, 1 puts old row 2 on
        // top.
        for (int x = 0; x < width; x++) MoveValue(&cells[x + row * width], &aside[x + order[row] * width]);
    }
    // Only the memory is freed; the values have moved back into cells and must not be released
    // here.
    MEMORY_FREE(aside);
    MEMORY_FREE(order);
}

// ---------------------------------------------------------------------------
// Text form

char* CDS_Grid::WriteToString() const
{
    CStream stream(0);
    DS_BeginTextForm(&stream, GRID_FORM);
    stream.WriteU32((uint32_t)width);
    stream.WriteU32((uint32_t)height);
    // A grid with a side of 0 has no cells, however long its other side.
    if (cells != nullptr) {
        // Column by column, unlike the storage; ReadFromString depends on this order.
        for (int x = 0; x < width; x++) {
            for (int y = 0; y < height; y++) WriteValue(&stream, Cell(x, y));
        }
    }
    return DS_EndTextForm(&stream);
}

int CDS_Grid::ReadFromString(const char* text, bool legacy)
{
    CStream stream(0);
    int mode = DS_OpenTextForm(&stream, text, GRID_KIND_BASE, legacy);
    if (mode < 0) return 0;
    uint32_t newWidth = stream.ReadU32();
    uint32_t newHeight = stream.ReadU32();
    // Each cell takes at least its kind word, so the text bounds the count.
    uint64_t count = (uint64_t)newWidth * newHeight;
    // Checked before any memory is taken for the values: a claimed 8 by 8 grid needs at least 256
    // bytes left in the stream.
    if (!DS_Grid_SizeFits(newWidth, newHeight) || count > (uint64_t)(DS_BytesLeft(&stream) / MIN_VALUE_BYTES))
        return 0;
    bool ok = false;
    RValue* read = DS_ReadValues(&stream, (int)count, mode, &ok);
    if (!ok) return 0;
    // Up to here each failure leaves the old contents in place; from this call on they are gone.
    SetSize((int)newWidth, (int)newHeight);
    if (count != 0 && cells == nullptr) {
        // The values have no cells to move into, so they are released along with their block.
        DS_ReleaseValues(read, (int)count);
        MEMORY_FREE(read);
        return 0;
    }
    if (cells != nullptr) {
        for (int x = 0; x < width; x++) {
            // The values arrive in columns, so with height 3 the cell (1,2) is number 5. Moving
            // over the fresh real 0 cells loses nothing that needs release.
            for (int y = 0; y < height; y++) MoveValue(Cell(x, y), &read[x * height + y]);
        }
    }
    // The grid holds the values now, so just the block goes.
    MEMORY_FREE(read);
    return 1;
}

// ---------------------------------------------------------------------------
// Queries

static bool IsRealCell(const RValue* cell) { return cell->kind == KIND_REAL; }

static bool IsStringCell(const RValue* cell) { return cell->kind == KIND_STRING; }

// The real reading of a cell that a built-in gives a number argument; an
// unreadable kind is the getter's runtime error and counts as 0.
static double CellAsNumber(const RValue* cell) { return TNGetReal(const_cast<RValue*>(cell), 0); }

// Each cell goes through the number getter, so integers count and strings are converted.
// GetDiskSum takes real cells alone: a real 2 and an int32 3 add up to 5 here and to 2 there.
void CDS_Grid::GetSum(RValue* out, int x1, int y1, int x2, int y2) const
{
    double sum = 0.0;
    VisitBox(this, RectangleOf(this, x1, y1, x2, y2), [&](int, int, RValue* cell) {
        sum += CellAsNumber(cell);
        return true;
    });
    RValue_SetReal(out, sum);
}

void CDS_Grid::GetDiskSum(RValue* out, double x, double y, double radius) const
{
    double sum = 0.0;
    VisitDisk(this, DiskOf(this, x, y, radius), [&](int, int, RValue* cell) {
        if (IsRealCell(cell)) sum += cell->val;
        return true;
    });
    RValue_SetReal(out, sum);
}

namespace {

// Cells of other kinds enter neither the sum nor the count, so real 2, a string and real 4 have
// the mean 3. With no real cell the result is 0 and no division takes place.
struct MeanOfReals {
    double sum = 0.0;
    int count = 0;
    bool operator()(int, int, RValue* cell)
    {
        if (IsRealCell(cell)) {
            sum += cell->val;
            count++;
        }
        return true;
    }
    double Result() const { return count > 0 ? sum / count : 0.0; }
};

// The largest (sign 1) or smallest (sign -1) cell; the first of equal ones.
struct Extreme {
    int wanted;  // the comparison result of (best, cell) that makes cell the new best
    // Points into the grid, whose cells must stay in place until Finish has copied the value.
    const RValue* best = nullptr;
    bool mixed = false;

    explicit Extreme(bool largest) : wanted(largest ? -1 : 1) {}

    bool operator()(int, int, RValue* cell)
    {
        if (best == nullptr) {
            best = cell;
            return true;
        }
        bool bestString = IsStringCell(best);
        bool cellString = IsStringCell(cell);
        // With the flag set, a difference in either direction counts as a mix; otherwise only a
        // string met while the best so far is not one.
        if (g_ReleaseModeFlag != 0) {
            if (bestString != cellString) mixed = true;
        } else if (!bestString && cellString) {
            mixed = true;
        }
        // Only the exact wanted result replaces the best, so ties keep the earlier cell.
        if (DS_CompareValues(best, cell, g_DSPrecision) == wanted) best = cell;
        return true;
    }

    void Finish(RValue* out, const char* name) const
    {
        // An empty region leaves out as the caller set it.
        if (best == nullptr) return;
        if (mixed) err_csol->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
        RValue_Copy(out, best);
    }
};

// The first cell equal to the value sought.
struct Search {
    const RValue* sought;
    bool found = false;
    int x = -1;
    int y = -1;

    bool operator()(int cellX, int cellY, RValue* cell)
    {
        // True moves the walk on and false ends it, so the match has the lowest x and, within that
        // column, the lowest y.
        if (DS_CompareValues(cell, sought, g_DSPrecision) != 0) return true;
        found = true;
        x = cellX;
        y = cellY;
        return false;
    }
};

}  // namespace

void CDS_Grid::GetMean(RValue* out, int x1, int y1, int x2, int y2) const
{
    MeanOfReals mean;
    // The visitor is passed as an lvalue and so taken by reference; the sums gather in this object
    // and not in a copy.
    VisitBox(this, RectangleOf(this, x1, y1, x2, y2), mean);
    RValue_SetReal(out, mean.Result());
}

void CDS_Grid::GetDiskMean(RValue* out, double x, double y, double radius) const
{
    MeanOfReals mean;
    VisitDisk(this, DiskOf(this, x, y, radius), mean);
    RValue_SetReal(out, mean.Result());
}

void CDS_Grid::GetMax(RValue* out, int x1, int y1, int x2, int y2) const
{
    Extreme extreme(true);
    VisitBox(this, RectangleOf(this, x1, y1, x2, y2), extreme);
    extreme.Finish(out, "ds_grid_get_max");
}

void CDS_Grid::GetMin(RValue* out, int x1, int y1, int x2, int y2) const
{
    Extreme extreme(false);
    VisitBox(this, RectangleOf(this, x1, y1, x2, y2), extreme);
    extreme.Finish(out, "ds_grid_get_min");
}

void CDS_Grid::GetDiskMax(RValue* out, double x, double y, double radius) const
{
    Extreme extreme(true);
    VisitDisk(this, DiskOf(this, x, y, radius), extreme);
    extreme.Finish(out, "ds_grid_get_disk_max");
}

void CDS_Grid::GetDiskMin(RValue* out, double x, double y, double radius) const
{
    Extreme extreme(false);
    VisitDisk(this, DiskOf(this, x, y, radius), extreme);
    extreme.Finish(out, "ds_grid_get_disk_min");
}

// Without a match the result keeps x and y at -1, which ValueX and ValueY hand on. Each of those
// runs its own search, and they agree on one cell as long as the grid is unchanged between them.
static Search SearchBox(const CDS_Grid* grid, int x1, int y1, int x2, int y2, const RValue* value)
{
    Search search{value};
    VisitBox(grid, RectangleOf(grid, x1, y1, x2, y2), search);
    return search;
}

static Search SearchDisk(const CDS_Grid* grid, double x, double y, double radius, const RValue* value)
{
    Search search{value};
    VisitDisk(grid, DiskOf(grid, x, y, radius), search);
    return search;
}

void CDS_Grid::ValueExists(RValue* out, int x1, int y1, int x2, int y2, const RValue* value) const
{
    RValue_SetReal(out, SearchBox(this, x1, y1, x2, y2, value).found ? 1.0 : 0.0);
}

void CDS_Grid::ValueX(RValue* out, int x1, int y1, int x2, int y2, const RValue* value) const
{
    RValue_SetReal(out, SearchBox(this, x1, y1, x2, y2, value).x);
}

void CDS_Grid::ValueY(RValue* out, int x1, int y1, int x2, int y2, const RValue* value) const
{
    RValue_SetReal(out, SearchBox(this, x1, y1, x2, y2, value).y);
}

void CDS_Grid::ValueDiskExists(RValue* out, double x, double y, double radius, const RValue* value) const
{
    RValue_SetReal(out, SearchDisk(this, x, y, radius, value).found ? 1.0 : 0.0);
}

void CDS_Grid::ValueDiskX(RValue* out, double x, double y, double radius, const RValue* value) const
{
    RValue_SetReal(out, SearchDisk(this, x, y, radius, value).x);
}

void CDS_Grid::ValueDiskY(RValue* out, double x, double y, double radius, const RValue* value) const
{
    RValue_SetReal(out, SearchDisk(this, x, y, radius, value).y);
}

// ---------------------------------------------------------------------------
// Table

int DS_Grid_Create(int width, int height) { return g_DSGridTable.Add(new CDS_Grid(width, height)); }

// Coordinates outside the grid are ignored without a report.
void DS_Grid_SetValue(CDS_Grid* grid, int x, int y, const RValue* value)
{
    RValue* cell = grid->Cell(x, y);
    if (cell != nullptr) RValue_Copy(cell, value);
}

CDS_Grid** DS_GetGridTable(int* count)
{
    *count = g_DSGridTable.count;
    return g_DSGridTable.slots;
}

// Goes in storage order, row by row, unlike VisitBox, and passes the address of the cell itself.
void CDS_Grid::VisitValues(const ValueVisitor* visitor) const
{
    if (cells == nullptr) return;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) visitor->visit(&cells[x + y * width], visitor->context);
}
