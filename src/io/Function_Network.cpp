// Networking built-ins, the socket table and the network events: see the
// header.
#include "io/Function_Network.h"

#include <cstdio>
#include <cstring>

#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "core/DS_Native.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "io/Buffer_Manager.h"
#include "io/IBuffer.h"
#include "io/Reliable.h"
#include "io/tnServer.h"
#include "io/tnSocket.h"

// Keeps the sockets and servers of the scripts in one fixed table and turns what happens on them
// into game events. The built-ins find an entry by its index and pass the work to tnSocket,
// tnServer or the reliable layer, with a negative or zero result for a call that cannot be carried
// out. Network_Update walks the table in index order, flushing, polling connects and reading. The
// Network_Fire functions fill one shared map and give it to the installed hook. An event may
// destroy entries, so pointers taken from the table are checked again after calls that can run
// one.
NetworkSocketSlot g_NetworkSockets[NETWORK_SOCKET_SLOTS];
// The values follow the field order of NetworkConfigTable: no event map, connect timeout 50000 ms,
// first sequence 1, resend after 3 s, acknowledge after 1 s, blocking connects, not started.
// Network_Reset repeats this list, so a change here belongs there too.
NetworkConfigTable NetworkConfig = {-1, 50000, 1, 3.0f, 1.0f, 0, 0};
// Zeroed as a global, so performEvent is null until the start-up installs it, and Perform drops
// events until then.
NetworkHookTable NetworkHooks;

// The event map as it was made: a script that destroyed it (and maybe got its
// index for a map of its own) gets a new one, its own left alone.
static DSMapRef g_eventMapRef = {-1, 0};

static void Startup()
{
    if (NetworkConfig.started) return;
    tnSocket_Startup();
    NetworkConfig.started = 1;
}

// The range test comes first, as the index may come straight from a script: -1, 64 and a free
// entry all give null.
static NetworkSocketSlot* Slot(int index)
{
    if (index < 0 || index >= NETWORK_SOCKET_SLOTS || !g_NetworkSockets[index].inUse) return nullptr;
    return &g_NetworkSockets[index];
}

// The socket an entry sends from: its own, or its server's listen socket.
static tnSocket* SendingSocket(int index)
{
    NetworkSocketSlot* slot = Slot(index);
    if (slot == nullptr) return nullptr;
    if (slot->server != nullptr) return slot->server->listenSocket;
    return slot->socket;
}

static int FirstFreeSlot()
{
    for (int i = 0; i < NETWORK_SOCKET_SLOTS; i++)
        if (!g_NetworkSockets[i].inUse) return i;
    return -1;
}

// Takes the lowest free entry and marks it used with both pointers null; the caller must then fill
// in a socket or a server, or empty the entry again. With all 64 taken it gives -1 and changes
// nothing.
int Network_ReserveSlot()
{
    int index = FirstFreeSlot();
    if (index >= 0) g_NetworkSockets[index] = NetworkSocketSlot{1, 0, nullptr, nullptr};
    return index;
}

// Finds the entry by pointer, empties it and frees what it held; -1 when no used entry holds the
// socket. Unlike Network_DestroySocket it does not itself call tnSocket_Close or take the socket
// off a server's list.
int Network_FreeSlotOfSocket(tnSocket* socket)
{
    for (int i = 0; i < NETWORK_SOCKET_SLOTS; i++) {
        NetworkSocketSlot* slot = &g_NetworkSockets[i];
        if (!slot->inUse || slot->socket != socket) continue;
        tnServer* server = slot->server;
        *slot = NetworkSocketSlot{};
        tnSocket_Free(socket);
        tnServer_Free(server);
        return i;
    }
    return -1;
}

// Empties the entry before anything is torn down, so a lookup of this index meanwhile finds it
// free. An index out of range or already free has no effect.
void Network_DestroySocket(int index)
{
    NetworkSocketSlot* slot = Slot(index);
    if (slot == nullptr) return;
    tnSocket* socket = slot->socket;
    tnServer* server = slot->server;
    *slot = NetworkSocketSlot{};
    if (server != nullptr) {
        // Its clients stay open as ordinary sockets of the scripts.
        for (NetworkSocketSlot& other : g_NetworkSockets) {
            // serverOwned does not say which server accepted the socket, so the server's own list
            // is asked; clients of other servers stay as they are.
            if (!other.inUse || !other.serverOwned || !tnServer_HasSocket(server, other.socket)) continue;
            tnServer_RemoveSocket(server, other.socket);
            // With the flag cleared Network_Update reads the socket itself; left set, it would be
            // passed over from now on.
            other.serverOwned = 0;
        }
        tnServer_Free(server);
        return;
    }
    if (socket == nullptr) return;
    // The socket may be a client that a server still lists; it leaves those lists before it is
    // freed, so that none keeps a dangling pointer.
    for (NetworkSocketSlot& other : g_NetworkSockets)
        if (other.inUse && other.server != nullptr) tnServer_RemoveSocket(other.server, socket);
    tnSocket_Close(socket);
    // A socket destroyed by an event of its own read outlives this call until that read ends, and
    // the state tells the code still holding it that it is closed.
    socket->state = eSocketState_Closed;
    tnSocket_Free(socket);
}

