// Ogg streaming: sounds whose data is Ogg Vorbis play through worker threads
// that decode the stream in 16 KB pieces into two OpenAL buffers queued on
// the voice's source, refilling each as soon as the source has played it.
// Four streaming threads share the sources: source s is channel s / 4 of
// thread s % 4. The game thread only sets a channel's request fields under
// its thread's lock; the thread takes them at the top of each 16 ms pass and
// decodes without the lock. Threads never print: they gather their messages,
// and the manager's tick prints them. Sync groups (OggSyncThread.h) live in
// the same manager.
#pragma once

#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "core/Thread.h"
#include "sound/OggDecode.h"

struct CSoundAsset;
struct CAudioVoice;
class OggSyncThread;

const uint8_t OGG_PLAY = 0x01;
const uint8_t OGG_LOOP = 0x02;
const uint8_t OGG_STOP = 0x08;  // the whole command byte
const uint8_t OGG_SEEK = 0x10;

const int OGG_BUFFER_BYTES = 16384;

enum OggChannelState { OGG_IDLE = 0, OGG_PLAYING_ONCE = 1, OGG_PLAYING_LOOPED = 2, OGG_ENDED = 3 };

// The messages a worker gathers for the game thread (at most 2047
// characters until the next flush).
struct OggMessageLog {
    char text[2048];
    bool hasMessage = false;

    void Append(const char* format, va_list args);
    // The text, prefixed "(%d): " with the index, on the console; emptied.
    void Flush(int index);
};

// One streaming channel: the decoder state of one source (or of one slot of
// a sync group, which has no source).
struct SOggChannel {
    OggVorbis_File decoder;
    vorbis_info* info = nullptr;
    uint8_t* decodeMemory = nullptr;  // 32 KB, owned
    uint8_t* halves[2] = {nullptr, nullptr};
    int currentHalf = 0;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t sourceIndex = -1;
    CSoundAsset* currentSound = nullptr;
    OggMemorySource memory;
    int32_t state = OGG_IDLE;
    bool buffersMade = false;
    uint8_t active = 0;   // under the owner's lock
    uint8_t command = 0;  // under the owner's lock
    CSoundAsset* pendingSound = nullptr;
    std::atomic<int32_t> buffersConsumed{0};
    int32_t seekMilliseconds = 0;
    float seekSeconds = 0;  // under the owner's lock
    std::atomic<float> startOffset{0};  // seconds the open stream started at
    float gain = 1.0f;
    int64_t totalSamples = INT64_MAX;

    SOggChannel() = default;
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;
    ~SOggChannel();
    // The two buffers (when source is not -1 or makeBuffers) and the decode memory.
    void Init(uint32_t source, int32_t sourceIndex);
    // Opens the current sound from its file or from memory; 0 or an error
    // logged through log (the open's own text).
    int Open(CSoundAsset* sound, void (*log)(void* owner, const char* format, ...), void* owner);
    // Closes an open stream: state idle, buffers consumed 0.
    void Close();
};

typedef void (*OggLogFunction)(void* owner, const char* format, ...);

// Decodes up to one buffer (16384 bytes) into the channel's current half:
// looping rewinds at the end (ov_raw_seek 0), but a rewind that yields
// nothing ends the fill (the stream has no samples); a read error discards the
// piece (0). Errors go to log.
int Ogg_DecodePiece(SOggChannel* channel, bool loop, OggLogFunction log, void* owner);

// What a streaming thread and a sync-group thread share: the lock, the
// gathered messages, the quit flag and the thread.
struct OggWorker {
    OggMessageLog log;
    bool quit = false;
    bool started = false;
    int index = 0;  // the thread's or group's index, printed with its messages
    Mutex* lock = nullptr;
    Thread thread{};
    std::atomic<uint8_t> suspended{0};

    void Log(const char* format, ...);
    // Log of the worker given as owner (an OggLogFunction).
    static void LogTo(void* owner, const char* format, ...);
    void FlushLog();
    // Sets the flag under the lock.
    void Set(bool* flag, bool value);
    // Whether quit was set, read under the lock.
    bool Quitting();
    // Makes the lock and starts the thread on body (logged when it cannot
    // be made); started on success.
    bool Launch(ThreadBody body);
    // When started: quit under the lock, then join the thread; false when
    // there was no thread.
    bool Join();
};

// Stops nothing: takes every buffer queued on the source off it.
void Ogg_UnqueueAll(uint32_t source);

// One streaming thread and its channels.
class COggThread : public OggWorker {
public:
    SOggChannel* channels = nullptr;
    int count = 0;
    uint8_t* commands = nullptr;

    ~COggThread() { Quit(); }
    bool Start(int index, int stride, int channelCount);
    void Play(int channel, CSoundAsset* sound, bool loop, float startSeconds);
    void StopChannel(int channel);
    void SeekChannel(int channel, float seconds);
    void Quit();
    void Cleanup();
    // The channel's active byte, under the lock.
    bool IsActive(int channel);

private:
    static void* ThreadMain(Thread* thread);
    void Pass();
    void Shutdown();
    int FillBuffer(SOggChannel* channel, uint32_t buffer, bool loop);
    bool FillAndQueue(SOggChannel* channel, bool loop);
    void StopChannelNow(SOggChannel* channel, bool clearActive);
    void ClearActive(SOggChannel* channel);
};

// The streaming manager, one for the process.
class COggAudio {
public:
    COggThread* threads = nullptr;
    OggSyncThread** syncGroups = nullptr;
    int syncCapacity = 0;
    int syncCount = 0;
    int threadCount = 0;
    int sourceTotal = 0;
    int debugGroup = 0;

    void Create(int threadCount, int sourceCount);
    int PlaySound(int sourceIndex, CSoundAsset* sound, bool loop, int listenerMask, int syncGroup,
                  float startSeconds);
    void StopSound(int sourceIndex);
    void SetPosition(int sourceIndex, float seconds);
    void PauseSound(int sourceIndex);
    void ResumeSound(int sourceIndex);
    SOggChannel* FindChannel(int sourceIndex, int syncGroup);
    void ReadSoundInfo(CSoundAsset* sound);
    void Suspend();
    void Resume();
    void Tick(CAudioVoice** voices, int voiceCount);
    void Destroy();
    // Whether a channel of a started thread streams the sound with active
    // set, or a sync group still holds it.
    bool IsStreaming(const CSoundAsset* sound);
    // Takes the sound out of every sync group (a destroyed stream, a sound
    // whose audio group unloads); IsStreaming stays true until each group's
    // thread has let it go.
    void DropFromSyncGroups(const CSoundAsset* sound);

    // Sync groups (OggSyncThread.cpp).
    int CreateSyncGroup(bool loop);
    void DestroySyncGroup(int group);
    OggSyncThread* GetSyncGroup(int group);
    void StartSyncGroup(int group);
    void StopSyncGroup(int group);
    void PauseSyncGroup(int group);
    void ResumeSyncGroup(int group);
    bool SyncGroupIsPlaying(int group);
    float GetSyncGroupTrackPos(int group);
    void SetDebugGroup(int group) { debugGroup = group; }
    void DestroySyncGroups();
    bool operator==(const COggAudio&) const = default;

private:
    void PauseOrResume(int sourceIndex, bool pause);
    // The thread of a source, started when it is not; null when it cannot
    // be or has no such channel.
    COggThread* ThreadFor(int sourceIndex, int* channel);
};

// Resolves a streamed sound's file in the bundle when it has no path yet.
void OggAudio_ResolvePath(CSoundAsset* sound);
