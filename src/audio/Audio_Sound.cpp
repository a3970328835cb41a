// Gain fades, pitch, length, track position and voice listener masks: see
// the header.
#include "audio/Audio_Sound.h"

#include <cmath>

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/AudioGroup.h"
#include "audio/CAudioEmitter.h"
#include "audio/CAudioVoice.h"
#include "audio/COggAudio.h"
#include "audio/CSoundAsset.h"
#include "core/Console.h"

// Reads and changes the gain, pitch, length, track position and listener mask of a sound or of one
// playing voice. Most calls tell the two apart by the id: from AUDIO_VOICE_BASE up it names a
// voice, below that a sound. New values are stored in the record, and changes that affect playing
// voices are passed to their sources. While the engine is off, setters do nothing and getters
// return a fixed default.
static bool Off() { return !Audio_IsNewAudio(); }

float AudioVoice_EffectiveGain(const CAudioVoice* voice)
{
    CSoundAsset* sound = Audio_GetSound(voice->soundId);
    // The factors multiply: a sound at 0.5, a voice at 0.8 and an emitter at 0.5 give 0.2. A
    // missing sound or emitter counts as 1.
    float gain = (sound ? sound->gain : 1.0f) * voice->gain;
    return voice->emitter ? gain * voice->emitter->gain : gain;
}

// True for a voice in use that is not being stopped and has a source; a negative source index
// means it has none.
static bool Sounding(const CAudioVoice* voice)
{
    return voice->active && voice->stopState == 0 && voice->sourceIndex >= 0;
}

void AudioVoice_ApplyGain(CAudioVoice* voice)
{
    if (Sounding(voice)) AudioBackend_Sourcef(AudioVoice_Source(voice), AUDIO_GAIN, AudioVoice_EffectiveGain(voice));
}

void Audio_ApplySoundGain(int32_t id)
{
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        if (voice->soundId == id) AudioVoice_ApplyGain(voice);
    }
}

// A gain set at once, or a fade of frames ticks towards it.
static bool SetGain(float* gain, float* fadeStep, int32_t* fadeCount, int timeMs, float target)
{
    if (timeMs != 0) {
        // At 60 frames per second a frame is 1000 / 60 = 16 ms, so a 500 ms fade takes 31 ticks.
        // The frame time is held to at least 1 ms, which keeps a rate of 0 or above 1000 from
        // dividing by zero, and a fade lasts at least one tick.
        int fps = Audio_FadeFps();
        int frameMs = fps != 0 ? 1000 / fps : 0;
        int frames = timeMs / (frameMs > 1 ? frameMs : 1);
        if (frames < 1) frames = 1;
        *fadeStep = (target - *gain) / (float)frames;
        *fadeCount = frames;
        return false;
    }
    // Nothing is left to do when the gain is already there and no fade is running. A running fade
    // is cancelled even if the gain happens to equal the target.
    if (target == *gain && *fadeCount == 0) return false;
    *gain = target;
    *fadeCount = 0;
    return true;
}

void Audio_SetSoundGain(int32_t id, int timeMs, float gain)
{
    if (Off()) return;
    float target = gain > 0 ? gain : 0;
    if (id >= AUDIO_VOICE_BASE) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (voice && SetGain(&voice->gain, &voice->fadeStep, &voice->fadeCount, timeMs, target)) {
            AudioVoice_ApplyGain(voice);
        }
        return;
    }
    // A sound's gain is a factor in each of its voices, so a change made at once has to be applied
    // to all that are playing it.
    CSoundAsset* sound = Audio_GetSound(id);
    if (sound && SetGain(&sound->gain, &sound->fadeStep, &sound->fadeCount, timeMs, target)) {
        Audio_ApplySoundGain(id);
    }
}

float Audio_GetSoundGain(int32_t id)
{
    if (Off()) return 0;
    if (id >= AUDIO_VOICE_BASE) {
        CAudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->gain : 0;
    }
    CSoundAsset* sound = Audio_GetSound(id);
    return sound ? sound->gain : 0;
}

