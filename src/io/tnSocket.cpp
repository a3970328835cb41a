// Sockets, framing, reassembly, connects and the handshake: see the header.
#include "io/tnSocket.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "core/Timing.h"
#include "io/Buffer_Manager.h"
#include "io/Function_Network.h"
#include "io/IBuffer.h"
#include "io/Reliable.h"
#include "io/tnServer.h"

// Carries the network traffic of one socket at a time, from opening a descriptor to handing
// received data to the script as a network event. Incoming TCP bytes gather in the socket's
// receive buffer until a header's announced size is reached, then go to a server or to
// tnSocket_DeliverData; datagrams go to delivery one by one. Outgoing TCP bytes go straight to the
// system, and what it will not take waits in a chunk queue that later sends and the close try to
// empty. A client connect runs either as a blocking wait or as small steps driven by
// tnSocket_PollConnect. Events can destroy the socket under work, so code that goes on after one
// needs the socket held between tnSocket_BeginUse and tnSocket_EndUse and checks doomed.
const char NETWORK_GREETING[18] = "LC:Brimel-Connect";
// Six bytes with no closing zero, unlike the greeting, whose 18 bytes include one. It differs from
// the greeting at the fifth byte, which is how a waiting client tells the two apart early.
const char NETWORK_REFUSAL[6] = {'L', 'C', ':', 'B', 'Y', 'E'};

// While set, each delivered packet and each payload given to tnSocket_SendPacket is dumped in hex
// to the debug console.
bool g_NetworkDebug;
// Holds either an errno value or a getaddrinfo code, depending on which step failed. Creating any
// socket resets it to 0, so read it before making another.
int g_NetworkLastError;

// In microseconds, the unit of Timing_GetTime here: 5 seconds for each of the two waits of the
// blocking handshake.
static const int64_t kHandshakeWait = 5000000;

static void DropQueue(tnSocket* socket);

// Reads in the machine's own byte order, as WriteHeader writes. The memcpy lets the bytes lie at
// any alignment, which a pointer cast would not.
static uint32_t WordAt(const uint8_t* bytes, int index)
{
    uint32_t word;
    memcpy(&word, bytes + index * 4, 4);
    return word;
}

// ---- Construction and teardown ----

tnSocket* tnSocket_New(int type)
{
    // The fields not set below (buffers, queue, busy, doomed) are later read as zero or null, so
    // this relies on MEMORY_ALLOC giving cleared memory.
    tnSocket* socket = static_cast<tnSocket*>(MEMORY_ALLOC(sizeof(tnSocket)));
    socket->descriptor = -1;
    socket->secondDescriptor = -1;
    socket->type = type;
    socket->id = -1;
    socket->receiveTimeout = 120;
    socket->sendTimeout = 120;
    g_NetworkLastError = 0;
    return socket;
}

// The new socket takes over the descriptor and closes it when it is closed or freed. Without a
// buffer, tnSocket_ReadPackets returns at once until tnSocket_AllocReceiveBuffer has been called.
tnSocket* tnSocket_InitAccepted(int descriptor, int type, bool withBuffer)
{
    tnSocket* socket = tnSocket_New(type);
    socket->descriptor = descriptor;
    if (withBuffer) tnSocket_AllocReceiveBuffer(socket, 4096);
    return socket;
}

// Leaves -1 behind, so closing twice does nothing the second time and cannot hit a descriptor
// number the system has since given to something else.
static void CloseDescriptor(int* descriptor)
{
    if (*descriptor < 0) return;
    shutdown(*descriptor, SHUT_RDWR);
    close(*descriptor);
    *descriptor = -1;
}

static void Delete(tnSocket* socket)
{
    // What the system takes now still reaches the peer after the close.
    tnSocket_Flush(socket);
    CloseDescriptor(&socket->descriptor);
    CloseDescriptor(&socket->secondDescriptor);
    MEMORY_FREE(socket->receiveBuffer);
    MEMORY_FREE(socket->deliveryCopy);
    MEMORY_FREE(socket->sendBuffer);
    DropQueue(socket);
    delete socket->packetBuffer;
    MEMORY_FREE(socket);
}

// Frees the socket now, or only marks it when somebody holds it. A held socket loses its
// descriptor at once, so no more traffic passes, but its memory and buffers stay valid until the
// last tnSocket_EndUse.
void tnSocket_Free(tnSocket* socket)
{
    if (socket == nullptr) return;
    if (socket->busy > 0) {
        // Must come before the close: once the descriptor is gone, the flush in Delete can only
        // drop what still waits.
        tnSocket_Flush(socket);
        CloseDescriptor(&socket->descriptor);
        socket->doomed = 1;
        return;
    }
    Delete(socket);
}

// Holds nest: each call needs its own tnSocket_EndUse, and only the last one may free the socket.
void tnSocket_BeginUse(tnSocket* socket) { socket->busy++; }

// True means the socket has just been freed and the caller must not touch it again. That happens
// only when the last hold ends on a socket that tnSocket_Free marked meanwhile.
bool tnSocket_EndUse(tnSocket* socket)
{
    if (--socket->busy > 0 || !socket->doomed) return false;
    Delete(socket);
    return true;
}

void tnSocket_Startup() {}

// Replaces the buffer and loses what it held, whereas GrowReceiveBuffer keeps the contents. The
// gathered count is not reset, so this belongs before reading starts.
void tnSocket_AllocReceiveBuffer(tnSocket* socket, int size)
{
    MEMORY_FREE(socket->receiveBuffer);
    socket->receiveBuffer = static_cast<uint8_t*>(MEMORY_ALLOC((size_t)size));
    socket->receiveSize = size;
}

bool tnSocket_CreateDescriptor(tnSocket* socket)
{
    if (socket->type == eSocketType_UDP)
        socket->descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, IPPROTO_UDP);
    else
        socket->descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, IPPROTO_TCP);
    return socket->descriptor >= 0;
}

