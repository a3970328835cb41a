// The prepare pass's data-flow walk. A stack state is a persistent list of
// entry nodes (each node names its kind and the node below it), so a state is
// one node number and a push or pop makes or drops one node: the states of
// every instruction cost no more than the instructions' own pushes. Each
// instruction gets its state once; a later path must bring the same entries
// or the unit is refused, so the walk visits every instruction at most once.
#include "vm/VMVerify.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "vm/Code_Function.h"
#include "vm/JS_Exception.h"

namespace {

enum EntryKind : uint8_t {
    EK_DOUBLE = VMT_DOUBLE,
    EK_FLOAT = VMT_FLOAT,
    EK_INT = VMT_INT,
    EK_LONG = VMT_LONG,
    EK_BOOL = VMT_BOOL,
    EK_VAR = VMT_VAR,
    EK_STRING = VMT_STRING,
    EK_WITH = 7,  // a with-block record: 24 to 40 bytes, counted as 40
    EK_TRY = 8,   // an open try statement: no bytes; nothing below it is popped until its end
    EK_NONE = 0xFF,
    EK_ANY4 = 0xFE,  // an untyped 4-byte read: int32, bool or float
};

const int WITH_RECORD_BYTES = 40;
const int STACK_LEVEL_LIMIT = 2 * 1024 * 1024;
const int NODE_LIMIT = 4 * 1024 * 1024;
const int EMPTY = -1;
const int UNVISITED = -2;

int EntryBytes(int kind)
{
    switch (kind) {
    case EK_FLOAT:
    case EK_INT:
    case EK_BOOL: return 4;
    case EK_DOUBLE:
    case EK_LONG:
    case EK_STRING: return 8;
    case EK_VAR: return 16;
    case EK_WITH: return WITH_RECORD_BYTES;
    default: return 0;
    }
}

// The entry a type field names: the watch string is a string record and the
// 16-bit immediate an int32; the other codes name no entry.
int KindOfType(int type)
{
    if (type <= VMT_STRING) return type;
    if (type == VMT_WATCHSTRING) return EK_STRING;
    if (type == VMT_SHORT) return EK_INT;
    return EK_NONE;
}

struct Node {
    int32_t below;
    int32_t bytes;  // of the whole state up to this entry
    uint8_t kind;
    bool known;  // an int32 or whole double (or a value made from one) whose number is known
    int32_t number;
};

struct Walk {
    const VMBuffer* buffer;
    const int32_t* starts;
    const int32_t* offsetMap;
    int count;
    int32_t* state;  // per instruction: top node, EMPTY or UNVISITED
    int32_t* work;
    int workCount;
    Node* nodes;
    int nodeCount;
    int nodeCapacity;
    VMTrySite* sites;
    int siteCount;
    int siteCapacity;
    int maxStack;
    bool resultOnTop;
    const char* refusal;
    int refusalOffset;
    // The instruction in hand and its state as it changes.
    int offset;
    int top;
    bool replaying;  // stepping one instruction again: nothing flows on
    // The states a run at depth 0 may end with, when asked for.
    bool collectEnds;
    int32_t ends[VMVERIFY_END_SHAPES];
    int endCount;  // -1 past the capacity
};

bool SameState(const Walk* walk, int a, int b);

void Walk_End(Walk* walk, int node)
{
    if (!walk->collectEnds || walk->endCount < 0) return;
    for (int i = 0; i < walk->endCount; i++) {
        if (SameState(walk, walk->ends[i], node)) return;
    }
    if (walk->endCount == VMVERIFY_END_SHAPES) walk->endCount = -1;
    else walk->ends[walk->endCount++] = node;
}

void Walk_Refuse(Walk* walk, const char* why)
{
    if (walk->refusal) return;
    walk->refusal = why;
    walk->refusalOffset = walk->offset;
}

int TopKind(const Walk* walk) { return walk->top == EMPTY ? (int)EK_NONE : (int)walk->nodes[walk->top].kind; }

int Walk_Bytes(const Walk* walk, int node) { return node == EMPTY ? 0 : walk->nodes[node].bytes; }

void Walk_Push(Walk* walk, int kind, bool known = false, int32_t number = 0)
{
    if (walk->refusal || kind == EK_NONE) return;
    int bytes = Walk_Bytes(walk, walk->top) + EntryBytes(kind);
    if (bytes > STACK_LEVEL_LIMIT || walk->nodeCount >= NODE_LIMIT) {
        Walk_Refuse(walk, "value stack grows without bound");
        return;
    }
    if (walk->nodeCount == walk->nodeCapacity) {
        if (!MEMORY_GROW(walk->nodes, (size_t)walk->nodeCapacity * 2)) {
            Walk_Refuse(walk, "no memory for the value stack");
            return;
        }
        walk->nodeCapacity *= 2;
    }
    Node* node = &walk->nodes[walk->nodeCount];
    node->below = walk->top;
    node->bytes = bytes;
    node->kind = (uint8_t)kind;
    node->known = known;
    node->number = number;
    walk->top = walk->nodeCount++;
    if (bytes > walk->maxStack) walk->maxStack = bytes;
}

// Pops the top entry, which must be of the kind; false (and refused) when it
// is missing or of another kind.
bool Walk_Pop(Walk* walk, int kind, Node* popped = nullptr)
{
    if (walk->refusal || kind == EK_NONE) return !walk->refusal;
    if (walk->top == EMPTY) {
        Walk_Refuse(walk, "value stack underflow");
        return false;
    }
    const Node& node = walk->nodes[walk->top];
    bool fits = kind == EK_ANY4 ? (node.kind == EK_INT || node.kind == EK_BOOL || node.kind == EK_FLOAT)
                                : node.kind == kind;
    if (!fits) {
        Walk_Refuse(walk, node.kind == EK_WITH  ? "with-block record read as an entry"
                          : node.kind == EK_TRY ? "entry below an open try statement popped"
                                                : "stack entry of another kind than the instruction names");
        return false;
    }
    if (popped) *popped = node;
    walk->top = node.below;
    return true;
}

void Walk_Read(Walk* walk, int type) { Walk_Pop(walk, KindOfType(type)); }

// Pops entries that fill exactly bytes (none of them a with-block record)
// into taken, top first; false (and refused) otherwise.
bool Walk_PopBytes(Walk* walk, int bytes, Node* taken, int capacity, int* takenCount)
{
    *takenCount = 0;
    while (bytes > 0 && !walk->refusal) {
        if (walk->top == EMPTY) {
            Walk_Refuse(walk, "value stack underflow");
            return false;
        }
        const Node& node = walk->nodes[walk->top];
        int size = EntryBytes(node.kind);
        if (node.kind == EK_WITH || node.kind == EK_TRY || size > bytes || *takenCount == capacity) {
            Walk_Refuse(walk, "entries moved in part");
            return false;
        }
        taken[(*takenCount)++] = node;
        walk->top = node.below;
        bytes -= size;
    }
    return !walk->refusal;
}

void Walk_PushBack(Walk* walk, const Node* entries, int count)
{
    if (walk->refusal) return;
    for (int i = count - 1; i >= 0; i--) Walk_Push(walk, entries[i].kind, entries[i].known, entries[i].number);
}

bool SameState(const Walk* walk, int a, int b)
{
    while (a != b) {
        if (a == EMPTY || b == EMPTY) return false;
        const Node& x = walk->nodes[a];
        const Node& y = walk->nodes[b];
        if (x.kind != y.kind || x.bytes != y.bytes) return false;
        a = x.below;
        b = y.below;
    }
    return true;
}

// The state in hand flows to the instruction at target.
void Walk_Reach(Walk* walk, int target, int node)
{
    if (walk->refusal || walk->replaying) return;
    const VMBuffer* buffer = walk->buffer;
    if (target >= buffer->length) {
        // The end of the code: the run's result is the value on top.
        if (node != EMPTY && walk->nodes[node].kind != EK_VAR) walk->resultOnTop = false;
        Walk_End(walk, node);
        return;
    }
    int k = walk->offsetMap[target / 4];
    if (walk->state[k] == UNVISITED) {
        walk->state[k] = node;
        walk->work[walk->workCount++] = k;
    } else if (!SameState(walk, walk->state[k], node)) {
        Walk_Refuse(walk, "stack entries differ where paths meet");
    }
}

// ---- variable references ----

void Walk_Containers(Walk* walk, int scope)
{
    if (scope == VMSCOPE_STACKTOP) Walk_Pop(walk, EK_VAR);
    if (scope == VMSCOPE_KEYED) {
        Walk_Pop(walk, EK_VAR);
        Walk_Pop(walk, EK_VAR);
    }
}

// The parts a variable access pops: an index, a scope from the stack, and
// the container values of an immediate scope -9 or -10 (a scope taken from
// the stack has no containers).
void Walk_ReferenceParts(Walk* walk, uint32_t word, const uint8_t* operand)
{
    if (!(word & VMI_OPERAND_FLAG)) {
        Walk_Containers(walk, VMI_Immediate(word));
        return;
    }
    uint32_t reference;
    memcpy(&reference, operand, 4);
    if (!(reference & VMREF_NO_INDEX)) Walk_Pop(walk, EK_ANY4);
    if (!(reference & VMREF_IMMEDIATE_SCOPE)) {
        Walk_Pop(walk, EK_ANY4);
        return;
    }
    int scope = VMI_Immediate(word) + ((reference & VMREF_INSTANCE_SCOPE) ? CODE_ID_SCRIPT_BASE : 0);
    Walk_Containers(walk, scope);
}

// ---- instructions ----

bool IsScriptObjectOperator(int handler, int kind)
{
    switch (handler) {
    case VMOP_ADD: return kind == 1 || kind == 2;
    case VMOP_SUB:
    case VMOP_MUL:
    case VMOP_DIV:
    case VMOP_MOD: return kind == 1;
    case VMOP_REM: return false;
    default: return kind != 0;
    }
}

// The entry a typed operator leaves: a value when either side is one, else a
// string record (or a null one after an error) when either is a string, else
// the widest number.
int TypedResultKind(int type1, int type2)
{
    if (type1 == VMT_VAR || type2 == VMT_VAR) return EK_VAR;
    if (type1 == VMT_STRING || type2 == VMT_STRING) return EK_STRING;
    if (type1 == VMT_DOUBLE || type2 == VMT_DOUBLE) return EK_DOUBLE;
    if (type1 == VMT_LONG || type2 == VMT_LONG) return EK_LONG;
    return EK_INT;
}

bool IsPopEnvExit(uint32_t word) { return ((word >> 16) & 0xFF) == 0xF0; }

void Walk_Pop_Swap(Walk* walk, uint32_t word)
{
    // As the handler: the top entry of type 2 moves below the next 4 * bits
    // 0-7 bytes, then the stack pointer moves by 4 * bits 8-15.
    int type2 = VMI_Type2(word);
    int length = type2 <= VMT_STRING ? VMStackSizes[type2] : 0;
    int below = 4 * (int8_t)(word & 0xFF);
    int moved = 4 * (int8_t)((word >> 8) & 0xFF);
    if (length > 0 && below > 0) {
        Node entry;
        if (!Walk_Pop(walk, KindOfType(type2), &entry)) return;
        Node passed[128];
        int passedCount;
        if (!Walk_PopBytes(walk, below, passed, 128, &passedCount)) return;
        Walk_Push(walk, entry.kind, entry.known, entry.number);
        Walk_PushBack(walk, passed, passedCount);
    }
    if (moved < 0) {
        Walk_Refuse(walk, "swap form leaves unwritten entries");
        return;
    }
    Node dropped[128];
    int droppedCount;
    if (!Walk_PopBytes(walk, moved, dropped, 128, &droppedCount)) return;
    // The handler discards without release: only plain numbers may go.
    for (int i = 0; i < droppedCount; i++) {
        if (dropped[i].kind == EK_STRING || dropped[i].kind == EK_VAR) {
            Walk_Refuse(walk, "swap form discards a string or a value");
            return;
        }
    }
}

void Walk_Dup(Walk* walk, uint32_t word)
{
    int typeByte = (int)((word >> 16) & 0xFF);
    if (word & 0xFF00) {
        if (typeByte != VMT_VAR) return;  // reported by the handler; nothing moves
        int k = (int)((word >> 4) & 0xF);
        int m = (int)(word & 0xF);
        if (k == 0 || m == 0) return;
        Node upper[15], lower[15];
        for (int i = 0; i < k; i++) Walk_Pop(walk, EK_VAR, &upper[i]);
        for (int i = 0; i < m; i++) Walk_Pop(walk, EK_VAR, &lower[i]);
        if (walk->refusal) return;
        Walk_PushBack(walk, upper, k);
        Walk_PushBack(walk, lower, m);
        return;
    }
    if (typeByte > VMT_STRING) return;
    int count = (int)(word & 0x7FFF) + 1;  // bits 8-14 are clear here: at most 256
    Node copied[256];
    for (int i = 0; i < count; i++) {
        if (!Walk_Pop(walk, typeByte, &copied[i])) return;
    }
    Walk_PushBack(walk, copied, count);
    Walk_PushBack(walk, copied, count);
}

void Walk_Conv(Walk* walk, uint32_t word)
{
    int type1 = VMI_Type1(word);
    int type2 = VMI_Type2(word);
    int kind = VMI_Kind(word);
    Node source = {};
    if (KindOfType(type1) != EK_NONE && !Walk_Pop(walk, KindOfType(type1), &source)) return;
    if (kind & 1) {
        Walk_Push(walk, EK_BOOL);
    } else if (kind & 2) {
        Walk_Push(walk, EK_VAR);
    } else {
        bool known = source.known && (type1 == VMT_INT || type1 == VMT_DOUBLE) && type2 == VMT_VAR;
        Walk_Push(walk, KindOfType(type2), known, source.number);
    }
}

// A try statement opens: it is marked on the stack (entries below the mark
// stay until its end), and its handler resumes with the stack of the try,
// the mark and the thrown value. The finally block is a handler only without
// a catch block.
void Walk_TryHook(Walk* walk, int count, const Node* arguments)
{
    if (count != 2 || !arguments[0].known || !arguments[1].known) {
        Walk_Refuse(walk, "try statement whose handler offsets are not constants");
        return;
    }
    if (walk->siteCount == walk->siteCapacity) {
        int capacity = walk->siteCapacity ? walk->siteCapacity * 2 : 4;
        if (!MEMORY_GROW(walk->sites, (size_t)capacity)) {
            Walk_Refuse(walk, "no memory for its try statements");
            return;
        }
        walk->siteCapacity = capacity;
    }
    VMTrySite* site = &walk->sites[walk->siteCount++];
    site->callOffset = walk->offset;
    site->catchOffset = arguments[0].number;
    site->finallyOffset = arguments[1].number;
    Walk_Push(walk, EK_TRY);
    int marked = walk->top;
    int handler = site->catchOffset != -1 ? site->catchOffset : site->finallyOffset;
    const VMBuffer* buffer = walk->buffer;
    const int32_t offsets[2] = {site->catchOffset, site->finallyOffset};
    for (int32_t offset : offsets) {
        if (offset == -1) continue;
        if (offset < 0 || offset >= buffer->length || offset % 4 != 0 ||
            walk->starts[walk->offsetMap[offset / 4]] != offset) {
            Walk_Refuse(walk, "try handler offset is not an instruction");
            return;
        }
    }
    if (handler == -1) return;
    Walk_Push(walk, EK_VAR);
    Walk_Reach(walk, handler, walk->top);
    walk->top = marked;
}

void Walk_Call(Walk* walk, uint32_t word, const uint8_t* operand)
{
    int type1 = VMI_Type1(word);
    int count = (int)(word & 0xFFFF);
    if (type1 == VMT_VAR) {
        Walk_Pop(walk, EK_VAR);  // the function
        Walk_Pop(walk, EK_VAR);  // this
    } else if (type1 != VMT_INT) {
        return;  // reported by the handler; nothing moves
    }
    Node arguments[2];
    for (int i = 0; i < count && !walk->refusal; i++) Walk_Pop(walk, EK_VAR, i < 2 ? &arguments[i] : nullptr);
    if (walk->refusal) return;
    int32_t id = 0;
    if (type1 == VMT_INT) memcpy(&id, operand, 4);
    BuiltinFunctionProc function = type1 == VMT_INT && id >= 0 && id < g_BuiltinFunctionCount
                                       ? g_BuiltinFunctions[id].function
                                       : nullptr;
    if (function == F_JS_TryUnhook) {
        // The end of a try statement: its mark must be on top.
        if (TopKind(walk) != EK_TRY) {
            Walk_Refuse(walk, "try statement ended where none is open");
            return;
        }
        Walk_Pop(walk, EK_TRY);
    }
    if (function == F_JS_TryHook) Walk_TryHook(walk, count, arguments);
    Walk_Push(walk, EK_VAR);
}

void Walk_Return(Walk* walk, uint32_t word)
{
    int typeByte = (int)((word >> 16) & 0xFF);
    if (typeByte == VMT_SHORT) {
        Walk_Push(walk, EK_VAR);  // an undefined value is pushed and returned
        return;
    }
    if (typeByte != VMT_VAR) {
        Walk_Refuse(walk, "return of an entry that is not a value");
        return;
    }
    if (TopKind(walk) != EK_VAR) Walk_Refuse(walk, walk->top == EMPTY ? "value stack underflow"
                                                                       : "stack entry of another kind than the instruction names");
}

// Runs the instruction at walk->offset from its state and passes the state
// on to the instructions that may follow.
void Walk_Step(Walk* walk, uint32_t word)
{
    const VMBuffer* buffer = walk->buffer;
    const uint8_t* operand = (const uint8_t*)buffer->code + walk->offset + 4;
    int handler = VMI_Handler(word);
    int type1 = VMI_Type1(word);
    int type2 = VMI_Type2(word);
    int kind = VMI_Kind(word);
    int next = walk->offset + VMI_Length(word);
    int target = walk->offset + 4 * VMI_BranchWords(word);

    if (VMI_IsBreak(word)) {
        // The array-index check reads the int32 on top and leaves it.
        if ((word & 0xFFFF) == 0xFFFF) {
            Walk_Pop(walk, EK_ANY4);
            walk->top = walk->state[walk->offsetMap[walk->offset / 4]];
        }
        Walk_Reach(walk, next, walk->top);
        return;
    }
    switch (handler) {
    case VMOP_PUSH: {
        int32_t number = VMI_Immediate(word);
        bool known = type1 == VMT_INT || type1 == VMT_SHORT;
        if (type1 == VMT_INT) memcpy(&number, operand, 4);
        if (type1 == VMT_DOUBLE) {
            // A whole double in the int32 range counts as a known number too.
            double value;
            memcpy(&value, operand, 8);
            known = value >= -2147483648.0 && value <= 2147483647.0 && value == (double)(int32_t)value;
            if (known) number = (int32_t)value;
        }
        if (type1 == VMT_VAR) {
            Walk_ReferenceParts(walk, word, operand);
            Walk_Push(walk, EK_VAR);
        } else {
            Walk_Push(walk, KindOfType(type1), known, number);
        }
        break;
    }
    case VMOP_PUSHLOC:
    case VMOP_PUSHGLB:
    case VMOP_PUSHBLTN: Walk_Push(walk, EK_VAR); break;
    case VMOP_PUSHI: Walk_Push(walk, EK_INT, true, VMI_Immediate(word)); break;
    case VMOP_POP:
        if (type1 == VMT_SHORT) {
            Walk_Pop_Swap(walk, word);
        } else if (type1 == VMT_INT) {
            Walk_Read(walk, type2);
            Walk_ReferenceParts(walk, word, operand);
        } else if (type1 == VMT_VAR) {
            Walk_ReferenceParts(walk, word, operand);
            if (type2 == VMT_DELETE) Walk_Push(walk, EK_VAR);
            else if (type2 != VMT_UNDEFINED) Walk_Read(walk, type2);
        }
        break;
    case VMOP_DUP: Walk_Dup(walk, word); break;
    case VMOP_CONV: Walk_Conv(walk, word); break;
    case VMOP_MUL:
    case VMOP_DIV:
    case VMOP_REM:
    case VMOP_MOD:
    case VMOP_ADD:
    case VMOP_SUB:
    case VMOP_AND:
    case VMOP_OR:
    case VMOP_XOR:
    case VMOP_SHL:
    case VMOP_SHR:
        Walk_Read(walk, type1);
        Walk_Read(walk, type2);
        Walk_Push(walk, IsScriptObjectOperator(handler, kind) ? EK_VAR : TypedResultKind(type1, type2));
        break;
    case VMOP_NEG:
    case VMOP_NOT:
        if (kind == 1 || kind == 2) {
            Walk_Read(walk, type1);
            Walk_Push(walk, handler == VMOP_NOT && kind == 1 ? EK_BOOL : EK_VAR);
        } else if (type1 <= VMT_STRING) {
            // In place: the entry keeps its kind.
            Walk_Read(walk, type1);
            Walk_Push(walk, type1);
        }
        break;
    case VMOP_SET:
        Walk_Read(walk, type1);
        Walk_Read(walk, type2);
        Walk_Push(walk, EK_BOOL);
        break;
    case VMOP_B: Walk_Reach(walk, target, walk->top); return;
    case VMOP_BT:
    case VMOP_BF:
        Walk_Pop(walk, EK_ANY4);
        Walk_Reach(walk, target, walk->top);
        break;
    case VMOP_CALL: Walk_Call(walk, word, operand); break;
    case VMOP_PUSHENV:
        Walk_Pop(walk, (word & 0x800000) ? EK_VAR : EK_ANY4);
        Walk_Push(walk, EK_WITH);
        Walk_Reach(walk, target, walk->top);
        break;
    case VMOP_POPENV:
        if (!IsPopEnvExit(word)) {
            if (TopKind(walk) != EK_WITH) {
                Walk_Refuse(walk, "with-block end without its record");
                return;
            }
            Walk_Reach(walk, target, walk->top);
        }
        Walk_Pop(walk, EK_WITH);
        break;
    case VMOP_RET:
        Walk_Return(walk, word);
        Walk_End(walk, walk->top);
        return;
    case VMOP_EXIT:
        if (walk->top != EMPTY && TopKind(walk) != EK_VAR) walk->resultOnTop = false;
        Walk_End(walk, walk->top);
        return;
    case VMOP_POPNULL:
    case VMOP_BREAK:
        if (type1 <= VMT_STRING) Walk_Read(walk, type1);
        break;
    default: break;
    }
    Walk_Reach(walk, next, walk->top);
}

void Walk_Run(Walk* walk)
{
    while (walk->workCount > 0 && !walk->refusal) {
        int k = walk->work[--walk->workCount];
        walk->offset = walk->starts[k];
        walk->top = walk->state[k];
        Walk_Step(walk, VMVerify_CodeWord(walk->buffer, walk->offset));
    }
}

}  // namespace

