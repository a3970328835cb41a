// Test helper: a small IDE stand-in that speaks the debugger's framing over a
// real loopback TCP connection, and a reader for the answers. The server is
// polled by the test's own thread (TickDebugger), so requests are sent first
// and answers collected while ticking.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/Platform.h"
#include "vm/Debug_NetworkInterface.h"

// Builds a request packet: header, then fields appended in order.
struct DebugRequest {
    std::vector<uint8_t> bytes;

    explicit DebugRequest(uint32_t command)
    {
        U32(DEBUG_PACKET_MAGIC);
        U32(DEBUG_REQUEST_WORD);
        U32(0);
        U32(command);
    }
    DebugRequest& U32(uint32_t v) { return Raw(&v, 4); }
    DebugRequest& S32(int32_t v) { return Raw(&v, 4); }
    DebugRequest& U64(uint64_t v) { return Raw(&v, 8); }
    DebugRequest& F64(double v) { return Raw(&v, 8); }
    DebugRequest& Str(const std::string& text)
    {
        U32((uint32_t)text.size() + 1);
        Raw(text.c_str(), text.size() + 1);
        return *this;
    }
    DebugRequest& Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    // The finished packet with its size word set.
    std::vector<uint8_t> Packet() const
    {
        std::vector<uint8_t> packet = bytes;
        uint32_t size = (uint32_t)packet.size();
        memcpy(packet.data() + 8, &size, 4);
        return packet;
    }
};

// Reads little-endian answer fields.
struct AnswerReader {
    std::vector<uint8_t> bytes;
    size_t at = 0;

    bool Has(size_t n) const { return at + n <= bytes.size(); }
    uint32_t U32()
    {
        uint32_t v = 0;
        EXPECT_TRUE(Has(4)) << "answer ends at " << at;
        if (Has(4)) memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    }
    int32_t S32() { return (int32_t)U32(); }
    uint64_t U64()
    {
        uint64_t v = 0;
        EXPECT_TRUE(Has(8)) << "answer ends at " << at;
        if (Has(8)) memcpy(&v, bytes.data() + at, 8);
        at += 8;
        return v;
    }
    float F32()
    {
        uint32_t bits = U32();
        float v;
        memcpy(&v, &bits, 4);
        return v;
    }
    double F64()
    {
        uint64_t bits = U64();
        double v;
        memcpy(&v, &bits, 8);
        return v;
    }
    std::string Str()
    {
        uint32_t n = U32();
        EXPECT_GE(n, 1u);
        EXPECT_TRUE(Has(n));
        if (n == 0 || !Has(n)) return "";
        std::string text(reinterpret_cast<const char*>(bytes.data() + at), n - 1);
        EXPECT_EQ(bytes[at + n - 1], 0);
        at += n;
        return text;
    }
    bool AtEnd() const { return at == bytes.size(); }
};

struct DebugClient {
    int fd = -1;
    std::vector<uint8_t> pending;
    int handshake = 0;  // 0 waiting for the greeting, 1 for the answer, 2 done

    bool Connect(int port)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        handshake = 0;
        pending.clear();
        return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~DebugClient() { Close(); }
    void Close()
    {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    void SendBytes(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t)bytes.size());
    }
    void Send(const DebugRequest& request) { SendBytes(request.Packet()); }

    // Reads what has arrived without waiting; false when the server closed.
    bool Drain(int waitMs)
    {
        pollfd entry{fd, POLLIN, 0};
        while (poll(&entry, 1, waitMs) > 0) {
            uint8_t chunk[65536];
            ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got == 0) return false;
            if (got < 0) break;
            pending.insert(pending.end(), chunk, chunk + got);
            waitMs = 0;
        }
        Handshake();
        return true;
    }

    // The IDE's side of the connection handshake, as its messages arrive.
    void Handshake()
    {
        if (handshake == 0 && pending.size() >= sizeof NETWORK_GREETING) {
            ASSERT_TRUE(Network_IsGreeting(pending.data(), (int)sizeof NETWORK_GREETING));
            pending.erase(pending.begin(), pending.begin() + sizeof NETWORK_GREETING);
            uint8_t reply[HANDSHAKE_REPLY_SIZE];
            Network_WriteReply(reply);
            ASSERT_EQ(send(fd, reply, sizeof reply, MSG_NOSIGNAL), (ssize_t)sizeof reply);
            handshake = 1;
        }
        if (handshake == 1 && pending.size() >= (size_t)HANDSHAKE_ANSWER_SIZE) {
            ASSERT_TRUE(Network_IsAnswer(pending.data(), HANDSHAKE_ANSWER_SIZE));
            pending.erase(pending.begin(), pending.begin() + HANDSHAKE_ANSWER_SIZE);
            handshake = 2;
        }
    }

    // Ticks the server until one whole answer has arrived (or gives up).
    bool Receive(AnswerReader* answer, int maxTicks = 400)
    {
        for (int tick = 0; tick < maxTicks; tick++) {
            if (pending.size() >= 12) {
                uint32_t size;
                memcpy(&size, pending.data() + 4, 4);
                if (pending.size() >= size) {
                    answer->bytes.assign(pending.begin(), pending.begin() + size);
                    answer->at = 0;
                    pending.erase(pending.begin(), pending.begin() + size);
                    return true;
                }
            }
            TickDebugger();
            if (!Drain(5)) return false;
        }
        return false;
    }

    // Ticks the server a few times; true when the server closed the connection.
    bool ClosedByServer(int maxTicks = 200)
    {
        for (int tick = 0; tick < maxTicks; tick++) {
            TickDebugger();
            if (!Drain(5)) return true;
        }
        return false;
    }
};

// Collects platform log lines (both consoles end there).
struct LogCapture {
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    PlatformLogSink previous;
    LogCapture()
    {
        Lines().clear();
        previous = Platform_SetLogSink([](const char* text) { Lines().push_back(text); });
    }
    ~LogCapture() { Platform_SetLogSink(previous); }
    bool Has(const std::string& line) const
    {
        for (const std::string& l : Lines())
            if (l == line) return true;
        return false;
    }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& l : Lines())
            if (l.rfind(prefix, 0) == 0) n++;
        return n;
    }
};
