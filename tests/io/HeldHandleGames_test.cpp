// Games run by the runner itself (headless, 127.0.0.1 only) whose scripts
// delete a buffer or destroy a map that a network event, an asynchronous load
// or an HTTP request still holds, and at once make a new one in the same
// slot: the new one is the game's, and nothing meant for the old one reaches
// it. The runner runs with AddressSanitizer's quarantine off, so that a freed
// block may be handed out again at once, as the release allocator does: the
// new buffer or map may then also have the old one's address (LC_RUNNER
// names a release runner to play them there).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RunnerProcess.h"
#include "TestHttpServer.h"
#include "gamebuild/CallCode.h"
#include "gamebuild/GameFile.h"

namespace {

namespace fs = std::filesystem;
using gamebuild::CallCode;

// Prints label and the variable's value.
std::string Print(const std::string& label, const std::string& variable)
{
    return "push.s \"" + label + "\"\npush.v self." + variable +
           "\ncall.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
}

// Runs code when the variable equals the number.
std::string When(const std::string& variable, int value, const std::string& code)
{
    static int label = 0;
    std::string skip = "skip" + std::to_string(label++);
    return "push.v self." + variable + "\npush.d " + std::to_string(value) + "\nset.d.v eq\nbf " + skip + "\n" + code +
           skip + ":\n";
}

// Makes maps into the variable until one takes the slot in slotVariable
// (lower free slots are filled first; at most 32 tries).
std::string MapInSlot(const std::string& slotVariable, const std::string& into)
{
    static int label = 0;
    std::string again = "again" + std::to_string(label), done = "done" + std::to_string(label++);
    return "push.d 0\nconv.d.v\npop.v.v self.$tries\n" + again + ":\n" + CallCode("ds_map_create", {}, into) +
           "push.v self." + into + "\npush.v self." + slotVariable + "\nset.v.v eq\nbt " + done +
           "\npush.v self.$tries\npush.d 1\nadd.d.v\npop.v.v self.$tries\npush.v self.$tries\npush.d 32\nset.d.v lt\nbt " +
           again + "\n" + done + ":\n";
}

std::string Field(const std::string& key, const std::string& into)
{
    return CallCode("ds_map_find_value", {"async_load", "'" + key + "'"}, into);
}

// One room, one instance: creation code, code at given steps, the code of
// asynchronous events by subtype; the game ends at its last step.
struct Game {
    gamebuild::GameFile file;
    std::string create;
    std::vector<std::pair<int, std::string>> steps;
    std::map<int, std::string> async;
    std::string everyStep;
    int endStep = 30;

    std::vector<uint8_t> Build()
    {
        int createCode = file.AddAsm("Object_obj_Create_0", "push.d 0\nconv.d.v\npop.v.v self.$steps\n" + create + "exit.i\n");
        std::string step = "push.v self.$steps\npush.d 1\nadd.d.v\npop.v.v self.$steps\n";
        steps.push_back({endStep, CallCode("show_debug_message", {"'game ended'"}) + CallCode("game_end", {})});
        for (const auto& [at, code] : steps) step += When("$steps", at, code);
        step += everyStep;
        gamebuild::FileObject object;
        object.name = "obj";
        object.events = {{0, 0, createCode}, {3, 0, file.AddAsm("Object_obj_Step_0", step + "exit.i\n")}};
        for (const auto& [subtype, code] : async)
            object.events.push_back({7, subtype, file.AddAsm("Object_obj_Other_" + std::to_string(subtype), code + "exit.i\n")});
        file.objects = {object};
        gamebuild::FileRoom room;
        room.name = "rm";
        room.speed = 60;
        room.instances = {{0, 0, 0, 100001}};
        file.rooms = {room};
        file.header.roomOrder = {0};
        file.header.lastInstanceId = 100001;
        file.header.gameSpeed = 60;
        return file.Build();
    }
};

class HeldHandleGamesTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        char pattern[] = "/tmp/lcheldXXXXXX";
        char real[PATH_MAX];
        folder = realpath(mkdtemp(pattern), real);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The game printed the same slot after both labels.
    static void ExpectSameSlot(const RunnerRun& run, const std::string& held, const std::string& own)
    {
        size_t at = run.output.find(held);
        ASSERT_NE(at, std::string::npos) << run.output;
        at += held.size();
        std::string slot = run.output.substr(at, run.output.find('\n', at) - at);
        EXPECT_TRUE(run.Has(own + slot + "\n")) << run.output;
    }

