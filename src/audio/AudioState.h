// The state of the audio subsystem: one record per module, all held by
// g_Audio, each field with its default, the state before a game loads.
// Audio_ResetState stops and frees what the records own (voices, streams
// with their threads, sync groups, groups, recorders, the sounds of both
// systems, the older system's channels and music, the sources and the
// device) and puts every record back to its defaults. Kept across it: the
// back end chosen at start-up (AudioBackend.h), freealut's one start, and
// the hooks installed at start-up or by tests (the frame rate, the debug
// word, the lost-device hook, the connection query, the capture device).
// Game thread, except what the streaming and group-loading threads read
// (see their modules).
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/Audio.h"
#include "audio/AudioDevice.h"
#include "audio/AudioGroup.h"
#include "audio/AudioRecorder.h"
#include "audio/CAudioEmitter.h"
#include "audio/CAudioVoice.h"
#include "audio/COggAudio.h"
#include "audio/CSoundAsset.h"
#include "audio/SoundHardware.h"
#include "audio/SoundSystem.h"
#include "audio/Sound_Main.h"

struct AudioState {
    AudioEngineState engine;
    AudioVoiceState voices;
    AudioEmitterState emitters;
    SoundAssetState assets;
    AudioGroupTable groups;
    AudioRecorderState recorders;
    COggAudio ogg;  // the streaming manager
    // Read by every streaming and sync-group thread at the top of each pass.
    std::atomic<uint8_t> oggSuspendFlag{0};
    SoundHardwareState hardware;
    SoundTableState legacy;
    SoundSystemState system;
    AudioDeviceState device;
};

extern AudioState g_Audio;

// Stops and frees everything both sound systems hold, closes the device and
// puts every record back to its defaults (the reset-all).
void Audio_ResetState();
