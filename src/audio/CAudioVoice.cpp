// Voices: see the header.
#include "audio/CAudioVoice.h"

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/AudioGroup.h"
#include "audio/Audio_Queue.h"
#include "audio/CAudioEmitter.h"
#include "audio/COggAudio.h"
#include "audio/CSoundAsset.h"
#include "core/Console.h"


// Gives each play a voice with a backend source, and stops, pauses and queries voices by sound id
// or voice id. A play checks its sound with PlayableSound, gets a voice from Audio_AllocateVoice,
// marks it with TakePlay, sets up the source and ends in AudioVoice_Start, which plays the buffer
// or hands the stream to g_Audio.ogg. A voice's sourceIndex is both its place in the voice list
// and its source in the engine's table. A soft stop mutes the voice and sets stopState, after
// which Audio_FindVoice no longer finds it; an immediate stop ends the source.
uint32_t AudioVoice_Source(const CAudioVoice* voice)
{
    int index = voice->sourceIndex;
    return index >= 0 && index < g_Audio.engine.sourceCount ? g_Audio.engine.sourceNames[index] : 0;
}

static int SourceState(const CAudioVoice* voice)
{
    // Starting from the initial state means that a query which writes nothing reads as a source
    // that is not playing.
    int state = AUDIO_SOURCE_INITIAL;
    AudioBackend_GetSourcei(AudioVoice_Source(voice), AUDIO_SOURCE_STATE, &state);
    return state;
}

void AudioVoice_PlaceAtListener(const CAudioVoice* voice, float gain, float pitch)
{
    uint32_t source = AudioVoice_Source(voice);
    // A relative source at 0, 0, 0 moves with the listener. Position and velocity are written as
    // well, because a reused source still has those of its last play.
    AudioBackend_Sourcei(source, AUDIO_SOURCE_RELATIVE, 1);
    AudioBackend_Sourcef(source, AUDIO_GAIN, gain);
    AudioBackend_Sourcef(source, AUDIO_PITCH, pitch);
    AudioBackend_Sourcef(source, AUDIO_MAX_DISTANCE, 100000.0f);
    AudioBackend_Source3f(source, AUDIO_POSITION, 0, 0, 0);
    AudioBackend_Source3f(source, AUDIO_VELOCITY, 0, 0, 0);
}

CAudioVoice* Audio_FindVoice(int32_t instanceId)
{
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        // A soft-stopped voice is passed over although it is still active, so its id is dead to
        // scripts from the moment of the stop.
        if (voice && voice->active && voice->stopState == 0 && voice->instanceId == instanceId) return voice;
    }
    return nullptr;
}

static void Detach(CAudioVoice* voice)
{
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
    // RemoveVoice clears the pointer only when it finds the voice in the list. AddVoice may have
    // given that entry to another voice, so the pointer is cleared here in any case.
    voice->emitter = nullptr;
}

// Back to free: inactive, detached, the source without its buffer.
static void Reset(CAudioVoice* voice)
{
    voice->active = 0;
    voice->stopState = 0;
    voice->stopping = 0;
    Detach(voice);
    // The queued buffers are handed back before the next line, because setting the buffer to 0
    // empties the source's queue. OpenAL accepts that change only on an initial or stopped source,
    // which is why AudioVoice_Stop stops the source before it resets.
    AudioVoice_ReturnQueuedBuffers(voice, voice->soundId, true);
    AudioBackend_Sourcei(AudioVoice_Source(voice), AUDIO_BUFFER, 0);
}

