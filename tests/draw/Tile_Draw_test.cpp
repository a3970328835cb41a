/*
 * Checks how room tiles become quads: legacy tiles cut from a background, and tile elements and
 * tile blocks cut from a sprite and placed by a layer. The fixture resets the runner, opens a 64 x
 * 64 drawing surface and registers one background and one sprite, whose indices the tests hand to
 * the draw calls. Those calls add vertices to a shared batch, so a test either flushes it and
 * reads screen pixels or inspects the queued vertices, emptying the batch where a count must start
 * from zero.
 */
#include "draw/Tile_Draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/MemoryManager.h"
#include "data/Background.h"
#include "data/Sprite.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/QuadTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/TPageEntry.h"
#include "host/Runner_Reset.h"
#include "room/Room_Layers.h"

using namespace quadtest;

namespace {

// Packed with red in the lowest byte and alpha in the highest, so 0xFF0000FF is opaque red.
const uint32_t RED = 0xFF0000FF, GREEN = 0xFF00FF00, BLUE = 0xFFFF0000, BLACK = 0xFF000000;
// Left, top, right, bottom in room coordinates: the area the draw calls cull against.
const int32_t WHOLE[4] = {0, 0, 64, 64};

RoomTile Tile(int background, int left, float x, float y, float depth, float scale)
{
    RoomTile tile = {};
    tile.x = x;
    tile.y = y;
    tile.background = background;
    // Source column where the 4 x 4 cut starts: in the test background 0, 4 and 8 pick red, green
    // and blue.
    tile.left = left;
    tile.width = tile.height = 4;
    tile.depth = depth;
    tile.xscale = tile.yscale = scale;
    tile.blend = 0xFFFFFF;
    tile.alpha = 1;
    tile.visible = 1;
    return tile;
}

class TileDrawTest : public ::testing::Test {
protected:
    // A member rather than a local of SetUp, because the sprite keeps a pointer to it that must
    // still hold while the test draws.
    TPageEntry frame_ = {};
    int background_ = -1, sprite_ = -1;
    CRoom room_;

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartDrawing(64, 64, BLACK));
        // A 12 x 4 background of three 4 x 4 blocks: red, green, blue.
        uint32_t pixels[12 * 4];
        // i % 12 is the pixel's column, so the four rows are alike.
        for (int i = 0; i < 12 * 4; i++) pixels[i] = i % 12 < 4 ? RED : i % 12 < 8 ? GREEN : BLUE;
        background_ = Background_AddEmpty();
        CBackground* record = Background_Get(background_);
        record->width = 12;
        record->height = 4;
        record->texture = GR_Texture_CreateFromPixels(12, 4, (const uint8_t*)pixels, sizeof pixels);
        // A 32 x 32 sprite on a page entry.
        frame_ = PageEntry(GR_Texture_Create(32, 32, false, false, GR_TEXTURE_FORMAT_32BIT), 0, 0, 32, 32);
        sprite_ = Sprite_AddNamed("spr_tiles");
        CSprite* sprite = Sprite_Get(sprite_);
        sprite->width = sprite->height = 32;
        sprite->frameCount = 1;
        sprite->pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*));
        sprite->pageEntries[0] = &frame_;
    }

    void TearDown() override
    {
        GLTest_EndDrawing();
    }

    // One x per queued quad, its left edge, in drawing order.
    static std::vector<float> QueuedXs()
    {
        std::vector<float> xs;
        for (const VertexPosColourUV& v : QueuedQuads()) xs.push_back(v.x);
        return xs;
    }
};

// Tiles at depths 10 (A, red), 10 (B, green) and 20 (C, blue), added in this
// order and nested at one corner, come out of the sort as C, A, B: drawn in
// that order B shows on top, then A, then C.
TEST_F(TileDrawTest, SortedLegacyTilesDrawFromTheDeepest)
{
    // Scales 3, 2 and 4 make squares of 12, 8 and 16 pixels, ending at 22, 18 and 26.
    room_.AddTile(Tile(background_, 0, 10, 10, 10, 3));
    room_.AddTile(Tile(background_, 4, 10, 10, 10, 2));
    room_.AddTile(Tile(background_, 8, 10, 10, 20, 4));
    // A and B tie at depth 10, so the sort must also keep the order of adding; swapped, A would
    // cover B entirely.
    room_.SortTiles();
    std::vector<int> lefts;
    for (int i = 0; i < room_.tileCount; i++) {
        lefts.push_back(room_.tiles[i].left);
        EXPECT_TRUE(Room_DrawLegacyTile(WHOLE, room_.tiles[i]));
    }
    EXPECT_EQ(lefts, (std::vector<int>{8, 0, 4}));
    VertexBatch_Flush();
    // Each probe lies just past the end of the previous, smaller square: 19 is beyond B, 23 beyond
    // A, 27 beyond all three.
    EXPECT_EQ(GLTest_ScreenPixel(11, 11), GREEN);
    EXPECT_EQ(GLTest_ScreenPixel(19, 19), RED);
    EXPECT_EQ(GLTest_ScreenPixel(23, 23), BLUE);
    EXPECT_EQ(GLTest_ScreenPixel(27, 27), BLACK);
}

