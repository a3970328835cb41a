// The runner's socket over BSD sockets (IPv4): script sockets, the connections
// a server accepts and the debugger's. Framed messages carry a 12-byte header
// {0xDEADC0DE, 12, payload length} (the debugger's requests {0xBE11C0DE, 44,
// total size}); a TCP stream is reassembled into whole packets however it is
// cut, anything unframed is handed on in the pieces that arrived. Every
// descriptor is non-blocking: a read takes what is there, and what a TCP
// send cannot hand to the system at once waits whole in the socket's send
// queue, which the network update flushes. Nothing but the blocking connect
// and its handshake waits.
//
// Lifetime: an event fired while a socket is read may destroy it; such a
// socket is only marked (doomed) and freed by the reader when its read ends
// (tnSocket_BeginUse / tnSocket_EndUse around every read). Game thread only,
// except the debugger's server, which its modal-wait thread polls alone.
#pragma once

#include <cstdint>

class IBuffer;
struct tnServer;

enum tnSocketType : int {
    eSocketType_TCP = 0,
    eSocketType_UDP = 1,
    eSocketType_Bluetooth = 2,
};

enum tnSocketState : int {
    eSocketState_New = 0,
    eSocketState_Greeted = 1,
    eSocketState_Connected = 2,
    eSocketState_Closed = 3,
};

const uint32_t NETWORK_HEADER_MAGIC = 0xDEADC0DE;
const int NETWORK_HEADER_SIZE = 12;
const uint32_t DEBUG_PACKET_MAGIC = 0xBE11C0DE;
const uint32_t DEBUG_REQUEST_WORD = 44;
const int DEBUG_REQUEST_HEADER_SIZE = 16;
// A packet a peer announces larger than this ends the connection: its length
// is never trusted for an allocation.
const int NETWORK_MAX_PACKET_SIZE = 16 * 1024 * 1024;
// Bytes a TCP socket may hold queued for a peer that does not read: one
// packet of the largest size always fits an empty queue.
const int NETWORK_SEND_QUEUE_LIMIT = NETWORK_MAX_PACKET_SIZE;
const int NETWORK_SCRIPT_BUFFER_SIZE = 65536;

// The connection handshake (see tnSocket_ConnectHandshake).
extern const char NETWORK_GREETING[18];  // "LC:Brimel-Connect" and its zero
extern const char NETWORK_REFUSAL[6];    // "LC:BYE", no terminator
const uint32_t HANDSHAKE_REPLY_WORD1 = 0x4C43524C;
const uint32_t HANDSHAKE_REPLY_WORD2 = 0x00010001;
const uint32_t HANDSHAKE_ANSWER_WORD1 = 0x4C434143;
const uint32_t HANDSHAKE_ANSWER_WORD2 = 0x00010002;
const int HANDSHAKE_REPLY_SIZE = 16;
const int HANDSHAKE_ANSWER_SIZE = 12;

struct tnSocket {
    int descriptor;
    int secondDescriptor;
    int type;          // tnSocketType
    int flags;         // for send, recv and recvfrom
    int state;         // tnSocketState
    uint8_t debug;     // belongs to the debugger's server
    uint8_t connectPending;
    uint8_t handshakeAfterConnect;
    uint8_t handshakeRunning;
    uint8_t reliable;  // UDP through the reliable layer
    int handshakeStep; // 0 start, 1 waiting for the greeting, 3 for the answer
    int64_t handshakeStart;
    int64_t connectStart;
    IBuffer* packetBuffer;  // debugger clients: the answers are built here
    uint8_t* receiveBuffer;
    int receiveSize;
    uint8_t* sendBuffer;
    int sendSize;
    struct tnSendChunk* queueFirst;  // bytes accepted for sending, not yet taken by the system
    struct tnSendChunk* queueLast;
    int queued;
    uint8_t* deliveryCopy;
    int deliverySize;
    int id;            // entry in the script socket table, -1 none
    char address[64];  // numeric text of the peer or the last sender
    int port;
    int receiveTimeout;
    int sendTimeout;
    int expected;      // 0 no packet under way, -1 unframed, else whole packet size
    int gathered;      // bytes of the current packet in the receive buffer
    int busy;          // reads under way
    uint8_t doomed;    // destroyed while busy: freed when the last read ends

    // Bytes sent (length + 12 with the header), or a negative code.
    int SendTo(const char* host, int port, const void* data, int length, bool withHeader);
};