CAudioVoice* Audio_AllocateVoice(int32_t soundId, float priority)
{
    CSoundAsset* sound = Audio_GetSound(soundId);
    bool streamRequest = sound && sound->UsesStreaming();
    // A single-instance sound goes back to the voice that already carries its id, active or not.
    // AudioVoice_Start sets no buffer for such a sound and plays what the source holds.
    if (sound && sound->singleInstance) {
        for (int i = 0; i < g_Audio.voices.list.count; i++) {
            CAudioVoice* voice = g_Audio.voices.list.items[i];
            if (voice && voice->stopState == 0 && voice->soundId == soundId) return voice;
        }
    }
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        // A queue's voice is taken while its source still has buffers queued, even if the voice is
        // inactive, so another sound cannot displace them.
        if (Audio_IsQueueId(voice->soundId)) {
            int queued = 0;
            AudioBackend_GetSourcei(AudioVoice_Source(voice), AUDIO_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!voice->active) return voice;
        if (voice->streamed) {
            // Another stream may take over a streamed voice that is already stopping; an
            // unstreamed sound has to pass it by. The voice is only detached, not reset, because
            // the streaming side has not released it yet.
            if (streamRequest && voice->stopping && voice->stopState == 0) {
                Detach(voice);
                return voice;
            }
            continue;
        }
        int state = SourceState(voice);
        // A sound that ran to its end can leave its voice marked active. The source's state shows
        // that it is over, and the voice is cleaned up here before it is reused.
        if (state == AUDIO_SOURCE_INITIAL || state == AUDIO_SOURCE_STOPPED) {
            Reset(voice);
            return voice;
        }
    }
    if (g_Audio.voices.list.count < g_Audio.engine.maxVoices) {
        // Bounded by the voice limit.
        if (!g_Audio.voices.list.SetLength(g_Audio.voices.list.count + 1))
            MemoryManager_OutOfMemory(sizeof(CAudioVoice*) * ((size_t)g_Audio.voices.list.count + 1), __FILE__, __LINE__);
        CAudioVoice* voice = new CAudioVoice();
        voice->listenerMask = g_Audio.emitters.globalListenerMask;
        // The count has already grown, so the new voice is the last entry: with five voices
        // before, count is now 6 and the index 5. List place and source number must stay equal,
        // since the streaming calls name a voice by this index.
        voice->sourceIndex = g_Audio.voices.list.count - 1;
        g_Audio.voices.list.items[voice->sourceIndex] = voice;
        return voice;
    }
    CAudioVoice* lowest = nullptr;
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        // An immediate stop does not free a streamed voice at once, so a sound that does not
        // stream cannot have it.
        if (voice->streamed && !streamRequest) continue;
        // Only a strictly lower priority gives way, and the first of equals is taken. With voices
        // at 10, 5 and 5, a new sound at 8 takes the first 5, while a new sound at 5 gets null and
        // its play returns -1.
        if (voice->priority < priority && (lowest == nullptr || voice->priority < lowest->priority)) lowest = voice;
    }
    if (lowest) AudioVoice_Stop(lowest, true);
    return lowest;
}

int AudioVoice_Start(CSoundAsset* sound, CAudioVoice* voice)
{
    uint32_t source = AudioVoice_Source(voice);
    if (sound->singleInstance) {
        AudioBackend_Play(source);
    } else if (!sound->UsesStreaming()) {
        // The voice is left inactive here, since active is set only at the end of a start that
        // worked.
        if (sound->buffer < 1) return 0;
        AudioBackend_GetError();
        AudioBackend_Sourcei(source, AUDIO_BUFFER, sound->buffer);
        if (AudioBackend_GetError() != 0) dbg_csol->Output("Error setting sample buffer\n");
        // Written on every start, because a reused source keeps the looping of its last sound.
        AudioBackend_Sourcei(source, AUDIO_LOOPING, voice->loop);
        // The offset comes after the buffer it refers to and before the play; on a source that is
        // not playing OpenAL holds it and begins there.
        if (sound->startPosition > 0) {
            AudioBackend_Sourcef(source, AUDIO_SEC_OFFSET, sound->startPosition);
            int error = AudioBackend_GetError();
            if (error != 0) {
                dbg_csol->Output("OpenAL error: %d (%s)\n", (int)error, "set track position offset failed");
            }
        }
        AudioBackend_Play(source);
    } else {
        OggAudio_ResolvePath(sound);
        // Group -1 means the stream belongs to this voice and to no sync group; the mask must
        // already be set on the voice, as it is passed along here.
        if (g_Audio.ogg.PlaySound(voice->sourceIndex, sound, voice->loop != 0, voice->listenerMask, -1,
                               sound->startPosition) == -1) {
            return 0;
        }
    }
    // A voice taken over while it was stopping must lose that mark, or Audio_StopSound would skip
    // it when given the sound id.
    voice->stopping = 0;
    voice->streamed = sound->UsesStreaming() ? 1 : 0;
    voice->active = 1;
    return 1;
}

