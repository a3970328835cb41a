// The ds_grid_* built-ins. Each reads all its arguments first, in order
// (handles and cell coordinates with TNGetInt32, disk centres and radii with
// TNGetReal, a value argument as it is), then checks the handle: a bad one is
// the non-fatal "Data structure with index does not exist." and nothing else
// happens. One-cell access outside the grid prints the bounds line and
// raises no error. Unless a built-in says otherwise the result is untouched.
#include "core/Function_DS_Grid.h"

#include <cstdio>

#include "core/Builtin.h"
#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

// The grid behind a handle, or null after reporting a bad handle.
static CDS_Grid* GridOrReport(int handle)
{
    CDS_Grid* grid = g_DSGridTable.Get(handle);
    // The report is made here, so callers that get null only have to return.
    if (grid == nullptr) DS_ReportBadHandle();
    return grid;
}

void F_DsGridCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int width = TNGetInt32(args, 0);
    int height = TNGetInt32(args, 1);
    // The sizes are not checked at this level; whatever DS_Grid_Create returns becomes the
    // script's handle.
    RValue_SetReal(result, DS_Grid_Create(width, height));
}

void F_DsGridDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Removing the grid from the table before deleting it keeps the handle from leading to freed
    // memory.
    CDS_Grid* grid = g_DSGridTable.Remove(TNGetInt32(args, 0));
    if (grid == nullptr) {
        DS_ReportBadHandle();
        return;
    }
    delete grid;
}

void F_DsGridCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Grid* grid = g_DSGridTable.Get(TNGetInt32(args, 0));
    CDS_Grid* source = g_DSGridTable.Get(TNGetInt32(args, 1));
    // Both lookups come before the test, so two bad handles still give a single report.
    if (grid == nullptr || source == nullptr) {
        DS_ReportBadHandle();
        return;
    }
    // Nothing above rules out equal handles, so Assign can be given its own grid as the source.
    grid->Assign(source);
}

void F_DsGridResize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int handle = TNGetInt32(args, 0);
    int width = TNGetInt32(args, 1);
    int height = TNGetInt32(args, 2);
    CDS_Grid* grid = GridOrReport(handle);
    if (grid == nullptr) return;
    // The handle is checked before the size, so a bad handle with a width of 0 reports only the
    // handle. Unlike that report, this one is fatal.
    if (width < 1 || height < 1) {
        Error_Report("Error: Can not resize a grid with a dimension of <=0\n", 1);
        return;
    }
    // A size beyond the grid's limits is refused whole: the grid keeps its cells.
    if (!grid->Resize(width, height)) {
        // Both sizes are at least 1 here, so they take ten digits each at most: 42 fixed
        // characters, 20 digits and the terminator make 63 bytes, which fits.
        char message[96];
        snprintf(message, sizeof message, "Error: Can not resize a grid to %d x %d cells\n", width, height);
        Error_Report(message, 1);
    }
}

void F_DsGridWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Set before the lookup so that a bad handle yields 0 instead of leaving the result untouched.
    RValue_SetReal(result, 0.0);
    if (CDS_Grid* grid = GridOrReport(TNGetInt32(args, 0))) RValue_SetReal(result, grid->width);
}

void F_DsGridHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // As with the width, a bad handle gives 0 together with the report.
    RValue_SetReal(result, 0.0);
    if (CDS_Grid* grid = GridOrReport(TNGetInt32(args, 0))) RValue_SetReal(result, grid->height);
}

void F_DsGridClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The fill value is passed on unconverted, so a string or any other kind reaches Clear as the
    // script gave it.
    if (CDS_Grid* grid = GridOrReport(TNGetInt32(args, 0))) grid->Clear(&args[1]);
}

// ---------------------------------------------------------------------------
// One cell

namespace {

// Says what the script gets back from a write. With a cell holding 5 that is set to 7, Plain
// leaves the result alone, Pre gives 7 and Post gives 5.
enum class CellWrite { Plain, Pre, Post };

}  // namespace

// Shared body of the three checked setters. A bad handle or a cell outside the grid returns before
// anything is written, so in both cases the result stays as it was, whatever the form.
static void CheckedWrite(RValue* result, RValue* args, CellWrite form)
{
    int handle = TNGetInt32(args, 0);
    int x = TNGetInt32(args, 1);
    int y = TNGetInt32(args, 2);
    const RValue* value = &args[3];
    CDS_Grid* grid = GridOrReport(handle);
    if (grid == nullptr) return;
    RValue* cell = grid->Cell(x, y);
    if (cell == nullptr) {
        DS_Grid_ReportOutOfBounds(handle, grid, x, y);
        return;
    }
    // The old value has to be saved before the next line overwrites the cell.
    if (form == CellWrite::Post) RValue_Copy(result, cell);
    RValue_Copy(cell, value);
    if (form == CellWrite::Pre) RValue_Copy(result, value);
}

