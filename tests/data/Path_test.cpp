/*
 * Tests paths on two levels: CPath objects built in code, and the global path table filled from a
 * PATH chunk. The first group checks the computed point list, which follows from kind, closed and
 * precision, then the lengths, times and positions taken along it, and the edits and transforms
 * that must keep it up to date. The second group loads chunks through pathtest::LoadPaths and
 * checks slots, names, damaged input and the calls that add, copy and delete paths. Table tests
 * share global state, so their fixture resets the runner around each one.
 */
#include "data/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ValueTestSupport.h"
#include "data/PathTestSupport.h"
#include "host/Runner_Reset.h"

namespace {

struct Point {
    float x, y, speed;
};

// Writes the fields directly instead of through the setters, so values that SetKind or
// SetPrecision would change, such as kind 7, reach the computation. They are set before the points
// because nothing recomputes explicitly afterwards: the list is the one AddPoint leaves. The
// caller deletes the path.
static CPath* Make(int kind, bool closed, int precision, const std::vector<Point>& points)
{
    auto* path = new CPath();
    path->kind = kind;
    path->closed = closed;
    path->precision = precision;
    for (const Point& p : points) path->AddPoint(p.x, p.y, p.speed);
    return path;
}

// Leaves out l, the running length, which the subdivision test checks by itself.
static std::vector<Point> Computed(const CPath* path)
{
    std::vector<Point> out;
    for (int i = 0; i < path->computedCount; i++) {
        out.push_back({path->computed[i].x, path->computed[i].y, path->computed[i].speed});
    }
    return out;
}

static void ExpectPoints(const std::vector<Point>& actual, const std::vector<Point>& expected, const char* name)
{
    // A failed ASSERT returns from this helper only, which keeps the indexing below in range; the
    // caller goes on to its next case.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); i++) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4) << name << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4) << name << " point " << i;
        EXPECT_NEAR(actual[i].speed, expected[i].speed, 1e-4) << name << " point " << i;
    }
}

// With no points at all, any position gives the origin at speed 100. The outputs start at -1 to
// show that the call writes them.
TEST(Path, ANewPathIsAStraightClosedPointAtTheOrigin)
{
    CPath path;
    EXPECT_EQ(path.GetKind(), 0);
    EXPECT_TRUE(path.GetClosed());
    EXPECT_EQ(path.GetPrecision(), 4);
    for (float t : {0.0f, 0.5f, 1.0f}) {
        float x = -1, y = -1, speed = -1;
        path.GetPosition(t, &x, &y, &speed);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(speed, 100.0f);
    }
}

// A closed straight path repeats its first point at the end, while an open smooth path keeps its
// two end points and curves only at the corners between. For (0, 0), (40, 0), (40, 40) the
// corner's midpoints are (20, 0) and (40, 20), so x = (20 + 80 + 40) / 4 = 35 and y = (0 + 0 + 20)
// / 4 = 5. Speed blends the same way: (150 + 400 + 150) / 4 = 175.
TEST(Path, ComputedListsByKindClosedAndPrecision)
{
    const struct {
        const char* name;
        int kind;
        bool closed;
        int precision;
        std::vector<Point> points;
        std::vector<Point> computed;
    } cases[] = {
        {"straight open one point", 0, false, 4, {{5, 6, 100}}, {{5, 6, 100}}},
        {"straight closed one point", 0, true, 4, {{5, 6, 100}}, {{5, 6, 100}, {5, 6, 100}}},
        {"straight closed square",
         0,
         true,
         4,
         {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}, {0, 10, 100}},
         {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}, {0, 10, 100}, {0, 0, 100}}},
        {"kind 7 computes straight", 7, false, 4, {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}, {4, 5, 6}}},
        {"smooth open two points", 1, false, 4, {{0, 0, 100}, {20, 0, 50}}, {{0, 0, 100}, {20, 0, 50}}},
        {"smooth open three points precision 0",
         1,
         false,
         0,
         {{0, 0, 100}, {40, 0, 100}, {40, 40, 100}},
         {{0, 0, 100}, {40, 40, 100}}},
        // One curve point per corner: (A + 2B + C) / 4 over the midpoints.
        {"smooth closed three points precision 1",
         1,
         true,
         1,
         {{0, 0, 100}, {40, 0, 100}, {40, 40, 100}},
         {{35, 5, 100}, {35, 30, 100}, {10, 5, 100}, {35, 5, 100}}},
        {"smooth open three points precision 1",
         1,
         false,
         1,
         {{0, 0, 100}, {40, 0, 200}, {40, 40, 100}},
         {{0, 0, 100}, {35, 5, 175}, {40, 40, 100}}},
        // A short piece (control point within 4 of both ends) stops early.
        {"smooth short piece",
         1,
         false,
         8,
         {{0, 0, 100}, {2, 0, 100}, {2, 2, 100}},
         {{0, 0, 100}, {1.75f, 0.25f, 100}, {2, 2, 100}}},
        {"smooth closed precision 0 is empty", 1, true, 0, {{0, 0, 100}, {40, 0, 100}, {40, 40, 100}}, {}},
        {"smooth without points", 1, true, 4, {}, {}},
    };
    for (const auto& c : cases) {
        CPath* path = Make(c.kind, c.closed, c.precision, c.points);
        ExpectPoints(Computed(path), c.computed, c.name);
        delete path;
    }
}

