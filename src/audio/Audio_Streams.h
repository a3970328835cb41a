// Stand-in until audio groups, buffer sounds, play queues, recorders,
// streams and sync groups land: each answers as when nothing of its kind
// exists (group 0 alone is loaded). Game thread only.
#pragma once

#include <cstdint>

int AudioGroup_StartLoad(int group);
int AudioGroup_Unload(int group);
int AudioGroup_IsLoaded(int group);
double AudioGroup_GetProgress(int group);
const char* AudioGroup_GetName(int group);
void AudioGroup_StopAll(int group);
void AudioGroup_SetGain(int group, float gain, int timeMs);

int32_t Audio_CreateBufferSound(int buffer, int format, int rate, int offset, int length, int channels);
int Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int format, int rate, int channels);
int Audio_FreePlayQueue(int32_t id);
int32_t Audio_QueueSound(int32_t queue, int buffer, int offset, int length);

int Audio_StartRecording(int device);
int Audio_StopRecording(int recorder);
int Audio_GetRecorderCount();
int Audio_GetRecorderInfo(int device);

int Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int group);
int Audio_PlayInSyncGroup(int group, int32_t sound);
void Audio_StartSyncGroup(int group);
void Audio_PauseSyncGroup(int group);
void Audio_ResumeSyncGroup(int group);
void Audio_StopSyncGroup(int group);
float Audio_GetSyncGroupTrackPos(int group);
int Audio_SyncGroupIsPlaying(int group);

int32_t Audio_CreateStream(const char* fileName);
int Audio_DestroyStream(int32_t id);
