// The matrix built-ins: the view, projection and world matrices read and set
// as script matrices (one-row arrays of 16 reals, row-major with row vectors,
// gfx/Matrix.h), matrices built, multiplied and applied to a point; the
// frustum planes of view x projection and the sphere test against them; and
// the 51-entry matrix stack of newer games, whose entry 0 is its base.
// Errors are runtime errors with short texts, most of them fatal; a matrix
// argument is checked for its 16 values before anything moves. Registered by
// the 3D family (gfx/Function_3D.h). Game thread only.
#pragma once

#include <cstdint>

struct RValue;
struct CInstance;

const int MATRIX_STACK_SIZE = 51;

struct MatrixStackRecord {
    float entries[MATRIX_STACK_SIZE][16];
    int32_t top;  // 0: empty
};
extern MatrixStackRecord MatrixStack;

// Left, right, top, bottom, near, far; each (a, b, c, d) with (a, b, c) of
// unit length and d as computed.
extern float FrustumPlanes[6][4];

// Entry 0 the identity (registration of the newer set).
void MatrixStack_SetBase();
// The stack empty with a zero base and the planes as before the first
// frustum_build (tests, a new start-up).
void Matrix_ResetBuiltins();

#define MATRIX_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

MATRIX_BUILTIN(F_MatrixGet);
MATRIX_BUILTIN(F_MatrixSet);
MATRIX_BUILTIN(F_MatrixBuildIdentity);
MATRIX_BUILTIN(F_MatrixBuild);
MATRIX_BUILTIN(F_MatrixBuildLookAt);
MATRIX_BUILTIN(F_MatrixBuildProjectionOrtho);
MATRIX_BUILTIN(F_MatrixBuildProjectionPerspective);
MATRIX_BUILTIN(F_MatrixBuildProjectionPerspectiveFOV);
MATRIX_BUILTIN(F_MatrixMultiply);
MATRIX_BUILTIN(F_MatrixTransformVertex);
MATRIX_BUILTIN(F_FrustumBuild);
MATRIX_BUILTIN(F_FrustumTestSphere);
MATRIX_BUILTIN(F_MatrixStackPush);
MATRIX_BUILTIN(F_MatrixStackPop);
MATRIX_BUILTIN(F_MatrixStackSet);
MATRIX_BUILTIN(F_MatrixStackClear);
MATRIX_BUILTIN(F_MatrixStackTop);
MATRIX_BUILTIN(F_MatrixStackIsEmpty);

#undef MATRIX_BUILTIN
