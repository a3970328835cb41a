// The renderer: see the header.
#include "host/ES2Renderer.h"

#include <GLES2/gl2.h>

#include "core/Console.h"
#include "core/Timing.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "host/HeadlessGL.h"
#include "host/StartupStates.h"
#include "platform/AdClient.h"

// Draws frames to a replaceable screen, reached through the three function pointers of a
// RendererSurface. Initialisation picks the surface and sizes it; after that each render call
// waits until the frame is due, runs the start-up state machine once and presents if that is still
// requested. A size change from any entry point goes through Resize, so the framebuffer name, the
// display globals and the graphics core change together. Time and sleep go through two pointers
// that can be swapped.
int64_t Renderer_FrameRate = 60;
double Renderer_LastFrameTime;
bool Renderer_FirstFrame = true;
int32_t Display_Width = 1024, Display_Height = 768;
uint32_t GR_DefaultFramebuffer;

// Borrowed, not copied: the caller's structure must outlive its use here. Null until a surface is
// chosen.
static const RendererSurface* g_surface;

// The monotonic clock without the runner's start (InitRunner moves that).
int64_t ES2Renderer_AbsoluteMicroseconds() { return Timing_GetTime() + Timing_GetBaseTime(); }
static double RealSeconds() { return (double)ES2Renderer_AbsoluteMicroseconds() * 1e-6; }
static double (*g_seconds)() = RealSeconds;
static void (*g_sleep)(int64_t) = Timing_Sleep;

void ES2Renderer_SetClock(double (*seconds)(), void (*sleep)(int64_t microseconds))
{
    // Each argument falls back separately, so a replaced clock can run with the real sleep.
    g_seconds = seconds != nullptr ? seconds : RealSeconds;
    g_sleep = sleep != nullptr ? sleep : Timing_Sleep;
}

double ES2Renderer_GetTimeInSeconds() { return g_seconds(); }
void ES2Renderer_Sleep(int64_t microseconds) { g_sleep(microseconds); }

static bool OffscreenResize(int* width, int* height) { return HeadlessGL_Create(*width, *height); }
// The offscreen screen keeps its picture: the game reads it back.
static void OffscreenPresent() { GL.Flush(); }

const RendererSurface Renderer_OffscreenSurface = {OffscreenResize, HeadlessGL_ScreenFramebuffer, OffscreenPresent};

// The backing size published to the graphics core and the display queries.
static void PublishSize(int width, int height)
{
    Display_Width = width;
    Display_Height = height;
    GR_Display_SetBackBufferSize(width, height);
    GR_Window().displayWidth = GR_Window().windowWidth = width;
    GR_Window().displayHeight = GR_Window().windowHeight = height;
}

static bool Resize(int width, int height)
{
    // The surface may change both numbers through the pointers, and the changed ones are
    // published. On failure the globals keep their earlier size and framebuffer.
    if (!g_surface->resize(&width, &height)) {
        dbg_csol->Output("Failed to make complete framebuffer object\n");
        return false;
    }
    // Read after each resize, since a resize may have made another framebuffer.
    GR_DefaultFramebuffer = g_surface->framebuffer();
    PublishSize(width, height);
    return true;
}

bool ES2Renderer_Init(const RendererSurface* surface)
{
    Renderer_FrameRate = 60;
    g_surface = surface != nullptr ? surface : &Renderer_OffscreenSurface;
    if (!Resize(Display_Width, Display_Height)) return false;
    GLint maxTexture = 0;
    GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    dbg_csol->Output("OpenGL ES renderer: %s, largest texture %d\n", (const char*)GL.GetString(GL_RENDERER),
                     (int)maxTexture);
    return true;
}

bool ES2Renderer_ResizeFromLayer(int width, int height)
{
    // Refuses without a surface, whereas ES2Renderer_SetScreenSize falls back to the offscreen
    // one.
    if (g_surface == nullptr) return false;
    return Resize(width, height);
}

bool ES2Renderer_SetScreenSize(int width, int height)
{
    if (g_surface == nullptr) g_surface = &Renderer_OffscreenSurface;
    return Resize(width, height);
}

