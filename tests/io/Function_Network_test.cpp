#include "io/Function_Network.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <thread>

#include "core/ConsoleCapture.h"
#include "core/MemoryManager.h"
#include "io/NetworkTestSupport.h"

namespace {

using NetworkBuiltinsTest = NetworkTest;

TEST_F(NetworkBuiltinsTest, RegistersTheFifteenBuiltinsInOrder)
{
    int first = g_BuiltinFunctionCount;
    InitNetworkingFunctions();
    const char* names[] = {"network_create_socket", "network_create_socket_ext", "network_create_server",
                           "network_create_server_raw", "network_connect", "network_connect_raw",
                           "network_send_packet", "network_send_raw", "network_send_broadcast", "network_send_udp",
                           "network_send_udp_raw", "network_resolve", "network_destroy", "network_set_timeout",
                           "network_set_config"};
    int counts[] = {1, 2, 3, 3, 3, 3, 3, 3, 3, 5, 5, 1, 1, 3, 2};
    ASSERT_EQ(g_BuiltinFunctionCount - first, 15);
    for (int i = 0; i < 15; i++) {
        EXPECT_STREQ(g_BuiltinFunctions[first + i].name, names[i]);
        EXPECT_EQ(g_BuiltinFunctions[first + i].argumentCount, counts[i]) << names[i];
    }
    g_BuiltinFunctionCount = first;
}

// A blocking connect to a server of the same game: the wait serves the
// server, which greets; the client replies; the connect event carries the
// map's fields in their order; packets go both ways as data events; the
// client's close is one disconnect event.
TEST_F(NetworkBuiltinsTest, ConnectDataAndDisconnectEventsCarryTheirFields)
{
    NetEventLog log;
    int server = Server();
    int client = (int)NetCall(F_NetworkCreateSocket, {Real(0)});
    ASSERT_EQ(NetCall(F_NetworkConnect, {Real(client), Str("127.0.0.1"), Real(PortOf(server))}), 0);
    const NetEvent* connect = log.Last(eNetworkEvent_Connect);
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->Keys(), "id ip port socket type");
    EXPECT_EQ((*connect)["id"], server);
    int accepted = (int)(*connect)["socket"];
    EXPECT_NE(accepted, client);
    EXPECT_TRUE(g_NetworkSockets[accepted].serverOwned);
    EXPECT_EQ((*connect)["port"], PortOf(server));
    EXPECT_EQ(connect->Text("ip"), "127.0.0.1");
    EXPECT_FALSE(connect->dataEvent);

    int hello = TextBuffer("hello");
    EXPECT_EQ(NetCall(F_NetworkSendPacket, {Real(client), Real(hello), Real(5)}), 17);
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 1; }));
    const NetEvent* data = log.Last(eNetworkEvent_Data);
    EXPECT_EQ(data->Keys(), "buffer id ip port size type");
    EXPECT_EQ((*data)["id"], accepted);
    EXPECT_EQ((*data)["size"], 5);
    EXPECT_EQ(data->Bytes(), "hello");
    EXPECT_TRUE(data->dataEvent);
    // The event's buffer is gone after the event.
    EXPECT_EQ(Buffer_Get((int)(*data)["buffer"]), nullptr);

    int back = TextBuffer("back!!");
    EXPECT_EQ(NetCall(F_NetworkSendPacket, {Real(accepted), Real(back), Real(6)}), 18);
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 2; }));
    EXPECT_EQ((*log.Last(eNetworkEvent_Data))["id"], client);
    EXPECT_EQ(log.Last(eNetworkEvent_Data)->Bytes(), "back!!");
    EXPECT_EQ((*log.Last(eNetworkEvent_Data))["port"], PortOf(server));

    NetCall(F_NetworkDestroy, {Real(client)});
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Disconnect) == 1; }));
    const NetEvent* gone = log.Last(eNetworkEvent_Disconnect);
    EXPECT_EQ((*gone)["socket"], accepted);
    EXPECT_EQ((*gone)["id"], server);
    EXPECT_FALSE(g_NetworkSockets[accepted].inUse);
    UpdateFor(5);
    EXPECT_EQ(log.Count(eNetworkEvent_Disconnect), 1);
}

// The one map is reused: a script reading async_load sees only the entries of
// its own event; a script that destroyed it gets a new one, its own map kept.
TEST_F(NetworkBuiltinsTest, TheEventMapIsReusedAndNeverAScriptsOwn)
{
    NetEventLog log;
    int server = Server(1);
    int sender = (int)NetCall(F_NetworkCreateSocket, {Real(1)});
    int one = TextBuffer("one");
    NetCall(F_NetworkSendUDP, {Real(sender), Str("127.0.0.1"), Real(PortOf(server)), Real(one), Real(3)});
    ASSERT_TRUE(UpdateUntil([&] { return log.events.size() == 1; }));
    int first = NetworkConfig.eventMap;
    EXPECT_EQ(log.events[0].order.size(), 6u);
    DS_MapDestroy(first);
    int own = DS_MapCreateFromPairs(0, nullptr);
    DS_MapAddReal(own, "mine", 1);
    NetCall(F_NetworkSendUDP, {Real(sender), Str("127.0.0.1"), Real(PortOf(server)), Real(one), Real(3)});
    ASSERT_TRUE(UpdateUntil([&] { return log.events.size() == 2; }));
    ASSERT_NE(DS_GetMap(own), nullptr);
    EXPECT_EQ(DS_GetMap(own)->Size(), 1);
    EXPECT_EQ(log.events[1].order.size(), 6u);
    DS_MapDestroy(own);
    DS_MapDestroy(NetworkConfig.eventMap);
}

