/*
 * Tests cameras from their place in the global list to the pixels they put on the screen. A camera
 * holds a view rectangle and the matrices built from it; an update moves the rectangle after a
 * target and rebuilds the matrices, and applying the camera hands them to the graphics device. The
 * tests check the matrices mostly by sending room points through them to device space. Because the
 * list, the current room and the device are shared state, the fixture resets the runner before and
 * after each test.
 */
#include "gfx/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GLTestContext.h"
#include "gpu/GPUApply.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "gpu/TexturesM.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"
#include "world/WorldTestSupport.h"

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        Object_InitTable();
        Object_Add(0, "obj_player");
        Object_Add(1, "obj_other");
        room_ = new CRoom();
        room_->width = 256;
        room_->height = 256;
        Current_Room = room_;
        // Puts instance ids far above the object indices 0 and 1, so that a camera's target number
        // cannot mean both an object and an instance.
        Room_SetLastInstanceId(100000);
    }

    void TearDown() override
    {
        // The global is cleared before the room is deleted, so the reset that follows cannot reach
        // a freed room through it.
        Current_Room = nullptr;
        delete room_;
        Runner_ResetAll();
    }

    // A camera viewing (x, y, w, h) that follows target.
    static CCamera* Following(int target, float x, float y, float w, float h, float border, float speed)
    {
        CCamera* camera = Camera_Create(&g_GfxCameras);
        camera->viewX = x;
        camera->viewY = y;
        camera->viewWidth = w;
        camera->viewHeight = h;
        camera->borderX = camera->borderY = border;
        camera->speedX = camera->speedY = speed;
        camera->target = target;
        // The builder takes the centre of the view, not its corner: a 32 x 16 view at (10, 20) is
        // built around (26, 28). Without this call the new camera would keep its identity
        // matrices.
        Camera_Build2DView(camera, x + w / 2, y + h / 2);
        return camera;
    }

    static std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (int i = 0; i < g_GfxCameras.count; i++) ids.push_back(g_GfxCameras.cameras[i]->id);
        return ids;
    }

    // A room point through the camera's view x projection to device space.
    static void ToDevice(const CCamera* camera, float x, float y, float* dx, float* dy)
    {
        // Multiplies the row vector (x, y, 0, 1) by the matrix, whose translation sits in elements
        // 12 to 15. The division by w changes nothing for an orthographic camera but is needed for
        // a perspective one.
        const float* m = camera->viewProjection;
        float w = x * m[3] + y * m[7] + m[15];
        *dx = (x * m[0] + y * m[4] + m[12]) / w;
        *dy = (x * m[1] + y * m[5] + m[13]) / w;
    }

    CRoom* room_ = nullptr;
};

