// The OpenGL ES device: see the header.
#include "gpu/GraphicsDevice.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/Error.h"
#include "core/ProfilerScope.h"
#include "core/Timing.h"
#include "gpu/DebugTiming.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsHooks.h"
#include "gpu/Matrix.h"
#include "gpu/ShaderProgram.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

// Keeps the record g_GPUDevice in step with what GL is given. GR_D3D_Init brings a new context to
// a known state, and Start_Frame and End_Frame then bracket the drawing. A view goes from
// GR_SetViewProjection, which stores its bounds and builds two matrices, into GR_SetMatrix, which
// derives the products. The matrix, viewport and clear functions flush the vertex batch before
// they change anything, so vertices already queued are drawn under the old settings. Clears borrow
// render states from the cache and put them back.
GraphicsDeviceState g_GPUDevice;
GraphicsDeviceState& GR_Device() { return g_GPUDevice; }

GraphicsHookTable GraphicsHooks;

static const float PROJECTION_NEAR = 1.0f;
static const float PROJECTION_FAR = 32000.0f;

static int Min(int a, int b) { return a < b ? a : b; }

int GR_D3D_Init(void* window, int width, int height, uint32_t flags)
{
    // The host must have stored the back-buffer size by now, as it caps the screen size: with the
    // initial 0 by 0 no positive size would survive.
    g_GPUDevice.screenWidth = Min(width, GR_Display_GetWidth());
    g_GPUDevice.screenHeight = Min(height, GR_Display_GetHeight());
    int depth = GR_Display_GetColourDepth();
    if (depth != 16 && depth != 32) {
        Message_Show("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
                     "your display properties and run again.");
        return 0;
    }
    // Set before the calls below, because GR_SetMatrix, GR_SetViewport and GR_Clear return at once
    // while it is 0.
    g_GPUDevice.graphicsUp = 1;
    GL.DepthRangef(0.0f, 1.0f);
    GL.Enable(GL_SCISSOR_TEST);
    GL.Disable(GL_BLEND);
    GL.Disable(GL_CULL_FACE);
    GL.Disable(GL_STENCIL_TEST);
    GL.Disable(GL_DITHER);
    GL.DepthFunc(GL_LEQUAL);
    GR_Caps();
    // Flags of 0x08 turn on interpolation alone, 0x10 the aspect option alone and 0x18 both.
    g_GPUDevice.interpolationOption = flags >> 3 & 1;
    g_GPUDevice.keepAspect = flags >> 4 & 1;
    CreateDefaultTexture();
    ShaderProgram_ForgetGL();  // a new context binds nothing yet
    ShaderPrograms_Restore();

    float identity[16];
    Matrix_Identity(identity);
    GR_SetMatrix(MATRIX_WORLD, identity);
    GR_Texture_FreeAll();
    // The reset marks every state dirty, so the next flush sends them all to a context that has
    // received almost none of them.
    GR_ResetStates(&g_GPUStates);
    GR_RestoreStates();
    GR_Clear(0, 0, 7, 1.0f);
    if (g_GPUDevice.graphicsUp) {
        VertexBatch_Flush();
        GR_SetViewport(0, 0, GR_Display_GetWidth(), GR_Display_GetHeight());
    }
    GR_SetViewProjection(0, 0, (float)GR_Display_GetWidth(), (float)GR_Display_GetHeight(), 0);
    if (GraphicsHooks.timingBarsInit) GraphicsHooks.timingBarsInit();
    // Made only while the index is still -1. All four bytes of the pixel are 255, so their order
    // in memory does not matter.
    if (g_GPUDevice.whiteTexture < 0) {
        const uint32_t white = 0xFFFFFFFFu;
        g_GPUDevice.whiteTexture = GR_Texture_CreateFromPixels(1, 1, (const uint8_t*)&white, 4);
    }
    return 1;
}

int GR_D3D_Reset()
{
    if (GraphicsHooks.freeSurfaces) GraphicsHooks.freeSurfaces();
    GR_Clear(0, 0, 7, 1.0f);
    GR_RestoreStates();
    return 1;
}

void GR_D3D_ResetWait() {}