// The common start of the three plays: the sound, or the failure result.
static CSoundAsset* PlayableSound(int32_t soundId, int32_t* failure, int32_t groupFailure)
{
    // The failure value is written only when null is returned. An unknown sound gives 0 and an
    // unprepared one -1; for an unloaded group the caller chooses, -1 from Audio_PlaySimpleSound
    // and 0 from the other two plays.
    CSoundAsset* sound = Audio_GetSound(soundId);
    if (sound == nullptr) {
        dbg_csol->Output("Error: no sound exists for soundid %d\n", soundId);
        *failure = 0;
        return nullptr;
    }
    if (!AudioGroup_IsLoaded(sound->audioGroup)) {
        dbg_csol->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->audioGroup);
        *failure = groupFailure;
        return nullptr;
    }
    // A sound never prepared has nothing to play: no voice, no instance id.
    // Without a device a stream has nothing to play either.
    if ((!sound->UsesStreaming() && !sound->singleInstance && sound->buffer < 1) ||
        (sound->UsesStreaming() && !AudioBackend_HasDevice())) {
        *failure = -1;
        return nullptr;
    }
    return sound;
}

static void TakePlay(CAudioVoice* voice, int32_t soundId, int loop, float priority)
{
    // Each play gets a new number, so an id kept from an earlier play does not reach the sound
    // that now uses the voice.
    voice->instanceId = g_Audio.voices.nextInstanceId++;
    voice->soundId = soundId;
    voice->loop = loop > 0 ? 1 : 0;
    voice->priority = priority;
    // Gain and fade start afresh; otherwise the 0 left by a soft stop or a half-finished fade
    // would carry over into this play.
    voice->gain = 1.0f;
    voice->fadeCount = 0;
}

int32_t Audio_PlaySimpleSound(int32_t soundId, int loop, float priority)
{
    if (!Audio_IsNewAudio()) return -1;
    int32_t failure;
    CSoundAsset* sound = PlayableSound(soundId, &failure, -1);
    if (sound == nullptr) return failure;
    CAudioVoice* voice = Audio_AllocateVoice(soundId, priority);
    if (voice == nullptr) return -1;
    // This comes before TakePlay, so a queue that is already playing keeps its voice id, priority
    // and gain.
    if (Audio_IsQueueId(soundId) && SourceState(voice) == AUDIO_SOURCE_PLAYING) return -1;
    if (AudioBackend_GetError() != 0) dbg_csol->Output("Error before playing sample %d\n", soundId);
    TakePlay(voice, soundId, loop, priority);
    // A reused voice may still have the mask of the emitter it last played on.
    voice->listenerMask = g_Audio.emitters.globalListenerMask;
    AudioVoice_PlaceAtListener(voice, sound->gain, sound->pitch);
    AudioVoice_Start(sound, voice);
    if (AudioBackend_GetError() != 0) dbg_csol->Output("Error playing simple sound %d\n", soundId);
    return voice->instanceId;
}

int32_t Audio_PlaySoundAt(int32_t soundId, int loop, float x, float y, float z, float falloffReference,
                          float falloffMax, float falloffFactor, float priority)
{
    if (!Audio_IsNewAudio()) return -1;
    int32_t failure;
    CSoundAsset* sound = PlayableSound(soundId, &failure, 0);
    if (sound == nullptr) return failure;
    CAudioVoice* voice = Audio_AllocateVoice(soundId, priority);
    if (voice == nullptr) return -1;
    if (AudioBackend_GetError() != 0) dbg_csol->Output("Error prior to playing sample\n");
    TakePlay(voice, soundId, loop, priority);
    uint32_t source = AudioVoice_Source(voice);
    // The source may have been tied to the listener by an earlier simple play; here its position
    // must count in world space.
    AudioBackend_Sourcei(source, AUDIO_SOURCE_RELATIVE, 0);
    AudioBackend_Sourcef(source, AUDIO_GAIN, sound->gain);
    AudioBackend_Sourcef(source, AUDIO_PITCH, sound->pitch);
    if (AudioBackend_GetError() != 0) dbg_csol->Output("Error setting sample buffer\n");
    AudioBackend_Sourcef(source, AUDIO_MAX_DISTANCE, falloffMax);
    if (AudioBackend_GetError() != 0) dbg_csol->Output("Error playing sample\n");
    AudioBackend_Sourcef(source, AUDIO_REFERENCE_DISTANCE, falloffReference);
    AudioBackend_Sourcef(source, AUDIO_ROLLOFF_FACTOR, falloffFactor);
    AudioBackend_Source3f(source, AUDIO_POSITION, x, y, z);
    AudioBackend_Source3f(source, AUDIO_VELOCITY, 0, 0, 0);
    if (AudioBackend_GetError() != 0) dbg_csol->Output("Error updating sample position\n");
    AudioVoice_Start(sound, voice);
    return voice->instanceId;
}

