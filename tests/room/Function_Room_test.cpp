/*
 * Checks that the room built-ins edit the stored rooms returned by Room_Data and leave a room that
 * is already running alone. Apart from the registration test, each test loads the same small game
 * through LoadRooms, calls built-ins with script-style values through BuiltinReal or BuiltinCall,
 * then reads the stored records back. Where live instances matter, a local CRoom is filled with
 * Assign, which turns the stored records into active ones. The tests share the global id counters,
 * the instance id map and the captured output lines, so the tests that count messages depend on
 * those lines being cleared first.
 */
#include "room/Function_Room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "data/Background.h"
#include "load/LoaderTestSupport.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "world/CInstance.h"

using gamebuild::FileObject;
using gamebuild::FileRoom;
using gamebuild::FileRoomInstance;
using gamebuild::GameFile;
using loadertest::Lines;

namespace {

// Fixture with one small game and helpers that flatten a room's stored or active lists into values
// that can be compared in one expectation.
class RoomFunctionsTest : public loadertest::LoaderTest {
protected:
    // Objects "obj0" and "obj1"; room 0 "rm_start" (caption "Start", one
    // stored instance of obj0 and one tile), an empty slot 1, room 2 "rm_end";
    // background 0 "bg_sky" (background 1 is an empty slot).
    void LoadRooms()
    {
        GameFile file;
        file.objects.resize(2);
        file.objects[0].name = "obj0";
        file.objects[1].name = "obj1";
        // Equal to the id of the one stored instance, so an instance added later gets an id that
        // differs from 100001.
        file.header.lastInstanceId = 100001;
        FileRoom start;
        start.name = "rm_start";
        start.caption = "Start";
        start.instances = {{10, 20, 0, 100001, -1}};
        // One tile with default fields. The tests only count it, so StoredTiles gives 1 for this
        // room before anything is added.
        start.tiles = {{}};
        FileRoom gap;
        gap.present = false;
        FileRoom end;
        end.name = "rm_end";
        file.rooms = {start, gap, end};
        // ASSERT_EQ expands to a bare return on failure, so this helper has to stay void.
        ASSERT_EQ(Load(file), 0);
        // Takes index 0. The next line adds a second background at index 1 and deletes it at once,
        // which leaves a slot that is in range but empty, a different case from an index past the
        // end.
        Background_AddNamed("bg_sky");
        Background_Delete(Background_AddNamed("bg_gone"));
        // Drops whatever loading wrote, so later LinesWith counts cover the test's own calls.
        Lines().clear();
    }

    // Lists the ids in record order. A room with no stored list gives an empty vector, just as an
    // empty list does.
    static std::vector<int> StoredIds(const CRoom* room)
    {
        std::vector<int> ids;
        for (int i = 0; room->storedInstances && i < room->storedInstances->count; i++) {
            ids.push_back(room->storedInstances->records[i].id);
        }
        return ids;
    }

    // A missing list counts as 0, so a test that needs to tell a null list from an empty one must
    // look at storedTiles itself.
    static int StoredTiles(const CRoom* room) { return room->storedTiles ? room->storedTiles->count : 0; }

