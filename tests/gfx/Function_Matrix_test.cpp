/*
 * Runs the matrix built-ins by their script names and compares the results with the matrix
 * helpers, the device matrices or values worked out by hand. Matrices travel as arrays of one row
 * with 16 numbers, converted on the way in and out by the helpers at the top. The tests cover
 * building and multiplying, getting and setting on the device, the frustum planes and the matrix
 * stack. Those that read or set device matrices start graphics first; the stack tests need only
 * the base that SetUp prepares.
 */
#include "gfx/Function_Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "gfx/Function_3D.h"
#include "GLTestContext.h"
#include "gpu/GPU.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "host/Runner_Reset.h"
#include "vm/Code_Function.h"

namespace {

// For built-ins that answer with an array: returns its first row. The row is copied out while the
// BuiltinCall that holds the result is still alive.
std::vector<double> CallArray(const char* name, std::initializer_list<RValue> args = {})
{
    BuiltinCall call(Builtin_Find(name), args);
    return FirstRowReals(call.result);
}

double Call(const char* name, std::initializer_list<RValue> args = {})
{
    BuiltinCall call(Builtin_Find(name), args);
    return call.Real();
}

// Wraps 16 floats as an array of one row, the shape in which these tests pass a matrix to a
// built-in.
RValue MatrixValue(const float* m)
{
    std::vector<double> row(m, m + 16);
    return ArrayOf({row});
}

// Every float converts to double without loss, so comparing two such vectors is as strict as
// comparing the floats. A count of 4 serves for a frustum plane.
std::vector<double> Doubles(const float* m, int count = 16) { return std::vector<double>(m, m + count); }

std::vector<double> Identity()
{
    float m[16];
    Matrix_Identity(m);
    return Doubles(m);
}

// 1 to 16 in order.
const float COUNTING[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

class MatrixBuiltinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The function table outlives a single suite, so the functions are registered only if the
        // name is not there yet.
        int found;
        if (!Code_Function_Find("matrix_stack_push", &found)) Init3DFunctions(true);
    }

    void SetUp() override
    {
        Runner_ResetAll();
        // Has to follow the reset: the stack tests count on a base level that holds the identity
        // with top at 0.
        MatrixStack_SetBase();
    }
    void TearDown() override { Runner_ResetAll(); }

    const std::vector<std::string>& Errors() const { return errors_.errors(); }
    std::string LastError() const
    {
        // A std::string must not be built from a null pointer, so no message becomes an empty
        // string.
        const char* text = Error_GetLastMessage();
        return text != nullptr ? text : "";
    }

    ErrorCapture errors_;
};

