// The two sound systems behind one interface: see the header.
#include "audio/SoundSystem.h"

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/CAudioVoice.h"
#include "audio/CSoundAsset.h"
#include "audio/Function_Audio.h"
#include "audio/SoundHardware.h"
#include "audio/Sound_Main.h"
#include "core/Error.h"

// ---- The older system ----

static void Nothing() {}

// Sound_Get gives null both for an index out of range and for an emptied slot, so either one is
// reported here once and the caller only has to skip its work on null.
static CSound* OlderSound(int index, const char* missing)
{
    CSound* sound = Sound_Get(index);
    if (sound == nullptr) Error_Report(missing, 0);
    return sound;
}

static void OlderPlay(int index, bool loop)
{
    if (CSound* sound = OlderSound(index, "Trying to play non-existing sound.")) {
        // GetSampleId restores a sound that has no channel entry, so one that was discarded, or
        // not marked preload, is loaded by its first play.
        Sound_Play(sound->fileName, sound->GetSampleId(), loop);
    }
}

static void OlderStop(int index)
{
    if (CSound* sound = OlderSound(index, "Trying to stop non-existing sound.")) {
        Sound_Stop(sound->fileName, sound->GetSampleId());
    }
}

static bool OlderIsPlaying(int index)
{
    CSound* sound = Sound_Get(index);
    // The null test comes first, so a missing sound answers false with no error raised. A present
    // sound without a channel entry is restored just to be asked.
    return sound != nullptr && Sound_IsPlaying(sound->fileName, sound->GetSampleId());
}

static bool OlderReplace(int index, const char* fileName, int kind, bool preload)
{
    // Sound_Replace checks only the index range and would fill an emptied slot; the test in front
    // limits replacing to slots that hold a sound.
    return Sound_Exists(index) && Sound_Replace(index, fileName, kind, preload);
}

static bool OlderRemove(int index)
{
    // Sound_Delete makes the same test but fails silently; testing here first lets the error be
    // raised.
    if (!Sound_Exists(index)) {
        Error_Report("Trying to delete non-existing sound.", 0);
        return false;
    }
    return Sound_Delete(index);
}

static void OlderDiscard(int index)
{
    // Only the channel entry goes: the record stays in the table, so a later play can restore it.
    if (CSound* sound = Sound_Get(index)) sound->Discard();
}

static void OlderRestore(int index)
{
    if (CSound* sound = Sound_Get(index)) sound->Restore();
}

// Being constexpr lets Silenced work on it at compile time. The header's extern declaration gives
// it external linkage, which a constexpr object would otherwise lack.
constexpr SoundSystem SoundSystem_Older = {
    .engine = false,
    .start = Nothing,
    .update = SoundHardware_Update,
    .tick = Nothing,
    .pause = Audio_PauseLegacyMusic,
    .resume = Audio_ResumeLegacyMusic,
    .name = Sound_GetName,
    .exists = Sound_Exists,
    .play = OlderPlay,
    .stop = OlderStop,
    .isPlaying = OlderIsPlaying,
    .add = Sound_Add,
    .replace = OlderReplace,
    .remove = OlderRemove,
    .discard = OlderDiscard,
    .restore = OlderRestore,
    .prepareSound = Audio_PrepareSoundData,
    .soundName = Audio_TableName,
    .soundExists = Audio_TableExists,
    .soundType = Audio_TableType,
    .builtin = Sound_Builtin,
};

// ---- The audio engine ----

static void EnginePlay(int index, bool loop) { Audio_PlaySimpleSound(index, loop ? 1 : 0, 1.0f); }
static bool EngineIsPlaying(int index) { return Audio_IsPlaying(index) != 0; }
static int NoAdd(const char*, int, bool) { return 0; }
static bool NoReplace(int, const char*, int, bool) { return false; }
static bool NoRemove(int) { return false; }
static void NoEdit(int) {}

const SoundSystem SoundSystem_Engine = {
    .engine = true,
    .start = Audio_Init,
    .update = SoundHardware_Update,
    .tick = Audio_Tick,
    .pause = Audio_PauseAll,
    .resume = Audio_ResumeAll,
    .name = Audio_TableName,
    .exists = Audio_TableExists,
    .play = EnginePlay,
    .stop = Audio_StopSound,
    .isPlaying = EngineIsPlaying,
    .add = NoAdd,
    .replace = NoReplace,
    .remove = NoRemove,
    .discard = NoEdit,
    .restore = NoEdit,
    .prepareSound = Audio_PrepareSoundData,
    .soundName = Audio_TableName,
    .soundExists = Audio_TableExists,
    .soundType = Audio_TableType,
    .builtin = Sound_Builtin,
};

// ---- No back end: the older system, which plays nothing without a device,
// with nothing to update, the engine's sounds out of sight and the built-ins
// in their silent forms ----

static void NoSound(CSoundAsset*, int) {}
static const char* NoName(int32_t) { return "<undefined>"; }
static bool NoneExists(int32_t) { return false; }
static int NoType(int32_t) { return -1; }

// The parameter is a copy, so the older system's own table is untouched, and entries not assigned
// here, such as play and add, keep the older functions.
static constexpr SoundSystem Silenced(SoundSystem system)
{
    system.update = Nothing;
    system.prepareSound = NoSound;
    system.soundName = NoName;
    system.soundExists = NoneExists;
    system.soundType = NoType;
    system.builtin = Sound_SilentBuiltin;
    return system;
}

const SoundSystem SoundSystem_Silent = Silenced(SoundSystem_Older);


void SoundSystem_Choose(bool newAudio) { g_Audio.system.newAudio = newAudio; }

// The choice is read on each call, so a pointer kept from before SoundSystem_Choose still names
// the earlier system.
const SoundSystem* SoundSystem_Current()
{
    return g_Audio.system.newAudio ? AudioBackend_Ops->engineSystem : AudioBackend_Ops->olderSystem;
}
