/*
 * Checks how a CRoom keeps its tiles in one growable array: adding, finding by id or by point,
 * deleting, changing a whole depth at once, and sorting. Each test fills room_ through the Tile
 * helper, then checks return values, public fields or the result of Ids. The expected ids hold
 * because SetUp puts the global tile counter at a known value before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/Runner_Reset.h"
#include "room/Room.h"

namespace {

RoomTile Tile(float x, float y, float depth, int width = 10, int height = 10)
{
    RoomTile tile = {};
    tile.x = x;
    tile.y = y;
    tile.width = width;
    tile.height = height;
    tile.depth = depth;
    tile.xscale = tile.yscale = 1;
    tile.visible = 1;
    return tile;
}

class RoomTilesTest : public ::testing::Test {
protected:
    CRoom room_;

    void SetUp() override
    {
        Runner_ResetAll();
        // The counter is global, so it is set after the reset; the first AddTile then gives
        // 10000001.
        Room_LastTileId = 10000000;
    }
    void TearDown() override { Runner_ResetAll(); }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (int i = 0; i < room_.tileCount; i++) ids.push_back(room_.tiles[i].id);
        return ids;
    }
};

TEST_F(RoomTilesTest, AddingGivesTheNextIdsAndDeletingTheLastFreesTheArray)
{
    EXPECT_EQ(room_.AddTile(Tile(0, 0, 5)), 0);
    EXPECT_EQ(room_.tiles[0].id, 10000001);
    EXPECT_EQ(room_.lastTileHit, 0);
    EXPECT_EQ(room_.tileCapacity, 10);
    room_.DeleteTile(1);   // outside: nothing
    room_.DeleteTile(-1);
    EXPECT_EQ(room_.tileCount, 1);
    room_.DeleteTile(0);
    EXPECT_EQ(room_.tileCount, 0);
    EXPECT_EQ(room_.tileCapacity, 0);
    EXPECT_EQ(room_.tiles, nullptr);
    for (int i = 0; i < 11; i++) room_.AddTile(Tile(0, 0, 5));
    EXPECT_EQ(room_.tileCapacity, 20);
    // The deleted tile used up 10000001, so these eleven run from 10000002 to 10000012.
    EXPECT_EQ(room_.tiles[10].id, 10000012);
    // Deleting keeps the order of the others; ids are never reused.
    room_.DeleteTile(room_.FindTileIndex(10000003));
    EXPECT_EQ(room_.tiles[1].id, 10000004);
    EXPECT_EQ(room_.FindTileIndex(10000003), -1);
    EXPECT_EQ(room_.FindTileIndex(10000012), 9);
    // The last search found index 9, and lastTileHit follows it.
    EXPECT_EQ(room_.lastTileHit, 9);
}

TEST_F(RoomTilesTest, FindAtTakesTheNearestCentreAndEdgesAsHalfOpen)
{
    room_.AddTile(Tile(0, 0, 1));             // centre (5, 5)
    room_.AddTile(Tile(4, 4, 1));             // centre (9, 9)
    room_.AddTile(Tile(0, 0, 2, 100, 100));   // another depth
    room_.AddTile(Tile(-2, -2, 1, 14, 14));   // centre (5, 5) too: later, loses the tie
    const struct {
        float x, y;
        int index;
    } cases[] = {{5, 5, 0}, {8, 8, 1}, {0, 0, 0}, {10, 10, 1}, {13.9f, 13.9f, 1}, {14, 14, -1}, {11.5f, 2, 3}};
    // At (10, 10) tile 0 is out, since its right and bottom edges do not belong to it, and tile 1
    // wins: its centre is about 1.4 away, that of tile 3 about 7.1.
    for (const auto& c : cases) EXPECT_EQ(room_.FindTileAt(1, c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(room_.FindTileAt(3, 5, 5), -1);
    room_.DeleteTileAt(1, 9.5f, 9.5f);  // both tiles 0, 1 and 3 hold the point
    EXPECT_EQ(Ids(), (std::vector<int>{10000003}));
    room_.DeleteTileAt(2, 50, 50);
    EXPECT_EQ(room_.tiles, nullptr);
}

TEST_F(RoomTilesTest, LayersOfOneDepthHideShowShiftMoveAndGo)
{
    room_.AddTile(Tile(0, 0, 10));
    room_.AddTile(Tile(0, 0, 20));
    // Depths are compared as floats, so hiding depth 10 must leave this one visible.
    room_.AddTile(Tile(0, 0, 10.5f));
    room_.HideTileLayer(10);
    EXPECT_EQ(room_.tiles[0].visible, 0);
    EXPECT_EQ(room_.tiles[2].visible, 1);
    room_.HideTileLayer(99);
    room_.ShowTileLayer(10);
    EXPECT_EQ(room_.tiles[0].visible, 1);
    room_.ShiftTileLayer(20, 3, -4);
    EXPECT_EQ(room_.tiles[1].x, 3);
    EXPECT_EQ(room_.tiles[1].y, -4);
    // Tile 2 now shares depth 20 with tile 1, so deleting that depth takes both.
    room_.SetTileLayerDepth(10.5f, 20);
    EXPECT_EQ(room_.tiles[2].depth, 20);
    room_.DeleteTileLayer(20);
    EXPECT_EQ(Ids(), (std::vector<int>{10000001}));
}

// Sorted by descending depth, equal depths in their order; the sort only
// runs when a pair is out of order.
TEST_F(RoomTilesTest, TheSortIsStableAndDescending)
{
    room_.AddTile(Tile(0, 0, 10));  // A
    room_.AddTile(Tile(0, 0, 10));  // B
    room_.AddTile(Tile(0, 0, 20));  // C
    room_.AddTile(Tile(0, 0, -5));  // D
    room_.AddTile(Tile(0, 0, 20));  // E
    room_.SortTiles();
    // In letters: C, E, A, B, D.
    EXPECT_EQ(Ids(), (std::vector<int>{10000003, 10000005, 10000001, 10000002, 10000004}));
    room_.SortTiles();
    EXPECT_EQ(Ids(), (std::vector<int>{10000003, 10000005, 10000001, 10000002, 10000004}));
}

}  // namespace
