/*
 * Exercises the script-level grid functions through the builtin table, the way a script reaches
 * them, and then looks at the grids behind the handles. Results are often preset to a string, so
 * that a function which must leave its result alone can be told from one that writes it. A capture
 * object gives access to the last error and the printed lines: bad handles raise an error, while
 * cell coordinates outside the grid only print a line. Reference counts matter throughout, since
 * strings are shared between cells, arguments and results and each holder releases its own.
 */
#include "core/Function_DS_Grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "core/DS_TestSupport.h"
#include "core/Random.h"
#include "world/Run.h"

namespace {

const char* const BAD_HANDLE = "Data structure with index does not exist.";

// A counted copy for an argument list, which CallDS releases.
RValue Hold(const RValue& value) { return RValue_TakeReference(&value); }

// Expected console line for a cell outside the grid. The wording says "writing" for reads too, as
// ds_grid_get prints the same line.
std::string BoundsLine(int handle, int x, int y, int width, int height)
{
    char line[128];
    snprintf(line, sizeof line, "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]", handle, x, y, width,
             height);
    return line;
}

// A grid made through ds_grid_create, destroyed with the fixture.
struct ScriptGrid {
    int handle;
    ScriptGrid(int width, int height) { handle = (int)CallDSReal("ds_grid_create", {Real(width), Real(height)}); }
    // Looks the handle up first, because destroying a handle that is no longer live would raise an
    // error of its own.
    ~ScriptGrid()
    {
        if (g_DSGridTable.Get(handle) != nullptr) CallDS("ds_grid_destroy", {Real(handle)});
    }
    CDS_Grid* grid() const { return g_DSGridTable.Get(handle); }
    RValue H() const { return Real(handle); }
    // For number cells inside the grid: val is read without a look at the cell's kind or a null
    // check.
    double At(int x, int y) const { return grid()->Cell(x, y)->val; }
};

TEST(DSGridBuiltins, EveryNameReachesItsImplementation)
{
    EnsureDSFunctions();
    struct Entry {
        const char* name;
        BuiltinFunctionProc function;
    } entries[] = {
        {"ds_grid_create", F_DsGridCreate},
        {"ds_grid_destroy", F_DsGridDestroy},
        {"ds_grid_copy", F_DsGridCopy},
        {"ds_grid_resize", F_DsGridResize},
        {"ds_grid_width", F_DsGridWidth},
        {"ds_grid_height", F_DsGridHeight},
        {"ds_grid_clear", F_DsGridClear},
        {"ds_grid_set", F_DsGridSet},
        {"ds_grid_set_pre", F_DsGridSetPre},
        {"ds_grid_set_post", F_DsGridSetPost},
        {"ds_grid_add", F_DsGridAdd},
        {"ds_grid_multiply", F_DsGridMultiply},
        {"ds_grid_set_region", F_DsGridSetRegion},
        {"ds_grid_add_region", F_DsGridAddRegion},
        {"ds_grid_multiply_region", F_DsGridMultiplyRegion},
        {"ds_grid_set_disk", F_DsGridSetDisk},
        {"ds_grid_add_disk", F_DsGridAddDisk},
        {"ds_grid_multiply_disk", F_DsGridMultiplyDisk},
        {"ds_grid_set_grid_region", F_DsGridSetGridRegion},
        {"ds_grid_add_grid_region", F_DsGridAddGridRegion},
        {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion},
        {"ds_grid_get", F_DsGridGet},
        {"ds_grid_get_sum", F_DsGridGetSum},
        {"ds_grid_get_max", F_DsGridGetMax},
        {"ds_grid_get_min", F_DsGridGetMin},
        {"ds_grid_get_mean", F_DsGridGetMean},
        {"ds_grid_get_disk_sum", F_DsGridGetDiskSum},
        {"ds_grid_get_disk_max", F_DsGridGetDiskMax},
        {"ds_grid_get_disk_min", F_DsGridGetDiskMin},
        {"ds_grid_get_disk_mean", F_DsGridGetDiskMean},
        {"ds_grid_value_exists", F_DsGridValueExists},
        {"ds_grid_value_x", F_DsGridValueX},
        {"ds_grid_value_y", F_DsGridValueY},
        {"ds_grid_value_disk_exists", F_DsGridValueDiskExists},
        {"ds_grid_value_disk_x", F_DsGridValueDiskX},
        {"ds_grid_value_disk_y", F_DsGridValueDiskY},
        {"ds_grid_shuffle", F_DsGridShuffle},
        {"ds_grid_write", F_DsGridWrite},
        {"ds_grid_read", F_DsGridRead},
        {"ds_grid_sort", F_DsGridSort},
    };
    // The functions must sit next to each other in the table, in the order of the list above. An
    // entry registered in between or moved shifts everything behind it and fails the name check.
    int first = FindBuiltin("ds_grid_create");
    ASSERT_GE(first, 0);
    // 40 is the length of the list above, so a function added to the list needs a higher bound
    // here as well.
    for (int i = 0; i < 40; i++) {
        EXPECT_STREQ(g_BuiltinFunctions[first + i].name, entries[i].name);
        EXPECT_EQ(g_BuiltinFunctions[first + i].function, entries[i].function) << entries[i].name;
    }
}

TEST(DSGridBuiltins, BadHandlesReportAndLeaveTheResult)
{
    DSCapture capture;
    ScriptGrid live(2, 2);
    // Only a few grids exist at a time, so a handle this far above a live one finds nothing.
    int bad = live.handle + 1000;
    struct Case {
        const char* name;
        int extra;  // arguments after the handle, each the real 0
        bool second;  // a second handle that is live
    } cases[] = {
        {"ds_grid_destroy", 0, false},        {"ds_grid_copy", 0, true},          {"ds_grid_resize", 2, false},
        {"ds_grid_clear", 1, false},          {"ds_grid_set", 3, false},          {"ds_grid_set_pre", 3, false},
        {"ds_grid_set_post", 3, false},       {"ds_grid_add", 3, false},          {"ds_grid_multiply", 3, false},
        {"ds_grid_set_region", 5, false},     {"ds_grid_add_region", 5, false},   {"ds_grid_multiply_region", 5, false},
        {"ds_grid_set_disk", 4, false},       {"ds_grid_add_disk", 4, false},     {"ds_grid_multiply_disk", 4, false},
        {"ds_grid_set_grid_region", 6, true}, {"ds_grid_add_grid_region", 6, true},
        {"ds_grid_multiply_grid_region", 6, true}, {"ds_grid_get", 2, false}, {"ds_grid_get_sum", 4, false},
        {"ds_grid_get_max", 4, false},        {"ds_grid_get_min", 4, false},      {"ds_grid_get_mean", 4, false},
        {"ds_grid_get_disk_sum", 3, false},   {"ds_grid_get_disk_max", 3, false}, {"ds_grid_get_disk_min", 3, false},
        {"ds_grid_get_disk_mean", 3, false},  {"ds_grid_value_exists", 5, false}, {"ds_grid_value_x", 5, false},
        {"ds_grid_value_y", 5, false},        {"ds_grid_value_disk_exists", 4, false},
        {"ds_grid_value_disk_x", 4, false},   {"ds_grid_value_disk_y", 4, false}, {"ds_grid_shuffle", 0, false},
        {"ds_grid_write", 0, false},          {"ds_grid_sort", 2, false},
    };
    for (const Case& c : cases) {
        // Functions with two handles run twice: at 0 the bad handle comes first and the live one
        // second, at 1 the other way round. Both positions have to be checked.
        for (int badFirst = 0; badFirst < (c.second ? 2 : 1); badFirst++) {
            // Without the reset, an error left by an earlier case could satisfy the check on
            // LastError.
            Error_ResetState();
            DSCapture::Lines().clear();
            EnsureDSFunctions();
            std::vector<RValue> args{Real(badFirst == 0 ? bad : live.handle)};
            if (c.second) args.push_back(Real(badFirst == 0 ? live.handle : bad));
            for (int i = 0; i < c.extra; i++) args.push_back(Real(0));
            // The string acts as a marker: if the kind is still a string afterwards, the function
            // did not write its result.
            RValue result = Str("kept");
            // Called straight from the table with a list sized at run time. It holds only reals,
            // so there is nothing to release afterwards.
            g_BuiltinFunctions[FindBuiltin(c.name)].function(&result, nullptr, nullptr, (int)args.size(), args.data());
            EXPECT_EQ(capture.LastError(), BAD_HANDLE) << c.name << " " << badFirst;
            EXPECT_EQ(capture.lines().size(), 1u) << c.name << " " << badFirst;
            EXPECT_EQ(result.kind, KIND_STRING) << c.name;
            RValue_Release(&result);
        }
    }
    Error_ResetState();
    RValue text = Str("x");
    // ds_grid_read stands apart from the table because it takes a string. CallDS releases its
    // arguments, so it gets a counted copy, and the test's own reference is dropped below.
    RValue result = CallDS("ds_grid_read", {Real(bad), Hold(text)}, Str("kept"));
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);
    EXPECT_EQ(result.kind, KIND_STRING);
    RValue_Release(&result);
    RValue_Release(&text);
    // The live grid was the target of several calls whose other handle was bad, among them a copy,
    // and must have kept its size.
    EXPECT_EQ(live.grid()->width, 2);
}

