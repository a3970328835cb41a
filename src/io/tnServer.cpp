// Servers: see the header.
#include "io/tnServer.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "io/Function_Network.h"
#include "io/IBuffer.h"
#include "io/tnSocket.h"

// Runs one listening TCP or UDP endpoint that is polled without waiting. After tnServer_New,
// tnServer_Init opens the listen socket and makes the master table; tnServer_Process then takes in
// connections and reads, and tnServer_HandleData settles the handshake and passes data on, to the
// debugger's callback or towards the scripts. A script client sits both in the master table and in
// a global socket slot, a debugger client only in the table. Callbacks may drop clients or free
// the server in the middle of a poll, hence the membership checks and the busy and doomed fields.
tnServer* tnServer_New(bool raw)
{
    // Later code reads the fields not set here, such as busy, doomed and listenSocket, as zero, so
    // the memory has to come zeroed.
    tnServer* server = static_cast<tnServer*>(MEMORY_ALLOC(sizeof(tnServer)));
    server->receiveSize = 65536;
    server->receiveBuffer = static_cast<uint8_t*>(MEMORY_ALLOC((size_t)server->receiveSize));
    server->clientBufferSize = 131072;
    server->id = -1;
    server->raw = raw ? 1 : 0;
    server->maxClients = SERVER_MAX_CLIENTS;
    tnSocket_Startup();
    return server;
}

static void Delete(tnServer* server)
{
    // Script clients belong to the socket table; the debugger's only to here.
    for (int i = 0; server->master != nullptr && i < server->master->capacity; i++) {
        tnSocket* client = server->master->sockets[i];
        // A debug server's listen socket carries the debug mark as well; without the second test
        // it would be freed twice.
        if (client != nullptr && client != server->listenSocket && client->debug) tnSocket_Free(client);
    }
    tnSocket_Free(server->listenSocket);
    MEMORY_FREE(server->master);
    MEMORY_FREE(server->receiveBuffer);
    MEMORY_FREE(server);
}

void tnServer_Free(tnServer* server)
{
    if (server == nullptr) return;
    // A free from inside tnServer_Process, by a callback say, only marks the server; the outermost
    // Process call deletes it once its own work is done.
    if (server->busy > 0) {
        server->doomed = 1;
        return;
    }
    Delete(server);
}

static void DropListenSocket(tnSocket* listen)
{
    tnSocket_Free(listen);
}

int tnServer_Init(tnServer* server, int type, int port, int maxClients, bool debug, const char* address)
{
    server->type = type;
    server->maxClients = maxClients;
    if (type != 0 && type != 1) return -1;
    tnSocket* listen = tnSocket_New(type);
    listen->debug = debug ? 1 : 0;
    if (!tnSocket_CreateServerSocket(listen)) {
        dbg_csol->Output("Error: Can't open main server socket\n");
        DropListenSocket(listen);
        return -1;
    }
    int result = tnSocket_Bind(listen, port, address);
    if (result != 0) {
        dbg_csol->Output("cannot bind port ");
        DropListenSocket(listen);
        return result;
    }
    if (type == 1) {
        listen->packetBuffer = new Buffer_Standard(server->clientBufferSize, eBuffer_Grow, 1);
    } else {
        result = tnSocket_Listen(listen, 5);
        if (result != 0) {
            dbg_csol->Output("cannot listen on selected port");
            DropListenSocket(listen);
            return result;
        }
    }
    // Set only once every step has succeeded: after a failure on a new server listenSocket stays
    // null and tnServer_Process does nothing.
    server->listenSocket = listen;
    server->port = listen->port;
    server->master = static_cast<SocketTable*>(MEMORY_ALLOC(sizeof(SocketTable)));
    server->master->capacity = SERVER_TABLE_CAPACITY;
    server->master->sockets[0] = listen;
    server->master->count = 1;
    return 0;
}

void tnServer_SetId(tnServer* server, int id)
{
    server->id = id;
    // Call this after tnServer_Init, which does not hand an earlier id to the listen socket.
    if (server->listenSocket != nullptr) server->listenSocket->id = id;
}

int tnServer_Port(const tnServer* server) { return server->port; }

// Compares pointers without following them, so a socket that has since been freed may be asked
// about.
static int IndexOf(const tnServer* server, const tnSocket* socket)
{
    if (server->master == nullptr || socket == nullptr) return -1;
    for (int i = 0; i < server->master->capacity; i++)
        if (server->master->sockets[i] == socket) return i;
    return -1;
}

bool tnServer_HasSocket(const tnServer* server, const tnSocket* socket) { return IndexOf(server, socket) >= 0; }

