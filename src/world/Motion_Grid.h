// Motion-planning grids: rectangles of free (0) and blocked (-1) cells laid
// over the room, kept in a table by index, and the breadth-first search that
// turns a free route from a start to a goal into a path through cell
// centres. Cells are stored column by column (column h, row v is entry
// h * vcells + v). During a search a reached cell holds its distance from
// the start plus 1; every positive mark is cleared before the search
// returns, so between calls each cell is 0 or -1.
//
// A grid is made with sizes above 0 only, so no division by a cell size is
// ever by 0 and every index stays inside the cell array. One search queue
// (a ring of cell indices, power-of-two capacity, only ever grown) serves
// all grids. Game thread only; searches do not nest.
#pragma once

#include <cstdint>

struct CInstance;
struct CPath;

struct CGrid {
    int32_t left, top;
    int32_t cellWidth, cellHeight;
    int32_t hcells, vcells;
    int32_t* cells;  // cellCount values, column by column
    int32_t cellCount;
};

const int32_t GRID_CELL_FREE = 0;
const int32_t GRID_CELL_BLOCKED = -1;

// A new grid with every cell free in the first empty slot of the table (else
// a new slot); its index. Counts or cell sizes below 1, or more cells than
// an int32 counts, are a runtime error and give -1 with nothing made.
int Motion_GridCreate(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight);
// Deletes the grid and empties its slot; nothing for an invalid index.
void Motion_GridDestroy(int index);
// Deletes every grid and the table itself (the end of a run, tests).
void Motion_GridDestroyAll();
// The grid of a slot, or null for an invalid index or an empty slot.
CGrid* Motion_GridGet(int index);

// Every operation below does nothing for an invalid index.
void Motion_GridClearAll(int index);
// Cells outside the grid are ignored.
void Motion_GridClearCell(int index, int h, int v);
void Motion_GridAddCell(int index, int h, int v);
// 0 or -1; -1 for an invalid grid or a cell outside it.
int Motion_GridGetCell(int index, int h, int v);
// Every cell the rectangle (corners in any order) touches.
void Motion_GridClearRectangle(int index, int x1, int y1, int x2, int y2);
void Motion_GridAddRectangle(int index, int x1, int y1, int x2, int y2);
// Blocks the cells under the instance's box; with precise only those whose
// rectangle the instance's mask meets.
void Motion_GridAddInstance(int index, CInstance* instance, bool precise);

// 1 and path filled (start point, cell centres, goal point; straight, open,
// speed 100) when a route exists; 0 and path untouched otherwise.
int Motion_GridPath(CGrid* grid, CPath* path, int xstart, int ystart, int xgoal, int ygoal, bool diagonal);
// Motion_GridPath on the grid of that index; 0 for an invalid index or path.
int Motion_GridPathByIndex(int index, int path, int xstart, int ystart, int xgoal, int ygoal, bool diagonal);

// Copies the cells (as reals 0 and -1) into the ds grid of that handle, which
// must have hcells columns and vcells rows; otherwise a runtime error.
void Motion_GridToDSGrid(int index, int dsGrid);

