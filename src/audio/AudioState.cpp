// The audio state record and its one reset: see the header.
#include "audio/AudioState.h"

AudioState g_Audio;

void Audio_ResetState()
{
    // The older system's hardware, the engine, then the device they play on.
    Sound_Shutdown();
    Sound_FreeAll();

    g_Audio.engine = AudioEngineState{};
    g_Audio.voices = AudioVoiceState{};
    g_Audio.emitters = AudioEmitterState{};
    g_Audio.assets = SoundAssetState{};
    g_Audio.groups = AudioGroupTable{};
    g_Audio.recorders = AudioRecorderState{};
    g_Audio.ogg = COggAudio{};
    g_Audio.oggSuspendFlag = 0;
    g_Audio.hardware = SoundHardwareState{};
    g_Audio.legacy = SoundTableState{};
    g_Audio.system = SoundSystemState{};
    g_Audio.device = AudioDeviceState{};
}
