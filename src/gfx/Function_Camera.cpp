// The camera and view built-ins: see the header.
#include "gfx/Function_Camera.h"

#include <cstdio>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "gfx/Camera.h"
#include "room/Room.h"
#include "vm/BuiltinVariable.h"
#include "world/Variable_BuiltIn.h"

namespace {

// Gives scripts access to cameras and to the views of the room. A camera call passes through
// FoundCamera or similar checks, which set the result to -1, test the number and kind of the
// arguments and look up the id in g_GfxCameras; the function then reads or writes the record. A
// view call instead goes to the getter or setter of the matching view variable, so both routes to
// a view share one implementation. Most functions are stamped out by macros, and
// InitCameraFunctions registers them in table order.
const char* const WRONG_TYPE = "parameter wrong type";
// The two wordings are both in use: each built-in passes the one it reports, so they can't be
// merged without changing messages that scripts' authors see.
const char* const HAS_WRONG_TYPE = "parameter has wrong type";

// Builds messages such as "camera_apply() - parameter wrong type" and shows them through
// Error_Show. The array errors in SetMatrix use Error_Report instead.
void Report(const char* name, const char* problem)
{
    char text[160];
    // snprintf cuts the text to 159 characters plus the terminator, so a long name can shorten a
    // message but not overrun the buffer.
    snprintf(text, sizeof text, "%s() - %s", name, problem);
    Error_Show(text, 0);
}

// Accepts only KIND_REAL; an argument of another kind is refused even if it could be converted to
// a number. A count of 0 gives true. The caller must know that count arguments are there, since
// this function has no argc to compare with.
bool AllReals(RValue* args, int count)
{
    for (int i = 0; i < count; i++) {
        if (RValue_Kind(&args[i]) != KIND_REAL) return false;
    }
    return true;
}

// The common steps: the result -1, the count, the kinds (the first reals
// arguments must be reals), then the camera of the first argument; null
// when any step fails or no camera has the id.
CCamera* FoundCamera(RValue* result, int argc, RValue* args, int expected, const char* name, const char* typeError,
                     int reals)
{
    // Written first, so every early return below answers -1. A caller that sets nothing later also
    // answers -1 on success, as camera_destroy, camera_apply and the setters do.
    RValue_SetReal(result, -1);
    // The count has to be tested before the kinds, because AllReals reads the arguments without
    // checking that they exist.
    if (argc != expected) {
        Report(name, "wrong number of arguments");
        return nullptr;
    }
    if (!AllReals(args, reals)) {
        Report(name, typeError);
        return nullptr;
    }
    // An unknown id gives null without a message, unlike a wrong count or kind.
    return Camera_Find(&g_GfxCameras, TNGetInt32(args, 0));
}

// The shared start of functions whose only argument is the camera id: one argument expected, and
// that one must be a real.
CCamera* OneReal(RValue* result, int argc, RValue* args, const char* name, const char* typeError)
{
    return FoundCamera(result, argc, args, 1, name, typeError, 1);
}

void F_CameraCreate(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    RValue_SetReal(result, -1);
    if (argc != 0) {
        Report("camera_create", "doesn't take any arguments");
        return;
    }
    // The new id replaces the -1 set above, so a script can tell a camera from a refused call.
    RValue_SetReal(result, Camera_Create(&g_GfxCameras)->id);
}

// Creates a camera and fills in its 2D view from 4 to 10 arguments: position, size, angle, target,
// speeds and borders. The checks come before Camera_Create, so a refused call leaves no camera
// behind.
void F_CameraCreateView(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    if (argc < 4) {
        Report("camera_create_view", "must have at least 4 arguments");
        return;
    }
    // Tests all arguments passed, not just the four required ones, so a string in an optional
    // place refuses the whole call.
    if (!AllReals(args, argc)) {
        Report("camera_create_view", WRONG_TYPE);
        return;
    }
    CCamera* camera = Camera_Create(&g_GfxCameras);
    camera->viewX = TNGetFloat(args, 0);
    camera->viewY = TNGetFloat(args, 1);
    camera->viewWidth = TNGetFloat(args, 2);
    camera->viewHeight = TNGetFloat(args, 3);
    // Each optional argument has its own test, so a call can stop at any point. With 6 arguments,
    // angle and target are read, both speeds become -1 and both borders 0.
    camera->angle = argc > 4 ? TNGetFloat(args, 4) : 0.0f;
    camera->target = argc > 5 ? TNGetInt32(args, 5) : -1;
    camera->speedX = argc > 6 ? TNGetFloat(args, 6) : -1.0f;
    camera->speedY = argc > 7 ? TNGetFloat(args, 7) : -1.0f;
    camera->borderX = argc > 8 ? TNGetFloat(args, 8) : 0.0f;
    camera->borderY = argc > 9 ? TNGetFloat(args, 9) : 0.0f;
    // The view is built around its centre, while the record keeps the top-left corner. A view at
    // 100, 50 of size 640 by 480 gives 100 + 320 = 420 and 50 + 240 = 290.
    Camera_Build2DView(camera, camera->viewX + camera->viewWidth * 0.5f, camera->viewY + camera->viewHeight * 0.5f);
    RValue_SetReal(result, camera->id);
}

// The result stays -1 even when the camera was destroyed, so it can't serve as a success flag.
void F_CameraDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* camera = OneReal(result, argc, args, "camera_destroy", WRONG_TYPE))
        Camera_Destroy(&g_GfxCameras, camera->id);
}

