/*
 * Checks the sound built-ins at two levels: how the table SOUND_FUNCTIONS is registered, and what
 * the calls do on legacy sounds, on engine sounds and with no audio. The fixture loads two legacy
 * WAV sounds, and a test that needs the engine calls UseEngine itself. Tests find a built-in by
 * name through Function and run it directly, then look at the result, the rendered samples, the
 * sound records or the last error. The back end, the error dialogs and DebugOptions are global, so
 * they are put back after use.
 */
#include "audio/Function_Audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AudioTestSupport.h"
#include "audio/AudioBackend.h"
#include "audio/Audio_Debug.h"
#include "audio/CAudioVoice.h"
#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "vm/Code_Function.h"

namespace {

using audiotest::ExpectSamples;
using audiotest::LegacyAudioTest;
using audiotest::Saw;

// One expected row, compared field by field with the registered entry at the same offset, so the
// order of the rows counts as well as their content.
struct Expected {
    const char* name;
    int argumentCount;
    int flag;
};

// The family as the game file expects it: names, counts and flags in order.
const Expected EXPECTED[] = {
    {"sound_play", 1, 0}, {"sound_loop", 1, 0}, {"sound_stop", 1, 0}, {"sound_stop_all", 0, 0},
    {"sound_isplaying", 1, 0}, {"sound_volume", 2, 0}, {"sound_fade", 3, 0}, {"sound_pan", 2, 0},
    {"sound_background_tempo", 1, 0}, {"sound_global_volume", 1, 0}, {"sound_set_search_directory", 1, 0},
    {"sound_effect_set", 2, 1}, {"sound_effect_chorus", 8, 1}, {"sound_effect_compressor", 7, 1},
    {"sound_effect_echo", 6, 1}, {"sound_effect_flanger", 8, 1}, {"sound_effect_gargle", 3, 1},
    {"sound_effect_equalizer", 4, 1}, {"sound_effect_reverb", 5, 1}, {"sound_3d_set_sound_position", 4, 1},
    {"sound_3d_set_sound_velocity", 4, 1}, {"sound_3d_set_sound_distance", 3, 1}, {"sound_3d_set_sound_cone", 7, 1},
    {"cd_init", 0, 1}, {"cd_present", 0, 1}, {"cd_number", 0, 1}, {"cd_playing", 0, 1}, {"cd_paused", 0, 1},
    {"cd_track", 0, 1}, {"cd_length", 0, 1}, {"cd_track_length", 1, 1}, {"cd_position", 0, 1},
    {"cd_track_position", 0, 1}, {"cd_play", 2, 1}, {"cd_stop", 0, 1}, {"cd_pause", 0, 1}, {"cd_resume", 0, 1},
    {"cd_set_position", 1, 1}, {"cd_set_track_position", 1, 1}, {"cd_open_door", 0, 1}, {"cd_close_door", 0, 1},
    {"MCI_command", 1, 1}, {"audio_listener_position", 3, 1}, {"audio_listener_velocity", 3, 1},
    {"audio_listener_orientation", 6, 1}, {"audio_emitter_position", 4, 1}, {"audio_emitter_velocity", 4, 1},
    {"audio_system", 0, 1}, {"audio_emitter_create", 0, 1}, {"audio_emitter_free", 1, 1}, {"audio_play_sound", 3, 1},
    {"audio_play_sound_on", 4, 1}, {"audio_play_sound_at", 9, 1}, {"audio_falloff_set_model", 1, 1},
    {"audio_stop_sound", 1, 1}, {"audio_pause_sound", 1, 1}, {"audio_resume_sound", 1, 1}, {"audio_pause_all", 0, 1},
    {"audio_resume_all", 0, 1}, {"audio_is_playing", 1, 1}, {"audio_is_paused", 1, 1}, {"audio_exists", 1, 1},
    {"audio_master_gain", 1, 1}, {"audio_emitter_exists", 1, 1}, {"audio_get_type", 1, 1},
    {"audio_emitter_gain", 2, 1}, {"audio_emitter_pitch", 2, 1}, {"audio_emitter_falloff", 4, 1},
    {"audio_channel_num", 1, 1}, {"audio_play_music", 2, 0}, {"audio_stop_music", 0, 1}, {"audio_pause_music", 0, 1},
    {"audio_resume_music", 0, 1}, {"audio_music_is_playing", 0, 1}, {"audio_music_gain", 2, 1},
    {"audio_sound_gain", 3, 1}, {"audio_sound_pitch", 2, 1}, {"audio_stop_all", 0, 1}, {"audio_sound_length", 1, 1},
    {"audio_emitter_get_gain", 1, 1}, {"audio_emitter_get_pitch", 1, 1}, {"audio_emitter_get_x", 1, 1},
    {"audio_emitter_get_y", 1, 1}, {"audio_emitter_get_z", 1, 1}, {"audio_emitter_get_vx", 1, 1},
    {"audio_emitter_get_vy", 1, 1}, {"audio_emitter_get_vz", 1, 1}, {"audio_listener_set_position", 4, 1},
    {"audio_listener_set_velocity", 4, 1}, {"audio_listener_set_orientation", 7, 1},
    {"audio_listener_get_data", 1, 1}, {"audio_set_master_gain", 2, 1}, {"audio_get_master_gain", 1, 1},
    {"audio_sound_get_gain", 1, 1}, {"audio_sound_get_pitch", 1, 1}, {"audio_get_name", 1, 1},
    {"audio_sound_set_track_position", 2, 1}, {"audio_sound_get_track_position", 1, 1}, {"audio_group_load", 1, 0},
    {"audio_group_unload", 1, 0}, {"audio_group_is_loaded", 1, 0}, {"audio_group_load_progress", 1, 0},
    {"audio_group_name", 1, 0}, {"audio_group_stop_all", 1, 0}, {"audio_group_set_gain", 3, 0},
    {"audio_create_buffer_sound", 6, 0}, {"audio_free_buffer_sound", 1, 0}, {"audio_create_play_queue", 3, 0},
    {"audio_free_play_queue", 1, 0}, {"audio_queue_sound", 4, 0}, {"audio_start_recording", 1, 0},
    {"audio_stop_recording", 1, 0}, {"audio_get_recorder_count", 0, 0}, {"audio_get_recorder_info", 1, 0},
    {"audio_sound_get_listener_mask", 1, 1}, {"audio_sound_set_listener_mask", 2, 1},
    {"audio_emitter_get_listener_mask", 1, 1}, {"audio_emitter_set_listener_mask", 2, 1},
    {"audio_get_listener_mask", 0, 1}, {"audio_set_listener_mask", 1, 1}, {"audio_get_listener_info", 1, 1},
    {"audio_get_listener_count", 0, 1}, {"audio_create_sync_group", 1, 0}, {"audio_destroy_sync_group", 1, 0},
    {"audio_play_in_sync_group", 4, 0}, {"audio_start_sync_group", 1, 0}, {"audio_pause_sync_group", 1, 0},
    {"audio_resume_sync_group", 1, 0}, {"audio_stop_sync_group", 1, 0}, {"audio_sync_group_get_track_pos", 1, 0},
    {"audio_sync_group_debug", 1, 0}, {"audio_sync_group_is_playing", 1, 0}, {"audio_create_stream", 1, 0},
    {"audio_destroy_stream", 1, 0}, {"audio_debug", 1, 0},
};

// Registers the family twice, once per back end, and compares each new block of entries with
// EXPECTED. The function pointers are compared with SOUND_FUNCTIONS, since EXPECTED holds none.
TEST(SoundFamily, IsRegisteredInItsOrderWithItsCountsAndFlags)
{
    const int count = sizeof EXPECTED / sizeof EXPECTED[0];
    // Guards the expected table itself: a row dropped from both tables would otherwise pass
    // unnoticed.
    ASSERT_EQ(count, 135);
    ASSERT_EQ(SOUND_FUNCTION_COUNT, count);
    // New entries are appended after those already in the table, so the block begins at the old
    // count and row i sits at start + i.
    int start = g_BuiltinFunctionCount;
    InitSoundFunctions();
    ASSERT_EQ(g_BuiltinFunctionCount - start, count);
    for (int i = 0; i < count; i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[start + i];
        EXPECT_STREQ(entry.name, EXPECTED[i].name) << i;
        EXPECT_EQ(entry.argumentCount, EXPECTED[i].argumentCount) << EXPECTED[i].name;
        EXPECT_EQ(entry.flag, EXPECTED[i].flag) << EXPECTED[i].name;
        EXPECT_EQ(entry.function, SOUND_FUNCTIONS[i].function) << EXPECTED[i].name;
    }
    // Without a back end the silent forms are registered in the same places;
    // the CD calls, MCI_command and audio_stop_recording keep their bodies.
    AudioBackend_Choose(AUDIO_BACKEND_NULL);
    // Taken again because the first registration moved the end of the table; the back end must be
    // chosen before InitSoundFunctions, which registers the forms that fit it.
    start = g_BuiltinFunctionCount;
    InitSoundFunctions();
    // Put back before the next ASSERT, which leaves the test on failure and would pass the null
    // back end on to later tests.
    AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
    ASSERT_EQ(g_BuiltinFunctionCount - start, count);
    for (int i = 0; i < count; i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[start + i];
        EXPECT_STREQ(entry.name, EXPECTED[i].name) << i;
        // Compares two truth values, so it fails both when an entry that should keep its body was
        // replaced and when one that should be silent was not.
        EXPECT_EQ(entry.function == SOUND_FUNCTIONS[i].function, SOUND_FUNCTIONS[i].withoutAudio == SOUND_ANSWERS)
            << EXPECTED[i].name;
    }
}

std::string LastError()
{
    const char* message = Error_GetLastMessage();
    return message ? message : "";
}

// Searches SOUND_FUNCTIONS rather than g_BuiltinFunctions, so the tests need no registration and
// get the entry's own function whatever back end is chosen. An unknown name fails the test and
// gives null.
BuiltinFunctionProc Function(const char* name)
{
    for (int i = 0; i < SOUND_FUNCTION_COUNT; i++) {
        if (strcmp(SOUND_FUNCTIONS[i].name, name) == 0) return SOUND_FUNCTIONS[i].function;
    }
    ADD_FAILURE() << "no built-in " << name;
    return nullptr;
}

// Legacy sounds snd0 and snd1 (WAV samples); engine sounds can be loaded
// beside them for the cases of a game of the engine.
class SoundBuiltinsTest : public LegacyAudioTest {
protected:
    void SetUp() override
    {
        LegacyAudioTest::SetUp();
        saw_ = Saw(4000);
        LoadWavs({saw_, saw_});
        dialogs_ = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
        // The whole word is saved because the debug calls overwrite all of it, not single bits.
        debug_ = DebugOptions;
    }