    // The game, run with AddressSanitizer's quarantine off; it must end by
    // itself, with nothing for the sanitizers to report.
    RunnerRun Run(const std::vector<uint8_t>& game)
    {
        gamebuild::WriteFile((folder / "game.ios").string(), game);
        RunnerRun run = RunRunner(folder.string(), {"game.ios", "-noaudio"},
                                  {{"ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=0"}}, 60);
        EXPECT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.Has("game ended")) << run.output;
        EXPECT_FALSE(run.Has("Sanitizer")) << run.output;
        return run;
    }
};

// Replace the event's buffer ($held) or map (async_load) by the game's own
// in the same slot; the reports print what the game's own hold at the end.
const std::string REPLACE_BUFFER = CallCode("buffer_delete", {"$held"}) + CallCode("buffer_create", {"8", "0", "1"}, "$mine") +
                                   CallCode("buffer_write", {"$mine", "11", "'mine'"});
const std::string REPLACE_MAP = "pushbltn.v $async_load\npop.v.v self.$eventmap\n" +
                                CallCode("ds_map_destroy", {"async_load"}) + MapInSlot("$eventmap", "$mymap") +
                                CallCode("ds_map_add", {"$mymap", "'k'", "7"});
const std::string REPORT_BUFFER = CallCode("buffer_exists", {"$mine"}, "$e") + Print("buffer kept ", "$e") +
                                  CallCode("buffer_peek", {"$mine", "0", "1"}, "$p") + Print("buffer byte ", "$p");
const std::string REPORT_MAP = CallCode("ds_exists", {"$mymap", "1"}, "$e") + Print("map kept ", "$e") +
                               CallCode("ds_map_find_value", {"$mymap", "'k'"}, "$v") + Print("map value ", "$v");

// A data event deletes its buffer and destroys its map, making its own in
// their slots; a second packet follows. The runner's clean-up after the
// event must not delete the game's buffer, nor the next event clear the
// game's map and take it for its own.
TEST_F(HeldHandleGamesTest, ANetworkEventsBufferAndMapReplacedByTheGamesOwn)
{
    std::string port = std::to_string(FreeLoopbackPort(SOCK_STREAM));
    Game game;
    game.create = CallCode("network_create_server", {"0", port, "4"}, "$server") +
                  CallCode("network_create_socket", {"0"}, "$client") +
                  CallCode("network_connect", {"$client", "'127.0.0.1'", port}) +
                  CallCode("buffer_create", {"16", "1", "1"}, "$buf") + CallCode("buffer_write", {"$buf", "11", "'ping'"}) +
                  "push.d 0\nconv.d.v\npop.v.v self.$data\n";
    game.steps = {{2, CallCode("network_send_packet", {"$client", "$buf", "5"})},
                  {8, CallCode("network_send_packet", {"$client", "$buf", "5"})},
                  {14, REPORT_BUFFER + REPORT_MAP}};
    std::string firstData = Field("buffer", "$held") + REPLACE_BUFFER + REPLACE_MAP + Print("event buffer ", "$held") +
                            Print("own buffer ", "$mine") + Print("event map ", "$eventmap") + Print("own map ", "$mymap");
    game.async[68] = Field("type", "$t") +
                     When("$t", 3,
                          "push.v self.$data\npush.d 1\nadd.d.v\npop.v.v self.$data\n" + When("$data", 1, firstData) +
                              Print("data event ", "$data"));
    RunnerRun run = Run(game.Build());
    ASSERT_TRUE(run.Has("data event 2")) << run.output;
    ExpectSameSlot(run, "event buffer ", "own buffer ");
    ExpectSameSlot(run, "event map ", "own map ");
    EXPECT_TRUE(run.Has("buffer kept 1")) << run.output;
    EXPECT_TRUE(run.Has("buffer byte 109")) << run.output;  // 'm'
    EXPECT_TRUE(run.Has("map kept 1")) << run.output;
    EXPECT_TRUE(run.Has("map value 7")) << run.output;
}

