// What the scripts read and change of a sound or of one playing voice: gain
// (at once or faded over a time turned into frames and advanced by the
// tick), pitch (clamped to [0.0039, 256]), length and track position in
// seconds, and a voice's listener mask. A sound id acts on the record (and
// where said on its voices), a voice id (400000 and up) on that voice.
// The effective gain of a voice is sound gain x voice gain x emitter gain.
// Game thread only.
#pragma once

#include <cstdint>

struct CAudioVoice;

void Audio_SetSoundGain(int32_t id, int timeMs, float gain);
float Audio_GetSoundGain(int32_t id);
// The effective gain of the voice (the sound's gain, the voice's, the emitter's).
float AudioVoice_EffectiveGain(const CAudioVoice* voice);
void AudioVoice_ApplyGain(CAudioVoice* voice);
void Audio_ApplySoundGain(int32_t id);
void Audio_SetSoundPitch(int32_t id, float pitch);
float Audio_GetSoundPitch(int32_t id);
float Audio_GetSoundLength(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
float Audio_GetTrackPos(int32_t id);
int32_t Audio_GetSoundListenerMask(int32_t id);
void Audio_SetSoundListenerMask(int32_t id, int32_t mask);
