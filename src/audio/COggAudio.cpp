// Ogg streaming threads and channels: see the header.
#include "audio/COggAudio.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/AudioGroup.h"
#include "audio/CAudioVoice.h"
#include "audio/CSoundAsset.h"
#include "audio/OggSyncThread.h"
#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/Timing.h"


// ---- Message log ----

void OggMessageLog::Append(const char* format, va_list args)
{
    // A formatted line is cut to 254 characters here. It is then added after the text already
    // waiting, as far as the text array has room, and the rest is dropped. The result stays
    // terminated either way.
    char line[255];
    vsnprintf(line, sizeof line, format, args);
    size_t used = hasMessage ? strlen(text) : 0;
    if (!hasMessage) text[0] = 0;
    size_t room = sizeof text - 1 - used;
    size_t length = strlen(line);
    memcpy(text + used, line, length < room ? length : room);
    text[used + (length < room ? length : room)] = 0;
    hasMessage = true;
}

// Prints the gathered text with the thread's index and empties the log. The text goes through "%s"
// because it may hold percent signs, for example from a file name.
void OggMessageLog::Flush(int index)
{
    if (!hasMessage) return;
    dbg_csol->Output("(%d): ", index);
    dbg_csol->Output("%s", text);
    text[0] = 0;
    hasMessage = false;
}

// ---- Channel ----

SOggChannel::~SOggChannel()
{
    // A channel set up with a negative index made no buffers, so the flag decides whether there
    // are any to delete. Freeing decodeMemory frees both halves.
    if (buffersMade) AudioBackend_DeleteBuffers(2, buffers);
    free(decodeMemory);
}

// Must run once before the channel is used. A negative index gives a channel that can decode but
// has no OpenAL buffers of its own.
void SOggChannel::Init(uint32_t sourceName, int32_t index)
{
    source = sourceName;
    sourceIndex = index;
    if (index >= 0) {
        Audio_CheckError("SOggChannel before alGenBuffers");
        AudioBackend_GenBuffers(2, buffers);
        Audio_CheckError("SOggChannel alGenBuffers");
        buffersMade = true;
    }
    // One block split in two, so one half can be filled while the other keeps the previous piece.
    decodeMemory = (uint8_t*)malloc(2 * OGG_BUFFER_BYTES);
    halves[0] = decodeMemory;
    halves[1] = decodeMemory + OGG_BUFFER_BYTES;
}

// Returns 0 on success and nonzero on failure, leaving state to the caller. After a success the
// caller must move state off OGG_IDLE, or Close will not clear the decoder.
int SOggChannel::Open(CSoundAsset* sound, void (*log)(void*, const char*, ...), void* owner)
{
    if (sound->streamed) {
        FILE* file = sound->resolvedPath ? fopen(sound->resolvedPath, "rb") : nullptr;
        if (file == nullptr) {
            log(owner, "Could not open Ogg file %s\n", sound->resolvedPath ? sound->resolvedPath : "");
            return -1;
        }
        int result = ov_open(file, &decoder, nullptr, 0);
        if (result != 0) {
            // A failed ov_open leaves the file with the caller. After a success the decoder owns
            // it and ov_clear closes it.
            fclose(file);
            log(owner, "ov_open error %d\n", result);
            return result;
        }
    } else {
        // The source points at the sound's own bytes, so the sound must outlive the open stream.
        // Tick holds back the deletion of a destroyed stream while IsStreaming reports it.
        memory.data = sound->compressedData;
        memory.length = sound->compressedLength > 0 ? (uint32_t)sound->compressedLength : 0;
        int result = Ogg_OpenMemory(&decoder, &memory);
        if (result != 0) {
            log(owner, "ov_open_callbacks error %d\n", result);
            return result;
        }
    }
    info = ov_info(&decoder, -1);
    buffersConsumed = 0;
    return 0;
}

void SOggChannel::Close()
{
    // An idle channel has no open decoder, so ov_clear is skipped and a second Close does no harm.
    if (state != OGG_IDLE) ov_clear(&decoder);
    info = nullptr;  // it lived in the decoder
    state = OGG_IDLE;
    buffersConsumed = 0;
}

// ---- Streaming thread ----