TEST(DSGridBuiltins, WidthAndHeightOfABadHandleAreZero)
{
    DSCapture capture;
    for (const char* name : {"ds_grid_width", "ds_grid_height"}) {
        Error_ResetState();
        // Unlike the functions in the previous test, these two overwrite the result: the string
        // gives way to the real 0, besides the error.
        RValue result = CallDS(name, {Real(-1)}, Str("old"));
        EXPECT_EQ(capture.LastError(), BAD_HANDLE);
        EXPECT_EQ(result.kind, KIND_REAL);
        EXPECT_EQ(result.val, 0.0);
    }
}

TEST(DSGridBuiltins, CreateDestroyAndSizes)
{
    DSCapture capture;
    // Creating accepts a size of 0 by 0, although ds_grid_resize refuses any dimension below 1.
    int empty = (int)CallDSReal("ds_grid_create", {Real(0), Real(0)});
    EXPECT_NE(g_DSGridTable.Get(empty), nullptr);
    EXPECT_EQ(CallDSReal("ds_grid_width", {Real(empty)}), 0.0);
    int grid = (int)CallDSReal("ds_grid_create", {Real(3), Real(2)});
    EXPECT_EQ(CallDSReal("ds_grid_width", {Real(grid)}), 3.0);
    EXPECT_EQ(CallDSReal("ds_grid_height", {Real(grid)}), 2.0);
    CallDS("ds_grid_destroy", {Real(empty)});
    EXPECT_EQ(g_DSGridTable.Get(empty), nullptr);
    // A freed handle is given out again: the new grid gets the number of the one just destroyed. A
    // stale handle kept by a script may therefore reach a different grid.
    EXPECT_EQ(CallDSReal("ds_grid_create", {Real(1), Real(1)}), (double)empty);
    EXPECT_EQ(capture.LastError(), "");
    CallDS("ds_grid_destroy", {Real(empty)});
    CallDS("ds_grid_destroy", {Real(grid)});
    // The second destroy finds no grid and raises the handle error; up to here no error had been
    // recorded.
    CallDS("ds_grid_destroy", {Real(grid)});
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);
}

