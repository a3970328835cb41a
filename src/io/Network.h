// Stand-in until the networking module lands: the TCP server and sockets the
// remote debugger runs on, and the script socket table's UDP sockets for its
// announcement. A debug-mode server frames its clients' bytes into debugger
// request packets and hands each complete one to its packet callback; the
// connection handshake is complete once a client is accepted. Sockets are
// polled with a zero time-out; only one thread polls a server at a time.
#pragma once

#include <cstddef>
#include <cstdint>

class IBuffer;

enum tnSocketType : int {
    eSocketType_TCP = 0,
    eSocketType_UDP = 1,
};

const uint32_t NETWORK_HEADER_MAGIC = 0xDEADC0DE;
// Debugger request framing: magic, the fixed second word, the packet size.
const uint32_t DEBUG_PACKET_MAGIC = 0xBE11C0DE;
const uint32_t DEBUG_REQUEST_WORD = 44;
const int DEBUG_REQUEST_HEADER_SIZE = 16;
const int NETWORK_HEADER_SIZE = 12;
// A debugger request larger than this ends the connection: it is never
// buffered whole.
const int NETWORK_MAX_PACKET_SIZE = 16 * 1024 * 1024;

struct tnSocket {
    int fd;
    int type;
    IBuffer* answerBuffer;  // grow buffer the debugger's answers are built in
    uint8_t* received;      // bytes of packets not yet complete
    int32_t receivedCount;
    int32_t receivedCapacity;

    // Bytes sent (size + 12 with the header), or a negative error.
    int SendTo(const char* address, int port, const void* data, int size, bool withHeader);
};

// Bytes sent, or a negative error.
int tnSocket_Send(tnSocket* socket, const void* data, int length);

struct tnServer {
    int listenFd;
    int type;
    int port;  // the bound port (the system's choice when 0 was asked for)
    int maxClients;
    bool debugMode;
    bool raw;
    tnSocket** clients;
    int clientCount;
    // Decides from the peer's numeric address whether a client is taken;
    // null takes every client.
    bool (*acceptPeer)(const char* address);
    // Debug mode: each complete request packet (answer is the client's answer
    // buffer, rewound), a client taken and a client gone. Null ones are skipped.
    void (*onPacket)(tnSocket* client, IBuffer* answer, const uint8_t* packet, int size);
    void (*onConnect)();
    void (*onDisconnect)();

    tnServer();
    ~tnServer();
    tnServer(const tnServer&) = delete;
    tnServer& operator=(const tnServer&) = delete;
};

// Opens the listening socket on one local address (numeric IPv4 or IPv6
// text); 0 on success.
int tnServer_Init(tnServer* server, int type, int port, int maxClients, bool debugMode, const char* address);
// The numeric local address this machine would send from to reach peer (a
// numeric address); false when there is no route or peer is no address.
bool Network_LocalAddressFacing(const char* peer, char* address, size_t size);
// One poll: accepts (or refuses, beyond the maximum) new clients, reads what
// has arrived and handles every complete debugger packet, notices closes.
void tnServer_Process(tnServer* server);

// Script socket table: 64 slots, each an in-use byte and a socket.
const int NETWORK_SOCKET_SLOTS = 64;
struct NetworkSocketSlot {
    uint8_t inUse;
    tnSocket* socket;
};
extern NetworkSocketSlot g_NetworkSockets[NETWORK_SOCKET_SLOTS];

// network_create_socket back end: the socket's slot, or -1.
int Network_CreateSocket(int type);
void Network_DestroySocket(int index);
