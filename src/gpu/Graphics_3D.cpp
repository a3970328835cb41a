// The legacy 3D state and transforms: see the header.
#include "gpu/Graphics_3D.h"

#include <cmath>
#include <cstring>

#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "gpu/VertexBatch.h"

// Builds the view, projection and world matrices of the legacy 3D calls and keeps the mode, the 2D
// depth and the transform stack in g_GPU3D. The projection calls go through SetLookAt for the
// view, and most then build a projection too. The world calls build one matrix and hand it to
// ApplyWorld, which replaces or extends the current one. All of these end in SetMatrix. The
// current matrices are not held here: they are read back with GR_GetMatrix when a product, a push
// or a point needs them.
Graphics3DState g_GPU3D;
Graphics3DState& GR_3D() { return g_GPU3D; }

static const float DEGREES_TO_RADIANS = 0.017453292f;
static const float DEPTH_LIMIT = 16000.0f;
static const float LEGACY_NEAR = 1.0f;
static const float LEGACY_FAR = 32000.0f;

int GR_3D_SetMode(int on)
{
    uint8_t mode = on ? 1 : 0;
    if (mode != g_GPU3D.mode) {
        // What is already batched was drawn under the old mode, so it must go out before
        // perspective and hidden-surface removal change.
        VertexBatch_Flush();
        g_GPU3D.mode = mode;
        GR_3D_SetPerspective(mode);
        GR_3D_SetHidden(mode);
    }
    return 1;
}

void GR_3D_SetDepth(float depth)
{
    // Outside both cases the given depth is dropped and 0 is stored. GR_3D_SetMode does not touch
    // depth2D itself, so an old depth stays until the next call here.
    if (!g_GPU3D.mode && !g_GPU3D.layerModel) {
        g_GPU3D.depth2D = 0.0f;
        return;
    }
    g_GPU3D.depth2D = depth < -DEPTH_LIMIT ? -DEPTH_LIMIT : depth > DEPTH_LIMIT ? DEPTH_LIMIT : depth;
}

float GR_3D_GetDepth() { return g_GPU3D.depth2D; }

// The one way this module writes a matrix, so the change mark cannot be forgotten.
static void SetMatrix(int index, const float* matrix)
{
    GR_SetMatrix(index, matrix);
    GR_MarkTransformChanged();
}

static void SetLookAt(float xfrom, float yfrom, float zfrom, float xto, float yto, float zto, float xup, float yup,
                      float zup)
{
    const float from[3] = {xfrom, yfrom, zfrom}, to[3] = {xto, yto, zto}, up[3] = {xup, yup, zup};
    float view[16];
    Matrix_BuildLookAt(view, from, to, up);
    SetMatrix(MATRIX_VIEW, view);
}

// Changes the view only: the projection matrix, the near and far values and targetOrthographic
// stay as the last projection call left them.
void GR_3D_SetProjection(float xfrom, float yfrom, float zfrom, float xto, float yto, float zto, float xup, float yup,
                         float zup)
{
    SetLookAt(xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup);
}

void GR_3D_SetProjectionExt(float xfrom, float yfrom, float zfrom, float xto, float yto, float zto, float xup,
                            float yup, float zup, float angle, float aspect, float znear, float zfar)
{
    SetLookAt(xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup);
    g_GPUDevice.projectionKind = 0;
    g_GPUDevice.projectionNear = znear;
    g_GPUDevice.projectionFar = zfar;
    float flip = (float)g_GPUApply.yFlipSign, projection[16];
    // The sign goes into both angle and aspect. With -1, 60 degrees and aspect 1.5 are passed as
    // about -1.047 and -1.5. Where the width scale is the height scale divided by the aspect, the
    // two signs cancel in x and only y is flipped.
    Matrix_BuildPerspectiveFOV(projection, angle * DEGREES_TO_RADIANS * flip, flip * aspect, znear, zfar);
    SetMatrix(MATRIX_PROJECTION, projection);
    g_GPU3D.targetOrthographic = 0;
}

void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle)
{
    float cx = x + w * 0.5f, cy = y + h * 0.5f, a = angle * (float)-M_PI / 180.0f;
    // The eye looks along +z from -16000, so near 1 and far 32000 cover z from -15999 to 16000,
    // about the range GR_3D_SetDepth clamps to. The angle turns the up vector: 0 gives (0, 1, 0),
    // 90 gives about (-1, 0, 0).
    SetLookAt(cx, cy, -16000.0f, cx, cy, 0.0f, std::sin(a), std::cos(a), 0.0f);
    g_GPUDevice.projectionKind = 1;
    g_GPUDevice.projectionNear = LEGACY_NEAR;
    g_GPUDevice.projectionFar = LEGACY_FAR;
    float projection[16];
    Matrix_BuildOrtho(projection, w, -((float)g_GPUApply.yFlipSign * h), LEGACY_NEAR, LEGACY_FAR);
    SetMatrix(MATRIX_PROJECTION, projection);
    g_GPU3D.targetOrthographic = 1;
}

void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle)
{
    float cx = x + w * 0.5f, cy = y + h * 0.5f, a = angle * -DEGREES_TO_RADIANS;
    // The eye stands w away from the plane z = 0. For a 640 x 480 view the near plane, at distance
    // 1, is 1 x 0.75, so at distance 640 exactly 640 x 480 is seen and drawing at depth 0 keeps
    // its size. w must not be 0, as it is a divisor below.
    SetLookAt(cx, cy, -w, cx, cy, 0.0f, std::sin(a), std::cos(a), 0.0f);
    g_GPUDevice.projectionKind = 0;
    g_GPUDevice.projectionNear = LEGACY_NEAR;
    g_GPUDevice.projectionFar = LEGACY_FAR;
    float projection[16];
    Matrix_BuildPerspective(projection, w / w, h / w * (float)g_GPUApply.yFlipSign, LEGACY_NEAR, LEGACY_FAR);
    SetMatrix(MATRIX_PROJECTION, projection);
    g_GPU3D.targetOrthographic = 0;
}