void ES2Renderer_ClearScreen()
{
    GLboolean mask[4];
    GL.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    // A clear obeys the colour write mask, so a masked channel would keep its old contents.
    GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GL.ClearColor(0, 0, 0, 0);
    GL.Clear(GL_COLOR_BUFFER_BIT);
    GL.ColorMask(mask[0], mask[1], mask[2], mask[3]);
}

uint32_t ES2Renderer_ScreenFramebuffer()
{
    return g_surface != nullptr ? g_surface->framebuffer() : HeadlessGL_ScreenFramebuffer();
}

void ES2Renderer_DrawOverlays()
{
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
        if (o.width <= 0 || o.height <= 0) continue;
        // GL counts y from the bottom, the overlay from the top: with a height of 768, an overlay
        // at y 10 and 50 high starts at 768 - 10 - 50 = 708.
        GL.Scissor(o.x, height - o.y - o.height, o.width, o.height);
        // Red is in the lowest byte and alpha in the highest: 0x40FF0000 is full blue with alpha
        // 64/255, about 0.25.
        GL.ClearColor((float)(o.colour & 0xFF) / 255.0f, (float)(o.colour >> 8 & 0xFF) / 255.0f,
                      (float)(o.colour >> 16 & 0xFF) / 255.0f, (float)(o.colour >> 24) / 255.0f);
        GL.Clear(GL_COLOR_BUFFER_BIT);
    }
    GL.ClearColor(clear[0], clear[1], clear[2], clear[3]);
    GL.ColorMask(mask[0], mask[1], mask[2], mask[3]);
    GL.Scissor(box[0], box[1], box[2], box[3]);
    if (!scissor) GL.Disable(GL_SCISSOR_TEST);
}

void ES2Renderer_Present()
{
    if (g_surface != nullptr) g_surface->present();
}

int64_t ES2Renderer_RenderTheScene()
{
    SetCurrentFramebuffer(GR_DefaultFramebuffer);
    // Set before the state machine runs and tested again afterwards, so code run in between can
    // withdraw the present.
    GR_Device().presentRequested = 1;
    StartupStates_Run();
    if (GR_Device().presentRequested && g_surface != nullptr && !StartupStates_StartFailed()) {
        // Bound again because drawing the scene may have left another framebuffer bound, and the
        // overlays belong on the screen.
        SetCurrentFramebuffer(GR_DefaultFramebuffer);
        ES2Renderer_DrawOverlays();
        int64_t start = Timing_GetTime();
        g_surface->present();
        // Times the present alone, in microseconds; the overlays are drawn before the clock is
        // read.
        DebugOverlay_State().presentTime = Timing_GetTime() - start;
    }
    return Renderer_FrameRate;
}

int64_t ES2Renderer_Render()
{
    if (Renderer_FirstFrame) {
        // The first frame has no predecessor to wait for, so it only records its start.
        Renderer_LastFrameTime = g_seconds();
        Renderer_FirstFrame = false;
    } else {
        // A rate below one frame a second (the game speed's measured rate)
        // paces at one a second.
        int64_t rate = Renderer_FrameRate < 1 ? 1 : Renderer_FrameRate;
        double due = Renderer_LastFrameTime + 1.0 / (double)rate;
        double now = g_seconds();
        while (now < due) {
            // With 6.5 ms left this sleeps 6500 microseconds. A remainder under one microsecond
            // truncates to 0 and is raised to 1, and the loop covers a sleep that ends early.
            int64_t micros = (int64_t)((due - now) * 1e6);
            g_sleep(micros > 0 ? micros : 1);
            now = g_seconds();
        }
        // Stores the actual time, not the due time, so a late frame is not made up for by
        // shortening the next.
        Renderer_LastFrameTime = now;
    }
    return ES2Renderer_RenderTheScene();
}

void ES2Renderer_Reset()
{
    Renderer_FrameRate = 60;
    Renderer_LastFrameTime = 0;
    Renderer_FirstFrame = true;
    g_surface = nullptr;
    Display_Width = 1024;
    Display_Height = 768;
    GR_DefaultFramebuffer = 0;
    StartupStates_Reset();
    ES2Renderer_SetClock(nullptr, nullptr);
}

int ES2Renderer_DisplayWidth() { return Display_Width; }
int ES2Renderer_DisplayHeight() { return Display_Height; }