int32_t Audio_PlaySound(int emitterIndex, int32_t soundId, int loop, float priority)
{
    if (!Audio_IsNewAudio()) return -1;
    // An index outside the table fails silently, while a freed emitter inside it gets the message
    // below.
    if (emitterIndex < 0 || emitterIndex >= g_Audio.emitters.list.count) return -1;
    CAudioEmitter* emitter = Audio_GetEmitter(emitterIndex);
    if (emitter == nullptr) {
        dbg_csol->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    int pending = AudioBackend_GetError();
    if (pending != 0) dbg_csol->Output("Error prior to playing sample 2 %d\n", (int)pending);
    int32_t failure;
    CSoundAsset* sound = PlayableSound(soundId, &failure, 0);
    if (sound == nullptr) return failure;
    CAudioVoice* voice = Audio_AllocateVoice(soundId, priority);
    if (voice == nullptr) return -1;
    if (AudioBackend_GetError() != 0) dbg_csol->Output("Error prior to playing sample %d\n", soundId);
    TakePlay(voice, soundId, loop, priority);
    // This must come before AudioVoice_Start, because it sets the listener mask that a stream is
    // started with.
    emitter->AddVoice(voice);
    uint32_t source = AudioVoice_Source(voice);
    AudioBackend_Sourcei(source, AUDIO_SOURCE_RELATIVE, 0);
    // The voice's own gain is left out because TakePlay has just set it to 1: a sound at 0.5 on an
    // emitter at 0.5 starts at 0.25.
    AudioBackend_Sourcef(source, AUDIO_GAIN, sound->gain * emitter->gain);
    AudioBackend_Sourcef(source, AUDIO_PITCH, sound->pitch * emitter->pitch);
    AudioBackend_Sourcef(source, AUDIO_MAX_DISTANCE, emitter->falloffMax);
    AudioBackend_Sourcef(source, AUDIO_REFERENCE_DISTANCE, emitter->falloffReference);
    AudioBackend_Sourcef(source, AUDIO_ROLLOFF_FACTOR, emitter->falloffFactor);
    AudioBackend_Source3f(source, AUDIO_POSITION, emitter->x, emitter->y, emitter->z);
    AudioBackend_Source3f(source, AUDIO_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
    AudioVoice_Start(sound, voice);
    if (AudioBackend_GetError() != 0) dbg_csol->Output("Error playing sample %d\n", soundId);
    return voice->instanceId;
}

void AudioVoice_Stop(CAudioVoice* voice, bool immediate)
{
    if (voice == nullptr) return;
    // A queue's voice may hold buffers while it is inactive, so it is let through.
    if (!voice->active && !Audio_IsQueueId(voice->soundId)) return;
    uint32_t source = AudioVoice_Source(voice);
    if (immediate) {
        voice->stopping = 1;
        // A streamed voice stays active until the streaming tick releases it.
        if (voice->streamed) {
            g_Audio.ogg.StopSound(voice->sourceIndex);
            return;
        }
        AudioBackend_GetError();
        AudioBackend_Stop(source);
        int error = AudioBackend_GetError();
        if (error != 0) {
            dbg_csol->Output("Error stopping sound %d error code %d\n", voice->soundId, (int)error);
        }
        // This also clears the stopping mark set above, so an unstreamed voice is free again on
        // return.
        Reset(voice);
        return;
    }
    if (voice->stopState != 0) return;
    voice->stopState = 1;
    // The soft stop leaves the source running without sound and the voice active. The stored gain
    // is zeroed along with the source's, so that working out the effective gain again still gives
    // 0.
    voice->gain = 0;
    voice->priority = AUDIO_STOPPING_PRIORITY;
    AudioBackend_Sourcef(source, AUDIO_GAIN, 0);
}

// Unlike AudioVoice_Stop, this has no test for active and does not stop the source first, so the
// caller must be done with it.
void AudioVoice_Release(CAudioVoice* voice) { Reset(voice); }

void Audio_StopSound(int32_t id)
{
    if (id >= AUDIO_VOICE_BASE) {
        AudioVoice_Stop(Audio_FindVoice(id), false);
        return;
    }
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        // Voices already on their way out are skipped, so repeated stops of a sound touch only
        // plays still running.
        if (voice->soundId != id || voice->stopping || voice->stopState != 0) continue;
        if (voice->active || Audio_IsQueueId(id)) AudioVoice_Stop(voice, false);
    }
}

void AudioVoice_Pause(CAudioVoice* voice)
{
    if (voice == nullptr || !voice->active || Audio_GetSound(voice->soundId) == nullptr) return;
    if (voice->streamed) {
        g_Audio.ogg.PauseSound(voice->sourceIndex);
        return;
    }
    uint32_t source = AudioVoice_Source(voice);
    // Only a playing source is paused; one that has ended keeps its stopped state, by which
    // Audio_AllocateVoice finds it free.
    if (SourceState(voice) != AUDIO_SOURCE_PLAYING) return;
    AudioBackend_GetError();
    AudioBackend_Pause(source);
    int error = AudioBackend_GetError();
    if (error != 0) dbg_csol->Output("Error pausing sound %d error code %d\n", voice->soundId, (int)error);
}

void AudioVoice_Resume(CAudioVoice* voice)
{
    if (voice == nullptr || !voice->active || Audio_GetSound(voice->soundId) == nullptr) return;
    if (voice->streamed) {
        g_Audio.ogg.ResumeSound(voice->sourceIndex);
        return;
    }
    uint32_t source = AudioVoice_Source(voice);
    // In OpenAL, playing a source that is already playing starts it again from the beginning, so
    // only a paused one is resumed.
    if (SourceState(voice) != AUDIO_SOURCE_PAUSED) return;
    AudioBackend_GetError();
    AudioBackend_Play(source);
    int error = AudioBackend_GetError();
    if (error != 0) {
        dbg_csol->Output("Error resuming sound %d error code %d\n", voice->soundId, (int)error);
    }
}

static void ForSound(int32_t id, void (*action)(CAudioVoice*))
{
    if (id >= AUDIO_VOICE_BASE) {
        if (CAudioVoice* voice = Audio_FindVoice(id)) action(voice);
        return;
    }
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        // Inactive voices keep their last sound id and are passed on too, so the action has to
        // test active itself, as pause and resume do.
        if (g_Audio.voices.list.items[i]->soundId == id) action(g_Audio.voices.list.items[i]);
    }
}

