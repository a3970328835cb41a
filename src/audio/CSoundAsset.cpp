// Sound assets, their chunks and the id space: see the header.
#include "audio/CSoundAsset.h"

#include <cstdio>
#include <cstring>

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/AudioGroup.h"
#include "audio/CAudioVoice.h"
#include "audio/SoundSystem.h"
#include "core/Console.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "sound/OggDecode.h"
#include "sound/SoundImage.h"


// Fills the sound tables from the game data, turns the records into something playable and answers
// id and name look-ups against them. Order matters: Audio_Load makes the records from the sound
// table, Audio_WAVs points them at their bytes, and Audio_PrepareSoundData reads those bytes to
// make an OpenAL buffer or leaves them compressed for the streaming threads. The steps share the
// tables in g_Audio.assets, where a slot may be null, so each walk over the sounds has to cope
// with that.
CSoundAsset::~CSoundAsset() { Release(); }

// Pointers are nulled after they are freed, so the destructor running after an explicit Release
// finds nothing left to free.
void CSoundAsset::Release()
{
    MEMORY_FREE(fileName);
    MEMORY_FREE(resolvedPath);
    fileName = resolvedPath = nullptr;
    FreeBuffer();
    queueVoice = nullptr;
}

void CSoundAsset::FreeBuffer()
{
    if (buffer >= 1) {
        uint32_t name = (uint32_t)buffer;
        AudioBackend_DeleteBuffers(1, &name);
    }
    // A sound that was not prepared keeps its 0; anything else becomes -1, which is below 1, so a
    // second call deletes nothing.
    if (buffer != 0) buffer = AUDIO_NO_BUFFER;
}

CSoundAsset* Audio_GetSound(int32_t id)
{
    // The ranges are tried from the lowest up, and the base is subtracted to get the slot: 200003
    // is slot 3 of the play queues. A slot inside the range can itself be null, so callers test
    // the result even for an id below the count.
    if (id >= 0 && id < g_Audio.assets.sounds.count) return g_Audio.assets.sounds.items[id];
    if (id - AUDIO_BUFFER_SOUND_BASE >= 0 && id - AUDIO_BUFFER_SOUND_BASE < g_Audio.assets.bufferSounds.count) {
        return g_Audio.assets.bufferSounds.items[id - AUDIO_BUFFER_SOUND_BASE];
    }
    if (Audio_IsQueueId(id)) return g_Audio.assets.playQueues.items[id - AUDIO_QUEUE_BASE];
    if (id - AUDIO_STREAM_BASE >= 0 && id - AUDIO_STREAM_BASE < g_Audio.assets.streams.count) {
        CSoundAsset* stream = g_Audio.assets.streams.items[id - AUDIO_STREAM_BASE];
        // A destroyed stream still has its record in the table, but its id already answers as
        // none.
        return stream && !stream->destroyed ? stream : nullptr;
    }
    return nullptr;
}

bool Audio_IsQueueId(int32_t id)
{
    // Tests the range and not the slot's content.
    return id - AUDIO_QUEUE_BASE >= 0 && id - AUDIO_QUEUE_BASE < g_Audio.assets.playQueues.count;
}

// The flags of a SOND kind: streamed, compressed, decompressed at load.
static void SetKindFlags(CSoundAsset* sound, int32_t kind)
{
    // Kinds 1 to 100 are streamed and count as compressed too; 102 is compressed but not streamed;
    // 103 sets decompressAtLoad alone. Other kinds leave all three flags 0 and are loaded as a WAV
    // image.
    bool streamedFile = (kind >= 1 && kind <= 99) || kind == 100;
    sound->streamed = streamedFile ? 1 : 0;
    sound->compressed = streamedFile || kind == 102 ? 1 : 0;
    sound->decompressAtLoad = kind == 103 ? 1 : 0;
}

// The last field read is the 4-byte data index at offset 32, so 32 + 4 = 36 bytes must lie in the
// chunk.
const uint32_t SOND_ENTRY_SIZE = 36;

// "sound 3 (snd_hit) name", for the damage report of one entry.
static void What(char* out, size_t size, uint32_t index, const char* name, const char* field)
{
    snprintf(out, size, "sound %u (%s) %s", index, name ? name : "unnamed", field);
}

