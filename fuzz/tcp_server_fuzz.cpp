// A server's side of its connections, as a game's server (or the debugger's)
// serves them, over loopback: the first byte chooses the server (normal, raw,
// the debugger's, or UDP), how many peers it has, whether a data event
// destroys its connection and whether the peers close at the end; the next
// four seed the cuts. Each peer connects and is accepted and greeted; the
// rest of the input, cut into pieces of every size, arrives from the peers in
// turn as the handshake reply, packets and whatever else, with the server
// polled between pieces. Every data event's buffer is read whole, and the
// payload delivered never exceeds the bytes sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "fuzz/FuzzTarget.h"
#include "io/Buffer_Manager.h"
#include "io/Function_Network.h"
#include "io/IBuffer.h"
#include "io/tnServer.h"
#include "io/tnSocket.h"

namespace {

enum Mode { kNormal, kRaw, kDebug, kUDP };

int64_t g_delivered;
bool g_destroyInEvent;
volatile uint8_t g_sink;  // every byte delivered is read

double MapReal(CDS_Map* map, const char* name)
{
    for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key))
        if (strcmp(key->pRefString->text, name) == 0) return map->Find(key)->value.val;
    return -1;
}

void ReadEvent(int handle, bool dataEvent)
{
    CDS_Map* map = DS_GetMap(handle);
    if (map == nullptr) __builtin_trap();
    if (!dataEvent) return;
    IBuffer* buffer = Buffer_Get((int)MapReal(map, "buffer"));
    int size = (int)MapReal(map, "size");
    if (buffer == nullptr || buffer->size != size) __builtin_trap();
    uint8_t sum = 0;
    for (int i = 0; i < size; i++) sum += buffer->data[i];
    g_sink = sum;
    g_delivered += size;
    // A UDP server's data events carry the server's own entry.
    int id = (int)MapReal(map, "id");
    if (g_destroyInEvent && g_NetworkSockets[id].socket != nullptr) Network_DestroySocket(id);
}

void ReadDebugPacket(tnSocket*, IBuffer* answer, const uint8_t* packet, int size)
{
    uint8_t sum = 0;
    for (int i = 0; i < size; i++) sum += packet[i];
    g_sink = sum;
    g_delivered += size;
    answer->Seek(0, 0);
}

int Peer(int type, int port)
{
    int fd = socket(AF_INET, type, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On loopback the connection is made within the call (the backlog holds it).
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What the server sent the peer (greeting, answer, refusal) is read and let go.
void Drain(int fd)
{
    uint8_t sink[4096];
    while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

LC_FUZZ_TARGET(tcp_server)
{
    if (size < 5) return 0;
    int mode = data[0] & 3;
    int peers = mode == kUDP ? 1 : 1 + ((data[0] >> 2) & 1);
    g_destroyInEvent = (data[0] >> 3) & 1;
    bool closeAtEnd = !((data[0] >> 4) & 1);
    int maxClients = 1 + ((data[0] >> 5) & 1);
    uint32_t seed;
    memcpy(&seed, data + 1, 4);
    data += 5;
    size -= 5;

    NetworkHookTable saved = NetworkHooks;
    NetworkHooks.performEvent = ReadEvent;
    g_delivered = 0;
    tnServer* server = tnServer_New(mode == kRaw);
    server->onPacket = ReadDebugPacket;
    int type = mode == kUDP ? eSocketType_UDP : eSocketType_TCP;
    if (tnServer_Init(server, type, 0, maxClients, mode == kDebug, "127.0.0.1") != 0) {
        tnServer_Free(server);
        NetworkHooks = saved;
        return 0;
    }
    // A game's server has its entry in the socket table; the debugger's none.
    int entry = -1;
    if (mode != kDebug) {
        entry = Network_ReserveSlot();
        g_NetworkSockets[entry].server = server;
        tnServer_SetId(server, entry);
    }
    int fds[2] = {-1, -1};
    for (int i = 0; i < peers; i++) {
        fds[i] = Peer(mode == kUDP ? SOCK_DGRAM : SOCK_STREAM, tnServer_Port(server));
        tnServer_Process(server);
    }
    for (size_t at = 0; at <= size;) {
        seed = seed * 1103515245u + 12345u;
        // Empty pieces too: an empty datagram is one.
        size_t piece = (seed >> 16) % 61;
        if (piece > size - at) piece = size - at;
        int fd = fds[(seed >> 8) % (unsigned)peers];
        if (fd >= 0) {
            send(fd, data + at, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
            Drain(fd);
        }
        at += piece;
        // The server's entry may be gone (its event destroyed it).
        if (entry >= 0 && g_NetworkSockets[entry].server != server) break;
        tnServer_Process(server);
        if (at == size) break;
    }
    for (int fd : fds) {
        if (fd < 0) continue;
        Drain(fd);
        if (closeAtEnd) close(fd);
    }
    // The closes are seen: what waited for the rest of a header, and the
    // disconnects.
    for (int round = 0; round < 3; round++) {
        if (entry >= 0 && g_NetworkSockets[entry].server != server) break;
        tnServer_Process(server);
    }
    if (g_delivered > (int64_t)size) __builtin_trap();
    if (mode == kDebug) tnServer_Free(server);
    if (NetworkConfig.eventMap >= 0) DS_MapDestroy(NetworkConfig.eventMap);
    Network_Reset();
    for (int fd : fds)
        if (fd >= 0 && !closeAtEnd) close(fd);
    NetworkHooks = saved;
    Buffer_Reset();
    return 0;
}
