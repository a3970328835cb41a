// The run loop: see the header.
#include "host/RunLoop.h"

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
#include "host/EventPump.h"
#include "platform/ExtensionObjects.h"
#include "host/FramePacer.h"
#include "host/GameWindow.h"
#include "platform/InfoPlist.h"
#include "host/InputEvents.h"
#include "host/PlatformPaths.h"
#include "platform/PlatformServices.h"
#include "host/RunnerStartUp.h"
#include "host/Screen.h"
#include "host/StartupStates.h"
#include "platform/HostSignals.h"
#include "world/InputState.h"
#include "world/Run.h"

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

void RunLoop_SetCommandLine(const char* const* switches, int count, const char* gameFilePath)
{
    g_switches.assign(switches, switches + count);
    g_gameFile = gameFilePath;
    ComposeArguments();
}

void RunLoop_SetGameFile(const char* gameFilePath)
{
    g_gameFile = gameFilePath;
    ComposeArguments();
    size_t cut = g_gameFile.rfind('/');
    if (cut != std::string::npos) Platform_SetBundleDirectory(cut == 0 ? "/" : g_gameFile.substr(0, cut).c_str());
}

bool RunLoop_GameFileExists()
{
    struct stat info;
    return stat(g_gameFile.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The orientations the settings list; none listed allows all four.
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

bool RunLoop_Launch(bool windowed)
{
    AllowedOrientations = ReadAllowedOrientations();
    Screen_InitView();
    InputEvents_Reset();
    FramePacer_Init();
    // Mesa's own warnings stay out of the console unless asked for.
    setenv("EGL_LOG_LEVEL", "fatal", 0);
    bool made = false;
    if (windowed && GameWindow_Create(Display_Width, Display_Height)) {
        made = Screen_Init(&GameWindow_Surface);
        if (made) Screen_FollowWindow();
    } else {
        made = Screen_Init(&Screen_OffscreenSurface);
        if (made && windowed) dbg_csol->Output("No window (%s): drawing offscreen\n", GameWindow_Failure());
        Screen_LayoutView();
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
    FramePacer_Start();
    dbg_csol->Output(" * * * * * * Register  audio Interruption callback * * * *\n");
    RunLoop_InitAudioSession();
    return true;
}

void RunLoop_InitAudioSession()
{
    // A lost sound device is this platform's audio interruption; it does not come back.
    AudioDevice_SetLostHook([] { RunLoop_AudioInterruption(1); });
}

void RunLoop_ResignActive()
{
    // One pause event however often the focus is lost again.
    if (!g_active) return;
    g_active = false;
    dbg_csol->Output("Focus lost: frames paused until the window has focus again\n");
    PlatformServices_RegisterPause();
    FramePacer_Stop();
    ExtensionObjects_OnPause();
}

void RunLoop_BecomeActive()
{
    if (g_active) return;
    g_active = true;
    dbg_csol->Output("Focus regained: frames resumed\n");
    FramePacer_Start();
    ExtensionObjects_OnResume();
}

void RunLoop_Terminate()
{
    dbg_csol->Output("appWillTerminate!\n");
    FramePacer_Stop();
    ExtensionObjects_OnStop();
    g_terminated = true;
}

bool RunLoop_IsActive() { return g_active; }
bool RunLoop_Terminated() { return g_terminated; }

int RunLoop_Run()
{
    bool windowed = GameWindow_Exists();
    while (!g_terminated && !HostSignals_Pending()) {
        if (windowed) EventPump_Pump();
        if (g_terminated) break;
        if (!FramePacer_IsRunning()) {
            // Frames are stopped: wait for the window to come back.
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        FramePacer_Tick();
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

void RunLoop_StopAfterError()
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

void RunLoop_AudioInterruption(int type)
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

void RunLoop_Reset()
{
    g_active = true;
    g_terminated = false;
    AudioDevice_SetLostHook(nullptr);
}