TEST_F(CameraTest, IdsGrowAndAreNotReusedUntilAllAreDestroyed)
{
    for (int i = 0; i < 3; i++) Camera_Create(&g_GfxCameras);
    Camera_Destroy(&g_GfxCameras, 1);
    // Gets id 3, although id 1 has just become free: an old id must not come to name a different
    // camera.
    Camera_Create(&g_GfxCameras);
    EXPECT_EQ(Ids(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(Camera_Find(&g_GfxCameras, 1), nullptr);
    EXPECT_EQ(Camera_Find(&g_GfxCameras, 3)->id, 3);
    EXPECT_EQ(Camera_Find(&g_GfxCameras, 2)->id, 2);  // behind the cached slot
    Camera_Destroy(&g_GfxCameras, 7);                 // names none: nothing
    EXPECT_EQ(g_GfxCameras.count, 3);
    // Emptying the list also restarts the numbering, so the next camera has id 0 again.
    Camera_DestroyAll(&g_GfxCameras);
    EXPECT_EQ(Camera_Create(&g_GfxCameras)->id, 0);
}

TEST_F(CameraTest, ANewCameraIsAnIdentity2DCameraWithNothingSet)
{
    CCamera* camera = Camera_Create(&g_GfxCameras);
    float identity[16];
    Matrix_Identity(identity);
    for (const float* matrix : {camera->projection, camera->view, camera->viewProjection, camera->inverseProjection,
                                camera->inverseView, camera->inverseViewProjection}) {
        EXPECT_EQ(std::vector<float>(matrix, matrix + 16), std::vector<float>(identity, identity + 16));
    }
    EXPECT_TRUE(Camera_Is2D(camera));
    EXPECT_EQ(camera->target, -1);
    EXPECT_EQ(camera->beginScript, -1);
    EXPECT_EQ(camera->updateScript, -1);
    EXPECT_EQ(camera->viewWidth, 0.0f);
    EXPECT_EQ(camera->speedX, 0.0f);
    // Following with a zero-sized view and speed 0 never moves it.
    room_->AddInstance(0, 100, 100);
    camera->target = 0;
    Camera_Update(camera);
    EXPECT_EQ(camera->viewX, 0.0f);
    EXPECT_EQ(camera->viewY, 0.0f);
}

TEST_F(CameraTest, TheActiveCameraIsSetClearedAndKeptForUnknownIds)
{
    CCamera* first = Camera_Create(&g_GfxCameras);
    Camera_Create(&g_GfxCameras);
    Camera_SetActive(&g_GfxCameras, 0);
    EXPECT_EQ(Camera_GetActive(&g_GfxCameras), first);
    // An id that names no camera leaves the active one alone, while -1 clears it.
    Camera_SetActive(&g_GfxCameras, 9);
    EXPECT_EQ(Camera_GetActive(&g_GfxCameras), first);
    Camera_SetActive(&g_GfxCameras, -1);
    EXPECT_EQ(Camera_GetActive(&g_GfxCameras), nullptr);
    Camera_SetActive(&g_GfxCameras, 1);
    // Destroying the active camera also clears the active pointer, which would otherwise be left
    // on freed memory.
    Camera_Destroy(&g_GfxCameras, 1);
    EXPECT_EQ(Camera_GetActive(&g_GfxCameras), nullptr);
}

TEST_F(CameraTest, TheFollowKeepsTheTargetInsideItsBordersWithinRoomAndSpeed)
{
    // With the view at 0, size 32 and border 8, the target may move between 8 and 24. At 40 the
    // view goes to 40 + 8 - 32 = 16; from 100, a target at 104 pulls it back to 104 - 8 = 96. A
    // border of 20 exceeds half the view, so the view is centred on the whole part of 100.7: 100 -
    // 16 = 84.
    struct Case {
        const char* name;
        // Speed is the furthest the view may move in one update, and -1 means no limit. The target
        // at 124 asks for 100, but speed 4 gives 4, 8, 12.
        float from, size, border, speed;
        std::vector<float> targets;  // the instance's x, one per update
        // The room's limits come last: 250 asks for 226 and gets 256 - 32 = 224. A view 300 wide
        // ends at 256 - 300 = -44, so the right edge wins over the left.
        std::vector<float> views;    // the view x after each update
    } cases[] = {
        {"inside the borders: still", 0, 32, 8, -1, {16, 23.9f}, {0, 0}},
        {"past the right border", 0, 32, 8, -1, {40}, {16}},
        {"past the left border", 100, 32, 8, -1, {104}, {96}},
        {"a border over half the view centres", 0, 32, 20, -1, {100.7f}, {84}},
        {"the room's left edge", 50, 32, 8, -1, {5}, {0}},
        {"the room's right edge", 0, 32, 8, -1, {250}, {224}},
        {"speed 4 moves 4 a frame", 0, 32, 8, 4, {124, 124, 124}, {4, 8, 12}},
        {"speed 0 keeps the view still", 0, 32, 8, 0, {124}, {0}},
        {"a view wider than the room ends at a negative x", 0, 300, 8, -1, {10}, {-44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At y 16 the target sits in the middle of the 32-high view, so the view does not move
        // vertically and the cases vary x alone.
        CInstance* instance = room_->AddInstance(0, 0, 16);
        CCamera* camera = Following(instance->id, c.from, 0, c.size, 32, c.border, c.speed);
        for (size_t i = 0; i < c.targets.size(); i++) {
            instance->x = c.targets[i];
            Camera_Update(camera);
            EXPECT_EQ(camera->viewX, c.views[i]) << "update " << i;
        }
        // The view is rebuilt around the new position.
        float dx, dy;
        // The view's top-left corner must land on (-1, -1) in device space, which fails if the
        // rectangle moved but the matrices were not rebuilt.
        ToDevice(camera, camera->viewX, camera->viewY, &dx, &dy);
        EXPECT_FLOAT_EQ(dx, -1.0f);
        EXPECT_FLOAT_EQ(dy, -1.0f);
        instance->marked = 1;
        room_->RemoveDeletedInstances();
        Camera_Destroy(&g_GfxCameras, camera->id);
    }
}

TEST_F(CameraTest, AnObjectTargetFollowsItsFirstLiveInstanceAndMissingTargetsLeaveTheView)
{
    CInstance* gone = room_->AddInstance(0, 200, 200);
    CInstance* live = room_->AddInstance(0, 100, 16);
    // The deactivated instance comes first and is passed over. The next one, at 100, puts the view
    // at 100 + 8 - 32 = 76.
    gone->deactivated = 1;
    CCamera* camera = Following(0, 0, 0, 32, 32, 8, -1);
    Camera_Update(camera);
    EXPECT_EQ(camera->viewX, 76.0f);
    live->marked = 1;
    camera->viewX = 5;
    Camera_Update(camera);  // no eligible instance: untouched
    EXPECT_EQ(camera->viewX, 5.0f);
    // An object without instances, an instance id that does not exist, and a negative number that
    // names nothing.
    for (int target : {1, 100500, -7}) {
        camera->target = target;
        Camera_Update(camera);
        EXPECT_EQ(camera->viewX, 5.0f) << target;
    }
}

TEST_F(CameraTest, WithoutATargetOnlyAChangedViewIsRebuilt)
{
    CCamera* camera = Following(-1, 0, 0, 32, 32, 0, -1);
    float saved[16];
    memcpy(saved, camera->view, sizeof saved);
    camera->viewX = 64;
    Camera_Update(camera);
    // Writing viewX alone does not touch the matrices of a camera without a target;
    // CameraViewChanged has to be set for the update to rebuild them.
    EXPECT_EQ(std::vector<float>(camera->view, camera->view + 16), std::vector<float>(saved, saved + 16));
    camera->CameraViewChanged = 1;
    Camera_Update(camera);
    float dx, dy;
    ToDevice(camera, 64, 0, &dx, &dy);
    EXPECT_FLOAT_EQ(dx, -1.0f);
    EXPECT_FLOAT_EQ(dy, -1.0f);
    // An update script replaces the follow and the rebuild (and runs nowhere
    // without the script instance).
    camera->updateScript = 0;
    camera->viewX = 0;
    memcpy(saved, camera->view, sizeof saved);
    Camera_Update(camera);
    EXPECT_EQ(std::vector<float>(camera->view, camera->view + 16), std::vector<float>(saved, saved + 16));
}

TEST_F(CameraTest, APerspectiveCameraIsRebuiltInPerspectiveShowingItsRectangle)
{
    CCamera* camera = Following(-1, 10, 20, 64, 32, 0, -1);
    // (42, 36) is the centre of the 64 x 32 rectangle at (10, 20). The later update has to keep
    // this kind of projection and not fall back to the 2D one.
    Camera_Build3DView(camera, 42, 36);
    EXPECT_FALSE(Camera_Is2D(camera));
    camera->viewX = 100;
    camera->CameraViewChanged = 1;
    Camera_Update(camera);
    // This element feeds depth into w. It is zero in an orthographic matrix, so a nonzero value
    // shows that the projection is still a perspective.
    EXPECT_NE(camera->projection[11], 0.0f);
    // The plane z = 0 shows the rectangle; the negative height of the
    // perspective turns y the other way from the orthographic form.
    float dx, dy;
    ToDevice(camera, 100, 20, &dx, &dy);
    EXPECT_NEAR(dx, -1.0f, 1e-5);
    EXPECT_NEAR(dy, 1.0f, 1e-5);
    // The opposite corner of the moved rectangle: 100 + 64 and 20 + 32.
    ToDevice(camera, 164, 52, &dx, &dy);
    EXPECT_NEAR(dx, 1.0f, 1e-5);
    EXPECT_NEAR(dy, -1.0f, 1e-5);
}

TEST_F(CameraTest, ASingularProjectionIsKeptAsItsOwnInverse)
{
    CCamera* camera = Following(-1, 0, 0, 32, 32, 0, -1);
    // An all-zero matrix has no inverse, so the camera stores the matrix itself in its place, and
    // likewise for the product of view and projection.
    const float zero[16] = {};
    Camera_SetProjMat(camera, zero);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(camera->inverseProjection[i], 0.0f);
        EXPECT_EQ(camera->inverseViewProjection[i], camera->viewProjection[i]);
    }
    // Applying it gives a finite empty rectangle.
    Camera_Apply(camera);
    for (float value : GR_Device().viewRect) EXPECT_TRUE(std::isfinite(value));
}

TEST_F(CameraTest, TheTwoDFlagFollowsTheMatrices)
{
    CCamera* camera = Following(-1, 0, 0, 32, 32, 0, -1);
    EXPECT_TRUE(Camera_Is2D(camera));
    camera->angle = 30;
    Camera_Build2DView(camera, 16, 16);
    EXPECT_TRUE(Camera_Is2D(camera));  // turned about z only
    float view[16];
    // A tilt about the x axis takes the view out of the room's plane, which a turn about z does
    // not.
    Matrix_BuildRotationX(view, 10);
    Camera_SetViewMat(camera, view);
    EXPECT_FALSE(Camera_Is2D(camera));
}

TEST_F(CameraTest, ACloneCopiesEverythingButTheChangedFlag)
{
    CCamera* source = Following(0, 4, 8, 32, 16, 3, 2);
    // Each field gets a value unlike a new camera's, so a field left out of the copy would show.
    // The view is built after the angle is set, because the matrices depend on it.
    source->angle = 15;
    source->beginScript = 1;
    source->endScript = 2;
    source->updateScript = 3;
    source->CameraViewChanged = 1;
    Camera_Build2DView(source, 20, 16);
    CCamera* copy = Camera_Clone(&g_GfxCameras, source->id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 1);
    EXPECT_EQ(copy->CameraViewChanged, 0);
    for (auto field : {&CCamera::viewX, &CCamera::viewY, &CCamera::viewWidth, &CCamera::viewHeight,
                       &CCamera::speedX, &CCamera::borderY, &CCamera::angle})
        EXPECT_EQ(copy->*field, source->*field);
    EXPECT_EQ(copy->target, 0);
    EXPECT_EQ(copy->updateScript, 3);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(copy->view[i], source->view[i]);
        EXPECT_EQ(copy->inverseViewProjection[i], source->inverseViewProjection[i]);
    }
    // Cloning an id that names no camera gives null.
    EXPECT_EQ(Camera_Clone(&g_GfxCameras, 9), nullptr);
}

TEST_F(CameraTest, ARoomViewBecomesACameraCentredOnItsRectangle)
{
    CRoomView view = {};
    view.xview = 10;
    view.yview = 20;
    view.wview = 64;
    view.hview = 48;
    view.hspeed = 3;
    view.vspeed = -1;
    view.hborder = 5;
    view.vborder = 6;
    view.object = 4;
    EXPECT_EQ(Camera_CreateFromRoomView(&g_GfxCameras, nullptr), nullptr);
    CCamera* camera = Camera_CreateFromRoomView(&g_GfxCameras, &view);
    EXPECT_EQ(camera->speedX, 3.0f);
    EXPECT_EQ(camera->speedY, -1.0f);
    EXPECT_EQ(camera->borderX, 5.0f);
    EXPECT_EQ(camera->borderY, 6.0f);
    EXPECT_EQ(camera->target, 4);
    float dx, dy;
    // (74, 68) is the rectangle's bottom-right corner, 10 + 64 and 20 + 48, and must land on the
    // far corner of device space.
    ToDevice(camera, 74, 68, &dx, &dy);
    EXPECT_FLOAT_EQ(dx, 1.0f);
    EXPECT_FLOAT_EQ(dy, 1.0f);
}

class CameraScriptTest : public worldtest::WorldTest {};

TEST_F(CameraScriptTest, ScriptsRunOnTheScriptInstanceAsTheCamerasEvent)
{
    gamebuild::GameFile file;
    // The probe records each call with its self and event_object, which is what the checks below
    // read back.
    int script = file.AddScript("scr_probe", ProbeCode(file));
    LoadGame(file);
    CCamera* camera = Camera_Create(&g_GfxCameras);
    camera->beginScript = camera->endScript = script;
    Camera_RunBeginScript(camera);  // no script instance yet: nothing runs
    EXPECT_TRUE(worldtest::Calls().empty());
    Camera_CreateScriptInstance(&g_GfxCameras);
    // A marker value: running a script sets the current event object to the camera's id for the
    // call and must put 42 back afterwards.
    Current_Event_Object = 42;
    Camera_RunBeginScript(camera);
    Camera_RunEndScript(camera);
    ASSERT_EQ(worldtest::Calls().size(), 2u);
    EXPECT_EQ(worldtest::Calls()[0].object, camera->id);  // event_object
    EXPECT_EQ(worldtest::Calls()[0].self, 0);    // the script instance
    EXPECT_EQ(Current_Event_Object, 42);
    // An update script runs instead of the follow.
    camera->updateScript = script;
    // A target is set as well, so the unchanged viewX shows that the script ran in place of the
    // follow.
    camera->target = 0;
    camera->viewX = 7;
    Camera_Update(camera);
    EXPECT_EQ(worldtest::Calls().size(), 3u);
    EXPECT_EQ(camera->viewX, 7.0f);
    Camera_FreeScriptInstance(&g_GfxCameras);
    EXPECT_EQ(g_GfxCameras.scriptInstance, nullptr);
}

class CameraDrawTest : public CameraTest {
protected:
    void SetUp() override
    {
        // The base comes first because it resets the runner; starting the graphics before it would
        // be undone.
        CameraTest::SetUp();
        ASSERT_TRUE(GLTest_StartGraphics(64, 64));
    }
};

TEST_F(CameraDrawTest, ApplyingAnOrthographicCameraSetsTheViewRectangle)
{
    struct Case {
        float angle;
        float rect[5];
    } cases[] = {{0, {10, 20, 32, 16, 0}}, {90, {10, 20, 32, 16, 270}}, {-90, {10, 20, 32, 16, 90}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CCamera* camera = Following(-1, 10, 20, 32, 16, 0, -1);
        camera->angle = c.angle;
        // Following built the view without a turn, so it is built again now that the angle is set,
        // around the same centre.
        Camera_Build2DView(camera, 26, 28);
        Camera_Apply(camera);
        // The first four values are the rectangle as it was before turning. The fifth is the
        // opposite angle brought into 0 to 360: 90 gives 270, and -90 gives 90.
        for (int i = 0; i < 5; i++) EXPECT_NEAR(GR_Device().viewRect[i], c.rect[i], 1e-3) << i;
    }
}

// The picture: a sprite following instance, drawn through the camera that
// follows it, lands on the screen where its room position puts it inside
// the view, keeping the borders.
TEST_F(CameraDrawTest, AViewFollowingAnInstanceKeepsItsSpriteInsideTheBorders)
{
    const uint32_t RED = 0xFF0000FFu, BLACK = 0xFF000000u;
    std::vector<uint32_t> pixels(16, RED);
    GLTexture* sprite = CreateTextureFromPixels(pixels.data(), 4, 4, nullptr);
    ASSERT_NE(sprite, nullptr);
    CInstance* player = room_->AddInstance(0, 16, 16);
    // A 32 x 32 view onto the 64 x 64 screen: two pixels per room unit.
    CCamera* camera = Following(player->id, 0, 0, 32, 32, 8, -1);
    struct Frame {
        float x, y;          // the instance
        float viewX, viewY;  // where the follow puts the view
    } frames[] = {{16, 16, 0, 0}, {40, 16, 16, 0}, {20, 50, 12, 26}, {200, 100, 176, 76}};
    // The camera is kept between frames, so each view starts from the one before. In the third
    // frame the view is at x 16, and the target at 20 pulls it left to 20 - 8 = 12; in y it goes
    // to 50 + 8 - 32 = 26.
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << f.x << "," << f.y);
        player->x = f.x;
        player->y = f.y;
        Camera_Update(camera);
        EXPECT_EQ(camera->viewX, f.viewX);
        EXPECT_EQ(camera->viewY, f.viewY);
        GR_SetViewport(0, 0, 64, 64);
        Camera_Apply(camera);
        GR_Clear(BLACK, 0, 1, 1.0f);
        GLTest_DrawTexture(sprite, f.x - 2, f.y - 2, 4, 4);
        // Where the instance lands on the screen: in the second frame (40 - 16) * 2 = 48.
        int sx = (int)(f.x - f.viewX) * 2, sy = (int)(f.y - f.viewY) * 2;
        // The border, in screen pixels.
        EXPECT_GE(sx, 16);
        EXPECT_LE(sx, 48);
        EXPECT_GE(sy, 16);
        EXPECT_LE(sy, 48);
        // The 4 x 4 sprite is centred on the instance and covers 8 x 8 pixels, from sx - 4 to sx +
        // 3. The two black checks lie one pixel outside it on either side.
        EXPECT_EQ(GLTest_ScreenPixel(sx - 4, sy - 4), RED);
        EXPECT_EQ(GLTest_ScreenPixel(sx + 3, sy + 3), RED);
        EXPECT_EQ(GLTest_ScreenPixel(sx + 4, sy + 3), BLACK);
        EXPECT_EQ(GLTest_ScreenPixel(sx - 5, sy - 4), BLACK);
    }
    FreeTexture(sprite);
}

}  // namespace