TEST_F(MatrixBuiltinTest, BuildsFollowTheirFormulas)
{
    // The nine arguments are position, angles and scales. A turn of 90 degrees about z puts -1 at
    // index 1 and 1 at index 4, and the position 1, 2, 3 lands at 12 to 14. The comparison has a
    // tolerance because the cosine of 90 degrees does not come out as exactly 0 in floats.
    std::vector<double> m = CallArray("matrix_build", {Real(1), Real(2), Real(3), Real(0), Real(0), Real(90), Real(1),
                                                       Real(1), Real(1)});
    ASSERT_EQ(m.size(), 16u);
    const double expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], expected[i], 1e-6) << i;
    // Scales go by column: x to 0, 4, 8 and so on.
    m = CallArray("matrix_build", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(2), Real(3), Real(4)});
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[5], 3);
    EXPECT_EQ(m[10], 4);
    // The angles are negated: 90 degrees about x gives sz * sin(-90) at 6.
    m = CallArray("matrix_build", {Real(0), Real(0), Real(0), Real(90), Real(0), Real(0), Real(1), Real(1), Real(1)});
    EXPECT_NEAR(m[6], -1, 1e-6);
    EXPECT_NEAR(m[9], 1, 1e-6);

    EXPECT_EQ(CallArray("matrix_build_identity"), Identity());
    float ortho[16];
    // The expected matrix comes from the helper and is compared exactly, so the built-in has to
    // pass its arguments on in the same order and precision.
    Matrix_BuildOrtho(ortho, 640, 480, 1, 100);
    EXPECT_EQ(CallArray("matrix_build_projection_ortho", {Real(640), Real(480), Real(1), Real(100)}), Doubles(ortho));
    float fov[16];
    // Scripts give the field of view in degrees and the helper takes radians: 60 * 0.017453292 is
    // about 1.0472. The comparison is exact, so a slightly different conversion factor in the
    // built-in could fail here.
    Matrix_BuildPerspectiveFOV(fov, 60 * 0.017453292f, 1.5f, 1, 100);
    EXPECT_EQ(CallArray("matrix_build_projection_perspective_fov", {Real(60), Real(1.5), Real(1), Real(100)}),
              Doubles(fov));
    float product[16];
    Matrix_Multiply(product, COUNTING, ortho);
    EXPECT_EQ(CallArray("matrix_multiply", {MatrixValue(COUNTING), MatrixValue(ortho)}), Doubles(product));
    // The vertex is a row vector with w 1 multiplied from the left. For (1, 0, 2) the x result is
    // 1 * m[0] + 0 * m[4] + 2 * m[8] + m[12] = 1 + 0 + 18 + 13 = 32; y gives 36 and z gives 40.
    EXPECT_EQ(CallArray("matrix_transform_vertex", {MatrixValue(COUNTING), Real(1), Real(0), Real(2)}),
              (std::vector<double>{13 + 1 + 18, 14 + 2 + 20, 15 + 3 + 22}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MatrixBuiltinTest, BadArgumentsAreTheirErrorsAndNothingIsRead)
{
    ASSERT_TRUE(GLTest_StartGraphics());
    // Taken before the refused calls, to show afterwards that none of them changed the view
    // matrix.
    float view[16];
    GR_GetMatrix(MATRIX_VIEW, view);
    // The array lengths sit on the wrong side of what is accepted: 3, 15 and 17 where 16 are
    // needed, and 11 for the transform. Argument kinds count too: matrix_build refuses an int32
    // among its numbers, although the value itself would do.
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* text;
    } cases[] = {
        {"matrix_get", {Real(3)}, "Illegal matrix type"},
        {"matrix_get", {Real(-1)}, "Illegal matrix type"},
        {"matrix_set", {Real(0), ArrayOf({{1, 2, 3}})}, "Illegal matrix"},
        {"matrix_set", {Real(0), ArrayOf({std::vector<double>(17, 1.0)})}, "Illegal matrix"},
        {"matrix_set", {Real(0), Real(5)}, "Illegal matrix"},
        {"matrix_set", {Real(0)}, "Illegal matrix"},
        {"matrix_build", {Real(0), Real(0)}, "Illegal argument count or type"},
        {"matrix_build", {Real(0), Real(0), Real(0), Real(0), Real(0), OfKind(KIND_INT32, 5), Real(1), Real(1), Real(1)},
         "Illegal argument type"},
        {"matrix_build_projection_perspective", {Real(0), Real(1), Real(1), Real(2)},
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {"matrix_build_projection_perspective_fov", {Real(60), Real(0), Real(1), Real(2)},
         "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
        {"matrix_multiply", {ArrayOf({std::vector<double>(16, 1.0)})}, "Illegal argument count"},
        {"matrix_multiply", {ArrayOf({std::vector<double>(16, 1.0)}), Real(1)}, "Illegal argument type"},
        {"matrix_multiply", {ArrayOf({std::vector<double>(16, 1.0)}), ArrayOf({std::vector<double>(15, 1.0)})},
         "Illegal matrix"},
        {"matrix_transform_vertex", {Real(1), Real(0), Real(0), Real(0)}, "Illegal argument type"},
        {"matrix_transform_vertex", {ArrayOf({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}), Real(0), Real(0), Real(0)},
         "Illegal matrix"},
        {"matrix_transform_vertex", {ArrayOf({}), Real(0), Real(0), Real(0)}, "Illegal matrix"},
    };
    for (const auto& c : cases) {
        // A value no refused call answers with, so the 0 below must have come from the call.
        double result = -1;
        EXPECT_EQ(BuiltinError(Builtin_Find(c.name), c.args, &result), c.text) << c.name;
        EXPECT_EQ(result, 0) << c.name;
    }
    float after[16];
    GR_GetMatrix(MATRIX_VIEW, after);
    EXPECT_EQ(Doubles(after), Doubles(view));
    GPU_ResetState();
}

TEST_F(MatrixBuiltinTest, SetAndGetReachTheDeviceMatrices)
{
    ASSERT_TRUE(GLTest_StartGraphics());
    // Types 0, 1 and 2 are the whole valid range; the test above has -1 and 3 refused.
    for (int type = 0; type < 3; type++) {
        BuiltinCall set(Builtin_Find("matrix_set"), {Real(type), MatrixValue(COUNTING)});
        // Read straight from the device as well as through matrix_get, so a set and a get that
        // were wrong in the same way would not cancel out.
        float held[16];
        GR_GetMatrix(type, held);
        EXPECT_EQ(Doubles(held), Doubles(COUNTING)) << type;
        EXPECT_EQ(CallArray("matrix_get", {Real(type)}), Doubles(COUNTING)) << type;
    }
    EXPECT_TRUE(Errors().empty());
    GPU_ResetState();
}

TEST_F(MatrixBuiltinTest, FrustumPlanesKeepTheirDistanceUndivided)
{
    // Before any build every plane rejects nothing it can see: a, b, c -99999, d 0.
    EXPECT_EQ(Call("frustum_test_sphere", {Real(-1), Real(-1), Real(-1), Real(0)}), 1);
    // The distance to a plane is -99999 * 1 + 0, which is below minus the radius of 0, so the
    // sphere counts as outside. At (-1, -1, -1) above, the same sum is 299997 and the sphere is
    // inside.
    EXPECT_EQ(Call("frustum_test_sphere", {Real(1), Real(0), Real(0), Real(0)}), 0);

    ASSERT_TRUE(GLTest_StartGraphics());
    float identity[16], twice[16];
    Matrix_Identity(identity);
    Matrix_Identity(twice);
    // Doubles w along with x, y and z, so the visible volume stays the same while the raw plane
    // numbers become twice as large.
    for (int i = 0; i < 16; i++) twice[i] *= 2;
    GR_SetMatrix(MATRIX_VIEW, identity);
    GR_SetMatrix(MATRIX_PROJECTION, identity);
    Call("frustum_build");
    // With view and projection both the identity, x and y are visible from -1 to 1 and z from 0 to
    // 1. Each plane is a, b, c, d with the inside positive: {1, 0, 0, 1} means x + 1 >= 0, and the
    // fifth, with d 0, means z >= 0.
    const float planes[6][4] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, -1, 1}};
    for (int p = 0; p < 6; p++) {
        EXPECT_EQ(Doubles(g_GfxMatrices.frustumPlanes[p], 4), Doubles(planes[p], 4)) << p;
    }
    EXPECT_EQ(Call("frustum_test_sphere", {Real(0), Real(0), Real(0.5), Real(0)}), 1);
    EXPECT_EQ(Call("frustum_test_sphere", {Real(5), Real(0), Real(0.5), Real(0)}), 0);
    // Against the plane {-1, 0, 0, 1} a centre at x = 5 has distance -4. A radius of 4 just
    // reaches the plane and still counts as inside, while the radius of 0 above does not.
    EXPECT_EQ(Call("frustum_test_sphere", {Real(5), Real(0), Real(0.5), Real(4)}), 1);

    GR_SetMatrix(MATRIX_PROJECTION, twice);
    Call("frustum_build");
    // The raw plane is {2, 0, 0, 2}. Its normal is divided by its length 2, but d is left at 2.
    EXPECT_EQ(Doubles(g_GfxMatrices.frustumPlanes[0], 4), (std::vector<double>{1, 0, 0, 2}));
    // Depends on the undivided d: -1.5 + 2 = 0.5 is inside, whereas a d of 1 would give -0.5 and
    // reject the point.
    EXPECT_EQ(Call("frustum_test_sphere", {Real(-1.5), Real(0), Real(0.5), Real(0)}), 1);
    GPU_ResetState();
}

