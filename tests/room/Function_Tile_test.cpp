/*
 * Runs the tile built-ins the way a script would, by name from the function registry, against a
 * room owned by the fixture. The suite registers the functions once. Each test then starts from
 * reset runner state, one background and a fixed tile id counter, so the ids in the expectations
 * are exact. Tests add tiles with tile_add, then read them back through the getters or look
 * straight into the room's tile list.
 */
#include "room/Function_Tile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "data/Background.h"
#include "host/Function_Graphic.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "vm/Code_Function.h"

namespace {

// The Graphic family registered once into a fresh stretch of the registry;
// the tile built-ins are found there by name.
class TileFunctionsTest : public ::testing::Test {
protected:
    static int first_;
    CRoom room_;

    static void SetUpTestSuite()
    {
        // The count before registration marks where this suite's entries begin. Lookups start
        // there, and setting the count back to it at the end drops the entries again.
        first_ = g_BuiltinFunctionCount;
        InitGraphicFunctions();
    }
    static void TearDownTestSuite() { g_BuiltinFunctionCount = first_; }

    void SetUp() override
    {
        Runner_ResetAll();
        // This becomes background 0, the one Add names; index 3 stays absent for the failing
        // tile_add case.
        Background_AddEmpty();
        // New ids count up from this value, so the first tile of each test is 10000001 whatever
        // ran before.
        Room_LastTileId = 10000000;
        Current_Room = &room_;
    }
    void TearDown() override
    {
        // The global points at a fixture member, so it is cleared before the fixture is destroyed.
        Current_Room = nullptr;
        Runner_ResetAll();
    }

