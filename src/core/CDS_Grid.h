// Grid: a two-dimensional table of script values, reached by a handle in the
// grid table. Cell (x, y) is cells[x + y * width]: rows one after another.
// The grid owns what its cells hold (one reference per stored string or
// array) and a fresh cell is the real 0. A grid with a size of 0 has no cells
// (cells null). Sizes that are negative or whose product does not fit an int32
// give the empty grid 0 x 0, so no operation can reach past the cell array.
//
// Rectangles are inclusive, taken from two corners in any order and clipped
// to the grid; disks are the cells whose integer coordinates lie within the
// radius of the centre. Both are visited column by column: x ascending
// outside, y ascending inside; "the first cell" of a query is the first in
// that order. Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CDS_Grid {
public:
    RValue* cells = nullptr;  // width * height values, or null
    int32_t width = 0;
    int32_t height = 0;

    CDS_Grid(int width, int height);
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;
    ~CDS_Grid();

    // The cell at (x, y), or null outside the grid.
    RValue* Cell(int x, int y) const;

    // Releases every cell, then makes width x height cells of real 0.
    void SetSize(int width, int height);
    void Destroy();
    // Takes the source's size and a copy of each of its cells; a grid copied
    // onto itself is unchanged.
    void Assign(const CDS_Grid* source);
    // Keeps the cells of the overlap at their coordinates; the others go.
    // False (the grid unchanged) for a size beyond the limits or no memory.
    bool Resize(int width, int height);
    void Clear(const RValue* value);

    // The set/add/multiply step of DS_CombineValue on one cell, a rectangle, a
    // disk, or a rectangle of another grid (or of this one: overlapping copies
    // read every source cell before it is overwritten). A cell outside the grid
    // gets the bounds line on the error console; the handle is only printed.
    void CombineCell(int handle, int operation, int x, int y, const RValue* value);
    void CombineRegion(int operation, int x1, int y1, int x2, int y2, const RValue* value);
    void CombineDisk(int operation, const RValue* value, double x, double y, double radius);
    void CombineGridRegion(int operation, const CDS_Grid* source, int x1, int y1, int x2, int y2, int x, int y);

    // Swaps random pairs of cells, width * height * 8 times, from the game's
    // random sequence.
    void Shuffle();
    // Reorders whole rows by the cells of one column; direction +1 ascending,
    // -1 descending. A column outside the grid does nothing.
    void SortByColumn(int column, int direction);

    // Passes every held value to the visitor (the collector marks through it).
    void VisitValues(const ValueVisitor* visitor) const;

    // Text form 602: width, height, then the cells column by column. The
    // caller frees the text.
    char* WriteToString() const;
    // 1 when read; 0 when the text is not a grid form or is damaged (the grid
    // is then unchanged).
    int ReadFromString(const char* text, bool legacy);

    // Queries: each writes its answer into out. Sums and means give reals;
    // the extremes give a copy of the cell and leave out untouched when the
    // region has no cell; searches give 1/0 or the coordinate of the first
    // equal cell, else -1.
    void GetSum(RValue* out, int x1, int y1, int x2, int y2) const;
    void GetMean(RValue* out, int x1, int y1, int x2, int y2) const;
    void GetMax(RValue* out, int x1, int y1, int x2, int y2) const;
    void GetMin(RValue* out, int x1, int y1, int x2, int y2) const;
    void GetDiskSum(RValue* out, double x, double y, double radius) const;
    void GetDiskMean(RValue* out, double x, double y, double radius) const;
    void GetDiskMax(RValue* out, double x, double y, double radius) const;
    void GetDiskMin(RValue* out, double x, double y, double radius) const;
    void ValueExists(RValue* out, int x1, int y1, int x2, int y2, const RValue* value) const;
    void ValueX(RValue* out, int x1, int y1, int x2, int y2, const RValue* value) const;
    void ValueY(RValue* out, int x1, int y1, int x2, int y2, const RValue* value) const;
    void ValueDiskExists(RValue* out, double x, double y, double radius, const RValue* value) const;
    void ValueDiskX(RValue* out, double x, double y, double radius, const RValue* value) const;
    void ValueDiskY(RValue* out, double x, double y, double radius, const RValue* value) const;

private:
    void ReleaseCells();
};

// Creates a grid in the first free slot of the grid table; returns its handle.
int DS_Grid_Create(int width, int height);
// True when the sides are not negative and the cell count fits an int32.
bool DS_Grid_SizeFits(int64_t width, int64_t height);
// The cell := a copy of value. Callers pass coordinates inside the grid;
// anything else is ignored rather than written.
void DS_Grid_SetValue(CDS_Grid* grid, int x, int y, const RValue* value);
// The grid table's slot array and used count, for walkers (null slots skipped).
CDS_Grid** DS_GetGridTable(int* count);
// "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]" on the
// error console, for writes and reads alike.
void DS_Grid_ReportOutOfBounds(int handle, const CDS_Grid* grid, int x, int y);
