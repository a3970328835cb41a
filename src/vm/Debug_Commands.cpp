// Remote debugger commands: see the header. Every count read from a request
// is bounded by the bytes the request really holds before anything is sized
// from it.
#include "vm/Debug_Commands.h"

#include <malloc.h>

#include <cstring>

#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "io/IBuffer.h"
#include "io/tnSocket.h"
#include "vm/CCode.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/Debug_GameData.h"
#include "vm/Debug_NetworkInterface.h"
#include "vm/Debug_Wire.h"
#include "vm/Profiler.h"
#include "vm/TNObjectBase.h"
#include "vm/VMBuffer.h"
#include "vm/VM_Exec.h"
#include "vm/VM_Stepping.h"
#include "world/CInstance.h"

// Carries out debugger requests: some stop, step or break the game, the others read entries from a
// DebugReader and append records to an answer buffer. Debug_ReadCommand picks a handler by command
// number, and the handler reads its entries in packet order, so a rejected entry must still be
// read to its end or the next one starts at the wrong byte. The records themselves come from the
// Debug_Write functions. Watches take the longest path: their byte code is copied, patched with
// ids of this run, then executed on a temporary frame that borrows the stopped code's self, other
// and locals. CurrentVMFrame, DebugPaused and the error flags are shared with the running game, so
// the watch code puts the frame and the error settings back afterwards.
static CInstance* g_watchInstance;
// True only while VM_ExecLoopDebug runs a watch; other code learns of it through
// Debug_IsEvaluatingWatch.
static bool g_evaluatingWatch;

static const char kUnableToEvaluate[] = "Unable to evaluate";
// Largest watch the IDE may send (its byte code, in bytes).
static const uint32_t kMaxWatchCode = 1 << 20;

// The step line is cleared here and in Debug_Run, so an earlier step leaves no line behind when
// the game is halted or let go.
void Debug_Pause()
{
    g_Profiler.SetPaused(1);
    DebugPaused = 1;
    Step_ClearLine();
}

void Debug_Run()
{
    g_Profiler.SetPaused(0);
    DebugPaused = 0;
    Step_ClearLine();
}

// Step_Start gets the current frame and the mode before DebugPaused is cleared, so the step is
// already set up when the game may move again.
void Debug_Step(int mode)
{
    Step_Start(CurrentVMFrame, mode);
    DebugPaused = 0;
}

// Finds the code object whose byte range holds the address, then checks that the address is an
// instruction boundary. With code at 0x1000 whose first instruction takes 8 bytes, address 0x1008
// gives offset 8 and returns code + 2, while 0x1004 lies inside that instruction and gives null.
uint32_t* Debug_FindInstruction(uint64_t address)
{
    for (CCode* code = Code_ListHead; code != nullptr; code = code->next) {
        VMBuffer* buffer = code->byteCode;
        // Objects without byte code have no range to compare with.
        if (buffer == nullptr || buffer->code == nullptr || buffer->length <= 0) continue;
        uint64_t start = (uint64_t)(uintptr_t)buffer->code;
        if (address < start || address >= start + (uint64_t)buffer->length) continue;
        uint64_t offset = address - start;
        // Instructions are made of 4-byte words, so an offset such as 6 cannot start one.
        if (offset % 4 != 0) continue;
        // Walk the instructions: only a word that starts one may take a break.
        for (int at = 0; at < buffer->length;) {
            if ((uint64_t)at == offset) return buffer->code + at / 4;
            if ((uint64_t)at > offset) break;
            // The length is taken from what VM_BreakpointSavedWord returns for this word, not from
            // the word as it lies in memory, so the walk does not depend on a breakpoint's own
            // word.
            at += VMI_Length(VM_BreakpointSavedWord(buffer->code + at / 4));
        }
    }
    return nullptr;
}

