/*
 * Checks the gain, pitch, start position, length and listener mask of sounds and of their voices,
 * through the getters and through rendered samples. Both WAVs have known sample values, so a
 * render can be turned back into a gain or a play position. A call given a small id works on the
 * sound, a call given the id that a play returned works on that one voice. Fades advance in
 * Audio_Tick, so the tests alternate ticks and renders. The game speed is global state that the
 * fixture saves and puts back.
 */
#include "audio/Audio_Sound.h"

#include <AL/al.h>

#include "audio/AudioState.h"
#include "AudioTestSupport.h"
#include "audio/CAudioVoice.h"
#include "data/GameHeader.h"
#include "world/Run.h"

namespace {

using audiotest::AudioTest;

// Sound 0: 4000 samples of the sawtooth; sound 1: 8000 samples of 16384.
class SoundPropertiesTest : public AudioTest {
protected:
    // The speed globals must be read here, before a test calls GameSpeed, or TearDown would put
    // back a test's value.
    void SetUp() override
    {
        AudioTest::SetUp();
        saw_ = audiotest::Saw(4000);
        LoadWavs({saw_, std::vector<int16_t>(8000, 16384)});
        speed_ = GameHeader.hasGameSpeed;
        fps_ = GameTimer.fps;
    }

    void TearDown() override
    {
        GameHeader.hasGameSpeed = speed_;
        GameTimer.fps = fps_;
        AudioTest::TearDown();
    }

    // Fades follow fps only while hasGameSpeed is set, so the two are changed together.
    static void GameSpeed(double fps)
    {
        GameHeader.hasGameSpeed = true;
        GameTimer.fps = fps;
    }

    // The level of sound 1 once a change has settled.
    float Level()
    {
        Render(64);  // OpenAL ramps a gain change over the first render after it
        // 16384 / 32768 is 0.5 at gain 1, so the division leaves the product of the gains. Sound 1
        // must be playing, and looped if the test renders for long.
        return Render(8).back() / 0.5f;
    }

    std::vector<int16_t> saw_;

private:
    bool speed_ = false;
    double fps_ = 0;
};

TEST_F(SoundPropertiesTest, AFadeTurnsItsTimeIntoFramesOfTheGameSpeed)
{
    struct Case {
        double fps;  // 0: no game speed and no room (30)
        int timeMs;
        int frames;
    };
    // The counts fit a frame length cut to whole milliseconds: 1000 / 60 gives 16, and 1000 / 16
    // gives 62 frames, not 60. At 30 the frame is 33 ms, so 1000 ms give 30. A time shorter than a
    // frame, or a negative one, still takes one frame.
    const Case cases[] = {{60, 1000, 62}, {30, 1000, 30}, {0, 1000, 30}, {60, 5, 1}, {60, -40, 1}, {1000, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " " + std::to_string(c.timeMs));
        GameHeader.hasGameSpeed = c.fps != 0;
        GameTimer.fps = c.fps;
        // The step is the distance to the target over the frames, so each case has to start from 1
        // again for the -0.5 to hold.
        g_Audio.assets.sounds.items[1]->gain = 1.0f;
        Audio_SetSoundGain(1, c.timeMs, 0.5f);
        EXPECT_EQ(g_Audio.assets.sounds.items[1]->fadeCount, c.frames);
        EXPECT_FLOAT_EQ(g_Audio.assets.sounds.items[1]->fadeStep, -0.5f / c.frames);
    }
}

TEST_F(SoundPropertiesTest, ARenderedFadeStepsTheGainOnceATick)
{
    GameSpeed(30);
    int32_t id = Audio_PlaySimpleSound(1, 1, 1);
    Audio_SetSoundGain(1, 100, 0.25f);  // 3 frames at 30
    EXPECT_NEAR(Level(), 1.0f, 1e-6);
    // The way from 1 to 0.25 in 3 frames is 0.25 a tick. The fourth tick shows that the gain stays
    // at the target.
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.25f};
    for (float gain : expected) {
        Audio_Tick();
        EXPECT_NEAR(Level(), gain, 1e-6);
    }
    // A voice's own fade multiplies the sound's gain.
    Audio_SetSoundGain(id, 66, 0.5f);  // 2 frames
    // From 1 to 0.5 in 2 frames the voice passes 0.75, while the sound's gain rests at 0.25.
    Audio_Tick();
    EXPECT_NEAR(Level(), 0.25f * 0.75f, 1e-6);
    Audio_Tick();
    EXPECT_NEAR(Level(), 0.25f * 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(id), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(1), 0.25f);
}

