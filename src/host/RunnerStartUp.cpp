// Start-up: see the header.
#include "host/RunnerStartUp.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "audio/Audio.h"
#include "audio/Audio_Debug.h"
#include "audio/AudioBackend.h"
#include "audio/AudioGroup.h"
#include "audio/CSoundAsset.h"
#include "audio/Function_Audio.h"
#include "audio/Sound_Main.h"
#include "audio/SoundHardware.h"
#include "audio/SoundSystem.h"
#include "core/Console.h"
#include "core/CRC.h"
#include "core/Error.h"
#include "core/Function_Data_Structures.h"
#include "core/Function_Math.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/Timing.h"
#include "data/Background.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "data/GameOptions.h"
#include "data/Sprite.h"
#include "draw/Function_Particle.h"
#include "draw/Particle_Draw.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Font_Main.h"
#include "gfx/Function_3D.h"
#include "gfx/Function_Camera.h"
#include "gfx/Function_Shader.h"
#include "gfx/Function_Vertex.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Shader.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexFormat.h"
#include "host/AppDelegate.h"
#include "host/CommandLine.h"
#include "host/ES2Renderer.h"
#include "host/Function_Action.h"
#include "host/Function_Graphic.h"
#include "host/Function_Resource.h"
#include "host/GameWindow.h"
#include "host/PlatformPaths.h"
#include "io/Function_Buffer.h"
#include "io/Function_File.h"
#include "io/Function_Network.h"
#include "load/Runner_Form.h"
#include "load/Texture_Load.h"
#include "physics/Function_Physics.h"
#include "physics/PhysicsAssert.h"
#include "physics/PhysicsFixture.h"
#include "platform/AppDelegate_Push.h"
#include "platform/Device.h"
#include "platform/DialogWindow.h"
#include "platform/ExtensionObjects.h"
#include "platform/Function_Gamepad.h"
#include "platform/Function_Interaction_Dialog.h"
#include "platform/Function_OtherPlatforms.h"
#include "platform/Function_Push.h"
#include "platform/Function_Tarn.h"
#include "platform/InfoPlist.h"
#include "room/Function_Layer.h"
#include "room/Room.h"
#include "vm/Code_Constant.h"
#include "vm/Debug_NetworkInterface.h"
#include "vm/JS_Functions.h"
#include "vm/VariableAccess.h"
#include "vm/VM_Exec.h"
#include "world/Function_Game.h"
#include "world/Function_Misc.h"
#include "world/HighScore.h"
#include "world/IO_Main.h"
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

// The overlay's settings: the "Debug" switch of the options file, and the
// touch sequences of the app settings (else the built-in ones).
static void OverlaySettings()
{
    if (RunnerIni.debugOverlayFlags) DebugOptions = (uint32_t)RunnerIni.debugOverlayFlags;
    static const char* const keys[2] = {"DebugOverlayOpenSequence", "DebugOverlayEnableSequence"};
    for (int which = 0; which < 2; which++) {
        std::string value;
        if (!InfoPlist_GetValue(keys[which], &value)) continue;
        if (!DebugOverlay_SetSequence(which, value.c_str())) {
            dbg_csol->Output("%s: not a touch sequence, the built-in one is kept\n", keys[which]);
        }
    }
}

// The start-up step "Init Graphics": the graphics device on the renderer's
// screen at the game's window size, bound before each frame as the renderer
// does (a window takes the game's name), and the overlay's settings; then the
// resource tables' textures, still empty here (theirs are made as the chunks
// load). False when the screen or the device cannot be made.
static bool InitGraphics()
{
    if (Option_IsSet(OPTION_DISPLAY_MODE)) GR_Display_SetAll(-1, -1, -1, -1);
    dbg_csol->Output("GR_D3D_Init()\n");
    int width = GameHeader.windowWidth, height = GameHeader.windowHeight;
    GameWindow_SetTitle(GameHeader_DisplayName());
    if (!ES2Renderer_SetScreenSize(width, height)) return false;
    AppDelegate_LayoutView();
    TexturesM_Init();
    SetCurrentFramebuffer(ES2Renderer_ScreenFramebuffer());
    if (GR_D3D_Init(nullptr, width, height, GameHeader.infoFlags) == 0) return false;
    OverlaySettings();
    GR_Draw_Init();
    Window_SetSize(width, height);
    dbg_csol->Output("Background_InitTextures()\n");
    Background_InitTextures();
    dbg_csol->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    dbg_csol->Output("Font_InitTextures()\n");
    return true;
}

// The tables above the loader, emptied before the chunk loop.
static void ResetTables()
{
    Font_Init();
    Audio_FreeSounds();
    Sound_FreeAll();
    Shader_FreeAll();
    PhysicsFixture_DeleteAll();
}

