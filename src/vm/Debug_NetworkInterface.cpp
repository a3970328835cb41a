// Remote debugger transport: see the header. Breakpoint words are taken out
// of the byte code around every poll, so requests always see the code as it
// was loaded and breakpoint changes take effect together.
#include "vm/Debug_NetworkInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/Thread.h"
#include "core/Timing.h"
#include "io/IBuffer.h"
#include "io/Function_Network.h"
#include "io/tnServer.h"
#include "io/tnSocket.h"
#include "room/Room.h"
#include "vm/Debug_Commands.h"
#include "vm/Debug_GameData.h"
#include "vm/Debug_Wire.h"
#include "vm/Profiler.h"
#include "vm/VM_Exec.h"
#include "vm/VM_Stepping.h"
#include "world/Run.h"
#include "world/RoomStartEnd.h"

// Runs one debug server, polls it while the game runs or waits, and turns its packets into pauses,
// steps, restarts or answers. Debug_StartServer creates the server and installs the console and
// breakpoint hooks; then TickDebugger polls per frame, Debug_WaitWhilePaused polls at a breakpoint
// and the modal-wait thread polls during a dialog. Packets reach ProcessDebugPacket, which acts
// directly or has Debug_AnswerCommand build a reply between Debug_BeginAnswer and
// Debug_FinishAnswer. The shared state has no lock apart from the modal-wait stop flag, so two
// pollers must not run together. Debug_StopServer removes the hooks and the server again.
DebugServer* g_DebugServer;
int g_DebugPort = DEBUG_DEFAULT_PORT;
uint8_t g_DebugConsoleForward;
uint8_t g_DebugConnected;
char* g_DebugIDEAddress;
int g_DebugIDEPort;
// Starts at -1 because 0 is a usable index into the socket table.
int g_DebugPingSocket = -1;
uint8_t g_DebugAnnouncing;
int64_t g_DebugLastPing;
float g_DebugFpsSum;
int32_t g_DebugFpsCount;
float g_DebugCurrentFps;

static char* g_consoleText;
static int32_t g_consoleLength;
static int32_t g_consoleAllocation;
static char* g_pendingMessage;

struct ModalWaitThread {
    Thread thread;
    // Written by the game thread and read by the wait thread, on both sides under mutex.
    uint8_t stop;
    Mutex* mutex;
};
static ModalWaitThread* g_modalWait;

// Eight characters without a closing zero; Announce sends it by sizeof, so it must not be treated
// as a C string.
static const char kPing[8] = {'L', 'C', 'S', ':', 'P', 'i', 'n', 'g'};
static const int64_t kPingInterval = 500000;

DebugServer::DebugServer() : server(tnServer_New(false)), active(1) {}

DebugServer::~DebugServer() { tnServer_Free(server); }

static void OnConnect()
{
    // Once a client is there the announcement has done its work. OnDisconnect does not reopen the
    // socket, so the pings stay off after the client leaves.
    DebuggerDestroyIPSocket();
    Debug_SetConnected(1);
}

// The IDE left: its breakpoints go and the game runs on.
static void OnDisconnect()
{
    // A breakpoint left behind would stop the game again with no client to resume it.
    Debug_ClearBreakpoints();
    Run_SetDebugPaused(0);
    Debug_SetConnected(0);
}

// The server listens on the loopback interface, or, when "debugIP" names an
// IDE on another machine, on the one interface facing it: never on every
// interface.
static void ListenAddress(char* address, size_t size)
{
    // Loopback is the fallback in two cases: no debugIP was given, or no local interface facing it
    // was found.
    if (g_DebugIDEAddress == nullptr || !Network_LocalAddressFacing(g_DebugIDEAddress, address, (int)size))
        snprintf(address, size, "127.0.0.1");
}

bool DebugServer::Listen()
{
    dbg_csol->Output("Creating Debugger server port:%d\n", g_DebugPort);
    char address[64];
    ListenAddress(address, sizeof address);
    if (tnServer_Init(server, eSocketType_TCP, g_DebugPort, 1, true, address) != 0) return false;
    // The handlers are set right after the socket opens and before the first tnServer_Process
    // call, so no packet is polled without them.
    server->acceptPeer = Debug_AcceptPeer;
    server->onPacket = ProcessDebugPacket;
    server->onConnect = OnConnect;
    server->onDisconnect = OnDisconnect;
    return true;
}

