#include "io/Reliable.h"

#include <gtest/gtest.h>

#include <set>

#include "core/CRC.h"
#include "core/ConsoleCapture.h"
#include "io/NetworkTestSupport.h"

namespace {

int64_t g_now;
int64_t FakeClock() { return g_now; }

// A datagram of the reliable layer with a right (or a damaged) checksum.
std::vector<uint8_t> Datagram(int type, uint32_t sequence, const std::vector<uint8_t>& payload, bool damaged = false)
{
    std::vector<uint8_t> bytes(12, 0);
    bytes[4] = (uint8_t)type;
    memcpy(bytes.data() + 8, &sequence, 4);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    uint32_t crc = CRC_Calc(bytes.data() + 4, (int64_t)bytes.size() - 4) ^ (damaged ? 1u : 0u);
    memcpy(bytes.data(), &crc, 4);
    return bytes;
}

std::vector<uint8_t> AckList(uint32_t sequence, const std::vector<uint32_t>& acknowledged)
{
    std::vector<uint8_t> list(acknowledged.size() * 4);
    memcpy(list.data(), acknowledged.data(), list.size());
    return Datagram(2, sequence, list);
}

struct ReliableTest : NetworkTest {
    void SetUp() override
    {
        NetworkTest::SetUp();
        g_now = 1000000;
        Reliable_Clock = FakeClock;
    }
    std::map<int, int> boundPorts;
    // A reliable UDP socket of the built-ins bound to a port; its entry.
    int ReliableSocket()
    {
        int entry = (int)NetCall(F_NetworkCreateSocketExt, {Real(1), Real(0)});
        EXPECT_GE(entry, 0);
        NetCall(F_NetworkSetConfig, {Real(2), Real(entry)});
        boundPorts[entry] = g_NetworkSockets[entry].socket->port;  // later the last sender's
        return entry;
    }
    int PortOfSocket(int entry) { return boundPorts[entry]; }
};

TEST_F(ReliableTest, ASendCarriesTheHeaderAndIsResentOncePerStepUntilAcknowledged)
{
    int sender = ReliableSocket();
    RawPeer peer;
    int port = peer.BindUDP();
    int buffer = Buffer_Create(100, eBuffer_Fixed, 1);
    for (int i = 0; i < 100; i++) Buffer_Get(buffer)->data[i] = (uint8_t)i;
    EXPECT_EQ(NetCall(F_NetworkSendUDP, {Real(sender), Str("127.0.0.1"), Real(port), Real(buffer), Real(100)}), 100);
    EXPECT_EQ(NetCall(F_NetworkSendUDP, {Real(sender), Str("127.0.0.1"), Real(port), Real(buffer), Real(10)}), 10);
    std::vector<uint8_t> first = peer.ReceiveDatagram(1000);
    ASSERT_EQ(first.size(), 112u);
    EXPECT_EQ(first, Datagram(1, 1, std::vector<uint8_t>(Buffer_Get(buffer)->data, Buffer_Get(buffer)->data + 100)));
    EXPECT_EQ(peer.ReceiveDatagram(1000).size(), 22u);
    EXPECT_EQ(Reliable_PendingCount(), 2);

    // Not due yet; then one resend per update, the oldest first.
    UpdateFor(2);
    EXPECT_TRUE(peer.ReceiveDatagram(20).empty());
    g_now += 3100000;
    Network_Update();
    EXPECT_EQ(peer.ReceiveDatagram(200).size(), 112u);
    EXPECT_TRUE(peer.ReceiveDatagram(20).empty());
    Network_Update();
    EXPECT_EQ(peer.ReceiveDatagram(200).size(), 22u);

    peer.SendTo(PortOfSocket(sender), AckList(77, {1, 2}));
    ASSERT_TRUE(UpdateUntil([] { return Reliable_PendingCount() == 0; }));
}

// An acknowledgement removes only a packet sent to the host, port and socket
// it comes from: another peer cannot cancel it.
TEST_F(ReliableTest, AnAcknowledgementFromAnotherPeerRemovesNothing)
{
    int sender = ReliableSocket();
    RawPeer peer, stranger;
    int port = peer.BindUDP();
    stranger.BindUDP();
    int buffer = TextBuffer("payload");
    NetCall(F_NetworkSendUDP, {Real(sender), Str("127.0.0.1"), Real(port), Real(buffer), Real(7)});
    ASSERT_EQ(peer.ReceiveDatagram().size(), 19u);
    stranger.SendTo(PortOfSocket(sender), AckList(5, {1}));
    UpdateFor(20);
    EXPECT_EQ(Reliable_PendingCount(), 1);
    peer.SendTo(PortOfSocket(sender), AckList(5, {1}));
    ASSERT_TRUE(UpdateUntil([] { return Reliable_PendingCount() == 0; }));
}

// The receiving side: each data packet is delivered once and acknowledged;
// a damaged checksum, a copy, a datagram shorter than its header and an
// unknown type are dropped with their messages.
TEST_F(ReliableTest, TheReceiverDeliversOnceAndDropsDamagedCopiedAndShortDatagrams)
{
    NetEventLog log;
    DebugConsoleCapture console;
    int receiver = ReliableSocket();
    RawPeer peer;
    int port = peer.BindUDP();
    struct Case {
        std::vector<uint8_t> datagram;
        const char* delivered;  // null: nothing
        const char* message;
    } cases[] = {
        {Datagram(1, 40, Bytes("first")), "first", nullptr},
        {Datagram(1, 40, Bytes("first")), nullptr, "Already received packet 40 from 127.0.0.1:"},
        {Datagram(1, 41, Bytes("damaged"), true), nullptr, "RELY: crc on incoming packet from 127.0.0.1:"},
        {Datagram(7, 42, Bytes("x")), nullptr, "(unknown type).  discarding!"},
        {Bytes("tiny"), nullptr, nullptr},
        {Datagram(0, 0, Framed("plain")), "plain", nullptr},
    };
    // The unnumbered form has its payload at offset 8.
    cases[5].datagram.erase(cases[5].datagram.begin() + 8, cases[5].datagram.begin() + 12);
    uint32_t crc = CRC_Calc(cases[5].datagram.data() + 4, (int64_t)cases[5].datagram.size() - 4);
    memcpy(cases[5].datagram.data(), &crc, 4);
    for (const Case& c : cases) {
        size_t before = log.events.size();
        console.text.clear();
        peer.SendTo(PortOfSocket(receiver), c.datagram);
        UpdateFor(10);
        if (c.delivered != nullptr) {
            ASSERT_EQ(log.events.size(), before + 1);
            EXPECT_EQ(log.events.back().Bytes(), c.delivered);
        } else {
            EXPECT_EQ(log.events.size(), before);
        }
        SCOPED_TRACE(console.text);
        if (c.message != nullptr) {
            EXPECT_NE(console.text.find(c.message), std::string::npos) << console.text;
        }
    }
    // Within the acknowledgement delay nothing; then one list naming 40.
    EXPECT_TRUE(peer.ReceiveDatagram(20).empty());
    g_now += 1100000;
    Network_Update();
    std::vector<uint8_t> ack = peer.ReceiveDatagram();
    ASSERT_EQ(ack.size(), 16u);
    EXPECT_EQ(ack[4], 2);
    uint32_t named;
    memcpy(&named, ack.data() + 12, 4);
    EXPECT_EQ(named, 40u);
    (void)port;
}

// A datagram shorter than its header is dropped before any field behind its
// end is read (the datagram here is exactly its size, so a read past it is
// seen by the sanitizer).
TEST_F(ReliableTest, ADatagramShorterThanItsHeaderIsDropped)
{
    for (int type : {0, 1, 2}) {
        for (int length : {0, 3, 5, 7, 9, 11}) {
            std::vector<uint8_t> bytes(12, 0);
            bytes[4] = (uint8_t)type;
            bytes.resize((size_t)length);
            if (length >= 4) {
                uint32_t crc = CRC_Calc(bytes.data() + 4, length - 4);
                memcpy(bytes.data(), &crc, 4);
            }
            std::vector<uint8_t> exact(bytes);
            int offset = -1;
            bool delivered = Reliable_Receive(0, exact.data(), length, "127.0.0.1", 9, &offset);
            EXPECT_EQ(delivered, type == 0 && length >= 8) << type << " " << length;
        }
    }
}

// 254 packets from one sender within one delay make the list go at once.
TEST_F(ReliableTest, AFullReceiptRingIsAcknowledgedAtOnce)
{
    int receiver = ReliableSocket();
    RawPeer peer;
    peer.BindUDP();
    for (uint32_t sequence = 1; sequence <= 254; sequence++) {
        peer.SendTo(PortOfSocket(receiver), Datagram(1, sequence, Bytes("p")));
        if (sequence % 32 == 0) UpdateFor(2);
    }
    std::vector<uint8_t> ack;
    ASSERT_TRUE(UpdateUntil([&] {
        ack = peer.ReceiveDatagram(0);
        return !ack.empty();
    }));
    ASSERT_EQ(ack.size(), 12u + 254 * 4);
    uint32_t last;
    memcpy(&last, ack.data() + ack.size() - 4, 4);
    EXPECT_EQ(last, 254u);
}

// Forwards datagrams between two ports, dropping every third one it sees.
// The sender sends to fromSender; the receiver sees fromReceiver.
struct LossyRelay {
    RawPeer fromSender, fromReceiver;
    int senderPort = 0, receiverPort = 0, seen = 0, dropped = 0;

