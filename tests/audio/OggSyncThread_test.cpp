/*
 * Tests sync groups, whose thread decodes several Ogg stems, mixes them into blocks and queues
 * these on one OpenAL source. Expected output is computed here from fully decoded stems with the
 * same clamping and gain ramp, then compared sample by sample with what is rendered. Because the
 * thread runs at its own pace, tests wait for a known queue state before they render or change a
 * gain. Changes made on the test's side reach the group through Audio_Tick.
 */
#include "audio/OggSyncThread.h"

#include <AL/al.h>


#include "audio/AudioState.h"
#include "AudioTestSupport.h"
#include "audio/Audio_Sound.h"
#include "audio/Audio_Stream.h"
#include "core/Thread.h"
#include "sound/OggDecode.h"

namespace {

using audiotest::AudioTest;
using audiotest::WaitFor;
using audiotest::Fixture;


// Decodes a whole fixture as the reference for the mix. The byte count is halved for 16-bit
// samples, and the decoder's buffer is freed here after it has been copied.
std::vector<int16_t> DecodeAll(const char* name)
{
    std::vector<uint8_t> ogg = Fixture(name);
    int16_t* samples;
    uint32_t bytes;
    int rate, channels;
    EXPECT_TRUE(Ogg_DecodeAll(ogg.data(), (uint32_t)ogg.size(), &samples, &bytes, &rate, &channels));
    std::vector<int16_t> out(samples, samples + bytes / 2);
    MEMORY_FREE(samples);
    return out;
}

// One queued buffer counted in 16-bit mono samples, which is the unit rendered and compared below.
const int BLOCK = OGG_BUFFER_BYTES / 2;

// Cuts the fraction towards zero before limiting, so 600.5 gives 600 and -500.5 gives -500. The
// lower limit is -32767, so -32768 becomes -32767 too.
int16_t Clamp(float value)
{
    int whole = (int)value;
    return (int16_t)(whole > 32767 ? 32767 : whole < -32767 ? -32767 : whole);
}

// Loads four sounds: 0 and 1 are Ogg stems, 2 is an uncompressed WAV, and 3 is marked like an Ogg
// but holds bytes that are not one.
class SyncGroupTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        gamebuild::GameFile file;
        const char* names[] = {"tone.ogg", "stem.ogg"};
        for (int i = 0; i < 2; i++) {
            gamebuild::FileSound sound;
            sound.name = names[i];
            sound.kind = 102;
            sound.audio = i;
            file.sounds.push_back(sound);
            file.audio.push_back(Fixture(names[i]));
        }
        gamebuild::FileSound wav;
        wav.name = "wav";
        wav.audio = 2;
        file.sounds.push_back(wav);
        file.audio.push_back(gamebuild::WavImage(audiotest::RATE, 1, audiotest::Saw(100)));
        // Copied from sound 0 so that only the audio data differs; the group accepts it, and the
        // failure comes later when the stream is opened.
        gamebuild::FileSound broken = file.sounds[0];
        broken.audio = 3;
        file.sounds.push_back(broken);
        file.audio.push_back({'n', 'o', 't', ' ', 'o', 'g', 'g'});
        ASSERT_TRUE(LoadChunks(file));
        ASSERT_TRUE(Audio_Prepare());
        a_ = DecodeAll("tone.ogg");
        b_ = DecodeAll("stem.ogg");
    }

    // Waits until the thread has mixed and queued two blocks, none played,
    // and has started its source at full gain (it queues first).
    void WaitForTwoQueued(OggSyncThread* group)
    {
        EXPECT_TRUE(WaitFor([&] {
            ALint queued = 0, processed = 0, state = 0;
            ALfloat gain = 0;
            alGetSourcei(group->source, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(group->source, AL_BUFFERS_PROCESSED, &processed);
            alGetSourcei(group->source, AL_SOURCE_STATE, &state);
            alGetSourcef(group->source, AL_GAIN, &gain);
            return queued == 2 && processed == 0 && state == AL_PLAYING && gain == 1.0f;
        }));
    }

    // Renders one block of the group once the thread has queued two.
    std::vector<float> RenderBlock(OggSyncThread* group)
    {
        // Waiting for two full blocks before each render ensures that the source cannot run dry in
        // the middle of a block.
        WaitForTwoQueued(group);
        return Render(BLOCK);
    }

    std::vector<int16_t> a_, b_;
};