TEST_F(SoundPropertiesTest, AGainSetAtOnceIsSentAtOnceAndOnlyFadesClampIt)
{
    int32_t id = Audio_PlaySimpleSound(1, 1, 1);
    Audio_SetSoundGain(1, 0, 1.5f);
    ALfloat sent = 0;
    alGetSourcef(AudioVoice_Source(Audio_FindVoice(id)), AL_GAIN, &sent);
    EXPECT_EQ(sent, 1.5f);
    EXPECT_NEAR(Level(), 1.0f, 1e-6);  // OpenAL's own ceiling
    // A negative gain is stored as 0, while the 1.5 above went to the source unchanged.
    Audio_SetSoundGain(1, 0, -3);
    EXPECT_EQ(Audio_GetSoundGain(1), 0.0f);
    // Starting from 2 keeps both ends of the next fade above 1, so a result of 1 can only come
    // from the clamp.
    Audio_SetSoundGain(1, 0, 2);
    GameSpeed(30);
    Audio_SetSoundGain(1, 33, 1.75f);  // one frame towards 1.75, clamped to 1
    Audio_Tick();
    EXPECT_EQ(Audio_GetSoundGain(1), 1.0f);
    EXPECT_NEAR(Level(), 1.0f, 1e-6);
    // While suspended the tick stands still.
    Audio_SetSoundGain(1, 33, 0);
    // The fade to 0 needs one tick. The tick made while suspended must not use it up, and the
    // first one after the resume completes it.
    Audio_Suspend();
    Audio_Tick();
    EXPECT_EQ(Audio_GetSoundGain(1), 1.0f);
    Audio_Resume();
    Audio_Tick();
    EXPECT_EQ(Audio_GetSoundGain(1), 0.0f);
}

TEST_F(SoundPropertiesTest, PitchIsClampedAndResamplesThePlay)
{
    // The order matters: the last case leaves the sound at pitch 2, which the play below relies
    // on.
    const float cases[][2] = {{0, 0.0039f}, {-5, 0.0039f}, {1000, 256}, {0.5f, 0.5f}, {2, 2}};
    for (const auto& c : cases) {
        Audio_SetSoundPitch(0, c[0]);
        EXPECT_FLOAT_EQ(Audio_GetSoundPitch(0), c[1]);
    }
    int32_t id = Audio_PlaySimpleSound(0, 0, 1);
    std::vector<float> out = Render(1000);
    // At pitch 2 each output sample moves two samples through the wave, so 1000 of them end at
    // sample 2000.
    for (size_t i = 0; i < out.size(); i++) ASSERT_NEAR(out[i], saw_[2 * i] / 32768.0f, 1e-5) << i;
    // A voice's pitch is its own, and its sound's pitch is unchanged.
    Audio_SetSoundPitch(id, 1);
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(id), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(0), 2.0f);
    out = Render(100);
    // The comparison skips the first 50 samples after the pitch change. From sample 2000 the voice
    // now moves one sample at a time.
    for (size_t i = 50; i < out.size(); i++) ASSERT_NEAR(out[i], saw_[2000 + i] / 32768.0f, 1e-5) << i;
}

TEST_F(SoundPropertiesTest, LengthAndTheStartOfTheNextPlay)
{
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 4000.0f / audiotest::RATE);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(1), 8000.0f / audiotest::RATE);
    EXPECT_EQ(Audio_GetSoundLength(9), -1.0f);
    float start = 1000.0f / audiotest::RATE;
    Audio_SetTrackPos(0, start);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), start);
    Audio_SetTrackPos(0, 4000.0f / audiotest::RATE);  // at the length: ignored
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), start);
    // Seconds reach OpenAL as a float: positions are checked to a sample.
    const float sample = 1.0f / audiotest::RATE;
    int32_t id = Audio_PlaySimpleSound(0, 0, 1);
    EXPECT_NEAR(Audio_GetTrackPos(id), start, sample);
    Render(200);
    EXPECT_NEAR(Audio_GetTrackPos(id), 1200 * sample, sample);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(id), 4000 * sample);
    // A voice moves at once; the next play of the sound starts where the sound says.
    Audio_SetTrackPos(id, 3000 * sample);
    EXPECT_NEAR(Audio_GetTrackPos(id), 3000 * sample, sample);
    Render(100);
    EXPECT_NEAR(Audio_GetTrackPos(id), 3100 * sample, sample);
    // The new voice starts at sample 1000, although the older voice was moved to 3000 and has
    // played on to 3100.
    EXPECT_NEAR(Audio_GetTrackPos(Audio_PlaySimpleSound(0, 0, 1)), start, sample);
}

TEST_F(SoundPropertiesTest, ListenerMasksBelongToVoicesOnly)
{
    Audio_SetSoundListenerMask(0, 8);
    // The set on a sound id has no effect. A sound id and an id without a voice both answer 1.
    EXPECT_EQ(Audio_GetSoundListenerMask(0), 1);
    int32_t id = Audio_PlaySimpleSound(0, 0, 1);
    Audio_SetSoundListenerMask(id, 8);
    EXPECT_EQ(Audio_GetSoundListenerMask(id), 8);
    EXPECT_EQ(Audio_GetSoundListenerMask(id + 1), 1);
}

}  // namespace
