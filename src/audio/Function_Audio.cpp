// The Sound family of built-ins and the sound actions: see the header.
#include "audio/Function_Audio.h"

#include "audio/Audio.h"
#include "audio/Audio_Debug.h"
#include "audio/Audio_Sound.h"
#include "audio/AudioGroup.h"
#include "audio/AudioRecorder.h"
#include "audio/Audio_Queue.h"
#include "audio/Audio_Stream.h"
#include "audio/CAudioEmitter.h"
#include "audio/CAudioVoice.h"
#include "audio/CSoundAsset.h"
#include "audio/SoundHardware.h"
#include "audio/SoundSystem.h"
#include "audio/Sound_Main.h"
#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/RValue.h"

// ---- CD audio: no drive here ----

void CD_Init() {}
// The one CD query that answers 1. The others return 0, so a game that tests for a drive passes
// the test and then finds no tracks and nothing playing.
int CD_Present() { return 1; }
int CD_Number() { return 0; }
int CD_Playing() { return 0; }
int CD_Paused() { return 0; }
int CD_Track() { return 0; }
int CD_Length() { return 0; }
int CD_TrackLength(int) { return 0; }
int CD_Position() { return 0; }
int CD_TrackPosition() { return 0; }
// The commands have empty bodies and exist so that the cd_ built-ins and the CD actions have
// something to call. Their callers still read the arguments first.
void CD_Play(int, int) {}
void CD_Stop() {}
void CD_Pause() {}
void CD_Resume() {}
void CD_SetPosition(int) {}
void CD_SetTrackPosition(int) {}
void CD_OpenDoor() {}
void CD_CloseDoor() {}

// ---- Legacy sounds ----

// The older system is off: the game uses the engine.
static bool LegacyOff() { return Audio_IsNewAudio(); }

// The sound of an index; null, with the runtime error raised, for none.
static CSound* LegacySound(int index)
{
    // Raises the error itself, so callers just return on null. F_SoundIsPlaying calls Sound_Get
    // directly because a missing sound is an ordinary "no" there.
    CSound* sound = Sound_Get(index);
    if (sound == nullptr) Error_Report("Sound does not exist.", 0);
    return sound;
}

static void PlayLegacy(RValue* args, bool loop)
{
    // The index is read before the engine test, so a bad argument raises its error in a game of
    // the engine too. F_SilentReadingIndex keeps the same behaviour when the built-in is silenced.
    int index = TNGetInt32(args, 0);
    if (LegacyOff()) return;
    CSound* sound = LegacySound(index);
    if (sound == nullptr) return;
    int id = sound->GetSampleId();
    Sound_Play(sound->fileName, id, loop);
    // The volume is set on the sample id after the play, so a sound starts at the volume kept in
    // its record. The middle argument is the time that F_SoundFade passes; 1 is what an immediate
    // change uses here.
    Sound_SetVolume(id, 1, sound->volume);
}

void F_SoundPlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PlayLegacy(args, false);
}

void F_SoundLoop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PlayLegacy(args, true);
}

void F_SoundStop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Read ahead of the engine test for the same reason as in PlayLegacy: the argument's error
    // must not depend on which system is in use.
    int index = TNGetInt32(args, 0);
    if (LegacyOff()) return;
    CSound* sound = LegacySound(index);
    if (sound != nullptr) Sound_Stop(sound->fileName, sound->GetSampleId());
}

static void F_SoundStopAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (!LegacyOff()) Sound_StopAll();
}

void F_SoundIsPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // In a game of the engine the result is left as the caller set it, and the argument is not
    // read.
    if (LegacyOff()) return;
    // Looks the sound up without LegacySound: a missing sound answers 0 and raises no error.
    CSound* sound = Sound_Get(TNGetInt32(args, 0));
    bool playing = sound != nullptr && Sound_IsPlaying(sound->fileName, sound->GetSampleId());
    RValue_SetReal(result, playing ? 1.0 : 0.0);
}

static void F_SoundVolume(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (LegacyOff()) return;
    CSound* sound = LegacySound(TNGetInt32(args, 0));
    if (sound == nullptr) return;
    double volume = TNGetReal(args, 1);
    // Kept in the record as well as applied, because PlayLegacy reads it back: after
    // sound_volume(3, 0.5) the next sound_play(3) starts at 0.5.
    sound->volume = volume;
    Sound_SetVolume(sound->GetSampleId(), 1, volume);
}

static void F_SoundFade(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (LegacyOff()) return;
    CSound* sound = LegacySound(TNGetInt32(args, 0));
    if (sound == nullptr) return;
    double volume = TNGetReal(args, 1);
    int time = TNGetInt32(args, 2);
    // The target is not stored in the record. A sound with volume 1 that is faded to 0.2 starts at
    // 1 again on its next play.
    Sound_SetVolume(sound->GetSampleId(), time, volume);
}