// An entry is 12 bytes: a u64 address and a u32 that sets the breakpoint when nonzero and clears
// it when zero.
void Debug_SetBreakpoints(const uint8_t* packet, int size)
{
    DebugReader request;
    DebugReader_Init(&request, packet, size);
    // The packet is passed with its header, which has to be skipped before the count.
    DebugReader_Bytes(&request, DEBUG_REQUEST_HEADER_SIZE);
    uint32_t count = DebugReader_Count(&request, 12);
    for (uint32_t i = 0; i < count; i++) {
        uint64_t address = DebugReader_U64(&request);
        uint32_t set = DebugReader_U32(&request);
        uint32_t* word = Debug_FindInstruction(address);
        // Both fields have been read by now, so skipping an unknown address leaves the reader at
        // the next entry.
        if (word == nullptr) continue;
        if (set != 0)
            VM_SetBreakpoint(word);
        else
            VM_ClearBreakpoint(word);
    }
}

// Starts from the allocator's figure and takes away the answer being built, the clients' receive
// buffers and the console's allocation, so that watching the game changes the reading less.
uint32_t Debug_MemoryInUse(const IBuffer* answer)
{
    struct mallinfo2 info = mallinfo2();
    // Signed 64-bit, because the subtractions may go below zero: 5000 in use less 4096 and 2048
    // gives -1144, which is returned as 0.
    int64_t inUse = (int64_t)(uint32_t)info.uordblks;
    if (answer != nullptr) inUse -= answer->size;
    const SocketTable* clients = g_DebugServer != nullptr ? g_DebugServer->server->master : nullptr;
    for (int i = 0; clients != nullptr && i < clients->capacity; i++) {
        const tnSocket* client = clients->sockets[i];
        // Table slots may be null, and the listening socket sits in the same table but is not a
        // client.
        if (client != nullptr && client != g_DebugServer->server->listenSocket) inUse -= client->receiveSize;
    }
    inUse -= Debug_ConsoleAllocation();
    return inUse > 0 ? (uint32_t)inUse : 0;
}

static void AnswerStatus(IBuffer* answer, DebugReader* request)
{
    uint32_t echo = DebugReader_U32(request);
    int32_t flags = DebugReader_S32(request);
    Debug_WriteU32(answer, DebugPaused);
    Debug_WriteU32(answer, echo);
    // Average since the last status request, cut to a whole number: a sum of 299 over 5 samples
    // gives 59. Both totals are then cleared, so a status request starts a new average; with no
    // samples the answer is 0.
    int32_t fps = g_DebugFpsCount > 0 ? (int32_t)(g_DebugFpsSum / (float)g_DebugFpsCount) : 0;
    g_DebugFpsSum = 0;
    g_DebugFpsCount = 0;
    Debug_WriteS32(answer, fps);
    Debug_WriteU32(answer, Debug_MemoryInUse(answer));
    Debug_WriteU64(answer, 0);
    Debug_WriteConsoleOutput(answer);
    // Bit 0 of the flags switches the profiler, and this happens before its data is written, so
    // the answer already reflects the new setting.
    g_Profiler.SetEnabled(flags & 1);
    g_Profiler.WriteToBuffer(answer);
}

// The id is echoed before a found flag of 0 or 1, and the instance record follows only after a 1.
static void AnswerInstances(IBuffer* answer, DebugReader* request)
{
    uint32_t count = DebugReader_Count(request, 4);
    Debug_WriteU32(answer, count);
    for (uint32_t i = 0; i < count; i++) {
        int32_t id = DebugReader_S32(request);
        Debug_WriteU32(answer, (uint32_t)id);
        // Negative ids are not looked up and are answered as not found.
        CInstance* instance = id >= 0 ? InstanceIdMap_Find(id) : nullptr;
        if (instance == nullptr) {
            Debug_WriteU32(answer, 0);
            continue;
        }
        Debug_WriteU32(answer, 1);
        Debug_WriteInstance(answer, instance);
    }
}