// An asynchronous load whose target the game deleted, making a buffer of the
// same size in its slot: the load fails and writes nothing into the new
// buffer. Its event replaces async_load by a map of the game's, which the
// drain must leave alone.
TEST_F(HeldHandleGamesTest, AnAsynchronousLoadWhoseTargetWasReplaced)
{
    fs::create_directories(folder / "default");
    std::ofstream(folder / "default" / "data.bin") << "0123456789ABCDEF";
    Game game;
    game.create = CallCode("buffer_create", {"16", "0", "1"}, "$held") +
                  CallCode("buffer_load_async", {"$held", "'data.bin'", "0", "-1"}) +
                  CallCode("buffer_delete", {"$held"}) + CallCode("buffer_create", {"16", "0", "1"}, "$target") +
                  Print("target ", "$target") + Print("held ", "$held");
    game.async[72] = Field("status", "$s") + Print("load status ", "$s") + REPLACE_MAP + Print("event map ", "$eventmap") +
                     Print("own map ", "$mymap");
    game.steps = {{4, CallCode("buffer_peek", {"$target", "0", "1"}, "$p") + Print("target byte ", "$p") + REPORT_MAP}};
    game.endStep = 6;
    RunnerRun run = Run(game.Build());
    EXPECT_TRUE(run.Has("target 0\nheld 0\n")) << run.output;
    EXPECT_TRUE(run.Has("load status 0")) << run.output;
    EXPECT_TRUE(run.Has("target byte 0")) << run.output;
    ExpectSameSlot(run, "event map ", "own map ");
    EXPECT_TRUE(run.Has("map kept 1")) << run.output;
    EXPECT_TRUE(run.Has("map value 7")) << run.output;
}

// An HTTP event's script destroys the reply's header map and makes its own
// map in that slot: the request, deleted after the event, must not take the
// game's map with it.
TEST_F(HeldHandleGamesTest, AnHttpReplysHeaderMapReplacedByTheGamesOwn)
{
    fs::path served = folder / "served";
    fs::create_directories(served);
    TestHttpServer server(served.string());
    ASSERT_GT(server.port, 0);
    Game game;
    game.create = CallCode("http_get", {"'http://127.0.0.1:" + std::to_string(server.port) + "/_/echo'"}) +
                  "push.d -1\nconv.d.v\npop.v.v self.$due\n";
    game.async[62] = Field("response_headers", "$headers") + CallCode("ds_map_destroy", {"$headers"}) +
                     MapInSlot("$headers", "$mymap") + CallCode("ds_map_add", {"$mymap", "'k'", "7"}) +
                     Print("headers ", "$headers") + Print("own map ", "$mymap") +
                     "push.v self.$steps\npush.d 3\nadd.d.v\npop.v.v self.$due\n";
    // Three steps after the event (the reply may take up to 10 s).
    game.everyStep = "push.v self.$steps\npush.v self.$due\nset.v.v eq\nbf notdue\n" +
                     CallCode("ds_exists", {"$mymap", "1"}, "$e") + Print("map kept ", "$e") +
                     CallCode("ds_map_find_value", {"$mymap", "'k'"}, "$v") + Print("map value ", "$v") +
                     CallCode("show_debug_message", {"'game ended'"}) + CallCode("game_end", {}) + "notdue:\n";
    game.endStep = 600;
    RunnerRun run = Run(game.Build());
    ExpectSameSlot(run, "headers ", "own map ");
    EXPECT_TRUE(run.Has("map kept 1")) << run.output;
    EXPECT_TRUE(run.Has("map value 7")) << run.output;
}

}  // namespace
