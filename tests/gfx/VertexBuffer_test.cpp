#include "gfx/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "GLTestContext.h"
#include "gfx/BatchTestSupport.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "host/Runner_Reset.h"

namespace {

const int SIZE = 64;
const uint32_t BLACK = 0xFF000000u, RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u,
               WHITE = 0xFFFFFFFFu;

class VertexBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartDrawing(SIZE, SIZE, BLACK));
    }
    void TearDown() override { GLTest_EndDrawing(); }

    // Position 3D, colour, texture coordinate: 24 bytes a vertex.
    static const VertexFormat* Format()
    {
        BuiltinCall(F_VertexFormatBegin, {});
        BuiltinCall(F_VertexFormatAddPosition3D, {});
        BuiltinCall(F_VertexFormatAddColour, {});
        BuiltinCall(F_VertexFormatAddTexcoord, {});
        BuiltinCall end(F_VertexFormatEnd, {});
        return VertexFormat_Lookup((int)end.Real());
    }

    // A finished buffer holding the vertices.
    static VertexBuffer* Filled(const VertexFormat* format, const std::vector<VertexPosColourUV>& vertices)
    {
        size_t bytes = vertices.size() * sizeof(VertexPosColourUV);
        VertexBuffer* buffer = VertexBuffer_Get(VertexBuffer_Create((uint32_t)bytes));
        memcpy(buffer->data, vertices.data(), bytes);
        buffer->writeOffset = (uint32_t)bytes;
        buffer->vertexCount = (int)vertices.size();
        buffer->committedFormat = format->id;
        return buffer;
    }

    static uint32_t Pixel(int x, int y)
    {
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }

    // The vertex counts of the draws logged.
    static std::vector<int> DrawCounts(const GLCallRecorder& calls)
    {
        return batchtest::DrawnCounts(calls);
    }
};

TEST_F(VertexBufferTest, TheTableTakesTheFirstEmptySlotAndGrowsByDoubling)
{
    std::vector<int> indices;
    for (int i = 0; i < 33; i++) indices.push_back(VertexBuffer_Create(16));
    for (int i = 0; i < 33; i++) EXPECT_EQ(indices[(size_t)i], i);
    EXPECT_EQ(VertexBuffer_Delete(5), 1);
    EXPECT_EQ(VertexBuffer_Delete(5), 0);
    EXPECT_EQ(VertexBuffer_Delete(64), 0);
    EXPECT_EQ(VertexBuffer_Delete(-1), 0);
    EXPECT_EQ(VertexBuffer_Get(5), nullptr);
    EXPECT_EQ(VertexBuffer_Get(63), nullptr);
    EXPECT_EQ(VertexBuffer_Get(64), nullptr);
    EXPECT_EQ(VertexBuffer_Create(8), 5);
    const VertexBuffer* buffer = VertexBuffer_Get(5);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->capacity, 8u);
    for (int i = 0; i < 8; i++) EXPECT_EQ(buffer->data[i], 0);
    EXPECT_EQ(VertexBuffer_Create(0x80000000u), -1);
}

