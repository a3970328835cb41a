// Buffer sounds and play queues: see the header.
#include "audio/Audio_Queue.h"

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/CAudioEmitter.h"
#include "audio/CAudioVoice.h"
#include "audio/CSoundAsset.h"
#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "io/Buffer_Manager.h"
#include "io/LoadSaveFOpen.h"

// Turns ranges of byte buffers into sounds with their own OpenAL buffer, and strings such sounds
// together on one voice as a play queue. Audio_QueueSound makes a buffer sound, finds or allocates
// the queue's voice and appends the OpenAL buffer to its source. Audio_TickQueues later takes
// played buffers off the source, frees their sounds and posts an event for each. Sounds and queues
// sit in two slot tables in g_Audio.assets, their ids being a base plus the slot. A byte buffer's
// use count is raised while a sound made from it exists.
static const int ASYNC_AUDIO_PLAYBACK = 74;

// Rates outside the range are moved to its nearest end, not refused: 500 becomes 1000 and 96000
// becomes 48000.
static int ClampRate(int rate) { return rate < 1000 ? 1000 : rate > 48000 ? 48000 : rate; }

static bool ValidFormat(int format) { return format == eBuffer_U8 || format == eBuffer_S16; }

// The channels argument is the game's code, not a count: 1 is stereo, while 0 and 2 both give mono
// data. The format must have passed ValidFormat, as anything but buffer_u8 is treated as 16-bit
// here.
static AudioSampleFormat SampleFormat(int format, int channels)
{
    bool stereo = channels == 1;
    if (format == eBuffer_U8) return stereo ? AUDIO_FORMAT_STEREO8 : AUDIO_FORMAT_MONO8;
    return stereo ? AUDIO_FORMAT_STEREO16 : AUDIO_FORMAT_MONO16;
}

// Reading the error also clears it, so each call reports what went wrong since the last read. It
// logs and lets the caller carry on.
static void CheckError(const char* label)
{
    int error = AudioBackend_GetError();
    if (error != 0) dbg_csol->Output("OpenAL error: %d (%s)\n", (int)error, label);
}

// The first empty slot of a table, grown by step when there is none; -1 when
// it cannot grow.
static int FreeSlot(cARRAY_CLASS<CSoundAsset>& table, int step)
{
    // Freed slots are used again, so an id can come back for a different sound or queue after the
    // first one is freed.
    for (int i = 0; i < table.count; i++) {
        if (table.items[i] == nullptr) return i;
    }
    int slot = table.count;
    if (!table.SetLength(table.count + step)) return -1;
    return slot;
}

// All arguments are checked before a slot is taken or a record made, so a refused call leaves
// nothing to undo. Returns the new id, or -1.
int32_t Audio_CreateBufferSound(int bufferIndex, int format, int rate, int offset, int length, int channels)
{
    if (!ValidFormat(format)) {
        Error_Show("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", 0);
        return -1;
    }
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (buffer == nullptr) {
        dbg_csol->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferIndex);
        return -1;
    }
    if (buffer->usedSize == 0) {
        dbg_csol->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferIndex);
        return -1;
    }
    if (channels < 0 || channels > 2) {
        Error_Show("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", 0);
        return -1;
    }
    // A negative offset counts as 0. With 1000 bytes used and an offset of 400, a length of 600 is
    // accepted and 700 is refused.
    int start = offset > 0 ? offset : 0;
    // A negative length would read before the data: refused like too much.
    if (length < 0 || (int64_t)buffer->usedSize < (int64_t)start + length || start > buffer->usedSize) {
        dbg_csol->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                         start, length);
        return -1;
    }
    int hz = ClampRate(rate);
    // A length of 0 means the rest of the buffer: 1000 bytes used and an offset of 400 give 600.
    int bytes = length != 0 ? length : buffer->usedSize - start;
    int slot = FreeSlot(g_Audio.assets.bufferSounds, 16);
    if (slot < 0) return -1;
    CSoundAsset* sound = new CSoundAsset();
    sound->buffer = AUDIO_NO_BUFFER;
    sound->length = 0;
    uint32_t name = 0;
    // Clears an error left by earlier calls, which would otherwise be logged under this function's
    // label.
    AudioBackend_GetError();
    AudioBackend_GenBuffers(1, &name);
    CheckError("Audio_CreateBufferSound(1)");
    AudioBackend_BufferData(name, SampleFormat(format, channels), buffer->data + start, bytes, hz);
    CheckError("Audio_CreateBufferSound(2)");
    sound->buffer = (int32_t)name;
    // From here on the record holds a real channel count, 2 for stereo and 1 for mono or 3D, which
    // the length below depends on.
    sound->channels = channels == 1 ? 2 : 1;
    int sampleBytes = format == eBuffer_S16 ? 2 : 1;
    // Seconds are the bytes divided by the bytes played per second: 88200 bytes of 16-bit stereo
    // at 22050 Hz give 88200 / (22050 * 2 * 2) = 1.
    sound->length = (float)bytes / (float)(hz * sound->channels * sampleBytes);
    sound->sourceBuffer = bufferIndex;
    // Paired with the decrease in Audio_FreeBufferSound, which finds the buffer again through
    // sourceBuffer.
    buffer->useCount++;
    g_Audio.assets.bufferSounds.items[slot] = sound;
    return AUDIO_BUFFER_SOUND_BASE + slot;
}