// Takes the socket out of the table without closing or freeing it. An absent one changes no
// counter, so a second removal counts nothing twice.
int tnServer_RemoveSocket(tnServer* server, tnSocket* socket)
{
    int index = IndexOf(server, socket);
    if (index < 0) return 0;
    server->master->sockets[index] = nullptr;
    server->master->count--;
    server->clientCount--;
    return 1;
}

static bool AddToMaster(tnServer* server, tnSocket* socket)
{
    for (int i = 0; i < server->master->capacity; i++) {
        if (server->master->sockets[i] != nullptr) continue;
        server->master->sockets[i] = socket;
        server->master->count++;
        return true;
    }
    return false;
}

// Takes over the client and frees it, so it must not yet be in the table or a slot.
static void Refuse(tnSocket* client)
{
    dbg_csol->Output("Client Refused: %s\n", client->address);
    if (tnSocket_Send(client, NETWORK_REFUSAL, (int)sizeof NETWORK_REFUSAL) < (int)sizeof NETWORK_REFUSAL)
        dbg_csol->Output("send error");
    tnSocket_Free(client);
}

static void Accept(tnServer* server)
{
    // The connection is non-blocking like every descriptor here, whatever
    // time-outs the listen socket has: sends queue, never wait or cut.
    int descriptor = accept4(server->listenSocket->descriptor, nullptr, nullptr, SOCK_NONBLOCK);
    if (descriptor < 0) return;
    tnSocket* client = tnSocket_InitAccepted(descriptor, server->type, true);
    tnSocket_TakePeerAddress(client);
    bool debug = server->listenSocket->debug != 0;
    if (server->clientCount >= server->maxClients ||
        (server->acceptPeer != nullptr && !server->acceptPeer(client->address))) {
        Refuse(client);
        return;
    }
    int slot = -1;
    if (debug) {
        client->debug = 1;
    } else {
        slot = Network_ReserveSlot();
        if (slot < 0) {
            Refuse(client);
            return;
        }
        g_NetworkSockets[slot].serverOwned = 1;
        g_NetworkSockets[slot].socket = client;
    }
    if (!AddToMaster(server, client)) {
        // The master table is full, so the slot taken above is given back; the direct free is for
        // a client without one.
        if (slot >= 0) Network_FreeSlotOfSocket(client);
        else tnSocket_Free(client);
        return;
    }
    server->clientCount++;
    dbg_csol->Output("Client(%d) Connected: %s\n", slot, client->address);
    client->port = tnServer_Port(server);
    if (debug) client->packetBuffer = new Buffer_Standard(server->clientBufferSize, eBuffer_Grow, 1);
    if (slot >= 0) client->id = slot;
    if (!server->raw) {
        // The connect event or callback waits for the reply to this greeting, in
        // tnServer_HandleData; a raw server has no handshake and fires the event below at once.
        client->state = eSocketState_Greeted;
        if (tnSocket_Send(client, NETWORK_GREETING, (int)sizeof NETWORK_GREETING) < (int)sizeof NETWORK_GREETING) {
            tnServer_RemoveSocket(server, client);
            dbg_csol->Output("send error");
        }
        return;
    }
    client->state = eSocketState_Connected;
    Network_FireConnectEvent(server->id, client->id, client->port, client->address, true);
}

static void Disconnect(tnServer* server, tnSocket* client)
{
    dbg_csol->Output("Client(%d) Disconnected: %s\n", client->id, client->address);
    // Copied out first because the socket may be gone by the time the event is fired.
    int state = client->state, port = client->port;
    char address[sizeof client->address];
    memcpy(address, client->address, sizeof address);
    if (client->debug && server->onDisconnect != nullptr) server->onDisconnect();
    tnServer_RemoveSocket(server, client);
    tnSocket_Close(client);
    client->state = eSocketState_Closed;
    if (client->debug) {
        tnSocket_Free(client);
        return;
    }
    // A negative result means no slot held the client, so it is freed here and no event is fired.
    int entry = Network_FreeSlotOfSocket(client);
    if (entry < 0) {
        tnSocket_Free(client);
        return;
    }
    // A client lost while still greeted had no connect event, so it gets no disconnect event
    // either.
    if (state == eSocketState_Connected || state == eSocketState_Closed)
        Network_FireConnectEvent(server->id, entry, port, address, false);
}

static void ReadClient(tnServer* server, tnSocket* client)
{
    tnSocket_BeginUse(client);
    int read = tnSocket_ReadPackets(client, server);
    // Read before tnSocket_EndUse, after which the socket may no longer exist. Only a read result
    // of 0 leads to Disconnect.
    bool gone = client->doomed != 0;
    if (tnSocket_EndUse(client) || gone || read != 0) return;
    Disconnect(server, client);
}

