/*
 * Tests the world's built-ins in two ways: by registered name through the function registry, and
 * by calling the F_ functions directly with RValue arguments. The first fixture covers shape tests
 * and room order, where the outcome is a returned number or a request left in New_Room. The second
 * starts a world with three objects and checks instances, their active list and the log of events
 * that ran. That log is shared and keeps growing, so a test empties it with Taken() or
 * Calls().clear() before the step it wants to observe.
 */
#include "world/Function_Game.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/RValue.h"
#include "core/ValueTestSupport.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "world/CollisionTestSupport.h"
#include "world/Command.h"
#include "world/Command_Collision.h"
#include "world/Run.h"
#include "world/WorldTestSupport.h"

namespace {

// Calls the registered built-in of that name with real arguments.
double Call(const char* name, const std::vector<double>& values)
{
    int index;
    EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
    BuiltinFunctionEntry* entry;
    BuiltinFunctionProc function;
    int count, flag;
    Code_Function_GetInfo(index, &entry, &function, &count, &flag);
    std::vector<RValue> args;
    for (double value : values) args.push_back(Real(value));
    // Starts as a real 0, so a built-in that writes no result, as a pure command may, still passes
    // the kind check below and yields 0.
    RValue result = Real(0);
    // Self and other are null here, so this helper only suits built-ins that work without a
    // calling instance.
    function(&result, nullptr, nullptr, (int)args.size(), args.data());
    EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_REAL);
    return result.val;
}

class GameFunctionsTest : public worldtest::WorldTest {};

TEST_F(GameFunctionsTest, ShapeTestsKeepBoundariesInsideAndCornersAsGiven)
{
    // This test loads no game, so it asks for the registration itself before the first look-up by
    // name.
    worldtest::RegisterWithProbe();
    // A reversed rectangle is treated in two ways: point_in_rectangle takes the corners as given,
    // so x 5 fails against a left edge of 10 and gives 0, while rectangle_in_rectangle sorts
    // 8,8,2,2 into 2,2,8,8 and gives 1.
    const struct {
        const char* name;
        // The tested point or rectangle comes first, then the shape it is tested against: two
        // corners, three vertices, or a centre and radius. For the circle of radius 5, point 3,4
        // has 9 + 16 = 25, equal to the squared radius, and counts as inside; 3,4.01 has 25.0801
        // and does not.
        std::vector<double> args;
        // The point tests give 0 or 1. The rectangle tests give 0 for apart, 1 for wholly inside
        // and 2 for partly overlapping. A rectangle that encloses the other rectangle or the
        // circle gives 2, but one that encloses the triangle without touching its edges gives 0,
        // so the three functions must not be unified.
        double expected;
    } cases[] = {
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 0, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},  // not reordered
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},          // exactly at r
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},   // vertex A
        {"point_in_triangle", {10, 0, 0, 0, 10, 0, 0, 10}, 0},  // vertex B
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {1, 1, 0, 0, 5, 5, 10, 10}, 0},   // degenerate
        {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {10, 0, 20, 10, 0, 0, 10, 10}, 2},  // shared edge
        {"rectangle_in_rectangle", {-5, -5, 15, 15, 0, 0, 10, 10}, 2},  // encloses
        {"rectangle_in_rectangle", {-5, 4, 15, 6, 4, -5, 6, 15}, 2},   // a cross, no corner inside
        {"rectangle_in_rectangle", {20, 20, 30, 30, 0, 0, 10, 10}, 0},
        {"rectangle_in_rectangle", {8, 8, 2, 2, 0, 0, 10, 10}, 1},      // normalised
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {-1, -1, 2, 2, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {-100, -100, 100, 100, 0, 0, 10, 0, 0, 10}, 0},
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"rectangle_in_circle", {-10, -10, 10, 10, 0, 0, 5}, 2},  // encloses the circle
        {"rectangle_in_circle", {3, 3, 10, 10, 0, 0, 5}, 2},
        {"rectangle_in_circle", {6, 6, 10, 10, 0, 0, 5}, 0},
        {"transition_exists", {3}, -1},
        {"transition_define", {1, 2}, -1},
    };
    for (const auto& c : cases) {
        // Several rows share a function name, so the label carries the arguments as well to show
        // which row failed.
        std::string label = c.name;
        for (double value : c.args) label += " " + std::to_string(value);
        EXPECT_EQ(Call(c.name, c.args), c.expected) << label;
    }
}

