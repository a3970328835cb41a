// Start-up: see the header.
#include "host/RunnerStartUp.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "audio/AudioBackend.h"
#include "core/CRC.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/Timing.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "draw/Particle_Draw.h"
#include "gfx/Function_Camera.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GraphicsDevice.h"
#include "platform/AppDelegate_Push.h"
#include "host/CommandLine.h"
#include "platform/ExtensionObjects.h"
#include "host/GameWindow.h"
#include "host/GraphicsStartUp.h"
#include "host/LoaderSteps.h"
#include "host/PlatformPaths.h"
#include "load/Runner_Form.h"
#include "physics/PhysicsAssert.h"
#include "platform/Device.h"
#include "platform/DialogWindow.h"
#include "vm/Code_Constant.h"
#include "vm/Debug_NetworkInterface.h"
#include "vm/VM_Exec.h"
#include "vm/VariableAccess.h"
#include "world/HighScore.h"
#include "world/InputState.h"
#include "world/Particle_Main.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/Variable_BuiltIn.h"

bool Runner_GameFromBundle = true;
const char* const* Runner_PlatformArguments;
int Runner_PlatformArgumentCount;

static const char* const RUNNER_VERSION = "1.0.0";

const char* RunnerStartUp_Banner()
{
    static char banner[64];
    snprintf(banner, sizeof banner, "Loomcraft runner %s [linux]", RUNNER_VERSION);
    return banner;
}

static void Banner(const char* line)
{
    dbg_csol->Output("***************************************\n");
    dbg_csol->Output("*  %-35s*\n", line);
    dbg_csol->Output("***************************************\n");
}

int InitRunner()
{
    Banner("Loomcraft runner (Linux)");
    std::vector<std::string> tokens;
    if (Runner_GameFromBundle) tokens = {"-game", std::string(GetBundlePath()) + "games/game.ios"};
    for (int i = 0; Runner_PlatformArguments != nullptr && i < Runner_PlatformArgumentCount; i++) {
        tokens.push_back(Runner_PlatformArguments[i] != nullptr ? Runner_PlatformArguments[i] : "");
    }
    bool haveCommandLine = Runner_GameFromBundle || Runner_PlatformArguments != nullptr;
    // The log shows each token quoted.
    std::string shown;
    for (const std::string& token : tokens) shown += (shown.empty() ? "\"" : " \"") + token + "\"";
    if (haveCommandLine) dbg_csol->Output("CommandLine: %s\n", shown.c_str());
    MemoryManager_Init();
    dbg_csol->Output("MemoryManager allocated: %d\n", (int)MemoryManager_GetTotal());
    std::vector<const char*> pointers;
    for (const std::string& token : tokens) pointers.push_back(token.c_str());
    ParseCommandLineTokens(haveCommandLine ? pointers.data() : nullptr, (int)pointers.size());
    // Once, before the built-ins are registered.
    AudioBackend_Choose(NoAudioFlag ? AUDIO_BACKEND_NULL : AUDIO_BACKEND_OPENAL);
    if (InitSubsystems() == 0) return 0;
    return RunnerStartUp();
}

int InitSubsystems()
{
    Timing_Init();
    CRC_InitTable();
    Code_Constant_RegisterBuiltins();
    GR_Window_ClearViewPorts();
    Run_InitGlobals();
    // Before the game file is read: its variable fix-ups look the names up.
    BuiltinVariables_Init();
    HighScore_Reset();
    InitCameraFunctions();
    ParticleSystems_Init();
    ProcessMessages();
    return 1;
}

// A game file that cannot be played ends the start-up with its one line,
// the same on the console, where it is the last line, and in a window, where
// a dialog shows it (the graphics come up for it when the load failed before
// them); then the process ends with status 1.
static int GameFileFails()
{
    std::string text = Runner_LoadFailureText();
    if (!text.empty()) {
        if (GameWindow_Exists()) {
            if (!GR_Device().graphicsUp) GraphicsStartUp_Init();
            DialogWindow_MakeTextures();
        }
        Message_Show(text.c_str());
    }
    Error_Exit(1);
    return 1;
}

