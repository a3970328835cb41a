/*
 * Checks how window and mouse positions become room positions and back again, through letterbox
 * bars, view ports, rotation and cameras, and how the port records, colour and caption are kept.
 * The conversion tests fill port records through Drawn, then read results through ToRoom or the
 * conversion calls themselves. The room pointer, the device settings and g_GfxWindow are global
 * state shared by the tests, so the runner is reset before and after each fixture test. One test
 * stands outside the fixture and starts graphics of its own to flush textures.
 */
#include "gfx/Graphics_Window.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "GLTestContext.h"
#include "data/GameHeader.h"
#include "gfx/Camera.h"
#include "GLTestContext.h"
#include "gpu/GPU.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "world/InputState.h"

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset must come first, or it could undo the room and window sizes set below.
        Runner_ResetAll();
        room_ = new CRoom();
        // Against the 200 x 100 window the room gives factors of 5 across and 8 down. They differ,
        // so swapped axes show up in the results.
        room_->width = 1000;
        room_->height = 800;
        Current_Room = room_;
        // A window of 200 x 100 showing a render area of the same size.
        g_GfxWindow.displayWidth = g_GfxWindow.windowWidth = g_GfxWindow.appSurfaceWidth = 200;
        g_GfxWindow.displayHeight = g_GfxWindow.windowHeight = g_GfxWindow.appSurfaceHeight = 100;
    }

    void TearDown() override
    {
        // The global pointer is cleared before the room is deleted, so the reset below cannot
        // reach a freed room.
        Current_Room = nullptr;
        delete room_;
        Runner_ResetAll();
    }

    // View i drawn at the port with the room rectangle, visible in the room.
    void Drawn(int i, float px, float py, float pw, float ph, float vx, float vy, float vw, float vh, float angle = 0,
               int surface = -1, int camera = -1)
    {
        // Visibility lives in the room while the port record lives in g_GfxWindow, so a drawn view
        // needs both set. By default the record has surface -1 and camera -1: it draws to no
        // surface and converts through its room rectangle instead of a camera.
        room_->views[i]->visible = 1;
        GR_Window_SetViewPort(i, surface, camera, px, py, pw, ph, vx, vy, vw, vh, angle);
    }

    static std::array<int, 2> ToRoom(int x, int y)
    {
        // Starting at -1 makes an output that was never written visible in the comparison.
        int out[2] = {-1, -1};
        GR_Window_WindowToRoom(x, y, &out[0], &out[1]);
        return {out[0], out[1]};
    }

    static std::array<int, 4> Letterbox()
    {
        // The four values are the edges left, top, right and bottom, not a position with a size.
        int r[4];
        GR_Window_GetAppSurfaceRect(&r[0], &r[1], &r[2], &r[3]);
        return {r[0], r[1], r[2], r[3]};
    }

    CRoom* room_ = nullptr;
};

// The surface is scaled by the smaller of the two display ratios and centred. For 480 x 480 on
// 1024 x 768 that is 768 / 480 = 1.6, so it becomes 768 wide and leaves (1024 - 768) / 2 = 128 on
// each side. Without a usable surface size the whole display is the answer.
TEST_F(WindowTest, TheLetterboxKeepsTheRenderAreasAspectOnTheDisplay)
{
    struct Case {
        bool keep, inUse;
        int surfaceW, surfaceH;
        std::array<int, 4> rect;
    } cases[] = {
        {true, true, 640, 480, {0, 0, 1024, 768}},      // the same aspect: no bars
        {true, true, 480, 480, {128, 0, 896, 768}},     // bars left and right
        {true, true, 1024, 512, {0, 128, 1024, 640}},   // bars above and below
        {false, true, 480, 480, {0, 0, 1024, 768}},     // aspect not kept
        {true, false, 480, 480, {0, 0, 1024, 768}},     // the surface is off
        {true, true, -1, -1, {0, 0, 1024, 768}},        // no surface yet: nothing to keep
        {true, true, 480, 0, {0, 0, 1024, 768}},
    };
    g_GfxWindow.displayWidth = 1024;
    g_GfxWindow.displayHeight = 768;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.surfaceW << " x " << c.surfaceH << " keep " << c.keep);
        GR_Device().keepAspect = c.keep;
        g_GfxWindow.appSurfaceInUse = c.inUse;
        g_GfxWindow.appSurfaceWidth = c.surfaceW;
        g_GfxWindow.appSurfaceHeight = c.surfaceH;
        EXPECT_EQ(Letterbox(), c.rect);
    }
}

