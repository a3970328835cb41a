// The back end the audio engine runs over, chosen once at start-up from the
// "-noaudio" switch, before the built-ins are registered: OpenAL Soft (the
// default device, or the loopback device of tests), or none. A device that
// cannot be opened chooses none as well. Each back end hands over the sound
// systems that play over it: the null back end's is silent whatever the game
// asks, and its sound and audio built-ins are registered in their silent
// forms. Nothing else asks which back end was chosen.
//
// Every operation on sources, buffers and the listener goes through the
// chosen back end. The null back end does nothing and answers what a missing
// device means: no error, names of 0, queries leaving their output as the
// caller set it. Sources and buffers are named by 32-bit names (0: none).
// The choice is made while no other thread runs; the Ogg sync thread then
// calls the source, buffer and queue operations of the chosen back end.
#pragma once

#include <cstdint>

enum AudioBackendKind {
    AUDIO_BACKEND_OPENAL,
    AUDIO_BACKEND_NULL,
};

struct SoundSystem;

// Start-up; OpenAL until then.
void AudioBackend_Choose(AudioBackendKind kind);
AudioBackendKind AudioBackend_Chosen();
// Opens the chosen back end's device with room for the sources asked for (a
// device already open is kept); when none can be opened the null back end is
// chosen. Nothing for the null back end.
void AudioBackend_Start(int sources);

enum AudioSourceState {
    AUDIO_SOURCE_INITIAL,
    AUDIO_SOURCE_PLAYING,
    AUDIO_SOURCE_PAUSED,
    AUDIO_SOURCE_STOPPED,
};

// The properties of a source: float ones, 3-vectors and integer ones.
enum AudioSourceParam {
    AUDIO_GAIN,
    AUDIO_PITCH,
    AUDIO_MAX_DISTANCE,
    AUDIO_REFERENCE_DISTANCE,
    AUDIO_ROLLOFF_FACTOR,
    AUDIO_SEC_OFFSET,
    AUDIO_POSITION,
    AUDIO_VELOCITY,
    AUDIO_BUFFER,
    AUDIO_LOOPING,
    AUDIO_SOURCE_RELATIVE,
    AUDIO_SAMPLE_OFFSET,
    AUDIO_SOURCE_STATE,  // an AudioSourceState
    AUDIO_BUFFERS_QUEUED,
    AUDIO_BUFFERS_PROCESSED,
};

enum AudioBufferParam {
    AUDIO_BUFFER_SIZE,
    AUDIO_BUFFER_BITS,
    AUDIO_BUFFER_CHANNELS,
    AUDIO_BUFFER_FREQUENCY,
};

enum AudioSampleFormat {
    AUDIO_FORMAT_MONO8,
    AUDIO_FORMAT_STEREO8,
    AUDIO_FORMAT_MONO16,
    AUDIO_FORMAT_STEREO16,
};

// In the order of audio_falloff_set_model's model numbers.
enum AudioDistanceModel {
    AUDIO_DISTANCE_NONE,
    AUDIO_DISTANCE_INVERSE,
    AUDIO_DISTANCE_INVERSE_CLAMPED,
    AUDIO_DISTANCE_LINEAR,
    AUDIO_DISTANCE_LINEAR_CLAMPED,
    AUDIO_DISTANCE_EXPONENT,
    AUDIO_DISTANCE_EXPONENT_CLAMPED,
};

// The operations of a back end.
struct AudioBackendOps {
    // The error the calls since the last query left (the device's code), and
    // clears it; 0 when none, or when no context is current.
    int (*getError)();
    void (*genSources)(int count, uint32_t* names);
    void (*deleteSources)(int count, const uint32_t* names);
    void (*genBuffers)(int count, uint32_t* names);
    void (*deleteBuffers)(int count, const uint32_t* names);
    void (*bufferData)(uint32_t buffer, AudioSampleFormat format, const void* data, int bytes, int rate);
    void (*getBufferi)(uint32_t buffer, AudioBufferParam param, int* value);
    // A buffer holding a WAV or AU file image; 0 with the reason in
    // fileError when it is not one.
    uint32_t (*bufferFromFileImage)(const void* data, int bytes);
    // The reason of the last file image refused (0 none) and its words.
    int (*fileError)();
    const char* (*fileErrorText)(int error);
    void (*sourcef)(uint32_t source, AudioSourceParam param, float value);
    void (*source3f)(uint32_t source, AudioSourceParam param, float x, float y, float z);
    void (*sourcei)(uint32_t source, AudioSourceParam param, int value);
    void (*getSourcef)(uint32_t source, AudioSourceParam param, float* value);
    void (*getSourcei)(uint32_t source, AudioSourceParam param, int* value);
    void (*play)(uint32_t source);
    void (*stop)(uint32_t source);
    void (*pause)(uint32_t source);
    void (*rewind)(uint32_t source);
    void (*queueBuffers)(uint32_t source, int count, const uint32_t* buffers);
    void (*unqueueBuffers)(uint32_t source, int count, uint32_t* buffers);
    void (*listenerGain)(float gain);
    void (*listener3f)(AudioSourceParam param, float x, float y, float z);  // position, velocity
    void (*listenerOrientation)(const float atAndUp[6]);
    void (*distanceModel)(AudioDistanceModel model);
    // Whether sound is heard: a device with its context current.
    bool (*hasDevice)();
    // The sound systems a game plays through over this back end
    // (SoundSystem.h): for a game of the engine and for one of the older
    // system.
    const SoundSystem* engineSystem;
    const SoundSystem* olderSystem;
};