int RunnerStartUp_LoadGame()
{
    char version[64];
    snprintf(version, sizeof version, "Loomcraft runner version %s", RUNNER_VERSION);
    Banner(version);
    // The game's folder comes from the path as given, else from the resolved
    // one (a folder is set once).
    if (Runner_GamePath != nullptr && Runner_GamePath[0] != '\0') Runner_SetGameDirectory(Runner_GamePath);
    Form_SetFailureText(nullptr);
    int failed = Runner_ResolveGameFile();
    if (failed == 0) {
        Runner_SetGameDirectory(Runner_GamePath);
        failed = RunnerLoadGame();
    }
    // The app settings, or the options file for what they lack, name the
    // extension classes to make; the options file the orientations allowed.
    SetupExtensions();
    if (RunnerIni.ini != nullptr) {
        const bool* allowed = RunnerIni.orientations;
        Orientation_SetAllowed(allowed[0], allowed[1], allowed[2], allowed[3]);
    }
    if (failed != 0) return GameFileFails();
    SetupPushNotifcations();
    uint32_t length;
    const uint8_t* image = Runner_GameImage(&length);
    dbg_csol->Output("Get Resolution\n");
    PreScanGameData(image, length);
    dbg_csol->Output("Create Window\n");
    dbg_csol->Output("Init Graphics\n");
    if (!GraphicsStartUp_Init()) return 1;
    dbg_csol->Output("IO Init\n");
    IO_Init();
    dbg_csol->Output("Process Messages\n");
    ProcessMessages();
    dbg_csol->Output("Splash!\n");
    dbg_csol->Output("Start Frame\n");
    dbg_csol->Output("Part Create Textures\n");
    dbg_csol->Output("Debug Init Remote Interface\n");
    dbg_csol->Output("VM Init\n");
    VM_Init();
    std::string ide;
    if (RunnerIni.ideAddress && RunnerIni.idePort > 0) {
        ide = std::string(RunnerIni.ideAddress) + ":" + std::to_string(RunnerIni.idePort);
    }
    if (Debug_StartServer(GameHeader.flagsByte, GameHeader.debuggerPort, RunnerIni.debuggerEnable ? 1 : 0,
                          ide.empty() ? nullptr : ide.c_str())) {
        Device_SetPowerSave(false);
    }
    dbg_csol->Output("Create Score Form\n");
    dbg_csol->Output("Create Load Form\n");
    dbg_csol->Output("Create Error Form\n");
    dbg_csol->Output("Do The Work\n");
    srand(2101988);
    LoaderSteps_ResetTables();
    if (!LoadGameData()) {
        dbg_csol->Output("Failed to load the game\n");
        return GameFileFails();
    }
    // Debug mode ("-debug", or "Debug" in the options): failed physics checks
    // are reported from now on.
    if (CommandLine.physicsAsserts || RunnerIni.physicsAsserts) Physics_SetAssertHandler();
    // The particle shapes come after the resource textures.
    Particle_CreateShapeTextures();
    // The declared-global flags, one per global slot, that saved games carry.
    GlobalDeclaredFlags_Init();
    dbg_csol->Output("PrepareGame()\n");
    if (!PrepareGame()) return 1;
    dbg_csol->Output("Sound_Prepare() \n");
    if (!LoaderSteps_PrepareSounds()) {
        Message_Show("Failed to prepare the sounds.");
        return 1;
    }
    dbg_csol->Output("InitGraphics() \n");
    dbg_csol->Output("Finished PrepareGame() \n");
    return 0;
}

int RunnerStartUp()
{
    if (RunnerStartUp_LoadGame() != 0) return 0;
    dbg_csol->Output("Run_Start\n");
    Run_Start();
    return 1;
}

