#include "world/Function_Game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ValueTestSupport.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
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
    RValue result = Real(0);
    function(&result, nullptr, nullptr, (int)args.size(), args.data());
    EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_REAL);
    return result.val;
}

class GameFunctionsTest : public worldtest::WorldTest {};

TEST_F(GameFunctionsTest, ShapeTestsKeepBoundariesInsideAndCornersAsGiven)
{
    worldtest::RegisterWithProbe();
    const struct {
        const char* name;
        std::vector<double> args;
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
    file.header.roomOrder = {2, 0, 1};
    LoadGame(file);
    const struct {
        const char* name;
        double room, expected;
    } cases[] = {
        {"room_next", 2, 0}, {"room_next", 0, 1}, {"room_next", 1, -1}, {"room_next", 7, -1},
        {"room_previous", 1, 0}, {"room_previous", 0, 2}, {"room_previous", 2, -1}, {"room_previous", -3, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Call(c.name, {c.room}), c.expected) << c.name << " " << c.room;
    EXPECT_EQ(New_Room, -1);
    Call("room_goto", {1});
    EXPECT_EQ(New_Room, 1);
    Call("game_end", {});
    EXPECT_EQ(New_Room, -100);
    Call("game_restart", {});
    EXPECT_EQ(New_Room, -200);
    Current_Room_Index = 2;
    Call("room_goto_next", {});
    EXPECT_EQ(New_Room, 0);
    Call("room_restart", {});
    EXPECT_EQ(New_Room, 2);
    Current_Room_Index = 0;
}

}  // namespace