void F_DsGridSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CheckedWrite(result, args, CellWrite::Plain);
}

void F_DsGridSetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CheckedWrite(result, args, CellWrite::Pre);
}

void F_DsGridSetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CheckedWrite(result, args, CellWrite::Post);
}

// Shared by add and multiply. The coordinates are not tested here: CombineCell gets them as read,
// along with the handle, so handling a cell outside the grid is left to it.
static void CombineCellArgs(RValue* args, int operation)
{
    int handle = TNGetInt32(args, 0);
    int x = TNGetInt32(args, 1);
    int y = TNGetInt32(args, 2);
    if (CDS_Grid* grid = GridOrReport(handle)) grid->CombineCell(handle, operation, x, y, &args[3]);
}

void F_DsGridAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineCellArgs(args, DS_COMBINE_ADD);
}

void F_DsGridMultiply(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineCellArgs(args, DS_COMBINE_MULTIPLY);
}

void F_DsGridGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int handle = TNGetInt32(args, 0);
    int x = TNGetInt32(args, 1);
    int y = TNGetInt32(args, 2);
    CDS_Grid* grid = GridOrReport(handle);
    if (grid == nullptr) return;
    RValue* cell = grid->Cell(x, y);
    if (cell == nullptr) {
        DS_Grid_ReportOutOfBounds(handle, grid, x, y);
        // A read outside the grid clears the result, so the script cannot take an earlier value
        // for the cell's. The bad-handle path above leaves the result alone.
        RValue_Release(result);
        return;
    }
    RValue_Copy(result, cell);
}

void F_DsGridSetUnchecked(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Uses the table directly rather than GridOrReport, so a bad handle is ignored without a
    // report. The null test waits until the coordinates are read, so all the numeric arguments are
    // converted even then.
    CDS_Grid* grid = g_DSGridTable.Get(TNGetInt32(args, 0));
    int x = TNGetInt32(args, 1);
    int y = TNGetInt32(args, 2);
    // No bounds test is made here; x and y go to DS_Grid_SetValue as they are.
    if (grid != nullptr) DS_Grid_SetValue(grid, x, y, &args[3]);
}

void F_DsGridGetUnchecked(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Grid* grid = g_DSGridTable.Get(TNGetInt32(args, 0));
    int x = TNGetInt32(args, 1);
    int y = TNGetInt32(args, 2);
    // A bad handle and a cell outside the grid both end as null, and neither is reported. The
    // result then keeps what it held, so unlike in F_DsGridGet the caller cannot tell a miss from
    // a hit.
    RValue* cell = grid != nullptr ? grid->Cell(x, y) : nullptr;
    if (cell != nullptr) RValue_Copy(result, cell);
}

// ---------------------------------------------------------------------------
// Regions, disks and grid regions

namespace {

// (handle, x1, y1, x2, y2) as the built-ins read them.
struct RectangleArgs {
    // Null when the handle was bad. ReadRectangle has reported it by then, so users test this and
    // do nothing more.
    CDS_Grid* grid;
    int x1, y1, x2, y2;
};

// (handle, x, y, radius) as the built-ins read them.
struct DiskArgs {
    CDS_Grid* grid;
    // Kept as doubles, so a centre of 2.5 or a radius of 0.5 reaches the grid unrounded.
    double x, y, radius;
};

}  // namespace

// Corners are handed over in the order given, neither sorted nor clipped: a call with x1 = 5 and
// x2 = 2 passes exactly that to the grid method.
static RectangleArgs ReadRectangle(RValue* args)
{
    int handle = TNGetInt32(args, 0);
    RectangleArgs read;
    read.x1 = TNGetInt32(args, 1);
    read.y1 = TNGetInt32(args, 2);
    read.x2 = TNGetInt32(args, 3);
    read.y2 = TNGetInt32(args, 4);
    // Looked up last, so any error from converting an argument comes before the bad-handle report.
    read.grid = GridOrReport(handle);
    return read;
}

