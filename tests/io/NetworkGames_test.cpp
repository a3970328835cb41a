// Games that use the networking built-ins, run by the runner itself
// (headless, 127.0.0.1 only): a server and a client of the same game, the
// handshake served inside the blocking connect, packets both ways as data
// events read through async_load, a socket destroyed inside its own data
// event, a UDP socket talking to a UDP server. Each game ends by itself in
// a few steps, with nothing for the sanitizers to report.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunnerProcess.h"
#include "gamebuild/GameFile.h"

namespace {

namespace fs = std::filesystem;

// ---- Game code ----

std::string Push(const std::string& argument)
{
    if (argument[0] == '\'') return "push.s \"" + argument.substr(1, argument.size() - 2) + "\"\nconv.s.v\n";
    if (argument[0] == '$') return "push.v self." + argument + "\n";
    if (argument == "async_load") return "pushbltn.v $async_load\n";
    return "push.d " + argument + "\nconv.d.v\n";
}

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

std::string Field(const std::string& key, const std::string& into)
{
    return Call("ds_map_find_value", {"async_load", "'" + key + "'"}, into);
}

// Runs code when the variable equals the number.
std::string When(const std::string& variable, int value, const std::string& code)
{
    static int label = 0;
    std::string skip = "skip" + std::to_string(label++);
    return "push.v self." + variable + "\npush.d " + std::to_string(value) + "\nset.d.v eq\nbf " + skip + "\n" + code +
           skip + ":\n";
}

// One room, one instance: creation code, code at given steps, the
// networking event's code, and the end of the game at the last step.
struct NetworkGame {
    gamebuild::GameFile file;
    std::string create, network;
    std::vector<std::pair<int, std::string>> steps;
    int endStep = 20;

    std::vector<uint8_t> Build()
    {
        int createCode =
            file.AddAsm("Object_obj_net_Create_0", "push.d 0\nconv.d.v\npop.v.v self.$steps\n" + create + "exit.i\n");
        std::string step = "push.v self.$steps\npush.d 1\nadd.d.v\npop.v.v self.$steps\n";
        steps.push_back({endStep, Call("show_debug_message", {"'game ended'"}) + Call("game_end", {})});
        for (const auto& [at, code] : steps) step += When("$steps", at, code);
        int stepCode = file.AddAsm("Object_obj_net_Step_0", step + "exit.i\n");
        int networkCode = file.AddAsm("Object_obj_net_Other_68", network + "exit.i\n");
        gamebuild::FileObject object;
        object.name = "obj_net";
        object.events = {{0, 0, createCode}, {3, 0, stepCode}, {7, 68, networkCode}};
        file.objects = {object};
        gamebuild::FileRoom room;
        room.name = "rm_main";
        room.speed = 60;
        room.instances = {{0, 0, 0, 100001}};
        file.rooms = {room};
        file.header.roomOrder = {0};
        file.header.lastInstanceId = 100001;
        file.header.gameSpeed = 60;
        return file.Build();
    }
};

class NetworkGamesTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        char pattern[] = "/tmp/lcnetgameXXXXXX";
        char real[PATH_MAX];
        folder = realpath(mkdtemp(pattern), real);
    }
    void TearDown() override { fs::remove_all(folder); }

    // leaks: the runner's exit is checked for blocks nothing points at.
    RunnerRun Run(const std::vector<uint8_t>& game, int seconds = 60, bool leaks = false)
    {
        gamebuild::WriteFile((folder / "game.ios").string(), game);
        std::vector<std::pair<std::string, std::string>> environment;
        if (leaks) environment.push_back({"ASAN_OPTIONS", "detect_leaks=1"});
        return RunRunner(folder.string(), {"game.ios", "-noaudio"}, environment, seconds);
    }

    void ExpectEnded(const RunnerRun& run)
    {
        EXPECT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.Count("game ended"), 1) << run.output;
        EXPECT_FALSE(run.Has("Sanitizer")) << run.output;
        EXPECT_FALSE(run.Has("ERROR!!!")) << run.output;
    }
};

// The server's side reads each packet in its data event and destroys the
// connection there, with a second packet behind the first in the same read:
// one data event, no disconnect, and the game goes on to its end.
TEST_F(NetworkGamesTest, ServerAndClientOfOneGameWithASocketDestroyedInItsOwnDataEvent)
{
    int port = FreeLoopbackPort(SOCK_STREAM);
    NetworkGame game;
    std::string p = std::to_string(port);
    game.create = Call("network_create_server", {"0", p, "4"}, "$server") + Print("server ", "$server") +
                  Call("network_create_socket", {"0"}, "$client") +
                  Call("network_connect", {"$client", "'127.0.0.1'", p}, "$r") + Print("connect result ", "$r") +
                  Call("buffer_create", {"16", "1", "1"}, "$buf") + Call("buffer_write", {"$buf", "11", "'ping'"}) +
                  Call("buffer_tell", {"$buf"}, "$size") +
                  Call("network_send_packet", {"$client", "$buf", "$size"}, "$sent") + Print("sent ", "$sent") +
                  Call("network_send_packet", {"$client", "$buf", "$size"});
    game.network = Field("type", "$t") + Print("net type ", "$t") + Field("id", "$id") +
                   When("$t", 1, Field("socket", "$accepted") + Print("accepted ", "$accepted") +
                                     Field("ip", "$ip") + Print("from ", "$ip")) +
                   When("$t", 3,
                        Field("buffer", "$b") + Call("buffer_read", {"$b", "11"}, "$text") + Print("data ", "$text") +
                            Print("data id ", "$id") + Call("network_destroy", {"$id"}) +
                            Call("show_debug_message", {"'destroyed'"}));
    RunnerRun run = Run(game.Build());
    ExpectEnded(run);
    EXPECT_TRUE(run.Has("server 0")) << run.output;
    EXPECT_TRUE(run.Has("net type 1")) << run.output;
    EXPECT_TRUE(run.Has("accepted 2")) << run.output;
    EXPECT_TRUE(run.Has("from 127.0.0.1")) << run.output;
    EXPECT_TRUE(run.Has("connect result 0")) << run.output;
    EXPECT_TRUE(run.Has("sent 17")) << run.output;
    EXPECT_EQ(run.Count("data ping"), 1) << run.output;
    EXPECT_TRUE(run.Has("data id 2")) << run.output;
    EXPECT_EQ(run.Count("destroyed"), 1) << run.output;
    EXPECT_FALSE(run.Has("net type 2")) << run.output;
}