    // Follows the linked list from activeHead, so it reports live instances in list order and says
    // nothing about the stored records.
    static std::vector<int> ActiveIds(const CRoom& room)
    {
        std::vector<int> ids;
        for (CInstance* i = room.activeHead; i; i = i->next) ids.push_back(i->id);
        return ids;
    }
};

// The camera row has to stay last in the table: the legacy pass compares count - 1 rows, which
// drops exactly that one.
TEST_F(RoomFunctionsTest, RegisteredInTheFamilyOrderWithTheCameraOnlyUnderTheLayerModel)
{
    const RegisteredEntry expected[] = {
        {"room_name", 1, 0},           {"room_exists", 1, 0},
        {"room_get_name", 1, 0},       {"room_set_width", 2, 1},
        {"room_set_height", 2, 1},     {"room_set_caption", 2, 1},
        {"room_set_persistent", 2, 1}, {"room_set_code", 2, 1},
        {"room_set_background_color", 3, 1}, {"room_set_background_colour", 3, 1},
        {"room_set_background", 12, 1}, {"room_set_view", 16, 1},
        {"room_set_view_enabled", 2, 1}, {"room_add", 0, 1},
        {"room_duplicate", 1, 1},      {"room_assign", 2, 1},
        {"room_instance_add", 4, 1},   {"room_instance_clear", 1, 1},
        {"room_tile_add", 9, 1},       {"room_tile_add_ext", 12, 1},
        {"room_tile_clear", 1, 1},     {"room_get_camera", 2, 1},
    };
    const int count = (int)std::size(expected);
    for (bool layerModel : {false, true}) {
        SCOPED_TRACE(layerModel ? "layer model" : "legacy");
        // Read again on every pass, because the entries to check start at the count as it stood
        // just before this registration.
        int first = g_BuiltinFunctionCount;
        InitRoomFunctions(layerModel);
        ExpectRegistered(first, expected, layerModel ? count : count - 1);
        // Index 9 is the "colour" spelling, right after "color" at index 8. Both names must lead
        // to the same function. Inserting a row above them would shift this index.
        EXPECT_EQ(g_BuiltinFunctions[first + 9].function, (BuiltinFunctionProc)F_RoomSetBackgroundColor);
    }
}

// Builds a running room from stored room 0, edits the stored one through the built-ins, and
// compares both. A last step builds a second room to show that the edits take effect on the next
// creation.
TEST_F(RoomFunctionsTest, EditsChangeTheStoredRoomAndNeverTheRunningOne)
{
    LoadRooms();
    CRoom running;
    running.Assign(Room_Data(0), true);
    // Points at a local variable, so it is set back to null before the test ends.
    Current_Room = &running;
    ASSERT_EQ(ActiveIds(running), std::vector<int>{100001});

    BuiltinReal(F_RoomSetWidth, {Real(0), Real(1024)});
    BuiltinReal(F_RoomSetHeight, {Real(0), Real(768)});
    BuiltinReal(F_RoomSetCaption, {Real(0), Str("Renamed")});
    BuiltinReal(F_RoomSetPersistent, {Real(0), Real(1)});
    BuiltinReal(F_RoomSetCode, {Real(0), Str("x = 1;")});
    BuiltinReal(F_RoomSetBackgroundColor, {Real(0), Real(0x123456), Real(0)});
    BuiltinReal(F_RoomSetViewEnabled, {Real(0), Real(1)});
    // The fractions are there to show the conversion: positions are cut toward zero, so 5.9
    // becomes 5 and -2.5 becomes -2, not -3. The result is checked on the live instance further
    // down.
    int id = (int)BuiltinReal(F_RoomInstanceAdd, {Real(0), Real(5.9), Real(-2.5), Real(1)});
    int tile = (int)BuiltinReal(F_RoomTileAdd, {Real(0), Real(0), Real(1), Real(2), Real(3), Real(4), Real(5),
                                                Real(6), Real(7)});

    const CRoom* stored = Room_Data(0);
    EXPECT_EQ(stored->width, 1024);
    EXPECT_EQ(stored->height, 768);
    EXPECT_STREQ(stored->caption, "Renamed");
    EXPECT_EQ(stored->persistent, 1);
    EXPECT_STREQ(stored->creationCodeName, "x = 1;");
    EXPECT_EQ(stored->colour, 0x123456u);
    EXPECT_EQ(stored->showColour, 0);
    EXPECT_EQ(stored->viewsEnabled, 1);
    // The returned id is the counter's value after the call, so adding an instance advances the
    // counter and hands out the new value.
    EXPECT_EQ(id, (int)Room_LastInstanceId);
    EXPECT_EQ(StoredIds(stored), (std::vector<int>{100001, id}));
    EXPECT_EQ(tile, (int)Room_LastTileId);
    EXPECT_EQ(StoredTiles(stored), 2);

    // LoadRooms sets no size or colour, so 640 by 480 and 0xC0C0C0 are what a room gets by
    // default.
    EXPECT_EQ(running.width, 640);
    EXPECT_EQ(running.height, 480);
    EXPECT_STREQ(running.caption, "Start");
    EXPECT_EQ(running.persistent, 0);
    EXPECT_STREQ(running.creationCodeName, "");
    EXPECT_EQ(running.colour, 0xC0C0C0u);
    EXPECT_EQ(running.viewsEnabled, 0);
    EXPECT_EQ(ActiveIds(running), std::vector<int>{100001});
    EXPECT_EQ(running.tileCount, 1);
    // Adding to a stored room creates a record but no instance, so the new id cannot be looked up
    // yet.
    EXPECT_EQ(InstanceIdMap_Find(id), nullptr);

    // The room made next from the stored one has it all.
    Current_Room = nullptr;
    // Both rooms make an instance with id 100001, so the first is reassigned to nothing before the
    // second is built.
    running.Assign(nullptr, false);
    CRoom again;
    again.Assign(Room_Data(0), true);
    EXPECT_EQ(again.width, 1024);
    EXPECT_STREQ(again.caption, "Renamed");
    EXPECT_EQ(ActiveIds(again), (std::vector<int>{100001, id}));
    CInstance* added = InstanceIdMap_Find(id);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->x, 5.0f);
    EXPECT_EQ(added->y, -2.0f);
    EXPECT_EQ(again.tileCount, 2);
    EXPECT_EQ(LinesWith("ERROR"), 0);
}