void F_CameraApply(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* camera = OneReal(result, argc, args, "camera_apply", WRONG_TYPE)) Camera_Apply(camera);
}

void F_CameraGetActive(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    CCamera* camera = Camera_GetActive(&g_GfxCameras);
    // With no active camera the answer is -1. Neither this function nor the next one looks at
    // argc.
    RValue_SetReal(result, camera != nullptr ? camera->id : -1);
}

void F_CameraGetDefault(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The stored default is looked up again on each call, because its camera may have been
    // destroyed since it was set; in that case the answer is -1, though DefaultCameraId keeps its
    // value.
    bool exists = Camera_Find(&g_GfxCameras, DefaultCameraId) != nullptr;
    RValue_SetReal(result, exists ? DefaultCameraId : -1);
}

void F_CameraSetDefault(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;  // no argument to read
    int id = TNGetInt32(args, 0);
    // An id without a camera leaves the old default in place, with no message. The result is not
    // written in any case.
    if (Camera_Find(&g_GfxCameras, id) != nullptr) DefaultCameraId = id;
}

// camera_set_view_mat and camera_set_proj_mat: the first row of an array of
// 16 numbers.
void SetMatrix(RValue* result, int argc, RValue* args, const char* name, void (*set)(CCamera*, const float*))
{
    // Stays -1 on success too; only the messages tell what went wrong.
    RValue_SetReal(result, -1);
    if (argc != 2) {
        Report(name, "wrong number of arguments");
        return;
    }
    // The kinds differ here, a real id and an array, so AllReals can't be used and each argument
    // is tested alone.
    if (RValue_Kind(&args[0]) != KIND_REAL || RValue_Kind(&args[1]) != KIND_ARRAY) {
        Report(name, WRONG_TYPE);
        return;
    }
    // The camera is looked up before the array is examined, so an unknown id ends the call
    // silently even if the array is bad as well.
    CCamera* camera = Camera_Find(&g_GfxCameras, TNGetInt32(args, 0));
    if (camera == nullptr) return;
    char text[160];
    const RefCountedArray* array = args[1].pRefArray;
    if (array == nullptr) {
        snprintf(text, sizeof text, "%s() - array invalid (has it been created properly?)", name);
        Error_Report(text, 0);
        return;
    }
    // The tests run from left to right, and the length of row 0 is read only once the row is known
    // to exist. Exactly 16 entries are needed, so 15 or 17 are refused, while further rows are
    // allowed and ignored.
    if (array->rowCount < 1 || array->rows == nullptr || array->rows[0].length != 16) {
        snprintf(text, sizeof text, "%s() - must be 16 entries in array", name);
        Error_Report(text, 0);
        return;
    }
    float matrix[16];
    // Element i goes to matrix[i] with no transposing, and GetMatrix reads back in the same order.
    // The copy is a local array, so the setter may use the pointer only during its call.
    for (int i = 0; i < 16; i++) matrix[i] = TNGetFloat(array->rows[0].elements, i);
    set(camera, matrix);
}

void F_CameraSetViewMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetMatrix(result, argc, args, "camera_set_view_mat", Camera_SetViewMat);
}