void Audio_PauseSound(int32_t id) { ForSound(id, AudioVoice_Pause); }
void Audio_ResumeSound(int32_t id) { ForSound(id, AudioVoice_Resume); }

int AudioVoice_IsPlaying(const CAudioVoice* voice)
{
    if (voice == nullptr || !voice->active) return 0;
    CSoundAsset* sound = Audio_GetSound(voice->soundId);
    if (sound == nullptr) return 0;
    // An active streamed voice counts as playing whatever its source's state, until the streaming
    // tick releases it.
    if (sound->UsesStreaming()) return 1;
    int state = SourceState(voice);
    // A paused voice counts as playing, so Audio_IsPlaying and Audio_IsPaused can both answer 1
    // for it.
    return state == AUDIO_SOURCE_PLAYING || state == AUDIO_SOURCE_PAUSED ? 1 : 0;
}

int Audio_IsPlaying(int32_t id)
{
    if (id >= AUDIO_VOICE_BASE) return AudioVoice_IsPlaying(Audio_FindVoice(id));
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        // A soft-stopped voice still counts here while its source runs, though a query by its
        // voice id already gives 0.
        if (voice->soundId == id && AudioVoice_IsPlaying(voice)) return 1;
    }
    return 0;
}

int Audio_IsPaused(int32_t id)
{
    if (id >= AUDIO_VOICE_BASE) {
        CAudioVoice* voice = Audio_FindVoice(id);
        return voice && SourceState(voice) == AUDIO_SOURCE_PAUSED ? 1 : 0;
    }
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        // One paused voice is enough, even when others of the same sound are playing.
        if (voice->active && voice->soundId == id && SourceState(voice) == AUDIO_SOURCE_PAUSED) return 1;
    }
    return 0;
}
