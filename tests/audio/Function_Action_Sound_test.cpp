/*
 * Drives F_ActionSound, F_ActionEndSound and F_ActionIfSound through BuiltinReal, first on the
 * legacy sounds and then, after UseEngine, on an engine sound. Both halves use indices 0 and 5, so
 * they show what changes with the system: playing missing sound 5 raises an error only in the
 * legacy half.
 */
#include "audio/Function_Action_Sound.h"

#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "audio/CAudioVoice.h"
#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"

namespace {

using audiotest::Saw;

std::string LastError()
{
    const char* message = Error_GetLastMessage();
    return message ? message : "";
}

// Legacy sounds snd0 and snd1 (WAV samples), errors without a dialog.
class SoundActionTest : public audiotest::LegacyAudioTest {
protected:
    void SetUp() override
    {
        LegacyAudioTest::SetUp();
        LoadWavs({Saw(4000), Saw(4000)});
        dialogs_ = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
    }

    void TearDown() override
    {
        g_ShowErrorDialogs = dialogs_;
        LegacyAudioTest::TearDown();
    }

    bool dialogs_ = false;
};

TEST_F(SoundActionTest, PlayStopAndTestEitherSystem)
{
    EXPECT_EQ(BuiltinReal(F_ActionIfSound, {Real(0)}), 0);
    BuiltinReal(F_ActionSound, {Real(0), Real(1)});
    EXPECT_EQ(BuiltinReal(F_ActionIfSound, {Real(0)}), 1);
    // Rendering 5000 samples runs past the sound's 4000, so only a looping sound still answers 1
    // below.
    Render(5000);
    EXPECT_EQ(BuiltinReal(F_ActionIfSound, {Real(0)}), 1);  // looping
    BuiltinReal(F_ActionEndSound, {Real(0)});
    EXPECT_EQ(BuiltinReal(F_ActionIfSound, {Real(0)}), 0);
    EXPECT_EQ(LastError(), "");

    EXPECT_EQ(BuiltinReal(F_ActionIfSound, {Real(5)}), 0);
    EXPECT_EQ(LastError(), "");
    BuiltinReal(F_ActionSound, {Real(5), Real(0)});
    EXPECT_EQ(LastError(), "Trying to play non-existing sound.");
    BuiltinReal(F_ActionEndSound, {Real(5)});
    EXPECT_EQ(LastError(), "Trying to stop non-existing sound.");

    // Clears the stop error raised just above, which the last check would otherwise read instead
    // of an empty message.
    Error_ResetState();
    UseEngine(Saw(4000));
    BuiltinReal(F_ActionSound, {Real(0), Real(0)});
    EXPECT_EQ(Audio_IsPlaying(0), 1);
    EXPECT_EQ(BuiltinReal(F_ActionIfSound, {Real(0)}), 1);
    BuiltinReal(F_ActionEndSound, {Real(0)});
    // The engine's stop is tested after one update, whereas the legacy stop above is tested at
    // once.
    Audio_Update();
    EXPECT_EQ(BuiltinReal(F_ActionIfSound, {Real(0)}), 0);
    BuiltinReal(F_ActionSound, {Real(5), Real(0)});
    EXPECT_EQ(LastError(), "");
}

}  // namespace
