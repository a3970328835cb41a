/*
 * Exercises the life of an audio group: a load started from its file, the worker's preparation,
 * the tick that publishes the result, playback, gain, and the unload that ends over later ticks.
 * Each test starts from the same small set of sounds and groups, held in the shared g_Audio, and
 * puts the group's file in place itself. A finished worker alone changes nothing the game can see,
 * so tests wait for the worker first and call Audio_Tick afterwards.
 */
#include "audio/AudioGroup.h"


#include "audio/AudioState.h"
#include "AudioEvents.h"
#include "AudioTestSupport.h"
#include "audio/CAudioVoice.h"
#include "core/TempRoots.h"

namespace {

using audiotest::AudioTest;
using audiotest::WaitFor;
using audiotest::Fixture;
using audiotest::Saw;


// Sets up four sounds: item 0 in group 0, items 1 and 2 in group 1, item 3 in group 2. Group 3 has
// a name but no sounds.
class GroupTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        saw_ = Saw(3000);
        gamebuild::GameFile file;
        gamebuild::FileSound sound;
        sound.name = "here";
        sound.audio = 0;
        file.sounds.push_back(sound);
        // The same record is reused, so fields not set again carry over: "wav" keeps audio 0,
        // "ogg" keeps group 1, and "other" keeps kind 103 and audio 1.
        sound.name = "wav";
        sound.group = 1;
        file.sounds.push_back(sound);
        sound.name = "ogg";
        sound.kind = 103;
        sound.audio = 1;
        file.sounds.push_back(sound);
        sound.name = "other";
        sound.group = 2;
        file.sounds.push_back(sound);
        // The game file holds data for item 0 only. The audio index of items 1 and 2 counts within
        // their group's file, so index 0 there is the WAV and index 1 the Ogg.
        file.audio = {gamebuild::WavImage(audiotest::RATE, 1, Saw(10))};
        file.audioGroups = {"audiogroup_default", "music", "", "empty"};
        ASSERT_TRUE(LoadChunks(file));
        ASSERT_TRUE(Audio_Prepare());
        group_ = gamebuild::AudioGroupFile({gamebuild::WavImage(audiotest::RATE, 1, saw_), Fixture("tone.ogg")});
    }

    void TearDown() override
    {
        // Drains the requests a test left behind, since the list is global and the next test would
        // otherwise take them as its own.
        audiotest::TakeEvents();
        AudioTest::TearDown();
    }

    void PutGroup(int index, const std::vector<uint8_t>& bytes)
    {
        roots_.Put("bundle/audiogroup" + std::to_string(index) + ".dat", std::string(bytes.begin(), bytes.end()));
    }

    // Starts the load of group 1 and ticks once its worker has finished.
    void Load()
    {
        PutGroup(1, group_);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(AudioGroup_StartLoad(1), 1);
        ASSERT_TRUE(WaitFor([] { return !g_Audio.groups.list[1]->loader->thread.running; }));
        Audio_Tick();
    }

    TempRoots roots_;
    std::vector<int16_t> saw_;
    std::vector<uint8_t> group_;
};

TEST_F(GroupTest, GroupZeroIsTheGameFilesAndAlwaysLoaded)
{
    EXPECT_EQ(g_Audio.groups.count, 4);
    EXPECT_EQ(AudioGroup_StartLoad(0), 0);
    EXPECT_EQ(AudioGroup_IsLoaded(0), 1);
    EXPECT_EQ(AudioGroup_GetProgress(0), 100);
    EXPECT_STREQ(AudioGroup_GetName(1), "music");
    // An empty name (group 2) and an index past the last group (4 of 4) give the same text.
    EXPECT_STREQ(AudioGroup_GetName(2), "<undefined>");
    EXPECT_STREQ(AudioGroup_GetName(4), "<undefined>");
    EXPECT_EQ(AudioGroup_IsLoaded(1), 0);
    EXPECT_EQ(AudioGroup_IsLoaded(9), 0);
    EXPECT_EQ(g_Audio.groups.list[1]->soundCount, 2);
    EXPECT_EQ(g_Audio.groups.list[1]->sounds[1], g_Audio.assets.sounds.items[2]);
    EXPECT_NE(g_Audio.assets.sounds.items[0]->buffer, 0);
    // The group sounds have no data of the game file's AUDO chunk.
    EXPECT_EQ(g_Audio.assets.sounds.items[1]->audioData, nullptr);
    audiotest::ConsoleCapture console;
    EXPECT_EQ(Audio_PlaySimpleSound(1, 0, 1), -1);
    EXPECT_NE(console.text.find("wav: Audio Group 1 is not loaded\n"), std::string::npos);
}

