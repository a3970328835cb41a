// The interpreter: VM_Exec, the fast and the debug loop, call levels, the
// break instruction, breakpoints, and the handlers of branches, returns and
// discards. The operator, variable, call and with-block handlers
// (VM_Handlers.h) fill the remaining slots of VM_Handlers.
#include "vm/VM_Exec.h"

#include <cstring>

#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "data/GameImage.h"
#include "vm/CCode.h"
#include "vm/Code_Function.h"
#include "vm/JS_Exception.h"
#include "vm/Profiler.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"
#include "vm/VMVerify.h"
#include "vm/VM_Error.h"
#include "vm/VM_FastForms.h"
#include "vm/VM_Handlers.h"
#include "vm/VM_Stepping.h"

VMExecFrame* CurrentVMFrame;
int VMArgCount;
RValue* VMArgs;
bool VMTraceFlag;
VMPendingException PendingException;
VMBreakpoint BreakpointTable[VM_BREAKPOINT_SLOTS];
bool VMDebugServerActive;
VMBreakWaitProc VMBreakWaitHook;

uint32_t* const VM_NO_ADDRESS = (uint32_t*)~(uintptr_t)0;

// ---- stack entries ----

static void Stack_PushRealZero(uint8_t* at)
{
    // Payload 0 and kind real; the slot's flags word stays as it was.
    int64_t zero = 0;
    uint32_t kind = KIND_REAL;
    memcpy(at, &zero, 8);
    memcpy(at + offsetof(RValue, kind), &kind, 4);
}

static void Stack_ReleaseValue(uint8_t* at)
{
    RValue value = VMStack_ReadValue(at);
    RValue_Release(&value);
    VMStack_WriteValue(at, &value);
}

// ---- handlers of this module ----

static void Frame_Jump(VMExecFrame* frame, int target)
{
    frame->level.pc = target;
    frame->instructionNumber = frame->level.byteCode->offsetMap[target / 4];
}

static uint8_t* DoB(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    Frame_Jump(frame, frame->currentOffset + 4 * VMI_BranchWords(word));
    return sp;
}

static uint8_t* DoBT(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int32_t condition = VMStack_ReadInt(sp);
    if (condition != 0) Frame_Jump(frame, frame->currentOffset + 4 * VMI_BranchWords(word));
    return sp + 4;
}

static uint8_t* DoBF(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int32_t condition = VMStack_ReadInt(sp);
    if (condition == 0) Frame_Jump(frame, frame->currentOffset + 4 * VMI_BranchWords(word));
    return sp + 4;
}

static uint8_t* DoPushI(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    sp -= 4;
    VMStack_WriteInt(sp, VMI_Immediate(word));
    return sp;
}

static uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_IsBreak(word)) return DoBreak(word, sp, frame, true);
    switch (VMI_Type1(word)) {
    case VMT_DOUBLE:
    case VMT_LONG: return sp + 8;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL: return sp + 4;
    case VMT_VAR:
        if ((VMStack_ReadKind(sp) & KIND_MASK) == KIND_UNSET) {
            JS_ThrowReferenceError("DoPopNull : Could not find variable");
        }
        Stack_ReleaseValue(sp);
        return sp + 16;
    case VMT_STRING: {
        RefCountedString* record;
        memcpy(&record, sp, sizeof record);
        if (record) RefCountedString::Release(record);
        return sp + 8;
    }
    default: return sp;
    }
}

static inline __attribute__((always_inline)) uint8_t* Level_Return(VMExecFrame* frame, bool number = true);
static inline __attribute__((always_inline)) uint8_t* Call_ScriptAt(VMCallSite* site, uint32_t word, uint8_t* sp,
                                                                    const uint8_t* operand, VMExecFrame* frame);

// Copies of the returned entry, by its size (each a fixed-size copy).
static inline void Ret_CopyEntry(uint8_t* to, const uint8_t* from, int bytes)
{
    switch (bytes) {
    case 4: memcpy(to, from, 4); break;
    case 8: memcpy(to, from, 8); break;
    case 16:
        // In halves: the entry was most likely just written in halves, and one
        // wide load of two narrower stores waits for both to retire.
        memcpy(to, from, 8);
        memcpy(to + 8, from + 8, 8);
        break;
    default: break;
    }
}

// Pops the call level and puts the returned entry of bytes at sp in the
// caller's result slot. The return touches only the record and the
// arguments above it: the entry below the record stays until copied. The
// fast loop leaves the instruction number (number false) to its next sync.
static inline __attribute__((always_inline)) uint8_t* Ret_ToCaller(VMExecFrame* frame, uint8_t* sp, int bytes,
                                                                   bool number = true)
{
    uint8_t* slot = Level_Return(frame, number) - 16;
    Ret_CopyEntry(slot, sp, bytes);
    return slot;
}

// Inlined into the fast loop as well as called through the handler table.
static inline __attribute__((always_inline)) uint8_t* Ret_Run(uint32_t word, uint8_t* sp, VMExecFrame* frame,
                                                              bool number)
{
    if (frame->depth == 0) {
        Frame_Jump(frame, frame->length);
        if (((word >> 16) & 0xFF) == VMT_SHORT) {
            sp -= 16;
            VMStack_WriteUndefined(sp);
        }
        return sp;
    }
    int bytes;
    switch ((word >> 16) & 0xFF) {
    case 1:
    case 2:
    case 4: bytes = 4; break;
    case 0:
    case 3:
    case 6: bytes = 8; break;
    case 5: bytes = 16; break;
    case 15: {
        sp -= 16;
        RValue undefined = {{0}, 0, KIND_UNDEFINED};
        VMStack_WriteValue(sp, &undefined);
        bytes = 16;
        break;
    }
    default: bytes = 0; break;
    }
    return Ret_ToCaller(frame, sp, bytes, number);
}

static uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    return Ret_Run(word, sp, frame, true);
}

static uint8_t* DoExit(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (frame->depth == 0) {
        Frame_Jump(frame, frame->length);
        return sp;
    }
    sp = Level_Return(frame) - 16;
    Stack_PushRealZero(sp);
    return sp;
}

VMHandler VM_Handlers[32] = {
    DoPush, DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushI, DoPop,     DoDup,    DoConv,
    DoMul,  DoDiv,       DoRem,        DoMod,         DoAdd,   DoSub,     DoAnd,    DoOr,
    DoXor,  DoNeg,       DoNot,        DoShl,         DoShr,   DoSet,     DoB,      DoBT,
    DoBF,   DoCall,      DoPushEnv,    DoPopEnv,      DoRet,   DoExit,    DoPopNull, DoPopNull,
};
VMHandler VM_FastPopLocal = DoPopLocal;
VMHandler VM_FastConvIntToVar = DoConvIntToVar;
VMHandler VM_FastCallScript = DoCallScript;
VMHandler VM_FastCallBuiltin = DoCallBuiltin;

// ---- locals ----

TNObjectBase* VM_NewLocals(int count) { return TNObjectBase_Alloc((uint32_t)count, (int32_t)KIND_UNSET, true); }

TNObjectBase* VM_FrameLocals(VMExecFrame* frame)
{
    if (frame->level.locals == nullptr && frame->level.byteCode != nullptr) {
        frame->level.locals = VM_NewLocals(VM_LocalSlotCount(frame->level.byteCode));
        frame->level.localsGiven = 0;
    }
    return frame->level.locals;
}

int VM_LocalSlotCount(const VMBuffer* byteCode)
{
    int count = VARI_LocalCount;
    if (byteCode && byteCode->locals > count) count = byteCode->locals;
    return count;
}