void OggWorker::Log(const char* format, ...)
{
    // Takes the lock itself, since the game thread empties the same log in FlushLog. Pass calls it
    // with the lock released.
    va_list args;
    va_start(args, format);
    lock->Lock();
    log.Append(format, args);
    lock->Unlock();
    va_end(args);
}

// The same as Log in the plain function shape that SOggChannel::Open and Ogg_DecodePiece take as a
// callback; owner must be the OggWorker.
void OggWorker::LogTo(void* owner, const char* format, ...)
{
    OggWorker* worker = (OggWorker*)owner;
    va_list args;
    va_start(args, format);
    worker->lock->Lock();
    worker->log.Append(format, args);
    worker->lock->Unlock();
    va_end(args);
}

void OggWorker::FlushLog()
{
    lock->Lock();
    log.Flush(index);
    lock->Unlock();
}

void OggWorker::Set(bool* flag, bool value)
{
    lock->Lock();
    *flag = value;
    lock->Unlock();
}

bool OggWorker::Quitting()
{
    lock->Lock();
    bool result = quit;
    lock->Unlock();
    return result;
}

bool OggWorker::Launch(ThreadBody body)
{
    // The mutex has to exist before the thread starts, because the body locks it on its first
    // pass.
    lock = new Mutex("OggMutex");
    if (!Thread_Start(&thread, body, this)) {
        dbg_csol->Output("Error %d creating ogg thread\n", thread.error);
        return false;
    }
    started = true;
    return true;
}

// Asks the thread to quit and waits for it. The caller must not hold the lock, as the thread needs
// it to see the flag and again in Shutdown. False means that no thread was running.
bool OggWorker::Join()
{
    if (!started) return false;
    Set(&quit, true);
    Thread_Join(&thread);
    return true;
}

bool COggThread::Start(int index, int stride, int channelCount)
{
    // Checks the highest source this thread would use. With index 1, stride 4 and 32 channels that
    // is 1 + 4 * 31 = 125, so at least 126 sources are needed.
    if (channelCount < 1 || index + stride * (channelCount - 1) >= g_Audio.engine.sourceCount) return false;
    channels = new SOggChannel[channelCount];
    count = channelCount;
    log.hasMessage = false;
    quit = false;
    suspended = 0;
    this->index = index;
    for (int j = 0; j < count; j++) {
        // Threads share out the sources by stride: with 4 threads, thread 1 gets sources 1, 5, 9
        // and so on. ThreadFor does the reverse sum.
        int sourceIndex = index + j * stride;
        channels[j].Init(g_Audio.engine.sourceNames[sourceIndex], sourceIndex);
    }
    // One command byte per channel, filled by ThreadMain under the lock and read by Pass without
    // it.
    commands = (uint8_t*)calloc((size_t)count, 1);
    if (!Launch(ThreadMain)) {
        Cleanup();
        return false;
    }
    return true;
}

// Leaves a request that the thread takes on its next pass; nothing is opened here. It replaces any
// request not yet taken, so a stop followed at once by a play ends as a play.
void COggThread::Play(int channel, CSoundAsset* sound, bool loop, float startSeconds)
{
    lock->Lock();
    SOggChannel& c = channels[channel];
    // A looped play from 1.5 seconds becomes OGG_PLAY, OGG_LOOP and OGG_SEEK together. A start of
    // zero or less sets no seek flag.
    c.command = OGG_PLAY | (loop ? OGG_LOOP : 0) | (startSeconds > 0 ? OGG_SEEK : 0);
    c.seekSeconds = startSeconds > 0 ? startSeconds : 0;
    c.pendingSound = sound;
    // Set now and not when the stream opens, or Tick could see an inactive channel and release the
    // new voice before the thread has started it.
    c.active = 1;
    c.buffersConsumed = 0;
    lock->Unlock();
}

void COggThread::StopChannel(int channel)
{
    lock->Lock();
    // Assigned, not added, so a play that the thread has not yet taken is cancelled.
    channels[channel].command = OGG_STOP;
    lock->Unlock();
}

void COggThread::SeekChannel(int channel, float seconds)
{
    lock->Lock();
    // Added to the waiting command, so a seek made right after a play joins it and the stream
    // starts at that position.
    channels[channel].command |= OGG_SEEK;
    channels[channel].seekSeconds = seconds;
    lock->Unlock();
}

