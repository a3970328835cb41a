// The game's window: see the header.
#include "host/GameWindow.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "core/Console.h"
#include "gpu/GLFunctions.h"

// Owns the single SDL window and its GL context, and lends them to the screen code through the
// three callbacks of GameWindow_Surface. Create must succeed before the callbacks or GetSize are
// used, since these take g_window as it is. Create and Destroy share the same statics: a failed
// Create undoes its partial work through Destroy, after which Create can be called again.
static SDL_Window* g_window;
static SDL_GLContext g_context;
// Kept apart from the window, so that Destroy quits the video subsystem only after a start that
// succeeded, even if no window was made.
static bool g_videoStarted;
static std::string g_failure;
static int g_loggedWidth, g_loggedHeight;

bool GameWindow_DisplayPresent()
{
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool GameWindow_Create(int width, int height)
{
    // A second call keeps the existing window and ignores the new size.
    if (g_window != nullptr) return true;
    g_failure.clear();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        g_failure = SDL_GetError();
        return false;
    }
    g_videoStarted = true;
    // SDL reads these attributes when it makes the window and the context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    g_window = SDL_CreateWindow("Loomcraft", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (g_window != nullptr) g_context = SDL_GL_CreateContext(g_window);
    // Without a window the context stays null, so this one test catches a failure of any of the
    // three steps.
    if (g_context == nullptr || SDL_GL_MakeCurrent(g_window, g_context) != 0) {
        // Copied before Destroy, whose own SDL calls could replace the message.
        g_failure = SDL_GetError();
        GameWindow_Destroy();
        return false;
    }
    // Frames are paced by the game's rate, not the display's.
    SDL_GL_SetSwapInterval(0);
    // Needs the context to be current, so it comes after SDL_GL_MakeCurrent.
    GLFunctions_LoadGLES2();
    return true;
}

const char* GameWindow_Failure() { return g_failure.c_str(); }

bool GameWindow_Exists() { return g_window != nullptr; }

void GameWindow_GetSize(int* widthPoints, int* heightPoints, int* widthPixels, int* heightPixels)
{
    SDL_GetWindowSize(g_window, widthPoints, heightPoints);
    SDL_GL_GetDrawableSize(g_window, widthPixels, heightPixels);
}

unsigned GameWindow_Id() { return g_window != nullptr ? SDL_GetWindowID(g_window) : 0; }

void GameWindow_SetTitle(const char* title)
{
    if (g_window != nullptr) SDL_SetWindowTitle(g_window, title);
}

// The size asked for becomes the window's unless that is the size it has
// (a resize by the user reports the size the window already took).
static bool Resize(int* width, int* height)
{
    int w, h, pixelsW, pixelsH;
    GameWindow_GetSize(&w, &h, &pixelsW, &pixelsH);
    if (pixelsW != *width || pixelsH != *height) {
        SDL_SetWindowSize(g_window, *width, *height);
        // Read again because the window system may grant another size than the one asked for; the
        // caller gets the real one.
        GameWindow_GetSize(&w, &h, &pixelsW, &pixelsH);
    }
    *width = pixelsW;
    *height = pixelsH;
    // The size the window really took, each time it takes a new one.
    if (w != g_loggedWidth || h != g_loggedHeight) {
        dbg_csol->Output("Window %d x %d through SDL's %s driver\n", w, h, SDL_GetCurrentVideoDriver());
        g_loggedWidth = w;
        g_loggedHeight = h;
    }
    // A window without any pixels counts as a failed resize.
    return pixelsW > 0 && pixelsH > 0;
}

// Name 0 is the GL default framebuffer, here the window's own.
static uint32_t Framebuffer() { return 0; }
static void Present() { SDL_GL_SwapWindow(g_window); }

const ScreenSurface GameWindow_Surface = {Resize, Framebuffer, Present};

void GameWindow_Destroy()
{
    // The context goes before its window. The handles are then cleared, so a second call does
    // nothing.
    if (g_context != nullptr) SDL_GL_DeleteContext(g_context);
    if (g_window != nullptr) SDL_DestroyWindow(g_window);
    g_context = nullptr;
    g_window = nullptr;
    // Makes the next window log its size even if it equals this one's.
    g_loggedWidth = g_loggedHeight = 0;
    if (g_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoStarted = false;
}
