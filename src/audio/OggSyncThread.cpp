// Sync groups: see the header.
#include "audio/OggSyncThread.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/CSoundAsset.h"
#include "core/Console.h"
#include "core/MemoryManager.h"
#include "core/Timing.h"

// Plays groups of Ogg stems in step: a group mixes its stems into one block at a time and queues
// the blocks on a single source with two buffers. Callers only leave sounds, commands, gains and
// request flags in the group; its thread collects them at the start of Pass and does the decoding,
// mixing and queueing. All stems follow one clock, mixPosition, counted in samples per channel.
// Start must succeed before the requests have any effect, and Quit joins the thread before
// releasing what it used. The COggAudio methods at the end map group indices to these objects.
static const float AUDIBLE = 0.01f;

// Adds in to out while the gain moves linearly from g0 towards g1. With m 4, g0 0 and g1 1 the
// gains are 0, 0.25, 0.5 and 0.75; g1 itself is where the next block begins, so there is no jump
// between blocks. Sums are clamped: 30000 + 10000 * 0.5 gives 32767.
void OggSync_Mix(int16_t* out, const int16_t* in, int m, float g0, float g1)
{
    for (int k = 0; k < m; k++) {
        float gain = g0 + (g1 - g0) * (float)k / (float)m;
        int value = (int)((float)out[k] + (float)in[k] * gain);
        out[k] = (int16_t)(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
    }
}

bool OggSyncThread::FlushFailed()
{
    if (!started) return false;
    FlushLog();
    lock->Lock();
    bool result = failed;
    lock->Unlock();
    return result;
}

bool OggSyncThread::Start(int index, int slots)
{
    // A group that gets no source (no device, or every source taken) is refused.
    AudioBackend_GetError();
    AudioBackend_GenSources(1, &source);
    if (AudioBackend_GetError() != 0 || !AudioBackend_HasDevice()) {
        source = 0;
        dbg_csol->Output("No audio source free for a sync group\n");
        return false;
    }
    this->index = index;
    capacity = slots;
    channels = new SOggChannel[slots];
    gains = new std::atomic<float>[slots];
    for (int i = 0; i < slots; i++) gains[i] = 0;
    // The 127 spare bytes allow rounding up to a multiple of 128: 0x1001 becomes 0x1080. mixMemory
    // keeps the original pointer, which is the one to free.
    mixMemory = (uint8_t*)malloc(2 * OGG_BUFFER_BYTES + 127);
    uint8_t* aligned = (uint8_t*)(((uintptr_t)mixMemory + 127) & ~(uintptr_t)127);
    halves[0] = (int16_t*)aligned;
    halves[1] = (int16_t*)(aligned + OGG_BUFFER_BYTES);
    // Silent until the first start in Pass raises the gain.
    AudioBackend_Sourcef(source, AUDIO_GAIN, 0);
    AudioBackend_Sourcei(source, AUDIO_SOURCE_RELATIVE, 1);
    AudioBackend_GenBuffers(2, buffers);
    currentHalf = 0;
    for (int i = 0; i < slots; i++) channels[i].Init(0, -1);
    commands = (uint8_t*)calloc((size_t)slots, 1);
    if (!Launch(ThreadMain)) {
        // The source, buffers and arrays exist by now, so a failed launch has to release them.
        Cleanup();
        return false;
    }
    return true;
}

// Slots are handed out in order and not reused: Drop empties a slot but does not lower added. A
// stem added while the group plays is not heard until the next start, which takes the new count
// and opens the streams.
int OggSyncThread::AddSound(CSoundAsset* sound)
{
    if (!started) return -1;
    if (added >= capacity) {
        dbg_csol->Output("Too many sounds added to sync group, not adding this one.\n");
        return -1;
    }
    // Stored before the count rises, so a pass that sees the new slot also finds its gain.
    gains[added] = sound->gain;
    lock->Lock();  // the thread reads the count under it
    int slot = added++;
    SOggChannel& channel = channels[slot];
    channel.command = OGG_PLAY;
    channel.pendingSound = sound;
    channel.active = 1;
    channel.buffersConsumed = 0;
    lock->Unlock();
    return slot;
}

// Only marks the slots; the thread closes the streams in a later pass. The loop goes on after a
// match because one sound may fill several slots.
void OggSyncThread::Drop(const CSoundAsset* sound)
{
    if (!started) return;
    lock->Lock();
    for (int i = 0; i < added; i++) {
        SOggChannel& channel = channels[i];
        if (channel.pendingSound != sound) continue;
        channel.pendingSound = nullptr;
        channel.command = OGG_STOP;
    }
    lock->Unlock();
}

// Checks both pointers because a dropped sound leaves pendingSound at once but stays in
// currentSound until a pass copies the change.
bool OggSyncThread::Holds(const CSoundAsset* sound)
{
    if (!started) return false;
    lock->Lock();
    bool held = false;
    for (int i = 0; i < added && !held; i++) {
        held = channels[i].pendingSound == sound || channels[i].currentSound == sound;
    }
    lock->Unlock();
    return held;
}

// Copies each sound's gain to where the mixer reads it. The lock covers only the pointer, as the
// gains are atomic; an emptied slot keeps its last value.
void OggSyncThread::PublishGains()
{
    for (int i = 0; i < added; i++) {
        lock->Lock();
        CSoundAsset* sound = channels[i].pendingSound;
        lock->Unlock();
        if (sound) gains[i] = sound->gain;
    }
}

void OggSyncThread::RequestStart()
{
    if (!started) return;
    // Must come before the request, because OpenAll takes these gains as the starting level of
    // each stem.
    PublishGains();
    lock->Lock();
    // An empty group ignores the request, so playing stays as it was.
    if (added >= 1) {
        startRequest = true;
        playing = true;
    }
    lock->Unlock();
}

void OggSyncThread::RequestStop()
{
    if (!started) return;
    Set(&stopRequest, true);
    // Changes at once, while the source itself stops in the thread's next pass.
    playing = false;
}

void OggSyncThread::RequestPause()
{
    if (started) Set(&pauseRequest, true);
}

void OggSyncThread::RequestResume()
{
    if (started) Set(&resumeRequest, true);
}

// Cleanup frees arrays the thread works on, so it may run only after the join.
void OggSyncThread::Quit()
{
    if (!Join()) return;
    FlushLog();
    Cleanup();
}

void OggSyncThread::Cleanup()
{
    delete lock;
    lock = nullptr;
    delete[] channels;
    channels = nullptr;
    delete[] gains;
    gains = nullptr;
    free(commands);
    commands = nullptr;
    free(mixMemory);
    mixMemory = nullptr;
    if (source) {
        AudioBackend_Stop(source);
        // A buffer still attached to a source cannot be deleted, so the source is stopped,
        // detached and deleted first.
        AudioBackend_Sourcei(source, AUDIO_BUFFER, 0);
        AudioBackend_DeleteSources(1, &source);
        AudioBackend_DeleteBuffers(2, buffers);
    }
    source = 0;
    started = false;
}

SOggChannel* OggSyncThread::FindChannel(int sourceIndex)
{
    for (int i = 0; i < added; i++) {
        if (channels[i].sourceIndex == sourceIndex) return &channels[i];
    }
    return nullptr;
}

void* OggSyncThread::ThreadMain(Thread* record)
{
    OggSyncThread* self = (OggSyncThread*)record->argument;
    while (true) {
        int64_t start = Timing_GetTime();
        // While suspended no pass runs, so requests wait in their flags; quitting is still
        // checked, or a join would hang.
        self->suspended = g_Audio.oggSuspendFlag.load();
        if (self->suspended) {
            if (self->Quitting()) break;
        } else if (!self->Pass()) {
            break;
        }
        int elapsed = (int)((Timing_GetTime() - start) / 1000);
        // Aims at one pass every 16 units: with elapsed at 5 it sleeps 11, and a pass of 16 or
        // more is followed by the next without a pause.
        if (16 - elapsed >= 1) Thread_Sleep(16 - elapsed);
    }
    self->Leave();
    return nullptr;
}

void OggSyncThread::CloseSlot(int slot)
{
    channels[slot].Close();
    lock->Lock();
    // A command that arrived after this pass took its copy belongs to a newly added sound or a
    // drop, so the slot stays active for the next pass to handle.
    if (channels[slot].command == 0) channels[slot].active = 0;
    lock->Unlock();
}

// Mixes one decoded piece into the current block and returns its byte count; below 1 the callers
// close the slot. The gain reached is kept as the next ramp's start.
int OggSyncThread::DecodeAndMix(int slot)
{
    SOggChannel* channel = &channels[slot];
    int bytes = Ogg_DecodePiece(channel, loop, OggWorker::LogTo, this);
    if (bytes >= 2) {
        float g0 = channel->gain, g1 = gains[slot];
        OggSync_Mix(halves[currentHalf], (const int16_t*)channel->halves[channel->currentHalf], bytes / 2, g0, g1);
    }
    if (bytes >= 1) channel->gain = gains[slot];
    channel->currentHalf ^= 1;
    return bytes;
}

// Expects the current half zeroed and mixPosition at the block's first sample.
void OggSyncThread::MixChannels(int count)
{
    for (int i = 0; i < count; i++) {
        SOggChannel* channel = &channels[i];
        lock->Lock();
        bool active = channel->active != 0;
        lock->Unlock();
        if (!active || channel->state == OGG_IDLE) continue;
        // Skipped only if both ends of the ramp are inaudible, so a fade in or out is still mixed.
        // The skipped stem is not decoded and falls behind the clock.
        if (channel->gain < AUDIBLE && gains[i] < AUDIBLE) continue;
        // Without looping a stem that has played its length has ended: it
        // falls silent rather than start again.
        if (!loop && channel->totalSamples > 0 && mixPosition >= channel->totalSamples) {
            CloseSlot(i);
            continue;
        }
        channel->buffersConsumed++;
        // Wraps the clock into this stem's own length: at 1050000 a looping stem of 1000000
        // samples belongs at 50000. The seek below brings back a stem that was skipped while
        // silent, and is avoided when the decoder is already there.
        int64_t target = loop && channel->totalSamples > 0 ? mixPosition % channel->totalSamples : mixPosition;
        if (ov_pcm_tell(&channel->decoder) != target) ov_pcm_seek(&channel->decoder, target);
        if (DecodeAndMix(i) < 1) CloseSlot(i);
    }
}

// Opens every added stem and primes the first block; false when a stream
// failed to open (the group then ends). A stem taken out of the group (its
// stream destroyed, its audio group unloaded) stays silent. The blocks take
// the channel count and rate of the first stem opened.
bool OggSyncThread::OpenAll()
{
    // These defaults stand if no slot holds a sound.
    int streamChannels = 2;
    rate_ = 44100;
    bool first = true;
    for (int i = 0; i < active_; i++) {
        SOggChannel* channel = &channels[i];
        // Starting at the target gain means the first block has no fade.
        channel->gain = gains[i];
        channel->Close();
        CSoundAsset* sound = channel->currentSound;
        if (sound == nullptr) continue;
        if (channel->Open(sound, OggWorker::LogTo, this) != 0) {
            Log("failed to open stream file!");
            Set(&failed, true);
            return false;
        }
        channel->state = OGG_PLAYING_LOOPED;
        channel->totalSamples = ov_pcm_total(&channel->decoder, -1);
        channel->currentHalf = 0;
        if (first && channel->info) {
            streamChannels = channel->info->channels == 1 ? 1 : 2;
            rate_ = channel->info->rate > 0 ? (int)channel->info->rate : 44100;
            first = false;
        }
        if (gains[i] >= AUDIBLE && DecodeAndMix(i) < 1) CloseSlot(i);
    }
    format_ = streamChannels == 1 ? AUDIO_FORMAT_MONO16 : AUDIO_FORMAT_STEREO16;
    // Two bytes per sample and channel: a block of 4096 bytes would be 1024 samples in stereo and
    // 2048 in mono.
    samplesPerBlock_ = OGG_BUFFER_BYTES / (2 * streamChannels);
    return true;
}

// Uploads the full block even if the stems filled less of it; the zeros set before mixing become
// silence.
void OggSyncThread::FillBlock(uint32_t buffer)
{
    AudioBackend_BufferData(buffer, format_, halves[currentHalf], OGG_BUFFER_BYTES, rate_);
}

// One round of the thread: take the requests, close dropped stems, then start, stop, refill, pause
// or resume. Returns false only when the thread should end.
bool OggSyncThread::Pass()
{
    lock->Lock();
    bool leave = quit || failed;
    bool startNow = startRequest, stopNow = stopRequest, pauseNow = pauseRequest, resumeNow = resumeRequest;
    // Copied and cleared under one lock, so a request made later in this pass is kept for the
    // next.
    startRequest = stopRequest = pauseRequest = resumeRequest = false;
    for (int i = 0; i < capacity; i++) {
        commands[i] = channels[i].command;
        channels[i].currentSound = channels[i].pendingSound;
        channels[i].command = 0;
    }
    int count = added;
    lock->Unlock();
    if (leave) return false;
    for (int i = 0; i < count; i++) {
        if (commands[i] == OGG_STOP) CloseSlot(i);
    }
    int state = AUDIO_SOURCE_INITIAL;
    AudioBackend_GetSourcei(source, AUDIO_SOURCE_STATE, &state);
    if (startNow) {
        if (state == AUDIO_SOURCE_PLAYING) {
            Log("OggSyncThread already playing, ignoring new play request\n");
            return true;
        }
        memset(mixMemory, 0, 2 * OGG_BUFFER_BYTES + 127);
        mixPosition = 0;
        active_ = count;
        currentHalf = 0;
        // OpenAll has set failed, so the next pass returns false and ends the thread.
        if (!OpenAll()) return true;
        FillBlock(buffers[0]);
        mixPosition += samplesPerBlock_;
        queuedPosition = mixPosition;
        // The second block is mixed in the other half, one block further on. With 1000 samples a
        // block, both positions stand at 2000 once the two are queued.
        currentHalf = 1;
        MixChannels(active_);
        FillBlock(buffers[1]);
        mixPosition += samplesPerBlock_;
        AudioBackend_QueueBuffers(source, 2, buffers);
        queuedPosition = mixPosition;
        AudioBackend_Play(source);
        AudioBackend_Sourcef(source, AUDIO_GAIN, 1.0f);
        currentHalf = 0;
    }
    if (stopNow) {
        AudioBackend_Stop(source);
        int queued = 0;
        AudioBackend_GetSourcei(source, AUDIO_BUFFERS_QUEUED, &queued);
        // Stopping marks every queued buffer as processed, which is what allows them all to be
        // taken off. Since state was read before the stop, the refill below may still run, but it
        // finds nothing to refill.
        for (int i = 0; i < queued; i++) {
            uint32_t buffer;
            AudioBackend_UnqueueBuffers(source, 1, &buffer);
        }
        active_ = 0;
    }
    // Stopped with active stems means the queue ran dry, for example after a suspension; the
    // buffers are refilled and the source is started again below. A paused source is left alone.
    // Stems that have all ended still give silent blocks until a stop.
    if (state == AUDIO_SOURCE_PLAYING || (active_ >= 1 && state == AUDIO_SOURCE_STOPPED)) {
        int processed = 0;
        AudioBackend_GetSourcei(source, AUDIO_BUFFERS_PROCESSED, &processed);
        for (int p = 0; p < processed; p++) {
            uint32_t buffer;
            AudioBackend_UnqueueBuffers(source, 1, &buffer);
            // Set ahead to the end of the block being mixed, while mixPosition must stay at its
            // start until MixChannels is done.
            queuedPosition = mixPosition + samplesPerBlock_;
            memset(halves[currentHalf], 0, OGG_BUFFER_BYTES);
            MixChannels(active_);
            FillBlock(buffer);
            currentHalf ^= 1;
            mixPosition = queuedPosition;
            AudioBackend_QueueBuffers(source, 1, &buffer);
        }
        if (active_ >= 1 && state == AUDIO_SOURCE_STOPPED) {
            AudioBackend_Play(source);
            restarts++;
        }
    }
    if (pauseNow && state == AUDIO_SOURCE_PLAYING) AudioBackend_Pause(source);
    if (resumeNow && state == AUDIO_SOURCE_PAUSED) AudioBackend_Play(source);
    return true;
}

// The source is stopped first so that its buffers can be unqueued. All slots up to capacity are
// closed, not just the added ones.
void OggSyncThread::Leave()
{
    AudioBackend_Stop(source);
    Ogg_UnqueueAll(source);
    lock->Lock();
    for (int i = 0; i < capacity; i++) {
        channels[i].Close();
        channels[i].active = 0;
    }
    lock->Unlock();
}

// ---- The manager's sync-group list ----

int COggAudio::CreateSyncGroup(bool loop)
{
    int slot = 0;
    while (slot < syncCount && syncGroups[slot] != nullptr) slot++;
    // The list grows before a thread starts that it could not hold.
    if (slot == syncCount && syncCount == syncCapacity) {
        if (!MEMORY_GROW(syncGroups, (size_t)syncCapacity + 8)) return -1;
        syncCapacity += 8;
    }
    OggSyncThread* group = new OggSyncThread();
    group->loop = loop;
    // Shares the sources out evenly: 128 sources over 4 threads give 32 slots, the same as the
    // fallback without threads.
    int slots = threadCount > 0 ? sourceTotal / threadCount : 32;
    // Only a group whose thread runs gets an index.
    if (!group->Start(slot, slots)) {
        delete group;
        return -1;
    }
    // Counted only once the group runs, so entries past syncCount, which may be unset after
    // growing, are never read.
    if (slot == syncCount) syncCount++;
    syncGroups[slot] = group;
    return slot;
}

// Null for an index out of range or a destroyed group; the calls below then do nothing.
OggSyncThread* COggAudio::GetSyncGroup(int group)
{
    return group >= 0 && group < syncCount ? syncGroups[group] : nullptr;
}

void COggAudio::DestroySyncGroup(int group)
{
    OggSyncThread* record = GetSyncGroup(group);
    if (record == nullptr) return;
    delete record;
    // The entry is emptied rather than removed, so other groups keep their indices;
    // CreateSyncGroup fills the gap first.
    syncGroups[group] = nullptr;
}

void COggAudio::DestroySyncGroups()
{
    for (int g = 0; g < syncCount; g++) DestroySyncGroup(g);
    MEMORY_FREE(syncGroups);
    syncGroups = nullptr;
    syncCount = syncCapacity = 0;
}

void COggAudio::DropFromSyncGroups(const CSoundAsset* sound)
{
    for (int g = 0; g < syncCount; g++) {
        if (syncGroups[g]) syncGroups[g]->Drop(sound);
    }
}

void COggAudio::StartSyncGroup(int group)
{
    if (OggSyncThread* record = GetSyncGroup(group)) record->RequestStart();
}

void COggAudio::StopSyncGroup(int group)
{
    if (OggSyncThread* record = GetSyncGroup(group)) record->RequestStop();
}

void COggAudio::PauseSyncGroup(int group)
{
    if (OggSyncThread* record = GetSyncGroup(group)) record->RequestPause();
}

void COggAudio::ResumeSyncGroup(int group)
{
    if (OggSyncThread* record = GetSyncGroup(group)) record->RequestResume();
}

// Follows the requests and not the source: a pause, or stems that have run out, leave it true
// until a stop.
bool COggAudio::SyncGroupIsPlaying(int group)
{
    OggSyncThread* record = GetSyncGroup(group);
    return record && record->playing;
}

// Seconds, from samples at the first stem's rate: a queuedPosition of 88200 plus an offset of
// 22050 at 44100 gives 2.5. An unknown group gives -1.
float COggAudio::GetSyncGroupTrackPos(int group)
{
    OggSyncThread* record = GetSyncGroup(group);
    if (record == nullptr) return -1.0f;
    record->lock->Lock();
    CSoundAsset* first = record->added > 0 ? record->channels[0].pendingSound : nullptr;
    record->lock->Unlock();
    int rate = 44100;
    if (first) {
        // The rate may not have been read from the file yet.
        if (first->sampleRate < 1) ReadSoundInfo(first);
        rate = first->sampleRate;
    }
    int offset = 0;
    AudioBackend_GetSourcei(record->source, AUDIO_SAMPLE_OFFSET, &offset);
    return rate > 0 ? (float)(record->queuedPosition + offset) / (float)rate : 0.0f;
}
