#include "gfx/Graphics_TextureDraw.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/GameHeader.h"
#include "gfx/Graphics_Draw.h"
#include "GLTestContext.h"
#include "gfx/BatchTestSupport.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"

namespace {

const int SIZE = 64;
const uint32_t RED = 0xFF0000FF, GREEN = 0xFF00FF00, BLUE = 0xFFFF0000, WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;

class TextureDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartDrawing(SIZE, SIZE, BLACK));
    }
    void TearDown() override { GLTest_EndDrawing(); }

    template <class F>
    static int Texture(int width, int height, F colourAt)
    {
        return GLTest_Texture(width, height, colourAt);
    }

    // A 16 x 16 page, green, with the red rectangle (4, 4, 4, 4) that the
    // entry names; the image was 10 x 12 with the red part at (3, 5).
    TPageEntry TrimmedEntry()
    {
        int page = Texture(16, 16, [](int x, int y) { return x >= 4 && x < 8 && y >= 4 && y < 8 ? RED : GREEN; });
        TPageEntry entry = {};
        entry.x = entry.y = 4;
        entry.w = entry.h = 4;
        entry.xOffset = 3;
        entry.yOffset = 5;
        entry.cropWidth = entry.cropHeight = 4;
        entry.fullWidth = 10;
        entry.fullHeight = 12;
        entry.texture = (int16_t)page;
        return entry;
    }

    static const VertexPosColourUV* Queued() { return (const VertexPosColourUV*)VertexBatch_State().vertices; }

    // The screen pixels of row y from x0 for n columns, with the batch drawn.
    static std::vector<uint32_t> Row(int y, int x0, int n)
    {
        VertexBatch_Flush();
        std::vector<uint32_t> row;
        for (int x = x0; x < x0 + n; x++) row.push_back(GLTest_ScreenPixel(x, y));
        return row;
    }
};

TEST_F(TextureDrawTest, APageEntryLandsAtItsTrimOffset)
{
    TPageEntry entry = TrimmedEntry();
    ASSERT_TRUE(GR_TPageEntry_Draw(&entry, 10, 10));
    GLTest_ExpectCovers(13, 15, 17, 19, RED);
    EXPECT_EQ(GLTest_ScreenPixel(12, 14), BLACK);
}

TEST_F(TextureDrawTest, ExtScalesAboutTheOriginInTheUntrimmedImage)
{
    TPageEntry entry = TrimmedEntry();
    // Origin (3, 5) is the first stored pixel: it goes to (20, 20).
    ASSERT_TRUE(GR_TPageEntry_DrawExt(&entry, 0xFFFFFF, 3, 5, 20, 20, 2, 3, 0, 1));
    GLTest_ExpectCovers(20, 20, 28, 32, RED);
    VertexBatch_Reset();
    GR_Clear(BLACK, 0, 1, 1.0f);
    int table = Texture(4, 2, [](int, int) { return WHITE; });
    ASSERT_TRUE(GR_Texture_DrawExt(table, 0x00FF00, 1, 1, 10, 10, 2, 2, 0, 1));
    GLTest_ExpectCovers(8, 8, 16, 12, GREEN);
}

TEST_F(TextureDrawTest, TableEntryCoordinatesCoverTheImageInItsTexture)
{
    int index = GR_Texture_Create(100, 60, false, false, GR_TEXTURE_FORMAT_32BIT);
    int w = 0, h = 0;
    ASSERT_TRUE(GR_Texture_GetTextureSize(index, &w, &h));
    ASSERT_TRUE(GR_Texture_Draw(index, 0, 0));
    const VertexPosColourUV* v = Queued();
    EXPECT_FLOAT_EQ(v[2].u, 100.0f / (float)w);
    EXPECT_FLOAT_EQ(v[2].v, 60.0f / (float)h);
    EXPECT_EQ(v[2].x, 100);
    EXPECT_EQ(v[2].y, 60);
    EXPECT_FALSE(GR_Texture_Draw(index + 1, 0, 0));
    EXPECT_FALSE(GR_TPageEntry_Draw(nullptr, 0, 0));
}

// An image made at run time wider than 2048 pixels is kept whole and draws
// its far end: red up to column 2980, green after.
TEST_F(TextureDrawTest, ImagesWiderThan2048DrawWhole)
{
    int index = Texture(3000, 4, [](int x, int) { return x >= 2980 ? GREEN : RED; });
    ASSERT_GE(index, 0);
    ASSERT_TRUE(GR_Texture_Draw(index, -2960, 0));
    EXPECT_EQ(Row(1, 10, 1)[0], RED);
    EXPECT_EQ(Row(1, 30, 1)[0], GREEN);
    EXPECT_EQ(Row(1, 39, 1)[0], GREEN);
    EXPECT_EQ(Row(1, 41, 1)[0], BLACK);
}