uint32_t VMVerify_CodeWord(const VMBuffer* buffer, int offset)
{
    uint32_t* address = buffer->code + offset / 4;
    return *address == VMI_BREAKPOINT_WORD ? VM_BreakpointSavedWord(address) : *address;
}

static void Walk_Begin(Walk* walk, const VMBuffer* buffer, int count, const int32_t* starts, const int32_t* offsetMap,
                       bool collectEnds = false)
{
    *walk = {};
    walk->collectEnds = collectEnds;
    walk->buffer = buffer;
    walk->starts = starts;
    walk->offsetMap = offsetMap;
    walk->count = count;
    walk->state = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)(count + 1));
    walk->work = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)(count + 1));
    walk->nodeCapacity = 64;
    walk->nodes = (Node*)MEMORY_ALLOC(sizeof(Node) * (size_t)walk->nodeCapacity);
    walk->resultOnTop = true;
    walk->top = EMPTY;
    for (int k = 0; k < count; k++) walk->state[k] = UNVISITED;
    walk->offset = buffer->entryOffset;
    Walk_Reach(walk, buffer->entryOffset, EMPTY);
    Walk_Run(walk);
}

static void Walk_Finish(Walk* walk)
{
    MemoryManager_Free(walk->state);
    MemoryManager_Free(walk->work);
    MemoryManager_Free(walk->nodes);
}