// False only when no descriptor could be made. A refused TCP option still gives true, but ends the
// set-up early, before the time-outs are applied.
bool tnSocket_CreateServerSocket(tnSocket* socket)
{
    socket->descriptor =
        ::socket(AF_INET, (socket->type == eSocketType_UDP ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK, 0);
    if (socket->descriptor < 0) return false;
    int on = 1;
    // Lets a restarted server bind its port again while old connections on it are still in their
    // closing wait.
    setsockopt(socket->descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (socket->type == eSocketType_TCP) {
        if (setsockopt(socket->descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return true;
        // Lingering is off: close returns at once and the system goes on sending, in the
        // background, what it had already taken.
        linger off = {0, 0};
        if (setsockopt(socket->descriptor, SOL_SOCKET, SO_LINGER, &off, sizeof off) != 0) return true;
    }
    tnSocket_ApplyTimeouts(socket);
    return true;
}

// Ends the connection but keeps the socket and its buffers. A later tnSocket_Connect finds the
// descriptor at -1 and makes a new one. Queued bytes the system does not take in this one flush
// are lost.
void tnSocket_Close(tnSocket* socket)
{
    tnSocket_Flush(socket);
    CloseDescriptor(&socket->descriptor);
    DropQueue(socket);
}

// A numeric IPv4 or IPv6 address with a port.
static bool MakeAddress(const char* address, int port, sockaddr_storage* out, socklen_t* length)
{
    // Clears the fields that are not set below, such as the IPv6 scope and flow label.
    memset(out, 0, sizeof *out);
    sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(out);
    if (address == nullptr || inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
        if (address == nullptr) v4->sin_addr.s_addr = htonl(INADDR_ANY);
        v4->sin_family = AF_INET;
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

static int PortOf(const sockaddr_storage* address)
{
    if (address->ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
}

// A numeric address as text, IPv4-mapped addresses in their IPv4 form.
static void AddressText(const sockaddr_storage* peer, char* text, int size)
{
    // Stays empty for any other address family, so callers can take an empty text as "no address".
    text[0] = '\0';
    if (peer->ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(peer)->sin_addr, text, (socklen_t)size);
    } else if (peer->ss_family == AF_INET6) {
        const in6_addr* address = &reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(address))
            inet_ntop(AF_INET, address->s6_addr + 12, text, (socklen_t)size);
        else
            inet_ntop(AF_INET6, address, text, (socklen_t)size);
    }
}

// Returns 0, -1 for a bad port or address or a socket that could not be remade, or the negated
// errno of a failed bind. On success socket->port is the port really bound.
int tnSocket_Bind(tnSocket* socket, int port, const char* address)
{
    sockaddr_storage local;
    socklen_t length;
    // The range is checked before the port is cut to 16 bits; otherwise 65536 would silently
    // become 0, which asks the system to choose.
    if (port < 0 || port > 65535 || !MakeAddress(address, port, &local, &length)) return -1;
    if (socket->descriptor >= 0 && local.ss_family != AF_INET) {
        // The server socket was made for IPv4: remake it for the address's family.
        int kind = socket->type == eSocketType_UDP ? SOCK_DGRAM : SOCK_STREAM;
        int fd = ::socket(local.ss_family, kind | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The old descriptor goes only after the new one exists, so a failure above leaves the
        // socket as it was.
        CloseDescriptor(&socket->descriptor);
        socket->descriptor = fd;
    }
    if (bind(socket->descriptor, reinterpret_cast<sockaddr*>(&local), length) != 0) {
        // Kept at once, because the console output below may change errno.
        int error = errno;
        dbg_csol->Output("Error: Socket %d Can't bind port %d -- %d\n", socket->descriptor, port, error);
        return -error;
    }
    // Asks the system for the port, since a request for port 0 is filled with one of its own
    // choice.
    length = sizeof local;
    getsockname(socket->descriptor, reinterpret_cast<sockaddr*>(&local), &length);
    socket->port = PortOf(&local);
    return 0;
}

int tnSocket_Listen(tnSocket* socket, int backlog)
{
    if (listen(socket->descriptor, backlog) == 0) return 0;
    dbg_csol->Output("Error: Can't listen to socket\n");
    return -1;
}

int tnSocket_ApplyTimeouts(tnSocket* socket)
{
    // The time-outs are in milliseconds.
    timeval read = {socket->receiveTimeout / 1000, (socket->receiveTimeout % 1000) * 1000};
    timeval write = {socket->sendTimeout / 1000, (socket->sendTimeout % 1000) * 1000};
    int result = setsockopt(socket->descriptor, SOL_SOCKET, SO_RCVTIMEO, &read, sizeof read);
    if (result == 0) result = setsockopt(socket->descriptor, SOL_SOCKET, SO_SNDTIMEO, &write, sizeof write);
    return result;
}

// ---- Reading ----

int tnSocket_Pending(tnSocket* socket)
{
    int pending = 0;
    if (socket->descriptor < 0 || ioctl(socket->descriptor, FIONREAD, &pending) != 0) return 0;
    return pending;
}

// Never waits, even on a blocking descriptor. The size check matters for the result: a receive of
// 0 bytes would return 0, which callers take as the peer having closed.
int tnSocket_Recv(tnSocket* socket, void* buffer, int size)
{
    if (socket->descriptor < 0 || size <= 0) return -1;
    return (int)recv(socket->descriptor, buffer, (size_t)size, socket->flags | MSG_DONTWAIT);
}

int tnSocket_RecvFrom(tnSocket* socket, void* buffer, int size)
{
    if (socket->descriptor < 0 || size <= 0) return -1;
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    int got = (int)recvfrom(socket->descriptor, buffer, (size_t)size, socket->flags | MSG_DONTWAIT,
                            reinterpret_cast<sockaddr*>(&from), &length);
    // Each datagram, even an empty one, overwrites the socket's address and port with its
    // sender's, so they must be used before the next receive.
    if (got >= 0) {
        AddressText(&from, socket->address, (int)sizeof socket->address);
        socket->port = PortOf(&from);
    }
    return got;
}

// False, with the buffer as it was, when no memory can be had.
static bool GrowReceiveBuffer(tnSocket* socket, int size)
{
    // The buffer never shrinks, so receiveSize is the largest size reached so far.
    if (size <= socket->receiveSize) return true;
    if (!MEMORY_GROW(socket->receiveBuffer, (size_t)size)) return false;
    memset(socket->receiveBuffer + socket->receiveSize, 0, (size_t)(size - socket->receiveSize));
    socket->receiveSize = size;
    return true;
}

// Whole size of the packet a header announces, 0 for none, -1 when the size
// cannot be right (too large or smaller than the header).
static int64_t AnnouncedSize(const uint8_t* header)
{
    // The two header forms count differently. The third word of a framed packet is its payload
    // alone, so the header is added; that of a debugger packet is already the whole size.
    uint32_t magic = WordAt(header, 0), second = WordAt(header, 1), third = WordAt(header, 2);
    int64_t size, smallest = NETWORK_HEADER_SIZE;
    if (magic == NETWORK_HEADER_MAGIC && second == (uint32_t)NETWORK_HEADER_SIZE) {
        // Added in 64 bits: a third word of 0xFFFFFFFF would wrap to a small size in 32 bits and
        // pass the limit below.
        size = (int64_t)third + NETWORK_HEADER_SIZE;
    } else if (magic == DEBUG_PACKET_MAGIC && second == DEBUG_REQUEST_WORD) {
        size = third;
        smallest = DEBUG_REQUEST_HEADER_SIZE;
    } else {
        return 0;
    }
    if (size < smallest || size > NETWORK_MAX_PACKET_SIZE) return -1;
    return size;
}

// Whether the first count bytes (fewer than a header) can begin a header:
// TCP may cut one anywhere, so such bytes wait for the rest.
static bool CouldBeHeader(const uint8_t* bytes, int count)
{
    // Only the first two words are fixed. The third is a length that can hold any value, so it is
    // not compared.
    const uint32_t forms[2][2] = {{NETWORK_HEADER_MAGIC, (uint32_t)NETWORK_HEADER_SIZE},
                                  {DEBUG_PACKET_MAGIC, DEBUG_REQUEST_WORD}};
    for (const auto& form : forms) {
        uint8_t start[8];
        memcpy(start, form, sizeof start);
        // With 3 bytes there, 3 are compared; with 8 or more, the 8 fixed ones. A single differing
        // byte rules that form out.
        if (memcmp(bytes, start, (size_t)(count < 8 ? count : 8)) == 0) return true;
    }
    return false;
}

// Adds to the header bytes gathered so far, possibly over several calls. Returns 1 when expected
// is set (the packet's whole size, or -1 for unframed bytes), 2 when a cut header must wait, 0
// when nothing could be read, -1 for an impossible size and -2 when the peer has closed.
int tnSocket_ReadHeader(tnSocket* socket)
{
    if (!GrowReceiveBuffer(socket, NETWORK_HEADER_SIZE)) return 0;
    // Asks only for the missing header bytes, so nothing beyond the header is taken before the
    // packet's size is known.
    int got = tnSocket_Recv(socket, socket->receiveBuffer + socket->gathered, NETWORK_HEADER_SIZE - socket->gathered);
    if (got == 0) return -2;
    if (got < 0) return 0;
    socket->gathered += got;
    if (socket->gathered < NETWORK_HEADER_SIZE) {
        if (CouldBeHeader(socket->receiveBuffer, socket->gathered)) return 2;
        socket->expected = -1;
        return 1;
    }
    int64_t size = AnnouncedSize(socket->receiveBuffer);
    if (size < 0) return -1;
    // Before its handshake reply a server's client holds no more than its
    // first buffer: the reply is 16 bytes, and no packet is taken yet.
    if (socket->state == eSocketState_Greeted && size > socket->receiveSize) return -1;
    // The buffer grows as the packet's bytes arrive (see tnSocket_ReadPackets).
    socket->expected = size > 0 ? (int)size : -1;
    return 1;
}

// One packet or piece to its reader; false when the socket went meanwhile.
static bool HandOn(tnSocket* socket, tnServer* server)
{
    // The count is saved and the state cleared before the reader runs, so whatever the reader does
    // with this socket finds it ready for a new header. Reading doomed afterwards needs the caller
    // to hold the socket; without a hold it could already be freed.
    int gathered = socket->gathered;
    socket->expected = 0;
    socket->gathered = 0;
    if (server != nullptr)
        tnServer_HandleData(server, socket, socket->receiveBuffer, gathered);
    else
        tnSocket_DeliverData(socket, gathered, nullptr);
    return !socket->doomed;
}

// The stream cannot be followed any further: the connection ends.
static int Abandon(tnSocket* socket, const char* why)
{
    // Logged before the close, and the state is cleared so that a later connection on this socket
    // does not begin in the middle of the old packet.
    err_csol->Output("Network: %s from %s, closing\n", why, socket->address);
    socket->expected = 0;
    socket->gathered = 0;
    tnSocket_Close(socket);
    return 0;
}

// Reads until the system has nothing more, handing on each whole packet. An unfinished packet
// stays in the buffer, with expected and gathered, for the next call. Returns 1 when bytes came; 0
// when none came, when the stream was abandoned, and when the peer's close was met while reading a
// header, even if this call had handed on packets before it. The caller must hold the socket.
int tnSocket_ReadPackets(tnSocket* socket, tnServer* server)
{
    if (socket->receiveBuffer == nullptr || socket->descriptor < 0) return 0;
    int read = 0;
    for (;;) {
        // 0 means that no header has been settled yet, above 0 is a packet's whole size, and -1
        // stands for bytes without framing.
        if (socket->expected == 0) {
            int header = tnSocket_ReadHeader(socket);
            if (header == -2) {
                // The peer closed: bytes that only looked like the start of
                // a header were its last data.
                if (socket->gathered > 0) HandOn(socket, server);
                return 0;
            }
            if (header == 0) return read;
            // A header cut short waits for its rest.
            if (header == 2) return 1;
            if (header < 0) return Abandon(socket, "packet of an impossible size");
            read = 1;
        }
        // A non-blocking read says itself when nothing is there: no separate
        // query of the pending count per packet.
        int want = socket->expected > 0 && socket->expected < socket->receiveSize ? socket->expected
                                                                                   : socket->receiveSize;
        // A packet that is only a header is complete already. Reading 0 bytes would return -1 and
        // leave the loop before the packet is handed on.
        if (want > socket->gathered) {
            int got = tnSocket_Recv(socket, socket->receiveBuffer + socket->gathered, want - socket->gathered);
            if (got < 1) break;
            socket->gathered += got;
            read = 1;
        }
        if (socket->expected > 0 && socket->gathered >= socket->expected) {
            if (!HandOn(socket, server)) return 1;
            continue;
        }
        if (socket->gathered >= socket->receiveSize) {
            // The buffer grows with the bytes that have come, never to a size
            // a header merely announces.
            if (socket->expected < 0 && socket->receiveSize >= NETWORK_MAX_PACKET_SIZE) break;
            // For a packet of 10000 bytes a buffer of 4096 grows to 8192, and then to 10000 rather
            // than 16384.
            int64_t size = (int64_t)socket->receiveSize * 2;
            if (socket->expected > 0 && size > socket->expected) size = socket->expected;
            if (size > NETWORK_MAX_PACKET_SIZE) size = NETWORK_MAX_PACKET_SIZE;
            if (!GrowReceiveBuffer(socket, (int)size)) {
                // Unframed bytes go on in the pieces there are; a packet
                // that cannot be held whole ends the connection.
                if (socket->expected < 0) break;
                return Abandon(socket, "no memory for a packet");
            }
        }
    }
    // The packet is not complete: it stays where it is and the next call goes on filling it.
    if (socket->expected > 0) return read;
    // Unframed bytes have no known end, so all that has come goes on as one piece. The socket is
    // not touched after that, so the result of HandOn is not needed.
    if (socket->gathered > 0) {
        HandOn(socket, server);
        return 1;
    }
    return read;
}

// Reads datagrams until none waits. Each is delivered before the next is received, because they
// share one buffer and one sender address.
void tnSocket_ReadUDP(tnSocket* socket)
{
    if (socket->receiveBuffer == nullptr) return;
    for (;;) {
        // The pending count is the next datagram's size, 0 for an empty one
        // as for none: only the receive tells them apart.
        int pending = tnSocket_Pending(socket);
        // The buffer must hold the whole datagram, since the system discards what does not fit. It
        // grows by at least 32768 bytes: from 4096, a datagram of 9000 makes it 36864.
        if (pending > socket->receiveSize &&
            !GrowReceiveBuffer(socket, pending > socket->receiveSize + 32768 ? pending : socket->receiveSize + 32768))
            return;
        int got = tnSocket_RecvFrom(socket, socket->receiveBuffer, socket->receiveSize);
        if (got < 0) return;
        // An empty datagram carries nothing to deliver.
        if (got == 0) continue;
        if (socket->reliable) {
            int offset = 0;
            // A false result means there is nothing to deliver from this datagram. Otherwise the
            // data starts at offset, after what the reliable layer put in front.
            if (Reliable_Receive(socket->id, socket->receiveBuffer, got, socket->address, socket->port, &offset))
                tnSocket_DeliverData(socket, got - offset, socket->receiveBuffer + offset);
        } else {
            tnSocket_DeliverData(socket, got, nullptr);
        }
        // The event may have freed the socket. This check relies on the caller holding it;
        // otherwise the memory could be gone.
        if (socket->doomed) return;
    }
}

// Reads up to n bytes to the start of the receive buffer, without looking at framing, and returns
// how many came. It stops early when nothing more waits and does not wait for the rest; an n of 0
// or less reads nothing.
int tnSocket_ReadAvailable(tnSocket* socket, int n)
{
    if (socket->receiveBuffer == nullptr) return 0;
    int read = 0;
    for (;;) {
        int pending = tnSocket_Pending(socket);
        if (pending <= 0) break;
        int room = socket->receiveSize - read;
        // Makes room for all that waits and 16384 bytes more. With a buffer of 4096 already full
        // and 1000 bytes pending, the new size is 4096 + 1000 + 16384 = 21480.
        if (pending > room && !GrowReceiveBuffer(socket, socket->receiveSize + pending - room + 16384)) break;
        room = socket->receiveSize - read;
        int want = n - read < room ? n - read : room;
        int got = tnSocket_Recv(socket, socket->receiveBuffer + read, want);
        if (got < 1) break;
        read += got;
        if (read >= n) break;
    }
    return read;
}

// Finds the payload in a received piece. Data without a framed header, debugger packets included,
// counts as payload from its first byte.
void Network_FramedPayload(const uint8_t* data, int length, int* offset, int* size)
{
    *offset = 0;
    *size = length;
    if (length < NETWORK_HEADER_SIZE || WordAt(data, 0) != NETWORK_HEADER_MAGIC ||
        WordAt(data, 1) != (uint32_t)NETWORK_HEADER_SIZE)
        return;
    // The header's length is the peer's word: only the bytes really there count.
    uint32_t announced = WordAt(data, 2);
    // Unsigned on both sides, so a huge announced length cannot turn negative and always loses to
    // the bytes that are there.
    uint32_t there = (uint32_t)(length - NETWORK_HEADER_SIZE);
    *offset = NETWORK_HEADER_SIZE;
    *size = (int)(announced < there ? announced : there);
}

// Turns one received piece into a buffer holding only its payload and fires the data event with
// it. Null data means the start of the receive buffer. The buffer lives only for the event, so a
// script that wants the data later must copy it.
void tnSocket_DeliverData(tnSocket* socket, int length, const uint8_t* data)
{
    if (data == nullptr) data = socket->receiveBuffer;
    if (length < 0 || data == nullptr) return;
    if (g_NetworkDebug) {
        dbg_csol->Output("RCV : ");
        Network_HexDump(data, length);
    }
    // The copy's memory is kept for later packets and grows only when a longer one comes.
    if (length > socket->deliverySize) {
        // No memory for the copy: the packet is dropped.
        if (!MEMORY_GROW(socket->deliveryCopy, (size_t)length)) return;
        socket->deliverySize = length;
    }
    if (length > 0) memcpy(socket->deliveryCopy, data, (size_t)length);
    int offset, size;
    Network_FramedPayload(socket->deliveryCopy, length, &offset, &size);
    int index = Buffer_Create(size, eBuffer_Fixed, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return;
    if (size > 0) memcpy(buffer->data, socket->deliveryCopy + offset, (size_t)size);
    buffer->usedSize = size;
    BufferRef made = Buffer_Ref(index);
    // The event may run script that frees this socket, so nothing below touches it.
    Network_FireDataEvent(socket, index, size);
    // The script may have deleted the buffer and its slot gone to another.
    Buffer_DeleteRef(made);
}

// ---- Sending ----

// The send queue: a list of chunks, so a growing queue never copies what it
// holds; bytes [head, tail) of each chunk wait.
struct tnSendChunk {
    tnSendChunk* next;
    // Moves up as the system takes bytes. The space before it is not used again; the chunk is
    // freed when head reaches tail.
    int head;
    // Moves up as bytes are added, to kChunkSize at most.
    int tail;
    // The first byte of kChunkSize bytes: Enqueue allocates the chunk that much longer than this
    // declaration shows.
    uint8_t bytes[1];
};
static const int kChunkSize = 65536;

int tnSocket_QueuedBytes(const tnSocket* socket) { return socket->queued; }

// Bytes the system took (0 when it takes none now), or -1 when the
// connection has failed.
static int SendSome(tnSocket* socket, const uint8_t* data, int length)
{
    // MSG_NOSIGNAL turns a send to a closed connection into an error result instead of a SIGPIPE,
    // which would end the process by default.
    ssize_t sent = send(socket->descriptor, data, (size_t)length, socket->flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return (int)sent;
    // These three mean "not now" and the bytes are kept for later. Other errors count as a lost
    // connection.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

static void FreeChunks(tnSendChunk* chunk)
{
    while (chunk != nullptr) {
        tnSendChunk* next = chunk->next;
        MEMORY_FREE(chunk);
        chunk = next;
    }
}

// Forgets the waiting bytes without sending them. Both ends and the count are cleared together, as
// Enqueue appends to queueLast whenever it is not null.
static void DropQueue(tnSocket* socket)
{
    FreeChunks(socket->queueFirst);
    socket->queueFirst = socket->queueLast = nullptr;
    socket->queued = 0;
}

// All of it or nothing: the chunks it needs are had before any byte moves.
static bool Enqueue(tnSocket* socket, const uint8_t* data, int length)
{
    tnSendChunk* last = socket->queueLast;
    // Free space at the end of the last chunk, filled before new chunks are used.
    int room = last != nullptr ? kChunkSize - last->tail : 0;
    tnSendChunk* added = nullptr;
    tnSendChunk** link = &added;
    // One chunk per started 65536 bytes beyond that room. With a tail at 60000 the room is 5536;
    // 140000 bytes leave 134464, so three chunks are made and filled with 65536, 65536 and 3392.
    // The new chunks' next, head and tail are used as zero without being set, which relies on
    // cleared memory from MEMORY_ALLOC.
    for (int more = length - room; more > 0; more -= kChunkSize) {
        tnSendChunk* chunk = static_cast<tnSendChunk*>(MEMORY_ALLOC(offsetof(tnSendChunk, bytes) + kChunkSize));
        if (chunk == nullptr) {
            FreeChunks(added);
            return false;
        }
        *link = chunk;
        link = &chunk->next;
    }
    // When the room was enough, added is null and the last chunk simply stays the last.
    if (last != nullptr) last->next = added;
    else socket->queueFirst = added;
    for (tnSendChunk* chunk = last != nullptr ? last : added; length > 0; chunk = chunk->next) {
        int take = kChunkSize - chunk->tail < length ? kChunkSize - chunk->tail : length;
        memcpy(chunk->bytes + chunk->tail, data, (size_t)take);
        chunk->tail += take;
        data += take;
        length -= take;
        socket->queued += take;
        socket->queueLast = chunk;
    }
    return true;
}

// Sends waiting bytes in order until the queue is empty or the system takes no more; both give
// true, so tnSocket_QueuedBytes tells whether some remain. False means the connection failed or
// there is no descriptor, and the queue has been dropped.
bool tnSocket_Flush(tnSocket* socket)
{
    while (socket->queueFirst != nullptr) {
        tnSendChunk* chunk = socket->queueFirst;
        int waiting = chunk->tail - chunk->head;
        int sent = socket->descriptor >= 0 ? SendSome(socket, chunk->bytes + chunk->head, waiting) : -1;
        if (sent < 0) {
            DropQueue(socket);
            return false;
        }
        chunk->head += sent;
        socket->queued -= sent;
        // Only part of the chunk was taken, so the system is full for now; trying again here would
        // only spin.
        if (chunk->head < chunk->tail) return true;
        socket->queueFirst = chunk->next;
        // Otherwise queueLast would point at the chunk freed below and the next Enqueue would
        // write into it.
        if (socket->queueFirst == nullptr) socket->queueLast = nullptr;
        MEMORY_FREE(chunk);
    }
    return true;
}

// For TCP, returns length once all bytes are with the system or in the queue, so success does not
// mean that the peer has them. -1 means refused or failed. Datagram sockets skip the queue and
// return what the system says.
int tnSocket_Send(tnSocket* socket, const void* data, int length)
{
    if (socket == nullptr || socket->descriptor < 0 || length < 0) return -1;
    if (socket->type != eSocketType_TCP)
        return (int)send(socket->descriptor, data, (size_t)length, socket->flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    // Bytes already waiting go first; a send is taken whole or not at all, so
    // the peer never sees part of a packet followed by another.
    if (!tnSocket_Flush(socket)) return -1;
    int waiting = tnSocket_QueuedBytes(socket);
    // Written as a subtraction because waiting + length could overflow an int for a very large
    // length.
    if (length > NETWORK_SEND_QUEUE_LIMIT - waiting) {
        err_csol->Output("Network: send of %d bytes to %s refused, %d bytes still wait for the peer\n", length,
                         socket->address, waiting);
        return -1;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // New bytes may go out directly only when none wait; otherwise they would overtake the queued
    // ones and break the order of the stream.
    int sent = waiting == 0 ? SendSome(socket, bytes, length) : 0;
    if (sent < 0) return -1;
    if (sent < length && !Enqueue(socket, bytes + sent, length - sent)) {
        err_csol->Output("Network: no memory to queue %d bytes for %s\n", length - sent, socket->address);
        // Part of it is out and the rest has no room: the stream cannot go
        // on framed, so it ends.
        if (sent > 0) tnSocket_Close(socket);
        return -1;
    }
    return length;
}

static bool GrowSendBuffer(tnSocket* socket, int size)
{
    if (size <= socket->sendSize) return true;
    if (!MEMORY_GROW(socket->sendBuffer, (size_t)size)) return false;
    socket->sendSize = size;
    return true;
}

// The length written is that of the payload alone; AnnouncedSize adds the header again on the
// receiving side.
static void WriteHeader(uint8_t* to, int length)
{
    uint32_t header[3] = {NETWORK_HEADER_MAGIC, (uint32_t)NETWORK_HEADER_SIZE, (uint32_t)length};
    memcpy(to, header, sizeof header);
}

// Returns the bytes accepted, header included, or -1. Header and payload are joined in one buffer
// so that tnSocket_Send takes or refuses them together.
int tnSocket_SendPacket(tnSocket* socket, const void* payload, int length)
{
    // A longer payload would make a packet that AnnouncedSize calls impossible, and the receiver
    // would end the connection.
    if (length < 0 || length > NETWORK_MAX_PACKET_SIZE - NETWORK_HEADER_SIZE) return -1;
    if (g_NetworkDebug) {
        dbg_csol->Output("WRI : ");
        Network_HexDump(static_cast<const uint8_t*>(payload), length);
    }
    if (!GrowSendBuffer(socket, length + NETWORK_HEADER_SIZE)) return -1;
    WriteHeader(socket->sendBuffer, length);
    if (length > 0) memcpy(socket->sendBuffer + NETWORK_HEADER_SIZE, payload, (size_t)length);
    return tnSocket_Send(socket, socket->sendBuffer, length + NETWORK_HEADER_SIZE);
}

int tnSocket::SendTo(const char* host, int toPort, const void* data, int length, bool withHeader)
{
    // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP
    // header.
    if (length < 0 || length > 65507) return -1;
    int n = withHeader ? length + NETWORK_HEADER_SIZE : length;
    if (!GrowSendBuffer(this, n)) return -1;
    int at = 0;
    if (withHeader) {
        WriteHeader(sendBuffer, length);
        at = NETWORK_HEADER_SIZE;
    }
    if (length > 0) memcpy(sendBuffer + at, data, (size_t)length);
    int result = tnSocket_SendToRaw(this, host, toPort, sendBuffer, n);
    // On success the count includes the header when one was added; a failure passes on the
    // negative code of tnSocket_SendToRaw.
    return result < 0 ? result : n;
}

// The address is expected in network byte order, as tnSocket_Resolve gives it; the port is in the
// machine's order and converted here.
static bool SendDatagram(int descriptor, uint32_t address, int port, const void* data, int length, int* sent)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons((uint16_t)port);
    ssize_t result =
        sendto(descriptor, data, (size_t)length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&target), sizeof target);
    *sent = (int)result;
    return result >= 0;
}

// Returns 0 when all was sent, -1 when the host has no address, -2 for bad arguments or a refused
// send, and -3 when only part went out. A host given by name is looked up on each call, and that
// lookup can block.
int tnSocket_SendToRaw(tnSocket* socket, const char* host, int port, const void* data, int length)
{
    uint32_t address;
    // Nothing can be sent to a host that has no address.
    if (!tnSocket_Resolve(host, &address)) return -1;
    if (socket->descriptor < 0 || length < 0 || port < 0 || port > 65535) return -2;
    int sent;
    if (!SendDatagram(socket->descriptor, address, port, data, length, &sent)) return -2;
    return sent < length ? -3 : 0;
}

// Returns 0, -3 for bad arguments or a failed send, or -4 for a partial one. The descriptor is
// made at the first call, and only then is broadcasting allowed on it; one that exists already is
// used with the options it has.
int tnSocket_Broadcast(tnSocket* socket, int port, const void* data, int length)
{
    if (socket->descriptor < 0) {
        socket->descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        int on = 1;
        if (socket->descriptor < 0 || setsockopt(socket->descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            dbg_csol->Output("Error setting SO_BROADCAST\n");
    }
    if (length < 0 || port < 0 || port > 65535) return -3;
    int sent;
    if (!SendDatagram(socket->descriptor, htonl(INADDR_BROADCAST), port, data, length, &sent)) return -3;
    return sent < length ? -4 : 0;
}

// ---- Names ----

bool tnSocket_Resolve(const char* host, uint32_t* address)
{
    if (host == nullptr) return false;
    // This name and dotted addresses are settled without asking the resolver, so they cannot
    // block.
    if (strcmp(host, "localhost") == 0) {
        *address = htonl(INADDR_LOOPBACK);
        return true;
    }
    in_addr dotted;
    if (inet_pton(AF_INET, host, &dotted) == 1) {
        *address = dotted.s_addr;
        return true;
    }
    addrinfo hints{};
    // Only IPv4 answers are wanted, which is what makes the cast to sockaddr_in below valid. The
    // first answer is taken.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    int error = getaddrinfo(host, nullptr, &hints, &found);
    if (error != 0 || found == nullptr) {
        g_NetworkLastError = error != 0 ? error : EAI_NONAME;
        return false;
    }
    *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

// Gives the dotted IPv4 text in memory of its own, which belongs to the caller, or null when the
// host cannot be resolved.
char* tnSocket_ResolveText(const char* host)
{
    uint32_t address;
    if (!tnSocket_Resolve(host, &address)) return nullptr;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    char* copy = static_cast<char*>(MEMORY_ALLOC(strlen(text) + 1));
    strcpy(copy, text);
    return copy;
}

// When the peer cannot be asked, for instance because it has already gone, the address is left
// empty rather than stale.
void tnSocket_TakePeerAddress(tnSocket* socket)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    socket->address[0] = '\0';
    if (getpeername(socket->descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        AddressText(&peer, socket->address, (int)sizeof socket->address);
}

// Finds which of this machine's addresses the system would use to reach the peer. The peer must be
// a numeric address; names are not looked up.
bool Network_LocalAddressFacing(const char* peer, char* address, int size)
{
    sockaddr_storage target;
    socklen_t targetLength;
    if (peer == nullptr || !MakeAddress(peer, 9, &target, &targetLength)) return false;
    // Connecting a datagram socket only chooses the route: nothing is sent.
    int fd = ::socket(target.ss_family, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_storage local;
    socklen_t localLength = sizeof local;
    bool found = connect(fd, reinterpret_cast<sockaddr*>(&target), targetLength) == 0 &&
                 getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0;
    close(fd);
    if (!found) return false;
    AddressText(&local, address, size);
    return address[0] != '\0';
}

// ---- The handshake ----

bool Network_IsGreeting(const uint8_t* data, int length)
{
    // The length must be exactly 18, the closing zero included.
    return length == (int)sizeof NETWORK_GREETING && memcmp(data, NETWORK_GREETING, sizeof NETWORK_GREETING) == 0;
}

// Compares the first three words only; the fourth, which Network_WriteReply sets to 0, is not
// looked at.
bool Network_IsReply(const uint8_t* data, int length)
{
    return length >= 12 && WordAt(data, 0) == HANDSHAKE_REPLY_WORD1 && WordAt(data, 1) == HANDSHAKE_REPLY_WORD2 &&
           WordAt(data, 2) == (uint32_t)HANDSHAKE_REPLY_SIZE;
}

// Unlike the reply check, this wants the exact length, so callers read just the answer's size and
// leave later bytes for the packet reader.
bool Network_IsAnswer(const uint8_t* data, int length)
{
    return length == HANDSHAKE_ANSWER_SIZE && WordAt(data, 0) == HANDSHAKE_ANSWER_WORD1 &&
           WordAt(data, 1) == HANDSHAKE_ANSWER_WORD2 && WordAt(data, 2) == (uint32_t)HANDSHAKE_ANSWER_SIZE;
}

void Network_WriteReply(uint8_t reply[HANDSHAKE_REPLY_SIZE])
{
    uint32_t words[4] = {HANDSHAKE_REPLY_WORD1, HANDSHAKE_REPLY_WORD2, (uint32_t)HANDSHAKE_REPLY_SIZE, 0};
    memcpy(reply, words, sizeof words);
}

void Network_WriteAnswer(uint8_t answer[HANDSHAKE_ANSWER_SIZE])
{
    uint32_t words[3] = {HANDSHAKE_ANSWER_WORD1, HANDSHAKE_ANSWER_WORD2, (uint32_t)HANDSHAKE_ANSWER_SIZE};
    memcpy(answer, words, sizeof words);
}

// Returns 0 when connected or, with non-blocking connects, when the attempt is under way and
// tnSocket_PollConnect must finish it. Otherwise it returns the stored lookup error, -1 for a
// failed connection, -5 for a time-out or -6 for a failed wait. Failures after the connect call
// leave the socket closed.
int tnSocket_Connect(tnSocket* socket, const char* host, int port)
{
    uint32_t address;
    if (!tnSocket_Resolve(host, &address)) return g_NetworkLastError;
    inet_ntop(AF_INET, &address, socket->address, sizeof socket->address);
    socket->port = port;
    if (socket->descriptor < 0 && !tnSocket_CreateDescriptor(socket)) return -1;
    // A descriptor that existed before this call may still be blocking, and connect would then
    // wait for as long as the system likes.
    int flags = fcntl(socket->descriptor, F_GETFL, 0);
    fcntl(socket->descriptor, F_SETFL, flags | O_NONBLOCK);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons((uint16_t)port);
    // EINPROGRESS is the normal answer of a non-blocking connect: the attempt goes on and its end
    // shows as the descriptor becoming writable.
    if (connect(socket->descriptor, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 &&
        errno != EINPROGRESS) {
        g_NetworkLastError = errno;
        dbg_csol->Output("socket error connecting %d\n", errno);
        tnSocket_Close(socket);
        return -1;
    }
    if (NetworkConfig.nonBlockingConnects) {
        socket->connectPending = 1;
        socket->connectStart = Timing_GetTime();
        return 0;
    }
    pollfd entry{socket->descriptor, POLLOUT, 0};
    int ready = poll(&entry, 1, NetworkConfig.connectTimeout);
    if (ready == 0) {
        dbg_csol->Output("Socket timeout connecting\n");
        tnSocket_Close(socket);
        return -5;
    }
    if (ready < 0) {
        dbg_csol->Output("Socket error selecting %d\n", errno);
        tnSocket_Close(socket);
        return -6;
    }
    // Writable only says that the attempt has ended. SO_ERROR tells how: 0 for connected,
    // otherwise the error.
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(socket->descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
        // The connection failed: no descriptor is left to talk on.
        g_NetworkLastError = error;
        tnSocket_Close(socket);
        return -1;
    }
    // The descriptor stays non-blocking: sends queue what the peer cannot take yet.
    return 0;
}

// Reads until n bytes of the expected message have come, the bytes stop
// matching it, or the wait is over; the local servers are served meanwhile,
// and their events may destroy the socket (it is held, and the wait ends).
static int WaitForMessage(tnSocket* socket, int n, const uint8_t* prefix, int prefixLength)
{
    int64_t start = Timing_GetTime();
    int read = 0;
    for (;;) {
        if (socket->doomed) return read;
        if (tnSocket_Pending(socket) > 0) {
            // The buffer is filled from its start and must hold all n bytes before any are read.
            if (!GrowReceiveBuffer(socket, n)) return read;
            // Never asks for more than the message, so bytes the peer sends right behind it stay
            // for the packet reader.
            int got = tnSocket_Recv(socket, socket->receiveBuffer + read, n - read);
            if (got > 0) read += got;
            if (read >= n) return read;
            // Compares what has come so far: a refusal matches the greeting for four bytes and
            // fails at the fifth, which ends the wait without the time-out.
            int compare = read < prefixLength ? read : prefixLength;
            if (got < 1 || memcmp(socket->receiveBuffer, prefix, (size_t)compare) != 0) return read;
        }
        if (Timing_GetTime() - start > kHandshakeWait) return read;
        // The peer may be a server in this same process. It could never greet or answer if this
        // loop did not let it run.
        Network_ProcessServers();
        if (socket->doomed) return read;
        pollfd entry{socket->descriptor, POLLIN, 0};
        // Sleeps for at most a millisecond, so the local servers are served often without a busy
        // loop.
        poll(&entry, 1, 1);
    }
}

// The blocking handshake; 0 connected, -1 failed.
static int BlockingHandshake(tnSocket* socket)
{
    if (socket->receiveBuffer == nullptr) tnSocket_AllocReceiveBuffer(socket, NETWORK_SCRIPT_BUFFER_SIZE);
    uint8_t answer[HANDSHAKE_ANSWER_SIZE];
    Network_WriteAnswer(answer);
    int got = WaitForMessage(socket, (int)sizeof NETWORK_GREETING, reinterpret_cast<const uint8_t*>(NETWORK_GREETING),
                             (int)sizeof NETWORK_GREETING);
    // doomed is checked first: a socket destroyed during the wait has no connection left to answer
    // on.
    if (!socket->doomed && Network_IsGreeting(socket->receiveBuffer, got)) {
        uint8_t reply[HANDSHAKE_REPLY_SIZE];
        Network_WriteReply(reply);
        tnSocket_Send(socket, reply, HANDSHAKE_REPLY_SIZE);
        got = WaitForMessage(socket, HANDSHAKE_ANSWER_SIZE, answer, HANDSHAKE_ANSWER_SIZE);
        if (!socket->doomed && Network_IsAnswer(socket->receiveBuffer, got)) {
            dbg_csol->Output("Socket Connected.\n");
            return 0;
        }
    }
    tnSocket_Close(socket);
    return -1;
}

// Returns 0 when the handshake is done or, with non-blocking connects, when it will follow in
// tnSocket_PollConnect. A failed blocking handshake gives -1 with the socket closed.
int tnSocket_ConnectHandshake(tnSocket* socket, const char* host, int port)
{
    int result = tnSocket_Connect(socket, host, port);
    if (result != 0) return result;
    if (NetworkConfig.nonBlockingConnects) {
        socket->handshakeAfterConnect = 1;
        return 0;
    }
    // The wait performs events of the local servers: one may destroy this
    // socket, which is then freed here, when the wait is over.
    tnSocket_BeginUse(socket);
    result = BlockingHandshake(socket);
    // May free the socket here, so only the saved result is used afterwards. An event that
    // destroyed the socket during the wait also leaves the caller's pointer invalid.
    tnSocket_EndUse(socket);
    return result;
}

// Readable with nothing to read: the peer has closed.
static bool PeerClosed(tnSocket* socket)
{
    pollfd entry{socket->descriptor, POLLIN, 0};
    uint8_t byte;
    // Peeking leaves any waiting byte in place. A result of 0 means the end of the stream, while
    // an open connection gives 1 or an error.
    return socket->descriptor >= 0 && poll(&entry, 1, 0) > 0 &&
           recv(socket->descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

static int FailHandshake(tnSocket* socket)
{
    tnSocket_Close(socket);
    return 0;
}

// Does one step without waiting. Returns 0 for failed, with the socket closed, 1 for call again
// and 2 for connected. The steps run 0 (start the clock), 1 (greeting, then send the reply) and 3
// (answer).
int tnSocket_HandshakeStep(tnSocket* socket)
{
    int64_t now = Timing_GetTime();
    // connectTimeout is in milliseconds and the clock in microseconds, hence the factor of 1000;
    // the 64-bit product keeps long time-outs from overflowing.
    bool expired = now - socket->handshakeStart > (int64_t)NetworkConfig.connectTimeout * 1000;
    switch (socket->handshakeStep) {
    case 0:
        socket->handshakeStart = now;
        dbg_csol->Output("handshake start %lld\n", (long long)now);
        socket->handshakeStep = 1;
        return 1;
    case 1: {
        int pending = tnSocket_Pending(socket);
        dbg_csol->Output("handshake wait1 peek %d\n", pending);
        // A peer that closed (after a refusal, say) fails now, not at the time-out.
        if (pending == 0 && PeerClosed(socket)) return FailHandshake(socket);
        if (pending == 0 && expired) {
            dbg_csol->Output("handshake wait1 time_expired %lld %lld\n", (long long)socket->handshakeStart,
                             (long long)now);
            return FailHandshake(socket);
        }
        if (pending > 0 && pending < (int)sizeof NETWORK_GREETING) {
            // A refusal ("LC:BYE") is known at once, not at the time-out.
            uint8_t start[sizeof NETWORK_GREETING];
            // Peeked, not read, so a greeting that arrives in pieces is still whole when its last
            // byte comes.
            int seen = (int)recv(socket->descriptor, start, (size_t)pending, MSG_PEEK | MSG_DONTWAIT);
            if (seen > 0 && memcmp(start, NETWORK_GREETING, (size_t)seen) != 0) return FailHandshake(socket);
        }
        if (pending < (int)sizeof NETWORK_GREETING && !expired) {
            dbg_csol->Output("handshake wait1 %d < %d\n", pending, (int)sizeof NETWORK_GREETING);
            return 1;
        }
        // Exactly the greeting must wait here: more bytes fail, and so does a partial greeting
        // whose time is up.
        if (pending != (int)sizeof NETWORK_GREETING) return FailHandshake(socket);
        uint8_t greeting[sizeof NETWORK_GREETING];
        int got = tnSocket_Recv(socket, greeting, (int)sizeof greeting);
        dbg_csol->Output("handshake wait1 read %d\n", got);
        if (!Network_IsGreeting(greeting, got)) return FailHandshake(socket);
        uint8_t reply[HANDSHAKE_REPLY_SIZE];
        Network_WriteReply(reply);
        tnSocket_Send(socket, reply, HANDSHAKE_REPLY_SIZE);
        // The clock starts again, so the answer gets a full time-out of its own.
        socket->handshakeStart = now;
        socket->handshakeStep = 3;
        return 1;
    }
    case 3: {
        int pending = tnSocket_Pending(socket);
        dbg_csol->Output("handshake wait2 peek %d\n", pending);
        if (pending == 0 && (expired || PeerClosed(socket))) return FailHandshake(socket);
        // A server may send a packet right behind its answer (in its connect
        // event): the answer is the first 12 bytes, the rest is the reader's.
        if (pending < HANDSHAKE_ANSWER_SIZE) return 1;
        uint8_t answer[HANDSHAKE_ANSWER_SIZE];
        int got = tnSocket_Recv(socket, answer, HANDSHAKE_ANSWER_SIZE);
        if (!Network_IsAnswer(answer, got)) return FailHandshake(socket);
        dbg_csol->Output("Socket Connected.\n");
        return 2;
    }
    default:
        return 1;
    }
}

// Call it regularly while a connect or handshake runs. Each attempt ends in one event, true or
// false: after the connection alone, or after the handshake when one was asked for.
void tnSocket_PollConnect(tnSocket* socket)
{
    if (socket->connectPending) {
        pollfd entry{socket->descriptor, POLLOUT, 0};
        bool writable = socket->descriptor >= 0 && poll(&entry, 1, 0) > 0;
        int error = 0;
        // A failed connect also wakes the poll, so the error must be read before the connection
        // counts as made.
        if (writable) {
            socklen_t length = sizeof error;
            getsockopt(socket->descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
        }
        bool expired = Timing_GetTime() - socket->connectStart > (int64_t)NetworkConfig.connectTimeout * 1000;
        if (writable && error == 0) {
            socket->connectPending = 0;
            socket->connectStart = 0;
            if (socket->handshakeAfterConnect) {
                // The handshake only gets ready here; its first step runs at the next call.
                socket->handshakeStep = 0;
                socket->handshakeRunning = 1;
            } else {
                Network_FireNonBlockingEvent(socket, true);
            }
        } else if (writable || expired || socket->descriptor < 0) {
            // The flags are cleared and the socket closed before the event, because the script may
            // free the socket or start a new connect on it, and that state must not be overwritten
            // afterwards.
            socket->connectPending = 0;
            socket->connectStart = 0;
            tnSocket_Close(socket);
            Network_FireNonBlockingEvent(socket, false);
        }
        return;
    }
    if (socket->handshakeRunning) {
        int step = tnSocket_HandshakeStep(socket);
        if (step == 1) return;
        // Cleared before the event for the same reason as above. The socket is not touched after
        // the event, which may have freed it.
        socket->handshakeRunning = 0;
        socket->handshakeAfterConnect = 0;
        Network_FireNonBlockingEvent(socket, step == 2);
    }
}

// ---- Debug output ----

void Network_HexDump(const uint8_t* data, int length)
{
    for (int line = 0; line < length; line += 16) {
        // A full line takes 12 characters of offset, 48 of hex, a tab, 32 of text and the closing
        // zero: 94 of these 112 bytes.
        char text[16 * 3 + 16 * 2 + 32];
        int at = snprintf(text, sizeof text, "%08x :: ", line);
        // The last line may be shorter: 20 bytes give one line of 16 and one of 4.
        int end = line + 16 < length ? line + 16 : length;
        for (int i = line; i < end; i++) at += snprintf(text + at, sizeof text - (size_t)at, " %02x", data[i]);
        at += snprintf(text + at, sizeof text - (size_t)at, "\t");
        for (int i = line; i < end; i++) {
            char c = isalnum(data[i]) ? (char)data[i] : '.';
            at += snprintf(text + at, sizeof text - (size_t)at, " %c", c);
        }
        dbg_csol->Output("%s\n", text);
    }
}
