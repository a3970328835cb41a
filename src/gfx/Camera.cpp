// Cameras: see the header.
#include "gfx/Camera.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "gpu/GPUApply.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "room/Room.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"

// Keeps cameras in a list sorted by id and turns each one's position, size and angle into the
// matrices the device draws with. Camera_Update either runs a script or follows a target and
// rebuilds the matrices; Camera_Apply only hands over what is stored, so a changed position shows
// after a rebuild, not before. Each matrix that is set or built passes through RecomputeProduct,
// which keeps the product, its inverse and the 2D flag in step. The room hooks and the scripts'
// dummy instance use this global manager, while the other list functions work on the manager they
// are given.
CCameraManager g_GfxCameras;
CCameraManager* Camera_Manager() { return &g_GfxCameras; }


static const float CAMERA_NEAR = 1.0f;
static const float CAMERA_FAR = 32000.0f;

// ---- The manager ----

static int FindSlot(CCameraManager* manager, int id)
{
    // The cached slot is only a hint: after a removal it may hold another camera or lie past the
    // end, so the range and the id are both checked before it is used.
    int cached = manager->cachedIndex;
    if (cached >= 0 && cached < manager->count && manager->cameras[cached] != nullptr &&
        manager->cameras[cached]->id == id)
        return cached;
    for (int slot = 0; slot < manager->count; slot++) {
        CCamera* camera = manager->cameras[slot];
        if (camera == nullptr) continue;
        if (camera->id == id) {
            manager->cachedIndex = slot;
            return slot;
        }
        // Ids ascend through the list, so a larger id means the wanted one is gone.
        if (camera->id > id) break;
    }
    return -1;
}

CCamera* Camera_Create(CCameraManager* manager)
{
    CCamera* camera = (CCamera*)MEMORY_ALLOC(sizeof(CCamera));
    memset(camera, 0, sizeof *camera);
    // Appending with a growing id is what keeps the list sorted for FindSlot; inserting anywhere
    // else would break its early stop.
    camera->id = manager->nextId++;
    // The inverse of the identity is the identity, so all six matrices agree from the start, and
    // is2D = 1 below matches what Recompute2D would find.
    for (float* matrix : {camera->projection, camera->view, camera->viewProjection, camera->inverseProjection,
                          camera->inverseView, camera->inverseViewProjection})
        Matrix_Identity(matrix);
    // 0 is a valid target and is not taken as "no script", so the zeroed fields must be set to -1.
    // The speeds stay 0, which holds a following view still until they are set.
    camera->target = camera->beginScript = camera->endScript = camera->updateScript = -1;
    camera->is2D = 1;
    if (manager->count >= manager->capacity) {
        // The capacity goes 1, 2, 4, 8. Only the pointer array may move; the cameras themselves
        // stay put, so a CCamera* survives growth.
        int capacity = manager->capacity > 0 ? manager->capacity * 2 : 1;
        while (capacity <= manager->count) capacity *= 2;
        // A pointer for each camera, which is already held.
        MEMORY_GROW_OR_EXIT(manager->cameras, (size_t)capacity);
        manager->capacity = capacity;
    }
    manager->cameras[manager->count++] = camera;
    return camera;
}

CCamera* Camera_Find(CCameraManager* manager, int id)
{
    int slot = FindSlot(manager, id);
    return slot >= 0 ? manager->cameras[slot] : nullptr;
}

void Camera_Destroy(CCameraManager* manager, int id)
{
    int slot = FindSlot(manager, id);
    if (slot < 0) return;
    CCamera* camera = manager->cameras[slot];
    // Cleared before the free, or Camera_GetActive would return a dangling pointer.
    if (manager->active == camera) manager->active = nullptr;
    MEMORY_FREE(camera);
    // Lowered first, so that count - slot is the number of entries behind the gap: with 5 cameras
    // and slot 2, count becomes 4 and two pointers move down. The move keeps the id order.
    manager->count--;
    memmove(&manager->cameras[slot], &manager->cameras[slot + 1], sizeof(CCamera*) * (size_t)(manager->count - slot));
}