// Neighbours in the room order request nothing; the ends and missing rooms
// give -1. Requests go through the commands.
TEST_F(GameFunctionsTest, RoomBuiltinsFollowTheRoomOrder)
{
    gamebuild::GameFile file;
    for (const char* name : {"rm0", "rm1", "rm2"}) {
        gamebuild::FileRoom room;
        room.name = name;
        file.rooms.push_back(room);
    }
    // The order differs from the index order on purpose of the checks below: after room 2 comes
    // room 0, then room 1. Adding or subtracting one from the index would give wrong neighbours,
    // for example 3 instead of 0 after room 2.
    file.header.roomOrder = {2, 0, 1};
    LoadGame(file);
    // Room 1 is last and room 2 first, so they have no next and no previous room. Indices 7 and -3
    // belong to no room and get the same -1, so a caller cannot tell an end from a missing room.
    const struct {
        const char* name;
        double room, expected;
    } cases[] = {
        {"room_next", 2, 0}, {"room_next", 0, 1}, {"room_next", 1, -1}, {"room_next", 7, -1},
        {"room_previous", 1, 0}, {"room_previous", 0, 2}, {"room_previous", 2, -1}, {"room_previous", -3, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Call(c.name, {c.room}), c.expected) << c.name << " " << c.room;
    // The value -1 means that no change is requested, which shows that the eight queries above
    // left the room alone.
    EXPECT_EQ(New_Room, -1);
    Call("room_goto", {1});
    EXPECT_EQ(New_Room, 1);
    // Ending and restarting use the same variable as room changes, with the negative values -100
    // and -200 that no room index can take. Nothing consumes the requests in this test, so each
    // one simply replaces the one before.
    Call("game_end", {});
    EXPECT_EQ(New_Room, -100);
    Call("game_restart", {});
    EXPECT_EQ(New_Room, -200);
    // The current room is set by hand because no request is carried out here. Both calls below
    // start from it and not from the pending request: from room 2 the next is 0, and the restart
    // asks for 2 although 0 is pending.
    Current_Room_Index = 2;
    Call("room_goto_next", {});
    EXPECT_EQ(New_Room, 0);
    Call("room_restart", {});
    EXPECT_EQ(New_Room, 2);
    // The index is a global that outlives the test, so it is put back to 0.
    Current_Room_Index = 0;
}

}  // namespace

namespace {

using worldtest::Calls;


// Object 0 handles its create and destroy events; objects 1 and 2 nothing.
class InstanceFunctionsTest : public collisiontest::CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        // One list per object, each entry an event type and subtype. Type 0 is create and type 1
        // is destroy, the same numbers that Taken() reports, so {0, id} there means that the
        // create event of that instance ran.
        Start({{{0, 0}, {1, 0}}, {}, {}}, false);
    }

    // The built-in's result for real arguments, called with self.
    RValue Call(BuiltinFunctionProc function, std::vector<double> values, CInstance* self = nullptr,
                CInstance* other = nullptr)
    {
        std::vector<RValue> args;
        for (double value : values) args.push_back(Real(value));
        RValue result = Real(0);
        function(&result, self, other, (int)args.size(), args.data());
        return result;
    }

    // Takes the number without looking at its kind, so it serves for ids, counts and yes or no
    // answers alike. Tests that care about the kind use Call.
    double Id(BuiltinFunctionProc function, std::vector<double> values, CInstance* self = nullptr)
    {
        return Call(function, std::move(values), self).val;
    }

    // The (type, self) of each probe call since the last look.
    static std::vector<std::pair<int, int>> Taken()
    {
        std::vector<std::pair<int, int>> taken;
        for (const worldtest::ProbeCall& call : Calls()) taken.push_back({call.type, call.self});
        // Reading also empties the log, so the next look shows only what ran in between.
        Calls().clear();
        return taken;
    }
};

