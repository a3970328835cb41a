/*
 * Runs the surface functions on a live GL context and checks them by return value, by recorded
 * state (target list, stack depth, framebuffer level, viewport and view) and by pixels read back.
 * The fixture resets the runner and starts a black 64 x 64 screen for each test, so ids start
 * again at 0. Most tests create a surface, set it as target, draw, then reset the target. Each set
 * pushes a frame on the surface stack and a framebuffer beside it, so the tests watch that both
 * counts move together. Drawing may still wait in the vertex batch, so screen pixels are read
 * through Screen, which flushes first.
 */
#include "gfx/Surface.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Error.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Window.h"
#include "GLTestContext.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"
#include "image/TBitmap.h"

namespace {

const int SIZE = 64;
// Alpha is the top byte and red the lowest, so 0xFF0000FF is opaque red and 0xFFFF0000 opaque
// blue.
const uint32_t RED = 0xFF0000FF, GREEN = 0xFF00FF00, BLUE = 0xFFFF0000, BLACK = 0xFF000000;

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: it clears what an earlier test left, and the tests count on surface ids
        // beginning at 0.
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        GR_Window_Reset();  // the program-load window over the context's screen
        // Without interpolation a scaled surface keeps hard colour edges, so probes beside an edge
        // can be compared for exact equality.
        GR_SetTextureInterpolation(0);
        GR_Clear(BLACK, 0, 1, 1.0f);
        // The flag is global and outlives the test, so its old value is kept here for TearDown to
        // put back.
        dialogs_ = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
    }
    void TearDown() override
    {
        Runner_ResetAll();
        HeadlessGL_BindScreen();
        g_ShowErrorDialogs = dialogs_;
    }

    static uint32_t Screen(int x, int y)
    {
        // Quads still in the batch have not reached the framebuffer; without the flush a probe
        // could read the colour from before the draw.
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }

    // The message pointer may be null, which std::string must not be built from, so no error reads
    // as an empty string.
    static std::string LastError() { return Error_GetLastMessage() ? Error_GetLastMessage() : ""; }

    bool dialogs_ = false;
};

TEST_F(SurfaceTest, IdsAreSearchedFromTheNextIdAndFailedTexturesLeaveNoRecord)
{
    EXPECT_EQ(Surface_Create(8, 8, -1), 0);
    EXPECT_EQ(Surface_Create(8, 8, -1), 1);
    Surface_Free(0, 0);
    EXPECT_FALSE(Surface_Exists(0));
    // Id 0 is free again, yet the search goes on after the last id given: 0, 1, then 2.
    EXPECT_EQ(Surface_Create(8, 8, -1), 2);
    // A size no texture can have: no surface, and the id is not kept.
    EXPECT_EQ(Surface_Create(0, 8, -1), -1);
    // 3 is the id the refused create would have taken.
    EXPECT_FALSE(Surface_Exists(3));
    // An existing id gets a new texture; a missing one is refused.
    EXPECT_EQ(Surface_Create(16, 4, 1), 1);
    EXPECT_EQ(Surface_GetWidth(1), 16);
    EXPECT_EQ(Surface_GetHeight(1), 4);
    EXPECT_EQ(Surface_Create(8, 8, 40), -1);
    EXPECT_EQ(Surface_GetWidth(40), -1);
    EXPECT_EQ(Surface_GetTexture(40), -1);
}

TEST_F(SurfaceTest, TheApplicationSurfaceKeepsItsSizeAndNeedsTheForcedFree)
{
    // Before it exists its size is the recorded one.
    EXPECT_EQ(Surface_GetWidth(g_GfxSurfaces.appSurfaceId), -1);
    int id = Surface_Create(32, 16, -1);
    // Only this assignment makes the surface the application surface. From here a resize is also
    // recorded in g_GfxWindow, and a free with second argument 0 leaves it in place.
    g_GfxSurfaces.appSurfaceId = id;
    ASSERT_TRUE(Surface_Resize(id, 20, 10));
    EXPECT_EQ(g_GfxWindow.appSurfaceWidth, 20);
    EXPECT_EQ(g_GfxWindow.appSurfaceHeight, 10);
    Surface_Free(id, 0);
    EXPECT_TRUE(Surface_Exists(id));
    // Drops the texture without the forced free: the texture id becomes -1 and the recorded width
    // falls to 1.
    ASSERT_TRUE(Surface_FreeTexture(id));
    EXPECT_EQ(Surface_GetTexture(id), -1);
    EXPECT_EQ(g_GfxWindow.appSurfaceWidth, 1);
    // The second argument 1 forces the free that was ignored above with 0.
    Surface_Free(id, 1);
    EXPECT_FALSE(Surface_Exists(id));
}

