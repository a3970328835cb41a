/*
 * Checks the life of a voice: a play takes a source and hands out an instance id, and a pause, a
 * stop, a takeover or the end of the sound follows. Instance ids count up from 400001 while voice
 * records are reused, so ids tell plays apart and the table shows which record a play took. A stop
 * is either a request, which mutes the voice and takes effect in the next Audio_Tick, or
 * immediate.
 */
#include "audio/CAudioVoice.h"

#include "audio/AudioState.h"
#include "AudioTestSupport.h"
#include "audio/Audio_Sound.h"
#include "audio/CAudioEmitter.h"

namespace {

using audiotest::AudioTest;
using audiotest::Saw;

using audiotest::ExpectSamples;

class VoiceTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        saw_ = Saw(4000);
        // Both sounds hold the same wave, so the tests can switch between them and still compare
        // with saw_.
        LoadWavs({saw_, saw_});
    }

    std::vector<int16_t> saw_;
};

TEST_F(VoiceTest, APlayRendersTheWavAtTheSoundGainAndEndsWithIt)
{
    g_Audio.assets.sounds.items[1]->gain = 0.5f;
    EXPECT_EQ(Audio_PlaySimpleSound(1, 0, 1), 400001);
    // The render covers the 4000 samples of the sound and 200 beyond its end.
    ExpectSamples(Render(4200), saw_, 0, 0.5f);
    EXPECT_EQ(Audio_IsPlaying(400001), 0);
    EXPECT_EQ(Audio_IsPlaying(1), 0);
    // The next play takes the finished voice, with a new instance id.
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 1), 400002);
    EXPECT_EQ(g_Audio.voices.list.count, 1);
    EXPECT_EQ(Audio_IsPlaying(400001), 0);
    EXPECT_EQ(Audio_IsPlaying(400002), 1);
}

TEST_F(VoiceTest, ALoopingPlayWrapsToItsStart)
{
    Audio_PlaySimpleSound(0, 1, 1);
    // Exactly one pass of the wave, so the next render has to begin at sample 0 again.
    Render(4000);
    ExpectSamples(Render(300), saw_, 0, 1.0f);
    EXPECT_EQ(Audio_IsPlaying(0), 1);
}

TEST_F(VoiceTest, UnknownAndUnpreparedSoundsGiveNoInstanceId)
{
    audiotest::ConsoleCapture console;
    // 0 means that no such sound exists, -1 that an existing sound could not be played. Callers
    // must treat both as no voice.
    EXPECT_EQ(Audio_PlaySimpleSound(7, 0, 1), 0);
    EXPECT_EQ(Audio_PlaySoundAt(-1, 0, 0, 0, 0, 1, 2, 1, 1), 0);
    EXPECT_NE(console.text.find("Error: no sound exists for soundid 7\n"), std::string::npos);
    // A sound whose data never made a buffer: -1, no voice taken, no id spent.
    g_Audio.assets.sounds.items[1]->FreeBuffer();
    EXPECT_EQ(Audio_PlaySimpleSound(1, 0, 1), -1);
    EXPECT_EQ(g_Audio.voices.list.count, 0);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 1), 400001);
}

TEST_F(VoiceTest, AStopRequestSilencesAtOnceAndStopsOnTheNextTick)
{
    // Looping, so that the play cannot end by itself and the silence below comes from the stop.
    int32_t id = Audio_PlaySimpleSound(0, 1, 1);
    Render(100);
    // Id 0 names the sound, and the request reaches the voice that plays it. Until the tick the
    // voice is mute but still counts as playing.
    Audio_StopSound(0);
    EXPECT_EQ(Audio_IsPlaying(0), 1);
    // Silent once OpenAL's ramp of the first render after the request is over.
    Render(64);
    for (float sample : Render(200)) ASSERT_EQ(sample, 0.0f);
    Audio_Tick();
    EXPECT_EQ(Audio_IsPlaying(0), 0);
    EXPECT_EQ(Audio_IsPlaying(id), 0);
    EXPECT_EQ(g_Audio.voices.list.items[0]->active, 0);
}

TEST_F(VoiceTest, PauseHoldsThePositionAndResumeGoesOn)
{
    int32_t id = Audio_PlaySimpleSound(0, 0, 1);
    Render(1000);
    Audio_PauseSound(id);
    EXPECT_EQ(Audio_IsPaused(id), 1);
    EXPECT_EQ(Audio_IsPaused(0), 1);
    EXPECT_EQ(Audio_IsPlaying(id), 1);  // a paused voice counts as playing
    for (float sample : Render(500)) ASSERT_EQ(sample, 0.0f);
    Audio_ResumeSound(0);
    EXPECT_EQ(Audio_IsPaused(id), 0);
    // The 500 silent samples did not move the play: it goes on at sample 1000, where the pause
    // caught it.
    ExpectSamples(Render(500), saw_, 1000, 1.0f);
    // Pause and resume of every voice.
    Audio_PauseAll();
    EXPECT_EQ(Audio_IsPaused(id), 1);
    Audio_ResumeAll();
    EXPECT_EQ(Audio_IsPaused(id), 0);
}