int Network_CreateSocket(int type)
{
    Startup();
    if (type == eSocketType_Bluetooth) Error_Report("Error: Bluetooth not yet implemented", 0);
    int index = Network_ReserveSlot();
    if (index < 0) {
        Error_Report("Cannot allocate any more sockets", 0);
        return -1;
    }
    tnSocket* socket = tnSocket_New(type);
    // The data and connect events report this id to the script as its socket index, so it must
    // equal the entry.
    socket->id = index;
    g_NetworkSockets[index].socket = socket;
    // Network_Update skips a plain socket that has no receive buffer, so without this no data
    // would be read.
    tnSocket_AllocReceiveBuffer(socket, NETWORK_SCRIPT_BUFFER_SIZE);
    if (type == eSocketType_UDP) tnSocket_CreateDescriptor(socket);
    return index;
}

int Network_SendUDPRaw(int entry, const char* host, int port, const uint8_t* data, int length)
{
    tnSocket* socket = SendingSocket(entry);
    if (socket == nullptr) return -1;
    return socket->SendTo(host, port, data, length, false);
}

// ---- Events ----

static int EventMap()
{
    CDS_Map* map = DS_MapGetRef(g_eventMapRef);
    if (map != nullptr) {
        // The kinds of event use different keys: without the clear, "buffer" of a data event would
        // still be there in a later connect event.
        map->Clear();
        return NetworkConfig.eventMap;
    }
    // ds_map_create with 8 buckets: a few keys, cleared for every event.
    map = new CDS_Map(8);
    // The map goes into the table before DS_MapRef is asked, so the reference describes this map
    // and the next event recognises it.
    NetworkConfig.eventMap = DS_ReserveMapIndex();
    g_DSMapTable.slots[NetworkConfig.eventMap] = map;
    g_eventMapRef = DS_MapRef(NetworkConfig.eventMap);
    return NetworkConfig.eventMap;
}

static void Perform(int map, bool dataEvent)
{
    if (NetworkHooks.performEvent != nullptr) NetworkHooks.performEvent(map, dataEvent);
}

// The caller chooses id and socket separately here, while the two events below take the id from
// the socket itself.
void Network_FireConnectEvent(int id, int socket, int port, const char* address, bool connected)
{
    int map = EventMap();
    DS_MapAddReal(map, "type", connected ? eNetworkEvent_Connect : eNetworkEvent_Disconnect);
    DS_MapAddReal(map, "id", id);
    DS_MapAddReal(map, "socket", socket);
    DS_MapAddReal(map, "port", port);
    DS_MapAddString(map, "ip", address);
    Perform(map, false);
}

void Network_FireNonBlockingEvent(tnSocket* socket, bool succeeded)
{
    int map = EventMap();
    DS_MapAddReal(map, "type", eNetworkEvent_NonBlockingConnect);
    DS_MapAddReal(map, "socket", socket->id);
    DS_MapAddReal(map, "id", socket->id);
    DS_MapAddReal(map, "succeeded", succeeded ? 1 : 0);
    DS_MapAddString(map, "ip", socket->address);
    DS_MapAddReal(map, "port", socket->port);
    Perform(map, false);
}

// The map carries the buffer's index and the size, not the bytes. Passing true to Perform lets the
// event through while a room change is pending, unlike the connection events.
void Network_FireDataEvent(tnSocket* socket, int buffer, int size)
{
    int map = EventMap();
    DS_MapAddReal(map, "type", eNetworkEvent_Data);
    DS_MapAddReal(map, "id", socket->id);
    DS_MapAddReal(map, "buffer", buffer);
    DS_MapAddReal(map, "size", size);
    DS_MapAddString(map, "ip", socket->address);
    DS_MapAddReal(map, "port", socket->port);
    Perform(map, true);
}

// ---- The step ----