void F_CameraSetProjMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetMatrix(result, argc, args, "camera_set_proj_mat", Camera_SetProjMat);
}

// A new one-row array of the 16 elements as reals.
void GetMatrix(RValue* result, int argc, RValue* args, const char* name, float (CCamera::*matrix)[16])
{
    // The matrix to read is chosen by a pointer to member, so view and projection share this code.
    // On failure the script gets the number -1 and not an array.
    CCamera* camera = OneReal(result, argc, args, name, HAS_WRONG_TYPE);
    if (camera == nullptr) return;
    // The camera holds floats but RValue_SetRealArray takes doubles, hence the widened copy.
    double reals[16];
    for (int i = 0; i < 16; i++) reals[i] = (camera->*matrix)[i];
    RValue_SetRealArray(result, 16, reals);
}

void F_CameraGetViewMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetMatrix(result, argc, args, "camera_get_view_mat", &CCamera::view);
}

void F_CameraGetProjMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetMatrix(result, argc, args, "camera_get_proj_mat", &CCamera::projection);
}

// Setters of one id-like field (read as int32) or of two floats.
#define CAMERA_SET_INT(Function, builtin, field)                                         \
    void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)        \
    {                                                                                    \
        CCamera* camera = FoundCamera(result, argc, args, 2, builtin, WRONG_TYPE, 2);    \
        if (camera != nullptr) camera->field = TNGetInt32(args, 1);                      \
    }

// The flag tells the camera that its view has changed. Position and size pass true and raise it;
// speed and border pass false, and the flag then keeps its value instead of being cleared.
#define CAMERA_SET_PAIR(Function, builtin, first, second, changes)                          \
    void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)           \
    {                                                                                       \
        CCamera* camera = FoundCamera(result, argc, args, 3, builtin, HAS_WRONG_TYPE, 3);   \
        if (camera == nullptr) return;                                                      \
        camera->first = TNGetFloat(args, 1);                                                \
        camera->second = TNGetFloat(args, 2);                                               \
        if (changes) camera->CameraViewChanged = 1;                                         \
    }

// The answer -1 is ambiguous for some fields: camera_get_view_target gives it both for a missing
// camera and for the default target that camera_create_view stores. The same holds for the two
// speeds.
#define CAMERA_GET(Function, builtin, field)                                                 \
    void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)            \
    {                                                                                        \
        if (CCamera* camera = OneReal(result, argc, args, builtin, WRONG_TYPE))              \
            RValue_SetReal(result, camera->field);                                           \
    }

// Script ids and the target are stored as given, without a check that such a script or instance
// exists, and they don't raise CameraViewChanged.
CAMERA_SET_INT(F_CameraSetUpdateScript, "camera_set_update_script", updateScript)
CAMERA_SET_INT(F_CameraSetBeginScript, "camera_set_begin_script", beginScript)
CAMERA_SET_INT(F_CameraSetEndScript, "camera_set_end_script", endScript)
CAMERA_SET_INT(F_CameraSetViewTarget, "camera_set_view_target", target)
CAMERA_SET_PAIR(F_CameraSetViewPos, "camera_set_view_pos", viewX, viewY, true)
CAMERA_SET_PAIR(F_CameraSetViewSize, "camera_set_view_size", viewWidth, viewHeight, true)
CAMERA_SET_PAIR(F_CameraSetViewSpeed, "camera_set_view_speed", speedX, speedY, false)
CAMERA_SET_PAIR(F_CameraSetViewBorder, "camera_set_view_border", borderX, borderY, false)
CAMERA_GET(F_CameraGetUpdateScript, "camera_get_update_script", updateScript)
CAMERA_GET(F_CameraGetBeginScript, "camera_get_begin_script", beginScript)
CAMERA_GET(F_CameraGetEndScript, "camera_get_end_script", endScript)
CAMERA_GET(F_CameraGetViewX, "camera_get_view_x", viewX)
CAMERA_GET(F_CameraGetViewY, "camera_get_view_y", viewY)
CAMERA_GET(F_CameraGetViewWidth, "camera_get_view_width", viewWidth)
CAMERA_GET(F_CameraGetViewHeight, "camera_get_view_height", viewHeight)
CAMERA_GET(F_CameraGetViewSpeedX, "camera_get_view_speed_x", speedX)
CAMERA_GET(F_CameraGetViewSpeedY, "camera_get_view_speed_y", speedY)
CAMERA_GET(F_CameraGetViewBorderX, "camera_get_view_border_x", borderX)
CAMERA_GET(F_CameraGetViewBorderY, "camera_get_view_border_y", borderY)
CAMERA_GET(F_CameraGetViewAngle, "camera_get_view_angle", angle)
CAMERA_GET(F_CameraGetViewTarget, "camera_get_view_target", target)

