/*
 * Drives the grid planner through its index-based calls: creating and destroying grids, blocking
 * and freeing cells, searching for a route and copying a grid into a DS grid. Several tests draw
 * the grid as rows of text, act on it, and read the cells back, where 0 is free and -1 is blocked.
 * A search writes its route into the path that the fixture adds before the test, so a second
 * search in the same test replaces the first result. Searches also mark the grid's own cells while
 * they run, so the tests check that those marks are gone afterwards.
 */
#include "world/Motion_Grid.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "world/MotionTestSupport.h"

using motiontest::MotionTest;

namespace {

// Coordinates are compared with plain equality, so an expected route must be computed to the exact
// float values.
typedef std::vector<std::pair<float, float>> Points;

// A grid at (100, 50) of 10 x 20 pixel cells from rows of text ('#' blocked).
int MakeGrid(const std::vector<std::string>& rows)
{
    // The first row gives the number of columns, so rows must hold at least one string and the
    // strings should be equally long. Cells are 10 wide but 20 high so that a mix-up of the two
    // axes shows in the results.
    int index = Motion_GridCreate(100, 50, (int)rows[0].size(), (int)rows.size(), 10, 20);
    for (int v = 0; v < (int)rows.size(); v++) {
        for (int h = 0; h < (int)rows[v].size(); h++) {
            if (rows[v][h] == '#') Motion_GridAddCell(index, h, v);
        }
    }
    return index;
}

// The centre of cell (h, v) of such a grid.
std::pair<float, float> Centre(int h, int v) { return {100.0f + h * 10 + 5, 50.0f + v * 20 + 10}; }

// The path must exist, since the pointer is used unchecked. Point speeds are left out of the
// comparison.
Points PathPoints(int path)
{
    Points points;
    CPath* p = Path_Get(path);
    for (int i = 0; i < p->GetNumberOfPoints(); i++) points.push_back({p->GetPoint(i).x, p->GetPoint(i).y});
    return points;
}

// Every cell of the grid is free or blocked (no mark of a search is left).
bool OnlyFreeOrBlocked(int index)
{
    CGrid* grid = Motion_GridGet(index);
    for (int i = 0; i < grid->cellCount; i++) {
        // Reads the raw cells, because a leftover search mark is a value other than 0 and -1.
        if (grid->cells[i] != 0 && grid->cells[i] != -1) return false;
    }
    return true;
}

class GridTest : public MotionTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the runner, so the path has to be added after it.
        MotionTest::SetUp();
        path_ = Path_Add();
    }
    int path_ = -1;
};

TEST_F(GridTest, SlotsAreReusedAndInvalidIndicesDoNothing)
{
    int a = Motion_GridCreate(0, 0, 2, 2, 8, 8);
    int b = Motion_GridCreate(0, 0, 3, 1, 8, 8);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    Motion_GridDestroy(a);
    EXPECT_EQ(Motion_GridGet(a), nullptr);
    // Slots 0 and 1 were handed out and 0 was freed, so the next grid takes 0 and the one after it
    // takes the new slot 2.
    EXPECT_EQ(Motion_GridCreate(0, 0, 1, 1, 8, 8), 0);  // the first empty slot
    EXPECT_EQ(Motion_GridCreate(0, 0, 1, 1, 8, 8), 2);
    // Three grids exist by now, so 3 is the first index past the end.
    for (int bad : {-1, 3, 99}) {
        Motion_GridDestroy(bad);
        Motion_GridAddCell(bad, 0, 0);
        Motion_GridAddRectangle(bad, 0, 0, 100, 100);
        Motion_GridClearAll(bad);
        EXPECT_EQ(Motion_GridGetCell(bad, 0, 0), -1);
        EXPECT_EQ(Motion_GridPathByIndex(bad, path_, 1, 1, 2, 2, false), 0);
    }
    // Cells outside a grid are ignored and read as blocked.
    Motion_GridAddCell(b, 3, 0);
    Motion_GridAddCell(b, 0, -1);
    EXPECT_EQ(Motion_GridGetCell(b, 3, 0), -1);
    EXPECT_EQ(Motion_GridGetCell(b, 0, 1), -1);
    // Grid b is 3 x 1, so (3, 0) and (0, -1) lie just outside it. The calls above must not have
    // spilled into one of its real cells.
    for (int h = 0; h < 3; h++) EXPECT_EQ(Motion_GridGetCell(b, h, 0), 0);
    Motion_GridAddCell(b, 2, 0);
    EXPECT_EQ(Motion_GridGetCell(b, 2, 0), -1);
    Motion_GridClearCell(b, 2, 0);
    EXPECT_EQ(Motion_GridGetCell(b, 2, 0), 0);
    // Blocks the whole row of 8 x 8 cells first, so that clearing has something to undo.
    Motion_GridAddRectangle(b, 0, 0, 100, 100);
    Motion_GridClearAll(b);
    for (int h = 0; h < 3; h++) EXPECT_EQ(Motion_GridGetCell(b, h, 0), 0);
}