void Network_ProcessServers()
{
    // Serves the server entries alone, without the flush, connect poll and plain reads of
    // Network_Update.
    for (NetworkSocketSlot& slot : g_NetworkSockets)
        if (slot.inUse && slot.server != nullptr) tnServer_Process(slot.server);
}

// The use count held around the read keeps the socket allocated when an event handler destroys it
// halfway.
static void ReadSocket(tnSocket* socket)
{
    if (socket->busy > 0) return;  // already being read further up
    tnSocket_BeginUse(socket);
    if (socket->type == eSocketType_UDP)
        tnSocket_ReadUDP(socket);
    else if (socket->type == eSocketType_TCP)
        tnSocket_ReadPackets(socket, nullptr);
    tnSocket_EndUse(socket);
}

// Walks by index, so handlers may create or destroy entries on the way; an entry made at a higher
// index is visited in the same step. The reliable layer runs after all entries.
void Network_Update()
{
    for (int i = 0; i < NETWORK_SOCKET_SLOTS; i++) {
        NetworkSocketSlot* slot = &g_NetworkSockets[i];
        if (!slot->inUse) continue;
        tnSocket* socket = slot->socket;
        if (socket != nullptr) {
            if (tnSocket_QueuedBytes(socket) > 0) tnSocket_Flush(socket);
            tnSocket_BeginUse(socket);
            tnSocket_PollConnect(socket);
            // Either test means that this socket is gone or no longer belongs to the entry, so the
            // local pointer must not be used again. Whatever now sits in the entry waits for the
            // next step.
            if (tnSocket_EndUse(socket) || slot->socket != socket) continue;
        }
        // A server reads the sockets it accepted, which is why serverOwned ones are excluded
        // below. Sockets still connecting or in the handshake are left alone until that is over.
        if (slot->server != nullptr) {
            tnServer_Process(slot->server);
        } else if (socket != nullptr && socket->receiveBuffer != nullptr && !slot->serverOwned &&
                   !socket->connectPending && !socket->handshakeRunning) {
            ReadSocket(socket);
        }
    }
    Reliable_Update();
}

// The entries go while the reliable layer and the settings are still in place. Clearing started
// makes the next creation run tnSocket_Startup again; the installed hook stays.
void Network_Reset()
{
    for (int i = 0; i < NETWORK_SOCKET_SLOTS; i++) Network_DestroySocket(i);
    Reliable_Reset();
    NetworkConfig = NetworkConfigTable{-1, 50000, 1, 3.0f, 1.0f, 0, 0};
    g_eventMapRef = DSMapRef{-1, 0};
}

// ---- Built-ins ----

BUILTIN(F_NetworkCreateSocket) { RValue_SetReal(result, Network_CreateSocket(TNGetInt32(args, 0))); }

// The result is -1 until the bind has succeeded. When the descriptor or the bind fails, the entry
// is given back, so failed calls do not fill the table.
BUILTIN(F_NetworkCreateSocketExt)
{
    RValue_SetReal(result, -1);
    int type = TNGetInt32(args, 0);
    int port = TNGetInt32(args, 1);
    int index = Network_CreateSocket(type);
    if (index < 0) return;
    tnSocket* socket = g_NetworkSockets[index].socket;
    if (socket->descriptor < 0) {
        // Every type but UDP binds a TCP descriptor.
        socket->type = eSocketType_TCP;
        // Goes by the socket's type, hence the switch to TCP just before and the caller's type put
        // back just after.
        tnSocket_CreateDescriptor(socket);
        socket->type = type;
    }
    if (socket->descriptor < 0 || tnSocket_Bind(socket, port) != 0) {
        Network_DestroySocket(index);
        return;
    }
    RValue_SetReal(result, index);
}

// The limit is checked before an entry is reserved, so a refused call leaves the table as it was.
// Values from 1 up to and including SERVER_MAX_CLIENTS pass.
static void CreateServer(RValue* result, RValue* args, bool raw)
{
    RValue_SetReal(result, -1);
    int type = TNGetInt32(args, 0);
    int port = TNGetInt32(args, 1);
    int maximum = TNGetInt32(args, 2);
    if (maximum > SERVER_MAX_CLIENTS) {
        char message[96];
        snprintf(message, sizeof message, "Maximum number of clients for server must be less than %d on this platform",
                 SERVER_MAX_CLIENTS);
        Error_Report(message, 0);
        return;
    }
    if (maximum < 1) {
        Error_Report("Maximum number of clients for server cannot be less than 1", 0);
        return;
    }
    Startup();
    if (type == eSocketType_Bluetooth) Error_Report("Error: Bluetooth not yet implemented", 0);
    int index = Network_ReserveSlot();
    if (index < 0) {
        Error_Report("Cannot allocate anymore sockets", 0);
        return;
    }
    tnServer* server = tnServer_New(raw);
    g_NetworkSockets[index].server = server;
    if (tnServer_Init(server, type, port, maximum, false) != 0) {
        g_NetworkSockets[index] = NetworkSocketSlot{};
        tnServer_Free(server);
        return;
    }
    tnServer_SetId(server, index);
    RValue_SetReal(result, index);
}

