// The OpenGL ES device: start-up, frame begin and end with the present
// request, the five transformation matrices, the viewport and scissor, the
// view projection with its view bounds, and clears. Before start-up
// (GR_GraphicsUp 0) the matrix, viewport and frame operations return at once.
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

extern uint8_t GR_GraphicsUp;
// "-intel": GR_Clear draws a quad over the target instead of clearing it.
extern bool GR_IntelClear;
// Bit 3 of the general settings' info flags: texture interpolation.
extern uint8_t GR_InterpolationOption;
// Bit 4 of the info flags: keep the aspect ratio.
extern uint8_t KeepAspect;
extern float GR_Matrices[MATRICES_MAX][16];
extern uint32_t GR_MatricesSerial;  // counts changes of GR_Matrices, from 1
extern int32_t GR_ScreenWidth, GR_ScreenHeight;
extern int32_t GR_Viewport[4];    // x, y, w, h of the last GR_SetViewport
extern int32_t GR_GLViewport[4];  // the rectangle last given to glViewport
extern float GR_ViewRect[5];      // x, y, w, h, angle of the last view projection
extern int32_t GR_ViewBounds[4];  // left, top, right, bottom
// The view bounds seen through the inverse world matrix, refreshed by
// GR_UpdateLocalViewBounds after a transform change; what drawing culls by.
extern int32_t GR_LocalViewBounds[4];
extern uint8_t GR_TransformChanged;
extern uint8_t GR_ProjectionKind;  // 1 orthographic, 0 perspective
extern float GR_ProjectionNear, GR_ProjectionFar;
extern uint8_t GR_InFrame;
// Set by End_Frame when asked to present, cleared at frame begin; the host
// presents the screen's colour buffer while it is set.
extern uint8_t GR_PresentRequested;
extern int64_t GR_FrameEndTime;
extern int32_t GR_WhiteTexture;  // texture index, -1 until made
// Frames ended since start-up, counted by End_Frame; read as a time stamp.
extern int32_t GR_FrameCount;
// Set while sprite drawing must not cull (room drawing's cursor).
extern bool GR_CullingOff;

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
// sends GR_GLViewport back.
void GR_SetGLViewport(int x, int y, int w, int h);
void GR_RestoreGLViewport();
void GR_SetViewProjection(float x, float y, float w, float h, float angle);
void GR_SetViewBounds(float x, float y, float w, float h, float angle);
// Stores the rectangle as the current view (GR_ViewRect) and sets the view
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

// Everything back to program load: graphics down, matrices zero, the state
// record at its defaults (tests and a second start-up).
void GraphicsDevice_Reset();