// 40000 vertices (more than two batch requests) as a triangle list: chunks
// of whole triangles, the largest the batch takes; the marked triangles
// either side of each cut and in the last chunk all draw. A strip or fan
// that large draws nothing; frozen, it is one draw.
TEST_F(VertexBufferTest, LargeListsAreSubmittedInChunksOfWholePrimitives)
{
    const VertexFormat* format = Format();
    const int count = 40000;
    const int chunk = 16383;  // the most whole triangles below the batch's 16384 vertices
    std::vector<VertexPosColourUV> vertices((size_t)count, VertexPosColourUV{0, 0, 0, WHITE, 0, 0});
    // A square of two triangles from the first vertex on, in one colour.
    auto square = [&vertices](int first, float x, float y, uint32_t colour) {
        const VertexPosColourUV corners[4] = {
            {x, y, 0, colour, 0, 0}, {x + 8, y, 0, colour, 0, 0}, {x + 8, y + 8, 0, colour, 0, 0}, {x, y + 8, 0, colour, 0, 0}};
        const int order[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < 6; i++) vertices[(size_t)(first + i)] = corners[order[i]];
    };
    square(chunk - 6, 0, 0, RED);       // ends the first chunk
    square(chunk, 16, 0, GREEN);        // starts the second
    square(2 * chunk - 6, 32, 0, BLUE);
    square(2 * chunk, 48, 0, RED);
    square(count - 7, 0, 16, GREEN);    // the last whole triangles
    VertexBuffer* buffer = Filled(format, vertices);
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {{4, 4, RED}, {20, 4, GREEN}, {36, 4, BLUE}, {52, 4, RED}, {4, 20, GREEN}, {20, 20, BLACK}};

    GLCallRecorder calls;
    VertexBuffer_Submit(buffer, PR_TRIANGLELIST, nullptr);
    VertexBatch_Flush();
    EXPECT_EQ(DrawCounts(calls), (std::vector<int>{chunk, chunk, count - 2 * chunk}));
    for (const auto& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;

    GR_Clear(BLACK, 0, 1, 1.0f);
    calls.Clear();
    VertexBuffer_Submit(buffer, PR_TRIANGLESTRIP, nullptr);
    VertexBuffer_Submit(buffer, PR_TRIANGLEFAN, nullptr);
    VertexBatch_Flush();
    EXPECT_TRUE(DrawCounts(calls).empty());

    // Point and line lists split at their own units.
    VertexBuffer_Submit(buffer, PR_LINELIST, nullptr);
    VertexBatch_Flush();
    EXPECT_EQ(DrawCounts(calls), (std::vector<int>{16382, 16382, count - 2 * 16382}));
    calls.Clear();
    VertexBuffer_Submit(buffer, PR_POINTLIST, nullptr);
    VertexBatch_Flush();
    EXPECT_EQ(DrawCounts(calls), (std::vector<int>{16383, 16383, count - 2 * 16383}));

    GR_Clear(BLACK, 0, 1, 1.0f);
    VertexBuffer_Freeze(buffer);
    ASSERT_TRUE(buffer->frozen);
    calls.Clear();
    VertexBuffer_Submit(buffer, PR_TRIANGLELIST, nullptr);
    EXPECT_EQ(DrawCounts(calls), std::vector<int>{count});
    for (const auto& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

// Strips and fans up to one vertex below the batch's limit draw whole, in
// one draw of their own, also after other vertices in the batch; at the
// limit they draw nothing.
TEST_F(VertexBufferTest, StripsAndFansJustBelowTheVertexLimitDraw)
{
    const VertexFormat* format = Format();
    for (int kind : {PR_TRIANGLESTRIP, PR_TRIANGLEFAN}) {
        for (int count : {16382, 16383, 16384}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << count << " vertices");
            // A square from the first four vertices; the rest repeat the last corner.
            const VertexPosColourUV strip[4] = {
                {8, 8, 0, RED, 0, 0}, {24, 8, 0, RED, 0, 0}, {8, 24, 0, RED, 0, 0}, {24, 24, 0, RED, 0, 0}};
            const VertexPosColourUV fan[4] = {
                {8, 8, 0, RED, 0, 0}, {24, 8, 0, RED, 0, 0}, {24, 24, 0, RED, 0, 0}, {8, 24, 0, RED, 0, 0}};
            const VertexPosColourUV* corners = kind == PR_TRIANGLESTRIP ? strip : fan;
            std::vector<VertexPosColourUV> vertices((size_t)count, corners[3]);
            for (int i = 0; i < 4; i++) vertices[(size_t)i] = corners[i];
            VertexBuffer* buffer = Filled(format, vertices);
            std::vector<VertexPosColourUV> small(3, VertexPosColourUV{40, 40, 0, GREEN, 0, 0});
            VertexBuffer* before = Filled(format, small);

            GR_Clear(BLACK, 0, 1, 1.0f);
            GLCallRecorder calls;
            VertexBuffer_Submit(before, PR_TRIANGLESTRIP, nullptr);
            VertexBuffer_Submit(buffer, kind, nullptr);
            VertexBatch_Flush();
            bool drawn = count < 16384;
            std::vector<int> draws = drawn ? std::vector<int>{3, count} : std::vector<int>{3};
            EXPECT_EQ(DrawCounts(calls), draws);
            EXPECT_EQ(Pixel(16, 16), drawn ? RED : BLACK);
            EXPECT_EQ(Pixel(4, 4), BLACK);
        }
    }
}

// A buffer that fits one request merges with the batch; an empty one, or
// one without a format, reserves nothing.
TEST_F(VertexBufferTest, SmallBuffersGoIntoTheBatch)
{
    const VertexFormat* format = Format();
    std::vector<VertexPosColourUV> three(3, VertexPosColourUV{0, 0, 0, RED, 0, 0});
    VertexBuffer* buffer = Filled(format, three);
    VertexBuffer_Submit(buffer, PR_TRIANGLELIST, nullptr);
    VertexBuffer_Submit(buffer, PR_TRIANGLELIST, nullptr);
    EXPECT_EQ(VertexBatch_State().count, 6);
    EXPECT_EQ(VertexBatch_State().format, format->id);
    EXPECT_EQ(memcmp(VertexBatch_State().vertices + 72, three.data(), 72), 0);
    VertexBatch_Flush();
    buffer->vertexCount = 0;
    VertexBuffer_Submit(buffer, PR_TRIANGLELIST, nullptr);
    buffer->vertexCount = 3;
    buffer->committedFormat = 0;
    VertexBuffer_Submit(buffer, PR_TRIANGLELIST, nullptr);
    VertexBuffer_Freeze(buffer);
    EXPECT_FALSE(buffer->frozen);
    EXPECT_EQ(VertexBatch_State().count, 0);
}

// Freezing uploads the whole vertices written and frees the data; a frozen
// buffer whose GL buffer was lost has nothing left to upload and draws
// nothing. Without graphics freezing fails and keeps the data.
TEST_F(VertexBufferTest, FreezingMovesTheVerticesIntoABufferObject)
{
    const VertexFormat* format = Format();
    std::vector<VertexPosColourUV> quad = {{0, 0, 0, RED, 0, 0},   {64, 0, 0, RED, 0, 0}, {0, 64, 0, RED, 0, 0},
                                           {64, 64, 0, RED, 0, 0}};
    VertexBuffer* buffer = Filled(format, quad);
    buffer->writeOffset += 10;  // a part vertex is not uploaded
    VertexBuffer_Freeze(buffer);
    ASSERT_TRUE(buffer->frozen);
    EXPECT_EQ(buffer->data, nullptr);
    ASSERT_NE(buffer->gl, nullptr);
    EXPECT_EQ(buffer->gl->vertexCount, 4);
    VertexBuffer_Submit(buffer, PR_TRIANGLESTRIP, nullptr);
    EXPECT_EQ(Pixel(40, 40), RED);

    GR_Clear(BLACK, 0, 1, 1.0f);
    VertexBuffer_FreeGL(buffer->gl);
    VertexBuffer_Submit(buffer, PR_TRIANGLESTRIP, nullptr);
    EXPECT_EQ(Pixel(40, 40), BLACK);
    EXPECT_EQ(buffer->gl, nullptr);
    EXPECT_TRUE(buffer->frozen);

    VertexBuffer* later = Filled(format, quad);
    GR_Device().graphicsUp = 0;
    VertexBuffer_Freeze(later);
    GR_Device().graphicsUp = 1;
    EXPECT_FALSE(later->frozen);
    EXPECT_NE(later->data, nullptr);
    EXPECT_EQ(later->gl, nullptr);
}

}  // namespace