static void Locals_SetArguments(TNObjectBase* locals, TNObjectBase* argumentsObject)
{
    if (!ScriptObjectModeFlag || locals == nullptr || locals->slots == nullptr || locals->slotCount == 0) return;
    RValue_Release(&locals->slots[0]);
    locals->slots[0].pObj = argumentsObject;
    locals->slots[0].kind = KIND_OBJECT;
    locals->slots[0].flags = 5;
}

// ---- frames ----

// A run starts at the entry the prepare pass verified, or at the end of the
// code (it then runs nothing).
static bool IsStartOffset(const VMBuffer* buffer, int offset)
{
    return offset == buffer->length || (offset == buffer->entryOffset && offset >= 0);
}

// Prepares the unit a run or call switches to; reports a refused one.
static bool Code_CheckPrepared(CCode* code, VMExecFrame* frame)
{
    VMBuffer* buffer = code->byteCode;
    const char* name = code->name ? code->name : "<unknown>";
    if (!VMBuffer_Prepare(buffer)) {
        if (frame) VM_ErrorInFrame(frame, "Cannot run %s: %s at code offset %d", name, buffer->refusal,
                                   buffer->refusalOffset);
        else VM_Error("Cannot run %s: %s at code offset %d", name, buffer->refusal, buffer->refusalOffset);
        return false;
    }
    if (!IsStartOffset(buffer, code->startOffset)) {
        if (frame) VM_ErrorInFrame(frame, "Cannot run %s: start offset %d is not an instruction", name,
                                   code->startOffset);
        else VM_Error("Cannot run %s: start offset %d is not an instruction", name, code->startOffset);
        return false;
    }
    return true;
}

static inline bool Code_PrepareToRun(CCode* code, VMExecFrame* frame)
{
    // Prepared already: only the start offset is left to check.
    if (code->byteCode->handlers && code->startOffset == code->byteCode->entryOffset) {
        return true;
    }
    return Code_CheckPrepared(code, frame);
}

// Bytes a call level of the buffer needs below its arguments.
static int Level_Need(const VMBuffer* buffer)
{
    return (int)sizeof(VMCallRecord) + buffer->maxStack + VMStackCallReserve;
}

static int Block_SizeFor(int need)
{
    int size = VMStackBlockSize;
    while (size < need && size <= VMStackMaxSize) size += VMStackBlockSize;
    return size;
}

// ---- stack blocks ----
//
// Event calls nest, so the standard blocks they run on are kept in a small
// last-in first-out cache instead of a fresh zero-filled block per call. A
// cached block is all zero again: a run clears it from the lowest byte its
// levels may have written up to its top end before handing it back.

static uint8_t* g_stackBlocks[8];
static int g_stackBlockCount;

static uint8_t* StackBlock_Take(int size)
{
    if (size == VMStackBlockSize && g_stackBlockCount > 0) return g_stackBlocks[--g_stackBlockCount];
    return (uint8_t*)MemoryManager_Alloc((size_t)size, __FILE__, __LINE__, true);
}

static void StackBlock_Give(VMExecFrame* frame)
{
    uint8_t* block = frame->stackBlock;
    uint8_t* low = frame->stackLow;
    int cached = (int)(sizeof g_stackBlocks / sizeof g_stackBlocks[0]);
    if (frame->stackSize == VMStackBlockSize && VMExecFrame_Holds(frame, low) && g_stackBlockCount < cached) {
        memset(low, 0, (size_t)(block + frame->stackSize - low));
        g_stackBlocks[g_stackBlockCount++] = block;
    } else {
        MemoryManager_Free(block);
    }
    frame->stackBlock = nullptr;
}

static void StackBlock_FreeCache()
{
    while (g_stackBlockCount > 0) MemoryManager_Free(g_stackBlocks[--g_stackBlockCount]);
}

static void Frame_SwitchTo(VMExecFrame* frame, CCode* code)
{
    VMBuffer* buffer = code->byteCode;
    frame->level.codeObject = code;
    frame->level.byteCode = buffer;
    frame->code = buffer->code;
    frame->length = buffer->length;
    frame->level.pc = code->startOffset;
}

void VM_Exec(CCode* code, CInstance* self, CInstance* other, RValue* result, TNObjectBase* locals, int argCount,
             RValue* args, TNObjectBase* argumentsObject)
{
    if (code == nullptr || code->byteCode == nullptr) return;
    if (VMTraceFlag) dbg_csol->Output("script = %s\n", code->name ? code->name : "");
    if (!Code_PrepareToRun(code, nullptr)) return;
    if (argCount < 0) argCount = 0;
    int need = 16 + argCount * 16 + Level_Need(code->byteCode);
    int size = Block_SizeFor(need);
    if (size > VMStackMaxSize) {
        VM_Error("Stack overflow running %s", code->name ? code->name : "<unknown>");
        return;
    }

    VMExecFrame frame = {};
    frame.stackBlock = StackBlock_Take(size);
    frame.stackSize = size;
    uint8_t* copied = frame.stackBlock + size - 16 - argCount * 16;
    frame.stackLow = copied - Level_Need(code->byteCode);
    if (argCount > 0 && args) memcpy(copied, args, (size_t)argCount * 16);
    int savedArgCount = VMArgCount;
    RValue* savedArgs = VMArgs;
    VMArgCount = argCount;
    VMArgs = (RValue*)copied;

    auto* record = (VMCallRecord*)(copied - sizeof(VMCallRecord));
    memset(record, 0, sizeof *record);
    frame.level.callRecord = record;
    frame.level.self = self;
    frame.level.other = other;
    Frame_SwitchTo(&frame, code);
    frame.instructionNumber = frame.level.byteCode->offsetMap[(uint32_t)frame.level.pc / 4];

    VMExecFrame* outer = CurrentVMFrame;
    if (outer) outer->inner = &frame;
    frame.outer = outer;
    frame.inner = nullptr;
    CurrentVMFrame = &frame;

    if (locals) {
        frame.level.locals = locals;
        frame.level.localsGiven = 1;
    } else {
        frame.level.locals = VM_NewLocals(VM_LocalSlotCount(code->byteCode));
        frame.level.localsGiven = 0;
    }
    Locals_SetArguments(frame.level.locals, argumentsObject);

    if (VMDebugServerActive) VM_ExecLoopDebug(&frame, result, 0);
    else VM_ExecLoop(&frame, result);

    if (outer) outer->inner = nullptr;
    CurrentVMFrame = outer;
    VMArgCount = savedArgCount;
    VMArgs = savedArgs;
    if (!frame.level.localsGiven && frame.level.locals) TNObjectBase_Free(frame.level.locals);
}

static void Frame_TakeException(VMExecFrame* frame, uint8_t** sp)
{
    *sp = PendingException.stackPosition - 16;
    RValue caught = RValue_TakeReference(&PendingException.value);
    VMStack_WriteValue(*sp, &caught);
    PendingException.pending = false;
}

static void Level_ReleaseTop(const VMBuffer* buffer, int offset, int drop, uint8_t* at, uint8_t* stop);

// After the handler a thrown value left returns: the entries of the level it
// ran in go as it left them, then the catching frame resumes at its handler
// with the thrown value, and any other frame ends with an empty stack.
// Returns the new sp and sets caught when the frame catches. It takes sp by
// value: a loop's sp whose address escaped to a call would live in memory
// at every step.
static uint8_t* Frame_Unwind(VMExecFrame* frame, uint8_t* sp, bool* caught)
{
    if (frame->unwindCode) {
        uint8_t* stop = frame->stackBlock + frame->stackSize - frame->unwindDistance;
        Level_ReleaseTop(frame->unwindCode, frame->unwindOffset, 0, sp, stop);
        frame->unwindCode = nullptr;
    }
    *caught = PendingException.frame == frame;
    if (*caught) {
        Frame_TakeException(frame, &sp);
        return sp;
    }
    return (uint8_t*)frame->level.callRecord;
}

