/*
 * Checks reading pixels back from the bound target, from textures and from surfaces, and copying
 * within one surface, by painting known colours and comparing the words returned. To paint a
 * surface, a test pushes the framebuffer, sets the surface as target, fills it and pops, which
 * brings the screen back. A read that does not fit gives null.
 */
#include "gpu/ReadBack.h"

#include <vector>

#include "core/MemoryManager.h"
#include "GLTestContext.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"

namespace {

// Red is the lowest byte and alpha the highest, so 0xFFFF0000 is blue.
const uint32_t RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u;

class ReadBackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(GLTest_StartGraphics(64, 64)); }
    void TearDown() override { Runner_ResetAll(); }

    // A render target of width x height filled with colour, the screen bound again.
    static GLTexture* Surface(int width, int height, uint32_t colour)
    {
        GLTexture* surface = NewTexture(width, height, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
        // EXPECT is used since ASSERT needs a function that returns void.
        EXPECT_TRUE(PushFramebuffer());
        EXPECT_TRUE(SetRenderTarget(0, surface));
        GLTest_Fill(0, 0, width, height, colour);
        EXPECT_TRUE(PopFramebuffer());
        return surface;
    }
};

// The target is read in GL's rows, bottom first, and what the batch still
// holds is drawn before the read.
TEST_F(ReadBackTest, TheTargetIsReadInGLRowsAfterTheBatch)
{
    GLTest_Fill(0, 0, 64, 64, BLUE);
    GLTest_Fill(0, 0, 64, 1, RED);  // GL's row 0
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With all three matrices set to the identity, positions are clip coordinates: x from 0 to 1
    // is the right half of the 64 columns.
    for (int m = 0; m < 3; m++) GR_SetMatrix(m, identity);
    auto* v = (VertexPosColour*)VertexBatch_Alloc(PR_TRIANGLESTRIP, nullptr, 16, 4);
    ASSERT_NE(v, nullptr);
    // A quad over GL's columns 32..63 in green.
    const float corners[4][2] = {{0, -1}, {0, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; i++) v[i] = VertexPosColour{corners[i][0], corners[i][1], 0.5f, GREEN};
    // The quad is still queued here, so green appears only if the read draws the batch first.
    // Columns 30 and 31 lie left of the quad and show red in row 0 and blue in row 1, which fixes
    // the row order.
    std::vector<uint32_t> pixels = GLTest_Words(GR_ReadTargetPixels(30, 0, 4, 2), 8);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{RED, RED, GREEN, GREEN, BLUE, BLUE, GREEN, GREEN}));
}

TEST_F(ReadBackTest, TexturesAndSurfacesAreReadWhereTheyHoldPixels)
{
    std::vector<uint32_t> image(12);
    // Each pixel carries its own index, y * 4 + x, so the 2 x 2 block at (1, 1) must be 5, 6, 9
    // and 10.
    for (int i = 0; i < 12; i++) image[i] = 0xFF000000u | (uint32_t)i;
    GLTexture* plain = CreateTextureFromPixels(image.data(), 4, 3, nullptr);
    EXPECT_EQ(GLTest_Words(GR_ReadTexturePixels(plain, 1, 1, 2, 2), 4),
              (std::vector<uint32_t>{image[5], image[6], image[9], image[10]}));
    // The store is 4 x 4: its padding is there, beyond it nothing.
    EXPECT_EQ(GLTest_Words(GR_ReadTexturePixels(plain, 0, 3, 1, 1), 1)[0], 0u);
    EXPECT_EQ(GR_ReadTexturePixels(plain, 3, 3, 2, 1), nullptr);
    EXPECT_EQ(GR_ReadTexturePixels(plain, -1, 0, 1, 1), nullptr);
    // A plain texture can be read as a texture but is refused as a surface.
    EXPECT_EQ(GR_ReadSurfacePixels(plain, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(GR_ReadTexturePixels(nullptr, 0, 0, 1, 1), nullptr);

    GLTexture* surface = Surface(8, 4, RED);
    ASSERT_TRUE(PushFramebuffer());
    ASSERT_TRUE(SetRenderTarget(0, surface));
    // One blue texel at (2, 1), so a read two wide from (1, 1) gives red, then blue.
    GLTest_Fill(2, 1, 1, 1, BLUE);
    ASSERT_TRUE(PopFramebuffer());
    EXPECT_EQ(GLTest_Words(GR_ReadSurfacePixels(surface, 1, 1, 2, 1), 2), (std::vector<uint32_t>{RED, BLUE}));
    EXPECT_EQ(GLTest_Words(GR_ReadTexturePixels(surface, 2, 1, 1, 1), 1)[0], BLUE);
    // Columns 7 and 8 are asked for, but the last one is 7.
    EXPECT_EQ(GR_ReadSurfacePixels(surface, 7, 0, 2, 1), nullptr);
    EXPECT_EQ(GR_ReadSurfacePixels(surface, 0, 0, 0, 1), nullptr);
    GLint bound = 0;
    GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((uint32_t)bound, HeadlessGL_ScreenFramebuffer());
}

// A copy within one surface moves the bytes, overlapping included, and
// leaves the screen bound.
TEST_F(ReadBackTest, CopiesWithinASurfaceMoveTheBytes)
{
    GLTexture* surface = Surface(8, 8, GREEN);
    ASSERT_TRUE(PushFramebuffer());
    ASSERT_TRUE(SetRenderTarget(0, surface));
    GLTest_Fill(0, 0, 2, 2, RED);
    ASSERT_TRUE(PopFramebuffer());
    // The destination (1, 1) comes before the source (0, 0), and the two blocks share texel (1,
    // 1). Row 2 was all green, so red in its columns 1 and 2 can only come from the copy.
    GR_CopyWithinTexture(surface, 1, 1, 0, 0, 2, 2);
    std::vector<uint32_t> row0 = GLTest_Words(GR_ReadSurfacePixels(surface, 0, 0, 4, 1), 4);
    std::vector<uint32_t> row2 = GLTest_Words(GR_ReadSurfacePixels(surface, 0, 2, 4, 1), 4);
    EXPECT_EQ(row0, (std::vector<uint32_t>{RED, RED, GREEN, GREEN}));
    EXPECT_EQ(row2, (std::vector<uint32_t>{GREEN, RED, RED, GREEN}));
    GLint bound = 0;
    GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((uint32_t)bound, HeadlessGL_ScreenFramebuffer());
}

}  // namespace