TEST(DSGridBuiltins, OneCellWritesAndReads)
{
    DSCapture capture;
    ScriptGrid g(5, 5);
    RValue_SetReal(g.grid()->Cell(0, 0), 3);

    // The post form returns what the cell held before, 3, and stores 7. The pre form below returns
    // the value it has just stored, and the plain form leaves its result alone.
    RValue result = CallDS("ds_grid_set_post", {g.H(), Real(0), Real(0), Real(7)});
    EXPECT_EQ(result.val, 3.0);
    EXPECT_EQ(g.At(0, 0), 7.0);
    result = CallDS("ds_grid_set_pre", {g.H(), Real(1), Real(0), Real(8)});
    EXPECT_EQ(result.val, 8.0);
    EXPECT_EQ(g.At(1, 0), 8.0);
    result = CallDS("ds_grid_set", {g.H(), Real(2), Real(0), Str("s")}, Str("kept"));
    EXPECT_EQ(result.kind, KIND_STRING);
    RValue_Release(&result);
    result = CallDS("ds_grid_get", {g.H(), Real(2), Real(0)});
    EXPECT_STREQ(result.pRefString->text, "s");
    // One reference belongs to the cell and one to the result: reading shares the string instead
    // of copying its text.
    EXPECT_EQ(result.pRefString->refCount, 2);
    RValue_Release(&result);
    CallDS("ds_grid_add", {g.H(), Real(0), Real(0), Real(1.5)});
    CallDS("ds_grid_multiply", {g.H(), Real(0), Real(0), Real(2)});
    // The cell held 7, so (7 + 1.5) * 2 = 17.
    EXPECT_EQ(g.At(0, 0), 17.0);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(capture.LastError(), "");
}