// ---- abandoned runs ----
//
// An error ends a run where it stands: the entries of every call level are
// still on the stack. Their kinds come from the prepare pass's walk, done
// again here for the instruction each level stopped at; a level whose bytes
// do not match that shape exactly is left alone.

static int Entry_Bytes(int kind, const uint8_t* at, const uint8_t* bottom)
{
    if (kind != VMENTRY_WITH) return VMVerify_EntryBytes(kind);
    return bottom - at >= 8 ? VM_WithRecordBytes(at) : -1;
}

static bool Entries_Fill(const uint8_t* kinds, int count, const uint8_t* at, const uint8_t* bottom)
{
    for (int i = 0; i < count; i++) {
        int bytes = Entry_Bytes(kinds[i], at, bottom);
        if (bytes < 0 || bottom - at < bytes) return false;
        at += bytes;
    }
    return at == bottom;
}

static void Entries_Release(const uint8_t* kinds, int count, uint8_t* at, const uint8_t* bottom)
{
    for (int i = 0; i < count; i++) {
        int bytes = Entry_Bytes(kinds[i], at, bottom);
        if (kinds[i] == VMT_VAR) {
            Stack_ReleaseValue(at);
        } else if (kinds[i] == VMT_STRING) {
            RefCountedString* record;
            memcpy(&record, at, sizeof record);
            if (record) RefCountedString::Release(record);
        } else if (kinds[i] == VMENTRY_WITH) {
            VM_DropWithRecord(at);
        }
        at += bytes;
    }
}

// How many of the top entries fill the bytes from at to stop exactly; -1
// when none do.
static int Entries_Span(const uint8_t* kinds, int count, const uint8_t* at, const uint8_t* stop)
{
    for (int i = 0;; i++) {
        if (at == stop) return i;
        if (i == count) return -1;
        int bytes = Entry_Bytes(kinds[i], at, stop);
        if (bytes < 0 || stop - at < bytes) return -1;
        at += bytes;
    }
}

// Releases the top entries of a level from at up to stop in the shape of the
// instruction at offset as it leaves them, less the top drop entries; nothing
// unless whole entries fill that span.
static void Level_ReleaseTop(const VMBuffer* buffer, int offset, int drop, uint8_t* at, uint8_t* stop)
{
    uint8_t* kinds;
    int count = VMVerify_EntriesAt(buffer, offset, true, &kinds);
    int span = count >= drop ? Entries_Span(kinds + drop, count - drop, at, stop) : -1;
    if (span > 0) Entries_Release(kinds + drop, span, at, stop);
    MemoryManager_Free(kinds);
}

// Releases one level's entries from at to bottom in the shape of the
// instruction at offset (after it ran, or before), less the top drop entries.
static bool Level_Release(const VMBuffer* buffer, int offset, bool after, int drop, uint8_t* at, uint8_t* bottom)
{
    uint8_t* kinds;
    int count = VMVerify_EntriesAt(buffer, offset, after, &kinds);
    bool fits = count >= drop && Entries_Fill(kinds + drop, count - drop, at, bottom);
    if (fits) Entries_Release(kinds + drop, count - drop, at, bottom);
    MemoryManager_Free(kinds);
    return fits;
}

// The offset of the instruction that ends at next (a call level's return
// address), -1 without one.
static int Code_InstructionBefore(const VMBuffer* buffer, int next)
{
    for (int at = 0; at < buffer->length;) {
        int end = at + VMI_Length(VMVerify_CodeWord(buffer, at));
        if (end == next) return at;
        at = end;
    }
    return -1;
}

static void Frame_ReleaseAbandoned(VMExecFrame* frame, uint8_t* sp)
{
    VMCallRecord* record = frame->level.callRecord;
    if (record == nullptr || frame->level.byteCode == nullptr) return;
    if (frame->abandonedBefore || !Level_Release(frame->level.byteCode, frame->currentOffset, true, 0, sp, (uint8_t*)record)) {
        Level_Release(frame->level.byteCode, frame->currentOffset, false, 0, sp, (uint8_t*)record);
    }
    auto* args = (uint8_t*)VMArgs;
    int argCount = VMArgCount;
    for (;;) {
        if (record->tryList) {
            JS_FreeTryList(record->tryList);
            record->tryList = nullptr;
        }
        if (record->saved.byteCode == nullptr || args == nullptr) break;
        // The level's arguments, then its caller's entries below them, as
        // the call left them less its result.
        for (int i = 0; i < argCount; i++) Stack_ReleaseValue(args + i * 16);
        uint8_t* at = args + argCount * 16;
        const VMBuffer* caller = record->saved.byteCode;
        int offset = Code_InstructionBefore(caller, record->saved.pc);
        args = (uint8_t*)record->savedArgs;
        argCount = record->savedArgCount;
        record = record->saved.callRecord;
        if (record == nullptr) break;
        if (offset >= 0) Level_Release(caller, offset, true, 1, at, (uint8_t*)record);
    }
}

// Releases what a run that ended normally leaves below its result (or with
// it, when no result is taken): the shape that fits among the unit's ends,
// none when two of its size differ in kind.
static void Frame_ReleaseLeftovers(VMExecFrame* frame, uint8_t* sp, bool resultTaken)
{
    auto* bottom = (uint8_t*)frame->level.callRecord;
    if (resultTaken) sp += 16;
    if (sp >= bottom) return;
    if (!resultTaken && bottom - sp == 16 && frame->level.byteCode->resultOnTop) {
        Stack_ReleaseValue(sp);
        return;
    }
    VMEntryShape shapes[VMVERIFY_END_SHAPES];
    int count = VMVerify_EndShapes(frame->level.byteCode, shapes);
    int drop = resultTaken ? 1 : 0;
    int fitting = -1;
    for (int i = 0; i < count; i++) {
        if (shapes[i].count < drop || !Entries_Fill(shapes[i].kinds + drop, shapes[i].count - drop, sp, bottom)) continue;
        bool same = fitting < 0 || (shapes[fitting].count == shapes[i].count &&
                                    memcmp(shapes[fitting].kinds, shapes[i].kinds, (size_t)shapes[i].count) == 0);
        fitting = same ? i : -2;
        if (fitting == -2) break;
    }
    if (fitting >= 0) Entries_Release(shapes[fitting].kinds + drop, shapes[fitting].count - drop, sp, bottom);
    for (int i = 0; i < count; i++) MemoryManager_Free(shapes[i].kinds);
}

// A called script whose code ends without a return gives real 0, and what
// it left on the stack is released first.
static uint8_t* Level_FallOffEnd(VMExecFrame* frame, uint8_t* sp)
{
    Frame_ReleaseLeftovers(frame, sp, false);
    sp = VM_ReturnFromCall(frame) - 16;
    Stack_PushRealZero(sp);
    return sp;
}

// The end of both loops: the result, the stack block, the locals.
static void Loop_Finish(VMExecFrame* frame, uint8_t* sp, RValue* result, int savedArgCount, bool freeLocals)
{
    if (frame->abandoned) Frame_ReleaseAbandoned(frame, sp);
    VMArgCount = savedArgCount;
    // The entry on top is a value only where the prepare pass says so.
    bool taken = false;
    if (result && !frame->abandoned && sp < (uint8_t*)frame->level.callRecord && frame->level.byteCode &&
        frame->level.byteCode->resultOnTop) {
        RValue value = VMStack_ReadValue(sp);
        RValue_Release(result);
        *result = value;
        taken = true;
    }
    if (!frame->abandoned && frame->depth == 0 && frame->level.callRecord && frame->level.byteCode) {
        Frame_ReleaseLeftovers(frame, sp, taken);
    }
    if (!frame->abandoned && frame->level.callRecord && frame->level.callRecord->tryList) {
        JS_FreeTryList(frame->level.callRecord->tryList);
        frame->level.callRecord->tryList = nullptr;
    }
    StackBlock_Give(frame);
    if (freeLocals && !frame->level.localsGiven && frame->level.locals) {
        TNObjectBase_Free(frame->level.locals);
        frame->level.locals = nullptr;
    }
}

