// The start-up state machine: see the header.
#include "host/StartupStates.h"

#include <sys/stat.h>

#include <string>

#include "core/Console.h"
#include "core/IniFile.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "gpu/GraphicsDevice.h"
#include "host/AssetDownload.h"
#include "host/Frame.h"
#include "host/FramePacer.h"
#include "platform/InfoPlist.h"
#include "host/PlatformPaths.h"
#include "host/RunLoop.h"
#include "host/RunnerStartUp.h"
#include "host/Screen.h"
#include "host/Splash.h"
#include "io/Command_Unzip.h"
#include "load/Runner_Form.h"
#include "world/Run.h"

// Takes the program from a blank screen to the running game, one step per call. StartupStates_Run
// switches on StartupState, and the step it runs chooses the next value. Without a development
// host the path is 1, 2, 8, 10. With one, state 2 may divert it through the download, where a
// failure leads back to 2 for another try. The host and port must therefore be set before state 2
// runs, as that is where the path is chosen.
int32_t StartupState = 1;
int64_t Renderer_SplashShownTime;

static bool g_startFailed;
static std::string g_developmentHost, g_developmentPort;
static float g_shownProgress;

static const char PACKAGE_FILE[] = "GameAssetsIOS.zip";
static const char DEFAULT_PORT[] = "51268";
static const char HOST_DEFAULT[] = "host_ip_address_preference";
static const char PORT_DEFAULT[] = "host_port_preference";
static const char DEFAULTS_FILE[] = "userdefaults.ini";
static const char DEFAULTS_SECTION[] = "Defaults";

void StartupStates_SetDevelopmentHost(const char* hostAndPort)
{
    g_developmentHost.clear();
    // Set before the early return, so a null or empty argument clears the host but still leaves
    // the default port in place.
    g_developmentPort = DEFAULT_PORT;
    if (hostAndPort == nullptr || *hostAndPort == '\0') return;
    std::string text = hostAndPort;
    size_t colon = text.rfind(':');
    // Splits only when there is exactly one colon: "devbox:6000" gives host "devbox" and port
    // "6000". Text with several colons, such as a bare IPv6 address, is kept whole as the host
    // with the default port.
    if (colon != std::string::npos && text.find(':') == colon) {
        g_developmentPort = text.substr(colon + 1);
        text.resize(colon);
    }
    g_developmentHost = text;
}

bool StartupStates_StartFailed() { return g_startFailed; }

// State 8: the runner starts; a splash that was shown stays up for the
// splash time before the first game frame.
static void StartRunner()
{
    dbg_csol->Output("InitRunner\n");
    // Asked before Splash_Free, because the wait at the end depends on whether a splash was up.
    bool splashShown = Splash_IsLoaded();
    Splash_Free();
    if (InitRunner() == 0) {
        g_startFailed = true;
        return;
    }
    if (!splashShown) return;
    // The time InitRunner took counts towards the splash time. Shown at 1,000,000 with a splash
    // time of 2,000,000 and now 2,400,000, the wait is 600,000 microseconds; a slower start gives
    // a negative value and no sleep.
    int64_t wait = RunnerIni.splashTime + Renderer_SplashShownTime - FramePacer_AbsoluteMicroseconds();
    if (wait > 0) FramePacer_Sleep(wait);
}

// The download view's status line, on the console.
static void SetStatus(const char* text) { dbg_csol->Output("Download: %s\n", text); }

// The host's own save folder for the download, before any game names one.
static std::string SavePath(const char* name)
{
    // Each call selects this save folder again and does not put the earlier one back.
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
    // Null must be ruled out first, since comparing a std::string with a null pointer is
    // undefined. After a mismatch the file is rewritten and state 3 stays, so the next call reads
    // the values back and finds them equal.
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
    // Zero in g_shownProgress means nothing has arrived yet, so the message appears once per
    // transfer: a step from 0 to 0.1 prints it, one from 0.1 to 0.4 does not.
    if (progress > 0 && g_shownProgress == 0) SetStatus("Downloading...");
    g_shownProgress = progress;
    if (state == ASSET_DOWNLOAD_DONE) StartupState = 5;
    // Idle counts as a failure too: with no transfer running, state 4 would otherwise poll for
    // ever.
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
    RunLoop_SetGameFile(game.c_str());
    return true;
}

void StartupStates_Run()
{
    switch (StartupState) {
    case 1:
        Screen_Clear();
        StartupState = 2;
        break;
    case 2: {
        std::string target;
        // Without a host neither the setting nor the game file is looked at. Only the presence of
        // the setting counts; the value read into target is not used.
        bool download = !g_developmentHost.empty() &&
                        (InfoPlist_GetOwnValue("TNTargetRunner", &target) || !RunLoop_GameFileExists());
        if (download) Runner_GameFromBundle = false;
        StartupState = download ? 3 : 8;
        // A retry enters state 2 again, so the splash of the previous round is released before a
        // new one is loaded.
        Splash_Free();
        Splash_Load();
        Splash_Draw();
        Renderer_SplashShownTime = FramePacer_AbsoluteMicroseconds();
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
        // Moves on even when InitRunner failed; the caller learns of that through
        // StartupStates_StartFailed.
        StartupState = 10;
        break;
    case 10:
        if (!Run_MainLoop) break;
        // Cleared before the tick, so a request seen afterwards comes from this frame and not from
        // an earlier one.
        GR_Device().presentRequested = 0;
        Renderer_FrameRate = TickRunner();
        break;
    default:
        break;
    }
}

void StartupStates_Reset()
{
    StartupState = 1;
    Renderer_SplashShownTime = 0;
    g_startFailed = false;
    // Null empties the host and restores the default port, which closes the way into the download
    // states.
    StartupStates_SetDevelopmentHost(nullptr);
    AssetDownload_Cancel();
    Splash_Free();
}
