/*
 * Checks Ogg sounds that are decoded by streaming threads, from memory and from files. A play
 * hands a request to the thread that serves its source. The thread decodes into two OpenAL
 * buffers, queues them, starts the source and refills each buffer once it is played. It runs
 * beside the test, so the tests wait for OpenAL's queue and state to settle before they render.
 * When a stream ends its channel turns inactive, and the next Audio_Tick releases the voice. The
 * expected samples come from decoding the same file in one go.
 */
#include "audio/COggAudio.h"

#include <AL/al.h>

#include <fstream>
#include <iterator>

#include "audio/AudioState.h"
#include "AudioTestSupport.h"
#include "audio/Audio_Sound.h"
#include "audio/Audio_Stream.h"
#include "audio/CAudioVoice.h"
#include "core/TempRoots.h"
#include "core/Thread.h"
#include "sound/OggDecode.h"

namespace {

using audiotest::AudioTest;
using audiotest::WaitFor;
using audiotest::Fixture;
using gamebuild::FileSound;
using gamebuild::GameFile;


// A file decoded in one go, the reference that streamed output is compared with.
struct Decoded {
    std::vector<int16_t> samples;
    int rate = 0;
    int channels = 0;
};

// Ogg_DecodeAll allocates the samples and the caller has to free them. It reports their size in
// bytes, so half of that is the number of 16-bit samples to copy.
Decoded DecodeAll(const std::vector<uint8_t>& ogg)
{
    Decoded decoded;
    int16_t* samples;
    uint32_t bytes;
    EXPECT_TRUE(Ogg_DecodeAll(ogg.data(), (uint32_t)ogg.size(), &samples, &bytes, &decoded.rate, &decoded.channels));
    decoded.samples.assign(samples, samples + bytes / 2);
    MEMORY_FREE(samples);
    return decoded;
}

// Returns the property as a value, so that a wait condition can test several of them in one
// expression.
ALint SourceInt(uint32_t source, ALenum what)
{
    ALint value = 0;
    alGetSourcei(source, what, &value);
    return value;
}

const int BLOCK = OGG_BUFFER_BYTES / 2;  // mono samples per streaming buffer

class StreamTest : public AudioTest {
protected:
    // Loads one in-memory Ogg sound (kind 102) per fixture.
    void LoadOggs(const std::vector<const char*>& names, int32_t kind = 102)
    {
        GameFile file;
        for (size_t i = 0; i < names.size(); i++) {
            FileSound sound;
            sound.name = "ogg" + std::to_string(i);
            sound.kind = kind;
            // Sounds and audio data are added in step, so the sound's own position is also the
            // index of its data.
            sound.audio = (int32_t)i;
            file.sounds.push_back(sound);
            file.audio.push_back(Fixture(names[i]));
        }
        ASSERT_TRUE(LoadChunks(file));
        ASSERT_TRUE(Audio_Prepare());
    }

    // Renders a streamed voice on source 0 one buffer at a time, each time
    // after the thread has refilled what was played and (re)started the
    // source, which it does just after queueing; the rendered samples.
    std::vector<float> RenderStream(size_t samples)
    {
        std::vector<float> out;
        uint32_t source = g_Audio.engine.sourceNames[0];
        while (out.size() < samples) {
            // All three conditions are needed. No processed buffer means that the played one was
            // refilled, two queued means that a whole buffer is ready behind the current one, and
            // playing means that the source was restarted if it had run dry. A render made earlier
            // could contain silence.
            EXPECT_TRUE(WaitFor([&] {
                return SourceInt(source, AL_BUFFERS_PROCESSED) == 0 && SourceInt(source, AL_BUFFERS_QUEUED) == 2 &&
                       SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING;
            })) << "at sample " << out.size();
            // Exactly one buffer a round, so one buffer at a time falls due for a refill.
            std::vector<float> block = Render(BLOCK);
            out.insert(out.end(), block.begin(), block.end());
        }
        // Whole buffers are rendered and the surplus is cut off. After a length that is not a
        // multiple of BLOCK the play is further on than the returned samples.
        out.resize(samples);
        return out;
    }

