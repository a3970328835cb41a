// The sound device: see the header.
#include "audio/AudioDevice.h"

#include <dlfcn.h>

#include <cstdlib>
#include <thread>

#include "audio/AudioState.h"
#include "audio/OpenALLibrary.h"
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
    g_Audio.device.context = AL.alcCreateContext(Device(), all);
    if (Context() == nullptr || !AL.alcMakeContextCurrent(Context())) {
        if (Context()) AL.alcDestroyContext(Context());
        g_Audio.device.context = nullptr;
        AL.alcCloseDevice(Device());
        g_Audio.device.device = nullptr;
        return false;
    }
    if (!g_alut) g_alut = AL.alutInitWithoutContext(nullptr, nullptr) == AL_TRUE;
    ALCint mono = 0, stereo = 0;
    AL.alcGetIntegerv(Device(), ALC_MONO_SOURCES, 1, &mono);
    AL.alcGetIntegerv(Device(), ALC_STEREO_SOURCES, 1, &stereo);
    g_Audio.device.sourceLimit = mono + stereo;
    return true;
}

// ALSA's error handler type: file, line, function, error, format, arguments.
typedef void (*AlsaErrorHandler)(const char*, int, const char*, int, const char*, ...);

static void AlsaSilent(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card the device's libraries print their own lines (OpenAL
// Soft's, and ALSA's, which OpenAL Soft loads) before the runner says it goes
// on silent: they stay quiet unless OpenAL Soft's ALSOFT_LOGLEVEL asks. The
// environment is set here, on the game thread, before any thread opens.
static bool g_quiet;  // ALSA's lines to be silenced when a device opens

static void QuietEnvironment()
{
    static bool done;
    if (done) return;
    done = true;
    if (getenv("ALSOFT_LOGLEVEL") != nullptr) return;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    g_quiet = true;
}

static void QuietAlsa()
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    auto setHandler = (int (*)(AlsaErrorHandler))dlsym(alsa, "snd_lib_error_set_handler");
    if (setHandler) setHandler(AlsaSilent);
    // Kept loaded: the handler lives in the library OpenAL Soft loads too.
}

// ---- Opening the default device ----
// Loading the libraries and finding a device take a while (OpenAL Soft tries
// each of its back ends in turn), so the runner starts both on a thread of
// their own while its window comes up; the game thread takes the result where
// it opens the device, joining the thread. Nothing else touches these.

static std::thread g_opening;
static bool g_openedEarly;        // a thread was started and its result not yet taken
static ALCdevice* g_earlyDevice;  // what it opened, until taken

static void OpenDefault()
{
    if (!OpenALLibrary_Load()) return;
    if (g_quiet) QuietAlsa();
    g_earlyDevice = AL.alcOpenDevice(nullptr);
}

// The thread's device, once it has ended (null when it opened none).
static ALCdevice* TakeEarlyDevice()
{
    if (g_opening.joinable()) g_opening.join();
    ALCdevice* device = g_earlyDevice;
    g_earlyDevice = nullptr;
    g_openedEarly = false;
    return device;
}

// Every way out: the thread is joined before OpenAL Soft's own clean-up runs
// and a device that nobody took is closed.
static void EndOpening()
{
    ALCdevice* device = TakeEarlyDevice();
    if (device) AL.alcCloseDevice(device);
}

void AudioDevice_StartOpening()
{
    if (g_opening.joinable() || g_openedEarly || Device()) return;
    QuietEnvironment();
    g_openedEarly = true;
    static bool atExit = atexit(EndOpening) == 0;
    (void)atExit;
    g_opening = std::thread(OpenDefault);
}

bool AudioDevice_LoadLibrary()
{
    QuietEnvironment();
    return OpenALLibrary_Load();
}

// The line that says the run goes on silent, after the reason a library
// could not be loaded.
static bool NoDevice()
{
    if (!OpenALLibrary_Load()) dbg_csol->Output("Sound library not loaded: %s\n", OpenALLibrary_Failure());
    dbg_csol->Output("No sound device: the game runs without sound\n");
    return false;
}

bool AudioDevice_Open(int sources)
{
    // A device already open (the loopback device of a test) is kept.
    if (Device()) return true;
    if (g_openedEarly) {
        g_Audio.device.device = TakeEarlyDevice();
    } else if (AudioDevice_LoadLibrary()) {
        if (g_quiet) QuietAlsa();
        g_Audio.device.device = AL.alcOpenDevice(nullptr);
    }
    if (Device() == nullptr || !MakeContext(nullptr, sources)) return NoDevice();
    return true;
}

bool AudioDevice_OpenLoopback(int rate, int channels, int sources)
{
    AudioDevice_Close();
    if (!AudioDevice_LoadLibrary()) return false;
    auto open = (LPALCLOOPBACKOPENDEVICESOFT)AL.alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    g_Audio.device.render = AL.alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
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
    EndOpening();
    if (Context()) {
        AL.alcMakeContextCurrent(nullptr);
        AL.alcDestroyContext(Context());
    }
    if (Device()) AL.alcCloseDevice(Device());
    g_Audio.device = AudioDeviceState{};
}

bool AudioDevice_HasContext() { return AL.alcGetCurrentContext() != nullptr; }

void AudioDevice_LetGoContext()
{
    ALCcontext* current = AL.alcGetCurrentContext();
    if (current == nullptr) return;
    g_Audio.device.letGo = current;
    AL.alcMakeContextCurrent(nullptr);
}

void AudioDevice_TakeBackContext()
{
    if (g_Audio.device.letGo) AL.alcMakeContextCurrent((ALCcontext*)g_Audio.device.letGo);
    g_Audio.device.letGo = nullptr;
}

void AudioDevice_SetLostHook(void (*hook)()) { g_lostHook = hook; }

// A device without the disconnect extension counts as connected.
static bool AlcConnected()
{
    if (!AL.alcIsExtensionPresent(Device(), "ALC_EXT_disconnect")) return true;
    ALCint connected = 1;
    AL.alcGetIntegerv(Device(), ALC_CONNECTED, 1, &connected);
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

// Recorders work without a playing device ("-noaudio" too): the library is
// loaded for them.
const char* CaptureNames()
{
    OpenALLibrary_Load();
    return AL.alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
}

void* CaptureOpen(const char* name, int rate, int bufferSamples)
{
    OpenALLibrary_Load();
    return AL.alcCaptureOpenDevice(name, (ALCuint)rate, AL_FORMAT_MONO16, bufferSamples);
}

void CaptureStart(void* device) { AL.alcCaptureStart((ALCdevice*)device); }
void CaptureStop(void* device) { AL.alcCaptureStop((ALCdevice*)device); }
void CaptureClose(void* device) { AL.alcCaptureCloseDevice((ALCdevice*)device); }

int CaptureAvailable(void* device)
{
    ALCint samples = 0;
    AL.alcGetIntegerv((ALCdevice*)device, ALC_CAPTURE_SAMPLES, 1, &samples);
    return samples;
}

void CaptureSamples(void* device, void* out, int samples) { AL.alcCaptureSamples((ALCdevice*)device, out, samples); }

const AudioCaptureDevice g_openALCapture = {CaptureNames, CaptureOpen,      CaptureStart,  CaptureStop,
                                            CaptureClose, CaptureAvailable, CaptureSamples};
const AudioCaptureDevice* g_capture = &g_openALCapture;

}  // namespace

const AudioCaptureDevice* AudioDevice_Capture() { return g_capture; }

void AudioDevice_SetCapture(const AudioCaptureDevice* device) { g_capture = device ? device : &g_openALCapture; }
