#include "gfx/D3DPrimitive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "gfx/D3DTestSupport.h"
#include "GLTestContext.h"
#include "gfx/BatchTestSupport.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/GraphicsRecorder.h"
#include "gpu/Graphics_3D.h"
#include "gpu/VertexBatch.h"

namespace {

const uint32_t BLACK = 0xFF000000u, RED = 0xFF0000FFu, GREEN = 0xFF00FF00u;

using Triangle = std::array<int, 3>;

class D3DPrimitiveTest : public D3DGraphicsTest {
protected:
    void SetUp() override
    {
        D3DGraphicsTest::SetUp();
        GR_Clear(BLACK, 0, 7, 1.0f);
    }

    // The counts of the draws made from here on, flushed first.
    static std::vector<int> DrawCounts(const GLCallRecorder& calls)
    {
        return batchtest::DrawnCounts(calls);
    }

    // A primitive whose vertex i carries its number in x.
    static void Numbered(int kind, int count)
    {
        GR_3D_PrimitiveBegin(kind, -1);
        for (int i = 0; i < count; i++) GR_3D_Vertex((float)i, 0, 0);
        GR_3D_PrimitiveEnd();
    }

    // The numbers of the first n vertices the batch drew last.
    static std::vector<int> LastDrawn(int n)
    {
        auto* v = (const VertexPosNormalColourUV*)VertexBatch_State().vertices;
        std::vector<int> numbers;
        for (int i = 0; i < n; i++) numbers.push_back((int)v[i].x);
        return numbers;
    }