    // Waits for the stream of source 0 to end and the tick to release its voice.
    void WaitForRelease()
    {
        // The tick must come after the channel has turned inactive, or it would find the stream
        // still running and keep the voice.
        EXPECT_TRUE(WaitFor([] { return !g_Audio.ogg.threads[0].IsActive(0); }));
        Audio_Tick();
    }
};

// Compares a render with the decode from sample first on. With loop the index wraps at the end:
// for 5 samples and first 3 the order is 3, 4, 0, 1. Without it, everything past the end has to be
// silence.
void ExpectSamples(const std::vector<float>& out, const std::vector<int16_t>& samples, size_t first, bool loop)
{
    for (size_t i = 0; i < out.size(); i++) {
        size_t at = loop ? (first + i) % samples.size() : first + i;
        float expected = at < samples.size() ? samples[at] / 32768.0f : 0.0f;
        ASSERT_NEAR(out[i], expected, 1e-5) << "sample " << i;
    }
}

TEST_F(StreamTest, AnInMemoryOggStreamsTheSamplesOfItsWholeDecode)
{
    LoadOggs({"melody.ogg"});
    Decoded whole = DecodeAll(Fixture("melody.ogg"));
    // With more than three buffers of sound the two queued ones have to be refilled during the
    // play.
    ASSERT_GT(whole.samples.size(), (size_t)3 * BLOCK);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 1), 400001);
    EXPECT_EQ(Audio_IsPlaying(400001), 1);
    // The integer division cuts the length to whole buffers. RenderStream waits for two queued
    // buffers and could not be used for the rest.
    size_t full = whole.samples.size() / BLOCK * BLOCK;
    ExpectSamples(RenderStream(full), whole.samples, 0, false);
    // The last, short buffer alone is queued once the decoder has no more.
    uint32_t source = g_Audio.engine.sourceNames[0];
    ASSERT_TRUE(WaitFor([&] {
        return SourceInt(source, AL_BUFFERS_PROCESSED) == 0 && SourceInt(source, AL_BUFFERS_QUEUED) == 1 &&
               SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING;
    }));
    // The remaining samples and 500 more, which have to be silent.
    ExpectSamples(Render((int)(whole.samples.size() - full) + 500), whole.samples, full, false);
    WaitForRelease();
    EXPECT_EQ(Audio_IsPlaying(400001), 0);
    EXPECT_EQ(g_Audio.voices.list.items[0]->active, 0);
}

TEST_F(StreamTest, AStreamFromTheSaveAreaPlaysLikeTheWholeDecodeAndIsFreedAfterDestroy)
{
    TempRoots roots;
    std::vector<uint8_t> ogg = Fixture("melody.ogg");
    roots.Put("save/music.ogg", std::string(ogg.begin(), ogg.end()));
    audiotest::ConsoleCapture console;
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    EXPECT_NE(console.text.find("audio_create_stream : could not file file 'missing.ogg'\n"), std::string::npos);
    int32_t stream = Audio_CreateStream("music.ogg");
    ASSERT_EQ(stream, 300000);
    EXPECT_EQ(Audio_GetType(stream), 1);
    EXPECT_NEAR(Audio_GetSoundLength(stream), 1.5f, 0.01f);
    Decoded whole = DecodeAll(ogg);
    int32_t voice = Audio_PlaySimpleSound(stream, 0, 1);
    // Two of more than three buffers are rendered, so the stream is still playing when it is
    // destroyed below.
    ExpectSamples(RenderStream(2 * BLOCK), whole.samples, 0, false);
    // Destroyed: the id resolves to nothing at once; the record waits for
    // the channel to let it go.
    EXPECT_EQ(Audio_DestroyStream(100000), -1);
    // A voice id is refused too: only the id that Audio_CreateStream returned names a stream.
    EXPECT_EQ(Audio_DestroyStream(voice), -1);
    EXPECT_NE(console.text.find("audio_destroy_stream : Invalid stream id: 100000\n"), std::string::npos);
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_EQ(Audio_GetSound(stream), nullptr);
    EXPECT_EQ(Audio_DestroyStream(stream), -1);
    // The voice still uses the stream's record, so the slot is emptied only after the channel has
    // ended and the voice is released.
    WaitForRelease();
    EXPECT_EQ(g_Audio.assets.streams.items[0], nullptr);
    EXPECT_EQ(Audio_CreateStream("music.ogg"), 300000);  // the slot is free again
}