int Start_Frame()
{
    if (!g_GPUDevice.graphicsUp) return 0;
    ProfilerRoutineScope profile(PROFILE_Start_Frame);
    // A second call before End_Frame skips the set-up and still returns 1.
    if (!g_GPUDevice.inFrame) {
        g_GPUDevice.inFrame = 1;
        DebugTiming_FrameBegin();
        DebugTiming_Begin(0xFF4040FFu, "glFlush");
        DebugTiming_End();
        g_GPUDevice.presentRequested = 0;
        ResetTextureBinding();
    }
    return 1;
}

int End_Frame(int present)
{
    if (!g_GPUDevice.graphicsUp) return 0;
    ProfilerRoutineScope profile(PROFILE_End_Frame);
    if (g_GPUDevice.inFrame) {
        // The bars come before the flush so that whatever they queue still belongs to this frame.
        if (GraphicsHooks.timingBarsDraw) GraphicsHooks.timingBarsDraw();
        VertexBatch_Flush();
        VertexBatch_EndFrame();
        // Through the texture module, which keeps the active unit.
        SetTextureStage(0);
        g_GPUDevice.inFrame = 0;
        g_GPUDevice.frameCount++;
    }
    int64_t start = Timing_GetTime();
    // Outside the frame test, so a present can also be requested when no frame is open.
    if (present) g_GPUDevice.presentRequested = 1;
    g_GPUDevice.frameEndTime = Timing_GetTime() - start;
    return 1;
}

void GR_SetMatrix(int index, const float* matrix)
{
    // Only view, projection and world can be set; indices 3 and 4 are products and are refused.
    if (!g_GPUDevice.graphicsUp || index < 0 || index > MATRIX_WORLD) return;
    VertexBatch_Flush();
    memcpy(g_GPUDevice.matrices[index], matrix, sizeof g_GPUDevice.matrices[index]);
    // Both products are rebuilt whichever matrix changed. The order is world, then view, then
    // projection, and the second product uses the first, so the two lines cannot be swapped.
    Matrix_Multiply(g_GPUDevice.matrices[MATRIX_WORLD_VIEW], g_GPUDevice.matrices[MATRIX_WORLD], g_GPUDevice.matrices[MATRIX_VIEW]);
    Matrix_Multiply(g_GPUDevice.matrices[MATRIX_WORLD_VIEW_PROJECTION], g_GPUDevice.matrices[MATRIX_WORLD_VIEW],
                    g_GPUDevice.matrices[MATRIX_PROJECTION]);
    // When the count wraps it goes from 0xFFFFFFFF to 1, so it never holds 0.
    if (++g_GPUDevice.matricesSerial == 0) g_GPUDevice.matricesSerial = 1;
    // The winding follows the target's Y-flip sign, which a new projection
    // may have changed.
    if (index == MATRIX_PROJECTION) GR_ApplyRenderState(RS_CULLMODE, g_GPUApply.cullMode);
    // The five matrices lie one behind the other, so the hook gets 80 floats through one pointer.
    if (GraphicsHooks.sendShaderMatrices) GraphicsHooks.sendShaderMatrices(&g_GPUDevice.matrices[0][0]);
}

void GR_GetMatrix(int index, float* out)
{
    // Unlike the setter this also serves the two products and works before start-up. With a bad
    // index the output is left untouched.
    if (index < 0 || index >= MATRICES_MAX) return;
    memcpy(out, g_GPUDevice.matrices[index], sizeof g_GPUDevice.matrices[index]);
}

void GR_MarkTransformChanged() { g_GPUDevice.transformChanged = 1; }

void GR_UpdateLocalViewBounds()
{
    // Neither GR_SetMatrix nor GR_SetViewBounds sets this flag. Code that changes the world matrix
    // or the bounds has to call GR_MarkTransformChanged, or the old local bounds stay in force.
    if (!g_GPUDevice.transformChanged) return;
    float m[16];
    memcpy(m, g_GPUDevice.matrices[MATRIX_WORLD], sizeof m);
    Matrix_Inverse(m);  // a world matrix without an inverse is used as it is
    const int32_t* b = g_GPUDevice.viewBounds;
    // All four corners are needed, since under a rotation any of them can become the leftmost or
    // topmost.
    const int32_t corners[4][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}};
    for (int i = 0; i < 4; i++) {
        float x = (float)corners[i][0], y = (float)corners[i][1];
        // The corner is a row vector with z 0, so the translation sits in m[12] and m[13]. With
        // the world moved right by 100, the inverse holds -100 and view bounds of 0 to 640 become
        // -100 to 540.
        int32_t localX = (int32_t)(x * m[0] + y * m[4] + m[12]);
        int32_t localY = (int32_t)(x * m[1] + y * m[5] + m[13]);
        // The first corner replaces the old bounds; the others can only widen them.
        if (i == 0 || localX < g_GPUDevice.localViewBounds[0]) g_GPUDevice.localViewBounds[0] = localX;
        if (i == 0 || localY < g_GPUDevice.localViewBounds[1]) g_GPUDevice.localViewBounds[1] = localY;
        if (i == 0 || localX > g_GPUDevice.localViewBounds[2]) g_GPUDevice.localViewBounds[2] = localX;
        if (i == 0 || localY > g_GPUDevice.localViewBounds[3]) g_GPUDevice.localViewBounds[3] = localY;
    }
    g_GPUDevice.transformChanged = 0;
}

