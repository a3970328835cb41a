/*
 * Draws primitives on a 64 by 64 test screen and checks them in two ways: as vertices still
 * waiting in the batch, and as pixels read back once the batch is flushed. The two views exclude
 * each other in time, because reading a pixel empties the queue, so a test that needs vertex
 * counts or positions takes them before its first pixel read. VertexBatch_Reset drops queued
 * vertices undrawn and gives the next shape a count from zero. The runner is reset before and
 * after each test.
 */
#include "gfx/Graphics_Draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Error.h"
#include "gfx/QuadTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"

using namespace quadtest;

namespace {

const int SIZE = 64;
// Screen pixels hold alpha in the top byte, then blue, green and red, so RED is 0xFF0000FF.
// GR_SetColour takes the same order without the alpha.
const uint32_t RED = 0xFF0000FF, GREEN = 0xFF00FF00, BLACK = 0xFF000000;

class PrimitiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        // A failed assertion here ends the test before its body runs, so no test draws without a
        // working screen.
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        GR_Clear(BLACK, 0, 1, 1.0f);
    }
    void TearDown() override
    {
        // Whatever the test left queued is drawn before the reset, while the state it was queued
        // under still stands.
        VertexBatch_Flush();
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }

    // Flushes first, since queued shapes are not on the screen yet. QueuedCount is therefore 0
    // after a call.
    static uint32_t Pixel(int x, int y)
    {
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }

    static std::string LastError()
    {
        const char* text = Error_GetLastMessage();
        // A null message becomes an empty string, as a std::string must not be built from null.
        return text ? text : "";
    }
};

TEST_F(PrimitiveTest, FilledRectangleCoversItsLastPixelRowAndColumn)
{
    GR_SetColour(0x0000FF);
    GR_Draw_Rectangle(false, 10, 20, 0, 30);  // corners in any order
    for (int y = 20; y <= 30; y++) {
        for (int x = 0; x <= 10; x++) ASSERT_EQ(Pixel(x, y), RED) << x << "," << y;
    }
    EXPECT_EQ(Pixel(11, 25), BLACK);
    EXPECT_EQ(Pixel(5, 31), BLACK);
    EXPECT_EQ(Pixel(5, 19), BLACK);
}

TEST_F(PrimitiveTest, OutlineRectangleDrawsItsBorderPixels)
{
    GR_SetColour(0x00FF00);
    GR_Draw_Rectangle(true, 2, 2, 12, 12);
    ASSERT_EQ(QueuedCount(), 4);  // the strip went ahead; the corner points wait
    // The four corners, then the middle of each side.
    const int border[][2] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}, {7, 2}, {12, 7}, {7, 12}, {2, 7}};
    for (const auto& p : border) EXPECT_EQ(Pixel(p[0], p[1]), GREEN) << p[0] << "," << p[1];
    EXPECT_EQ(Pixel(7, 7), BLACK);
    EXPECT_EQ(Pixel(13, 7), BLACK);
}

TEST_F(PrimitiveTest, ColourRectanglesReachPastTheCornerByTheirOffset)
{
    GR_Draw_RectangleColour(1, 2, 3, 4, false, 0, 0, 10, 10);
    ASSERT_EQ(QueuedCount(), 5);
    const VertexPosColourUV* v = Queued();
    // The whole-numbered corner 10 moves one pixel out and then takes the 0.01 offset: 10 + 1 +
    // 0.01.
    EXPECT_FLOAT_EQ(v[2].x, 11.01f);
    EXPECT_FLOAT_EQ(v[2].y, 11.01f);
    // The fifth vertex repeats the first corner's colour.
    const uint32_t colours[5] = {1, 2, 3, 4, 1};
    for (int i = 0; i < 5; i++) EXPECT_EQ(v[i].colour, 0xFF000000u | colours[i]) << i;
    VertexBatch_Reset();
    GR_Draw_RectangleColour(1, 1, 1, 1, true, 0, 0, 10.5f, 10);
    EXPECT_FLOAT_EQ(Queued()[0].x, 0.01f);
    // The offset comes first: 10.51 and 10.01 are not whole, so not nudged.
    EXPECT_FLOAT_EQ(Queued()[2].x, 10.51f);
    EXPECT_FLOAT_EQ(Queued()[2].y, 10.01f);
}

TEST_F(PrimitiveTest, CirclePrecisionIsAMultipleOfFourUpToSixtyFour)
{
    // Values round down to a multiple of four and stay within 4 to 64: 30 gives 28, 65 gives 64,
    // and 2 would round to 0 but is raised to 4.
    const int cases[][2] = {{30, 28}, {2, 4}, {100, 64}, {24, 24}, {65, 64}, {-5, 4}};
    for (const auto& c : cases) {
        GR_Draw_SetCirclePrecision(c[0]);
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), c[1]) << c[0];
    }
    GR_Draw_SetCirclePrecision(16);
    GR_Draw_Circle(false, 20, 20, 5);
    // Filled, each of the 16 segments is a triangle of its own; the outline is a strip of 16
    // points plus one to close it.
    EXPECT_EQ(QueuedCount(), 3 * 16);
    VertexBatch_Reset();
    GR_Draw_Circle(true, 20, 20, 5);
    EXPECT_EQ(QueuedCount(), 16 + 1);
}