// A reference is answered only when it names a live object of the runner's.
static void AnswerObjects(IBuffer* answer, DebugReader* request)
{
    uint32_t count = DebugReader_Count(request, 8);
    Debug_WriteU32(answer, count);
    for (uint32_t i = 0; i < count; i++) {
        uint64_t reference = DebugReader_U64(request);
        Debug_WriteU64(answer, reference);
        // The reference is a number sent by the IDE. Debug_FindObject compares it with known
        // objects, and only the pointer it returns is followed.
        TNObjectBase* object = Debug_FindObject(reference);
        if (object == nullptr) {
            Debug_WriteU32(answer, 0);
            continue;
        }
        Debug_WriteU32(answer, 1);
        Debug_WriteObjectProperties(answer, object);
    }
}

// An entry is 12 bytes, a u64 array reference and an s32 first row; Debug_WriteArrayRows also
// answers references it cannot find.
static void AnswerArrays(IBuffer* answer, DebugReader* request)
{
    uint32_t count = DebugReader_Count(request, 12);
    Debug_WriteU32(answer, count);
    for (uint32_t i = 0; i < count; i++) {
        uint64_t reference = DebugReader_U64(request);
        int32_t first = DebugReader_S32(request);
        Debug_WriteArrayRows(answer, reference, first);
    }
}

static void AnswerContainers(IBuffer* answer, DebugReader* request)
{
    uint32_t count = DebugReader_Count(request, 12);
    Debug_WriteU32(answer, count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t kind = DebugReader_U32(request);
        uint32_t index = DebugReader_U32(request);
        int32_t start = DebugReader_S32(request);
        Debug_WriteU32(answer, kind);
        Debug_WriteU32(answer, index);
        // The echoed start is clamped to 0, but the raw value goes to Debug_WriteContainer, where
        // a negative start asks for the whole container if it is small enough.
        Debug_WriteU32(answer, (uint32_t)(start > 0 ? start : 0));
        // An index above INT32_MAX would turn negative in the cast, so it is passed as the plain
        // handle -1.
        Debug_WriteContainer(answer, (int)kind, index > INT32_MAX ? -1 : (int)index, start);
    }
}

static void AnswerBuffers(IBuffer* answer, DebugReader* request)
{
    int32_t count = DebugReader_S32(request);
    // The product is taken in 64 bits so a large count cannot overflow. A count that needs more
    // bytes than are left becomes 0: 10 entries need 80 bytes, so with 72 left none is answered.
    if (count < 0 || (int64_t)count * 8 > DebugReader_Left(request)) count = 0;
    Debug_WriteU32(answer, (uint32_t)count);
    for (int32_t i = 0; i < count; i++) {
        int32_t index = DebugReader_S32(request);
        uint32_t page = DebugReader_U32(request);
        Debug_WriteBufferPage(answer, index, page);
    }
}

// Tag 1 is followed by a string and any other tag by a double. The answer is a single word, 1 when
// the element was replaced and 0 otherwise.
static void AnswerSetElement(IBuffer* answer, DebugReader* request)
{
    uint32_t kind = DebugReader_U32(request);
    uint32_t index = DebugReader_U32(request);
    uint32_t position = DebugReader_U32(request);
    uint32_t second = DebugReader_U32(request);
    uint32_t tag = DebugReader_U32(request);
    RValue value{};
    value.kind = KIND_UNDEFINED;
    if (tag == 1) {
        char* text = Debug_ReadString(request);
        if (text != nullptr) RValue_InitString(&value, text);
        // The text is freed at once, so the value has to hold its own copy of it.
        MEMORY_FREE(text);
    } else {
        value.kind = KIND_REAL;
        value.val = DebugReader_F64(request);
    }
    // A request that ended early must not store a half-read value, hence the test of failed first.
    // The range checks keep the casts to int from turning negative.
    bool set = !request->failed && index <= INT32_MAX && position <= INT32_MAX && second <= INT32_MAX &&
               Debug_SetContainerElement((int)kind, (int)index, (int)position, (int)second, &value);
    // Releases this function's own hold on the value; ReplaceValue took a separate reference for
    // the container.
    RValue_Release(&value);
    Debug_WriteU32(answer, set ? 1 : 0);
}