TEST(DSGridBuiltins, OneCellOutsideTheGridPrintsTheBoundsLine)
{
    DSCapture capture;
    ScriptGrid g(5, 5);
    struct Case {
        const char* name;
        int x, y;
    } cases[] = {
        {"ds_grid_set", 5, 0},      {"ds_grid_set_pre", -1, 2}, {"ds_grid_set_post", 0, 5},
        {"ds_grid_add", 0, -7},     {"ds_grid_multiply", 9, 9}, {"ds_grid_get", -1, 0},
    };
    for (const Case& c : cases) {
        DSCapture::Lines().clear();
        // Every function gets the same four arguments; ds_grid_get has no use for the last one.
        RValue result = CallDS(c.name, {g.H(), Real(c.x), Real(c.y), Real(1)}, Str("kept"));
        EXPECT_EQ(capture.lines(), std::vector<std::string>{BoundsLine(g.handle, c.x, c.y, 5, 5)}) << c.name;
        if (std::string(c.name) == "ds_grid_get") {
            // A read outside the grid overwrites the result with undefined, while the writing
            // functions leave theirs untouched.
            EXPECT_EQ(result.kind, KIND_UNDEFINED);
        } else {
            EXPECT_EQ(result.kind, KIND_STRING) << c.name;
        }
        RValue_Release(&result);
    }
    // The sum over the whole grid is still 0, so none of the rejected writes landed in some other
    // cell. The empty error text shows that a bad coordinate prints without raising an error.
    RValue sum = CallDS("ds_grid_get_sum", {g.H(), Real(0), Real(0), Real(4), Real(4)});
    EXPECT_EQ(sum.val, 0.0);
    EXPECT_EQ(capture.LastError(), "");
}