// Covers the three ways a room can be missing: 1 is the empty slot, -1 is below the range and 3 is
// one past the last slot. None of them may write an error line.
TEST_F(RoomFunctionsTest, MissingRoomsChangeNothingAndGiveTheirRowResults)
{
    LoadRooms();
    uint32_t lastInstance = Room_LastInstanceId;
    uint32_t lastTile = Room_LastTileId;
    for (double room : {1.0, -1.0, 3.0}) {
        SCOPED_TRACE(room);
        BuiltinReal(F_RoomSetWidth, {Real(room), Real(1)});
        BuiltinReal(F_RoomSetCaption, {Real(room), Str("x")});
        BuiltinReal(F_RoomSetCode, {Real(room), Str("x")});
        BuiltinReal(F_RoomSetBackground, {Real(room), Real(0), Real(1), Real(1), Real(0), Real(0), Real(0), Real(1),
                                          Real(1), Real(0), Real(0), Real(1)});
        BuiltinReal(F_RoomInstanceClear, {Real(room)});
        BuiltinReal(F_RoomTileClear, {Real(room)});
        EXPECT_EQ(BuiltinReal(F_RoomExists, {Real(room)}), 0);
        BuiltinCall name(F_RoomName, {Real(room)});
        EXPECT_EQ(name.Text(), "<undefined>");
        EXPECT_EQ(BuiltinReal(F_RoomDuplicate, {Real(room)}), -1);
        EXPECT_EQ(BuiltinReal(F_RoomInstanceAdd, {Real(room), Real(0), Real(0), Real(0)}), -1);
        // Background 0 exists, so the -1 here comes from the missing room. A missing background
        // would also write a message and break the error count below.
        EXPECT_EQ(BuiltinReal(F_RoomTileAdd, {Real(room), Real(0), Real(0), Real(0), Real(16), Real(16), Real(0),
                                              Real(0), Real(0)}),
                  -1);
        EXPECT_EQ(BuiltinReal(F_RoomGetCamera, {Real(room), Real(0)}), -1);
    }
    // A failed add must not use up an id, so both counters stand where they were before the loop.
    EXPECT_EQ(Room_LastInstanceId, lastInstance);
    EXPECT_EQ(Room_LastTileId, lastTile);
    // The empty slot is counted too: slots 0, 1 and 2 give 3, although only two rooms exist.
    EXPECT_EQ(Room_Number(), 3);
    EXPECT_EQ(LinesWith("ERROR"), 0);
    BuiltinCall name(F_RoomName, {Real(2)});
    EXPECT_EQ(name.Text(), "rm_end");
    EXPECT_EQ(BuiltinReal(F_RoomExists, {Real(2)}), 1);
}