static void F_SoundPan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (LegacyOff()) return;
    CSound* sound = LegacySound(TNGetInt32(args, 0));
    if (sound == nullptr) return;
    double pan = TNGetReal(args, 1);
    // Applied to the sample alone; the record is not changed, unlike with the volume.
    Sound_SetPan(sound->GetSampleId(), pan);
}

static void F_SoundBackgroundTempo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The three global settings from here on take no sound index, so no look-up can fail; in a
    // game of the engine their argument is not even read.
    if (!LegacyOff()) Sound_SetTempo(TNGetReal(args, 0));
}

static void F_SoundGlobalVolume(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (!LegacyOff()) Sound_SetGlobalVolume(TNGetFloat(args, 0));
}

static void F_SoundSetSearchDirectory(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (!LegacyOff()) Sound_SetSearchDirectory(TNGetString(args, 0));
}

// The argument kinds of the effect and 3D calls after the index: 'r' real,
// 'i' integer. Reading them raises the getters' errors; the calls have no
// effect here.
static void ReadArguments(RValue* args, const char* kinds)
{
    // Letter i describes argument i + 1, since argument 0 is the sound index the caller has
    // already read. "ii" therefore reads arguments 1 and 2. The string must hold one letter fewer
    // than the argument count registered for the built-in, or an argument is missed or read past
    // the end.
    for (int i = 0; kinds[i] != '\0'; i++) {
        if (kinds[i] == 'i') TNGetInt32(args, i + 1);
        else TNGetReal(args, i + 1);
    }
}

// An effect or 3D call: the lookup (which restores the sound), its
// arguments, and nothing more. newAudioToo: in a game of the engine too.
static void LegacyNoEffect(RValue* args, const char* kinds, bool newAudioToo)
{
    // With newAudioToo set, the look-up goes on in a game of the engine, so a missing sound still
    // raises its error there. With it clear, such a game reads nothing and reports nothing.
    if (!newAudioToo && LegacyOff()) return;
    CSound* sound = LegacySound(TNGetInt32(args, 0));
    // A missing sound ends the call before the remaining arguments are read, so just one error
    // comes from it.
    if (sound == nullptr) return;
    ReadArguments(args, kinds);
    sound->GetSampleId();
}

static void F_SoundEffectSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (LegacyOff()) return;
    CSound* sound = LegacySound(TNGetInt32(args, 0));
    // The effect argument is read only when the sound exists, so a missing sound is reported
    // before a bad second argument.
    if (sound != nullptr) Sound_SetEffects(sound->GetSampleId(), TNGetInt32(args, 1));
}

static void F_SoundEffectChorus(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Seven letters plus the index make the 8 arguments registered in SOUND_FUNCTIONS; the effect
    // calls below follow the same rule.
    LegacyNoEffect(args, "rrrriri", false);
}

static void F_SoundEffectCompressor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    LegacyNoEffect(args, "rrrrrr", false);
}

static void F_SoundEffectEcho(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    LegacyNoEffect(args, "rrrri", false);
}

static void F_SoundEffectFlanger(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    LegacyNoEffect(args, "rrrriri", false);
}

static void F_SoundEffectGargle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Two integers after the index: 3 arguments in all.
    LegacyNoEffect(args, "ii", false);
}

static void F_SoundEffectEqualizer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    LegacyNoEffect(args, "rrr", false);
}

static void F_SoundEffectReverb(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    LegacyNoEffect(args, "rrrr", false);
}

static void F_Sound3DSetSoundPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The position call stops at the engine test, whereas the velocity, distance and cone calls
    // below pass true and check their sound in either system.
    LegacyNoEffect(args, "rrr", false);
}

static void F_Sound3DSetSoundVelocity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // True: the index and the three reals are checked in a game of the engine as well.
    LegacyNoEffect(args, "rrr", true);
}

static void F_Sound3DSetSoundDistance(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    LegacyNoEffect(args, "rr", true);
}

static void F_Sound3DSetSoundCone(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Six letters for a registered count of 7. The two integers sit at arguments 4 and 5, between
    // the reals, so the order of the letters matters as much as their number.
    LegacyNoEffect(args, "rrriir", true);
}

// ---- CD and MCI ----

static void F_CDInit(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The cd_ built-ins are registered with SOUND_ANSWERS, so Sound_SilentBuiltin hands out these
    // same functions and a game without audio gets the same answers.
    CD_Init();
}

static void F_CDPresent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Answers 1, from the stub above.
    RValue_SetReal(result, CD_Present());
}