// Runs the frame's code from its pc until the code ends or a thrown value
// leaves for another frame. Each in-place form ends with its own dispatch
// jump (labels as values), which the processor predicts far better than one
// shared jump.
static uint8_t* Loop_RunLevel(VMExecFrame* frame, uint8_t* sp)
{
    // Indexed by the forms the prepare pass chose (VMBuffer.h).
    static const void* labels[VMFORM_COUNT];
    if (labels[VMFORM_DONE] == nullptr) {
        labels[VMFORM_DONE] = &&done;
        labels[VMFORM_GENERIC] = &&generic;
        labels[VMFORM_PUSHI] = &&pushI;
        labels[VMFORM_PUSH] = &&push;
        labels[VMFORM_PUSH_EIGHT] = &&pushEight;
        labels[VMFORM_PUSH_FOUR] = &&pushFour;
        labels[VMFORM_PUSH_VARIABLE] = &&pushVariable;
        labels[VMFORM_PUSHLOC] = &&pushLocal;
        labels[VMFORM_POP] = &&popLocal;
        labels[VMFORM_CONV] = &&conv;
        labels[VMFORM_ARITH] = &&arith;
        labels[VMFORM_ARITH_INT_VAR] = &&arithIntVar;
        labels[VMFORM_ARITH_DOUBLE_VAR] = &&arithDoubleVar;
        labels[VMFORM_ARITH_VAR_VAR] = &&arithVarVar;
        labels[VMFORM_COMPARE] = &&compare;
        labels[VMFORM_COMPARE_INT_VAR] = &&compareIntVar;
        labels[VMFORM_COMPARE_VAR_VAR] = &&compareVarVar;
        labels[VMFORM_B] = &&branch;
        labels[VMFORM_BT] = &&branchTrue;
        labels[VMFORM_BF] = &&branchFalse;
        labels[VMFORM_POPENV] = &&popEnv;
        labels[VMFORM_PUSHBLTN] = &&pushBuiltin;
        labels[VMFORM_CALL] = &&call;
        labels[VMFORM_CALL_SCRIPT] = &&callScript;
        labels[VMFORM_RET] = &&ret;
        labels[VMFORM_RET_VALUE] = &&retValue;
        labels[VMFORM_EXIT] = &&exitLevel;
        labels[VMFORM_INDEX_CHECK] = &&indexCheck;
        labels[VMFORM_LOCAL_ARITH_SHORT] = &&localArithShort;
        labels[VMFORM_LOCAL_ARITH_INT] = &&localArithInt;
        labels[VMFORM_LOCAL_ARITH_DOUBLE] = &&localArithDouble;
        labels[VMFORM_LOCAL_ARITH_POP_SHORT] = &&localArithPopShort;
        labels[VMFORM_LOCAL_ARITH_POP_INT] = &&localArithPopInt;
        labels[VMFORM_LOCAL_ARITH_POP_DOUBLE] = &&localArithPopDouble;
        labels[VMFORM_LOCAL_COMPARE_BRANCH_SHORT] = &&localCompareBranchShort;
        labels[VMFORM_LOCAL_COMPARE_BRANCH_INT] = &&localCompareBranchInt;
        labels[VMFORM_LOCAL_COMPARE_BRANCH_DOUBLE] = &&localCompareBranchDouble;
        labels[VMFORM_ARGUMENT_ARITH_SHORT] = &&argumentArithShort;
        labels[VMFORM_ARGUMENT_ARITH_INT] = &&argumentArithInt;
        labels[VMFORM_ARGUMENT_ARITH_DOUBLE] = &&argumentArithDouble;
        labels[VMFORM_ARGUMENT_COMPARE_BRANCH_SHORT] = &&argumentCompareBranchShort;
        labels[VMFORM_ARGUMENT_COMPARE_BRANCH_INT] = &&argumentCompareBranchInt;
        labels[VMFORM_ARGUMENT_COMPARE_BRANCH_DOUBLE] = &&argumentCompareBranchDouble;
        labels[VMFORM_ARITH_VAR_VAR_POP] = &&arithVarVarPop;
        labels[VMFORM_SELF_ARITH_POP_SHORT] = &&selfArithPopShort;
        labels[VMFORM_SELF_ARITH_POP_INT] = &&selfArithPopInt;
        labels[VMFORM_SELF_ARITH_POP_DOUBLE] = &&selfArithPopDouble;
        labels[VMFORM_ELEMENT_PUSH] = &&elementPush;
        labels[VMFORM_ELEMENT_PUSH_CHECKED] = &&elementPushChecked;
        labels[VMFORM_ELEMENT_POP] = &&elementPop;
        labels[VMFORM_ELEMENT_POP_CHECKED] = &&elementPopChecked;
    }

    // The code words are read through the frame: held in a register, they
    // would push ip out of the registers kept across calls.
    const uint32_t* ip = frame->code + frame->level.pc / 4;
    // The form of the word at ip lies at the same distance in the form array.
    uintptr_t formsAt = (uintptr_t)VMBuffer_FastForms(frame->level.byteCode) - (uintptr_t)frame->code;
    // Only handlers change the locals object or its slot array.
    FastLocals locals = Fast_Locals(frame);
    uint32_t word;

// The form entry of the code word at (the argument number for the operand
// word of a built-in variable read). The end's form is read first: past the
// last instruction there is no word to read (the unit may end the file).
#define LOOP_FORM(at) (*(const uint32_t*)((uintptr_t)(at) + formsAt))
#define LOOP_NEXT()                                                   \
    do {                                                              \
        uint32_t form = LOOP_FORM(ip);                                \
        if (__builtin_expect(form == VMFORM_DONE, 0)) goto done;      \
        word = *ip;                                                   \
        goto* labels[form];                                           \
    } while (0)

    LOOP_NEXT();

pushI:
    sp -= 4;
    VMStack_WriteInt(sp, VMI_Immediate(word));
    ip++;
    LOOP_NEXT();

push:
    switch (VMI_Type1(word)) {
    case VMT_SHORT:
        sp -= 4;
        VMStack_WriteInt(sp, VMI_Immediate(word));
        ip += VMI_Length(word) / 4;
        LOOP_NEXT();
    case VMT_DOUBLE:
    case VMT_LONG:
        if (!(word & VMI_OPERAND_FLAG)) goto generic;
        goto pushEight;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL:
        if (!(word & VMI_OPERAND_FLAG)) goto generic;
        goto pushFour;
    case VMT_VAR:
        if (!(word & VMI_OPERAND_FLAG)) goto generic;
        goto pushVariable;
    default: goto generic;
    }

pushEight:
    sp -= 8;
    memcpy(sp, ip + 1, 8);
    ip += 3;
    LOOP_NEXT();

pushFour:
    sp -= 4;
    memcpy(sp, ip + 1, 4);
    ip += 2;
    LOOP_NEXT();

pushVariable:
    if (!Fast_PushVariable(word, (const uint8_t*)(ip + 1), &sp, frame, locals)) goto generic;
    ip += 2;
    LOOP_NEXT();

pushLocal:
    if (!Fast_PushLocal((const uint8_t*)(ip + 1), &sp, locals)) goto generic;
    ip += 2;
    LOOP_NEXT();

popLocal:
    if (!Fast_PopLocal(word, (const uint8_t*)(ip + 1), &sp, locals) &&
        !Fast_PopVariable(word, (const uint8_t*)(ip + 1), &sp, frame, locals)) {
        goto generic;
    }
    ip += 2;
    LOOP_NEXT();

conv:
    // Typed conversions between int32 or double entries and real variables.
    switch (word & 0xFFFF00) {
    case VMI_CONV_INT_TO_VAR:
        sp -= 12;
        VMStack_WriteReal(sp, VMStack_ReadInt(sp + 12));
        break;
    case VMI_CONV_DOUBLE_TO_VAR:
        sp -= 8;
        VMStack_WriteReal(sp, VMStack_ReadDouble(sp + 8));
        break;
    case VMI_CONV_VAR_TO_INT:
        if (VMStack_ReadKind(sp) != KIND_REAL) goto generic;
        sp += 12;
        VMStack_WriteInt(sp, VM_TruncToInt32(VMStack_ReadDouble(sp - 12)));
        break;
    case VMI_CONV_VAR_TO_DOUBLE:
        if (VMStack_ReadKind(sp) != KIND_REAL) goto generic;
        sp += 8;
        VMStack_WriteDouble(sp, VMStack_ReadDouble(sp - 8));
        break;
    default: goto generic;
    }
    ip++;
    LOOP_NEXT();

arith:
    if (!Fast_Arith(word, &sp)) goto generic;
    ip++;
    LOOP_NEXT();

compare:
    if (!Fast_Compare(word, &sp)) goto generic;
    ip++;
    LOOP_NEXT();

// The typed pairs of the commonest loops and expressions: an int32 entry on
// a real variable, and two real variables (other kinds take the general form).
arithIntVar:
    if (VMI_Kind(word) != 0 || VMStack_ReadKind(sp + 4) != KIND_REAL) goto arith;
    sp += 4;
    VMStack_WriteReal(sp, Fast_Compute(word, VMStack_ReadDouble(sp), VMStack_ReadInt(sp - 4)));
    ip++;
    LOOP_NEXT();

arithDoubleVar:
    if (VMI_Kind(word) != 0 || VMStack_ReadKind(sp + 8) != KIND_REAL) goto arith;
    sp += 8;
    VMStack_WriteReal(sp, Fast_Compute(word, VMStack_ReadDouble(sp), VMStack_ReadDouble(sp - 8)));
    ip++;
    LOOP_NEXT();

arithVarVar:
    if (VMI_Kind(word) != 0 || VMStack_ReadKind(sp) != KIND_REAL || VMStack_ReadKind(sp + 16) != KIND_REAL) goto arith;
    sp += 16;
    VMStack_WriteReal(sp, Fast_Compute(word, VMStack_ReadDouble(sp), VMStack_ReadDouble(sp - 16)));
    ip++;
    LOOP_NEXT();

compareIntVar:
    if (VMI_Kind(word) - 1u > 5u || VMStack_ReadKind(sp + 4) != KIND_REAL) goto compare;
    sp += 16;
    VMStack_WriteInt(sp, VM_CompareNumbers(VMI_Kind(word), VMStack_ReadDouble(sp - 12) - VMStack_ReadInt(sp - 16)));
    ip++;
    LOOP_NEXT();

compareVarVar:
    if (VMI_Kind(word) - 1u > 5u || VMStack_ReadKind(sp) != KIND_REAL || VMStack_ReadKind(sp + 16) != KIND_REAL) {
        goto compare;
    }
    sp += 28;
    VMStack_WriteInt(sp, VM_CompareNumbers(VMI_Kind(word), VMStack_ReadDouble(sp - 12) - VMStack_ReadDouble(sp - 28)));
    ip++;
    LOOP_NEXT();

// Fused forms: a common sequence as one step, or its first instruction alone.
localArithShort:
    if (!Fused_LocalArith(&ip, &sp, locals, 0)) goto pushLocal;
    LOOP_NEXT();

localArithInt:
    if (!Fused_LocalArith(&ip, &sp, locals, 1)) goto pushLocal;
    LOOP_NEXT();

localArithDouble:
    if (!Fused_LocalArith(&ip, &sp, locals, 2)) goto pushLocal;
    LOOP_NEXT();

localArithPopShort:
    if (!Fused_LocalArithPop(&ip, locals, 0)) goto pushLocal;
    LOOP_NEXT();

localArithPopInt:
    if (!Fused_LocalArithPop(&ip, locals, 1)) goto pushLocal;
    LOOP_NEXT();

localArithPopDouble:
    if (!Fused_LocalArithPop(&ip, locals, 2)) goto pushLocal;
    LOOP_NEXT();

localCompareBranchShort:
    if (!Fused_LocalCompareBranch(&ip, locals, 0)) goto pushLocal;
    LOOP_NEXT();

localCompareBranchInt:
    if (!Fused_LocalCompareBranch(&ip, locals, 1)) goto pushLocal;
    LOOP_NEXT();

localCompareBranchDouble:
    if (!Fused_LocalCompareBranch(&ip, locals, 2)) goto pushLocal;
    LOOP_NEXT();

// The same over an argument read as a built-in variable, when it holds a real.
#define ARGUMENT_FORM(fuse)                                           \
    {                                                                 \
        double argument;                                              \
        uint32_t k = LOOP_FORM(ip + 1);                               \
        if (!Fused_RealArgument(k, &argument)) goto pushBuiltin;      \
        fuse;                                                         \
        LOOP_NEXT();                                                  \
    }

argumentArithShort:
    ARGUMENT_FORM(Fused_Arith(&ip, &sp, argument, 0));
argumentArithInt:
    ARGUMENT_FORM(Fused_Arith(&ip, &sp, argument, 1));
argumentArithDouble:
    ARGUMENT_FORM(Fused_Arith(&ip, &sp, argument, 2));
argumentCompareBranchShort:
    ARGUMENT_FORM(Fused_CompareBranch(&ip, argument, 0));
argumentCompareBranchInt:
    ARGUMENT_FORM(Fused_CompareBranch(&ip, argument, 1));
argumentCompareBranchDouble:
    ARGUMENT_FORM(Fused_CompareBranch(&ip, argument, 2));
#undef ARGUMENT_FORM

arithVarVarPop:
    if (!Fused_ArithPop(word, &ip, &sp, locals)) goto arithVarVar;
    LOOP_NEXT();

selfArithPopShort:
    if (!Fused_SelfArithPop(&ip, frame, 0)) goto pushVariable;
    LOOP_NEXT();

selfArithPopInt:
    if (!Fused_SelfArithPop(&ip, frame, 1)) goto pushVariable;
    LOOP_NEXT();

selfArithPopDouble:
    if (!Fused_SelfArithPop(&ip, frame, 2)) goto pushVariable;
    LOOP_NEXT();

elementPush:
    if (!Fused_ElementPush(&ip, &sp, locals, 0)) goto pushLocal;
    LOOP_NEXT();

elementPushChecked:
    if (!Fused_ElementPush(&ip, &sp, locals, 1)) goto pushLocal;
    LOOP_NEXT();

elementPop:
    if (!Fused_ElementPop(&ip, locals, 0)) goto pushLocal;
    LOOP_NEXT();

elementPopChecked:
    if (!Fused_ElementPop(&ip, locals, 1)) goto pushLocal;
    LOOP_NEXT();

// The array-index check of an index that passes it (the handler reports the others).
indexCheck:
    if ((uint32_t)VMStack_ReadInt(sp) >= (uint32_t)ARRAY_INDEX_LIMIT) goto generic;
    ip++;
    LOOP_NEXT();

branch:
    ip += VMI_BranchWords(word);
    LOOP_NEXT();

branchTrue:
    sp += 4;
    ip += VMStack_ReadInt(sp - 4) != 0 ? VMI_BranchWords(word) : 1;
    LOOP_NEXT();

branchFalse:
    sp += 4;
    ip += VMStack_ReadInt(sp - 4) == 0 ? VMI_BranchWords(word) : 1;
    LOOP_NEXT();

// The next instance of a with-block over three or more: self changes and
// the body runs again. Every other form, and leaving, go to the handler.
popEnv: {
    CInstance* next = ((word >> 16) & 0xFF) == 0xF0 ? nullptr : VM_WithListNext(sp);
    if (next == nullptr) goto generic;
    frame->level.self = next;
    ip += VMI_BranchWords(word);
    LOOP_NEXT();
}

// Words run by a handler: the frame learns where it is first (errors and
// the debugger read it), and a call or return may switch the code and the
// locals. Calls and returns call their handler directly from a place of their
// own, which the processor predicts far better than the shared call through
// the array (a script call still goes through the prepared array when that
// holds another handler); built-in variable reads run the handler's body.
#define LOOP_SYNC_LENGTH(length)                                      \
    int pc = (int)(ip - frame->code) * 4;                             \
    int k = frame->level.byteCode->offsetMap[(uint32_t)pc / 4];       \
    frame->currentOffset = pc;                                        \
    frame->level.pc = pc + (length);                                  \
    frame->instructionNumber = k + 1
#define LOOP_SYNC() LOOP_SYNC_LENGTH(VMI_Length(word))
// Script calls and returns leave the instruction number (which only the
// handlers keep) to the next handler's sync.
#define LOOP_SYNC_PC_LENGTH(length)                                   \
    frame->currentOffset = (int)(ip - frame->code) * 4;               \
    frame->level.pc = frame->currentOffset + (length)
#define LOOP_SYNC_PC() LOOP_SYNC_PC_LENGTH(VMI_Length(word))

#define LOOP_RESUME()                                                 \
    do {                                                              \
        if (PendingException.pending) {                               \
            bool caught;                                              \
            sp = Frame_Unwind(frame, sp, &caught);                    \
            if (!caught) {                                            \
                frame->instructionNumber++;                           \
                return sp;                                            \
            }                                                         \
        }                                                             \
        if ((uint32_t)frame->level.pc >= (uint32_t)frame->length) {   \
            ip = frame->code + (uint32_t)frame->level.pc / 4;         \
            goto done;                                                \
        }                                                             \
        LOOP_ENTER();                                                 \
    } while (0)
// Runs on at the frame's pc after a script call or return, which throw
// nothing. That pc is a verified start or the instruction after a call, at
// most the code's length, whose form ends the run: no bound test here.
#define LOOP_ENTER()                                                  \
    do {                                                              \
        ip = frame->code + (uint32_t)frame->level.pc / 4;             \
        formsAt = (uintptr_t)VMBuffer_FastForms(frame->level.byteCode) - (uintptr_t)frame->code;\
        locals = Fast_Locals(frame);                                  \
        LOOP_NEXT();                                                  \
    } while (0)

pushBuiltin: {
    if (Fast_PushArgument(LOOP_FORM(ip + 1), &sp)) {
        ip += 2;
        LOOP_NEXT();
    }
    int index = Fast_BuiltinIndex((const uint8_t*)(ip + 1));
    if (index >= g_BuiltinVariableCount) goto generic;
    LOOP_SYNC();
    int next = frame->level.pc;
    uint32_t generation = g_BuiltinVariableGeneration;
    sp = Stack_PushBuiltin(index, sp);
    // A getter leaves the code, the locals and the table alone; only an error
    // or a thrown value moves on elsewhere.
    if (!PendingException.pending && frame->level.pc == next && g_BuiltinVariableGeneration == generation) {
        ip = frame->code + (uint32_t)next / 4;
        LOOP_NEXT();
    }
    LOOP_RESUME();
}

// The prepare pass gives these forms to calls with a 4-byte operand only,
// the second to those whose handler is the script call's.
call: {
    LOOP_SYNC_LENGTH(8);
    sp = frame->level.byteCode->handlers[k](word, sp, (const uint8_t*)(ip + 1), frame);
    LOOP_RESUME();
}

callScript: {
    LOOP_SYNC_PC_LENGTH(8);
    VMCallSite* site = &frame->level.byteCode->callSites[LOOP_FORM(ip + 1)];
    sp = Call_ScriptAt(site, word, sp, (const uint8_t*)(ip + 1), frame);
    LOOP_ENTER();
}

// ret.v from a called script, the commonest return: a whole value (the
// word has no operand).
retValue:
    if (frame->depth == 0) goto ret;
    // The return reports nothing and moves to the caller's pc: the frame
    // needs no sync.
    sp = Ret_ToCaller(frame, sp, 16, false);
    LOOP_ENTER();

ret:
    LOOP_SYNC_PC();
    sp = Ret_Run(word, sp, frame, false);
    LOOP_RESUME();

exitLevel:
    LOOP_SYNC_PC();
    sp = DoExit(word, sp, (const uint8_t*)(ip + 1), frame);
    LOOP_RESUME();

generic: {
    LOOP_SYNC();
    sp = frame->level.byteCode->handlers[k](word, sp, (const uint8_t*)(ip + 1), frame);
    LOOP_RESUME();
}

done:
#undef LOOP_SYNC_PC
#undef LOOP_SYNC_PC_LENGTH
#undef LOOP_RESUME
#undef LOOP_ENTER
#undef LOOP_SYNC
#undef LOOP_SYNC_LENGTH
#undef LOOP_NEXT
#undef LOOP_FORM
    frame->level.pc = (int)(ip - frame->code) * 4;
    frame->instructionNumber = frame->level.byteCode->offsetMap[frame->level.pc / 4] + 1;
    return sp;
}

