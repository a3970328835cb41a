// Stand-in answers: see the header.
#include "audio/Audio_Streams.h"

#include "audio/Audio.h"
#include "audio/CSoundAsset.h"
#include "core/Console.h"

// Answers the calls for groups, buffer sounds, queues, recorders, streams and sync groups with
// fixed values, and keeps no state of its own. Audio_PlayInSyncGroup alone looks at its sound, so
// a script still gets the messages for a missing or uncompressed one.
int AudioGroup_StartLoad(int) { return 0; }
int AudioGroup_Unload(int) { return 0; }
// A caller that asks this before playing lets through the sounds of group 0 and refuses those of
// other groups.
int AudioGroup_IsLoaded(int group) { return group == 0 ? 1 : 0; }
double AudioGroup_GetProgress(int group) { return group == 0 ? 100.0 : 0.0; }
const char* AudioGroup_GetName(int) { return "<undefined>"; }
void AudioGroup_StopAll(int) {}
void AudioGroup_SetGain(int, float, int) {}

int32_t Audio_CreateBufferSound(int, int, int, int, int, int) { return -1; }
int Audio_FreeBufferSound(int32_t) { return 0; }
int32_t Audio_CreatePlayQueue(int, int, int) { return -1; }
int Audio_FreePlayQueue(int32_t) { return 0; }
int32_t Audio_QueueSound(int32_t, int, int, int) { return -1; }

int Audio_StartRecording(int) { return -1; }
int Audio_StopRecording(int) { return -1; }
int Audio_GetRecorderCount() { return 0; }
int Audio_GetRecorderInfo(int) { return -1; }

int Audio_CreateSyncGroup(bool) { return -1; }
void Audio_DestroySyncGroup(int) {}

// No group exists, so a sound that could play in one is given slot 0.
int Audio_PlayInSyncGroup(int, int32_t sound)
{
    // The order decides the answer: with the engine off the result is -1 without a message, before
    // the sound is looked up.
    if (!Audio_IsNewAudio()) return -1;
    CSoundAsset* record = Audio_GetSound(sound);
    if (record == nullptr) {
        dbg_csol->Output("Error: no sound exists for soundid %d\n", sound);
        return -1;
    }
    // The sound's own kind decides here; the group number is not looked at.
    if (!record->UsesStreaming()) {
        dbg_csol->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    return 0;
}

void Audio_StartSyncGroup(int) {}
void Audio_PauseSyncGroup(int) {}
void Audio_ResumeSyncGroup(int) {}
void Audio_StopSyncGroup(int) {}
float Audio_GetSyncGroupTrackPos(int) { return -1.0f; }
int Audio_SyncGroupIsPlaying(int) { return 0; }

int32_t Audio_CreateStream(const char*) { return -1; }
int Audio_DestroyStream(int32_t) { return -1; }