TEST_F(WindowTest, AWindowPointConvertsThroughTheViewUnderIt)
{
    // Port units are render pixels here; view 1 shows 400 x 200 of the room
    // in the right half, view 0 the left half at 1:1.
    Drawn(0, 0, 0, 100, 100, 10, 20, 100, 100);
    // Point (150, 50) lies 50 pixels into this port, half its width and height, so it gives 500 +
    // 200 = 700 and 300 + 100 = 400. At (199, 99) the fraction is 0.99, giving 896 and 498.
    Drawn(1, 100, 0, 100, 100, 500, 300, 400, 200);
    struct Case {
        int x, y;
        std::array<int, 2> room;
    } cases[] = {{5, 7, {15, 27}}, {150, 50, {700, 400}}, {199, 99, {896, 498}}};
    for (const Case& c : cases) EXPECT_EQ(ToRoom(c.x, c.y), c.room) << c.x << "," << c.y;
}

TEST_F(WindowTest, OverlapsGoToTheHigherViewAndPointsOutsideEveryViewToTheLowest)
{
    Drawn(0, 0, 0, 100, 100, 0, 0, 100, 100);
    Drawn(3, 50, 50, 100, 50, 600, 600, 100, 50);
    // The point is inside both ports. View 0 would answer (60, 60); view 3 starts at port (50, 50)
    // and room (600, 600), so (610, 610) shows that it won.
    EXPECT_EQ(ToRoom(60, 60), (std::array<int, 2>{610, 610}));
    // Right of both ports: converted through view 0 anyway.
    EXPECT_EQ(ToRoom(190, 10), (std::array<int, 2>{190, 10}));
}

TEST_F(WindowTest, ViewsIntoSurfacesAreNoCandidatesAndTheRoomScaleApplies)
{
    // Surface 4 takes the only visible view out of the search. The window is then stretched over
    // the room: 100 * 1000 / 200 = 500 and 50 * 800 / 100 = 400. Without a room the position comes
    // back unchanged.
    Drawn(0, 0, 0, 200, 100, 50, 50, 100, 100, 0, 4);
    EXPECT_EQ(ToRoom(100, 50), (std::array<int, 2>{500, 400}));
    Current_Room = nullptr;
    EXPECT_EQ(ToRoom(100, 50), (std::array<int, 2>{100, 50}));
}

