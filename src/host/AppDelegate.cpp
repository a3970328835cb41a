// The application delegate: see the header.
#include "host/AppDelegate.h"

#include <SDL2/SDL.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "audio/AudioDevice.h"
#include "audio/SoundHardware.h"
#include "audio/SoundSystem.h"
#include "core/Console.h"
#include "core/Error.h"
#include "gpu/GraphicsCaps.h"
#include "host/EAGLView.h"
#include "host/ES2Renderer.h"
#include "host/GameWindow.h"
#include "host/PlatformPaths.h"
#include "host/RunnerStartUp.h"
#include "host/StartupStates.h"
#include "platform/AdClient.h"
#include "platform/DialogWindow.h"
#include "platform/ExtensionObjects.h"
#include "platform/HostSignals.h"
#include "platform/InfoPlist.h"
#include "platform/PlatformServices.h"
#include "world/IO_Main.h"
#include "world/Run.h"

int AllowedOrientations = 15;

static std::string g_gameFile;
static std::vector<std::string> g_switches;
static std::vector<const char*> g_arguments;
static bool g_active = true;
static bool g_terminated;

// The game goes last as -game, so switches such as -debug, which count only
// before the game path is known, work after it too.
static void ComposeArguments()
{
    g_arguments.clear();
    for (const std::string& token : g_switches) g_arguments.push_back(token.c_str());
    g_arguments.push_back("-game");
    g_arguments.push_back(g_gameFile.c_str());
    Runner_GameFromBundle = false;
    Runner_PlatformArguments = g_arguments.data();
    Runner_PlatformArgumentCount = (int)g_arguments.size();
}

void AppDelegate_SetCommandLine(const char* const* switches, int count, const char* gameFilePath)
{
    g_switches.assign(switches, switches + count);
    g_gameFile = gameFilePath;
    ComposeArguments();
}

void AppDelegate_SetGameFile(const char* gameFilePath)
{
    g_gameFile = gameFilePath;
    ComposeArguments();
    size_t cut = g_gameFile.rfind('/');
    if (cut != std::string::npos) Platform_SetBundleDirectory(cut == 0 ? "/" : g_gameFile.substr(0, cut).c_str());
}