TEST(DSGridBuiltins, ReleaseModeAccessorsCheckNothingButStayInside)
{
    DSCapture capture;
    ScriptGrid g(2, 2);
    // 0 switches off the messages of ds_grid_set and ds_grid_get. The flag is global, so it has to
    // go back to 1 before the test ends or later tests would lose their bounds lines.
    SetReleaseMode(0);
    EXPECT_EQ(g_ReleaseModeFlag, 0);
    CallDS("ds_grid_set", {g.H(), Real(1), Real(1), Real(6)});
    EXPECT_EQ(g.At(1, 1), 6.0);
    RValue result = CallDS("ds_grid_get", {g.H(), Real(1), Real(1)});
    EXPECT_EQ(result.val, 6.0);

    // A flat index can hide a bad coordinate in a grid of four cells. Counted by rows, 2,0 gives 2
    // + 0 * 2 = 2 and 3,-1 gives 3 - 1 * 2 = 1, both within the array, so x and y each need their
    // own check.
    struct Case {
        int handle, x, y;
    } outside[] = {
        {g.handle, 2, 0}, {g.handle, 0, 2}, {g.handle, -1, 0}, {g.handle, 0, -1}, {g.handle, 3, -1},
        {-1, 0, 0},       {g.handle + 500, 0, 0},
    };
    for (const Case& c : outside) {
        CallDS("ds_grid_set", {Real(c.handle), Real(c.x), Real(c.y), Real(9)});
        // In this mode a read outside the grid or with a bad handle leaves the result as it was,
        // where the checked mode gives undefined for a bad coordinate.
        RValue kept = CallDS("ds_grid_get", {Real(c.handle), Real(c.x), Real(c.y)}, Str("kept"));
        EXPECT_EQ(kept.kind, KIND_STRING);
        RValue_Release(&kept);
    }
    // The fourth cell is left out because it holds the 6 written above; the other three must still
    // be 0.
    EXPECT_EQ(g.At(0, 0) + g.At(1, 0) + g.At(0, 1), 0.0);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(capture.LastError(), "");

    // The other one-cell built-ins keep their checks.
    CallDS("ds_grid_set_pre", {g.H(), Real(2), Real(0), Real(1)});
    EXPECT_EQ(capture.lines(), std::vector<std::string>{BoundsLine(g.handle, 2, 0, 2, 2)});

    SetReleaseMode(1);
    EXPECT_EQ(g_ReleaseModeFlag, 1);
    DSCapture::Lines().clear();
    CallDS("ds_grid_set", {g.H(), Real(2), Real(0), Real(1)});
    EXPECT_EQ(capture.lines(), std::vector<std::string>{BoundsLine(g.handle, 2, 0, 2, 2)});
}

TEST(DSGridBuiltins, ResizeRejectsSizesBelowOneAndBeyondTheLimit)
{
    ScriptGrid g(2, 2);
    RValue_SetReal(g.grid()->Cell(1, 1), 5);
    struct Case {
        int width, height;
    } cases[] = {{0, 4}, {4, 0}, {-3, 2}, {1, -1}};
    for (const Case& c : cases) {
        // A fresh capture for each case: these errors are fatal, and the next one has to be
        // recorded again after the game was marked as stopping.
        DSCapture capture;
        CallDS("ds_grid_resize", {g.H(), Real(c.width), Real(c.height)});
        EXPECT_EQ(capture.LastError(), "Error: Can not resize a grid with a dimension of <=0\n");
        EXPECT_TRUE(g_ErrorAborting);  // a fatal report
        EXPECT_EQ(g.grid()->width, 2);
        EXPECT_EQ(g.At(1, 1), 5.0);
    }
    // More cells than the limit: refused with an error, every cell kept.
    for (const Case& c : {Case{0x10000, 0x8000}, Case{INT32_MAX, 2}}) {
        // The cell counts are 65536 * 32768 = 2^31 and 2147483647 * 2 = 4294967294. Both are
        // beyond a signed 32-bit int, so a product taken in 32 bits could wrap to a negative
        // number and slip past an upper limit.
        DSCapture capture;
        CallDS("ds_grid_resize", {g.H(), Real(c.width), Real(c.height)});
        EXPECT_EQ(capture.LastError(), "Error: Can not resize a grid to " + std::to_string(c.width) + " x " +
                                           std::to_string(c.height) + " cells\n");
        EXPECT_TRUE(g_ErrorAborting);
        EXPECT_EQ(g.grid()->width, 2);
        EXPECT_EQ(g.grid()->height, 2);
        EXPECT_EQ(g.At(1, 1), 5.0);
    }
    DSCapture capture;
    // A valid size still works after the refusals. The 5 at 1,1 lies outside the new single row
    // and is gone.
    CallDS("ds_grid_resize", {g.H(), Real(3), Real(1)});
    EXPECT_EQ(capture.LastError(), "");
    EXPECT_EQ(g.grid()->width, 3);
    EXPECT_EQ(g.grid()->height, 1);
    EXPECT_EQ(g.At(1, 0), 0.0);
}

