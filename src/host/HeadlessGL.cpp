// The headless GL context: see the header.
#include "host/HeadlessGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "core/Console.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsCaps.h"

// Gives GL a place to draw when there is no display: a context without any surface, and a
// framebuffer object with its own colour and depth/stencil storage. HeadlessGL_Create makes the
// context once through MakeContext, then sizes the buffers, binds them and reports the size. The
// handles and the last good size are kept in these statics, so a repeated call redoes only what
// has changed.
static EGLDisplay g_display = EGL_NO_DISPLAY;
static EGLContext g_context = EGL_NO_CONTEXT;
static GLuint g_framebuffer, g_colour, g_depthStencil;
static int g_width, g_height;

static bool MakeContext()
{
    if (g_context != EGL_NO_CONTEXT) return true;
    // An extension's entry point has to be asked for at run time.
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr) {
        dbg_csol->Output("EGL: no platform displays\n");
        return false;
    }
    // The surfaceless platform needs no window system to connect to.
    g_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (g_display == EGL_NO_DISPLAY || !eglInitialize(g_display, nullptr, nullptr)) {
        dbg_csol->Output("EGL: no surfaceless display\n");
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    // Depth and stencil are not asked for, as they come from a renderbuffer of the framebuffer
    // object.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                       EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    // EGL can succeed and still match nothing, so the number found is tested too.
    if (!eglChooseConfig(g_display, configAttributes, &config, 1, &configs) || configs < 1) {
        dbg_csol->Output("EGL: no RGBA8 OpenGL ES 2 configuration\n");
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    g_context = eglCreateContext(g_display, config, EGL_NO_CONTEXT, contextAttributes);
    // No draw or read surface is given: all drawing goes to the framebuffer object.
    if (g_context == EGL_NO_CONTEXT || !eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_context)) {
        dbg_csol->Output("EGL: cannot make an OpenGL ES 2 context current\n");
        // Otherwise the test at the top would take the failed context for a ready one on the next
        // call.
        g_context = EGL_NO_CONTEXT;
        return false;
    }
    GLFunctions_LoadGLES2();
    return true;
}

bool HeadlessGL_Create(int width, int height)
{
    // The size is tested first, so a bad one does not even start EGL.
    if (width < 1 || height < 1 || !MakeContext()) return false;
    // The names are made once; a new size only gives them new storage.
    if (g_framebuffer == 0) {
        GL.GenFramebuffers(1, &g_framebuffer);
        GL.GenRenderbuffers(1, &g_colour);
        GL.GenRenderbuffers(1, &g_depthStencil);
    }
    // The kept size starts as 0 x 0, which no valid request equals, so the first call always
    // allocates.
    if (width != g_width || height != g_height) {
        GL.BindRenderbuffer(GL_RENDERBUFFER, g_colour);
        GL.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
        GL.BindRenderbuffer(GL_RENDERBUFFER, g_depthStencil);
        GL.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        GL.BindRenderbuffer(GL_RENDERBUFFER, 0);
        GL.BindFramebuffer(GL_FRAMEBUFFER, g_framebuffer);
        GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_colour);
        // OpenGL ES 2 has no joint depth-stencil attachment point, so the one packed buffer is
        // attached twice.
        GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g_depthStencil);
        GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g_depthStencil);
        if (GL.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            dbg_csol->Output("EGL: the screen framebuffer is incomplete\n");
            // Forgetting the size makes the next call build the buffers again, even when it asks
            // for the same size.
            g_width = g_height = 0;
            return false;
        }
        g_width = width;
        g_height = height;
    }
    // Done on every successful call, also when the size is unchanged and the block above was
    // skipped.
    HeadlessGL_BindScreen();
    // The layer's backing size: the display, and the extent of the mouse.
    GR_Display_SetBackBufferSize(width, height);
    GR_Window().displayWidth = GR_Window().windowWidth = width;
    GR_Window().displayHeight = GR_Window().windowHeight = height;
    return true;
}

uint32_t HeadlessGL_ScreenFramebuffer() { return g_framebuffer; }

void HeadlessGL_BindScreen()
{
    if (g_framebuffer != 0) GL.BindFramebuffer(GL_FRAMEBUFFER, g_framebuffer);
}
