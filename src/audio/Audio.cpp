// The audio engine's state, start-up and tick: see the header.
#include "audio/Audio.h"

#include "audio/AudioState.h"
#include "audio/Audio_Sound.h"
#include "audio/AudioBackend.h"
#include "audio/AudioDevice.h"
#include "audio/AudioGroup.h"
#include "audio/AudioRecorder.h"
#include "audio/Audio_Queue.h"
#include "audio/CAudioEmitter.h"
#include "audio/CAudioVoice.h"
#include "audio/COggAudio.h"
#include "audio/CSoundAsset.h"
#include "audio/SoundSystem.h"
#include "core/Console.h"
#include "core/MemoryManager.h"



// Keeps the audio engine's shared state in g_Audio and drives it once per frame. Audio_Init makes
// the listener and the sources, and Audio_SetChannelCount later tears the sources down and makes
// them again, losing the current voices. Between those, Audio_Tick moves the stored values (fades,
// stop requests, emitter positions) on by one frame and sends the results to the chosen back end.
// Suspending halts that tick as a whole, while pausing acts on single voices. Audio_Shutdown
// returns the state to its defaults, so that Audio_Init can start over.
bool Audio_IsNewAudio() { return SoundSystem_Current()->engine; }

// Reading the error also clears it, so the label covers whatever went wrong since the last query,
// not just the call before this one.
void Audio_CheckError(const char* label)
{
    int error = AudioBackend_GetError();
    if (error == 0) return;
    if (label) dbg_csol->Output("OpenAL error: %d (%s)\n", (int)error, label);
    else dbg_csol->Output("OpenAL error: %d\n", (int)error);
}

// Also sizes the Ogg player and maxVoices to the number really made, so the three stay in step.
// The array keeps room for the first count asked and at least one entry, since Audio_Init takes a
// null sourceNames to mean that no sources exist.
void Audio_CreateSources(int count)
{
    g_Audio.engine.sourceNames = (uint32_t*)MEMORY_ALLOC(sizeof(uint32_t) * (size_t)(count > 0 ? count : 1));
    // Drops an older error, which would otherwise be read below as a failure to make the sources.
    AudioBackend_GetError();
    AudioBackend_GenSources(count, g_Audio.engine.sourceNames);
    int error = AudioBackend_GetError();
    if (error != 0) {
        dbg_csol->Output("Error creating audio sources %d\n", (int)error);
        // OpenAL makes none when fewer are free than asked: take what is
        // free (the legacy samples and sync groups hold some), four at a time.
        while (count > 0 && error != 0) {
            // From 128 the tries go 124, 120 and so on; from 6 they go 2, then -2, which ends the
            // loop and is raised to 0 below.
            count -= 4;
            if (count <= 0) break;
            AudioBackend_GenSources(count, g_Audio.engine.sourceNames);
            error = AudioBackend_GetError();
        }
        if (count < 0) count = 0;
        dbg_csol->Output("Audio using %d sources\n", count);
    }
    g_Audio.engine.sourceCount = count;
    g_Audio.ogg.Create(4, count);
    g_Audio.engine.maxVoices = count;
    Audio_CheckError("Audio_CreateSources");
}

static void DeleteSources()
{
    // OpenAL does not delete a buffer that is still attached to a source, so each source lets go
    // of its buffer first.
    for (int i = 0; i < g_Audio.engine.sourceCount; i++) AudioBackend_Sourcei(g_Audio.engine.sourceNames[i], AUDIO_BUFFER, 0);
    if (g_Audio.engine.sourceCount > 0) AudioBackend_DeleteSources(g_Audio.engine.sourceCount, g_Audio.engine.sourceNames);
    MEMORY_FREE(g_Audio.engine.sourceNames);
    g_Audio.engine.sourceNames = nullptr;
    g_Audio.engine.sourceCount = 0;
}

// A second call keeps the listener and sources it finds, but sets the distance model and the
// listener's frame again. The first call asks for 127 + 1 = 128 sources.
void Audio_Init()
{
    if (g_Audio.emitters.listener == nullptr) g_Audio.emitters.listener = new CAudioListener();
    if (g_Audio.engine.sourceNames == nullptr) Audio_CreateSources(g_Audio.engine.maxVoices + 1);
    AudioBackend_DistanceModel(AUDIO_DISTANCE_INVERSE);
    // The first three numbers are the direction faced (+z), the last three the up direction (+y).
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    AudioBackend_Listener3f(AUDIO_POSITION, 0, 0, 0);
    AudioBackend_ListenerOrientation(orientation);
    Audio_CheckError("Audio_Init");
}

