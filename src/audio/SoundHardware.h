// The older sound system's back end: samples played through OpenAL, each
// with four sources that its plays take in turn (a fifth play restarts the
// oldest), one music player for music files (MP3 decoded with libmpg123 onto
// a source of its own), fades that the per-frame tick advances, and the sound
// channel table, whose integer ids the legacy sound records keep. An id is an
// entry index; entries are never reused, so every restore takes a new id (a
// freed entry keeps its slot but loses its OpenAL buffer and sources). With
// the no-audio flag every operation does nothing and answers false or -1.
// Game thread only.
#pragma once

#include <cstdint>

class CStream;

// One loaded sample: its buffer and four sources with that buffer attached.
struct HardwareSample {
    uint32_t buffer = 0;
    uint32_t sources[4] = {};
    int32_t nextSource = 0;
    float volume = 1.0f;
    float fadeStep = 0;
    int32_t fadeFrames = 0;
};

// A channel entry: kind 1 is music (a requested 3 is stored as 1), any other
// kind a sample (null when it has no data or failed to load).
struct SoundChannel {
    uint8_t inUse = 0;
    int32_t kind = 0;
    HardwareSample* sample = nullptr;
};

struct MusicPlayer;

// The older system's hardware, held by g_Audio.hardware (AudioState.h): the
// channel table, the master volume and the music player with its fade.
struct SoundHardwareState {
    bool started = false;
    float masterVolume = 1.0f;
    SoundChannel* channels = nullptr;
    int channelCount = 0;
    MusicPlayer* player = nullptr;
    char* playerPath = nullptr;  // the file the player was made for; null after a stop
    char musicName[256] = {};
    float musicVolume = 1.0f;
    float musicFadeVolume = 1.0f;
    float musicFadeStep = 0;
    int32_t musicFadeFrames = 0;
    char* musicFile = nullptr;  // the sound file whose play started the music
    bool operator==(const SoundHardwareState&) const = default;
};

const int SOUND_MUSIC = 1;

// Makes the hardware (master volume 1.0), opens the sound device unless the
// no-audio flag is set, empties the channel table, then starts the audio
// engine. 0.
int Sound_InitHardware();
// Once a frame: the sound system's update, SoundHardware_Update for both
// systems over a device (nothing without one).
void Audio_Update();
// The device's poll, the fades of this system, then the system's tick.
void SoundHardware_Update();
// Stops everything, frees every sample and the music, empties the table (the
// end of the run, tests).
void Sound_ShutdownHardware();
// The end of the run, whatever ended it (the game's end, -headless, a fatal
// error, a signal): joins every audio thread (streaming, sync groups, group
// loaders), empties both sound systems and closes the device, so that
// nothing is inside OpenAL when the process exits. Again: nothing more.
void Sound_Shutdown();

// data: u32 byte length, then a WAV or AU image (null: none). A music kind
// gets no sample. The entry's id, whether or not a sample was made.
int Sound_LoadSample(const uint8_t* data, int kind);
int Sound_LoadSampleFromStream(const CStream* stream, int kind);
// Frees the entry's OpenAL buffer and sources; the id stays taken.
void Sound_FreeSample(int id);
void Sound_Play(const char* fileName, int id, bool loop);
void Sound_Stop(const char* fileName, int id);
bool Sound_IsPlaying(const char* fileName, int id);
void Sound_StopAll();
// Fades the entry's sample, or the music for a music entry, to volume over
// the time turned into frames (at least one).
void Sound_SetVolume(int id, int fadeMs, double volume);
// Takes effect at the next play or fade step.
void Sound_SetGlobalVolume(float volume);

// What this platform has not: these do nothing.
void Sound_SetPan(int id, double pan);
void Sound_SetEffects(int id, int effects);
void Sound_SetTempo(double factor);
void Sound_SetSearchDirectory(const char* path);

// The table as the tests and the debug display see it.
int Sound_ChannelCount();
const SoundChannel* Sound_GetChannel(int id);
float Sound_GetGlobalVolume();

// The older system's part of the app's interruption (SoundSystem.h): the
// music player pauses and resumes (nothing before the hardware started).
void Audio_PauseLegacyMusic();
void Audio_ResumeLegacyMusic();

// The music player.
void SoundHardware_PlayMP3(const char* fileName, bool loop);
void SoundHardware_PlayMIDI(const char* fileName, bool loop);
void SoundHardware_StopMusic();
bool SoundHardware_IsMusicPlaying();
void SoundHardware_PauseMusic();
void SoundHardware_ResumeMusic();
// The music name last played ("" when none) and the volumes.
const char* SoundHardware_MusicName();
float SoundHardware_MusicVolume();
float SoundHardware_MusicFadeVolume();
// The music player's OpenAL source (0 without a player).
uint32_t SoundHardware_MusicSource();