void VM_ExecLoop(VMExecFrame* frame, RValue* result)
{
    uint8_t* sp = (uint8_t*)frame->level.callRecord;
    CurrentVMFrame = frame;
    int savedArgCount = VMArgCount;
    for (;;) {
        if (frame->level.pc < frame->length) {
            sp = Loop_RunLevel(frame, sp);
        } else {
            frame->instructionNumber = frame->level.byteCode->offsetMap[frame->level.pc / 4] + 1;
        }
        if (frame->depth < 1) break;
        sp = Level_FallOffEnd(frame, sp);
    }
    Loop_Finish(frame, sp, result, savedArgCount, true);
}

void VM_ExecLoopDebug(VMExecFrame* frame, RValue* result, int freeLocals)
{
    uint8_t* sp = (uint8_t*)frame->level.callRecord;
    CurrentVMFrame = frame;
    int savedArgCount = VMArgCount;
    for (;;) {
        while (frame->level.pc < frame->length) {
            int offset = frame->level.pc;
            frame->currentOffset = offset;
            uint32_t word = frame->code[offset / 4];
            frame->level.pc = offset + 4;
            if (Step_WantsBreak(frame)) {
                BreakRequested = false;
                StepMode = -1;
                word = VMI_STEP_BREAK_WORD;
            } else {
                CurrentVMFrame = frame;
                if (word & VMI_OPERAND_FLAG) frame->level.pc += VMOperandSizes[VMI_Type1(word)];
            }
            sp = VM_Handlers[VMI_Handler(word)](word, sp, (const uint8_t*)(frame->code + offset / 4 + 1), frame);
            CurrentVMFrame = frame;
            if (PendingException.pending) {
                bool caught;
                sp = Frame_Unwind(frame, sp, &caught);
                if (!caught) break;
            }
        }
        if (PendingException.pending || frame->depth < 1) break;
        sp = Level_FallOffEnd(frame, sp);
    }
    Loop_Finish(frame, sp, result, savedArgCount, freeLocals != 0);
}

