// The screen: see the header.
#include "host/Screen.h"

#include <GLES2/gl2.h>

#include "core/Console.h"
#include "core/DeviceTable.h"
#include "core/Timing.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "platform/AdClient.h"
#include "host/GameWindow.h"
#include "host/HeadlessGL.h"

// Keeps the drawing surface behind three function pointers, so the callers need not know whether a
// window or an offscreen framebuffer is in use. Resizing runs through one path: the surface is
// resized, its framebuffer is read again and the size it really got is published. The view's size
// in points is kept apart from the backing size in pixels and follows it through the layout
// functions. At the end of a frame the screen is bound, the overlays are drawn and the surface
// presents. A surface must be chosen by Screen_Init or Screen_SetSize before a present does
// anything.
int32_t Display_Width = 1024, Display_Height = 768;
uint32_t GR_DefaultFramebuffer;
float ContentScale = 1.0f;
int AllowedOrientations = 15;
uint8_t OrientationRequery;

// Null until Screen_Init or Screen_SetSize picks a surface, and again after Screen_Reset. Resize
// uses it unchecked, so its callers test or set it first.
static const ScreenSurface* g_surface;
static int g_viewWidth = 1024, g_viewHeight = 768;

// Leaves width and height as they were passed, so the offscreen screen has exactly the size asked
// for.
static bool OffscreenResize(int* width, int* height) { return HeadlessGL_Create(*width, *height); }
// The offscreen screen keeps its picture: the game reads it back.
static void OffscreenPresent() { GL.Flush(); }

const ScreenSurface Screen_OffscreenSurface = {OffscreenResize, HeadlessGL_ScreenFramebuffer, OffscreenPresent};

// The backing size published to the graphics core and the display queries.
static void PublishSize(int width, int height)
{
    // The window and display sizes are set to the same values here, so the graphics core sees a
    // screen that the game fills.
    Display_Width = width;
    Display_Height = height;
    GR_Display_SetBackBufferSize(width, height);
    GR_Window().displayWidth = GR_Window().windowWidth = width;
    GR_Window().displayHeight = GR_Window().windowHeight = height;
}

static bool Resize(int width, int height)
{
    // The surface may change width and height through the pointers, and the lines below use the
    // changed values. On failure nothing is published, so the old size and framebuffer name stay
    // in force.
    if (!g_surface->resize(&width, &height)) {
        dbg_csol->Output("Failed to make complete framebuffer object\n");
        return false;
    }
    // Read again after each resize, since a surface may have a different framebuffer afterwards.
    GR_DefaultFramebuffer = g_surface->framebuffer();
    PublishSize(width, height);
    return true;
}

bool Screen_Init(const ScreenSurface* surface)
{
    g_surface = surface != nullptr ? surface : &Screen_OffscreenSurface;
    if (!Resize(Display_Width, Display_Height)) return false;
    GLint maxTexture = 0;
    GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    dbg_csol->Output("OpenGL ES renderer: %s, largest texture %d\n", (const char*)GL.GetString(GL_RENDERER),
                     (int)maxTexture);
    return true;
}

bool Screen_Resize(int width, int height)
{
    if (g_surface == nullptr) return false;
    return Resize(width, height);
}

bool Screen_SetSize(int width, int height)
{
    if (g_surface == nullptr) g_surface = &Screen_OffscreenSurface;
    return Resize(width, height);
}

void Screen_Clear()
{
    GLboolean mask[4];
    GL.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    // glClear obeys the colour write mask, so a channel masked off by the game would keep its old
    // contents without this.
    GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GL.ClearColor(0, 0, 0, 0);
    GL.Clear(GL_COLOR_BUFFER_BIT);
    GL.ColorMask(mask[0], mask[1], mask[2], mask[3]);
}

uint32_t Screen_Framebuffer()
{
    return g_surface != nullptr ? g_surface->framebuffer() : HeadlessGL_ScreenFramebuffer();
}

