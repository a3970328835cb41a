/*
 * Checks the matrix builders, the product and the inverse against results worked out by hand. A
 * matrix is 16 floats, row after row, applied to row vectors, so the translation sits in elements
 * 12 to 14. Tests either send chosen points through Transform or compare whole matrices with
 * ExpectNear.
 */
#include "gpu/Matrix.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The row vector (x, y, z, w) times the matrix.
static void Transform(const float* m, const float* v, float* out)
{
    for (int k = 0; k < 4; k++) out[k] = v[0] * m[k] + v[1] * m[4 + k] + v[2] * m[8 + k] + v[3] * m[12 + k];
}

static void ExpectNear(const float* actual, const float* expected, int count)
{
    for (int i = 0; i < count; i++) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

static const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(MatrixTest, RotationZByNinetyDegrees)
{
    float m[16], out[4];
    const float v[4] = {1, 0, 0, 1};
    Matrix_BuildRotationZ(m, 90);
    Transform(m, v, out);
    // A positive angle takes +x to -y, so the matrix's first row is (0, -1, 0, 0).
    const float expected[4] = {0, -1, 0, 1};
    ExpectNear(out, expected, 4);
}

TEST(MatrixTest, AxisRotationTurnsTheOtherWayAndNormalisesTheAxis)
{
    float axisM[16], zM[16];
    float axis[3] = {0, 0, 5};
    Matrix_BuildRotationAxis(axisM, axis, 30);
    // The axis is normalised in the caller's own array: the length of 5 has become 1.
    EXPECT_FLOAT_EQ(axis[2], 1.0f);
    // The same turn needs the opposite sign here: 30 about the axis equals -30 from the Z builder.
    Matrix_BuildRotationZ(zM, -30);
    ExpectNear(axisM, zM, 16);
    float x[16], xAxis[16];
    float unitX[3] = {1, 0, 0};
    Matrix_BuildRotationX(x, -45);
    Matrix_BuildRotationAxis(xAxis, unitX, 45);
    ExpectNear(xAxis, x, 16);
}

TEST(MatrixTest, MultiplyAppliesTheLeftMatrixFirst)
{
    float translate[16], rotate[16], both[16], out[4];
    memcpy(translate, IDENTITY, sizeof translate);
    translate[12] = 10;
    Matrix_BuildRotationZ(rotate, 90);
    Matrix_Multiply(both, translate, rotate);
    const float v[4] = {1, 0, 0, 1};
    Transform(both, v, out);
    // Moved first, (1, 0) becomes (11, 0) and then turns to (0, -11). The other order would give
    // (10, -1).
    const float expected[4] = {0, -11, 0, 1};
    ExpectNear(out, expected, 4);
}

TEST(MatrixTest, DegenerateProjectionsAreTheIdentity)
{
    float m[16];
    // Each call has one degenerate input: near equal to far, then a width, a field of view and an
    // aspect of 0.
    Matrix_BuildPerspective(m, 100, 100, 5, 5);
    ExpectNear(m, IDENTITY, 16);
    Matrix_BuildOrtho(m, 0, 100, 1, 10);
    ExpectNear(m, IDENTITY, 16);
    Matrix_BuildPerspectiveFOV(m, 0, 1, 1, 10);
    ExpectNear(m, IDENTITY, 16);
    Matrix_BuildPerspectiveFOV(m, 1, 0, 1, 10);
    ExpectNear(m, IDENTITY, 16);
}

TEST(MatrixTest, ProjectionsMapNearAndFarToZeroAndOne)
{
    float ortho[16], perspective[16], fov[16], out[4];
    Matrix_BuildOrtho(ortho, 200, 100, 1, 11);
    Matrix_BuildPerspective(perspective, 200, 100, 1, 11);
    Matrix_BuildPerspectiveFOV(fov, 1.2f, 2.0f, 1, 11);
    for (const float* m : {ortho, perspective, fov}) {
        const float nearPoint[4] = {0, 0, 1, 1}, farPoint[4] = {0, 0, 11, 1};
        Transform(m, nearPoint, out);
        // Depth is compared after the division by w. The orthographic matrix leaves w at 1, so one
        // check serves all three.
        EXPECT_NEAR(out[2] / out[3], 0.0f, 1e-6f);
        Transform(m, farPoint, out);
        EXPECT_NEAR(out[2] / out[3], 1.0f, 1e-6f);
    }
    // Half of 200 and half of 100 on the near plane, which is where the perspective width and
    // height are measured too.
    const float corner[4] = {100, 50, 1, 1};
    Transform(ortho, corner, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    Transform(perspective, corner, out);
    EXPECT_FLOAT_EQ(out[0] / out[3], 1.0f);
    EXPECT_FLOAT_EQ(out[1] / out[3], 1.0f);
}

TEST(MatrixTest, LookAtPutsTheEyeAtTheOriginLookingDownZ)
{
    float m[16], out[4];
    // The up vector has length 3 on purpose: the result must not be scaled by it.
    const float from[3] = {5, 6, -10}, to[3] = {5, 6, 0}, up[3] = {0, 3, 0};
    Matrix_BuildLookAt(m, from, to, up);
    // The target lies 10 in front of the eye, and the other point is the eye moved by (1, 1, 0),
    // so those offsets must come out.
    const float target[4] = {5, 6, 0, 1}, right[4] = {6, 7, -10, 1};
    Transform(m, target, out);
    const float seen[4] = {0, 0, 10, 1};
    ExpectNear(out, seen, 4);
    Transform(m, right, out);
    const float offset[4] = {1, 1, 0, 1};
    ExpectNear(out, offset, 4);
}

TEST(MatrixTest, Inverse)
{
    float m[16];
    memcpy(m, IDENTITY, sizeof m);
    m[12] = 5;
    EXPECT_EQ(Matrix_Inverse(m), 1);
    float expected[16];
    memcpy(expected, IDENTITY, sizeof expected);
    expected[12] = -5;
    ExpectNear(m, expected, 16);

    float rotate[16], inverse[16], product[16];
    Matrix_BuildRotationY(rotate, 33);
    // With a translation added to the rotation, the inverse has to undo both parts.
    rotate[13] = 4;
    memcpy(inverse, rotate, sizeof inverse);
    ASSERT_EQ(Matrix_Inverse(inverse), 1);
    Matrix_Multiply(product, rotate, inverse);
    ExpectNear(product, IDENTITY, 16);

    float singular[16];
    memcpy(singular, IDENTITY, sizeof singular);
    // A row of zeros makes the determinant 0, so there is no inverse.
    singular[4] = singular[5] = singular[6] = singular[7] = 0;
    float before[16];
    memcpy(before, singular, sizeof before);
    EXPECT_EQ(Matrix_Inverse(singular), 0);
    // On failure the matrix must be left as it was, byte for byte.
    EXPECT_EQ(memcmp(before, singular, sizeof before), 0);
}

}  // namespace