// A UDP server delivers each datagram as one event whose id is the server's
// entry and whose ip and port are the sender's; a header is stripped, and
// its length word counts only for the bytes that really came.
TEST_F(NetworkBuiltinsTest, UDPDatagramsAreDeliveredWholeOrWithoutTheirHeader)
{
    NetEventLog log;
    int server = Server(1);
    RawPeer peer;
    int peerPort = peer.BindUDP();
    struct Case {
        std::vector<uint8_t> datagram;
        std::string delivered;
    } cases[] = {
        {Framed("framed"), "framed"},
        {Bytes("no header at all"), "no header at all"},
        {Framed("short", 100000), "short"},  // the length word lies
        {Framed("", 0), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delivered);
        size_t before = log.events.size();
        peer.SendTo(PortOf(server), c.datagram);
        ASSERT_TRUE(UpdateUntil([&] { return log.events.size() == before + 1; }));
        const NetEvent& event = log.events.back();
        EXPECT_EQ(event.Bytes(), c.delivered);
        EXPECT_EQ(event["size"], (double)c.delivered.size());
        EXPECT_EQ(event["id"], server);
        EXPECT_EQ(event["port"], peerPort);
        EXPECT_EQ(event.Text("ip"), "127.0.0.1");
    }
}

// TCP cuts framed packets anywhere: two in one segment are two events, a
// header cut in two and a payload that comes steps later are one, a packet
// of 200000 bytes grows the buffer and is one event.
TEST_F(NetworkBuiltinsTest, FramedPacketsArriveWholeHoweverTheStreamIsCut)
{
    NetEventLog log;
    int server = Server(0, true);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(PortOf(server)));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; }));

    std::vector<uint8_t> both = Framed("first");
    std::vector<uint8_t> second = Framed("second");
    both.insert(both.end(), second.begin(), second.end());
    peer.Send(both);
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 2; }));
    EXPECT_EQ(log.events[1].Bytes(), "first");
    EXPECT_EQ(log.events[2].Bytes(), "second");

    std::vector<uint8_t> cut = Framed("later");
    peer.Send(std::vector<uint8_t>(cut.begin(), cut.begin() + 5));
    UpdateFor(3);
    peer.Send(std::vector<uint8_t>(cut.begin() + 5, cut.begin() + 14));
    UpdateFor(3);
    EXPECT_EQ(log.Count(eNetworkEvent_Data), 2);
    peer.Send(std::vector<uint8_t>(cut.begin() + 14, cut.end()));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 3; }));
    EXPECT_EQ(log.events.back().Bytes(), "later");

    std::string big(200000, 'x');
    big[199999] = 'y';
    peer.Send(Framed(big));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 4; }));
    EXPECT_EQ(log.events.back().Bytes(), big);
    int accepted = (int)(*log.Last(eNetworkEvent_Connect))["socket"];
    EXPECT_GE(g_NetworkSockets[accepted].socket->receiveSize, 200012);

    // Raw bytes that happen to begin with the header are a packet too.
    peer.Send(Bytes("plain"));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 5; }));
    EXPECT_EQ(log.events.back().Bytes(), "plain");
}

// A length the peer announces is never trusted for an allocation: the
// connection ends (one disconnect) and nothing is delivered.
TEST_F(NetworkBuiltinsTest, APeerThatAnnouncesAHugeLengthIsDropped)
{
    NetEventLog log;
    DebugConsoleCapture console;
    int server = Server(0, true);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(PortOf(server)));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; }));
    for (uint32_t length : {0x7FFFFFF0u, 0xFFFFFFF8u}) {
        SCOPED_TRACE(length);
        peer.Send(Framed("abc", length));
        ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Disconnect) == 1; }));
        EXPECT_EQ(log.Count(eNetworkEvent_Data), 0);
        bool closed = false;
        peer.Receive(1000, &closed);
        EXPECT_TRUE(closed);
        peer.Close();
        log.events.clear();
        ASSERT_TRUE(peer.Connect(PortOf(server)));
        ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; }));
    }
}

