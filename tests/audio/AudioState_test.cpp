// The one audio reset: whatever both sound systems were doing, every record
// of the audio state comes back to its defaults, nothing is left owned (the
// leak check sees the rest), and a game started after it plays as the first
// did.
#include "audio/AudioState.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioBackend.h"
#include "audio/Audio_Queue.h"
#include "audio/Audio_Sound.h"
#include "audio/Audio_Stream.h"
#include "io/Buffer_Manager.h"

namespace {

using audiotest::RATE;
using audiotest::Saw;

// One capture device, so that the recorder list holds a name.
const AudioCaptureDevice ONE_MICROPHONE = {
    [] { return "mic\0"; },
    [](const char*, int, int) -> void* { return nullptr; },
    [](void*) {},
    [](void*) {},
    [](void*) {},
    [](void*) { return 0; },
    [](void*, void*, int) {},
};

class AudioStateTest : public audiotest::AudioTest {
protected:
    void TearDown() override
    {
        AudioDevice_SetCapture(nullptr);
        Buffer_Reset();
        AudioTest::TearDown();
    }
};

// Each record by name, and whether it holds its defaults.
std::vector<std::pair<const char*, bool>> AtDefaults()
{
    return {{"engine", g_Audio.engine == AudioEngineState{}},
            {"voices", g_Audio.voices == AudioVoiceState{}},
            {"emitters", g_Audio.emitters == AudioEmitterState{}},
            {"assets", g_Audio.assets == SoundAssetState{}},
            {"groups", g_Audio.groups == AudioGroupTable{}},
            {"recorders", g_Audio.recorders == AudioRecorderState{}},
            {"ogg", g_Audio.ogg == COggAudio{}},
            {"oggSuspendFlag", g_Audio.oggSuspendFlag == 0},
            {"hardware", g_Audio.hardware == SoundHardwareState{}},
            {"legacy", g_Audio.legacy == SoundTableState{}},
            {"system", g_Audio.system == SoundSystemState{}},
            {"device", g_Audio.device == AudioDeviceState{}}};
}

TEST_F(AudioStateTest, TheResetBringsEveryRecordBackAndTheNextGamePlaysAsTheFirst)
{
    std::vector<int16_t> saw = Saw(3000);
    gamebuild::GameFile file;
    gamebuild::FileSound sound;
    sound.name = "snd0";
    sound.audio = 0;
    file.sounds.push_back(sound);
    sound.name = "grouped";
    sound.group = 1;
    file.sounds.push_back(sound);
    file.audio = {gamebuild::WavImage(RATE, 1, saw)};
    file.audioGroups = {"audiogroup_default", "music"};
    ASSERT_TRUE(LoadChunks(file));
    ASSERT_TRUE(Audio_Prepare());

    // The engine: fewer sources, a playing sound, the listener moved and
    // quieter, an emitter, a queue, a buffer sound, a sync group, a recorder
    // list, suspension.
    Audio_SetChannelCount(16);
    int32_t voice = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_GT(voice, 0);
    std::vector<float> first = Render(500);
    Audio_SetListenerPosition(0, 10, 20, 30);
    Audio_SetMasterGain(0, 0.5f);
    Audio_SetListenerMask(3);
    EXPECT_GE(Audio_CreateEmitter(), 0);
    int buffer = Buffer_Create(4000, eBuffer_Fixed, 1);
    EXPECT_GE(Audio_CreatePlayQueue(eBuffer_S16, RATE, 0), 0);
    EXPECT_GE(Audio_CreateBufferSound(buffer, eBuffer_S16, RATE, 0, 0, 0), 0);
    EXPECT_GE(Audio_CreateSyncGroup(false), 0);
    AudioDevice_SetCapture(&ONE_MICROPHONE);
    EXPECT_EQ(Audio_GetRecorderCount(), 1);
    Audio_Suspend();
    // The older system beside it: its hardware, a music channel, the master
    // volume, its sound table; and a file image the back end refused.
    Sound_InitHardware();
    audiotest::LoadSoundNames({"snd_old"}, Sound_Init);
    EXPECT_GE(Sound_LoadSample(nullptr, 3), 0);
    Sound_SetGlobalVolume(0.25f);
    EXPECT_EQ(AudioBackend_BufferFromFileImage("none", 4), 0u);
    // Every record was dirtied, else the check after the reset proves nothing.
    for (const auto& [record, clean] : AtDefaults()) EXPECT_FALSE(clean) << record;

    Audio_ResetState();
    for (const auto& [record, clean] : AtDefaults()) EXPECT_TRUE(clean) << record;
    EXPECT_FALSE(AudioDevice_HasContext());
    EXPECT_FALSE(Audio_IsSuspended());

    // The next game: same first instance id, same samples.
    ASSERT_TRUE(AudioDevice_OpenLoopback(RATE, 1));
    SoundSystem_Choose(true);
    Audio_Init();
    LoadWavs({saw});
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 1), voice);
    EXPECT_EQ(Render(500), first);
}

}  // namespace
