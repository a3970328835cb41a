// The one seam through which the runner opens its sound device: the default
// OpenAL device with the one context of both sound systems, or (tests) OpenAL
// Soft's loopback device, whose output advances only when it is rendered.
// freealut is started without a context of its own, for its WAV reader.
// Game thread only (the start-up thread is this module's own).
#pragma once

#include <cstdint>

// The open device, held by g_Audio.device (AudioState.h); the OpenAL
// objects are opaque outside the back end.
struct AudioDeviceState {
    void* device = nullptr;   // ALCdevice
    void* context = nullptr;  // ALCcontext
    void* letGo = nullptr;    // the context an interruption let go
    void* render = nullptr;   // the loopback device's alcRenderSamplesSOFT
    bool loopback = false;
    int sourceLimit = 0;
    bool lost = false;
    int fileError = 0;  // the reason of the last file image refused
    bool operator==(const AudioDeviceState&) const = default;
};

// The most sources a context is asked for.
const int AUDIODEVICE_MAX_SOURCES = 8192;
// The sources a context is asked for unless told otherwise: the engine's
// 128 voices, room for audio_channel_num and sync groups, and the legacy
// samples' four each.
const int AUDIODEVICE_DEFAULT_SOURCES = 1024;

// OpenAL Soft and freealut are loaded at run time (audio/OpenALLibrary.h).
// Start-up (game thread, once, unless "-noaudio"): loads them and opens the
// default device on a thread of its own, which AudioDevice_Open (or Close,
// or the process's exit) joins.
void AudioDevice_StartOpening();
// Loads the libraries (waiting for the start-up thread's load); false when
// they cannot be loaded: OpenAL's calls then have no effect.
bool AudioDevice_LoadLibrary();
// Opens the default device (the one the start-up thread opened, when it ran)
// and makes its context current with the sources asked for (a device already
// open is kept). Without a device, or without the libraries, it logs why and
// answers false: the run goes on silent, every OpenAL call then having no
// effect.
bool AudioDevice_Open(int sources = AUDIODEVICE_DEFAULT_SOURCES);
// Opens the loopback device rendering 32-bit float samples of the given
// channel count (1 or 2) at rate, with the output limiter off; false when it
// cannot be made.
bool AudioDevice_OpenLoopback(int rate, int channels, int sources = AUDIODEVICE_DEFAULT_SOURCES);
// The sources the open context gave (0 without one).
int AudioDevice_SourceLimit();
// Renders frames of the loopback device into out (frames x channels floats);
// nothing for another device.
void AudioDevice_Render(float* out, int frames);
// Closes whatever device is open (the context first), after joining the
// start-up thread (a device it opened that nobody took is closed too).
void AudioDevice_Close();
// Whether a context is current.
bool AudioDevice_HasContext();

// The platform's audio interruption: the current context is let go (kept)
// and made current again; taking back without a context kept does nothing.
void AudioDevice_LetGoContext();
void AudioDevice_TakeBackContext();

// Called once (game thread) when the open device reports that it was lost
// (ALC_CONNECTED of ALC_EXT_disconnect): the platform's audio interruption.
void AudioDevice_SetLostHook(void (*hook)());
// Once per frame: asks the device whether it is still connected and calls
// the hook the first time it is not.
void AudioDevice_Poll();
// Swaps the query the poll asks (tests lose the device through it); null
// puts ALC_CONNECTED back.
void AudioDevice_SetConnectedQuery(bool (*connected)());

// The capture devices recorders open (16000 Hz mono 16-bit): OpenAL's
// capture devices unless a test installs its own.
struct AudioCaptureDevice {
    // The device names, each ended by a NUL byte and the list by an empty
    // name; null when there is none.
    const char* (*deviceNames)();
    // The opened device, null when it cannot be opened.
    void* (*open)(const char* name, int rate, int bufferSamples);
    void (*start)(void* device);
    void (*stop)(void* device);
    void (*close)(void* device);
    int (*available)(void* device);  // samples waiting
    void (*capture)(void* device, void* out, int samples);
};
const AudioCaptureDevice* AudioDevice_Capture();
// Installs a capture device (null: OpenAL's again).
void AudioDevice_SetCapture(const AudioCaptureDevice* device);
