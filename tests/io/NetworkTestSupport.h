// Test helpers for the sockets: the network events as they are performed
// (each map's entries and its buffer's bytes), plain BSD peers on 127.0.0.1
// and the step's update run until something has happened or a bound is
// reached. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ConsoleCapture.h"
#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"
#include "io/Buffer_Manager.h"
#include "io/Function_Network.h"
#include "io/Reliable.h"
#include "io/tnServer.h"
#include "io/tnSocket.h"

// One performed network event.
struct NetEvent {
    std::map<std::string, double> reals;
    std::map<std::string, std::string> texts;
    std::vector<std::string> order;  // the keys as they were added
    std::vector<uint8_t> bytes;      // the data event's buffer
    bool dataEvent = false;

    double operator[](const char* key) const
    {
        auto it = reals.find(key);
        return it != reals.end() ? it->second : -12345;
    }
    std::string Text(const char* key) const
    {
        auto it = texts.find(key);
        return it != texts.end() ? it->second : "<none>";
    }
    // The keys, sorted, separated by blanks.
    std::string Keys() const
    {
        std::vector<std::string> keys = order;
        std::sort(keys.begin(), keys.end());
        std::string text;
        for (const std::string& key : keys) text += (text.empty() ? "" : " ") + key;
        return text;
    }
    std::string Bytes() const { return std::string(bytes.begin(), bytes.end()); }
};

// Records every event while it lives; onEvent runs inside the event, as a
// script would.
struct NetEventLog {
    static NetEventLog*& Current()
    {
        static NetEventLog* current = nullptr;
        return current;
    }
    std::vector<NetEvent> events;
    std::function<void(const NetEvent&)> onEvent;
    NetworkHookTable saved;

    NetEventLog() : saved(NetworkHooks)
    {
        Current() = this;
        NetworkHooks.performEvent = [](int handle, bool dataEvent) { Current()->Record(handle, dataEvent); };
    }
    ~NetEventLog()
    {
        NetworkHooks = saved;
        Current() = nullptr;
    }
    void Record(int handle, bool dataEvent)
    {
        NetEvent event;
        event.dataEvent = dataEvent;
        CDS_Map* map = DS_GetMap(handle);
        for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
            std::string name = key->pRefString->text;
            RValue* value = &map->Find(key)->value;
            event.order.push_back(name);
            if (RValue_Kind(value) == KIND_STRING)
                event.texts[name] = value->pRefString->text;
            else
                event.reals[name] = value->val;
        }
        if (event.reals.count("buffer")) {
            IBuffer* buffer = Buffer_Get((int)event.reals["buffer"]);
            EXPECT_NE(buffer, nullptr);
            if (buffer != nullptr) event.bytes.assign(buffer->data, buffer->data + buffer->size);
        }
        events.push_back(event);
        if (onEvent) onEvent(events.back());
    }
    int Count(int type) const
    {
        int n = 0;
        for (const NetEvent& e : events) n += e["type"] == type;
        return n;
    }
    const NetEvent* Last(int type) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if ((*it)["type"] == type) return &*it;
        return nullptr;
    }
};

// Runs the step's update until done() or about two seconds have passed.
inline bool UpdateUntil(const std::function<bool()>& done, int maxRounds = 400)
{
    for (int round = 0; round < maxRounds; round++) {
        Network_Update();
        if (done()) return true;
        poll(nullptr, 0, 5);
    }
    return false;
}

inline void UpdateFor(int rounds)
{
    for (int round = 0; round < rounds; round++) {
        Network_Update();
        poll(nullptr, 0, 2);
    }
}

