// The Sound family of built-ins: see the header.
#include "audio/Function_Audio.h"

#include "audio/CAudioVoice.h"
#include "core/RValue.h"
#include "vm/Code_Function.h"

// audio_play_sound (sound, priority, loop): the new voice's instance id.
void F_AudioPlaySound(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int sound = TNGetInt32(args, 0);
    float priority = (float)TNGetReal(args, 1);
    int loop = TNGetInt32(args, 2);
    RValue_SetReal(result, Audio_PlaySimpleSound(sound, loop, priority));
}

void InitSoundFunctions() { Code_Function_Add("audio_play_sound", F_AudioPlaySound, 3, 1); }
