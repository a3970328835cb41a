/*
 * Calls the camera and view built-ins by name through the built-in table, then checks the returned
 * value, the last error message and the camera or room structures behind them. The family is
 * registered once for the suite, while each test gets reset state and a fresh room set as
 * Current_Room. After a reset the first camera has id 0, which the tests count on. Camera calls
 * work on g_GfxCameras, view calls on the views of the current room, and the two are joined by the
 * camera id that a view stores.
 */
#include "gfx/Function_Camera.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "gfx/Camera.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "vm/Code_Function.h"

namespace {

double Call(const char* name, std::initializer_list<RValue> args)
{
    // Suits built-ins that return a number. Arrays are read through a BuiltinCall kept in a
    // variable, as in the matrix test.
    BuiltinCall call(Builtin_Find(name), args);
    return call.Real();
}

std::string LastError()
{
    const char* text = Error_GetLastMessage();
    // A string must not be built from a null pointer, so no message becomes the empty text that
    // the tests compare with.
    return text != nullptr ? text : "";
}

class CameraBuiltinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        int found;
        // InitCameraFunctions adds its entries to the end of the table, so calling it again would
        // leave a second set there.
        if (!Code_Function_Find("camera_create", &found)) InitCameraFunctions();
    }

    void SetUp() override
    {
        Runner_ResetAll();
        room_ = new CRoom();
        Current_Room = room_;
    }

    void TearDown() override
    {
        // Cleared before the room is deleted, so that neither the reset below nor a later test
        // follows a pointer to a deleted room.
        Current_Room = nullptr;
        delete room_;
        Runner_ResetAll();
    }

    ErrorCapture errors_;
    CRoom* room_ = nullptr;
};

TEST_F(CameraBuiltinTest, TheFamilyIsRegisteredInItsOrder)
{
    // Each row holds a name and its registered argument count. For camera_create_view that count,
    // 4, is a minimum: it also accepts more, as a later test shows.
    static const RegisteredEntry expected[] = {
        {"camera_create", 0, 1},           {"camera_create_view", 4, 1},       {"camera_destroy", 1, 1},
        {"camera_apply", 1, 1},            {"camera_get_active", 0, 1},        {"camera_get_default", 0, 1},
        {"camera_set_default", 1, 1},      {"camera_set_view_mat", 2, 1},      {"camera_set_proj_mat", 2, 1},
        {"camera_set_update_script", 2, 1}, {"camera_set_begin_script", 2, 1}, {"camera_set_end_script", 2, 1},
        {"camera_set_view_pos", 3, 1},     {"camera_set_view_size", 3, 1},     {"camera_set_view_speed", 3, 1},
        {"camera_set_view_border", 3, 1},  {"camera_set_view_angle", 2, 1},    {"camera_set_view_target", 2, 1},
        {"camera_get_view_mat", 1, 1},     {"camera_get_proj_mat", 1, 1},      {"camera_get_update_script", 1, 1},
        {"camera_get_begin_script", 1, 1}, {"camera_get_end_script", 1, 1},    {"camera_get_view_x", 1, 1},
        {"camera_get_view_y", 1, 1},       {"camera_get_view_width", 1, 1},    {"camera_get_view_height", 1, 1},
        {"camera_get_view_speed_x", 1, 1}, {"camera_get_view_speed_y", 1, 1},  {"camera_get_view_border_x", 1, 1},
        {"camera_get_view_border_y", 1, 1}, {"camera_get_view_angle", 1, 1},   {"camera_get_view_target", 1, 1},
        {"view_get_camera", 1, 1},         {"view_get_visible", 1, 1},         {"view_get_xport", 1, 1},
        {"view_get_yport", 1, 1},          {"view_get_wport", 1, 1},           {"view_get_hport", 1, 1},
        {"view_get_surface_id", 1, 1},     {"view_set_camera", 2, 1},          {"view_set_visible", 2, 1},
        {"view_set_xport", 2, 1},          {"view_set_yport", 2, 1},           {"view_set_wport", 2, 1},
        {"view_set_hport", 2, 1},          {"view_set_surface_id", 2, 1},
    };
    // The family is registered a second time from this position, so its order can be compared
    // whatever else the table already holds.
    int first = g_BuiltinFunctionCount;
    InitCameraFunctions();
    ExpectRegistered(first, expected, (int)(sizeof expected / sizeof expected[0]));
    // Drops the second set again; this has to come after the comparison, which reads those
    // entries.
    g_BuiltinFunctionCount = first;
}