TEST_F(SurfaceTest, ATargetDrawsIntoTheSurfaceAndTheResetRestoresTheView)
{
    int id = Surface_Create(16, 8, -1);
    GR_SetViewport(0, 0, SIZE, SIZE);
    GR_SetViewProjection(10.7f, 3.2f, 64.0f, 64.0f, 0.3f);
    // The angle is read back as stored and not compared with 0.3f, so the check holds whatever
    // form the device keeps it in.
    const float angle = GR_Device().viewRect[4];
    ASSERT_TRUE(Surface_SetTarget(0, id));
    EXPECT_EQ(g_GfxSurfaces.targets[0], id);
    // While the surface is the target, viewport and view take its width, 16, in place of the
    // screen's 64.
    EXPECT_EQ(GR_Device().viewport[2], 16);
    EXPECT_EQ(GR_Device().viewRect[2], 16.0f);
    GR_Draw_Clear(RED);
    GR_SetColour(0x00FF00);  // green
    GR_Draw_Rectangle(false, 2, 2, 5, 5);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(g_GfxSurfaces.targets[0], -1);
    // The view position comes back whole: 10.7 as 10 and 3.2 as 3, while the angle returns
    // unchanged.
    EXPECT_EQ(GR_Device().viewRect[0], 10.0f);
    EXPECT_EQ(GR_Device().viewRect[1], 3.0f);
    EXPECT_EQ(GR_Device().viewRect[4], angle);
    EXPECT_EQ(GR_Device().viewport[2], SIZE);
    EXPECT_EQ(GLTest_SurfacePixel(id, 0, 0), RED);
    EXPECT_EQ(GLTest_SurfacePixel(id, 3, 3), GREEN);
    EXPECT_EQ(GLTest_SurfacePixel(id, 15, 7), RED);
    // The screen saw none of it.
    EXPECT_EQ(Screen(3, 3), BLACK);
    // One set allows one reset; with the stack empty a further reset returns false.
    EXPECT_FALSE(Surface_ResetTarget());
}

TEST_F(SurfaceTest, TheStackHoldsThirtySixFramesAndARefusedPushChangesNothing)
{
    int id = Surface_Create(4, 4, -1);
    // The same surface may be pushed again and again; each push takes a frame of its own.
    for (int i = 0; i < SURFACE_STACK_FRAMES; i++) ASSERT_TRUE(Surface_SetTarget(0, id)) << i;
    EXPECT_FALSE(Surface_SetTarget(0, id));
    // The refused push must leave both stacks at the same depth, or the resets below would run out
    // on one before the other.
    EXPECT_EQ(Surface_StackDepth(), SURFACE_STACK_FRAMES);
    EXPECT_EQ(TexturesM_State().framebuffers.level, SURFACE_STACK_FRAMES);
    for (int i = 0; i < SURFACE_STACK_FRAMES; i++) ASSERT_TRUE(Surface_ResetTarget()) << i;
    EXPECT_FALSE(Surface_ResetTarget());
    EXPECT_EQ(TexturesM_State().framebuffers.level, 0);

    // A framebuffer stack filled by others refuses the push: the surface
    // stack stays as it was, with the message.
    while (PushFramebuffer()) {
    }
    // The loop above filled only the framebuffer stack and the surface stack is empty, so the
    // refusal below can come from the framebuffer stack alone.
    int level = TexturesM_State().framebuffers.level;
    EXPECT_FALSE(Surface_SetTarget(0, id));
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(TexturesM_State().framebuffers.level, level);
    EXPECT_EQ(g_GfxSurfaces.targets[0], -1);
    EXPECT_EQ(LastError(),
              "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    // These pushes have no surface frames, so Surface_ResetTarget cannot undo them; they are
    // popped directly.
    while (PopFramebuffer()) {
    }
}

TEST_F(SurfaceTest, RefusedTargetsAreNotRecorded)
{
    int id = Surface_Create(4, 4, -1);
    EXPECT_FALSE(Surface_SetTarget(4, id));
    // No surface 9 was created, so a valid target index does not help.
    EXPECT_FALSE(Surface_SetTarget(0, 9));
    // One render target on this device: target 1 is refused and not kept,
    // so freeing the surface resets nothing.
    EXPECT_FALSE(Surface_SetTarget(1, id));
    EXPECT_EQ(g_GfxSurfaces.targets[1], -1);
    int outer = Surface_Create(4, 4, -1);
    ASSERT_TRUE(Surface_SetTarget(0, outer));
    Surface_Free(id, 0);
    // The outer target is still current: the freed surface was recorded in no target, so its free
    // unwound nothing.
    EXPECT_EQ(g_GfxSurfaces.targets[0], outer);
    EXPECT_TRUE(Surface_ResetTarget());
}

TEST_F(SurfaceTest, FreeingTheCurrentTargetGoesBackToThePreviousOne)
{
    int outer = Surface_Create(8, 8, -1);
    int inner = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, outer));
    GR_Draw_Clear(BLUE);
    ASSERT_TRUE(Surface_SetTarget(0, inner));
    ASSERT_TRUE(Surface_SetTarget(0, inner));
    // The surface fills the two top frames, so a single free has to unwind both: the depth goes
    // from 3 to 1.
    Surface_Free(inner, 0);
    EXPECT_FALSE(Surface_Exists(inner));
    EXPECT_EQ(g_GfxSurfaces.targets[0], outer);
    EXPECT_EQ(Surface_StackDepth(), 1);
    // Clearing after the free shows that drawing really goes to the outer surface again and not
    // just that the record names it: its blue turns green.
    GR_Draw_Clear(GREEN);
    EXPECT_EQ(GLTest_SurfacePixel(outer, 4, 4), GREEN);
    EXPECT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Screen(4, 4), BLACK);
    // Everything freed at a display reset, targets first.
    ASSERT_TRUE(Surface_SetTarget(0, outer));
    // Called with a target still set, so it has to empty both stacks as well as free the surfaces.
    Surface_FreeAll();
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(TexturesM_State().framebuffers.level, 0);
    EXPECT_FALSE(Surface_Exists(outer));
    EXPECT_EQ(g_GfxSurfaces.appSurfaceId, SURFACE_APP_NONE);
}

