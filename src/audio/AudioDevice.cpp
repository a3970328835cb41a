// The sound device: see the header.
#include "audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <dlfcn.h>

#include <cstdlib>

#include "audio/AudioState.h"
#include "core/Console.h"

static bool g_alut;  // freealut is started once a process

// The record's OpenAL objects in their own types.
static ALCdevice* Device() { return (ALCdevice*)g_Audio.device.device; }
static ALCcontext* Context() { return (ALCcontext*)g_Audio.device.context; }

static void (*g_lostHook)();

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
    g_Audio.device.context = alcCreateContext(Device(), all);
    if (Context() == nullptr || !alcMakeContextCurrent(Context())) {
        if (Context()) alcDestroyContext(Context());
        g_Audio.device.context = nullptr;
        alcCloseDevice(Device());
        g_Audio.device.device = nullptr;
        return false;
    }
    if (!g_alut) g_alut = alutInitWithoutContext(nullptr, nullptr) == AL_TRUE;
    ALCint mono = 0, stereo = 0;
    alcGetIntegerv(Device(), ALC_MONO_SOURCES, 1, &mono);
    alcGetIntegerv(Device(), ALC_STEREO_SOURCES, 1, &stereo);
    g_Audio.device.sourceLimit = mono + stereo;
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
    if (Device()) return true;
    QuietLibraries();
    g_Audio.device.device = alcOpenDevice(nullptr);
    if (Device() == nullptr || !MakeContext(nullptr, sources)) {
        dbg_csol->Output("No sound device: the game runs without sound\n");
        return false;
    }
    return true;
}

bool AudioDevice_OpenLoopback(int rate, int channels, int sources)
{
    AudioDevice_Close();
    auto open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    g_Audio.device.render = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (open == nullptr || g_Audio.device.render == nullptr) return false;
    g_Audio.device.device = open(nullptr);
    if (Device() == nullptr) return false;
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
    g_Audio.device.loopback = true;
    return true;
}

void AudioDevice_Render(float* out, int frames)
{
    if (g_Audio.device.loopback && Device()) ((LPALCRENDERSAMPLESSOFT)g_Audio.device.render)(Device(), out, frames);
}

void AudioDevice_Close()
{
    if (Context()) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(Context());
    }
    if (Device()) alcCloseDevice(Device());
    g_Audio.device = AudioDeviceState{};
}

bool AudioDevice_HasContext() { return alcGetCurrentContext() != nullptr; }

void AudioDevice_LetGoContext()
{
    ALCcontext* current = alcGetCurrentContext();
    if (current == nullptr) return;
    g_Audio.device.letGo = current;
    alcMakeContextCurrent(nullptr);
}

void AudioDevice_TakeBackContext()
{
    if (g_Audio.device.letGo) alcMakeContextCurrent((ALCcontext*)g_Audio.device.letGo);
    g_Audio.device.letGo = nullptr;
}

void AudioDevice_SetLostHook(void (*hook)()) { g_lostHook = hook; }

// A device without the disconnect extension counts as connected.
static bool AlcConnected()
{
    if (!alcIsExtensionPresent(Device(), "ALC_EXT_disconnect")) return true;
    ALCint connected = 1;
    alcGetIntegerv(Device(), ALC_CONNECTED, 1, &connected);
    return connected != 0;
}

static bool (*g_connected)() = AlcConnected;

void AudioDevice_SetConnectedQuery(bool (*connected)()) { g_connected = connected ? connected : AlcConnected; }

void AudioDevice_Poll()
{
    if (Device() == nullptr || g_Audio.device.lost || g_connected()) return;
    g_Audio.device.lost = true;
    dbg_csol->Output("The sound device was lost\n");
    if (g_lostHook) g_lostHook();
}

int AudioDevice_SourceLimit() { return g_Audio.device.sourceLimit; }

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