void VMVerify_Unit(const VMBuffer* buffer, int count, const int32_t* starts, const int32_t* offsetMap,
                   VMVerifyOutcome* outcome)
{
    Walk walk;
    Walk_Begin(&walk, buffer, count, starts, offsetMap);
    outcome->refusal = walk.refusal;
    outcome->refusalOffset = walk.refusalOffset;
    outcome->maxStack = walk.maxStack;
    outcome->resultOnTop = walk.resultOnTop;
    outcome->trySites = walk.sites;
    outcome->trySiteCount = walk.siteCount;
    Walk_Finish(&walk);
}

int VMVerify_EntryBytes(int kind) { return EntryBytes(kind); }

// The kinds of the state from node down, top first, in a new block.
static int Walk_Kinds(const Walk* walk, int top, uint8_t** kinds)
{
    int entries = 0;
    for (int node = top; node != EMPTY; node = walk->nodes[node].below) entries++;
    *kinds = (uint8_t*)MEMORY_ALLOC((size_t)entries + 1);
    entries = 0;
    for (int node = top; node != EMPTY; node = walk->nodes[node].below) (*kinds)[entries++] = walk->nodes[node].kind;
    return entries;
}

// Instruction starts of a prepared unit; the number of the one at offset in *at.
static int32_t* Unit_Starts(const VMBuffer* buffer, int offset, int* count, int* at)
{
    *count = 0;
    for (int o = 0; o < buffer->length; o += VMI_Length(VMVerify_CodeWord(buffer, o))) (*count)++;
    auto* starts = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)(*count + 1));
    *at = -1;
    for (int o = 0, i = 0; o < buffer->length; i++) {
        if (o == offset) *at = i;
        starts[i] = o;
        o += VMI_Length(VMVerify_CodeWord(buffer, o));
    }
    return starts;
}

