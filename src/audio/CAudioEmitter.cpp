// Emitters, the listener and the falloff model: see the header.
#include "audio/CAudioEmitter.h"

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/CAudioVoice.h"
#include "audio/CSoundAsset.h"
#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/MemoryManager.h"


// Keeps the emitter table, the listener and the global listener mask, and passes script settings
// on to the audio backend. Calls that take an emitter index look it up with Audio_GetEmitter; for
// a freed emitter the setters do nothing and the getters give a default. Falloff and pitch are
// sent at once to the voices listed on the emitter, while position, velocity and gain are only
// stored here. The listener's position, velocity and orientation wait for CAudioListener::Apply.
// An emitter owns its array of voice pointers but not the voices, so the destructor frees the
// array alone.
CAudioEmitter::~CAudioEmitter() { MEMORY_FREE(voices); }

void CAudioEmitter::AddVoice(CAudioVoice* voice)
{
    voice->emitter = this;
    // Copied once: Audio_SetEmitterListenerMask changes only the emitter and leaves the voices
    // already listed as they are.
    voice->listenerMask = listenerMask;
    // An entry that is null or whose voice is inactive is taken over, so the array grows only when
    // every listed voice is active.
    for (int i = 0; i < voiceCount; i++) {
        if (voices[i] == nullptr || !voices[i]->active) {
            voices[i] = voice;
            return;
        }
    }
    // Bounded by the voice limit.
    MEMORY_GROW_OR_EXIT(voices, (size_t)voiceCount + 1);
    voices[voiceCount++] = voice;
}

void CAudioEmitter::RemoveVoice(CAudioVoice* voice)
{
    for (int i = 0; i < voiceCount; i++) {
        if (voices[i] == voice) {
            voice->emitter = nullptr;
            // The entry is emptied, not closed up, and voiceCount stays as it was. Loops over
            // voices must therefore skip null entries; AddVoice fills them again.
            voices[i] = nullptr;
            return;
        }
    }
}

void CAudioEmitter::Reset()
{
    // The array has to go first, because the assignment below sets voices to null and would lose
    // it. That assignment also clears inUse, so the emitter comes out free, with default falloff,
    // gain and pitch.
    MEMORY_FREE(voices);
    *this = CAudioEmitter();
    listenerMask = g_Audio.emitters.globalListenerMask;
}

void CAudioListener::SetGain(float value)
{
    gain = value;
    // Gain goes to the backend right here, because Apply does not send it.
    AudioBackend_ListenerGain(value);
}

void CAudioListener::Apply() const
{
    if (!AudioBackend_HasDevice()) return;
    // Reads away any older error, so that the code checked after the position call belongs to that
    // call.
    AudioBackend_GetError();
    AudioBackend_Listener3f(AUDIO_POSITION, x, y, z);
    int error = AudioBackend_GetError();
    if (error != 0) dbg_csol->Output("Error setting listener position %d\n", (int)error);
    AudioBackend_Listener3f(AUDIO_VELOCITY, vx, vy, vz);
    error = AudioBackend_GetError();
    if (error != 0) dbg_csol->Output("Error setting listener velocity %d\n", (int)error);
    // OpenAL takes the orientation as six floats, the look vector first and then the up vector.
    const float orientation[6] = {lookX, lookY, lookZ, upX, upY, upZ};
    AudioBackend_ListenerOrientation(orientation);
    error = AudioBackend_GetError();
    if (error != 0) dbg_csol->Output("Error setting listener orientation %d\n", (int)error);
}

CAudioEmitter* Audio_GetEmitter(int index)
{
    CAudioEmitter* emitter = g_Audio.emitters.list.Get(index);
    // A freed emitter still has its record, so the pointer alone does not tell whether the index
    // is valid.
    return emitter && emitter->inUse ? emitter : nullptr;
}

static CAudioEmitter* NewEmitter(int slot)
{
    CAudioEmitter* emitter = new CAudioEmitter();
    emitter->listenerMask = g_Audio.emitters.globalListenerMask;
    emitter->inUse = 1;
    // The slot must already exist and be empty, since a pointer stored there before would be
    // overwritten.
    g_Audio.emitters.list.items[slot] = emitter;
    return emitter;
}

