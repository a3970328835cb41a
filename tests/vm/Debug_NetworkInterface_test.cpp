/*
 * Drives the debug server over real sockets on this machine, from start-up to disconnection. The
 * fixture starts the server, connects a client and ticks until the server reports it connected; a
 * test then sends requests and checks the answers, the captured log and the globals that the
 * commands change. Many commands have no answer, so a test sends a ping after them: requests on
 * one connection are handled in order, and the ping's answer proves the earlier ones are done.
 * Pause, step, frame rate and announcement state is global, so the runner is reset before and
 * after every test.
 */
#include "vm/Debug_NetworkInterface.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Timing.h"
#include "host/Runner_Reset.h"
#include "io/tnSocket.h"
#include "room/Room.h"
#include "vm/DebugClient.h"
#include "vm/Debug_Commands.h"
#include "vm/Profiler.h"
#include "vm/VM_Exec.h"
#include "vm/VM_Stepping.h"
#include "world/Run.h"
#include "world/RoomStartEnd.h"

namespace {

struct DebugServerTest : ::testing::Test {
    LogCapture log;

    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
    // Needs a running server, since it goes through g_DebugServer without a check.
    int Port() const { return tnServer_Port(g_DebugServer->server); }
    // Room 0 is there for the game to start in.
    void Start(const char* debugIP = nullptr)
    {
        Room_Add();
        // A failed assertion in a helper returns from the helper alone; the test itself carries
        // on.
        ASSERT_TRUE(Debug_StartServer(0, 0, 1, debugIP));
    }
    void Connect(DebugClient* client)
    {
        ASSERT_TRUE(client->Connect(Port()));
        // The client's own connect can succeed before the server has taken the connection, so
        // server and client take turns on this one thread until Debug_IsConnected() agrees. The
        // 200 rounds bound the wait.
        for (int tick = 0; tick < 200 && !Debug_IsConnected(); tick++) {
            TickDebugger();
            client->Drain(2);
        }
        ASSERT_TRUE(Debug_IsConnected());
    }
};

TEST_F(DebugServerTest, StartsOnlyWhenTheHeaderAndTheOptionsAskForIt)
{
    // Two things must hold: the first header byte is 0, and either the option is set or debugIP
    // has a port. The last case shows that an address can't override the header.
    struct Case {
        int headerFirstByte;
        int newDebugger;
        const char* debugIP;
        bool starts;
    } cases[] = {
        {0, 1, nullptr, true},
        {1, 1, nullptr, false},          // the game was not built for debugging
        {0, 0, nullptr, false},          // the options do not ask
        {0, 0, "127.0.0.1:6510", true},  // an IDE address with a port asks
        {0, 0, "127.0.0.1", false},      // no port: not an IDE address
        {2, 0, "127.0.0.1:6510", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Debug_StartServer(c.headerFirstByte, 0, c.newDebugger, c.debugIP), c.starts)
            << c.headerFirstByte << " " << c.newDebugger << " " << (c.debugIP ? c.debugIP : "-");
        EXPECT_EQ(g_DebugServer != nullptr, c.starts);
        if (c.starts) {
            EXPECT_TRUE(log.Has("Start debug server"));
            // Starting also turns on console forwarding and holds the game back for the debugger.
            EXPECT_TRUE(g_DebugConsoleForward);
            EXPECT_TRUE(g_DebugWaitForDebugger);
        }
        // This runs after the refused cases too, so stopping has to work when no server exists.
        Debug_StopServer();
    }
}

TEST_F(DebugServerTest, AFailedListenLeavesNoServer)
{
    Start();
    int taken = Port();
    // A second server object cannot listen on the port the first one holds.
    DebugServer second;
    // Points the second server at the port the first one is using.
    g_DebugPort = taken;
    EXPECT_FALSE(second.Listen());
    Debug_StopServer();
}

TEST_F(DebugServerTest, PingAnswersSixteenBytes)
{
    Start();
    DebugClient client;
    Connect(&client);
    EXPECT_TRUE(log.Has("Debugger connected"));
    client.Send(DebugRequest(DEBUG_CMD_PING));
    AnswerReader answer;
    ASSERT_TRUE(client.Receive(&answer));
    ASSERT_EQ(answer.bytes.size(), 16u);
    EXPECT_EQ(answer.U32(), DEBUG_PACKET_MAGIC);
    // The size counts the whole packet, header included.
    EXPECT_EQ(answer.U32(), 16u);
    EXPECT_EQ(answer.U32(), 15u);
    EXPECT_EQ(answer.U32(), 0xFFFFFFFFu);
}

// A batch answer has the number of sub-commands, then for each its number and whatever it answers,
// without a header in between. An empty batch is therefore just 16 bytes.
TEST_F(DebugServerTest, BatchAnswersEachSubCommandAfterItsNumber)
{
    Start();
    DebugClient client;
    Connect(&client);

    client.Send(DebugRequest(DEBUG_CMD_BATCH).S32(0));
    AnswerReader empty;
    ASSERT_TRUE(client.Receive(&empty));
    EXPECT_EQ(empty.U32(), DEBUG_PACKET_MAGIC);
    EXPECT_EQ(empty.U32(), 16u);
    EXPECT_EQ(empty.U32(), 19u);
    EXPECT_EQ(empty.U32(), 0u);
    EXPECT_TRUE(empty.AtEnd());

    Debug_AddConsoleOutput("hello\n");
    // Two sub-commands: a status with echo 77 and flags 0, then a pause. Pause works as a command
    // of its own but not inside a batch, so only its number comes back and DebugPaused stays
    // clear.
    client.Send(DebugRequest(DEBUG_CMD_BATCH).S32(2).S32(DEBUG_CMD_STATUS).U32(77).S32(0).S32(DEBUG_CMD_PAUSE));
    AnswerReader answer;
    ASSERT_TRUE(client.Receive(&answer));
    EXPECT_EQ(answer.U32(), DEBUG_PACKET_MAGIC);
    EXPECT_EQ(answer.U32(), (uint32_t)answer.bytes.size());
    EXPECT_EQ(answer.U32(), 19u);
    EXPECT_EQ(answer.U32(), 2u);
    EXPECT_EQ(answer.U32(), 1u);   // status
    EXPECT_EQ(answer.U32(), 0u);   // not paused
    EXPECT_EQ(answer.U32(), 77u);  // the echo
    answer.S32();                  // frame rate
    answer.U32();                  // memory
    EXPECT_EQ(answer.U64(), 0u);
    // The server's own lines about the connection were forwarded first, so they come ahead of the
    // text added by the test.
    EXPECT_EQ(answer.Str(), "Client(-1) Connected: 127.0.0.1\nDebugger connected\nhello\n");
    EXPECT_EQ(answer.S32(), 0);    // no profile
    EXPECT_EQ(answer.U32(), 3u);   // pause is unknown inside a batch: nothing follows
    EXPECT_TRUE(answer.AtEnd());
    EXPECT_TRUE(log.Has("Debug_ReadCommand: unknown command 3"));
    EXPECT_FALSE(DebugPaused);
}

TEST_F(DebugServerTest, UnknownCommandsAreLoggedAndUnanswered)
{
    Start();
    DebugClient client;
    Connect(&client);
    for (uint32_t command : {0u, 5u, 20u, 0xFFFFFFFFu}) client.Send(DebugRequest(command));
    client.Send(DebugRequest(DEBUG_CMD_PING));
    AnswerReader answer;
    ASSERT_TRUE(client.Receive(&answer));
    EXPECT_EQ(answer.bytes.size(), 16u);  // only the ping was answered
    EXPECT_TRUE(log.Has("ProcessDebugPacket called with unknown command 5"));
    // The number is logged as signed, so 0xFFFFFFFF shows up as -1.
    EXPECT_TRUE(log.Has("ProcessDebugPacket called with unknown command -1"));
}

TEST_F(DebugServerTest, PauseRunStepAndRestartActOnTheGame)
{
    Start();
    DebugClient client;
    Connect(&client);
    // Waits until the request has taken effect: it has no answer itself, but the ping behind it
    // does.
    auto roundTrip = [&](const DebugRequest& request) {
        client.Send(request);
        client.Send(DebugRequest(DEBUG_CMD_PING));
        AnswerReader answer;
        ASSERT_TRUE(client.Receive(&answer));
    };
    roundTrip(DebugRequest(DEBUG_CMD_PAUSE));
    EXPECT_TRUE(DebugPaused);
    roundTrip(DebugRequest(DEBUG_CMD_RUN));
    EXPECT_FALSE(DebugPaused);
    roundTrip(DebugRequest(DEBUG_CMD_PAUSE));
    roundTrip(DebugRequest(DEBUG_CMD_STEP).U32(1));
    // A step lets the game run again and leaves its mode for the interpreter. The place it started
    // from is empty here, with line -1, no text and depth 0.
    EXPECT_FALSE(DebugPaused);
    EXPECT_EQ(StepMode, 1);
    EXPECT_EQ(StepLine, -1);  // no code was running
    EXPECT_EQ(StepText, nullptr);
    EXPECT_EQ(StepDepth, 0);
    roundTrip(DebugRequest(DEBUG_CMD_PAUSE));
    roundTrip(DebugRequest(DEBUG_CMD_RESTART));
    EXPECT_EQ(New_Room, -200);
}

TEST_F(DebugServerTest, TheFirstRoomStartsOnceTheIDELetsTheGameRun)
{
    Room_Add();
    // Two little-endian words, 1 and 0, so room 1 comes first. Start() adds the second room, and a
    // start at room 1 rather than 0 shows that the order list is followed.
    const uint8_t order[] = {1, 0, 0, 0, 0, 0, 0, 0};
    Room_LoadOrder(2, order);
    Start();
    DebugPaused = 1;  // the run loop's start-up wait
    DebugClient client;
    Connect(&client);
    EXPECT_EQ(Run_LastStartedRoom, -1);
    client.Send(DebugRequest(DEBUG_CMD_RUN));
    client.Send(DebugRequest(DEBUG_CMD_PING));
    AnswerReader answer;
    ASSERT_TRUE(client.Receive(&answer));
    // The ping's answer shows that the run command was handled; this tick gives the server a turn
    // to start the room.
    TickDebugger();
    EXPECT_EQ(Run_LastStartedRoom, 1);
    EXPECT_FALSE(g_DebugWaitForDebugger);
}

TEST_F(DebugServerTest, ASecondClientIsRefused)
{
    Start();
    DebugClient first;
    Connect(&first);
    DebugClient second;
    // Connecting succeeds at the socket level, and the refusal shows only when the server closes
    // the connection afterwards. The first client must keep being served.
    ASSERT_TRUE(second.Connect(Port()));
    EXPECT_TRUE(second.ClosedByServer());
    first.Send(DebugRequest(DEBUG_CMD_PING));
    AnswerReader answer;
    EXPECT_TRUE(first.Receive(&answer));
}

// Losing the debugger has to undo what it set up, or the game would stay paused or stop at
// breakpoints nobody can continue from. The wait returns false, and the pause, the profiler and
// the breakpoints are cleared.
TEST_F(DebugServerTest, DisconnectingDuringABreakpointWaitEndsTheWait)
{
    Start();
    DebugClient client;
    Connect(&client);
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(1);
    // A local word plays the part of an instruction. The breakpoint is set on it, and after the
    // disconnect its original value must still be what is reported.
    int word = 0x12345678;
    VM_SetBreakpoint(reinterpret_cast<uint32_t*>(&word));
    client.Close();
    EXPECT_FALSE(Debug_WaitWhilePaused());
    EXPECT_FALSE(DebugPaused);
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(g_Profiler.enabled);
    EXPECT_TRUE(log.Has("Debugger disconnected"));
    EXPECT_EQ(VM_BreakpointSavedWord(reinterpret_cast<uint32_t*>(&word)), 0x12345678u);
    for (const VMBreakpoint& slot : BreakpointTable) EXPECT_EQ(slot.address, VM_NO_ADDRESS);
}

TEST_F(DebugServerTest, AStepRequestEndsTheBreakpointWait)
{
    Start();
    DebugClient client;
    Connect(&client);
    client.Send(DebugRequest(DEBUG_CMD_STEP).U32(0));
    // The wait handles packets itself, so a step that was sent before it began ends it. True means
    // the debugger let the game go on, whereas a disconnect gives false.
    EXPECT_TRUE(Debug_WaitWhilePaused());
    EXPECT_EQ(StepMode, 0);
}

TEST_F(DebugServerTest, PacketsSplitAcrossReadsAreHandledWhole)
{
    Start();
    DebugClient client;
    Connect(&client);
    std::vector<uint8_t> ping = DebugRequest(DEBUG_CMD_PING).Packet();
    std::vector<uint8_t> twice = ping;
    twice.insert(twice.end(), ping.begin(), ping.end());
    // Seven bytes end inside the first header, before the size at offset 8 has arrived. The ticks
    // in between must keep the piece. The second send carries the rest of the first ping together
    // with the whole second one, so one read may hold more than one packet.
    client.SendBytes(std::vector<uint8_t>(twice.begin(), twice.begin() + 7));
    for (int i = 0; i < 5; i++) TickDebugger();
    client.SendBytes(std::vector<uint8_t>(twice.begin() + 7, twice.end()));
    AnswerReader a, b;
    ASSERT_TRUE(client.Receive(&a));
    ASSERT_TRUE(client.Receive(&b));
    EXPECT_EQ(a.bytes.size(), 16u);
    EXPECT_EQ(b.bytes.size(), 16u);
}

TEST_F(DebugServerTest, ImpossiblePacketSizesEndTheConnection)
{
    struct Case {
        // Zero and 15 are too small, one above the maximum is too large, and 0xFFFFFFFF would be
        // -1 if taken as signed. The server drops the client but keeps listening, which is why the
        // next case can connect.
        uint32_t size;
    } cases[] = {{0}, {15}, {(uint32_t)NETWORK_MAX_PACKET_SIZE + 1}, {0xFFFFFFFF}};
    Start();
    for (const Case& c : cases) {
        DebugClient client;
        Connect(&client);
        std::vector<uint8_t> packet = DebugRequest(DEBUG_CMD_PING).Packet();
        // In a request the size is the third word, at offset 8, while in an answer it is the
        // second.
        memcpy(packet.data() + 8, &c.size, 4);
        client.SendBytes(packet);
        EXPECT_TRUE(client.ClosedByServer()) << c.size;
        EXPECT_FALSE(Debug_IsConnected());
    }
}

TEST_F(DebugServerTest, ConsoleTextThatWouldOverflowIsDroppedWhole)
{
    Start();
    Debug_AddConsoleOutput("kept\n");
    std::string big(40000, 'x');
    Debug_AddConsoleOutput(big.c_str());
    // The five bytes of "kept\n" and these 32761 make 32766 characters. The 40000 before them were
    // refused whole, so they took up no room.
    std::string fits(32766 - 5, 'y');
    Debug_AddConsoleOutput(fits.c_str());  // exactly fills the buffer
    Debug_AddConsoleOutput("z");           // one byte too many
    EXPECT_EQ(Debug_ConsoleAllocation(), 32768);

    DebugClient client;
    Connect(&client);
    client.Send(DebugRequest(DEBUG_CMD_STATUS).U32(1).S32(0));
    AnswerReader answer;
    ASSERT_TRUE(client.Receive(&answer));
    // The text starts at byte 36: a header of 12, four words and an eight-byte field.
    answer.at = 12 + 4 + 4 + 4 + 4 + 8;
    std::string text = answer.Str();
    // The lines about the connection are missing as well, because the buffer was already full when
    // the client connected.
    EXPECT_EQ(text, "kept\n" + fits);

    // Emptied once sent.
    client.Send(DebugRequest(DEBUG_CMD_STATUS).U32(2).S32(0));
    AnswerReader again;
    ASSERT_TRUE(client.Receive(&again));
    again.at = 12 + 4 + 4 + 4 + 4 + 8;
    EXPECT_EQ(again.Str(), "");
}

TEST_F(DebugServerTest, ConsoleLinesAreForwardedOnceTheServerRuns)
{
    // Written before the server starts, so forwarding isn't on yet and the debugger must not see
    // it. Output through err_csol afterwards must reach it.
    dbg_csol->Output("before the server\n");
    Start();
    err_csol->Output("after %d\n", 1);
    DebugClient client;
    Connect(&client);
    client.Send(DebugRequest(DEBUG_CMD_STATUS).U32(0).S32(0));
    AnswerReader answer;
    ASSERT_TRUE(client.Receive(&answer));
    answer.at = 12 + 4 + 4 + 4 + 4 + 8;
    std::string text = answer.Str();
    EXPECT_EQ(text.find("before the server"), std::string::npos);
    EXPECT_NE(text.find("after 1\n"), std::string::npos);
}

TEST_F(DebugServerTest, StatusAveragesTheFrameRateOfUnpausedFrames)
{
    Start();
    DebugClient client;
    Connect(&client);
    // Connecting took some ticks that may have added to these, so the sum is started afresh.
    g_DebugFpsSum = 0;
    g_DebugFpsCount = 0;
    g_DebugCurrentFps = 30.0f;
    TickDebugger();
    g_DebugCurrentFps = 61.0f;
    TickDebugger();
    DebugPaused = 1;
    g_DebugCurrentFps = 1000.0f;
    TickDebugger();  // paused frames do not count
    EXPECT_EQ(g_DebugFpsCount, 2);
    EXPECT_FLOAT_EQ(g_DebugFpsSum, 91.0f);
    client.Send(DebugRequest(DEBUG_CMD_STATUS).U32(5).S32(1));
    AnswerReader answer;
    ASSERT_TRUE(client.Receive(&answer));
    answer.at = 12;
    EXPECT_EQ(answer.U32(), 1u);  // paused
    EXPECT_EQ(answer.U32(), 5u);
    EXPECT_EQ(answer.S32(), 45);  // 91 / 2, integer part
    // A status that was sent begins a new average, and as the game is paused nothing is added
    // before this check.
    EXPECT_EQ(g_DebugFpsCount, 0);
    EXPECT_EQ(g_DebugFpsSum, 0.0f);
    EXPECT_TRUE(g_Profiler.enabled);  // bit 0 of the flags
}

// Plays the listening side of the announcements: a datagram socket on the loopback interface.
struct UdpListener {
    int fd;
    int port;
    UdpListener()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is 0, so the system picks a free one, and getsockname then tells
        // which.
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~UdpListener() { close(fd); }
    // Datagrams already delivered (loopback delivers during sendto).
    std::vector<std::vector<uint8_t>> Take()
    {
        std::vector<std::vector<uint8_t>> got;
        uint8_t datagram[2048];
        ssize_t n;
        // With MSG_DONTWAIT the call fails once the queue is empty, which ends the loop instead of
        // blocking.
        while ((n = recv(fd, datagram, sizeof datagram, MSG_DONTWAIT)) >= 0)
            got.emplace_back(datagram, datagram + n);
        return got;
    }
};

TEST_F(DebugServerTest, AnnouncesToTheIDEAtMostEveryHalfSecondUntilItConnects)
{
    UdpListener ide;
    std::string entry = "127.0.0.1:" + std::to_string(ide.port);
    Start(entry.c_str());
    EXPECT_TRUE(log.Has("DebuggerCreateIPSocket"));
    EXPECT_TRUE(g_DebugAnnouncing);

    // Moves the last announcement 600000 time units back, so that the next one is due without
    // waiting for it.
    g_DebugLastPing = Timing_GetTime() - 600000;
    TickDebugger();
    std::vector<std::vector<uint8_t>> first = ide.Take();
    ASSERT_EQ(first.size(), 1u);
    // The datagram is three little-endian words, the last being the text length 8, then the text
    // without a terminator: 12 + 8 = 20 bytes.
    const uint8_t expected[20] = {0xDE, 0xC0, 0xAD, 0xDE, 12, 0, 0, 0, 8, 0, 0, 0,
                                  'L',  'C',  'S',  ':',  'P', 'i', 'n', 'g'};
    EXPECT_EQ(first[0], std::vector<uint8_t>(expected, expected + 20));
    EXPECT_TRUE(log.Has("PingIP 127.0.0.1 Port:" + std::to_string(ide.port)));
    EXPECT_TRUE(log.Has("---sent= 20"));

    g_DebugLastPing = Timing_GetTime();  // just announced: not again yet
    TickDebugger();
    EXPECT_TRUE(ide.Take().empty());

    DebugClient client;
    Connect(&client);
    EXPECT_FALSE(g_DebugAnnouncing);
    EXPECT_EQ(g_DebugPingSocket, -1);
    // By the clock an announcement would be due again, so silence here comes from the connection
    // and not from the interval.
    g_DebugLastPing = 0;
    TickDebugger();
    EXPECT_TRUE(ide.Take().empty());
}

TEST_F(DebugServerTest, NoAnnouncementWithoutAnIDEAddress)
{
    Start();
    g_DebugLastPing = 0;
    TickDebugger();
    EXPECT_FALSE(g_DebugAnnouncing);
    EXPECT_EQ(log.Count("PingIP"), 0);
    EXPECT_EQ(log.Count("DebuggerCreateIPSocket"), 0);
}

TEST_F(DebugServerTest, PeersOtherThanTheIDEAndThisMachineAreRefused)
{
    struct Case {
        const char* ide;
        const char* peer;
        bool accepted;
    } cases[] = {
        {nullptr, "127.0.0.1", true},     {nullptr, "::1", true},
        {nullptr, "192.168.1.20", false}, {"192.168.1.20:6510", "192.168.1.20", true},
        {"192.168.1.20:6510", "192.168.1.21", false},
    };
    for (const Case& c : cases) {
        // The server is started for each case because the address Debug_AcceptPeer compares with
        // comes from debugIP. Only its host part counts, as the peer is given without a port.
        ASSERT_TRUE(Debug_StartServer(0, 0, 1, c.ide));
        EXPECT_EQ(Debug_AcceptPeer(c.peer), c.accepted) << c.peer;
        Debug_StopServer();
    }
}

// The numeric address the server's socket is bound to.
std::string BoundAddress()
{
    // Has room for either address family. For any other family the text stays empty.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(g_DebugServer->server->listenSocket->descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    char text[64] = "";
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    return text;
}

// Whoever reaches the port can run code in the game: the server listens on
// this machine's loopback interface, or on the one interface facing an IDE
// that "debugIP" places on another machine.
TEST_F(DebugServerTest, ListensOnTheLoopbackInterfaceUnlessTheIDEIsElsewhere)
{
    char facing[64];
    // Whether this machine has a route to that address depends on where the test runs. Without one
    // the server is expected to fall back to the loopback interface.
    bool routed = Network_LocalAddressFacing("192.0.2.7", facing, sizeof facing);
    struct Case {
        const char* ide;
        std::string bound;
    } cases[] = {{nullptr, "127.0.0.1"},
                 {"127.0.0.1:6510", "127.0.0.1"},
                 {"192.0.2.7:6510", routed ? facing : "127.0.0.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ide ? c.ide : "no IDE");
        ASSERT_TRUE(Debug_StartServer(0, 0, 1, c.ide));
        EXPECT_EQ(BoundAddress(), c.bound);
        Debug_StopServer();
    }
    Start();
    DebugClient client;
    Connect(&client);
}

TEST_F(DebugServerTest, TheModalWaitThreadServesTheIDE)
{
    Start();
    DebugClient client;
    Connect(&client);
    Debug_BeginModalWait();
    Debug_BeginModalWait();  // already waiting: nothing more
    client.Send(DebugRequest(DEBUG_CMD_PING));
    // Only the wait thread polls now.
    pollfd entry{client.fd, POLLIN, 0};
    // Waits up to ten seconds on the client's socket without ticking the server from this thread,
    // so an answer can only come from the wait thread.
    ASSERT_EQ(poll(&entry, 1, 10000), 1);
    ASSERT_TRUE(client.Drain(0));
    EXPECT_EQ(client.pending.size(), 16u);
    EXPECT_TRUE(g_Profiler.paused);
    // One end is enough for the two begins, so the calls are not counted, and the profiler resumes
    // with it.
    Debug_EndModalWait();
    EXPECT_FALSE(g_Profiler.paused);
}

// The run loop may call these whether or not a server was started. The wait in particular must
// return at once, since no debugger could ever end it.
TEST_F(DebugServerTest, EverythingIsInertWithoutAServer)
{
    TickDebugger();
    EXPECT_FALSE(Debug_WaitWhilePaused());
    EXPECT_FALSE(Debug_IsConnected());
}

}  // namespace
