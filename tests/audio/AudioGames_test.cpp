// Games that play streams, sync groups, audio groups and many sounds, run by
// the runner itself (headless, OpenAL Soft's null device unless a case says
// otherwise): they must end by themselves, in time, with the status of how
// they ended and nothing for the sanitizers (or the thread checker, see
// tools/tsan-audio) to report.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RunnerProcess.h"
#include "gamebuild/GameFile.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Fixture(const char* name)
{
    const char* source = getenv("LC_TEST_SOURCE_DIR");
    return ReadBytes(fs::path(source ? source : ".") / "tests/audio/fixtures" / name);
}

// ---- Game code ----

// One argument: a number ("1.5"), a text ("'a.ogg'") or an instance
// variable ("$s").
std::string Push(const std::string& argument)
{
    if (argument[0] == '\'') return "push.s \"" + argument.substr(1, argument.size() - 2) + "\"\nconv.s.v\n";
    if (argument[0] == '$') return "push.v self." + argument + "\n";
    return "push.d " + argument + "\nconv.d.v\n";
}

// name(arguments), its result kept in the variable into ("$v") or dropped.
std::string Call(const std::string& name, const std::vector<std::string>& arguments, const std::string& into = "")
{
    std::string code;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) code += Push(*it);
    code += "call.i " + name + ", " + std::to_string(arguments.size()) + "\n";
    code += into.empty() ? "popz.v\n" : "pop.v.v self." + into + "\n";
    return code;
}

// Prints label followed by the variable's value.
std::string Print(const std::string& label, const std::string& variable)
{
    return "push.s \"" + label + "\"\npush.v self." + variable +
           "\ncall.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
}

std::string Say(const std::string& text) { return Call("show_debug_message", {"'" + text + "'"}); }

// A game of one room with one instance: its creation code, code run at
// given steps, and the end of the game at the last step ("game ended").
struct AudioGame {
    gamebuild::GameFile file;
    std::string create;
    std::vector<std::pair<int, std::string>> steps;
    int endStep = 10;
    bool newAudio = true;
    int speed = 30;

    std::vector<uint8_t> Build()
    {
        int createCode =
            file.AddAsm("Object_obj_audio_Create_0", "push.d 0\nconv.d.v\npop.v.v self.$steps\n" + create + "exit.i\n");
        std::string step = "push.v self.$steps\npush.d 1\nadd.d.v\npop.v.v self.$steps\n";
        int label = 0;
        steps.push_back({endStep, Say("game ended") + Call("game_end", {})});
        for (const auto& [at, code] : steps) {
            std::string skip = "skip" + std::to_string(label++);
            step += "push.v self.$steps\npush.d " + std::to_string(at) + "\nset.d.v eq\nbf " + skip + "\n" + code +
                    skip + ":\n";
        }
        step += "exit.i\n";
        int stepCode = file.AddAsm("Object_obj_audio_Step_0", step);
        gamebuild::FileObject object;
        object.name = "obj_audio";
        object.events = {{0, 0, createCode}, {3, 0, stepCode}};
        file.objects = {object};
        gamebuild::FileRoom room;
        room.name = "rm_main";
        room.code = file.AddAsm("RoomCC_rm_main_Create", Say("room created") + "exit.i\n");
        room.speed = speed;
        room.instances = {{0, 0, 0, 100001}};
        file.rooms = {room};
        file.header.roomOrder = {0};
        file.header.lastInstanceId = 100001;
        file.header.gameSpeed = (float)speed;  // the frames are paced by the game speed
        if (newAudio) file.options.flags |= 1u << 2;
        return file.Build();
    }
};

// A sound entry of the SOND chunk.
gamebuild::FileSound Sound(const std::string& name, int kind, const std::string& fileName, int audio, int group = 0)
{
    gamebuild::FileSound sound;
    sound.name = name;
    sound.kind = kind;
    sound.extension = fileName.substr(fileName.rfind('.'));
    sound.fileName = fileName;
    sound.audio = audio;
    sound.group = group;
    return sound;
}