// A change rebuilds everything that hangs on the sources, in order: voices stop while their
// sources still exist, the Ogg player goes before the sources it plays on, and emitters forget
// their voices before the list is emptied.
void Audio_SetChannelCount(int count)
{
    if (!Audio_IsNewAudio()) return;
    // Never more than the device gives: OpenAL makes no source at all when
    // asked for more than it has.
    int limit = AudioDevice_SourceLimit() > 0 ? AudioDevice_SourceLimit() : AUDIODEVICE_MAX_SOURCES;
    int channels = count > 2 ? count : 2;
    if (channels > limit) channels = limit;
    // Adds the remainder instead of rounding to a multiple of 4: 5 becomes 6, 7 becomes 10, 8
    // stays. With a limit of 127, a request for 200 is cut to 127, grows to 130 and comes back to
    // 126.
    channels += channels % 4;
    while (channels > limit) channels -= 4;
    if (channels == g_Audio.engine.sourceCount) return;
    dbg_csol->Output("Audio setting channel count to %d\n", channels);
    for (int i = 0; i < g_Audio.voices.list.count; i++) AudioVoice_Stop(g_Audio.voices.list.items[i], true);
    g_Audio.ogg.Destroy();
    DeleteSources();
    // Voices still listed by emitters are about to go.
    for (int i = 0; i < g_Audio.emitters.list.count; i++) {
        if (CAudioEmitter* emitter = g_Audio.emitters.list.items[i]) {
            for (int v = 0; v < emitter->voiceCount; v++) emitter->voices[v] = nullptr;
        }
    }
    g_Audio.voices.list.SetLength(0);
    Audio_CreateSources(channels);
}

// A fade step on a gain, clamped to [0, 1].
static void StepFade(float* gain, float step, int32_t* count)
{
    // Callers check that the count is at least 1, so a fade ends when it reaches 0 and the gain
    // stays where the last step left it.
    float value = *gain + step;
    *gain = value < 0 ? 0 : value > 1 ? 1 : value;
    (*count)--;
}

static void FadeTable(cARRAY_CLASS<CSoundAsset>& table)
{
    for (int i = 0; i < table.count; i++) {
        CSoundAsset* sound = table.items[i];
        if (sound && sound->fadeCount >= 1) StepFade(&sound->gain, sound->fadeStep, &sound->fadeCount);
    }
}

// Sends each active voice's gain on every tick, fading or not, so a change made elsewhere is heard
// by the next tick.
static void TickVoices()
{
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        if (voice == nullptr || !voice->active) continue;
        if (voice->stopState != 0) {
            int state = voice->stopState;
            // A request of 1 becomes 2 and stops the voice now; a tick that finds 2 on a voice
            // still active only clears it. Either way the voice gets no fade or gain update in
            // that tick.
            voice->stopState = state >= 2 ? 0 : state + 1;
            if (state == 1) AudioVoice_Stop(voice, true);
            continue;
        }
        if (voice->fadeCount >= 1) StepFade(&voice->gain, voice->fadeStep, &voice->fadeCount);
        if (voice->sourceIndex >= 0 && voice->sourceIndex < g_Audio.engine.sourceCount) {
            AudioBackend_Sourcef(AudioVoice_Source(voice), AUDIO_GAIN, AudioVoice_EffectiveGain(voice));
        }
    }
}