// A packet whose buffer cannot grow (no memory) ends that connection alone:
// nothing is delivered, the server serves the next peer whole.
TEST_F(NetworkBuiltinsTest, APacketNoMemoryCanHoldDropsItsConnection)
{
    NetEventLog log;
    DebugConsoleCapture console;
    int server = Server(0, true);
    std::string big(200000, 'x');
    {
        size_t previous = MemoryManager_SetGrowthLimit(100000);
        RawPeer peer;
        bool connected = peer.Connect(PortOf(server)) &&
                         UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; });
        if (connected) {
            peer.Send(Framed(big));
            connected = UpdateUntil([&] { return log.Count(eNetworkEvent_Disconnect) == 1; });
        }
        MemoryManager_SetGrowthLimit(previous);
        ASSERT_TRUE(connected);
        EXPECT_EQ(log.Count(eNetworkEvent_Data), 0);
    }
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(PortOf(server)));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 2; }));
    peer.Send(Framed(big));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 1; }));
    EXPECT_EQ(log.events.back().Bytes(), big);
}

// The handshake: a normal server greets and fires connect only after a
// correct reply; a wrong third word is "login failed" with no event; a
// client gone before its reply fires nothing.
TEST_F(NetworkBuiltinsTest, TheServerChecksTheHandshakeReply)
{
    NetEventLog log;
    DebugConsoleCapture console;
    int server = Server();
    struct Case {
        std::vector<uint8_t> reply;
        bool connects;
    } cases[] = {{Reply(), true}, {{}, false}, {Bytes("sixteen bytes!!!"), false}};
    cases[1].reply = Reply();
    cases[1].reply[8] = 17;  // the third word
    for (const Case& c : cases) {
        log.events.clear();
        console.text.clear();
        RawPeer peer;
        ASSERT_TRUE(peer.Connect(PortOf(server)));
        std::vector<uint8_t> greeting;
        ASSERT_TRUE(UpdateUntil([&] {
            std::vector<uint8_t> got = peer.Receive(0);
            greeting.insert(greeting.end(), got.begin(), got.end());
            return greeting.size() >= 18;
        }));
        EXPECT_EQ(greeting, Greeting());
        EXPECT_EQ(log.Count(eNetworkEvent_Connect), 0);
        peer.Send(c.reply);
        if (c.connects) {
            ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; }));
            EXPECT_EQ(peer.Receive(), Answer());
        } else {
            bool closed = false;
            ASSERT_TRUE(UpdateUntil([&] { return console.text.find("ERROR: login failed\n") != std::string::npos; }));
            peer.Receive(500, &closed);
            EXPECT_TRUE(closed);
            EXPECT_EQ(log.Count(eNetworkEvent_Connect), 0);
        }
    }
    // Gone before the reply: no event at all.
    log.events.clear();
    RawPeer quitter;
    ASSERT_TRUE(quitter.Connect(PortOf(server)));
    ASSERT_TRUE(UpdateUntil([&] { return quitter.Receive(0).size() > 0; }));
    quitter.Close();
    UpdateFor(20);
    EXPECT_EQ(log.events.size(), 0u);
}

// A raw server fires connect as soon as it accepts; with one client allowed
// a second gets "LC:BYE" and the first stays.
TEST_F(NetworkBuiltinsTest, ARawServerConnectsAtOnceAndRefusesBeyondItsMaximum)
{
    NetEventLog log;
    DebugConsoleCapture console;
    int server = Server(0, true, 1);
    RawPeer first, second;
    ASSERT_TRUE(first.Connect(PortOf(server)));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; }));
    EXPECT_TRUE(first.Receive(50).empty());  // no greeting
    ASSERT_TRUE(second.Connect(PortOf(server)));
    std::vector<uint8_t> refusal;
    ASSERT_TRUE(UpdateUntil([&] {
        std::vector<uint8_t> got = second.Receive(0);
        refusal.insert(refusal.end(), got.begin(), got.end());
        return refusal.size() >= 6;
    }));
    EXPECT_EQ(refusal, Bytes("LC:BYE"));
    EXPECT_NE(console.text.find("Client Refused: 127.0.0.1\n"), std::string::npos);
    EXPECT_EQ(g_NetworkSockets[server].server->clientCount, 1);
    EXPECT_EQ(log.Count(eNetworkEvent_Connect), 1);
    first.Send(Framed("still here"));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 1; }));
}

// When all 64 entries are in use a client is refused, and accepted again
// once an entry is free.
TEST_F(NetworkBuiltinsTest, AFullSocketTableRefusesClientsUntilAnEntryIsFree)
{
    NetEventLog log;
    int server = Server(0, true);
    std::vector<int> fillers;
    for (int i = 0; i < NETWORK_SOCKET_SLOTS - 1; i++) fillers.push_back((int)NetCall(F_NetworkCreateSocket, {Real(0)}));
    EXPECT_EQ(NetCall(F_NetworkCreateSocket, {Real(0)}), -1);
    EXPECT_STREQ(Error_GetLastMessage(), "Cannot allocate any more sockets");
    RawPeer refused;
    ASSERT_TRUE(refused.Connect(PortOf(server)));
    std::vector<uint8_t> got;
    ASSERT_TRUE(UpdateUntil([&] {
        std::vector<uint8_t> more = refused.Receive(0);
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= 6;
    }));
    EXPECT_EQ(got, Bytes("LC:BYE"));
    NetCall(F_NetworkDestroy, {Real(fillers.back())});
    RawPeer later;
    ASSERT_TRUE(later.Connect(PortOf(server)));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; }));
    EXPECT_EQ((*log.Last(eNetworkEvent_Connect))["socket"], fillers.back());
}