static void F_CDNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_Number());
}

static void F_CDPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_Playing());
}

static void F_CDPaused(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_Paused());
}

static void F_CDTrack(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_Track());
}

static void F_CDLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_Length());
}

static void F_CDTrackLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The track is read for its type check alone; the length is 0 for every track.
    RValue_SetReal(result, CD_TrackLength(TNGetInt32(args, 0)));
}

static void F_CDPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_Position());
}

static void F_CDTrackPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_TrackPosition());
}

static void F_CDPlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The numbers are read and then dropped, since CD_Play is empty; the result stays as the
    // caller set it.
    CD_Play(TNGetInt32(args, 0), TNGetInt32(args, 1));
}

static void F_CDStop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CD_Stop();
}

static void F_CDPause(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CD_Pause();
}

static void F_CDResume(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CD_Resume();
}

static void F_CDSetPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // As with cd_play, reading the argument is all that happens.
    CD_SetPosition(TNGetInt32(args, 0));
}

static void F_CDSetTrackPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CD_SetTrackPosition(TNGetInt32(args, 0));
}

static void F_CDOpenDoor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CD_OpenDoor();
}

static void F_CDCloseDoor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CD_CloseDoor();
}

static void F_MCICommand(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The command is neither read nor run. The result is set to a string so that a script that
    // goes on to treat the answer as text gets the type it expects.
    RValue_SetString(result, "");
}

// ---- The audio engine ----

static float Float(RValue* args, int i) { return TNGetFloat(args, i); }
static int Int(RValue* args, int i) { return TNGetInt32(args, i); }

static void F_AudioListenerPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The older form without a listener argument: it works on listener 0, and the coordinates
    // start at argument 0.
    Audio_SetListenerPosition(0, Float(args, 0), Float(args, 1), Float(args, 2));
}

static void F_AudioListenerVelocity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetListenerVelocity(0, Float(args, 0), Float(args, 1), Float(args, 2));
}

static void F_AudioListenerOrientation(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Six floats handed on in script order, again for listener 0.
    Audio_SetListenerOrientation(0, Float(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4),
                                 Float(args, 5));
}

static void F_AudioListenerSetPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Here argument 0 is the listener, so the coordinates move up by one to arguments 1 to 3. The
    // same shift holds for the velocity and orientation forms below.
    Audio_SetListenerPosition(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3));
}

static void F_AudioListenerSetVelocity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetListenerVelocity(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3));
}

static void F_AudioListenerSetOrientation(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // One listener and six floats: the 7 arguments registered for it.
    Audio_SetListenerOrientation(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4),
                                 Float(args, 5), Float(args, 6));
}

static void F_AudioListenerGetData(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetListenerData(Int(args, 0)));
}

static void F_AudioMasterGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Sets the gain of listener 0 alone; audio_set_master_gain takes the listener as an argument.
    Audio_SetMasterGain(0, Float(args, 0));
}

static void F_AudioSetMasterGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetMasterGain(Int(args, 0), Float(args, 1));
}

static void F_AudioGetMasterGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetMasterGain(Int(args, 0)));
}

static void F_AudioGetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Unsigned before it becomes a real, so a mask with the top bit set reads back positive: all
    // bits set gives 4294967295 and not -1. The sound and emitter mask getters do the same.
    RValue_SetReal(result, (uint32_t)Audio_GetListenerMask());
}

static void F_AudioSetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetListenerMask(Int(args, 0));
}

static void F_AudioGetListenerInfo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetListenerInfo(Int(args, 0)));
}

static void F_AudioGetListenerCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetListenerCount());
}

static void F_AudioFalloffSetModel(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetFalloffModel(Int(args, 0));
}

static void F_AudioEmitterCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_CreateEmitter());
}

static void F_AudioEmitterFree(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_FreeEmitter(Int(args, 0));
}

static void F_AudioEmitterExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Script booleans are reals here, so the answer is spelled out as 1.0 or 0.0.
    RValue_SetReal(result, Audio_EmitterExists(Int(args, 0)) ? 1.0 : 0.0);
}

static void F_AudioEmitterPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetEmitterPosition(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3));
}

static void F_AudioEmitterVelocity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetEmitterVelocity(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3));
}

static void F_AudioEmitterGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetEmitterGain(Int(args, 0), Float(args, 1));
}

static void F_AudioEmitterPitch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetEmitterPitch(Int(args, 0), Float(args, 1));
}

static void F_AudioEmitterFalloff(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Arguments 1 to 3 go on in script order; Audio_SetEmitterFalloff must keep that order,
    // because three floats swapped by mistake would still compile.
    Audio_SetEmitterFalloff(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3));
}