TEST_F(RoomFunctionsTest, BackgroundSlotKeepsItsBlendAndGetsScalesOfOne)
{
    LoadRooms();
    CRoomBackground* slot = Room_Data(0)->backgrounds[7];
    // Values other than the defaults, so the checks can tell a field that was left alone (blend)
    // from one that was reset (the scales, from 3 and 4 to 1).
    slot->blend = 0x00FF00;
    slot->xscale = 3;
    slot->yscale = 4;
    // (room, slot, visible, foreground, background, x, y, htiled, vtiled,
    // hspeed, vspeed, alpha)
    BuiltinReal(F_RoomSetBackground, {Real(0), Real(7), Real(1), Real(1), Real(5), Real(1.5), Real(-2.25), Real(0),
                                      Real(1), Real(0.5), Real(-3), Real(0.25)});
    EXPECT_EQ(slot->visible, 1);
    EXPECT_EQ(slot->foreground, 1);
    // Only background 0 exists, yet 5 is stored as given: this call does not check the background,
    // unlike the tile functions.
    EXPECT_EQ(slot->index, 5);
    // The fractions used here have exact float values, so plain equality is enough.
    EXPECT_EQ(slot->x, 1.5f);
    EXPECT_EQ(slot->y, -2.25f);
    EXPECT_EQ(slot->htiled, 0);
    EXPECT_EQ(slot->vtiled, 1);
    EXPECT_EQ(slot->hspeed, 0.5f);
    EXPECT_EQ(slot->vspeed, -3.0f);
    EXPECT_EQ(slot->xscale, 1.0f);
    EXPECT_EQ(slot->yscale, 1.0f);
    EXPECT_EQ(slot->alpha, 0.25f);
    EXPECT_EQ(slot->blend, 0x00FF00u);

    // Slots run from 0 to 7, so these are the nearest indexes outside. The 9s serve as a marker
    // that the loop below looks for in every slot, in case a bad index were wrapped or clamped to
    // a valid one.
    for (double outside : {8.0, -1.0}) {
        BuiltinReal(F_RoomSetBackground, {Real(0), Real(outside), Real(0), Real(0), Real(9), Real(9), Real(9),
                                          Real(1), Real(1), Real(9), Real(9), Real(1)});
    }
    for (const CRoomBackground* background : Room_Data(0)->backgrounds) {
        EXPECT_NE(background->index, 9);
        EXPECT_NE(background->x, 9.0f);
        EXPECT_NE(background->hspeed, 9.0f);
    }
}

TEST_F(RoomFunctionsTest, ViewTakesItsRectanglePortAndFollowingButKeepsAngleSurfaceAndCamera)
{
    LoadRooms();
    CRoomView* view = Room_Data(0)->views[3];
    // The call has no arguments for these three fields, so they are seeded with distinct values
    // that must still be there afterwards.
    view->angle = 30;
    view->surfaceId = 4;
    view->cameraId = 6;
    // (room, view, visible, xview, yview, wview, hview, xport, yport, wport,
    // hport, hborder, vborder, hspeed, vspeed, object)
    BuiltinReal(F_RoomSetView, {Real(0), Real(3), Real(1), Real(1.5), Real(2.5), Real(320.25), Real(240.75),
                                Real(10), Real(20), Real(640), Real(480), Real(16), Real(8), Real(-1), Real(4),
                                Real(1)});
    EXPECT_EQ(view->visible, 1);
    EXPECT_EQ(view->xview, 1.5f);
    EXPECT_EQ(view->yview, 2.5f);
    // The view rectangle keeps its fractions.
    EXPECT_EQ(view->wview, 320.25f);
    EXPECT_EQ(view->hview, 240.75f);
    EXPECT_EQ(view->xport, 10);
    EXPECT_EQ(view->yport, 20);
    EXPECT_EQ(view->wport, 640);
    EXPECT_EQ(view->hport, 480);
    EXPECT_EQ(view->hborder, 16);
    EXPECT_EQ(view->vborder, 8);
    EXPECT_EQ(view->hspeed, -1);
    EXPECT_EQ(view->vspeed, 4);
    EXPECT_EQ(view->object, 1);
    EXPECT_EQ(view->angle, 30.0f);
    EXPECT_EQ(view->surfaceId, 4);
    EXPECT_EQ(view->cameraId, 6);
    // Reads back the camera id seeded above, which shows that the lookup uses the stored view.
    EXPECT_EQ(BuiltinReal(F_RoomGetCamera, {Real(0), Real(3)}), 6);

    // Same marker check as for backgrounds: a view index of 8 or -1 writes to no view, and the
    // camera lookup answers -1.
    for (double outside : {8.0, -1.0}) {
        BuiltinReal(F_RoomSetView, {Real(0), Real(outside), Real(0), Real(9), Real(9), Real(9), Real(9), Real(9),
                                    Real(9), Real(9), Real(9), Real(9), Real(9), Real(9), Real(9), Real(9)});
        EXPECT_EQ(BuiltinReal(F_RoomGetCamera, {Real(0), Real(outside)}), -1);
    }
    for (const CRoomView* other : Room_Data(0)->views) {
        EXPECT_NE(other->xview, 9.0f);
        EXPECT_NE(other->wport, 9);
        EXPECT_NE(other->object, 9);
    }
}

