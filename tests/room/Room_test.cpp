/*
 * Checks rooms from the game file to the running state. Most tests build a GameFile in memory,
 * load it through the fixture, and look at the stored rooms by index with Room_Data; Assign then
 * turns such a stored room into a running CRoom with its own instances, tiles and cameras. Other
 * tests work on a bare CRoom and its linked instance lists, where flags set on an instance take
 * effect at a later pass. The last test runs whole frames of a small scripted game and compares
 * the debug lines it prints. Instance ids, the id map, the objects' lists and the cameras are
 * global, so a room's effects are also checked there.
 */
#include "room/Room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "gfx/Camera.h"
#include "host/Frame.h"
#include "load/LoaderTestSupport.h"
#include "room/RoomTestSupport.h"
#include "vm/CCode.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Variable_BuiltIn.h"

namespace {

using gamebuild::FileObject;
using gamebuild::FileRoom;
using gamebuild::FileRoomInstance;
using gamebuild::GameFile;

// Loads small games and turns the linked lists of rooms and objects into id vectors, so that a
// test can compare a whole order in one expectation.
class RoomTest : public loadertest::LoaderTest {
protected:
    // A game with objects of depths 0, 5 and -3 and the given rooms.
    void LoadGame(GameFile& file, const std::vector<FileRoom>& rooms)
    {
        // Whatever objects the caller put in the file, there are three afterwards, and their names
        // and depths are overwritten. Tests rely on the depths: object 2 sorts first with -3, then
        // object 0, then object 1 with 5.
        file.objects.resize(3);
        const int depths[] = {0, 5, -3};
        for (int i = 0; i < 3; i++) {
            file.objects[i].name = "obj" + std::to_string(i);
            file.objects[i].depth = depths[i];
        }
        file.rooms = rooms;
        // A failed assertion returns from this helper alone; the calling test goes on.
        ASSERT_EQ(Load(file), 0);
    }

    void LoadGame(const std::vector<FileRoom>& rooms)
    {
        GameFile file;
        LoadGame(file, rooms);
    }

    static std::vector<int> ActiveIds(const CRoom& room)
    {
        std::vector<int> ids;
        for (CInstance* i = room.activeHead; i; i = i->next) ids.push_back(i->id);
        return ids;
    }

    static std::vector<int> InactiveIds(const CRoom& room)
    {
        std::vector<int> ids;
        for (CInstance* i = room.inactiveHead; i; i = i->next) ids.push_back(i->id);
        return ids;
    }

    // The object's own instance list, in its order.
    static std::vector<int> ObjectIds(int object)
    {
        std::vector<int> ids;
        for (SLinkedListNode* node = Object_Get(object)->ownInstances.head; node; node = node->next) {
            // The list nodes carry untyped pointers; on an object's own list they are instances.
            ids.push_back(((CInstance*)node->data)->id);
        }
        return ids;
    }

