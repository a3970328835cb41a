// The sound device: see the header.
#include "audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <dlfcn.h>

#include <cstdlib>

#include "core/Console.h"

static ALCdevice* g_device;
static ALCcontext* g_context;
static bool g_loopback;
static bool g_alut;
static LPALCRENDERSAMPLESSOFT g_render;

static ALCcontext* g_letGo;  // the context an interruption let go

static int g_sourceLimit;
static void (*g_lostHook)();
static bool g_lost;

// The context asks for the sources wanted (OpenAL Soft gives 256 unless
// asked) after the given attributes; the limit is what it gave.
static bool MakeContext(const ALCint* attributes, int sources)
{
    ALCint all[32];
    int n = 0;
    for (; attributes && attributes[n] != 0 && n < 24; n += 2) {
        all[n] = attributes[n];
        all[n + 1] = attributes[n + 1];
    }
    if (sources > AUDIODEVICE_MAX_SOURCES) sources = AUDIODEVICE_MAX_SOURCES;
    all[n++] = ALC_MONO_SOURCES;
    all[n++] = sources > 1 ? sources - 1 : 1;
    all[n++] = ALC_STEREO_SOURCES;
    all[n++] = 1;
    all[n] = 0;
    g_context = alcCreateContext(g_device, all);
    if (g_context == nullptr || !alcMakeContextCurrent(g_context)) {
        if (g_context) alcDestroyContext(g_context);
        g_context = nullptr;
        alcCloseDevice(g_device);
        g_device = nullptr;
        return false;
    }
    if (!g_alut) g_alut = alutInitWithoutContext(nullptr, nullptr) == AL_TRUE;
    ALCint mono = 0, stereo = 0;
    alcGetIntegerv(g_device, ALC_MONO_SOURCES, 1, &mono);
    alcGetIntegerv(g_device, ALC_STEREO_SOURCES, 1, &stereo);
    g_sourceLimit = mono + stereo;
    return true;
}

// ALSA's error handler type: file, line, function, error, format, arguments.
typedef void (*AlsaErrorHandler)(const char*, int, const char*, int, const char*, ...);

static void AlsaSilent(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card the device's libraries print their own lines (OpenAL
// Soft's, and ALSA's, which OpenAL Soft loads) before the runner says it goes
// on silent: they stay quiet unless OpenAL Soft's ALSOFT_LOGLEVEL asks.
static void QuietLibraries()
{
    if (getenv("ALSOFT_LOGLEVEL") != nullptr) return;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    auto setHandler = (int (*)(AlsaErrorHandler))dlsym(alsa, "snd_lib_error_set_handler");
    if (setHandler) setHandler(AlsaSilent);
    // Kept loaded: the handler lives in the library OpenAL Soft loads too.
}

bool AudioDevice_Open(int sources)
{
    // A device already open (the loopback device of a test) is kept.
    if (g_device) return true;
    QuietLibraries();
    g_device = alcOpenDevice(nullptr);
    if (g_device == nullptr || !MakeContext(nullptr, sources)) {
        dbg_csol->Output("No sound device: the game runs without sound\n");
        return false;
    }
    return true;
}

bool AudioDevice_OpenLoopback(int rate, int channels, int sources)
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
    if (!MakeContext(attributes, sources)) return false;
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
    g_sourceLimit = 0;
    g_lost = false;
    g_letGo = nullptr;
}

bool AudioDevice_HasContext() { return alcGetCurrentContext() != nullptr; }

void AudioDevice_LetGoContext()
{
    ALCcontext* current = alcGetCurrentContext();
    if (current == nullptr) return;
    g_letGo = current;
    alcMakeContextCurrent(nullptr);
}

void AudioDevice_TakeBackContext()
{
    if (g_letGo) alcMakeContextCurrent(g_letGo);
    g_letGo = nullptr;
}

void AudioDevice_SetLostHook(void (*hook)()) { g_lostHook = hook; }

// A device without the disconnect extension counts as connected.
static bool AlcConnected()
{
    if (!alcIsExtensionPresent(g_device, "ALC_EXT_disconnect")) return true;
    ALCint connected = 1;
    alcGetIntegerv(g_device, ALC_CONNECTED, 1, &connected);
    return connected != 0;
}

static bool (*g_connected)() = AlcConnected;

void AudioDevice_SetConnectedQuery(bool (*connected)()) { g_connected = connected ? connected : AlcConnected; }

void AudioDevice_Poll()
{
    if (g_device == nullptr || g_lost || g_connected()) return;
    g_lost = true;
    dbg_csol->Output("The sound device was lost\n");
    if (g_lostHook) g_lostHook();
}

int AudioDevice_SourceLimit() { return g_sourceLimit; }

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
