/*
 * Runs the background drawing operations on two kinds of record, one that reaches its texture
 * through a page entry and one that has a texture of its own, and inspects the vertices they
 * queue. The fixture resets the runner and builds both records at 40 x 20, so the same call can be
 * compared across them. Each draw is judged by its position, colour and selected texture in the
 * vertex batch, without reading pixels.
 */
#include "draw/Background_Draw.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/Background.h"
#include "gfx/QuadTestSupport.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"

using namespace quadtest;

namespace {

class BackgroundDrawTest : public ::testing::Test {
protected:
    TPageEntry entry_ = {};
    CBackground paged_ = {};
    CBackground owned_ = {};

    void SetUp() override
    {
        Runner_ResetAll();
        memset(GR_Device().viewBounds, 0, sizeof GR_Device().viewBounds);
        paged_.width = 40;
        paged_.height = 20;
        // Zero can be a real texture id, so a record without its own texture needs -1 here.
        paged_.texture = -1;
        entry_ = PageEntry(GR_Texture_Create(64, 32, false, false, GR_TEXTURE_FORMAT_32BIT), 0, 0, 40, 20);
        paged_.pageEntry = &entry_;
        owned_.width = 40;
        owned_.height = 20;
        owned_.texture = GR_Texture_Create(40, 20, false, false, GR_TEXTURE_FORMAT_32BIT);
    }

    void TearDown() override { Runner_ResetAll(); }
};

// Every operation on both kinds of record: the first queued vertex lands
// where the operation puts it, in its colour.
TEST_F(BackgroundDrawTest, EachOperationDrawsBothKindsOfRecord)
{
    struct Case {
        const char* name;
        void (*draw)(const CBackground*);
        float x[2], y[2];  // paged, owned
        // Alpha is the top byte, cut down and not rounded: 0.5 x 255 = 127.5 gives 0x7F, and 0.25
        // x 255 = 63.75 gives 0x3F. The general case expects the first of its four colours, 1.
        uint32_t colour;
    } cases[] = {
        {"plain", [](const CBackground* r) { Background_Draw(r, 3, 4); }, {3, 3}, {4, 4}, 0xFFFFFFFF},
        {"ext", [](const CBackground* r) { Background_DrawExt(r, 0x0000FF, 5, 6, 2, 3, 90, 0.5f); }, {5, 5}, {6, 6},
         0x7F0000FF},
        {"stretched", [](const CBackground* r) { Background_DrawStretched(r, 0x00FF00, 1, 2, 80, 10, 1); }, {1, 1},
         {2, 2}, 0xFF00FF00},
        {"part", [](const CBackground* r) { Background_DrawPart(r, 0xFF0000, 1, 2, 3, 4, 5, 6, 7, 8, 0.25f); },
         {5, 5}, {6, 6}, 0x3FFF0000},
        {"general",
         [](const CBackground* r) { Background_DrawGeneral(r, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 90, 1); }, {5, 5},
         {6, 6}, 0xFF000001},
        // The page entry tiles over the view bounds (empty here) from its
        // bottom-left; the texture draws fans over the area, the last one at
        // x 601.
        {"tiled",
         [](const CBackground* r) { Background_DrawTiled(r, true, false, 0xABCDEF, 1, 2, 3, 4, 0, 0, 640, 480, 1); },
         {-119, 601}, {82, 2}, 0xFFABCDEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CBackground* records[2] = {&paged_, &owned_};
        for (int i = 0; i < 2; i++) {
            // Emptying the batch makes index 0 the first vertex of this draw, not of the previous
            // one.
            VertexBatch_Reset();
            c.draw(records[i]);
            ASSERT_GT(QueuedCount(), 0) << i;
            // An expected x of 601 marks the tiled draw of the owned record, where the last fan's
            // four vertices are checked. Tiles are 40 x 3 = 120 wide and start from x 1, so the
            // last one inside 640 is at 1 + 5 x 120 = 601. The paged record's first vertex is at 1
            // - 120 = -119 and, being a bottom corner, at 2 + 20 x 4 = 82.
            int last = c.x[i] == 601 ? QueuedCount() - 4 : 0;
            EXPECT_FLOAT_EQ(Queued()[last].x, c.x[i]) << i;
            EXPECT_FLOAT_EQ(Queued()[last].y, c.y[i]) << i;
            EXPECT_EQ(Queued()[last].colour, c.colour) << i;
            EXPECT_EQ(VertexBatch_State().texture, GR_Texture_Get(i == 0 ? entry_.texture : owned_.texture));
        }
    }
}

TEST_F(BackgroundDrawTest, StretchedDrawsNothingWithoutSizeAndEmptyRecordsDrawNothing)
{
    CBackground empty = {};
    empty.texture = -1;
    // This record can be drawn, so only the zero width here and the negative height next can stop
    // it. Nothing resets the batch between the calls, so the one count at the end covers all five.
    Background_DrawStretched(&owned_, 0, 0, 0, 0, 10, 1);
    Background_DrawStretched(&owned_, 0, 0, 0, 10, -1, 1);
    Background_DrawStretched(&empty, 0, 0, 0, 10, 10, 1);
    Background_Draw(&empty, 0, 0);
    Background_DrawExt(&empty, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(QueuedCount(), 0);
}

}  // namespace