// ---- call levels ----

// The call runs nothing: the arguments are released and real 0 takes their
// place, as if the callee had returned it.
static uint8_t* Call_ReturnZero(int argCount, RValue* args)
{
    auto* at = (uint8_t*)args;
    for (int i = 0; i < argCount; i++) Stack_ReleaseValue(at + i * 16);
    uint8_t* slot = at + argCount * 16 - 16;
    Stack_PushRealZero(slot);
    return slot;
}

static bool Frame_MoveToLargerBlock(VMExecFrame* frame, RValue** args, int need)
{
    int free = (int)((uint8_t*)*args - frame->stackBlock);
    // Doubling keeps a deep recursion from copying the block at every step.
    int size = Block_SizeFor(frame->stackSize + (need - free > frame->stackSize ? need - free : frame->stackSize));
    if (size > VMStackMaxSize) return false;
    auto* block = (uint8_t*)MemoryManager_Alloc((size_t)size, __FILE__, __LINE__, true);
    // The old contents go to the top end, so distances from it stay valid;
    // the records' links to their callers and arguments in the block move
    // with it.
    uint8_t* moved = block + (size - frame->stackSize);
    memcpy(moved, frame->stackBlock, (size_t)frame->stackSize);
    auto rebase = [&](auto* at) { return (decltype(at))(moved + ((uint8_t*)at - frame->stackBlock)); };
    if (VMExecFrame_Holds(frame, frame->level.callRecord)) frame->level.callRecord = rebase(frame->level.callRecord);
    for (VMCallRecord* record = frame->level.callRecord; record != nullptr; record = record->saved.callRecord) {
        if (VMExecFrame_Holds(frame, record->saved.callRecord)) record->saved.callRecord = rebase(record->saved.callRecord);
        if (VMExecFrame_Holds(frame, record->savedArgs)) record->savedArgs = rebase(record->savedArgs);
    }
    if (VMExecFrame_Holds(frame, VMArgs)) VMArgs = rebase(VMArgs);
    if (VMExecFrame_Holds(frame, frame->stackLow)) frame->stackLow = rebase(frame->stackLow);
    *args = rebase(*args);
    MemoryManager_Free(frame->stackBlock);
    frame->stackBlock = block;
    frame->stackSize = size;
    return true;
}

