// The legacy 3D state: the 3D mode, the depth that 2D drawing gives its
// vertices, the legacy view and projection set-ups, the world transform with
// its stack of 51 saved matrices, and transforming a point by the world
// matrix. Matrices are row-major with row vectors (gpu/Matrix.h), so an added
// transform applies after the existing one. Nothing is reset at room changes.
// Main thread only.
#pragma once

#include <cstdint>

const int D3D_TRANSFORM_STACK_SIZE = 51;

struct D3DTransformStack {
    float entries[D3D_TRANSFORM_STACK_SIZE][16] = {};
    int32_t top = -1;  // -1: empty

    bool operator==(const D3DTransformStack&) const = default;
};

// The 3D state, held by g_GPU3D.
struct Graphics3DState {
    uint8_t mode = 0;
    float depth2D = 0.0f;
    // 1 after an orthographic legacy projection, 0 after a perspective one;
    // render targets save and restore it, room drawing sets it.
    uint8_t targetOrthographic = 0;
    D3DTransformStack transformStack;
    // A game of the newer layout (layers), handed in with the game's header:
    // its 2D drawing keeps the depth it is given.
    bool layerModel = false;

    bool operator==(const Graphics3DState&) const = default;
};
extern Graphics3DState g_GPU3D;  // this module's part of the gpu state, reset by GPU_ResetState
// The 3D mode, depths and the layer model's switch.
Graphics3DState& GR_3D();

// Flushes the batch and switches perspective and hidden-surface removal with
// the mode when it changes; always 1.
int GR_3D_SetMode(int on);
// In 3D mode or a game of the newer layout: depth clamped to -16000..16000;
// otherwise 0.
void GR_3D_SetDepth(float depth);
float GR_3D_GetDepth();

void GR_3D_SetProjection(float xfrom, float yfrom, float zfrom, float xto, float yto, float zto, float xup, float yup,
                         float zup);
// angle in degrees.
void GR_3D_SetProjectionExt(float xfrom, float yfrom, float zfrom, float xto, float yto, float zto, float xup,
                            float yup, float zup, float angle, float aspect, float znear, float zfar);
void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);

// World transforms; angles in degrees.
void GR_3D_TransformSetIdentity();
void GR_3D_TransformSetTranslation(float x, float y, float z);
void GR_3D_TransformSetScaling(float x, float y, float z);
void GR_3D_TransformSetRotationX(float degrees);
void GR_3D_TransformSetRotationY(float degrees);
void GR_3D_TransformSetRotationZ(float degrees);
void GR_3D_TransformSetRotationAxis(float xa, float ya, float za, float degrees);
void GR_3D_TransformAddTranslation(float x, float y, float z);
void GR_3D_TransformAddScaling(float x, float y, float z);
void GR_3D_TransformAddRotationX(float degrees);
void GR_3D_TransformAddRotationY(float degrees);
void GR_3D_TransformAddRotationZ(float degrees);
void GR_3D_TransformAddRotationAxis(float xa, float ya, float za, float degrees);

// The stack: results 1 for done, 0 for a full (push) or empty stack.
void GR_3D_TransformStackClear();
int GR_3D_TransformStackEmpty();
int GR_3D_TransformStackPush();
int GR_3D_TransformStackPop();
int GR_3D_TransformStackTop();
int GR_3D_TransformStackDiscard();

// The point through the world matrix, without the division by w.
void GR_3D_TransformVertex(float* x, float* y, float* z);