TEST_F(GroupTest, ALoadPreparesTheSoundsOnItsWorkerAndTheTickReportsIt)
{
    audiotest::ConsoleCapture console;
    PutGroup(1, group_);
    ASSERT_EQ(AudioGroup_StartLoad(1), 1);
    EXPECT_EQ(AudioGroup_StartLoad(1), 0);  // already loading
    ASSERT_TRUE(WaitFor([] { return !g_Audio.groups.list[1]->loader->thread.running; }));
    EXPECT_EQ(AudioGroup_GetProgress(1), 100);
    // Finished, but loaded only once the tick has seen it.
    EXPECT_EQ(AudioGroup_IsLoaded(1), 0);
    // The worker posts nothing itself; the load event appears only after the tick below.
    EXPECT_TRUE(audiotest::TakeEvents().empty());
    Audio_Tick();
    EXPECT_EQ(AudioGroup_IsLoaded(1), 1);
    EXPECT_EQ(AudioGroup_StartLoad(1), 0);
    size_t loading = console.text.find("Audio group 1 -> Loading...\n");
    EXPECT_NE(loading, std::string::npos);
    // Searching from the position of the first message also proves the order of the two.
    EXPECT_NE(console.text.find("Audio group 1 -> Loaded\n", loading), std::string::npos) << console.text;
    std::vector<audiotest::PostedEvent> events = audiotest::TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 72);
    EXPECT_EQ(events[0].values["type"], "audiogroup_load");
    EXPECT_EQ(events[0].values["group_id"], "1");
    EXPECT_GT(g_Audio.assets.sounds.items[2]->buffer, 0);  // the Ogg decoded whole
    EXPECT_EQ(Audio_PlaySimpleSound(1, 0, 1), 400001);
    std::vector<float> out = Render(3000);
    // 16-bit samples render as fractions of 32768, so 16384 would come out as 0.5.
    for (size_t i = 0; i < out.size(); i++) ASSERT_NEAR(out[i], saw_[i] / 32768.0f, 1e-5) << i;
}

TEST_F(GroupTest, UnloadingWaitsForTheVoicesThenFreesTheDataAndItsPointers)
{
    Load();
    int32_t voice = Audio_PlaySimpleSound(1, 1, 1);
    // Refused because group 2 was never loaded; the second unload of group 1 is refused because
    // the first is still under way.
    EXPECT_EQ(AudioGroup_Unload(2), 0);
    EXPECT_EQ(AudioGroup_Unload(1), 1);
    EXPECT_EQ(AudioGroup_Unload(1), 0);
    EXPECT_EQ(AudioGroup_IsLoaded(1), 0);
    Audio_Tick();  // the stop request completes; the group step came first
    EXPECT_EQ(g_Audio.groups.list[1]->state, GROUP_UNLOADING);
    EXPECT_EQ(Audio_IsPlaying(voice), 0);
    // The voice stopped during the previous tick, after the group step had run, so only this
    // tick's group step finds the group free to release.
    Audio_Tick();
    EXPECT_EQ(g_Audio.groups.list[1]->state, GROUP_NOT_LOADED);
    EXPECT_EQ(g_Audio.groups.list[1]->fileData, nullptr);
    for (int i = 1; i <= 2; i++) {
        EXPECT_EQ(g_Audio.assets.sounds.items[i]->audioData, nullptr);
        EXPECT_EQ(g_Audio.assets.sounds.items[i]->compressedData, nullptr);
        EXPECT_EQ(g_Audio.assets.sounds.items[i]->buffer, AUDIO_NO_BUFFER);
    }
    // Loaded again from its file.
    Load();
    EXPECT_EQ(AudioGroup_IsLoaded(1), 1);
    EXPECT_GT(g_Audio.assets.sounds.items[1]->buffer, 0);
}

