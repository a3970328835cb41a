// Reliable UDP: a socket with the reliable flag sends each network_send_udp
// packet with a 12-byte header {CRC-32 of the rest, type, sequence}; the
// receiver drops damaged packets and duplicates and acknowledges what it got
// in numbered lists; the sender resends every packet until a list names it.
// Peers (senders heard from) and pending packets live for the run. Sequence
// numbers come from one counter for the whole runner. The clock is
// replaceable for tests. Game thread only.
#pragma once

#include <cstdint>

enum ReliablePacketType {
    eReliable_Unnumbered = 0,
    eReliable_Data = 1,
    eReliable_AckList = 2,
};
const int RELIABLE_HEADER_SIZE = 12;
const int RELIABLE_RING_SIZE = 255;

// Microseconds; Timing_GetTime unless a test installs another.
extern int64_t (*Reliable_Clock)();

// The payload bytes sent, or a negative code.
int Reliable_Send(int entry, const char* host, int port, const uint8_t* data, int size);
// Whether the datagram holds a payload for the scripts, and where it starts
// (its length is the datagram's less the offset).
bool Reliable_Receive(int entry, const uint8_t* datagram, int length, const char* host, int port, int* offset);
void Reliable_Update();
// 1 new, 0 already received.
int Reliable_RecordReceipt(int entry, const char* host, int port, uint32_t sequence);
// Packets sent and not yet acknowledged.
int Reliable_PendingCount();
// Forgets every peer and pending packet (their buffers deleted) and restores
// the clock.
void Reliable_Reset();