void GR_SetViewport(int x, int y, int w, int h)
{
    if (!g_GPUDevice.graphicsUp) return;
    VertexBatch_Flush();
    g_GPUDevice.viewport[0] = x;
    g_GPUDevice.viewport[1] = y;
    g_GPUDevice.viewport[2] = w;
    g_GPUDevice.viewport[3] = h;
    // GL counts y from the bottom edge. With a flip sign of 1 the rectangle is turned over within
    // the display height: 720 high, y 100 and h 200 give 720 - 100 - 200 = 420. Otherwise y goes
    // through unchanged.
    int glY = g_GPUApply.yFlipSign == 1 ? GR_Display_GetHeight() - y - h : y;
    GL.Enable(GL_SCISSOR_TEST);
    GL.Viewport(x, glY, w, h);
    // The viewport alone does not limit glClear; the scissor rectangle does.
    GL.Scissor(x, glY, w, h);
    // Kept in GL's coordinates, so GR_RestoreGLViewport can send it back without repeating the
    // flip.
    g_GPUDevice.glViewport[0] = x;
    g_GPUDevice.glViewport[1] = glY;
    g_GPUDevice.glViewport[2] = w;
    g_GPUDevice.glViewport[3] = h;
}

void GR_SetGLViewport(int x, int y, int w, int h)
{
    GL.Viewport(x, y, w, h);
    GL.Scissor(x, y, w, h);
}

void GR_RestoreGLViewport() { GR_SetGLViewport(g_GPUDevice.glViewport[0], g_GPUDevice.glViewport[1], g_GPUDevice.glViewport[2], g_GPUDevice.glViewport[3]); }

// Truncated toward zero, held to the int range (NaN gives 0): a view of a
// damaged room can be of any size.
static int32_t BoundOf(float value)
{
    // Written as a negated test so that NaN lands here too. Converting a float outside the int
    // range is undefined in C++, hence the two limits: 3e9 gives INT32_MAX and -3e9 gives
    // INT32_MIN.
    if (!(value > -2147483648.0f)) return std::isnan(value) ? 0 : INT32_MIN;
    return value < 2147483648.0f ? (int32_t)value : INT32_MAX;
}

void GR_SetViewBounds(float x, float y, float w, float h, float angle)
{
    if (std::fabs(angle) < 0.001f) {
        // The margin makes the truncation take in partly covered pixels: a view from 10.5 to 20.5
        // gives 9.501 and 21.499, so 9 and 21.
        g_GPUDevice.viewBounds[0] = BoundOf(x - 0.999f);
        g_GPUDevice.viewBounds[1] = BoundOf(y - 0.999f);
        g_GPUDevice.viewBounds[2] = BoundOf(x + w + 0.999f);
        g_GPUDevice.viewBounds[3] = BoundOf(y + h + 0.999f);
        return;
    }
    // Sine and cosine in double, kept as floats: a right angle gives an exact
    // 0 and 1, so a view turned by 90 degrees has whole-number bounds.
    double radians = angle * M_PI / 180.0;
    // The absolute values give the size of the upright box around the turned view, whatever the
    // direction of the turn.
    float s = (float)std::fabs(std::sin(radians)), c = (float)std::fabs(std::cos(radians));
    float boundsW = c * w + s * h, boundsH = s * w + c * h;
    // The box shares the view's centre. A 640 by 480 view at 0, 0 turned by 90 degrees has a box
    // 480 wide and 640 high, so the bounds are 80, -80, 560, 560.
    g_GPUDevice.viewBounds[0] = BoundOf(x + (w - boundsW) / 2);
    g_GPUDevice.viewBounds[1] = BoundOf(y + (h - boundsH) / 2);
    g_GPUDevice.viewBounds[2] = BoundOf(x + (w + boundsW) / 2);
    g_GPUDevice.viewBounds[3] = BoundOf(y + (h + boundsH) / 2);
}

