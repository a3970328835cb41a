// The sound actions: see the header.
#include "audio/Function_Action_Sound.h"

#include "audio/Audio.h"
#include "audio/CAudioVoice.h"
#include "audio/Function_Audio.h"
#include "audio/Sound_Main.h"
#include "audio/SoundHardware.h"
#include "core/Error.h"
#include "core/Action.h"
#include "core/Builtin.h"
#include "core/RValue.h"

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

// action_sound (sound, loop).
void F_ActionSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    bool loop = TNGetBool(args, 1);
    if (Audio_IsNewAudio()) {
        Audio_PlaySimpleSound(index, loop ? 1 : 0, 1.0f);
        return;
    }
    CSound* sound = Sound_Get(index);
    if (sound == nullptr) {
        Error_Report("Trying to play non-existing sound.", 0);
        return;
    }
    Sound_Play(sound->fileName, sound->GetSampleId(), loop);
}

void F_ActionEndSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    if (Audio_IsNewAudio()) {
        Audio_StopSound(index);
        return;
    }
    CSound* sound = Sound_Get(index);
    if (sound == nullptr) {
        Error_Report("Trying to stop non-existing sound.", 0);
        return;
    }
    Sound_Stop(sound->fileName, sound->GetSampleId());
}

void F_ActionIfSound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    bool playing;
    if (Audio_IsNewAudio()) {
        playing = Audio_IsPlaying(index) != 0;
    } else {
        CSound* sound = Sound_Get(index);
        playing = sound != nullptr && Sound_IsPlaying(sound->fileName, sound->GetSampleId());
    }
    RValue_SetReal(result, playing ? 1.0 : 0.0);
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