// ---- Running the runner ----

class AudioGamesTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        char pattern[] = "/tmp/lcaudiogameXXXXXX";
        char real[PATH_MAX];
        folder = realpath(mkdtemp(pattern), real);
    }
    void TearDown() override { fs::remove_all(folder); }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        fs::create_directories((folder / name).parent_path());
        ASSERT_TRUE(gamebuild::WriteFile((folder / name).string(), bytes));
    }

    // Runs the runner on game.ios in the folder with the arguments and the
    // extra environment; killed after seconds. With onOutput, called with
    // the output so far and the runner's pid as it grows.
    RunnerRun Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                  int seconds = 90, const std::function<void(const std::string&, pid_t)>& onOutput = {})
    {
        std::vector<std::pair<std::string, std::string>> pairs = {{"LOOMCRAFT_SAVE_DIR", (folder / "save").string()}};
        for (const std::string& pair : environment) {
            size_t equals = pair.find('=');
            pairs.push_back({pair.substr(0, equals), pair.substr(equals + 1)});
        }
        std::vector<std::string> words = {"game.ios"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return RunRunner(folder.string(), words, pairs, seconds, {}, onOutput);
    }

    // A run that ended by itself with status 0, its last step reached.
    void ExpectEnded(const RunnerRun& run, const std::string& what)
    {
        EXPECT_FALSE(run.timedOut) << what << ": never ended\n" << run.output;
        EXPECT_EQ(run.status, 0) << what << "\n" << run.output;
        EXPECT_EQ(run.Count("game ended"), 1) << what << "\n" << run.output;
        EXPECT_FALSE(run.Has("Sanitizer")) << what << "\n" << run.output;
    }
};

// Plays a.ogg as a looping stream, as a looping stream started past its
// end, and in a looping sync group.
AudioGame LoopingOggGame()
{
    AudioGame game;
    game.create = Call("audio_create_stream", {"'a.ogg'"}, "$s") + Call("audio_play_sound", {"$s", "0", "1"}) +
                  Call("audio_create_stream", {"'a.ogg'"}, "$late") +
                  Call("audio_sound_set_track_position", {"$late", "100"}) +
                  Call("audio_play_sound", {"$late", "0", "1"}) + Call("audio_create_sync_group", {"1"}, "$g") +
                  Call("audio_play_in_sync_group", {"$g", "$s"}) + Call("audio_start_sync_group", {"$g"});
    game.endStep = 20;
    return game;
}

// An Ogg that decodes to no samples, or to fewer than it claims, played
// looping (alone, after a seek, in a sync group) never spins its thread:
// the game ends, and so does the process.
TEST_F(AudioGamesTest, LoopingOggsThatYieldNothingEnd)
{
    std::vector<uint8_t> melody = Fixture("melody.ogg");
    struct Case {
        std::string name;
        std::vector<uint8_t> ogg;
    };
    std::vector<Case> cases = {{"no samples", Fixture("ogg_zero_samples_loop.ogg")},
                               {"cut short", Fixture("ogg_melody_truncated_3922.ogg")}};
    cases.push_back({"cut at 3000", std::vector<uint8_t>(melody.begin(), melody.begin() + 3000)});
    Case changed = {"byte 4500 changed", melody};
    changed.ogg[4500] ^= 0x5A;
    cases.push_back(changed);
    Write("game.ios", LoopingOggGame().Build());
    for (const Case& c : cases) {
        Write("a.ogg", c.ogg);
        ExpectEnded(Run({"-noerrors"}), c.name);
    }
}

// The hostile games kept from the findings: a looping stream of an Ogg with
// no samples beside the game, and an in-memory Ogg of the game file.
TEST_F(AudioGamesTest, TheKeptHostileOggGamesEnd)
{
    struct Case {
        const char* game;
        const char* ogg;
    } cases[] = {{"asset_stream.ios", "ogg_zero_samples_loop.ogg"}, {"asset_oggmem.ios", nullptr}};
    for (const Case& c : cases) {
        Write("game.ios", Fixture(c.game));
        if (c.ogg) Write("a.ogg", Fixture(c.ogg));
        RunnerRun run = Run({"-noerrors"});
        EXPECT_FALSE(run.timedOut) << c.game << " never ended\n" << run.output;
        EXPECT_EQ(run.status, 0) << c.game << "\n" << run.output;
        EXPECT_FALSE(run.Has("Sanitizer")) << run.output;
    }
}