static void ProcessTCP(tnServer* server)
{
    // ready and owners run in parallel, and this copy of the table is what the loop below walks,
    // since handlers change the table itself. A client accepted here is first read at a later
    // poll.
    std::vector<pollfd> ready;
    std::vector<tnSocket*> owners;
    ready.reserve((size_t)server->master->count);
    owners.reserve((size_t)server->master->count);
    for (int i = 0; i < server->master->capacity; i++) {
        tnSocket* socket = server->master->sockets[i];
        if (socket == nullptr || socket->descriptor < 0) continue;
        // The debugger's clients are served here alone.
        if (tnSocket_QueuedBytes(socket) > 0) tnSocket_Flush(socket);
        ready.push_back(pollfd{socket->descriptor, POLLIN, 0});
        owners.push_back(socket);
    }
    if (ready.empty() || poll(ready.data(), (nfds_t)ready.size(), 0) <= 0) return;
    for (size_t k = 0; k < ready.size(); k++) {
        if (server->doomed) return;
        // poll also reports errors and hang-ups, though only POLLIN was asked for, so any set bit
        // is acted on.
        if (ready[k].revents == 0) continue;
        tnSocket* socket = owners[k];
        // An event may have removed (and freed) it since the poll.
        if (!tnServer_HasSocket(server, socket)) continue;
        if (socket == server->listenSocket)
            Accept(server);
        else
            ReadClient(server, socket);
    }
}

static void ProcessUDP(tnServer* server)
{
    tnSocket* socket = server->listenSocket;
    pollfd entry{socket->descriptor, POLLIN, 0};
    if (poll(&entry, 1, 0) <= 0) return;
    for (;;) {
        // An empty datagram pends as 0 bytes, like none: the receive tells.
        int pending = tnSocket_Pending(socket);
        if (pending > server->receiveSize) {
            // Grows by at least 32768: from a size of 65536, 70000 pending bytes give 98304 and
            // 200000 give 200000.
            int size = pending > server->receiveSize + 32768 ? pending : server->receiveSize + 32768;
            if (!MEMORY_GROW(server->receiveBuffer, (size_t)size)) return;
            server->receiveSize = size;
        }
        int got = tnSocket_RecvFrom(socket, server->receiveBuffer, server->receiveSize);
        if (got < 0) return;
        if (got == 0) continue;
        tnServer_HandleData(server, socket, server->receiveBuffer, got);
        if (server->doomed) return;
    }
}

void tnServer_Process(tnServer* server)
{
    if (server == nullptr || server->listenSocket == nullptr) return;
    // A counter, not a flag, so that a Process call nested in a callback leaves the deletion to
    // the outer one.
    server->busy++;
    if (server->type == 0)
        ProcessTCP(server);
    else
        ProcessUDP(server);
    if (--server->busy == 0 && server->doomed) Delete(server);
}

static bool IsDebugPacket(const uint8_t* data, int length)
{
    if (length < 8) return false;
    uint32_t words[2];
    memcpy(words, data, sizeof words);
    return words[0] == DEBUG_PACKET_MAGIC && words[1] == DEBUG_REQUEST_WORD;
}

void tnServer_HandleData(tnServer* server, tnSocket* socket, const uint8_t* data, int length)
{
    if (server->type == 0 && socket->state == eSocketState_Greeted) {
        if (!Network_IsReply(data, length)) {
            dbg_csol->Output("ERROR: login failed\n");
            tnServer_RemoveSocket(server, socket);
            if (Network_FreeSlotOfSocket(socket) < 0) tnSocket_Free(socket);
            return;
        }
        uint8_t answer[HANDSHAKE_ANSWER_SIZE];
        Network_WriteAnswer(answer);
        tnSocket_Send(socket, answer, HANDSHAKE_ANSWER_SIZE);
        // Set before the event, so a handler already finds the socket connected.
        socket->state = eSocketState_Connected;
        if (socket->debug) {
            if (server->onConnect != nullptr) server->onConnect();
        } else {
            Network_FireConnectEvent(server->id, socket->id, socket->port, socket->address, true);
        }
        return;
    }
    // UDP has no handshake, so its state is not looked at; TCP data in any state but connected is
    // ignored.
    if (server->type != 0 || socket->state == eSocketState_Connected) {
        if (socket->debug) {
            // The debugger's connection carries only its own packets; it may be
            // served from the modal-wait thread, where no script may run.
            if (IsDebugPacket(data, length) && server->onPacket != nullptr && socket->packetBuffer != nullptr) {
                // Rewound for every packet so that each answer starts at the beginning of the
                // buffer.
                socket->packetBuffer->Seek(0, 0);
                server->onPacket(socket, socket->packetBuffer, data, length);
            }
            return;
        }
        tnSocket_DeliverData(socket, length, data);
    }
}