bool AppDelegate_GameFileExists()
{
    struct stat info;
    return stat(g_gameFile.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The orientations the settings list; none listed allows all four.
int GetDisplayOrientation()
{
    // Status-bar orientations 1 portrait, 2 upside down, 3 landscape right,
    // 4 landscape left, and their script values.
    static const int SCRIPT_VALUES[5] = {-1, 1, 3, 2, 0};
    int width = GR_Display_GetWidth(), height = GR_Display_GetHeight();
    int statusBar = width <= 0 || height <= 0 ? 0 : (width > height ? 4 : 1);
    return SCRIPT_VALUES[statusBar];
}

static int ReadAllowedOrientations()
{
    struct Name {
        const char* name;
        int bit;
    };
    static const Name NAMES[] = {
        {"UIInterfaceOrientationPortrait", 4},
        {"UIInterfaceOrientationPortraitUpsideDown", 8},
        {"UIInterfaceOrientationLandscapeLeft", 2},
        {"UIInterfaceOrientationLandscapeRight", 1},
    };
    std::string list;
    if (!InfoPlist_GetOwnValue("UISupportedInterfaceOrientations", &list)) return 15;
    int mask = 0;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        size_t first = item.find_first_not_of(" \t"), last = item.find_last_not_of(" \t");
        if (first == std::string::npos) continue;
        item = item.substr(first, last - first + 1);
        for (const Name& entry : NAMES)
            if (item == entry.name) mask |= entry.bit;
    }
    return mask != 0 ? mask : 15;
}

// The view takes the window's size in points and pixels.
static void LayoutFromWindow(int* pixelsW, int* pixelsH)
{
    int w, h;
    GameWindow_GetSize(&w, &h, pixelsW, pixelsH);
    EAGLView_SetSize(w, h, w > 0 ? (float)*pixelsW / (float)w : 1.0f);
}

// A window's new size may not have arrived yet: only the view follows what
// the window says now (its size-changed event brings the rest); the screen
// keeps the size it was given.
void AppDelegate_LayoutView()
{
    int pixelsW, pixelsH;
    if (GameWindow_Exists())
        LayoutFromWindow(&pixelsW, &pixelsH);
    else
        EAGLView_SetSize(Display_Width, Display_Height, 1.0f);
}

// The view and the screen follow the window's size.
static void WindowResized()
{
    int pixelsW, pixelsH;
    LayoutFromWindow(&pixelsW, &pixelsH);
    ES2Renderer_ResizeFromLayer(pixelsW, pixelsH);
}

bool AppDelegate_DidFinishLaunching(bool windowed)
{
    AllowedOrientations = ReadAllowedOrientations();
    EAGLView_Init();
    // Mesa's own warnings stay out of the console unless asked for.
    setenv("EGL_LOG_LEVEL", "fatal", 0);
    bool made = false;
    if (windowed && GameWindow_Create(Display_Width, Display_Height)) {
        made = ES2Renderer_Init(&GameWindow_Surface);
        if (made) WindowResized();
    } else {
        made = ES2Renderer_Init(&Renderer_OffscreenSurface);
        if (made && windowed) dbg_csol->Output("No window (%s): drawing offscreen\n", GameWindow_Failure());
        AppDelegate_LayoutView();
    }
    if (!made) {
        // Without a driver the run ends here: one line says so, last.
        if (windowed && !GameWindow_Exists()) {
            dbg_csol->Output("No OpenGL ES driver: no window (%s) and no offscreen drawing\n", GameWindow_Failure());
        } else {
            dbg_csol->Output("No OpenGL ES driver: nothing can be drawn\n");
        }
        return false;
    }
    EAGLView_StartAnimation();
    dbg_csol->Output(" * * * * * * Register  audio Interruption callback * * * *\n");
    AppDelegate_InitAudioSession();
    return true;
}

void AppDelegate_InitAudioSession()
{
    // A lost sound device is this platform's audio interruption; it does not come back.
    AudioDevice_SetLostHook([] { AppDelegate_HandleInterruption(1); });
}

void AppDelegate_WillResignActive()
{
    // One pause event however often the focus is lost again.
    if (!g_active) return;
    g_active = false;
    dbg_csol->Output("Focus lost: frames paused until the window has focus again\n");
    PlatformServices_RegisterPause();
    EAGLView_StopAnimation();
    ExtensionObjects_OnPause();
}

void AppDelegate_DidBecomeActive()
{
    if (g_active) return;
    g_active = true;
    dbg_csol->Output("Focus regained: frames resumed\n");
    EAGLView_StartAnimation();
    ExtensionObjects_OnResume();
}

void AppDelegate_WillTerminate()
{
    dbg_csol->Output("appWillTerminate!\n");
    EAGLView_StopAnimation();
    ExtensionObjects_OnStop();
    g_terminated = true;
}

bool AppDelegate_IsActive() { return g_active; }
bool AppDelegate_Terminated() { return g_terminated; }

void AppDelegate_HandleEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT) {
        AppDelegate_WillTerminate();
        return;
    }
    if (event.type != SDL_WINDOWEVENT) {
        // A dialog on screen takes the input before the game.
        if (DialogWindow_HandleEvent(event)) return;
        if (AdClient_HandleEvent(event)) return;
        EAGLView_HandleEvent(event);
        return;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: AppDelegate_WillResignActive(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: AppDelegate_DidBecomeActive(); break;
    case SDL_WINDOWEVENT_CLOSE: AppDelegate_WillTerminate(); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (GameWindow_Exists()) WindowResized();
        break;
    default: break;
    }
}

void AppDelegate_PumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) AppDelegate_HandleEvent(event);
}

int AppDelegate_Run()
{
    bool windowed = GameWindow_Exists();
    while (!g_terminated && !HostSignals_Pending()) {
        if (windowed) AppDelegate_PumpEvents();
        if (g_terminated) break;
        if (!EAGLView_IsAnimating()) {
            // Frames are stopped: wait for the window to come back.
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        EAGLView_DrawView();
        if (StartupStates_StartFailed()) break;
        if (StartupState == 10 && !Run_MainLoop) break;
    }
    IO_CloseRecordFile();
    if (int signal = HostSignals_Pending()) {
        dbg_csol->Output("Ended by signal %d\n", signal);
        return 128 + signal;
    }
    if (StartupStates_StartFailed()) return 1;
    return New_Room == -400 ? 1 : 0;
}

void AppDelegate_StopAfterError()
{
    Run_StopAfterError();
    // A window's error dialog was drawn over the game and held it until its
    // button was pressed (or the window closed); the run ends here through
    // the exit hook's shutdown, the report last.
    if (GameWindow_Exists() && g_ShowErrorDialogs && !g_Headless) Error_Exit(1);
}

void Runner_PauseAudio(bool suspend)
{
    SoundSystem_Current()->pause();
    if (suspend) Audio_Suspend();
}

void Runner_ResumeAudio()
{
    Audio_Resume();
    SoundSystem_Current()->resume();
}

void AppDelegate_HandleInterruption(int type)
{
    dbg_csol->Output("Session interrupted > --- %s ---\n", type == 1 ? "Begin Interruption" : "End Interruption");
    if (type == 1) {
        Runner_PauseAudio(true);
        AudioDevice_LetGoContext();
    } else if (type == 0) {
        AudioDevice_TakeBackContext();
        Runner_ResumeAudio();
    }
}

void AppDelegate_Reset()
{
    AllowedOrientations = 15;
    g_active = true;
    g_terminated = false;
    AudioDevice_SetLostHook(nullptr);
}

void AppDelegate_AllowOrientations(int mask)
{
    AllowedOrientations = mask;
    OrientationRequery = 1;
}