// Streams and sync groups play in several threads when the run ends by
// -headless or by a fatal error: the audio threads are joined and the device
// closed before the process exits, every time.
TEST_F(AudioGamesTest, EveryWayOutJoinsTheAudioThreads)
{
    Write("a.ogg", Fixture("melody.ogg"));
    Write("b.ogg", Fixture("stem.ogg"));
    AudioGame game;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        game.create += Call("audio_create_stream", {std::string("'") + (name[0] < 'd' ? "a" : "b") + ".ogg'"}, "$s") +
                       Call("audio_play_sound", {"$s", "0", "1"});
    }
    for (int group = 0; group < 3; group++) {
        game.create += Call("audio_create_sync_group", {"1"}, "$g") + Call("audio_create_stream", {"'a.ogg'"}, "$s") +
                       Call("audio_play_in_sync_group", {"$g", "$s"}) +
                       Call("audio_create_stream", {"'b.ogg'"}, "$s") +
                       Call("audio_play_in_sync_group", {"$g", "$s"}) + Call("audio_start_sync_group", {"$g"});
    }
    game.create += Say("playing");
    // The fatal error: a variable read before it was set.
    game.steps = {{4, "push.v self.$never\npopz.v\n"}};
    Write("game.ios", game.Build());
    for (int i = 0; i < 3; i++) {
        RunnerRun headless = Run({"-headless"});
        EXPECT_EQ(headless.status, 0) << headless.output;
        EXPECT_EQ(headless.Count("playing"), 1) << headless.output;
        RunnerRun fatal = Run({});
        EXPECT_EQ(fatal.status, 1) << fatal.output;
        EXPECT_TRUE(fatal.Has("not set before reading it")) << fatal.output;
        EXPECT_FALSE(fatal.Has("Sanitizer")) << fatal.output;
    }
}

// SIGTERM and SIGINT end a game that would go on for ever the way its own
// end does: the loop leaves, the audio is shut down, the status says which
// signal (128 + its number).
TEST_F(AudioGamesTest, TerminationSignalsEndTheGame)
{
    Write("a.ogg", Fixture("melody.ogg"));
    AudioGame game;
    game.create = Call("audio_create_stream", {"'a.ogg'"}, "$s") + Call("audio_play_sound", {"$s", "0", "1"}) +
                  Call("audio_create_sync_group", {"1"}, "$g") + Call("audio_play_in_sync_group", {"$g", "$s"}) +
                  Call("audio_start_sync_group", {"$g"});
    game.steps = {{5, Say("still running")}};
    game.endStep = 1000000;
    Write("game.ios", game.Build());
    for (int signal : {SIGTERM, SIGINT}) {
        bool sent = false;
        RunnerRun run = Run({}, {}, 60, [&](const std::string& output, pid_t pid) {
            if (!sent && output.find("still running") != std::string::npos) {
                kill(pid, signal);
                sent = true;
            }
        });
        EXPECT_TRUE(sent) << run.output;
        EXPECT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.status, 128 + signal) << run.output;
        EXPECT_TRUE(run.Has("Ended by signal " + std::to_string(signal))) << run.output;
        EXPECT_FALSE(run.Has("Sanitizer")) << run.output;
    }
}