// "address:port": the address up to the last ":" and the number after it.
static bool ParseDebugIP(const char* entry)
{
    if (entry == nullptr) return false;
    // Searching from the end keeps colons inside the address: "::1:6510" splits into "::1" and
    // 6510.
    const char* colon = strrchr(entry, ':');
    if (colon == nullptr || colon == entry) return false;
    char* end = nullptr;
    long port = strtol(colon + 1, &end, 10);
    if (end == colon + 1 || *end != '\0' || port <= 0 || port > 65535) return false;
    size_t length = (size_t)(colon - entry);
    MEMORY_FREE(g_DebugIDEAddress);
    g_DebugIDEAddress = static_cast<char*>(MEMORY_ALLOC(length + 1));
    memcpy(g_DebugIDEAddress, entry, length);
    g_DebugIDEAddress[length] = '\0';
    g_DebugIDEPort = (int)port;
    return true;
}

bool Debug_StartServer(int headerFirstByte, int port, int newDebugger, const char* debugIP)
{
    // Parsed before the test below, because a valid debugIP switches debugging on even when
    // newDebugger is 0.
    if (ParseDebugIP(debugIP)) newDebugger = 1;
    // A second call while a server runs starts nothing and still returns true.
    if (headerFirstByte != 0 || newDebugger == 0 || g_DebugServer != nullptr) return g_DebugServer != nullptr;
    g_DebugPort = port >= 0 && port <= 65535 ? port : DEBUG_DEFAULT_PORT;
    err_csol->Output("Start debug server\n");
    g_DebugServer = new DebugServer();
    if (!g_DebugServer->Listen()) {
        err_csol->Output("Failed to create debug server\n");
        delete g_DebugServer;
        g_DebugServer = nullptr;
        return false;
    }
    // The hooks go in only after Listen has succeeded, so the failure path above has just the
    // server object to undo.
    g_DebugConsoleForward = 1;
    Console_SetDebugForward(Debug_AddConsoleOutput);
    DebuggerCreateIPSocket();
    // Holds back the first room: TickDebugger starts it on the first tick that finds the game not
    // paused.
    g_DebugWaitForDebugger = 1;
    VMDebugServerActive = true;
    VMBreakWaitHook = [](VMExecFrame*) { Debug_WaitWhilePaused(); };
    return true;
}

void Debug_StopServer()
{
    // The wait thread uses g_DebugServer, so it has to be joined before the server is deleted.
    Debug_EndModalWait();
    // Unhooked before the console text is freed below; output arriving afterwards would allocate a
    // new block.
    Console_SetDebugForward(nullptr);
    DebuggerDestroyIPSocket();
    delete g_DebugServer;
    g_DebugServer = nullptr;
    VMDebugServerActive = false;
    VMBreakWaitHook = nullptr;
    g_DebugConsoleForward = 0;
    g_DebugWaitForDebugger = 0;
    g_DebugConnected = 0;
    DebugPaused = 0;
    MEMORY_FREE(g_DebugIDEAddress);
    g_DebugIDEAddress = nullptr;
    g_DebugIDEPort = 0;
    g_DebugLastPing = 0;
    g_DebugFpsSum = 0;
    g_DebugFpsCount = 0;
    g_DebugPort = DEBUG_DEFAULT_PORT;
    MEMORY_FREE(g_consoleText);
    g_consoleText = nullptr;
    g_consoleLength = 0;
    g_consoleAllocation = 0;
    Debug_SetPendingMessage(nullptr);
    Debug_ReleaseCommandState();
}

bool Debug_AcceptPeer(const char* address)
{
    // The dot in the prefix matters: it admits the whole 127.x range but not an address such as
    // 1270.
    if (strcmp(address, "127.0.0.1") == 0 || strncmp(address, "127.", 4) == 0 || strcmp(address, "::1") == 0)
        return true;
    // A plain text comparison, so debugIP has to be spelled the way the server layer reports the
    // peer.
    return g_DebugIDEAddress != nullptr && strcmp(address, g_DebugIDEAddress) == 0;
}