TEST_F(MatrixBuiltinTest, TheStackHoldsFiftyPushesAboveItsBase)
{
    EXPECT_EQ(CallArray("matrix_stack_top"), Identity());
    EXPECT_EQ(Call("matrix_stack_is_empty"), 1);
    // Level 0 is the base, so 50 pushes bring top to 50, the highest it goes. The next push
    // reports an error and leaves top where it is.
    for (int i = 0; i < 50; i++) Call("matrix_stack_push");
    EXPECT_EQ(g_GfxMatrices.stack.top, 50);
    EXPECT_TRUE(Errors().empty());
    Call("matrix_stack_push");
    EXPECT_EQ(LastError(), "matrix_stack_push() - stack is full");
    EXPECT_EQ(g_GfxMatrices.stack.top, 50);

    Call("matrix_stack_clear");
    EXPECT_EQ(g_GfxMatrices.stack.top, 0);
    // A pop at the base leaves top at 0 rather than taking it to -1, and the identity is still
    // there to read.
    Call("matrix_stack_pop");
    EXPECT_EQ(g_GfxMatrices.stack.top, 0);
    EXPECT_EQ(Call("matrix_stack_is_empty"), 1);
    EXPECT_EQ(CallArray("matrix_stack_top"), Identity());
}

TEST_F(MatrixBuiltinTest, PushedMatricesMultiplyOntoTheTop)
{
    float n[16], m[16];
    // A rotation and the counting matrix give different products in the two orders, so the test
    // also pins which operand comes first.
    Matrix_BuildRotationZ(n, 30);
    for (int i = 0; i < 16; i++) m[i] = COUNTING[i];
    Call("matrix_stack_push", {MatrixValue(n)});
    Call("matrix_stack_push", {MatrixValue(m)});
    float expected[16];
    // The first push multiplies onto the identity and gives n itself; the second gives the product
    // with n on the left and m on the right.
    Matrix_Multiply(expected, n, m);
    EXPECT_EQ(CallArray("matrix_stack_top"), Doubles(expected));
    EXPECT_EQ(Call("matrix_stack_is_empty"), 0);
    Call("matrix_stack_pop");
    // The pop brings n back exactly, since each level keeps its own product and nothing is undone
    // by an inverse.
    EXPECT_EQ(CallArray("matrix_stack_top"), Doubles(n));
    Call("matrix_stack_push");  // a copy of the top
    EXPECT_EQ(CallArray("matrix_stack_top"), Doubles(n));
    EXPECT_EQ(g_GfxMatrices.stack.top, 2);
    EXPECT_TRUE(Errors().empty());
}