void Camera_DestroyAll(CCameraManager* manager)
{
    for (int slot = 0; slot < manager->count; slot++) MEMORY_FREE(manager->cameras[slot]);
    // Ids restart at 0, so an id kept from before this call can later name a different camera.
    manager->nextId = manager->count = manager->cachedIndex = 0;
    manager->active = nullptr;
    // Freed rather than dropped: nothing else holds it.
    Camera_FreeScriptInstance(manager);
}

void Camera_FreeAll(CCameraManager* manager)
{
    // Must run before the array is freed, because it reads the camera pointers from it.
    Camera_DestroyAll(manager);
    MEMORY_FREE(manager->cameras);
    *manager = CCameraManager{};
}

CCamera* Camera_GetActive(CCameraManager* manager) { return manager->active; }

void Camera_SetActive(CCameraManager* manager, int id)
{
    if (id == -1) {
        manager->active = nullptr;
        return;
    }
    if (CCamera* camera = Camera_Find(manager, id)) manager->active = camera;
}

// ---- Fields and matrices ----

int Camera_GetID(const CCamera* camera) { return camera->id; }
bool Camera_Is2D(const CCamera* camera) { return camera != nullptr && camera->is2D != 0; }
void Camera_SetViewX(CCamera* camera, float value) { camera->viewX = value; }
void Camera_SetViewY(CCamera* camera, float value) { camera->viewY = value; }
void Camera_SetViewWidth(CCamera* camera, float value) { camera->viewWidth = value; }
void Camera_SetViewHeight(CCamera* camera, float value) { camera->viewHeight = value; }
void Camera_SetViewAngle(CCamera* camera, float value) { camera->angle = value; }
float Camera_GetViewX(const CCamera* camera) { return camera->viewX; }
float Camera_GetViewY(const CCamera* camera) { return camera->viewY; }
float Camera_GetViewWidth(const CCamera* camera) { return camera->viewWidth; }
float Camera_GetViewHeight(const CCamera* camera) { return camera->viewHeight; }

// A matrix without an inverse is kept as it is.
static void InverseOf(float* dest, const float* source)
{
    // Copied first because the inversion works in place and the source must keep its values.
    memcpy(dest, source, 16 * sizeof(float));
    Matrix_Inverse(dest);
}

static void Recompute2D(CCamera* camera)
{
    const float* p = camera->projection;
    const float* v = camera->view;
    // With row vectors these projection terms mix x with y, tie x or y to depth, or let depth
    // change w (p[11]); the two view terms tilt x or y into depth. A turn about the z axis uses
    // v[1] and v[4], which are not tested, so a rotated view still counts as 2D.
    camera->is2D = p[1] == 0.0f && p[2] == 0.0f && p[4] == 0.0f && p[6] == 0.0f && p[8] == 0.0f && p[9] == 0.0f &&
                   p[11] == 0.0f && v[2] == 0.0f && v[6] == 0.0f;
}

static void RecomputeProduct(CCamera* camera)
{
    // View comes before projection because points are row vectors multiplied from the left. Both
    // matrices must be stored before this runs.
    Matrix_Multiply(camera->viewProjection, camera->view, camera->projection);
    InverseOf(camera->inverseViewProjection, camera->viewProjection);
    Recompute2D(camera);
}

// The position, size and angle fields are not derived from the matrix, so a later rebuild from
// those fields replaces it.
void Camera_SetViewMat(CCamera* camera, const float* matrix)
{
    memcpy(camera->view, matrix, sizeof camera->view);
    InverseOf(camera->inverseView, camera->view);
    RecomputeProduct(camera);
}

void Camera_SetProjMat(CCamera* camera, const float* matrix)
{
    memcpy(camera->projection, matrix, sizeof camera->projection);
    InverseOf(camera->inverseProjection, camera->projection);
    RecomputeProduct(camera);
}

void Camera_GetViewProjMat(const CCamera* camera, float* out)
{
    memcpy(out, camera->viewProjection, sizeof camera->viewProjection);
}

void Camera_GetInvViewProjMat(const CCamera* camera, float* out)
{
    memcpy(out, camera->inverseViewProjection, sizeof camera->inverseViewProjection);
}

