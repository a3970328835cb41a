// The sound actions of the Action family (see world/Function_Action.h): play,
// stop and the playing test, the sound replaced from a file, keeping its
// settings, and the CD audio actions. Game thread only.
#pragma once

struct RValue;
struct CInstance;

// action_sound (sound, loop), action_end_sound (sound), action_if_sound
// (sound): the engine's play, stop and playing test in a game of the engine,
// else the older system's, where a missing sound is a runtime error (the
// test answers 0).
void F_ActionSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionEndSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionReplaceSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdPlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdStop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdPause(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdResume(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdPresent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
