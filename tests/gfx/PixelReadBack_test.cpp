/*
 * Checks reading pixels back from the screen and from surfaces, and copying rectangles between
 * textures. The tests paint known colours, read a rectangle and compare words, mainly to pin down
 * which row comes first, how rectangles are clipped and when room positions are scaled. Screen
 * reads follow the current render target and Current_Room, so the fixture starts without a room
 * and the tests that set one clear it again. Painting into a texture is wrapped in a framebuffer
 * push and pop, which returns drawing to the previous target.
 */
#include "gfx/PixelReadBack.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/MemoryManager.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Surface.h"
#include "GLTestContext.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/ReadBack.h"
#include "gpu/TexturesM.h"
#include "host/Runner_Reset.h"
#include "image/TBitmap.h"
#include "room/Room.h"

namespace {

// Each word holds alpha in the top byte and red in the lowest, so red is 0xFF0000FF.
const uint32_t RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u;

class PixelReadBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GLTest_StartGraphics(64, 64));
        // Without a room, positions are taken as back-buffer pixels and not scaled.
        Current_Room = nullptr;
    }
    void TearDown() override { Runner_ResetAll(); }
};

TEST_F(PixelReadBackTest, ScreenRowsComeTopFirst)
{
    GLTest_Fill(0, 0, 64, 64, BLUE);
    // GL counts rows from the bottom, so row 63 of 64 is the top of the screen. The read must turn
    // the rows round for red to come first.
    GLTest_Fill(0, 63, 64, 1, RED);  // the screen's top row
    int width = 0, rows = 0;
    uint8_t* block = GR_ReadScreenPixels(64, 64, 0, 0, 4, 2, &width, &rows);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(GLTest_Words(block, 8), (std::vector<uint32_t>{RED, RED, RED, RED, BLUE, BLUE, BLUE, BLUE}));
}

// While a surface is the target (the application surface in a draw event)
// the screen reads read that surface, top row first as it was drawn, in its
// own pixels and clipped to its size.
TEST_F(PixelReadBackTest, ScreenReadsWhileASurfaceIsTheTargetReadItUpright)
{
    int surface = Surface_Create(16, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(BLUE, 0, 1, 1.0f);
    GR_SetColour(0x0000FF);
    GR_Draw_Rectangle(false, 0, 0, 15, 0);  // the surface's top row
    // A 32 x 32 room would double positions on the 64 x 64 screen. The reads below must ignore it:
    // doubled, row 7 would become 14, outside the 8 rows of the surface.
    CRoom room;
    room.width = room.height = 32;
    Current_Room = &room;
    int width = 0, rows = 0;
    uint8_t* block = GR_ReadScreenPixels(64, 64, 0, 0, 4, 2, &width, &rows);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GLTest_Words(block, 8), (std::vector<uint32_t>{RED, RED, RED, RED, BLUE, BLUE, BLUE, BLUE}));
    EXPECT_EQ(GR_GetPixel(3, 0), RED);
    EXPECT_EQ(GR_GetPixel(3, 7), BLUE);
    // From (14, 6) only 2 columns and 2 rows of the 16 x 8 surface remain.
    IBitmap* image = GR_CaptureScreenRect(14, 6, 10, 10);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(image->GetHeight(), 2);
    delete image;
    // The room is a local variable, so the global pointer has to be cleared before it goes out of
    // scope.
    Current_Room = nullptr;
    EXPECT_TRUE(Surface_ResetTarget());
    Surface_Free(surface, 1);
}

TEST_F(PixelReadBackTest, RectanglesAreClippedToTheBackBuffer)
{
    GLTest_Fill(0, 0, 64, 64, GREEN);
    // The red column shows where a clipped read begins: a rectangle starting at x = -2 must yield
    // column 0 as its first pixel.
    GLTest_Fill(0, 0, 1, 64, RED);  // the left column
    // A rectangle loses the part that lies outside. With x = -2 and a width of 4, columns 0 and 1
    // remain; with y = -3 and a height of 5, rows 0 and 1 remain. If nothing is left, the block is
    // null and both sizes are 0.
    struct Case {
        int x, y, w, h;
        int width, rows;
        uint32_t first;
    } cases[] = {
        {64, 0, 1, 1, 0, 0, 0},    {0, 64, 1, 1, 0, 0, 0},      {-1, -1, 1, 1, 0, 0, 0},
        {100, 100, 1, 1, 0, 0, 0}, {5, 5, 0, 3, 0, 0, 0},       {62, 0, 4, 1, 2, 1, GREEN},
        {-2, 0, 4, 1, 2, 1, RED},  {0, -3, 1, 5, 1, 2, RED},    {60, 60, 10, 10, 4, 4, GREEN},
        {-10, -10, 100, 100, 64, 64, RED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        // Starting at -1 shows that the sizes are written even when nothing is read.
        int width = -1, rows = -1;
        uint8_t* block = GR_ReadScreenPixels(64, 64, c.x, c.y, c.w, c.h, &width, &rows);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(rows, c.rows);
        if (c.width == 0) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GLTest_Words(block, c.width * c.rows)[0], c.first);
    }
}