bool COggThread::IsActive(int channel)
{
    lock->Lock();
    bool active = channels[channel].active != 0;
    lock->Unlock();
    return active;
}

void COggThread::Quit()
{
    // Cleanup frees the lock and channels that the thread uses, so it waits until Join has seen
    // the thread end. A thread that never started is left alone.
    if (Join()) Cleanup();
}

void COggThread::Cleanup()
{
    delete lock;
    lock = nullptr;
    // The channel destructors delete the OpenAL buffers. By then Shutdown has unqueued them, which
    // matters because OpenAL refuses to delete a buffer still queued on a source.
    delete[] channels;
    channels = nullptr;
    count = 0;
    free(commands);
    commands = nullptr;
    started = false;
}

// A request made since this pass took its commands keeps the channel active.
void COggThread::ClearActive(SOggChannel* channel)
{
    lock->Lock();
    if (channel->command == 0) channel->active = 0;
    lock->Unlock();
}

void Ogg_UnqueueAll(uint32_t source)
{
    // The source must be stopped first: OpenAL gives back only processed buffers, and stopping
    // marks the whole queue as processed.
    int queued = 0;
    AudioBackend_GetSourcei(source, AUDIO_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < queued; i++) {
        uint32_t buffer;
        AudioBackend_UnqueueBuffers(source, 1, &buffer);
    }
}

// Stops, empties the queue and closes the stream, in that order. clearActive is false when a new
// play follows in the same pass, so that the voice is not released in between.
void COggThread::StopChannelNow(SOggChannel* channel, bool clearActive)
{
    AudioBackend_Stop(channel->source);
    Ogg_UnqueueAll(channel->source);
    channel->Close();
    if (clearActive) ClearActive(channel);
}

// Decodes up to one buffer into the current half: looping rewinds at the
// end; a read error discards the piece.
int Ogg_DecodePiece(SOggChannel* channel, bool loop, void (*log)(void*, const char*, ...), void* owner)
{
    // Returns the bytes written, 0 when nothing is left or on a read error. ov_read hands out
    // small pieces, so the loop goes on until the buffer is full. A looped sound a quarter of the
    // buffer long is written four times.
    char* out = (char*)channel->halves[channel->currentHalf];
    int total = 0;
    int section = 0;
    // A rewind that yields nothing ends the fill: a stream with no samples
    // (or none left after damage) has ended, looping or not.
    bool rewound = false;
    while (total < OGG_BUFFER_BYTES) {
        long got = ov_read(&channel->decoder, out + total, OGG_BUFFER_BYTES - total, &section);
        if (got > 0) {
            total += (int)got;
            rewound = false;
        } else if (got == 0) {
            if (!loop || rewound) break;
            rewound = true;
            int result = ov_raw_seek(&channel->decoder, 0);
            if (result != 0) {
                log(owner, "ov_raw_seek error %d\n", result);
                // Ends the fill but keeps what was decoded before the failed rewind.
                break;
            }
        } else {
            log(owner, "ov_read error: %d\n", (int)got);
            return 0;
        }
    }
    return total;
}

// Decodes one piece and uploads it to the given buffer. A result below 1 means the buffer was not
// filled and must not be queued.
int COggThread::FillBuffer(SOggChannel* channel, uint32_t buffer, bool loop)
{
    int bytes = Ogg_DecodePiece(channel, loop, OggWorker::LogTo, this);
    if (bytes >= 1) {
        bool mono = channel->info && channel->info->channels == 1;
        AudioBackend_BufferData(buffer, mono ? AUDIO_FORMAT_MONO16 : AUDIO_FORMAT_STEREO16,
                                channel->halves[channel->currentHalf], bytes,
                                channel->info ? (int)channel->info->rate : 44100);
    }
    // Switches between 0 and 1 after each fill, even an empty one.
    channel->currentHalf ^= 1;
    return bytes;
}