TEST_F(GridTest, SizesBelowOneAreRefusedWithAnError)
{
    struct Case {
        int hcells, vcells, cellWidth, cellHeight;
        const char* message;
    } cases[] = {
        {0, 4, 8, 8, "mp_grid_create: the numbers of cells and the cell sizes must be 1 or more"},
        {4, -2, 8, 8, "mp_grid_create: the numbers of cells and the cell sizes must be 1 or more"},
        {4, 4, 0, 8, "mp_grid_create: the numbers of cells and the cell sizes must be 1 or more"},
        {4, 4, 8, -8, "mp_grid_create: the numbers of cells and the cell sizes must be 1 or more"},
        {100000, 100000, 1, 1, "mp_grid_create: too many cells"},
    };
    // The 100000 x 100000 case asks for 10,000,000,000 cells, more than a 32-bit int can count, so
    // the limit has to be checked without letting the product wrap. The error is reset for each
    // case so that an old message cannot satisfy the check.
    for (const Case& c : cases) {
        Error_ResetState();
        EXPECT_EQ(Motion_GridCreate(0, 0, c.hcells, c.vcells, c.cellWidth, c.cellHeight), -1);
        EXPECT_STREQ(LastError(), c.message);
    }
    // None of the refused calls may have taken a slot.
    EXPECT_EQ(Motion_GridGet(0), nullptr);
}

// Both corners are inclusive pixels. For x from 110 to 119 the columns are (110 - 100) / 10 = 1
// and (119 - 100) / 10 = 1, and for y from 70 to 89 the rows are 20 / 20 = 1 and 39 / 20 = 1, so
// one cell is blocked.
TEST_F(GridTest, RectanglesCoverTheCellsTheyTouch)
{
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::string> blocked;  // the grid afterwards
    } cases[] = {
        {110, 70, 119, 89, {"....", ".#..", "....", "...."}},
        {119, 89, 110, 70, {"....", ".#..", "....", "...."}},  // corners swapped
        {105, 60, 125, 69, {"###.", "....", "....", "...."}},
        // Less than one cell beyond the left and top edges still reaches column and row 0.
        {95, 45, 101, 51, {"#...", "....", "....", "...."}},
        {80, 60, 89, 60, {"....", "....", "....", "...."}},  // wholly left of the grid
        {0, 0, 1000, 1000, {"####", "####", "####", "####"}},
    };
    for (const Case& c : cases) {
        int index = MakeGrid({"....", "....", "....", "...."});
        Motion_GridAddRectangle(index, c.x1, c.y1, c.x2, c.y2);
        for (int v = 0; v < 4; v++) {
            for (int h = 0; h < 4; h++) {
                EXPECT_EQ(Motion_GridGetCell(index, h, v), c.blocked[v][h] == '#' ? -1 : 0)
                    << c.x1 << "," << c.y1 << " cell " << h << "," << v;
            }
        }
        // Clearing the same rectangle frees the same cells.
        Motion_GridAddRectangle(index, 0, 0, 1000, 1000);
        // With the whole grid blocked beforehand, the freed cells must be exactly those the
        // rectangle blocked before, which is why the expected values are swapped below.
        Motion_GridClearRectangle(index, c.x1, c.y1, c.x2, c.y2);
        for (int v = 0; v < 4; v++) {
            for (int h = 0; h < 4; h++) {
                EXPECT_EQ(Motion_GridGetCell(index, h, v), c.blocked[v][h] == '#' ? 0 : -1)
                    << c.x1 << "," << c.y1 << " cell " << h << "," << v;
            }
        }
        Motion_GridDestroy(index);
    }
}

