// Internet availability: see the header.
#include "platform/NetAvailability.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

// Judges whether the internet is reachable by parsing the probe address as IPv4, then IPv6, and
// asking the system to connect a datagram socket to it.
static const char DEFAULT_PROBE[] = "8.8.8.8";
static std::string g_probe = DEFAULT_PROBE;

void NetAvailability_SetProbeAddress(const char* address) { g_probe = address != nullptr ? address : DEFAULT_PROBE; }

bool NetAvailability_IsInternetAvailable()
{
    sockaddr_storage target = {};
    socklen_t length = 0;
    auto* v4 = (sockaddr_in*)&target;
    auto* v6 = (sockaddr_in6*)&target;
    if (inet_pton(AF_INET, g_probe.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(53);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, g_probe.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(53);
        length = sizeof *v6;
    } else {
        // Text that is neither kind of literal, such as a host name, counts as unavailable before
        // a socket is made.
        return false;
    }
    // Either branch has set the family, which sockaddr_storage exposes as ss_family.
    int fd = socket(target.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool routed = connect(fd, (const sockaddr*)&target, length) == 0;
    close(fd);
    return routed;
}