// The tile spans 10 to 14, or 6 to 10 when mirrored by scale -1, and a shared edge still counts as
// touching.
TEST_F(TileDrawTest, ALegacyTileDrawsOnlyWhenItsBackgroundExistsAndItTouchesTheRectangle)
{
    struct Case {
        RoomTile tile;
        int32_t rect[4];
        bool drawn;
    } cases[] = {
        {Tile(background_, 0, 10, 10, 0, 1), {14, 14, 20, 20}, true},   // touches at its corner
        {Tile(background_, 0, 10, 10, 0, 1), {15, 15, 20, 20}, false},
        {Tile(background_, 0, 10, 10, 0, -1), {2, 2, 6, 6}, true},      // a negative scale reaches back to 6
        {Tile(background_, 0, 10, 10, 0, -1), {2, 2, 5, 5}, false},
        {Tile(background_ + 1, 0, 10, 10, 0, 1), {0, 0, 64, 64}, false},
    };
    for (const Case& c : cases) {
        VertexBatch_Reset();
        EXPECT_EQ(Room_DrawLegacyTile(c.rect, c.tile), c.drawn) << c.rect[0] << " scale " << c.tile.xscale;
        // A quad is two triangles, hence six vertices.
        EXPECT_EQ(QueuedCount(), c.drawn ? 6 : 0);
    }
}

// Tile elements and legacy-tile blocks draw a rectangle of the sprite at
// their place on the layer, culled where they are drawn.
TEST_F(TileDrawTest, TileElementsAndBlocksDrawOnTheirLayer)
{
    CLayer layer;
    layer.x = 100;
    layer.y = 0;
    CLayerTileElement element;
    element.visible = 1;
    element.spriteIndex = sprite_;
    element.x = 5;
    element.y = 6;
    element.width = element.height = 8;
    element.blend = 0x123456;
    element.alpha = 1;
    // With the layer's x of 100 the element spans 105 to 113, inside onLayer; its own x of 5 alone
    // would fall inside offLayer.
    const int32_t onLayer[4] = {100, 0, 120, 20}, offLayer[4] = {0, 0, 20, 20}, wide[4] = {0, 0, 200, 20};
    Room_DrawTileElement(onLayer, &layer, &element);
    EXPECT_EQ(QueuedXs(), (std::vector<float>{105}));
    EXPECT_EQ(Queued()[0].colour, 0xFF123456u);
    VertexBatch_Reset();
    Room_DrawTileElement(offLayer, &layer, &element);  // where it would be without the layer
    element.visible = 0;
    Room_DrawTileElement(WHOLE, &layer, &element);
    // Made visible again so that the unknown sprite index is the one thing left to stop the draw.
    element.visible = 1;
    element.spriteIndex = sprite_ + 1;
    Room_DrawTileElement(onLayer, &layer, &element);
    EXPECT_EQ(QueuedCount(), 0);

    CLayerOldTilemapElement block;
    OldTileChunk first, second;
    first.next = &second;
    first.count = 2;
    // In these blocks the tile's background field holds a sprite index.
    first.tiles[0] = Tile(sprite_, 0, 1, 0, 0, 1);
    first.tiles[1] = Tile(sprite_, 0, 2, 0, 0, 1);
    first.tiles[1].visible = 0;
    second.count = 1;
    second.tiles[0] = Tile(sprite_, 0, 3, 0, 0, 1);
    block.chunkHead = &first;
    block.chunkTail = &second;
    Room_DrawOldTilesElement(wide, &layer, &block);
    // 100 + 1 and 100 + 3: the hidden tile at 2 is skipped, and 103 appears only if the walk
    // follows next into the second chunk.
    EXPECT_EQ(QueuedXs(), (std::vector<float>{101, 103}));
}

}  // namespace