void DebuggerCreateIPSocket()
{
    // Without a debugIP there is nobody to announce to, and the IDE has to connect by itself.
    if (g_DebugIDEAddress == nullptr) return;
    err_csol->Output("DebuggerCreateIPSocket\n");
    g_DebugPingSocket = Network_CreateSocket(eSocketType_UDP);
    g_DebugAnnouncing = g_DebugPingSocket >= 0;
}

void DebuggerDestroyIPSocket()
{
    if (g_DebugPingSocket >= 0) {
        err_csol->Output("DebuggerDestroyIPSocket %d\n", g_DebugPingSocket);
        Network_DestroySocket(g_DebugPingSocket);
        g_DebugPingSocket = -1;
    }
    g_DebugAnnouncing = 0;
}

static void Announce()
{
    int64_t now = Timing_GetTime();
    // The clock counts microseconds, so 500000 is the half second between pings. A gap of exactly
    // 500000 still waits.
    if (now - g_DebugLastPing <= kPingInterval) return;
    // Stamped before the socket is checked, so an unusable socket also gets just one log line per
    // interval instead of one per frame.
    g_DebugLastPing = now;
    err_csol->Output("PingIP %s Port:%d\n", g_DebugIDEAddress, g_DebugIDEPort);
    int index = g_DebugPingSocket;
    if (index < 0 || index >= NETWORK_SOCKET_SLOTS || !g_NetworkSockets[index].inUse) return;
    int sent = g_NetworkSockets[index].socket->SendTo(g_DebugIDEAddress, g_DebugIDEPort, kPing, sizeof kPing, true);
    dbg_csol->Output("---sent= %d\n", sent);
}

void TickDebugger()
{
    if (g_DebugServer == nullptr) return;
    // Requests must see the loaded byte code, so the breakpoint words are out while packets are
    // handled. Arming afterwards also puts in breakpoints that a packet has just changed.
    VM_RemoveBreakpoints();
    tnServer_Process(g_DebugServer->server);
    VM_ArmBreakpoints();
    if (g_DebugWaitForDebugger && !DebugPaused) {
        // Cleared before StartRoom so that the room is started once. A client that pauses the game
        // during the poll above delays this until it resumes.
        g_DebugWaitForDebugger = 0;
        StartRoom(Room_First(), 1);
    }
    if (g_DebugAnnouncing && g_DebugIDEAddress != nullptr) Announce();
    if (!DebugPaused) {
        // Paused ticks are left out, so sum divided by count averages running frames only: ticks
        // at 60 and 30 give 90 over 2, an average of 45.
        g_DebugFpsSum += g_DebugCurrentFps;
        g_DebugFpsCount++;
    }
}

int Debug_Send(tnSocket* socket, const void* data, int length) { return tnSocket_Send(socket, data, length); }

// Rewinds the buffer, so an answer replaces whatever was there. The header fills bytes 0 to 11:
// magic at 0, size at 4, command at 8; the body is appended from 12.
void Debug_BeginAnswer(IBuffer* answer, int command)
{
    answer->Seek(0, 0);
    Debug_WriteU32(answer, DEBUG_PACKET_MAGIC);
    Debug_WriteU32(answer, 0);
    Debug_WriteU32(answer, (uint32_t)command);
}

int Debug_FinishAnswer(IBuffer* answer, tnSocket* socket)
{
    // The write position is taken as the answer's length, header included, so it must stand at the
    // end of the body. A ping answer is 12 + 4 = 16 bytes, and 16 goes into the word at offset 4.
    int size = answer->position;
    Debug_PatchCount(answer, 4, (uint32_t)size);
    Debug_Send(socket, answer->data, size);
    return size;
}

