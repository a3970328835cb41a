// Streams and sync-group calls: see the header.
#include "audio/Audio_Stream.h"

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioGroup.h"
#include "audio/CAudioVoice.h"
#include "audio/COggAudio.h"
#include "audio/CSoundAsset.h"
#include "audio/OggSyncThread.h"
#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

// Makes and retires stream records, and passes sync-group calls on to the streaming manager
// g_Audio.ogg. Creating a stream only finds the file and fills a CSoundAsset in
// g_Audio.assets.streams; nothing is decoded here. Destroying one stops its voices, takes it out
// of the sync groups and then marks the record, which stays in its slot for the streaming tick to
// free.
int32_t Audio_CreateStream(const char* fileName)
{
    char path[2048];
    // The save area is asked first, so a saved file hides a bundled one of the same name.
    if (LoadSave_SaveFileExists(fileName)) {
        LoadSave_SavePath(path, fileName);
    } else if (LoadSave_BundleFileExists(fileName)) {
        LoadSave_BundlePath(path, fileName);
    } else {
        dbg_csol->Output("audio_create_stream : could not file file '%s'\n", fileName);
        return -1;
    }
    // The first null slot is reused, otherwise the table grows by one: with slots 0 and 2 filled
    // the new stream gets slot 1 and id 300001. A record marked destroyed is not null, so its slot
    // stays taken.
    int slot = 0;
    while (slot < g_Audio.assets.streams.count && g_Audio.assets.streams.items[slot] != nullptr) slot++;
    if (slot == g_Audio.assets.streams.count && !g_Audio.assets.streams.SetLength(slot + 1)) return -1;
    CSoundAsset* stream = new CSoundAsset();
    stream->buffer = 0;
    stream->streamed = 1;
    stream->compressed = 1;
    stream->length = 0;
    stream->fileName = VM_StrDup(path);
    stream->resolvedPath = VM_StrDup(path);
    g_Audio.assets.streams.items[slot] = stream;
    dbg_csol->Output("create stream %d\n", AUDIO_STREAM_BASE + slot);
    return AUDIO_STREAM_BASE + slot;
}

int Audio_DestroyStream(int32_t id)
{
    if (id < AUDIO_STREAM_BASE || id >= AUDIO_VOICE_BASE) {
        dbg_csol->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    CSoundAsset* stream = g_Audio.assets.streams.Get(id - AUDIO_STREAM_BASE);
    if (stream == nullptr || stream->destroyed) return -1;
    // Stopping a streamed voice only asks the streaming side to stop, so the record must outlive
    // this call.
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        if (voice && voice->soundId == id) AudioVoice_Stop(voice, true);
    }
    // A sync group playing it lets it go first; the tick frees it after.
    g_Audio.ogg.DropFromSyncGroups(stream);
    // Once this is set, a second destroy of the same id returns -1.
    stream->destroyed = 1;
    return 1;
}

int Audio_CreateSyncGroup(bool loop)
{
    if (!Audio_IsNewAudio()) return -1;
    int group = g_Audio.ogg.CreateSyncGroup(loop);
    Audio_CheckError("Audio_CreateSyncGroup");
    return group;
}

void Audio_DestroySyncGroup(int group) { g_Audio.ogg.DestroySyncGroup(group); }
void Audio_StartSyncGroup(int group) { g_Audio.ogg.StartSyncGroup(group); }
void Audio_PauseSyncGroup(int group) { g_Audio.ogg.PauseSyncGroup(group); }
void Audio_ResumeSyncGroup(int group) { g_Audio.ogg.ResumeSyncGroup(group); }
void Audio_StopSyncGroup(int group) { g_Audio.ogg.StopSyncGroup(group); }
float Audio_GetSyncGroupTrackPos(int group) { return g_Audio.ogg.GetSyncGroupTrackPos(group); }

int Audio_SyncGroupIsPlaying(int group) { return g_Audio.ogg.SyncGroupIsPlaying(group) ? 1 : 0; }

int Audio_PlayInSyncGroup(int group, int32_t id)
{
    if (!Audio_IsNewAudio()) return -1;
    CSoundAsset* sound = Audio_GetSound(id);
    if (sound == nullptr) {
        dbg_csol->Output("Error: no sound exists for soundid %d\n", id);
        return -1;
    }
    if (!sound->UsesStreaming()) {
        dbg_csol->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!AudioGroup_IsLoaded(sound->audioGroup)) {
        dbg_csol->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(id), sound->audioGroup);
        return -1;
    }
    OggAudio_ResolvePath(sound);
    // A group that does not exist takes no sound.
    if (g_Audio.ogg.GetSyncGroup(group) == nullptr) return -1;
    // No voice takes part, so the source index is -1; AudioVoice_Start does the reverse and passes
    // its own index with group -1.
    return g_Audio.ogg.PlaySound(-1, sound, false, 1, group, 0);
}