// The look-at of a view centred on (cx, cy) from eyeZ, turned by the angle.
static void BuildView(CCamera* camera, float cx, float cy, float eyeZ, const float* projection)
{
    // Degrees to radians with the sign reversed: angle 0 gives up (0, 1, 0), and angle 90 gives up
    // (-1, 0, 0).
    float radians = camera->angle * -0.017453292f;
    float from[3] = {cx, cy, eyeZ};
    float to[3] = {cx, cy, 0.0f};
    float up[3] = {std::sin(radians), std::cos(radians), 0.0f};
    Matrix_BuildLookAt(camera->view, from, to, up);
    InverseOf(camera->inverseView, camera->view);
    memcpy(camera->projection, projection, sizeof camera->projection);
    InverseOf(camera->inverseProjection, camera->projection);
    RecomputeProduct(camera);
}

// The eye at z = -16000 looks towards positive z, so near 1 and far 32000 cover room depths from
// -15999 to 16000.
void Camera_Build2DView(CCamera* camera, float centreX, float centreY)
{
    float projection[16];
    Matrix_BuildOrtho(projection, camera->viewWidth, camera->viewHeight, CAMERA_NEAR, CAMERA_FAR);
    BuildView(camera, centreX, centreY, -16000.0f, projection);
}

// The projection is 1 wide at distance 1, so at distance viewWidth it spans viewWidth. A 640 x 480
// view gets a height of -0.75 and an eye at z = -640, which shows 640 x 480 units in the plane z =
// 0; the minus sign flips y.
void Camera_Build3DView(CCamera* camera, float centreX, float centreY)
{
    float projection[16];
    // A view without width gets the identity rather than a division by 0.
    float height = camera->viewWidth != 0.0f ? -(camera->viewHeight / camera->viewWidth) : 0.0f;
    Matrix_BuildPerspective(projection, 1.0f, height, CAMERA_NEAR, CAMERA_FAR);
    BuildView(camera, centreX, centreY, -camera->viewWidth, projection);
}

// ---- Scripts ----

static void RunScript(CCamera* camera, int script)
{
    if (script == -1) return;
    // Outside the global object mode the script needs the dummy instance; until
    // Camera_CreateScriptInstance has made it, scripts are skipped silently.
    CInstance* self = ScriptObjectModeFlag ? reinterpret_cast<CInstance*>(GlobalObject) : g_GfxCameras.scriptInstance;
    if (self == nullptr) return;
    // The script sees the camera's id as the current event object. The old value is put back so
    // that an event already running finds its own again.
    int32_t savedObject = Current_Event_Object;
    Current_Event_Object = camera->id;
    RValue result = {};
    RValue_SetReal(&result, 0);
    Script_Perform(script, self, self, 0, &result, nullptr);
    // The script may have returned a value that owns memory, which is released here since the
    // result is not used.
    RValue_Release(&result);
    Current_Event_Object = savedObject;
}

void Camera_RunBeginScript(CCamera* camera) { RunScript(camera, camera->beginScript); }
void Camera_RunEndScript(CCamera* camera) { RunScript(camera, camera->endScript); }

// ---- The follow ----

static bool Eligible(const CInstance* instance) { return !instance->marked && !instance->deactivated; }

// An id whose instance is not eligible gives null with no substitute, whereas an object target
// passes on to its next eligible instance.
CInstance* View_FollowedInstance(int target)
{
    if (target > 99999) {
        CInstance* instance = InstanceIdMap_Find(target);
        return instance != nullptr && Eligible(instance) ? instance : nullptr;
    }
    CObject* object = target >= 0 ? Object_Get(target) : nullptr;
    if (object == nullptr) return nullptr;
    for (SLinkedListNode* node = object->allInstances.head; node != nullptr; node = node->next) {
        CInstance* instance = (CInstance*)node->data;
        if (instance == nullptr) return nullptr;
        if (Eligible(instance)) return instance;
    }
    return nullptr;
}

