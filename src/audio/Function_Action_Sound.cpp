// The sound actions: see the header.
#include "audio/Function_Action_Sound.h"

#include "audio/Sound.h"
#include "core/Builtin.h"
#include "core/RValue.h"
#include "world/Function_Action.h"

// The sound keeps its kind and preload setting.
void F_ActionReplaceSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    const char* name = Action_ReplaceFile(Sound_Exists(index), args);
    if (name == nullptr) return;
    const CSound* sound = Sound_Get(index);
    int kind = sound->kind;
    bool preload = sound->preload != 0;
    Sound_Replace(index, name, kind, preload);
}

// ---- CD audio ----

void F_ActionCdPlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CD_Play(TNGetInt32(args, 0), TNGetInt32(args, 1));
}

void F_ActionCdStop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { CD_Stop(); }
void F_ActionCdPause(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { CD_Pause(); }
void F_ActionCdResume(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { CD_Resume(); }

void F_ActionCdPresent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_Present());
}

void F_ActionCdPlaying(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, CD_Playing());
}