// The arguments are checked before the stack moves.
TEST_F(MatrixBuiltinTest, ABadPushOrSetLeavesTheStackAlone)
{
    // One push onto the identity base leaves COUNTING on top at level 1, a state in which a stray
    // push or overwrite by the cases below would show.
    Call("matrix_stack_push", {MatrixValue(COUNTING)});
    // A push tells an argument that is no array from an array of the wrong length. The second is
    // reported under the name matrix_stack_multiply, and the texts are compared in full.
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* text;
    } cases[] = {
        {"matrix_stack_push", {Real(3)}, "matrix_stack_push() - argument must be matrix"},
        {"matrix_stack_push", {ArrayOf({{1, 2, 3}})}, "matrix_stack_multiply() - matrix not valid"},
        {"matrix_stack_push", {ArrayOf({})}, "matrix_stack_multiply() - matrix not valid"},
        {"matrix_stack_set", {MatrixValue(COUNTING)}, "matrix_stack_set() - Illegal matrix"},
        {"matrix_stack_set", {Real(1)}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {}, "matrix_stack_set() - expects matrix"},
    };
    for (const auto& c : cases) {
        // The result is not asked for here; the error text, the level and the top matrix are what
        // count.
        EXPECT_EQ(BuiltinError(Builtin_Find(c.name), c.args), c.text) << c.name;
        EXPECT_EQ(g_GfxMatrices.stack.top, 1) << c.name;
        EXPECT_EQ(CallArray("matrix_stack_top"), Doubles(COUNTING)) << c.name;
    }
}

}  // namespace
