// A server listening on a port: a TCP server accepts connections, greets them,
// checks their handshake reply, reads their framed packets and reports
// connects, disconnects and data as network events; a UDP server receives
// datagrams on its port. Its master table holds the listen socket and every
// client it watches; each poll builds a poll() set from it, so descriptors of
// any number are fine. A raw server neither greets nor asks for the reply.
//
// The debugger's server sets the debug flag: its clients get no script entry,
// their debugger packets go to onPacket, and onConnect / onDisconnect report
// the IDE; acceptPeer may refuse a peer by its numeric address.
//
// Lifetime: a server destroyed by an event of its own poll is only marked and
// freed when the poll ends (tnServer_Free). Accepted clients are not owned by
// the server's destructor.
#pragma once

#include <cstdint>

class IBuffer;
struct tnSocket;

const int SERVER_TABLE_CAPACITY = 1024;
const int SERVER_MAX_CLIENTS = 1014;

struct SocketTable {
    int capacity;
    int count;
    tnSocket* sockets[SERVER_TABLE_CAPACITY];
};

struct tnServer {
    tnSocket* listenSocket;
    SocketTable* master;
    uint8_t* receiveBuffer;
    int receiveSize;
    int clientBufferSize;
    int id;
    uint8_t raw;
    int type;
    int maxClients;
    int port;  // the bound port (the listen socket's own port field follows the last sender)
    int clientCount;
    int busy;
    uint8_t doomed;

    bool (*acceptPeer)(const char* address);
    void (*onPacket)(tnSocket* client, IBuffer* answer, const uint8_t* packet, int size);
    void (*onConnect)();
    void (*onDisconnect)();
};

tnServer* tnServer_New(bool raw);
// Frees it now, or once its poll under way ends.
void tnServer_Free(tnServer* server);
// 0, or a negative result. address: the local address to listen on
// (numeric), null for every IPv4 address.
int tnServer_Init(tnServer* server, int type, int port, int maxClients, bool debug, const char* address = nullptr);
void tnServer_SetId(tnServer* server, int id);
// The bound port (the system's choice when 0 was asked for).
int tnServer_Port(const tnServer* server);
void tnServer_Process(tnServer* server);
int tnServer_RemoveSocket(tnServer* server, tnSocket* socket);
bool tnServer_HasSocket(const tnServer* server, const tnSocket* socket);
void tnServer_HandleData(tnServer* server, tnSocket* socket, const uint8_t* data, int length);