TEST_F(PrimitiveTest, FilledCircleAndEllipseCoverTheirInside)
{
    GR_SetColour(0x0000FF);
    GR_Draw_Circle(false, 32, 32, 10);
    EXPECT_EQ(Pixel(32, 32), RED);
    EXPECT_EQ(Pixel(39, 32), RED);
    EXPECT_EQ(Pixel(32, 25), RED);
    // 12 pixels from the centre, past the radius of 10.
    EXPECT_EQ(Pixel(44, 32), BLACK);
    EXPECT_EQ(Pixel(40, 40), BLACK);  // outside the circle, inside its box
    GR_SetColour(0x00FF00);
    GR_Draw_Ellipse(false, 0, 0, 20, 6);
    EXPECT_EQ(Pixel(10, 3), GREEN);
    // Inside the ellipse's box but outside its curve, whose centre is (10, 3).
    EXPECT_EQ(Pixel(2, 0), BLACK);
}

TEST_F(PrimitiveTest, AlphaIsClampedAndTruncated)
{
    const struct {
        float alpha;
        // 0.5 * 255 is 127.5, which truncates to 127. GR_GetAlpha then returns 127 / 255, not the
        // 0.5 that was set.
        uint32_t byte;
    } cases[] = {{2.0f, 255}, {-1.0f, 0}, {0.5f, 127}, {1.0f, 255}};
    GR_SetColour(0x123456);
    for (const auto& c : cases) {
        GR_SetAlpha(c.alpha);
        EXPECT_EQ(GR_GetColour(), c.byte << 24 | 0x123456u) << c.alpha;
        EXPECT_FLOAT_EQ(GR_GetAlpha(), (float)c.byte / 255) << c.alpha;
    }
    // Only the low byte of each channel counts: 0x112 becomes 0x12.
    EXPECT_EQ(GR_MakeColour(0x112, 0x34, 0x56), 0x563412u);
}

TEST_F(PrimitiveTest, PointsAndLinesSitInsideTheirPixel)
{
    GR_SetColour(0x0000FF);
    GR_Draw_Point(5, 6);
    EXPECT_EQ(Pixel(5, 6), RED);
    GR_Draw_Line(10, 40, 30, 40);
    EXPECT_EQ(Pixel(20, 40), RED);
    EXPECT_EQ(Pixel(20, 41), BLACK);
    GR_Draw_LineWidth(10, 50, 10, 50, 4);  // no length: nothing
    GR_Draw_Arrow(1, 1, 1, 1, 3);
    // The pixel read above emptied the queue, so 0 shows that neither call added anything.
    EXPECT_EQ(QueuedCount(), 0);
    // Width 4 about y = 50 reaches two pixels to each side, so row 54 stays black.
    GR_Draw_LineWidth(10, 50, 30, 50, 4);
    EXPECT_EQ(Pixel(20, 49), RED);
    EXPECT_EQ(Pixel(20, 51), RED);
    EXPECT_EQ(Pixel(20, 54), BLACK);
}

TEST_F(PrimitiveTest, PrimitiveBuilderKeepsAtMostItsVertexLimit)
{
    GR_Draw_PrimitiveBegin(PR_POINTLIST, -1);
    // Each point is one vertex, so the queue's count equals the vertices kept; those past the
    // limit are dropped.
    for (int i = 0; i < 1005; i++) GR_Draw_Vertex((float)(i % 60), 1);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(QueuedCount(), GR_PRIMITIVE_MAX_VERTICES);
    VertexBatch_Reset();
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, -1);
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex(1, 0);
    GR_Draw_PrimitiveEnd();  // less than one triangle
    GR_Draw_PrimitiveBegin(9, -1);
    GR_Draw_Vertex(0, 0);
    GR_Draw_PrimitiveEnd();
    // Covers both the incomplete triangle and the unknown kind 9.
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(PrimitiveTest, PrimitiveTexturesAreResolvedOnce)
{
    int page = GR_Texture_Create(64, 32, false, false, GR_TEXTURE_FORMAT_32BIT);
    int w = 0, h = 0;
    ASSERT_TRUE(GR_Texture_GetTextureSize(page, &w, &h));
    TPageEntry entry = PageEntry(page, 8, 4, 16, 8);
    int64_t value = TPageEntry_HandOut(&entry);
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, value);
    GR_Draw_VertexTexture(0, 0, 0, 0);
    GR_Draw_VertexTexture(10, 0, 1, 0);
    GR_Draw_VertexTextureColour(10, 10, 1, 1, 0x00FF00, 0.5f);
    GR_Draw_PrimitiveEnd();
    ASSERT_EQ(QueuedCount(), 3);
    EXPECT_EQ(VertexBatch_State().texture, GR_Texture_Get(page));
    // Coordinates from 0 to 1 span the entry's rectangle, not the whole page: u = 1 is 8 + 16 = 24
    // and v = 1 is 4 + 8 = 12, each divided by the texture's size.
    EXPECT_FLOAT_EQ(Queued()[0].u, 8.0f / (float)w);
    EXPECT_FLOAT_EQ(Queued()[2].u, 24.0f / (float)w);
    EXPECT_FLOAT_EQ(Queued()[2].v, 12.0f / (float)h);
    EXPECT_EQ(Queued()[2].colour, 0x7F00FF00u);
    EXPECT_EQ(LastError(), "");

    // A number the runner never handed out is refused and never read.
    VertexBatch_Reset();
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, value + 64);
    EXPECT_EQ(LastError(), "Illegal texture supplied.");
    GR_Draw_VertexTexture(0, 0, 0.5f, 0.5f);
    GR_Draw_Vertex(1, 0);
    GR_Draw_Vertex(0, 1);
    GR_Draw_PrimitiveEnd();
    ASSERT_EQ(QueuedCount(), 3);
    EXPECT_EQ(VertexBatch_State().texture, nullptr);
    // With no entry to map into, the coordinate passes through unscaled.
    EXPECT_EQ(Queued()[0].u, 0.5f);
}

