// The renderer and the start-up state machine: see the header.
#include "host/ES2Renderer.h"

#include <GLES2/gl2.h>

#include <sys/stat.h>

#include <string>

#include "core/Console.h"
#include "core/IniFile.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/Timing.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "host/AppDelegate.h"
#include "host/AssetDownload.h"
#include "host/HeadlessGL.h"
#include "host/InfoPlist.h"
#include "host/PlatformPaths.h"
#include "host/RunnerStartUp.h"
#include "host/Splash.h"
#include "io/Command_Unzip.h"
#include "load/Runner_Form.h"
#include "host/Frame.h"
#include "world/Run.h"

int32_t StartupState = 1;
int64_t Renderer_FrameRate = 60;
double Renderer_LastFrameTime;
bool Renderer_FirstFrame = true;
int64_t Renderer_SplashShownTime;
int32_t Display_Width = 1024, Display_Height = 768;
uint32_t GR_DefaultFramebuffer;

static const RendererSurface* g_surface;
static bool g_startFailed;
static std::string g_developmentHost, g_developmentPort;
static float g_shownProgress;

static const char PACKAGE_FILE[] = "GameAssetsIOS.zip";
static const char DEFAULT_PORT[] = "51268";
static const char HOST_DEFAULT[] = "host_ip_address_preference";
static const char PORT_DEFAULT[] = "host_port_preference";
static const char DEFAULTS_FILE[] = "userdefaults.ini";
static const char DEFAULTS_SECTION[] = "Defaults";

void ES2Renderer_SetDevelopmentHost(const char* hostAndPort)
{
    g_developmentHost.clear();
    g_developmentPort = DEFAULT_PORT;
    if (hostAndPort == nullptr || *hostAndPort == '\0') return;
    std::string text = hostAndPort;
    size_t colon = text.rfind(':');
    if (colon != std::string::npos && text.find(':') == colon) {
        g_developmentPort = text.substr(colon + 1);
        text.resize(colon);
    }
    g_developmentHost = text;
}

// The monotonic clock without the runner's start (InitRunner moves that).
static int64_t AbsoluteMicroseconds() { return Timing_GetTime() + Timing_GetBaseTime(); }
static double RealSeconds() { return (double)AbsoluteMicroseconds() * 1e-6; }
static double (*g_seconds)() = RealSeconds;
static void (*g_sleep)(int64_t) = Timing_Sleep;

void ES2Renderer_SetClock(double (*seconds)(), void (*sleep)(int64_t microseconds))
{
    g_seconds = seconds != nullptr ? seconds : RealSeconds;
    g_sleep = sleep != nullptr ? sleep : Timing_Sleep;
}

double ES2Renderer_GetTimeInSeconds() { return g_seconds(); }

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
    DisplayWidth = WindowWidth = width;
    DisplayHeight = WindowHeight = height;
}

static bool Resize(int width, int height)
{
    if (!g_surface->resize(&width, &height)) {
        dbg_csol->Output("Failed to make complete framebuffer object\n");
        return false;
    }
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
    if (g_surface == nullptr) return false;
    return Resize(width, height);
}

bool ES2Renderer_SetScreenSize(int width, int height)
{
    if (g_surface == nullptr) g_surface = &Renderer_OffscreenSurface;
    return Resize(width, height);
}

uint32_t ES2Renderer_ScreenFramebuffer()
{
    return g_surface != nullptr ? g_surface->framebuffer() : HeadlessGL_ScreenFramebuffer();
}

bool ES2Renderer_StartFailed() { return g_startFailed; }

// State 1: the screen cleared to transparent black, the write mask kept.
static void ClearScreen()
{
    GLboolean mask[4];
    GL.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GL.ClearColor(0, 0, 0, 0);
    GL.Clear(GL_COLOR_BUFFER_BIT);
    GL.ColorMask(mask[0], mask[1], mask[2], mask[3]);
}

// State 8: the runner starts; a splash that was shown stays up for the
// splash time before the first game frame.
static void StartRunner()
{
    dbg_csol->Output("InitRunner\n");
    bool splashShown = Splash_IsLoaded();
    Splash_Free();
    if (InitRunner() == 0) {
        g_startFailed = true;
        return;
    }
    if (!splashShown) return;
    int64_t wait = RunnerIni.splashTime + Renderer_SplashShownTime - AbsoluteMicroseconds();
    if (wait > 0) g_sleep(wait);
}

// The download view's status line, on the console.
static void SetStatus(const char* text) { dbg_csol->Output("Download: %s\n", text); }

// The host's own save folder for the download, before any game names one.
static std::string SavePath(const char* name)
{
    Platform_SetSaveGame("development", 0);
    LoadSave_ResetRoots();
    char path[1024];
    LoadSave_SavePath(path, name);
    return path;
}

// State 3: the host and port of the user defaults are the developer's
// switch's; when they are not yet, they are written and the next call
// starts the download.
static bool ReadDefaultsOrWriteThem()
{
    IniFile defaults;
    defaults.OpenFile(SavePath(DEFAULTS_FILE).c_str(), 0);
    const char* host = defaults.ReadString(DEFAULTS_SECTION, HOST_DEFAULT, nullptr);
    const char* port = defaults.ReadString(DEFAULTS_SECTION, PORT_DEFAULT, nullptr);
    if (host != nullptr && port != nullptr && g_developmentHost == host && g_developmentPort == port) return true;
    defaults.WriteString(DEFAULTS_SECTION, HOST_DEFAULT, g_developmentHost.c_str());
    defaults.WriteString(DEFAULTS_SECTION, PORT_DEFAULT, g_developmentPort.c_str());
    MemoryManager_Free(defaults.Flush());
    return false;
}