bool Audio_Load(const FormChunk* chunk)
{
    dbg_csol->Output("Audio_Load()\n");
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "sound table")) return false;
    // The old tables are emptied only once the new table has been read, so a chunk whose table is
    // damaged leaves the earlier sounds in place.
    g_Audio.assets.sounds.SetLength(0);
    g_Audio.assets.names.SetLength(0);
    if (!g_Audio.assets.sounds.SetLength((int32_t)count) || !g_Audio.assets.names.SetLength((int32_t)count)) {
        g_Audio.assets.sounds.SetLength(0);
        return Form_Fail(chunk, "no memory for %u sounds", count);
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at = entries[i];
        // A zero offset marks an unused index. Its slot is left without a record instead of being
        // closed up, so the sounds after it keep their ids.
        if (at == 0) continue;
        char what[160];
        What(what, sizeof what, i, nullptr, "entry");
        const char* name;
        // Damage found here ends the load, but the sounds made from earlier entries stay in the
        // table.
        if (!reader.Record(at, SOND_ENTRY_SIZE, what)) return false;
        // Bytes used of an entry: name offset at 0, kind at 4, file name offset at 12, volume at
        // 20, audio group at 28, data index at 32.
        const uint8_t* entry = chunk->base + at;
        What(what, sizeof what, i, nullptr, "name");
        if (!reader.Text(Form_ReadU32(entry), &name, what)) return false;
        const char* fileName;
        What(what, sizeof what, i, name, "file name");
        if (!reader.Text(Form_ReadU32(entry + 12), &fileName, what)) return false;
        CSoundAsset* sound = new CSoundAsset();
        sound->fileName = fileName ? VM_StrDup(fileName) : nullptr;
        float volume;
        // Copied bytewise because the entry need not be aligned for a float.
        memcpy(&volume, entry + 20, 4);
        sound->gain = volume;
        sound->audioGroup = Form_ReadI32(entry + 28);
        sound->audioDataIndex = Form_ReadI32(entry + 32);
        SetKindFlags(sound, Form_ReadI32(entry + 4));
        g_Audio.assets.sounds.items[i] = sound;
        MEMORY_FREE(g_Audio.assets.names.items[i]);
        g_Audio.assets.names.items[i] = name ? VM_StrDup(name) : nullptr;
    }
    return true;
}

// Walks the sounds and not the chunk's entries: each sound's audioDataIndex picks its offset, so
// two sounds with the same index share the same bytes.
bool Audio_WAVs(const FormChunk* chunk, int group)
{
    dbg_csol->Output("Audio_WAVs()\n");
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* offsets;
    if (!reader.Table(0, &count, &offsets, "audio table")) return false;
    for (int i = 0; i < g_Audio.assets.sounds.count; i++) {
        CSoundAsset* sound = g_Audio.assets.sounds.items[i];
        if (sound == nullptr) continue;
        // Without group records every sound is in group 0.
        if (g_Audio.groups.count == 0) sound->audioGroup = 0;
        if (sound->audioGroup != group) continue;
        int32_t index = sound->audioDataIndex;
        uint32_t at = index >= 0 && (uint32_t)index < count ? offsets[index] : 0;
        // Cleared before the entry is looked at, so a sound with an index out of range or a zero
        // offset ends up with no data instead of an older pointer.
        sound->audioData = nullptr;
        if (at == 0) continue;
        char what[160];
        What(what, sizeof what, (uint32_t)i, g_Audio.assets.names.items[i], "audio data length");
        if (!reader.Record(at, 4, what)) return false;
        uint32_t bytes = Form_ReadU32(chunk->base + at);
        What(what, sizeof what, (uint32_t)i, g_Audio.assets.names.items[i], "audio data");
        // Widened to 64 bits so the sum cannot wrap: an offset of 4294967294 plus 4 would be 2 in
        // 32 bits and could pass the check.
        if (!reader.Record((uint64_t)at + 4, bytes, what)) return false;
        // Points at the length word, not at the sound itself; Audio_PrepareSoundData reads the
        // length there and skips 4 bytes.
        sound->audioData = chunk->base + at;
    }
    return true;
}

bool Audio_LoadWAVs(const FormChunk* chunk) { return Audio_WAVs(chunk, 0); }

uint32_t DecompressOgg(const uint8_t* data, uint32_t length, const char* name)
{
    if (data == nullptr || length == 0) return 0;
    dbg_csol->Output("Decoding ogg %s ...\n", name ? name : "");
    int16_t* samples;
    uint32_t bytes;
    int rate, channels;
    if (!Ogg_DecodeAll(data, length, &samples, &bytes, &rate, &channels)) return 0;
    int failure;
    uint32_t buffer = AudioBackend_MakeBuffer(samples, bytes, channels, rate, &failure);
    // The decoded samples belong to this function and are freed whether or not a buffer was made.
    MEMORY_FREE(samples);
    return buffer;
}

void Audio_PrepareSound(CSoundAsset* sound, int group) { SoundSystem_Current()->prepareSound(sound, group); }