// Deletes a record of a run-time table and empties its slot.
static void DeleteRecord(cARRAY_CLASS<CSoundAsset>& table, int slot)
{
    delete table.items[slot];  // its texts and buffer go with it
    table.items[slot] = nullptr;
}

int Audio_FreeBufferSound(int32_t id)
{
    int slot = id - AUDIO_BUFFER_SOUND_BASE;
    if (g_Audio.assets.bufferSounds.Get(slot) == nullptr) return 0;
    // Voices playing this sound are stopped first, since OpenAL will not delete a buffer that a
    // source still holds. A queue's voice carries the queue's id and so is not matched here.
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        if (voice && voice->soundId == id) AudioVoice_Stop(voice, true);
    }
    // The source buffer's index is in the record, so it has to be read before the record is
    // deleted. The buffer itself may already be gone.
    IBuffer* buffer = Buffer_Get(g_Audio.assets.bufferSounds.items[slot]->sourceBuffer);
    if (buffer != nullptr && buffer->useCount > 0) buffer->useCount--;
    DeleteRecord(g_Audio.assets.bufferSounds, slot);
    return 1;
}

int32_t Audio_CreatePlayQueue(int format, int rate, int channels)
{
    if (channels < 0 || channels > 2) {
        Error_Show("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", 0);
        return -1;
    }
    if (!ValidFormat(format)) {
        Error_Show("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", 0);
        return -1;
    }
    int slot = FreeSlot(g_Audio.assets.playQueues, 1);
    if (slot < 0) return -1;
    CSoundAsset* queue = new CSoundAsset();
    queue->buffer = 0;
    queue->length = 0;
    queue->sampleRate = ClampRate(rate);
    // Format, rate and channels are fixed for the life of the queue and used for every sound added
    // to it, because OpenAL wants all buffers queued on one source to share a format. No voice is
    // taken until the first sound is queued.
    queue->queueFormat = format;
    queue->queueChannels = channels;
    queue->singleInstance = 1;
    g_Audio.assets.playQueues.items[slot] = queue;
    dbg_csol->Output("create queue %d\n", AUDIO_QUEUE_BASE + slot);
    return AUDIO_QUEUE_BASE + slot;
}

// The queue's voice while it is one of the engine's voices and plays the
// queue, else null: audio_channel_num rebuilds every voice, and a voice reset
// for another sound no longer belongs to the queue.
static CAudioVoice* QueueVoice(CSoundAsset* queue, int32_t queueId)
{
    // The remembered voice wins if it is still in the list with this queue's id; otherwise the
    // last match is taken and remembered. The old pointer is compared but never followed, so it
    // may point to a voice that no longer exists.
    CAudioVoice* found = nullptr;
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        if (voice == nullptr || voice->soundId != queueId) continue;
        found = voice;
        if (voice == queue->queueVoice) break;
    }
    queue->queueVoice = found;
    return found;
}