TEST_F(PixelReadBackTest, RoomPositionsAreScaledToTheBackBuffer)
{
    GLTest_Fill(0, 0, 64, 64, GREEN);
    // Row 20 from the top is GL row 64 - 21 = 43.
    GLTest_Fill(20, 64 - 21, 1, 1, RED);  // back-buffer pixel (20, 20)
    CRoom room;
    room.width = room.height = 32;
    Current_Room = &room;
    int width = 0, rows = 0;
    // Room position 10 becomes 10 * 64 / 32 = 20. Only the position is scaled: a width of 1 still
    // gives one pixel.
    uint8_t* block = GR_ReadScreenPixels(64, 64, 10, 10, 1, 1, &width, &rows);
    // The pointer to the local room is cleared before the assertions, because a failed one returns
    // from the test at once.
    Current_Room = nullptr;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(GLTest_Words(block, 1)[0], RED);
}

TEST_F(PixelReadBackTest, ScreenCapturesBecomeImagesOfTheClippedRectangle)
{
    GLTest_Fill(0, 0, 64, 64, GREEN);
    // Starting at (60, 62), 4 columns and 2 rows are left of the 64 x 64 screen.
    IBitmap* image = GR_CaptureScreenRect(60, 62, 10, 10);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 4);
    EXPECT_EQ(image->GetHeight(), 2);
    delete image;
    EXPECT_EQ(GR_CaptureScreenRect(64, 0, 1, 1), nullptr);
}

TEST_F(PixelReadBackTest, SurfaceImagesHoldTheSurfacesPixels)
{
    GLTexture* surface = NewTexture(8, 4, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    ASSERT_TRUE(PushFramebuffer());
    ASSERT_TRUE(SetRenderTarget(0, surface));
    GLTest_Fill(0, 0, 8, 4, RED);
    // In a surface, row 1 of the fill is also row 1 of the bitmap, so unlike the screen its rows
    // are not turned round.
    GLTest_Fill(2, 1, 1, 1, BLUE);
    ASSERT_TRUE(PopFramebuffer());
    IBitmap* bitmap = GR_BitmapFromSurface(surface, 0, 0, 8, 4);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 8);
    EXPECT_EQ(bitmap->GetHeight(), 4);
    int pitch = 0;
    const uint8_t* lines = bitmap->Lock(0, nullptr, &pitch);
    ASSERT_NE(lines, nullptr);
    uint32_t pixel = 0;
    // One pitch leads to row 1, and two pixels of 4 bytes each lead to column 2. The pitch is used
    // because a row may take more bytes than its pixels.
    memcpy(&pixel, lines + (size_t)pitch + 2 * 4, 4);
    EXPECT_EQ(pixel, BLUE);
    bitmap->Unlock();
    delete bitmap;
    // Columns 7 and 8 are asked for, but the surface ends at 7. Here a rectangle that reaches over
    // the edge is refused, where a screen capture would be clipped.
    EXPECT_EQ(GR_BitmapFromSurface(surface, 7, 0, 2, 1), nullptr);
}

