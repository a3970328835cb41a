#include "gpu/VertexBatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "gfx/BatchTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/ShaderProgram.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexFormat.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"

using batchtest::Quad;

namespace {

const int SIZE = 64;
const uint32_t RED = 0xFF0000FF, GREEN = 0xFF00FF00, BLUE = 0xFFFF0000, WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;

class VertexBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        GR_Clear(BLACK, 0, 1, 1.0f);
    }
    void TearDown() override
    {
        VertexBatch_Flush();
        Runner_ResetAll();
        HeadlessGL_BindScreen();
    }

    // A strip of n vertices in format 16 whose x values are first, first + 1, ...
    static void Strip(int n, float first)
    {
        auto* v = (VertexPosColour*)VertexBatch_Alloc(PR_TRIANGLESTRIP, nullptr, 16, n);
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < n; i++) v[i] = {first + (float)i, 0, 0, WHITE};
    }

    static std::vector<float> QueuedX()
    {
        std::vector<float> xs;
        for (int i = 0; i < g_GPUBatch.count; i++) {
            xs.push_back(((const VertexPosColour*)g_GPUBatch.vertices)[i].x);
        }
        return xs;
    }

    static std::vector<const GLCall*> Draws(const GLCallRecorder& calls)
    {
        std::vector<const GLCall*> draws;
        for (const GLCall& call : calls.Calls()) {
            if (batchtest::IsDraw(call)) draws.push_back(&call);
        }
        return draws;
    }

    static GLTexture* Flat(uint32_t colour)
    {
        const uint32_t pixels[4] = {colour, colour, colour, colour};
        return GR_Texture_Get(GR_Texture_CreateFromPixels(2, 2, (const uint8_t*)pixels, 16));
    }
};

TEST_F(VertexBatchTest, LikeDrawingMergesIntoOneDraw)
{
    GLTexture* white = Flat(WHITE);
    GLCallRecorder calls;
    Quad(white, 0, 0, 8, 8, RED);
    Quad(white, 16, 0, 8, 8, GREEN);
    VertexBatch_Flush();
    std::vector<const GLCall*> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->name, "DrawElements");
    EXPECT_EQ(draws[0]->args, (std::vector<double>{GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, 1}));
    EXPECT_EQ(GLTest_ScreenPixel(4, 4), RED);
    EXPECT_EQ(GLTest_ScreenPixel(20, 4), GREEN);
    EXPECT_EQ(GLTest_ScreenPixel(40, 4), BLACK);
}

TEST_F(VertexBatchTest, AChangeOfTextureKindOrFormatSplitsTheBatch)
{
    GLTexture* first = Flat(WHITE);
    GLTexture* second = Flat(BLUE);
    struct Case {
        const char* what;
        void (*second)(GLTexture* a, GLTexture* b);
        int draws;
    } cases[] = {
        {"same", [](GLTexture* a, GLTexture*) { Quad(a, 8, 8, 8, 8, WHITE); }, 1},
        {"texture", [](GLTexture*, GLTexture* b) { Quad(b, 8, 8, 8, 8, WHITE); }, 2},
        {"format", [](GLTexture* a, GLTexture*) { VertexBatch_Alloc(PR_TRIANGLELIST, a, 16, 3); }, 2},
        {"kind", [](GLTexture* a, GLTexture*) { VertexBatch_Alloc(PR_LINELIST, a, 24, 2); }, 2},
        {"state", [](GLTexture* a, GLTexture*) {
             GR_SetRenderState(&g_GPUStates, RS_ZWRITEENABLE, 1);
             Quad(a, 8, 8, 8, 8, WHITE);
         }, 2},
        {"program", [](GLTexture* a, GLTexture*) {
             ShaderProgram_Request(g_GPUPrograms.inUse);  // a no-op request
             g_GPUPrograms.switchPending = 1;
             Quad(a, 8, 8, 8, 8, WHITE);
         }, 2},
    };
    for (const Case& c : cases) {
        GLCallRecorder calls;
        Quad(first, 0, 0, 8, 8, WHITE);
        c.second(first, second);
        VertexBatch_Flush();
        EXPECT_EQ((int)Draws(calls).size(), c.draws) << c.what;
        GR_SetRenderState(&g_GPUStates, RS_ZWRITEENABLE, 0);
        VertexBatch_Flush();
    }
}