// Fills and queues both buffers from the first half and plays; false (the
// stream closed and active cleared) when the first gives nothing.
bool COggThread::FillAndQueue(SOggChannel* channel, bool loop)
{
    channel->currentHalf = 0;
    if (FillBuffer(channel, channel->buffers[0], loop) < 1) {
        StopChannelNow(channel, true);
        return false;
    }
    // A short sound may fit in the first buffer, and then only that one is queued. Pass finds the
    // end when it comes back processed.
    int queued = FillBuffer(channel, channel->buffers[1], loop) >= 1 ? 2 : 1;
    AudioBackend_QueueBuffers(channel->source, queued, channel->buffers);
    AudioBackend_Play(channel->source);
    return true;
}

void* COggThread::ThreadMain(Thread* record)
{
    COggThread* self = (COggThread*)record->argument;
    while (true) {
        int64_t start = Timing_GetTime();
        // Published at the top of the loop, so once Suspend sees it set, the pass before it has
        // finished.
        self->suspended = g_Audio.oggSuspendFlag.load();
        if (!self->suspended) {
            // Requests are copied and cleared in one short locked step, so that Pass can decode
            // and call OpenAL without making the game thread wait. A request made later is kept
            // for the next pass.
            self->lock->Lock();
            bool quitting = self->quit;
            for (int j = 0; j < self->count; j++) {
                SOggChannel& channel = self->channels[j];
                self->commands[j] = channel.command;
                channel.currentSound = channel.pendingSound;
                // ov_time_seek is given milliseconds here: 1.5 seconds becomes 1500.
                channel.seekMilliseconds = (int)(channel.seekSeconds * 1000);
                channel.command = 0;
            }
            self->lock->Unlock();
            if (quitting) break;
            self->Pass();
        } else if (self->Quitting()) {
            break;
        }
        int elapsed = (int)((Timing_GetTime() - start) / 1000);
        // Keeps passes about 16 apart: a pass that took 5 sleeps for 11, and one that took 16 or
        // more goes straight on.
        if (16 - elapsed >= 1) Thread_Sleep(16 - elapsed);
    }
    self->Shutdown();
    return nullptr;
}

// Carries out the commands copied by ThreadMain, then refills each open stream. Runs on the
// streaming thread without the lock; the helpers it calls take it for themselves where needed.
void COggThread::Pass()
{
    for (int j = 0; j < count; j++) {
        SOggChannel* channel = &channels[j];
        uint8_t c = commands[j];
        if (c == 0 && channel->state == OGG_IDLE) continue;
        if ((c == OGG_STOP || c & OGG_PLAY) && channel->state != OGG_IDLE) {
            // A play on a channel still streaming closes the old stream first. Only a pure stop
            // clears active here.
            StopChannelNow(channel, c == OGG_STOP);
        } else if (c == OGG_STOP) {
            // A stop before the stream was opened ends the play too.
            ClearActive(channel);
        }
        if (c & OGG_PLAY) {
            CSoundAsset* sound = channel->currentSound;
            if (sound == nullptr || channel->Open(sound, OggWorker::LogTo, this) != 0) {
                // Nothing will play: the voice is released by the next tick.
                ClearActive(channel);
                continue;
            }
            // Set before the first fill, because a failed fill calls Close, which clears the
            // decoder only when the state is not idle.
            channel->state = c & OGG_LOOP ? OGG_PLAYING_LOOPED : OGG_PLAYING_ONCE;
            // Discards any earlier error, so the check below reports only the detach.
            AudioBackend_GetError();
            // OpenAL will not queue buffers on a source that holds a single static buffer, so
            // whatever was attached is removed first.
            AudioBackend_Sourcei(channel->source, AUDIO_BUFFER, 0);
            int error = AudioBackend_GetError();
            if (error != 0) Log("AL Error %x detaching buffer", error);
            // Looping is done by rewinding the decoder. A looping source would repeat its queue
            // and never hand buffers back for refilling.
            AudioBackend_Sourcei(channel->source, AUDIO_LOOPING, 0);
            error = AudioBackend_GetError();
            if (error != 0) Log("AL Error %x set looping to false", error);
            channel->startOffset = 0;
            if (c & OGG_SEEK && channel->seekMilliseconds >= 1) {
                ov_time_seek(&channel->decoder, channel->seekMilliseconds);
                channel->startOffset = channel->seekMilliseconds / 1000.0f;
            }
            if (!FillAndQueue(channel, c & OGG_LOOP)) continue;
        } else if (c & OGG_SEEK && channel->state != OGG_IDLE) {
            // FillAndQueue starts the source, so its state is noted now and a paused source is
            // paused again after the seek.
            int before = AUDIO_SOURCE_INITIAL;
            AudioBackend_GetSourcei(channel->source, AUDIO_SOURCE_STATE, &before);
            AudioBackend_Stop(channel->source);
            Ogg_UnqueueAll(channel->source);
            // The count starts again together with startOffset, so both are measured from the new
            // position.
            channel->buffersConsumed = 0;
            ov_time_seek(&channel->decoder, channel->seekMilliseconds);
            channel->startOffset = channel->seekMilliseconds / 1000.0f;
            if (!FillAndQueue(channel, channel->state == OGG_PLAYING_LOOPED)) continue;
            AudioBackend_Sourcei(channel->source, AUDIO_SAMPLE_OFFSET, 0);
            if (before == AUDIO_SOURCE_PAUSED) AudioBackend_Pause(channel->source);
        }
        if (channel->state == OGG_IDLE) continue;
        bool loop = channel->state == OGG_PLAYING_LOOPED;
        int processed = 0;
        AudioBackend_GetSourcei(channel->source, AUDIO_BUFFERS_PROCESSED, &processed);
        // Each finished buffer is taken off, refilled and queued at the back. When no more data
        // comes the state becomes OGG_ENDED, while buffers still in the queue play on.
        for (int p = 0; p < processed; p++) {
            uint32_t buffer;
            AudioBackend_UnqueueBuffers(channel->source, 1, &buffer);
            channel->buffersConsumed++;
            if (channel->state != OGG_ENDED && FillBuffer(channel, buffer, loop) >= 1) {
                AudioBackend_QueueBuffers(channel->source, 1, &buffer);
            } else {
                channel->state = OGG_ENDED;
            }
        }
        int sourceState = AUDIO_SOURCE_STOPPED;
        AudioBackend_GetSourcei(channel->source, AUDIO_SOURCE_STATE, &sourceState);
        // A stopped source has either played the last of an ended stream, and is closed, or ran
        // dry before the refill, and is started again. A paused source matches neither case and
        // stays paused.
        if (sourceState == AUDIO_SOURCE_STOPPED) {
            if (channel->state == OGG_ENDED) {
                StopChannelNow(channel, true);
            } else {
                AudioBackend_Play(channel->source);
            }
        }
    }
}