    // Walks the list both ways: links, tail and count agree.
    static void ExpectConsistent(CInstance* head, CInstance* tail, int count)
    {
        // Each node's previous must be the node just visited, which is null for the head. For an
        // empty list this demands a null tail and a count of 0.
        int n = 0;
        CInstance* last = nullptr;
        for (CInstance* i = head; i; i = i->next, n++) {
            EXPECT_EQ(i->previous, last);
            last = i;
        }
        EXPECT_EQ(last, tail);
        EXPECT_EQ(n, count);
    }
};

FileRoom Named(const std::string& name)
{
    FileRoom room;
    room.name = name;
    return room;
}

TEST_F(RoomTest, AFreshRoomHasItsDefaults)
{
    // No game is loaded here, so these values come from the constructor alone.
    CRoom room;
    EXPECT_EQ(room.self, &room);
    EXPECT_EQ(room.width, 640);
    EXPECT_EQ(room.height, 480);
    EXPECT_EQ(room.speed, 30);
    EXPECT_EQ(room.colour, 0xC0C0C0u);
    EXPECT_EQ(room.showColour, 1);
    EXPECT_EQ(room.lastTileHit, -1);
    for (const CRoomBackground* b : room.backgrounds) {
        EXPECT_EQ(b->index, -1);
        EXPECT_EQ(b->htiled, 1);
        EXPECT_EQ(b->xscale, 1.0f);
        EXPECT_EQ(b->blend, 0xFFFFFFu);
        EXPECT_EQ(b->alpha, 1.0f);
    }
    for (const CRoomView* v : room.views) {
        EXPECT_EQ(v->wview, 640.0f);
        EXPECT_EQ(v->hport, 480);
        EXPECT_EQ(v->hborder, 32);
        EXPECT_EQ(v->hspeed, -1);
        EXPECT_EQ(v->object, -1);
        EXPECT_EQ(v->surfaceId, -1);
        EXPECT_EQ(v->cameraId, -1);
    }
    EXPECT_EQ(room.layerMap.capacity, 128);
    EXPECT_EQ(room.elementMap.capacity, 128);
}

TEST_F(RoomTest, LoadsEntriesWithTheirListsAndNames)
{
    GameFile file;
    // AddAsm returns the index of the new code entry, which the loaded room and instance records
    // are compared with further down.
    int code = file.AddAsm("RoomCC_rm_main", "exit.i");
    int instanceCode = file.AddAsm("Instance", "exit.i");
    FileRoom main = Named("rm_main");
    main.caption = "Main";
    main.width = 1024;
    main.height = 768;
    main.speed = 60;
    main.persistent = true;
    main.colour = 0x123456;
    main.showColour = false;
    main.code = code;
    // With these three bits set the loaded room has viewsEnabled and clearViewBackground at 1 but
    // clearDisplay at 0.
    main.flags = 1 | 2 | 4;
    main.backgrounds.resize(2);
    // In order: visible, foreground, index, x, y, horizontal and vertical tiling, then the two
    // speeds. The tiling flags differ from each other so that a swap would show.
    main.backgrounds[1] = {true, true, 7, 10, 20, false, true, 3, -4, false};
    main.views.resize(1);
    // In order: visible, the view rectangle, the port rectangle, the two borders, the two speeds
    // and the object to follow.
    main.views[0] = {true, 1, 2, 300, 200, 5, 6, 600, 400, 16, 8, 4, 2, 3};
    // The second record names no object and no code; the loader still has to keep it, so the
    // stored count is 2.
    main.instances = {{10, 20, 1, 100010, instanceCode, 2.0f, 0.5f, 0x80FF0000u, 45.0f},
                      {0, 0, -1, 100011, -1}};
    main.tiles = {{1, 2, 3, 4, 5, 6, 7, 8, 10000005, 1.5f, 2.5f, 0xFF00FF00u}};
    main.physics = true;
    main.gravityX = 2.7f;
    main.gravityY = -9.9f;
    main.pixelsToMetres = 0.25f;
    FileRoom empty;
    // An absent room still takes up its slot: index 1 answers as missing and the third room stays
    // at index 2.
    empty.present = false;
    LoadGame(file, {main, empty, Named("rm_main")});

    ASSERT_EQ(Room_Number(), 3);
    EXPECT_TRUE(Room_Exists(0));
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_EQ(Room_Data(1), nullptr);
    EXPECT_STREQ(Room_Name(0), "rm_main");
    EXPECT_STREQ(Room_Name(1), "<undefined>");
    EXPECT_STREQ(Room_Name(3), "<undefined>");
    EXPECT_STREQ(Room_Name(-1), "<undefined>");
    EXPECT_EQ(Room_Find("rm_main"), 0);  // the lower of two
    // Names are compared with case, and a null name finds nothing.
    EXPECT_EQ(Room_Find("RM_MAIN"), -1);
    EXPECT_EQ(Room_Find(nullptr), -1);

    const CRoom* room = Room_Data(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->caption, "Main");
    EXPECT_EQ(room->width, 1024);
    EXPECT_EQ(room->height, 768);
    EXPECT_EQ(room->speed, 60);
    EXPECT_EQ(room->persistent, 1);
    EXPECT_EQ(room->colour, 0x123456u);
    EXPECT_EQ(room->showColour, 0);
    ASSERT_NE(room->creationCodeName, nullptr);
    EXPECT_STREQ(room->creationCodeName, "");
    ASSERT_NE(room->creationCode, nullptr);
    EXPECT_EQ(room->creationCode->codeIndex, code);
    EXPECT_EQ(room->viewsEnabled, 1);
    EXPECT_EQ(room->clearViewBackground, 1);
    EXPECT_EQ(room->clearDisplay, 0);
    EXPECT_EQ(room->physics, 1);
    // The stored gravity is whole: the fraction is cut towards zero, so 2.7 gives 2 and -9.9 gives
    // -9, not -10. The scale below keeps its fraction.
    EXPECT_EQ(room->gravityX, 2);
    EXPECT_EQ(room->gravityY, -9);
    EXPECT_EQ(room->pixelsToMetres, 0.25f);

    const CRoomBackground* b = room->backgrounds[1];
    EXPECT_EQ(b->visible, 1);
    EXPECT_EQ(b->foreground, 1);
    EXPECT_EQ(b->index, 7);
    EXPECT_EQ(b->x, 10.0f);
    EXPECT_EQ(b->y, 20.0f);
    EXPECT_EQ(b->htiled, 0);
    EXPECT_EQ(b->vtiled, 1);
    EXPECT_EQ(b->hspeed, 3.0f);
    EXPECT_EQ(b->vspeed, -4.0f);
    // The file lists two backgrounds; the slots after them keep their default index.
    EXPECT_EQ(room->backgrounds[2]->index, -1);

    const CRoomView* v = room->views[0];
    EXPECT_EQ(v->visible, 1);
    EXPECT_EQ(v->xview, 1.0f);
    EXPECT_EQ(v->wview, 300.0f);
    EXPECT_EQ(v->hview, 200.0f);
    EXPECT_EQ(v->xport, 5);
    EXPECT_EQ(v->wport, 600);
    EXPECT_EQ(v->hborder, 16);
    EXPECT_EQ(v->vborder, 8);
    EXPECT_EQ(v->hspeed, 4);
    EXPECT_EQ(v->vspeed, 2);
    EXPECT_EQ(v->object, 3);
    EXPECT_EQ(v->surfaceId, -1);

    ASSERT_NE(room->storedInstances, nullptr);
    ASSERT_EQ(room->storedInstances->count, 2);
    const RoomInstanceEntry& record = room->storedInstances->records[0];
    EXPECT_EQ(record.x, 10);
    EXPECT_EQ(record.objectIndex, 1);
    EXPECT_EQ(record.id, 100010);
    // A record holds a value to be looked up with Code_Get, not the index from the file, so the
    // test goes through the lookup before comparing. For the record with code -1 the lookup gives
    // null.
    ASSERT_NE(Code_Get(record.code), nullptr);
    EXPECT_EQ(Code_Get(record.code)->codeIndex, instanceCode);
    EXPECT_EQ(Code_Get(room->storedInstances->records[1].code), nullptr);
    ASSERT_NE(room->storedTiles, nullptr);
    ASSERT_EQ(room->storedTiles->count, 1);
    EXPECT_EQ(room->storedTiles->records[0].depth, 8);
    EXPECT_EQ(room->storedTiles->records[0].id, 10000005);
    EXPECT_EQ(room->storedTiles->records[0].colour, 0xFF00FF00u);
    EXPECT_EQ(room->storedEntry.speed, 60);

    // A room loaded without instances has no list at all, unlike one made by Room_Add, which has
    // an empty list.
    EXPECT_EQ(Room_Data(2)->storedInstances, nullptr);
    EXPECT_EQ(Room_Data(2)->caption, nullptr);
}

// Byte-code version 6 brings the physics words; entry format 2 the layers.
TEST_F(RoomTest, PhysicsWordsByVersionAndTheLayerListByEntryFormat)
{
    const struct {
        int version;
        uint32_t flags;
        bool physics;
        bool layers;
    } cases[] = {{5, 0, false, false}, {6, 0, true, false}, {16, 1u << 16, true, false}, {16, 2u << 16, true, true}};
    // The high half of the flags word holds the entry format: 2u << 16 is format 2, the one case
    // here whose layer list is read. Every case asks for physics and writes one layer, so a false
    // or 0 below means that the loader passed over that data.
    for (const auto& c : cases) {
        FileRoom room = Named("rm");
        room.physics = true;
        room.flags = c.flags;
        room.layerList.resize(1);
        ASSERT_TRUE(roomtest::LoadRooms({room}, c.version)) << c.version;
        EXPECT_EQ(Room_Data(0)->physics, c.physics) << c.version;
        EXPECT_EQ(Room_Data(0)->gravityY, c.physics ? 10 : 0) << c.version;
        EXPECT_EQ(Room_Data(0)->storedEntry.layers != 0, c.layers) << c.flags;
        EXPECT_EQ(Room_Data(0)->layerCount, c.layers ? 1 : 0) << c.flags;
    }
}

TEST_F(RoomTest, DamagedEntriesAreLoadErrors)
{
    const struct {
        const char* name;
        void (*change)(FileRoom&);
        uint32_t at;  // a word of the entry to overwrite, 0 for none
        uint32_t value;
        const char* message;
    } cases[] = {
        {"nine backgrounds", [](FileRoom& r) { r.backgrounds.resize(9); }, 0, 0,
         "room background list holds 9 entries; at most 8"},
        {"nine views", [](FileRoom& r) { r.views.resize(9); }, 0, 0, "room view list holds 9 entries; at most 8"},
        {"instance list past the file", [](FileRoom&) {}, 48, 0xFFFFFFF0u, "room instance list"},
        {"name past the file", [](FileRoom&) {}, 0, 0x7FFFFFF0u, "room name"},
    };
    for (const auto& c : cases) {
        GameFile file;
        FileRoom room = Named("rm");
        c.change(room);
        file.rooms = {room};
        std::vector<uint8_t> bytes = file.Build();
        // The name is the word at offset 0, so the offset alone cannot tell whether a case
        // overwrites something; the name case is recognised by its non-zero value.
        if (c.at != 0 || c.value != 0) DamageFirstEntry(bytes, file, "ROOM", c.at, c.value);
        EXPECT_EQ(LoadBytes(bytes), 1) << c.name;
        std::string line = LineStarting("Damaged game file: ROOM chunk: ");
        EXPECT_NE(line.find(c.message), std::string::npos) << c.name << ": " << line;
        // Frees what the failed load left behind before the next case loads again.
        Runner_FreeGame();
    }
}

// A huge instance count whose offsets would run past the file.
TEST_F(RoomTest, AnInstanceCountLargerThanTheFileIsDamage)
{
    GameFile file;
    FileRoom room = Named("rm");
    room.instances.resize(1);
    file.rooms = {room};
    std::vector<uint8_t> bytes = file.Build();
    uint32_t entry, list;
    // Follows the file's own offsets, which count from its start: the word 12 bytes after the
    // chunk's offset leads to the first room entry, and the word at 48 in that entry leads to the
    // instance list, which begins with its count.
    memcpy(&entry, &bytes[file.chunkOffsets.at("ROOM") + 12], 4);
    memcpy(&list, &bytes[entry + 48], 4);
    // With four bytes for each offset this count needs 0x40000000 * 4 = 2^32 bytes, which is 0 in
    // 32-bit arithmetic. A bounds check that multiplied in 32 bits would let it through.
    uint32_t count = 0x40000000u;
    memcpy(&bytes[list], &count, 4);
    EXPECT_EQ(LoadBytes(bytes), 1);
    EXPECT_NE(LineStarting("Damaged game file: ROOM chunk: room instance list"), "");
}

TEST_F(RoomTest, RoomOrderNeighbours)
{
    GameFile file;
    file.header.roomOrder = {4, 2, 7, 2, 9};
    // No room is loaded: the order is a plain list of numbers, and the neighbour functions work on
    // it without looking up the rooms.
    LoadGame(file, {});
    EXPECT_EQ(Room_First(), 4);
    EXPECT_EQ(Room_Last(), 9);
    const struct {
        int room, previous, next;
    } cases[] = {
        {2, 4, 9},  // previous: before the first occurrence from the second entry; next: after the last one
        {7, 2, 2},
        {9, 2, 2},  // last: its previous; next wraps to the second entry
        {4, 2, 2},  // first: the second-to-last entry; next the entry after it
        {5, 2, 2},  // not in the order
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
    }
    // With an empty order the first and last room are 0, while the neighbours are -1.
    Room_LoadOrder(0, nullptr);
    EXPECT_EQ(Room_First(), 0);
    EXPECT_EQ(Room_Last(), 0);
    EXPECT_EQ(Room_Previous(4), -1);
    EXPECT_EQ(Room_Next(4), -1);
}

TEST_F(RoomTest, AddDuplicateAndAssignBuildNewSlots)
{
    LoadGame({Named("a"), Named("b"), Named("c"), Named("d"), Named("e")});
    // The five loaded rooms take slots 0 to 4, so new rooms follow from 5, and each gets its slot
    // number in its name.
    EXPECT_EQ(Room_Add(), 5);
    EXPECT_EQ(Room_Add(), 6);
    EXPECT_STREQ(Room_Name(5), "__newroom5");
    EXPECT_STREQ(Room_Name(6), "__newroom6");
    EXPECT_EQ(Room_Find("__newroom6"), 6);
    EXPECT_EQ(Room_Data(5)->storedEntry.speed, 30);
    ASSERT_NE(Room_Data(5)->storedInstances, nullptr);
    EXPECT_EQ(Room_Data(5)->storedInstances->count, 0);

    uint32_t before = Room_LastInstanceId;
    int id = Room_Data(5)->AddInstanceEntry(1, 10.9f, -3.5f);
    // The id comes from the global counter, so it is one above the value read before the call.
    EXPECT_EQ(id, (int)before + 1);
    EXPECT_EQ(Room_Duplicate(-1), -1);
    // Slot 7 is one past the last room at this point; the failed calls add no slot, so the real
    // copy below still gets 7.
    EXPECT_EQ(Room_Duplicate(7), -1);
    int copy = Room_Duplicate(5);
    EXPECT_EQ(copy, 7);
    EXPECT_STREQ(Room_Name(7), "__newroom7");
    CRoom* duplicate = Room_Data(7);
    ASSERT_NE(duplicate->storedInstances, nullptr);
    ASSERT_EQ(duplicate->storedInstances->count, 1);
    // Positions are stored as whole numbers, cut towards zero: 10.9 becomes 10 and -3.5 becomes
    // -3.
    EXPECT_EQ(duplicate->storedInstances->records[0].x, 10);
    EXPECT_EQ(duplicate->storedInstances->records[0].y, -3);
    EXPECT_EQ(duplicate->activeHead, nullptr);
    // The copy must have its own record list: adding here makes 2 records in it and leaves 1 in
    // room 5.
    duplicate->AddInstanceEntry(2, 0, 0);
    EXPECT_EQ(duplicate->storedInstances->count, 2);
    EXPECT_EQ(Room_Data(5)->storedInstances->count, 1);

    // A source or a destination outside the room list makes the call return false.
    EXPECT_FALSE(Room_Assign(0, 99));
    EXPECT_FALSE(Room_Assign(-1, 5));
    ASSERT_TRUE(Room_Assign(0, 5));
    CRoom* assigned = Room_Data(0);
    // The destination keeps its own name; the contents are what is copied.
    EXPECT_STREQ(Room_Name(0), "a");
    // The destination stores its own copy of the source's records and makes
    // no instance: nothing running sees it.
    ASSERT_NE(assigned->storedInstances, nullptr);
    ASSERT_EQ(assigned->storedInstances->count, 1);
    EXPECT_EQ(assigned->storedInstances->records[0].id, id);
    EXPECT_NE(assigned->storedInstances, Room_Data(5)->storedInstances);
    ASSERT_NE(assigned->storedTiles, nullptr);
    EXPECT_EQ(assigned->storedTiles->count, 0);
    EXPECT_EQ(assigned->activeHead, nullptr);
    EXPECT_EQ(InstanceIdMap_Find(id), nullptr);
    // Assigning to a separate room with instances asked for turns the stored record into a live
    // instance, under the id that the record already had.
    CRoom entered;
    entered.Assign(assigned, true);
    EXPECT_EQ(ActiveIds(entered), std::vector<int>{id});
    int tile = assigned->AddTileEntry(3, 0, 0, 16, 16, 1, 2, 100, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(tile, (int)Room_LastTileId);
    ASSERT_NE(assigned->storedTiles, nullptr);
    EXPECT_EQ(assigned->storedTiles->count, 1);
    // Clearing leaves an empty list rather than a null one, so count can still be read.
    assigned->ClearTileEntries();
    ASSERT_NE(assigned->storedTiles, nullptr);
    EXPECT_EQ(assigned->storedTiles->count, 0);
}

TEST_F(RoomTest, AssigningWithInstancesMakesThemFromTheStoredRecords)
{
    GameFile file;
    int code = file.AddAsm("Instance", "exit.i");
    FileRoom main = Named("rm");
    // The colour word has alpha in its top byte and the blend colour in the lower 24 bits:
    // 0x80FF0000 gives alpha 128 / 255 and blend 0xFF0000.
    main.instances = {{10, 20, 1, 100010, code, 2.0f, 0.5f, 0x80FF0000u, 45.0f},
                      {0, 0, -1, 100011, -1},
                      {5, 5, 0, 100012, -1},
                      {7, 7, 2, 100013, -1}};
    // Tile colours split in the same way: the top byte 0x33 is 51, and 51 / 255 is the alpha of
    // 0.2 expected below, with a blend of 0.
    main.tiles = {{1, 2, 3, 4, 5, 6, 7, 8, 10000005, 1.5f, 2.5f, 0x33000000u}};
    FileRoom bare = Named("bare");
    bare.instances.clear();
    LoadGame(file, {main, bare});

    CRoom running;
    running.Assign(Room_Data(0), true);
    // Depths -3 (object 2), 0 (object 0), 5 (object 1).
    EXPECT_EQ(ActiveIds(running), (std::vector<int>{100013, 100012, 100010}));
    ExpectConsistent(running.activeHead, running.activeTail, running.activeCount);
    // The new ids stand in the order of the stored records, not by depth. Record 100011 names no
    // object, so no instance is made for it and three are counted out of four.
    ASSERT_EQ(running.newInstanceCount, 3);
    EXPECT_EQ(running.newInstanceIds[0], 100010);
    EXPECT_EQ(running.newInstanceIds[1], 100012);
    EXPECT_EQ(running.newInstanceIds[2], 100013);
    // The last instance made belongs to object 2, and its index is still in this global
    // afterwards.
    EXPECT_EQ(Current_Event_Object, 2);
    CInstance* made = InstanceIdMap_Find(100010);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 10.0f);
    EXPECT_EQ(made->y, 20.0f);
    EXPECT_EQ(made->imageXscale, 2.0f);
    EXPECT_EQ(made->imageYscale, 0.5f);
    EXPECT_EQ(made->imageAngle, 45.0f);
    EXPECT_EQ(made->imageBlend, 0xFF0000u);
    EXPECT_FLOAT_EQ(made->imageAlpha, 128.0f / 255.0f);
    ASSERT_NE(made->creationCode, nullptr);
    EXPECT_EQ(made->creationCode->codeIndex, code);
    EXPECT_EQ(InstanceIdMap_Find(100012)->creationCode, nullptr);
    EXPECT_EQ(InstanceIdMap_Find(100011), nullptr);
    ASSERT_EQ(running.tileCount, 1);
    EXPECT_EQ(running.tiles[0].depth, 8.0f);
    EXPECT_EQ(running.tiles[0].blend, 0u);
    EXPECT_FLOAT_EQ(running.tiles[0].alpha, 0.2f);
    EXPECT_EQ(running.tiles[0].visible, 1);
    // The copy refers to the template's description but has no lists.
    EXPECT_EQ(running.hasStoredEntry, 1);
    // The stored lists and the name stay with the template; the running room has its own instances
    // and tiles instead.
    EXPECT_EQ(running.storedInstances, nullptr);
    EXPECT_EQ(running.name, nullptr);

    CRoom empty;
    empty.Assign(Room_Data(1), true);
    EXPECT_EQ(empty.activeHead, nullptr);
    EXPECT_EQ(empty.newInstanceCount, 0);

    // Assigning again clears what the room held.
    running.Assign(nullptr, false);
    // A null source leaves the room empty, and the old instances also leave the global id map.
    EXPECT_EQ(running.activeCount, 0);
    EXPECT_EQ(InstanceIdMap_Find(100010), nullptr);
    EXPECT_EQ(running.tileCount, 0);
}

TEST_F(RoomTest, CopiesTheRoomSettingsButNotTheNameOrSurfaces)
{
    FileRoom main = Named("rm");
    main.caption = "Cap";
    main.flags = 1;
    main.views.resize(2);
    main.views[1].visible = true;
    main.views[1].object = 4;
    main.backgrounds.resize(1);
    main.backgrounds[0].index = 3;
    LoadGame({main});
    CRoom running;
    // Set before the assignment, so that the test can see whether it survives: surfaces belong to
    // the running room, and its 12 must not give way to the template's -1.
    running.views[1]->surfaceId = 12;
    running.Assign(Room_Data(0), false);
    EXPECT_STREQ(running.caption, "Cap");
    // The text is the same but the pointers differ: the running room has its own copy of the
    // caption.
    EXPECT_NE(running.caption, Room_Data(0)->caption);
    EXPECT_EQ(running.viewsEnabled, 1);
    EXPECT_EQ(running.views[1]->visible, 1);
    EXPECT_EQ(running.views[1]->object, 4);
    EXPECT_EQ(running.views[1]->surfaceId, 12);
    EXPECT_EQ(running.backgrounds[0]->index, 3);
    EXPECT_EQ(running.name, nullptr);
}

TEST_F(RoomTest, LayerModelViewsHaveCamerasThatCopiesCloneAndClearingDestroys)
{
    FileRoom main = Named("rm");
    main.views.resize(2);
    main.views[1] = {true, 10, 20, 300, 200, 0, 0, 300, 200, 16, 8, 4, 2, 3};
    GameFile file;
    file.header.versionWord = 2;  // the layer model
    LoadGame(file, {main});
    // The default camera holds id 0, so the cameras of the views must have other ids.
    EXPECT_EQ(DefaultCameraId, 0);
    const CRoom* stored = Room_Data(0);
    int viewCamera = stored->views[1]->cameraId;
    const CCamera* camera = Camera_Find(Camera_Manager(), viewCamera);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(viewCamera, DefaultCameraId);
    // The camera takes its place, size, borders, speeds and target from the view it was made for.
    EXPECT_EQ(camera->viewX, 10.0f);
    EXPECT_EQ(camera->viewWidth, 300.0f);
    EXPECT_EQ(camera->borderX, 16.0f);
    EXPECT_EQ(camera->speedY, 2.0f);
    EXPECT_EQ(camera->target, 3);
    {
        // The inner block ends the running room's life before the last check, which shows that
        // neither its clearing nor its destruction touches the template's camera.
        CRoom running;
        running.Assign(stored, false);
        int copy = running.views[1]->cameraId;
        EXPECT_NE(copy, viewCamera);
        ASSERT_NE(Camera_Find(Camera_Manager(), copy), nullptr);
        EXPECT_EQ(Camera_Find(Camera_Manager(), copy)->viewY, 20.0f);
        // Assigning again replaces the clone.
        running.Assign(stored, false);
        // The id of the first clone no longer finds a camera; otherwise each assignment would
        // leave one behind.
        EXPECT_EQ(Camera_Find(Camera_Manager(), copy), nullptr);
        copy = running.views[1]->cameraId;
        running.Clear();
        EXPECT_EQ(running.views[1]->cameraId, -1);
        EXPECT_EQ(Camera_Find(Camera_Manager(), copy), nullptr);
    }
    EXPECT_NE(Camera_Find(Camera_Manager(), viewCamera), nullptr);
}

// Depth order: equal depths in creation order, lower depths before them,
// higher after; not-a-number goes to the head.
TEST_F(RoomTest, InstancesAreInsertedByDepth)
{
    // Loaded for its objects: the listed instances below are made from object 0.
    LoadGame({});
    const struct {
        const char* name;
        std::vector<float> listed;
        float added;
        int at;  // its place in the list afterwards
    } cases[] = {
        {"equal depths in creation order", {0, 0}, 0, 2},
        {"lower goes first", {0, 0, 0}, -10, 0},
        {"higher goes last", {0, 0, 0}, 10, 3},
        {"after the last of equal depths", {0, 5, 5, 10}, 5, 3},
        {"into an empty list", {}, 7, 0},
        {"not a number goes to the head", {0, 5}, NAN, 0},
    };
    for (const auto& c : cases) {
        CRoom room;
        for (float depth : c.listed) room.AddInstanceAtDepth((int)depth, 0, 0, 0);
        auto* added = new CInstance(0, 0, 999, -1, false);
        // The depth is set on the instance before it is inserted, since the insertion reads it to
        // find the place. With 0, 5, 5, 10 listed, an added 5 passes the first three and stops
        // before 10, at place 3.
        added->depth = c.added;
        room.InsertActive(added);
        // Counts the instances ahead of the added one, which is its place from 0.
        int at = 0;
        for (CInstance* i = room.activeHead; i && i != added; i = i->next) at++;
        EXPECT_EQ(at, c.at) << c.name;
        ExpectConsistent(room.activeHead, room.activeTail, room.activeCount);
        // NaN is not equal even to itself, so an equality check could not pass for that case.
        if (!std::isnan(c.added)) EXPECT_EQ(added->listDepth, c.added) << c.name;
    }
}

TEST_F(RoomTest, AddedInstancesGetNewIdsAndTheObjectDepth)
{
    LoadGame({});
    // Sets the counter so that the next ids are known: the first instance gets 100501.
    Room_SetLastInstanceId(100500);
    CRoom room;
    CInstance* a = room.AddInstance(1, 3, 4);
    CInstance* b = room.AddInstance(2, 0, 0);
    // The given depth takes the place of the object's own depth of 5, so this instance goes to the
    // head although it was made last.
    CInstance* c = room.AddInstanceAtDepth(-100, 1, 0, 0);
    EXPECT_EQ(a->id, 100501);
    EXPECT_EQ(b->id, 100502);
    EXPECT_EQ(c->id, 100503);
    EXPECT_EQ(a->depth, 5.0f);
    EXPECT_EQ(c->depth, -100.0f);
    EXPECT_EQ(ActiveIds(room), (std::vector<int>{100503, 100502, 100501}));
    EXPECT_EQ(InstanceIdMap_Find(100502), b);
    EXPECT_EQ(Object_Get(1)->ownInstances.count, 2);
}

TEST_F(RoomTest, RemovingDeletedInstancesTakesThemOutEverywhere)
{
    LoadGame({});
    CRoom room;
    CInstance* a = room.AddInstance(0, 0, 0);
    CInstance* b = room.AddInstance(0, 0, 0);
    CInstance* c = room.AddInstance(1, 0, 0);
    CInstance* d = room.AddInstance(1, 0, 0);
    // Read now, so that nothing has to go through b and d after the removal.
    int bId = b->id, dId = d->id;
    b->marked = 1;
    d->marked = 1;
    d->deactivated = 1;  // destroyed and deactivated before any activation pass
    // The change list names b but not d, so one entry has to go from it: the others close up in
    // place to a, c and the count drops to 2.
    CInstance* items[3] = {a, b, c};
    // The list borrows the test's array until the test ends.
    struct Borrowed {
        // The global list points into an array on this test's stack. A destructor resets it even
        // when a failed assertion leaves the test early, and since borrowed is declared last it
        // runs before the array and the room go.
        ~Borrowed() { ObjectChangeList = InstanceChangeList{}; }
    } borrowed;
    ObjectChangeList = {items, 3, 3};
    room.RemoveDeletedInstances();
    EXPECT_EQ(ActiveIds(room), (std::vector<int>{a->id, c->id}));
    ExpectConsistent(room.activeHead, room.activeTail, room.activeCount);
    // Removal goes before deactivation: d carries both flags and must be gone, not moved to the
    // inactive list.
    EXPECT_EQ(room.inactiveHead, nullptr);
    EXPECT_EQ(InstanceIdMap_Find(bId), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(dId), nullptr);
    ASSERT_EQ(ObjectChangeList.count, 2);
    EXPECT_EQ(items[0], a);
    EXPECT_EQ(items[1], c);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 1);
    EXPECT_EQ(Object_Get(1)->ownInstances.count, 1);
}