BUILTIN(F_NetworkCreateServer) { CreateServer(result, args, false); }
BUILTIN(F_NetworkCreateServerRaw) { CreateServer(result, args, true); }

// The entry's socket for a connect; null (with the message) when the index
// names no socket of the table.
static tnSocket* ConnectingSocket(int index)
{
    NetworkSocketSlot* slot = Slot(index);
    if (slot == nullptr || slot->socket == nullptr) {
        Error_Report("Illegal socket index", 0);
        return nullptr;
    }
    return slot->socket;
}

// Gives 0 for a wrong count or kind of argument, -1 for an index that holds no socket (a server
// entry too), otherwise what the handshake connect returns.
BUILTIN(F_NetworkConnect)
{
    RValue_SetReal(result, 0);
    if (argc != 3) {
        Error_Report("Illegal argument count", 0);
        return;
    }
    if (RValue_Kind(&args[0]) != KIND_REAL || RValue_Kind(&args[1]) != KIND_STRING ||
        RValue_Kind(&args[2]) != KIND_REAL) {
        Error_Report("Illegal argument type", 0);
        return;
    }
    Startup();
    tnSocket* socket = ConnectingSocket(TNGetInt32(args, 0));
    if (socket == nullptr) {
        RValue_SetReal(result, -1);
        return;
    }
    RValue_SetReal(result, tnSocket_ConnectHandshake(socket, TNGetString(args, 1), TNGetInt32(args, 2)));
}

BUILTIN(F_NetworkConnectRaw)
{
    RValue_SetReal(result, 0);
    Startup();
    tnSocket* socket = ConnectingSocket(TNGetInt32(args, 0));
    if (socket == nullptr) {
        RValue_SetReal(result, -1);
        return;
    }
    RValue_SetReal(result, tnSocket_Connect(socket, TNGetString(args, 1), TNGetInt32(args, 2)));
}

// The bytes a send may take from a script buffer: never past its end.
static bool SendSource(RValue* args, int bufferArg, int sizeArg, IBuffer** buffer, int* size)
{
    *buffer = Buffer_Get(TNGetInt32(args, bufferArg));
    // Read as 64 bits so that a huge size is clamped and does not wrap: 5000000000 asked of a
    // 100-byte buffer gives 100, while -1 fails. On failure size stays unset, so callers must test
    // the result first.
    int64_t asked = TNGetInt64(args, sizeArg);
    if (*buffer == nullptr || asked < 0) return false;
    *size = asked < (*buffer)->size ? (int)asked : (*buffer)->size;
    return true;
}

static void SendTCP(RValue* result, RValue* args, bool framed)
{
    RValue_SetReal(result, -1);
    tnSocket* socket = SendingSocket(TNGetInt32(args, 0));
    IBuffer* buffer;
    int size;
    if (socket == nullptr || !SendSource(args, 1, 2, &buffer, &size)) return;
    int sent = framed ? tnSocket_SendPacket(socket, buffer->data, size) : tnSocket_Send(socket, buffer->data, size);
    RValue_SetReal(result, sent);
}

BUILTIN(F_NetworkSendPacket) { SendTCP(result, args, true); }
BUILTIN(F_NetworkSendRaw) { SendTCP(result, args, false); }

static void SendUDP(RValue* result, RValue* args, bool withHeader)
{
    RValue_SetReal(result, -1);
    int index = TNGetInt32(args, 0);
    tnSocket* socket = SendingSocket(index);
    IBuffer* buffer;
    int size;
    if (socket == nullptr || !SendSource(args, 3, 4, &buffer, &size)) return;
    const char* host = TNGetString(args, 1);
    int port = TNGetInt32(args, 2);
    // Raw data goes out without a header, a socket switched to reliable uses the reliable layer,
    // and the rest gets a header. A server entry does not take the reliable route. The direct
    // table access is in range because SendingSocket accepted the index.
    if (!withHeader)
        RValue_SetReal(result, Network_SendUDPRaw(index, host, port, buffer->data, size));
    else if (g_NetworkSockets[index].server == nullptr && socket->reliable)
        RValue_SetReal(result, Reliable_Send(index, host, port, buffer->data, size));
    else
        RValue_SetReal(result, socket->SendTo(host, port, buffer->data, size, true));
}