// Moves the sources of playing voices along with their emitter. A voice that no longer plays is
// unlinked from both sides, leaving a null slot in the emitter, which is why null slots are
// skipped.
static void TickEmitters()
{
    for (int i = 0; i < g_Audio.emitters.list.count; i++) {
        CAudioEmitter* emitter = g_Audio.emitters.list.items[i];
        if (emitter == nullptr || !emitter->inUse) continue;
        for (int v = 0; v < emitter->voiceCount; v++) {
            CAudioVoice* voice = emitter->voices[v];
            if (voice == nullptr) continue;
            if (AudioVoice_IsPlaying(voice)) {
                uint32_t source = AudioVoice_Source(voice);
                // Clears older errors so that the message below can only concern the two calls
                // that follow.
                AudioBackend_GetError();
                AudioBackend_Source3f(source, AUDIO_POSITION, emitter->x, emitter->y, emitter->z);
                AudioBackend_Source3f(source, AUDIO_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
                if (AudioBackend_GetError() != 0) {
                    dbg_csol->Output("Error updating emitter\n");
                }
            } else {
                voice->active = 0;
                voice->stopState = 0;
                voice->stopping = 0;
                voice->emitter = nullptr;
                emitter->voices[v] = nullptr;
            }
        }
    }
}

void Audio_Tick()
{
    // Fades count ticks, not time, so they stand still during suspension and carry on from the
    // same step afterwards.
    if (g_Audio.engine.suspended) return;
    AudioGroup_Tick();
    if (g_Audio.emitters.listener) g_Audio.emitters.listener->Apply();
    Audio_CheckError("Audio_Tick Start");
    g_Audio.ogg.Tick(g_Audio.voices.list.items, g_Audio.voices.list.count);
    FadeTable(g_Audio.assets.sounds);
    FadeTable(g_Audio.assets.bufferSounds);
    FadeTable(g_Audio.assets.playQueues);
    TickVoices();
    TickEmitters();
    Audio_TickRecorders();
    Audio_TickQueues();
    Audio_CheckError("Audio_Tick End");
}

// A game of the older system has no voices.
void Audio_StopAll(bool immediate)
{
    for (int i = 0; i < g_Audio.voices.list.count; i++) AudioVoice_Stop(g_Audio.voices.list.items[i], immediate);
}

// The tick keeps running, unlike under Audio_Suspend, so fades and stop requests still advance on
// paused voices.
void Audio_PauseAll()
{
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        if (voice && voice->active) AudioVoice_Pause(voice);
    }
}

void Audio_ResumeAll()
{
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        if (voice && voice->active) AudioVoice_Resume(voice);
    }
}

void Audio_Suspend()
{
    dbg_csol->Output("Suspending Audio...\n");
    g_Audio.engine.suspended = true;
    g_Audio.ogg.Suspend();
    dbg_csol->Output("Audio Suspended\n");
}

void Audio_Resume()
{
    // Without a suspension before it, the call does nothing, so the Ogg player is resumed only
    // after being suspended.
    if (!g_Audio.engine.suspended) return;
    g_Audio.engine.suspended = false;
    g_Audio.ogg.Resume();
}

bool Audio_IsSuspended() { return g_Audio.engine.suspended; }

// Lives outside g_Audio, so Audio_Shutdown leaves it set and a restarted engine still has its
// clock.
static int (*g_frameRate)();

void Audio_SetFrameRate(int (*rate)()) { g_frameRate = rate; }

int Audio_FadeFps() { return g_frameRate != nullptr ? g_frameRate() : 30; }

// Order matters: sources are silenced and the Ogg player ended while the source names still exist,
// and sounds are freed only after DeleteSources has detached their buffers.
void Audio_Shutdown()
{
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        if (CAudioVoice* voice = g_Audio.voices.list.items[i]) {
            AudioBackend_Stop(AudioVoice_Source(voice));
        }
    }
    g_Audio.ogg.Destroy();
    AudioGroup_FreeAll();
    Audio_FreeRecorders();
    DeleteSources();
    g_Audio.voices.list.SetLength(0);
    g_Audio.emitters.list.SetLength(0);
    Audio_FreeSounds();
    delete g_Audio.emitters.listener;
    // Back to the defaults: not suspended, and maxVoices at 127, from which the next Audio_Init
    // again asks for 128 sources.
    g_Audio.engine = AudioEngineState{};
    g_Audio.voices = AudioVoiceState{};
    g_Audio.emitters = AudioEmitterState{};
    g_Audio.ogg = COggAudio{};
    g_Audio.oggSuspendFlag = 0;
    // The distance model is held by the back end, not in g_Audio, so the resets above do not reach
    // it.
    AudioBackend_DistanceModel(AUDIO_DISTANCE_INVERSE);
}