// The disk counterpart of ReadRectangle, with the same order: the arguments first, then the
// handle.
static DiskArgs ReadDisk(RValue* args)
{
    int handle = TNGetInt32(args, 0);
    DiskArgs read;
    read.x = TNGetReal(args, 1);
    read.y = TNGetReal(args, 2);
    read.radius = TNGetReal(args, 3);
    read.grid = GridOrReport(handle);
    return read;
}

// The operand is the sixth argument, after the handle and four corners, and goes on unconverted.
// The operation code alone tells set, add and multiply apart.
static void CombineRegionArgs(RValue* args, int operation)
{
    RectangleArgs r = ReadRectangle(args);
    if (r.grid != nullptr) r.grid->CombineRegion(operation, r.x1, r.y1, r.x2, r.y2, &args[5]);
}

void F_DsGridSetRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineRegionArgs(args, DS_COMBINE_SET);
}

void F_DsGridAddRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineRegionArgs(args, DS_COMBINE_ADD);
}

void F_DsGridMultiplyRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineRegionArgs(args, DS_COMBINE_MULTIPLY);
}

// A disk takes one argument fewer than a rectangle, so the operand sits at index 4 here and not 5.
static void CombineDiskArgs(RValue* args, int operation)
{
    DiskArgs d = ReadDisk(args);
    if (d.grid != nullptr) d.grid->CombineDisk(operation, &args[4], d.x, d.y, d.radius);
}

void F_DsGridSetDisk(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineDiskArgs(args, DS_COMBINE_SET);
}

void F_DsGridAddDisk(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineDiskArgs(args, DS_COMBINE_ADD);
}

void F_DsGridMultiplyDisk(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineDiskArgs(args, DS_COMBINE_MULTIPLY);
}

// Takes eight arguments and no value: the operands come from the source grid's cells. Coordinates
// are passed on unchecked, so CombineGridRegion has to deal with those that fall outside either
// grid.
static void CombineGridRegionArgs(RValue* args, int operation)
{
    int handle = TNGetInt32(args, 0);
    int sourceHandle = TNGetInt32(args, 1);
    int x1 = TNGetInt32(args, 2);
    int y1 = TNGetInt32(args, 3);
    int x2 = TNGetInt32(args, 4);
    int y2 = TNGetInt32(args, 5);
    int x = TNGetInt32(args, 6);
    int y = TNGetInt32(args, 7);
    CDS_Grid* grid = g_DSGridTable.Get(handle);
    CDS_Grid* source = g_DSGridTable.Get(sourceHandle);
    // Written out instead of calling GridOrReport twice, which would report twice when both
    // handles are bad.
    if (grid == nullptr || source == nullptr) {
        DS_ReportBadHandle();
        return;
    }
    // Both handles may name the same grid, in which case cells are read from and written to one
    // array of cells.
    grid->CombineGridRegion(operation, source, x1, y1, x2, y2, x, y);
}

void F_DsGridSetGridRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineGridRegionArgs(args, DS_COMBINE_SET);
}

void F_DsGridAddGridRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineGridRegionArgs(args, DS_COMBINE_ADD);
}

void F_DsGridMultiplyGridRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CombineGridRegionArgs(args, DS_COMBINE_MULTIPLY);
}

// ---------------------------------------------------------------------------
// Queries

typedef void (CDS_Grid::*RectangleQuery)(RValue*, int, int, int, int) const;
// Separate from the rectangle type because the disk arguments are doubles. Only const methods fit
// these types, so a new query has to be declared const on CDS_Grid to be passed here.
typedef void (CDS_Grid::*DiskQuery)(RValue*, double, double, double) const;
// The search types add one parameter at the end, the value looked for.
typedef void (CDS_Grid::*RectangleSearch)(RValue*, int, int, int, int, const RValue*) const;
typedef void (CDS_Grid::*DiskSearch)(RValue*, double, double, double, const RValue*) const;

// Reads the arguments once for the four rectangle queries and calls the method it was given. With
// a bad handle no method runs, so the result is untouched.
static void QueryRectangle(RValue* result, RValue* args, RectangleQuery query)
{
    RectangleArgs r = ReadRectangle(args);
    if (r.grid != nullptr) (r.grid->*query)(result, r.x1, r.y1, r.x2, r.y2);
}

