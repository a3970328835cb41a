// Room views, window size and the GUI transform: see the header.
#include "gfx/Room_Views.h"

#include <cmath>
#include <cstring>

#include "data/GameHeader.h"
#include "gfx/Camera.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GPUApply.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "room/Room.h"
#include "world/CInstance.h"

// Keeps a room's views, the window size and the GUI transform in step with the current room.
// Updating the views moves each visible one by its camera or followed instance, then copies it
// into a view-port record and measures the scale from port units to the application surface. For
// the GUI, resetting the projection sets the viewport and projection, then computes the view
// matrix, its inverse and the rectangle that elements cull against. The functions share the
// current room, the camera list and the window state, and most do nothing without a room or camera
// to work on.
RoomViewsState g_GfxViews;
RoomViewsState& Room_ViewsState() { return g_GfxViews; }

bool Room_InGUIPass() { return g_GfxViews.guiPass != 0; }

// Depth range shared by the perspective view area and the orthographic GUI projection.
static const float VIEW_NEAR = 1.0f;
static const float VIEW_FAR = 32000.0f;

// A legacy view follows its object or instance.
static void FollowView(const CRoom* room, CRoomView* view)
{
    CInstance* instance = View_FollowedInstance(view->object);
    if (instance == nullptr) return;
    // A bounding box marked dirty is brought up to date before the view is moved.
    if (instance->boxDirty) instance->Compute_BoundingBox(true);
    // Each axis is followed separately, with its own border, room size and speed. The position is
    // floored, so an instance at 10.7 is followed as 10.
    view->xview = View_FollowAxis(std::floor(instance->x), view->xview, view->wview, (float)view->hborder,
                                  (float)room->width, (float)view->hspeed);
    view->yview = View_FollowAxis(std::floor(instance->y), view->yview, view->hview, (float)view->vborder,
                                  (float)room->height, (float)view->vspeed);
}

// Render-area pixels per port unit over an extent; an extent of 0 keeps 1.
static float PortScale(int surfaceSize, float extent) { return extent != 0.0f ? (float)surfaceSize / extent : 1.0f; }

void Room_UpdateViews()
{
    CRoom* room = Current_Room;
    if (room == nullptr) return;
    if (!room->viewsEnabled) {
        // With views off, no record from an earlier room or frame may remain in force.
        for (int i = 0; i < ROOM_VIEW_COUNT; i++) GR_Window_ClearViewPort(i);
        return;
    }
    bool layerModel = GameData_LayerModel();
    // Cameras and followed instances are settled for the views before the records are built, since
    // the loop below copies the view positions.
    for (CRoomView* view : room->views) {
        if (!view->visible) continue;
        if (layerModel) {
            CCamera* camera = view->cameraId != -1 ? Camera_Find(&g_GfxCameras, view->cameraId) : nullptr;
            if (camera != nullptr) Camera_Update(camera);
        } else {
            FollowView(room, view);
        }
    }
    // Start values turned inside out, so the first visible port replaces all four.
    float left = 999999, right = -999999, top = 999999, bottom = -999999;
    bool any = false;
    for (int i = 0; i < ROOM_VIEW_COUNT; i++) {
        // Cleared before the visibility test, so a view that has been hidden leaves no old record
        // behind.
        GR_Window_ClearViewPort(i);
        const CRoomView* view = room->views[i];
        if (!view->visible) continue;
        any = true;
        float x = (float)view->xport, y = (float)view->yport, w = (float)view->wport, h = (float)view->hport;
        GR_Window_SetViewPort(i, view->surfaceId, view->cameraId, x, y, w, h, view->xview, view->yview, view->wview,
                              view->hview, view->angle);
        // Grows the bounds around the visible ports. Ports at 0 to 320 and 320 to 640 give an
        // extent of 640, and a 1280 wide application surface then gives a port scale of 2.
        left = std::fmin(left, x);
        right = std::fmax(right, x + w);
        top = std::fmin(top, y);
        bottom = std::fmax(bottom, y + h);
    }
    // Without a visible view there is no extent to measure.
    if (!any) return;
    g_GfxWindow.portScaleX = PortScale(g_GfxWindow.appSurfaceWidth, right - left);
    g_GfxWindow.portScaleY = PortScale(g_GfxWindow.appSurfaceHeight, bottom - top);
}

