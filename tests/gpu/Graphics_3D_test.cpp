/*
 * Checks the 3D functions that sit on top of the device matrices: the mode switch, the drawing
 * depth, the projections and the world transform with its stack. Projection tests build the
 * expected view and projection with the Matrix_ functions and compare them with what the device
 * holds, so they test the values handed to those builders and not the builders themselves.
 * Transform tests send a point through the current world matrix instead. State lives in g_GPU3D,
 * g_GPUFlags and g_GPUDevice, and TearDown resets the runner after each test.
 */
#include "gpu/Graphics_3D.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/GameHeader.h"
#include "GLTestContext.h"
#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "host/Runner_Reset.h"

namespace {

const int SIZE = 64;

class Graphics3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GLTest_StartGraphics(SIZE, SIZE));
        // Starts from the older layout; the depth test switches it case by case.
        GameHeader_SetLayerModel(false);
    }
    void TearDown() override
    {
        Runner_ResetAll();
    }

    // Compares with EXPECT_FLOAT_EQ, whose tolerance is relative, so elements close to zero must
    // match closely too.
    static void ExpectMatrix(int index, const float* expected)
    {
        float m[16];
        GR_GetMatrix(index, m);
        for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(m[i], expected[i]) << "element " << i;
    }
    static void ExpectLookAt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz)
    {
        const float from[3] = {fx, fy, fz}, to[3] = {tx, ty, tz}, up[3] = {ux, uy, uz};
        float view[16];
        Matrix_BuildLookAt(view, from, to, up);
        ExpectMatrix(MATRIX_VIEW, view);
    }
};

TEST_F(Graphics3DTest, ModeSwitchesPerspectiveAndHiddenSurfaceOnlyOnChange)
{
    // Chosen before the mode is entered: depth testing is expected to come on with 3D mode and to
    // go off again on leaving it.
    GR_3D_SetHidden(1);
    EXPECT_EQ(GR_3D_SetMode(1), 1);
    EXPECT_EQ(g_GPU3D.mode, 1);
    EXPECT_EQ(g_GPUFlags.perspective, 1);
    EXPECT_EQ(GR_GetRenderState(&g_GPUStates, RS_ZTESTENABLE), 1);
    // Perspective is turned off by hand while the mode stays 1. Setting mode 1 again still returns
    // 1 but must not turn perspective back on.
    GR_3D_SetPerspective(0);
    EXPECT_EQ(GR_3D_SetMode(1), 1);
    EXPECT_EQ(g_GPUFlags.perspective, 0);  // unchanged mode: nothing switched
    EXPECT_EQ(GR_3D_SetMode(0), 1);
    EXPECT_EQ(g_GPU3D.mode, 0);
    EXPECT_EQ(GR_GetRenderState(&g_GPUStates, RS_ZTESTENABLE), 0);
}

TEST_F(Graphics3DTest, DepthAppliesIn3DModeOrTheNewerLayoutAndIsClamped)
{
    // With neither 3D mode nor the layer model the depth becomes 0; with either one it is kept
    // within -16000 to 16000.
    struct Case {
        bool mode3D, layerModel;
        float depth, expected;
    };
    const Case cases[] = {
        {false, false, 100, 0},    {true, false, 100, 100},       {false, true, 100, 100},
        {true, false, 20000, 16000}, {false, true, -20000, -16000}, {true, true, -5.5f, -5.5f},
    };
    for (const Case& c : cases) {
        g_GPU3D.mode = c.mode3D;
        GameHeader_SetLayerModel(c.layerModel);
        // 7 is no case's expected result, so a call that left the old depth in place would be
        // noticed.
        g_GPU3D.depth2D = 7;
        GR_3D_SetDepth(c.depth);
        EXPECT_EQ(GR_3D_GetDepth(), c.expected) << c.mode3D << c.layerModel << " " << c.depth;
    }
}

