/*
 * Tests the sound asset built-ins with a legacy table and an engine table loaded side by side. The
 * tables differ in size and names, so an answer shows which of them was asked, and NewAudio
 * switches between them within a test. Queries such as existence and name follow the switch, kind
 * and preload read the legacy table, and the edits work on legacy sounds only while new audio is
 * off. Files to add or replace come from a temporary folder.
 */
#include "audio/Function_Sound.h"

#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "audio/Sound_Main.h"
#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "data/GameOptions.h"
#include "core/TempRoots.h"

namespace {

std::string LastError()
{
    const char* message = Error_GetLastMessage();
    return message ? message : "";
}

// Legacy sounds "snd_a" (kind 1, preloaded) and "snd_b" around nothing, and
// one new-engine sound "aud_x".
class SoundFunctionsTest : public audiotest::AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        gamebuild::GameFile file;
        file.sounds.push_back({});
        file.sounds.back().name = "aud_x";
        ASSERT_TRUE(LoadChunks(file));
        dialogs_ = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
        flags_ = GameOptions.flags;
        NewAudio(false);
        gamebuild::GameFile legacy;
        legacy.sounds.resize(2);
        legacy.sounds[0].name = "snd_a";
        legacy.sounds[0].kind = 1;
        legacy.sounds[0].group = 1;  // preload
        legacy.sounds[1].name = "snd_b";
        legacy.sounds[1].kind = 0;
        legacy.sounds[1].audio = 0;
        legacy.audio.push_back(gamebuild::WavImage(audiotest::RATE, 1, audiotest::Saw(100)));
        legacy.order = {"GEN8", "OPTN", "STRG"};
        // The built image is kept in a member, so it stays in memory for the whole test and not
        // just during SetUp.
        legacyImage_ = legacy.Build();
        ASSERT_TRUE(audiotest::LoadAudioChunks(legacyImage_, Sound_Init, Wave_Init));
        // Stored under save/, while the tests pass the bare file name and leave finding it to the
        // built-in.
        roots_.Put("save/boom.wav", Wav());
        roots_.Put("save/hit.wav", Wav());
    }

    void TearDown() override
    {
        GameOptions.flags = flags_;
        g_ShowErrorDialogs = dialogs_;
        AudioTest::TearDown();
    }

    // Changes the option bit and the chosen sound system together, so that code reading either one
    // sees the same answer.
    static void NewAudio(bool on)
    {
        if (on) {
            GameOptions.flags |= OPTION_NEW_AUDIO;
        } else {
            GameOptions.flags &= ~OPTION_NEW_AUDIO;
        }
        SoundSystem_Choose(on);
    }

    static std::string Name(int index)
    {
        BuiltinCall call(F_SoundName, {Real(index)});
        return call.Text();
    }

    static std::string Wav()
    {
        std::vector<uint8_t> bytes = gamebuild::WavImage(audiotest::RATE, 1, audiotest::Saw(50));
        return std::string(bytes.begin(), bytes.end());
    }

    TempRoots roots_;
    std::vector<uint8_t> legacyImage_;

private:
    bool dialogs_ = false;
    uint32_t flags_ = 0;
};

TEST_F(SoundFunctionsTest, QueriesAskTheSystemTheOptionChooses)
{
    struct Case {
        bool newAudio;
        int index;
        double exists;
        const char* name;
    };
    // Index 1 exists in the legacy table, which holds two sounds, but not in the engine's table of
    // one, so a query sent to the wrong table gives a visibly different answer.
    const Case cases[] = {{false, 1, 1, "snd_b"}, {false, 2, 0, "<undefined>"}, {true, 0, 1, "aud_x"},
                          {true, 1, 0, "<undefined>"}, {false, -1, 0, "<undefined>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.newAudio) + " " + std::to_string(c.index));
        NewAudio(c.newAudio);
        EXPECT_EQ(BuiltinReal(F_SoundExists, {Real(c.index)}), c.exists);
        EXPECT_EQ(Name(c.index), c.name);
    }
    // Kind and preload read the legacy table whatever the option.
    for (bool on : {false, true}) {
        NewAudio(on);
        EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(0)}), 1);
        EXPECT_EQ(BuiltinReal(F_SoundGetPreload, {Real(0)}), 1);
        EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(1)}), 0);
        // Kind 0 is a valid kind, as snd_b shows, so a missing sound answers -1; preload has no
        // such value and answers 0.
        EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(5)}), -1);
        EXPECT_EQ(BuiltinReal(F_SoundGetPreload, {Real(5)}), 0);
    }
}

