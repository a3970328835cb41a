// Emitters, the listener and the falloff model. An emitter is a numbered
// point with its own falloff, gain, pitch and listener mask; voices played
// on it are listed (not owned) and follow its position at every tick. The
// one listener (index 0) is sent to OpenAL at every tick. An emitter slot,
// once handed out, keeps its record for the run and is reused with its old
// settings after it is freed. Game thread only.
#pragma once

#include <cstdint>

#include "audio/cARRAY.h"

struct CAudioVoice;

struct CAudioEmitter {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    uint8_t inUse = 0;
    float falloffReference = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    int32_t voiceCount = 0;
    CAudioVoice** voices = nullptr;

    ~CAudioEmitter();
    void AddVoice(CAudioVoice* voice);
    void RemoveVoice(CAudioVoice* voice);
    void Reset();
};

struct CAudioListener {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float lookX = 0, lookY = 0, lookZ = 1;
    float upX = 0, upY = 1, upZ = 0;
    float gain = 1.0f;

    void SetGain(float value);
    float GetGain() const { return gain; }
    void Apply() const;
};

// The emitter table, the listener and the global listener mask, held by
// g_Audio.emitters (AudioState.h).
struct AudioEmitterState {
    cARRAY_CLASS<CAudioEmitter> list;
    CAudioListener* listener = nullptr;  // made by Audio_Init
    int32_t globalListenerMask = 1;
    bool operator==(const AudioEmitterState&) const = default;
};

CAudioEmitter* Audio_GetEmitter(int index);  // an emitter in use, else null

int Audio_CreateEmitter();
void Audio_FreeEmitter(int emitter);
int Audio_EmitterExists(int emitter);
void Audio_SetEmitterPosition(int emitter, float x, float y, float z);
void Audio_SetEmitterVelocity(int emitter, float vx, float vy, float vz);
void Audio_GetEmitterPosition(int emitter, float* x, float* y, float* z);
void Audio_GetEmitterVelocity(int emitter, float* vx, float* vy, float* vz);
void Audio_SetEmitterFalloff(int emitter, float reference, float max, float factor);
void Audio_SetEmitterGain(int emitter, float gain);
float Audio_GetEmitterGain(int emitter);
void Audio_SetEmitterPitch(int emitter, float pitch);
float Audio_GetEmitterPitch(int emitter);
void Audio_SetEmitterListenerMask(int emitter, int32_t mask);
int32_t Audio_GetEmitterListenerMask(int emitter);

void Audio_SetListenerPosition(int listener, float x, float y, float z);
void Audio_SetListenerVelocity(int listener, float vx, float vy, float vz);
void Audio_SetListenerOrientation(int listener, float lookX, float lookY, float lookZ, float upX, float upY,
                                  float upZ);
// A new ds_map of listener 0's values; -1 for another listener or none.
int Audio_GetListenerData(int listener);
void Audio_SetMasterGain(int listener, float gain);
float Audio_GetMasterGain(int listener);
void Audio_SetListenerMask(int32_t mask);
int32_t Audio_GetListenerMask();
int Audio_GetListenerInfo(int listener);  // a new ds_map, -1 for another listener
int Audio_GetListenerCount();
// Models 0 to 6: none, inverse, inverse clamped, linear, linear clamped,
// exponent, exponent clamped.
void Audio_SetFalloffModel(int model);