TEST_F(TextureDrawTest, PartInsideTheTrimmedBorderStartsAtTheStoredPixels)
{
    TPageEntry entry = TrimmedEntry();
    // Columns 0..5 of the untrimmed image: 0..2 are trimmed away, so the
    // quad starts 3 pixels right (scale 2: 6) and shows stored columns 0..2.
    ASSERT_TRUE(GR_TPageEntry_DrawPart(&entry, 0xFFFFFF, 0, 5, 6, 4, 10, 10, 2, 1, 0, 1));
    EXPECT_EQ(VertexBatch_State().count, 6);
    GLTest_ExpectCovers(16, 10, 22, 14, RED);
    // Wholly inside the border: nothing, and still a success.
    EXPECT_TRUE(GR_TPageEntry_DrawPart(&entry, 0xFFFFFF, 0, 0, 2, 4, 10, 10, 1, 1, 0, 1));
    EXPECT_EQ(VertexBatch_State().count, 0);
}

TEST_F(TextureDrawTest, TiledPageEntryCoversTheViewInWholeTiles)
{
    TPageEntry entry = TrimmedEntry();
    entry.fullWidth = 8;
    entry.xOffset = 2;
    // View 0..64: tiles of pitch 8 from x = 5 - 8 = -3 (mod 8), each red at
    // 2..6 of its tile.
    ASSERT_TRUE(GR_TPageEntry_DrawTiled(&entry, true, false, 0xFFFFFF, 0, 0, 5, 0, 1, 1, 1));
    std::vector<uint32_t> row = Row(6, 0, SIZE);
    for (int x = 0; x < SIZE; x++) {
        int inTile = ((x + 3) % 8 + 8) % 8;
        EXPECT_EQ(row[(size_t)x], inTile >= 2 && inTile < 6 ? RED : BLACK) << x;
    }
    EXPECT_EQ(GLTest_ScreenPixel(3, 4), BLACK);  // rows other than the first stay empty
}

TEST_F(TextureDrawTest, TiledColumnCountsFollowTheViewBounds)
{
    TPageEntry entry = TrimmedEntry();
    entry.fullWidth = entry.cropWidth = 64;
    entry.xOffset = 0;
    const int32_t bounds[4] = {0, 0, 640, 480};
    memcpy(GR_Device().viewBounds, bounds, sizeof bounds);
    ASSERT_TRUE(GR_TPageEntry_DrawTiled(&entry, true, false, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1));
    ASSERT_EQ(VertexBatch_State().count, 12 * 6);
    EXPECT_EQ(Queued()[0].x, -64);  // bottom-left of the first tile
    EXPECT_EQ(Queued()[0].y, entry.yOffset + 4);
    VertexBatch_Reset();

    // Neither flag: one quad about the origin; a mirrored scale: nothing.
    ASSERT_TRUE(GR_TPageEntry_DrawTiled(&entry, false, false, 0xFFFFFF, 10, 0, 0, 0, 1, 1, 1));
    EXPECT_EQ(VertexBatch_State().count, 6);
    EXPECT_EQ(Queued()[0].x, -10);
    EXPECT_FALSE(GR_TPageEntry_DrawTiled(&entry, true, true, 0xFFFFFF, 0, 0, 0, 0, -1, 1, 1));
    // An entry without an untrimmed width has no pitch: nothing, not a
    // division by zero.
    VertexBatch_Reset();
    entry.fullWidth = 0;
    EXPECT_TRUE(GR_TPageEntry_DrawTiled(&entry, true, false, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1));
    EXPECT_EQ(VertexBatch_State().count, 0);
}

TEST_F(TextureDrawTest, ARowWiderThanTheBatchIsDrawnInSeveralBatches)
{
    TPageEntry entry = TrimmedEntry();
    entry.fullWidth = entry.cropWidth = 1;
    entry.xOffset = 0;
    const int32_t bounds[4] = {0, 0, 20000, 8};
    memcpy(GR_Device().viewBounds, bounds, sizeof bounds);
    GR_Device().viewport[2] = 20000;  // one pixel per unit: the tiles are whole pixels
    GLCallRecorder calls;
    ASSERT_TRUE(GR_TPageEntry_DrawTiled(&entry, true, false, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1));
    VertexBatch_Flush();
    int columns = 20000 + 2;
    ASSERT_GT(columns * 6, VertexBatch_MaxVertices());
    long drawn = 0;
    int draws = 0;
    for (const GLCall& call : calls.Calls()) {
        if (!batchtest::IsDraw(call)) continue;
        drawn += batchtest::DrawnCount(call);
        draws++;
    }
    EXPECT_EQ(drawn, columns * 6);
    EXPECT_GE(draws, 3);
}