static inline bool Frame_GrowStack(VMExecFrame* frame, RValue** args, int need)
{
    if ((uint8_t*)*args - frame->stackBlock >= need) return true;
    return Frame_MoveToLargerBlock(frame, args, need);
}

// Copies a level field by field, each through a register. Its fields were
// most likely just written one by one (the loop syncs pc, a call or return
// switches the level), and a wider load over narrower stores waits until
// they are all written: without the register the compiler merges
// neighbouring fields into wide moves.
template <typename T>
static inline __attribute__((always_inline)) void Level_CopyField(T* to, const T* from)
{
    T value = *from;
    __asm__("" : "+r"(value));
    *to = value;
}

static inline __attribute__((always_inline)) void Level_Copy(VMLevel* to, const VMLevel* from)
{
    Level_CopyField(&to->callRecord, &from->callRecord);
    Level_CopyField(&to->byteCode, &from->byteCode);
    Level_CopyField(&to->codeObject, &from->codeObject);
    Level_CopyField(&to->locals, &from->locals);
    Level_CopyField(&to->self, &from->self);
    Level_CopyField(&to->other, &from->other);
    Level_CopyField(&to->pc, &from->pc);
    Level_CopyField(&to->localsGiven, &from->localsGiven);
}

// A call level for the prepared code, whose level needs need bytes below
// its arguments; inlined into the script-call handler.
static inline __attribute__((always_inline)) uint8_t* Level_Enter(CCode* code, int need, int argCount, RValue* args,
                                                                  VMExecFrame* frame, TNObjectBase* locals,
                                                                  TNObjectBase* argumentsObject)
{
    if (VMTraceFlag) dbg_csol->Output("script call = %s\n", code->name ? code->name : "");
    if (!Frame_GrowStack(frame, &args, need)) {
        VM_ErrorInFrame(frame, "Stack overflow calling %s", code->name ? code->name : "<unknown>");
        return Call_ReturnZero(argCount, args);
    }
    uint8_t* low = (uint8_t*)args - need;
    if (low < frame->stackLow) frame->stackLow = low;
    // The calls out come before the frame switches, so that the loop finds
    // the callee's state in registers.
    int localsGiven = locals != nullptr;
    // Made on first use (VM_FrameLocals), except where the arguments object
    // goes into slot 0.
    if (!locals && ScriptObjectModeFlag) locals = VM_NewLocals(VM_LocalSlotCount(code->byteCode));
    if (locals) Locals_SetArguments(locals, argumentsObject);
    if (g_ProfilingActive) g_Profiler.Push(PROFILE_CODE, code->codeIndex);
    RValue* savedArgs = VMArgs;
    VMArgs = args;

    // Entries above may leave the arguments on any 4-byte boundary.
    auto* record = (VMCallRecord*)(((uintptr_t)args - sizeof(VMCallRecord)) & ~(uintptr_t)7);
    Level_Copy(&record->saved, &frame->level);
    record->savedArgs = savedArgs;
    record->savedArgCount = VMArgCount;
    record->tryList = nullptr;
    // A caller's name and debug information are its code object's; only a
    // caller without one has them saved.
    if (frame->level.codeObject == nullptr) [[unlikely]] {
        record->savedDebugTable = frame->debugTable;
        record->savedSourceText = frame->sourceText;
        record->savedName = frame->name;
    }

    VMBuffer* buffer = code->byteCode;
    frame->level = {record, buffer, code, locals, frame->level.self, frame->level.other, code->startOffset,
                    localsGiven};
    frame->code = buffer->code;
    frame->length = buffer->length;
    VMArgCount = argCount;
    frame->depth++;
    return (uint8_t*)record;
}

// A call level for code, or the report of why it cannot run.
static inline __attribute__((always_inline)) uint8_t* Level_Push(CCode* code, int argCount, RValue* args,
                                                                 VMExecFrame* frame, TNObjectBase* locals,
                                                                 TNObjectBase* argumentsObject)
{
    if (code == nullptr) {
        VM_ErrorInFrame(frame, "call to non-existent script\n");
        return Call_ReturnZero(argCount, args);
    }
    if (code->byteCode == nullptr || !Code_PrepareToRun(code, frame)) return Call_ReturnZero(argCount, args);
    return Level_Enter(code, Level_Need(code->byteCode), argCount, args, frame, locals, argumentsObject);
}

uint8_t* VM_PushCallFrame(CCode* code, int argCount, RValue* args, VMExecFrame* frame, TNObjectBase* locals,
                          TNObjectBase* argumentsObject)
{
    return Level_Push(code, argCount, args, frame, locals, argumentsObject);
}

// The script-call handler's body.
static uint8_t* Call_Script(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int32_t id;
    memcpy(&id, operand, 4);
    return Level_Push(Script_GetCode(id - CODE_ID_SCRIPT_BASE), (int)(word & 0xFFFF), (RValue*)sp, frame, nullptr,
                      nullptr);
}

// A script call of the fast loop whose site holds no callee of the table as
// it is now: the callee is looked up and, when it can run, kept in the site.
static __attribute__((noinline)) uint8_t* Call_ScriptFind(VMCallSite* site, uint32_t word, uint8_t* sp,
                                                          const uint8_t* operand, VMExecFrame* frame)
{
    int32_t id;
    memcpy(&id, operand, 4);
    CCode* code = Script_GetCode(id - CODE_ID_SCRIPT_BASE);
    // Prepared quietly here: a callee that cannot run is reported by the call.
    if (code && code->byteCode && VMBuffer_Prepare(code->byteCode) &&
        code->startOffset == code->byteCode->entryOffset) {
        site->code = code;
        site->need = Level_Need(code->byteCode);
        site->generation = g_scriptGeneration;
    }
    return Call_Script(word, sp, operand, frame);
}

