/*
 * Calls the path functions as built-ins, with RValue arguments, and checks what they return, what
 * they do to the paths and what they log. LoadPaths loads three slots, the middle one empty, so
 * each group of functions can be tried on a present path, an empty slot and an index out of range.
 * Queries and edits answer a missing path quietly with a fallback value, while duplicate, assign,
 * append and delete also log an error. Expected values come partly from fixed numbers and partly
 * from calling CPath directly.
 */
#include "data/Function_Path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "data/Path.h"
#include "load/LoaderTestSupport.h"
#include "vm/Code_Function.h"

using gamebuild::FilePath;
using gamebuild::GameFile;
using loadertest::Lines;

namespace {

class PathFunctionsTest : public loadertest::LoaderTest {
protected:
    // Path 0 "pth_line": straight, open, precision 4, (0, 0, 100) to
    // (100, 0, 50); an empty slot 1; path 2 "pth_box": smooth, closed,
    // precision 6, four corners.
    void LoadPaths()
    {
        GameFile file;
        FilePath line;
        line.name = "pth_line";
        line.points = {{0, 0, 100}, {100, 0, 50}};
        FilePath gap;
        gap.present = false;
        FilePath box;
        box.name = "pth_box";
        box.kind = 1;
        box.closed = 1;
        box.precision = 6;
        box.points = {{0, 0, 100}, {40, 0, 100}, {40, 20, 100}, {0, 20, 100}};
        file.paths = {line, gap, box};
        ASSERT_EQ(Load(file), 0);
        // Drops the lines logged by the load, so that later counts of "ERROR" see only what the
        // tested functions write.
        Lines().clear();
    }

    static std::vector<PathPoint> Points(int index)
    {
        std::vector<PathPoint> points;
        const CPath* path = Path_Get(index);
        // A missing path gives an empty vector, because the loop condition checks the pointer
        // before each use.
        for (int i = 0; path && i < path->GetNumberOfPoints(); i++) points.push_back(path->GetPoint(i));
        return points;
    }