TEST_F(VertexBatchTest, StripsJoinThroughDegenerateVertices)
{
    // Two strips of 4: A0 A1 A2 A3 A3 B0 B0 B1 B2 B3.
    Strip(4, 0);
    Strip(4, 10);
    GLCallRecorder calls;
    VertexBatch_Flush();
    ASSERT_EQ(Draws(calls).size(), 1u);
    EXPECT_EQ(Draws(calls)[0]->args, (std::vector<double>{GL_TRIANGLE_STRIP, 0, 10}));
    std::vector<float> xs;
    for (int i = 0; i < 10; i++) xs.push_back(((const VertexPosColour*)g_GPUBatch.vertices)[i].x);
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 3, 10, 10, 11, 12, 13}));

    // A strip of 3, then one of 4: the new strip starts at index 6.
    Strip(3, 0);
    Strip(4, 10);
    Strip(2, 20);  // the join before the second is filled when the third is asked for
    std::vector<float> queued = QueuedX();
    queued.resize(10);
    EXPECT_EQ(queued, (std::vector<float>{0, 1, 2, 2, 10, 10, 10, 11, 12, 13}));
    EXPECT_EQ(g_GPUBatch.count, 14);
    VertexBatch_Flush();  // and the last join at the flush
    g_GPUBatch.count = 14;
    EXPECT_EQ(QueuedX(), (std::vector<float>{0, 1, 2, 2, 10, 10, 10, 11, 12, 13, 13, 20, 20, 21}));
    g_GPUBatch.count = 0;
}

TEST_F(VertexBatchTest, LineStripsAndFansNeverMerge)
{
    for (int kind : {PR_LINESTRIP, PR_TRIANGLEFAN}) {
        GLCallRecorder calls;
        for (int i = 0; i < 2; i++) {
            auto* v = (VertexPosColour*)VertexBatch_Alloc(kind, nullptr, 16, 3);
            for (int k = 0; k < 3; k++) v[k] = {(float)k, (float)i, 0, WHITE};
        }
        VertexBatch_Flush();
        EXPECT_EQ(Draws(calls).size(), 2u) << kind;
    }
}

TEST_F(VertexBatchTest, AStateChangeDrawsTheQueuedQuadWithTheOldState)
{
    // Half-transparent red over blue: blended first, then written as it is.
    GR_Clear(BLUE, 0, 1, 1.0f);
    GLTexture* white = Flat(WHITE);
    GLCallRecorder calls;
    Quad(white, 0, 0, 16, 16, 0x800000FF);
    GR_SetRenderState(&g_GPUStates, RS_BLENDENABLE, 0);
    Quad(white, 32, 0, 16, 16, 0x800000FF);
    VertexBatch_Flush();
    EXPECT_EQ(Draws(calls).size(), 2u);
    uint32_t blended = GLTest_ScreenPixel(8, 8);
    EXPECT_NEAR((int)(blended & 0xFF), 128, 1);
    EXPECT_NEAR((int)(blended >> 16 & 0xFF), 127, 1);
    EXPECT_EQ(GLTest_ScreenPixel(40, 8) & 0xFFFFFF, 0x0000FFu);
    GR_SetRenderState(&g_GPUStates, RS_BLENDENABLE, 1);
}

