// The sound built-ins of the Resource family: queries over either sound
// system, and adding, replacing, deleting, discarding and restoring legacy
// sounds (which do nothing under the new audio system). Game thread only.
#pragma once

struct RValue;
struct CInstance;

void InitSoundResourceFunctions();

void F_SoundName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundGetKind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundGetPreload(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundDiscard(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundRestore(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