void Debug_AnswerCommand(int command, tnSocket* socket, const uint8_t* packet, int size)
{
    // The reply is built in the socket's own packet buffer, which has to stay untouched by others
    // until Debug_FinishAnswer has sent it.
    IBuffer* answer = socket->packetBuffer;
    DebugReader request;
    DebugReader_Init(&request, packet, size);
    Debug_BeginAnswer(answer, command);
    DebugReader_Bytes(&request, DEBUG_REQUEST_HEADER_SIZE);
    if (command == DEBUG_CMD_BATCH) {
        int32_t count = DebugReader_S32(&request);
        // Each entry is at least its sub-command word.
        if (count < 0 || (int64_t)count * 4 > DebugReader_Left(&request)) count = 0;
        Debug_WriteU32(answer, (uint32_t)count);
        for (int32_t i = 0; i < count && !request.failed; i++) {
            int32_t sub = DebugReader_S32(&request);
            Debug_WriteU32(answer, (uint32_t)sub);
            // All sub-commands share one reader, so each has to consume exactly its own arguments
            // or the next sub-command word is read from the wrong place.
            Debug_ReadCommand(sub, answer, &request);
        }
    } else {
        Debug_ReadCommand(command, answer, &request);
    }
    Debug_FinishAnswer(answer, socket);
}

void ProcessDebugPacket(tnSocket* socket, IBuffer* answer, const uint8_t* packet, int size)
{
    DebugReader request;
    DebugReader_Init(&request, packet, size);
    // The command word sits at offset 12, so a packet shorter than 16 bytes is dropped without an
    // answer.
    DebugReader_Bytes(&request, 12);
    int command = (int)DebugReader_U32(&request);
    if (request.failed) return;
    switch (command) {
    case DEBUG_CMD_STRUCTURE:
        Debug_SendGameStructure(socket, answer);
        break;
    case DEBUG_CMD_PAUSE:
        Debug_Pause();
        break;
    case DEBUG_CMD_RUN:
        Debug_Run();
        break;
    case DEBUG_CMD_STEP: {
        uint32_t mode = DebugReader_U32(&request);
        // The mode follows at offset 16. Checking the reader keeps a truncated packet from
        // stepping with mode 0, the value a failed read yields.
        if (!request.failed) Debug_Step((int)mode);
        break;
    }
    case DEBUG_CMD_SET_BREAKPOINTS:
        Debug_SetBreakpoints(packet, size);
        break;
    case DEBUG_CMD_RESTART:
        Run_RequestRestart();
        break;
    case DEBUG_CMD_PING:
        Debug_BeginAnswer(answer, DEBUG_CMD_PING);
        Debug_WriteU32(answer, 0xFFFFFFFF);
        Debug_FinishAnswer(answer, socket);
        break;
    case DEBUG_CMD_STATUS:
    case DEBUG_CMD_INSTANCES:
    case DEBUG_CMD_OBJECTS:
    case DEBUG_CMD_WATCHES:
    case DEBUG_CMD_UPDATE:
    case DEBUG_CMD_ARRAYS:
    case DEBUG_CMD_CONTAINERS:
    case DEBUG_CMD_BUFFERS:
    case DEBUG_CMD_SET_ELEMENT:
    case DEBUG_CMD_PIXELS:
    case DEBUG_CMD_BATCH:
        Debug_AnswerCommand(command, socket, packet, size);
        break;
    default:
        err_csol->Output("ProcessDebugPacket called with unknown command %d\n", command);
        break;
    }
}

void Debug_ClearBreakpoints() { VM_ClearBreakpoints(); }

void Debug_SetConnected(int flag)
{
    g_DebugConnected = flag != 0;
    err_csol->Output(flag ? "Debugger connected\n" : "Debugger disconnected\n");
    // Only leaving touches the profiler: without a client nobody reads its figures. Connecting
    // does not switch it on.
    if (!flag) g_Profiler.SetEnabled(0);
}

bool Debug_IsConnected() { return g_DebugConnected != 0; }