    void Pump()
    {
        Forward(fromSender, fromReceiver, receiverPort);
        Forward(fromReceiver, fromSender, senderPort);
    }
    void Forward(RawPeer& from, RawPeer& to, int port)
    {
        for (;;) {
            uint8_t datagram[65536];
            ssize_t n = recv(from.fd, datagram, sizeof datagram, MSG_DONTWAIT);
            if (n <= 0) return;
            if (++seen % 3 == 0) {
                dropped++;
                continue;
            }
            to.SendTo(port, std::vector<uint8_t>(datagram, datagram + n));
        }
    }
};

// With every third datagram lost (data and acknowledgements alike), every
// packet still arrives exactly once, in the order the datagrams got through.
TEST_F(ReliableTest, EveryPacketArrivesOnceThoughEveryThirdDatagramIsLost)
{
    NetEventLog log;
    DebugConsoleCapture console;
    int sender = ReliableSocket();
    int receiver = ReliableSocket();
    LossyRelay relay;
    int relayIn = relay.fromSender.BindUDP();
    relay.fromReceiver.BindUDP();
    relay.senderPort = PortOfSocket(sender);
    relay.receiverPort = PortOfSocket(receiver);
    const int count = 12;
    for (int i = 0; i < count; i++) {
        int buffer = TextBuffer("packet " + std::to_string(i));
        NetCall(F_NetworkSendUDP, {Real(sender), Str("127.0.0.1"), Real(relayIn), Real(buffer), Real(9 + (i >= 10))});
        Buffer_Delete(buffer);
    }
    std::set<std::string> delivered;
    for (int round = 0; round < 400 && (int)delivered.size() < count; round++) {
        poll(nullptr, 0, 2);
        relay.Pump();
        poll(nullptr, 0, 2);
        Network_Update();
        for (const NetEvent& e : log.events) delivered.insert(e.Bytes());
        g_now += 500000;
    }
    EXPECT_EQ((int)delivered.size(), count);
    EXPECT_EQ((int)log.events.size(), count);  // never twice
    EXPECT_GT(relay.dropped, 0);
    for (const NetEvent& e : log.events) EXPECT_EQ(e["id"], receiver);
}

}  // namespace