// Set by "-networkdebug": traffic is hex-dumped on the debug console.
extern bool g_NetworkDebug;
// Code of the last failed look-up or connect.
extern int g_NetworkLastError;

tnSocket* tnSocket_New(int type);
tnSocket* tnSocket_InitAccepted(int descriptor, int type, bool withBuffer);
// Frees it now, or marks it doomed while a read is under way. Its descriptor
// closes at once either way.
void tnSocket_Free(tnSocket* socket);
void tnSocket_BeginUse(tnSocket* socket);
// True when the socket was doomed and is now freed.
bool tnSocket_EndUse(tnSocket* socket);

void tnSocket_Startup();
void tnSocket_AllocReceiveBuffer(tnSocket* socket, int size);
bool tnSocket_CreateDescriptor(tnSocket* socket);
bool tnSocket_CreateServerSocket(tnSocket* socket);
void tnSocket_Close(tnSocket* socket);
// Binds to address (numeric IPv4 or IPv6, null for any IPv4) at port; 0 or
// the platform's error. Port 0 takes the port the system chose.
int tnSocket_Bind(tnSocket* socket, int port, const char* address = nullptr);
int tnSocket_Listen(tnSocket* socket, int backlog);
int tnSocket_ApplyTimeouts(tnSocket* socket);

int tnSocket_Pending(tnSocket* socket);
int tnSocket_Recv(tnSocket* socket, void* buffer, int size);
int tnSocket_RecvFrom(tnSocket* socket, void* buffer, int size);
// 1 a header (or unframed bytes) read, 2 the start of a header waits for
// its rest, 0 nothing to read, -1 a size no packet may have, -2 the peer
// closed.
int tnSocket_ReadHeader(tnSocket* socket);
// 1 when anything was read, 0 when the peer closed (or broke the framing).
int tnSocket_ReadPackets(tnSocket* socket, tnServer* server);
void tnSocket_ReadUDP(tnSocket* socket);
int tnSocket_ReadAvailable(tnSocket* socket, int n);
void tnSocket_DeliverData(tnSocket* socket, int length, const uint8_t* data);

// TCP: the whole length is sent or queued (the length is returned), or
// nothing is (-1: no connection, or the queue has no room for it, which is
// logged). Other types send the datagram as it is.
int tnSocket_Send(tnSocket* socket, const void* data, int length);
// Hands queued bytes to the system as far as it takes them; false when the
// connection has failed (the queue is dropped).
bool tnSocket_Flush(tnSocket* socket);
int tnSocket_QueuedBytes(const tnSocket* socket);
int tnSocket_SendPacket(tnSocket* socket, const void* payload, int length);
int tnSocket_SendToRaw(tnSocket* socket, const char* host, int port, const void* data, int length);
int tnSocket_Broadcast(tnSocket* socket, int port, const void* data, int length);

// The IPv4 address of host in network order; false (g_NetworkLastError set)
// when it has none.
bool tnSocket_Resolve(const char* host, uint32_t* address);
// Memory-manager copy of the dotted text, or null.
char* tnSocket_ResolveText(const char* host);

int tnSocket_Connect(tnSocket* socket, const char* host, int port);
int tnSocket_ConnectHandshake(tnSocket* socket, const char* host, int port);
int tnSocket_HandshakeStep(tnSocket* socket);
void tnSocket_PollConnect(tnSocket* socket);

// The handshake messages: whether bytes are one, and the reply and answer.
bool Network_IsGreeting(const uint8_t* data, int length);
bool Network_IsReply(const uint8_t* data, int length);
bool Network_IsAnswer(const uint8_t* data, int length);
void Network_WriteReply(uint8_t reply[HANDSHAKE_REPLY_SIZE]);
void Network_WriteAnswer(uint8_t answer[HANDSHAKE_ANSWER_SIZE]);

// How many payload bytes a framed message of length bytes really holds and
// where they start; unframed data is all payload.
void Network_FramedPayload(const uint8_t* data, int length, int* offset, int* size);

// The peer's numeric address (getpeername) into the socket's address text.
void tnSocket_TakePeerAddress(tnSocket* socket);

// The numeric local address this machine would send from to reach peer (a
// numeric address); false when there is no route or peer is no address.
bool Network_LocalAddressFacing(const char* peer, char* address, int size);

void Network_HexDump(const uint8_t* data, int length);