TEST_F(VertexBatchTest, AFullBatchIsDrawnFirst)
{
    GLCallRecorder calls;
    ASSERT_NE(VertexBatch_Alloc(PR_POINTLIST, nullptr, 16, 16380), nullptr);
    ASSERT_NE(VertexBatch_Alloc(PR_POINTLIST, nullptr, 16, 2), nullptr);
    EXPECT_EQ(Draws(calls).size(), 1u);
    EXPECT_EQ(g_GPUBatch.count, 2);
    // More than a shared batch takes has a batch of its own, below the vertex limit.
    ASSERT_NE(VertexBatch_Alloc(PR_POINTLIST, nullptr, 16, 16383), nullptr);
    EXPECT_EQ(Draws(calls).size(), 2u);
    EXPECT_EQ(g_GPUBatch.count, 16383);
    EXPECT_EQ(VertexBatch_Alloc(PR_POINTLIST, nullptr, 16, 16384), nullptr);
    EXPECT_EQ(VertexBatch_Alloc(PR_POINTLIST, nullptr, 16, 0), nullptr);
}

TEST_F(VertexBatchTest, AnEmptyFlushStillAppliesStatesAndTheProgramSwitch)
{
    int program = ShaderProgram_Add("attribute vec4 in_Position; void main() { gl_Position = in_Position; }",
                                    "void main() { gl_FragColor = vec4(1.0); }", nullptr, 0, nullptr);
    ASSERT_GE(program, 0);
    GR_SetRenderState(&g_GPUStates, RS_BLENDENABLE, 0);
    ShaderProgram_Request(program);
    GLCallRecorder calls;
    VertexBatch_Flush();
    EXPECT_EQ(batchtest::Draws(calls), 0);
    EXPECT_EQ(calls.Count("Disable"), 1);
    EXPECT_EQ(calls.Count("UseProgram"), 1);
    EXPECT_EQ(g_GPUPrograms.inUse, program);
    ShaderProgram_Request(-1);
    VertexBatch_Flush();
    EXPECT_EQ(g_GPUPrograms.inUse, -1);
    GR_SetRenderState(&g_GPUStates, RS_BLENDENABLE, 1);
}

TEST_F(VertexBatchTest, WideFormatsCountBytesAndNeverPassTheBuffer)
{
    // 32 float4 elements: 512 bytes a vertex, so the buffer holds 1152.
    BuiltinCall(F_VertexFormatBegin, {});
    for (int i = 0; i < 32; i++) BuiltinCall(F_VertexFormatAddCustom, {Real(VERTEX_FLOAT4), Real(5)});
    BuiltinCall end(F_VertexFormatEnd, {});
    int format = (int)end.Real();
    ASSERT_EQ(VertexFormat_Stride(format), 512);
    const uint8_t* bufferEnd = g_GPUBatch.vertices + VERTEX_BATCH_BYTES;
    GLCallRecorder calls;
    int flushes = g_GPUBatch.drawCounter;
    for (int i = 0; i < 10; i++) {
        auto* place = (uint8_t*)VertexBatch_Alloc(PR_TRIANGLELIST, nullptr, format, 300);
        ASSERT_NE(place, nullptr);
        EXPECT_LE(place + 300 * 512, bufferEnd) << i;
        memset(place, 0, 300 * 512);
    }
    // Three requests of 300 fit, the fourth starts a new batch.
    EXPECT_EQ(g_GPUBatch.drawCounter - flushes, 3);
    EXPECT_EQ(VertexBatch_Alloc(PR_TRIANGLELIST, nullptr, format, 1200), nullptr);
}

TEST_F(VertexBatchTest, ABatchOfAnUnknownFormatIsReportedAndDropped)
{
    DebugConsoleCapture console;
    GLCallRecorder calls;
    const int missing = VERTEX_FORMAT_ID_BASE + 7;
    auto* place = (uint8_t*)VertexBatch_Alloc(PR_TRIANGLELIST, nullptr, missing, 3);
    ASSERT_NE(place, nullptr);
    // Room for the widest vertex a format can have.
    memset(place, 0, 3 * VERTEX_FORMAT_MAX_STRIDE);
    VertexBatch_Flush();
    EXPECT_EQ(console.text, "Invalid vertex format: 0x1000007\n");
    EXPECT_EQ(batchtest::Draws(calls), 0);
    // The next batch of a good format draws again.
    VertexBatch_Alloc(PR_TRIANGLELIST, nullptr, 16, 3);
    VertexBatch_Flush();
    EXPECT_EQ(batchtest::Draws(calls), 1);
}