TEST(Path, SmoothPiecesSubdivideToTheirDepth)
{
    CPath* path = Make(1, false, 3, {{0, 0, 100}, {400, 0, 100}, {400, 400, 100}});
    // 2^3 - 1 curve points between the two ends.
    EXPECT_EQ(path->computedCount, 2 + 7);
    // A strictly growing l means that the pieces come out in path order and no point is repeated.
    for (int i = 1; i < path->computedCount; i++) EXPECT_GT(path->computed[i].l, path->computed[i - 1].l) << i;
    delete path;
}

// A position t is a fraction of the length, not of the point count: 0.125 of 40 is 5 units along
// the first side. Values outside 0 to 1 are held at the ends, which coincide on a closed path.
TEST(Path, LengthTimeAndPositions)
{
    CPath* square = Make(0, true, 4, {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}, {0, 10, 100}});
    EXPECT_FLOAT_EQ(square->GetLength(), 40);
    EXPECT_FLOAT_EQ(square->GetTime(), 40);
    const struct {
        float t, x, y;
    } cases[] = {{0, 0, 0}, {0.125f, 5, 0}, {0.25f, 10, 0}, {0.5f, 10, 10}, {0.875f, 0, 5}, {1, 0, 0}, {-3, 0, 0}, {7, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(square->GetX(c.t), c.x, 1e-4) << c.t;
        EXPECT_NEAR(square->GetY(c.t), c.y, 1e-4) << c.t;
    }
    delete square;

    // Speeds interpolate; a half-speed segment takes twice the time.
    CPath* line = Make(0, false, 4, {{0, 0, 100}, {10, 0, 50}, {20, 0, 50}});
    // A quarter of the length 20 is halfway along the first segment, so the speed is (100 + 50) /
    // 2 = 75. That segment takes 10 / 0.75 by its mean speed, the second 10 / 0.5 = 20.
    EXPECT_FLOAT_EQ(line->GetSpeed(0.25f), 75);
    EXPECT_FLOAT_EQ(line->GetTime(), 10 / 0.75f + 20);
    EXPECT_EQ(line->GetX(1), 20.0f);
    delete line;

    // With no length there is nothing to interpolate over, so the first point's speed is given for
    // any t.
    CPath* same = Make(0, false, 4, {{3, 4, 60}, {3, 4, 80}});
    EXPECT_EQ(same->GetLength(), 0.0f);
    EXPECT_EQ(same->GetSpeed(0.7f), 60.0f);
    delete same;
}

// The first segment's mean speed is 0 and would divide by zero, so it is left out of the time but
// still counts in the length. The second has mean 25 and takes 10 / 0.25 = 40.
TEST(Path, SpeedsThatSumToZeroAddNoTime)
{
    CPath* path = Make(0, false, 4, {{0, 0, 50}, {10, 0, -50}, {20, 0, 100}});
    EXPECT_FLOAT_EQ(path->GetLength(), 20);
    EXPECT_TRUE(std::isfinite(path->GetTime()));
    EXPECT_FLOAT_EQ(path->GetTime(), 10 / 0.25f);
    delete path;
}

