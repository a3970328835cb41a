// Cameras: the view and projection through which a room, or part of it, is
// drawn into a view port. One manager (g_GfxCameras) owns every camera,
// hands out ids in increasing order (never reused until all cameras are
// destroyed), keeps them in ascending id order, holds the active camera (the
// one being drawn through) and the dummy instance camera scripts run on.
// Matrices are row-major with row vectors (gpu/Matrix.h). A camera whose
// projection has no inverse keeps the uninverted matrix in its inverse
// fields. Game thread only.
#pragma once

#include <cstdint>

struct CInstance;
struct CRoomView;

struct CCamera {
    int32_t id;
    float projection[16];
    float view[16];
    float viewProjection[16];  // view x projection
    float inverseProjection[16];
    float inverseView[16];
    float inverseViewProjection[16];  // normalised device coordinates to room
    float viewX, viewY, viewWidth, viewHeight;
    float speedX, speedY;  // most the view moves per update; negative: no limit
    float borderX, borderY;
    float angle;  // degrees
    int32_t target;  // instance id above 99999, object index, or -1
    int32_t beginScript, endScript, updateScript;  // -1: none
    uint8_t is2D;
    // Set by the view position, size and angle setters and never cleared:
    // an update without a target then rebuilds the view from the fields.
    uint8_t CameraViewChanged;
};

struct CCameraManager {
    int32_t nextId = 0;
    CCamera* active = nullptr;
    CInstance* scriptInstance = nullptr;
    CCamera** cameras = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t cachedIndex = 0;
    bool operator==(const CCameraManager&) const = default;
};
extern CCameraManager g_GfxCameras;  // this module's part of the gfx state, reset by Gfx_ResetState
// The cameras of the game.
CCameraManager* Camera_Manager();

CCamera* Camera_Create(CCameraManager* manager);
CCamera* Camera_Find(CCameraManager* manager, int id);
void Camera_Destroy(CCameraManager* manager, int id);
// Frees every camera and starts the ids again at 0; the capacity stays.
void Camera_DestroyAll(CCameraManager* manager);
// Every camera and the list freed: the manager at its defaults.
void Camera_FreeAll(CCameraManager* manager);
CCamera* Camera_GetActive(CCameraManager* manager);
// -1 clears the active camera; an id that names no camera changes nothing.
void Camera_SetActive(CCameraManager* manager, int id);

int Camera_GetID(const CCamera* camera);
bool Camera_Is2D(const CCamera* camera);
void Camera_SetViewX(CCamera* camera, float value);
void Camera_SetViewY(CCamera* camera, float value);
void Camera_SetViewWidth(CCamera* camera, float value);
void Camera_SetViewHeight(CCamera* camera, float value);
void Camera_SetViewAngle(CCamera* camera, float value);
float Camera_GetViewX(const CCamera* camera);
float Camera_GetViewY(const CCamera* camera);
float Camera_GetViewWidth(const CCamera* camera);
float Camera_GetViewHeight(const CCamera* camera);
// Store a matrix and recompute the inverses, the product and the 2D flag.
void Camera_SetViewMat(CCamera* camera, const float* matrix);
void Camera_SetProjMat(CCamera* camera, const float* matrix);
void Camera_GetViewProjMat(const CCamera* camera, float* out);
void Camera_GetInvViewProjMat(const CCamera* camera, float* out);

// Orthographic (2D) or perspective (3D) view of the camera's rectangle
// centred on the point; the 3D form shows the rectangle in the plane z = 0.
void Camera_Build2DView(CCamera* camera, float centreX, float centreY);
void Camera_Build3DView(CCamera* camera, float centreX, float centreY);
// Once a frame: the update script, or the follow of the target, then the
// view rebuilt.
void Camera_Update(CCamera* camera);
// Makes the camera current for drawing: its matrices into the device, and
// for an orthographic camera its view rectangle and view bounds.
void Camera_Apply(CCamera* camera);
void Camera_RunBeginScript(CCamera* camera);
void Camera_RunEndScript(CCamera* camera);

// The follow rule that cameras and legacy views share. The followed
// instance of a target: the instance of an id above 99999, else the first
// instance of the object (or of a descendant) in list order; one marked for
// deletion or deactivated does not count; null when none.
CInstance* View_FollowedInstance(int target);
// The new view position along one axis: the floored target position t kept
// border inside the view [from, from + size] (centred when the border is at
// least half the view), clamped to 0 .. roomSize - size (the lower bound
// first), then moved at most speed from from (negative: no limit).
float View_FollowAxis(float t, float from, float size, float border, float roomSize, float speed);

// A camera from a room's view; null for a null view.
CCamera* Camera_CreateFromRoomView(CCameraManager* manager, const CRoomView* view);
// A copy of a camera (not its changed flag); null when the id names none.
CCamera* Camera_Clone(CCameraManager* manager, int id);
void Camera_CreateScriptInstance(CCameraManager* manager);
void Camera_FreeScriptInstance(CCameraManager* manager);

// The cameras of room views (room/Room.h's camera hooks), on g_GfxCameras
// and by id: a new camera, one from a view, a copy (-1 when the id names
// none), one destroyed, all destroyed.
int Camera_CreateForRoom();
int Camera_CreateForRoomView(const CRoomView* view);
int Camera_CloneForRoom(int id);
void Camera_DestroyForRoom(int id);
void Camera_DestroyAllForRoom();
