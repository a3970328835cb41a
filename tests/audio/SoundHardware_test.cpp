/*
 * Plays sounds through the older sound system and checks both the rendered samples and the state
 * of the OpenAL sources behind them. The fixture loads one sawtooth as sounds 0 and 1; a test asks
 * for a sound's id, which restores its sample, and then plays, fades or stops that id. Time moves
 * in two separate ways: Ticks runs game updates, which step the fades, and Render produces audio,
 * which moves the playing sources on. The name given to a play decides whether the id's sample or
 * the one music player sounds.
 */
#include "audio/SoundHardware.h"

#include <AL/al.h>

#include <cmath>
#include <string>

#include "AudioTestSupport.h"
#include "audio/Sound_Main.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/GameHeader.h"
#include "load/Runner_Form.h"

namespace {

using audiotest::ExpectSamples;
using audiotest::LegacyAudioTest;
using audiotest::Saw;

ALint SourceState(uint32_t source)
{
    // A failed OpenAL query leaves the output alone, and 0 is none of the source states, so a bad
    // source cannot pass for a playing or stopped one.
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

ALint SourceOffset(uint32_t source)
{
    // Counted in sample frames, so it compares directly with the counts given to Render.
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

float Peak(const std::vector<float>& samples)
{
    // The largest distance from zero in either direction; an empty block gives 0.
    float peak = 0;
    for (float sample : samples) peak = std::fmax(peak, std::fabs(sample));
    return peak;
}

class SoundHardwareTest : public LegacyAudioTest {
protected:
    void SetUp() override
    {
        LegacyAudioTest::SetUp();
        saw_ = Saw(4000);
        LoadWavs({saw_, saw_});
        gamePath_ = Runner_GamePath;
        // Music files are found beside the game file.
        const char* source = getenv("LC_TEST_SOURCE_DIR");
        std::string game = std::string(source ? source : ".") + "/tests/audio/fixtures/game.ios";
        // A copy of its own, since TearDown frees it before putting the saved pointer back.
        Runner_GamePath = VM_StrDup(game.c_str());
        speed_ = GameHeader.hasGameSpeed;
        fps_ = FrameTimer_GetFps(&GameTimer);
        // With the flag off, fades count at 30 frames per second, which the frame numbers in the
        // fade tests rely on.
        GameHeader.hasGameSpeed = false;
    }

    void TearDown() override
    {
        MEMORY_FREE(Runner_GamePath);
        Runner_GamePath = gamePath_;
        GameHeader.hasGameSpeed = speed_;
        FrameTimer_SetFps(&GameTimer, fps_);
        LegacyAudioTest::TearDown();
    }

    // The id of sound i, restored on first use.
    int Id(int i) { return Sound_Get(i)->GetSampleId(); }
    // Null for a music entry or a discarded id. The channel itself has to exist, as it is read
    // without a check.
    HardwareSample* Sample(int id) { return Sound_GetChannel(id)->sample; }

    void Ticks(int count)
    {
        for (int i = 0; i < count; i++) Audio_Update();
    }

    std::vector<int16_t> saw_;
    char* gamePath_ = nullptr;
    bool speed_ = false;
    double fps_ = 0;
};

// Rendering 4200 samples runs past the 4000 of the sawtooth, so the play that does not loop has
// ended by the time its state is asked for.
TEST_F(SoundHardwareTest, APlayRendersTheSampleAtItsVolumeTimesTheMasterVolume)
{
    int id = Id(0);
    Sound_Play("snd0.wav", id, false);
    ExpectSamples(Render(4200), saw_, 0, 1.0f);
    EXPECT_FALSE(Sound_IsPlaying("snd0.wav", id));

    // The master volume counts from the next play on; a playing source keeps its gain.
    Sound_Play("snd0.wav", id, true);
    Sound_SetGlobalVolume(0.5f);
    ExpectSamples(Render(100), saw_, 0, 1.0f);
    Sound_Stop("snd0.wav", id);
    Sound_Play("snd0.wav", id, false);
    ExpectSamples(Render(100), saw_, 0, 0.5f);
}

TEST_F(SoundHardwareTest, PlaysTakeTheFourSourcesInTurnAndAFifthRestartsTheFirst)
{
    int id = Id(0);
    const HardwareSample* sample = Sample(id);
    for (int play = 0; play < 4; play++) {
        Sound_Play(nullptr, id, true);
        Render(100);
    }
    // Each play was followed by 100 rendered samples, so the first source has run through all four
    // renders (400) and the last through one (100).
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(SourceState(sample->sources[s]), AL_PLAYING) << s;
        EXPECT_EQ(SourceOffset(sample->sources[s]), 400 - 100 * s) << s;
    }
    // The turn wraps round to source 0 although it is still playing: its offset falls from 400 to
    // 0, the others stay where they were, and source 1 is next.
    Sound_Play(nullptr, id, true);
    EXPECT_EQ(SourceOffset(sample->sources[0]), 0);
    EXPECT_EQ(SourceOffset(sample->sources[1]), 300);
    EXPECT_EQ(sample->nextSource, 1);

    Sound_Stop(nullptr, id);
    for (uint32_t source : sample->sources) EXPECT_EQ(SourceState(source), AL_STOPPED);
    EXPECT_FALSE(Sound_IsPlaying(nullptr, id));
}

// The expected counts come from whole milliseconds per frame: 60 frames per second gives 16 ms,
// and 1000 / 16 is 62, not 60. At 2000 per second a frame still counts as 1 ms, so 5 ms make 5
// frames. A fade shorter than a frame, or of no time, takes one frame.
TEST_F(SoundHardwareTest, FadeTimesBecomeFramesOfTheGameSpeed)
{
    struct Case {
        double fps;  // 0: no game speed and no room (30)
        int fadeMs;
        int frames;
    } cases[] = {
        {0, 1000, 30}, {0, 2000, 60}, {0, 0, 1}, {0, 1, 1}, {60, 1000, 62}, {2000, 5, 5}, {2000, 0, 1},
    };
    int id = Id(0);
    for (const Case& c : cases) {
        GameHeader.hasGameSpeed = c.fps > 0;
        if (c.fps > 0) FrameTimer_SetFps(&GameTimer, c.fps);
        Sound_SetVolume(id, c.fadeMs, 0.5);
        EXPECT_EQ(Sample(id)->fadeFrames, c.frames) << c.fps << " " << c.fadeMs;
    }
}

// From 1.0 to 0.25 in 3 frames is a step of 0.25, hence 0.75 after one tick. The five further
// ticks outlast the fade and must not carry the volume past its target.
TEST_F(SoundHardwareTest, SampleFadesStepEachTickAndStopAtOne)
{
    int id = Id(0);
    Sound_Play(nullptr, id, true);
    Sound_SetVolume(id, 100, 0.25);  // 3 frames at 30 per second
    Ticks(1);
    EXPECT_FLOAT_EQ(Sample(id)->volume, 0.75f);
    Ticks(5);
    EXPECT_FLOAT_EQ(Sample(id)->volume, 0.25f);
    EXPECT_EQ(Sample(id)->fadeFrames, 0);
    // The playing source took the new gain.
    Render(64);
    // Ticks do not move the source, so the 64 samples just thrown away put this block at sample 64
    // of the sawtooth.
    std::vector<float> out = Render(100);
    ExpectSamples(out, std::vector<int16_t>(saw_.begin() + 64, saw_.end()), 0, 0.25f);

    Sound_SetVolume(id, 0, 2.0);
    Ticks(1);
    EXPECT_FLOAT_EQ(Sample(id)->volume, 1.0f);
    Sound_SetVolume(id, 0, -3.0);
    Ticks(1);
    EXPECT_FLOAT_EQ(Sample(id)->volume, 0.0f);
}

TEST_F(SoundHardwareTest, TheNoAudioSwitchStopsTheTickAndEveryPlay)
{
    int id = Id(0);
    Sound_SetVolume(id, 100, 0.0);
    AudioBackend_Choose(AUDIO_BACKEND_NULL);
    Ticks(3);
    // Three ticks would have finished this fade of 3 frames; the count is untouched because the
    // update does nothing without a back end.
    EXPECT_EQ(Sample(id)->fadeFrames, 3);
    Sound_Play(nullptr, id, false);
    EXPECT_FALSE(Sound_IsPlaying(nullptr, id));
    AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
    // The play was dropped, not kept for later: nothing starts when the back end returns.
    EXPECT_FALSE(Sound_IsPlaying(nullptr, id));
}

TEST_F(SoundHardwareTest, DiscardAndRestoreCyclesFreeTheirSourcesAndTakeNewIds)
{
    CSound* sound = Sound_Get(1);
    int first = sound->GetSampleId();
    // Without freeing, OpenAL Soft runs out of its 256 sources after 64.
    for (int cycle = 0; cycle < 100; cycle++) {
        sound->Discard();
        EXPECT_EQ(sound->sampleId, -1);
        sound->GetSampleId();
    }
    int last = sound->GetSampleId();
    // Each restore takes the next id, so 100 cycles move it on by 100. The old entry stays in the
    // table with its sample gone.
    EXPECT_EQ(last, first + 100);
    EXPECT_EQ(Sound_GetChannel(first)->sample, nullptr);
    ASSERT_NE(Sample(last), nullptr);
    Sound_Play(nullptr, last, false);
    ExpectSamples(Render(200), saw_, 0, 1.0f);
}

TEST_F(SoundHardwareTest, MusicFilesPlayOnTheirOwnPlayer)
{
    int id = Id(0);
    Sound_Play("tone.mp3", id, false);
    EXPECT_STREQ(SoundHardware_MusicName(), "tone.mp3");
    EXPECT_TRUE(Sound_IsPlaying("tone.mp3", id));
    EXPECT_FALSE(Sound_IsPlaying(nullptr, id));
    // The music comes from an MP3, so only its loudness is checked, not its exact samples.
    EXPECT_GT(Peak(Render(4000)), 0.2f);
    uint32_t player = SoundHardware_MusicSource();

    // Playing it again while it plays rewinds the same player.
    Render(2000);
    Sound_Play("tone.mp3", id, false);
    EXPECT_EQ(SoundHardware_MusicSource(), player);
    EXPECT_LT(SourceOffset(player), 100);
    Render(12000);  // past the end of its 0.3 seconds
    EXPECT_FALSE(Sound_IsPlaying("tone.mp3", id));

    // A finished piece plays again from the start.
    Sound_Play("tone.mp3", id, true);
    EXPECT_TRUE(SoundHardware_IsMusicPlaying());
    Render(8000);
    EXPECT_TRUE(SoundHardware_IsMusicPlaying());  // looping

    // An interruption of the app pauses the music and its end resumes it.
    SoundSystem_Current()->pause();
    EXPECT_FALSE(SoundHardware_IsMusicPlaying());
    SoundSystem_Current()->resume();
    EXPECT_TRUE(SoundHardware_IsMusicPlaying());

    // Stopping another sound leaves the music; stopping its file ends it for good.
    Sound_Play(nullptr, id, false);
    // The id picks the sample to stop here; the music goes on because the name is not that of its
    // file.
    Sound_Stop("snd0.wav", id);
    EXPECT_FALSE(Sound_IsPlaying(nullptr, id));
    EXPECT_TRUE(SoundHardware_IsMusicPlaying());
    Sound_Stop("tone.mp3", id);
    EXPECT_FALSE(SoundHardware_IsMusicPlaying());
    EXPECT_STREQ(SoundHardware_MusicName(), "");
    // Stopping also forgets the piece, so a resume has nothing to bring back, unlike after a
    // pause.
    SoundHardware_ResumeMusic();
    EXPECT_FALSE(SoundHardware_IsMusicPlaying());
}

TEST_F(SoundHardwareTest, MusicNamesAreMatchedExactlyAndMidiPlaysItsMp3)
{
    int id = Id(0);
    // Upper case is no music: the sample of the id plays.
    Sound_Play("TONE.MP3", id, false);
    EXPECT_STREQ(SoundHardware_MusicName(), "");
    EXPECT_TRUE(Sound_IsPlaying(nullptr, id));
    Sound_Stop(nullptr, id);

    Sound_Play("Tone.mid", id, false);
    // Only the extension is exchanged; the capital T stays. Asking about the .mid name has to go
    // through the same exchange to find the piece.
    EXPECT_STREQ(SoundHardware_MusicName(), "Tone.mp3");
    EXPECT_TRUE(Sound_IsPlaying("Tone.mid", id));
    EXPECT_FALSE(Sound_IsPlaying(nullptr, id));

    audiotest::ConsoleCapture console;
    Sound_Play("missing.mp3", id, false);
    // Tone.mp3 was still playing, so a play that finds no file also ends the piece before it.
    EXPECT_FALSE(SoundHardware_IsMusicPlaying());
    EXPECT_NE(console.text.find("Unable to play music missing.mp3: file not found\n"), std::string::npos)
        << console.text;
}

TEST_F(SoundHardwareTest, MusicFadesAreNotClampedAndSetThePlayersGain)
{
    int music = Sound_LoadSample(nullptr, 3);
    EXPECT_EQ(Sound_GetChannel(music)->kind, SOUND_MUSIC);
    EXPECT_EQ(Sound_GetChannel(music)->sample, nullptr);
    Sound_Play("tone.mp3", music, true);
    // From 1.0 to 2.5 in 3 frames is a step of 0.5, giving 1.5 after the first tick. A sample's
    // volume would have stopped at 1.
    Sound_SetVolume(music, 100, 2.5);
    Ticks(1);
    EXPECT_FLOAT_EQ(SoundHardware_MusicVolume(), 1.5f);
    Ticks(4);
    EXPECT_FLOAT_EQ(SoundHardware_MusicVolume(), 2.5f);
    ALfloat gain = 0;
    alGetSourcef(SoundHardware_MusicSource(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 2.5f);

    // An invalid id changes nothing.
    Sound_SetVolume(music + 50, 0, 0.0);
    Ticks(1);
    EXPECT_FLOAT_EQ(SoundHardware_MusicVolume(), 2.5f);

    Sound_StopAll();
    EXPECT_FALSE(SoundHardware_IsMusicPlaying());
}

}  // namespace
