// Stand-in TCP server, sockets and socket table: see the header.
#include "io/Network.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/MemoryManager.h"
#include "io/IBuffer.h"

// Runs a small TCP server by polling and keeps a table of sockets handed out by index. After
// tnServer_Init has a listener, each tnServer_Process call accepts waiting clients and gathers
// their bytes; in debug mode the bytes are cut into packets and passed to onPacket together with
// the client's answer buffer. A poll without waiting goes before each accept and receive, so the
// caller's frame is not held up. The server owns its clients and the table its sockets, and both
// release them through Socket_Delete.
NetworkSocketSlot g_NetworkSockets[NETWORK_SOCKET_SLOTS];

static const int kAnswerBufferSize = 1024;

// answerBuffer and received have to start out null: Socket_Delete releases both, and only accepted
// clients are given an answer buffer.
static tnSocket* Socket_New(int fd, int type)
{
    tnSocket* socket = new tnSocket{};
    socket->fd = fd;
    socket->type = type;
    return socket;
}

static void Socket_Delete(tnSocket* socket)
{
    if (socket == nullptr) return;
    if (socket->fd >= 0) close(socket->fd);
    delete socket->answerBuffer;
    MEMORY_FREE(socket->received);
    delete socket;
}

int tnSocket_Send(tnSocket* socket, const void* data, int length)
{
    if (socket == nullptr || socket->fd < 0 || length < 0) return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int sent = 0;
    while (sent < length) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // peer into an error result; otherwise SIGPIPE could end the process.
        ssize_t now = send(socket->fd, bytes + sent, (size_t)(length - sent), MSG_NOSIGNAL);
        if (now < 0 && errno == EINTR) continue;
        // If 60 of 100 bytes went out before the failure, 60 is returned, so the caller must
        // compare the result with length; -1 means that nothing was sent.
        if (now <= 0) return sent > 0 ? sent : -1;
        sent += (int)now;
    }
    return sent;
}

// A numeric IPv4 or IPv6 address; no name look-ups (this runs every frame).
static bool MakeAddress(const char* address, int port, sockaddr_storage* out, socklen_t* length)
{
    memset(out, 0, sizeof *out);
    sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(out);
    if (inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        // The callers check the port range beforehand, as the cast would silently turn 65536 into
        // 0.
        v4->sin_port = htons((uint16_t)port);
        *length = sizeof *v4;
        return true;
    }
    sockaddr_in6* v6 = reinterpret_cast<sockaddr_in6*>(out);
    if (inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons((uint16_t)port);
        *length = sizeof *v6;
        return true;
    }
    return false;
}

// Returns -1 for bad arguments or a closed socket, -2 when the address is not numeric and -3 when
// the system refuses the datagram. Otherwise the count sent includes the header, so it is larger
// than size when withHeader is set.
int tnSocket::SendTo(const char* address, int port, const void* data, int size, bool withHeader)
{
    // The limit of 65000 leaves 536 bytes of the datagram block for the header.
    if (fd < 0 || address == nullptr || size < 0 || size > 65000 || port < 0 || port > 65535) return -1;
    sockaddr_storage target;
    socklen_t targetLength;
    if (!MakeAddress(address, port, &target, &targetLength)) return -2;
    uint8_t datagram[65536];
    int length = 0;
    if (withHeader) {
        // Three words in the machine's own byte order: the mark, the header's size and the size of
        // the data alone.
        uint32_t header[3] = {NETWORK_HEADER_MAGIC, (uint32_t)NETWORK_HEADER_SIZE, (uint32_t)size};
        memcpy(datagram, header, sizeof header);
        length = NETWORK_HEADER_SIZE;
    }
    memcpy(datagram + length, data, (size_t)size);
    length += size;
    ssize_t sent = sendto(fd, datagram, (size_t)length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&target),
                          targetLength);
    return sent < 0 ? -3 : (int)sent;
}

tnServer::tnServer()
    : listenFd(-1), type(eSocketType_TCP), port(0), maxClients(0), debugMode(false), raw(false), clients(nullptr),
      clientCount(0), acceptPeer(nullptr),
      onPacket(nullptr), onConnect(nullptr), onDisconnect(nullptr)
{
}

// Clients are closed here without onDisconnect, which DropClient alone calls.
tnServer::~tnServer()
{
    for (int i = 0; i < clientCount; i++) Socket_Delete(clients[i]);
    MEMORY_FREE(clients);
    if (listenFd >= 0) close(listenFd);
}