TEST_F(GroupTest, MissingDamagedAndUnstartableLoadsReportFailure)
{
    audiotest::ConsoleCapture console;
    EXPECT_EQ(AudioGroup_StartLoad(1), 0);
    EXPECT_NE(console.text.find("Failed to load audiogroup1.dat\n"), std::string::npos);
    std::vector<uint8_t> wrong = group_;
    wrong[8] = 'X';
    PutGroup(1, wrong);
    EXPECT_EQ(AudioGroup_StartLoad(1), 0);
    EXPECT_NE(console.text.find("Format error loading audiogroup1.dat\n"), std::string::npos);
    // An entry past the end of the file: refused, the game file unharmed.
    std::vector<uint8_t> damaged = group_;
    uint32_t beyond = (uint32_t)damaged.size();
    // Overwrites the second entry's offset with the file's size, the first position outside it,
    // and leaves the first entry intact.
    memcpy(&damaged[20 + 4], &beyond, 4);
    PutGroup(1, damaged);
    EXPECT_EQ(AudioGroup_StartLoad(1), 0);
    EXPECT_FALSE(Form_Damaged);
    // Item 1 uses the intact entry, yet must stay unbound: a load fails as a whole.
    EXPECT_EQ(g_Audio.assets.sounds.items[1]->audioData, nullptr);
    EXPECT_EQ(g_Audio.groups.list[1]->state, GROUP_NOT_LOADED);
    // A worker that cannot start: not loading, nothing bound.
    PutGroup(1, group_);
    // Only one start fails, so the Load at the end of this test gets its worker.
    Thread_FailNextStarts(1);
    EXPECT_EQ(AudioGroup_StartLoad(1), 0);
    EXPECT_EQ(g_Audio.groups.list[1]->state, GROUP_NOT_LOADED);
    EXPECT_EQ(g_Audio.assets.sounds.items[1]->audioData, nullptr);
    Audio_Tick();
    EXPECT_EQ(AudioGroup_IsLoaded(1), 0);
    // A group without sounds cannot be loaded.
    EXPECT_EQ(AudioGroup_StartLoad(3), 0);
    // None of the failures above may leave the group in a state that blocks a good load.
    Load();
    EXPECT_EQ(AudioGroup_IsLoaded(1), 1);
}

TEST_F(GroupTest, SetGainReachesEverySoundOfTheGroupAndItsVoices)
{
    Load();
    int32_t voice = Audio_PlaySimpleSound(1, 1, 1);
    AudioGroup_SetGain(1, 0.25f, 0);
    EXPECT_EQ(g_Audio.assets.sounds.items[1]->gain, 0.25f);
    EXPECT_EQ(g_Audio.assets.sounds.items[2]->gain, 0.25f);
    EXPECT_EQ(g_Audio.assets.sounds.items[0]->gain, 1.0f);
    std::vector<float> out = Render(100);
    // The new gain holds from the very first sample of a voice already started: 16384 would give
    // 0.5 * 0.25 = 0.125.
    for (size_t i = 0; i < out.size(); i++) ASSERT_NEAR(out[i], saw_[i] / 32768.0f * 0.25f, 1e-5) << i;
    AudioGroup_StopAll(1);
    Audio_Tick();
    EXPECT_EQ(Audio_IsPlaying(voice), 0);
}

}  // namespace