TEST_F(Graphics3DTest, OrthographicProjectionOfTheScreenAndOfASurface)
{
    GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0);
    // The camera stands over the view's centre, 0 + 640 / 2 and 0 + 480 / 2, at z -16000. With
    // near 1 and far 32000 it sees z from -15999 to 16000, nearly the whole range that
    // GR_3D_SetDepth allows.
    ExpectLookAt(320, 240, -16000, 320, 240, 0, 0, 1, 0);
    float ortho[16];
    // The negative height makes y grow downwards on the screen. With a Y-flip sign of -1, as for a
    // surface, the height is positive.
    Matrix_BuildOrtho(ortho, 640, -480, 1, 32000);
    ExpectMatrix(MATRIX_PROJECTION, ortho);
    EXPECT_FLOAT_EQ(ortho[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(ortho[5], -2.0f / 480);
    EXPECT_EQ(g_GPUDevice.projectionKind, 1);
    EXPECT_EQ(g_GPUDevice.projectionNear, 1);
    EXPECT_EQ(g_GPUDevice.projectionFar, 32000);
    EXPECT_EQ(g_GPU3D.targetOrthographic, 1);

    g_GPUApply.yFlipSign = -1;
    GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0);
    Matrix_BuildOrtho(ortho, 640, 480, 1, 32000);
    ExpectMatrix(MATRIX_PROJECTION, ortho);
}

TEST_F(Graphics3DTest, OrthographicAngleTurnsTheUpVector)
{
    GR_3D_SetProjectionOrtho(10, 20, 100, 50, 90);
    // 90 degrees becomes -pi/2, so the up vector is about (-1, 0, 0). The angle is worked out in
    // float because its cosine is a tiny value, not an exact 0, and a relative comparison would
    // notice a different rounding.
    float a = 90 * (float)-M_PI / 180;
    ExpectLookAt(60, 45, -16000, 60, 45, 0, std::sin(a), std::cos(a), 0);
}

TEST_F(Graphics3DTest, PerspectiveProjectionHasWidthOne)
{
    // Set beforehand, so that the 0 expected at the end shows the call cleared it.
    g_GPU3D.targetOrthographic = 1;
    GR_3D_SetProjectionPerspective(0, 0, 640, 480, 0);
    // The camera stands back by the view's width. A view 1 wide at near distance 1 is 640 wide at
    // distance 640, so the plane z = 0 fills the screen exactly; the height is 480 / 640 = 0.75.
    ExpectLookAt(320, 240, -640, 320, 240, 0, 0, 1, 0);
    float perspective[16];
    Matrix_BuildPerspective(perspective, 1, 0.75f, 1, 32000);
    ExpectMatrix(MATRIX_PROJECTION, perspective);
    EXPECT_EQ(g_GPUDevice.projectionKind, 0);
    EXPECT_EQ(g_GPU3D.targetOrthographic, 0);
}

TEST_F(Graphics3DTest, ExtendedProjectionTakesFieldOfViewAndDistances)
{
    g_GPU3D.targetOrthographic = 1;
    GR_3D_SetProjectionExt(0, 0, -100, 0, 0, 0, 0, 1, 0, 60, 1.5f, 2, 500);
    ExpectLookAt(0, 0, -100, 0, 0, 0, 0, 1, 0);
    float perspective[16];
    // The field of view is given in degrees and the builder takes radians, hence the factor pi /
    // 180.
    Matrix_BuildPerspectiveFOV(perspective, 60 * 0.017453292f, 1.5f, 2, 500);
    ExpectMatrix(MATRIX_PROJECTION, perspective);
    EXPECT_EQ(g_GPUDevice.projectionNear, 2);
    EXPECT_EQ(g_GPUDevice.projectionFar, 500);
    EXPECT_EQ(g_GPU3D.targetOrthographic, 0);

    // A plain look-at leaves the projection alone.
    GR_3D_SetProjection(1, 2, 3, 4, 5, 6, 0, 0, 1);
    ExpectLookAt(1, 2, 3, 4, 5, 6, 0, 0, 1);
    ExpectMatrix(MATRIX_PROJECTION, perspective);
}

TEST_F(Graphics3DTest, OrthographicProjectionDrawsTheRoomDownwards)
{
    GR_3D_SetProjectionOrtho(0, 0, SIZE, SIZE, 0);
    GR_Clear(0xFF000000, 0, 1, 1.0f);
    const float v[] = {10, 4, 0, 20, 4, 0, 10, 8, 0, 20, 4, 0, 20, 8, 0, 10, 8, 0};
    GR_FlushStates(&g_GPUStates);
    GLTest_DrawTriangles(v, 6, 0xFF0000FF);
    EXPECT_EQ(GLTest_ScreenPixel(15, 6), 0xFF0000FFu);
    // Row 57 is row 6 counted from the bottom. It would be coloured if the room were drawn upside
    // down.
    EXPECT_EQ(GLTest_ScreenPixel(15, SIZE - 7), 0xFF000000u);
    EXPECT_EQ(GLTest_ScreenPixel(5, 6), 0xFF000000u);
}