// Does for the disk queries what QueryRectangle does for rectangles; what an empty disk yields is
// up to the method called.
static void QueryDisk(RValue* result, RValue* args, DiskQuery query)
{
    DiskArgs d = ReadDisk(args);
    if (d.grid != nullptr) (d.grid->*query)(result, d.x, d.y, d.radius);
}

static void SearchRectangle(RValue* result, RValue* args, RectangleSearch search)
{
    RectangleArgs r = ReadRectangle(args);
    // The value looked for follows the four corners at index 5 and is passed with its kind intact,
    // so the comparison rules belong to the search method.
    if (r.grid != nullptr) (r.grid->*search)(result, r.x1, r.y1, r.x2, r.y2, &args[5]);
}

static void SearchDisk(RValue* result, RValue* args, DiskSearch search)
{
    DiskArgs d = ReadDisk(args);
    // Index 4 holds the value looked for, since a disk has only three numbers after the handle.
    if (d.grid != nullptr) (d.grid->*search)(result, d.x, d.y, d.radius, &args[4]);
}

void F_DsGridGetSum(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    QueryRectangle(result, args, &CDS_Grid::GetSum);
}

void F_DsGridGetMax(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    QueryRectangle(result, args, &CDS_Grid::GetMax);
}

void F_DsGridGetMin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    QueryRectangle(result, args, &CDS_Grid::GetMin);
}

// The mean has its own grid method; it is not worked out here from GetSum and a cell count.
void F_DsGridGetMean(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    QueryRectangle(result, args, &CDS_Grid::GetMean);
}

void F_DsGridGetDiskSum(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    QueryDisk(result, args, &CDS_Grid::GetDiskSum);
}

void F_DsGridGetDiskMax(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    QueryDisk(result, args, &CDS_Grid::GetDiskMax);
}

void F_DsGridGetDiskMin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    QueryDisk(result, args, &CDS_Grid::GetDiskMin);
}

void F_DsGridGetDiskMean(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    QueryDisk(result, args, &CDS_Grid::GetDiskMean);
}

// Answers only whether the value occurs; the position comes from F_DsGridValueX and
// F_DsGridValueY.
void F_DsGridValueExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SearchRectangle(result, args, &CDS_Grid::ValueExists);
}

void F_DsGridValueX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SearchRectangle(result, args, &CDS_Grid::ValueX);
}

// Runs its own search, independent of F_DsGridValueX. A grid changed between the two calls can
// give an x and a y that belong to different cells.
void F_DsGridValueY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SearchRectangle(result, args, &CDS_Grid::ValueY);
}

void F_DsGridValueDiskExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SearchDisk(result, args, &CDS_Grid::ValueDiskExists);
}

void F_DsGridValueDiskX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SearchDisk(result, args, &CDS_Grid::ValueDiskX);
}

// Like the rectangle pair, the disk x and y come from two separate searches, so the grid must stay
// unchanged between them for the two to match.
void F_DsGridValueDiskY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SearchDisk(result, args, &CDS_Grid::ValueDiskY);
}

// ---------------------------------------------------------------------------
// Whole grid

void F_DsGridShuffle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Works on the grid itself and returns nothing to the script; the earlier order is lost unless
    // the script copied the grid first.
    if (CDS_Grid* grid = GridOrReport(TNGetInt32(args, 0))) grid->Shuffle();
}

void F_DsGridWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Grid* grid = GridOrReport(TNGetInt32(args, 0));
    if (grid == nullptr) return;
    char* text = grid->WriteToString();
    RValue_SetString(result, text);
    // The text from WriteToString belongs to this function, so it is released here, after the
    // result has been set from it.
    MEMORY_FREE(text);
}

void F_DsGridRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int handle = TNGetInt32(args, 0);
    const char* text = TNGetString(args, 1);
    // The third argument is read only when exactly three were passed, so args[2] is not touched in
    // a two-argument call. A value of 1 turns legacy on; 0 or a negative number leaves it off.
    bool legacy = argc == 3 && TNGetInt32(args, 2) > 0;
    if (CDS_Grid* grid = GridOrReport(handle)) grid->ReadFromString(text, legacy);
}

void F_DsGridSort(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int handle = TNGetInt32(args, 0);
    // Passed on without a range check, so a column outside the grid is for SortByColumn to handle.
    int column = TNGetInt32(args, 1);
    bool ascending = TNGetBool(args, 2);
    // The direction travels as a sign: true becomes 1 and false becomes -1.
    if (CDS_Grid* grid = GridOrReport(handle)) grid->SortByColumn(column, ascending ? 1 : -1);
}
