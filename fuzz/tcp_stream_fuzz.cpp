// A TCP byte stream, cut into pieces of arbitrary sizes (drawn from the first
// four bytes), read piece by piece as a script socket reads it: framed
// packets, debugger packets, lengths of every size, unframed bytes. Every
// delivery is read whole, and together they never hold more payload than
// the bytes that arrived.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "fuzz/FuzzTarget.h"
#include "io/Buffer_Manager.h"
#include "io/Function_Network.h"
#include "io/tnSocket.h"

static int64_t g_delivered;

static double MapReal(CDS_Map* map, const char* name)
{
    for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key))
        if (strcmp(key->pRefString->text, name) == 0) return map->Find(key)->value.val;
    return -1;
}

static void ReadDelivery(int handle, bool)
{
    CDS_Map* map = DS_GetMap(handle);
    IBuffer* buffer = Buffer_Get((int)MapReal(map, "buffer"));
    int size = (int)MapReal(map, "size");
    if (buffer == nullptr || buffer->size != size) __builtin_trap();
    volatile uint8_t sum = 0;
    for (int i = 0; i < size; i++) sum += buffer->data[i];
    g_delivered += size;
}

LC_FUZZ_TARGET(tcp_stream)
{
    if (size < 4) return 0;
    uint32_t seed;
    memcpy(&seed, data, 4);
    data += 4;
    size -= 4;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    NetworkHookTable saved = NetworkHooks;
    NetworkHooks.performEvent = ReadDelivery;
    tnSocket* socket = tnSocket_New(eSocketType_TCP);
    socket->descriptor = ends[0];
    tnSocket_AllocReceiveBuffer(socket, 64);
    g_delivered = 0;
    for (size_t at = 0; at < size && socket->descriptor >= 0;) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 97;
        if (piece > size - at) piece = size - at;
        if (write(ends[1], data + at, piece) != (ssize_t)piece) break;
        at += piece;
        tnSocket_ReadPackets(socket, nullptr);
    }
    close(ends[1]);
    // The peer's close: what is left is handed on, then nothing more is read.
    while (socket->descriptor >= 0 && tnSocket_ReadPackets(socket, nullptr) != 0) {
    }
    if (g_delivered > (int64_t)size) __builtin_trap();
    tnSocket_Free(socket);
    NetworkHooks = saved;
    Buffer_Reset();
    return 0;
}
