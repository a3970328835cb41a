// What a server sends a connecting client, read by the step-wise handshake:
// the input is cut in two (the first byte says where), the first part arrives
// as the greeting and, once the client has replied, the second as the
// answer. The same bytes are also checked as a client's reply by the server.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "io/tnSocket.h"

LC_FUZZ_TARGET(handshake)
{
    if (size < 1) return 0;
    size_t cut = data[0] % 40;
    data++;
    size--;
    if (cut > size) cut = size;
    Network_IsReply(data, (int)size);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    tnSocket* socket = tnSocket_New(eSocketType_TCP);
    socket->descriptor = ends[0];
    int result = tnSocket_HandshakeStep(socket);
    if (cut > 0 && write(ends[1], data, cut) != (ssize_t)cut) result = 0;
    for (int step = 0; step < 3 && result == 1 && socket->descriptor >= 0; step++) {
        result = tnSocket_HandshakeStep(socket);
        if (socket->handshakeStep == 3 && size > cut) {
            if (write(ends[1], data + cut, size - cut) != (ssize_t)(size - cut)) break;
            cut = size;
        }
    }
    close(ends[1]);
    tnSocket_Free(socket);
    return 0;
}