// With from 100, size 640, border 200, room 2000 and speed 8, a target at 700 passes the right
// border (900 > 740), so to is 260 and the speed limit cuts it to 108.
float View_FollowAxis(float t, float from, float size, float border, float roomSize, float speed)
{
    float to;
    // Borders this wide leave no free zone between them, so both border tests could hold at once;
    // centring settles it.
    if (2.0f * border >= size)
        to = t - size * 0.5f;
    else if (t - border < from)
        to = t - border;
    else if (t + border > from + size)
        to = t + border - size;
    else
        to = from;
    if (to < 0.0f) to = 0.0f;
    // Coming after the lower bound, this wins when the room is smaller than the view: size 640 in
    // a room of 400 gives -240.
    if (to + size > roomSize) to = roomSize - size;
    // Applied last, so even the return into the room is limited by the speed; 0 keeps the view
    // where it is.
    if (speed >= 0.0f) {
        if (from - to > speed) to = from - speed;
        if (to - from > speed) to = from + speed;
    }
    return to;
}

void Camera_Update(CCamera* camera)
{
    // The script replaces the follow and the rebuild entirely, so it has to set up the view
    // itself.
    if (camera->updateScript != -1) {
        RunScript(camera, camera->updateScript);
        return;
    }
    float cx, cy;
    if (camera->target == -1) {
        if (!camera->CameraViewChanged) return;
        cx = (float)((double)camera->viewX + (double)camera->viewWidth * 0.5);
        cy = (float)((double)camera->viewY + (double)camera->viewHeight * 0.5);
    } else {
        CInstance* instance = View_FollowedInstance(camera->target);
        // With nobody to follow, the position and matrices of the last update stay.
        if (instance == nullptr) return;
        if (instance->boxDirty) instance->Compute_BoundingBox(true);
        float w = camera->viewWidth, h = camera->viewHeight;
        // Without a room the clamp has nothing to keep the view inside.
        float roomWidth = Current_Room ? (float)Current_Room->width : INFINITY;
        float roomHeight = Current_Room ? (float)Current_Room->height : INFINITY;
        camera->viewX =
            View_FollowAxis(std::floor(instance->x), camera->viewX, w, camera->borderX, roomWidth, camera->speedX);
        camera->viewY =
            View_FollowAxis(std::floor(instance->y), camera->viewY, h, camera->borderY, roomHeight, camera->speedY);
        cx = camera->viewX + w * 0.5f;
        cy = camera->viewY + h * 0.5f;
    }
    // The old projection decides which kind is rebuilt: element 11 is the share of depth in w,
    // zero for an orthographic matrix. A perspective set through Camera_SetProjMat therefore stays
    // perspective, but its own values are replaced.
    if (camera->projection[11] == 0.0f)
        Camera_Build2DView(camera, cx, cy);
    else
        Camera_Build3DView(camera, cx, cy);
}

// ---- Applying ----