    // The triangles a strip draws with their winding (odd ones turned), each
    // rotated to start at its smallest number; degenerate ones left out.
    static std::vector<Triangle> StripTriangles(const std::vector<int>& strip)
    {
        std::vector<Triangle> triangles;
        for (size_t i = 0; i + 2 < strip.size(); i++) {
            Triangle t = i % 2 == 0 ? Triangle{strip[i], strip[i + 1], strip[i + 2]}
                                    : Triangle{strip[i + 1], strip[i], strip[i + 2]};
            if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
            triangles.push_back(t);
        }
        return triangles;
    }
};

TEST_F(D3DPrimitiveTest, FullStagingGoesOnInANewPartThatRepeatsWhatItShares)
{
    {
        GLCallRecorder calls;
        Numbered(PR_TRIANGLEFAN, 1500);
        VertexBatch_Flush();
        EXPECT_EQ(DrawCounts(calls), (std::vector<int>{1000, 502}));
        std::vector<int> second = LastDrawn(4);
        EXPECT_EQ(second, (std::vector<int>{0, 999, 1000, 1001}));
    }
    {
        GLCallRecorder calls;
        Numbered(PR_LINESTRIP, 1001);
        VertexBatch_Flush();
        EXPECT_EQ(DrawCounts(calls), (std::vector<int>{1000, 2}));
        EXPECT_EQ(LastDrawn(2), (std::vector<int>{999, 1000}));
    }
    {
        // 999 and 1: a full array holds whole triangles; the batch joins them.
        GLCallRecorder calls;
        GR_3D_PrimitiveBegin(PR_TRIANGLELIST, -1);
        for (int i = 0; i < 1000; i++) GR_3D_Vertex((float)i, 0, 0);
        EXPECT_EQ(GR_3D_StagedCount(), 1);
        GR_3D_PrimitiveEnd();
        VertexBatch_Flush();
        EXPECT_EQ(DrawCounts(calls), (std::vector<int>{1000}));
    }
}

TEST_F(D3DPrimitiveTest, LongTriangleStripKeepsEveryTriangleAndItsWinding)
{
    // Parts of 1000, 1000 and 504 (vertices 0-999, 998-1997, 1996-2499),
    // which the batch joins into one strip with degenerate triangles.
    GLCallRecorder calls;
    Numbered(PR_TRIANGLESTRIP, 2500);
    VertexBatch_Flush();
    std::vector<int> counts = DrawCounts(calls);
    ASSERT_EQ(counts.size(), 1u);
    std::vector<int> whole(2500);
    for (int i = 0; i < 2500; i++) whole[i] = i;
    std::vector<Triangle> expected = StripTriangles(whole);
    ASSERT_EQ(expected.size(), 2498u);
    EXPECT_EQ(StripTriangles(LastDrawn(counts[0])), expected);
}

TEST_F(D3DPrimitiveTest, VertexColoursMarkWhereTheyCameFrom)
{
    GR_SetColour(0x0000FF);
    GR_3D_PrimitiveBegin(PR_POINTLIST, -1);
    GR_3D_Vertex(0, 0, 0);
    GR_3D_VertexColour(0, 0, 0, 0, 0.5f);
    GR_3D_VertexNormalTextureColour(0, 0, 0, 0, 0, 1, 0.25f, 0.5f, 0x00FF00, 2.0f);
    const VertexPosNormalColourUV* v = GR_3D_StagedVertices();
    ASSERT_EQ(GR_3D_StagedCount(), 3);
    EXPECT_EQ(v[0].colour, 0xFF0000FEu);  // the draw colour, bit 0 cleared
    EXPECT_EQ(v[1].colour, 0x7F000001u);  // black at half alpha, bit 0 set
    EXPECT_EQ(v[2].colour, 0xFF00FF01u);
    EXPECT_EQ(v[2].nz, 1.0f);
    EXPECT_EQ(v[2].u, 0.25f);

    // An end without a new begin submits the same vertices again.
    GLCallRecorder calls;
    GR_3D_PrimitiveEnd();
    GR_3D_PrimitiveEnd();
    VertexBatch_Flush();
    EXPECT_EQ(DrawCounts(calls), (std::vector<int>{6}));
}

TEST_F(D3DPrimitiveTest, KindsOutsideTheListDrawNothing)
{
    GLCallRecorder calls;
    Numbered(7, 1200);
    Numbered(0, 3);
    VertexBatch_Flush();
    EXPECT_TRUE(DrawCounts(calls).empty());
}

TEST_F(D3DPrimitiveTest, RoundShapesClampTheirSteps)
{
    // A closed cylinder of n steps: fans of n + 2 around a strip of 2(n + 1).
    struct Case {
        int steps, n;
    } cases[] = {{2, 3}, {24, 24}, {1000, 128}};
    for (const Case& c : cases) {
        GLCallRecorder calls;
        GR_3D_DrawCylinder(-1, 1, c.steps, 0, 0, 0, 10, 10, 10, 1, 1);
        EXPECT_EQ(DrawCounts(calls), (std::vector<int>{c.n + 2, 2 * (c.n + 1), c.n + 2})) << c.steps;
        calls.Clear();
        GR_3D_DrawCone(-1, 2, c.steps, 0, 0, 0, 10, 10, 10, 1, 1);  // bit 0 clear: open
        EXPECT_EQ(DrawCounts(calls), (std::vector<int>{2 * (c.n + 1)})) << c.steps;
    }
    // An ellipsoid has (n + 1) / 2 bands, each a strip of 2(n + 1): recorded
    // as 6n triangle vertices each.
    struct Bands {
        int steps, n, bands;
    } ellipsoids[] = {{3, 3, 2}, {4, 4, 2}, {128, 128, 64}, {500, 128, 64}};
    for (const Bands& e : ellipsoids) {
        GraphicsRecorder recorder{};
        GR_3D_SetRecordingTarget(&recorder);
        GR_3D_DrawEllipsoid(-1, e.steps, -1, -1, -1, 1, 1, 1, 1, 1);
        GR_3D_SetRecordingTarget(nullptr);
        EXPECT_EQ(recorder.triangles.count, 6 * e.n * e.bands) << e.steps;
        // Band 0 starts at z2, the last band ends at z1.
        EXPECT_FLOAT_EQ(recorder.triangles.vertices[0].z, 1.0f);
        EXPECT_NEAR(recorder.triangles.vertices[recorder.triangles.count - 1].z, -1.0f, 1e-5f);
        GraphicsRecorder_Free(&recorder);
    }
}

TEST_F(D3DPrimitiveTest, ShapesDrawWithRepeatOnAndGiveTheSettingBack)
{
    GR_SetTextureRepeat(0);
    GraphicsRecorder recorder{};
    GR_3D_SetRecordingTarget(&recorder);
    GR_3D_DrawBlock(-1, 0, 0, 0, 1, 2, 3, 2, 4);
    GR_3D_DrawWall(-1, 0, 0, 0, 0, 0, 5, 1, 1);   // no length: nothing
    GR_3D_DrawFloor(-1, 3, 0, 3, 3, 5, 3, 1, 1);  // no length: nothing
    GR_3D_DrawWall(-1, 0, 0, 0, 4, 0, 5, 1, 1);
    GR_3D_SetRecordingTarget(nullptr);
    EXPECT_EQ(GR_GetTextureRepeat(), 0);
    ASSERT_EQ(recorder.triangles.count, 36 + 6);
    const VertexPosNormalColourUV* v = recorder.triangles.vertices;
    // The block's first face: A B C, C D A with UVs (0,0) (0,vr) (hr,vr).
    EXPECT_EQ(v[0].nz, -1.0f);
    EXPECT_EQ(v[1].y, 2.0f);
    EXPECT_EQ(v[1].v, 4.0f);
    EXPECT_EQ(v[2].u, 2.0f);
    // The wall's normal is the unit normal of its base line.
    EXPECT_EQ(v[36].nx, 0.0f);
    EXPECT_EQ(v[36].ny, -1.0f);
    GraphicsRecorder_Free(&recorder);
}

TEST_F(D3DPrimitiveTest, DepthTestedBlockInFrontHidesTheOneBehind)
{
    GR_3D_SetMode(1);
    GR_3D_SetProjectionOrtho(0, 0, SIZE, SIZE, 0);
    // The eye is at z -16000: the red block is nearer. It is drawn first,
    // so only the depth test keeps it in front of the green one.
    // On the white texture: which texture a stage holds for "none" after the
    // device is brought up again in the same context is not this test's.
    GR_SetColour(0x0000FF);
    GR_3D_DrawBlock(GR_Device().whiteTexture, 4, 16, 100, 40, 48, 200, 1, 1);
    GR_SetColour(0x00FF00);
    GR_3D_DrawBlock(GR_Device().whiteTexture, 24, 16, 300, 60, 48, 400, 1, 1);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(10, 32), RED & ~1u);
    EXPECT_EQ(GLTest_ScreenPixel(32, 32), RED & ~1u);
    EXPECT_EQ(GLTest_ScreenPixel(52, 32), GREEN);
    EXPECT_EQ(GLTest_ScreenPixel(32, 5), BLACK);
}

}  // namespace
