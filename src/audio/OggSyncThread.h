// Sync groups: up to 32 Ogg streams (stems) played in lockstep. The group
// owns one OpenAL source and one thread, which decodes every stem and adds
// them, each with its own gain ramped linearly across a block, into one
// 16-bit block of 16384 bytes, clamped to -32767..32767; two blocks are in
// flight on the source. All stems share one mix position, wrapped at each
// stem's own length. Blocks take the format and rate of the first stem.
// The game thread sets requests under the group's lock; a stem's gain
// reaches the thread through the manager's tick.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/AudioBackend.h"
#include "audio/COggAudio.h"

class OggSyncThread : public OggWorker {
public:
    bool failed = false;
    SOggChannel* channels = nullptr;
    std::atomic<float>* gains = nullptr;  // each slot's sound gain, as the last tick saw it
    int capacity = 0;
    int added = 0;
    std::atomic<int64_t> queuedPosition{0};
    int64_t mixPosition = 0;
    std::atomic<int32_t> restarts{0};
    uint8_t* commands = nullptr;
    bool stopRequest = false, startRequest = false, pauseRequest = false, resumeRequest = false;
    bool loop = false;
    bool playing = false;  // game thread
    uint8_t* mixMemory = nullptr;
    int16_t* halves[2] = {nullptr, nullptr};
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int currentHalf = 0;

    ~OggSyncThread() { Quit(); }
    bool Start(int index, int slots);
    // The slot the sound took; -1 when the group is full (logged) or has no thread.
    int AddSound(CSoundAsset* sound);
    void RequestStart();
    void RequestStop();
    void RequestPause();
    void RequestResume();
    void Quit();
    void Cleanup();
    // Prints the gathered messages; whether a stream failed to open.
    bool FlushFailed();
    // The first added slot whose channel feeds that source index (-1: any slot).
    SOggChannel* FindChannel(int sourceIndex);
    // Takes the sound out of every slot that holds it: the thread closes
    // those stems at its next pass and they stay silent.
    void Drop(const CSoundAsset* sound);
    // Whether a slot still holds the sound (the thread may still read it).
    bool Holds(const CSoundAsset* sound);
    // Hands each slot's sound gain to the thread.
    void PublishGains();

private:
    static void* ThreadMain(Thread* thread);
    bool Pass();
    void Leave();
    void MixChannels(int count);
    int DecodeAndMix(int slot);
    void CloseSlot(int slot);
    bool OpenAll();
    void FillBlock(uint32_t buffer);

    int active_ = 0;  // slots mixed since the last start
    AudioSampleFormat format_ = AUDIO_FORMAT_MONO16;
    int rate_ = 44100;
    int samplesPerBlock_ = 4096;
};

// The mix of one stem's samples into a block: out[k] + in[k] x the gain
// ramped from g0 to g1 across the m samples, truncated, clamped to +-32767.
void OggSync_Mix(int16_t* out, const int16_t* in, int m, float g0, float g1);