static void F_AudioEmitterGetGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetEmitterGain(Int(args, 0)));
}

static void F_AudioEmitterGetPitch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetEmitterPitch(Int(args, 0)));
}

// One component (0 x, 1 y, 2 z) of an emitter's position or velocity.
static void EmitterComponent(RValue* result, RValue* args, bool velocity, int component)
{
    // Zeroed first, so a component the getter does not write reads as 0 and not as leftover
    // memory.
    float v[3] = {0, 0, 0};
    if (velocity) Audio_GetEmitterVelocity(Int(args, 0), &v[0], &v[1], &v[2]);
    else Audio_GetEmitterPosition(Int(args, 0), &v[0], &v[1], &v[2]);
    // The getters fill all three values and this picks one, so x, y and z each cost a full fetch.
    // The component comes from the six callers below, which pass 0, 1 or 2, so it stays inside v.
    RValue_SetReal(result, v[component]);
}

static void F_AudioEmitterGetX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // False selects the position; the three velocity getters below pass true with the same
    // component numbers.
    EmitterComponent(result, args, false, 0);
}

static void F_AudioEmitterGetY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    EmitterComponent(result, args, false, 1);
}

static void F_AudioEmitterGetZ(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    EmitterComponent(result, args, false, 2);
}

static void F_AudioEmitterGetVX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    EmitterComponent(result, args, true, 0);
}

static void F_AudioEmitterGetVY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    EmitterComponent(result, args, true, 1);
}

static void F_AudioEmitterGetVZ(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    EmitterComponent(result, args, true, 2);
}

static void F_AudioEmitterGetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Unsigned for the same reason as in F_AudioGetListenerMask.
    RValue_SetReal(result, (uint32_t)Audio_GetEmitterListenerMask(Int(args, 0)));
}

static void F_AudioEmitterSetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetEmitterListenerMask(Int(args, 0), Int(args, 1));
}

static void F_AudioSystem(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Reads the flag of the current sound system, whereas the sound_ built-ins go by
    // Audio_IsNewAudio.
    RValue_SetReal(result, SoundSystem_Current()->engine ? 1.0 : 0.0);
}

// audio_play_sound (sound, priority, loop): the new voice's instance id.
void F_AudioPlaySound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int sound = Int(args, 0);
    float priority = (float)TNGetReal(args, 1);
    int loop = Int(args, 2);
    // The script gives sound, priority, loop, but the engine call takes the loop before the
    // priority. Both are numbers that convert silently, so a swapped pair would compile without an
    // error.
    RValue_SetReal(result, Audio_PlaySimpleSound(sound, loop, priority));
}

static void F_AudioPlaySoundOn(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Declared in one statement but still read from left to right, so when several arguments are
    // bad the first one is reported first. In a single call's argument list C++ would leave that
    // order open.
    int emitter = Int(args, 0), sound = Int(args, 1), loop = Int(args, 2);
    float priority = (float)TNGetReal(args, 3);
    // Emitter, sound and loop keep their script order.
    RValue_SetReal(result, Audio_PlaySound(emitter, sound, loop, priority));
}

static void F_AudioPlaySoundAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Nine arguments are read in script order, each into a local, before the engine is called, so
    // a bad one raises its error before anything starts to play.
    int sound = Int(args, 0);
    float x = (float)TNGetReal(args, 1), y = (float)TNGetReal(args, 2), z = (float)TNGetReal(args, 3);
    float reference = (float)TNGetReal(args, 4), maximum = (float)TNGetReal(args, 5);
    float factor = (float)TNGetReal(args, 6);
    int loop = Int(args, 7);
    float priority = (float)TNGetReal(args, 8);
    // The loop is argument 7 in the script but goes second here, ahead of the position; the
    // priority, argument 8, stays last. The six floats between them keep their order.
    RValue_SetReal(result, Audio_PlaySoundAt(sound, loop, x, y, z, reference, maximum, factor, priority));
}

static void F_AudioStopSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The id goes on as given: ids of sounds and of single plays share one number space (400000
    // and up for a play), so the script needs no separate call for each.
    Audio_StopSound(Int(args, 0));
}

static void F_AudioPauseSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_PauseSound(Int(args, 0));
}

static void F_AudioResumeSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_ResumeSound(Int(args, 0));
}

static void F_AudioPauseAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_PauseAll();
}

static void F_AudioResumeAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_ResumeAll();
}

static void F_AudioStopAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_StopAll(false);
}

static void F_AudioIsPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Takes the id as given and turns the engine's answer into a real, like the paused and exists
    // tests below.
    RValue_SetReal(result, Audio_IsPlaying(Int(args, 0)) ? 1.0 : 0.0);
}