void Audio_SetSoundPitch(int32_t id, float pitch)
{
    if (Off()) return;
    // The pitch is kept above zero, as OpenAL requires, and at most 256.
    float value = pitch < 0.0039f ? 0.0039f : pitch > 256.0f ? 256.0f : pitch;
    if (id >= AUDIO_VOICE_BASE) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (voice == nullptr) return;
        voice->pitch = value;
        if (voice->sourceIndex >= 0) AudioBackend_Sourcef(AudioVoice_Source(voice), AUDIO_PITCH, value);
        return;
    }
    CSoundAsset* sound = Audio_GetSound(id);
    if (sound == nullptr) return;
    sound->pitch = value;
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        if (!voice->active || voice->stopState != 0 || voice->soundId != id) continue;
        // The emitter's pitch multiplies the sound's: 2 on an emitter at 0.5 plays at 1.
        float emitterPitch = voice->emitter ? voice->emitter->pitch : 1.0f;
        AudioBackend_Sourcef(AudioVoice_Source(voice), AUDIO_PITCH, value * emitterPitch);
    }
}

float Audio_GetSoundPitch(int32_t id)
{
    if (Off()) return 1.0f;
    if (id >= AUDIO_VOICE_BASE) {
        CAudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->pitch : 1.0f;
    }
    CSoundAsset* sound = Audio_GetSound(id);
    return sound ? sound->pitch : 1.0f;
}

float Audio_GetSoundLength(int32_t id)
{
    if (Off()) return -1.0f;
    if (id >= AUDIO_VOICE_BASE) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (voice == nullptr) return -1.0f;
        // A voice has no length of its own, so the question passes to the sound it plays.
        id = voice->soundId;
    }
    CSoundAsset* sound = Audio_GetSound(id);
    if (sound == nullptr) return -1.0f;
    // While its group loads the record is the loader thread's: the length known so far.
    if (AudioGroup_IsLoading(sound->audioGroup)) return sound->length;
    // A stream's length of 0 stands for unknown until its information is read.
    bool unread = sound->UsesStreaming() && sound->sampleRate < 1;
    // A length of 0 or more is already worked out and is returned as stored; a negative one is
    // measured below and kept.
    if (sound->length >= 0 && !unread) return sound->length;
    if (sound->UsesStreaming()) {
        g_Audio.ogg.ReadSoundInfo(sound);
        return sound->length;
    }
    if (sound->buffer < 1) return sound->length;
    int size = 0, channels = 0, bits = 0, frequency = 0;
    // Clears older errors, so that the test after the queries speaks for these four alone.
    AudioBackend_GetError();
    uint32_t buffer = (uint32_t)sound->buffer;
    AudioBackend_GetBufferi(buffer, AUDIO_BUFFER_SIZE, &size);
    AudioBackend_GetBufferi(buffer, AUDIO_BUFFER_CHANNELS, &channels);
    AudioBackend_GetBufferi(buffer, AUDIO_BUFFER_BITS, &bits);
    AudioBackend_GetBufferi(buffer, AUDIO_BUFFER_FREQUENCY, &frequency);
    // A failed measurement is not stored, so the next call tries again.
    if (AudioBackend_GetError() != 0 || !AudioBackend_HasDevice()) return -1.0f;
    // Bytes become samples per channel, then seconds: 176400 bytes of 16-bit stereo give 88200 per
    // channel, 44100 samples and 1 second at 44100 Hz. A count of 0 channels or bits gives 0
    // samples rather than a division by zero.
    int perChannel = channels != 0 ? size / channels : 0;
    int samples = bits / 8 != 0 ? perChannel / (bits / 8) : 0;
    sound->length = (float)samples / (float)frequency;
    return sound->length;
}