TEST_F(SyncGroupTest, TheGroupPlaysTheClampedSumOfItsStemsAtTheirGains)
{
    // Set before the stem joins, so it plays at 0.5 from the first block and no ramp has to be
    // expected.
    g_Audio.assets.sounds.items[1]->gain = 0.5f;
    int group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(group, 0);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), 0);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 1), 1);
    EXPECT_EQ(Audio_SyncGroupIsPlaying(group), 0);
    Audio_StartSyncGroup(group);
    EXPECT_EQ(Audio_SyncGroupIsPlaying(group), 1);
    OggSyncThread* record = g_Audio.ogg.GetSyncGroup(group);
    for (int block = 0; block < 3; block++) {
        std::vector<float> out = RenderBlock(record);
        if (block == 0) {
            // One block played, and the position runs two blocks ahead of
            // the sound (before and after the thread's refill alike).
            EXPECT_NEAR(Audio_GetSyncGroupTrackPos(group), 3.0f * BLOCK / audiotest::RATE, 1e-4);
        }
        for (int k = 0; k < BLOCK; k++) {
            // Each stem wraps at its own length, so stems of different lengths drift against each
            // other instead of restarting together.
            size_t at = (size_t)(block * BLOCK + k);
            // The sum is cut and clamped after each stem, not once at the end; expecting a single
            // float sum could differ by a step.
            int16_t first = Clamp(0.0f + (float)a_[at % a_.size()] * 1.0f);
            int16_t mixed = Clamp((float)first + (float)b_[at % b_.size()] * 0.5f);
            ASSERT_NEAR(out[(size_t)k], mixed / 32768.0f, 1e-5) << "block " << block << " sample " << k;
        }
    }
    Audio_StopSyncGroup(group);
    EXPECT_EQ(Audio_SyncGroupIsPlaying(group), 0);
    Audio_DestroySyncGroup(group);
    EXPECT_EQ(g_Audio.ogg.GetSyncGroup(group), nullptr);
    EXPECT_EQ(Audio_SyncGroupIsPlaying(group), 0);
    // A group that no longer exists answers -1, which no real position can be.
    EXPECT_EQ(Audio_GetSyncGroupTrackPos(group), -1.0f);
}

TEST_F(SyncGroupTest, ASilentStemJoinsAtTheGroupPositionRampingUp)
{
    g_Audio.assets.sounds.items[1]->gain = 0;
    int group = Audio_CreateSyncGroup(true);
    Audio_PlayInSyncGroup(group, 0);
    Audio_PlayInSyncGroup(group, 1);
    Audio_StartSyncGroup(group);
    OggSyncThread* record = g_Audio.ogg.GetSyncGroup(group);
    // Raised once the first two blocks are mixed and before either plays:
    // the thread mixes the third only when the first has played, so the
    // third is the first at the new gain, however late the thread runs. The
    // tick hands the gain over.
    WaitForTwoQueued(record);
    Audio_SetSoundGain(1, 0, 1.0f);
    Audio_Tick();
    // These two blocks were mixed while the stem was silent, so they are rendered only to reach
    // the third.
    RenderBlock(record);
    RenderBlock(record);
    std::vector<float> out = RenderBlock(record);
    for (int k = 0; k < BLOCK; k++) {
        // Reads both stems two blocks in: the silent stem kept moving with the group and does not
        // start from its beginning.
        size_t at = (size_t)(2 * BLOCK + k);
        int16_t first = Clamp((float)a_[at % a_.size()]);
        // The gain rises by 1 / BLOCK per sample from 0, so the last sample of this block is still
        // just below full gain.
        float gain = 0.0f + (1.0f - 0.0f) * (float)k / (float)BLOCK;
        int16_t mixed = Clamp((float)first + (float)b_[at % b_.size()] * gain);
        ASSERT_NEAR(out[(size_t)k], mixed / 32768.0f, 1e-5) << "sample " << k;
    }
}