TEST(Path, EditingOperations)
{
    CPath path;
    // A new path is closed; left that way, the leg back to the start would add to every length
    // below.
    path.SetClosed(false);
    EXPECT_EQ(path.AddPoint(0, 0, 100), 0);
    EXPECT_EQ(path.AddPoint(10, 0, 100), 1);
    path.InsertPoint(2, 10, 10, 100);  // at the count: appends
    path.InsertPoint(4, 99, 99, 100);  // beyond: nothing
    path.InsertPoint(0, -10, 0, 100);
    EXPECT_EQ(path.GetNumberOfPoints(), 4);
    EXPECT_FLOAT_EQ(path.GetLength(), 30);
    // Index 3 is the last of the four points and moves from y 10 to 20, adding 10 to the length.
    // Index 4 is out of range and changes nothing.
    path.ChangePoint(3, 10, 20, 100);
    path.ChangePoint(4, 0, 0, 0);
    EXPECT_FLOAT_EQ(path.GetLength(), 40);
    path.DeletePoint(0);
    path.DeletePoint(-1);
    EXPECT_FLOAT_EQ(path.GetLength(), 30);
    // Three points remain, so index 3 is past the end and yields a default point with speed 1, not
    // the 100 of an empty path's position.
    PathPoint missing = path.GetPoint(3);
    EXPECT_EQ(missing.x, 0.0f);
    EXPECT_EQ(missing.speed, 1.0f);
    path.Reverse();
    EXPECT_EQ(path.GetPoint(0).y, 20.0f);
    path.Shift(1, 2);
    EXPECT_EQ(path.GetPoint(2).x, 1.0f);
    EXPECT_EQ(path.GetPoint(2).y, 2.0f);

    const struct {
        int value, stored;
    } kinds[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}}, precisions[] = {{12, 8}, {-3, 0}, {5, 5}};
    // Any kind other than 1 is stored as 0, while a precision is clamped to 0 to 8.
    for (const auto& c : kinds) {
        path.SetKind(c.value);
        EXPECT_EQ(path.GetKind(), c.stored) << c.value;
    }
    for (const auto& c : precisions) {
        path.SetPrecision(c.value);
        EXPECT_EQ(path.GetPrecision(), c.stored) << c.value;
    }
    path.Clear();
    EXPECT_EQ(path.GetNumberOfPoints(), 0);
    EXPECT_EQ(path.GetLength(), 0.0f);
}

// The centre of the two points is (5, 0). Turning by 90 takes the left point to (5, 5), which is
// counter-clockwise on a screen whose y grows downwards. Scaling x by 2 moves the ends from 5 to
// 10 units off the centre, giving -5 and 15. Flip changes nothing here because both points lie on
// the centre line.
TEST(Path, TransformsAboutTheCentre)
{
    const struct {
        const char* name;
        void (*change)(CPath*);
        std::vector<Point> points;
    } cases[] = {
        {"rotate", [](CPath* p) { p->Rotate(90); }, {{5, 5, 100}, {5, -5, 100}}},
        {"mirror", [](CPath* p) { p->Mirror(); }, {{10, 0, 100}, {0, 0, 100}}},
        {"flip", [](CPath* p) { p->Flip(); }, {{0, 0, 100}, {10, 0, 100}}},
        {"scale", [](CPath* p) { p->Scale(2, 3); }, {{-5, 0, 100}, {15, 0, 100}}},
    };
    for (const auto& c : cases) {
        CPath* path = Make(0, false, 4, {{0, 0, 100}, {10, 0, 100}});
        c.change(path);
        std::vector<Point> points;
        for (int i = 0; i < path->GetNumberOfPoints(); i++) {
            PathPoint p = path->GetPoint(i);
            points.push_back({p.x, p.y, p.speed});
        }
        ExpectPoints(points, c.points, c.name);
        delete path;
    }
    // A path without points has no centre to turn about; the call must leave it empty.
    CPath empty;
    empty.Rotate(45);
    EXPECT_EQ(empty.GetNumberOfPoints(), 0);
}