// Blocks the game thread at a breakpoint and keeps polling, since the packet that ends the wait
// arrives through this same loop. Returns true when a step was asked for, false when the game was
// resumed or no wait took place.
bool Debug_WaitWhilePaused()
{
    // A watch that runs into a breakpoint is not stopped: nobody could resume
    // it while its own request is being answered.
    if (g_DebugServer == nullptr || Debug_IsEvaluatingWatch()) return false;
    BreakRequested = false;
    DebugPaused = 1;
    for (;;) {
        ProcessMessages();
        tnServer_Process(g_DebugServer->server);
        // Tested before DebugPaused so that a step request is reported as a step even if the pause
        // flag has been cleared too.
        if (StepMode >= 0) return true;
        if (!DebugPaused) return false;
        Thread_Sleep(1);
    }
}

static void* ModalWaitBody(Thread* thread)
{
    ModalWaitThread* wait = static_cast<ModalWaitThread*>(thread->argument);
    for (;;) {
        // Checked on every round because the thread may be started while no server exists.
        if (g_DebugServer != nullptr) tnServer_Process(g_DebugServer->server);
        wait->mutex->Lock();
        bool stop = wait->stop != 0;
        wait->mutex->Unlock();
        if (stop) return nullptr;
        Thread_Sleep(16);
    }
}

// Calls do not nest: a second one starts no further thread, and the first Debug_EndModalWait ends
// the wait. If the thread cannot start, g_modalWait returns to null and the later end call has
// nothing to join.
void Debug_BeginModalWait()
{
    g_Profiler.SetPaused(1);
    if (g_modalWait != nullptr) return;
    BreakRequested = false;
    g_modalWait = new ModalWaitThread{};
    g_modalWait->mutex = new Mutex("TermMutex");
    if (!Thread_Start(&g_modalWait->thread, ModalWaitBody, g_modalWait)) {
        delete g_modalWait->mutex;
        delete g_modalWait;
        g_modalWait = nullptr;
    }
}

void Debug_EndModalWait()
{
    g_Profiler.SetPaused(0);
    if (g_modalWait == nullptr) return;
    g_modalWait->mutex->Lock();
    g_modalWait->stop = 1;
    // Released before the join; the thread needs this lock to see the flag, so joining while
    // holding it would never return.
    g_modalWait->mutex->Unlock();
    // The thread may still be using the mutex until it exits, so both deletes have to follow the
    // join. It can take one more poll and a 16 ms sleep.
    Thread_Join(&g_modalWait->thread);
    delete g_modalWait->mutex;
    delete g_modalWait;
    g_modalWait = nullptr;
}

void Debug_AddConsoleOutput(const char* text)
{
    if (text == nullptr) return;
    if (g_consoleText == nullptr) {
        g_consoleAllocation = DEBUG_CONSOLE_SIZE;
        g_consoleText = static_cast<char*>(MEMORY_ALLOC(DEBUG_CONSOLE_SIZE));
        g_consoleLength = 0;
    }
    size_t length = strlen(text);
    // A text is kept whole or dropped whole. The limit is 32766 characters: with 32760 held, 10
    // more are dropped, but a later text of 6 still fits. The closing zero then lands at index
    // 32766, inside the block.
    if ((size_t)g_consoleLength + length > (size_t)(DEBUG_CONSOLE_SIZE - 2)) return;
    memcpy(g_consoleText + g_consoleLength, text, length);
    g_consoleLength += (int32_t)length;
    g_consoleText[g_consoleLength] = '\0';
}

int Debug_ConsoleAllocation() { return g_consoleAllocation; }

void Debug_WriteConsoleOutput(IBuffer* buffer)
{
    Debug_WriteString(buffer, g_consoleText != nullptr ? g_consoleText : "");
    // The block is kept for reuse; only the length and the first byte are reset, so each text is
    // handed over once.
    g_consoleLength = 0;
    if (g_consoleText != nullptr) g_consoleText[0] = '\0';
}

void Debug_SetPendingMessage(const char* text)
{
    // The old message is freed before the new one is copied, so text must not point into the
    // message already held.
    MEMORY_FREE(g_pendingMessage);
    g_pendingMessage = text != nullptr ? VM_StrDup(text) : nullptr;
}

void Debug_WritePendingMessage(IBuffer* buffer)
{
    Debug_WriteString(buffer, g_pendingMessage != nullptr ? g_pendingMessage : "");
    Debug_SetPendingMessage(nullptr);
}
