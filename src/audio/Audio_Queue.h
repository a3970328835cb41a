// Buffer sounds and play queues. A buffer sound is PCM copied from a byte
// buffer (unsigned 8-bit or signed 16-bit, mono, stereo or 3D as mono, 1000
// to 48000 Hz) into its own OpenAL buffer (ids 100000 + slot). A play queue
// (ids 200000 + slot) is one voice that plays buffer sounds one after
// another as they are queued; each finished buffer comes back as an Audio
// Playback event (asynchronous subtype 74) and its buffer sound is freed.
// Game thread only.
#pragma once

#include <cstdint>

struct CAudioVoice;

int32_t Audio_CreateBufferSound(int buffer, int format, int rate, int offset, int length, int channels);
int Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int format, int rate, int channels);
int Audio_FreePlayQueue(int32_t id);
// The queue voice's instance id, or -1.
int32_t Audio_QueueSound(int32_t queue, int buffer, int offset, int length);
// Takes the buffers the voice's source has played off it, frees their
// buffer sounds and, for a queue's voice, reports each.
void AudioVoice_ReturnQueuedBuffers(CAudioVoice* voice, int32_t queueId, bool shutdown);
// The tick's step: each queue's finished buffers come back.
void Audio_TickQueues();