// A stream destroyed while a sync group plays it, and an audio group unloaded
// while a sync group decodes a stem of it (an in-memory Ogg that the group's
// file holds): the group lets them go before they are freed.
TEST_F(AudioGamesTest, SyncGroupsLetGoOfDestroyedStreamsAndUnloadedGroups)
{
    Write("a.ogg", Fixture("stem.ogg"));
    AudioGame game;
    game.file.sounds = {Sound("snd_stem", 102, "stem.ogg", 0, 1)};
    game.file.audioGroups = {"audiogroup_default", "music"};
    game.create = Call("audio_create_sync_group", {"1"}, "$g") + Call("audio_create_stream", {"'a.ogg'"}, "$s") +
                  Call("audio_play_in_sync_group", {"$g", "$s"}) + Call("audio_start_sync_group", {"$g"}) +
                  Call("audio_group_load", {"1"});
    game.steps = {{3, Call("audio_destroy_stream", {"$s"})},
                  {10, Call("audio_group_is_loaded", {"1"}, "$loaded") + Print("loaded ", "$loaded") +
                           Call("audio_create_sync_group", {"1"}, "$h") +
                           Call("audio_play_in_sync_group", {"$h", "0"}, "$slot") + Print("slot ", "$slot") +
                           Call("audio_start_sync_group", {"$h"})},
                  {20, Call("audio_group_unload", {"1"})},
                  {40, Call("audio_group_is_loaded", {"1"}, "$loaded") + Print("loaded ", "$loaded") +
                           Call("audio_sync_group_is_playing", {"$h"}, "$playing") + Print("playing ", "$playing")}};
    game.endStep = 90;  // three seconds: every stem has wrapped since
    Write("game.ios", game.Build());
    Write("audiogroup1.dat", gamebuild::AudioGroupFile({Fixture("stem.ogg")}));
    RunnerRun run = Run({});
    ExpectEnded(run, "sync groups");
    EXPECT_TRUE(run.Has("loaded 1\n")) << run.output;
    EXPECT_TRUE(run.Has("slot 0\n")) << run.output;
    EXPECT_TRUE(run.Has("Audio group 1 -> Unloaded")) << run.output;
    EXPECT_TRUE(run.Has("loaded 0\n")) << run.output;
    EXPECT_TRUE(run.Has("playing 1\n")) << run.output;
}

// The group loader prepares a streamed sound while the game asks its length
// every step (the loader owns the record until the group is loaded); under
// the thread checker (tools/tsan-audio) nothing races.
TEST_F(AudioGamesTest, TheLengthOfASoundWhileItsGroupLoads)
{
    Write("music.ogg", Fixture("melody.ogg"));
    AudioGame game;
    game.file.sounds = {Sound("snd_music", 100, "music.ogg", 0, 1), Sound("snd_wav", 0, "w.wav", 1, 1)};
    game.file.audioGroups = {"audiogroup_default", "music"};
    std::string ask = Call("audio_sound_length", {"0"}, "$length") + Call("audio_sound_length", {"1"});
    game.create = Call("audio_group_load", {"1"}) + ask + ask + ask;
    for (int step = 1; step < 10; step++) game.steps.push_back({step, ask});
    game.steps.push_back({10, ask + Print("length ", "$length")});
    Write("game.ios", game.Build());
    std::vector<int16_t> samples(22050, 1000);
    Write("audiogroup1.dat", gamebuild::AudioGroupFile({{}, gamebuild::WavImage(22050, 1, samples)}));
    RunnerRun run = Run({});
    ExpectEnded(run, "length while loading");
    EXPECT_TRUE(run.Has("length 1.50\n")) << run.output;
}