TEST_F(StreamTest, ALoopingStreamWrapsInsideTheBufferThatSpansTheEnd)
{
    LoadOggs({"tone.ogg"});
    Decoded whole = DecodeAll(Fixture("tone.ogg"));
    // The sound is shorter than one buffer, so a single buffer has to hold the end of one pass and
    // the start of the next. Filling the rest with silence would break the comparison.
    ASSERT_LT(whole.samples.size(), (size_t)BLOCK);
    int32_t voice = Audio_PlaySimpleSound(0, 1, 1);
    ExpectSamples(RenderStream(3 * BLOCK), whole.samples, 0, true);
    EXPECT_EQ(Audio_IsPlaying(voice), 1);
    Audio_StopSound(voice);
    Audio_Tick();  // the request becomes an immediate stop
    Audio_Tick();
    WaitForRelease();
    EXPECT_EQ(Audio_IsPlaying(voice), 0);
}

TEST_F(StreamTest, APositionChangeSeeksTheStreamAndPausedStaysPaused)
{
    LoadOggs({"melody.ogg"});
    Decoded whole = DecodeAll(Fixture("melody.ogg"));
    int32_t voice = Audio_PlaySimpleSound(0, 0, 1);
    // Plays one buffer first, so that the seek starts from a running stream and not from its
    // beginning.
    RenderStream(BLOCK);
    Audio_PauseSound(voice);
    EXPECT_EQ(Audio_IsPaused(voice), 1);
    Audio_SetTrackPos(voice, 0.5f);
    uint32_t source = g_Audio.engine.sourceNames[0];
    // The thread refills from the new place and pauses the source again.
    ASSERT_TRUE(WaitFor([&] {
        return g_Audio.ogg.threads[0].channels[0].startOffset == 0.5f && SourceInt(source, AL_BUFFERS_QUEUED) == 2 &&
               SourceInt(source, AL_BUFFERS_PROCESSED) == 0 && SourceInt(source, AL_SOURCE_STATE) == AL_PAUSED;
    }));
    EXPECT_NEAR(Audio_GetTrackPos(voice), 0.5f, 0.001f);
    Audio_ResumeSound(voice);
    // The first sample after the resume is the one at half a second, with nothing left of the old
    // buffers.
    ExpectSamples(RenderStream(BLOCK), whole.samples, (size_t)(0.5 * audiotest::RATE), false);
}

TEST_F(StreamTest, AStreamedSoundStartsAtItsStartPosition)
{
    LoadOggs({"melody.ogg"});
    Decoded whole = DecodeAll(Fixture("melody.ogg"));
    // Set on the sound before the play, so the thread has to begin decoding there, without a seek
    // during the play.
    Audio_SetTrackPos(0, 0.25f);
    Audio_PlaySimpleSound(0, 0, 1);
    ExpectSamples(RenderStream(BLOCK), whole.samples, (size_t)(0.25 * audiotest::RATE), false);
}

TEST_F(StreamTest, AStopReplacesAPendingPlayAndTheVoiceIsReleased)
{
    LoadOggs({"melody.ogg"});
    g_Audio.oggSuspendFlag = 1;  // the thread takes no request meanwhile
    int32_t voice = Audio_PlaySimpleSound(0, 0, 1);
    // The thread has to report that it is suspended before the stop is sent. Otherwise it could
    // take the play request first, and the stop would have nothing to replace.
    ASSERT_TRUE(WaitFor([] { return g_Audio.ogg.threads[0].suspended.load() != 0; }));
    AudioVoice_Stop(g_Audio.voices.list.items[0], true);
    g_Audio.oggSuspendFlag = 0;
    WaitForRelease();
    EXPECT_EQ(Audio_IsPlaying(voice), 0);
    // An empty queue shows that the replaced play never left a buffer on the source.
    EXPECT_EQ(SourceInt(g_Audio.engine.sourceNames[0], AL_BUFFERS_QUEUED), 0);
}