// Quads queued with a texture that is then freed (sprite_delete and the
// like) are drawn with its pixels first, not as white rectangles.
TEST_F(VertexBatchTest, FreeingATextureDrawsTheQuadsQueuedWithIt)
{
    int id = GR_Texture_CreateFromPixels(1, 1, (const uint8_t*)&RED, 4);
    Quad(GR_Texture_Get(id), 0, 0, 8, 8, WHITE);
    GR_Texture_Free(id);
    EXPECT_EQ(g_GPUBatch.texture, nullptr);
    EXPECT_EQ(g_GPUBatch.count, 0);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(4, 4), RED);
}

}  // namespace

namespace {

// Two textures drawn in turn: after the first round only what changes is
// sent (the bind and the pointers); a new matrix is uploaded once; a draw by
// other code in between (own program, own arrays) is followed by a full
// set-up, and the pixels stay right throughout.
TEST_F(VertexBatchTest, RepeatedDrawsSendOnlyWhatChanged)
{
    std::vector<uint32_t> red(16 * 16, RED), green(16 * 16, GREEN);
    GLTexture* pages[2] = {
        GR_Texture_Get(GR_Texture_CreateFromPixels(16, 16, (const uint8_t*)red.data(), 16 * 16 * 4)),
        GR_Texture_Get(GR_Texture_CreateFromPixels(16, 16, (const uint8_t*)green.data(), 16 * 16 * 4))};
    GR_SetRenderState(&g_GPUStates, RS_BLENDENABLE, 0);
    auto round = [&](float y) {
        Quad(pages[0], 0, y, 8, 8, WHITE);
        Quad(pages[1], 8, y, 8, 8, WHITE);
        VertexBatch_Flush();
    };
    round(0);
    {
        GLCallRecorder calls;
        round(0);
        EXPECT_EQ(batchtest::Draws(calls), 2);
        EXPECT_EQ(calls.Count("BindTexture"), 2);
        EXPECT_EQ(calls.Count("UseProgram"), 0);
        EXPECT_EQ(calls.Count("UniformMatrix4fv"), 0);
        EXPECT_EQ(calls.Count("TexParameterf"), 0);
        EXPECT_EQ(calls.Count("EnableVertexAttribArray") + calls.Count("DisableVertexAttribArray"), 0);
    }
    float matrix[16];
    GR_GetMatrix(MATRIX_WORLD, matrix);
    matrix[13] = 16;  // down 16
    GR_SetMatrix(MATRIX_WORLD, matrix);
    {
        GLCallRecorder calls;
        round(0);
        EXPECT_EQ(calls.Count("UniformMatrix4fv"), 1);
    }
    EXPECT_EQ(GLTest_ScreenPixel(4, 20), RED);
    EXPECT_EQ(GLTest_ScreenPixel(12, 20), GREEN);
    matrix[13] = 0;
    GR_SetMatrix(MATRIX_WORLD, matrix);
    // Other code binds its program and arrays and leaves them off.
    GLTest_DrawTexture(pages[1], 32, 32, 8, 8);
    GLCallRecorder calls;
    round(40);
    EXPECT_EQ(calls.Count("UseProgram"), 1);
    EXPECT_GE(calls.Count("EnableVertexAttribArray"), 3);
    EXPECT_EQ(GLTest_ScreenPixel(4, 44), RED);
    EXPECT_EQ(GLTest_ScreenPixel(12, 44), GREEN);
    EXPECT_EQ(GLTest_ScreenPixel(36, 36), GREEN);
    GR_SetRenderState(&g_GPUStates, RS_BLENDENABLE, 1);
}

// The indices of the draws made while it lives, copied at each draw.
class IndexRecorder {
public:
    IndexRecorder()
    {
        real_ = GL.DrawElements;
        seen_ = &draws;
        GL.DrawElements = Record;
    }
    ~IndexRecorder()
    {
        GL.DrawElements = real_;
        seen_ = nullptr;
    }
    std::vector<std::vector<uint16_t>> draws;

private:
    static void Record(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        EXPECT_EQ(mode, (GLenum)GL_TRIANGLES);
        EXPECT_EQ(type, (GLenum)GL_UNSIGNED_SHORT);
        const auto* first = (const uint16_t*)indices;
        seen_->push_back(std::vector<uint16_t>(first, first + count));
        real_(mode, count, type, indices);
    }
    static inline decltype(GL.DrawElements) real_;
    static inline std::vector<std::vector<uint16_t>>* seen_;
};

// Triangle lists go to GL indexed: a quad written as (a, b, c) (c, d, a)
// sends its four corners once, packed to the front of the batch; any other
// run of triangles is sent as written. The pixels are those of the
// triangles as written.
TEST_F(VertexBatchTest, TriangleListsAreDrawnIndexedWithEachQuadsCornersSentOnce)
{
    auto triangle = [](float x, uint32_t colour) {
        auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, nullptr, 24, 3);
        v[0] = {x, 32, 0, colour, 0, 0};
        v[1] = {x + 8, 32, 0, colour, 1, 0};
        v[2] = {x, 40, 0, colour, 0, 1};
    };
    // The corners in another order: (a, b, d) (b, c, d).
    auto otherOrder = [](float x, uint32_t colour) {
        auto* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, nullptr, 24, 6);
        const VertexPosColourUV a = {x, 0, 0, colour, 0, 0}, b = {x + 8, 0, 0, colour, 1, 0},
                                c = {x + 8, 8, 0, colour, 1, 1}, d = {x, 8, 0, colour, 0, 1};
        const VertexPosColourUV order[6] = {a, b, d, b, c, d};
        for (int i = 0; i < 6; i++) v[i] = order[i];
    };
    struct Case {
        const char* name;
        std::function<void()> write;
        std::vector<uint16_t> indices;
        std::vector<float> sentX;  // the packed vertices' x
        std::vector<std::pair<int, uint32_t>> pixels;  // (x, colour) along row 4 or, for triangles, row 33
        int row;
    };
    const Case cases[] = {
        {"two quads",
         [] {
             Quad(nullptr, 0, 0, 8, 8, RED);
             Quad(nullptr, 16, 0, 8, 8, GREEN);
         },
         {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}, {0, 8, 8, 0, 16, 24, 24, 16}, {{4, RED}, {12, BLACK}, {20, GREEN}}, 4},
        {"a triangle before a quad",
         [&] {
             triangle(40, BLUE);
             Quad(nullptr, 0, 32, 8, 8, RED);
         },
         {0, 1, 2, 3, 4, 5, 5, 6, 3}, {40, 48, 40, 0, 8, 8, 0}, {{41, BLUE}, {4, RED}, {20, BLACK}}, 33},
        {"quads with their corners in another order",
         [&] {
             otherOrder(0, RED);
             otherOrder(16, GREEN);
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 8, 0, 8, 8, 0, 16, 24, 16, 24, 24, 16},
         {{4, RED}, {20, GREEN}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Clear(BLACK, 0, 1, 1.0f);
        IndexRecorder indices;
        GLCallRecorder calls;
        c.write();
        VertexBatch_Flush();
        ASSERT_EQ(indices.draws.size(), 1u);
        EXPECT_EQ(calls.Count("DrawArrays"), 0);
        EXPECT_EQ(indices.draws[0], c.indices);
        std::vector<float> sent;
        const auto* packed = (const VertexPosColourUV*)g_GPUBatch.vertices;
        for (size_t i = 0; i < c.sentX.size(); i++) sent.push_back(packed[i].x);
        EXPECT_EQ(sent, c.sentX);
        for (const auto& [x, colour] : c.pixels) EXPECT_EQ(GLTest_ScreenPixel(x, c.row), colour) << "at " << x;
    }
}

}  // namespace