static void AnswerPixels(IBuffer* answer, DebugReader* request)
{
    int32_t count = DebugReader_S32(request);
    // Same limit as in AnswerBuffers: a count that does not fit the remaining bytes, at 8 per
    // entry, is answered as 0.
    if (count < 0 || (int64_t)count * 8 > DebugReader_Left(request)) count = 0;
    Debug_WriteU32(answer, (uint32_t)count);
    for (int32_t i = 0; i < count; i++) {
        uint32_t id = DebugReader_U32(request);
        uint32_t isTexture = DebugReader_U32(request);
        Debug_WritePixels(answer, id, isTexture);
    }
}

// ---- watches ----

bool Debug_IsEvaluatingWatch() { return g_evaluatingWatch; }

void Debug_ReleaseCommandState()
{
    // Deleting null does nothing, so this may run when no watch was evaluated. The pointer is
    // cleared so that a later watch creates a new instance.
    delete g_watchInstance;
    g_watchInstance = nullptr;
}

// Room for the call record, the code's own stack need and the reserve for calls, rounded up to
// whole blocks and at least one. If a block were 4096 bytes, a need of 5000 would give 8192.
static int WatchStackSize(const VMBuffer* code)
{
    int need = (int)sizeof(VMCallRecord) + code->maxStack + VMStackCallReserve + 16;
    int size = VMStackBlockSize;
    while (size < need) size += VMStackBlockSize;
    return size;
}

void Debug_EvaluateWatch(VMBuffer* code, RValue* result)
{
    // Created at the first watch and kept for later ones; it stands in as self and other when no
    // game code is running.
    if (g_watchInstance == nullptr) g_watchInstance = new CInstance(0, 0, 0, 0, false);
    // Whatever the caller left in result is released first; if the code is empty, the result stays
    // unset.
    RValue_Release(result);
    result->kind = KIND_UNSET;
    // The error settings belong to the game, so they are saved here and put back on the way out,
    // whether or not the watch ran.
    bool savedSuppress = ErrorSuppressFlag;
    bool savedDialogs = g_ShowErrorDialogs;
    ErrorSuppressFlag = true;
    g_ShowErrorDialogs = false;
    EvaluationFailedFlag = false;

    VMExecFrame* running = CurrentVMFrame;
    // The frame below reads maxStack and offsetMap, so it is built only after preparation has
    // succeeded.
    if (!VMBuffer_Prepare(code)) {
        EvaluationFailedFlag = true;
    } else if (code->length > 0) {
        VMExecFrame frame = {};
        frame.stackSize = WatchStackSize(code);
        frame.stackBlock = static_cast<uint8_t*>(MEMORY_ALLOC((size_t)frame.stackSize));
        // The call record lies at the very top of the block and is zeroed, so its saved code
        // object is null and a walk along the records ends there.
        auto* record = reinterpret_cast<VMCallRecord*>(frame.stackBlock + frame.stackSize - sizeof(VMCallRecord));
        memset(record, 0, sizeof *record);
        frame.level.callRecord = record;
        // Borrowing self and other from the stopped frame lets names in the watch mean what they
        // mean at that point of the code.
        frame.level.self = running != nullptr ? running->level.self : g_watchInstance;
        frame.level.other = running != nullptr ? running->level.other : g_watchInstance;
        frame.level.byteCode = code;
        frame.code = code->code;
        frame.length = code->length;
        frame.name = "watch";
        frame.level.pc = 0;
        frame.instructionNumber = code->offsetMap[0];
        int freeLocals = 0;
        // With a running frame the watch uses that frame's locals object itself, and freeLocals
        // stays 0 because the game still needs it. Without one, new locals are made and freeLocals
        // is 1.
        if (running != nullptr) {
            frame.level.locals = VM_FrameLocals(running);
            frame.level.localsGiven = 1;
        } else {
            frame.level.locals = VM_NewLocals(VM_LocalSlotCount(code));
            freeLocals = 1;
        }
        // Linking to the stopped frame keeps its locals reachable for Debug_FindArray, which
        // follows outer.
        frame.outer = running;
        g_evaluatingWatch = true;
        CurrentVMFrame = &frame;
        VM_ExecLoopDebug(&frame, result, freeLocals);
        // The frame is a local variable of this function, so CurrentVMFrame must stop pointing at
        // it before the function returns.
        CurrentVMFrame = running;
        g_evaluatingWatch = false;
    }
    // Covers a failed preparation as well as a failure during the run; a partial result is
    // replaced by the message.
    if (EvaluationFailedFlag) RValue_SetString(result, kUnableToEvaluate);
    ErrorSuppressFlag = savedSuppress;
    g_ShowErrorDialogs = savedDialogs;
}

