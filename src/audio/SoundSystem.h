// The game's sound system: the older sound interface (sounds on the sound
// channel table, Sound_Main.h and SoundHardware.h) or the audio engine
// (voices, emitters, groups: Audio.h), one interface with two
// implementations. The loader chooses once, when the game's options are
// known (the engine needs an audio back end too); the older system until
// then. The frame, the app's interruptions, the sound actions and the sound
// resource built-ins reach whichever system plays through it. Game thread
// only.
#pragma once

struct SoundSystem {
    bool engine;  // audio_system: 1 for the engine, 0 for the older system
    // Start-up once the device is open: the engine's listener and sources.
    void (*start)();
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
};

// The engine when the game asks for it and an audio back end was chosen,
// else the older system.
void SoundSystem_Choose(bool newAudio);
const SoundSystem* SoundSystem_Current();