TEST_F(InstanceFunctionsTest, TheTableIsRegisteredInItsOrder)
{
    const char* order[] = {"move_random", "place_free", "place_empty", "place_meeting", "place_snapped",
                           "move_snap", "move_towards_point", "move_contact", "move_contact_solid",
                           "move_contact_all", "move_outside_solid", "move_outside_all", "move_bounce",
                           "move_bounce_solid", "move_bounce_all", "move_wrap", "motion_set", "motion_add",
                           "distance_to_point", "distance_to_object", "path_start", "path_end", "mp_linear_step",
                           "mp_linear_path", "mp_linear_step_object", "mp_linear_path_object",
                           "mp_potential_settings", "mp_potential_step", "mp_potential_path",
                           "mp_potential_step_object", "mp_potential_path_object", "mp_grid_create", "mp_grid_destroy", "mp_grid_clear_all", "mp_grid_clear_cell",
                           "mp_grid_clear_rectangle", "mp_grid_add_cell", "mp_grid_get_cell", "mp_grid_add_rectangle",
                           "mp_grid_add_instances", "mp_grid_path", "mp_grid_draw", "mp_grid_to_ds_grid",
                           "collision_point", "collision_rectangle", "collision_circle", "collision_ellipse",
                           "collision_line", "instance_find", "instance_exists", "instance_number",
                           "instance_position", "instance_nearest", "instance_furthest", "instance_place",
                           "instance_create", "instance_create_depth", "instance_create_layer", "instance_copy",
                           "instance_change", "instance_destroy", "instance_sprite", "position_empty",
                           "position_meeting", "position_destroy", "position_change", "instance_id_get",
                           "instance_deactivate_all", "instance_deactivate_object", "instance_deactivate_region",
                           "instance_activate_all", "instance_activate_object", "instance_activate_region",
                           "room_goto", "room_goto_previous", "room_goto_next", "room_previous", "room_next",
                           "room_restart", "game_end", "game_restart", "game_load", "game_save", "game_save_buffer",
                           "game_load_buffer", "transition_define", "transition_exists",
                           "sleep", "point_in_rectangle", "point_in_triangle", "point_in_circle",
                           "rectangle_in_rectangle", "rectangle_in_triangle", "rectangle_in_circle"};
    // instance_create is there unless the first game loaded used layers.
    int previous = -1;
    for (const char* name : order) {
        int id;
        bool found = Code_Function_Find(name, &id);
        // A missing instance_create leaves previous untouched, so instance_create_depth must then
        // follow instance_place directly. A gap in the ids is not accepted for any other name.
        if (!found && std::string(name) == "instance_create") continue;
        ASSERT_TRUE(found) << name;
        // The first name is compared with its own id, so the family may begin anywhere in the
        // registry. From then on each id must be exactly one above the last, which catches both
        // swapped and inserted entries.
        EXPECT_EQ(id, previous < 0 ? id : previous + 1) << name;
        previous = id;
    }
    // Each has its own function; only move_bounce_solid shares move_bounce's.
    std::map<BuiltinFunctionProc, std::string> owners;
    for (const char* name : order) {
        int id;
        if (!Code_Function_Find(name, &id)) continue;
        BuiltinFunctionEntry* entry;
        BuiltinFunctionProc function;
        int count, flag;
        Code_Function_GetInfo(id, &entry, &function, &count, &flag);
        // emplace keeps the first name seen for a function and reports a second one through added.
        // Comparing the joined names makes a failure print both of them; move_bounce stands first
        // because it comes earlier in the list.
        auto [owner, added] = owners.emplace(function, name);
        if (!added) EXPECT_EQ(owner->second + "/" + name, "move_bounce/move_bounce_solid");
    }
}