// One long sequence in which each step builds on the table left by the one before, so steps cannot
// be moved or removed alone.
TEST_F(SoundFunctionsTest, LegacyEditsAddReplaceDeleteDiscardAndRestore)
{
    // The table starts with two sounds, so the added one gets index 2.
    EXPECT_EQ(BuiltinReal(F_SoundAdd, {Str("boom.wav"), Real(3), Real(1)}), 2);
    EXPECT_EQ(Name(2), "boom.wav");
    EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(2)}), 3);
    EXPECT_EQ(BuiltinReal(F_SoundGetPreload, {Real(2)}), 1);
    EXPECT_EQ(BuiltinReal(F_SoundAdd, {Str("none.wav"), Real(0), Real(1)}), -1);
    EXPECT_EQ(BuiltinReal(F_SoundExists, {Real(3)}), 1);  // the failed add's slot stays

    EXPECT_EQ(BuiltinReal(F_SoundReplace, {Real(1), Str("hit.wav"), Real(2), Real(0)}), 1);
    // Replacing takes over the new file and kind but leaves the sound its old name.
    EXPECT_EQ(Name(1), "snd_b");
    EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(1)}), 2);
    EXPECT_EQ(BuiltinReal(F_SoundReplace, {Real(9), Str("hit.wav"), Real(2), Real(0)}), 0);

    BuiltinReal(F_SoundRestore, {Real(1)});
    int restored = Sound_Get(1)->sampleId;
    EXPECT_GE(restored, 0);
    BuiltinReal(F_SoundDiscard, {Real(1)});
    EXPECT_EQ(Sound_Get(1)->sampleId, -1);
    BuiltinReal(F_SoundRestore, {Real(1)});
    // The discarded sample id is not handed out again: the same sound comes back under a higher
    // one.
    EXPECT_GT(Sound_Get(1)->sampleId, restored);
    BuiltinReal(F_SoundDiscard, {Real(7)});  // missing: nothing

    EXPECT_EQ(BuiltinReal(F_SoundDelete, {Real(1)}), 1);
    EXPECT_EQ(BuiltinReal(F_SoundExists, {Real(1)}), 0);
    // Deleting leaves a hole instead of moving later sounds down, so sound 2 keeps its index.
    EXPECT_EQ(BuiltinReal(F_SoundExists, {Real(2)}), 1);
    // Has to come before the second delete, which raises the only error expected here.
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(BuiltinReal(F_SoundDelete, {Real(1)}), 0);
    EXPECT_EQ(LastError(), "Trying to delete non-existing sound.");
    // A deleted slot is no sound to replace.
    EXPECT_EQ(BuiltinReal(F_SoundReplace, {Real(1), Str("hit.wav"), Real(2), Real(0)}), 0);
    EXPECT_EQ(BuiltinReal(F_SoundExists, {Real(1)}), 0);
}

TEST_F(SoundFunctionsTest, UnderNewAudioTheLegacyEditsDoNothing)
{
    NewAudio(true);
    // The ignored add answers 0, not the -1 of a failed one, so the count is checked to prove that
    // no slot was made.
    EXPECT_EQ(BuiltinReal(F_SoundAdd, {Str("boom.wav"), Real(3), Real(1)}), 0);
    EXPECT_EQ(Sound_Count(), 2);
    EXPECT_EQ(BuiltinReal(F_SoundReplace, {Real(0), Str("hit.wav"), Real(2), Real(0)}), 0);
    EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(0)}), 1);
    BuiltinReal(F_SoundRestore, {Real(1)});
    EXPECT_EQ(Sound_Get(1)->sampleId, -1);  // nothing restored it
    // Restores the sample through the record, because the built-in does nothing here and the
    // discard below needs a loaded sample to leave alone.
    Sound_Get(1)->GetSampleId();
    BuiltinReal(F_SoundDiscard, {Real(1)});
    EXPECT_GE(Sound_Get(1)->sampleId, 0);  // nor discarded it
    EXPECT_EQ(BuiltinReal(F_SoundDelete, {Real(0)}), 0);
    EXPECT_EQ(BuiltinReal(F_SoundDelete, {Real(8)}), 0);
    EXPECT_TRUE(Sound_Exists(0));
    // Empty although missing sound 8 was deleted as well, which is an error with the legacy
    // system.
    EXPECT_EQ(LastError(), "");
}

}  // namespace
