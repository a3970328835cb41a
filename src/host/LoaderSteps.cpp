// The start-up's steps above the loader: see the header.
#include "host/LoaderSteps.h"

#include "audio/Audio.h"
#include "audio/AudioGroup.h"
#include "audio/Audio_Debug.h"
#include "audio/CSoundAsset.h"
#include "audio/SoundHardware.h"
#include "audio/SoundSystem.h"
#include "audio/Sound_Main.h"
#include "core/FrameTimer.h"
#include "core/LoadSave.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "data/GameOptions.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Font_Main.h"
#include "gfx/Shader.h"
#include "host/BuiltinFamilies.h"
#include "host/PlatformPaths.h"
#include "load/Runner_Form.h"
#include "physics/PhysicsFixture.h"
#include "room/Room.h"
#include "world/Run.h"

// The tables above the loader, emptied before the chunk loop.
void LoaderSteps_ResetTables()
{
    Font_Init();
    Audio_FreeSounds();
    Sound_FreeAll();
    Shader_FreeAll();
    PhysicsFixture_DeleteAll();
}

// The sound device (none with "-noaudio") and the engine, then the sounds of
// either system.
bool LoaderSteps_PrepareSounds()
{
    SoundSystem_Choose(Option_IsSet(OPTION_NEW_AUDIO));
    Sound_InitHardware();
    return Audio_Prepare() && Sound_Prepare();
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

void LoaderSteps_Install()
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