TEST_F(InstanceFunctionsTest, CreationRunsTheCreateEventAndReportsMissingObjects)
{
    double id = Id(F_InstanceCreate, {10, 20, 0});
    CInstance* made = InstanceIdMap_Find((int)id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 10.0f);
    EXPECT_EQ(made->created, 1);
    EXPECT_EQ(Taken(), (std::vector<std::pair<int, int>>{{0, (int)id}}));
    // The arguments are x, y, depth and object, so -30 is the depth and 1 the object.
    CInstance* deep = InstanceIdMap_Find((int)Id(F_InstanceCreateDepth, {0, 0, -30, 1}));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->depth, -30.0f);
    EXPECT_EQ(room_.activeHead, deep);

    EXPECT_EQ(Id(F_InstanceCreate, {0, 0, 9}), -1);
    EXPECT_EQ(LinesWith("Creating instance for non-existing object: 9"), 1);
    EXPECT_EQ(Id(F_InstanceCreateLayer, {0, 0, 3, 0}), -1);  // no such layer
    // Neither failed call left anything behind: the two instances are the ones made above.
    EXPECT_EQ(room_.activeCount, 2);
}

TEST_F(InstanceFunctionsTest, DestroyRunsItsEventOnceAndChangeFollowsItsRules)
{
    CInstance* a = Add(0, 0, 0);
    // Drops whatever adding the instance logged, so that the look below shows the destruction
    // alone.
    Calls().clear();
    // Destroys the instance a second time from within its own destroy event. The nested call must
    // find the destruction under way and do nothing, otherwise the event would start itself over
    // and over.
    worldtest::Hook() = [](CInstance* self) { Command_InstanceDestroy(self); };
    Call(F_InstanceDestroy, {}, a);
    // The hook is shared state and would also fire for the probe calls further down.
    worldtest::Hook() = nullptr;
    EXPECT_EQ(Taken(), (std::vector<std::pair<int, int>>{{1, a->id}}));
    // The instance is marked but still there, which is why a can be used again below.
    EXPECT_EQ(a->marked, 1);

    CInstance* b = Add(0, 0, 0);
    Calls().clear();
    Call(F_InstanceChange, {0, 1}, b);  // into its own object: nothing
    EXPECT_TRUE(Taken().empty());
    Call(F_InstanceChange, {1, 1}, b);  // destroy event of 0 (the create of 1 has no handler)
    EXPECT_EQ(Taken(), (std::vector<std::pair<int, int>>{{1, b->id}}));
    EXPECT_EQ(b->objectIndex, 1);
    // Being destroyed: no destroy event, still the new object's create event.
    Call(F_InstanceChange, {1, 0}, a);
    // The detour through object 1, made without events, is needed because a change into the
    // instance's own object does nothing. Object 0 does have a create handler, so the single entry
    // of type 0 proves that the create event still runs for a marked instance.
    Call(F_InstanceChange, {0, 1}, a);
    EXPECT_EQ(Taken(), (std::vector<std::pair<int, int>>{{0, a->id}}));
    // Here b leaves object 1, which has no destroy handler, so only the create event of object 0
    // is logged.
    Call(F_InstanceChange, {0, 1}, b);
    EXPECT_EQ(Taken(), (std::vector<std::pair<int, int>>{{0, b->id}}));
    Call(F_InstanceChange, {42, 0}, b);
    EXPECT_EQ(LinesWith("Asking to change into non-existing object: 42"), 1);
    Call(F_InstanceSprite, {7}, b);
    EXPECT_EQ(LinesWith("Setting instance to non-existing sprite: 7"), 1);
}