// A surface freed while a target above it is drawn keeps its framebuffer
// until drawing has left it, so the reset returns to a whole framebuffer;
// draw_texture_flush while drawing leaves the targets of the stack alone.
TEST_F(SurfaceTest, TargetsInTheStackKeepTheirFramebuffers)
{
    int lower = Surface_Create(8, 8, -1), upper = Surface_Create(8, 8, -1);
    // Taken before the free, because the surface's record, and with it the way to its texture, is
    // gone afterwards.
    int lowerTexture = Surface_GetTexture(lower);
    ASSERT_TRUE(Surface_SetTarget(0, lower));
    ASSERT_TRUE(Surface_SetTarget(0, upper));
    Surface_Free(lower, 0);
    EXPECT_FALSE(Surface_Exists(lower));
    // Both surfaces are on the stack here, the lower one already freed, so the flush must spare
    // the two framebuffers.
    GR_Texture_FlushAll();
    GR_Draw_Clear(GREEN);
    EXPECT_EQ(GLTest_SurfacePixel(upper, 4, 4), GREEN);
    EXPECT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(GL.CheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    // The reset has just returned to the lower surface, so its texture must still exist; the
    // second reset leaves it, and only then is the texture gone.
    EXPECT_NE(GR_Texture_Get(lowerTexture), nullptr);
    EXPECT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(GR_Texture_Get(lowerTexture), nullptr);
    EXPECT_EQ(TexturesM_State().framebuffers.level, 0);
    // A red screen pixel proves that drawing reaches the screen again after the last reset.
    GR_Draw_Clear(RED);
    EXPECT_EQ(Screen(4, 4), RED);
    // Outside drawing, the flush drops a surface's objects as before.
    GR_Texture_FlushAll();
    EXPECT_EQ(GR_Texture_Get(Surface_GetTexture(upper))->framebuffer, TEXTURE_NO_NAME);
}

TEST_F(SurfaceTest, SurfacesDrawInEveryForm)
{
    // A 4 x 2 surface: red, its right half green.
    int id = Surface_Create(4, 2, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    GR_Draw_Clear(RED);
    GR_SetColour(0x00FF00);
    // Both corners are drawn, so x 2 to 3 and y 0 to 1 fill the right half.
    GR_Draw_Rectangle(false, 2, 0, 3, 1);
    ASSERT_TRUE(Surface_ResetTarget());

    struct Probe {
        int x, y;
        uint32_t colour;
    };
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing and get the surface
        // id as their argument.
        void (*draw)(int id);
        Probe probes[4];
    };
    // Probes sit just inside and just outside the drawn area. Plain at (10, 10) covers x 10 to 13
    // and y 10 to 11, so (14, 10) and (10, 12) stay black. Tiled, x 62 is column 62 % 4 = 2 of the
    // surface, which is green.
    const Case cases[] = {
        {"plain", [](int s) { Surface_Draw(s, 10, 10); }, {{10, 10, RED}, {13, 11, GREEN}, {14, 10, BLACK}, {10, 12, BLACK}}},
        // 4 x 2 stretched to 8 x 8: scales 2 and 4.
        {"stretched",
         [](int s) { Surface_DrawStretched(s, 0xFFFFFF, 10, 10, 8, 8, 1); },
         {{13, 17, RED}, {14, 10, GREEN}, {17, 17, GREEN}, {18, 10, BLACK}}},
        {"ext", [](int s) { Surface_DrawExt(s, 0xFFFFFF, 20, 20, 2, 2, 0, 1); },
         {{21, 21, RED}, {27, 23, GREEN}, {28, 20, BLACK}, {20, 24, BLACK}}},
        // The right half alone at (30, 30), twice as large.
        {"part",
         [](int s) { Surface_DrawPart(s, 0xFFFFFF, 2, 0, 2, 2, 30, 30, 2, 2, 1); },
         {{30, 30, GREEN}, {33, 33, GREEN}, {34, 30, BLACK}, {29, 30, BLACK}}},
        {"general",
         [](int s) { Surface_DrawGeneral(s, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 2, 2, 40, 40, 1, 1, 0, 1); },
         {{40, 40, RED}, {41, 41, RED}, {42, 40, BLACK}, {40, 42, BLACK}}},
        // Tiled across the row from x 0: red, red, green, green, red ...
        {"tiled",
         [](int s) { Surface_DrawTiled(s, true, false, 0xFFFFFF, 0, 50, 1, 1, 0, 0, SIZE, SIZE, 1); },
         {{4, 50, RED}, {6, 51, GREEN}, {62, 50, GREEN}, {5, 52, BLACK}}},
    };
    for (const Case& c : cases) {
        // The cases overlap on the screen, so without a clear a black probe could hit what the
        // case before drew.
        GR_Clear(BLACK, 0, 1, 1.0f);
        c.draw(id);
        for (const Probe& p : c.probes) EXPECT_EQ(Screen(p.x, p.y), p.colour) << c.name << " " << p.x << "," << p.y;
    }

    EXPECT_FALSE(Surface_DrawPart(77, 0xFFFFFF, 0, 0, 1, 1, 0, 0, 1, 1, 1));
    EXPECT_NE(LastError().find("Trying to use non-existing surface."), std::string::npos);
}

TEST_F(SurfaceTest, ASurfaceReadsBackAsABitmap)
{
    int id = Surface_Create(4, 4, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    GR_Draw_Clear(BLUE);
    ASSERT_TRUE(Surface_ResetTarget());
    // Width and height differ, so swapped sizes would show. The caller owns the bitmap and deletes
    // it.
    IBitmap* bitmap = Surface_ToBitmap(id, 1, 1, 2, 3);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 2);
    EXPECT_EQ(bitmap->GetHeight(), 3);
    delete bitmap;
    EXPECT_EQ(Surface_ToBitmap(9, 0, 0, 1, 1), nullptr);
}

// A surface whose texture is larger than it is cleared one pixel further
// while it is seen whole; a smaller viewport clears only itself.
TEST_F(SurfaceTest, TheClearOfASurfaceReachesOnePixelPastItsEdge)
{
    // Set to 0 before the create, because the texture size is chosen there: 5 x 3 is rounded up to
    // 8 x 4. The flag is global and is put back at the end.
    const uint8_t npot = g_GPUCaps.npotSupported;
    g_GPUCaps.npotSupported = 0;
    int id = Surface_Create(5, 3, -1);  // an 8 x 4 texture
    int textureWidth = 0, textureHeight = 0;
    ASSERT_TRUE(GR_Texture_GetTextureSize(Surface_GetTexture(id), &textureWidth, &textureHeight));
    ASSERT_EQ(textureWidth, 8);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    // The whole texture is made black first, so that the pixels past the surface's edge have a
    // known colour.
    GR_SetViewport(0, 0, 8, 4);
    GR_Draw_Clear(BLACK);
    GR_SetViewport(0, 0, 5, 3);
    GR_Draw_Clear(RED);
    EXPECT_EQ(GR_Device().viewport[2], 5);
    // The surface's columns are 0 to 4 and its rows 0 to 2. Column 5 and row 3 are the one extra
    // pixel and turn red; column 6 is beyond it and stays black.
    EXPECT_EQ(GLTest_SurfacePixel(id, 5, 1), RED);
    EXPECT_EQ(GLTest_SurfacePixel(id, 6, 1), BLACK);
    EXPECT_EQ(GLTest_SurfacePixel(id, 1, 3), RED);
    // A viewport smaller than the surface gets no extra pixel: column 2, just past it, stays red.
    GR_SetViewport(0, 0, 2, 2);
    GR_Draw_Clear(GREEN);
    EXPECT_EQ(GLTest_SurfacePixel(id, 1, 1), GREEN);
    EXPECT_EQ(GLTest_SurfacePixel(id, 2, 1), RED);
    g_GPUCaps.npotSupported = npot;
    EXPECT_TRUE(Surface_ResetTarget());
}

}  // namespace