TEST_F(StreamTest, SourcesMapToThreadsAndChannels)
{
    LoadOggs({"tone.ogg"});
    CSoundAsset* sound = g_Audio.assets.sounds.items[0];
    EXPECT_EQ(g_Audio.ogg.sourceTotal, 128);
    // 128 sources over 4 threads make 32 channels each. Source 5 goes to thread 5 % 4 = 1 and
    // channel 5 / 4 = 1.
    EXPECT_EQ(g_Audio.ogg.PlaySound(5, sound, false, 1, -1, 0), 1);
    EXPECT_TRUE(g_Audio.ogg.threads[1].started);
    EXPECT_EQ(g_Audio.ogg.threads[1].count, 32);
    EXPECT_EQ(g_Audio.ogg.FindChannel(5, -1), &g_Audio.ogg.threads[1].channels[1]);
    // A thread starts with the first request for one of its sources, so thread 0 has not been
    // needed yet.
    EXPECT_FALSE(g_Audio.ogg.threads[0].started);
    g_Audio.ogg.StopSound(5);
    // Six sources: one channel per thread, so source 4 has none.
    Audio_SetChannelCount(5);
    // 5 is rounded to 6 sources, and 6 / 4 leaves one channel a thread, so only 4 can stream.
    // Source 4 would need channel 1 of thread 0.
    EXPECT_EQ(g_Audio.engine.sourceCount, 6);
    EXPECT_EQ(g_Audio.ogg.sourceTotal, 4);
    // The result is the same as for a play that found its channel, so FindChannel has to show that
    // none took this one.
    EXPECT_EQ(g_Audio.ogg.PlaySound(4, sound, false, 1, -1, 0), 1);
    EXPECT_EQ(g_Audio.ogg.FindChannel(4, -1), nullptr);
    EXPECT_EQ(g_Audio.ogg.threads[0].count, 1);
    COggAudio manager;
    manager.Create(4, 130);
    // 130 / 4 gives 32 channels a thread, and 4 * 32 is 128.
    EXPECT_EQ(manager.sourceTotal, 128);
    manager.Destroy();
}

TEST_F(StreamTest, AThreadThatCannotStartDropsTheRequestAndTheNextRetries)
{
    LoadOggs({"tone.ogg"});
    audiotest::ConsoleCapture console;
    Thread_FailNextStarts(1);
    EXPECT_EQ(g_Audio.ogg.PlaySound(0, g_Audio.assets.sounds.items[0], false, 1, -1, 0), 0);
    EXPECT_FALSE(g_Audio.ogg.threads[0].started);
    EXPECT_NE(console.text.find("Error 11 creating ogg thread\n"), std::string::npos);
    // The result is 0 for the failed start and for the retry alike. The started flag tells them
    // apart.
    EXPECT_EQ(g_Audio.ogg.PlaySound(0, g_Audio.assets.sounds.items[0], false, 1, -1, 0), 0);
    EXPECT_TRUE(g_Audio.ogg.threads[0].started);
}

TEST_F(StreamTest, AStreamedSoundWithoutItsFileDoesNotPlayAndTheThreadLogsReachTheConsole)
{
    GameFile file;
    FileSound sound;
    sound.name = "music";
    sound.kind = 100;
    sound.fileName = "nowhere.ogg";
    sound.audio = 0;
    // Both entries share the seven bytes of audio data. The first is of the kind that streams from
    // its named file and does not use them, the second streams them from memory.
    file.sounds = {sound, sound};
    file.sounds[1].kind = 102;
    file.audio = {{'n', 'o', 't', ' ', 'o', 'g', 'g'}};
    ASSERT_TRUE(LoadChunks(file));
    Audio_Prepare();
    audiotest::ConsoleCapture console;
    TempRoots roots;
    Audio_PlaySimpleSound(0, 0, 1);
    EXPECT_NE(console.text.find("COggAudio::PlaySound- could not find audio file for sound nowhere.ogg\n"),
              std::string::npos);
    // The missing file is noticed during the play call itself, so the voice is free again without
    // a wait or a tick.
    EXPECT_EQ(g_Audio.voices.list.items[0]->active, 0);
    EXPECT_EQ(Audio_GetSoundLength(0), -1.0f);
    EXPECT_NE(console.text.find("can't find file for nowhere.ogg at "), std::string::npos);
    // Data that is not Ogg: the thread's message comes out at a tick and
    // the voice is released.
    int32_t voice = Audio_PlaySimpleSound(1, 0, 1);
    WaitForRelease();
    EXPECT_EQ(Audio_IsPlaying(voice), 0);
    EXPECT_NE(console.text.find("(0): ov_open_callbacks error -"), std::string::npos) << console.text;
}

}  // namespace