#undef CAMERA_SET_INT
#undef CAMERA_SET_PAIR
#undef CAMERA_GET

void F_CameraSetViewAngle(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CCamera* camera = FoundCamera(result, argc, args, 2, "camera_set_view_angle", HAS_WRONG_TYPE, 2);
    if (camera == nullptr) return;
    camera->angle = TNGetFloat(args, 1);
    // The angle alters the view just as position and size do, so it raises the same flag; it is
    // written out by hand because it is a single float and fits neither setter macro.
    camera->CameraViewChanged = 1;
}

// The view built-ins go through the view variables of the current room.
void ViewGet(RValue* result, CInstance* self, int argc, RValue* args, BuiltinVariableGetter getter)
{
    if (argc < 1) return;  // no view number to read
    // The getter writes the result itself. The view number is passed on as read, so any range
    // check is up to the getter.
    getter(self, TNGetInt32(args, 0), result);
}

// Passes a view number and a value to the setter of a view variable. With fewer than two arguments
// nothing is changed.
void ViewSet(CInstance* self, int argc, RValue* args, BuiltinVariableSetter setter)
{
    if (argc < 2) return;  // no view number or value to read
    int view = TNGetInt32(args, 0);
    // The setter gets a fresh local value, always a real, and not the script's own argument. It
    // starts zeroed so that no field is left undefined.
    RValue value = {};
    RValue_SetReal(&value, TNGetReal(args, 1));
    setter(self, view, &value);
}

// Pastes the name into four identifiers: VIEW_PAIR(Xport) defines F_ViewGetXport over GV_ViewXport
// and F_ViewSetXport over SV_ViewXport. A view variable must have both accessors to be listed
// below.
#define VIEW_PAIR(Name)                                                                                    \
    void F_ViewGet##Name(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)             \
    {                                                                                                      \
        ViewGet(result, self, argc, args, GV_View##Name);                                                  \
    }                                                                                                      \
    void F_ViewSet##Name(RValue*, CInstance* self, CInstance*, int argc, RValue* args)                    \
    {                                                                                                      \
        ViewSet(self, argc, args, SV_View##Name);                                                          \
    }

// These lines only define the functions; a script can call them once they also have their rows in
// CAMERA_BUILTINS, one for get and one for set.
VIEW_PAIR(Camera)
VIEW_PAIR(Visible)
VIEW_PAIR(Xport)
VIEW_PAIR(Yport)
VIEW_PAIR(Wport)
VIEW_PAIR(Hport)
VIEW_PAIR(SurfaceId)

#undef VIEW_PAIR

// The registration order.
const BuiltinTableEntry CAMERA_BUILTINS[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGetCamera, 1},
    {"view_get_visible", F_ViewGetVisible, 1},
    {"view_get_xport", F_ViewGetXport, 1},
    {"view_get_yport", F_ViewGetYport, 1},
    {"view_get_wport", F_ViewGetWport, 1},
    {"view_get_hport", F_ViewGetHport, 1},
    {"view_get_surface_id", F_ViewGetSurfaceId, 1},
    {"view_set_camera", F_ViewSetCamera, 2},
    {"view_set_visible", F_ViewSetVisible, 2},
    {"view_set_xport", F_ViewSetXport, 2},
    {"view_set_yport", F_ViewSetYport, 2},
    {"view_set_wport", F_ViewSetWport, 2},
    {"view_set_hport", F_ViewSetHport, 2},
    {"view_set_surface_id", F_ViewSetSurfaceId, 2},
};

}  // namespace

// Unlike the 3D and background families, this one has a single set of names, so there is no
// version to pass in.
void InitCameraFunctions()
{
    Code_Function_AddTable(CAMERA_BUILTINS, (int)(sizeof CAMERA_BUILTINS / sizeof CAMERA_BUILTINS[0]), 1);
}
