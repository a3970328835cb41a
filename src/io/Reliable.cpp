// Reliable UDP: see the header. Pending datagrams are held by the layer
// itself, not in the script buffer table, so no script can delete or swap
// what a resend sends.
#include "io/Reliable.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CRC.h"
#include "core/Console.h"
#include "core/Timing.h"
#include "io/Function_Network.h"

// Adds numbering, a checksum and resending to UDP datagrams. Each numbered datagram is copied into
// g_pending when sent; the receiving side checks it, notes its number in the sender's ring in
// g_peers and later returns such numbers as a list, which takes the named copies out of g_pending.
// Lists are numbered and kept just like data. Reliable_Update has to be called regularly, since it
// sends lists that are due and resends what stays unnamed.
int64_t (*Reliable_Clock)() = Timing_GetTime;

// Known by host, port and local socket together. received is a ring: acknowledged is the index of
// the first number not yet listed, write the next index to fill, and equal indexes mean nothing
// waits.
struct ReliablePeer {
    std::string host;
    int port;
    int socket;
    uint32_t received[RELIABLE_RING_SIZE];
    uint8_t acknowledged;
    uint8_t write;
    int64_t lastAck;
};

struct ReliablePending {
    uint32_t sequence;
    std::vector<uint8_t> datagram;
    std::string host;
    int port;
    int socket;
    int64_t sent;
};

// Owned here, so what is left at exit is freed with the lists.
static std::vector<std::unique_ptr<ReliablePeer>> g_peers;
static std::vector<std::unique_ptr<ReliablePending>> g_pending;  // oldest sending first

static uint32_t WordAt(const uint8_t* bytes, int offset)
{
    uint32_t word;
    memcpy(&word, bytes + offset, 4);
    return word;
}

static int Unacknowledged(const ReliablePeer* peer)
{
    // The ring size is added so that a wrapped write index gives no negative remainder: write 3
    // and acknowledged 250 give (3 - 250 + 255) % 255 = 8.
    return (peer->write - peer->acknowledged + RELIABLE_RING_SIZE) % RELIABLE_RING_SIZE;
}

// Numbers, checksums, sends and keeps one datagram until it is acknowledged.
static int SendNumbered(int entry, const char* host, int port, int type, const uint8_t* payload, int size)
{
    uint32_t sequence = (uint32_t)NetworkConfig.nextSequence++;
    auto pending =
        std::make_unique<ReliablePending>(ReliablePending{sequence, {}, host, port, entry, Reliable_Clock()});
    pending->datagram.assign((size_t)size + RELIABLE_HEADER_SIZE, 0);
    uint8_t* bytes = pending->datagram.data();
    bytes[4] = (uint8_t)type;
    memcpy(bytes + 8, &sequence, 4);
    if (size > 0) memcpy(bytes + RELIABLE_HEADER_SIZE, payload, (size_t)size);
    // Comes last because it covers type, sequence and payload: 5 payload bytes make 17 in all, of
    // which 13 are summed.
    uint32_t crc = CRC_Calc(bytes + 4, (int64_t)pending->datagram.size() - 4);
    memcpy(bytes, &crc, 4);
    int result = Network_SendUDPRaw(entry, host, port, bytes, (int)pending->datagram.size());
    // Kept whatever the send returned, so Reliable_Update tries a failed one again. Adding at the
    // back keeps the list in sending order.
    g_pending.push_back(std::move(pending));
    return result;
}

int Reliable_Send(int entry, const char* host, int port, const uint8_t* data, int size)
{
    if (size < 0 || size > 65507 - RELIABLE_HEADER_SIZE) return -1;
    int result = SendNumbered(entry, host, port, eReliable_Data, data, size);
    if (result < 0) return result;
    if (result < RELIABLE_HEADER_SIZE + 1) return -4;
    return result - RELIABLE_HEADER_SIZE;
}

// Sends the peer's receipts since its last list, if any.
static void Acknowledge(ReliablePeer* peer)
{
    int count = Unacknowledged(peer);
    if (count == 0) return;
    std::vector<uint32_t> list((size_t)count);
    for (int i = 0; i < count; i++) list[(size_t)i] = peer->received[(peer->acknowledged + i) % RELIABLE_RING_SIZE];
    SendNumbered(peer->socket, peer->host.c_str(), peer->port, eReliable_AckList,
                 reinterpret_cast<const uint8_t*>(list.data()), count * 4);
    peer->acknowledged = peer->write;
    peer->lastAck = Reliable_Clock();
}