void Audio_SetTrackPos(int32_t id, float seconds)
{
    if (Off()) return;
    float position = seconds > 0 ? seconds : 0;
    if (Audio_IsQueueId(id)) {
        dbg_csol->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (id < AUDIO_VOICE_BASE) {
        CSoundAsset* sound = Audio_GetSound(id);
        // For a sound this sets where it starts, not where its playing voices are. A position at
        // or past the end is ignored, as is any position while the length is unknown and reads -1.
        if (sound && position < Audio_GetSoundLength(id)) sound->startPosition = position;
        return;
    }
    CAudioVoice* voice = Audio_FindVoice(id);
    if (voice == nullptr) return;
    CSoundAsset* sound = Audio_GetSound(voice->soundId);
    if (sound && sound->UsesStreaming()) {
        // A stream's source holds just the buffers queued on it, so the streaming manager has to
        // do the seek.
        g_Audio.ogg.SetPosition(voice->sourceIndex, position);
        return;
    }
    if (!AudioVoice_IsPlaying(voice)) return;
    AudioBackend_GetError();
    AudioBackend_Sourcef(AudioVoice_Source(voice), AUDIO_SEC_OFFSET, position);
    int error = AudioBackend_GetError();
    if (error != 0) {
        dbg_csol->Output("OpenAL error: %d (%s)\n", (int)error, "Set track position failed");
    }
}

// The position of a streamed voice: the buffers its channel has played, the
// source's offset in the current one and where the stream started.
static float StreamedTrackPos(const CAudioVoice* voice, CSoundAsset* sound)
{
    // A stream on its way to stopping reports 0, whatever its source still holds.
    if (voice->stopping) return 0;
    if (sound->sampleRate < 1) g_Audio.ogg.ReadSoundInfo(sound);
    int offset = 0;
    AudioBackend_GetError();
    AudioBackend_GetSourcei(AudioVoice_Source(voice), AUDIO_SAMPLE_OFFSET, &offset);
    int error = AudioBackend_GetError();
    if (error != 0) {
        dbg_csol->Output("OpenAL error: %d (%s)\n", (int)error, "Audio_GetTrackPos");
    }
    SOggChannel* channel = g_Audio.ogg.FindChannel(voice->sourceIndex, voice->syncGroup);
    if (channel == nullptr || sound->sampleRate <= 0) return 0;
    int channels = sound->channels > 0 ? sound->channels : 1;
    // A full block holds OGG_BUFFER_BYTES / (2 * channels) samples per channel. If that were
    // 11025, then 4 blocks played, an offset of 4410 and a start at 3 seconds would give 48510 /
    // 44100 + 3 = 4.1 seconds at 44100 Hz.
    float position = (float)(offset + (OGG_BUFFER_BYTES / (2 * channels)) * channel->buffersConsumed) /
                         (float)sound->sampleRate +
                     channel->startOffset;
    // The count runs on over repeats, so a looping voice wraps: 12.5 seconds into a 10-second
    // sound reads 2.5. A voice that does not loop is held at 10.
    if (sound->length > 0 && position > sound->length) {
        return voice->loop ? fmodf(position, sound->length) : sound->length;
    }
    return position;
}

float Audio_GetTrackPos(int32_t id)
{
    if (Off()) return 0;
    // A plain sound id gives the stored start position, the value that Audio_SetTrackPos writes
    // for it.
    if (id < AUDIO_VOICE_BASE && !Audio_IsQueueId(id)) {
        CSoundAsset* sound = Audio_GetSound(id);
        return sound ? sound->startPosition : 0;
    }
    CAudioVoice* voice = nullptr;
    if (Audio_IsQueueId(id)) {
        for (int i = 0; i < g_Audio.voices.list.count && voice == nullptr; i++) {
            CAudioVoice* candidate = g_Audio.voices.list.items[i];
            // A queue is asked for by its own id, so its voice is found by the sound it carries,
            // passing over one that is being stopped.
            if (candidate->stopState == 0 && candidate->soundId == id) voice = candidate;
        }
    } else {
        voice = Audio_FindVoice(id);
    }
    if (voice == nullptr) return 0;
    CSoundAsset* sound = Audio_GetSound(voice->soundId);
    if (sound == nullptr) return 0;
    if (sound->UsesStreaming()) return StreamedTrackPos(voice, sound);
    float offset = 0;
    // A sound that is not streamed is read straight from its source, in seconds; 0 stands if the
    // query writes nothing.
    AudioBackend_GetSourcef(AudioVoice_Source(voice), AUDIO_SEC_OFFSET, &offset);
    return offset;
}

int32_t Audio_GetSoundListenerMask(int32_t id)
{
    // Masks are kept per voice, so a sound id gets the default of 1.
    if (Off() || id < AUDIO_VOICE_BASE) return 1;
    CAudioVoice* voice = Audio_FindVoice(id);
    return voice ? voice->listenerMask : 1;
}

void Audio_SetSoundListenerMask(int32_t id, int32_t mask)
{
    if (Off() || id < AUDIO_VOICE_BASE) return;
    // The mask is just stored on the voice; nothing is sent to its source here.
    if (CAudioVoice* voice = Audio_FindVoice(id)) voice->listenerMask = mask;
}