// The sound device (none with "-noaudio") and the engine, then the sounds of
// either system.
static bool PrepareSounds()
{
    SoundSystem_Choose(Option_IsSet(OPTION_NEW_AUDIO));
    Sound_InitHardware();
    return Audio_Prepare() && Sound_Prepare();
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
            if (!GR_Device().graphicsUp) InitGraphics();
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
    if (!InitGraphics()) return 1;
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
    ResetTables();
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
    if (!PrepareSounds()) {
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

void InitLCLFunctions()
{
    // Families of later issues keep their labels so the log keeps its form.
    dbg_csol->Output("HighScore..");
    HighScore_Load();
    dbg_csol->Output("Game..");
    InitGameFunctions();
    dbg_csol->Output("Math..");
    InitMathFunctions();
    dbg_csol->Output("Graphic..");
    InitGraphicFunctions();
    dbg_csol->Output("Action..");
    InitActionFunctions();
    dbg_csol->Output("File..");
    InitFileFunctions();
    dbg_csol->Output("Resource..");
    InitResourceFunctions();
    dbg_csol->Output("Interaction..");
    InitInteractionFunctions();
    dbg_csol->Output("3D..");
    Init3DFunctions(GameHeader.layerModel);
    dbg_csol->Output("Particle..");
    InitParticleFunctions();
    dbg_csol->Output("Misc..");
    InitMiscFunctions();
    dbg_csol->Output("DS..");
    InitDSFunctions();
    dbg_csol->Output("Sound..");
    InitSoundFunctions();
    dbg_csol->Output("Physics..");
    InitPhysicsFunctions();
    dbg_csol->Output("Gamepad..");
    InitGamepadFunctions();
    dbg_csol->Output("Buffers..");
    InitBufferFunctions(Vertex_BufferCopies());
    InitVertexFunctions();
    dbg_csol->Output("Networking..");
    InitNetworkingFunctions();
    dbg_csol->Output("Shaders..");
    InitShaderFunctions();
    InitVertexFormatFunctions();
    InitSteamFunctions();
    InitPushFunctions();
    dbg_csol->Output("Tarn..");
    InitTarnFunctions();
    InitWin8Functions();
    InitLayerFunctions();
    dbg_csol->Output("Fini\n");
}

// The header is read: the save area becomes the game's own folder before
// anything reads it (the high scores among the families).
static void RegisterBuiltins()
{
    Platform_SetSaveGame(GameHeader.gameName, GameHeader.gameId);
    LoadSave_ResetRoots();
    InitLCLFunctions();
}

// The sound chunks go to the audio engine or the older sound system, as the
// game's options say.
static bool LoadSounds(const FormChunk* chunk)
{
    return Option_IsSet(OPTION_NEW_AUDIO) ? Audio_Load(chunk) : Sound_Init(chunk);
}

static bool LoadSoundData(const FormChunk* chunk)
{
    return Option_IsSet(OPTION_NEW_AUDIO) ? Audio_LoadWAVs(chunk) : Wave_Init(chunk);
}

// The rate that turns sound fade times into frames: the game clock's rate
// when the game sets a game speed, else the room's speed, else 30.
static int SoundFadeRate()
{
    if (GameHeader.hasGameSpeed) return (int)FrameTimer_GetFps(&GameTimer);
    if (Current_Room) return Current_Room->speed;
    return 30;
}

void RunnerStartUp_InstallLoaderHooks()
{
    FormHooks.registerBuiltins = RegisterBuiltins;
    Form_SetChunkHandler(FormTag("FONT"), Font_Load);
    Audio_SetFrameRate(SoundFadeRate);
    Audio_SetDebugWord(&DebugOptions);
    Form_SetChunkHandler(FormTag("SOND"), LoadSounds);
    Form_SetChunkHandler(FormTag("AUDO"), LoadSoundData);
    Form_SetChunkHandler(FormTag("SHDR"), Shader_LoadChunk);
    Form_SetChunkHandler(FormTag("AGRP"), AudioGroup_Load);
}

// ---- The working directory ----

static char g_gameDirectory[LOADSAVE_PATH_SIZE];
static bool g_gameDirectorySet;

void Runner_SetGameDirectory(const char* gameFilePath)
{
    if (g_gameDirectorySet) return;
    std::string path = gameFilePath ? gameFilePath : "";
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    path.erase(cut == std::string::npos ? 0 : cut + 1);
    // Kept absolute and standardised (a bare file name lies in the folder the
    // runner started in), so that the file roots can compare it with the
    // standardised names they resolve.
    if (path.empty() || path[0] != '/') {
        char start[PATH_MAX];
        path = std::string(getcwd(start, sizeof start) ? start : "") + "/" + path;
    }
    char folder[LOADSAVE_PATH_SIZE];
    if (!Platform_StandardisePath(path.c_str(), folder, sizeof folder - 1)) return;
    size_t length = strlen(folder);
    if (length == 0 || folder[length - 1] != '/') strcat(folder, "/");
    strcpy(g_gameDirectory, folder);
    g_gameDirectorySet = true;

    const char* rule = "###############################################################\n";
    dbg_csol->Output("%s", rule);
    dbg_csol->Output("####!!!!$$$$$$ pwd - %s\n", g_gameDirectory);
    dbg_csol->Output("%s", rule);
}

const char* Runner_GetGameDirectory() { return g_gameDirectorySet ? g_gameDirectory : nullptr; }

void Runner_ClearGameDirectory()
{
    g_gameDirectorySet = false;
    g_gameDirectory[0] = '\0';
}