TEST_F(RoomTest, ActivationMovesInstancesBetweenTheLists)
{
    LoadGame({});
    CRoom room;
    CInstance* a = room.AddInstanceAtDepth(0, 0, 0, 0);
    CInstance* b = room.AddInstanceAtDepth(10, 0, 0, 0);
    CInstance* c = room.AddInstanceAtDepth(20, 0, 0, 0);
    // The flag alone moves nothing; the lists change in UpdateActivation. c is flagged before a on
    // purpose, to show that the order of the pass counts and not the order of flagging.
    c->deactivated = 1;
    a->deactivated = 1;
    room.UpdateActivation();
    EXPECT_EQ(ActiveIds(room), std::vector<int>{b->id});
    // The inactive list keeps the order the pass met them in.
    EXPECT_EQ(InactiveIds(room), (std::vector<int>{a->id, c->id}));
    ExpectConsistent(room.inactiveHead, room.inactiveTail, room.inactiveCount);
    EXPECT_EQ(ObjectIds(0), std::vector<int>{b->id});  // off their object's list while inactive

    // Back by depth, not at the old place; a changed depth counts.
    a->depth = 15;
    a->deactivated = 0;
    c->deactivated = 0;
    room.UpdateActivation();
    EXPECT_EQ(ActiveIds(room), (std::vector<int>{b->id, a->id, c->id}));
    ExpectConsistent(room.activeHead, room.activeTail, room.activeCount);
    EXPECT_EQ(room.inactiveCount, 0);
    EXPECT_EQ(room.inactiveTail, nullptr);
    // Back at the end of the object's list, in the order of the inactive list.
    EXPECT_EQ(ObjectIds(0), (std::vector<int>{b->id, a->id, c->id}));

    // Leaves b inactive and a and c active, so each of the two deletions below has something to
    // remove, and the object's list must be empty after both.
    b->deactivated = 1;
    room.UpdateActivation();
    room.DeleteInactiveInstances();
    EXPECT_EQ(room.inactiveCount, 0);
    room.DeleteActiveInstances();
    EXPECT_EQ(room.activeHead, nullptr);
    EXPECT_EQ(room.activeCount, 0);
    EXPECT_EQ(Object_Get(0)->ownInstances.count, 0);
}