// The offset from the view's centre is what turns. Point (10, 20) is (-40, -30) from the centre
// (50, 50); at 90 degrees that becomes (30, -40), hence (80, 10), and at 180 degrees (40, 30),
// hence (90, 80).
TEST_F(WindowTest, TurnedViewsRotateAboutTheirCentreAndTinyAnglesCountAsNone)
{
    struct Case {
        float angle;
        int x, y;
        std::array<int, 2> room;
    } cases[] = {
        {0.009f, 10, 20, {10, 20}},
        {90, 10, 20, {80, 10}},
        {180, 10, 20, {90, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Drawn(0, 0, 0, 100, 100, 0, 0, 100, 100, c.angle);
        int out[2] = {};
        GR_Window_PortToRoom(0, c.x, c.y, &out[0], &out[1]);
        EXPECT_EQ((std::array<int, 2>{out[0], out[1]}), c.room);
    }
}

TEST_F(WindowTest, LetterboxBarsAreTakenOffTheWindowPosition)
{
    GR_Device().keepAspect = 1;
    // A square surface on a 300 x 100 display is drawn 100 wide between x = 100 and x = 200, so
    // window x 150 is 50 inside the picture.
    g_GfxWindow.displayWidth = g_GfxWindow.windowWidth = 300;  // a 100-wide bar each side
    g_GfxWindow.displayHeight = g_GfxWindow.windowHeight = 100;
    g_GfxWindow.appSurfaceWidth = g_GfxWindow.appSurfaceHeight = 100;
    Drawn(0, 0, 0, 100, 100, 0, 0, 100, 100);
    EXPECT_EQ(ToRoom(150, 30), (std::array<int, 2>{50, 30}));
    IO_DeviceMouseX[0] = 120;
    IO_DeviceMouseY[0] = 40;
    EXPECT_EQ(GR_Window_ViewsMouseX(0), 20);
    EXPECT_EQ(GR_Window_ViewsMouseY(0), 40);
    EXPECT_EQ(GR_Window_ViewMouseX(0), 20);
    // An unusable record: the position less the bars.
    EXPECT_EQ(GR_Window_ViewMouseX(5), 20);
    // View numbers outside the room's views answer 0 instead of the corrected position.
    EXPECT_EQ(GR_Window_ViewsMouseX(10), 0);
    EXPECT_EQ(GR_Window_ViewsMouseY(-1), 0);
    // The plain mouse position still includes the bar.
    EXPECT_EQ(GR_Window_MouseX(), 120);
}

TEST_F(WindowTest, LayerModelViewsConvertThroughTheirCamera)
{
    GameHeader_SetLayerModel(true);
    CCamera* camera = Camera_Create(&g_GfxCameras);
    camera->viewX = 300;
    camera->viewY = 200;
    camera->viewWidth = 400;
    camera->viewHeight = 200;
    Camera_Build2DView(camera, 500, 300);
    // The record's rectangle equals the camera's, so these first conversions would come out the
    // same by either path. Only the zeroed projection further down shows that the camera's
    // matrices are used.
    Drawn(0, 0, 0, 200, 100, 300, 200, 400, 200, 0, -1, camera->id);
    EXPECT_EQ(ToRoom(100, 50), (std::array<int, 2>{500, 300}));
    // A quarter of the way into the port is a quarter into the camera's view: 300 + 100 = 400 and
    // 200 + 50 = 250. The call back to the port must undo exactly this.
    EXPECT_EQ(ToRoom(50, 25), (std::array<int, 2>{400, 250}));
    int x, y;
    GR_Window_RoomToPort(0, &x, &y, 400, 250);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 25);
    // A camera without an inverse gives finite numbers both ways.
    const float zero[16] = {};
    // An all-zero projection cannot be inverted. Towards the room the result is then (0, 0);
    // towards the port the room position is only rounded.
    Camera_SetProjMat(camera, zero);
    EXPECT_EQ(ToRoom(100, 50), (std::array<int, 2>{0, 0}));
    GR_Window_RoomToPort(0, &x, &y, 400.4f, 249.5f);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 250);
    // A record whose camera is gone keeps the port position.
    Camera_DestroyAll(&g_GfxCameras);
    EXPECT_EQ(ToRoom(100, 50), (std::array<int, 2>{100, 50}));
}

TEST_F(WindowTest, RoomToPortMapsIntoTheDrawnPort)
{
    // Room point (300, 150) is halfway into the view's rectangle, so it lands halfway into the
    // port: 20 + 50 = 70 and 10 + 25 = 35.
    Drawn(2, 20, 10, 100, 50, 200, 100, 200, 100);
    int x, y;
    GR_Window_RoomToPort(2, &x, &y, 300, 150);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 35);
    GR_Window_RoomToPort(4, &x, &y, 300.5f, 151.5f);  // not drawn: rounded, ties to even
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 152);
}

TEST_F(WindowTest, ZeroSizesNeverDivide)
{
    g_GfxWindow.windowWidth = 0;
    g_GfxWindow.windowHeight = 0;
    Drawn(0, 0, 0, 0, 100, 0, 0, 100, 100);  // a port without width: unusable
    // An unusable record leaves the outputs untouched, so the caller's starting values survive.
    int x = -5, y = -5;
    GR_Window_PortToRoom(0, 10, 10, &x, &y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -5);
    // With no records left and a window size of zero there is no scale to apply, and the position
    // passes through unchanged.
    GR_Window_ClearViewPorts();
    EXPECT_EQ(ToRoom(10, 10), (std::array<int, 2>{10, 10}));
}