int Audio_CreateEmitter()
{
    if (!Audio_IsNewAudio()) return -1;
    for (int i = 0; i < g_Audio.emitters.list.count; i++) {
        CAudioEmitter* emitter = g_Audio.emitters.list.items[i];
        if (emitter == nullptr) {
            NewEmitter(i);
            return i;
        }
        if (!emitter->inUse) {
            emitter->inUse = 1;
            return i;
        }
    }
    int slot = g_Audio.emitters.list.count;
    // The table grows by eight at a time: when 8 slots are all in use, the new emitter gets slot 8
    // and the next seven creations fill 9 to 15. The loop above relies on those new entries being
    // null.
    if (!g_Audio.emitters.list.SetLength(slot + 8)) return -1;
    NewEmitter(slot);
    return slot;
}

void Audio_FreeEmitter(int index)
{
    CAudioEmitter* emitter = Audio_GetEmitter(index);
    if (emitter == nullptr) return;
    for (int i = 0; i < emitter->voiceCount; i++) {
        CAudioVoice* voice = emitter->voices[i];
        if (voice && voice->active && voice->stopState == 0 && voice->sourceIndex >= 0) {
            // A voice id gives the soft stop, which mutes the voice but does not detach it, so the
            // list does not change under this loop.
            Audio_StopSound(voice->instanceId);
        }
    }
    // Only the flag is cleared. The voices just muted still point to this record, so it must not
    // be deleted here.
    emitter->inUse = 0;
}

int Audio_EmitterExists(int index)
{
    return Audio_GetEmitter(index) != nullptr ? 1 : 0;
}

void Audio_SetEmitterPosition(int index, float x, float y, float z)
{
    if (CAudioEmitter* emitter = Audio_GetEmitter(index)) {
        emitter->x = x;
        emitter->y = y;
        emitter->z = z;
    }
}

void Audio_SetEmitterVelocity(int index, float vx, float vy, float vz)
{
    if (CAudioEmitter* emitter = Audio_GetEmitter(index)) {
        emitter->vx = vx;
        emitter->vy = vy;
        emitter->vz = vz;
    }
}

void Audio_GetEmitterPosition(int index, float* x, float* y, float* z)
{
    // The three outputs are written in either case, so a caller reads 0, 0, 0 for an emitter that
    // does not exist.
    CAudioEmitter* emitter = Audio_GetEmitter(index);
    *x = emitter ? emitter->x : 0;
    *y = emitter ? emitter->y : 0;
    *z = emitter ? emitter->z : 0;
}

void Audio_GetEmitterVelocity(int index, float* vx, float* vy, float* vz)
{
    CAudioEmitter* emitter = Audio_GetEmitter(index);
    *vx = emitter ? emitter->vx : 0;
    *vy = emitter ? emitter->vy : 0;
    *vz = emitter ? emitter->vz : 0;
}

void Audio_SetEmitterFalloff(int index, float reference, float max, float factor)
{
    CAudioEmitter* emitter = Audio_GetEmitter(index);
    if (emitter == nullptr) return;
    emitter->falloffReference = reference;
    emitter->falloffMax = max;
    emitter->falloffFactor = factor;
    for (int i = 0; i < emitter->voiceCount; i++) {
        CAudioVoice* voice = emitter->voices[i];
        // Paused voices count as playing here and are updated too. A voice started later takes the
        // stored values in Audio_PlaySound.
        if (voice == nullptr || !AudioVoice_IsPlaying(voice)) continue;
        uint32_t source = AudioVoice_Source(voice);
        AudioBackend_GetError();
        AudioBackend_Sourcef(source, AUDIO_MAX_DISTANCE, max);
        AudioBackend_Sourcef(source, AUDIO_REFERENCE_DISTANCE, reference);
        AudioBackend_Sourcef(source, AUDIO_ROLLOFF_FACTOR, factor);
        // OpenAL holds the first error until it is read, so this one check covers the three calls
        // above.
        if (AudioBackend_GetError() != 0) dbg_csol->Output("Error updating emitter\n");
    }
}

void Audio_SetEmitterGain(int index, float gain)
{
    // A negative gain is ignored and the old one stays, while Audio_SetMasterGain turns a negative
    // value into 0.
    if (gain < 0) return;
    if (CAudioEmitter* emitter = Audio_GetEmitter(index)) emitter->gain = gain;
}

float Audio_GetEmitterGain(int index)
{
    CAudioEmitter* emitter = Audio_GetEmitter(index);
    return emitter ? emitter->gain : 0;
}