TEST_F(CameraBuiltinTest, WrongCountsAndKindsAreShownAndKeepThePresetResult)
{
    // The camera exists, so the errors below come from the arguments and not from a missing id.
    double id = Call("camera_create", {});
    ASSERT_EQ(id, 0);
    // Numbers of kind int32, int64 and bool are refused here as well as strings. The wording
    // varies between "parameter wrong type" and "parameter has wrong type", and the texts are
    // compared exactly.
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* error;
    } cases[] = {
        {"camera_get_view_x", {OfKind(KIND_INT32, 0)}, "camera_get_view_x() - parameter wrong type"},
        {"camera_get_view_x", {Real(0), Real(0)}, "camera_get_view_x() - wrong number of arguments"},
        {"camera_get_view_angle", {OfKind(KIND_BOOL, 0)}, "camera_get_view_angle() - parameter wrong type"},
        {"camera_set_view_pos", {Real(0), Real(1), Str("2")}, "camera_set_view_pos() - parameter has wrong type"},
        {"camera_set_view_size", {Real(0), Real(1)}, "camera_set_view_size() - wrong number of arguments"},
        {"camera_set_view_angle", {Real(0), OfKind(KIND_INT64, 4)},
         "camera_set_view_angle() - parameter has wrong type"},
        {"camera_set_update_script", {Real(0), Undefined()}, "camera_set_update_script() - parameter wrong type"},
        {"camera_get_view_mat", {Str("0")}, "camera_get_view_mat() - parameter has wrong type"},
        {"camera_set_view_mat", {Real(0), Real(1)}, "camera_set_view_mat() - parameter wrong type"},
        {"camera_set_proj_mat", {Real(0)}, "camera_set_proj_mat() - wrong number of arguments"},
        {"camera_destroy", {Str("0")}, "camera_destroy() - parameter wrong type"},
        {"camera_create", {Real(1)}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", {Real(1), Real(2), Real(3)}, "camera_create_view() - must have at least 4 arguments"},
        {"camera_create_view", {Real(1), Real(2), Real(3), Str("4")}, "camera_create_view() - parameter wrong type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error_ResetState();
        // The rows are const, while the call needs arguments it may write to, so it works on a
        // copy.
        std::vector<RValue> args = c.args;
        // Starts as 0, so the -1 expected below must have been written by the function itself.
        RValue result = Real(0);
        Builtin_Find(c.name)(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(result.kind, (uint32_t)KIND_REAL);
        EXPECT_EQ(result.val, -1);
        EXPECT_EQ(LastError(), c.error);
        for (RValue& arg : args) RValue_Release(&arg);
    }
    // Nothing was created or changed.
    EXPECT_EQ(g_GfxCameras.count, 1);
    EXPECT_EQ(Call("camera_get_view_y", {Real(0)}), 0);
    EXPECT_EQ(Camera_Find(&g_GfxCameras, 0)->CameraViewChanged, 0);
}

TEST_F(CameraBuiltinTest, SettersAndGettersOfACamera)
{
    double id = Call("camera_create", {});
    // The camera setters return -1 on success too, so the result says nothing. Whether a value
    // arrived is seen through the getters further down.
    EXPECT_EQ(Call("camera_set_view_pos", {Real(id), Real(10.5), Real(20)}), -1);
    EXPECT_EQ(Call("camera_set_view_size", {Real(id), Real(320), Real(240)}), -1);
    EXPECT_EQ(Call("camera_set_view_speed", {Real(id), Real(4), Real(-1)}), -1);
    EXPECT_EQ(Call("camera_set_view_border", {Real(id), Real(32), Real(16)}), -1);
    EXPECT_EQ(Call("camera_set_view_angle", {Real(id), Real(45)}), -1);
    EXPECT_EQ(Call("camera_set_view_target", {Real(id), Real(100004)}), -1);
    EXPECT_EQ(Call("camera_set_update_script", {Real(id), Real(3)}), -1);
    EXPECT_EQ(Call("camera_set_begin_script", {Real(id), Real(4)}), -1);
    EXPECT_EQ(Call("camera_set_end_script", {Real(id), Real(5)}), -1);
    // The x and y values of a pair differ, so a getter that reads the wrong one of the two is
    // noticed.
    const struct {
        const char* getter;
        double value;
    } fields[] = {
        {"camera_get_view_x", 10.5},       {"camera_get_view_y", 20},          {"camera_get_view_width", 320},
        {"camera_get_view_height", 240},   {"camera_get_view_speed_x", 4},     {"camera_get_view_speed_y", -1},
        {"camera_get_view_border_x", 32},  {"camera_get_view_border_y", 16},   {"camera_get_view_angle", 45},
        {"camera_get_view_target", 100004}, {"camera_get_update_script", 3},  {"camera_get_begin_script", 4},
        {"camera_get_end_script", 5},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(Call(f.getter, {Real(id)}), f.value) << f.getter;
        // A camera that does not exist: -1, and no error.
        EXPECT_EQ(Call(f.getter, {Real(77)}), -1) << f.getter;
    }
    // The setters have raised the changed flag, which stays 0 after refused calls and after a
    // matrix is set directly.
    EXPECT_EQ(Camera_Find(&g_GfxCameras, (int)id)->CameraViewChanged, 1);
    EXPECT_EQ(Call("camera_set_view_pos", {Real(77), Real(1), Real(1)}), -1);
    // Covers the whole test: neither the getters nor the setter raised an error for the missing
    // camera 77.
    EXPECT_EQ(LastError(), "");
}

TEST_F(CameraBuiltinTest, CreateViewFillsTheDefaultsAndChecksEveryArgument)
{
    // The sixth argument is the target, 3. Speeds and borders are left out, so they take their
    // defaults, -1 and 0.
    double id = Call("camera_create_view", {Real(10), Real(20), Real(64), Real(48), Real(0), Real(3)});
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Call("camera_get_view_target", {Real(id)}), 3);
    EXPECT_EQ(Call("camera_get_view_speed_x", {Real(id)}), -1);
    EXPECT_EQ(Call("camera_get_view_speed_y", {Real(id)}), -1);
    EXPECT_EQ(Call("camera_get_view_border_x", {Real(id)}), 0);
    // The view is built around the rectangle's centre: room (10, 20) is the
    // device's corner (-1, -1).
    const CCamera* camera = Camera_Find(&g_GfxCameras, 0);
    // A point is multiplied as a row vector with z = 0, so x uses m[0], m[4] and m[12]. The centre
    // is (10 + 32, 20 + 24) = (42, 44), which gives (10 - 42) / 32 = -1 and (20 - 44) / 24 = -1.
    const float* m = camera->viewProjection;
    EXPECT_FLOAT_EQ(10 * m[0] + 20 * m[4] + m[12], -1.0f);
    EXPECT_FLOAT_EQ(10 * m[1] + 20 * m[5] + m[13], -1.0f);
    // Eleven arguments: all checked, the eleventh ignored.
    std::initializer_list<RValue> eleven = {Real(0), Real(0), Real(8), Real(8), Real(0), Real(1),
                                            Real(2), Real(3), Real(4), Real(5), Str("x")};
    // The string in eleventh place is enough to refuse the call, although no value is taken from
    // there.
    EXPECT_EQ(Call("camera_create_view", eleven), -1);
    EXPECT_EQ(LastError(), "camera_create_view() - parameter wrong type");
    id = Call("camera_create_view", {Real(0), Real(0), Real(8), Real(8), Real(0), Real(1), Real(2), Real(3), Real(4),
                                     Real(5), Real(6)});
    // The id is 1, so the refused call before it used none up. The tenth argument, 5, is the
    // vertical border.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Call("camera_get_view_border_y", {Real(id)}), 5);
}

TEST_F(CameraBuiltinTest, TheActiveAndDefaultCameras)
{
    double id = Call("camera_create", {});
    // Creating a camera makes it neither active nor default; -1 stands for none.
    EXPECT_EQ(Call("camera_get_active", {}), -1);
    EXPECT_EQ(Call("camera_get_default", {}), -1);
    EXPECT_EQ(Call("camera_set_default", {Real(5)}), 0);  // names none: unchanged
    EXPECT_EQ(DefaultCameraId, -1);
    // This setter returns 0 whether or not the id is found, unlike the other camera setters, which
    // return -1.
    EXPECT_EQ(Call("camera_set_default", {Real(id)}), 0);
    EXPECT_EQ(Call("camera_get_default", {}), id);
    Camera_SetActive(&g_GfxCameras, (int)id);
    EXPECT_EQ(Call("camera_get_active", {}), id);
    // Destroying the camera being drawn clears the active camera.
    EXPECT_EQ(Call("camera_destroy", {Real(id)}), -1);
    EXPECT_EQ(Call("camera_get_active", {}), -1);
    // The destroyed camera was the default one too, and that also reads as none now.
    EXPECT_EQ(Call("camera_get_default", {}), -1);
}

TEST_F(CameraBuiltinTest, MatricesGoInAndOutAsRowsOfSixteen)
{
    double id = Call("camera_create", {});
    {
        BuiltinCall identity(Builtin_Find("camera_get_view_mat"), {Real(id)});
        ASSERT_EQ(identity.Kind(), (uint32_t)KIND_ARRAY);
        // The shape is asserted first, because the loop below reads 16 elements from row 0.
        ASSERT_EQ(identity.result.pRefArray->rowCount, 1);
        ASSERT_EQ(identity.result.pRefArray->rows[0].length, 16);
        // The 4 x 4 matrix lies flat in one row, so its diagonal is at 0, 5, 10 and 15, the
        // multiples of 5.
        for (int i = 0; i < 16; i++) EXPECT_EQ(ElementReal(identity.result, 0, i), i % 5 == 0 ? 1 : 0) << i;
    }
    std::vector<double> values(16);
    // Values such as 0.1 have no exact float form. The camera keeps floats, so the expected value
    // is rounded to float and back before comparing.
    for (int i = 0; i < 16; i++) values[i] = 0.1 * (i + 1);
    // A second row is ignored.
    EXPECT_EQ(Call("camera_set_view_mat", {Real(id), ArrayOf({values, {1, 2}})}), -1);
    {
        BuiltinCall view(Builtin_Find("camera_get_view_mat"), {Real(id)});
        for (int i = 0; i < 16; i++) EXPECT_EQ(ElementReal(view.result, 0, i), (double)(float)values[i]) << i;
    }
    // The view is not rebuilt and the changed flag is untouched.
    EXPECT_EQ(Camera_Find(&g_GfxCameras, (int)id)->CameraViewChanged, 0);
    // A row that is too short, an array without rows, and a value marked as an array that was
    // never created as one.
    const struct {
        const char* name;
        RValue array;
        const char* error;
    } bad[] = {
        {"camera_set_view_mat", ArrayOf({{1, 2, 3}}), "camera_set_view_mat() - must be 16 entries in array"},
        {"camera_set_proj_mat", ArrayOf({}), "camera_set_proj_mat() - must be 16 entries in array"},
        {"camera_set_proj_mat", OfKind(KIND_ARRAY, 0),
         "camera_set_proj_mat() - array invalid (has it been created properly?)"},
    };
    for (const auto& c : bad) {
        Error_ResetState();
        EXPECT_EQ(Call(c.name, {Real(id), c.array}), -1);
        EXPECT_EQ(LastError(), c.error);
    }
    // Still the identity: the refused projection arrays changed nothing.
    BuiltinCall projection(Builtin_Find("camera_get_proj_mat"), {Real(id)});
    for (int i = 0; i < 16; i++) EXPECT_EQ(ElementReal(projection.result, 0, i), i % 5 == 0 ? 1 : 0) << i;
}

TEST_F(CameraBuiltinTest, ViewBuiltinsReadAndWriteTheCurrentRoomsViews)
{
    room_->views[0]->xport = 12;
    room_->views[3]->hport = 99;
    // An index outside the room's views falls back to view 0, whether it is too high or negative.
    EXPECT_EQ(Call("view_get_xport", {Real(9)}), 12);
    EXPECT_EQ(Call("view_get_xport", {Real(-1)}), 12);
    EXPECT_EQ(Call("view_get_hport", {Real(3)}), 99);
    EXPECT_EQ(Call("view_get_camera", {Real(2)}), -1);
    EXPECT_EQ(Call("view_get_surface_id", {Real(2)}), -1);
    // The number is not tested for being nonzero: 0.6 turns the view on and 0.4 turns it off. View
    // setters return 0.
    EXPECT_EQ(Call("view_set_visible", {Real(0), Real(0.6)}), 0);
    EXPECT_EQ(Call("view_get_visible", {Real(0)}), 1);
    EXPECT_EQ(Call("view_set_visible", {Real(0), Real(0.4)}), 0);
    EXPECT_EQ(Call("view_get_visible", {Real(0)}), 0);
    EXPECT_EQ(Call("view_set_wport", {Real(8), Real(300.5)}), 0);  // view 0, ties to even
    EXPECT_EQ(room_->views[0]->wport, 300);
    // Camera 2 does not exist in this test; the view stores the id without looking it up.
    EXPECT_EQ(Call("view_set_camera", {Real(5), Real(2)}), 0);
    EXPECT_EQ(room_->views[5]->cameraId, 2);
    EXPECT_EQ(Call("view_set_surface_id", {Real(1), Real(7)}), 0);
    EXPECT_EQ(Call("view_get_surface_id", {Real(1)}), 7);
    // -3.5 lies halfway, and the even neighbour is -4; cutting off the fraction would give -3.
    EXPECT_EQ(Call("view_set_yport", {Real(1), Real(-3.5)}), 0);
    EXPECT_EQ(Call("view_get_yport", {Real(1)}), -4);
}

}  // namespace