TEST_F(PixelReadBackTest, CopiesLeaveTheRestAndTheCallersStateAlone)
{
    GLTexture* source = NewTexture(32, 32, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    GLTexture* target = NewTexture(32, 32, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    ASSERT_TRUE(PushFramebuffer());
    ASSERT_TRUE(SetRenderTarget(0, source));
    GLTest_Fill(0, 0, 32, 32, GREEN);
    ASSERT_TRUE(SetRenderTarget(0, target));
    GLTest_Fill(0, 0, 32, 32, RED);
    ASSERT_TRUE(PopFramebuffer());
    // An uneven viewport makes it visible if the copy leaves its own viewport behind.
    GR_SetViewport(3, 4, 50, 40);
    float before[MATRICES_MAX][16];
    for (int i = 0; i < MATRICES_MAX; i++) GR_GetMatrix(i, before[i]);
    GLint viewportBefore[4];
    GL.GetIntegerv(GL_VIEWPORT, viewportBefore);

    GR_CopyTextureRect(target, 8, 8, source, 0, 0, 16, 16);
    std::vector<uint32_t> pixels = GLTest_Words(GR_ReadSurfacePixels(target, 0, 0, 32, 32), 32 * 32);
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            // The 16 x 16 copy placed at (8, 8) covers columns and rows 8 to 23; everything else
            // must still be red.
            bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
            ASSERT_EQ(pixels[(size_t)y * 32 + x], inside ? GREEN : RED) << x << "," << y;
        }
    }
    for (int i = 0; i < MATRICES_MAX; i++) {
        float after[16];
        GR_GetMatrix(i, after);
        EXPECT_EQ(memcmp(after, before[i], sizeof after), 0) << i;
    }
    GLint viewportAfter[4];
    GL.GetIntegerv(GL_VIEWPORT, viewportAfter);
    EXPECT_EQ(memcmp(viewportAfter, viewportBefore, sizeof viewportAfter), 0);
    // The copy has to bind the target texture to draw into it, so the screen framebuffer must be
    // bound again afterwards.
    GLint bound = 0;
    GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((uint32_t)bound, HeadlessGL_ScreenFramebuffer());

    // Clipped at the destination's edge; wholly outside copies nothing.
    GR_CopyTextureRect(target, 28, 0, source, 0, 0, 16, 2);
    // From x = 28 only columns 28 to 31 exist, so the read starting at 27 shows one untouched
    // pixel and then four copied ones.
    EXPECT_EQ(GLTest_Words(GR_ReadSurfacePixels(target, 27, 0, 5, 1), 5),
              (std::vector<uint32_t>{RED, GREEN, GREEN, GREEN, GREEN}));
    GR_CopyTextureRect(target, 40, 40, source, 0, 0, 4, 4);
    GR_CopyTextureRect(target, 0, 0, source, -8, -8, 4, 4);
    EXPECT_EQ(GLTest_Words(GR_ReadSurfacePixels(target, 0, 0, 1, 1), 1)[0], RED);
}

// A copy is drawn: a part keeps its rows in place, and the blend mode and
// colour mask in force apply to it.
TEST_F(PixelReadBackTest, CopiesDrawWithTheCurrentStates)
{
    GLTexture* source = NewTexture(16, 16, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    GLTexture* target = NewTexture(16, 16, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    const uint32_t HALF_RED = 0x800000FFu;
    ASSERT_TRUE(PushFramebuffer());
    ASSERT_TRUE(SetRenderTarget(0, source));
    GLTest_Fill(0, 0, 16, 16, HALF_RED);
    // One row in another colour shows whether the copied part keeps its row order.
    GLTest_Fill(0, 4, 16, 1, GREEN);  // row 4
    ASSERT_TRUE(PopFramebuffer());
    struct Case {
        int blend;             // 1: normal blending
        bool writeGreen;       // colour mask
        uint32_t red, green;   // the copied red and green pixels over blue
    } cases[] = {
        {0, true, HALF_RED, GREEN},
        {1, true, 0xFF7F0080u, GREEN},  // half red over blue
        {0, false, HALF_RED, 0xFF000000u},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PushFramebuffer());
        ASSERT_TRUE(SetRenderTarget(0, target));
        GLTest_Fill(0, 0, 16, 16, BLUE);
        ASSERT_TRUE(PopFramebuffer());
        GR_SetRenderState(GR_States(), RS_BLENDENABLE, c.blend);
        GR_SetColourWriteEnable(1, c.writeGreen ? 1 : 0, 1, 1);
        GR_CopyTextureRect(target, 2, 1, source, 0, 3, 4, 4);  // rows 3..6 to 1..4
        // All channels are enabled again right after the copy, so the mask cannot affect the
        // painting in the next case.
        GR_SetColourWriteEnable(1, 1, 1, 1);
        std::vector<uint32_t> pixels = GLTest_Words(GR_ReadSurfacePixels(target, 0, 0, 16, 16), 16 * 16);
        // Only the three colour channels of the blended pixel are compared; alpha is left out, and
        // each may be off by one from rounding.
        for (int shift = 0; shift < 24; shift += 8) {  // colour channels within rounding
            int got = (int)(pixels[1 * 16 + 3] >> shift & 0xFF), want = (int)(c.red >> shift & 0xFF);
            EXPECT_LE(std::abs(got - want), 1) << c.blend << c.writeGreen << " channel " << shift / 8;
        }
        // Source row 4 is the second row of the part that starts at row 3, so it arrives in target
        // row 2.
        EXPECT_EQ(pixels[2 * 16 + 3], c.green) << c.blend << c.writeGreen;  // the source's row 4
        // Row 5 lies just below the copied rows and column 1 just left of the copied columns, so
        // both pixels must still show the background.
        EXPECT_EQ(pixels[5 * 16 + 3], BLUE);
        EXPECT_EQ(pixels[2 * 16 + 1], BLUE);
    }
    // The last case leaves blending off, so it is switched on again here.
    GR_SetRenderState(GR_States(), RS_BLENDENABLE, 1);
}

}  // namespace
