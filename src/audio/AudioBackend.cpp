// The back-end choice and the null back end: see the header.
#include "audio/AudioBackend.h"

#include "audio/AudioDevice.h"
#include "audio/SoundSystem.h"

namespace {

// The null back end's operations, from here to NoHasDevice, let callers run their usual path
// without a device. Since no error is ever reported, making sources or buffers looks like success,
// and only the zero names tell the difference.
int NoError() { return 0; }
void NoNames(int count, uint32_t* names)
{
    for (int i = 0; i < count; i++) names[i] = 0;
}
void NoCount(int, const uint32_t*) {}
void NoBufferData(uint32_t, AudioSampleFormat, const void*, int, int) {}
void NoBufferQuery(uint32_t, AudioBufferParam, int*) {}
uint32_t NoFileImage(const void*, int) { return 0; }
// A file image is refused for want of a device.
int NoDevice() { return 1; }
const char* NoDeviceText(int) { return "no sound device"; }
void NoSourcef(uint32_t, AudioSourceParam, float) {}
void NoSource3f(uint32_t, AudioSourceParam, float, float, float) {}
void NoSourcei(uint32_t, AudioSourceParam, int) {}
// The output is left untouched, which is how AudioBackend_SourceState comes to return its
// fallback.
void NoGetSourcef(uint32_t, AudioSourceParam, float*) {}
void NoGetSourcei(uint32_t, AudioSourceParam, int*) {}
void NoSourceAction(uint32_t) {}
void NoQueue(uint32_t, int, const uint32_t*) {}
// Zeroes the caller's array, so it never reads names that were not set.
void NoUnqueue(uint32_t, int count, uint32_t* buffers) { NoNames(count, buffers); }
void NoListenerGain(float) {}
void NoListener3f(AudioSourceParam, float, float, float) {}
void NoOrientation(const float*) {}
void NoDistanceModel(AudioDistanceModel) {}
bool NoHasDevice() { return false; }

// Every operation needs an entry, in the order AudioBackendOps declares them: the inline wrappers
// call through the table without a null check.
const AudioBackendOps g_null = {
    .getError = NoError,
    .genSources = NoNames,
    .deleteSources = NoCount,
    .genBuffers = NoNames,
    .deleteBuffers = NoCount,
    .bufferData = NoBufferData,
    .getBufferi = NoBufferQuery,
    .bufferFromFileImage = NoFileImage,
    .fileError = NoDevice,
    .fileErrorText = NoDeviceText,
    .sourcef = NoSourcef,
    .source3f = NoSource3f,
    .sourcei = NoSourcei,
    .getSourcef = NoGetSourcef,
    .getSourcei = NoGetSourcei,
    .play = NoSourceAction,
    .stop = NoSourceAction,
    .pause = NoSourceAction,
    .rewind = NoSourceAction,
    .queueBuffers = NoQueue,
    .unqueueBuffers = NoUnqueue,
    .listenerGain = NoListenerGain,
    .listener3f = NoListener3f,
    .listenerOrientation = NoOrientation,
    .distanceModel = NoDistanceModel,
    .hasDevice = NoHasDevice,
    .engineSystem = &SoundSystem_Silent,
    .olderSystem = &SoundSystem_Silent,
};

// Must agree with AudioBackend_Ops; both start at OpenAL, and AudioBackend_Choose sets them
// together.
AudioBackendKind g_backend = AUDIO_BACKEND_OPENAL;

}  // namespace

const AudioBackendOps* AudioBackend_Ops = &AudioBackend_OpenAL;

void AudioBackend_Choose(AudioBackendKind kind)
{
    // OpenAL's calls are made only once its libraries are loaded (or known
    // missing, when they have no effect).
    if (kind == AUDIO_BACKEND_OPENAL) AudioDevice_LoadLibrary();
    g_backend = kind;
    AudioBackend_Ops = kind == AUDIO_BACKEND_NULL ? &g_null : &AudioBackend_OpenAL;
}

AudioBackendKind AudioBackend_Chosen() { return g_backend; }

// When the device does not open, the operations are switched to the null table, so
// AudioBackend_Chosen can give a different answer after this call.
void AudioBackend_Start(int sources)
{
    if (g_backend == AUDIO_BACKEND_OPENAL && !AudioDevice_Open(sources)) AudioBackend_Choose(AUDIO_BACKEND_NULL);
}

// Test the returned name, not the error: error is written only on failure, and over the null back
// end it is 0 even then, because the name is 0 without any error.
uint32_t AudioBackend_MakeBuffer(const void* pcm, uint32_t bytes, int channels, int rate, int* error)
{
    // Clears an error left by earlier calls, which would otherwise make this buffer look failed.
    AudioBackend_GetError();
    uint32_t buffer = 0;
    AudioBackend_GenBuffers(1, &buffer);
    int failure = AudioBackend_GetError();
    if (failure == 0 && buffer != 0) {
        AudioBackend_BufferData(buffer, channels == 2 ? AUDIO_FORMAT_STEREO16 : AUDIO_FORMAT_MONO16, pcm, (int)bytes,
                                rate);
        failure = AudioBackend_GetError();
    }
    if (failure == 0 && buffer != 0) return buffer;
    // The name was made but its data was refused, so it is given back here instead of leaking.
    if (buffer != 0) AudioBackend_DeleteBuffers(1, &buffer);
    *error = failure;
    return 0;
}