// A numeric address as text, IPv4-mapped addresses in their IPv4 form.
static void AddressText(const sockaddr_storage* peer, char* text, size_t size)
{
    text[0] = '\0';
    if (peer->ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(peer)->sin_addr, text, (socklen_t)size);
    } else if (peer->ss_family == AF_INET6) {
        const in6_addr* address = &reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr;
        // A mapped address holds the IPv4 address in the last 4 of its 16 bytes, hence the offset
        // of 12. An IPv6 listener can report IPv4 peers this way, and acceptPeer then still sees
        // the plain form.
        if (IN6_IS_ADDR_V4MAPPED(address))
            inet_ntop(AF_INET, address->s6_addr + 12, text, (socklen_t)size);
        else
            inet_ntop(AF_INET6, address, text, (socklen_t)size);
    }
}

// Writes nothing into the server until the socket is listening, so a failed call leaves it as it
// was.
int tnServer_Init(tnServer* server, int type, int port, int maxClients, bool debugMode, const char* address)
{
    if (type != eSocketType_TCP || port < 0 || port > 65535 || maxClients < 1 || address == nullptr) return -1;
    sockaddr_storage local;
    socklen_t localLength;
    if (!MakeAddress(address, port, &local, &localLength)) return -1;
    int fd = socket(local.ss_family, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int on = 1;
    // Lets a restarted program bind the port while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), localLength) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    localLength = sizeof local;
    // With port 0 the system picks a free port, so the real number has to be read back from the
    // socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
    server->port = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                               : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    server->listenFd = fd;
    server->type = type;
    server->maxClients = maxClients;
    server->debugMode = debugMode;
    server->clients = static_cast<tnSocket**>(MEMORY_ALLOC(sizeof(tnSocket*) * (size_t)maxClients));
    server->clientCount = 0;
    return 0;
}

bool Network_LocalAddressFacing(const char* peer, char* address, size_t size)
{
    sockaddr_storage target;
    socklen_t targetLength;
    if (peer == nullptr || !MakeAddress(peer, 9, &target, &targetLength)) return false;
    // Connecting a datagram socket only chooses the route: nothing is sent.
    int fd = socket(target.ss_family, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_storage local;
    socklen_t localLength = sizeof local;
    // Once connected, the socket has the local address of the chosen route, which getsockname then
    // reads.
    bool found = connect(fd, reinterpret_cast<sockaddr*>(&target), targetLength) == 0 &&
                 getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0;
    close(fd);
    if (!found) return false;
    AddressText(&local, address, size);
    return address[0] != '\0';
}

static bool Readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    // The timeout of 0 makes poll return at once. Hang-ups and errors count as readable so that
    // the following recv reports them and the client is dropped.
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

static void AcceptClients(tnServer* server)
{
    while (Readable(server->listenFd)) {
        sockaddr_storage peer;
        socklen_t peerLength = sizeof peer;
        int fd = accept(server->listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength);
        if (fd < 0) return;
        char address[64];
        AddressText(&peer, address, sizeof address);
        // A refused client is accepted and then closed: left in the queue, it would keep the
        // listener readable. The count check also keeps the store below inside the array of
        // maxClients entries.
        if (server->clientCount >= server->maxClients ||
            (server->acceptPeer != nullptr && !server->acceptPeer(address))) {
            close(fd);
            continue;
        }
        tnSocket* client = Socket_New(fd, eSocketType_TCP);
        client->answerBuffer = new Buffer_Standard(kAnswerBufferSize, eBuffer_Grow, 1);
        server->clients[server->clientCount++] = client;
        if (server->debugMode && server->onConnect) server->onConnect();
    }
}

// Closing the gap keeps the clients in order and puts the next one at this index, which is why
// tnServer_Process does not advance after a drop. onDisconnect runs when the client is already
// gone.
static void DropClient(tnServer* server, int index)
{
    Socket_Delete(server->clients[index]);
    for (int i = index + 1; i < server->clientCount; i++) server->clients[i - 1] = server->clients[i];
    server->clientCount--;
    if (server->debugMode && server->onDisconnect) server->onDisconnect();
}

static uint32_t WordAt(const uint8_t* bytes, int index)
{
    uint32_t word;
    // Copied because a packet may start at an offset that is not aligned for a word. The index
    // counts words: 2 reads bytes 8 to 11.
    memcpy(&word, bytes + index * 4, 4);
    return word;
}

// Handles every complete packet at the front of the client's bytes; false
// when the stream cannot be a debugger's (the connection is then dropped).
static bool HandlePackets(tnServer* server, tnSocket* client)
{
    int offset = 0;
    bool healthy = true;
    // 12 bytes are the three words needed to recognise a packet and learn its size.
    while (client->receivedCount - offset >= 12) {
        const uint8_t* packet = client->received + offset;
        if (WordAt(packet, 0) != DEBUG_PACKET_MAGIC || WordAt(packet, 1) != DEBUG_REQUEST_WORD) {
            // Not debugger data: the stand-in has no other use for it.
            offset = client->receivedCount;
            break;
        }
        uint32_t size = WordAt(packet, 2);
        // The size counts the whole packet with its header. The lower bound makes each round
        // advance, so a size of 0 cannot loop forever; the upper one rejects packets the receive
        // buffer is not meant to hold.
        if (size < (uint32_t)DEBUG_REQUEST_HEADER_SIZE || size > (uint32_t)NETWORK_MAX_PACKET_SIZE) {
            healthy = false;
            break;
        }
        // The rest has not arrived yet; the bytes stay for the next read.
        if ((uint32_t)(client->receivedCount - offset) < size) break;
        client->answerBuffer->Seek(0, 0);
        // The packet pointer leads into the receive buffer and holds only during the call, since
        // the bytes are moved afterwards.
        if (server->onPacket) server->onPacket(client, client->answerBuffer, packet, (int)size);
        offset += (int)size;
    }
    if (offset > 0) {
        // With 1000 bytes that hold a valid 600-byte packet and 400 bytes of the next, offset is
        // 600 and the 400 move to the front. The ranges can overlap, hence memmove.
        memmove(client->received, client->received + offset, (size_t)(client->receivedCount - offset));
        client->receivedCount -= offset;
    }
    return healthy;
}

// Reads what has arrived; false when the peer closed or the stream is bad.
static bool ReadClient(tnServer* server, tnSocket* client)
{
    while (Readable(client->fd)) {
        if (client->receivedCapacity - client->receivedCount < 4096) {
            // The capacity doubles from 8192 whenever fewer than 4096 bytes are free. At this
            // limit more bytes are waiting than the largest packet has, so the client is dropped
            // instead of taking ever more memory.
            if (client->receivedCapacity >= NETWORK_MAX_PACKET_SIZE + 4096) return false;
            int grown = client->receivedCapacity > 0 ? client->receivedCapacity * 2 : 8192;
            client->received = static_cast<uint8_t*>(MEMORY_REALLOC(client->received, (size_t)grown));
            client->receivedCapacity = grown;
        }
        ssize_t got = recv(client->fd, client->received + client->receivedCount,
                           (size_t)(client->receivedCapacity - client->receivedCount), MSG_DONTWAIT);
        // Nothing to read after all: Readable is asked again and ends the loop if that is still
        // so. A result of 0 below means that the peer closed the connection.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) return false;
        client->receivedCount += (int)got;
        if (server->debugMode && !HandlePackets(server, client)) return false;
    }
    return true;
}

void tnServer_Process(tnServer* server)
{
    if (server == nullptr || server->listenFd < 0) return;
    AcceptClients(server);
    for (int i = 0; i < server->clientCount;) {
        if (ReadClient(server, server->clients[i]))
            i++;
        else
            DropClient(server, i);
    }
}

int Network_CreateSocket(int type)
{
    if (type != eSocketType_UDP && type != eSocketType_TCP) return -1;
    for (int i = 0; i < NETWORK_SOCKET_SLOTS; i++) {
        if (g_NetworkSockets[i].inUse) continue;
        int fd = socket(AF_INET, type == eSocketType_UDP ? SOCK_DGRAM : SOCK_STREAM, 0);
        if (fd < 0) return -1;
        // The slot is taken only after the system socket exists, so a failure leaves it free.
        g_NetworkSockets[i].inUse = 1;
        g_NetworkSockets[i].socket = Socket_New(fd, type);
        return i;
    }
    return -1;
}

// An unused or out-of-range index does nothing, so destroying twice in a row has no effect. A
// freed index can be given out again, and an old copy of it then names the new socket.
void Network_DestroySocket(int index)
{
    if (index < 0 || index >= NETWORK_SOCKET_SLOTS || !g_NetworkSockets[index].inUse) return;
    Socket_Delete(g_NetworkSockets[index].socket);
    g_NetworkSockets[index].inUse = 0;
    g_NetworkSockets[index].socket = nullptr;
}
