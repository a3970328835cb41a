// Voices: one play of a sound on one OpenAL source. The voice table holds at
// most one voice per source (voice i uses source i), made on demand; a play
// reuses a finished voice, makes a new one, or takes over the voice of
// lowest priority below its own. Each play takes the next instance id from
// 400001. A stop request silences a voice at once and stops it on the next
// tick. Game thread only.
#pragma once

#include <cstdint>

#include "audio/cARRAY.h"

struct CAudioEmitter;
struct CSoundAsset;

struct CAudioVoice {
    uint8_t loop = 0;
    uint8_t active = 0;
    int32_t stopState = 0;  // 1: a stop was requested; the tick stops the voice
    uint8_t streamed = 0;
    uint8_t stopping = 0;
    int32_t sourceIndex = -1;
    int32_t instanceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;  // -1e9 once a stop is requested
    float pitch = 1.0f;
    float gain = 1.0f;
    float fadeStep = 0;
    int32_t fadeCount = 0;
    int32_t syncGroup = -1;
    int32_t listenerMask = 1;
    CAudioEmitter* emitter = nullptr;
};

// The voice table and the next play's instance id, held by g_Audio.voices
// (AudioState.h).
struct AudioVoiceState {
    cARRAY_CLASS<CAudioVoice> list;
    int32_t nextInstanceId = 400001;
    bool operator==(const AudioVoiceState&) const = default;
};

const float AUDIO_STOPPING_PRIORITY = -1e9f;

// The first active voice with stop state 0 that carries the instance id.
CAudioVoice* Audio_FindVoice(int32_t instanceId);
// The voice's OpenAL source name (0 without sources).
uint32_t AudioVoice_Source(const CAudioVoice* voice);
// Sets the voice's source to be heard at the listener, still, with this gain
// and pitch.
void AudioVoice_PlaceAtListener(const CAudioVoice* voice, float gain, float pitch);

CAudioVoice* Audio_AllocateVoice(int32_t soundId, float priority);
int AudioVoice_Start(CSoundAsset* sound, CAudioVoice* voice);

int32_t Audio_PlaySimpleSound(int32_t soundId, int loop, float priority);
int32_t Audio_PlaySoundAt(int32_t soundId, int loop, float x, float y, float z, float falloffReference,
                          float falloffMax, float falloffFactor, float priority);
int32_t Audio_PlaySound(int emitter, int32_t soundId, int loop, float priority);

void AudioVoice_Stop(CAudioVoice* voice, bool immediate);
void AudioVoice_Release(CAudioVoice* voice);
void Audio_StopSound(int32_t id);

void AudioVoice_Pause(CAudioVoice* voice);
void AudioVoice_Resume(CAudioVoice* voice);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);

int AudioVoice_IsPlaying(const CAudioVoice* voice);
int Audio_IsPlaying(int32_t id);
int Audio_IsPaused(int32_t id);
