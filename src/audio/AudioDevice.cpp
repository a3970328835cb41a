// The sound device: see the header.
#include "audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include "core/Console.h"

static ALCdevice* g_device;
static ALCcontext* g_context;
static bool g_loopback;
static bool g_alut;
static LPALCRENDERSAMPLESSOFT g_render;

static bool MakeContext(const ALCint* attributes)
{
    g_context = alcCreateContext(g_device, attributes);
    if (g_context == nullptr || !alcMakeContextCurrent(g_context)) {
        if (g_context) alcDestroyContext(g_context);
        g_context = nullptr;
        alcCloseDevice(g_device);
        g_device = nullptr;
        return false;
    }
    if (!g_alut) g_alut = alutInitWithoutContext(nullptr, nullptr) == AL_TRUE;
    return true;
}

bool AudioDevice_Open()
{
    // A device already open (the loopback device of a test) is kept.
    if (g_device) return true;
    g_device = alcOpenDevice(nullptr);
    if (g_device == nullptr || !MakeContext(nullptr)) {
        dbg_csol->Output("No sound device: the game runs without sound\n");
        return false;
    }
    return true;
}

bool AudioDevice_OpenLoopback(int rate, int channels)
{
    AudioDevice_Close();
    auto open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    g_render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (open == nullptr || g_render == nullptr) return false;
    g_device = open(nullptr);
    if (g_device == nullptr) return false;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 channels == 2 ? ALC_STEREO_SOFT : ALC_MONO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 rate,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    if (!MakeContext(attributes)) return false;
    g_loopback = true;
    return true;
}

void AudioDevice_Render(float* out, int frames)
{
    if (g_loopback && g_device) g_render(g_device, out, frames);
}

void AudioDevice_Close()
{
    if (g_context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g_context);
    }
    if (g_device) alcCloseDevice(g_device);
    g_context = nullptr;
    g_device = nullptr;
    g_loopback = false;
}

bool AudioDevice_HasContext() { return alcGetCurrentContext() != nullptr; }

// ---- Capture ----

namespace {

const char* CaptureNames() { return alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER); }

void* CaptureOpen(const char* name, int rate, int bufferSamples)
{
    return alcCaptureOpenDevice(name, (ALCuint)rate, AL_FORMAT_MONO16, bufferSamples);
}

void CaptureStart(void* device) { alcCaptureStart((ALCdevice*)device); }
void CaptureStop(void* device) { alcCaptureStop((ALCdevice*)device); }
void CaptureClose(void* device) { alcCaptureCloseDevice((ALCdevice*)device); }

int CaptureAvailable(void* device)
{
    ALCint samples = 0;
    alcGetIntegerv((ALCdevice*)device, ALC_CAPTURE_SAMPLES, 1, &samples);
    return samples;
}

void CaptureSamples(void* device, void* out, int samples) { alcCaptureSamples((ALCdevice*)device, out, samples); }

const AudioCaptureDevice g_openALCapture = {CaptureNames, CaptureOpen,      CaptureStart,  CaptureStop,
                                            CaptureClose, CaptureAvailable, CaptureSamples};
const AudioCaptureDevice* g_capture = &g_openALCapture;

}  // namespace

const AudioCaptureDevice* AudioDevice_Capture() { return g_capture; }

void AudioDevice_SetCapture(const AudioCaptureDevice* device) { g_capture = device ? device : &g_openALCapture; }