static void F_AudioIsPaused(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_IsPaused(Int(args, 0)) ? 1.0 : 0.0);
}

static void F_AudioExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Asks the current sound system. Where that answers from the tables, an id from 400000 up
    // names one play and exists only while it is playing.
    RValue_SetReal(result, Audio_Exists(Int(args, 0)) ? 1.0 : 0.0);
}

static void F_AudioGetType(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // When answered from the tables this is the streamed byte, 1 or 0, and -1 for an unknown id or
    // the id of a play.
    RValue_SetReal(result, Audio_GetType(Int(args, 0)));
}

static void F_AudioGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // From the tables an unknown id gives the text "<undefined>", so scripts get a string even
    // then.
    RValue_SetString(result, Audio_GetName(Int(args, 0)));
}

static void F_AudioChannelNum(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetChannelCount(Int(args, 0));
}

static void F_AudioSoundGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int id = Int(args, 0);
    float gain = Float(args, 1);
    int time = Int(args, 2);
    // The script order is id, gain, time, but the engine takes the time before the gain. An int
    // and a float convert into each other silently, so passing them in script order would compile
    // and mix up the two.
    Audio_SetSoundGain(id, time, gain);
}

static void F_AudioSoundPitch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetSoundPitch(Int(args, 0), Float(args, 1));
}

static void F_AudioSoundGetGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetSoundGain(Int(args, 0)));
}

static void F_AudioSoundGetPitch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetSoundPitch(Int(args, 0)));
}

static void F_AudioSoundLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetSoundLength(Int(args, 0)));
}

static void F_AudioSoundSetTrackPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetTrackPos(Int(args, 0), Float(args, 1));
}

static void F_AudioSoundGetTrackPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetTrackPos(Int(args, 0)));
}

static void F_AudioSoundGetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Unsigned, so a mask with bit 31 set comes back as 2147483648 or more and not as a negative
    // number.
    RValue_SetReal(result, (uint32_t)Audio_GetSoundListenerMask(Int(args, 0)));
}

static void F_AudioSoundSetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Audio_SetSoundListenerMask(Int(args, 0), Int(args, 1));
}

static void F_AudioPlayMusic(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The music calls are kept so that old scripts still find them. They log one line, read no
    // argument and, except for the playing test, leave the result as the caller set it.
    dbg_csol->Output("audio_play_music :: deprecated function\n");
}

static void F_AudioStopMusic(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    dbg_csol->Output("audio_stop_music :: deprecated function\n");
}

static void F_AudioPauseMusic(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    dbg_csol->Output("audio_pause_music :: deprecated function\n");
}

static void F_AudioResumeMusic(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    dbg_csol->Output("audio_resume_music :: deprecated function\n");
}

static void F_AudioMusicIsPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    dbg_csol->Output("audio_music_is_playing :: deprecated function\n");
    // A script tests this answer, so it is set to 0 explicitly: no music is playing.
    RValue_SetReal(result, 0);
}

static void F_AudioMusicGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    dbg_csol->Output("audio_music_gain :: deprecated function\n");
}

static void F_AudioGroupLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, AudioGroup_StartLoad(Int(args, 0)));
}

static void F_AudioGroupUnload(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, AudioGroup_Unload(Int(args, 0)));
}

static void F_AudioGroupIsLoaded(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, AudioGroup_IsLoaded(Int(args, 0)));
}

static void F_AudioGroupLoadProgress(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The progress is handed on in whatever scale AudioGroup_GetProgress uses; nothing is rescaled
    // here.
    RValue_SetReal(result, AudioGroup_GetProgress(Int(args, 0)));
}

static void F_AudioGroupName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetString(result, AudioGroup_GetName(Int(args, 0)));
}

static void F_AudioGroupStopAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    AudioGroup_StopAll(Int(args, 0));
}

static void F_AudioGroupSetGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int group = Int(args, 0);
    float gain = Float(args, 1);
    // Group, gain, time: here the time comes last, unlike in the Audio_SetSoundGain call, where it
    // comes before the gain.
    AudioGroup_SetGain(group, gain, Int(args, 2));
}

static void F_AudioCreateBufferSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // All six integers are read, in script order, before the sound is created, so a bad argument
    // raises its error ahead of the creation. Buffer and format lead, then rate, offset, length
    // and channels, which is also the order of the call.
    int buffer = Int(args, 0), format = Int(args, 1), rate = Int(args, 2);
    int offset = Int(args, 3), length = Int(args, 4), channels = Int(args, 5);
    // Ids of buffer sounds start at 100000, the range Audio_GetSound maps to the bufferSounds
    // table, so the answer can be used wherever a sound id is taken.
    RValue_SetReal(result, Audio_CreateBufferSound(buffer, format, rate, offset, length, channels));
}