// OpenAL Soft gives 256 sources unless asked: the runner asks for what it
// needs. A legacy game's 70th sample plays (four sources each); a channel
// count past what the device gives is clamped, and a huge one neither stalls
// nor overflows; a sync group that finds no source left is refused (-1)
// rather than made without one.
TEST_F(AudioGamesTest, SourcesAreAskedForAndLimitsKept)
{
    std::vector<int16_t> tone(22050 * 5, 3000);
    AudioGame legacy;
    legacy.newAudio = false;
    for (int i = 0; i < 70; i++) {
        legacy.file.sounds.push_back(Sound("snd_" + std::to_string(i), 0, "s" + std::to_string(i) + ".wav", i));
        legacy.file.sounds.back().group = 1;  // preloaded
        legacy.file.audio.push_back(gamebuild::WavImage(22050, 1, tone));
    }
    legacy.create = Call("sound_play", {"69"}) + Call("sound_isplaying", {"69"}, "$playing") +
                    Print("70th playing ", "$playing");
    Write("game.ios", legacy.Build());
    RunnerRun run = Run({});
    ExpectEnded(run, "legacy");
    EXPECT_TRUE(run.Has("70th playing 1\n")) << run.output;

    AudioGame engine;
    engine.file.sounds = {Sound("snd_tone", 0, "tone.wav", 0)};
    engine.file.audio = {gamebuild::WavImage(22050, 1, tone)};
    std::string play = Call("audio_play_sound", {"0", "0", "0"}, "$v") + Call("audio_is_playing", {"$v"}, "$on");
    engine.create = Call("audio_channel_num", {"300"}) + play + Print("300 playing ", "$on") +
                    Call("audio_channel_num", {"2147483647"}) + play + Print("huge playing ", "$on") +
                    Call("audio_channel_num", {"100000000"}) + play + Print("1e8 playing ", "$on") +
                    "push.d 0\nconv.d.v\npop.v.v self.$made\n";
    // The clamped count leaves a few sources for groups: most of 12 are refused.
    for (int i = 0; i < 12; i++) {
        std::string skip = "refused" + std::to_string(i);
        engine.create += Call("audio_create_sync_group", {"1"}, "$g") + "push.v self.$g\npush.d 0\nset.d.v ge\nbf " +
                         skip + "\npush.v self.$made\npush.d 1\nadd.d.v\npop.v.v self.$made\n" + skip + ":\n";
    }
    engine.create += Print("groups made ", "$made");
    Write("game.ios", engine.Build());
    run = Run({});
    ExpectEnded(run, "engine");
    for (const char* line : {"300 playing 1\n", "huge playing 1\n", "1e8 playing 1\n"}) {
        EXPECT_TRUE(run.Has(line)) << line << run.output;
    }
    EXPECT_TRUE(run.Has("No audio source free for a sync group")) << run.output;
    size_t at = run.output.find("groups made ");
    ASSERT_NE(at, std::string::npos) << run.output;
    int made = atoi(run.output.c_str() + at + 12);
    EXPECT_GE(made, 1) << run.output;
    EXPECT_LT(made, 12) << run.output;
}

// Without a sound device a stream does not play (-1) as no other sound
// does, a sync group is refused, the game runs in the older system as with
// "-noaudio", and the libraries say nothing of the missing device: the
// runner's one line does.
TEST_F(AudioGamesTest, WithoutADeviceStreamsDoNotPlay)
{
    Write("a.ogg", Fixture("melody.ogg"));
    Write("alsoft.conf", {});
    AudioGame game;
    game.create = Call("audio_create_stream", {"'a.ogg'"}, "$s") + Call("audio_play_sound", {"$s", "0", "0"}, "$v") +
                  Print("voice ", "$v") + Call("audio_create_sync_group", {"0"}, "$g") + Print("group ", "$g") +
                  Call("audio_system", {}, "$sys") + Print("system ", "$sys");
    game.steps = {{3, Call("audio_is_playing", {"$v"}, "$on") + Print("playing ", "$on")}};
    Write("game.ios", game.Build());
    // The wave driver without a file name opens no device.
    RunnerRun run = Run({}, {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + (folder / "alsoft.conf").string()});
    ExpectEnded(run, "no device");
    EXPECT_TRUE(run.Has("No sound device: the game runs without sound")) << run.output;
    EXPECT_TRUE(run.Has("voice -1\n")) << run.output;
    EXPECT_TRUE(run.Has("group -1\n")) << run.output;
    EXPECT_TRUE(run.Has("system 0\n")) << run.output;
    EXPECT_TRUE(run.Has("playing 0\n")) << run.output;
    EXPECT_FALSE(run.Has("AL lib")) << run.output;
    EXPECT_FALSE(run.Has("ALSA lib")) << run.output;
}