// Tiles smaller than a pixel: no more tiles than pixels, and the area is
// still covered.
TEST_F(TextureDrawTest, SubPixelTilesAreCappedByThePixelsTheyCover)
{
    TPageEntry entry = TrimmedEntry();
    entry.fullWidth = entry.cropWidth = 4;
    entry.fullHeight = entry.cropHeight = 4;
    entry.xOffset = entry.yOffset = 0;
    for (float scale : {0.01f, 0.0001f}) {
        GR_Clear(BLACK, 0, 1, 1.0f);
        GLCallRecorder calls;
        ASSERT_TRUE(GR_TPageEntry_DrawTiled(&entry, true, true, 0xFFFFFF, 0, 0, 0, 0, scale, scale, 1));
        VertexBatch_Flush();
        long drawn = 0;
        for (const GLCall& call : calls.Calls()) {
            if (batchtest::IsDraw(call)) drawn += batchtest::DrawnCount(call);
        }
        EXPECT_LE(drawn, (SIZE + 3) * (SIZE + 3) * 6) << scale;
        for (int y = 0; y < SIZE; y += 9) {
            std::vector<uint32_t> row = Row(y, 0, SIZE);
            for (int x = 0; x < SIZE; x++) ASSERT_EQ(row[(size_t)x], RED) << scale << " " << x << "," << y;
        }
        VertexBatch_Reset();
    }
}

TEST_F(TextureDrawTest, TiledTableEntryDrawsWholePixelTilesOverTheArea)
{
    // Left half red, right half green, 10 x 4.
    int index = Texture(10, 4, [](int x, int) { return x < 5 ? RED : GREEN; });
    ASSERT_TRUE(GR_Texture_DrawTiled(index, true, false, 0x0000FF, 0, 0, 3, 2, 1, 1, 0, 0, SIZE, SIZE, 1));
    // Red tint keeps red and makes green black.
    std::vector<uint32_t> row = Row(3, 0, SIZE);
    for (int x = 0; x < SIZE; x++) {
        int inTile = (x + 7) % 10;
        EXPECT_EQ(row[(size_t)x], inTile < 5 ? RED : BLACK) << x;
    }
    EXPECT_EQ(GLTest_ScreenPixel(10, 1), BLACK);
    EXPECT_EQ(GLTest_ScreenPixel(10, 6), BLACK);
    EXPECT_FALSE(GR_Texture_DrawTiled(index, true, true, 0, 0, 0, 0, 0, 0.05f, 1, 0, 0, SIZE, SIZE, 1));
}