TEST_F(WindowTest, RecordsCountTheActiveOnes)
{
    // Setting record 0 twice replaces its values but counts it once. Index 31 is accepted and 32
    // ignored, which leaves two active records.
    GR_Window_SetViewPort(0, -1, -1, 0, 0, 1, 1, 0, 0, 1, 1, 0);
    GR_Window_SetViewPort(0, -1, -1, 0, 0, 2, 2, 0, 0, 1, 1, 0);
    GR_Window_SetViewPort(31, -1, -1, 0, 0, 1, 1, 0, 0, 1, 1, 0);
    GR_Window_SetViewPort(32, -1, -1, 0, 0, 1, 1, 0, 0, 1, 1, 0);
    EXPECT_EQ(g_GfxWindow.activeViewPortCount, 2);
    EXPECT_EQ(g_GfxWindow.viewPorts[0].portWidth, 2.0f);
    // Clearing a record that is already clear, or a negative index, must not lower the count
    // again.
    GR_Window_ClearViewPort(0);
    GR_Window_ClearViewPort(0);
    GR_Window_ClearViewPort(-1);
    EXPECT_EQ(g_GfxWindow.activeViewPortCount, 1);
}

TEST_F(WindowTest, ColourCaptionAndTheFixedAnswers)
{
    // The top byte given is dropped and full alpha stored in its place; reading the colour back
    // leaves alpha out.
    GR_Window_SetColour(0x12345678u);
    EXPECT_EQ(g_GfxWindow.windowColour, 0xFF345678u);
    EXPECT_EQ(GR_Window_GetColour(), 0x345678u);
    // The caption is null until it is first set. After that, setting null stores an empty string
    // and does not go back to null.
    EXPECT_EQ(GR_Window_GetCaption(), nullptr);
    GR_Window_SetCaption("");
    ASSERT_NE(GR_Window_GetCaption(), nullptr);
    EXPECT_STREQ(GR_Window_GetCaption(), "");
    GR_Window_SetCaption("Level 2");
    EXPECT_STREQ(GR_Window_GetCaption(), "Level 2");
    GR_Window_SetCaption(nullptr);
    EXPECT_STREQ(GR_Window_GetCaption(), "");
    EXPECT_EQ(GR_Window_GetFullscreen(), 1);
    EXPECT_EQ(GR_Window_GetX(), 0);
    EXPECT_EQ(GR_Window_GetCursor(), 0);
    // Moving or sizing the window has no effect here, so the width stays at the fixture's 200.
    GR_Window_SetRectangle(5, 5, 10, 10);
    EXPECT_EQ(GR_Window_GetWidth(), 200);
    EXPECT_EQ(GR_Window_GetRenderWidth(), 640);
}

TEST(WindowTextureTest, FlushingDropsEveryTexturesGLObjectsAndKeepsTheRecords)
{
    // The textures need live GL objects before the flush, hence the real context.
    ASSERT_TRUE(GLTest_StartGraphics(64, 64));
    GLTexture* target = NewTexture(8, 8, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    GLTexture* plain = NewTexture(4, 4, 1, NEW_TEXTURE_RENDER_TARGET, TEXTURE_FORMAT_RGBA8);
    ASSERT_TRUE(TextureIsRealised(target));
    ASSERT_TRUE(TextureIsRealised(plain));
    GR_Texture_FlushAll();
    for (GLTexture* texture : {target, plain}) {
        EXPECT_FALSE(TextureIsRealised(texture));
        EXPECT_EQ(texture->framebuffer, TEXTURE_NO_NAME);
        // The size belongs to the record, not to the GL object, so it outlives the flush.
        EXPECT_EQ(TextureWidth(texture), texture == target ? 8 : 4);
    }
    FreeTexture(target);
    FreeTexture(plain);
    Runner_ResetAll();
    GPU_ResetState();
}

}  // namespace