    static void ExpectSamePoints(const CPath* actual, const CPath* expected)
    {
        // The counts must agree before the loop, which indexes both paths by the first one's
        // count. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(actual->GetNumberOfPoints(), expected->GetNumberOfPoints());
        for (int i = 0; i < actual->GetNumberOfPoints(); i++) {
            EXPECT_FLOAT_EQ(actual->GetPoint(i).x, expected->GetPoint(i).x) << i;
            EXPECT_FLOAT_EQ(actual->GetPoint(i).y, expected->GetPoint(i).y) << i;
            EXPECT_FLOAT_EQ(actual->GetPoint(i).speed, expected->GetPoint(i).speed) << i;
        }
    }
};

TEST_F(PathFunctionsTest, RegisteredInTheFamilyOrder)
{
    // The first number is the argument count. The second is 0 for the queries and 1 from
    // path_set_kind on, where the functions that change paths begin. The order of the rows
    // matters, as they are compared with consecutive table entries.
    const RegisteredEntry expected[] = {
        {"path_name", 1, 0},          {"path_exists", 1, 0},         {"path_get_name", 1, 0},
        {"path_get_length", 1, 0},    {"path_get_time", 2, 0},       {"path_get_kind", 1, 0},
        {"path_get_closed", 1, 0},    {"path_get_precision", 1, 0},  {"path_get_number", 1, 0},
        {"path_get_point_x", 2, 0},   {"path_get_point_y", 2, 0},    {"path_get_point_speed", 2, 0},
        {"path_get_x", 2, 0},         {"path_get_y", 2, 0},          {"path_get_speed", 2, 0},
        {"path_set_kind", 2, 1},      {"path_set_closed", 2, 1},     {"path_set_precision", 2, 1},
        {"path_add", 0, 1},           {"path_duplicate", 1, 1},      {"path_assign", 2, 1},
        {"path_append", 2, 1},        {"path_delete", 1, 1},         {"path_add_point", 4, 1},
        {"path_insert_point", 5, 1},  {"path_change_point", 5, 1},   {"path_delete_point", 2, 1},
        {"path_clear_points", 1, 1},  {"path_reverse", 1, 1},        {"path_mirror", 1, 1},
        {"path_flip", 1, 1},          {"path_rotate", 2, 1},         {"path_rescale", 3, 1},
        {"path_shift", 3, 1},
    };
    // The table is global and may already hold other functions, so positions are taken relative to
    // the count before registration.
    int first = g_BuiltinFunctionCount;
    InitPathFunctions();
    ExpectRegistered(first, expected, (int)std::size(expected));
    // Entry 2 is path_get_name, which shares its function with path_name at entry 0.
    EXPECT_EQ(g_BuiltinFunctions[first + 2].function, (BuiltinFunctionProc)F_PathName);
}

TEST_F(PathFunctionsTest, QueriesOfPresentAndMissingPaths)
{
    LoadPaths();
    const CPath* line = Path_Get(0);
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        double second;   // the second argument where there is one
        double present;  // of pth_line
        double missing;  // of the empty slot 1 and of 7
    };
    // A missing path gives -1, except for "exists" and "closed", which give 0. On a present path
    // with two points, an index of 2 or -1 is no error either: a coordinate reads 0 and a speed
    // reads 1. The time row uses a third because it has no exact binary form: the result has to
    // match a division in double rounded once to float, while 0.25 and 0.5 would hide the
    // difference.
    const Case cases[] = {
        {"exists", F_PathExists, 0, 1, 0},
        {"length", F_PathGetLength, 0, 100, -1},
        {"kind", F_PathGetKind, 0, 0, -1},
        {"closed", F_PathGetClosed, 0, 0, 0},
        {"precision", F_PathGetPrecision, 0, 4, -1},
        {"number", F_PathGetNumber, 0, 2, -1},
        {"point x", F_PathGetPointX, 1, 100, -1},
        {"point y", F_PathGetPointY, 1, 0, -1},
        {"point speed", F_PathGetPointSpeed, 1, 50, -1},
        {"point x past the end", F_PathGetPointX, 2, 0, -1},
        {"point y before the start", F_PathGetPointY, -1, 0, -1},
        {"point speed past the end", F_PathGetPointSpeed, 2, 1, -1},
        {"x", F_PathGetX, 0.25, line->GetX(0.25f), -1},
        {"y", F_PathGetY, 0.25, line->GetY(0.25f), -1},
        {"speed", F_PathGetSpeed, 0.5, line->GetSpeed(0.5f), -1},
        {"time", F_PathGetTime, 1.0 / 3.0, (float)((double)line->GetTime() / 3.0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Functions of one argument get a second one too and must ignore it.
        EXPECT_EQ(BuiltinReal(c.function, {Real(0), Real(c.second)}), c.present);
        EXPECT_EQ(BuiltinReal(c.function, {Real(1), Real(c.second)}), c.missing);
        EXPECT_EQ(BuiltinReal(c.function, {Real(7), Real(c.second)}), c.missing);
    }
    // A fixed number beside the table, whose rows only compare with CPath itself: halfway from x =
    // 0 to x = 100 is 50.
    EXPECT_EQ(BuiltinReal(F_PathGetX, {Real(0), Real(0.5)}), 50);
    EXPECT_EQ(BuiltinReal(F_PathGetKind, {Real(2)}), 1);
    EXPECT_EQ(BuiltinReal(F_PathGetClosed, {Real(2)}), 1);
    EXPECT_EQ(BuiltinReal(F_PathGetPrecision, {Real(2)}), 6);
    BuiltinCall name(F_PathName, {Real(2)});
    EXPECT_EQ(name.Text(), "pth_box");
    BuiltinCall missing(F_PathName, {Real(1)});
    EXPECT_EQ(missing.Text(), "<undefined>");
    EXPECT_EQ(LinesWith("ERROR"), 0);
}

TEST_F(PathFunctionsTest, EditsReachThePathAndMissingPathsChangeNothing)
{
    LoadPaths();
    BuiltinReal(F_PathSetKind, {Real(0), Real(1)});
    BuiltinReal(F_PathSetClosed, {Real(0), Real(1)});
    BuiltinReal(F_PathSetPrecision, {Real(0), Real(7)});
    // From here the points change step by step. Adding puts (100, 100) at index 2; inserting at 1
    // puts (50, -10) there and moves (100, 0) to 2; the change turns index 0 into (-5, -6);
    // deleting index 2 removes (100, 0). Three points remain, in the order of the expected table.
    BuiltinCall added(F_PathAddPoint, {Real(0), Real(100), Real(100), Real(25)});
    EXPECT_EQ(added.Kind(), (uint32_t)KIND_REAL);
    EXPECT_EQ(added.Real(), 0);  // the new point's index is not returned
    BuiltinReal(F_PathInsertPoint, {Real(0), Real(1), Real(50), Real(-10), Real(75)});
    BuiltinReal(F_PathChangePoint, {Real(0), Real(0), Real(-5), Real(-6), Real(90)});
    BuiltinReal(F_PathDeletePoint, {Real(0), Real(2)});
    const CPath* line = Path_Get(0);
    EXPECT_EQ(line->GetKind(), 1);
    EXPECT_TRUE(line->GetClosed());
    EXPECT_EQ(line->GetPrecision(), 7);
    std::vector<PathPoint> points = Points(0);
    // Must stop the test on a mismatch, since the loop below reads three points.
    ASSERT_EQ(points.size(), 3u);
    const float expected[3][3] = {{-5, -6, 90}, {50, -10, 75}, {100, 100, 25}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(points[i].x, expected[i][0]) << i;
        EXPECT_EQ(points[i].y, expected[i][1]) << i;
        EXPECT_EQ(points[i].speed, expected[i][2]) << i;
    }
    BuiltinReal(F_PathClearPoints, {Real(0)});
    // A cleared path still exists and has 0 points; a missing one would answer -1.
    EXPECT_EQ(BuiltinReal(F_PathGetNumber, {Real(0)}), 0);

    const BuiltinFunctionProc edits[] = {F_PathSetKind,    F_PathSetClosed,   F_PathSetPrecision, F_PathAddPoint,
                                         F_PathInsertPoint, F_PathChangePoint, F_PathDeletePoint,  F_PathClearPoints,
                                         F_PathReverse,    F_PathMirror,      F_PathFlip,         F_PathRotate,
                                         F_PathRescale,    F_PathShift};
    for (BuiltinFunctionProc edit : edits) {
        for (double missing : {1.0, 7.0, -1.0}) {
            // Five arguments cover the longest of these functions, so one call shape serves them
            // all. The indexes tried are the empty slot 1, one past the end and one below zero.
            BuiltinCall call(edit, {Real(missing), Real(0), Real(1), Real(1), Real(1)});
            EXPECT_EQ(call.Real(), 0);
        }
    }
    // An edit of a missing path must neither grow the table nor fill slot 1.
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(LinesWith("ERROR"), 0);
}

TEST_F(PathFunctionsTest, TransformsApplyTheirOperationWithItsArguments)
{
    LoadPaths();
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        std::vector<double> arguments;  // after the path
        std::function<void(CPath*)> apply;
    };
    // Values differ in size or sign within a row, so a function that swaps its two arguments gives
    // other points than the direct call.
    const Case cases[] = {
        {"reverse", F_PathReverse, {}, [](CPath* p) { p->Reverse(); }},
        {"mirror", F_PathMirror, {}, [](CPath* p) { p->Mirror(); }},
        {"flip", F_PathFlip, {}, [](CPath* p) { p->Flip(); }},
        {"rotate", F_PathRotate, {30}, [](CPath* p) { p->Rotate(30); }},
        {"rescale", F_PathRescale, {2, 0.5}, [](CPath* p) { p->Scale(2, 0.5f); }},
        {"shift", F_PathShift, {7, -3}, [](CPath* p) { p->Shift(7, -3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPath expected;
        // The copy is taken before the call and afresh in each round, because path 2 keeps the
        // changes of the earlier rows.
        expected.Assign(Path_Get(2));
        c.apply(&expected);
        // The explicit count tells the function how many arguments it has; the values behind that
        // count are zero fillers.
        BuiltinCall call(c.function, c.arguments.size() + 1, {Real(2), Real(c.arguments.empty() ? 0 : c.arguments[0]),
                                                               Real(c.arguments.size() > 1 ? c.arguments[1] : 0)});
        ExpectSamePoints(Path_Get(2), &expected);
    }
}

TEST_F(PathFunctionsTest, AddDuplicateAssignAppendAndDeleteReportMissingPaths)
{
    LoadPaths();
    // The new path goes behind the three slots and does not reuse the empty slot 1. Its default
    // name is built from the index.
    EXPECT_EQ(BuiltinReal(F_PathAdd, {}), 3);
    BuiltinCall name(F_PathName, {Real(3)});
    EXPECT_EQ(name.Text(), "__newpath3");

    int copy = (int)BuiltinReal(F_PathDuplicate, {Real(2)});
    EXPECT_EQ(copy, 4);
    ExpectSamePoints(Path_Get(copy), Path_Get(2));
    EXPECT_EQ(LinesWith("ERROR"), 0);
    // A missing path gives -1, never an index that names a path.
    for (double missing : {1.0, 9.0, -1.0}) {
        Lines().clear();
        EXPECT_EQ(BuiltinReal(F_PathDuplicate, {Real(missing)}), -1);
        EXPECT_EQ(LinesWith("Trying to duplicate non-existing path."), 1);
    }
    // Three loaded slots, one added and one duplicated: the failed duplicates have added nothing.
    EXPECT_EQ(Path_Count(), 5);

    Lines().clear();
    BuiltinReal(F_PathAssign, {Real(3), Real(0)});
    ExpectSamePoints(Path_Get(3), Path_Get(0));
    EXPECT_EQ(LinesWith("ERROR"), 0);
    Lines().clear();
    BuiltinReal(F_PathAssign, {Real(0), Real(0)});
    // Assigning a path to itself logs two errors, the exact reason and the general one. For a
    // missing source the test looks for the general one.
    ASSERT_EQ(LinesWith("ERROR"), 2);
    EXPECT_EQ(LinesWith("Can not assign a path to itself!"), 1);
    EXPECT_EQ(LinesWith("Error assigning a path."), 1);
    Lines().clear();
    BuiltinReal(F_PathAssign, {Real(0), Real(1)});
    EXPECT_EQ(LinesWith("Error assigning a path."), 1);

    // The last two fields are the expected numbers of log lines. The row {1, 9} has both paths
    // missing and expects both messages, so the check of the target must not end the call before
    // the source is checked.
    struct Append {
        double path, source;
        int toMissing, fromMissing;
    };
    const Append appends[] = {{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 9, 1, 1}};
    for (const Append& a : appends) {
        Lines().clear();
        BuiltinReal(F_PathAppend, {Real(a.path), Real(a.source)});
        EXPECT_EQ(LinesWith("Appending to non-existing path."), a.toMissing) << a.path << " " << a.source;
        EXPECT_EQ(LinesWith("Appending a non-existing path."), a.fromMissing) << a.path << " " << a.source;
    }
    // Still the two loaded points, so the failed assigns and appends left path 0 alone. Appending
    // the four corners of path 2 then makes 6.
    EXPECT_EQ(BuiltinReal(F_PathGetNumber, {Real(0)}), 2);
    Lines().clear();
    BuiltinReal(F_PathAppend, {Real(0), Real(2)});
    EXPECT_EQ(BuiltinReal(F_PathGetNumber, {Real(0)}), 6);
    EXPECT_EQ(LinesWith("ERROR"), 0);

    EXPECT_EQ(BuiltinReal(F_PathDelete, {Real(0)}), 1);
    EXPECT_EQ(BuiltinReal(F_PathExists, {Real(0)}), 0);
    EXPECT_EQ(BuiltinReal(F_PathExists, {Real(2)}), 1);
    EXPECT_EQ(LinesWith("ERROR"), 0);
    // Slot 0 is in the list because it was deleted just above: a second delete must report it like
    // a slot that was never filled.
    for (double missing : {0.0, 1.0, 9.0}) {
        Lines().clear();
        EXPECT_EQ(BuiltinReal(F_PathDelete, {Real(missing)}), 0);
        EXPECT_EQ(LinesWith("Trying to delete non-existing path."), 1);
    }
    // Deleting leaves the number of slots as it was, so the indexes of the remaining paths still
    // hold.
    EXPECT_EQ(Path_Count(), 5);
}

}  // namespace
