#include "gfx/Room_Views.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "data/GameHeader.h"
#include "gfx/Camera.h"
#include "gfx/Graphics_Window.h"
#include "GLTestContext.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"

namespace {

class RoomViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        Object_Add(0, "obj_player");
        room_ = new CRoom();
        room_->width = 1000;
        room_->height = 800;
        room_->viewsEnabled = 1;
        Current_Room = room_;
        Room_SetLastInstanceId(100000);
        Room_GUI = RoomGUISettings{-1, -1, 0, ROOM_GUI_OFFSET_UNSET, ROOM_GUI_OFFSET_UNSET, 1.0f, 1.0f};
        g_GfxWindow.appSurfaceWidth = 640;
        g_GfxWindow.appSurfaceHeight = 480;
    }

    void TearDown() override
    {
        Current_Room = nullptr;
        delete room_;
        Runner_ResetAll();
    }

    CRoomView* View(int i, int xport, int yport, int wport, int hport)
    {
        CRoomView* view = room_->views[i];
        view->visible = 1;
        view->xport = xport;
        view->yport = yport;
        view->wport = wport;
        view->hport = hport;
        return view;
    }

    CRoom* room_ = nullptr;
};

TEST_F(RoomViewsTest, ALegacyViewFollowsItsInstanceWithinBordersRoomAndSpeed)
{
    struct Case {
        const char* name;
        float xview, wview;
        int hborder, hspeed;
        float x;
        float expected;
    } cases[] = {
        {"a border over half the view centres, then the room clamp", 0, 640, 700, -1, 100, 0},
        {"speed 0 keeps the view still", 0, 200, 32, 0, 600, 0},
        {"speed -1 jumps", 0, 200, 32, -1, 600, 432},
        {"speed 5 moves 5", 0, 200, 32, 5, 600, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* instance = room_->AddInstance(0, c.x, 10);
        CRoomView* view = View(0, 0, 0, 100, 100);
        view->xview = c.xview;
        view->wview = c.wview;
        view->hborder = c.hborder;
        view->hspeed = c.hspeed;
        view->object = instance->id;
        Room_UpdateViews();
        EXPECT_EQ(view->xview, c.expected);
        EXPECT_EQ(g_GfxWindow.viewPorts[0].viewX, c.expected);
        instance->marked = 1;
        room_->RemoveDeletedInstances();
    }
}

TEST_F(RoomViewsTest, VisibleViewsBecomeRecordsAndSetThePortScales)
{
    View(0, 0, 0, 100, 100);
    View(2, 100, 0, 100, 60)->surfaceId = 3;
    room_->views[2]->angle = 12;
    Room_UpdateViews();
    EXPECT_EQ(g_GfxWindow.activeViewPortCount, 2);
    EXPECT_TRUE(g_GfxWindow.viewPorts[2].active);
    EXPECT_EQ(g_GfxWindow.viewPorts[2].surfaceId, 3);
    EXPECT_EQ(g_GfxWindow.viewPorts[2].angle, 12.0f);
    EXPECT_EQ(g_GfxWindow.viewPorts[2].portX, 100.0f);
    EXPECT_EQ(g_GfxWindow.portScaleX, 640.0f / 200);
    EXPECT_EQ(g_GfxWindow.portScaleY, 480.0f / 100);
    // A hidden view's record goes.
    room_->views[2]->visible = 0;
    Room_UpdateViews();
    EXPECT_FALSE(g_GfxWindow.viewPorts[2].active);
    EXPECT_EQ(g_GfxWindow.activeViewPortCount, 1);
}

TEST_F(RoomViewsTest, ZeroSizedPortsKeepTheScaleAtOne)
{
    View(0, 10, 10, 0, 0);
    g_GfxWindow.portScaleX = g_GfxWindow.portScaleY = 3;
    Room_UpdateViews();
    EXPECT_EQ(g_GfxWindow.portScaleX, 1.0f);
    EXPECT_EQ(g_GfxWindow.portScaleY, 1.0f);
}

TEST_F(RoomViewsTest, DisabledViewsClearTheRecordsAndKeepTheScales)
{
    View(0, 0, 0, 100, 100);
    Room_UpdateViews();
    g_GfxWindow.portScaleX = 2.5f;
    GR_Window_SetViewPort(9, -1, -1, 0, 0, 1, 1, 0, 0, 1, 1, 0);
    room_->viewsEnabled = 0;
    Room_UpdateViews();
    EXPECT_FALSE(g_GfxWindow.viewPorts[0].active);
    EXPECT_TRUE(g_GfxWindow.viewPorts[9].active);  // beyond the room's views
    EXPECT_EQ(g_GfxWindow.portScaleX, 2.5f);
}

TEST_F(RoomViewsTest, LayerModelViewsUpdateTheirCameras)
{
    GameHeader_SetLayerModel(true);
    CInstance* instance = room_->AddInstance(0, 500, 10);
    CCamera* camera = Camera_Create(&g_GfxCameras);
    camera->viewWidth = camera->viewHeight = 100;
    camera->borderX = 10;
    camera->speedX = -1;
    camera->target = instance->id;
    CRoomView* view = View(1, 0, 0, 100, 100);
    view->cameraId = camera->id;
    view->object = instance->id;  // the legacy follow is not used
    Room_UpdateViews();
    EXPECT_EQ(camera->viewX, 410.0f);
    EXPECT_EQ(view->xview, 0.0f);
    EXPECT_EQ(g_GfxWindow.viewPorts[1].cameraId, camera->id);
}

// The dispatchers' view rectangle: the room area a view's camera sees,
// turned cameras giving the box around the turned area.
TEST_F(RoomViewsTest, AViewsCameraRectIsTheBoxOfWhatItsCameraSees)
{
    GameHeader_SetLayerModel(true);
    CCamera* camera = Camera_Create(&g_GfxCameras);
    camera->viewWidth = 200;
    camera->viewHeight = 100;
    room_->views[2]->cameraId = camera->id;
    struct Case {
        float angle;
        std::array<int32_t, 4> rect;
    } cases[] = {{0, {100, 50, 300, 150}}, {90, {150, 0, 250, 200}}, {180, {100, 50, 300, 150}}};
    for (const Case& c : cases) {
        camera->angle = c.angle;
        Camera_Build2DView(camera, 200, 100);
        std::array<int32_t, 4> rect = {-1, -1, -1, -1};
        Room_ViewCameraRect(2, rect.data());
        for (int i = 0; i < 4; i++) EXPECT_NEAR(rect[(size_t)i], c.rect[(size_t)i], 1) << c.angle << " " << i;
    }
    // No camera, no such view, no room: all 0.
    const std::array<int32_t, 4> none = {0, 0, 0, 0};
    for (int view : {1, -1, ROOM_VIEW_COUNT}) {
        std::array<int32_t, 4> rect = {-1, -1, -1, -1};
        Room_ViewCameraRect(view, rect.data());
        EXPECT_EQ(rect, none) << view;
    }
    Current_Room = nullptr;
    std::array<int32_t, 4> rect = {-1, -1, -1, -1};
    Room_ViewCameraRect(2, rect.data());
    EXPECT_EQ(rect, none);
}

TEST_F(RoomViewsTest, TheGUITransformScalesTheGUISizeOntoTheRenderArea)
{
    g_GfxWindow.windowWidth = g_GfxWindow.displayWidth = 640;
    g_GfxWindow.windowHeight = g_GfxWindow.displayHeight = 480;
    struct Case {
        const char* name;
        RoomGUISettings gui;
        float sx, sy, tx, ty;
    } cases[] = {
        {"no GUI size", {-1, -1, 0, ROOM_GUI_OFFSET_UNSET, ROOM_GUI_OFFSET_UNSET, 1, 1}, 1, 1, -320, -240},
        {"half the size", {320, 240, 0, ROOM_GUI_OFFSET_UNSET, ROOM_GUI_OFFSET_UNSET, 1, 1}, 2, 2, -320, -240},
        {"a size of 0", {0, 0, 0, ROOM_GUI_OFFSET_UNSET, ROOM_GUI_OFFSET_UNSET, 1, 1}, 1, 1, -320, -240},
        {"maximised, offsets unset", {-1, -1, 1, ROOM_GUI_OFFSET_UNSET, ROOM_GUI_OFFSET_UNSET, 3, 2}, 3, 2, -320, -240},
        {"maximised with offsets", {-1, -1, 1, 10, 20, 1, 1}, 1, 1, -310, -220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room_GUI = c.gui;
        float view[16], inverse[16], sx, sy, tx, ty;
        Room_ComputeGUIMatrix(view, inverse, &sx, &sy, &tx, &ty);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
        EXPECT_EQ(tx, c.tx);
        EXPECT_EQ(ty, c.ty);
        // A GUI point through the view matrix, then back through the
        // inverse from window pixels.
        float gx = 17, gy = 9;
        float windowX = gx * view[0] + view[12] + 320, windowY = gy * view[5] + view[13] + 240;
        EXPECT_FLOAT_EQ(windowX * Room_InverseGUIMatrix[0] + Room_InverseGUIMatrix[12], gx);
        EXPECT_FLOAT_EQ(windowY * Room_InverseGUIMatrix[5] + Room_InverseGUIMatrix[13], gy);
    }
}

class RoomViewsDrawTest : public RoomViewsTest {
protected:
    void SetUp() override
    {
        RoomViewsTest::SetUp();
        ASSERT_TRUE(GLTest_StartGraphics(64, 64));
    }
};

TEST_F(RoomViewsDrawTest, ARoomAsksForItsViewsExtentOrItsSizeWithinTheDisplay)
{
    struct Case {
        const char* name;
        bool views;
        int width, height;
        std::array<int, 2> screen;
    } cases[] = {
        {"the views' extent", true, 1000, 1000, {48, 40}},
        {"the room's size", false, 30, 20, {30, 20}},
        {"at most the display", false, 100, 200, {64, 64}},
    };
    View(0, 8, 0, 40, 40);
    View(1, 0, 30, 4, 4)->visible = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room_->viewsEnabled = c.views;
        room_->width = c.width;
        room_->height = c.height;
        Room_ResizeWindow();
        EXPECT_EQ((std::array<int, 2>{GR_Device().screenWidth, GR_Device().screenHeight}), c.screen);
    }
}

TEST_F(RoomViewsDrawTest, AViewAreaIsSetThroughTheDefaultCamera)
{
    Room_SetViewArea(0, 0, 10, 10, 0);  // no default camera: nothing
    EXPECT_EQ(Camera_GetActive(&g_GfxCameras), nullptr);
    DefaultCameraId = Camera_Create(&g_GfxCameras)->id;
    Room_SetViewArea(16, 8, 32, 24, 0);
    CCamera* camera = Camera_Find(&g_GfxCameras, DefaultCameraId);
    EXPECT_EQ(Camera_GetActive(&g_GfxCameras), camera);
    EXPECT_EQ(camera->viewX, 16.0f);
    EXPECT_EQ(camera->viewHeight, 24.0f);
    const float rect[5] = {16, 8, 32, 24, 0};
    for (int i = 0; i < 5; i++) EXPECT_NEAR(GR_Device().viewRect[i], rect[i], 1e-4) << i;
    EXPECT_EQ((std::vector<int32_t>(GR_Device().viewBounds, GR_Device().viewBounds + 4)), (std::vector<int32_t>{15, 7, 48, 32}));
    // A room point through the device's matrices: the top-left corner at the
    // top-left of the screen.
    const float* m = GR_Device().matrices[MATRIX_WORLD_VIEW_PROJECTION];
    EXPECT_FLOAT_EQ(16 * m[0] + 8 * m[4] + m[12], -1.0f);
    EXPECT_FLOAT_EQ(16 * m[1] + 8 * m[5] + m[13], 1.0f);
    // A perspective default camera gets a perspective view of the area.
    float perspective[16];
    Matrix_BuildPerspective(perspective, 1, 1, 1, 100);
    Camera_SetProjMat(camera, perspective);
    Room_SetViewArea(0, 0, 40, 20, 0);
    EXPECT_FALSE(Camera_Is2D(camera));
    EXPECT_EQ((std::vector<float>(GR_Device().viewRect, GR_Device().viewRect + 5)), (std::vector<float>{0, 0, 40, 20, 0}));
}

TEST_F(RoomViewsDrawTest, TheGUIRegionIsTheWindowSeenThroughTheGUITransform)
{
    g_GfxWindow.windowWidth = g_GfxWindow.displayWidth = 64;
    g_GfxWindow.windowHeight = g_GfxWindow.displayHeight = 64;
    g_GfxWindow.appSurfaceWidth = g_GfxWindow.appSurfaceHeight = 64;
    Room_GUI.width = 32;
    Room_GUI.height = 128;
    Room_ResetProjection();
    const int32_t* rect = g_GfxViews.rectangle;
    EXPECT_EQ((std::vector<int32_t>(rect, rect + 4)), (std::vector<int32_t>{0, 0, 32, 128}));
    EXPECT_EQ((std::vector<int32_t>(GR_Device().viewport, GR_Device().viewport + 4)), (std::vector<int32_t>{0, 0, 64, 64}));
    // GUI (31, 127) lands on window pixel (62, 63).
    const float* m = GR_Device().matrices[MATRIX_WORLD_VIEW_PROJECTION];
    EXPECT_FLOAT_EQ(31 * m[0] + 127 * m[4] + m[12], (62.0f / 64) * 2 - 1);
    EXPECT_FLOAT_EQ(31 * m[1] + 127 * m[5] + m[13], 1 - (63.5f / 64) * 2);
}

}  // namespace