TEST_F(RoomFunctionsTest, TilesNeedTheBackgroundAndTheExtendedFormPacksAlphaIntoTheBlend)
{
    LoadRooms();
    struct Case {
        double alpha;
        uint32_t colour;
    };
    // Alpha is limited to 0..1, scaled by 255 and cut to a whole number in the top byte, over a
    // white 0xFFFFFF. For 0.5 that is 127.5, cut to 127, or 0x7F. 2 acts as 1 and -1 as 0. NaN
    // fails every comparison, so it needs its own check to end up as 0.
    const Case cases[] = {
        {0.5, 0x7FFFFFFFu}, {2, 0xFFFFFFFFu}, {-1, 0x00FFFFFFu}, {1, 0xFFFFFFFFu}, {0, 0x00FFFFFFu},
        {std::nan(""), 0x00FFFFFFu},
    };
    CRoom* room = Room_Data(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        // (room, background, left, top, width, height, x, y, depth, xscale,
        // yscale, alpha)
        int id = (int)BuiltinReal(F_RoomTileAddExt, {Real(2), Real(0), Real(1), Real(2), Real(3), Real(4), Real(5),
                                                     Real(6), Real(-7), Real(2), Real(0.5), Real(c.alpha)});
        // Guards the count - 1 index below; room 2 starts with no tiles.
        ASSERT_GT(StoredTiles(room), 0);
        // New tiles go to the end, so the last record is the one just added.
        const RoomTileEntry& tile = room->storedTiles->records[room->storedTiles->count - 1];
        EXPECT_EQ(tile.id, id);
        EXPECT_EQ(tile.colour, c.colour);
        EXPECT_EQ(tile.background, 0);
        EXPECT_EQ(tile.left, 1);
        EXPECT_EQ(tile.top, 2);
        EXPECT_EQ(tile.width, 3);
        EXPECT_EQ(tile.height, 4);
        EXPECT_EQ(tile.x, 5);
        EXPECT_EQ(tile.y, 6);
        EXPECT_EQ(tile.depth, -7);
        EXPECT_EQ(tile.xscale, 2.0f);
        EXPECT_EQ(tile.yscale, 0.5f);
    }
    int id = (int)BuiltinReal(F_RoomTileAdd, {Real(2), Real(0), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0),
                                              Real(0)});
    // The short form gives the same record as the extended one with both scales and alpha at 1.
    const RoomTileEntry& plain = room->storedTiles->records[room->storedTiles->count - 1];
    EXPECT_EQ(plain.id, id);
    EXPECT_EQ(plain.colour, 0xFFFFFFFFu);
    EXPECT_EQ(plain.xscale, 1.0f);
    EXPECT_EQ(plain.yscale, 1.0f);
    EXPECT_EQ(LinesWith("ERROR"), 0);

    // A background that does not exist is reported first, whether or not the
    // room exists; nothing is stored.
    int count = StoredTiles(room);
    // The deleted slot, an index past the end and a negative one. Each is tried with an existing
    // room (2) and the empty slot (1).
    for (double background : {1.0, 2.0, -1.0}) {
        for (double target : {2.0, 1.0}) {
            Lines().clear();
            EXPECT_EQ(BuiltinReal(F_RoomTileAdd, {Real(target), Real(background), Real(0), Real(0), Real(8), Real(8),
                                                  Real(0), Real(0), Real(0)}),
                      -1);
            // A missing room alone writes nothing, so getting this message for room 1 as well
            // shows that the background is checked before the room.
            EXPECT_EQ(LinesWith("Background does not exist."), 1);
            Lines().clear();
            EXPECT_EQ(BuiltinReal(F_RoomTileAddExt, {Real(target), Real(background), Real(0), Real(0), Real(8),
                                                     Real(8), Real(0), Real(0), Real(0), Real(1), Real(1), Real(1)}),
                      -1);
            EXPECT_EQ(LinesWith("Background does not exist."), 1);
        }
    }
    EXPECT_EQ(StoredTiles(room), count);

    BuiltinReal(F_RoomTileClear, {Real(2)});
    // Clearing empties the list but keeps the list object, so the count can be read directly.
    ASSERT_NE(room->storedTiles, nullptr);
    EXPECT_EQ(room->storedTiles->count, 0);
}