TEST(DSGridBuiltins, CopyClearAndRegions)
{
    DSCapture capture;
    ScriptGrid a(3, 3);
    ScriptGrid b(2, 2);
    CallDS("ds_grid_clear", {b.H(), Real(4)});
    // A bad source must not touch the target, so a keeps its width of 3 until the valid copy below
    // gives it the size and the fours of b.
    CallDS("ds_grid_copy", {a.H(), Real(-1)});
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);
    EXPECT_EQ(a.grid()->width, 3);
    CallDS("ds_grid_copy", {a.H(), b.H()});
    EXPECT_EQ(a.grid()->width, 2);
    EXPECT_EQ(a.At(1, 1), 4.0);

    CallDS("ds_grid_resize", {a.H(), Real(4), Real(4)});
    // The corners are given in reverse, 3,3 before 2,2, and still cover the four cells between
    // them.
    CallDS("ds_grid_set_region", {a.H(), Real(3), Real(3), Real(2), Real(2), Real(1)});
    CallDS("ds_grid_add_region", {a.H(), Real(0), Real(0), Real(3), Real(0), Real(10)});
    CallDS("ds_grid_multiply_region", {a.H(), Real(0), Real(0), Real(0), Real(3), Real(3)});
    // The copied 4 gets 10 from the row and is then tripled by the column: (4 + 10) * 3 = 42. Cell
    // 3,0 started at 0 after the resize and only gets the 10; cell 0,1 is only tripled, 4 * 3 =
    // 12.
    EXPECT_EQ(a.At(0, 0), 42.0);
    EXPECT_EQ(a.At(3, 0), 10.0);
    EXPECT_EQ(a.At(0, 1), 12.0);
    EXPECT_EQ(a.At(2, 2), 1.0);
    EXPECT_EQ(a.At(3, 3), 1.0);

    ScriptGrid d(4, 4);
    // The centre lies between four cells, each sqrt(0.5), about 0.707, away, so a radius of 0.75
    // takes in exactly those four.
    CallDS("ds_grid_set_disk", {d.H(), Real(1.5), Real(1.5), Real(0.75), Real(1)});
    // A radius of 0 still covers the cell at the centre: 5 goes to 0,0 alone, and the next call
    // triples only 2,2.
    CallDS("ds_grid_add_disk", {d.H(), Real(0), Real(0), Real(0), Real(5)});
    CallDS("ds_grid_multiply_disk", {d.H(), Real(2), Real(2), Real(0), Real(3)});
    double total = 0;
    for (int i = 0; i < 16; i++) total += d.grid()->cells[i].val;
    EXPECT_EQ(total, 1 + 1 + 1 + 3 + 5);
    EXPECT_EQ(d.At(2, 2), 3.0);

    CallDS("ds_grid_set_grid_region", {d.H(), a.H(), Real(0), Real(0), Real(1), Real(0), Real(2), Real(3)});
    // Source and target overlap in one grid. Row 3 holds 42 and 14 at x 2 and 3; cell 1 becomes 0
    // + 42 and cell 2 becomes 42 + 14 = 56. Were cell 2 updated before cell 1 read it, cell 1
    // would end at 56 instead of 42.
    CallDS("ds_grid_add_grid_region", {d.H(), d.H(), Real(2), Real(3), Real(3), Real(3), Real(1), Real(3)});
    CallDS("ds_grid_multiply_grid_region", {d.H(), b.H(), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(d.At(1, 3), 42.0);
    EXPECT_EQ(d.At(2, 3), 56.0);
    EXPECT_EQ(d.At(3, 3), 14.0);
    // The 5 from the disk call times the 4 that fills b.
    EXPECT_EQ(d.At(0, 0), 20.0);
    // The handle error from the copy above is still the last one, so it has to be cleared for the
    // next check to mean anything.
    Error_ResetState();
    CallDS("ds_grid_set_grid_region", {d.H(), Real(-1), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)});
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);
    EXPECT_EQ(d.At(0, 0), 20.0);
}

