// Sound built-ins of the Resource family over the legacy sound table and the
// new engine's names.
#include "audio/Function_Sound.h"

#include "audio/SoundSystem.h"
#include "audio/Sound_Main.h"
#include "core/Builtin.h"
#include "core/RValue.h"

// Script-callable queries and edits on sounds: each body reads its arguments by position, asks the
// sound layer and writes a number or string into result. Most go through SoundSystem_Current(), so
// the answer depends on the system in use, while the kind and preload queries read a CSound record
// straight from Sound_Get. InitSoundResourceFunctions binds the bodies to their script names and
// must run before scripts can reach them. No body looks at argc, so the registered argument counts
// have to cover the positions read.
void F_SoundName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    RValue_SetString(result, SoundSystem_Current()->name(index));
}

void F_SoundExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    RValue_SetReal(result, SoundSystem_Current()->exists(index) ? 1.0 : 0.0);
}

// An index with no record gives -1, so a caller can tell a missing sound from a stored kind.
void F_SoundGetKind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CSound* sound = Sound_Get(TNGetInt32(args, 0));
    RValue_SetReal(result, sound != nullptr ? sound->kind : -1);
}

// A missing sound and one without preload both give 0; only sound_exists tells them apart.
void F_SoundGetPreload(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CSound* sound = Sound_Get(TNGetInt32(args, 0));
    RValue_SetReal(result, sound != nullptr && sound->preload ? 1.0 : 0.0);
}

// Leaves result untouched, as F_SoundRestore does.
void F_SoundDiscard(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SoundSystem_Current()->discard(TNGetInt32(args, 0));
}

void F_SoundRestore(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SoundSystem_Current()->restore(TNGetInt32(args, 0));
}

void F_SoundAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* fileName = TNGetString(args, 0);
    int kind = TNGetInt32(args, 1);
    bool preload = TNGetBool(args, 2);
    RValue_SetReal(result, SoundSystem_Current()->add(fileName, kind, preload));
}

void F_SoundReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    const char* fileName = TNGetString(args, 1);
    int kind = TNGetInt32(args, 2);
    bool preload = TNGetBool(args, 3);
    bool done = SoundSystem_Current()->replace(index, fileName, kind, preload);
    RValue_SetReal(result, done ? 1.0 : 0.0);
}

void F_SoundDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    RValue_SetReal(result, SoundSystem_Current()->remove(index) ? 1.0 : 0.0);
}

// The third argument must match what the body reads: F_SoundReplace uses positions 0 to 3, hence
// 4. Two bodies serve two names each, so a change to F_SoundName or F_SoundDelete shows under
// both.
void InitSoundResourceFunctions()
{
    Code_Function_Add("sound_name", F_SoundName, 1, 0);
    Code_Function_Add("sound_exists", F_SoundExists, 1, 0);
    Code_Function_Add("sound_get_name", F_SoundName, 1, 0);
    Code_Function_Add("sound_get_kind", F_SoundGetKind, 1, 0);
    Code_Function_Add("sound_get_preload", F_SoundGetPreload, 1, 0);
    Code_Function_Add("sound_discard", F_SoundDiscard, 1, 0);
    Code_Function_Add("sound_restore", F_SoundRestore, 1, 0);
    Code_Function_Add("sound_add", F_SoundAdd, 3, 1);
    Code_Function_Add("sound_replace", F_SoundReplace, 4, 1);
    Code_Function_Add("sound_delete", F_SoundDelete, 1, 1);
    Code_Function_Add("audio_delete", F_SoundDelete, 1, 1);
}