void GR_SetCurrentView(float x, float y, float w, float h, float angle)
{
    g_GPUDevice.viewRect[0] = x;
    g_GPUDevice.viewRect[1] = y;
    g_GPUDevice.viewRect[2] = w;
    g_GPUDevice.viewRect[3] = h;
    g_GPUDevice.viewRect[4] = angle;
    GR_SetViewBounds(x, y, w, h, angle);
}

void GR_SetViewProjection(float x, float y, float w, float h, float angle)
{
    GR_SetCurrentView(x, y, w, h, angle);
    float radians = -angle * 0.017453292f;
    // The view turns by tilting the camera's up direction: angle 0 gives (0, 1, 0) and angle 90
    // gives (-1, 0, 0), apart from rounding.
    float up[3] = {std::sin(radians), std::cos(radians), 0.0f};
    float cx = x + w / 2, cy = y + h / 2;
    float to[3] = {cx, cy, 0.0f};
    float view[16], projection[16];
    g_GPUDevice.projectionNear = PROJECTION_NEAR;
    g_GPUDevice.projectionFar = PROJECTION_FAR;
    if (g_GPU3D.mode && g_GPUFlags.perspective) {
        // The eye stands as far from the z = 0 plane as the view is wide, so a wider view moves it
        // back.
        float from[3] = {cx, cy, -w};
        Matrix_BuildLookAt(view, from, to, up);
        g_GPUDevice.projectionKind = 0;
        Matrix_BuildPerspective(projection, 1.0f, h / w * (float)g_GPUApply.yFlipSign, PROJECTION_NEAR, PROJECTION_FAR);
    } else {
        // From here the near and far distances of 1 and 32000 cover z from -15999 to 16000, with
        // the z = 0 plane in the middle.
        float from[3] = {cx, cy, -16000.0f};
        Matrix_BuildLookAt(view, from, to, up);
        g_GPUDevice.projectionKind = 1;
        // 2D drawing has y growing downwards on the screen.
        float height = h * (float)g_GPUApply.yFlipSign * (g_GPU3D.mode ? 1.0f : -1.0f);
        Matrix_BuildOrtho(projection, w, height, PROJECTION_NEAR, PROJECTION_FAR);
    }
    // Before start-up both calls do nothing, and only the view rectangle, its bounds and the
    // projection's kind and range are kept.
    GR_SetMatrix(MATRIX_VIEW, view);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
}

void GR_SetScreenSize(int w, int h)
{
    w = Min(w, GR_Display_GetWidth());
    h = Min(h, GR_Display_GetHeight());
    // An unchanged size returns here, so the viewport and projection set by others stay as they
    // are.
    if (w == g_GPUDevice.screenWidth && h == g_GPUDevice.screenHeight) return;
    g_GPUDevice.screenWidth = w;
    g_GPUDevice.screenHeight = h;
    // Before start-up the size is only stored.
    if (!g_GPUDevice.graphicsUp) return;
    VertexBatch_Flush();
    GR_SetViewport(0, 0, w, h);
    GR_SetViewProjection(0, 0, (float)w, (float)h, 0);
}

void GR_GetScreenSize(int* w, int* h)
{
    *w = g_GPUDevice.screenWidth;
    *h = g_GPUDevice.screenHeight;
}

