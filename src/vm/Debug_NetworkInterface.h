// Remote debugger transport: the debug server (a TCP server with one client)
// that an IDE drives with little-endian request packets (magic 0xBE11C0DE),
// the UDP announcement sent every half second until the IDE connects, the
// per-frame service, the pause state, the wait at a breakpoint, the modal-wait
// thread that serves the IDE while a dialog blocks the game thread, and the
// console text collected for the IDE. Everything here is inert while no
// server runs. Requests run on the game thread, or on the modal-wait thread
// while the game thread is blocked in a dialog; never both at once.
#pragma once

#include <cstdint>

#include "io/tnServer.h"
#include "io/tnSocket.h"
#include "world/Run.h"  // the wait-for-debugger and pause flags

class IBuffer;
const int DEBUG_ANSWER_HEADER_SIZE = 12;
const int DEBUG_DEFAULT_PORT = 6502;
const int DEBUG_CONSOLE_SIZE = 32768;

struct DebugServer {
    tnServer* server;
    int32_t active;

    DebugServer();
    ~DebugServer();
    DebugServer(const DebugServer&) = delete;
    DebugServer& operator=(const DebugServer&) = delete;
    bool Listen();
};

extern DebugServer* g_DebugServer;
extern int g_DebugPort;                  // 6502 unless the game header gives another
extern uint8_t g_DebugConsoleForward;
extern uint8_t g_DebugConnected;
extern char* g_DebugIDEAddress;          // from "debugIP", null without one
extern int g_DebugIDEPort;
extern int g_DebugPingSocket;            // socket-table index, -1 none
extern uint8_t g_DebugAnnouncing;
extern int64_t g_DebugLastPing;
extern float g_DebugFpsSum;
extern int32_t g_DebugFpsCount;
// The real frame rate (fps_real) the frame loop measured last.
extern float g_DebugCurrentFps;

// The start-up step after "VM Init": starts the server when the game header's
// first byte is 0 and the options ask for it (newDebugger non-zero, or a
// "debugIP" entry "address:port" with a port). port is 6502 unless the game
// header gives another (0 lets the system choose). The server listens on the
// loopback interface, or on the interface facing the IDE that debugIP names.
// True when a server runs.
bool Debug_StartServer(int headerFirstByte, int port, int newDebugger, const char* debugIP);
// Stops the server and forgets every debugger state (game end, tests).
void Debug_StopServer();

void DebuggerCreateIPSocket();
void DebuggerDestroyIPSocket();
void TickDebugger();

void ProcessDebugPacket(tnSocket* socket, IBuffer* answer, const uint8_t* packet, int size);
void Debug_AnswerCommand(int command, tnSocket* socket, const uint8_t* packet, int size);
int Debug_Send(tnSocket* socket, const void* data, int length);
// Writes the answer header (magic, size placeholder, command) at offset 0.
void Debug_BeginAnswer(IBuffer* answer, int command);
// Patches the size word and sends the answer; returns the size.
int Debug_FinishAnswer(IBuffer* answer, tnSocket* socket);

void Debug_ClearBreakpoints();
void Debug_SetConnected(int flag);
bool Debug_IsConnected();
bool Debug_WaitWhilePaused();
void Debug_BeginModalWait();
void Debug_EndModalWait();

void Debug_AddConsoleOutput(const char* text);
// Bytes held for the console text (0 before first use).
int Debug_ConsoleAllocation();
// The collected console text as a debug string, then emptied.
void Debug_WriteConsoleOutput(IBuffer* buffer);
// The error dialog's text while it is shown (null clears it).
void Debug_SetPendingMessage(const char* text);
void Debug_WritePendingMessage(IBuffer* buffer);
// Accepts a client from the IDE's address or from this machine only.
bool Debug_AcceptPeer(const char* address);