void Screen_DrawOverlays()
{
    // At most four overlays are drawn in one frame, the size of this array.
    AdOverlay overlays[4];
    int count = AdClient_Overlays(overlays, 4);
    if (count == 0) return;
    // Flat rectangles by scissored clears; the state the cache knows is put back.
    GLboolean scissor = GL.IsEnabled(GL_SCISSOR_TEST);
    GLint box[4];
    GLfloat clear[4];
    GLboolean mask[4];
    GL.GetIntegerv(GL_SCISSOR_BOX, box);
    GL.GetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    GL.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    GL.Enable(GL_SCISSOR_TEST);
    GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    int height = GR_Window_GetHeight();
    for (int i = 0; i < count; i++) {
        const AdOverlay& o = overlays[i];
        // An empty rectangle has nothing to draw, and glScissor rejects a negative size, which
        // would leave the previous box in force for the clear.
        if (o.width <= 0 || o.height <= 0) continue;
        // Overlays count y from the top and GL counts from the bottom. In a window 768 high, a 50
        // high overlay at y 0 gets a scissor box starting at 718.
        GL.Scissor(o.x, height - o.y - o.height, o.width, o.height);
        // Red is in the lowest byte and alpha in the highest: 0x400000FF gives red 1, green 0,
        // blue 0 and alpha 64 / 255, about 0.25.
        GL.ClearColor((float)(o.colour & 0xFF) / 255.0f, (float)(o.colour >> 8 & 0xFF) / 255.0f,
                      (float)(o.colour >> 16 & 0xFF) / 255.0f, (float)(o.colour >> 24) / 255.0f);
        GL.Clear(GL_COLOR_BUFFER_BIT);
    }
    GL.ClearColor(clear[0], clear[1], clear[2], clear[3]);
    GL.ColorMask(mask[0], mask[1], mask[2], mask[3]);
    GL.Scissor(box[0], box[1], box[2], box[3]);
    if (!scissor) GL.Disable(GL_SCISSOR_TEST);
}

void Screen_Present()
{
    if (g_surface != nullptr) g_surface->present();
}

void Screen_PresentFrame()
{
    if (g_surface == nullptr) return;
    // The overlays are drawn into whatever is bound, and the game may have left a surface of its
    // own bound.
    SetCurrentFramebuffer(GR_DefaultFramebuffer);
    Screen_DrawOverlays();
    // Taken after the overlays, so presentTime covers the present alone.
    int64_t start = Timing_GetTime();
    g_surface->present();
    DebugOverlay_State().presentTime = Timing_GetTime() - start;
}

void Screen_InitView()
{
    g_viewWidth = 1024;
    g_viewHeight = 768;
    ContentScale = 1.0f;
    DeviceType = DeviceTable_GetDeviceCode();
    OrientationRequery = 0;
}

void Screen_GetViewSize(int* widthPoints, int* heightPoints)
{
    *widthPoints = g_viewWidth;
    *heightPoints = g_viewHeight;
}

void Screen_SetViewSize(int widthPoints, int heightPoints, float contentScale)
{
    g_viewWidth = widthPoints;
    g_viewHeight = heightPoints;
    // A scale of zero or less becomes 1, so code dividing by ContentScale never meets a zero from
    // here.
    ContentScale = contentScale > 0.0f ? contentScale : 1.0f;
}

// The view takes the window's size in points and pixels.
static void LayoutFromWindow(int* pixelsW, int* pixelsH)
{
    int w, h;
    GameWindow_GetSize(&w, &h, pixelsW, pixelsH);
    // The scale comes from the widths alone: 800 points over 1600 pixels give 2.0. A window of
    // width 0 gets 1.0 and avoids the division.
    Screen_SetViewSize(w, h, w > 0 ? (float)*pixelsW / (float)w : 1.0f);
}

void Screen_LayoutView()
{
    int pixelsW, pixelsH;
    if (GameWindow_Exists())
        LayoutFromWindow(&pixelsW, &pixelsH);
    else
        Screen_SetViewSize(Display_Width, Display_Height, 1.0f);
}

void Screen_FollowWindow()
{
    int pixelsW, pixelsH;
    LayoutFromWindow(&pixelsW, &pixelsH);
    Screen_Resize(pixelsW, pixelsH);
}

int GetDisplayOrientation()
{
    // Status-bar orientations 1 portrait, 2 upside down, 3 landscape right,
    // 4 landscape left, and their script values.
    static const int SCRIPT_VALUES[5] = {-1, 1, 3, 2, 0};
    int width = GR_Display_GetWidth(), height = GR_Display_GetHeight();
    // A size of 1024 x 768 gives 4 and so script value 0; 768 x 1024 gives 1 and so script value
    // 1. A square counts as portrait, and a size of zero or less gives -1.
    int statusBar = width <= 0 || height <= 0 ? 0 : (width > height ? 4 : 1);
    return SCRIPT_VALUES[statusBar];
}

void Screen_Reset()
{
    g_surface = nullptr;
    Display_Width = 1024;
    Display_Height = 768;
    GR_DefaultFramebuffer = 0;
    AllowedOrientations = 15;
}

int Screen_DisplayWidth() { return Display_Width; }
int Screen_DisplayHeight() { return Display_Height; }

void Screen_AllowOrientations(int mask)
{
    AllowedOrientations = mask;
    OrientationRequery = 1;
}
