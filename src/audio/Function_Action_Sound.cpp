// The sound actions: see the header.
#include "audio/Function_Action_Sound.h"

#include "audio/Function_Audio.h"
#include "audio/Sound_Main.h"
#include "audio/SoundSystem.h"
#include "core/Action.h"
#include "core/Builtin.h"
#include "core/RValue.h"

// The sound keeps its kind and preload setting.
void F_ActionReplaceSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    const char* name = Action_ReplaceFile(Sound_Exists(index), args);
    // Without a file name the sound is left as it was.
    if (name == nullptr) return;
    const CSound* sound = Sound_Get(index);
    // Kind and preload are copied out before Sound_Replace runs, so the settings handed to it do
    // not depend on the old record while that is being replaced.
    int kind = sound->kind;
    bool preload = sound->preload != 0;
    Sound_Replace(index, name, kind, preload);
}

// action_sound (sound, loop).
void F_ActionSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    bool loop = TNGetBool(args, 1);
    // Goes through the current sound system's table, so this action needs no test of its own for
    // which system the game uses; the stop and playing actions do the same.
    SoundSystem_Current()->play(index, loop);
}

void F_ActionEndSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SoundSystem_Current()->stop(TNGetInt32(args, 0));
}

void F_ActionIfSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    bool playing = SoundSystem_Current()->isPlaying(TNGetInt32(args, 0));
    RValue_SetReal(result, playing ? 1.0 : 0.0);
}

// ---- CD audio ----

void F_ActionCdPlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Both arguments are still read, so a wrong type is noticed although CD_Play does nothing.
    CD_Play(TNGetInt32(args, 0), TNGetInt32(args, 1));
}

void F_ActionCdStop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { CD_Stop(); }
void F_ActionCdPause(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { CD_Pause(); }
void F_ActionCdResume(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { CD_Resume(); }

void F_ActionCdPresent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // CD_Present is fixed at 1, so this action answers yes, while the playing test below answers
    // 0.
    RValue_SetReal(result, CD_Present());
}

void F_ActionCdPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_Playing());
}