TEST_F(InstanceFunctionsTest, FindExistsAndNumberCountOnlyLiveInstances)
{
    CInstance* a = Add(1, 0, 0);
    CInstance* b = Add(1, 5, 0);
    CInstance* gone = Add(1, 9, 0);
    // Marks the instance by hand: it stays on the room's list and no event runs, so the queries
    // below have to skip it themselves.
    gone->marked = 1;
    // The index counts from 0 over live instances, so a is 0 and b is 1. Index 2 would be the
    // marked one and finds nothing, even when asking for all.
    EXPECT_EQ(Id(F_InstanceFind, {1, 1}), b->id);
    EXPECT_EQ(Id(F_InstanceFind, {TARGET_ALL, 2}), TARGET_NOONE);
    EXPECT_EQ(Id(F_InstanceFind, {1, -1}), TARGET_NOONE);
    // An instance id can stand in for an object. It matches a single instance, so only index 0
    // gives an answer.
    EXPECT_EQ(Id(F_InstanceFind, {(double)a->id, 0}), a->id);
    EXPECT_EQ(Id(F_InstanceFind, {(double)a->id, 1}), TARGET_NOONE);
    EXPECT_EQ(Id(F_InstanceNumber, {TARGET_SELF}, a), 1);
    EXPECT_EQ(Id(F_InstanceNumber, {TARGET_SELF}, gone), 0);
    EXPECT_EQ(Id(F_InstanceNumber, {1}), 2);
    // The point 0,0 lies on a. Asking for self finds nothing, yet asking for object 1, to which
    // self belongs, gives a back; the two targets are not interchangeable here.
    EXPECT_EQ(Id(F_CollisionPoint, {0, 0, TARGET_SELF, 0, 0}, a), TARGET_NOONE);
    EXPECT_EQ(Id(F_CollisionPoint, {0, 0, 1, 0, 0}, a), a->id);

    // TARGET_OTHER gives 0 because Call passes no other instance. Object 2 is valid but has no
    // instances, while 99 and -7 name nothing, and all three answer 0 alike.
    struct Case {
        double target;
        double exists;
    } cases[] = {{TARGET_ALL, 1}, {TARGET_NOONE, 0}, {TARGET_SELF, 1}, {TARGET_OTHER, 0}, {-7, 0}, {1, 1}, {2, 0},
                 {99, 0}};
    for (const Case& c : cases) EXPECT_EQ(Call(F_InstanceExists, {c.target}, a).val, c.exists) << c.target;
    EXPECT_EQ(Id(F_InstanceExists, {(double)gone->id}), 0);

    // Deactivated and activated again in this phase: counted at once.
    Call(F_InstanceDeactivateObject, {1});
    // The instances stop counting as soon as they are flagged, before UpdateActivation has changed
    // the list.
    EXPECT_EQ(Id(F_InstanceExists, {1}), 0);
    room_.UpdateActivation();
    Call(F_InstanceActivateObject, {(double)a->id});
    EXPECT_EQ(Id(F_InstanceExists, {1}), 1);
    // Every instance of the active list counts, the destroyed one too.
    EXPECT_EQ(Id(F_InstanceIdGet, {0}), gone->id);
    // The marked instance is alone on the active list: deactivating object 1 passed it over, and
    // a, though it counts as existing again, has not been put back because UpdateActivation has
    // not run since.
    EXPECT_EQ(Id(F_InstanceIdGet, {1}), TARGET_NOONE);
}

