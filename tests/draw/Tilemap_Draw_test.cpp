#include "draw/Tilemap_Draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/BuiltinCall.h"
#include "data/Background.h"
#include "gfx/Room_Views.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/QuadTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/TPageEntry.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"
#include "load/LoaderTestSupport.h"
#include "room/Function_Layer.h"
#include "room/Room_Layers.h"
#include "world/RoomStartEnd.h"

using namespace quadtest;

namespace {

const uint32_t RED = 0xFF0000FF, GREEN = 0xFF00FF00, BLUE = 0xFFFF0000, WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;
const uint32_t MAGENTA = 0xFFFF00FF, YELLOW = 0xFF00FFFF;
const int32_t WHOLE[4] = {0, 0, 64, 64};

// The tile-set image: two 8 x 8 tiles a row, each inside a 1-pixel magenta
// border (20 x 10). Image tile 0 is transparent; image tile 1 has the
// quadrants red, green (top), blue, white (bottom).
uint32_t SetPixel(int x, int y)
{
    int column = x / 10, ix = x % 10 - 1, iy = y - 1;
    if (ix < 0 || ix >= 8 || iy < 0 || iy >= 8) return MAGENTA;
    if (column == 0) return 0;
    return ix < 4 ? (iy < 4 ? RED : BLUE) : (iy < 4 ? GREEN : WHITE);
}

// Cell index 1 shows image tile 1 at frame 0 and image tile 0 (nothing) at
// frame 1; cell index 2 shows image tile 0 at frame 0.
const uint32_t TILE_IDS[] = {0, 0, 1, 0, 0, 1};

enum SetKind { OWN_TEXTURE, PAGE, TRIMMED_PAGE };

class TilemapDrawTest : public ::testing::Test {
protected:
    TPageEntry entry_ = {};
    int set_ = -1;

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartDrawing(64, 64, BLACK));
        set_ = Background_AddEmpty();
        CBackground* tileset = Set();
        tileset->width = 20;
        tileset->height = 10;
        tileset->texture = -1;
        tileset->tileWidth = tileset->tileHeight = 8;
        tileset->hBorder = tileset->vBorder = 1;
        tileset->columns = 2;
        tileset->framesPerTile = 2;
        tileset->tileCount = 3;
        tileset->tileIds = TILE_IDS;
    }

    void TearDown() override
    {
        GLTest_EndDrawing();
    }

    CBackground* Set() { return Background_Get(set_); }

    // The set's picture as its own texture, on a page at (4, 3) untrimmed,
    // or trimmed of its transparent left half (the right half at (4, 3)).
    void UsePicture(SetKind kind)
    {
        CBackground* tileset = Set();
        tileset->texture = -1;
        tileset->pageEntry = nullptr;
        if (kind == OWN_TEXTURE) {
            tileset->texture = GLTest_Texture(20, 10, SetPixel);
            return;
        }
        int left = kind == PAGE ? 0 : 10;
        int page = GLTest_Texture(32, 16, [left](int x, int y) {
            int ix = x - 4 + left, iy = y - 3;
            return x >= 4 && ix < 20 && iy >= 0 && iy < 10 ? SetPixel(ix, iy) : YELLOW;
        });
        entry_ = PageEntry(page, 4, 3, 20 - left, 10);
        entry_.xOffset = (int16_t)left;
        entry_.fullWidth = 20;
        tileset->pageEntry = &entry_;
    }

    // The screen's colours at the centres of the four quadrants of the tile
    // drawn at (x, y): top-left, top-right, bottom-left, bottom-right.
    static std::vector<uint32_t> Quadrants(int x, int y)
    {
        VertexBatch_Flush();
        return {GLTest_ScreenPixel(x + 2, y + 2), GLTest_ScreenPixel(x + 6, y + 2), GLTest_ScreenPixel(x + 2, y + 6),
                GLTest_ScreenPixel(x + 6, y + 6)};
    }
};