static void F_AudioFreeBufferSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_FreeBufferSound(Int(args, 0)));
}

static void F_AudioCreatePlayQueue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int format = Int(args, 0), rate = Int(args, 1), channels = Int(args, 2);
    // Play queues have ids from 200000; Audio_IsQueueId tells them from other sounds by that
    // range.
    RValue_SetReal(result, Audio_CreatePlayQueue(format, rate, channels));
}

static void F_AudioFreePlayQueue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_FreePlayQueue(Int(args, 0)));
}

static void F_AudioQueueSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The queue id comes first and the buffer second; both are plain integers, so the compiler
    // would not notice them swapped.
    int queue = Int(args, 0), buffer = Int(args, 1), offset = Int(args, 2), length = Int(args, 3);
    RValue_SetReal(result, Audio_QueueSound(queue, buffer, offset, length));
}

static void F_AudioStartRecording(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_StartRecording(Int(args, 0)));
}
// Stops a recorder even with the no-audio flag.
static void F_AudioStopRecording(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Registered with SOUND_ANSWERS, so Sound_SilentBuiltin returns this function itself. The
    // other recorder built-ins are registered without that value.
    RValue_SetReal(result, Audio_StopRecording(Int(args, 0)));
}

static void F_AudioGetRecorderCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetRecorderCount());
}

static void F_AudioGetRecorderInfo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_GetRecorderInfo(Int(args, 0)));
}

static void F_AudioCreateSyncGroup(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Any nonzero integer makes a looping group.
    RValue_SetReal(result, Audio_CreateSyncGroup(Int(args, 0) != 0));
}

// The sync-group calls whose result is a real 0.
static void SyncGroupCall(RValue* result, RValue* args, void (*call)(int))
{
    // Works for engine functions that take one int and return nothing, with the int in argument 0.
    // The result is set after the call, so these built-ins give a number where a plain setter
    // would leave the result alone.
    call(Int(args, 0));
    RValue_SetReal(result, 0);
}

static void F_AudioDestroySyncGroup(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SyncGroupCall(result, args, Audio_DestroySyncGroup);
}

static void F_AudioPlayInSyncGroup(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The group is read into a local first, so a bad group is reported before a bad sound.
    int group = Int(args, 0);
    RValue_SetReal(result, Audio_PlayInSyncGroup(group, Int(args, 1)));
}

static void F_AudioStartSyncGroup(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SyncGroupCall(result, args, Audio_StartSyncGroup);
}

static void F_AudioPauseSyncGroup(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SyncGroupCall(result, args, Audio_PauseSyncGroup);
}

static void F_AudioResumeSyncGroup(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SyncGroupCall(result, args, Audio_ResumeSyncGroup);
}

static void F_AudioStopSyncGroup(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SyncGroupCall(result, args, Audio_StopSyncGroup);
}

static void F_AudioSyncGroupGetTrackPos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Has an answer of its own and therefore does not go through SyncGroupCall, which would put 0
    // in its place; the playing test below is written out for the same reason.
    RValue_SetReal(result, Audio_GetSyncGroupTrackPos(Int(args, 0)));
}

static void F_AudioSyncGroupIsPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Audio_SyncGroupIsPlaying(Int(args, 0)) ? 1.0 : 0.0);
}

static void F_AudioSyncGroupDebug(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Argument 0 is the group to debug, which fits the helper like the calls above.
    SyncGroupCall(result, args, Audio_SetSyncGroupDebug);
}

static void F_AudioDebug(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Not a sync-group call: it borrows the helper because Audio_SetDebug has the same shape, one
    // int in and nothing out.
    SyncGroupCall(result, args, Audio_SetDebug);
}

static void F_AudioCreateStream(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Stream ids start at 300000, the range Audio_GetSound maps to the streams table, so a stream
    // can be played like a sound from the game file.
    RValue_SetReal(result, Audio_CreateStream(TNGetString(args, 0)));
}

static void F_AudioDestroyStream(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Once a stream's record is marked destroyed, Audio_GetSound answers null for its id even
    // while the record is still in the table.
    RValue_SetReal(result, Audio_DestroyStream(Int(args, 0)));
}

// ---- Registration ----