// A UDP socket sends datagrams to a UDP server of the same game; the
// server's events carry its own entry as "id" and the sender's port.
TEST_F(NetworkGamesTest, UDPDatagramsBetweenASocketAndAServer)
{
    int port = FreeLoopbackPort(SOCK_DGRAM);
    NetworkGame game;
    std::string p = std::to_string(port);
    game.create = Call("network_create_server", {"1", p, "4"}, "$server") +
                  Call("network_create_socket", {"1"}, "$client") + Call("buffer_create", {"16", "1", "1"}, "$buf") +
                  Call("buffer_write", {"$buf", "11", "'udp!'"}) + Call("buffer_tell", {"$buf"}, "$size");
    game.steps = {{2, Call("network_send_udp", {"$client", "'127.0.0.1'", p, "$buf", "$size"}, "$sent") +
                          Print("sent ", "$sent")},
                  {3, Call("network_send_udp_raw", {"$client", "'localhost'", p, "$buf", "$size"}, "$sent") +
                          Print("raw sent ", "$sent")}};
    game.network = Field("type", "$t") + Field("id", "$id") + Field("buffer", "$b") +
                   Call("buffer_read", {"$b", "11"}, "$text") + Print("udp ", "$text") + Print("udp id ", "$id");
    RunnerRun run = Run(game.Build());
    ExpectEnded(run);
    EXPECT_TRUE(run.Has("sent 17")) << run.output;
    EXPECT_TRUE(run.Has("raw sent 5")) << run.output;
    EXPECT_EQ(run.Count("udp udp!"), 2) << run.output;
    EXPECT_EQ(run.Count("udp id 0"), 2) << run.output;
}

// The server's connect event, performed while the client's blocking connect
// waits for the answer, destroys the client: the connect gives -1 and the
// game goes on (the sanitizers see any use of the freed socket).
TEST_F(NetworkGamesTest, AClientDestroyedByTheServersConnectEventDuringItsBlockingConnect)
{
    int port = FreeLoopbackPort(SOCK_STREAM);
    NetworkGame game;
    std::string p = std::to_string(port);
    game.create = Call("network_create_server", {"0", p, "4"}, "$server") +
                  Call("network_create_socket", {"0"}, "$client") +
                  Call("network_connect", {"$client", "'127.0.0.1'", p}, "$r") + Print("connect result ", "$r");
    game.network = Field("type", "$t") + Print("net type ", "$t") +
                   When("$t", 1, Call("network_destroy", {"$client"}) + Call("show_debug_message", {"'destroyed'"}));
    RunnerRun run = Run(game.Build());
    ExpectEnded(run);
    EXPECT_EQ(run.Count("destroyed"), 1) << run.output;
    EXPECT_TRUE(run.Has("connect result -1")) << run.output;
}

// Reliable packets still waiting for their acknowledgement when the game
// ends are freed with the rest: the exit's leak check finds nothing.
TEST_F(NetworkGamesTest, ReliablePacketsPendingAtTheEndAreNotLeaked)
{
    int port = FreeLoopbackPort(SOCK_DGRAM);
    NetworkGame game;
    std::string p = std::to_string(port);
    game.create = Call("network_create_server", {"1", p, "4"}, "$server") +
                  Call("network_create_socket", {"1"}, "$client") + Call("network_set_config", {"2", "$client"}) +
                  Call("buffer_create", {"16", "1", "1"}, "$buf") + Call("buffer_write", {"$buf", "11", "'sure'"}) +
                  Call("buffer_tell", {"$buf"}, "$size");
    game.steps = {{2, Call("network_send_udp", {"$client", "'127.0.0.1'", p, "$buf", "$size"}, "$sent") +
                          Print("sent ", "$sent")}};
    game.network = Field("size", "$n") + Print("got ", "$n");
    game.endStep = 6;
    RunnerRun run = Run(game.Build(), 60, true);
    ExpectEnded(run);
    EXPECT_TRUE(run.Has("sent 5")) << run.output;
    EXPECT_TRUE(run.Has("got 17")) << run.output;
    EXPECT_FALSE(run.Has("LeakSanitizer")) << run.output;
}

}  // namespace