    void TearDown() override
    {
        g_ShowErrorDialogs = dialogs_;
        DebugOptions = debug_;
        LegacyAudioTest::TearDown();
    }

    // Runs one built-in and returns its result as a real. Calls that answer with text build a
    // BuiltinCall themselves and read Text().
    double Call(const char* name, std::initializer_list<RValue> args)
    {
        BuiltinCall call(Function(name), args);
        return call.Real();
    }

    // The sample id of a legacy sound, which is -1 as long as the sound has not been restored.
    int Id(int index) { return Sound_Get(index)->sampleId; }

    std::vector<int16_t> saw_;
    bool dialogs_ = false;
    uint32_t debug_ = 0;
};

// Follows both sounds through play, loop and stop, then asks for a sound that does not exist. The
// rendered lengths are chosen around the 4000 samples of a sound, so that a single play ends and a
// loop does not.
TEST_F(SoundBuiltinsTest, LegacyPlayLoopStopAndTheirTest)
{
    EXPECT_EQ(Id(0), -1);
    Call("sound_play", {Real(0)});
    EXPECT_GE(Id(0), 0);  // restored on first use
    EXPECT_EQ(Call("sound_isplaying", {Real(0)}), 1);
    // The 100 samples past the end let the single play finish, so the next test can answer 0.
    ExpectSamples(Render(4100), saw_, 0, 1.0f);
    EXPECT_EQ(Call("sound_isplaying", {Real(0)}), 0);

    Call("sound_loop", {Real(1)});
    // This is exactly one pass of the sound; a single play would be used up here, while the loop
    // goes on.
    Render(4000);
    EXPECT_EQ(Call("sound_isplaying", {Real(1)}), 1);
    Call("sound_stop", {Real(1)});
    EXPECT_EQ(Call("sound_isplaying", {Real(1)}), 0);
    Call("sound_loop", {Real(0)});
    Call("sound_loop", {Real(1)});
    Call("sound_stop_all", {});
    EXPECT_EQ(Call("sound_isplaying", {Real(0)}) + Call("sound_isplaying", {Real(1)}), 0);
    EXPECT_EQ(LastError(), "");

    // A missing sound is an error, except for the test, which answers 0.
    EXPECT_EQ(Call("sound_isplaying", {Real(7)}), 0);
    EXPECT_EQ(LastError(), "");
    for (const char* name : {"sound_play", "sound_loop", "sound_stop"}) {
        // All three calls raise the same text, so without the reset the message of one call could
        // pass for that of the next.
        Error_ResetState();
        Call(name, {Real(7)});
        EXPECT_EQ(LastError(), "Sound does not exist.") << name;
    }
}

// Tells the stored volume in the sound record apart from the current volume of its hardware
// sample: sound_volume sets the stored one, while sound_fade moves only the current one.
TEST_F(SoundBuiltinsTest, VolumeIsKeptAndFadesLeaveItAlone)
{
    Call("sound_volume", {Real(0), Real(0.5)});
    EXPECT_EQ(Sound_Get(0)->volume, 0.5);
    Audio_Update();
    // The volume was set before this first play, and the render is at half volume from its first
    // sample, so no ramp down from 1 is heard.
    Call("sound_play", {Real(0)});
    ExpectSamples(Render(200), saw_, 0, 0.5f);

    // sound_fade (s, 0.25, 2000) at 30 frames a second: 60 ticks, stored volume kept.
    Call("sound_fade", {Real(1), Real(0.25), Real(2000)});
    // Sound 1 has not been played yet; the fade itself restored it, so Id(1) already names a
    // channel.
    const HardwareSample* sample = Sound_GetChannel(Id(1))->sample;
    EXPECT_EQ(sample->fadeFrames, 60);
    // The length in ticks is 2000 ms * 30 / 1000 = 60. After 59 updates the volume must still be
    // above the target, and the 60th reaches it; the small tolerance allows for float rounding.
    for (int tick = 0; tick < 59; tick++) Audio_Update();
    EXPECT_GT(sample->volume, 0.25f);
    Audio_Update();
    EXPECT_NEAR(sample->volume, 0.25f, 1e-5);
    EXPECT_EQ(Sound_Get(1)->volume, 1.0);
    // The next play applies the stored volume again (over one tick).
    Call("sound_play", {Real(1)});
    EXPECT_EQ(sample->fadeFrames, 1);
    Audio_Update();
    EXPECT_FLOAT_EQ(sample->volume, 1.0f);
}

// Although these calls change nothing audible, they still look the sound up: an existing one gets
// its sample restored, and a missing one raises the usual error.
TEST_F(SoundBuiltinsTest, PanEffectsAnd3DDoNothingButRestoreTheSound)
{
    int channels = Sound_ChannelCount();
    Call("sound_pan", {Real(0), Real(-1)});
    EXPECT_GE(Id(0), 0);
    // One channel more, because restoring sound 0 made one and sound 1 is still untouched.
    EXPECT_EQ(Sound_ChannelCount(), channels + 1);
    Call("sound_effect_chorus", {Real(1), Real(1), Real(1), Real(1), Real(1), Real(1), Real(1), Real(1)});
    EXPECT_GE(Id(1), 0);
    Call("sound_3d_set_sound_cone", {Real(1), Real(0), Real(0), Real(0), Real(1), Real(1), Real(1)});
    EXPECT_EQ(LastError(), "");
    Call("sound_effect_reverb", {Real(9), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(LastError(), "Sound does not exist.");
}

// With the engine in use, sound_play neither plays nor reports anything, while the 3D calls tried
// here still look up their index in the legacy table: 0 passes and 7 raises an error.
TEST_F(SoundBuiltinsTest, AGameOfTheEngineIgnoresTheLegacyCallsButThreeOf3D)
{
    UseEngine(saw_);
    Call("sound_play", {Real(0)});
    EXPECT_EQ(Call("sound_isplaying", {Real(0)}), 0);
    // The ignored play did not even restore the sample.
    EXPECT_EQ(Id(0), -1);
    EXPECT_EQ(LastError(), "");
    Call("sound_3d_set_sound_position", {Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(LastError(), "");
    Call("sound_3d_set_sound_cone", {Real(7), Real(0), Real(0), Real(0), Real(1), Real(1), Real(1)});
    EXPECT_EQ(LastError(), "Sound does not exist.");

    double voice = Call("audio_play_sound", {Real(0), Real(10), Real(1)});
    // Voice handles begin at 400000, clear of small sound indices, so audio_is_playing can take
    // either: a voice here and sound 0 further down.
    EXPECT_GE(voice, 400000);
    EXPECT_EQ(Call("audio_is_playing", {Real(voice)}), 1);
    EXPECT_EQ(Call("audio_system", {}), 1);
    ExpectSamples(Render(200), saw_, 0, 1.0f);
    Call("audio_stop_all", {});
    // The engine is updated once after the stop before the sound is asked about.
    Audio_Update();
    EXPECT_EQ(Call("audio_is_playing", {Real(0)}), 0);
    BuiltinCall name(Function("audio_get_name"), {Real(0)});
    EXPECT_EQ(name.Text(), "aud0");
}

// Runs the table through Sound_FunctionFor with the null back end. The first loop passes zeros and
// checks the results; the second passes undefined values to find out which calls read their
// arguments at all.
TEST_F(SoundBuiltinsTest, WithNoAudioEverySoundAndAudioCallKeepsItsPresetResult)
{
    AudioBackend_Choose(AUDIO_BACKEND_NULL);
    for (int i = 0; i < SOUND_FUNCTION_COUNT; i++) {
        const SoundFunctionEntry& entry = SOUND_FUNCTIONS[i];
        // These calls keep their bodies without audio, so a preset 0 cannot be expected of them;
        // audio_stop_recording, for example, answers -1 at the end of this test.
        if (strncmp(entry.name, "cd_", 3) == 0 || strcmp(entry.name, "MCI_command") == 0) continue;
        if (strcmp(entry.name, "audio_stop_recording") == 0) continue;
        std::vector<RValue> args((size_t)entry.argumentCount, Real(0));
        RValue result = Real(0);
        // Unlike Function, Sound_FunctionFor picks the form that suits the back end chosen above.
        Sound_FunctionFor(entry)(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(RValue_Kind(&result), KIND_REAL) << entry.name;
        EXPECT_EQ(result.val, 0.0) << entry.name;
        RValue_Release(&result);
    }
    EXPECT_EQ(LastError(), "");
    // No channel exists even after the legacy play and loop calls, so none of them restored a
    // sound.
    EXPECT_EQ(Sound_ChannelCount(), 0);
    // sound_play, sound_loop and sound_stop still read their index (and raise
    // its error); the others read nothing.
    for (int i = 0; i < SOUND_FUNCTION_COUNT; i++) {
        const SoundFunctionEntry& entry = SOUND_FUNCTIONS[i];
        if (entry.withoutAudio == SOUND_ANSWERS || entry.argumentCount == 0) continue;
        // A new capture for each entry keeps the error counts from adding up across the loop.
        ErrorCapture capture;
        // Reading an undefined value as an index raises an error, so the number of errors shows
        // whether the call looked at its arguments.
        std::vector<RValue> args((size_t)entry.argumentCount, Undefined());
        RValue result = Real(0);
        Sound_FunctionFor(entry)(&result, nullptr, nullptr, (int)args.size(), args.data());
        bool readsIndex = strcmp(entry.name, "sound_play") == 0 || strcmp(entry.name, "sound_loop") == 0 ||
                          strcmp(entry.name, "sound_stop") == 0;
        EXPECT_EQ(capture.errors().size(), readsIndex ? 1u : 0u) << entry.name;
        EXPECT_EQ(result.val, 0.0) << entry.name;
    }
    // The CD calls still answer.
    EXPECT_EQ(Call("cd_present", {}), 1);
    EXPECT_EQ(Call("audio_stop_recording", {Real(0)}), -1);
}

// The drive is reported as present, yet its numbers, lengths, positions and states are all 0, and
// an MCI command gets an empty text back.
TEST_F(SoundBuiltinsTest, CdCallsAnswerAsWithoutADrive)
{
    struct Case {
        const char* name;
        double result;
    } cases[] = {{"cd_present", 1}, {"cd_number", 0}, {"cd_playing", 0}, {"cd_paused", 0},
                 {"cd_track", 0},   {"cd_length", 0}, {"cd_position", 0}, {"cd_track_position", 0}};
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, {}), c.result) << c.name;
    EXPECT_EQ(Call("cd_track_length", {Real(2)}), 0);
    BuiltinCall mci(Function("MCI_command"), {Str("play cdaudio")});
    EXPECT_EQ(mci.Text(), "");
}

TEST_F(SoundBuiltinsTest, TheDeprecatedMusicCallsOnlyLog)
{
    // The capture begins before the calls, and the whole text is compared, so the order of the
    // messages matters and extra output would fail the test.
    audiotest::ConsoleCapture console;
    Call("audio_play_music", {Real(0), Real(1)});
    Call("audio_stop_music", {});
    Call("audio_music_gain", {Real(0), Real(1)});
    EXPECT_EQ(Call("audio_music_is_playing", {}), 0);
    EXPECT_EQ(console.text,
              "audio_play_music :: deprecated function\naudio_stop_music :: deprecated function\n"
              "audio_music_gain :: deprecated function\naudio_music_is_playing :: deprecated function\n");
}

TEST_F(SoundBuiltinsTest, TheDebugCallsSetTheWholeOverlayWord)
{
    // Starts with another bit set: the result 16 instead of 17 shows that the word is replaced,
    // not combined with its old value.
    DebugOptions = 1;
    Call("audio_debug", {Real(1)});
    EXPECT_EQ(DebugOptions, 16u);
    // A negative group switches the overlay off, while group 2 below sets the word to 32 and is
    // also remembered as the group to show.
    Call("audio_sync_group_debug", {Real(-1)});
    EXPECT_EQ(DebugOptions, 0u);
    Call("audio_sync_group_debug", {Real(2)});
    EXPECT_EQ(DebugOptions, 32u);
    EXPECT_EQ(Audio_GetDebugGroup(), 2);
    // Zero clears the word even though the bit now set came from the sync group call.
    Call("audio_debug", {Real(0)});
    EXPECT_EQ(DebugOptions, 0u);
}

// The engine's modules behind the built-ins, in a game without groups,
// buffers or files: what each answers of its first call.
TEST_F(SoundBuiltinsTest, TheGroupQueueRecorderSyncAndStreamCallsReachTheEngine)
{
    UseEngine(saw_);
    // The rows run in order and share the engine's state: the sync group with index 0 made by one
    // row is the one the next two rows ask about.
    struct Case {
        const char* name;
        std::vector<double> args;
        double result;
    } cases[] = {
        {"audio_group_is_loaded", {0}, 1},      {"audio_group_is_loaded", {1}, 0},
        {"audio_group_load_progress", {0}, 100}, {"audio_group_load", {1}, 0},
        {"audio_create_play_queue", {1, 22050, 0}, 200000},
        {"audio_create_buffer_sound", {0, 1, 22050, 0, 100, 0}, -1},
        {"audio_start_recording", {-1}, -1},
        {"audio_create_sync_group", {0}, 0},     {"audio_play_in_sync_group", {0, 0, 0, 0}, -1},
        {"audio_sync_group_is_playing", {0}, 0}, {"audio_create_stream", {}, -1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double value : c.args) args.push_back(Real(value));
        // The table holds only numbers, so the file name is added here as the single argument of
        // the stream call.
        if (strcmp(c.name, "audio_create_stream") == 0) args.push_back(Str("music.ogg"));
        RValue result = Real(0);
        // Called directly because these arguments are built at run time, while Call takes an
        // initializer list.
        Function(c.name)(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(result.val, c.result) << c.name;
        // The text argument belongs to this test, so it is released, but only after the call has
        // used it.
        for (RValue& arg : args) RValue_Release(&arg);
    }
}

}  // namespace