TEST_F(RoomFunctionsTest, InstanceClearLeavesTheStoredInstances)
{
    LoadRooms();
    int id = (int)BuiltinReal(F_RoomInstanceAdd, {Real(0), Real(0), Real(0), Real(1)});
    BuiltinReal(F_RoomInstanceClear, {Real(0)});
    // Both the loaded record and the one just added are still listed after the call.
    EXPECT_EQ(StoredIds(Room_Data(0)), (std::vector<int>{100001, id}));
}

TEST_F(RoomFunctionsTest, AddDuplicateAndAssignMakeStoredRoomsOnly)
{
    LoadRooms();
    int added = (int)BuiltinReal(F_RoomAdd, {});
    // New rooms go after the last slot. The empty slot 1 is not reused, and the number in the
    // default name is the new index.
    EXPECT_EQ(added, 3);
    BuiltinCall name(F_RoomName, {Real(added)});
    EXPECT_EQ(name.Text(), "__newroom3");
    EXPECT_TRUE(StoredIds(Room_Data(added)).empty());

    // Changed before duplicating, so the copy must come from the stored room as it is now, not as
    // it was loaded.
    BuiltinReal(F_RoomSetCaption, {Real(0), Str("Copied")});
    int copy = (int)BuiltinReal(F_RoomDuplicate, {Real(0)});
    EXPECT_EQ(copy, 4);
    BuiltinCall copyName(F_RoomName, {Real(copy)});
    EXPECT_EQ(copyName.Text(), "__newroom4");
    EXPECT_STREQ(Room_Data(copy)->caption, "Copied");
    EXPECT_EQ(StoredIds(Room_Data(copy)), std::vector<int>{100001});
    // The copy's records are its own.
    BuiltinReal(F_RoomInstanceAdd, {Real(copy), Real(0), Real(0), Real(0)});
    EXPECT_EQ(StoredIds(Room_Data(0)), std::vector<int>{100001});

    // Assigning stores a copy of the source's records under the destination's
    // name; no instance is made until the room is entered.
    BuiltinReal(F_RoomAssign, {Real(2), Real(0)});
    const CRoom* assigned = Room_Data(2);
    BuiltinCall assignedName(F_RoomName, {Real(2)});
    EXPECT_EQ(assignedName.Text(), "rm_end");
    EXPECT_STREQ(assigned->caption, "Copied");
    EXPECT_EQ(StoredIds(assigned), std::vector<int>{100001});
    EXPECT_EQ(StoredTiles(assigned), 1);
    EXPECT_EQ(assigned->activeHead, nullptr);
    // No running room was built in this test, so the id belongs to a stored record alone.
    EXPECT_EQ(InstanceIdMap_Find(100001), nullptr);
    CRoom entered;
    entered.Assign(assigned, true);
    EXPECT_EQ(ActiveIds(entered), std::vector<int>{100001});
    EXPECT_EQ(entered.tileCount, 1);
    EXPECT_EQ(LinesWith("ERROR"), 0);

    // Destination and source in turn: an empty source, an empty destination, a negative
    // destination and a source past the end. Each must write exactly one message.
    for (auto pair : {std::pair<double, double>{2, 1}, {1, 2}, {-1, 0}, {0, 9}}) {
        Lines().clear();
        BuiltinReal(F_RoomAssign, {Real(pair.first), Real(pair.second)});
        EXPECT_EQ(LinesWith("Error assigning a room."), 1) << pair.first << " " << pair.second;
    }
    // Three loaded slots plus one added and one duplicated; assigning, whether it succeeds or
    // fails, adds none.
    EXPECT_EQ(Room_Number(), 5);
}

}  // namespace