// Several routes can be equally short, and the table fixes which one wins: from (0, 0) to (2, 2)
// without diagonals it goes down first, then right. In the last case the expected route takes five
// moves, although (0, 2), (1, 2), (2, 2) and a diagonal to (3, 1) would take four. Changing the
// order in which neighbours are visited or walked back can break these cases.
TEST_F(GridTest, SearchesFindTheRouteTheWalkBackPrefers)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int hs, vs, hg, vg;  // start and goal cells (the points are offset into them)
        bool diagonal;
        std::vector<std::pair<int, int>> cells;  // the centres between start and goal
    } cases[] = {
        {"around the centre", {"...", ".#.", "..."}, 0, 0, 2, 2, false, {{0, 1}, {0, 2}, {1, 2}}},
        // No diagonal around the blocked centre has both side cells open.
        {"around the centre, diagonals", {"...", ".#.", "..."}, 0, 0, 2, 2, true, {{0, 1}, {0, 2}, {1, 2}}},
        {"open, diagonals", {"...", "...", "..."}, 0, 0, 2, 2, true, {{1, 1}}},
        {"open, straight", {"...", "...", "..."}, 0, 0, 2, 2, false, {{0, 1}, {0, 2}, {1, 2}}},
        {"one cell", {"..", ".."}, 1, 1, 1, 1, false, {}},
        {"neighbours", {"..", ".."}, 0, 0, 1, 0, false, {}},
        // A diagonal whose side cells were reached from elsewhere is not
        // taken, though the route through it would be shorter.
        {"reached sides", {"...#", ".#..", "...."}, 0, 1, 3, 1, true, {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int index = MakeGrid(c.rows);
        // Start and goal sit off the cell centres, which are at (5, 10) within a cell. For cells
        // (0, 0) and (2, 2) they are (102, 53) and (127, 101), and the route must begin and end on
        // these points, not on centres.
        int xs = 100 + c.hs * 10 + 2, ys = 50 + c.vs * 20 + 3;
        int xg = 100 + c.hg * 10 + 7, yg = 50 + c.vg * 20 + 11;
        ASSERT_EQ(Motion_GridPathByIndex(index, path_, xs, ys, xg, yg, c.diagonal), 1);
        Points expected = {{(float)xs, (float)ys}};
        for (auto cell : c.cells) expected.push_back(Centre(cell.first, cell.second));
        expected.push_back({(float)xg, (float)yg});
        EXPECT_EQ(PathPoints(path_), expected);
        CPath* path = Path_Get(path_);
        EXPECT_EQ(path->GetKind(), 0);
        EXPECT_FALSE(path->GetClosed());
        EXPECT_EQ(path->GetPoint(0).speed, 100.0f);
        EXPECT_TRUE(OnlyFreeOrBlocked(index));
        Motion_GridDestroy(index);
    }
}

TEST_F(GridTest, NoRouteLeavesThePathAsItWas)
{
    struct Case {
        const char* name;
        int xs, ys, xg, yg;
    } cases[] = {
        {"walled off", 102, 53, 135, 53},
        {"start on a blocked cell", 115, 53, 102, 53},
        {"goal on a blocked cell", 102, 53, 115, 90},
        {"start left of the grid", 99, 53, 102, 53},
        {"goal below the grid", 102, 53, 102, 110},
        {"goal right of the grid", 102, 53, 140, 53},
    };
    int index = MakeGrid({".#..", ".#..", "...."});
    // Completes the wall: column 1 is now blocked in all three rows, which cuts column 0 off from
    // columns 2 and 3.
    Motion_GridAddCell(index, 1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path_Get(path_)->Clear();
        // A known point makes a cleared or partly written path visible after the failed search.
        Path_Get(path_)->AddPoint(1, 2, 50);
        // A start at x = 99 needs a check of its own: (99 - 100) / 10 truncates to 0 in C++, so
        // division alone would place it in column 0.
        EXPECT_EQ(Motion_GridPathByIndex(index, path_, c.xs, c.ys, c.xg, c.yg, true), 0);
        EXPECT_EQ(PathPoints(path_), (Points{{1, 2}}));
        EXPECT_TRUE(OnlyFreeOrBlocked(index));
    }
}

// A search whose frontier outgrows the queue's first capacity still finds
// the shortest route, one cell per step.
TEST_F(GridTest, AWideSearchGrowsTheQueue)
{
    // The goal is 600 columns left and 599 rows down. A diagonal move covers one of both, so the
    // shortest route takes 600 moves, which is 601 points with the start.
    int index = Motion_GridCreate(0, 0, 1200, 1200, 1, 1);
    ASSERT_EQ(Motion_GridPathByIndex(index, path_, 600, 600, 0, 1199, true), 1);
    Points points = PathPoints(path_);
    ASSERT_EQ(points.size(), 601u);  // start, 599 centres, goal
    for (size_t i = 1; i < points.size(); i++) {
        // The ends are the given points while the rest are centres, so the first and last moves
        // can be half a cell longer than 1.
        EXPECT_LE(std::abs(points[i].first - points[i - 1].first), 1.5f) << i;
        EXPECT_LE(std::abs(points[i].second - points[i - 1].second), 1.5f) << i;
    }
    EXPECT_EQ(Motion_GridGetCell(index, 600, 600), 0);
    EXPECT_EQ(Motion_GridGetCell(index, 0, 1199), 0);
}

TEST_F(GridTest, InstancesBlockTheCellsUnderTheirBoxes)
{
    int index = MakeGrid({"....", "....", "...."});
    CInstance* a = Add(1, 0, 0);
    // The instance stands at (0, 0), outside the grid, so the blocked cells can only come from the
    // box set here.
    SetBox(a, 95, 45, 112, 70);  // columns 0..1, rows 0..1
    CInstance* b = Add(1, 135, 95);  // one pixel: column 3, row 2
    Motion_GridAddInstance(index, a, false);
    Motion_GridAddInstance(index, b, true);
    const char* expected[] = {"##..", "##..", "...#"};
    for (int v = 0; v < 3; v++) {
        for (int h = 0; h < 4; h++) EXPECT_EQ(Motion_GridGetCell(index, h, v), expected[v][h] == '#' ? -1 : 0);
    }
}

TEST_F(GridTest, CopyingIntoADSGridNeedsTheSameSize)
{
    int index = MakeGrid({"#..", "..#"});
    int same = g_DSGridTable.Add(new CDS_Grid(3, 2));
    // Has six cells like the source but with the sides swapped, so comparing the number of cells
    // would not be enough.
    int other = g_DSGridTable.Add(new CDS_Grid(2, 3));
    RValue seven = Real(7);
    // The fill of 7 shows whether a refused copy wrote anything.
    g_DSGridTable.Get(other)->Clear(&seven);

    Motion_GridToDSGrid(index, other);
    EXPECT_STREQ(LastError(), "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    EXPECT_EQ(g_DSGridTable.Get(other)->Cell(0, 0)->val, 7);
    // A missing destination first, then a missing source.
    for (auto handles : {std::pair<int, int>{index, 99}, {5, same}}) {
        Error_ResetState();
        Motion_GridToDSGrid(handles.first, handles.second);
        EXPECT_STREQ(LastError(), "Invalid source or destination grid");
    }
    Error_ResetState();
    Motion_GridToDSGrid(index, same);
    EXPECT_STREQ(LastError(), "");
    // Indexed row first, while Cell takes the column first.
    const double expected[2][3] = {{-1, 0, 0}, {0, 0, -1}};
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) {
            EXPECT_EQ(RValue_Kind(g_DSGridTable.Get(same)->Cell(x, y)), KIND_REAL);
            EXPECT_EQ(g_DSGridTable.Get(same)->Cell(x, y)->val, expected[y][x]);
        }
    }
    // Remove hands the grid back to the caller, who has to delete it.
    delete g_DSGridTable.Remove(same);
    delete g_DSGridTable.Remove(other);
}

}  // namespace