// Last work of the thread: closes the open streams and clears active on each channel, so that no
// voice waits on a thread that has gone.
void COggThread::Shutdown()
{
    lock->Lock();
    for (int j = 0; j < count; j++) {
        SOggChannel* channel = &channels[j];
        if (channel->state != OGG_IDLE) {
            AudioBackend_Stop(channel->source);
            Ogg_UnqueueAll(channel->source);
            channel->Close();
        }
        channel->active = 0;
    }
    lock->Unlock();
}

// ---- Manager ----

void COggAudio::Create(int count, int sourceCount)
{
    threadCount = count;
    // Rounded down to a multiple of the thread count so each thread gets equally many channels:
    // 130 sources on 4 threads give 128, or 32 each.
    sourceTotal = count > 0 ? sourceCount / count * count : 0;
    delete[] threads;
    threads = new COggThread[count];
}

void OggAudio_ResolvePath(CSoundAsset* sound)
{
    // Does nothing for sounds in memory or already resolved. If the file is missing the path stays
    // null, which PlaySound reports as an error.
    if (!sound->streamed || sound->resolvedPath != nullptr || sound->fileName == nullptr) return;
    char path[1024];
    LoadSave_BundlePath(path, sound->fileName);
    if (LoadSave_BundleFileExists(sound->fileName)) sound->resolvedPath = VM_StrDup(path);
}

// Finds the thread and channel of a source, starting the thread on first use. With 4 threads,
// source 9 is thread 1, channel 2. Null if the index is out of range or the thread cannot start.
COggThread* COggAudio::ThreadFor(int sourceIndex, int* channel)
{
    if (threadCount <= 0 || sourceIndex < 0) return nullptr;
    COggThread* thread = &threads[sourceIndex % threadCount];
    *channel = sourceIndex / threadCount;
    if (!thread->started && !thread->Start(sourceIndex % threadCount, threadCount, sourceTotal / threadCount)) {
        return nullptr;
    }
    return *channel < thread->count ? thread : nullptr;
}