TEST_F(RoomTest, ClearingKeepsTheGrownMaps)
{
    CRoom room;
    // 200 keys do not fit the first 128 slots, so the map grows to 256. Clearing sets its count to
    // 0 but does not shrink it.
    for (int key = 0; key < 200; key++) IntMap_Insert(&room.layerMap, key, &room);
    room.lastElement = reinterpret_cast<CLayerElement*>(&room);
    room.Clear();
    EXPECT_EQ(room.layerMap.capacity, 256);
    EXPECT_EQ(room.layerMap.count, 0);
    EXPECT_EQ(room.lastElement, nullptr);
}

// Says text + string(value) where value is what the code pushes.
std::string Say(const std::string& text, const std::string& value)
{
    // The value code must leave exactly one value on the stack. It is turned into a string and
    // added to the text pushed before it, and the final popz drops the call's result, so the stack
    // ends as it began.
    return "push.s \"" + text + "\"\n" + value + "call.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
}

// A game of three walkers (object 0) and a controller whose begin step
// deactivates the first walker, activates it again in the next step, and
// ends the game in the third: an inactive instance is off its object's
// list, so it is not counted or stepped until the pass after its activation,
// and then it stands last on its object's list. A with-block takes it from
// the activation list after the object's list (and runs its selection from
// the last).
TEST_F(RoomTest, AnActivatedInstanceRejoinsItsObjectListAtThePass)
{
    GameFile file;
    // Prints how many instances of object 0 the game counts at that moment.
    const std::string count = Say("number ", "pushi 0\nconv.i.v\ncall.i instance_number, 1\n");
    // The controller's own t chooses the branch. It is raised before the tests, so the first step
    // sees 1 and deactivates 100001, the second sees 2 and activates it, and any later one ends
    // the game. Each branch prints the count after its action; the second then runs a with-block
    // over object 0.
    int begin = file.AddAsm("Object_obj_ctl_Step_1", R"asm(
push.v self.$t
push.d 1
add.d.v
pop.v.v self.$t
push.v self.$t
push.d 1
set.d.v eq
bf second
push.d 100001
conv.d.v
call.i instance_deactivate_object, 1
popz.v
)asm" + count + R"asm(
exit.i
second:
push.v self.$t
push.d 2
set.d.v eq
bf third
push.d 100001
conv.d.v
call.i instance_activate_object, 1
popz.v
)asm" + count + "pushi 0\npushenv end\nbody:\n" + Say("with ", "push.v builtin.$id\n") + R"asm(
end:
popenv body
exit.i
third:
)asm" + count + "call.i game_end, 0\npopz.v\nexit.i\n");
    // Sets t to 0 before the first begin step reads it.
    int create = file.AddAsm("Object_obj_ctl_Create_0", "push.d 0\nconv.d.v\npop.v.v self.$t\nexit.i\n");
    int step = file.AddAsm("Object_obj_w_Step_0", Say("step ", "push.v builtin.$id\n") + "exit.i\n");
    FileObject walker;
    walker.name = "obj_w";
    walker.events = {{3, 0, step}};
    FileObject controller;
    controller.name = "obj_ctl";
    // An event is given by its type, subtype and code: type 3 is the step, where subtype 0 is the
    // normal step of the walkers and 1 the begin step. The controller thus acts before the walkers
    // step in the same frame.
    controller.events = {{0, 0, create}, {3, 1, begin}};
    file.objects = {walker, controller};
    FileRoom room = Named("rm");
    // The ids are fixed here because the script names 100001 directly.
    room.instances = {{0, 0, 0, 100001}, {0, 0, 0, 100002}, {0, 0, 0, 100003}, {0, 0, 1, 100004}};
    file.rooms = {room};
    file.header.roomOrder = {0};
    // The highest id placed in the room, so that ids given out later do not repeat one of these.
    file.header.lastInstanceId = 100004;
    ASSERT_TRUE(GLTest_Context());  // the frames draw
    BuiltinVariables_Init();
    ASSERT_EQ(Load(file), 0);
    Run_Start();
    // The script ends the game in its third step; the limit of ten frames keeps a game that never
    // ends from hanging the test.
    for (int frames = 0; Run_MainLoop && frames < 10; frames++) TickRunner();
    EXPECT_FALSE(Run_MainLoop);
    std::vector<std::string> said;
    for (const std::string& line : loadertest::Lines()) {
        // Keeps the lines that the script itself prints, without their line ends, and drops the
        // rest of the log.
        for (const char* start : {"number ", "with ", "step "})
            if (line.rfind(start, 0) == 0) said.push_back(line.substr(0, line.find_last_not_of("\n") + 1));
    }
    // Frame 1 counts 2 at once and steps two walkers. Frame 2 still counts 2 after the activation;
    // the with-block sees 100002, 100003 and then 100001, and runs them backwards. The pass then
    // comes before the normal step, so 100001 steps last. Frame 3 counts 3 and ends with no
    // further step lines.
    EXPECT_EQ(said, (std::vector<std::string>{"number 2", "step 100002", "step 100003", "number 2", "with 100001",
                                              "with 100003", "with 100002", "step 100002", "step 100003", "step 100001",
                                              "number 3"}));
    // A script error would be printed rather than thrown, so the log is searched for one, and the
    // first is shown on failure.
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
    EndGame();
}

}  // namespace