void Audio_PrepareSoundData(CSoundAsset* sound, int group)
{
    // Audio_Prepare passes every slot of the table, empty ones included, and a sound without an
    // entry in the audio chunk has no data.
    if (sound == nullptr || sound->audioData == nullptr) return;
    if (g_Audio.groups.count == 0) sound->audioGroup = 0;
    if (sound->audioGroup != group) return;
    if (sound->streamed) {
        MEMORY_FREE(sound->resolvedPath);
        // With no path set, OggAudio_ResolvePath looks the file up again. The embedded bytes are
        // not used for a streamed sound.
        sound->resolvedPath = nullptr;
        return;
    }
    uint32_t bytes = Form_ReadU32(sound->audioData);
    const uint8_t* data = sound->audioData + 4;
    if (sound->decompressAtLoad) {
        sound->compressedData = data;
        sound->compressedLength = (int32_t)bytes;
        // A failed decode gives 0, which reads as no buffer.
        sound->buffer = (int32_t)DecompressOgg(data, bytes, sound->fileName);
    } else if (!sound->compressed) {
        if (!SoundImage_LengthsFit(data, bytes)) {
            dbg_csol->Output("Damaged sound %s: its lengths run past its %u bytes\n",
                             sound->fileName ? sound->fileName : "", bytes);
            return;
        }
        // The result is dropped: the call takes away an error left by earlier work, so the test
        // below judges this load alone.
        AudioBackend_GetError();
        uint32_t buffer = AudioBackend_BufferFromFileImage(data, (int)bytes);
        if (AudioBackend_FileError() == 0 && AudioBackend_GetError() == 0) sound->buffer = (int32_t)buffer;
    } else {
        // Kind 102 arrives here: the Ogg data stays compressed in memory, and UsesStreaming sends
        // it to the streaming threads.
        sound->compressedData = data;
        sound->compressedLength = (int32_t)bytes;
    }
}

bool Audio_Prepare()
{
    AudioGroup_AssignSounds();
    for (int i = 0; i < g_Audio.assets.sounds.count; i++) Audio_PrepareSound(g_Audio.assets.sounds.items[i], 0);
    return true;
}

void Audio_FreeSounds()
{
    AudioGroup_FreeAll();
    g_Audio.assets.sounds.SetLength(0);
    g_Audio.assets.names.SetLength(0);
    g_Audio.assets.bufferSounds.SetLength(0);
    g_Audio.assets.playQueues.SetLength(0);
    g_Audio.assets.streams.SetLength(0);
}

int Audio_FindSound(const char* name)
{
    // Names are null for unused or nameless entries, and those are passed over.
    for (int i = g_Audio.assets.names.count - 1; i >= 0; i--) {
        const char* entry = g_Audio.assets.names.items[i];
        if (entry && strcmp(entry, name) == 0) return i;
    }
    return -1;
}

const char* Audio_GetName(int32_t id) { return SoundSystem_Current()->soundName(id); }
bool Audio_Exists(int32_t id) { return SoundSystem_Current()->soundExists(id); }
int Audio_GetType(int32_t id) { return SoundSystem_Current()->soundType(id); }

const char* Audio_TableName(int32_t id)
{
    if (id >= AUDIO_VOICE_BASE) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (voice == nullptr) return "<undefined>";
        // A voice id is swapped for the id of the sound it plays, then looked up like any other. A
        // voice playing a run-time sound, such as 100000, lies past the sound table and gives
        // "<undefined>".
        id = voice->soundId;
    }
    if (id >= 0 && id < g_Audio.assets.sounds.count && g_Audio.assets.names.items[id]) return g_Audio.assets.names.items[id];
    return "<undefined>";
}

int Audio_GetSoundCount() { return g_Audio.assets.names.count; }
// The index must be from 0 to Audio_GetSoundCount() - 1, and the result is null for an entry
// without a name.
const char* Audio_GetNameUnchecked(int index) { return g_Audio.assets.names.items[index]; }

bool Audio_TableExists(int32_t id)
{
    // For a voice id, existing means still playing.
    if (id >= AUDIO_VOICE_BASE) return AudioVoice_IsPlaying(Audio_FindVoice(id)) != 0;
    return id >= 0 && id < g_Audio.assets.sounds.count && g_Audio.assets.sounds.items[id] != nullptr;
}

int Audio_TableType(int32_t id)
{
    if (id >= AUDIO_VOICE_BASE) return -1;
    CSoundAsset* sound = Audio_GetSound(id);
    // Only kinds 1 to 100 answer 1; an Ogg kept compressed in memory (kind 102) answers 0.
    return sound ? sound->streamed : -1;
}