int COggAudio::PlaySound(int sourceIndex, CSoundAsset* sound, bool loop, int, int syncGroup, float startSeconds)
{
    if (sound->streamed && sound->resolvedPath == nullptr) {
        dbg_csol->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                         sound->fileName ? sound->fileName : "");
        return -1;
    }
    // A sound in a sync group goes to the group's own thread, and the source index is not used.
    if (syncGroup != -1) {
        OggSyncThread* group = GetSyncGroup(syncGroup);
        return group ? group->AddSound(sound) : 0;
    }
    int channel = threadCount > 0 ? sourceIndex / threadCount : 0;
    if (COggThread* thread = ThreadFor(sourceIndex, &channel)) thread->Play(channel, sound, loop, startSeconds);
    return channel;
}

void COggAudio::StopSound(int sourceIndex)
{
    int channel;
    if (COggThread* thread = ThreadFor(sourceIndex, &channel)) thread->StopChannel(channel);
}

void COggAudio::SetPosition(int sourceIndex, float seconds)
{
    int channel;
    if (COggThread* thread = ThreadFor(sourceIndex, &channel)) thread->SeekChannel(channel, seconds);
}

static int SourceState(int sourceIndex)
{
    // An index outside the source table reads as initial, so PauseOrResume makes no OpenAL call
    // for it.
    int state = AUDIO_SOURCE_INITIAL;
    if (sourceIndex >= 0 && sourceIndex < g_Audio.engine.sourceCount) {
        AudioBackend_GetSourcei(g_Audio.engine.sourceNames[sourceIndex], AUDIO_SOURCE_STATE, &state);
    }
    return state;
}

// Pause (from playing) or resume (from paused) acts on the source; a source
// in neither state only has its thread started.
void COggAudio::PauseOrResume(int sourceIndex, bool pause)
{
    int state = SourceState(sourceIndex);
    if (state == (pause ? AUDIO_SOURCE_PLAYING : AUDIO_SOURCE_PAUSED)) {
        if (pause) {
            AudioBackend_Pause(g_Audio.engine.sourceNames[sourceIndex]);
        } else {
            AudioBackend_Play(g_Audio.engine.sourceNames[sourceIndex]);
        }
    } else if (state != AUDIO_SOURCE_PLAYING && state != AUDIO_SOURCE_PAUSED) {
        int channel;
        ThreadFor(sourceIndex, &channel);
    }
}

void COggAudio::PauseSound(int sourceIndex) { PauseOrResume(sourceIndex, true); }
void COggAudio::ResumeSound(int sourceIndex) { PauseOrResume(sourceIndex, false); }

// Only looks up: unlike ThreadFor it does not start a thread, and gives null when the thread is
// not running.
SOggChannel* COggAudio::FindChannel(int sourceIndex, int syncGroup)
{
    if (syncGroup != -1) {
        OggSyncThread* group = GetSyncGroup(syncGroup);
        return group ? group->FindChannel(sourceIndex) : nullptr;
    }
    if (threadCount <= 0 || sourceIndex < 0) return nullptr;
    COggThread* thread = &threads[sourceIndex % threadCount];
    int channel = sourceIndex / threadCount;
    return thread->started && channel < thread->count ? &thread->channels[channel] : nullptr;
}