BUILTIN(F_NetworkSendUDP) { SendUDP(result, args, true); }
BUILTIN(F_NetworkSendUDPRaw) { SendUDP(result, args, false); }

BUILTIN(F_NetworkSendBroadcast)
{
    RValue_SetReal(result, -1);
    // Registered with 3 arguments but reads 4: a short call reads nothing.
    if (argc < 4) return;
    // SendSource would refuse a bad buffer too, but without the message.
    if (Buffer_Get(TNGetInt32(args, 2)) == nullptr) {
        Error_Report("Illegal Buffer ID", 0);
        return;
    }
    Startup();
    tnSocket* socket = SendingSocket(TNGetInt32(args, 0));
    IBuffer* buffer;
    int size;
    if (socket == nullptr || !SendSource(args, 2, 3, &buffer, &size)) return;
    int sent = tnSocket_Broadcast(socket, TNGetInt32(args, 1), buffer->data, size);
    // On success the script gets the clamped size, not the broadcast's own return value; negative
    // codes pass through.
    RValue_SetReal(result, sent < 0 ? sent : size);
}

BUILTIN(F_NetworkResolve)
{
    Startup();
    // The text is owned here, so it is freed once the result has been set from it.
    char* text = tnSocket_ResolveText(TNGetString(args, 0));
    RValue_SetString(result, text != nullptr ? text : "");
    MEMORY_FREE(text);
}

BUILTIN(F_NetworkDestroy)
{
    RValue_SetReal(result, 0);
    Network_DestroySocket(TNGetInt32(args, 0));
}

BUILTIN(F_NetworkSetTimeout)
{
    RValue_SetReal(result, 0);
    tnSocket* socket = SendingSocket(TNGetInt32(args, 0));
    if (socket == nullptr) return;
    socket->receiveTimeout = TNGetInt32(args, 1);
    socket->sendTimeout = TNGetInt32(args, 2);
    RValue_SetReal(result, tnSocket_ApplyTimeouts(socket));
}

// Parameter 0 sets the connect timeout and 1 switches non-blocking connects. 2 and 3 turn reliable
// sending on and off for the socket named by the second argument; an index without a socket is
// ignored and still gives 0.
BUILTIN(F_NetworkSetConfig)
{
    RValue_SetReal(result, 0);
    int parameter = TNGetInt32(args, 0);
    switch (parameter) {
    case 0:
        NetworkConfig.connectTimeout = TNGetInt32(args, 1);
        break;
    case 1:
        NetworkConfig.nonBlockingConnects = TNGetBool(args, 1) ? 1 : 0;
        break;
    case 2:
    case 3: {
        NetworkSocketSlot* slot = Slot(TNGetInt32(args, 1));
        if (slot != nullptr && slot->socket != nullptr) slot->socket->reliable = parameter == 2;
        break;
    }
    default:
        Error_Report("network_set_config : unknown parameter", 0);
        RValue_SetReal(result, -1);
        break;
    }
}

// A row holds the script name, the function and the argument count; the row total is computed, so
// a new built-in needs just its row here.
void InitNetworkingFunctions()
{
    static const BuiltinTableEntry kTable[] = {
        {"network_create_socket", F_NetworkCreateSocket, 1},
        {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
        {"network_create_server", F_NetworkCreateServer, 3},
        {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
        {"network_connect", F_NetworkConnect, 3},
        {"network_connect_raw", F_NetworkConnectRaw, 3},
        {"network_send_packet", F_NetworkSendPacket, 3},
        {"network_send_raw", F_NetworkSendRaw, 3},
        {"network_send_broadcast", F_NetworkSendBroadcast, 3},
        {"network_send_udp", F_NetworkSendUDP, 5},
        {"network_send_udp_raw", F_NetworkSendUDPRaw, 5},
        {"network_resolve", F_NetworkResolve, 1},
        {"network_destroy", F_NetworkDestroy, 1},
        {"network_set_timeout", F_NetworkSetTimeout, 3},
        {"network_set_config", F_NetworkSetConfig, 2},
    };
    Code_Function_AddTable(kTable, (int)(sizeof kTable / sizeof kTable[0]), 0);
}
