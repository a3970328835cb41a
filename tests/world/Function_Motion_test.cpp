/*
 * Calls the motion, distance, path and planning built-ins through CallReal, with a calling
 * instance and sometimes another one, then checks the returned number or the fields the call
 * changed. Many tests run a table of cases against instances shared by its rows, so a row has to
 * set whatever state it depends on. The first group works with positions, hand-set boxes and
 * planning grids; the second needs a world where places can be tested for collisions. The last
 * test calls no built-in and checks how they are registered: order, flag, shared function and
 * argument count.
 */
#include "world/Function_Motion.h"

#include <gtest/gtest.h>

#include <string>

#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "world/MotionTestSupport.h"
#include "world/Motion_Plan.h"

using motiontest::CallReal;
using motiontest::MotionTest;
using motiontest::SelfCall;

namespace {

// The alias gives the shared fixture a suite name of its own in the test output.
typedef MotionTest MotionBuiltins;

TEST_F(MotionBuiltins, PlaceSnappedAllowsAThousandthAndSkipsSnapsBelowOne)
{
    // A coordinate counts as snapped when it lies within a small tolerance of a multiple: 48.0004
    // is 0.0004 off 3 * 16 and passes, 48.01 is 0.01 off and fails. A snap of 0 or -4 leaves its
    // axis unchecked, so (33, 47) passes with both. Negative multiples count too, as -24 = -3 * 8
    // shows.
    struct Case {
        float x, y;
        double hsnap, vsnap;
        double expected;
    } cases[] = {
        {32, 48.0004f, 16, 16, 1}, {32, 48.01f, 16, 16, 0}, {33, 48, 16, 16, 0},
        {33, 47, 0, -4, 1},        {33, 48, 0, 16, 1},      {-24, 8, 8, 4, 1},
    };
    CInstance* self = Add(1, 0, 0);
    for (const Case& c : cases) {
        // One instance serves the whole table, so its position is set anew before each call.
        self->SetPosition(c.x, c.y);
        EXPECT_EQ(CallReal(F_PlaceSnapped, self, {c.hsnap, c.vsnap}), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(MotionBuiltins, MoveSnapRoundsHalvesToEven)
{
    // The position is divided by the snap, rounded and multiplied back. With 16, 24 is 1.5 cells
    // and goes up to 32, while 8 is 0.5 cells and goes down to 0; 40 is 2.5 cells and also gives
    // 32. Rounding halves upwards would break these rows. A snap of 0 or -2 leaves its axis where
    // it was.
    struct Case {
        float x, y, hsnap, vsnap, ex, ey;
    } cases[] = {
        {24, 8, 16, 16, 32, 0},  // 1.5 and 0.5 cells
        {40, 17, 16, 0, 32, 17}, {-7, 13, 0, 10, -7, 10}, {5, 5, -2, 3, 5, 6},
    };
    CInstance* self = Add(1, 0, 0);
    for (const Case& c : cases) {
        self->SetPosition(c.x, c.y);
        CallReal(F_MoveSnap, self, {c.hsnap, c.vsnap});
        EXPECT_EQ(self->x, c.ex);
        EXPECT_EQ(self->y, c.ey);
    }
}

TEST_F(MotionBuiltins, MotionSettersGoThroughTheComponents)
{
    // The target (10, 0) lies straight above (10, 10). Because y grows downwards, that is
    // direction 90 with a negative vspeed.
    CInstance* self = Add(1, 10, 10);
    CallReal(F_MoveTowardsPoint, self, {10, 0, 3});
    EXPECT_FLOAT_EQ(self->direction, 90);
    EXPECT_FLOAT_EQ(self->speed, 3);
    EXPECT_FLOAT_EQ(self->vspeed, -3);
    // Close to zero this comparison tolerates only a few of the smallest float steps, so rounding
    // residue from a cosine of 90 degrees would fail here.
    EXPECT_FLOAT_EQ(self->hspeed, 0);

    CallReal(F_MotionSet, self, {180, 2});
    EXPECT_FLOAT_EQ(self->hspeed, -2);
    EXPECT_FLOAT_EQ(self->vspeed, 0);
    // The new vector is added to the old one by components: (-2, 0) plus 2 towards 270, which is
    // (0, 2), gives (-2, 2). Direction must then be worked out again from the sum, here 225.
    CallReal(F_MotionAdd, self, {270, 2});
    EXPECT_FLOAT_EQ(self->hspeed, -2);
    EXPECT_FLOAT_EQ(self->vspeed, 2);
    EXPECT_FLOAT_EQ(self->direction, 225);
}

TEST_F(MotionBuiltins, MoveWrapCrossesTheMargin)
{
    // The expected values fit a room of 640 by 480. Leaving past the margin moves the instance by
    // the room size plus twice the margin: -11 with margin 10 becomes -11 + 660 = 649, and y 490
    // with margin 5 becomes 490 - 490 = 0. Exactly on the limit, as with 640 or -10, nothing
    // moves. An axis whose switch is 0 stays put even when outside.
    struct Case {
        float x, y;
        double hor, vert, margin;
        float ex, ey;
    } cases[] = {
        {-1, 5, 1, 0, 0, 639, 5},     {641, 5, 1, 0, 0, 1, 5},     {640, 5, 1, 0, 0, 640, 5},
        {-11, 5, 1, 0, 10, 649, 5},   {-10, 5, 1, 0, 10, -10, 5},  {5, -1, 1, 0, 0, 5, -1},
        {5, 490, 0, 1, 5, 5, 0},    {-1, -1, 1, 1, 0, 639, 479},
    };
    CInstance* self = Add(1, 0, 0);
    for (const Case& c : cases) {
        self->SetPosition(c.x, c.y);
        CallReal(F_MoveWrap, self, {c.hor, c.vert, c.margin});
        EXPECT_EQ(self->x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(self->y, c.ey) << c.x << "," << c.y;
    }
}

TEST_F(MotionBuiltins, DistanceToPointMeasuresFromTheBox)
{
    CInstance* self = Add(1, 0, 0);
    // The box is given by hand, so the distances do not depend on a sprite. A point inside or on
    // the edge gives 0; (7, 6) is 3 left of the box and 4 above it, hence 5.
    SetBox(self, 10, 10, 20, 20);
    struct Case {
        double x, y, expected;
    } cases[] = {{15, 15, 0}, {20, 10, 0}, {25, 10, 5}, {7, 6, 5}, {15, 22.5, 2.5}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CallReal(F_DistanceToPoint, self, {c.x, c.y}), c.expected);
}

TEST_F(MotionBuiltins, DistanceToObjectTakesTheNearestLiveBox)
{
    CInstance* self = Add(1, 0, 0);
    SetBox(self, 10, 10, 20, 20);
    // The caller is the only instance so far, and it does not count as its own target. 1000000 is
    // the result when nothing qualifies.
    EXPECT_EQ(CallReal(F_DistanceToObject, self, {-3}), 1000000);
    CInstance* touching = Add(0, 0, 0);
    // The caller's box ends at 20 and this one begins at 21, so neighbouring columns are 1 apart,
    // not 0.
    SetBox(touching, 21, 10, 30, 15);  // the next column to the right
    CInstance* far = Add(2, 0, 0);
    SetBox(far, 23, 24, 40, 40);  // 3 right, 4 below
    CInstance* doomed = Add(2, 0, 0);
    SetBox(doomed, 15, 15, 16, 16);
    // This box lies inside the caller's and would give 0 if marked instances were counted, so the
    // 5 expected for object 2 proves that they are skipped.
    doomed->marked = 1;
    struct Case {
        int target;
        CInstance* other;
        double expected;
    } cases[] = {
        {-3, nullptr, 1},
        {0, nullptr, 1},
        {1, nullptr, 5},  // the child's instance through its parent
        {2, nullptr, 5},
        {far->id, nullptr, 5},
        {doomed->id, nullptr, 1000000},
        {self->id, nullptr, 1000000},
        {-2, far, 5},
        {-2, nullptr, 1000000},
        {-1, nullptr, 1000000},
        {3, nullptr, 1000000},
    };
    // Targets may be an object, an instance id or a special number: -1 is the caller, -2 the other
    // instance and -3 everything. Without another instance, -2 finds nothing.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CallReal(F_DistanceToObject, self, {(double)c.target}, c.other), c.expected) << c.target;
    }
    SetBox(touching, 20, 0, 30, 10);  // sharing the corner pixel
    EXPECT_EQ(CallReal(F_DistanceToObject, self, {0}), 0);
}

TEST_F(MotionBuiltins, PathStartPlacesAnAbsoluteFollowerAndPathEndStops)
{
    int path = Path_Add();
    Path_Get(path)->AddPoint(100, 50, 100);
    Path_Get(path)->AddPoint(200, 50, 100);
    CInstance* self = Add(1, 10, 10);
    // The arguments after the path are the speed, the end action and the absolute switch. With the
    // switch at 0 the instance stays at x 10.
    CallReal(F_PathStart, self, {(double)path, 4, 1, 0});  // relative
    EXPECT_EQ(self->pathIndex, path);
    EXPECT_EQ(self->x, 10.0f);
    EXPECT_EQ(self->pathSpeed, 4.0f);
    EXPECT_EQ(self->pathEndAction, 1);
    CallReal(F_PathStart, self, {(double)path, 2, 0, 1});  // absolute
    // An absolute start moves the instance to the first point of the path at once, before any step
    // is run.
    EXPECT_EQ(self->x, 100.0f);
    EXPECT_EQ(self->y, 50.0f);
    CallReal(F_PathEnd, self, {});
    EXPECT_EQ(self->pathIndex, -1);
}

// ---- planning grids through the built-ins ----

TEST_F(MotionBuiltins, GridBuiltinsReachTheGrid)
{
    CInstance* self = Add(1, 0, 0);
    // A grid at the origin with 4 columns and 3 rows of 10 by 10 pixels. Expecting handle 0 relies
    // on no other grid being alive at this point.
    double grid = CallReal(F_MpGridCreate, self, {0, 0, 4, 3, 10, 10});
    EXPECT_EQ(grid, 0);
    // A grid without columns is refused with -1 instead of a handle.
    EXPECT_EQ(CallReal(F_MpGridCreate, self, {0, 0, 0, 3, 10, 10}), -1);
    CallReal(F_MpGridAddCell, self, {grid, 1, 1});
    // A blocked cell reads -1 and a free one 0.
    EXPECT_EQ(CallReal(F_MpGridGetCell, self, {grid, 1, 1}), -1);
    CallReal(F_MpGridClearCell, self, {grid, 1, 1});
    EXPECT_EQ(CallReal(F_MpGridGetCell, self, {grid, 1, 1}), 0);
    // The corners come in reverse order on both axes and must still be sorted into column 2, rows
    // 0 to 2.
    CallReal(F_MpGridAddRectangle, self, {grid, 25, 29, 20, 0});
    EXPECT_EQ(CallReal(F_MpGridGetCell, self, {grid, 2, 2}), -1);
    // This rectangle ends at y 9, inside row 0, so cell (2, 1) below it has to stay blocked.
    CallReal(F_MpGridClearRectangle, self, {grid, 20, 0, 20, 9});
    EXPECT_EQ(CallReal(F_MpGridGetCell, self, {grid, 2, 0}), 0);
    EXPECT_EQ(CallReal(F_MpGridGetCell, self, {grid, 2, 1}), -1);
    CallReal(F_MpGridClearAll, self, {grid});
    EXPECT_EQ(CallReal(F_MpGridGetCell, self, {grid, 2, 1}), 0);

    int path = Path_Add();
    CallReal(F_MpGridAddCell, self, {grid, 1, 0});
    // The final 0 rules out diagonal moves, so the way round the blocked cell (1, 0) takes five
    // cells: (0, 0), (0, 1), (1, 1), (2, 1), (2, 0).
    EXPECT_EQ(CallReal(F_MpGridPath, self, {grid, (double)path, 5, 5, 25, 5, 0}), 1);
    EXPECT_EQ(Path_Get(path)->GetNumberOfPoints(), 5);  // start, (0,1), (1,1), (2,1)... goal
    EXPECT_EQ(CallReal(F_MpGridGetCell, self, {grid, 0, 1}), 0);  // marks cleared

    // Clearing the stored error first ensures that the message checked below comes from this call.
    Error_ResetState();
    EXPECT_EQ(CallReal(F_MpGridPath, self, {grid, 7, 5, 5, 25, 5, 0}), 0);
    EXPECT_STREQ(LastError(), "Trying to assign to a non-existing path.");

    int ds = g_DSGridTable.Add(new CDS_Grid(4, 3));
    CallReal(F_MpGridToDSGrid, self, {grid, (double)ds});
    EXPECT_EQ(g_DSGridTable.Get(ds)->Cell(1, 0)->val, -1);
    // Remove takes the grid out of the table and hands back the pointer, so the test has to delete
    // it.
    delete g_DSGridTable.Remove(ds);

    CallReal(F_MpGridDestroy, self, {grid});
    // Reading from a destroyed grid gives -1, the same value as a blocked cell.
    EXPECT_EQ(CallReal(F_MpGridGetCell, self, {grid, 0, 0}), -1);
}

TEST_F(MotionBuiltins, AddInstancesFollowsTheTarget)
{
    CInstance* self = Add(1, 5, 5);     // cell (0, 0)
    CInstance* wall = Add(0, 15, 5);    // cell (1, 0)
    CInstance* child = Add(2, 25, 5);   // cell (2, 0)
    CInstance* doomed = Add(1, 35, 5);  // cell (3, 0)
    // Unlike the distance test, a marked instance still blocks its cell when reached through its
    // object or through -3. It is left out only when named by its id.
    doomed->marked = 1;
    struct Case {
        int target;
        CInstance* other;
        const char* blocked;
    } cases[] = {
        {-3, nullptr, "####"},
        {-1, nullptr, "#..."},
        {-2, wall, ".#.."},
        {-2, nullptr, "...."},
        {wall->id, nullptr, ".#.."},
        {doomed->id, nullptr, "...."},
        {1, nullptr, "#.##"},  // the object's own, its child's, and the marked one
        {2, nullptr, "..#."},
        {9, nullptr, "...."},
        {-4, nullptr, "...."},
    };
    (void)child;
    for (const Case& c : cases) {
        double grid = CallReal(F_MpGridCreate, self, {0, 0, 4, 1, 10, 10});
        CallReal(F_MpGridAddInstances, self, {grid, (double)c.target, 0}, c.other);
        std::string blocked;
        // Turns the single row into a picture, one character per column, so that a failure shows
        // at once which instance was added or left out.
        for (int h = 0; h < 4; h++) blocked += Motion_GridGetCell((int)grid, h, 0) == -1 ? '#' : '.';
        EXPECT_EQ(blocked, c.blocked) << c.target;
        Motion_GridDestroy((int)grid);
    }
}

}  // namespace

// ---- built-ins that test places ----

namespace {

// These tests need the block world's collision set-up and its ready-made path_.
typedef motiontest::BlockWorld PlaceBuiltins;

TEST_F(PlaceBuiltins, PlaceMeetingNamesSelfAndOtherAndNoone)
{
    CInstance* wall = Add(0, 50, 0);
    CInstance* thing = Add(1, 100, 0);
    CInstance* self = Add(2, 0, 0);
    // The wall stops place_free but the thing does not, while place_empty also notices the thing.
    EXPECT_EQ(CallReal(F_PlaceFree, self, {50, 0}), 0);
    EXPECT_EQ(CallReal(F_PlaceFree, self, {100, 0}), 1);
    EXPECT_EQ(CallReal(F_PlaceEmpty, self, {100, 0}), 0);
    struct Case {
        double x, target;
        CInstance* other;
        double expected;
    } cases[] = {
        {100, 1, nullptr, 1}, {100, 0, nullptr, 0},      {100, -2, thing, 1}, {100, -2, wall, 0},
        {55, -3, nullptr, 1}, {55, -4, nullptr, 0},      {0, -1, nullptr, 0},  // never itself
        {55, (double)wall->id, nullptr, 1},
    };
    // At x 55 the caller still overlaps the wall at 50. With target -2 the answer depends on which
    // other instance is passed: at x 100 the thing is hit and the wall is not.
    for (const Case& c : cases) {
        EXPECT_EQ(CallReal(F_PlaceMeeting, self, {c.x, 0, c.target}, c.other), c.expected) << c.x << " " << c.target;
    }
}

TEST_F(PlaceBuiltins, PlannerBuiltinsCheckThePathFirst)
{
    CInstance* self = Add(2, 0, 0);
    // A step of 4 towards x 10 does not arrive yet, so the result is 0 although the instance has
    // moved.
    EXPECT_EQ(CallReal(F_MpLinearStep, self, {10, 0, 4, 0}), 0);
    EXPECT_EQ(self->x, 4.0f);
    EXPECT_EQ(CallReal(F_MpLinearPath, self, {(double)path_, 10, 0, 4, 0}), 1);
    // From x 4 the points are 4, 8 and 10; the last step is cut short at the goal.
    EXPECT_EQ(Path_Get(path_)->GetNumberOfPoints(), 3);
    // Path 9 does not exist.
    const char* const missing = "Trying to assign to a non-existing path.";
    // Building a std::string from a null pointer is undefined, so a missing message is turned into
    // an empty one.
    auto lastError = [] { return std::string(Error_GetLastMessage() ? Error_GetLastMessage() : ""); };
    // The same text is expected four times, so each call needs a fresh error state; otherwise an
    // earlier message could satisfy a later check.
    Error_ResetState();
    CallReal(F_MpLinearPath, self, {9, 10, 0, 4, 0});
    EXPECT_EQ(lastError(), missing);
    Error_ResetState();
    CallReal(F_MpLinearPathObject, self, {9, 10, 0, 4, 1});
    EXPECT_EQ(lastError(), missing);
    Error_ResetState();
    CallReal(F_MpPotentialPath, self, {9, 10, 0, 4, 2, 0});
    EXPECT_EQ(lastError(), missing);
    Error_ResetState();
    CallReal(F_MpPotentialPathObject, self, {9, 10, 0, 4, 2, 1});
    EXPECT_EQ(lastError(), missing);
    CallReal(F_MpPotentialSettings, self, {45, 5, 2, 0});
    EXPECT_EQ(Motion_Potential.maxRotation, 45.0f);
    EXPECT_FALSE(Motion_Potential.onSpot);
    // The settings are global and would carry over into later tests. This direct call takes the
    // on-spot flag first, whereas the built-in takes it last.
    Motion_PotentialSettings(true, 30, 10, 3);
}

TEST_F(PlaceBuiltins, PreciseGridCellsNeedTheMask)
{
    // The ring is hollow: a cell inside its hole is not blocked with precise.
    Object_Get(1)->sprite = collisiontest::SPR_RING;
    CInstance* ring = Add(1, 0, 0);
    // The corner cell touches the ring itself and is blocked both ways. Cell (2, 2) covers pixels
    // 4 and 5 in the hole, so it is blocked by the box alone.
    for (int precise : {0, 1}) {
        int grid = Motion_GridCreate(0, 0, 5, 5, 2, 2);
        Motion_GridAddInstance(grid, ring, precise != 0);
        EXPECT_EQ(Motion_GridGetCell(grid, 0, 0), -1);
        EXPECT_EQ(Motion_GridGetCell(grid, 2, 2), precise ? 0 : -1);
        Motion_GridDestroy(grid);
    }
}

TEST_F(PlaceBuiltins, TheMotionMembersComeFirstInTheFamily)
{
    // The ids must be consecutive in exactly this order, so adding, dropping or moving a
    // registration fails here. The final name belongs to the next group and pins where the motion
    // functions end.
    const char* order[] = {"move_random", "place_free", "place_empty", "place_meeting", "place_snapped", "move_snap",
                           "move_towards_point", "move_contact", "move_contact_solid", "move_contact_all",
                           "move_outside_solid", "move_outside_all", "move_bounce", "move_bounce_solid",
                           "move_bounce_all", "move_wrap", "motion_set", "motion_add", "distance_to_point",
                           "distance_to_object", "path_start", "path_end", "mp_linear_step", "mp_linear_path",
                           "mp_linear_step_object", "mp_linear_path_object", "mp_potential_settings",
                           "mp_potential_step", "mp_potential_path", "mp_potential_step_object",
                           "mp_potential_path_object", "mp_grid_create", "mp_grid_destroy", "mp_grid_clear_all",
                           "mp_grid_clear_cell", "mp_grid_clear_rectangle", "mp_grid_add_cell", "mp_grid_get_cell",
                           "mp_grid_add_rectangle", "mp_grid_add_instances", "mp_grid_path", "mp_grid_draw",
                           "mp_grid_to_ds_grid", "collision_point"};
    int previous = -1;
    for (const char* name : order) {
        int id;
        // A failed lookup has to stop the test, because id would have no value to compare.
        ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
        if (previous >= 0) {
            EXPECT_EQ(id, previous + 1) << name;
        }
        previous = id;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        bool planning = std::string(name).rfind("mp_", 0) == 0;
        bool step = std::string(name).find("_step") != std::string::npos || std::string(name) == "mp_potential_settings";
        if (std::string(name) != "collision_point") {
            // The flag is 1 for the mp_ functions except the step functions and
            // mp_potential_settings, and 0 for the other motion functions.
            EXPECT_EQ(g_BuiltinFunctions[id].flag, planning && !step ? 1 : 0) << name;
        }
    }
    int bounce, solid;
    Code_Function_Find("move_bounce", &bounce);
    Code_Function_Find("move_bounce_solid", &solid);
    // Two names may share one function; the plain bounce is the same entry point as the solid one.
    EXPECT_EQ(g_BuiltinFunctions[bounce].function, g_BuiltinFunctions[solid].function);
    int toDS;
    Code_Function_Find("mp_grid_to_ds_grid", &toDS);
    EXPECT_EQ(g_BuiltinFunctions[toDS].argumentCount, 1);
}

}  // namespace