void COggAudio::ReadSoundInfo(CSoundAsset* sound)
{
    // The loader thread owns the record (it resets the path) until then.
    if (AudioGroup_IsLoading(sound->audioGroup)) return;
    char path[1024] = "";
    if (sound->streamed && sound->resolvedPath == nullptr && sound->fileName) {
        LoadSave_BundlePath(path, sound->fileName);
        if (LoadSave_BundleFileExists(sound->fileName)) sound->resolvedPath = VM_StrDup(path);
    }
    OggVorbis_File decoder;
    // The decoder reads through this local, so it must stay in scope until ov_clear below.
    OggMemorySource memory;
    if (sound->streamed) {
        if (sound->resolvedPath == nullptr) {
            dbg_csol->Output("can't find file for %s at %s\n", sound->fileName ? sound->fileName : "", path);
            return;
        }
        FILE* file = fopen(sound->resolvedPath, "rb");
        if (file == nullptr) return;
        if (ov_open(file, &decoder, nullptr, 0) != 0) {
            fclose(file);
            return;
        }
    } else {
        if (sound->compressedData == nullptr || sound->compressedLength <= 0) return;
        memory.data = sound->compressedData;
        memory.length = (uint32_t)sound->compressedLength;
        if (Ogg_OpenMemory(&decoder, &memory) != 0) return;
    }
    ogg_int64_t total = ov_pcm_total(&decoder, -1);
    vorbis_info* info = ov_info(&decoder, -1);
    if (info && info->rate > 0) {
        // Length in seconds, for example 441000 samples at 44100 give 10. A total that cannot be
        // told gives 0.
        sound->length = total == OV_EINVAL ? 0 : (float)total / (float)info->rate;
        sound->sampleRate = (int32_t)info->rate;
        sound->channels = info->channels;
        sound->totalSamples = total;
    }
    ov_clear(&decoder);
}

// Blocks until each started thread has finished its pass and reports itself suspended. Threads not
// yet started are skipped, as they would never report.
void COggAudio::Suspend()
{
    if (threads == nullptr) return;
    g_Audio.oggSuspendFlag = 1;
    for (int t = 0; t < threadCount; t++) {
        if (!threads[t].started) continue;
        while (!threads[t].suspended) Thread_Sleep(1);
        dbg_csol->Output("Ogg thread %d suspended\n", threads[t].index);
    }
}

void COggAudio::Resume() { g_Audio.oggSuspendFlag = 0; }

bool COggAudio::IsStreaming(const CSoundAsset* sound)
{
    for (int t = 0; t < threadCount; t++) {
        COggThread& thread = threads[t];
        if (!thread.started) continue;
        thread.lock->Lock();
        for (int j = 0; j < thread.count; j++) {
            const SOggChannel& channel = thread.channels[j];
            // Both sounds are checked because a new play sits in pendingSound until the thread's
            // next pass. An inactive channel keeps its old pointers, so these count only while
            // active is set.
            if ((channel.currentSound == sound || channel.pendingSound == sound) && channel.active) {
                thread.lock->Unlock();
                return true;
            }
        }
        thread.lock->Unlock();
    }
    for (int g = 0; g < syncCount; g++) {
        if (syncGroups[g] && syncGroups[g]->Holds(sound)) return true;
    }
    return false;
}

// Run regularly by the game thread: prints thread logs, releases voices whose streams have ended,
// deletes destroyed streams no longer in use, and looks after the sync groups.
void COggAudio::Tick(CAudioVoice** voices, int voiceCount)
{
    for (int t = 0; t < threadCount; t++) {
        COggThread& thread = threads[t];
        if (!thread.started) continue;
        thread.FlushLog();
        for (int j = 0; j < thread.count; j++) {
            int index = thread.channels[j].sourceIndex;
            // Source indices rise within a thread, so the later channels are past the voice table
            // too.
            if (index >= voiceCount) break;
            CAudioVoice* voice = voices[index];
            if (voice && voice->active && voice->streamed && !thread.IsActive(j)) AudioVoice_Release(voice);
        }
    }
    for (int i = g_Audio.assets.streams.count - 1; i >= 0; i--) {
        CSoundAsset* stream = g_Audio.assets.streams.items[i];
        // A destroyed stream may still be read by a streaming thread, so it is deleted on the
        // first tick that finds it unused. Its slot is set to null and the list is not shortened,
        // so other indices hold.
        if (stream && stream->destroyed && !IsStreaming(stream)) {
            delete stream;
            g_Audio.assets.streams.items[i] = nullptr;
        }
    }
    for (int g = 0; g < syncCount; g++) {
        OggSyncThread* group = syncGroups[g];
        if (group && group->FlushFailed()) {
            DestroySyncGroup(g);
        } else if (group) {
            group->PublishGains();
        }
    }
}

void COggAudio::Destroy()
{
    // The count is cleared along with the array, so later calls to ThreadFor, FindChannel or Tick
    // find no threads to touch.
    delete[] threads;  // each thread quits
    threads = nullptr;
    threadCount = 0;
    sourceTotal = 0;
    DestroySyncGroups();
}
