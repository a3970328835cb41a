// Runner entry point on Linux: `loomcraft GAME [switches]`. The game file
// comes first; its folder is the bundle (unless LOOMCRAFT_BUNDLE_DIR names
// one). Then the application's launch (a window when a display is there,
// offscreen drawing otherwise) and frames until the game ends. Exit status 0
// when the game ends or its window is closed, 1 when it does not load or
// stops after an error.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/SoundHardware.h"
#include "core/Error.h"
#include "host/GameWindow.h"
#include "platform/HostSignals.h"
#include "platform/InfoPlist.h"
#include "host/PlatformPaths.h"
#include "platform/PurchaseController.h"
#include "host/RunLoop.h"
#include "host/RunnerStartUp.h"
#include "platform/SocialService.h"
#include "host/StartUp.h"
#include "host/StartupStates.h"
#include "world/InputState.h"

static const char USAGE[] =
    "usage: loomcraft GAME_FILE [-noerrors] [-headless] [-trace] [-ext] [-steam] [-inawindow] [-record FILE] "
    "[-playback FILE] [-profiledump FILE N] [-debug] [-audiodebug] [-noaudio] [-intel] [-networkdebug] "
    "(others accepted, see --help); exit status 0 when the game ends, 1 when it does not load or stops after "
    "an error";

static const char HELP[] =
    "The game file comes first, the switches after it.\n"
    "  -noerrors              no error dialog: a runtime error that is not fatal lets the game go on\n"
    "  -headless              no error dialog; ends the process (status 0) after the first room's creation code\n"
    "  -trace                 logs each script the interpreter enters\n"
    "  -ext                   external calls return at once\n"
    "  -steam                 the external-call built-ins are not registered\n"
    "  -inawindow             the game's full-screen settings are cleared\n"
    "  -record FILE           records the input of every step into FILE\n"
    "  -playback FILE         plays the input back from FILE\n"
    "  -profiledump FILE N    writes the profiler's capture to FILE about every N seconds\n"
    "  -debug, -audiodebug    the debug overlay's timing bars, its audio view\n"
    "  -noaudio               audio off\n"
    "  -devhost HOST[:PORT]   development: when the game file is missing, or the app settings name\n"
    "                         TNTargetRunner, fetch GameAssetsIOS.zip from http://HOST:PORT (51268)\n"
    "  -intel                 clears draw a quad over the target instead of clearing it\n"
    "  -networkdebug          hex dump of network traffic on the console\n"
    "  -oldexec -exit TEXT -dir TEXT -software -vanillaGFX -output FILE -debugoutput FILE -sleepmargin N\n"
    "  -multivb -novb -compresstextures -manualvsync -nodirectinput -nosteamrestart\n"
    "                         accepted for compatibility only: they change nothing\n"
    "Saves go to $LOOMCRAFT_SAVE_DIR/NAME-ID (default $XDG_DATA_HOME/loomcraft, else\n"
    "~/.local/share/loomcraft), one folder per game, named from the game's header.\n";

// The switches after the game file, each one token; "-devhost HOST" is the
// host's own and goes to the start-up states instead.
static std::vector<const char*> Switches(int first, int argc, char** argv)
{
    std::vector<const char*> switches;
    for (int i = first; i < argc; i++) {
        if (strcmp(argv[i], "-devhost") == 0 && i + 1 < argc) {
            StartupStates_SetDevelopmentHost(argv[++i]);
            continue;
        }
        switches.push_back(argv[i]);
    }
    return switches;
}

// The game file as the user named it, made absolute when it is a file; a
// missing file or a folder keeps the name the user gave, for the message.
static std::string AbsolutePath(const char* path)
{
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return path;
    char* full = realpath(path, nullptr);
    if (full == nullptr) return path;
    std::string result = full;
    free(full);
    return result;
}

// Every way out: the recording and the social service's changes written
// out, the store's thread and the audio threads joined and the sound device
// closed, the window gone.
static void Host_Shutdown()
{
    IO_CloseRecordFile();
    SocialService_Flush();
    Store_Wait();
    Sound_Shutdown();
    GameWindow_Destroy();
}

// An error that ends the process (a fatal interpreter error, an error in a
// window, or -headless after the first room's creation code) ends it with 1
// (0 for -headless) after the shutdown.
static void Host_ErrorExit(int status)
{
    Host_Shutdown();
    exit(status == 0 ? 0 : 1);
}

int main(int argc, char** argv)
{
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        printf("%s\n%s", USAGE, HELP);
        return 0;
    }
    // No game file, or switches before it.
    if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        fprintf(stderr, "%s\n", USAGE);
        return 1;
    }
    StartUp_InstallHooks();
    Error_SetExitHook(Host_ErrorExit);
    HostSignals_Install();
    std::string game = AbsolutePath(argv[1]);
    const char* bundle = getenv("LOOMCRAFT_BUNDLE_DIR");
    if (bundle == nullptr || *bundle == '\0') {
        size_t cut = game.rfind('/');
        Platform_SetBundleDirectory(cut == std::string::npos ? "." : cut == 0 ? "/" : game.substr(0, cut).c_str());
    }
    std::vector<const char*> switches = Switches(2, argc, argv);
    RunLoop_SetCommandLine(switches.data(), (int)switches.size(), game.c_str());
    InfoPlist_Load(game.c_str());
    // A window when there is a display; offscreen otherwise.
    if (!RunLoop_Launch(GameWindow_DisplayPresent())) return 1;
    // The sound libraries load and the device opens while the first frames
    // are paced; the start-up takes the device where it prepares the sounds.
    if (std::find_if(switches.begin(), switches.end(), [](const char* s) { return strcmp(s, "-noaudio") == 0; }) ==
        switches.end())
        AudioDevice_StartOpening();
    int status = RunLoop_Run();
    Host_Shutdown();
    return status;
}