// Calls the mixer without a thread or a device. For example 100 + 1001 * 0.5 = 600.5 is cut to
// 600, and 10000 + 30000 is limited to 32767.
TEST(OggSyncMixTest, SamplesAreClampedToPlusMinus32767AndGainsRamp)
{
    struct Case {
        int16_t out, in;
        float g0, g1;
        int16_t expected;
    } cases[] = {
        {10000, 30000, 1, 1, 32767}, {-10000, -30000, 1, 1, -32767}, {0, -32768, 1, 1, -32767},
        {100, 1001, 0.5f, 0.5f, 600}, {0, -1001, 0.5f, 0.5f, -500},
    };
    for (const Case& c : cases) {
        int16_t out = c.out;
        OggSync_Mix(&out, &c.in, 1, c.g0, c.g1);
        EXPECT_EQ(out, c.expected) << c.out << " + " << c.in;
    }
    int16_t out[4] = {0, 0, 0, 0};
    const int16_t in[4] = {1000, 1000, 1000, 1000};
    // Going from 0 to 1 over four samples uses the gains 0, 0.25, 0.5 and 0.75; the end value
    // itself is left to the next block.
    OggSync_Mix(out, in, 4, 0, 1);
    EXPECT_EQ(std::vector<int16_t>(out, out + 4), std::vector<int16_t>({0, 250, 500, 750}));
}

TEST_F(SyncGroupTest, OnlyWhatReallyStartedGetsAnId)
{
    audiotest::ConsoleCapture console;
    // Makes the next thread start fail. The failed group must not use up an index, so the
    // following create still gets 0.
    Thread_FailNextStarts(1);
    EXPECT_EQ(Audio_CreateSyncGroup(false), -1);
    EXPECT_NE(console.text.find("Error 11 creating ogg thread\n"), std::string::npos);
    int group = Audio_CreateSyncGroup(false);
    EXPECT_EQ(group, 0);
    // The same sound may be added repeatedly, and each entry gets its own index from 0 to 31; the
    // 33rd is refused.
    for (int i = 0; i < 32; i++) EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), i);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), -1);
    EXPECT_NE(console.text.find("Too many sounds added to sync group, not adding this one.\n"), std::string::npos);
    EXPECT_EQ(Audio_PlayInSyncGroup(5, 0), -1);  // no such group
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 2), -1);
    EXPECT_NE(console.text.find("Error: cannot play uncompressed sounds in a sync group\n"), std::string::npos);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 77), -1);
    EXPECT_NE(console.text.find("Error: no sound exists for soundid 77\n"), std::string::npos);
    // A start with nothing added does nothing.
    int empty = Audio_CreateSyncGroup(false);
    EXPECT_EQ(empty, 1);
    Audio_StartSyncGroup(empty);
    EXPECT_EQ(Audio_SyncGroupIsPlaying(empty), 0);
}

TEST_F(SyncGroupTest, AGroupWhoseStreamCannotOpenIsDestroyedAtTheNextTick)
{
    audiotest::ConsoleCapture console;
    int group = Audio_CreateSyncGroup(true);
    // This stem is sound, so the test shows that one stream that cannot open brings down the whole
    // group.
    Audio_PlayInSyncGroup(group, 0);
    Audio_PlayInSyncGroup(group, 3);
    Audio_StartSyncGroup(group);
    OggSyncThread* record = g_Audio.ogg.GetSyncGroup(group);
    ASSERT_TRUE(WaitFor([&] {
        // The group's thread sets the flag, so it is read under the group's lock.
        record->lock->Lock();
        bool failed = record->failed;
        record->lock->Unlock();
        return failed;
    }));
    // The failed group stays in the table until this tick removes it, which is why the record
    // could still be read above.
    Audio_Tick();
    EXPECT_EQ(g_Audio.ogg.GetSyncGroup(group), nullptr);
    EXPECT_NE(console.text.find("(0): ov_open_callbacks error -"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("failed to open stream file!"), std::string::npos);
    EXPECT_EQ(Audio_CreateSyncGroup(false), group);  // the index is free again
}

}  // namespace
