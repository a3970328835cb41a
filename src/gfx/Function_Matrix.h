// The matrix built-ins: the view, projection and world matrices read and set
// as script matrices (one-row arrays of 16 reals, row-major with row vectors,
// gpu/Matrix.h), matrices built, multiplied and applied to a point; the
// frustum planes of view x projection and the sphere test against them; and
// the 51-entry matrix stack of newer games, whose entry 0 is its base.
// Errors are runtime errors with short texts, most of them fatal; a matrix
// argument is checked for its 16 values before anything moves. Registered by
// the 3D family (gfx/Function_3D.h). Game thread only.
#pragma once

#include <cstdint>

#include "core/Builtin.h"

const int MATRIX_STACK_SIZE = 51;

struct MatrixStackRecord {
    float entries[MATRIX_STACK_SIZE][16] = {};
    int32_t top = 0;  // 0: empty

    bool operator==(const MatrixStackRecord&) const = default;
};

// The matrix built-ins' stack and frustum, held by g_GfxMatrices.
struct MatrixBuiltinState {
    MatrixStackRecord stack;
    // Left, right, top, bottom, near, far; each (a, b, c, d) with (a, b, c)
    // of unit length and d as computed; (-99999, -99999, -99999, 0) before
    // the first frustum_build.
    float frustumPlanes[6][4] = {
        {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
        {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
        {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
    };

    bool operator==(const MatrixBuiltinState&) const = default;
};
extern MatrixBuiltinState g_GfxMatrices;  // this module's part of the gfx state, reset by Gfx_ResetState

// Entry 0 the identity (registration of the newer set).
void MatrixStack_SetBase();

BUILTIN(F_MatrixGet);
BUILTIN(F_MatrixSet);
BUILTIN(F_MatrixBuildIdentity);
BUILTIN(F_MatrixBuild);
BUILTIN(F_MatrixBuildLookAt);
BUILTIN(F_MatrixBuildProjectionOrtho);
BUILTIN(F_MatrixBuildProjectionPerspective);
BUILTIN(F_MatrixBuildProjectionPerspectiveFOV);
BUILTIN(F_MatrixMultiply);
BUILTIN(F_MatrixTransformVertex);
BUILTIN(F_FrustumBuild);
BUILTIN(F_FrustumTestSphere);
BUILTIN(F_MatrixStackPush);
BUILTIN(F_MatrixStackPop);
BUILTIN(F_MatrixStackSet);
BUILTIN(F_MatrixStackClear);
BUILTIN(F_MatrixStackTop);
BUILTIN(F_MatrixStackIsEmpty);
