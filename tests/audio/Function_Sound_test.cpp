#include "audio/Function_Sound.h"

#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "audio/Sound.h"
#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "data/GameOptions.h"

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
        Error_ResetState();
        flags_ = GameOptions.flags;
        GameOptions.flags &= ~OPTION_NEW_AUDIO;
        Sound_AddNamed("snd_a");
        Sound_AddNamed("snd_b");
        Sound_Get(0)->kind = 1;
        Sound_Get(0)->preload = 1;
    }

    void TearDown() override
    {
        Sound_FreeAll();
        GameOptions.flags = flags_;
        Error_ResetState();
        g_ShowErrorDialogs = dialogs_;
        AudioTest::TearDown();
    }

    static void NewAudio(bool on)
    {
        if (on) {
            GameOptions.flags |= OPTION_NEW_AUDIO;
        } else {
            GameOptions.flags &= ~OPTION_NEW_AUDIO;
        }
    }

    static std::string Name(int index)
    {
        BuiltinCall call(F_SoundName, {Real(index)});
        return call.Text();
    }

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
        EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(5)}), -1);
        EXPECT_EQ(BuiltinReal(F_SoundGetPreload, {Real(5)}), 0);
    }
}

TEST_F(SoundFunctionsTest, LegacyEditsAddReplaceDeleteDiscardAndRestore)
{
    EXPECT_EQ(BuiltinReal(F_SoundAdd, {Str("boom.wav"), Real(3), Real(1)}), 2);
    EXPECT_EQ(Name(2), "__newsound2");
    EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(2)}), 3);
    EXPECT_EQ(BuiltinReal(F_SoundGetPreload, {Real(2)}), 1);

    EXPECT_EQ(BuiltinReal(F_SoundReplace, {Real(1), Str("hit.wav"), Real(2), Real(0)}), 1);
    EXPECT_EQ(Name(1), "snd_b");
    EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(1)}), 2);
    EXPECT_EQ(BuiltinReal(F_SoundReplace, {Real(9), Str("hit.wav"), Real(2), Real(0)}), 0);

    BuiltinReal(F_SoundDiscard, {Real(1)});
    EXPECT_FALSE(Sound_Get(1)->loaded);
    BuiltinReal(F_SoundRestore, {Real(1)});
    EXPECT_TRUE(Sound_Get(1)->loaded);
    BuiltinReal(F_SoundDiscard, {Real(7)});  // missing: nothing

    EXPECT_EQ(BuiltinReal(F_SoundDelete, {Real(1)}), 1);
    EXPECT_EQ(BuiltinReal(F_SoundExists, {Real(1)}), 0);
    EXPECT_EQ(BuiltinReal(F_SoundExists, {Real(2)}), 1);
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
    EXPECT_EQ(BuiltinReal(F_SoundAdd, {Str("boom.wav"), Real(3), Real(1)}), 0);
    EXPECT_EQ(Sound_Count(), 2);
    EXPECT_EQ(BuiltinReal(F_SoundReplace, {Real(0), Str("hit.wav"), Real(2), Real(0)}), 0);
    EXPECT_EQ(BuiltinReal(F_SoundGetKind, {Real(0)}), 1);
    BuiltinReal(F_SoundDiscard, {Real(0)});
    EXPECT_FALSE(Sound_Get(0)->loaded);  // records start unloaded; discard did not run, restore neither
    BuiltinReal(F_SoundRestore, {Real(0)});
    EXPECT_FALSE(Sound_Get(0)->loaded);
    EXPECT_EQ(BuiltinReal(F_SoundDelete, {Real(0)}), 0);
    EXPECT_EQ(BuiltinReal(F_SoundDelete, {Real(8)}), 0);
    EXPECT_TRUE(Sound_Exists(0));
    EXPECT_EQ(LastError(), "");
}

}  // namespace