// The fast loop's script call: the callee its site holds, found once.
static inline __attribute__((always_inline)) uint8_t* Call_ScriptAt(VMCallSite* site, uint32_t word, uint8_t* sp,
                                                                    const uint8_t* operand, VMExecFrame* frame)
{
    if (site->generation != g_scriptGeneration) [[unlikely]] return Call_ScriptFind(site, word, sp, operand, frame);
    return Level_Enter(site->code, site->need, (int)(word & 0xFFFF), (RValue*)sp, frame, nullptr, nullptr);
}

uint8_t* DoCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    return Call_Script(word, sp, operand, frame);
}

// The body of VM_ReturnFromCall, inlined into the return handlers.
static inline __attribute__((always_inline)) uint8_t* Level_Return(VMExecFrame* frame, bool number)
{
    if (g_ProfilingActive) g_Profiler.Pop();
    frame->depth--;
    VMCallRecord* record = frame->level.callRecord;
    VMBuffer* buffer = record->saved.byteCode;
    if (buffer == nullptr) return (uint8_t*)(record + 1);
    // What the callee held goes first, so that the caller's state is written
    // after the last call out (the loop then finds it in registers).
    if (frame->level.locals && !frame->level.localsGiven) TNObjectBase_Free(frame->level.locals);
    if (record->tryList) {
        JS_FreeTryList(record->tryList);
        record->tryList = nullptr;
    }
    auto* args = (uint8_t*)VMArgs;
    uint8_t* above = args + VMArgCount * 16;
    // The arguments' places are left to the caller's result and the free
    // stack: each that holds a reference is released but not written back;
    // the others are only looked at.
    for (uint8_t* at = args; at < above; at += 16) {
        uint32_t kind = VMStack_ReadKind(at) & KIND_MASK;
        if (kind - KIND_STRING <= KIND_VEC3 - KIND_STRING) [[unlikely]] {
            RValue argument = VMStack_ReadValue(at);
            RValue_Release(&argument);
        }
    }
    VMArgs = record->savedArgs;
    VMArgCount = record->savedArgCount;
    Level_Copy(&frame->level, &record->saved);
    if (record->saved.codeObject == nullptr) [[unlikely]] {
        frame->debugTable = record->savedDebugTable;
        frame->sourceText = record->savedSourceText;
        frame->name = record->savedName;
    }
    frame->code = buffer->code;
    frame->length = buffer->length;
    int32_t pc = record->saved.pc;
    if (number) frame->instructionNumber = buffer->offsetMap[(uint32_t)pc / 4];
    return above;
}

uint8_t* VM_ReturnFromCall(VMExecFrame* frame) { return Level_Return(frame); }

void VM_UnwindFrame(VMExecFrame* frame, VMCallRecord* catching, uint8_t* resume)
{
    uint8_t* top = frame->stackBlock + frame->stackSize;
    auto stop = [&]() { return frame->level.callRecord == catching ? resume : (uint8_t*)frame->level.callRecord; };
    frame->unwindCode = frame->level.byteCode;
    frame->unwindOffset = frame->currentOffset;
    frame->unwindDistance = (int32_t)(top - stop());
    while (frame->depth >= 1 && frame->level.callRecord != catching) {
        uint8_t* above = Level_Return(frame);
        // What the caller left below the call, less the result it never gets.
        int offset = Code_InstructionBefore(frame->level.byteCode, frame->level.pc);
        if (offset >= 0) Level_ReleaseTop(frame->level.byteCode, offset, 1, above, stop());
    }
}

// ---- break instruction and breakpoints ----

uint8_t* DoBreak(uint32_t word, uint8_t* sp, VMExecFrame* frame, bool rewind)
{
    int code = (int)(word & 0xFFFF);
    if (code == 0xFFFF) {
        int32_t index = VMStack_ReadInt(sp);
        if (index < 0) VM_ErrorInFrame(frame, "Array index must be +'ve");
        else if (index >= ARRAY_INDEX_LIMIT) VM_ErrorInFrame(frame, "Array index must be < %d", ARRAY_INDEX_LIMIT);
        return sp;
    }
    if (code != 0) return sp;
    g_Profiler.SetPaused(1);
    if (rewind) frame->level.pc -= 4;
    VM_RemoveBreakpoints();
    if (VMDebugServerActive && VMBreakWaitHook) VMBreakWaitHook(frame);
    if (frame->abandoned) frame->abandonedBefore = 1;
    if (frame->level.pc < frame->length) {
        int offset = frame->level.pc;
        uint32_t instruction = frame->code[offset / 4];
        frame->level.pc = offset + VMI_Length(instruction);
        // A break word that is part of the code itself has nothing to run.
        if (!(VMI_IsBreak(instruction) && (instruction & 0xFFFF) == 0)) {
            frame->currentOffset = offset;
            CurrentVMFrame = frame;
            sp = VM_Handlers[VMI_Handler(instruction)](instruction, sp,
                                                        (const uint8_t*)(frame->code + offset / 4 + 1), frame);
            CurrentVMFrame = frame;
        }
    }
    VM_ArmBreakpoints();
    return sp;
}

void VM_ClearBreakpoints()
{
    for (VMBreakpoint& slot : BreakpointTable) {
        slot.word = 0;
        slot.address = VM_NO_ADDRESS;
    }
}

static const bool g_breakpointsCleared = (VM_ClearBreakpoints(), true);

void VM_Init() { VM_ClearBreakpoints(); }

void VM_Reset()
{
    VM_ClearBreakpoints();
    StackBlock_FreeCache();
    CurrentVMFrame = nullptr;
    VMArgCount = 0;
    VMArgs = nullptr;
    VMTraceFlag = false;
    RValue_Release(&PendingException.value);
    PendingException = VMPendingException{};
    VMDebugServerActive = false;
    VMBreakWaitHook = nullptr;
}

void VM_SetBreakpoint(uint32_t* address)
{
    for (int i = 0; i < VM_BREAKPOINT_SLOTS - 1; i++) {
        if (BreakpointTable[i].address == address) return;
    }
    for (int i = 0; i < VM_BREAKPOINT_SLOTS - 1; i++) {
        if (BreakpointTable[i].address == VM_NO_ADDRESS) {
            BreakpointTable[i].address = address;
            BreakpointTable[i].word = *address;
            return;
        }
    }
}

void VM_ClearBreakpoint(uint32_t* address)
{
    for (int i = 0; i < VM_BREAKPOINT_SLOTS - 1; i++) {
        if (BreakpointTable[i].address == address) {
            BreakpointTable[i].address = VM_NO_ADDRESS;
            BreakpointTable[i].word = 0;
            return;
        }
    }
}

uint32_t VM_BreakpointSavedWord(const uint32_t* address)
{
    for (const VMBreakpoint& slot : BreakpointTable) {
        if (slot.address == address) return slot.word;
    }
    return *address;
}

void VM_RemoveBreakpoints()
{
    for (int i = VM_BREAKPOINT_SLOTS - 1; i >= 0; i--) {
        if (BreakpointTable[i].address != VM_NO_ADDRESS) *BreakpointTable[i].address = BreakpointTable[i].word;
    }
}

void VM_ArmBreakpoints()
{
    for (VMBreakpoint& slot : BreakpointTable) {
        if (slot.address != VM_NO_ADDRESS) *slot.address = VMI_BREAKPOINT_WORD;
    }
}
