/*
 * Pins down how CDS_Grid builds, combines, resizes, sorts, shuffles, stores and searches its
 * cells, and how the table of grids reuses slots. Cells lie row after row in one array, while the
 * text form and the searches go column by column, so many expectations depend on which order
 * applies. Helpers at the top turn a grid into a short string to compare. Strings are counted
 * references, and the refCount checks add up the holders: the test's own variable, which it must
 * release, plus the cells that share the string.
 */
#include "core/CDS_Grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/DS_Core.h"
#include "core/DS_TestSupport.h"
#include "core/Random.h"
#include "world/Run.h"

namespace {

// Short text of a value: reals as %g, strings quoted, other kinds by name.
std::string Describe(const RValue* value)
{
    char buffer[64];
    // Reals get six significant digits, so a difference of 1e-9 does not show; tests that care
    // compare val. An array gives only its kind.
    switch (value->kind) {
    case KIND_REAL:
        snprintf(buffer, sizeof buffer, "%g", value->val);
        return buffer;
    case KIND_STRING:
        return std::string("'") + (value->pRefString->text != nullptr ? value->pRefString->text : "") + "'";
    case KIND_UNDEFINED:
        return "undef";
    case KIND_INT32:
        snprintf(buffer, sizeof buffer, "i%d", value->v32);
        return buffer;
    case KIND_ARRAY:
        return "array";
    default:
        snprintf(buffer, sizeof buffer, "kind%u", value->kind);
        return buffer;
    }
}

// The grid row by row: cells joined by spaces, rows by '/'.
std::string Rows(const CDS_Grid& grid)
{
    std::string text;
    for (int y = 0; y < grid.height; y++) {
        if (y > 0) text += "/";
        for (int x = 0; x < grid.width; x++) {
            if (x > 0) text += " ";
            text += Describe(grid.Cell(x, y));
        }
    }
    return text;
}

// Fills the grid row by row with reals.
void FillReals(CDS_Grid* grid, const std::vector<double>& values)
{
    ASSERT_EQ((int)values.size(), grid->width * grid->height);
    // Index i is cell (i % width, i / width), so a value list reads like the grid, row by row.
    for (int i = 0; i < (int)values.size(); i++) RValue_SetReal(&grid->cells[i], values[i]);
}

void SetCell(CDS_Grid* grid, int x, int y, RValue value)
{
    // The grid takes its own reference, so the one passed in is given up here. A value made for
    // this call is then held by the cell alone, and the caller must not use it afterwards.
    DS_Grid_SetValue(grid, x, y, &value);
    RValue_Release(&value);
}

// The cells a set operation reached: 'x' for a cell that became 1, '.' else.
std::string Reached(const CDS_Grid& grid)
{
    std::string text;
    for (int y = 0; y < grid.height; y++) {
        if (y > 0) text += "/";
        // Suits only grids that start as zeros and receive the real 1, since val is read without a
        // look at the kind.
        for (int x = 0; x < grid.width; x++) text += grid.Cell(x, y)->val == 1.0 ? "x" : ".";
    }
    return text;
}

TEST(CDSGrid, NewGridHoldsRealZerosRowAfterRow)
{
    CDS_Grid grid(3, 2);
    ASSERT_NE(grid.cells, nullptr);
    EXPECT_EQ(Rows(grid), "0 0 0/0 0 0");
    for (int i = 0; i < 6; i++) EXPECT_EQ(grid.cells[i].kind, KIND_REAL);
    // Cell (2, 1) of width 3 is 1 * 3 + 2 = 5. The column must be checked by itself: (3, 0) would
    // otherwise be index 3, the first cell of row 1.
    EXPECT_EQ(grid.Cell(2, 1), &grid.cells[5]);
    EXPECT_EQ(grid.Cell(1, 0), &grid.cells[1]);
    EXPECT_EQ(grid.Cell(3, 0), nullptr);
    EXPECT_EQ(grid.Cell(0, -1), nullptr);
}

TEST(CDSGrid, SizesWithoutCells)
{
    // A side of 0 is valid and the other side is kept, but a negative side or too many cells gives
    // 0 x 0. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the cell count must be checked
    // without such a wrap.
    struct Case {
        int width, height;
        int expectWidth, expectHeight;
    } cases[] = {
        {0, 0, 0, 0},          {0, 5, 0, 5},       {4, 0, 4, 0},
        {-1, 3, 0, 0},         {3, -2, 0, 0},      {INT_MIN, INT_MIN, 0, 0},
        {65536, 65536, 0, 0},  {INT_MAX, 2, 0, 0},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(c.width, c.height);
        EXPECT_EQ(grid.cells, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(grid.width, c.expectWidth) << c.width << "x" << c.height;
        EXPECT_EQ(grid.height, c.expectHeight) << c.width << "x" << c.height;
        EXPECT_EQ(grid.Cell(0, 0), nullptr);
        RValue one = Real(1);
        // These calls have no expectation of their own: they must return without touching the null
        // cell array, and the widest rectangle must not be walked unclipped.
        grid.CombineRegion(DS_COMBINE_SET, INT_MIN, INT_MIN, INT_MAX, INT_MAX, &one);
        grid.CombineDisk(DS_COMBINE_SET, &one, 0, 0, 1e9);
        grid.Clear(&one);
        grid.Shuffle();
        grid.SortByColumn(0, 1);
        DS_Grid_SetValue(&grid, 0, 0, &one);
    }
}

TEST(CDSGrid, OneCellOutsidePrintsTheBoundsLine)
{
    DSCapture capture;
    CDS_Grid grid(5, 5);
    RValue one = Real(1);
    grid.CombineCell(7, DS_COMBINE_SET, 5, 0, &one);
    EXPECT_TRUE(capture.Logged("Grid 7, index out of bounds writing [5,0] - size is [5,5]"));
    grid.CombineCell(7, DS_COMBINE_ADD, 4, 4, &one);
    EXPECT_EQ(grid.Cell(4, 4)->val, 1.0);

    CDS_Grid empty(0, 3);
    grid.CombineCell(2, DS_COMBINE_MULTIPLY, 0, 0, &one);
    empty.CombineCell(2, DS_COMBINE_SET, 0, 0, &one);
    EXPECT_TRUE(capture.Logged("Grid 2, index out of bounds writing [0,0] - size is [0,3]"));
    EXPECT_EQ(capture.LastError(), "");
}

TEST(CDSGrid, RectanglesAreInclusiveClippedAndCornersInAnyOrder)
{
    // Corners are put in order and then clipped. A rectangle wholly outside, such as rows 3 to 9
    // of a grid with rows 0 to 2, must reach nothing instead of being pulled onto the last row.
    struct Case {
        int x1, y1, x2, y2;
        const char* reached;
    } cases[] = {
        {4, 4, 1, 1, ".../.xx/.xx"},
        {1, 1, 4, 4, ".../.xx/.xx"},
        {2, 0, 0, 0, "xxx/.../..."},
        {-5, 0, -1, 2, ".../.../..."},
        {0, 3, 2, 9, ".../.../..."},
        {1, 1, 1, 1, ".../.x./..."},
        {INT_MIN, INT_MAX, INT_MAX, INT_MIN, "xxx/xxx/xxx"},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(3, 3);
        RValue one = Real(1);
        grid.CombineRegion(DS_COMBINE_SET, c.x1, c.y1, c.x2, c.y2, &one);
        EXPECT_EQ(Reached(grid), c.reached) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(CDSGrid, DisksHoldCellsWithinTheRadius)
{
    const double nan = std::nan("");
    const double inf = INFINITY;
    // A cell counts when its integer coordinates lie at most the radius from the centre. From (1,
    // 1) the corners are 1.414 away, so radius 1 misses them and 1.5 takes them. Radius 0 needs
    // the centre exactly on a cell. The 1e300 cases matter because converting such a double to int
    // is undefined, so the box must be limited first.
    struct Case {
        double x, y, radius;
        const char* reached;
    } cases[] = {
        {1, 1, 1, ".x./xxx/.x."},
        {1, 1, 1.5, "xxx/xxx/xxx"},
        {1, 1, 0, ".../.x./..."},
        {1.5, 1, 0, ".../.../..."},
        {1.5, 1.5, 0.75, ".../.xx/.xx"},
        {0, 0, 1, "xx./x../..."},
        {-1, -1, 1.4, ".../.../..."},
        {-1, -1, 1.5, "x../.../..."},
        {1e300, 1, 1e9, ".../.../..."},
        {-1e300, 1, 5, ".../.../..."},
        {1, 1, inf, "xxx/xxx/xxx"},
        {nan, 1, 1, ".../.../..."},
        {1, 1, nan, ".../.../..."},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(3, 3);
        RValue one = Real(1);
        grid.CombineDisk(DS_COMBINE_SET, &one, c.x, c.y, c.radius);
        EXPECT_EQ(Reached(grid), c.reached) << c.x << "," << c.y << " r " << c.radius;
    }
    // Bounding box 1..2 on 4 x 4: the corner (2, 2) is exactly on the boundary.
    CDS_Grid grid(4, 4);
    RValue one = Real(1);
    grid.CombineDisk(DS_COMBINE_SET, &one, 1.5, 1.5, 0.75);
    EXPECT_EQ(Reached(grid), "..../.xx./.xx./....");
}

TEST(CDSGrid, RegionsAndDisksAddAndMultiply)
{
    CDS_Grid grid(2, 2);
    FillReals(&grid, {1, 2, 3, 4});
    RValue ten = Real(10);
    RValue two = Real(2);
    grid.CombineRegion(DS_COMBINE_ADD, 0, 0, 1, 0, &ten);
    EXPECT_EQ(Rows(grid), "11 12/3 4");
    grid.CombineDisk(DS_COMBINE_MULTIPLY, &two, 0, 1, 0);
    EXPECT_EQ(Rows(grid), "11 12/6 4");
    // Multiplying by a string leaves the reals alone. Adding one to a real puts the string in its
    // place, shared with the variable, so the count becomes 2.
    RValue text = Str("t");
    grid.CombineRegion(DS_COMBINE_MULTIPLY, 0, 0, 1, 1, &text);
    EXPECT_EQ(Rows(grid), "11 12/6 4");
    grid.CombineRegion(DS_COMBINE_ADD, 1, 1, 1, 1, &text);
    EXPECT_EQ(Rows(grid), "11 12/6 't'");
    EXPECT_EQ(text.pRefString->refCount, 2);
    RValue_Release(&text);
}

TEST(CDSGrid, GridRegionsClipAndCopySafelyWithinOneGrid)
{
    // The target x, y belongs to the first source cell left after clipping to the source: columns
    // -2..1 become 0..1, and column 0 lands on 2. Clipping at the target keeps the offset instead:
    // with x = -1, column 0 falls away and column 1 lands on 0. Far targets must not overflow when
    // offsets are added.
    struct Case {
        const char* what;
        int x1, y1, x2, y2, x, y;
        const char* rows;
    } cases[] = {
        {"right by one", 0, 0, 2, 0, 1, 0, "1 1 2 3/5 6 7 8"},
        {"left by one", 1, 0, 3, 0, 0, 0, "2 3 4 4/5 6 7 8"},
        {"corners swapped", 3, 0, 1, 0, 0, 0, "2 3 4 4/5 6 7 8"},
        {"down by one", 0, 0, 3, 0, 0, 1, "1 2 3 4/1 2 3 4"},
        {"up by one", 0, 1, 3, 1, 0, 0, "5 6 7 8/5 6 7 8"},
        {"diagonal", 0, 0, 2, 0, 1, 1, "1 2 3 4/5 1 2 3"},
        {"first corner cut off", -2, 0, 1, 0, 2, 0, "1 2 1 2/5 6 7 8"},
        {"target left of the grid", 0, 0, 3, 0, -1, 1, "1 2 3 4/2 3 4 8"},
        {"target past the right edge", 0, 0, 3, 0, 2, 0, "1 2 1 2/5 6 7 8"},
        {"target below the grid", 0, 0, 3, 1, 0, 2, "1 2 3 4/5 6 7 8"},
        {"source outside", 5, 0, 9, 1, 0, 0, "1 2 3 4/5 6 7 8"},
        {"onto itself", 0, 0, 3, 1, 0, 0, "1 2 3 4/5 6 7 8"},
        {"far target", 0, 0, 3, 1, INT_MAX, INT_MAX, "1 2 3 4/5 6 7 8"},
        {"far negative target", 0, 0, 3, 1, INT_MIN, INT_MIN, "1 2 3 4/5 6 7 8"},
        {"whole range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, 0, "1 1 2 3/5 5 6 7"},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(4, 2);
        FillReals(&grid, {1, 2, 3, 4, 5, 6, 7, 8});
        // Source and target are one grid, so the copy order matters: moving 1 2 3 right by one,
        // starting from the left, would read cells already overwritten and give 1 1 1 1.
        grid.CombineGridRegion(DS_COMBINE_SET, &grid, c.x1, c.y1, c.x2, c.y2, c.x, c.y);
        EXPECT_EQ(Rows(grid), c.rows) << c.what;
    }
}

TEST(CDSGrid, GridRegionsFromAnotherGrid)
{
    CDS_Grid source(2, 2);
    FillReals(&source, {1, 2, 3, 4});
    RValue text = Str("s");
    DS_Grid_SetValue(&source, 1, 1, &text);
    CDS_Grid grid(3, 3);
    grid.CombineGridRegion(DS_COMBINE_SET, &source, 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(Rows(grid), "0 0 0/0 1 2/0 3 's'");
    EXPECT_EQ(text.pRefString->refCount, 3);
    // Column 0 of the source, 1 and 3, is added to zeros; the multiply below takes the single
    // source cell 2 and turns a 2 into 4.
    grid.CombineGridRegion(DS_COMBINE_ADD, &source, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(Rows(grid), "1 0 0/3 1 2/0 3 's'");
    grid.CombineGridRegion(DS_COMBINE_MULTIPLY, &source, 1, 0, 1, 0, 2, 1);
    EXPECT_EQ(Rows(grid), "1 0 0/3 1 4/0 3 's'");
    RValue_Release(&text);
}

TEST(CDSGrid, ResizeKeepsTheOverlapAtItsCoordinates)
{
    CDS_Grid grid(3, 2);
    FillReals(&grid, {1, 2, 3, 4, 5, 6});
    RValue kept = Str("kept");
    RValue dropped = Str("dropped");
    DS_Grid_SetValue(&grid, 1, 1, &kept);
    DS_Grid_SetValue(&grid, 2, 1, &dropped);
    DS_Grid_SetValue(&grid, 2, 0, &dropped);
    EXPECT_EQ(dropped.pRefString->refCount, 3);
    // Cell (1, 1) goes from index 1 * 3 + 1 = 4 to 1 * 2 + 1 = 3, so cells must move by
    // coordinate, not as one block. Both cells of column 2 are released, which leaves the variable
    // as the one holder of the dropped string.
    grid.Resize(2, 3);
    EXPECT_EQ(Rows(grid), "1 2/4 'kept'/0 0");
    EXPECT_EQ(kept.pRefString->refCount, 2);
    EXPECT_EQ(dropped.pRefString->refCount, 1);
    grid.Resize(1, 1);
    EXPECT_EQ(Rows(grid), "1");
    EXPECT_EQ(kept.pRefString->refCount, 1);
    grid.Resize(2, 2);
    EXPECT_EQ(Rows(grid), "1 0/0 0");
    RValue_Release(&kept);
    // Sizes beyond the limits leave the grid as it was; a side of 0 empties it.
    SetCell(&grid, 1, 1, Str("stays"));
    // One size fails for its negative side, the other for its 2^32 cells; a failed resize must
    // change neither size nor contents.
    for (int side : {-1, 0x10000}) {
        EXPECT_FALSE(grid.Resize(side, 0x10000));
        EXPECT_EQ(Rows(grid), "1 0/0 'stays'");
    }
    // This succeeds and stores the width although no cell exists, so a positive width does not
    // prove that cells is non-null.
    EXPECT_TRUE(grid.Resize(INT32_MAX, 0));
    EXPECT_EQ(grid.width, INT32_MAX);
    EXPECT_EQ(grid.cells, nullptr);
    RValue_Release(&dropped);
}

TEST(CDSGrid, AssignAndClearShareValues)
{
    CDS_Grid source(2, 1);
    RValue text = Str("a");
    DS_Grid_SetValue(&source, 0, 0, &text);
    RValue_SetReal(source.Cell(1, 0), 5);
    CDS_Grid grid(4, 4);
    grid.Assign(&source);
    EXPECT_EQ(grid.width, 2);
    EXPECT_EQ(grid.height, 1);
    EXPECT_EQ(Rows(grid), "'a' 5");
    EXPECT_EQ(text.pRefString->refCount, 3);
    // Releasing the old cells before reading the source would destroy the values here, since both
    // are the same grid.
    grid.Assign(&grid);
    EXPECT_EQ(Rows(grid), "'a' 5");
    EXPECT_EQ(text.pRefString->refCount, 3);

    // Four holders: the variable, the source's cell and both cells of this grid. Destroy gives up
    // the last two.
    grid.Clear(&text);
    EXPECT_EQ(Rows(grid), "'a' 'a'");
    EXPECT_EQ(text.pRefString->refCount, 4);
    grid.Destroy();
    EXPECT_EQ(grid.cells, nullptr);
    EXPECT_EQ(grid.width, 0);
    EXPECT_EQ(text.pRefString->refCount, 2);
    RValue_Release(&text);
}

TEST(CDSGrid, ShuffleDrawsFourNumbersPerRound)
{
    Random_Seed(1234);
    RandomState expected;
    // The expected state is the generator after 32 draws: shuffling one cell still runs 8 rounds
    // of four numbers, though nothing can move. A shortcut for small grids would shift the numbers
    // drawn afterwards from the same seed.
    for (int i = 0; i < 8 * 4; i++) Random_Next();
    Random_GetState(&expected);

    Random_Seed(1234);
    CDS_Grid single(1, 1);
    RValue_SetReal(single.Cell(0, 0), 9);
    single.Shuffle();
    RandomState after;
    Random_GetState(&after);
    EXPECT_EQ(memcmp(&after, &expected, sizeof after), 0);
    EXPECT_EQ(Rows(single), "9");
}

TEST(CDSGrid, ShuffleKeepsTheValuesAndRepeatsWithTheSeed)
{
    std::vector<double> values;
    for (int i = 0; i < 12; i++) values.push_back(i);
    CDS_Grid first(4, 3);
    CDS_Grid second(4, 3);
    FillReals(&first, values);
    FillReals(&second, values);
    RValue text = Str("t");
    DS_Grid_SetValue(&first, 0, 0, &text);
    DS_Grid_SetValue(&second, 0, 0, &text);
    Random_Seed(77);
    first.Shuffle();
    Random_Seed(77);
    second.Shuffle();
    EXPECT_EQ(Rows(first), Rows(second));
    EXPECT_NE(Rows(first), "'t' 1 2 3/4 5 6 7/8 9 10 11");
    std::vector<std::string> cells;
    for (int i = 0; i < 12; i++) cells.push_back(Describe(&first.cells[i]));
    // Sorted as text, the quote comes before the digits, and 10 and 11 before 2. A match means no
    // value was lost or doubled. The count of 3 is the variable and one cell in each grid.
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<std::string>{"'t'", "1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(text.pRefString->refCount, 3);
    RValue_Release(&text);
}

TEST(CDSGrid, SortMovesWholeRows)
{
    CDS_Grid grid(2, 4);
    SetCell(&grid, 0, 0, Real(3));
    SetCell(&grid, 0, 1, Str("b"));
    SetCell(&grid, 0, 2, Real(1));
    SetCell(&grid, 0, 3, Str("a"));
    // Column 1 records the starting row, which shows where each row went and that its two cells
    // moved together.
    for (int y = 0; y < 4; y++) RValue_SetReal(grid.Cell(1, y), y);

    // Going up, numbers come before strings: 1, 3, 'a', 'b'. A direction of -1 reverses that, and
    // sorting by column 1 restores the starting order.
    grid.SortByColumn(0, 1);
    EXPECT_EQ(Rows(grid), "1 2/3 0/'a' 3/'b' 1");
    grid.SortByColumn(0, -1);
    EXPECT_EQ(Rows(grid), "'b' 1/'a' 3/3 0/1 2");
    grid.SortByColumn(1, 1);
    EXPECT_EQ(Rows(grid), "3 0/'b' 1/1 2/'a' 3");
    for (int column : {-1, 2, INT_MAX}) {
        grid.SortByColumn(column, 1);
        EXPECT_EQ(Rows(grid), "3 0/'b' 1/1 2/'a' 3") << column;
    }
}

TEST(CDSGrid, MovedArraysKeepTheirWriter)
{
    // A cell that owns its array must still own it after the rows moved, so a
    // write through it goes in place rather than through a stale address.
    CDS_Grid grid(1, 2);
    RValue array = ArrayOf({{7}});
    RValue_SetReal(grid.Cell(0, 0), 2);
    RValue_Copy(grid.Cell(0, 0), &array);
    RValue_Release(&array);
    RValue* cell = grid.Cell(0, 0);
    ASSERT_EQ(cell->pRefArray->owner, cell);
    RValue_SetReal(grid.Cell(0, 1), 1);
    // The array sorts after the real 1, so it moves from row 0 to row 1 and its owner must become
    // the new cell's address.
    grid.SortByColumn(0, 1);
    EXPECT_EQ(grid.Cell(0, 1)->kind, KIND_ARRAY);
    EXPECT_EQ(grid.Cell(0, 1)->pRefArray->owner, grid.Cell(0, 1));
}

TEST(CDSGrid, TextFormIsColumnByColumn)
{
    CDS_Grid grid(2, 2);
    FillReals(&grid, {1, 2, 3, 4});
    std::string text = TakeText(grid.WriteToString());
    // Identifier, width and height come first. The cells then go down each column, so the rows 1 2
    // and 3 4 are written as 1 3 2 4.
    EXPECT_EQ(text, HexU32(602) + HexU32(2) + HexU32(2) + RealHex(1) + RealHex(3) + RealHex(2) + RealHex(4));

    CDS_Grid empty(0, 0);
    EXPECT_EQ(TakeText(empty.WriteToString()), HexU32(602) + HexU32(0) + HexU32(0));
}

TEST(CDSGrid, ReadTakesTheSizeOfTheText)
{
    CDS_Grid source(4, 5);
    for (int i = 0; i < 20; i++) RValue_SetReal(&source.cells[i], i);
    SetCell(&source, 3, 4, Str("last"));
    SetCell(&source, 1, 0, Int32(-2));
    SetCell(&source, 2, 0, ArrayOf({{1, 2}, {3}}));
    std::string text = TakeText(source.WriteToString());

    CDS_Grid grid(2, 2);
    RValue held = Str("held");
    DS_Grid_SetValue(&grid, 0, 0, &held);
    ASSERT_EQ(grid.ReadFromString(text.c_str(), false), 1);
    EXPECT_EQ(grid.width, 4);
    EXPECT_EQ(grid.height, 5);
    EXPECT_EQ(held.pRefString->refCount, 1);
    EXPECT_EQ(Rows(grid), Rows(source));
    // Rows shows only the kind of an array, so its contents are checked here. The owner must be
    // the cell's final address, not that of a temporary used while reading.
    RValue* array = grid.Cell(2, 0);
    ASSERT_EQ(array->kind, KIND_ARRAY);
    EXPECT_EQ(ElementReal(*array, 1, 0), 3.0);
    EXPECT_EQ(array->pRefArray->owner, array);
    RValue_Release(&held);
}

// Looping over columns and then rows would turn 2^31 - 1 times around an empty inner loop, so the
// lack of cells has to be noticed before the walk.
TEST(CDSGrid, ALongSideWithoutCellsReadsAndWritesWithoutWalkingIt)
{
    // Width 2^31 - 1 and height 0: no cell, so nothing to read or write.
    std::string text = HexU32(602) + HexU32(INT32_MAX) + HexU32(0);
    CDS_Grid grid(2, 1);
    ASSERT_EQ(grid.ReadFromString(text.c_str(), false), 1);
    EXPECT_EQ(grid.width, INT32_MAX);
    EXPECT_EQ(grid.height, 0);
    EXPECT_EQ(grid.cells, nullptr);
    EXPECT_EQ(TakeText(grid.WriteToString()), text);
}

TEST(CDSGrid, ReadRefusesOtherAndDamagedTexts)
{
    // These two cells are too little text for a 3 x 3 header, yet ReadModes accepts the same two
    // for 2 x 3, so the size check is looser than the room that real cells would need.
    std::string cells2x1 = RealHex(1) + RealHex(2);
    // Read as signed, 0xFFFFFFFF is -1 and 0x80000000 is the smallest int, so an upper limit alone
    // would pass them, and 0x10000 * 0x10000 wraps to 0 in 32 bits. The last two cases have a
    // plausible header and fail inside the cell.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"a stack form", HexU32(102) + HexU32(0)},
        {"grid identifier 603", HexU32(603) + HexU32(0) + HexU32(0)},
        {"more cells than bytes", HexU32(602) + HexU32(3) + HexU32(3) + cells2x1},
        {"huge width", HexU32(602) + HexU32(0xFFFFFFFF) + HexU32(1) + cells2x1},
        {"huge product", HexU32(602) + HexU32(0x10000) + HexU32(0x10000) + cells2x1},
        {"negative height", HexU32(602) + HexU32(1) + HexU32(0x80000000) + cells2x1},
        {"string count past the end", HexU32(602) + HexU32(1) + HexU32(1) + HexU32(KIND_STRING) + HexU32(50) + "6162"},
        {"array rows past the end", HexU32(602) + HexU32(1) + HexU32(1) + HexU32(KIND_ARRAY) + HexU32(1000)},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(2, 1);
        SetCell(&grid, 0, 0, Str("kept"));
        // Since some texts fail only at a cell, the old contents may be given up only once reading
        // has succeeded.
        EXPECT_EQ(grid.ReadFromString(c.text.c_str(), false), 0) << c.what;
        EXPECT_EQ(grid.width, 2) << c.what;
        EXPECT_EQ(Rows(grid), "'kept' 0") << c.what;
    }
}

TEST(CDSGrid, ReadModes)
{
    std::string header1x2 = HexU32(1) + HexU32(2);
    // A pointer kind in the text becomes undefined, but its payload is still consumed so that the
    // 4 after it arrives. In the legacy form a cell carries both a real and a string, whatever its
    // kind: the real 6 is followed by a string count of 0. A text cut short fills down the
    // columns: 1 and 2 take column 0, and the other cells stay 0.
    struct Case {
        const char* what;
        std::string text;
        bool legacy;
        const char* rows;
    } cases[] = {
        {"pointer from text", HexU32(602) + header1x2 + HexU32(KIND_PTR) + DoubleHex(1) + RealHex(4), false,
         "undef/4"},
        {"first version", HexU32(601) + header1x2 + RealHex(1) + StringHex("ab"), false, "1/'ab'"},
        {"legacy", HexU32(602) + header1x2 + HexU32(KIND_STRING) + DoubleHex(0) + HexU32(2) + "6162" +
                       HexU32(KIND_REAL) + DoubleHex(6) + HexU32(0),
         true, "'ab'/6"},
        {"zero columns", HexU32(602) + HexU32(0) + HexU32(3), false, "//"},
        {"cut short: the missing cells read as zeros", HexU32(602) + HexU32(2) + HexU32(3) + RealHex(1) + RealHex(2),
         false, "1 0/2 0/0 0"},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(1, 1);
        EXPECT_EQ(grid.ReadFromString(c.text.c_str(), c.legacy), 1) << c.what;
        EXPECT_EQ(Rows(grid), c.rows) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Queries

// A 3 x 1 grid: the reals 1 and 2.5 and the string 3.
void FillMixed(CDS_Grid* grid)
{
    RValue_SetReal(grid->Cell(0, 0), 1);
    RValue_SetReal(grid->Cell(1, 0), 2.5);
    SetCell(grid, 2, 0, Str("3"));
}

TEST(CDSGridQueries, SumsAndMeans)
{
    DSCapture capture;
    CDS_Grid grid(3, 1);
    FillMixed(&grid);
    RValue out = Str("before");
    // The rectangle sum converts cells to numbers, so the string counts: 1 + 2.5 + 3 = 6.5. As out
    // begins as a string, the query must set its kind as well as its value.
    grid.GetSum(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.kind, KIND_REAL);
    EXPECT_EQ(out.val, 6.5);
    // The mean leaves the string out of both sum and count: 3.5 / 2 = 1.75. The disk sum skips it
    // too, hence 3.5 below.
    grid.GetMean(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.val, 1.75);
    grid.GetDiskSum(&out, 1, 0, 1);
    EXPECT_EQ(out.val, 3.5);
    grid.GetDiskMean(&out, 1, 0, 1);
    EXPECT_EQ(out.val, 1.75);
    // With no real in reach the count is 0, and the result must be 0 rather than 0 / 0.
    grid.GetMean(&out, 2, 0, 2, 0);
    EXPECT_EQ(out.val, 0.0);
    grid.GetSum(&out, 5, 5, 9, 9);
    EXPECT_EQ(out.val, 0.0);
    grid.GetDiskMean(&out, 2, 0, 0);
    EXPECT_EQ(out.val, 0.0);

    // Only whole-word reals count for means and the disk sum.
    SetCell(&grid, 0, 0, Int32(4));
    SetCell(&grid, 1, 0, Bool(1));
    grid.GetMean(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.val, 0.0);
    grid.GetDiskSum(&out, 1, 0, 5);
    EXPECT_EQ(out.val, 0.0);
    grid.GetSum(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.val, 8.0);
    EXPECT_EQ(capture.LastError(), "");
}

TEST(CDSGridQueries, SumOfAnUnreadableCellIsTheGettersError)
{
    DSCapture capture;
    CDS_Grid grid(3, 1);
    RValue_SetReal(grid.Cell(0, 0), 2);
    // Releasing the cell leaves a kind that the number getter refuses. It reports one error, the
    // cell adds 0 and the sum goes on: 2 + 0 + 5 = 7.
    RValue_Release(grid.Cell(1, 0));
    RValue_SetReal(grid.Cell(2, 0), 5);
    RValue out = Real(0);
    grid.GetSum(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.val, 7.0);
    ASSERT_EQ(capture.errors.errors().size(), 1u);
    EXPECT_NE(capture.errors.errors()[0].find("argument 1 incorrect type (5) expecting a Number (TNGR)"),
              std::string::npos);
}

TEST(CDSGridQueries, ExtremesKeepTheFirstOfEqualCells)
{
    DSCapture capture;
    // Cells are compared with a tolerance, so 7 and 7.000000001 count as equal and the one met
    // first stays. The check on val is exact, which tells the two apart.
    struct Case {
        std::vector<double> values;  // one row
        bool largest;
        double expected;
    } cases[] = {
        {{2, 7, 7.000000001}, true, 7},
        {{7.000000001, 2, 7}, true, 7.000000001},
        {{5, 4.999999999}, false, 5},
        {{5, 3, 4}, false, 3},
        {{-1}, true, -1},
    };
    for (const Case& c : cases) {
        CDS_Grid grid((int)c.values.size(), 1);
        FillReals(&grid, c.values);
        RValue out = Undefined();
        if (c.largest) {
            grid.GetMax(&out, 0, 0, grid.width - 1, 0);
        } else {
            grid.GetMin(&out, 0, 0, grid.width - 1, 0);
        }
        EXPECT_EQ(out.kind, KIND_REAL);
        EXPECT_EQ(out.val, c.expected);
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST(CDSGridQueries, ExtremesOverStringsAndNumbersWarn)
{
    DSCapture capture;
    const char* maxLine = "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values";
    const char* minLine = "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values";
    const char* diskMaxLine = "Warning:: ds_grid_get_disk_max called on grid with mix of strings and numerical values";
    const char* diskMinLine = "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values";
    // Strings rank above numbers, so the maximum is 'a' and the minimum 1 in either order. The
    // warning does depend on the order: with the flag at 1 both mixes warn, with 0 only the one
    // whose real comes first.
    struct Case {
        bool realFirst;
        bool checks;
        int query;  // 0 max, 1 min, 2 disk max, 3 disk min
        const char* result;
        const char* line;  // null: no line
    } cases[] = {
        {true, true, 0, "'a'", maxLine},  {false, true, 1, "1", minLine},   {true, true, 2, "'a'", diskMaxLine},
        {false, true, 3, "1", diskMinLine}, {true, false, 0, "'a'", maxLine}, {false, false, 1, "1", nullptr},
        {false, false, 2, "'a'", nullptr}, {true, false, 3, "1", diskMinLine},
    };
    for (const Case& c : cases) {
        DSCapture::Lines().clear();
        g_ReleaseModeFlag = c.checks ? 1 : 0;
        CDS_Grid grid(2, 1);
        SetCell(&grid, c.realFirst ? 0 : 1, 0, Real(1));
        SetCell(&grid, c.realFirst ? 1 : 0, 0, Str("a"));
        RValue out = Undefined();
        switch (c.query) {
        case 0: grid.GetMax(&out, 0, 0, 1, 0); break;
        case 1: grid.GetMin(&out, 0, 0, 1, 0); break;
        case 2: grid.GetDiskMax(&out, 0.5, 0, 1); break;
        default: grid.GetDiskMin(&out, 0.5, 0, 1); break;
        }
        std::string what = std::to_string(c.query) + (c.realFirst ? " real first" : " string first") +
                           (c.checks ? " checks" : " release");
        EXPECT_EQ(Describe(&out), c.result) << what;
        if (c.line != nullptr) {
            EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line}) << what;
        } else {
            EXPECT_TRUE(capture.lines().empty()) << what;
        }
        RValue_Release(&out);
    }
    // The flag is global and would otherwise keep the last case's 0 for later tests.
    g_ReleaseModeFlag = 1;
}

TEST(CDSGridQueries, ExtremesOfNoCellLeaveTheResult)
{
    CDS_Grid grid(3, 3);
    RValue out = Str("kept");
    // Without a cell in reach out keeps its string, unlike sums and means, which give 0. The disk
    // at (1.5, 1) with radius 0 lies inside the grid but between two cells.
    grid.GetMax(&out, -5, 0, -1, 2);
    grid.GetMin(&out, 3, 3, 9, 9);
    grid.GetDiskMax(&out, 1.5, 1, 0);
    grid.GetDiskMin(&out, 10, 10, 2);
    EXPECT_EQ(Describe(&out), "'kept'");
    RValue_Release(&out);
}

TEST(CDSGridQueries, ExtremeHandsBackASharedCopy)
{
    CDS_Grid grid(2, 1);
    SetCell(&grid, 1, 0, Str("z"));
    RValue out = Str("old");
    RefCountedString* old = out.pRefString;
    // The extra reference keeps the old string alive after GetMax replaces out, so its count can
    // still be read; 1 then means that out gave up its share.
    old->refCount++;
    grid.GetMax(&out, 0, 0, 1, 0);
    EXPECT_EQ(old->refCount, 1);
    RefCountedString::Release(old);
    EXPECT_EQ(out.pRefString, grid.Cell(1, 0)->pRefString);
    EXPECT_EQ(out.pRefString->refCount, 2);
    RValue_Release(&out);
}

TEST(CDSGridQueries, SearchesFindTheFirstCellColumnByColumn)
{
    CDS_Grid grid(3, 2);
    FillReals(&grid, {1, 2, 3, 3, 5, 0.500000001});
    SetCell(&grid, 1, 0, Str("s"));
    // The 3 at (0, 1) comes before the one at (2, 0), which is found only when column 0 is left
    // out. 0.5 matches 0.500000001 within the tolerance, and an int32 5 matches the real 5. A miss
    // gives 0 for exists and -1 for both coordinates.
    struct Case {
        RValue sought;
        int x1, y1, x2, y2;
        double exists, x, y;
    } cases[] = {
        {Real(3), 0, 0, 2, 1, 1, 0, 1},
        {Real(3), 1, 0, 2, 1, 1, 2, 0},
        {Real(0.5), 2, 1, 0, 0, 1, 2, 1},
        {Int32(5), 0, 0, 2, 1, 1, 1, 1},
        {Real(9), 0, 0, 2, 1, 0, -1, -1},
        {Real(3), 0, 0, 0, 0, 0, -1, -1},
        {Real(1), -9, -9, -1, -1, 0, -1, -1},
    };
    for (Case& c : cases) {
        RValue out = Undefined();
        grid.ValueExists(&out, c.x1, c.y1, c.x2, c.y2, &c.sought);
        EXPECT_EQ(out.val, c.exists) << Describe(&c.sought);
        grid.ValueX(&out, c.x1, c.y1, c.x2, c.y2, &c.sought);
        EXPECT_EQ(out.val, c.x) << Describe(&c.sought);
        grid.ValueY(&out, c.x1, c.y1, c.x2, c.y2, &c.sought);
        EXPECT_EQ(out.val, c.y) << Describe(&c.sought);
    }
    RValue text = Str("s");
    RValue out = Undefined();
    grid.ValueX(&out, 0, 0, 2, 1, &text);
    EXPECT_EQ(out.val, 1.0);
    RValue_Release(&text);
}

TEST(CDSGridQueries, DiskSearches)
{
    CDS_Grid grid(3, 3);
    RValue_SetReal(grid.Cell(2, 1), 4);
    RValue_SetReal(grid.Cell(1, 2), 4);
    RValue four = Real(4);
    // The two 4s are at (2, 1) and (1, 2). When both are in reach the lower column wins, so the
    // answer is (1, 2). From (0, 0) both are 2.236 away, beyond the radius of 1.2.
    struct Case {
        double x, y, radius;
        double exists, cellX, cellY;
    } cases[] = {
        {1, 1, 1, 1, 1, 2},
        {2, 2, 1, 1, 1, 2},
        {2, 1, 0, 1, 2, 1},
        {1.5, 1, 0, 0, -1, -1},
        {0, 0, 1.2, 0, -1, -1},
    };
    for (const Case& c : cases) {
        RValue out = Undefined();
        grid.ValueDiskExists(&out, c.x, c.y, c.radius, &four);
        EXPECT_EQ(out.val, c.exists) << c.x << "," << c.y << " r " << c.radius;
        grid.ValueDiskX(&out, c.x, c.y, c.radius, &four);
        EXPECT_EQ(out.val, c.cellX) << c.x << "," << c.y << " r " << c.radius;
        grid.ValueDiskY(&out, c.x, c.y, c.radius, &four);
        EXPECT_EQ(out.val, c.cellY) << c.x << "," << c.y << " r " << c.radius;
    }
}

TEST(CDSGridTable, CreateReusesTheFirstFreeSlotAndWalksSeeIt)
{
    int a = DS_Grid_Create(1, 1);
    int b = DS_Grid_Create(2, 2);
    int count = 0;
    CDS_Grid** slots = DS_GetGridTable(&count);
    ASSERT_GT(count, b);
    EXPECT_EQ(slots[b]->width, 2);
    // Remove hands back the grid, and the caller deletes it. Slot a lies below b, so the next
    // create must return a instead of a slot after b.
    delete g_DSGridTable.Remove(a);
    EXPECT_EQ(DS_Grid_Create(3, 3), a);
    slots = DS_GetGridTable(&count);
    EXPECT_EQ(slots[a]->width, 3);
    // The table is global, so its slots are emptied for the tests that follow.
    delete g_DSGridTable.Remove(a);
    delete g_DSGridTable.Remove(b);
}

}  // namespace
