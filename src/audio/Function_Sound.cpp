// Sound built-ins of the Resource family over the legacy sound table and the
// new engine's names.
#include "audio/Function_Sound.h"

#include "audio/Audio.h"
#include "audio/CSoundAsset.h"
#include "audio/Sound_Main.h"
#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"

void F_SoundName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    RValue_SetString(result, Audio_IsNewAudio() ? Audio_GetName(index) : Sound_GetName(index));
}

void F_SoundExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    bool exists = Audio_IsNewAudio() ? Audio_Exists(index) : Sound_Exists(index);
    RValue_SetReal(result, exists ? 1.0 : 0.0);
}

void F_SoundGetKind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CSound* sound = Sound_Get(TNGetInt32(args, 0));
    RValue_SetReal(result, sound != nullptr ? sound->kind : -1);
}

void F_SoundGetPreload(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CSound* sound = Sound_Get(TNGetInt32(args, 0));
    RValue_SetReal(result, sound != nullptr && sound->preload ? 1.0 : 0.0);
}

void F_SoundDiscard(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CSound* sound = Sound_Get(TNGetInt32(args, 0));
    if (!Audio_IsNewAudio() && sound != nullptr) sound->Discard();
}

void F_SoundRestore(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CSound* sound = Sound_Get(TNGetInt32(args, 0));
    if (!Audio_IsNewAudio() && sound != nullptr) sound->Restore();
}

void F_SoundAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* fileName = TNGetString(args, 0);
    int kind = TNGetInt32(args, 1);
    bool preload = TNGetBool(args, 2);
    RValue_SetReal(result, Audio_IsNewAudio() ? 0 : Sound_Add(fileName, kind, preload));
}

void F_SoundReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    const char* fileName = TNGetString(args, 1);
    int kind = TNGetInt32(args, 2);
    bool preload = TNGetBool(args, 3);
    bool done = !Audio_IsNewAudio() && Sound_Exists(index) && Sound_Replace(index, fileName, kind, preload);
    RValue_SetReal(result, done ? 1.0 : 0.0);
}

void F_SoundDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    RValue_SetReal(result, 0);
    if (Audio_IsNewAudio()) return;
    if (!Sound_Exists(index)) {
        Error_Report("Trying to delete non-existing sound.", 0);
        return;
    }
    RValue_SetReal(result, Sound_Delete(index) ? 1.0 : 0.0);
}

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