// Mirror and flip swap the picture's edges, then rotate turns it clockwise,
// the same on the batched and the general path: a trimmed set draws what the
// untrimmed one does, at the same place.
TEST_F(TilemapDrawTest, TransformsOfOneTileOnEveryKindOfSet)
{
    struct Case {
        uint32_t bits;
        std::vector<uint32_t> quadrants;
    } cases[] = {
        {0, {RED, GREEN, BLUE, WHITE}},
        {TILE_MIRROR, {GREEN, RED, WHITE, BLUE}},
        {TILE_FLIP, {BLUE, WHITE, RED, GREEN}},
        {TILE_ROTATE, {BLUE, RED, WHITE, GREEN}},
        {TILE_MIRROR | TILE_ROTATE, {WHITE, GREEN, BLUE, RED}},  // right-bottom corner at the top-left
        {TILE_FLIP | TILE_ROTATE, {RED, BLUE, GREEN, WHITE}},
        {TILE_MIRROR | TILE_FLIP | TILE_ROTATE, {GREEN, WHITE, RED, BLUE}},
    };
    for (SetKind kind : {OWN_TEXTURE, PAGE, TRIMMED_PAGE}) {
        UsePicture(kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "set kind " << kind << ", bits " << std::hex << c.bits);
            GR_Clear(BLACK, 0, 1, 1.0f);
            uint32_t cell = 1 | c.bits;
            CLayerTilemapElement element;
            element.tileset = set_;
            element.width = element.height = 1;
            element.cells = &cell;
            Room_DrawTilemap(WHOLE, nullptr, &element, 20, 30, 0);
            EXPECT_EQ(Quadrants(20, 30), c.quadrants);
            // Nothing of the border or the page around the tile shows.
            EXPECT_EQ(GLTest_ScreenPixel(19, 29), BLACK);
            EXPECT_EQ(GLTest_ScreenPixel(28, 38), BLACK);
        }
    }
}

TEST_F(TilemapDrawTest, ALayerPlacesTheMapAndTheMasksSwitchBitsOff)
{
    UsePicture(PAGE);
    CLayer layer;
    layer.x = 10;
    layer.y = 4;
    uint32_t cells[4] = {1 | TILE_MIRROR, 1 | TILE_FLIP, 1 | TILE_ROTATE, 1};
    CLayerTilemapElement element;
    element.tileset = set_;
    element.x = 2;
    element.y = 6;
    element.width = element.height = 2;
    element.cells = cells;
    // The global mask clears rotate, the element's mask flip.
    Tilemap_GlobalMask = TILEMAP_DEFAULT_MASK & ~TILE_ROTATE;
    element.mask = TILEMAP_DEFAULT_MASK & ~TILE_FLIP;
    Room_DrawTilemap(WHOLE, &layer, &element, 40, 40, 0);
    EXPECT_EQ(Quadrants(12, 10), (std::vector<uint32_t>{GREEN, RED, WHITE, BLUE}));
    EXPECT_EQ(Quadrants(20, 10), (std::vector<uint32_t>{RED, GREEN, BLUE, WHITE}));
    EXPECT_EQ(Quadrants(12, 18), (std::vector<uint32_t>{RED, GREEN, BLUE, WHITE}));
}