int32_t Audio_QueueSound(int32_t queueId, int buffer, int offset, int length)
{
    if (!Audio_IsNewAudio()) return -1;
    CSoundAsset* queue = Audio_IsQueueId(queueId) ? g_Audio.assets.playQueues.items[queueId - AUDIO_QUEUE_BASE] : nullptr;
    if (queue == nullptr) {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    // The data is made into a buffer sound before any voice is looked for, so a bad buffer or
    // range does not use up a voice.
    int32_t soundId =
        Audio_CreateBufferSound(buffer, queue->queueFormat, queue->sampleRate, offset, length, queue->queueChannels);
    CSoundAsset* sound = Audio_GetSound(soundId);
    if (sound == nullptr) {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    if (QueueVoice(queue, queueId) == nullptr) {
        CAudioVoice* voice = Audio_AllocateVoice(queueId, 10.0f);
        if (voice == nullptr) {
            // Without a voice nothing would ever play and return this sound, so it is freed here,
            // which also lowers the byte buffer's use count.
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        // A new instance id is given when a voice is set up for the queue. Sounds added while that
        // voice lasts return the same id.
        voice->instanceId = g_Audio.voices.nextInstanceId++;
        voice->soundId = queueId;
        voice->gain = 1.0f;
        voice->fadeCount = 0;
        voice->listenerMask = g_Audio.emitters.globalListenerMask;
        voice->loop = 0;
        voice->priority = 10.0f;
        AudioVoice_PlaceAtListener(voice, queue->gain, queue->pitch);
        queue->queueVoice = voice;
    }
    uint32_t source = AudioVoice_Source(queue->queueVoice);
    if (sound->buffer != 0) {
        uint32_t name = (uint32_t)sound->buffer;
        AudioBackend_GetError();
        AudioBackend_QueueBuffers(source, 1, &name);
        if (AudioBackend_GetError() != 0) {
            dbg_csol->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        }
        // OpenAL does not count buffers as processed on a looping source, so with looping on the
        // tick would get none back.
        AudioBackend_Sourcei(source, AUDIO_LOOPING, 0);
    }
    if (AudioBackend_GetError() != 0) {
        dbg_csol->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    }
    return queue->queueVoice->instanceId;
}

// Takes one processed buffer off the source: the byte buffer its sound was
// made from (-1 when no buffer sound holds it), the buffer sound freed.
static int ReturnOne(uint32_t source)
{
    uint32_t name = 0;
    // Unqueuing gives the oldest processed buffer. The name stays 0 if nothing could be taken, and
    // the loop below then matches no sound.
    AudioBackend_UnqueueBuffers(source, 1, &name);
    for (int i = 0; i < g_Audio.assets.bufferSounds.count; i++) {
        CSoundAsset* sound = g_Audio.assets.bufferSounds.items[i];
        if (sound && name != 0 && sound->buffer == (int32_t)name) {
            // Copied out first because freeing the sound deletes the record that holds it. The
            // OpenAL buffer is already off the source by then.
            int bufferIndex = sound->sourceBuffer;
            Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + i);
            return bufferIndex;
        }
    }
    return -1;
}

static void PostPlayback(int32_t queueId, int bufferIndex, bool shutdown)
{
    const DSMapPair pairs[] = {
        {"queue_id", (double)queueId, nullptr},
        {"buffer_id", (double)bufferIndex, nullptr},
        {"queue_shutdown", shutdown ? 1.0 : 0.0, nullptr},
    };
    Async_PostMapEvent(DS_MapCreateFromPairs(3, pairs), ASYNC_AUDIO_PLAYBACK);
}

void AudioVoice_ReturnQueuedBuffers(CAudioVoice* voice, int32_t queueId, bool shutdown)
{
    if (voice == nullptr) return;
    uint32_t source = AudioVoice_Source(voice);
    int processed = 0;
    // The count is read once, so a buffer that finishes during the loop waits for the next call.
    AudioBackend_GetSourcei(source, AUDIO_BUFFERS_PROCESSED, &processed);
    for (int i = 0; i < processed; i++) {
        int bufferIndex = ReturnOne(source);
        // Buffers are taken off whatever the voice plays, but events are posted just for a queue's
        // voice. The buffer sound has been freed by the time its event is posted.
        if (Audio_IsQueueId(voice->soundId)) PostPlayback(queueId, bufferIndex, shutdown);
    }
}

int Audio_FreePlayQueue(int32_t queueId)
{
    if (!Audio_IsQueueId(queueId)) return 0;
    int slot = queueId - AUDIO_QUEUE_BASE;
    CSoundAsset* queue = g_Audio.assets.playQueues.items[slot];
    if (queue == nullptr) return 0;
    if (CAudioVoice* voice = QueueVoice(queue, queueId)) {
        // Played and stopped at once, every queued buffer counts as processed.
        uint32_t source = AudioVoice_Source(voice);
        AudioBackend_Play(source);
        AudioBackend_Stop(source);
        // The buffers are taken back while the voice still has its source and carries the queue's
        // id, which the events depend on. They are marked as a shutdown so that the game can tell
        // them from normal playback.
        AudioVoice_ReturnQueuedBuffers(voice, queueId, true);
        AudioVoice_Stop(voice, true);
    }
    DeleteRecord(g_Audio.assets.playQueues, slot);
    return 1;
}

void Audio_TickQueues()
{
    for (int i = 0; i < g_Audio.assets.playQueues.count; i++) {
        if (g_Audio.assets.playQueues.items[i] == nullptr) continue;
        int32_t id = AUDIO_QUEUE_BASE + i;
        for (int v = 0; v < g_Audio.voices.list.count; v++) {
            CAudioVoice* voice = g_Audio.voices.list.items[v];
            // A queue plays on one voice, so the search ends at the first one that is not
            // stopping.
            if (voice && voice->stopState == 0 && voice->soundId == id) {
                AudioVoice_ReturnQueuedBuffers(voice, id, false);
                break;
            }
        }
    }
}
