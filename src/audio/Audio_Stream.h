// Streams and the engine's sync-group calls. A stream is an Ogg Vorbis file
// of the save area or the bundle, played like any sound through the
// streaming threads (ids 300000 + slot); audio_destroy_stream marks it and
// the streaming tick frees it once no channel plays it. The sync-group calls
// forward to the streaming manager (COggAudio.h, OggSyncThread.h). Game
// thread only.
#pragma once

#include <cstdint>

int32_t Audio_CreateStream(const char* fileName);
int Audio_DestroyStream(int32_t id);

// The group's index; -1 when its thread could not start (or the engine is off).
int Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int group);
// The slot the sound took; -1 for no such sound or group, a sound that does
// not stream, an unloaded group, or a full group.
int Audio_PlayInSyncGroup(int group, int32_t sound);
void Audio_StartSyncGroup(int group);
void Audio_PauseSyncGroup(int group);
void Audio_ResumeSyncGroup(int group);
void Audio_StopSyncGroup(int group);
float Audio_GetSyncGroupTrackPos(int group);
int Audio_SyncGroupIsPlaying(int group);