// Only the cells that can touch the room rectangle are visited; empty cells,
// tile id 0, indices past the set and other frames draw nothing, and the
// vertices reserved for them are given back.
TEST_F(TilemapDrawTest, CellsOutsideTheRectangleAndEmptyCellsQueueNothing)
{
    UsePicture(OWN_TEXTURE);
    const uint32_t index1 = 1, tileIdZero = 2, pastTheSet = 3, hugeIndex = TILE_INDEX_MASK;
    uint32_t cells[8] = {index1, 0, tileIdZero, pastTheSet, hugeIndex, index1, index1, index1};
    CLayerTilemapElement element;
    element.tileset = set_;
    element.width = 4;
    element.height = 2;
    element.cells = cells;
    struct Case {
        int32_t rect[4];
        int frame;
        std::vector<float> xs, ys;  // top-left corners queued
    } cases[] = {
        {{0, 0, 64, 64}, 0, {0, 8, 16, 24}, {0, 8, 8, 8}},
        {{9, 9, 17, 17}, 0, {8, 16}, {8, 8}},       // columns 1 and 2 of row 1
        {{-50, -50, -1, -1}, 0, {}, {}},            // left of and above the map
        {{0, 0, 7, 7}, 1, {}, {}},                  // frame 1 of index 1 is tile 0
        {{0, 0, 7, 7}, 2, {0}, {0}},                // frame 2 wraps to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect[0] << "," << c.rect[1] << " frame " << c.frame);
        VertexBatch_Reset();
        element.frame = c.frame;
        Room_DrawTilemap(c.rect, nullptr, &element, 0, 0, 5);
        std::vector<float> xs, ys;
        for (const VertexPosColourUV& v : QueuedQuads()) {
            xs.push_back(v.x);
            ys.push_back(v.y);
            EXPECT_EQ(v.z, 5.0f);
            EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        }
        EXPECT_EQ(QueuedCount() % 6, 0);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(ys, c.ys);
    }
}

TEST_F(TilemapDrawTest, OneTileWrapsItsFrameAndTheBatchedPathIgnoresTheGlobalMask)
{
    Tilemap_GlobalMask = TILEMAP_DEFAULT_MASK & ~TILE_MIRROR;
    for (SetKind kind : {OWN_TEXTURE, TRIMMED_PAGE}) {
        SCOPED_TRACE(kind);
        UsePicture(kind);
        GR_Clear(BLACK, 0, 1, 1.0f);
        Room_DrawTilemapTile(WHOLE, Set(), 1 | TILE_MIRROR, -2, 8, 8, 0);
        EXPECT_EQ(Quadrants(8, 8), kind == OWN_TEXTURE ? (std::vector<uint32_t>{GREEN, RED, WHITE, BLUE})
                                                       : (std::vector<uint32_t>{RED, GREEN, BLUE, WHITE}));
        GR_Clear(BLACK, 0, 1, 1.0f);
        Room_DrawTilemapTile(WHOLE, Set(), 1, 1, 8, 8, 0);  // frame 1 shows nothing
        EXPECT_EQ(Quadrants(8, 8), (std::vector<uint32_t>{BLACK, BLACK, BLACK, BLACK}));
    }
}

TEST_F(TilemapDrawTest, MissingTileSetsAndTexturesDrawNothing)
{
    uint32_t cell = 1;
    CLayerTilemapElement element;
    element.tileset = set_ + 1;
    element.width = element.height = 1;
    element.cells = &cell;
    Room_DrawTilemap(WHOLE, nullptr, &element, 0, 0, 0);
    element.tileset = set_;  // no texture yet
    Room_DrawTilemap(WHOLE, nullptr, &element, 0, 0, 0);
    Room_DrawTilemapTile(WHOLE, Set(), 1, 0, 0, 0, 0);
    TileSetUVs uvs;
    EXPECT_FALSE(Room_GetTileSetUVs(Set(), &uvs));
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(TilemapDrawTest, TheFrameFollowsTheLayerClock)
{
    Set()->frameTime = 100000;
    CLayer layer;
    CLayerTilemapElement element;
    element.tileset = set_;
    const struct {
        int64_t total;
        int frame;
    } cases[] = {{0, 0}, {99999, 0}, {100000, 1}, {250000, 0}, {350000, 1}};
    for (const auto& c : cases) {
        layer.timer.total = c.total;
        EXPECT_EQ(Layers_TilemapFrame(&layer, &element), c.frame) << c.total;
    }
    Set()->frameTime = 0;
    EXPECT_EQ(Layers_TilemapFrame(&layer, &element), 0);
    element.tileset = -1;
    EXPECT_EQ(Layers_TilemapFrame(&layer, &element), 0);
}

// A room of a written game file: its tilemap layer draws its cells from the
// tile set's page.
class GameFileTilemapTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        ASSERT_TRUE(GLTest_StartDrawing(64, 64, BLACK));
    }
    void TearDown() override
    {
        GLTest_EndDrawing();
        LoaderTest::TearDown();
    }
};