// A plain BSD peer on 127.0.0.1.
struct RawPeer {
    int fd = -1;
    ~RawPeer() { Close(); }
    void Close()
    {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    bool Connect(int port)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // A listening socket on a port the system chooses; its port.
    int Listen()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) return -1;
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    // A UDP socket bound to a port the system chooses; its port.
    int BindUDP()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    // Accepts one connection (waits at most a second); the peer then talks on it.
    bool Accept()
    {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 1000) != 1) return false;
        int accepted = accept(fd, nullptr, nullptr);
        close(fd);
        fd = accepted;
        return fd >= 0;
    }
    void Send(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t)bytes.size());
    }
    void SendTo(int port, const std::vector<uint8_t>& bytes)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
                  (ssize_t)bytes.size());
    }
    // One datagram, if one arrives within waitMs.
    std::vector<uint8_t> ReceiveDatagram(int waitMs = 1000)
    {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, waitMs) != 1) return {};
        std::vector<uint8_t> datagram(65536);
        ssize_t n = recv(fd, datagram.data(), datagram.size(), MSG_DONTWAIT);
        datagram.resize(n > 0 ? (size_t)n : 0);
        return datagram;
    }
    // What arrives within waitMs (then what follows at once); empty when
    // nothing, and closed set when the peer closed.
    std::vector<uint8_t> Receive(int waitMs = 1000, bool* closed = nullptr)
    {
        std::vector<uint8_t> got;
        pollfd entry{fd, POLLIN, 0};
        while (poll(&entry, 1, waitMs) == 1) {
            uint8_t chunk[65536];
            ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n <= 0) {
                if (closed != nullptr && n == 0) *closed = true;
                break;
            }
            got.insert(got.end(), chunk, chunk + n);
            waitMs = 20;
        }
        return got;
    }
};

// The payloads of the framed packets a TCP stream holds; false when the
// stream is not a run of whole packets.
inline bool Unframe(const std::vector<uint8_t>& stream, std::vector<std::string>* payloads)
{
    size_t at = 0;
    while (at < stream.size()) {
        uint32_t header[3];
        if (stream.size() - at < sizeof header) return false;
        memcpy(header, stream.data() + at, sizeof header);
        if (header[0] != NETWORK_HEADER_MAGIC || header[1] != (uint32_t)NETWORK_HEADER_SIZE) return false;
        at += sizeof header;
        if (stream.size() - at < header[2]) return false;
        payloads->emplace_back(reinterpret_cast<const char*>(stream.data() + at), header[2]);
        at += header[2];
    }
    return true;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

inline std::vector<uint8_t> Framed(const std::string& payload, uint32_t announced = 0xFFFFFFFF)
{
    uint32_t header[3] = {NETWORK_HEADER_MAGIC, (uint32_t)NETWORK_HEADER_SIZE,
                          announced == 0xFFFFFFFF ? (uint32_t)payload.size() : announced};
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(header) + 12);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

inline std::vector<uint8_t> Reply()
{
    std::vector<uint8_t> reply(HANDSHAKE_REPLY_SIZE);
    Network_WriteReply(reply.data());
    return reply;
}

inline std::vector<uint8_t> Answer()
{
    std::vector<uint8_t> answer(HANDSHAKE_ANSWER_SIZE);
    Network_WriteAnswer(answer.data());
    return answer;
}

inline std::vector<uint8_t> Greeting()
{
    return std::vector<uint8_t>(NETWORK_GREETING, NETWORK_GREETING + sizeof NETWORK_GREETING);
}

// A script buffer holding the text; its index.
inline int TextBuffer(const std::string& text)
{
    int index = Buffer_Create((int)text.size(), eBuffer_Fixed, 1);
    memcpy(Buffer_Get(index)->data, text.data(), text.size());
    return index;
}

// Built-in calls with real and text arguments.
inline double NetCall(BuiltinFunctionProc function, std::initializer_list<RValue> args)
{
    BuiltinCall call(function, args);
    return call.Real();
}

struct NetworkTest : ::testing::Test {
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
    // A server of the built-ins on a port the system chooses; its entry.
    int Server(int type = 0, bool raw = false, int maximum = 8)
    {
        double entry = NetCall(raw ? F_NetworkCreateServerRaw : F_NetworkCreateServer, {Real(type), Real(0), Real(maximum)});
        EXPECT_GE(entry, 0);
        return (int)entry;
    }
    static int PortOf(int entry) { return tnServer_Port(g_NetworkSockets[entry].server); }
};