// A script that destroys the socket inside its own data event: the socket
// is freed only when the read ends, and the packets behind it in the same
// read are not delivered.
TEST_F(NetworkBuiltinsTest, ASocketDestroyedInItsOwnDataEventIsFreedAfterTheRead)
{
    for (bool serverOwned : {false, true}) {
        SCOPED_TRACE(serverOwned);
        Network_Reset();
        NetEventLog log;
        RawPeer listener;
        int server = -1, reader;
        RawPeer peer;
        if (serverOwned) {
            server = Server(0, true);
            ASSERT_TRUE(peer.Connect(PortOf(server)));
            ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; }));
            reader = (int)(*log.Last(eNetworkEvent_Connect))["socket"];
        } else {
            int port = listener.Listen();
            reader = (int)NetCall(F_NetworkCreateSocket, {Real(0)});
            ASSERT_EQ(NetCall(F_NetworkConnectRaw, {Real(reader), Str("127.0.0.1"), Real(port)}), 0);
            ASSERT_TRUE(listener.Accept());
        }
        log.onEvent = [&](const NetEvent& event) {
            if ((int)event["type"] == eNetworkEvent_Data) NetCall(F_NetworkDestroy, {Real(event["id"])});
        };
        std::vector<uint8_t> three = Framed("a");
        for (const char* more : {"b", "c"}) {
            std::vector<uint8_t> next = Framed(more);
            three.insert(three.end(), next.begin(), next.end());
        }
        (serverOwned ? peer : listener).Send(three);
        ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 1; }));
        UpdateFor(5);
        EXPECT_EQ(log.Count(eNetworkEvent_Data), 1);
        EXPECT_FALSE(g_NetworkSockets[reader].inUse);
        EXPECT_EQ(log.Count(eNetworkEvent_Disconnect), 0);
    }
}

// A server destroyed by a script inside its own connect event: its poll ends
// there, and its clients stay readable as ordinary sockets with their entry.
TEST_F(NetworkBuiltinsTest, AServerDestroyedInItsOwnEventEndsItsPollAndKeepsItsClients)
{
    NetEventLog log;
    int server = Server(0, true);
    RawPeer peer, second;
    ASSERT_TRUE(peer.Connect(PortOf(server)));
    ASSERT_TRUE(second.Connect(PortOf(server)));
    log.onEvent = [&](const NetEvent& event) {
        if ((int)event["type"] == eNetworkEvent_Connect) NetCall(F_NetworkDestroy, {Real(server)});
    };
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) >= 1; }));
    UpdateFor(5);
    EXPECT_FALSE(g_NetworkSockets[server].inUse);
    int client = (int)(*log.Last(eNetworkEvent_Connect))["socket"];
    EXPECT_FALSE(g_NetworkSockets[client].serverOwned);
    log.onEvent = nullptr;
    peer.Send(Framed("after"));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 1; }));
    EXPECT_EQ((*log.Last(eNetworkEvent_Data))["id"], client);
}

// A client that the handshake refuses while its bytes are read is freed
// only after the read (the sanitizers see any use after free).
TEST_F(NetworkBuiltinsTest, AClientRefusedByTheHandshakeWhileReadIsFreedAfterTheRead)
{
    NetEventLog log;
    DebugConsoleCapture console;
    int server = Server();
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(PortOf(server)));
    ASSERT_TRUE(UpdateUntil([&] { return peer.Receive(0).size() > 0; }));
    // A wrong reply with packets behind it in the same read.
    std::vector<uint8_t> bytes = Bytes("0123456789abcdef");
    std::vector<uint8_t> packet = Framed("more");
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    peer.Send(bytes);
    ASSERT_TRUE(UpdateUntil([&] { return console.text.find("ERROR: login failed") != std::string::npos; }));
    UpdateFor(3);
    EXPECT_EQ(log.events.size(), 0u);
    EXPECT_EQ(g_NetworkSockets[server].server->clientCount, 0);
}