// World transforms.

static void Translation(float* m, float x, float y, float z)
{
    // With row vectors the offset sits in the last row, elements 12 to 14.
    Matrix_Identity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

static void Scaling(float* m, float x, float y, float z)
{
    memset(m, 0, sizeof(float) * 16);
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = 1.0f;
}

// world := m, or world := world x m when adding.
static void ApplyWorld(bool add, const float* m)
{
    if (!add) {
        SetMatrix(MATRIX_WORLD, m);
        return;
    }
    float world[16], result[16];
    GR_GetMatrix(MATRIX_WORLD, world);
    // The existing world matrix stands on the left and so acts first. After a scaling by 2, adding
    // a translation by 10 takes x = 3 to 16; the other order would give 26.
    Matrix_Multiply(result, world, m);
    SetMatrix(MATRIX_WORLD, result);
}

static void Rotate(bool add, void (*build)(float*, float), float degrees)
{
    float m[16];
    build(m, degrees);
    ApplyWorld(add, m);
}

static void Place(bool add, void (*build)(float*, float, float, float), float x, float y, float z)
{
    float m[16];
    build(m, x, y, z);
    ApplyWorld(add, m);
}

static void RotateAxis(bool add, float xa, float ya, float za, float degrees)
{
    float m[16], axis[3] = {xa, ya, za};
    // The angle is negated here, while Rotate passes its degrees to the X, Y and Z builders
    // unchanged.
    Matrix_BuildRotationAxis(m, axis, -degrees);
    ApplyWorld(add, m);
}

void GR_3D_TransformSetIdentity()
{
    float m[16];
    Matrix_Identity(m);
    ApplyWorld(false, m);
}

void GR_3D_TransformSetTranslation(float x, float y, float z) { Place(false, Translation, x, y, z); }
void GR_3D_TransformSetScaling(float x, float y, float z) { Place(false, Scaling, x, y, z); }
void GR_3D_TransformSetRotationX(float degrees) { Rotate(false, Matrix_BuildRotationX, degrees); }
void GR_3D_TransformSetRotationY(float degrees) { Rotate(false, Matrix_BuildRotationY, degrees); }
void GR_3D_TransformSetRotationZ(float degrees) { Rotate(false, Matrix_BuildRotationZ, degrees); }
void GR_3D_TransformSetRotationAxis(float xa, float ya, float za, float degrees)
{
    RotateAxis(false, xa, ya, za, degrees);
}
void GR_3D_TransformAddTranslation(float x, float y, float z) { Place(true, Translation, x, y, z); }
void GR_3D_TransformAddScaling(float x, float y, float z) { Place(true, Scaling, x, y, z); }
void GR_3D_TransformAddRotationX(float degrees) { Rotate(true, Matrix_BuildRotationX, degrees); }
void GR_3D_TransformAddRotationY(float degrees) { Rotate(true, Matrix_BuildRotationY, degrees); }
void GR_3D_TransformAddRotationZ(float degrees) { Rotate(true, Matrix_BuildRotationZ, degrees); }
void GR_3D_TransformAddRotationAxis(float xa, float ya, float za, float degrees)
{
    RotateAxis(true, xa, ya, za, degrees);
}

// The transform stack.

void GR_3D_TransformStackClear() { g_GPU3D.transformStack.top = -1; }

int GR_3D_TransformStackEmpty() { return g_GPU3D.transformStack.top < 0 ? 1 : 0; }

int GR_3D_TransformStackPush()
{
    // The last push that succeeds finds top at 49 and fills entry 50; with top at 50 the stack is
    // full and nothing changes. A push copies the world matrix and leaves it in force.
    if (g_GPU3D.transformStack.top > D3D_TRANSFORM_STACK_SIZE - 2) return 0;
    g_GPU3D.transformStack.top++;
    GR_GetMatrix(MATRIX_WORLD, g_GPU3D.transformStack.entries[g_GPU3D.transformStack.top]);
    return 1;
}

// Makes the top entry the world matrix but keeps it on the stack, so it can be restored
// repeatedly.
int GR_3D_TransformStackTop()
{
    if (g_GPU3D.transformStack.top < 0) return 0;
    ApplyWorld(false, g_GPU3D.transformStack.entries[g_GPU3D.transformStack.top]);
    return 1;
}

int GR_3D_TransformStackPop()
{
    // On an empty stack the world matrix stays as it is.
    if (!GR_3D_TransformStackTop()) return 0;
    g_GPU3D.transformStack.top--;
    return 1;
}

// Drops the top entry without restoring it; the world matrix is untouched.
int GR_3D_TransformStackDiscard()
{
    if (g_GPU3D.transformStack.top < 0) return 0;
    g_GPU3D.transformStack.top--;
    return 1;
}

void GR_3D_TransformVertex(float* x, float* y, float* z)
{
    float m[16];
    GR_GetMatrix(MATRIX_WORLD, m);
    // The inputs are copied first because x is overwritten before the formulas for y and z use it.
    float px = *x, py = *y, pz = *z;
    *x = m[12] + px * m[0] + py * m[4] + pz * m[8];
    *y = m[13] + px * m[1] + py * m[5] + pz * m[9];
    *z = m[14] + px * m[2] + py * m[6] + pz * m[10];
}