const SoundFunctionEntry SOUND_FUNCTIONS[] = {
    {"sound_play", F_SoundPlay, 1, 0, SOUND_READS_INDEX},
    {"sound_loop", F_SoundLoop, 1, 0, SOUND_READS_INDEX},
    {"sound_stop", F_SoundStop, 1, 0, SOUND_READS_INDEX},
    {"sound_stop_all", F_SoundStopAll, 0, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1, 0},
    {"sound_volume", F_SoundVolume, 2, 0},
    {"sound_fade", F_SoundFade, 3, 0},
    {"sound_pan", F_SoundPan, 2, 0},
    {"sound_background_tempo", F_SoundBackgroundTempo, 1, 0},
    {"sound_global_volume", F_SoundGlobalVolume, 1, 0},
    {"sound_set_search_directory", F_SoundSetSearchDirectory, 1, 0},
    {"sound_effect_set", F_SoundEffectSet, 2, 1},
    {"sound_effect_chorus", F_SoundEffectChorus, 8, 1},
    {"sound_effect_compressor", F_SoundEffectCompressor, 7, 1},
    {"sound_effect_echo", F_SoundEffectEcho, 6, 1},
    {"sound_effect_flanger", F_SoundEffectFlanger, 8, 1},
    {"sound_effect_gargle", F_SoundEffectGargle, 3, 1},
    {"sound_effect_equalizer", F_SoundEffectEqualizer, 4, 1},
    {"sound_effect_reverb", F_SoundEffectReverb, 5, 1},
    {"sound_3d_set_sound_position", F_Sound3DSetSoundPosition, 4, 1},
    {"sound_3d_set_sound_velocity", F_Sound3DSetSoundVelocity, 4, 1},
    {"sound_3d_set_sound_distance", F_Sound3DSetSoundDistance, 3, 1},
    {"sound_3d_set_sound_cone", F_Sound3DSetSoundCone, 7, 1},
    {"cd_init", F_CDInit, 0, 1, SOUND_ANSWERS},
    {"cd_present", F_CDPresent, 0, 1, SOUND_ANSWERS},
    {"cd_number", F_CDNumber, 0, 1, SOUND_ANSWERS},
    {"cd_playing", F_CDPlaying, 0, 1, SOUND_ANSWERS},
    {"cd_paused", F_CDPaused, 0, 1, SOUND_ANSWERS},
    {"cd_track", F_CDTrack, 0, 1, SOUND_ANSWERS},
    {"cd_length", F_CDLength, 0, 1, SOUND_ANSWERS},
    {"cd_track_length", F_CDTrackLength, 1, 1, SOUND_ANSWERS},
    {"cd_position", F_CDPosition, 0, 1, SOUND_ANSWERS},
    {"cd_track_position", F_CDTrackPosition, 0, 1, SOUND_ANSWERS},
    {"cd_play", F_CDPlay, 2, 1, SOUND_ANSWERS},
    {"cd_stop", F_CDStop, 0, 1, SOUND_ANSWERS},
    {"cd_pause", F_CDPause, 0, 1, SOUND_ANSWERS},
    {"cd_resume", F_CDResume, 0, 1, SOUND_ANSWERS},
    {"cd_set_position", F_CDSetPosition, 1, 1, SOUND_ANSWERS},
    {"cd_set_track_position", F_CDSetTrackPosition, 1, 1, SOUND_ANSWERS},
    {"cd_open_door", F_CDOpenDoor, 0, 1, SOUND_ANSWERS},
    {"cd_close_door", F_CDCloseDoor, 0, 1, SOUND_ANSWERS},
    {"MCI_command", F_MCICommand, 1, 1, SOUND_ANSWERS},
    {"audio_listener_position", F_AudioListenerPosition, 3, 1},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3, 1},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6, 1},
    {"audio_emitter_position", F_AudioEmitterPosition, 4, 1},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4, 1},
    {"audio_system", F_AudioSystem, 0, 1},
    {"audio_emitter_create", F_AudioEmitterCreate, 0, 1},
    {"audio_emitter_free", F_AudioEmitterFree, 1, 1},
    {"audio_play_sound", F_AudioPlaySound, 3, 1},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4, 1},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9, 1},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1, 1},
    {"audio_stop_sound", F_AudioStopSound, 1, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1, 1},
    {"audio_pause_all", F_AudioPauseAll, 0, 1},
    {"audio_resume_all", F_AudioResumeAll, 0, 1},
    {"audio_is_playing", F_AudioIsPlaying, 1, 1},
    {"audio_is_paused", F_AudioIsPaused, 1, 1},
    {"audio_exists", F_AudioExists, 1, 1},
    {"audio_master_gain", F_AudioMasterGain, 1, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1, 1},
    {"audio_get_type", F_AudioGetType, 1, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2, 1},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2, 1},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4, 1},
    {"audio_channel_num", F_AudioChannelNum, 1, 1},
    {"audio_play_music", F_AudioPlayMusic, 2, 0},
    {"audio_stop_music", F_AudioStopMusic, 0, 1},
    {"audio_pause_music", F_AudioPauseMusic, 0, 1},
    {"audio_resume_music", F_AudioResumeMusic, 0, 1},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0, 1},
    {"audio_music_gain", F_AudioMusicGain, 2, 1},
    {"audio_sound_gain", F_AudioSoundGain, 3, 1},
    {"audio_sound_pitch", F_AudioSoundPitch, 2, 1},
    {"audio_stop_all", F_AudioStopAll, 0, 1},
    {"audio_sound_length", F_AudioSoundLength, 1, 1},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1, 1},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, 1},
    {"audio_emitter_get_x", F_AudioEmitterGetX, 1, 1},
    {"audio_emitter_get_y", F_AudioEmitterGetY, 1, 1},
    {"audio_emitter_get_z", F_AudioEmitterGetZ, 1, 1},
    {"audio_emitter_get_vx", F_AudioEmitterGetVX, 1, 1},
    {"audio_emitter_get_vy", F_AudioEmitterGetVY, 1, 1},
    {"audio_emitter_get_vz", F_AudioEmitterGetVZ, 1, 1},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4, 1},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, 1},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 1},
    {"audio_listener_get_data", F_AudioListenerGetData, 1, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2, 1},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1, 1},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1, 1},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1, 1},
    {"audio_get_name", F_AudioGetName, 1, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, 1},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, 1},
    {"audio_group_load", F_AudioGroupLoad, 1, 0},
    {"audio_group_unload", F_AudioGroupUnload, 1, 0},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1, 0},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1, 0},
    {"audio_group_name", F_AudioGroupName, 1, 0},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1, 0},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3, 0},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6, 0},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1, 0},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3, 0},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1, 0},
    {"audio_queue_sound", F_AudioQueueSound, 4, 0},
    {"audio_start_recording", F_AudioStartRecording, 1, 0},
    {"audio_stop_recording", F_AudioStopRecording, 1, 0, SOUND_ANSWERS},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1, 0},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, 1},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, 1},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, 1},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0, 1},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1, 1},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0, 1},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1, 0},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, 0},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4, 0},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1, 0},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1, 0},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1, 0},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1, 0},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, 0},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1, 0},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, 0},
    {"audio_create_stream", F_AudioCreateStream, 1, 0},
    {"audio_destroy_stream", F_AudioDestroyStream, 1, 0},
    {"audio_debug", F_AudioDebug, 1, 0},
};