// Writes the 32-bit word at byte offset into the watch's code; false when it
// does not lie whole and aligned inside the code.
static bool PatchWord(VMBuffer* code, int64_t offset, uint32_t keepMask, uint32_t bits)
{
    // With a length of 12, offsets 0, 4 and 8 pass, 12 fails because it would end at 16, and 6
    // fails as unaligned. The offset is signed 64-bit because callers add or subtract 4 from a
    // u32.
    if (offset < 0 || offset % 4 != 0 || offset + 4 > code->length) return false;
    // Bits set in keepMask stay as they were and the rest come from bits: word 0xA1000005 with
    // keepMask 0xFF000000 and bits 0x000186A0 becomes 0xA10186A0.
    uint32_t* word = code->code + offset / 4;
    *word = (*word & keepMask) | (bits & ~keepMask);
    return true;
}

struct WatchFixups {
    // Starts from the state of the request and is only ever cleared after that, so one failed
    // patch is enough to reject the watch.
    bool ok;
};

// Reads name fix-ups; each name's id comes from resolve, and each offset o
// names the word at o + 4. A name that cannot be resolved fails the watch.
static void ReadNameFixups(DebugReader* request, VMBuffer* code, bool variables, WatchFixups* fixups)
{
    uint32_t names = DebugReader_Count(request, 8);
    for (uint32_t n = 0; n < names && !request->failed; n++) {
        char* name = Debug_ReadString(request);
        uint32_t offsets = DebugReader_Count(request, 4);
        int id = -1;
        if (name != nullptr) {
            if (variables) {
                // An unknown variable name is added and still gets an id, whereas an unknown
                // function name has none and fails the watch.
                id = Code_Variable_FindOrAdd(name);
            } else if (!Code_Function_Find(name, &id)) {
                id = -1;
            }
        }
        if (id < 0) fixups->ok = false;
        for (uint32_t i = 0; i < offsets; i++) {
            int64_t offset = (int64_t)DebugReader_U32(request) + 4;
            // The offset has been read already, which keeps the reader in step even when there is
            // no id to write.
            if (id < 0) continue;
            // A variable reference carries more than the id, so the bits outside VMREF_ID_MASK are
            // kept; for a function the whole word is the id.
            bool patched = variables ? PatchWord(code, offset, ~VMREF_ID_MASK, (uint32_t)id)
                                     : PatchWord(code, offset, 0, (uint32_t)id);
            if (!patched) fixups->ok = false;
        }
        MEMORY_FREE(name);
    }
}

// Instruction word that AnswerWatches writes over the word just before each listed string operand.
static const uint32_t kWatchStringPush = 0xC0070000;