void Audio_SetEmitterPitch(int index, float pitch)
{
    if (pitch < 0) return;
    CAudioEmitter* emitter = Audio_GetEmitter(index);
    if (emitter == nullptr) return;
    emitter->pitch = pitch;
    for (int i = 0; i < emitter->voiceCount; i++) {
        CAudioVoice* voice = emitter->voices[i];
        if (voice == nullptr || !voice->active || voice->stopState != 0 || voice->sourceIndex < 0) continue;
        CSoundAsset* sound = Audio_GetSound(voice->soundId);
        // The source takes the product, as it does at the start of a play: a sound pitch of 1.5 on
        // an emitter of pitch 2 gives 3. Sending the emitter's pitch alone would lose the sound's
        // own.
        if (sound) AudioBackend_Sourcef(AudioVoice_Source(voice), AUDIO_PITCH, sound->pitch * pitch);
    }
}

float Audio_GetEmitterPitch(int index)
{
    CAudioEmitter* emitter = Audio_GetEmitter(index);
    // Pitch is a factor, so the answer for no emitter is the neutral 1, not 0.
    return emitter ? emitter->pitch : 1.0f;
}

void Audio_SetEmitterListenerMask(int index, int32_t mask)
{
    if (CAudioEmitter* emitter = Audio_GetEmitter(index)) emitter->listenerMask = mask;
}

int32_t Audio_GetEmitterListenerMask(int index)
{
    CAudioEmitter* emitter = Audio_GetEmitter(index);
    return emitter ? emitter->listenerMask : 1;
}

// Listener 0 when it exists (the engine made it at start-up).
static CAudioListener* Listener(int index) { return index == 0 ? g_Audio.emitters.listener : nullptr; }

void Audio_SetListenerPosition(int index, float x, float y, float z)
{
    if (CAudioListener* listener = Listener(index)) {
        listener->x = x;
        listener->y = y;
        listener->z = z;
    }
}

void Audio_SetListenerVelocity(int index, float vx, float vy, float vz)
{
    if (CAudioListener* listener = Listener(index)) {
        listener->vx = vx;
        listener->vy = vy;
        listener->vz = vz;
    }
}

void Audio_SetListenerOrientation(int index, float lookX, float lookY, float lookZ, float upX, float upY, float upZ)
{
    if (CAudioListener* listener = Listener(index)) {
        listener->lookX = lookX;
        listener->lookY = lookY;
        listener->lookZ = lookZ;
        listener->upX = upX;
        listener->upY = upY;
        listener->upZ = upZ;
    }
}

int Audio_GetListenerData(int index)
{
    CAudioListener* l = Listener(index);
    if (l == nullptr) return -1;
    // The third member is null for a number; a text value goes there, as for the name in
    // Audio_GetListenerInfo.
    const DSMapPair pairs[] = {{"x", l->x, nullptr},         {"y", l->y, nullptr},
                               {"z", l->z, nullptr},         {"vx", l->vx, nullptr},
                               {"vy", l->vy, nullptr},       {"vz", l->vz, nullptr},
                               {"lookat_x", l->lookX, nullptr}, {"lookat_y", l->lookY, nullptr},
                               {"lookat_z", l->lookZ, nullptr}, {"up_x", l->upX, nullptr},
                               {"up_y", l->upY, nullptr},    {"up_z", l->upZ, nullptr}};
    return DS_MapCreateFromPairs((int)(sizeof pairs / sizeof pairs[0]), pairs);
}

void Audio_SetMasterGain(int index, float gain)
{
    if (index != 0) return;
    if (gain < 0) gain = 0;
    if (g_Audio.emitters.listener) g_Audio.emitters.listener->SetGain(gain);
}

float Audio_GetMasterGain(int index)
{
    CAudioListener* listener = Listener(index);
    return listener ? listener->GetGain() : 0;
}

// Only what is made or played afterwards takes the new mask: NewEmitter and Audio_PlaySimpleSound
// read it, while existing emitters keep theirs.
void Audio_SetListenerMask(int32_t mask) { g_Audio.emitters.globalListenerMask = mask; }
int32_t Audio_GetListenerMask() { return g_Audio.emitters.globalListenerMask; }

int Audio_GetListenerInfo(int index)
{
    if (index != 0) return -1;
    const DSMapPair pairs[] = {{"name", 0, "default"}, {"mask", 1, nullptr}, {"index", 0, nullptr}};
    return DS_MapCreateFromPairs(3, pairs);
}

int Audio_GetListenerCount() { return 1; }

void Audio_SetFalloffModel(int model)
{
    // The range is checked before the cast, so a number outside the enum never reaches the backend
    // and the current model stays.
    if (model < 0 || model > 6) {
        dbg_csol->Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    AudioBackend_DistanceModel((AudioDistanceModel)model);
}
