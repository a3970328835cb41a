// The Sound family of built-ins: the audio engine's front ends. Game thread
// only.
#pragma once

struct RValue;
struct CInstance;

void InitSoundFunctions();

void F_AudioPlaySound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