// A 2D camera takes the area as its view settings and builds its own matrices; for others the view
// and projection are built here and handed over. Both ways end with the default camera active and
// applied.
void Room_SetViewArea(float x, float y, float w, float h, float angle)
{
    CCamera* camera = Camera_Find(&g_GfxCameras, DefaultCameraId);
    if (camera == nullptr) return;
    float cx = x + w / 2, cy = y + h / 2;
    if (Camera_Is2D(camera)) {
        Camera_SetViewX(camera, x);
        Camera_SetViewY(camera, y);
        Camera_SetViewWidth(camera, w);
        Camera_SetViewHeight(camera, h);
        Camera_SetViewAngle(camera, angle);
        Camera_Build2DView(camera, cx, cy);
        Camera_Apply(camera);
    } else {
        // Degrees to radians, turned the other way. An angle of 90 gives an up vector of about
        // (-1, 0, 0).
        float radians = -angle * 0.017453292f;
        // The eye stands w units in front of the z = 0 plane and looks straight at the centre of
        // the area.
        float from[3] = {cx, cy, -w}, to[3] = {cx, cy, 0.0f}, up[3] = {std::sin(radians), std::cos(radians), 0.0f};
        float view[16], projection[16];
        Matrix_BuildLookAt(view, from, to, up);
        // A view without width gets the identity rather than a division by 0.
        Matrix_BuildPerspective(projection, 1.0f, w != 0.0f ? -(h / w) : 0.0f, VIEW_NEAR, VIEW_FAR);
        Camera_SetViewMat(camera, view);
        Camera_SetProjMat(camera, projection);
        Camera_Apply(camera);
        GR_SetCurrentView(x, y, w, h, angle);
    }
    Camera_SetActive(&g_GfxCameras, DefaultCameraId);
    Camera_Apply(camera);
}

void Room_ResizeWindow()
{
    const CRoom* room = Current_Room;
    if (room == nullptr) return;
    int w = room->width, h = room->height;
    if (room->viewsEnabled) {
        // Smallest size asked for, used when no view is visible. From there the size grows to the
        // furthest right and bottom port edges: a port at 320 that is 400 wide asks for 720.
        w = h = 8;
        for (const CRoomView* view : room->views) {
            if (!view->visible) continue;
            if (view->xport + view->wport > w) w = view->xport + view->wport;
            if (view->yport + view->hport > h) h = view->yport + view->hport;
        }
    }
    if (w > GR_Display_GetWidth()) w = GR_Display_GetWidth();
    if (h > GR_Display_GetHeight()) h = GR_Display_GetHeight();
    // The screen size is set just when it differs from the present render size, so calling this
    // again changes nothing.
    if (w != g_GfxWindow.renderWidth || h != g_GfxWindow.renderHeight) GR_SetScreenSize(w, h);
}

void Room_StartViews(CRoom*)
{
    if (GameData_LayerModel()) Camera_CreateScriptInstance(&g_GfxCameras);
    Room_ResizeWindow();
}

void Room_EndViews()
{
    if (GameData_LayerModel()) Camera_FreeScriptInstance(&g_GfxCameras);
}

void Room_ViewCameraRect(int view, int32_t rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    const CRoom* room = Current_Room;
    if (room == nullptr || view < 0 || view >= ROOM_VIEW_COUNT) return;
    const CCamera* camera = Camera_Find(&g_GfxCameras, room->views[view]->cameraId);
    if (camera == nullptr) return;
    const float* m = camera->inverseViewProjection;
    // Bit 0 of corner picks the x side and bit 1 the y side, giving (-1,-1), (1,-1), (-1,1) and
    // (1,1).
    for (int corner = 0; corner < 4; corner++) {
        float nx = corner & 1 ? 1.0f : -1.0f, ny = corner & 2 ? 1.0f : -1.0f;
        // Multiplies out the corner at depth 0, which is why the third row of the matrix does not
        // appear.
        int32_t x = GR_Window_Truncate(nx * m[0] + ny * m[4] + m[12]);
        int32_t y = GR_Window_Truncate(nx * m[1] + ny * m[5] + m[13]);
        // Corner 0 seeds the bounds. Without that the zeros set above would count, and a view from
        // 100 to 420 would be reported as 0 to 420.
        if (corner == 0 || x < rect[0]) rect[0] = x;
        if (corner == 0 || y < rect[1]) rect[1] = y;
        if (corner == 0 || x > rect[2]) rect[2] = x;
        if (corner == 0 || y > rect[3]) rect[3] = y;
    }
}

// GUI width / height over the render area; no scaling for a negative GUI
// size, and a size of 0 keeps the scale at 1 too.
static float GUIScale(int area, int guiSize) { return guiSize > 0 ? (float)area / (float)guiSize : 1.0f; }

