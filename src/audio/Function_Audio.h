// The Sound family of built-ins: the older system's sound_* functions, the
// CD functions and MCI_command (no drive on this platform), and the audio_*
// front ends of the audio engine, registered by InitSoundFunctions in their
// fixed order. With the
// no-audio flag the sound_* and audio_* functions return at once (except
// audio_stop_recording); the sound_* functions do nothing in a game of the
// engine. Game thread only.
#pragma once

#include "core/Builtin.h"

struct SoundFunctionEntry {
    const char* name;
    BuiltinFunctionProc function;
    int argumentCount;
    int flag;
};

// The family in its registration order.
extern const SoundFunctionEntry SOUND_FUNCTIONS[];
extern const int SOUND_FUNCTION_COUNT;

void InitSoundFunctions();

// CD audio: no drive here. Play, stop and the rest do nothing; a drive is
// reported present, never playing, with no tracks.
void CD_Init();
int CD_Present();
int CD_Number();
int CD_Playing();
int CD_Paused();
int CD_Track();
int CD_Length();
int CD_TrackLength(int track);
int CD_Position();
int CD_TrackPosition();
void CD_Play(int first, int last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int position);
void CD_SetTrackPosition(int position);
void CD_OpenDoor();
void CD_CloseDoor();

void F_SoundPlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundLoop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundStop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundIsPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioPlaySound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
