// An audio-group file as audio_group_load reads it: three sounds of group 1
// (a WAV, an Ogg decoded at load, an Ogg kept in memory) bound to the
// file's AUDO chunk and prepared on the loader thread, their lengths read,
// then the group unloaded. A damaged file must end in its refusal line or in
// silent sounds, never in a read outside the file or of freed data.
#include "audio/AudioDevice.h"
#include "audio/AudioGroup.h"
#include "audio/AudioState.h"
#include "audio/Audio_Sound.h"
#include "audio/CSoundAsset.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "data/GameOptions.h"
#include "fuzz/FuzzTarget.h"
#include "io/LoadSaveFOpen.h"

static void Quiet(const char*) {}

LC_FUZZ_TARGET(audio_group)
{
    static bool opened = AudioDevice_OpenLoopback(22050, 1);
    (void)opened;
    PlatformLogSink sink = Platform_SetLogSink(Quiet);
    uint32_t flags = GameOptions.flags;
    GameOptions.flags |= OPTION_NEW_AUDIO;
    g_Audio.assets.sounds.SetLength(3);
    g_Audio.assets.names.SetLength(3);
    for (int i = 0; i < 3; i++) {
        CSoundAsset* sound = new CSoundAsset();
        sound->audioGroup = 1;
        sound->audioDataIndex = i;
        sound->decompressAtLoad = i == 1;
        sound->compressed = i == 2;
        g_Audio.assets.sounds.items[i] = sound;
    }
    AudioGroup_CreateAll(2);
    AudioGroup_AssignSounds();
    uint8_t* bytes = (uint8_t*)MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, false);
    if (size) memcpy(bytes, data, size);
    if (AudioGroup_LoadData(1, bytes, (int)size, "audiogroup1.dat")) {
        while (g_Audio.groups.list[1]->loader->thread.running) Thread_Sleep(1);
        AudioGroup_Tick();
        for (int i = 0; i < 3; i++) Audio_GetSoundLength(i);
        AudioGroup_Unload(1);
        AudioGroup_Tick();
    }
    Audio_FreeSounds();
    // The load's event waits for a drain that never comes here.
    AsyncRequest_FreeAll();
    GameOptions.flags = flags;
    Platform_SetLogSink(sink);
    return 0;
}