TEST_F(Graphics3DTest, AddedTransformsApplyAfterTheWorld)
{
    GR_3D_TransformSetRotationZ(90);
    // The vertex is changed in place, so the rotated point stays in rx, ry and rz as the reference
    // for the next step. Its direction of turn is left open: x must be 0 and y may be 1 or -1.
    float rx = 1, ry = 0, rz = 0;
    GR_3D_TransformVertex(&rx, &ry, &rz);
    EXPECT_NEAR(std::fabs(rx) + std::fabs(ry), 1.0f, 1e-5f);
    EXPECT_NEAR(rx, 0.0f, 1e-5f);  // a quarter turn
    GR_3D_TransformAddTranslation(10, 0, 0);
    float x = 1, y = 0, z = 0;
    GR_3D_TransformVertex(&x, &y, &z);
    // Translation added after the rotation shifts the turned point by 10 in x. Applied before it,
    // the 10 would have been turned into y.
    EXPECT_NEAR(x, rx + 10, 1e-5f);
    EXPECT_NEAR(y, ry, 1e-5f);
    EXPECT_NEAR(z, rz, 1e-5f);

    GR_3D_TransformSetTranslation(1, 2, 3);
    GR_3D_TransformAddScaling(2, 3, 4);
    x = 1, y = 1, z = 1;
    GR_3D_TransformVertex(&x, &y, &z);
    // The point is moved first and scaled second: (1 + 1) * 2 = 4, (1 + 2) * 3 = 9, (1 + 3) * 4 =
    // 16. The other order would give 3 for x.
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(z, 16);
    // The transform functions raise this flag themselves, unlike GR_SetMatrix.
    EXPECT_EQ(g_GPUDevice.transformChanged, 1);
}

TEST_F(Graphics3DTest, AxisRotationTurnsAgainstTheAxisBuilder)
{
    GR_3D_TransformSetRotationAxis(0, 0, 2, 30);
    float expected[16], axis[3] = {0, 0, 2};
    // The same axis with the opposite angle: 30 degrees for the game is -30 for the builder.
    Matrix_BuildRotationAxis(expected, axis, -30);
    ExpectMatrix(MATRIX_WORLD, expected);
    // A turn back about a unit axis has to cancel the one about an axis of length 2, so the axis
    // length must not affect the rotation.
    GR_3D_TransformAddRotationAxis(0, 0, 1, -30);
    float identity[16];
    Matrix_Identity(identity);
    float world[16];
    GR_GetMatrix(MATRIX_WORLD, world);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(world[i], identity[i], 1e-5f);
}

TEST_F(Graphics3DTest, StackHoldsFiftyOneMatrices)
{
    EXPECT_EQ(GR_3D_TransformStackEmpty(), 1);
    EXPECT_EQ(GR_3D_TransformStackPop(), 0);
    EXPECT_EQ(GR_3D_TransformStackTop(), 0);
    EXPECT_EQ(GR_3D_TransformStackDiscard(), 0);
    for (int i = 0; i < 51; i++) {
        // Each entry carries its own index as its x translation, so the point transformed later
        // tells which matrix was taken from the stack.
        GR_3D_TransformSetTranslation((float)i, 0, 0);
        EXPECT_EQ(GR_3D_TransformStackPush(), 1) << i;
    }
    // Entries 0 to 50 are in use; a further push is refused and leaves top at 50.
    EXPECT_EQ(GR_3D_TransformStackPush(), 0);
    EXPECT_EQ(g_GPU3D.transformStack.top, 50);

    // Clears the world first, so the 50 read below can only come from the stack.
    // GR_3D_TransformStackTop loads the entry without removing it.
    GR_3D_TransformSetIdentity();
    EXPECT_EQ(GR_3D_TransformStackTop(), 1);
    float x = 0, y = 0, z = 0;
    GR_3D_TransformVertex(&x, &y, &z);
    EXPECT_EQ(x, 50);
    // Discard drops entry 50 without loading it, then Pop loads entry 49 and removes it, which
    // leaves top at 48.
    EXPECT_EQ(GR_3D_TransformStackDiscard(), 1);
    EXPECT_EQ(GR_3D_TransformStackPop(), 1);
    x = 0;
    GR_3D_TransformVertex(&x, &y, &z);
    EXPECT_EQ(x, 49);
    EXPECT_EQ(g_GPU3D.transformStack.top, 48);
    GR_3D_TransformStackClear();
    EXPECT_EQ(GR_3D_TransformStackEmpty(), 1);
}

}  // namespace