    // Searches only the entries from first_ up. An unknown name is recorded as a test failure
    // showing that name, and null comes back.
    static BuiltinFunctionProc F(const char* name)
    {
        for (int i = first_; i < g_BuiltinFunctionCount; i++) {
            if (std::string(g_BuiltinFunctions[i].name) == name) return g_BuiltinFunctions[i].function;
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    static double Call(const char* name, std::initializer_list<RValue> args) { return BuiltinReal(F(name), args); }
    static std::string Error() { return Error_GetLastMessage() != nullptr ? Error_GetLastMessage() : ""; }

    // tile_add of a 16 x 8 tile of background 0.
    static double Add(float x, float y, float depth)
    {
        // In order: background, left, top, width, height, x, y, depth. The getter expectations
        // below, such as left 1 and height 8, come from here.
        return Call("tile_add", {Real(0), Real(1), Real(2), Real(16), Real(8), Real(x), Real(y), Real(depth)});
    }
};
int TileFunctionsTest::first_;

TEST_F(TileFunctionsTest, AddedTilesAnswerTheirFieldsAndTakeChanges)
{
    double id = Add(3, 4, 100);
    EXPECT_EQ(id, 10000001);
    EXPECT_EQ(Add(0, 0, 0), 10000002);
    const struct {
        const char* getter;
        double fresh;
        const char* setter;
        std::vector<double> values;  // after the id
        double changed;
    } cases[] = {
        {"tile_get_x", 3, "tile_set_position", {7, 8}, 7},
        {"tile_get_y", 4, "tile_set_position", {7, 9}, 9},
        {"tile_get_left", 1, "tile_set_region", {5, 6, 7, 8}, 5},
        {"tile_get_height", 8, "tile_set_region", {5, 6, 7, 8}, 8},
        {"tile_get_depth", 100, "tile_set_depth", {1000.5}, 1000.5},
        {"tile_get_visible", 1, "tile_set_visible", {0}, 0},
        {"tile_get_xscale", 1, "tile_set_scale", {2, 3}, 2},
        {"tile_get_yscale", 1, "tile_set_scale", {2, 3}, 3},
        {"tile_get_blend", 0xFFFFFF, "tile_set_blend", {0x123456}, 0x123456},
        {"tile_get_alpha", 1, "tile_set_alpha", {2}, 2},  // not clamped
        {"tile_get_background", 0, "tile_set_background", {77}, 77},  // any value is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.getter);
        // A new tile for each case, so the fresh value holds whatever the setter before it
        // changed.
        id = Add(3, 4, 100);
        EXPECT_EQ(Call(c.getter, {Real(id)}), c.fresh);
        // Each setter gets the id and four values, padded with 0: tile_set_depth receives the id,
        // 1000.5, 0, 0, 0.
        BuiltinCall set(F(c.setter), {Real(id), Real(c.values[0]), Real(c.values.size() > 1 ? c.values[1] : 0),
                                      Real(c.values.size() > 2 ? c.values[2] : 0),
                                      Real(c.values.size() > 3 ? c.values[3] : 0)});
        EXPECT_EQ(set.Real(), 0);
        EXPECT_EQ(Call(c.getter, {Real(id)}), c.changed);
    }
    EXPECT_EQ(Error(), "");
    // tile_set_depth keeps the tile's place; the next sort moves it.
    EXPECT_EQ(room_.tiles[room_.FindTileIndex((int)id)].id, id);
}

TEST_F(TileFunctionsTest, MissingTilesAndBackgroundsReportAndAnswerTheirResults)
{
    Add(0, 0, 0);
    // The cases run in order on the one tile added above, and none may change it. An empty error
    // means the call must report nothing. The tile covers 16 x 8 from the origin, so (15.9, 7.9)
    // still hits it while (50, 50) misses. With a single tile, 0 is the only valid index for
    // tile_get_id.
    const struct {
        const char* name;
        std::vector<double> args;
        double result;
        const char* error;
    } cases[] = {
        {"tile_get_x", {99}, 0, "Tile does not exist."},
        {"tile_get_background", {99}, 0, "Tile does not exist."},
        {"tile_set_alpha", {99, 0.5}, 0, "Tile does not exist."},
        {"tile_delete", {99}, 0, "Tile does not exist."},
        {"tile_exists", {99}, 0, ""},
        {"tile_exists", {10000001}, 1, ""},
        {"tile_add", {3, 0, 0, 1, 1, 0, 0, 0}, -1, "Background does not exist."},
        {"tile_layer_hide", {42}, 0, ""},
        {"tile_layer_find", {0, 50, 50}, -1, ""},
        {"tile_layer_find", {0, 15.9, 7.9}, 10000001, ""},
        {"tile_get_id", {-1}, -1, ""},
        {"tile_get_id", {1}, -1, ""},
        {"tile_get_id", {0}, 10000001, ""},
        {"tile_get_count", {}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Real(v));
        double result = 0;
        EXPECT_EQ(BuiltinError(F(c.name), args, &result), c.error);
        EXPECT_EQ(result, c.result);
    }
    // The failed tile_add and tile_delete left the list alone.
    EXPECT_EQ(room_.tileCount, 1);
    Call("tile_delete", {Real(10000001)});
    EXPECT_EQ(room_.tileCount, 0);
}

// Without tiles the id lists are the real 0; with tiles an array, and a
// depth no tile has gives [0].
TEST_F(TileFunctionsTest, IdListsAndTheirOddResults)
{
    for (const char* name : {"tile_get_ids", "tile_get_ids_at_depth"}) {
        // tile_get_ids takes no argument, yet the extra 5 raises no error while the room has no
        // tiles. Once there are tiles, the same mistake is reported, as the end of this test
        // shows.
        BuiltinCall call(F(name), {Real(5)});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_REAL) << name;
        EXPECT_EQ(call.Real(), 0) << name;
    }
    EXPECT_EQ(Error(), "");
    // The depths differ only in their fraction, so a lookup that truncated them would also return
    // the second tile for 1000.5.
    Add(0, 0, 1000.5);
    Add(0, 0, 1000);
    Add(0, 0, 1000.5);
    {
        BuiltinCall call(F("tile_get_ids"), {});
        EXPECT_EQ(FirstRowReals(call.result), (std::vector<double>{10000001, 10000002, 10000003}));
        BuiltinCall atDepth(F("tile_get_ids_at_depth"), {Real(1000.5)});
        EXPECT_EQ(FirstRowReals(atDepth.result), (std::vector<double>{10000001, 10000003}));
        BuiltinCall none(F("tile_get_ids_at_depth"), {Real(3)});
        EXPECT_EQ(FirstRowReals(none.result), (std::vector<double>{0}));
    }
    // Starts at -1 so that the 0 expected below cannot be a leftover.
    double result = -1;
    EXPECT_EQ(BuiltinError(F("tile_get_ids"), {Real(1)}, &result), "Incorrect argument count");
    EXPECT_EQ(result, 0);
}

TEST_F(TileFunctionsTest, TileLayersActOnOneDepth)
{
    // a and c share depth 10 and must change together; b at depth 20 is the control that must stay
    // as it is.
    double a = Add(0, 0, 10), b = Add(20, 0, 20), c = Add(40, 0, 10);
    Call("tile_layer_hide", {Real(10)});
    EXPECT_EQ(Call("tile_get_visible", {Real(a)}), 0);
    EXPECT_EQ(Call("tile_get_visible", {Real(b)}), 1);
    Call("tile_layer_show", {Real(10)});
    EXPECT_EQ(Call("tile_get_visible", {Real(c)}), 1);
    Call("tile_layer_shift", {Real(10), Real(5), Real(-5)});
    EXPECT_EQ(Call("tile_get_x", {Real(c)}), 45);
    EXPECT_EQ(Call("tile_get_y", {Real(a)}), -5);
    Call("tile_layer_depth", {Real(10), Real(30)});
    EXPECT_EQ(Call("tile_get_depth", {Real(a)}), 30);
    // After the shift c spans x 45 to 61 and y -5 to 3, so the point (50, 0) hits it. a spans x 5
    // to 21 and survives until the whole layer is deleted.
    Call("tile_layer_delete_at", {Real(30), Real(50), Real(0)});
    EXPECT_EQ(Call("tile_exists", {Real(c)}), 0);
    Call("tile_layer_delete", {Real(30)});
    EXPECT_EQ(Call("tile_get_count", {}), 1);
    EXPECT_EQ(Call("tile_exists", {Real(b)}), 1);
}

}  // namespace