TEST(Path, AssignAndAppend)
{
    CPath* source = Make(1, false, 2, {{0, 0, 100}, {10, 0, 100}});
    CPath target;
    target.Assign(source);
    EXPECT_EQ(target.GetKind(), 1);
    EXPECT_FALSE(target.GetClosed());
    EXPECT_EQ(target.GetPrecision(), 2);
    // Assign sizes the array to exactly the source's points, so the Append that follows has to
    // grow it.
    EXPECT_EQ(target.pointCapacity, 2);
    EXPECT_FLOAT_EQ(target.GetLength(), 10);
    target.Append(source);
    EXPECT_EQ(target.GetNumberOfPoints(), 4);
    // The source grows while it is being read, so the copy must stop at the four points it had at
    // the start.
    target.Append(&target);  // itself
    EXPECT_EQ(target.GetNumberOfPoints(), 8);
    EXPECT_EQ(target.GetPoint(7).x, 10.0f);
    CPath empty;
    float length = target.GetLength();
    target.Append(&empty);
    target.Append(nullptr);
    EXPECT_EQ(target.GetLength(), length);
    delete source;
}

// The path table is global: the reset before a test drops what earlier ones left, the one after
// frees this test's paths.
class PathTable : public ::testing::Test {
protected:
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
};

// An empty slot keeps its index, so the path after the gap is still number 2. Loading does not
// apply the setter's limit, which is why precision 11 survives. The length of 5 is the 3-4-5
// triangle from (1, 2) to (4, 6). Names are matched with case.
TEST_F(PathTable, LoadsEntriesAndEmptySlots)
{
    gamebuild::FilePath loop;
    loop.name = "pth_loop";
    loop.kind = 1;
    loop.closed = 1;
    loop.precision = 11;  // taken as stored
    loop.points = {{0, 0, 100}, {64, 0, 50}, {64, 64, 100}};
    gamebuild::FilePath gap;
    gap.present = false;
    gamebuild::FilePath line;
    line.name = "pth_line";
    line.points = {{1, 2, 100}, {4, 6, 100}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(pathtest::LoadPaths({loop, gap, line}, &bytes));
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_TRUE(Path_Exists(0));
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_FALSE(Path_Exists(3));
    CPath* first = Path_Get(0);
    EXPECT_EQ(first->GetKind(), 1);
    EXPECT_TRUE(first->GetClosed());
    EXPECT_EQ(first->GetPrecision(), 11);
    EXPECT_EQ(first->GetPoint(1).speed, 50.0f);
    EXPECT_FALSE(Path_Get(2)->GetClosed());
    EXPECT_FLOAT_EQ(Path_Get(2)->GetLength(), 5);
    EXPECT_STREQ(Path_GetName(2), "pth_line");
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    EXPECT_STREQ(Path_GetName(-1), "<undefined>");
    EXPECT_EQ(Path_Find("pth_line"), 2);
    EXPECT_EQ(Path_Find("PTH_LINE"), -1);
    bytes.clear();  // names are the table's own copies
    EXPECT_STREQ(Path_GetName(0), "pth_loop");
}

// A damaged precision is kept as stored but subdivides no deeper than the
// settable maximum: huge corners would otherwise double their points forever.
TEST_F(PathTable, HugePrecisionSubdividesToTheMaximumOnly)
{
    gamebuild::FilePath wide;
    wide.name = "pth_wide";
    wide.kind = 1;
    wide.precision = 0x7FFFFFFF;
    // Corners this large never come within the distance that ends a short piece early, so only the
    // depth limit stops the subdivision.
    wide.points = {{0, 0, 100}, {1e30f, 0, 100}, {1e30f, 1e30f, 100}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(pathtest::LoadPaths({wide}, &bytes));
    CPath* path = Path_Get(0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetPrecision(), 0x7FFFFFFF);
    EXPECT_EQ(path->computedCount, 2 + (1 << PATH_PRECISION_MAX) - 1);  // the ends and one full corner
    // Empties the table before the same slot is loaded again.
    Path_Free();

    wide.precision = -1;  // as 0: the corner adds nothing
    wide.points = {{0, 0, 100}, {INFINITY, 0, 100}, {INFINITY, INFINITY, 100}};
    ASSERT_TRUE(pathtest::LoadPaths({wide}, &bytes));
    EXPECT_EQ(Path_Get(0)->computedCount, 2);
}

// Builds one good chunk, then overwrites a single word per case and expects Path_Load to refuse
// it.
TEST_F(PathTable, DamagedChunksAreRefused)
{
    gamebuild::FilePath path;
    path.name = "p";
    path.points = {{1, 2, 100}};
    gamebuild::GameFile file;
    file.order = {"PATH", "STRG"};
    file.paths = {path};
    std::vector<uint8_t> good = file.Build();
    // Skips the chunk's tag and size, 4 bytes each. The word at chunk + 4 is the first entry's
    // offset from the start of the file; within the entry the name offset comes first and the
    // point count is at 16.
    uint32_t chunk = file.chunkOffsets["PATH"] + 8;
    uint32_t entry;
    memcpy(&entry, good.data() + chunk + 4, 4);
    const struct {
        const char* name;
        uint32_t at;
        uint32_t value;
    } cases[] = {
        {"point count past the chunk", entry + 16, 1000},
        {"negative point count", entry + 16, 0xFFFFFFFF},
        {"entry outside the file", chunk + 4, 0x7FFFFFF0},
        {"name outside the file", entry, 0x7FFFFFF0},
    };
    ErrorCapture quiet;
    for (const auto& c : cases) {
        // Works on a fresh copy, so each case has only its own damage.
        std::vector<uint8_t> bytes = good;
        memcpy(bytes.data() + c.at, &c.value, 4);
        uint32_t size;
        memcpy(&size, bytes.data() + chunk - 4, 4);
        FormChunk form = {FormTag("PATH"), bytes.data() + chunk, size, bytes.data(), (uint32_t)bytes.size()};
        // Cleared before each load so that one case's failure cannot carry into the next;
        // Path_Free then drops whatever a refused load left in the table.
        Form_Damaged = false;
        EXPECT_FALSE(Path_Load(&form)) << c.name;
        Path_Free();
    }
    Form_Damaged = false;
}

// New and duplicated paths are named after their slot number, so the copy of "b" becomes
// "__newpath5" and only its points carry over. Deleting empties a slot without moving the others,
// which is why the count stays 6.
TEST_F(PathTable, AddDuplicateAssignDelete)
{
    pathtest::LoadPathNames({"a", "b", "c", "d"});
    Path_Get(1)->AddPoint(5, 5, 100);
    EXPECT_EQ(Path_Add(), 4);
    EXPECT_STREQ(Path_GetName(4), "__newpath4");
    EXPECT_EQ(Path_Duplicate(1), 5);
    EXPECT_STREQ(Path_GetName(5), "__newpath5");
    EXPECT_EQ(Path_Get(5)->GetNumberOfPoints(), 1);
    EXPECT_EQ(Path_Duplicate(9), -1);

    EXPECT_EQ(Path_Delete(3), 1);
    EXPECT_EQ(Path_Delete(3), 0);
    EXPECT_EQ(Path_Count(), 6);
    EXPECT_FALSE(Path_Exists(3));
    EXPECT_EQ(Path_Find("d"), -1);

    ErrorCapture errors;
    // Path_Assign takes the destination first, then the source. A missing source returns 0 before
    // the check for assigning a path to itself, so only the second call reports an error.
    EXPECT_EQ(Path_Assign(3, 3), 0);  // the source is empty: no report
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
    EXPECT_EQ(Path_Assign(2, 2), 0);
    ASSERT_NE(Error_GetLastMessage(), nullptr);
    EXPECT_NE(std::string(Error_GetLastMessage()).find("ERROR: Can not assign a path to itself!"), std::string::npos);
    // A deleted slot can be filled again, but assigning gives it no name. A destination equal to
    // the count, 6, is refused: Path_Assign does not extend the table.
    EXPECT_EQ(Path_Assign(3, 1), 1);  // fills the emptied slot
    EXPECT_TRUE(Path_Exists(3));
    EXPECT_EQ(Path_Get(3)->GetNumberOfPoints(), 1);
    EXPECT_STREQ(Path_GetName(3), "<undefined>");
    EXPECT_EQ(Path_Assign(6, 1), 0);
    EXPECT_EQ(Path_Assign(0, 7), 0);
}

}  // namespace