TEST_F(VoiceTest, VoicesGoByPriorityWhenEverySourceIsBusy)
{
    Audio_SetChannelCount(4);
    ASSERT_EQ(g_Audio.engine.sourceCount, 4);
    // The voices get priorities 1, 1, 3, 1. They loop, so no source becomes free by itself during
    // the test.
    for (int i = 0; i < 4; i++) EXPECT_EQ(Audio_PlaySimpleSound(0, 1, i == 2 ? 3.0f : 1.0f), 400001 + i);
    // Equal priority takes nothing over.
    EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 1), -1);
    // A higher one takes the first voice of the lowest priority, stopped at once.
    EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 2), 400005);
    EXPECT_EQ(g_Audio.voices.list.items[0]->instanceId, 400005);
    EXPECT_EQ(Audio_IsPlaying(400001), 0);
    // The priorities are now 2, 1, 3, 1, so the first of the lowest is voice 1.
    EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 2), 400006);
    EXPECT_EQ(g_Audio.voices.list.items[1]->instanceId, 400006);
    // A voice with a stop request is the first to be taken, even at priority 0.
    Audio_StopSound(400004);
    // Voice 3 has priority 1 and would not yield to a play at 0 without its stop request.
    EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 0), 400007);
    EXPECT_EQ(g_Audio.voices.list.items[3]->instanceId, 400007);
}

TEST_F(VoiceTest, TheDefaultTableHas128VoicesAndThe129thPlayFails)
{
    EXPECT_EQ(g_Audio.engine.sourceCount, 128);
    // The looping plays hold all the sources, and equal priority takes none over, so the next play
    // has to fail.
    for (int i = 0; i < 128; i++) ASSERT_EQ(Audio_PlaySimpleSound(0, 1, 1), 400001 + i);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 1), -1);
    EXPECT_EQ(g_Audio.voices.list.count, 128);
}

TEST_F(VoiceTest, ChannelCountsRoundByTheirRemainderAndDropEveryVoice)
{
    // The results fit n + n % 4 with a lower limit of 4: 7 + 3 and 9 + 1 both give 10, 6 + 2 gives
    // 8, and 1 + 1 is raised to 4. The result is not always a multiple of 4.
    const int cases[][2] = {{1, 4}, {2, 4}, {3, 6}, {4, 4}, {5, 6}, {6, 8}, {7, 10}, {8, 8}, {9, 10}};
    for (const auto& c : cases) {
        Audio_SetChannelCount(c[0]);
        EXPECT_EQ(g_Audio.engine.sourceCount, c[1]) << c[0];
        EXPECT_EQ(g_Audio.engine.maxVoices, c[1]) << c[0];
    }
    int32_t id = Audio_PlaySimpleSound(0, 1, 1);
    audiotest::ConsoleCapture console;
    // The rounded count is compared, not the one asked for. A call that changes nothing must keep
    // the playing voices.
    Audio_SetChannelCount(9);  // 10 again: nothing to do
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(Audio_IsPlaying(id), 1);
    Audio_SetChannelCount(12);
    EXPECT_EQ(console.text, "Audio setting channel count to 12\n");
    EXPECT_EQ(g_Audio.voices.list.count, 0);
    EXPECT_EQ(Audio_IsPlaying(id), 0);
    // The id counter goes on after the voices are dropped, so an old id cannot name a new voice.
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 1), id + 1);
    ExpectSamples(Render(100), saw_, 0, 1.0f);
}

TEST_F(VoiceTest, StopAllRequestsOrStopsAtOnce)
{
    Audio_PlaySimpleSound(0, 1, 1);
    Audio_PlaySimpleSound(1, 1, 1);
    Audio_StopAll(false);
    EXPECT_EQ(Audio_IsPlaying(0), 1);
    // A requested stop is marked in the voice and carried out by the tick. With true, below, the
    // voice is gone without one.
    EXPECT_EQ(g_Audio.voices.list.items[0]->stopState, 1);
    Audio_Tick();
    EXPECT_EQ(Audio_IsPlaying(0) + Audio_IsPlaying(1), 0);
    Audio_PlaySimpleSound(0, 1, 1);
    Audio_StopAll(true);
    EXPECT_EQ(Audio_IsPlaying(0), 0);
}

TEST_F(VoiceTest, WithNoAudioEveryOperationAnswersItsFailure)
{
    // The running system has to be shut down before another backend is chosen and started. Sound 0
    // was loaded by SetUp, yet with the null backend it answers like an unknown id.
    Audio_Shutdown();
    AudioBackend_Choose(AUDIO_BACKEND_NULL);
    SoundSystem_Current()->start();
    EXPECT_EQ(g_Audio.engine.sourceCount, 0);
    EXPECT_FALSE(Audio_IsNewAudio());
    // Here a play answers -1, not the 0 that an unknown sound gives while audio runs.
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 1), -1);
    EXPECT_EQ(Audio_PlaySoundAt(0, 0, 0, 0, 0, 1, 2, 1, 1), -1);
    EXPECT_EQ(Audio_PlaySound(0, 0, 0, 1), -1);
    EXPECT_EQ(Audio_IsPlaying(0), 0);
    EXPECT_EQ(Audio_CreateEmitter(), -1);
    EXPECT_EQ(Audio_EmitterExists(0), 0);
    EXPECT_STREQ(Audio_GetName(0), "<undefined>");
    EXPECT_FALSE(Audio_Exists(0));
    EXPECT_EQ(Audio_GetType(0), -1);
    EXPECT_EQ(Audio_GetSoundLength(0), -1.0f);
    EXPECT_EQ(Audio_GetSoundGain(0), 0.0f);
    EXPECT_EQ(Audio_GetSoundPitch(0), 1.0f);
    EXPECT_EQ(Audio_GetSoundListenerMask(400001), 1);
    // The tick still has to run without sources or voices.
    Audio_Tick();
    EXPECT_EQ(g_Audio.voices.list.count, 0);
}

}  // namespace