TEST_F(InstanceFunctionsTest, DeactivationByAllByObjectAndByRegion)
{
    CInstance* self = Add(1, 0, 0);
    CInstance* near = Add(1, 15, 0);    // box 15..24
    CInstance* far = Add(2, 100, 0);
    CInstance* bare = Add(2, 50, 50);  // no sprite: its position decides
    bare->SetSpriteIndex(-1);
    // The argument 1 leaves the caller out of the deactivation.
    Call(F_InstanceDeactivateAll, {1}, self);
    EXPECT_EQ(self->deactivated, 0);
    // The flags are 0 or 1, so a sum of 3 means that all of them are set, and the 0 below that
    // none is.
    EXPECT_EQ(near->deactivated + far->deactivated + bare->deactivated, 3);
    Call(F_InstanceActivateAll, {});
    EXPECT_EQ(near->deactivated + far->deactivated + bare->deactivated, 0);

    // Outside (inside = false): exactly those that do not touch 0..25 x 0..50.
    Call(F_InstanceDeactivateRegion, {0, 0, 25, 50, 0, 0}, self);
    // The boxes of self, 0..9, and near, 15..24, touch the region. The far one begins at x 100,
    // and the bare one counts as the point 50,50, beyond the right edge at 25.
    EXPECT_EQ(self->deactivated, 0);
    EXPECT_EQ(near->deactivated, 0);
    EXPECT_EQ(far->deactivated, 1);
    EXPECT_EQ(bare->deactivated, 1);
    Call(F_InstanceActivateRegion, {50, 50, 0, 0, 1});  // the bare one sits on the border
    EXPECT_EQ(bare->deactivated, 0);
    EXPECT_EQ(far->deactivated, 1);
    Call(F_InstanceActivateObject, {2});
    EXPECT_EQ(far->deactivated, 0);

    // Inside, not me: self stays active.
    Call(F_InstanceDeactivateRegion, {0, 0, 30, 30, 1, 1}, self);
    // The box of self lies inside the region as that of near does; only the last argument spares
    // it.
    EXPECT_EQ(self->deactivated, 0);
    EXPECT_EQ(near->deactivated, 1);
    EXPECT_EQ(far->deactivated, 0);
    Call(F_InstanceDeactivateObject, {TARGET_SELF}, self);
    EXPECT_EQ(self->deactivated, 1);
    room_.UpdateActivation();
    // The flags alone do not shorten the list; after the update near and self are off it, leaving
    // far and bare.
    EXPECT_EQ(room_.activeCount, 2);
}

TEST_F(InstanceFunctionsTest, ACopyHasANewIdAndTheSameFields)
{
    CInstance* source = Add(0, 12, 34);
    source->SetHSpeed(3);
    source->imageAlpha = 0.5f;
    source->SetAlarm(2, 9);
    Calls().clear();
    // With 0 the copy is made silently: object 0 has a create handler, yet nothing is logged. With
    // 1, below, the create event runs once, on the new id and not on the source.
    double id = Id(F_InstanceCopy, {0}, source);
    CInstance* copy = InstanceIdMap_Find((int)id);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->x, 12.0f);
    EXPECT_EQ(copy->y, 34.0f);
    EXPECT_EQ(copy->hspeed, 3.0f);
    EXPECT_EQ(copy->imageAlpha, 0.5f);
    EXPECT_EQ(copy->GetAlarm(2), 9);
    EXPECT_EQ(copy->objectIndex, 0);
    EXPECT_TRUE(Taken().empty());
    double second = Id(F_InstanceCopy, {1}, source);
    EXPECT_EQ(Taken(), (std::vector<std::pair<int, int>>{{0, (int)second}}));
}

TEST_F(InstanceFunctionsTest, PositionBuiltInsAnswerInTheirKinds)
{
    CInstance* a = Add(1, 0, 0);
    // Unlike collision_point above, position_meeting does find the caller when asked for
    // TARGET_SELF.
    RValue meeting = Call(F_PositionMeeting, {5, 5, TARGET_SELF}, a);
    EXPECT_EQ(meeting.kind, (uint32_t)KIND_BOOL);
    EXPECT_EQ(meeting.val, 1.0);
    EXPECT_EQ(Call(F_PositionMeeting, {50, 5, 1}, a).val, 0.0);
    RValue empty = Call(F_PositionEmpty, {50, 5});
    EXPECT_EQ(empty.kind, (uint32_t)KIND_REAL);
    EXPECT_EQ(empty.val, 1.0);
    EXPECT_EQ(Id(F_PositionEmpty, {5, 5}), 0);
    // Changes whatever lies at 5,5 into object 2; the final 0 means without events.
    Call(F_PositionChange, {5, 5, 2, 0});
    EXPECT_EQ(a->objectIndex, 2);
    Call(F_PositionDestroy, {5, 5});
    EXPECT_EQ(a->marked, 1);
    // The only instance has just been marked, so even a search over all finds nothing.
    EXPECT_EQ(Id(F_InstanceNearest, {100, 100, TARGET_ALL}), TARGET_NOONE);
}

}  // namespace