int Reliable_RecordReceipt(int entry, const char* host, int port, uint32_t sequence)
{
    ReliablePeer* peer = nullptr;
    for (const auto& p : g_peers)
        if (p->port == port && p->socket == entry && p->host == host) peer = p.get();
    if (peer == nullptr) {
        g_peers.push_back(std::make_unique<ReliablePeer>(ReliablePeer{host, port, entry, {}, 0, 0, Reliable_Clock()}));
        peer = g_peers.back().get();
    } else {
        // Searches numbers already listed too. A duplicate is not listed a second time, because
        // the list that names it is itself resent until acknowledged.
        for (uint32_t received : peer->received) {
            if (received != sequence) continue;
            dbg_csol->Output("Already received packet %d from %s:%d\n", (int)sequence, host, port);
            return 0;
        }
    }
    peer->received[peer->write] = sequence;
    peer->write = (uint8_t)((peer->write + 1) % RELIABLE_RING_SIZE);
    // Flushes at 254 waiting numbers: one more would bring write round to acknowledged and the
    // ring would look empty.
    if (Unacknowledged(peer) >= RELIABLE_RING_SIZE - 1) Acknowledge(peer);
    return 1;
}

// The pending packet an acknowledgement from host:port on the socket names.
static void TakeAcknowledged(int entry, const char* host, int port, uint32_t sequence)
{
    for (size_t i = 0; i < g_pending.size(); i++) {
        const ReliablePending* pending = g_pending[i].get();
        if (pending->sequence != sequence || pending->port != port || pending->socket != entry ||
            pending->host != host)
            continue;
        g_pending.erase(g_pending.begin() + (long)i);
        return;
    }
}

bool Reliable_Receive(int entry, const uint8_t* datagram, int length, const char* host, int port, int* offset)
{
    *offset = 0;
    // Shorter than the smallest header: nothing in it can be trusted.
    if (length < 8) return false;
    if (WordAt(datagram, 0) != CRC_Calc(datagram + 4, length - 4)) {
        dbg_csol->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, port);
        return false;
    }
    int type = datagram[4];
    if (type == eReliable_Unnumbered) {
        *offset = 8;
        return true;
    }
    if (type != eReliable_Data && type != eReliable_AckList) {
        dbg_csol->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", host, port);
        return false;
    }
    if (length < RELIABLE_HEADER_SIZE) return false;
    // Comes before the types part ways, so lists are acknowledged like data and a repeated list is
    // dropped.
    if (Reliable_RecordReceipt(entry, host, port, WordAt(datagram, 8)) == 0) return false;
    if (type == eReliable_Data) {
        *offset = RELIABLE_HEADER_SIZE;
        return true;
    }
    // A 20-byte list datagram names two numbers, at 12 and 16; a trailing part of a word is
    // ignored.
    for (int at = RELIABLE_HEADER_SIZE; at + 4 <= length; at += 4) TakeAcknowledged(entry, host, port, WordAt(datagram, at));
    return false;
}

void Reliable_Update()
{
    int64_t now = Reliable_Clock();
    for (const auto& peer : g_peers) {
        // Once the peer exists, lastAck moves only when a list goes out, so a receipt after a long
        // quiet spell is listed at the next update.
        if ((float)(now - peer->lastAck) / 1000000.0f > NetworkConfig.ackDelay && Unacknowledged(peer.get()) > 0)
            Acknowledge(peer.get());
    }
    if (g_pending.empty()) return;
    // Looking at the front is enough because the list is in sending order; one call resends at
    // most one datagram.
    ReliablePending* oldest = g_pending.front().get();
    if ((float)(now - oldest->sent) / 1000000.0f <= NetworkConfig.resendDelay) return;
    // Moving the owner leaves the object where it is, so oldest stays valid.
    std::unique_ptr<ReliablePending> moved = std::move(g_pending.front());
    g_pending.erase(g_pending.begin());
    g_pending.push_back(std::move(moved));
    oldest->sent = now;
    Network_SendUDPRaw(oldest->socket, oldest->host.c_str(), oldest->port, oldest->datagram.data(),
                       (int)oldest->datagram.size());
}

int Reliable_PendingCount() { return (int)g_pending.size(); }

void Reliable_Reset()
{
    g_peers.clear();
    g_pending.clear();
    Reliable_Clock = Timing_GetTime;
}