// Non-blocking connects end in exactly one event: success after the
// handshake, failure for a refused port or a refused handshake.
TEST_F(NetworkBuiltinsTest, NonBlockingConnectsFireExactlyOneResultEvent)
{
    NetEventLog log;
    DebugConsoleCapture console;
    NetCall(F_NetworkSetConfig, {Real(1), Real(1)});
    int server = Server();
    RawPeer closedPort;
    int unused = closedPort.Listen();
    closedPort.Close();
    RawPeer refuser, closer;
    int refuserPort = refuser.Listen();
    int closerPort = closer.Listen();

    struct Case {
        int port;
        bool raw;
        int succeeded;
    } cases[] = {{PortOf(server), false, 1},
                 {PortOf(server), true, 1},
                 {unused, false, 0},
                 {refuserPort, false, 0},
                 {closerPort, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        log.events.clear();
        int socket = (int)NetCall(F_NetworkCreateSocket, {Real(0)});
        EXPECT_EQ(NetCall(c.raw ? F_NetworkConnectRaw : F_NetworkConnect, {Real(socket), Str("127.0.0.1"), Real(c.port)}),
                  0);
        if (c.port == refuserPort) {
            ASSERT_TRUE(refuser.Accept());
            refuser.Send(Bytes("LC:BYE"));
        }
        // A peer that closes without a word fails the handshake at once, not
        // at the connect time-out.
        if (c.port == closerPort) {
            ASSERT_TRUE(closer.Accept());
            closer.Close();
        }
        ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_NonBlockingConnect) == 1; }));
        UpdateFor(10);
        EXPECT_EQ(log.Count(eNetworkEvent_NonBlockingConnect), 1);
        const NetEvent* result = log.Last(eNetworkEvent_NonBlockingConnect);
        EXPECT_EQ(result->Keys(), "id ip port socket succeeded type");
        EXPECT_EQ((*result)["succeeded"], c.succeeded);
        EXPECT_EQ((*result)["socket"], socket);
        EXPECT_EQ((*result)["id"], socket);
        EXPECT_EQ((*result)["port"], c.port);
        EXPECT_EQ(result->Text("ip"), "127.0.0.1");
        NetCall(F_NetworkDestroy, {Real(socket)});
        UpdateFor(3);
    }
}

// The step-wise handshake waits for the whole greeting however it is cut.
TEST_F(NetworkBuiltinsTest, AGreetingInTwoPiecesIsAwaitedWhole)
{
    NetEventLog log;
    DebugConsoleCapture console;
    NetCall(F_NetworkSetConfig, {Real(1), Real(1)});
    RawPeer server;
    int port = server.Listen();
    int socket = (int)NetCall(F_NetworkCreateSocket, {Real(0)});
    EXPECT_EQ(NetCall(F_NetworkConnect, {Real(socket), Str("127.0.0.1"), Real(port)}), 0);
    ASSERT_TRUE(server.Accept());
    std::vector<uint8_t> greeting = Greeting();
    server.Send(std::vector<uint8_t>(greeting.begin(), greeting.begin() + 7));
    UpdateFor(10);
    EXPECT_EQ(log.events.size(), 0u);
    EXPECT_NE(console.text.find("handshake wait1 7 < 18\n"), std::string::npos);
    server.Send(std::vector<uint8_t>(greeting.begin() + 7, greeting.end()));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(UpdateUntil([&] {
        std::vector<uint8_t> got = server.Receive(0);
        reply.insert(reply.end(), got.begin(), got.end());
        return reply.size() >= 16;
    }));
    EXPECT_EQ(reply, Reply());
    server.Send(Answer());
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_NonBlockingConnect) == 1; }));
    EXPECT_EQ((*log.Last(eNetworkEvent_NonBlockingConnect))["succeeded"], 1);
}

// A blocking connect refused by the handshake, or to a closed port, fails
// at once with its code and leaves the entry without a descriptor.
TEST_F(NetworkBuiltinsTest, BlockingConnectFailuresReturnTheirCodes)
{
    DebugConsoleCapture console;
    RawPeer refuser;
    int port = refuser.Listen();
    int socket = (int)NetCall(F_NetworkCreateSocket, {Real(0)});
    // The peer refuses as soon as it accepts (the listen backlog lets the
    // connect finish first).
    std::thread peer([&] {
        if (refuser.Accept()) refuser.Send(Bytes("LC:BYE"));
    });
    EXPECT_EQ(NetCall(F_NetworkConnect, {Real(socket), Str("127.0.0.1"), Real(port)}), -1);
    peer.join();
    EXPECT_EQ(g_NetworkSockets[socket].socket->descriptor, -1);
    RawPeer closedPort;
    int unused = closedPort.Listen();
    closedPort.Close();
    EXPECT_EQ(NetCall(F_NetworkConnectRaw, {Real(socket), Str("127.0.0.1"), Real(unused)}), -1);
}