static float Length(float x, float y, float z)
{
    // A NaN fails the comparison too, so it gives length 0 and Camera_Apply skips the angle.
    float squared = x * x + y * y + z * z;
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

void Camera_Apply(CCamera* camera)
{
    if (camera->projection[11] == 0.0f) {
        // The corners (+-1, 0) and (0, +-1) of device space seen in the room.
        const float* m = camera->inverseViewProjection;
        // Row 0 of the inverse is half the view's width as a room vector: an unturned 640 x 480
        // view has (320, 0, 0), giving 640. Row 1 gives the height likewise.
        float width = Length(2 * m[0], 2 * m[1], 2 * m[2]);
        float height = Length(2 * m[4], 2 * m[5], 2 * m[6]);
        // Around the room point at the device centre: for an unturned view
        // that is minus the view's translation, and it stays the centre when
        // the view is turned.
        float x = m[12] - width * 0.5f;
        float y = m[13] - height * 0.5f;
        float angle = 0.0f;
        // A projection without an inverse has no up direction: angle 0.
        if (height > 0.0f) {
            float ux = 2 * m[4] / height, uy = 2 * m[5] / height;
            // Rounding can push uy just beyond 1, where acos would return NaN.
            double radians = std::acos(std::fmax(-1.0, std::fmin(1.0, (double)uy)));
            // acos covers only 0 to 180 degrees, so the sign of ux picks the half: an up of (1, 0)
            // gives 90 and (-1, 0) gives 270.
            if (ux < 0.0f) radians = 2 * M_PI - radians;
            angle = (float)(radians / (2 * M_PI) * 360.0);
        }
        GR_SetCurrentView(x, y, width, height, angle);
    }
    GR_SetMatrix(MATRIX_VIEW, camera->view);
    float projection[16];
    memcpy(projection, camera->projection, sizeof projection);
    if (GR_Apply().yFlipSign != -1) {
        // Elements 1, 5, 9 and 13 are the column that produces y. Only the local copy is negated;
        // changing the camera's matrix would flip it again at each apply and leave its inverses
        // wrong.
        for (int i = 1; i < 16; i += 4) projection[i] = -projection[i];
    }
    GR_SetMatrix(MATRIX_PROJECTION, projection);
}

// ---- Rooms ----

CCamera* Camera_CreateFromRoomView(CCameraManager* manager, const CRoomView* view)
{
    // Tested before Camera_Create, so a null view uses up no id.
    if (view == nullptr) return nullptr;
    CCamera* camera = Camera_Create(manager);
    camera->viewX = view->xview;
    camera->viewY = view->yview;
    camera->viewWidth = view->wview;
    camera->viewHeight = view->hview;
    camera->speedX = (float)view->hspeed;
    camera->speedY = (float)view->vspeed;
    camera->borderX = (float)view->hborder;
    camera->borderY = (float)view->vborder;
    camera->angle = 0.0f;
    camera->target = view->object;
    // Comes after the fields, since the build reads the size and angle from the camera.
    Camera_Build2DView(camera, camera->viewX + camera->viewWidth * 0.5f, camera->viewY + camera->viewHeight * 0.5f);
    return camera;
}

CCamera* Camera_Clone(CCameraManager* manager, int id)
{
    // Stays valid across Camera_Create below, which may move the pointer list but not the cameras.
    const CCamera* source = Camera_Find(manager, id);
    if (source == nullptr) return nullptr;
    CCamera* copy = Camera_Create(manager);
    copy->viewX = source->viewX;
    copy->viewY = source->viewY;
    copy->viewWidth = source->viewWidth;
    copy->viewHeight = source->viewHeight;
    copy->speedX = source->speedX;
    copy->speedY = source->speedY;
    copy->borderX = source->borderX;
    copy->borderY = source->borderY;
    copy->angle = source->angle;
    copy->target = source->target;
    copy->beginScript = source->beginScript;
    copy->endScript = source->endScript;
    copy->updateScript = source->updateScript;
    // The setters derive the inverses, product and 2D flag anew. The product is wrong after this
    // first call, with the projection still the identity, and right after the second.
    Camera_SetViewMat(copy, source->view);
    Camera_SetProjMat(copy, source->projection);
    return copy;
}

void Camera_CreateScriptInstance(CCameraManager* manager)
{
    // Repeated calls keep the existing instance. Camera_DestroyAll frees it, so this has to be
    // called again afterwards.
    if (manager->scriptInstance == nullptr) manager->scriptInstance = new CInstance(0, 0, 0, -1, false);
}

void Camera_FreeScriptInstance(CCameraManager* manager)
{
    delete manager->scriptInstance;
    // Nulled so that RunScript skips scripts and the next create makes a new instance.
    manager->scriptInstance = nullptr;
}

int Camera_CreateForRoom() { return Camera_Create(&g_GfxCameras)->id; }

int Camera_CreateForRoomView(const CRoomView* view) { return Camera_CreateFromRoomView(&g_GfxCameras, view)->id; }

int Camera_CloneForRoom(int id)
{
    CCamera* camera = Camera_Clone(&g_GfxCameras, id);
    return camera != nullptr ? camera->id : -1;
}

void Camera_DestroyForRoom(int id) { Camera_Destroy(&g_GfxCameras, id); }

void Camera_DestroyAllForRoom() { Camera_DestroyAll(&g_GfxCameras); }
