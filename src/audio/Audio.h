// The audio engine: the newer sound system, the one SoundSystem.h chooses
// when the game's options set the new-audio flag. It owns the OpenAL sources
// (voice i plays on source i), start-up, the channel count, the
// once-per-frame tick (gain fades, stop requests, emitter positions),
// pausing, resuming and suspending, and the stop of every voice at the end
// of the game. With the "-noaudio" switch, or for a game of the older system,
// every operation answers its failure value (-1 for ids, 0 for flags and
// counts, "<undefined>" for names) without touching OpenAL: such a game never
// starts the engine, and the calls that would make voices, emitters, sync
// groups or sources refuse. OpenAL errors are only logged. Game thread only.
#pragma once

#include <cstdint>

// The engine is the sound system the back end hands over (never the null
// back end's: "-noaudio", or no device).
bool Audio_IsNewAudio();

// The engine's sources and suspension, held by g_Audio.engine (AudioState.h).
struct AudioEngineState {
    uint32_t* sourceNames = nullptr;  // voice i plays on source i
    int32_t sourceCount = 0;
    int32_t maxVoices = 127;  // 127 before the sources are made
    bool suspended = false;
    bool operator==(const AudioEngineState&) const = default;
};


// Start-up after the device is open: listener, 128 sources, the distance
// model and the listener's frame.
void Audio_Init();
// Makes count sources, or (when fewer are free) the most free, four at a
// time; the source count says how many.
void Audio_CreateSources(int count);
// audio_channel_num: max(count, 2), at most the sources the device gives,
// plus its remainder by 4 (less 4 while above that limit).
void Audio_SetChannelCount(int count);
void Audio_Tick();
void Audio_StopAll(bool immediate);
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_Suspend();
void Audio_Resume();
bool Audio_IsSuspended();
// Logs the pending OpenAL error with its label (none: the short line).
void Audio_CheckError(const char* label);
// The frame rate that turns fade times into frames, from the game's clock
// as handed in at start-up (30 until then).
int Audio_FadeFps();
void Audio_SetFrameRate(int (*rate)());

// Stops every voice, deletes the sources and empties every table (the end
// of the run, tests).
void Audio_Shutdown();
