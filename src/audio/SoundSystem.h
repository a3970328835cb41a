// The game's sound system: the older sound interface (sounds on the sound
// channel table, Sound_Main.h and SoundHardware.h) or the audio engine
// (voices, emitters, groups: Audio.h), one interface with three
// implementations. The loader chooses once, when the game's options are
// known; the older system until then. The audio back end hands over the
// system that plays over it (AudioBackend.h): OpenAL the one the game asks
// for, the null back end ("-noaudio", or no device) the silent system, which
// answers as the older system does with no device and keeps the engine's
// sounds out of sight. The frame, the app's interruptions, the sound
// actions, the sound resource built-ins and the built-ins' registration
// reach whichever system plays through it. Game thread only, except that
// the audio-group loader prepares its sounds through it.
#pragma once

#include <cstdint>

#include "core/Builtin.h"

class CSoundAsset;
struct SoundFunctionEntry;

struct SoundSystem {
    bool engine;  // audio_system: 1 for the engine, 0 for the older system
    // Start-up once the device is open: the engine's listener and sources.
    void (*start)();
    // The frame's audio work: the device's poll, the older system's fades,
    // then tick.
    void (*update)();
    // Once a frame, after the older system's fades.
    void (*tick)();
    // The app's interruption and its end: every voice of the engine, the
    // older system's music.
    void (*pause)();
    void (*resume)();
    // A sound by its index, for the actions and the resource built-ins. The
    // older system raises "Trying to play non-existing sound." or "Trying to
    // stop non-existing sound." for a missing one; the engine plays at
    // priority 1.
    const char* (*name)(int index);  // "<undefined>" for none
    bool (*exists)(int index);
    void (*play)(int index, bool loop);
    void (*stop)(int index);
    bool (*isPlaying)(int index);
    // The older system's resource edits; the engine answers 0 and does
    // nothing.
    int (*add)(const char* fileName, int kind, bool preload);
    bool (*replace)(int index, const char* fileName, int kind, bool preload);
    bool (*remove)(int index);  // raises "Trying to delete non-existing sound."
    void (*discard)(int index);
    void (*restore)(int index);
    // The engine's sound table as the game sees it (CSoundAsset.h): making
    // a sound playable and the audio_* look-ups, in view for both systems
    // over a device.
    void (*prepareSound)(CSoundAsset* sound, int group);
    const char* (*soundName)(int32_t id);
    bool (*soundExists)(int32_t id);
    int (*soundType)(int32_t id);
    // The body a built-in of the sound family is registered with
    // (Function_Audio.h).
    BuiltinFunctionProc (*builtin)(const SoundFunctionEntry& entry);
};

// The game's choice, held by g_Audio.system (AudioState.h).
struct SoundSystemState {
    bool newAudio = false;
    bool operator==(const SoundSystemState&) const = default;
};

extern const SoundSystem SoundSystem_Older;
extern const SoundSystem SoundSystem_Engine;
extern const SoundSystem SoundSystem_Silent;

// Whether the game asks for the engine (its new-audio option).
void SoundSystem_Choose(bool newAudio);
// The system the chosen back end hands over for the game's choice.
const SoundSystem* SoundSystem_Current();