void Room_ComputeGUIMatrix(float* view, float* inverse, float* scaleX, float* scaleY, float* offsetX, float* offsetY)
{
    const RoomGUISettings& gui = Room_GUI;
    float sx, sy, tx, ty;
    // Maximised, the GUI is placed against the whole window using the given scales and offsets;
    // otherwise it is fitted to the application surface's rectangle.
    if (gui.maximise) {
        float ox = gui.offsetX == ROOM_GUI_OFFSET_UNSET ? 0.0f : gui.offsetX;
        float oy = gui.offsetY == ROOM_GUI_OFFSET_UNSET ? 0.0f : gui.offsetY;
        tx = ox - std::floor((float)g_GfxWindow.windowWidth / 2);
        ty = oy - std::floor((float)g_GfxWindow.windowHeight / 2);
        sx = gui.scaleX;
        sy = gui.scaleY;
    } else {
        int left, top, right, bottom;
        GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
        int w = right - left, h = bottom - top;
        // A 640 wide GUI over a 1280 wide rectangle gives a scale of 2 and tx = -640, so GUI x
        // runs from -640 to 640 around the centre.
        sx = GUIScale(w, gui.width);
        sy = GUIScale(h, gui.height);
        tx = -std::floor((float)w / 2);
        ty = -std::floor((float)h / 2);
    }
    // Scales of 0 given to the maximise setting map everything to a point;
    // the inverse keeps 1 there rather than dividing by 0.
    float ix = sx != 0.0f ? 1.0f / sx : 1.0f, iy = sy != 0.0f ? 1.0f / sy : 1.0f;
    Matrix_Identity(view);
    view[0] = sx;
    view[5] = sy;
    view[12] = tx;
    view[13] = ty;
    view[14] = 1.0f;
    Matrix_Identity(inverse);
    inverse[0] = ix;
    inverse[5] = iy;
    // The view is centred while the inverse starts from the window's corner, hence the added half
    // window. With a 1280 wide window, tx = -640 and a scale of 2, window x 0 maps to 0 and 1280
    // to 640.
    inverse[12] = -(tx + (float)g_GfxWindow.windowWidth / 2) * ix;
    inverse[13] = -(ty + (float)g_GfxWindow.windowHeight / 2) * iy;
    inverse[14] = -1.0f;
    memcpy(Room_InverseGUIMatrix, inverse, sizeof Room_InverseGUIMatrix);
    *scaleX = sx;
    *scaleY = sy;
    *offsetX = tx;
    *offsetY = ty;
}

void Room_UpdateGUIRegion()
{
    float view[16], inverse[16], sx, sy, tx, ty;
    Room_ComputeGUIMatrix(view, inverse, &sx, &sy, &tx, &ty);
    GR_SetMatrix(MATRIX_VIEW, view);
    float halfW = (float)g_GfxWindow.windowWidth / 2, halfH = (float)g_GfxWindow.windowHeight / 2;
    // A scale of 0 divides by 1 instead, as in the inverse matrix.
    float ix = sx != 0.0f ? sx : 1.0f, iy = sy != 0.0f ? sy : 1.0f;
    // Window edges taken back to GUI units and rounded outwards, so partly covered units stay
    // inside. In a 1280 wide window with tx = -640 and a scale of 2, left is 0 and right is 640.
    g_GfxViews.rectangle[0] = GR_Window_Truncate(std::floor((-halfW - tx) / ix));
    g_GfxViews.rectangle[1] = GR_Window_Truncate(std::floor((-halfH - ty) / iy));
    g_GfxViews.rectangle[2] = GR_Window_Truncate(std::ceil((halfW - tx) / ix));
    g_GfxViews.rectangle[3] = GR_Window_Truncate(std::ceil((halfH - ty) / iy));
    GR_MarkTransformChanged();
}

void Room_ResetProjection()
{
    const GfxWindowState& window = g_GfxWindow;
    GR_SetViewport(0, 0, window.windowWidth, window.windowHeight);
    float projection[16];
    // The sign of the height follows the flip: a 720 high window gives -720 for a flip sign of 1
    // and 720 for -1.
    Matrix_BuildOrtho(projection, (float)window.windowWidth, -((float)window.windowHeight * (float)GR_Apply().yFlipSign),
                      VIEW_NEAR, VIEW_FAR);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
    // Completes the transform: the view matrix and culling rectangle come from the same window
    // size as the projection.
    Room_UpdateGUIRegion();
}
