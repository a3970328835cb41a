/*
 * Checks how recorded primitives are turned into plain lists of triangles, lines and points, then
 * uploaded and drawn. Vertices carry their own number in x, so the order in the lists can be read
 * back directly; the draw tests count GL calls instead. A recorder keeps its vertices in memory
 * and makes its buffers at the first draw, after which it can be drawn again without an upload.
 */
#include "gpu/GraphicsRecorder.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/D3DTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GPUState.h"

namespace {

class GraphicsRecorderTest : public D3DGraphicsTest {
protected:
    void TearDown() override
    {
        // Freed ahead of the base fixture's teardown, because a recorder that has been drawn holds
        // GL buffers.
        GraphicsRecorder_Free(&recorder);
        D3DGraphicsTest::TearDown();
    }

    // Vertices whose x is their number.
    static std::vector<VertexPosNormalColourUV> Numbered(int count)
    {
        std::vector<VertexPosNormalColourUV> v(count);
        for (int i = 0; i < count; i++) v[i].x = (float)i;
        return v;
    }

    static std::vector<int> Numbers(const RecordedVertices& array)
    {
        std::vector<int> numbers;
        for (int i = 0; i < array.count; i++) numbers.push_back((int)array.vertices[i].x);
        return numbers;
    }

    GraphicsRecorder recorder{};
};

TEST_F(GraphicsRecorderTest, StripsAndFansBecomeLists)
{
    // In a strip every second triangle is turned round to keep the winding: five vertices give 0 1
    // 2, then 3 2 1, then 2 3 4. A fan repeats vertex 0. Kind 9 is none of the named kinds used
    // here and ends up as points, and strips or fans too short for one shape add nothing.
    struct Case {
        int kind, count;
        std::vector<int> triangles, lines, points;
    } cases[] = {
        {PR_TRIANGLESTRIP, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}, {}, {}},
        {PR_TRIANGLEFAN, 4, {0, 1, 2, 0, 2, 3}, {}, {}},
        {PR_LINESTRIP, 3, {}, {0, 1, 1, 2}, {}},
        {PR_TRIANGLELIST, 3, {0, 1, 2}, {}, {}},
        {PR_LINELIST, 2, {}, {0, 1}, {}},
        {PR_POINTLIST, 2, {}, {}, {0, 1}},
        {9, 1, {}, {}, {0}},
        {PR_TRIANGLESTRIP, 2, {}, {}, {}},
        {PR_TRIANGLEFAN, 2, {}, {}, {}},
        {PR_LINESTRIP, 1, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // A recorder of its own for each case, so the lists hold the vertices of one primitive
        // only.
        GraphicsRecorder r{};
        std::vector<VertexPosNormalColourUV> v = Numbered(c.count);
        GraphicsRecorder_AddPrimitive(&r, c.kind, c.count, v.data());
        EXPECT_EQ(Numbers(r.triangles), c.triangles) << c.kind << " of " << c.count;
        EXPECT_EQ(Numbers(r.lines), c.lines) << c.kind << " of " << c.count;
        EXPECT_EQ(Numbers(r.points), c.points) << c.kind << " of " << c.count;
        GraphicsRecorder_Free(&r);
    }
}

TEST_F(GraphicsRecorderTest, TrianglesGoIntoBuffersOfAtMost999999Vertices)
{
    // 999999 divides by 3, so no triangle is split between two buffers. Two million vertices give
    // two full buffers and a rest of 2.
    std::vector<VertexPosNormalColourUV> v(2000000);
    GraphicsRecorder_AddPrimitive(&recorder, PR_TRIANGLELIST, (int)v.size(), v.data());
    // The draw comes after the source is emptied, so the recorder has to work from its own copy.
    v.clear();
    v.shrink_to_fit();
    GLCallRecorder calls;
    GraphicsRecorder_Draw(&recorder, 0, 0, 0);
    std::vector<double> uploaded, drawn;
    for (const GLCall& call : calls.Calls()) {
        // BufferData's second argument is a size in bytes, and a vertex takes 36.
        if (call.name == "BufferData") uploaded.push_back(call.args[1] / 36);
        if (call.name == "DrawArrays") drawn.push_back(call.args[2]);
    }
    EXPECT_EQ(uploaded, (std::vector<double>{999999, 999999, 2}));
    EXPECT_EQ(drawn, (std::vector<double>{999999, 999999, 2}));
    ASSERT_NE(recorder.buffers, nullptr);

    // A second draw uploads nothing.
    calls.Clear();
    GraphicsRecorder_Draw(&recorder, 0, 0, 0);
    EXPECT_EQ(calls.Count("BufferData"), 0);
    EXPECT_EQ(calls.Count("DrawArrays"), 3);
}

TEST_F(GraphicsRecorderTest, DrawMovesBeforeTheWorldTransformAndRestoresIt)
{
    float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 0, 0, 1};
    GR_SetMatrix(MATRIX_WORLD, world);
    std::vector<VertexPosNormalColourUV> v = Numbered(3);
    GraphicsRecorder_AddPrimitive(&recorder, PR_LINELIST, 3, v.data());  // the odd one is not drawn
    // Set to a known value first, so that a change left behind by the draw shows in the last
    // check.
    GR_SetTextureRepeat(0);
    GLCallRecorder calls;
    GraphicsRecorder_Draw(&recorder, 1, 0, 0);
    EXPECT_EQ(calls.Count("DrawArrays"), 1);
    float after[16];
    GR_GetMatrix(MATRIX_WORLD, after);
    for (int i = 0; i < 16; i++) EXPECT_EQ(after[i], world[i]) << i;
    EXPECT_EQ(GR_GetTextureRepeat(), 0);
}

TEST_F(GraphicsRecorderTest, RecolourTouchesOnlyTheDefaultColouredVertices)
{
    std::vector<VertexPosNormalColourUV> v = Numbered(3);
    // Bit 0 tells the two kinds apart: it is clear in the default colour and set in an explicit
    // one, so the explicit red at 0xFF0000FF never matches the default at 0xFF0000FE.
    v[0].colour = v[2].colour = 0xFF0000FEu;
    v[1].colour = 0xFF0000FFu;  // explicit red: bit 0 set
    GraphicsRecorder_AddPrimitive(&recorder, PR_TRIANGLELIST, 3, v.data());
    GraphicsRecorder_SetColour(&recorder, 0xFF00FF00u);  // no default colour yet: nothing
    EXPECT_EQ(recorder.triangles.vertices[0].colour, 0xFF0000FEu);
    recorder.hasDefaultColour = true;
    recorder.defaultColour = 0xFF0000FEu;
    // The new colour loses its bit 0, 0xFFFF0001 becoming 0xFFFF0000, both in the vertices and in
    // defaultColour. The two stay equal, so a later recolour can find the same vertices.
    GraphicsRecorder_SetColour(&recorder, 0xFFFF0001u);
    EXPECT_EQ(recorder.triangles.vertices[0].colour, 0xFFFF0000u);
    EXPECT_EQ(recorder.triangles.vertices[1].colour, 0xFF0000FFu);
    EXPECT_EQ(recorder.triangles.vertices[2].colour, 0xFFFF0000u);
    EXPECT_EQ(recorder.defaultColour, 0xFFFF0000u);
}

}  // namespace
