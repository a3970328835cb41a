// Framed 1 KB packets over loopback TCP (127.0.0.1): through the networking
// built-ins' layer (network_send_packet on a client socket, the step's
// update reading them on a raw server's connection and firing one data
// event each, with its buffer) beside its twin, a plain C++ loop that sends
// the same 12-byte header and payload and receives them frame by frame into
// a new block each. Both sides send 64 packets, then read what came, until
// 4096 packets are through. Both ends live in this process, so its
// processor time (kernel time included) is the cost of the whole exchange.
//
// BM_NetworkStalledPeer: a game whose peer stops reading. Each of 2000 steps
// sends one 16 KB packet with network_send_packet to a peer that accepted
// the connection and reads nothing, then runs the step's network update; it
// reports the longest step in wall time and in the thread's processor time,
// and how many sends were refused once the socket's queue was full.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "core/Builtin.h"
#include "io/Buffer_Manager.h"
#include "io/Function_Network.h"
#include "io/tnServer.h"
#include "io/tnSocket.h"

namespace {

const int kPacketSize = 1024;
const int kPackets = 4096;
const int kBurst = 64;

int g_received;

void CountEvent(int, bool dataEvent)
{
    if (dataEvent) g_received++;
}

double Call(BuiltinFunctionProc function, std::vector<RValue> args)
{
    RValue result = MakeReal(0);
    function(&result, nullptr, nullptr, (int)args.size(), args.data());
    return result.val;
}

RValue Text(const char* text)
{
    RValue value = MakeReal(0);
    RValue_SetString(&value, text);
    return value;
}

void BM_NetworkBuiltins(benchmark::State& state)
{
    NetworkHooks.performEvent = CountEvent;
    int server = (int)Call(F_NetworkCreateServerRaw, {MakeReal(0), MakeReal(0), MakeReal(4)});
    int port = tnServer_Port(g_NetworkSockets[server].server);
    int client = (int)Call(F_NetworkCreateSocket, {MakeReal(0)});
    RValue host = Text("127.0.0.1");
    Call(F_NetworkConnectRaw, {MakeReal(client), host, MakeReal(port)});
    int one = 1;
    setsockopt(g_NetworkSockets[client].socket->descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int buffer = Buffer_Create(kPacketSize, eBuffer_Fixed, 1);
    memset(Buffer_Get(buffer)->data, 'x', kPacketSize);
    Network_Update();  // the server accepts
    std::vector<RValue> send = {MakeReal(client), MakeReal(buffer), MakeReal(kPacketSize)};
    for (auto _ : state) {
        g_received = 0;
        for (int sent = 0; sent < kPackets;) {
            for (int i = 0; i < kBurst; i++, sent++) Call(F_NetworkSendPacket, send);
            while (g_received < sent) Network_Update();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPackets);
    Network_Reset();
    Buffer_Reset();
    RValue_Release(&host);
    NetworkHooks.performEvent = nullptr;
}

int Listener(int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 4);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

bool ReceiveAll(int fd, uint8_t* to, size_t size)
{
    while (size > 0) {
        ssize_t got = recv(fd, to, size, 0);
        if (got <= 0) return false;
        to += got;
        size -= (size_t)got;
    }
    return true;
}

void BM_NetworkStalledPeer(benchmark::State& state)
{
    const int kSteps = 2000, kStalledPacket = 16384;
    int port;
    int listener = Listener(&port);
    int client = (int)Call(F_NetworkCreateSocket, {MakeReal(0)});
    RValue host = Text("127.0.0.1");
    Call(F_NetworkConnectRaw, {MakeReal(client), host, MakeReal(port)});
    int peer = accept(listener, nullptr, nullptr);
    int buffer = Buffer_Create(kStalledPacket, eBuffer_Fixed, 1);
    memset(Buffer_Get(buffer)->data, 's', kStalledPacket);
    std::vector<RValue> send = {MakeReal(client), MakeReal(buffer), MakeReal(kStalledPacket)};
    double longest = 0, longestCpu = 0;
    int refused = 0;
    for (auto _ : state) {
        for (int step = 0; step < kSteps; step++) {
            auto start = std::chrono::steady_clock::now();
            double cpuStart = ThreadCpuMs();
            if (Call(F_NetworkSendPacket, send) < 0) refused++;
            Network_Update();
            std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, took.count());
            longestCpu = std::max(longestCpu, ThreadCpuMs() - cpuStart);
        }
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["longest_step_cpu_ms"] = longestCpu;
    state.counters["refused"] = refused;
    state.counters["steps"] = kSteps;
    Network_Reset();
    Buffer_Reset();
    RValue_Release(&host);
    close(peer);
    close(listener);
}

void BM_PlainTwin(benchmark::State& state)
{
    int port;
    int listener = Listener(&port);
    int sender = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int one = 1;
    setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int receiver = accept(listener, nullptr, nullptr);
    std::vector<uint8_t> packet(kPacketSize + 12, 'x');
    uint32_t header[3] = {NETWORK_HEADER_MAGIC, 12, kPacketSize};
    memcpy(packet.data(), header, sizeof header);
    int64_t checksum = 0;
    for (auto _ : state) {
        for (int sent = 0; sent < kPackets; sent += kBurst) {
            for (int i = 0; i < kBurst; i++) send(sender, packet.data(), packet.size(), MSG_NOSIGNAL);
            for (int i = 0; i < kBurst; i++) {
                uint32_t got[3];
                if (!ReceiveAll(receiver, reinterpret_cast<uint8_t*>(got), sizeof got)) break;
                uint8_t* payload = static_cast<uint8_t*>(malloc(got[2]));
                ReceiveAll(receiver, payload, got[2]);
                checksum += payload[got[2] - 1];
                free(payload);
            }
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kPackets);
    close(sender);
    close(receiver);
    close(listener);
}

}  // namespace

// First: the CSV output's columns are the counters of the first run.
BENCHMARK(BM_NetworkStalledPeer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NetworkBuiltins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTwin)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