int VMVerify_EndShapes(const VMBuffer* buffer, VMEntryShape* shapes)
{
    if (buffer->handlers == nullptr || buffer->entryOffset < 0) return -1;
    int count, unused;
    int32_t* starts = Unit_Starts(buffer, -1, &count, &unused);
    Walk walk;
    Walk_Begin(&walk, buffer, count, starts, buffer->offsetMap, true);
    int found = walk.refusal ? -1 : walk.endCount;
    for (int i = 0; i < found; i++) shapes[i].count = Walk_Kinds(&walk, walk.ends[i], &shapes[i].kinds);
    MemoryManager_Free(walk.sites);
    MemoryManager_Free(starts);
    Walk_Finish(&walk);
    return found;
}

int VMVerify_EntriesAt(const VMBuffer* buffer, int offset, bool after, uint8_t** kinds)
{
    *kinds = nullptr;
    if (buffer->handlers == nullptr || offset < 0 || offset >= buffer->length || offset % 4 != 0) return -1;
    int count, k;
    int32_t* starts = Unit_Starts(buffer, offset, &count, &k);
    Walk walk;
    Walk_Begin(&walk, buffer, count, starts, buffer->offsetMap);
    int entries = -1;
    if (!walk.refusal && k >= 0 && walk.state[k] != UNVISITED) {
        walk.offset = offset;
        walk.top = walk.state[k];
        if (after) {
            walk.replaying = true;
            Walk_Step(&walk, VMVerify_CodeWord(buffer, offset));
        }
        if (!walk.refusal) entries = Walk_Kinds(&walk, walk.top, kinds);
    }
    MemoryManager_Free(walk.sites);
    MemoryManager_Free(starts);
    Walk_Finish(&walk);
    return entries;
}