// Making a render target or uploading into a drawn texture binds it behind
// the stages' backs: an untextured primitive drawn next still shows its
// colour, not the texture it would otherwise sample.
TEST_F(PrimitiveTest, UntexturedPrimitivesDrawAfterADirectBind)
{
    struct Case {
        const char* name;
        void (*bindDirectly)();
    };
    const Case cases[] = {
        {"render target", [] { GR_Texture_Create(16, 16, true, false, GR_TEXTURE_FORMAT_32BIT); }},
        {"upload",
         [] {
             int texture = GR_Texture_Create(16, 16, false, false, GR_TEXTURE_FORMAT_32BIT);
             GLTexture* record = GR_Texture_Get(texture);
             RealiseTexture(record, true);
             // All-zero texels, so the red triangle could not come out red if it sampled them.
             std::vector<uint32_t> clear(16 * 16, 0);
             UploadTextureData(record, 16, 16, clear.data());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Clear(BLACK, 0, 1, 1.0f);
        auto triangle = [](int left) {
            GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, -1);
            GR_Draw_Vertex((float)left, 0);
            GR_Draw_Vertex((float)left + 16, 0);
            GR_Draw_Vertex((float)left, 16);
            GR_Draw_PrimitiveEnd();
            // Flushed at once, so the first triangle is really drawn before the direct bind and
            // the second one after it.
            VertexBatch_Flush();
        };
        GR_SetColour(0x00FF00);
        triangle(0);
        c.bindDirectly();
        GR_SetColour(0x0000FF);
        triangle(32);
        EXPECT_EQ(Pixel(2, 2), GREEN);
        EXPECT_EQ(Pixel(34, 2), RED);
    }
}

TEST_F(PrimitiveTest, HealthBarColourMergesBetweenItsStops)
{
    // 75 lies halfway between the middle stop at 50 and the top one at 100. With both flags off,
    // only the bar's five vertices are queued.
    GR_Draw_Healthbar(0, 0x0000FF, 0x404040, 0x00FF00, 0, false, false, 0, 0, 100, 10, 75);
    ASSERT_EQ(QueuedCount(), 5);
    const VertexPosColourUV* v = Queued();
    // Halfway between mid and max: (0x40 + 0) / 2, (0x40 + 0xFF) / 2 rounded.
    EXPECT_EQ(v[0].colour, 0xFF000000u | 0x20u << 16 | 0xA0u << 8 | 0x20u);
    EXPECT_FLOAT_EQ(v[1].x, 76.01f);  // grows from the left to 75 of 100
    VertexBatch_Reset();
    GR_Draw_Healthbar(0x111111, 0x0000FF, 0x404040, 0x00FF00, 1, true, true, 0, 0, 100, 10, 0);
    EXPECT_EQ(QueuedCount(), 5);  // the back's outline; the filled back went ahead, no bar at 0
    EXPECT_EQ(Queued()[0].colour, 0xFF000000u);
}

TEST_F(PrimitiveTest, ShapesTakeTheTwoDimensionalDepth)
{
    GR_3D().mode = 1;
    GR_3D_SetDepth(-30);
    GR_Draw_Triangle(false, 0, 0, 10, 0, 0, 10);
    // The triangle call takes no depth, so z comes from GR_3D_SetDepth.
    for (int i = 0; i < 3; i++) EXPECT_EQ(Queued()[i].z, -30.0f);
}

}  // namespace