// Reads a watch completely, runs it and writes its id and value before turning to the next one.
static void AnswerWatches(IBuffer* answer, DebugReader* request)
{
    VMExecFrame* remembered = CurrentVMFrame;
    uint32_t count = DebugReader_Count(request, 24);
    Debug_WriteU32(answer, count);
    for (uint32_t w = 0; w < count; w++) {
        uint32_t id = DebugReader_U32(request);
        char* text = Debug_ReadString(request);
        uint32_t length = DebugReader_U32(request);
        // An oversized watch is not skipped: null bytes mark the request as failed, which ends the
        // reading after this watch.
        const uint8_t* bytes = length <= kMaxWatchCode ? DebugReader_Bytes(request, length) : nullptr;
        if (bytes == nullptr) request->failed = true;

        VMBuffer* code = new VMBuffer();
        WatchFixups fixups{!request->failed && length % 4 == 0};
        // The code is copied because the fix-ups below write into it, while the request bytes are
        // const.
        if (bytes != nullptr) {
            code->length = (int32_t)length;
            code->code = static_cast<uint32_t*>(MEMORY_ALLOC(length > 0 ? length : 4));
            code->ownsCode = true;
            memcpy(code->code, bytes, length);
        }
        // Variable names come first, then function names, then strings and string pushes. This is
        // the order in the packet and cannot be changed on its own.
        ReadNameFixups(request, code, true, &fixups);
        ReadNameFixups(request, code, false, &fixups);

        uint32_t stringCount = DebugReader_Count(request, 4);
        char** strings = static_cast<char**>(MEMORY_ALLOC(sizeof(char*) * (stringCount > 0 ? stringCount : 1)));
        for (uint32_t s = 0; s < stringCount; s++) strings[s] = Debug_ReadString(request);
        uint32_t pushes = DebugReader_Count(request, 4);
        for (uint32_t p = 0; p < pushes; p++) {
            // The offset names the operand, so the instruction is one word earlier: 8 patches the
            // word at 4, and 0 gives -4, which PatchWord refuses.
            int64_t offset = (int64_t)DebugReader_U32(request) - 4;
            if (!PatchWord(code, offset, 0, kWatchStringPush)) fixups.ok = false;
        }

        RValue result{};
        result.kind = KIND_UNSET;
        // Each watch starts from the frame that was current when the request arrived, whatever the
        // one before it did.
        CurrentVMFrame = remembered;
        if (fixups.ok && !request->failed) {
            Debug_EvaluateWatch(code, &result);
        } else {
            RValue_SetString(&result, kUnableToEvaluate);
        }
        Debug_WriteU32(answer, id);
        Debug_WriteValue(answer, &result);

        MEMORY_FREE(text);
        RValue_Release(&result);
        for (uint32_t s = 0; s < stringCount; s++) MEMORY_FREE(strings[s]);
        MEMORY_FREE(strings);
        delete code;
        if (request->failed) {
            // The rest of the request cannot be read: the answer keeps the
            // count it announced, with the remaining watches unevaluated.
            for (uint32_t rest = w + 1; rest < count; rest++) {
                // The remaining ids were not read, so 0 is sent in their place to keep the id and
                // value pairs complete.
                Debug_WriteU32(answer, 0);
                RValue failed{};
                RValue_InitString(&failed, kUnableToEvaluate);
                Debug_WriteValue(answer, &failed);
                RValue_Release(&failed);
            }
            break;
        }
    }
    CurrentVMFrame = remembered;
}

// Only commands with answer data are handled here; the numbers for pause, run, step, breakpoints
// and restart end in the default branch like unknown ones.
void Debug_ReadCommand(int command, IBuffer* answer, DebugReader* request)
{
    switch (command) {
    case DEBUG_CMD_STATUS: AnswerStatus(answer, request); break;
    case DEBUG_CMD_INSTANCES: AnswerInstances(answer, request); break;
    case DEBUG_CMD_OBJECTS: AnswerObjects(answer, request); break;
    case DEBUG_CMD_WATCHES: AnswerWatches(answer, request); break;
    // Memory is measured before the update's records are added to the answer.
    case DEBUG_CMD_UPDATE: Debug_WriteUpdate(answer, DebugReader_S32(request), Debug_MemoryInUse(answer)); break;
    case DEBUG_CMD_ARRAYS: AnswerArrays(answer, request); break;
    case DEBUG_CMD_CONTAINERS: AnswerContainers(answer, request); break;
    case DEBUG_CMD_BUFFERS: AnswerBuffers(answer, request); break;
    case DEBUG_CMD_SET_ELEMENT: AnswerSetElement(answer, request); break;
    case DEBUG_CMD_PIXELS: AnswerPixels(answer, request); break;
    default:
        dbg_csol->Output("Debug_ReadCommand: unknown command %d\n", command);
        break;
    }
}