// The OpenAL Soft back end (AudioBackend_OpenAL.cpp, with the device in
// AudioDevice.cpp).
extern const AudioBackendOps AudioBackend_OpenAL;

// The chosen back end's operations.
extern const AudioBackendOps* AudioBackend_Ops;

inline bool AudioBackend_HasDevice() { return AudioBackend_Ops->hasDevice(); }
inline int AudioBackend_GetError() { return AudioBackend_Ops->getError(); }
inline void AudioBackend_GenSources(int count, uint32_t* names) { AudioBackend_Ops->genSources(count, names); }
inline void AudioBackend_DeleteSources(int count, const uint32_t* names)
{
    AudioBackend_Ops->deleteSources(count, names);
}
inline void AudioBackend_GenBuffers(int count, uint32_t* names) { AudioBackend_Ops->genBuffers(count, names); }
inline void AudioBackend_DeleteBuffers(int count, const uint32_t* names)
{
    AudioBackend_Ops->deleteBuffers(count, names);
}
inline void AudioBackend_BufferData(uint32_t buffer, AudioSampleFormat format, const void* data, int bytes, int rate)
{
    AudioBackend_Ops->bufferData(buffer, format, data, bytes, rate);
}
inline void AudioBackend_GetBufferi(uint32_t buffer, AudioBufferParam param, int* value)
{
    AudioBackend_Ops->getBufferi(buffer, param, value);
}
inline uint32_t AudioBackend_BufferFromFileImage(const void* data, int bytes)
{
    return AudioBackend_Ops->bufferFromFileImage(data, bytes);
}
inline int AudioBackend_FileError() { return AudioBackend_Ops->fileError(); }
inline const char* AudioBackend_FileErrorText(int error) { return AudioBackend_Ops->fileErrorText(error); }
inline void AudioBackend_Sourcef(uint32_t source, AudioSourceParam param, float value)
{
    AudioBackend_Ops->sourcef(source, param, value);
}
inline void AudioBackend_Source3f(uint32_t source, AudioSourceParam param, float x, float y, float z)
{
    AudioBackend_Ops->source3f(source, param, x, y, z);
}
inline void AudioBackend_Sourcei(uint32_t source, AudioSourceParam param, int value)
{
    AudioBackend_Ops->sourcei(source, param, value);
}
inline void AudioBackend_GetSourcef(uint32_t source, AudioSourceParam param, float* value)
{
    AudioBackend_Ops->getSourcef(source, param, value);
}
inline void AudioBackend_GetSourcei(uint32_t source, AudioSourceParam param, int* value)
{
    AudioBackend_Ops->getSourcei(source, param, value);
}
// The source's state; fallback when the back end cannot say.
inline AudioSourceState AudioBackend_SourceState(uint32_t source, AudioSourceState fallback)
{
    int state = fallback;
    AudioBackend_Ops->getSourcei(source, AUDIO_SOURCE_STATE, &state);
    return (AudioSourceState)state;
}
inline void AudioBackend_Play(uint32_t source) { AudioBackend_Ops->play(source); }
inline void AudioBackend_Stop(uint32_t source) { AudioBackend_Ops->stop(source); }
inline void AudioBackend_Pause(uint32_t source) { AudioBackend_Ops->pause(source); }
inline void AudioBackend_Rewind(uint32_t source) { AudioBackend_Ops->rewind(source); }
inline void AudioBackend_QueueBuffers(uint32_t source, int count, const uint32_t* buffers)
{
    AudioBackend_Ops->queueBuffers(source, count, buffers);
}
inline void AudioBackend_UnqueueBuffers(uint32_t source, int count, uint32_t* buffers)
{
    AudioBackend_Ops->unqueueBuffers(source, count, buffers);
}
inline void AudioBackend_ListenerGain(float gain) { AudioBackend_Ops->listenerGain(gain); }
inline void AudioBackend_Listener3f(AudioSourceParam param, float x, float y, float z)
{
    AudioBackend_Ops->listener3f(param, x, y, z);
}
inline void AudioBackend_ListenerOrientation(const float atAndUp[6]) { AudioBackend_Ops->listenerOrientation(atAndUp); }
// A new buffer holding 16-bit PCM of 1 or 2 channels; 0 on failure, with
// the back end's error in error.
uint32_t AudioBackend_MakeBuffer(const void* pcm, uint32_t bytes, int channels, int rate, int* error);

inline void AudioBackend_DistanceModel(AudioDistanceModel model) { AudioBackend_Ops->distanceModel(model); }