// Indices outside the table, entries not in use and entries that hold a
// server are refused; the size of a send is clamped to its buffer.
TEST_F(NetworkBuiltinsTest, IndicesOutsideTheTableAreRefusedAndSendsStayInTheirBuffer)
{
    NetEventLog log;
    int server = Server(0, true);
    int buffer = TextBuffer("0123456789");
    for (int index : {-1, 64, 1000, 5}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(NetCall(F_NetworkConnect, {Real(index), Str("127.0.0.1"), Real(PortOf(server))}), -1);
        EXPECT_STREQ(Error_GetLastMessage(), "Illegal socket index");
        Error_ResetState();
        EXPECT_EQ(NetCall(F_NetworkConnectRaw, {Real(index), Str("127.0.0.1"), Real(PortOf(server))}), -1);
        EXPECT_EQ(NetCall(F_NetworkSendPacket, {Real(index), Real(buffer), Real(10)}), -1);
        EXPECT_EQ(NetCall(F_NetworkSendUDP, {Real(index), Str("127.0.0.1"), Real(1), Real(buffer), Real(10)}), -1);
    }
    EXPECT_EQ(NetCall(F_NetworkConnect, {Real(server), Str("127.0.0.1"), Real(PortOf(server))}), -1);
    int client = (int)NetCall(F_NetworkCreateSocket, {Real(0)});
    ASSERT_EQ(NetCall(F_NetworkConnectRaw, {Real(client), Str("127.0.0.1"), Real(PortOf(server))}), 0);
    EXPECT_EQ(NetCall(F_NetworkSendPacket, {Real(client), Real(buffer), Real(1 << 30)}), 22);
    EXPECT_EQ(NetCall(F_NetworkSendPacket, {Real(client), Real(buffer), Real(-5)}), -1);
    EXPECT_EQ(NetCall(F_NetworkSendPacket, {Real(client), Real(99), Real(5)}), -1);
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 1; }));
    EXPECT_EQ(log.Last(eNetworkEvent_Data)->Bytes(), "0123456789");
    EXPECT_EQ(NetCall(F_NetworkSendRaw, {Real(client), Real(buffer), Real(1 << 30)}), 10);
    // The argument forms network_connect insists on.
    EXPECT_EQ(BuiltinError(F_NetworkConnect, {Real(client), Real(1), Real(2)}), "Illegal argument type");
    EXPECT_EQ(BuiltinError(F_NetworkConnect, {Real(client), Str("x")}), "Illegal argument count");
}

TEST_F(NetworkBuiltinsTest, CreateAndConfigErrors)
{
    struct Case {
        BuiltinFunctionProc function;
        std::vector<double> args;
        const char* message;
        double result;
    } cases[] = {
        {F_NetworkCreateServer, {0, 0, 1015}, "Maximum number of clients for server must be less than 1014 on this platform", -1},
        {F_NetworkCreateServer, {0, 0, 0}, "Maximum number of clients for server cannot be less than 1", -1},
        {F_NetworkSetConfig, {7, 0}, "network_set_config : unknown parameter", -1},
        {F_NetworkCreateSocket, {2}, "Error: Bluetooth not yet implemented", 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Real(a));
        double result = 99;
        EXPECT_EQ(BuiltinError(c.function, args, &result), c.message);
        EXPECT_EQ(result, c.result) << c.message;
    }
    double result;
    EXPECT_EQ(BuiltinError(F_NetworkCreateServer, {Real(0), Real(0), Real(1014)}, &result), "");
    EXPECT_GE(result, 0);
    EXPECT_EQ(NetCall(F_NetworkSetConfig, {Real(0), Real(1234)}), 0);
    EXPECT_EQ(NetworkConfig.connectTimeout, 1234);
    BuiltinCall resolved(F_NetworkResolve, {Str("localhost")});
    EXPECT_EQ(resolved.Text(), "127.0.0.1");
}

// A packet of kPacketSize bytes numbered i (its first four bytes), the rest
// a letter of its own.
static std::string Numbered(int i, int size)
{
    std::string payload((size_t)size, (char)('a' + i % 26));
    memcpy(&payload[0], &i, 4);
    return payload;
}

static void ExpectNumberedPackets(const std::vector<uint8_t>& stream, int count, int size)
{
    std::vector<std::string> payloads;
    ASSERT_TRUE(Unframe(stream, &payloads)) << "the framing is lost";
    ASSERT_EQ((int)payloads.size(), count);
    for (int i = 0; i < count; i++) ASSERT_EQ(payloads[(size_t)i], Numbered(i, size)) << "packet " << i;
}

// Whatever the peer sends within the rounds, the step's update run between
// reads of at most chunk bytes.
static std::vector<uint8_t> ReadWhileStepping(int fd, size_t want, size_t chunk, int maxRounds)
{
    std::vector<uint8_t> stream;
    std::vector<uint8_t> piece(chunk);
    for (int round = 0; round < maxRounds && stream.size() < want; round++) {
        Network_Update();
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 2) != 1) continue;
        ssize_t got = recv(fd, piece.data(), chunk, MSG_DONTWAIT);
        if (got > 0) stream.insert(stream.end(), piece.begin(), piece.begin() + got);
    }
    return stream;
}