// A legacy music file is looked up in the game's folder only: a name that
// leads out of it plays nothing.
TEST_F(AudioGamesTest, LegacyMusicStaysInTheGamesFolder)
{
    Write("outside.mp3", Fixture("tone.mp3"));
    Write("game/inside.mp3", Fixture("tone.mp3"));
    AudioGame game;
    game.newAudio = false;
    game.file.sounds = {Sound("snd_out", 1, "../outside.mp3", -1), Sound("snd_in", 1, "inside.mp3", -1)};
    for (auto& sound : game.file.sounds) sound.group = 1;
    game.create = Call("sound_play", {"0"}) + Call("sound_isplaying", {"0"}, "$on") + Print("outside playing ", "$on") +
                  Call("sound_play", {"1"}) + Call("sound_isplaying", {"1"}, "$on") + Print("inside playing ", "$on");
    Write("game/game.ios", game.Build());
    fs::path top = folder;
    folder = folder / "game";
    RunnerRun run = Run({});
    folder = top;
    ExpectEnded(run, "music");
    EXPECT_TRUE(run.Has("outside playing 0\n")) << run.output;
    EXPECT_TRUE(run.Has("inside playing 1\n")) << run.output;
    EXPECT_TRUE(run.Has("Unable to play music ../outside.mp3")) << run.output;
}

// The 16-bit samples of a mono WAV file the wave driver wrote.
std::vector<int16_t> WaveSamples(const fs::path& path)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<int16_t> samples;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t length;
        memcpy(&length, bytes.data() + at + 4, 4);
        if (memcmp(bytes.data() + at, "data", 4) == 0) {
            size_t count = std::min<size_t>(length, bytes.size() - at - 8) / 2;
            samples.resize(count);
            memcpy(samples.data(), bytes.data() + at + 8, count * 2);
            break;
        }
        at += 8 + length;
    }
    return samples;
}

// A sync group that does not loop plays its stem once: the stem ends and
// the group falls silent (it stays playing until stopped) instead of
// starting the stem again. Heard through OpenAL Soft's wave driver.
TEST_F(AudioGamesTest, ANonLoopingSyncGroupFallsSilentAfterItsStem)
{
    Write("a.ogg", Fixture("stem.ogg"));  // 0.7 s
    std::string conf = "[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\nfrequency=22050\n"
                       "dither=false\noutput-limiter=false\n[wave]\nfile=" +
                       (folder / "out.wav").string() + "\n";
    Write("alsoft.conf", std::vector<uint8_t>(conf.begin(), conf.end()));
    AudioGame game;
    game.create = Call("audio_create_sync_group", {"0"}, "$g") + Call("audio_create_stream", {"'a.ogg'"}, "$s") +
                  Call("audio_play_in_sync_group", {"$g", "$s"}) + Call("audio_start_sync_group", {"$g"});
    game.steps = {{80, Call("audio_sync_group_is_playing", {"$g"}, "$on") + Print("playing ", "$on")}};
    game.endStep = 90;  // three seconds
    Write("game.ios", game.Build());
    RunnerRun run = Run({}, {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + (folder / "alsoft.conf").string()});
    ExpectEnded(run, "non-looping group");
    EXPECT_TRUE(run.Has("playing 1\n")) << run.output;
    std::vector<int16_t> samples = WaveSamples(folder / "out.wav");
    ASSERT_GT(samples.size(), 22050u * 2) << run.output;
    // From its first sound the stem is heard for 0.7 s, and never again
    // (allowing 0.4 s for the blocks in flight).
    size_t first = 0;
    while (first < samples.size() && std::abs(samples[first]) < 64) first++;
    ASSERT_LT(first + 22050 * 2, samples.size()) << "no stem heard, or too late\n" << run.output;
    int loudEarly = 0, loudLate = 0;
    for (size_t i = first; i < samples.size(); i++) {
        if (std::abs(samples[i]) < 64) continue;
        if (i < first + 22050 * 11 / 10) loudEarly++;
        else loudLate++;
    }
    EXPECT_GT(loudEarly, 1000);
    EXPECT_EQ(loudLate, 0);
}

}  // namespace
