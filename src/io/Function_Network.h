// The networking built-ins, the 64-entry script socket table and the network
// events. Scripts address sockets and servers by their entry (0..63); an
// entry holds one socket or one server. Network_Update polls every entry
// once per step and performs the events (asynchronous subtype 68) at the
// moment data is read, each with the one reused event map in async_load.
// An entry destroyed by an event is emptied at once; the socket or server
// itself is freed when the read that fired the event ends. Game thread only.
#pragma once

#include <cstdint>

#include "core/Builtin.h"

struct tnSocket;
struct tnServer;

const int NETWORK_SOCKET_SLOTS = 64;

struct NetworkSocketSlot {
    uint8_t inUse;
    uint8_t serverOwned;  // accepted by a server, which reads it
    tnSocket* socket;
    tnServer* server;
};
extern NetworkSocketSlot g_NetworkSockets[NETWORK_SOCKET_SLOTS];

enum NetworkEventType {
    eNetworkEvent_Connect = 1,
    eNetworkEvent_Disconnect = 2,
    eNetworkEvent_Data = 3,
    eNetworkEvent_NonBlockingConnect = 4,
};

struct NetworkConfigTable {
    int eventMap;        // -1 until the first event
    int connectTimeout;  // milliseconds
    int nextSequence;    // of the reliable layer
    float resendDelay;   // seconds
    float ackDelay;      // seconds
    uint8_t nonBlockingConnects;
    uint8_t started;
};
extern NetworkConfigTable NetworkConfig;

// How a network event reaches the game's instances (installed by the
// start-up): the map to put into async_load, and whether it is a data event
// (performed also while a room change is pending) or a connection event.
struct NetworkHookTable {
    void (*performEvent)(int map, bool dataEvent);
};
extern NetworkHookTable NetworkHooks;

void InitNetworkingFunctions();
void Network_Update();
void Network_ProcessServers();
int Network_ReserveSlot();
int Network_FreeSlotOfSocket(tnSocket* socket);
void Network_DestroySocket(int index);
// network_create_socket's body: the entry, or -1.
int Network_CreateSocket(int type);
void Network_FireConnectEvent(int id, int socket, int port, const char* address, bool connected);
void Network_FireNonBlockingEvent(tnSocket* socket, bool succeeded);
void Network_FireDataEvent(tnSocket* socket, int buffer, int size);
// Destroys every entry and the reliable layer's state, and restores the
// settings (tests, game end). The event map is forgotten, not destroyed.
void Network_Reset();

BUILTIN(F_NetworkCreateSocket);
BUILTIN(F_NetworkCreateSocketExt);
BUILTIN(F_NetworkCreateServer);
BUILTIN(F_NetworkCreateServerRaw);
BUILTIN(F_NetworkConnect);
BUILTIN(F_NetworkConnectRaw);
BUILTIN(F_NetworkSendPacket);
BUILTIN(F_NetworkSendRaw);
BUILTIN(F_NetworkSendBroadcast);
BUILTIN(F_NetworkSendUDP);
BUILTIN(F_NetworkSendUDPRaw);
BUILTIN(F_NetworkResolve);
BUILTIN(F_NetworkDestroy);
BUILTIN(F_NetworkSetTimeout);
BUILTIN(F_NetworkSetConfig);

// network_send_udp_raw's body for an entry that is checked: the bytes sent,
// or a negative code (-1 for an entry that holds nothing).
int Network_SendUDPRaw(int entry, const char* host, int port, const uint8_t* data, int length);