static void StartDownload()
{
    std::string url = "http://" + g_developmentHost + ":" + g_developmentPort + "/" + PACKAGE_FILE;
    dbg_csol->Output("Download: %s port %s\n", g_developmentHost.c_str(), g_developmentPort.c_str());
    SetStatus("Connecting...");
    g_shownProgress = 0;
    AssetDownload_Start(url.c_str(), SavePath(PACKAGE_FILE).c_str());
}

// State 4: the transfer's end moves on; a failed one, even one that ended
// with an error status, never reaches the unpacking.
static void FollowDownload()
{
    AssetDownloadState state = AssetDownload_Poll();
    float progress = AssetDownload_Progress();
    if (progress > 0 && g_shownProgress == 0) SetStatus("Downloading...");
    g_shownProgress = progress;
    if (state == ASSET_DOWNLOAD_DONE) StartupState = 5;
    if (state == ASSET_DOWNLOAD_FAILED || state == ASSET_DOWNLOAD_IDLE) {
        dbg_csol->Output("Download Error : %s\n", AssetDownload_Error());
        StartupState = 7;
    }
}

// State 6: the package unpacked into "game"; its "assets/game.ios" becomes
// the game file.
static bool Expand()
{
    std::string folder = SavePath("game");
    if (Command_Unzip(SavePath(PACKAGE_FILE).c_str(), folder.c_str()) < 1) {
        SetStatus("Error on Expand, will retry...");
        return false;
    }
    std::string game = folder + "/assets/game.ios";
    struct stat info;
    if (stat(game.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        SetStatus("Not an iOS package, will retry...");
        return false;
    }
    AppDelegate_SetGameFile(game.c_str());
    return true;
}

int64_t ES2Renderer_RenderTheScene()
{
    SetCurrentFramebuffer(GR_DefaultFramebuffer);
    GR_PresentRequested = 1;
    switch (StartupState) {
    case 1:
        ClearScreen();
        StartupState = 2;
        break;
    case 2: {
        std::string target;
        bool download = !g_developmentHost.empty() &&
                        (InfoPlist_GetOwnValue("TNTargetRunner", &target) || !AppDelegate_GameFileExists());
        if (download) Runner_GameFromBundle = false;
        StartupState = download ? 3 : 8;
        Splash_Free();
        Splash_Load();
        Splash_Draw();
        Renderer_SplashShownTime = AbsoluteMicroseconds();
        break;
    }
    case 3:
        if (ReadDefaultsOrWriteThem()) {
            StartDownload();
            StartupState = 4;
        }
        Splash_Draw();
        break;
    case 4:
        Splash_Draw();
        FollowDownload();
        break;
    case 5:
        SetStatus("Downloaded: Expanding...");
        StartupState = 6;
        break;
    case 6:
        StartupState = Expand() ? 8 : 2;
        break;
    case 7:
        SetStatus("Error, will retry...");
        Splash_Draw();
        StartupState = 2;
        break;
    case 8:
        StartRunner();
        StartupState = 10;
        break;
    case 10:
        if (!Run_MainLoop) break;
        GR_PresentRequested = 0;
        Renderer_FrameRate = TickRunner();
        break;
    default:
        break;
    }
    if (GR_PresentRequested && g_surface != nullptr && !g_startFailed) {
        SetCurrentFramebuffer(GR_DefaultFramebuffer);
        int64_t start = Timing_GetTime();
        g_surface->present();
        DebugOverlay_PresentTime = Timing_GetTime() - start;
    }
    return Renderer_FrameRate;
}

int64_t ES2Renderer_Render()
{
    if (Renderer_FirstFrame) {
        Renderer_LastFrameTime = g_seconds();
        Renderer_FirstFrame = false;
    } else {
        // A rate below one frame a second (the game speed's measured rate)
        // paces at one a second.
        int64_t rate = Renderer_FrameRate < 1 ? 1 : Renderer_FrameRate;
        double due = Renderer_LastFrameTime + 1.0 / (double)rate;
        double now = g_seconds();
        while (now < due) {
            int64_t micros = (int64_t)((due - now) * 1e6);
            g_sleep(micros > 0 ? micros : 1);
            now = g_seconds();
        }
        Renderer_LastFrameTime = now;
    }
    return ES2Renderer_RenderTheScene();
}

void ES2Renderer_Reset()
{
    StartupState = 1;
    Renderer_FrameRate = 60;
    Renderer_LastFrameTime = 0;
    Renderer_FirstFrame = true;
    Renderer_SplashShownTime = 0;
    g_surface = nullptr;
    g_startFailed = false;
    Display_Width = 1024;
    Display_Height = 768;
    GR_DefaultFramebuffer = 0;
    ES2Renderer_SetDevelopmentHost(nullptr);
    AssetDownload_Cancel();
    Splash_Free();
    ES2Renderer_SetClock(nullptr, nullptr);
}
