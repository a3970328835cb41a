// The OpenGL ES device: start-up, frame begin and end with the present
// request, the five transformation matrices, the viewport and scissor, the
// view projection with its view bounds, and clears. Before start-up
// (g_GPUDevice.graphicsUp 0) the matrix, viewport and frame operations return at once.
// Main thread only, with the GL context current.
#pragma once

#include <cstdint>

enum MatrixIndex {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,             // world x view, derived
    MATRIX_WORLD_VIEW_PROJECTION = 4,  // world x view x projection, derived
    MATRICES_MAX = 5,
};

// The device's state, held by g_GPUDevice.
struct GraphicsDeviceState {
    uint8_t graphicsUp = 0;
    // "-intel": GR_Clear draws a quad over the target instead of clearing it.
    bool intelClear = false;
    // Bit 3 of the general settings' info flags: texture interpolation.
    uint8_t interpolationOption = 0;
    // Bit 4 of the info flags: keep the aspect ratio.
    uint8_t keepAspect = 0;
    float matrices[MATRICES_MAX][16] = {};
    // Counts changes of the matrices, from 1; a program holds the count of
    // the matrices it was sent.
    uint32_t matricesSerial = 1;
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t viewport[4] = {};    // x, y, w, h of the last GR_SetViewport
    int32_t glViewport[4] = {};  // the rectangle last given to glViewport
    float viewRect[5] = {};      // x, y, w, h, angle of the last view projection
    int32_t viewBounds[4] = {};  // left, top, right, bottom
    // The view bounds seen through the inverse world matrix, refreshed by
    // GR_UpdateLocalViewBounds after a transform change; what drawing culls by.
    int32_t localViewBounds[4] = {};
    uint8_t transformChanged = 0;
    uint8_t projectionKind = 0;  // 1 orthographic, 0 perspective
    float projectionNear = 0.0f, projectionFar = 0.0f;
    uint8_t inFrame = 0;
    // Set by End_Frame when asked to present, cleared at frame begin; the
    // host presents the screen's colour buffer while it is set.
    uint8_t presentRequested = 0;
    int64_t frameEndTime = 0;
    int32_t whiteTexture = -1;  // texture index, -1 until made
    // Frames ended since start-up, counted by End_Frame; read as a time stamp.
    int32_t frameCount = 0;
    // Set while sprite drawing must not cull (room drawing's cursor).
    bool cullingOff = false;

    bool operator==(const GraphicsDeviceState&) const = default;
};
extern GraphicsDeviceState g_GPUDevice;  // this module's part of the gpu state, reset by GPU_ResetState
// The device record, for the layers above.
GraphicsDeviceState& GR_Device();

int GR_D3D_Init(void* window, int width, int height, uint32_t flags);
int GR_D3D_Reset();
void GR_D3D_ResetWait();
int Start_Frame();
int End_Frame(int present);

void GR_SetMatrix(int index, const float* matrix);
void GR_GetMatrix(int index, float* out);
void GR_MarkTransformChanged();
void GR_UpdateLocalViewBounds();

void GR_SetViewport(int x, int y, int w, int h);
// Sends the rectangle (GL's coordinates) to the GL viewport and scissor
// without recording it, for a draw into another target; GR_RestoreGLViewport
// sends g_GPUDevice.glViewport back.
void GR_SetGLViewport(int x, int y, int w, int h);
void GR_RestoreGLViewport();
void GR_SetViewProjection(float x, float y, float w, float h, float angle);
void GR_SetViewBounds(float x, float y, float w, float h, float angle);
// Stores the rectangle as the current view (g_GPUDevice.viewRect) and sets the view
// bounds from it; the matrices are left alone.
void GR_SetCurrentView(float x, float y, float w, float h, float angle);
void GR_SetScreenSize(int w, int h);
void GR_GetScreenSize(int* w, int* h);

// flags bit 0 colour, bit 1 depth and stencil; colour is a colour word.
void GR_Clear(uint32_t colour, int stencil, int flags, float depth);

int GR_ShadersSupported();
// Called before a message box or dialog; nothing to do here.
void GR_BeforeDialog();
void GR_D3D_InitEnd();