// The "-intel" clear: a quad over the whole target at the given depth, with
// no shader and no blending, through identity matrices. Depth is compared
// with "always" rather than not tested, since GL writes no depth while its
// test is off. The states and matrices it changes are saved here and put
// back, so the game's state stack is not touched.
static void ClearByDrawing(uint32_t colour, int flags, float z)
{
    float saved[3][16];
    // Indices 0 to 2 are view, projection and world. The two products need no saving, as
    // GR_SetMatrix derives them again.
    for (int m = 0; m < 3; m++) GR_GetMatrix(m, saved[m]);
    if (GraphicsHooks.setShaderAside) GraphicsHooks.setShaderAside();
    GPUState* record = &g_GPUStates;
    const int32_t depth = (flags & 2) ? 1 : 0;
    const int states[] = {RS_ZTESTENABLE, RS_ZFUNC,    RS_BLENDENABLE,      RS_ALPHATESTENABLE,
                          RS_LIGHTING,    RS_CULLMODE, RS_COLORWRITEENABLE, RS_ZWRITEENABLE};
    // Paired with the states above by position, so both lists must change together. With flags 1
    // the colour mask is 15 and both depth states are 0; with flags 2 the mask is 0 and both are
    // 1.
    const int32_t values[] = {depth, 8, 0, 0, 0, 0, (flags & 1) ? 15 : 0, depth};
    int32_t before[sizeof states / sizeof states[0]];
    for (size_t i = 0; i < sizeof states / sizeof states[0]; i++) {
        before[i] = GR_GetRenderState(record, states[i]);
        GR_SetRenderState(record, states[i], values[i]);
    }
    float identity[16];
    Matrix_Identity(identity);
    for (int m = 0; m < 3; m++) GR_SetMatrix(m, identity);
    // Each vertex is 16 bytes: three floats and a colour word. Through identity matrices the
    // corners at -1 and 1 span the whole viewport.
    auto* v = (VertexPosColour*)VertexBatch_Alloc(PR_TRIANGLESTRIP, nullptr, 16, 4);
    if (v != nullptr) {
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int i = 0; i < 4; i++) v[i] = VertexPosColour{corners[i][0], corners[i][1], z, colour};
    }
    // The quad must go out while the clearing states are pending; restoring them first would draw
    // it with the game's.
    VertexBatch_Flush();
    for (size_t i = 0; i < sizeof states / sizeof states[0]; i++) GR_SetRenderState(record, states[i], before[i]);
    for (int m = 0; m < 3; m++) GR_SetMatrix(m, saved[m]);
    GR_MarkTransformChanged();
    if (GraphicsHooks.putShaderBack) GraphicsHooks.putShaderBack();
}

void GR_Clear(uint32_t colour, int stencil, int flags, float depth)
{
    if (flags == 0 || !g_GPUDevice.graphicsUp) return;
    // Drawing queued before the clear must reach the target first, or it would appear on top of
    // the cleared picture.
    VertexBatch_Flush();
    if (g_GPUDevice.intelClear) {
        ClearByDrawing(colour, flags, depth);
        return;
    }
    GPUState* record = &g_GPUStates;
    // Saved here rather than on the state stack, which is the game's.
    static const int TOUCHED[] = {RS_COLORWRITEENABLE, RS_BLENDENABLE, RS_STENCILWRITEMASK, RS_ZWRITEENABLE,
                                  RS_STENCILENABLE};
    // glClear obeys the write masks, so they are opened: 15 for the four colour channels, -1 for
    // all stencil bits and 1 for depth.
    static const int32_t CLEARING[] = {15, 0, -1, 1, 1};
    int32_t saved[sizeof TOUCHED / sizeof TOUCHED[0]];
    for (size_t i = 0; i < sizeof TOUCHED / sizeof TOUCHED[0]; i++) {
        saved[i] = GR_GetRenderState(record, TOUCHED[i]);
        GR_SetRenderState(record, TOUCHED[i], CLEARING[i]);
    }
    GLbitfield mask = 0;
    if (flags & 1) {
        // Red is the lowest byte and alpha the highest: 0xFF0000FF clears to opaque red.
        GL.ClearColor((float)(colour & 0xFF) / 255.0f, (float)(colour >> 8 & 0xFF) / 255.0f,
                      (float)(colour >> 16 & 0xFF) / 255.0f, (float)(colour >> 24 & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 2) {
        GL.ClearDepthf(1.0f);
        GL.ClearStencil(stencil);
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    // The setters above change pending values only, so without this flush glClear would run under
    // the old masks.
    GR_FlushStates(record);
    if (mask) {
        DebugTiming_Begin(0xFF808080u, "Clear");
        GL.Clear(mask);
        DebugTiming_End();
    }
    // Puts back pending values only; the next flush sends those that differ from what GL now has.
    for (size_t i = 0; i < sizeof TOUCHED / sizeof TOUCHED[0]; i++) GR_SetRenderState(record, TOUCHED[i], saved[i]);
}

int GR_ShadersSupported() { return 1; }

void GR_BeforeDialog() {}

void GR_D3D_InitEnd() {}
