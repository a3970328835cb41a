// Sound assets and the audio id space. Every sound the engine plays is a
// CSoundAsset: the game's sounds from the SOND chunk (their data bound from
// an AUDO chunk and made playable by Audio_PrepareSound) and the records made
// at run time (buffer sounds, play queues, streams). Ids: 0 up to the sound
// count - 1 the sound table; 100000 + i buffer sounds, 200000 + i play
// queues, 300000 + i streams; 400000 and up the instance id of one play.
// The tables own their records; audio data points into the loaded game image
// (or a group file), which outlives the records. Game thread only.
#pragma once

#include <cstdint>

#include "audio/cARRAY.h"

struct CAudioVoice;
struct FormChunk;

const int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
const int32_t AUDIO_QUEUE_BASE = 200000;
const int32_t AUDIO_STREAM_BASE = 300000;
const int32_t AUDIO_VOICE_BASE = 400000;

// OpenAL buffer value of a record made at run time and of a freed buffer;
// a game sound holds 0 until it is prepared.
const int32_t AUDIO_NO_BUFFER = -1;

struct CSoundAsset {
    char* fileName = nullptr;  // owned
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* audioData = nullptr;  // u32 length, then the bytes (checked to lie in their file)
    int32_t sourceBuffer = 0;
    int32_t audioDataIndex = 0;
    int32_t buffer = 0;  // OpenAL buffer name; below 1: none
    float fadeStep = 0;
    int32_t fadeCount = 0;
    uint8_t streamed = 0;
    uint8_t compressed = 0;
    uint8_t decompressAtLoad = 0;
    uint8_t destroyed = 0;
    const uint8_t* compressedData = nullptr;
    int32_t compressedLength = 0;
    char* resolvedPath = nullptr;  // owned
    float length = -1.0f;
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startPosition = 0;
    int32_t audioGroup = 0;
    int32_t queueFormat = 0;
    int32_t queueChannels = 0;
    CAudioVoice* queueVoice = nullptr;
    uint8_t singleInstance = 0;

    ~CSoundAsset();
    // The sound is played by the streaming threads (streamed or compressed).
    bool UsesStreaming() const { return streamed != 0 || compressed != 0; }
    // Frees the texts and the buffer, clears the queue voice.
    void Release();
    // Deletes the OpenAL buffer when there is one; the name becomes none.
    void FreeBuffer();
};

// The sound tables, held by g_Audio.assets (AudioState.h): the game's sounds
// and their names (same order), and the run-time tables of buffer sounds,
// play queues and streams.
struct SoundAssetState {
    cARRAY_CLASS<CSoundAsset> sounds;
    cARRAY_MEMORY names;
    cARRAY_CLASS<CSoundAsset> bufferSounds;
    cARRAY_CLASS<CSoundAsset> playQueues;
    cARRAY_CLASS<CSoundAsset> streams;
    bool operator==(const SoundAssetState&) const = default;
};

// The record an id names (sound, buffer sound, queue, stream that is not
// destroyed), null for none; voice ids are not resolved here.
CSoundAsset* Audio_GetSound(int32_t id);
bool Audio_IsQueueId(int32_t id);

// SOND chunk handler; false on damage (reported naming the sound).
bool Audio_Load(const FormChunk* chunk);
// Binds the audio data of the sounds of group to an AUDO chunk (its entry
// offsets count from the chunk's base, the file that holds it); false on
// damage (reported naming the sound).
bool Audio_WAVs(const FormChunk* chunk, int group);
// The AUDO chunk handler of the game file: Audio_WAVs for group 0.
bool Audio_LoadWAVs(const FormChunk* chunk);
// A new buffer holding the whole decoded Ogg stream; 0 on failure. The name
// is the sound's, for the log line.
uint32_t DecompressOgg(const uint8_t* data, uint32_t length, const char* name = nullptr);
// Makes one sound playable (WAV through freealut, whole Ogg decodes) when
// the sound system keeps the engine's sounds in view (SoundSystem.h).
void Audio_PrepareSound(CSoundAsset* sound, int group);
void Audio_PrepareSoundData(CSoundAsset* sound, int group);  // whatever the system
// Prepares every sound of group 0; true.
bool Audio_Prepare();
// Empties every sound table.
void Audio_FreeSounds();

int Audio_FindSound(const char* name);  // the last sound of that name, -1 when none
int Audio_GetSoundCount();
const char* Audio_GetNameUnchecked(int index);
// The look-ups of the audio_* built-ins, as the sound system sees the table.
const char* Audio_GetName(int32_t id);  // "<undefined>" for none
bool Audio_Exists(int32_t id);
int Audio_GetType(int32_t id);  // the streamed byte, -1 for none and voice ids
// The same, answered from the tables.
const char* Audio_TableName(int32_t id);
bool Audio_TableExists(int32_t id);
int Audio_TableType(int32_t id);