// Worked out from the table, so a new row counts without a change here. A row gives the script
// name, the function, the argument count and the flag that go to Code_Function_Add, and, where it
// matters, what the built-in does when audio is off.
const int SOUND_FUNCTION_COUNT = sizeof SOUND_FUNCTIONS / sizeof SOUND_FUNCTIONS[0];

// The silent forms: the result stays as the caller set it.
static void F_Silent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {}

static void F_SilentReadingIndex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The value is dropped; the read is there for the error a bad argument raises. It stands in
    // for sound_play, sound_loop and sound_stop, which read their index before anything else.
    TNGetInt32(args, 0);
}

// The working form of a row. It has the same signature as Sound_SilentBuiltin, so a sound system
// can pick either one for a row.
BuiltinFunctionProc Sound_Builtin(const SoundFunctionEntry& entry) { return entry.function; }

BuiltinFunctionProc Sound_SilentBuiltin(const SoundFunctionEntry& entry)
{
    // Three cases: SOUND_ANSWERS keeps the real function (the cd_ calls and audio_stop_recording),
    // SOUND_READS_INDEX gives the form that just checks argument 0, and any other value gives
    // F_Silent, which reads nothing and leaves the result alone. A silenced audio_play_sound
    // therefore returns whatever the caller had put in the result.
    if (entry.withoutAudio == SOUND_ANSWERS) return entry.function;
    return entry.withoutAudio == SOUND_READS_INDEX ? F_SilentReadingIndex : F_Silent;
}

BuiltinFunctionProc Sound_FunctionFor(const SoundFunctionEntry& entry)
{
    // The choice between the working form, a silent form or another function is left to the
    // current sound system, row by row.
    return SoundSystem_Current()->builtin(entry);
}

// The function is chosen here, once per row, and then stored under the name. The sound system must
// therefore be settled before this runs: a change afterwards does not reach the built-ins already
// registered. The actions differ, as they ask SoundSystem_Current() on each call.
void InitSoundFunctions()
{
    for (const SoundFunctionEntry& entry : SOUND_FUNCTIONS) {
        // The name and argument count come from the same row as the function, so a function that
        // reads another argument needs its count raised there too.
        Code_Function_Add(entry.name, Sound_FunctionFor(entry), entry.argumentCount, entry.flag);
    }
}