// A peer that stops reading: every send returns at once, whole or refused
// (-1, logged) once the queue is full, never part of a packet; when the peer
// reads again every packet taken arrives whole and in order.
TEST_F(NetworkBuiltinsTest, APeerThatStopsReadingNeverStallsTheSender)
{
    ErrorConsoleCapture errors;
    RawPeer listener;
    int port = listener.Listen();
    int client = (int)NetCall(F_NetworkCreateSocket, {Real(0)});
    ASSERT_EQ(NetCall(F_NetworkConnectRaw, {Real(client), Str("127.0.0.1"), Real(port)}), 0);
    ASSERT_TRUE(listener.Accept());
    const int size = 60000;
    int buffer = Buffer_Create(size, eBuffer_Fixed, 1);
    int taken = 0;
    bool refused = false;
    // At most 60 MB: more than the queue and the system's buffers hold.
    for (int i = 0; i < 1000 && !refused; i++) {
        std::string payload = Numbered(taken, size);
        memcpy(Buffer_Get(buffer)->data, payload.data(), payload.size());
        double sent = NetCall(F_NetworkSendPacket, {Real(client), Real(buffer), Real(size)});
        if (sent == -1) {
            refused = true;
        } else {
            ASSERT_EQ(sent, size + 12);
            taken++;
        }
        Network_Update();
    }
    EXPECT_TRUE(refused);
    EXPECT_NE(errors.text.find("refused"), std::string::npos) << errors.text;
    EXPECT_GT(tnSocket_QueuedBytes(g_NetworkSockets[client].socket), 0);
    std::vector<uint8_t> stream =
        ReadWhileStepping(listener.fd, (size_t)taken * (size + 12), 1 << 20, 20000);
    ExpectNumberedPackets(stream, taken, size);
    EXPECT_EQ(tnSocket_QueuedBytes(g_NetworkSockets[client].socket), 0);
}

// A connection accepted by a server sends to a peer that reads slowly: all
// the packets arrive in order with their framing intact.
TEST_F(NetworkBuiltinsTest, AServersConnectionSendsWholePacketsToASlowReader)
{
    NetEventLog log;
    int server = Server(0, true);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(PortOf(server)));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; }));
    int accepted = (int)(*log.Last(eNetworkEvent_Connect))["socket"];
    const int size = 65536, count = 100;
    int buffer = Buffer_Create(size, eBuffer_Fixed, 1);
    for (int i = 0; i < count; i++) {
        std::string payload = Numbered(i, size);
        memcpy(Buffer_Get(buffer)->data, payload.data(), payload.size());
        ASSERT_EQ(NetCall(F_NetworkSendPacket, {Real(accepted), Real(buffer), Real(size)}), size + 12) << i;
    }
    std::vector<uint8_t> stream = ReadWhileStepping(peer.fd, (size_t)count * (size + 12), 16384, 40000);
    ExpectNumberedPackets(stream, count, size);
}

// A header announces the largest packet and a few of its bytes come: the
// connection holds those bytes, not what the header announced. Before its
// handshake reply a client that announces a packet is dropped.
TEST_F(NetworkBuiltinsTest, AnnouncedLengthsReserveNothingAheadOfTheirBytes)
{
    NetEventLog log;
    ErrorConsoleCapture errors;
    DebugConsoleCapture console;
    int raw = Server(0, true, 16);
    int64_t before = MemoryManager_GetTotal();
    std::vector<RawPeer> peers(8);
    for (int i = 0; i < (int)peers.size(); i++) {
        // Accepted one by one: the listen backlog is short.
        ASSERT_TRUE(peers[(size_t)i].Connect(PortOf(raw)));
        ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == i + 1; }));
        peers[(size_t)i].Send(Framed(std::string(100, 'x'), NETWORK_MAX_PACKET_SIZE - NETWORK_HEADER_SIZE));
    }
    UpdateFor(10);
    for (const NetEvent& event : log.events) {
        tnSocket* accepted = g_NetworkSockets[(int)event["socket"]].socket;
        ASSERT_NE(accepted, nullptr);
        EXPECT_EQ(accepted->gathered, 112);
        EXPECT_LE(accepted->receiveSize, 4096);
    }
    EXPECT_LT(MemoryManager_GetTotal() - before, 1 << 20);
    EXPECT_EQ(log.Count(eNetworkEvent_Data), 0);

    int normal = Server(0, false, 16);
    RawPeer early;
    ASSERT_TRUE(early.Connect(PortOf(normal)));
    std::vector<uint8_t> greeting;
    ASSERT_TRUE(UpdateUntil([&] {
        std::vector<uint8_t> got = early.Receive(0);
        greeting.insert(greeting.end(), got.begin(), got.end());
        return greeting.size() >= 18;
    }));
    early.Send(Framed("x", 1 << 20));
    bool closed = false;
    ASSERT_TRUE(UpdateUntil([&] {
        early.Receive(0, &closed);
        return closed;
    }));
    EXPECT_EQ(g_NetworkSockets[normal].server->clientCount, 0);
    EXPECT_EQ(log.Count(eNetworkEvent_Connect), (int)peers.size());
}

