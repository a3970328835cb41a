// The Sound family of built-ins: the older system's sound_* functions, the
// CD functions and MCI_command (no drive on this platform), and the audio_*
// front ends of the audio engine, registered by InitSoundFunctions in their
// fixed order. Without an audio back end ("-noaudio") the sound_* and audio_*
// functions are registered in silent forms that return at once (sound_play,
// sound_loop and sound_stop after reading their index; audio_stop_recording
// keeps its body); the sound_* functions do nothing in a game of the engine.
// Game thread only.
#pragma once

#include "core/Builtin.h"

// What a built-in of the family is without an audio back end.
enum SoundWithoutAudio {
    SOUND_SILENT,       // returns at once
    SOUND_READS_INDEX,  // reads its index argument (its errors), then returns
    SOUND_ANSWERS,      // its own body
};

struct SoundFunctionEntry {
    const char* name;
    BuiltinFunctionProc function;
    int argumentCount;
    int flag;
    SoundWithoutAudio withoutAudio = SOUND_SILENT;
};

// The family in its registration order.
extern const SoundFunctionEntry SOUND_FUNCTIONS[];
extern const int SOUND_FUNCTION_COUNT;

// The body registered for an entry under the chosen back end: the sound
// system it hands over picks Sound_Builtin or Sound_SilentBuiltin.
BuiltinFunctionProc Sound_FunctionFor(const SoundFunctionEntry& entry);
BuiltinFunctionProc Sound_Builtin(const SoundFunctionEntry& entry);
BuiltinFunctionProc Sound_SilentBuiltin(const SoundFunctionEntry& entry);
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
