// The sound actions of the Action family (see world/Function_Action.h): the
// sound replaced from a file, keeping its settings, and the CD audio
// actions. Game thread only.
#pragma once

struct RValue;
struct CInstance;

void F_ActionReplaceSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdPlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdStop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdPause(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdResume(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdPresent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCdPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