// An empty datagram is dropped: the datagrams behind it still arrive, at a
// UDP socket and at a UDP server.
TEST_F(NetworkBuiltinsTest, AnEmptyDatagramIsDroppedAndWhatFollowsArrives)
{
    NetEventLog log;
    int server = Server(1);
    int socket = (int)NetCall(F_NetworkCreateSocketExt, {Real(1), Real(0)});
    ASSERT_GE(socket, 0);
    int socketPort = g_NetworkSockets[socket].socket->port;
    RawPeer peer;
    peer.BindUDP();
    for (int port : {PortOf(server), socketPort}) {
        SCOPED_TRACE(port);
        int before = log.Count(eNetworkEvent_Data);
        peer.SendTo(port, {});
        UpdateFor(3);
        peer.SendTo(port, Bytes("after"));
        ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == before + 1; }));
        EXPECT_EQ(log.Last(eNetworkEvent_Data)->Bytes(), "after");
        UpdateFor(3);
        EXPECT_EQ(log.Count(eNetworkEvent_Data), before + 1);
    }
}

// A server that sends a packet in its connect event, right behind its
// answer: the non-blocking connect completes and the packet is a data
// event of its own.
TEST_F(NetworkBuiltinsTest, ANonBlockingConnectCompletesWhenAPacketFollowsTheAnswer)
{
    NetEventLog log;
    DebugConsoleCapture console;
    NetCall(F_NetworkSetConfig, {Real(1), Real(1)});
    int server = Server();
    int welcome = TextBuffer("welcome");
    log.onEvent = [&](const NetEvent& event) {
        if ((int)event["type"] == eNetworkEvent_Connect)
            NetCall(F_NetworkSendPacket, {Real(event["socket"]), Real(welcome), Real(7)});
    };
    int client = (int)NetCall(F_NetworkCreateSocket, {Real(0)});
    EXPECT_EQ(NetCall(F_NetworkConnect, {Real(client), Str("127.0.0.1"), Real(PortOf(server))}), 0);
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Data) == 1; }));
    ASSERT_EQ(log.Count(eNetworkEvent_NonBlockingConnect), 1);
    EXPECT_EQ((*log.Last(eNetworkEvent_NonBlockingConnect))["succeeded"], 1);
    EXPECT_EQ((*log.Last(eNetworkEvent_Data))["id"], client);
    EXPECT_EQ(log.Last(eNetworkEvent_Data)->Bytes(), "welcome");
}

// Bytes that begin like a header wait for the rest of it; when the peer
// closes instead they are delivered, then the disconnect follows.
TEST_F(NetworkBuiltinsTest, BytesThatBeginLikeAHeaderAreDeliveredWhenThePeerCloses)
{
    NetEventLog log;
    int server = Server(0, true);
    std::vector<uint8_t> header = Framed("abc");
    int round = 0;
    for (size_t length : {1, 4, 11}) {
        SCOPED_TRACE(length);
        round++;
        RawPeer peer;
        ASSERT_TRUE(peer.Connect(PortOf(server)));
        ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == round; }));
        std::vector<uint8_t> start(header.begin(), header.begin() + (long)length);
        peer.Send(start);
        UpdateFor(3);
        EXPECT_EQ(log.Count(eNetworkEvent_Data), round - 1);
        peer.Close();
        ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Disconnect) == round; }));
        ASSERT_EQ(log.Count(eNetworkEvent_Data), round);
        EXPECT_EQ(log.Last(eNetworkEvent_Data)->bytes, start);
        EXPECT_EQ(log.events.back()["type"], eNetworkEvent_Disconnect);
    }
}

// The server's connect event, performed while the client's blocking connect
// waits, destroys the connecting socket: the wait ends, the connect fails
// and the socket is freed only then.
TEST_F(NetworkBuiltinsTest, ASocketDestroyedDuringItsBlockingConnectEndsTheWait)
{
    NetEventLog log;
    DebugConsoleCapture console;
    int server = Server();
    int client = (int)NetCall(F_NetworkCreateSocket, {Real(0)});
    log.onEvent = [&](const NetEvent& event) {
        if ((int)event["type"] == eNetworkEvent_Connect) NetCall(F_NetworkDestroy, {Real(client)});
    };
    EXPECT_EQ(NetCall(F_NetworkConnect, {Real(client), Str("127.0.0.1"), Real(PortOf(server))}), -1);
    EXPECT_EQ(log.Count(eNetworkEvent_Connect), 1);
    EXPECT_FALSE(g_NetworkSockets[client].inUse);
    UpdateFor(5);
}

// Servers watch their descriptors with poll(): a descriptor number far above
// 1023 is served like any other.
TEST_F(NetworkBuiltinsTest, ServersServeDescriptorsAbove1023)
{
    rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < 2100) GTEST_SKIP() << "descriptor limit too low";
    rlimit raised = limit;
    raised.rlim_cur = 2100;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    NetEventLog log;
    int server = Server(0, true);
    tnSocket* listen = g_NetworkSockets[server].server->listenSocket;
    ASSERT_EQ(dup2(listen->descriptor, 2000), 2000);
    close(listen->descriptor);
    listen->descriptor = 2000;
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(PortOf(server)));
    ASSERT_TRUE(UpdateUntil([&] { return log.Count(eNetworkEvent_Connect) == 1; }));
    Network_Reset();
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace
