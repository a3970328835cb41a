// The OpenAL Soft back end's sources, buffers and listener (its device is
// AudioDevice.cpp). Our parameter and state names map onto OpenAL's here; a
// query OpenAL refuses leaves its output as the caller set it.
#include <climits>

#include "audio/AudioBackend.h"
#include "audio/AudioState.h"
#include "audio/AudioDevice.h"
#include "audio/OpenALLibrary.h"
#include "audio/SoundSystem.h"

namespace {

// Translates the engine's audio calls into OpenAL and alut calls, and gathers the functions in one
// table of operations at the end. Enum arguments are turned into OpenAL constants by lookup arrays
// indexed with the enum's own value, so each array must keep its enum's order, and a value past
// its end must not be passed. OpenAL failures are left in its error state for GetError to collect,
// while alut's file errors are kept in g_Audio.device.fileError between BufferFromFileImage and
// FileError.
ALenum SourceParam(AudioSourceParam param)
{
    static const ALenum PARAMS[] = {
        AL_GAIN,   AL_PITCH,   AL_MAX_DISTANCE,    AL_REFERENCE_DISTANCE, AL_ROLLOFF_FACTOR,
        AL_SEC_OFFSET, AL_POSITION, AL_VELOCITY,   AL_BUFFER,             AL_LOOPING,
        AL_SOURCE_RELATIVE, AL_SAMPLE_OFFSET, AL_SOURCE_STATE, AL_BUFFERS_QUEUED, AL_BUFFERS_PROCESSED,
    };
    return PARAMS[param];
}

ALenum Format(AudioSampleFormat format)
{
    // Indexed by the format's value: 0 gives AL_FORMAT_MONO8 and 3 gives AL_FORMAT_STEREO16.
    static const ALenum FORMATS[] = {AL_FORMAT_MONO8, AL_FORMAT_STEREO8, AL_FORMAT_MONO16, AL_FORMAT_STEREO16};
    return FORMATS[format];
}

int GetError()
{
    // Reading the error also clears it, so a second call reports only what failed since. With no
    // context current the answer is 0, whatever alGetError returned, so a silent run shows no
    // errors.
    ALenum error = AL.alGetError();
    return AudioDevice_HasContext() ? (int)error : 0;
}

void GenSources(int count, uint32_t* names) { AL.alGenSources(count, names); }
void DeleteSources(int count, const uint32_t* names) { AL.alDeleteSources(count, names); }
void GenBuffers(int count, uint32_t* names) { AL.alGenBuffers(count, names); }
// OpenAL refuses to delete a buffer that a source still holds, so detach or unqueue it first.
void DeleteBuffers(int count, const uint32_t* names) { AL.alDeleteBuffers(count, names); }

void BufferData(uint32_t buffer, AudioSampleFormat format, const void* data, int bytes, int rate)
{
    // OpenAL copies the samples before it returns, so the caller may free data afterwards.
    AL.alBufferData(buffer, Format(format), data, bytes, rate);
}

void GetBufferi(uint32_t buffer, AudioBufferParam param, int* value)
{
    static const ALenum PARAMS[] = {AL_SIZE, AL_BITS, AL_CHANNELS, AL_FREQUENCY};
    AL.alGetBufferi(buffer, PARAMS[param], value);
}

// alut keeps its last error until asked: the reason of the last refusal.

uint32_t BufferFromFileImage(const void* data, int bytes)
{
    // Reading the error first empties it. Otherwise an older failure could be taken for this
    // call's, and a good buffer would be answered as 0.
    AL.alutGetError();
    ALuint buffer = AL.alutCreateBufferFromFileImage(data, bytes);
    // Written on success too, so a refusal that was never asked about does not outlive the next
    // good load.
    g_Audio.device.fileError = (int)AL.alutGetError();
    return g_Audio.device.fileError == ALUT_ERROR_NO_ERROR ? buffer : 0;
}

int FileError()
{
    // Read and reset: the reason is given once, and a second call answers ALUT_ERROR_NO_ERROR.
    int error = g_Audio.device.fileError;
    g_Audio.device.fileError = ALUT_ERROR_NO_ERROR;
    return error;
}

const char* FileErrorText(int error) { return AL.alutGetErrorString(error); }

void Sourcef(uint32_t source, AudioSourceParam param, float value) { AL.alSourcef(source, SourceParam(param), value); }

void Source3f(uint32_t source, AudioSourceParam param, float x, float y, float z)
{
    AL.alSource3f(source, SourceParam(param), x, y, z);
}

void Sourcei(uint32_t source, AudioSourceParam param, int value)
{
    // OpenAL accepts just AL_TRUE or AL_FALSE for these two, so any nonzero value, such as 5,
    // becomes AL_TRUE. Other parameters pass through unchanged.
    if (param == AUDIO_LOOPING || param == AUDIO_SOURCE_RELATIVE) value = value ? AL_TRUE : AL_FALSE;
    AL.alSourcei(source, SourceParam(param), value);
}

void GetSourcef(uint32_t source, AudioSourceParam param, float* value)
{
    AL.alGetSourcef(source, SourceParam(param), value);
}

void GetSourcei(uint32_t source, AudioSourceParam param, int* value)
{
    // A refused query writes nothing, so INT_MIN still standing afterwards means there is no
    // answer, and *value is left alone.
    ALint got = INT_MIN;
    AL.alGetSourcei(source, SourceParam(param), &got);
    if (got == INT_MIN) return;
    if (param != AUDIO_SOURCE_STATE) {
        *value = got;
        return;
    }
    // The state is translated back from OpenAL's constant, so callers compare with AUDIO_SOURCE_
    // values: AL_PAUSED arrives as AUDIO_SOURCE_PAUSED. An unknown state leaves *value untouched.
    switch (got) {
    case AL_INITIAL: *value = AUDIO_SOURCE_INITIAL; break;
    case AL_PLAYING: *value = AUDIO_SOURCE_PLAYING; break;
    case AL_PAUSED: *value = AUDIO_SOURCE_PAUSED; break;
    case AL_STOPPED: *value = AUDIO_SOURCE_STOPPED; break;
    default: break;
    }
}

void Play(uint32_t source) { AL.alSourcePlay(source); }
void Stop(uint32_t source) { AL.alSourceStop(source); }
void Pause(uint32_t source) { AL.alSourcePause(source); }
void Rewind(uint32_t source) { AL.alSourceRewind(source); }
void QueueBuffers(uint32_t source, int count, const uint32_t* buffers) { AL.alSourceQueueBuffers(source, count, buffers); }
// Just buffers the source has finished with can be taken off; asking for more than
// AL_BUFFERS_PROCESSED is refused.
void UnqueueBuffers(uint32_t source, int count, uint32_t* buffers) { AL.alSourceUnqueueBuffers(source, count, buffers); }
void ListenerGain(float gain) { AL.alListenerf(AL_GAIN, gain); }
// Shares the sources' parameter table, but of its entries OpenAL takes only position and velocity
// as a listener's triple.
void Listener3f(AudioSourceParam param, float x, float y, float z) { AL.alListener3f(SourceParam(param), x, y, z); }
void ListenerOrientation(const float atAndUp[6]) { AL.alListenerfv(AL_ORIENTATION, atAndUp); }

void DistanceModel(AudioDistanceModel model)
{
    static const ALenum MODELS[] = {AL_NONE,
                                    AL_INVERSE_DISTANCE,
                                    AL_INVERSE_DISTANCE_CLAMPED,
                                    AL_LINEAR_DISTANCE,
                                    AL_LINEAR_DISTANCE_CLAMPED,
                                    AL_EXPONENT_DISTANCE,
                                    AL_EXPONENT_DISTANCE_CLAMPED};
    AL.alDistanceModel(MODELS[model]);
}

}  // namespace

// hasDevice asks for a current context, not an open device, so it answers false while an
// interruption has let the context go.
const AudioBackendOps AudioBackend_OpenAL = {
    .getError = GetError,
    .genSources = GenSources,
    .deleteSources = DeleteSources,
    .genBuffers = GenBuffers,
    .deleteBuffers = DeleteBuffers,
    .bufferData = BufferData,
    .getBufferi = GetBufferi,
    .bufferFromFileImage = BufferFromFileImage,
    .fileError = FileError,
    .fileErrorText = FileErrorText,
    .sourcef = Sourcef,
    .source3f = Source3f,
    .sourcei = Sourcei,
    .getSourcef = GetSourcef,
    .getSourcei = GetSourcei,
    .play = Play,
    .stop = Stop,
    .pause = Pause,
    .rewind = Rewind,
    .queueBuffers = QueueBuffers,
    .unqueueBuffers = UnqueueBuffers,
    .listenerGain = ListenerGain,
    .listener3f = Listener3f,
    .listenerOrientation = ListenerOrientation,
    .distanceModel = DistanceModel,
    .hasDevice = AudioDevice_HasContext,
    .engineSystem = &SoundSystem_Engine,
    .olderSystem = &SoundSystem_Older,
};
