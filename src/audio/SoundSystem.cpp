// The two sound systems behind one interface: see the header.
#include "audio/SoundSystem.h"

#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/CAudioVoice.h"
#include "audio/CSoundAsset.h"
#include "audio/SoundHardware.h"
#include "audio/Sound_Main.h"
#include "core/Error.h"

// ---- The older system ----

static void Nothing() {}

static CSound* OlderSound(int index, const char* missing)
{
    CSound* sound = Sound_Get(index);
    if (sound == nullptr) Error_Report(missing, 0);
    return sound;
}

static void OlderPlay(int index, bool loop)
{
    if (CSound* sound = OlderSound(index, "Trying to play non-existing sound.")) {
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
    return sound != nullptr && Sound_IsPlaying(sound->fileName, sound->GetSampleId());
}

static bool OlderReplace(int index, const char* fileName, int kind, bool preload)
{
    return Sound_Exists(index) && Sound_Replace(index, fileName, kind, preload);
}

static bool OlderRemove(int index)
{
    if (!Sound_Exists(index)) {
        Error_Report("Trying to delete non-existing sound.", 0);
        return false;
    }
    return Sound_Delete(index);
}

static void OlderDiscard(int index)
{
    if (CSound* sound = Sound_Get(index)) sound->Discard();
}

static void OlderRestore(int index)
{
    if (CSound* sound = Sound_Get(index)) sound->Restore();
}

static const SoundSystem OLDER = {
    false,          Nothing,      Nothing,   Audio_PauseLegacyMusic, Audio_ResumeLegacyMusic,
    Sound_GetName,  Sound_Exists, OlderPlay, OlderStop,              OlderIsPlaying,
    Sound_Add,      OlderReplace, OlderRemove, OlderDiscard,         OlderRestore,
};

// ---- The audio engine ----

static void EnginePlay(int index, bool loop) { Audio_PlaySimpleSound(index, loop ? 1 : 0, 1.0f); }
static bool EngineIsPlaying(int index) { return Audio_IsPlaying(index) != 0; }
static int NoAdd(const char*, int, bool) { return 0; }
static bool NoReplace(int, const char*, int, bool) { return false; }
static bool NoRemove(int) { return false; }
static void NoEdit(int) {}

static const SoundSystem ENGINE = {
    true,          Audio_Init,   Audio_Tick, Audio_PauseAll,     Audio_ResumeAll,
    Audio_GetName, Audio_Exists, EnginePlay, Audio_StopSound,    EngineIsPlaying,
    NoAdd,         NoReplace,    NoRemove,   NoEdit,             NoEdit,
};

static const SoundSystem* g_current = &OLDER;

void SoundSystem_Choose(bool newAudio)
{
    g_current = newAudio && AudioBackend_Chosen() != AUDIO_BACKEND_NULL ? &ENGINE : &OLDER;
}

const SoundSystem* SoundSystem_Current() { return g_current; }