TEST_F(GameFileTilemapTest, ARoomsTileLayerDrawsItsTiles)
{
    std::vector<uint32_t> page(32 * 16, 0);
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 20; x++) page[(size_t)(y * 32 + x)] = SetPixel(x, y);
    }
    Bytes bytes(page.size() * 4);
    memcpy(bytes.data(), page.data(), bytes.size());
    gamebuild::GameFile file;
    file.textures.push_back({0, Fixture_RGBAPNG(32, 16, bytes)});
    gamebuild::FilePageEntry entry;
    entry.w = entry.cropWidth = entry.fullWidth = 20;
    entry.h = entry.cropHeight = entry.fullHeight = 10;
    file.pageEntries = {entry};
    gamebuild::FileBackground set;
    set.name = "ts";
    set.pageEntry = 0;
    set.tileWidth = set.tileHeight = 8;
    set.hBorder = set.vBorder = 1;
    set.columns = 2;
    set.framesPerTile = 1;
    set.tileCount = 2;
    set.tileIds = {0, 1};
    file.backgrounds = {set};
    gamebuild::FileLayer tiles;
    tiles.name = "Tiles";
    tiles.id = 1;
    tiles.kind = 4;
    tiles.x = 4;
    tiles.y = 6;
    tiles.width = 2;
    tiles.height = 1;
    tiles.cells = {1, 1 | TILE_MIRROR};
    gamebuild::FileRoom room;
    room.name = "rm";
    room.flags = 2u << 16;
    room.layerList = {tiles};
    file.rooms = {room};
    ASSERT_EQ(Load(file), 0);
    StartRoom(0, 1);
    ASSERT_NE(Current_Room, nullptr);
    CLayer* layer = Current_Room->layerHead;
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->elementHead, nullptr);
    ASSERT_EQ(layer->elementHead->type, LAYER_ELEMENT_TILEMAP);
    GR_Clear(BLACK, 0, 1, 1.0f);
    Room_DrawTilemap(WHOLE, layer, (const CLayerTilemapElement*)layer->elementHead, 0, 0, 0);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(6, 8), RED);
    EXPECT_EQ(GLTest_ScreenPixel(10, 12), WHITE);
    EXPECT_EQ(GLTest_ScreenPixel(14, 8), GREEN);  // the second cell is mirrored
    EXPECT_EQ(GLTest_ScreenPixel(18, 8), RED);
    EXPECT_EQ(GLTest_ScreenPixel(3, 8), BLACK);
    EXPECT_EQ(GLTest_ScreenPixel(20, 8), BLACK);

    // The built-ins draw the same cells where the script says, and nothing
    // the room rectangle does not reach.
    int32_t saved[4];
    memcpy(saved, Room_ViewsState().rectangle, sizeof saved);
    memcpy(Room_ViewsState().rectangle, WHOLE, sizeof saved);
    const double element = layer->elementHead->id;
    GR_Clear(BLACK, 0, 1, 1.0f);
    BuiltinReals(F_TilemapDraw, {element, 30, 40});
    BuiltinReals(F_DrawTile, {0, 1 | TILE_MIRROR, 0, 4, 40});
    BuiltinReals(F_DrawTile, {0, 7, 0, 4, 50});  // outside the set
    VertexBatch_Flush();
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {{32, 42, RED}, {36, 42, GREEN}, {40, 42, GREEN}, {44, 42, RED}, {48, 42, BLACK},
                  {6, 42, GREEN}, {10, 42, RED},  {6, 52, BLACK},  {28, 42, BLACK}};
    for (const auto& p : probes) EXPECT_EQ(GLTest_ScreenPixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    const int32_t away[4] = {100, 100, 164, 164};
    memcpy(Room_ViewsState().rectangle, away, sizeof saved);
    GR_Clear(BLACK, 0, 1, 1.0f);
    BuiltinReals(F_TilemapDraw, {element, 30, 40});
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(32, 42), BLACK);
    memcpy(Room_ViewsState().rectangle, saved, sizeof saved);
}

}  // namespace