TEST(DSGridBuiltins, Queries)
{
    DSCapture capture;
    ScriptGrid g(3, 2);
    CallDS("ds_grid_set", {g.H(), Real(0), Real(0), Real(1)});
    CallDS("ds_grid_set", {g.H(), Real(1), Real(0), Real(2.5)});
    CallDS("ds_grid_set", {g.H(), Real(2), Real(0), Str("3")});
    CallDS("ds_grid_set", {g.H(), Real(0), Real(1), Real(3)});
    // The cells are 1, 2.5 and the string "3" in row 0, and 3, 0, 0 in row 1. The region sum
    // counts the string as 3, giving 6.5. The mean leaves it out of total and count, 3.5 / 2 =
    // 1.75, and the disk sum around 1,0 leaves it out as well, giving 3.5. The search for 3
    // answers with the number at 0,1, not the string at 2,0.
    struct Case {
        const char* name;
        std::vector<double> numbers;  // after the handle
        double expected;
    } cases[] = {
        {"ds_grid_get_sum", {0, 0, 2, 0}, 6.5},
        {"ds_grid_get_mean", {2, 0, 0, 0}, 1.75},
        {"ds_grid_get_max", {0, 0, 1, 1}, 3},
        {"ds_grid_get_min", {0, 0, 1, 1}, 0},
        {"ds_grid_get_disk_sum", {1, 0, 1}, 3.5},
        {"ds_grid_get_disk_mean", {0, 0.5, 0.5}, 2},
        {"ds_grid_get_disk_max", {0.5, 0.5, 0.71}, 3},
        {"ds_grid_get_disk_min", {0.5, 0, 0.5}, 1},
        {"ds_grid_value_exists", {0, 0, 2, 1, 3}, 1},
        {"ds_grid_value_x", {0, 0, 2, 1, 3}, 0},
        {"ds_grid_value_y", {0, 0, 2, 1, 3}, 1},
        {"ds_grid_value_disk_exists", {1, 1, 0.5, 3}, 0},
        {"ds_grid_value_disk_x", {1, 1, 1.5, 2.5}, 1},
        {"ds_grid_value_disk_y", {1, 1, 1.5, 2.5}, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args{g.H()};
        for (double number : c.numbers) args.push_back(Real(number));
        EnsureDSFunctions();
        RValue result = Undefined();
        g_BuiltinFunctions[FindBuiltin(c.name)].function(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(result.kind, KIND_REAL) << c.name;
        EXPECT_EQ(result.val, c.expected) << c.name;
    }
    // Taking in the string cell as well, the maximum is the string itself, handed out with a
    // reference to release. The single captured line also shows that the sums and means above
    // printed no warning for mixed kinds.
    RValue largest = CallDS("ds_grid_get_max", {g.H(), Real(0), Real(0), Real(2), Real(1)});
    EXPECT_STREQ(largest.pRefString->text, "3");
    RValue_Release(&largest);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{
                                   "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values"});
    EXPECT_EQ(capture.LastError(), "");
}

TEST(DSGridBuiltins, WriteReadAndTheLegacyFlag)
{
    DSCapture capture;
    ScriptGrid g(2, 2);
    CallDS("ds_grid_set", {g.H(), Real(1), Real(0), Real(2)});
    CallDS("ds_grid_set", {g.H(), Real(0), Real(1), Str("b")});
    RValue text = CallDS("ds_grid_write", {g.H()});
    ASSERT_EQ(text.kind, KIND_STRING);
    // The text is a 602 word, width, height and then the cells column by column: 0,0 and 0,1
    // before 1,0 and 1,1. Swapping the two loops would put the 2 in front of the "b".
    EXPECT_EQ(std::string(text.pRefString->text),
              HexU32(602) + HexU32(2) + HexU32(2) + RealHex(0) + StringHex("b") + RealHex(2) + RealHex(0));

    // Starts smaller than the stored grid, so reading has to take over the stored size as well as
    // the cells.
    ScriptGrid h(1, 1);
    RValue result = CallDS("ds_grid_read", {h.H(), Hold(text)}, Str("kept"));
    EXPECT_EQ(result.kind, KIND_STRING);
    RValue_Release(&result);
    EXPECT_EQ(h.grid()->width, 2);
    EXPECT_STREQ(h.grid()->Cell(0, 1)->pRefString->text, "b");
    RValue_Release(&text);

    // One string cell in the legacy layout: kind word, a double, the string field.
    std::string legacy = HexU32(602) + HexU32(1) + HexU32(1) + HexU32(KIND_STRING) + DoubleHex(0) + HexU32(2) + "6162";
    struct Case {
        std::vector<RValue> extra;
        const char* cell;
    } cases[] = {
        {{}, ""},
        {{Real(0)}, ""},
        {{Real(1)}, "ab"},
        {{Real(2)}, "ab"},
        {{Real(-1)}, ""},
    };
    for (Case& c : cases) {
        std::vector<RValue> args{h.H(), Str(legacy.c_str())};
        for (RValue& value : c.extra) args.push_back(value);
        RValue ignored = Undefined();
        g_BuiltinFunctions[FindBuiltin("ds_grid_read")].function(&ignored, nullptr, nullptr, (int)args.size(),
                                                                 args.data());
        ASSERT_EQ(h.grid()->Cell(0, 0)->kind, KIND_STRING);
        // An empty string may be stored with a null text pointer, which the comparison below
        // treats as "".
        const char* cell = h.grid()->Cell(0, 0)->pRefString->text;
        EXPECT_STREQ(cell != nullptr ? cell : "", c.cell) << c.extra.size();
        // The table entry is called directly here, not through CallDS, so the test has to release
        // the string argument itself.
        for (RValue& arg : args) RValue_Release(&arg);
    }
    EXPECT_EQ(capture.LastError(), "");
}

TEST(DSGridBuiltins, ShuffleAndSort)
{
    DSCapture capture;
    ScriptGrid g(2, 3);
    // Column 0 becomes 0, 9, 2 and column 1 becomes 10, 11, 12, so each row can be recognised by
    // its second cell after sorting.
    for (int y = 0; y < 3; y++) {
        CallDS("ds_grid_set", {g.H(), Real(0), Real(y), Real(y == 1 ? 9 : y)});
        CallDS("ds_grid_set", {g.H(), Real(1), Real(y), Real(10 + y)});
    }
    // A last argument of 0 sorts downwards, giving 9, 2, 0. Rows move as a whole, so 11 travels
    // with the 9 to the top, and to the bottom again when the argument is 1.
    CallDS("ds_grid_sort", {g.H(), Real(0), Real(0)});
    EXPECT_EQ(g.At(0, 0), 9.0);
    EXPECT_EQ(g.At(1, 0), 11.0);
    EXPECT_EQ(g.At(0, 2), 0.0);
    CallDS("ds_grid_sort", {g.H(), Real(0), Real(1)});
    EXPECT_EQ(g.At(0, 0), 0.0);
    EXPECT_EQ(g.At(1, 2), 11.0);

    Random_Seed(5);
    CallDS("ds_grid_shuffle", {g.H()});
    double total = 0;
    for (int i = 0; i < 6; i++) total += g.grid()->cells[i].val;
    // The sum shows that the shuffle only moved the values and neither lost nor doubled one; the
    // order it produces is not checked.
    EXPECT_EQ(total, 0 + 9 + 2 + 10 + 11 + 12);
    EXPECT_EQ(capture.LastError(), "");
}

}  // namespace