TEST_F(TextureDrawTest, CornerIdsMarkTheSlots)
{
    TPageEntry entry = TrimmedEntry();
    g_GfxTextureDraw.cornerIdEnabled = true;
    ASSERT_TRUE(GR_TPageEntry_Draw(&entry, 0, 0));
    const uint32_t bits[6] = {0, 1, 0x10000, 0x10000, 0x10001, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(Queued()[i].colour & 0x10001u, bits[i]) << i;
    EXPECT_EQ(Queued()[0].colour, 0xFFFEFFFEu);
    // The extended table writer leaves colours alone.
    int index = Texture(2, 2, [](int, int) { return WHITE; });
    VertexBatch_Reset();
    ASSERT_TRUE(GR_Texture_DrawExt(index, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1));
    for (int i = 0; i < 6; i++) EXPECT_EQ(Queued()[i].colour, WHITE) << i;

    // On the screen: a white 40 x 40 entry shows each corner's id in the low
    // bits of red and blue next to that corner.
    VertexBatch_Reset();
    int page = Texture(40, 40, [](int, int) { return WHITE; });
    TPageEntry white = {0, 0, 40, 40, 0, 0, 40, 40, 40, 40, (int16_t)page};
    ASSERT_TRUE(GR_TPageEntry_Draw(&white, 0, 0));
    VertexBatch_Flush();
    const struct {
        int x, y;
        uint32_t red, blue;
    } corners[] = {{0, 0, 0xFE, 0xFE}, {39, 0, 0xFF, 0xFE}, {39, 39, 0xFE, 0xFF}, {0, 39, 0xFF, 0xFF}};
    for (const auto& c : corners) {
        uint32_t pixel = GLTest_ScreenPixel(c.x, c.y);
        EXPECT_EQ(pixel & 0xFF, c.red) << c.x << "," << c.y;
        EXPECT_EQ(pixel >> 16 & 0xFF, c.blue) << c.x << "," << c.y;
    }
}

TEST_F(TextureDrawTest, SmallAnglesRotateOnlyPastTheirThreshold)
{
    int index = Texture(4, 4, [](int, int) { return WHITE; });
    ASSERT_TRUE(GR_Texture_DrawExt(index, 0xFFFFFF, 0, 0, 10, 10, 1, 1, 0.005f, 1));
    EXPECT_NE(Queued()[1].y, 10.0f);
    VertexBatch_Reset();
    ASSERT_TRUE(GR_Texture_DrawGeneral(index, 1, 2, 3, 4, 0, 0, 4, 4, 10, 10, 1, 1, 0.005f, 1));
    EXPECT_EQ(Queued()[1].y, 10.0f);
    EXPECT_EQ(Queued()[1].x, 14.0f);
    const uint32_t corners[6] = {1, 2, 3, 3, 4, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(Queued()[i].colour, 0xFF000000u | corners[i]) << i;
}

TEST_F(TextureDrawTest, AlphaIsTruncatedOrRoundedByWriter)
{
    TPageEntry entry = TrimmedEntry();
    ASSERT_TRUE(GR_TPageEntry_DrawExt(&entry, 0x123456, 0, 0, 0, 0, 1, 1, 0, 0.5f));
    EXPECT_EQ(Queued()[0].colour, 0x7F123456u);
    VertexBatch_Reset();
    ASSERT_TRUE(GR_TPageEntry_DrawGeneral(&entry, 0x123456, 0, 0, 0, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0.5f));
    EXPECT_EQ(Queued()[0].colour, 0x80123456u);
    VertexBatch_Reset();
    GR_SetAlpha(0.25f);
    ASSERT_TRUE(GR_TPageEntry_Draw(&entry, 0, 0));
    EXPECT_EQ(Queued()[0].colour, 0x3FFFFFFFu);
    EXPECT_EQ(GR_PackColour(0xFF, 2.0f), 0xFF0000FFu);
    EXPECT_EQ(GR_PackColour(0xFF, -1.0f), 0x000000FFu);
}

TEST_F(TextureDrawTest, QuadsTakeTheTwoDimensionalDepth)
{
    TPageEntry entry = TrimmedEntry();
    GR_3D().mode = 1;
    GR_3D_SetDepth(40);
    ASSERT_TRUE(GR_TPageEntry_DrawPos(&entry, 0xFFFFFF, 0, 0, 4, 0, 4, 4, 0, 4, 1));
    for (int i = 0; i < 6; i++) EXPECT_EQ(Queued()[i].z, 40.0f);
    // Corner 3 holds the image's bottom-right.
    EXPECT_EQ(Queued()[2].x, 4.0f);
    EXPECT_FLOAT_EQ(Queued()[2].u, 8.0f / 16);
}

TEST_F(TextureDrawTest, WrittenQuadsShowTheTextureCornersAtTheGivenPoints)
{
    // 2 x 2: red, green over blue, white.
    const uint32_t texels[4] = {RED, GREEN, BLUE, WHITE};
    int index = Texture(2, 2, [&](int x, int y) { return texels[y * 2 + x]; });
    GLTexture* texture = GR_Texture_Get(index);
    float uR = GR_Texture_GetWidth(index), vB = GR_Texture_GetHeight(index);
    struct Case {
        float x[4], y[4];
        uint32_t topLeft, topRight, bottomLeft;  // what lands in the screen's quadrants
    } cases[] = {
        {{10, 30, 30, 10}, {10, 10, 30, 30}, RED, GREEN, BLUE},   // as the texture lies
        {{30, 10, 10, 30}, {10, 10, 30, 30}, GREEN, RED, WHITE},  // mirrored left to right
        {{10, 10, 30, 30}, {30, 10, 10, 30}, GREEN, WHITE, RED},  // turned a quarter counter-clockwise
    };
    for (const Case& c : cases) {
        GR_Clear(BLACK, 0, 1, 1.0f);
        ASSERT_TRUE(GR_Texture_WriteQuad(texture, WHITE, WHITE, WHITE, WHITE, c.x[0], c.y[0], c.x[1], c.y[1], c.x[2],
                                         c.y[2], c.x[3], c.y[3], 0, 0, uR, vB));
        EXPECT_EQ(Row(15, 15, 1)[0], c.topLeft);
        EXPECT_EQ(Row(15, 25, 1)[0], c.topRight);
        EXPECT_EQ(Row(25, 15, 1)[0], c.bottomLeft);
    }
    // Colours go on as given, alpha included.
    GR_Clear(BLACK, 0, 1, 1.0f);
    ASSERT_TRUE(GR_Texture_WriteQuad(texture, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 10, 10, 30, 10, 30, 30,
                                     10, 30, 0, 0, uR, vB));
    EXPECT_EQ(Queued()[3].colour, 0xFF0000FFu);
    EXPECT_EQ(Row(25, 25, 1)[0], RED);  // white texel tinted red
}

}  // namespace
