// Byte-code buffers: the prepare pass with its checks and stack bound, and
// the debug-line lookups.
//
// The stack bound follows each instruction's declared stack effect (the type
// fields and counts of its word) through the branches, taking the larger
// depth where paths meet; a path that pops below its level's base is refused. A with-block record counts as its largest form (40
// bytes). Code that no branch reaches (function bodies and catch blocks)
// starts at the largest reached depth plus one value. Handlers must keep to
// the declared effect or report an error; this is what lets the loops run
// without a stack test per instruction.
#include "vm/VMBuffer.h"

#include <cstdlib>
#include <cstring>

#include "core/MemoryManager.h"
#include "vm/Code_Function.h"

const int VMOperandSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
const int VMStackSizes[16] = {8, 4, 4, 8, 4, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 4};

static const int WITH_RECORD_BYTES = 40;
static const int STACK_LEVEL_LIMIT = 2 * 1024 * 1024;
static const int STACK_RAISE_LIMIT = 64;

int VM_OperandSize(int typeCode)
{
    static const int sizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return sizes[typeCode & 0xF];
}

VMBuffer::VMBuffer()
    : length(0), locals(0), arguments(0), code(nullptr), handlers(nullptr), offsetMap(nullptr), ownsCode(false),
      maxStack(0), refusal(nullptr), refusalOffset(0)
{
}

VMBuffer::~VMBuffer()
{
    MemoryManager_Free(handlers);
    MemoryManager_Free(offsetMap);
    if (ownsCode) MemoryManager_Free(code);
}

// ---- checks ----

// The instruction word at offset as compiled: an armed breakpoint stands for
// the word it replaced.
static uint32_t CodeWord(const VMBuffer* buffer, int offset)
{
    uint32_t* address = buffer->code + offset / 4;
    return *address == VMI_BREAKPOINT_WORD ? VM_BreakpointSavedWord(address) : *address;
}

static bool IsBranchFamily(int handler)
{
    return handler == VMOP_B || handler == VMOP_BT || handler == VMOP_BF || handler == VMOP_PUSHENV ||
           handler == VMOP_POPENV;
}

static bool IsPopEnvExit(uint32_t word) { return ((word >> 16) & 0xFF) == 0xF0; }

static bool HasTarget(uint32_t word)
{
    int handler = VMI_Handler(word);
    if (VMI_IsBreak(word) || !IsBranchFamily(handler)) return false;
    return !(handler == VMOP_POPENV && IsPopEnvExit(word));
}

static uint32_t ReadOperand32(const VMBuffer* buffer, int offset)
{
    uint32_t value;
    memcpy(&value, (const uint8_t*)buffer->code + offset + 4, 4);
    return value;
}

static bool IsLocalSlotValid(const VMBuffer* buffer, uint32_t reference)
{
    int slot = (int)(reference & VMREF_ID_MASK) - CODE_ID_SCRIPT_BASE;
    return slot >= 0 && slot < buffer->locals;
}

// The immediate scope of a variable access, or 0 when it is popped.
static int ImmediateScope(uint32_t word, uint32_t reference)
{
    if (!(reference & VMREF_IMMEDIATE_SCOPE)) return 0;
    return VMI_Immediate(word) + ((reference & VMREF_INSTANCE_SCOPE) ? CODE_ID_SCRIPT_BASE : 0);
}

static const char* CheckInstruction(const VMBuffer* buffer, int offset)
{
    uint32_t word = CodeWord(buffer, offset);
    if (VMI_IsBreak(word)) return nullptr;
    int handler = VMI_Handler(word);
    int type1 = VMI_Type1(word);
    int type2 = VMI_Type2(word);
    bool operand = (word & VMI_OPERAND_FLAG) != 0;
    if (!IsBranchFamily(handler) && ((type1 >= 10 && type1 <= 14) || (type2 >= 10 && type2 <= 14))) {
        return "undefined type code";
    }
    switch (handler) {
    case VMOP_PUSH:
        if (!operand && type1 != VMT_VAR && VMOperandSizes[type1] != 0) return "operand missing";
        break;
    case VMOP_PUSHLOC:
    case VMOP_PUSHGLB:
    case VMOP_PUSHBLTN:
        if (!operand || type1 != VMT_VAR) return "operand missing";
        break;
    case VMOP_CALL:
        if (type1 == VMT_INT && !operand) return "operand missing";
        break;
    default: break;
    }
    bool variable = (handler == VMOP_PUSH || handler == VMOP_POP) && type1 == VMT_VAR && operand;
    if (handler == VMOP_POP && type1 == VMT_INT && operand) variable = true;
    if (handler == VMOP_PUSHLOC && !IsLocalSlotValid(buffer, ReadOperand32(buffer, offset))) {
        return "local variable index out of range";
    }
    if (variable) {
        uint32_t reference = ReadOperand32(buffer, offset);
        if (ImmediateScope(word, reference) == VMSCOPE_LOCAL && !IsLocalSlotValid(buffer, reference)) {
            return "local variable index out of range";
        }
    }
    return nullptr;
}

// ---- stack bound ----

struct StackEffect {
    int pops;
    int pushes;
};

static int ReferenceParts(uint32_t word, const VMBuffer* buffer, int offset)
{
    if (!(word & VMI_OPERAND_FLAG)) return 0;
    uint32_t reference = ReadOperand32(buffer, offset);
    int bytes = (reference & VMREF_NO_INDEX) ? 0 : 4;
    if (!(reference & VMREF_IMMEDIATE_SCOPE)) return bytes + 4;
    int scope = ImmediateScope(word, reference);
    if (scope == VMSCOPE_STACKTOP) bytes += 16;
    if (scope == VMSCOPE_KEYED) bytes += 32;
    return bytes;
}

static bool IsScriptObjectOperator(int handler, int kind)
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

static int TypedResultBytes(int type1, int type2)
{
    if (type1 == VMT_VAR || type2 == VMT_VAR) return 16;
    if (type1 == VMT_DOUBLE || type2 == VMT_DOUBLE || type1 == VMT_LONG || type2 == VMT_LONG) return 8;
    if (type1 == VMT_STRING || type2 == VMT_STRING) return 8;
    return 4;
}

static int DupEntryBytes(int typeByte)
{
    switch (typeByte) {
    case 1:
    case 2:
    case 4: return 4;
    case 0:
    case 3:
    case 6: return 8;
    case 5: return 16;
    default: return 0;
    }
}

static StackEffect Instruction_StackEffect(const VMBuffer* buffer, int offset)
{
    uint32_t word = CodeWord(buffer, offset);
    int handler = VMI_Handler(word);
    int type1 = VMI_Type1(word);
    int type2 = VMI_Type2(word);
    int kind = VMI_Kind(word);
    const int* size = VMStackSizes;
    if (VMI_IsBreak(word)) return {0, 0};
    switch (handler) {
    case VMOP_PUSH:
        if (type1 == VMT_VAR) return {ReferenceParts(word, buffer, offset), 16};
        return {0, size[type1]};
    case VMOP_PUSHLOC:
    case VMOP_PUSHGLB:
    case VMOP_PUSHBLTN: return {0, 16};
    case VMOP_PUSHI: return {0, 4};
    case VMOP_POP:
        if (type1 == VMT_INT) return {size[type2] + ReferenceParts(word, buffer, offset), 0};
        if (type1 == VMT_VAR) {
            int parts = ReferenceParts(word, buffer, offset);
            if (type2 == VMT_DELETE) return {parts, 16};
            return {parts + size[type2], 0};
        }
        if (type1 == VMT_SHORT) {
            int moved = 4 * (int8_t)((word >> 8) & 0xFF);
            return moved >= 0 ? StackEffect{moved, 0} : StackEffect{0, -moved};
        }
        return {0, 0};
    case VMOP_DUP:
        if ((word & 0xFF00) != 0) return {0, 0};
        return {0, (int)((word & 0x7FFF) + 1) * DupEntryBytes((int)((word >> 16) & 0xFF))};
    case VMOP_CONV:
        if (kind & 1) return {size[type1], 4};
        if (kind & 2) return {size[type1], 16};
        return {size[type1], size[type2]};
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
        return {size[type1] + size[type2],
                IsScriptObjectOperator(handler, kind) ? 16 : TypedResultBytes(type1, type2)};
    case VMOP_NEG: return (kind == 1 || kind == 2) ? StackEffect{size[type1], 16} : StackEffect{0, 0};
    case VMOP_NOT:
        if (kind == 2) return {size[type1], 16};
        if (kind == 1) return {size[type1], 4};
        return {0, 0};
    case VMOP_SET: return {size[type1] + size[type2], 4};
    case VMOP_BT:
    case VMOP_BF: return {4, 0};
    case VMOP_CALL: {
        int arguments = (int)(word & 0xFFFF) * 16;
        if (type1 == VMT_INT) return {arguments, 16};
        if (type1 == VMT_VAR) return {arguments + 32, 16};
        return {0, 0};
    }
    case VMOP_PUSHENV: return {(word & 0x800000) ? 16 : 4, WITH_RECORD_BYTES};
    case VMOP_POPENV: return IsPopEnvExit(word) ? StackEffect{WITH_RECORD_BYTES, 0} : StackEffect{0, 0};
    case VMOP_POPNULL:
    case VMOP_BREAK: return {type1 <= VMT_STRING ? size[type1] : 0, 0};
    default: return {0, 0};
    }
}

struct StackWalk {
    VMBuffer* buffer;
    int count;             // instructions
    const int32_t* starts;  // offset of each instruction
    int32_t* depth;        // -1 unvisited
    uint8_t* raises;
    uint8_t* queued;
    int32_t* work;  // each instruction at most once
    int workCount;
    int maxDepth;
    const char* refusal;
    int refusalOffset;
};

static void StackWalk_Reach(StackWalk* walk, int targetOffset, int depth, int fromOffset)
{
    if (walk->refusal || targetOffset >= walk->buffer->length) return;
    int k = walk->buffer->offsetMap[targetOffset / 4];
    if (walk->depth[k] >= depth) return;
    if (depth > STACK_LEVEL_LIMIT || (walk->depth[k] >= 0 && ++walk->raises[k] > STACK_RAISE_LIMIT)) {
        walk->refusal = "value stack grows without bound";
        walk->refusalOffset = fromOffset;
        return;
    }
    walk->depth[k] = depth;
    if (!walk->queued[k]) {
        walk->queued[k] = 1;
        walk->work[walk->workCount++] = k;
    }
}

static void StackWalk_Run(StackWalk* walk)
{
    VMBuffer* buffer = walk->buffer;
    while (walk->workCount > 0 && !walk->refusal) {
        int k = walk->work[--walk->workCount];
        walk->queued[k] = 0;
        int offset = walk->starts[k];
        int depth = walk->depth[k];
        uint32_t word = CodeWord(buffer, offset);
        StackEffect effect = Instruction_StackEffect(buffer, offset);
        if (depth < effect.pops) {
            walk->refusal = "value stack underflow";
            walk->refusalOffset = offset;
            return;
        }
        int after = depth - effect.pops + effect.pushes;
        if (after > walk->maxDepth) walk->maxDepth = after;
        if (depth > walk->maxDepth) walk->maxDepth = depth;
        int next = offset + VMI_Length(word);
        int handler = VMI_Handler(word);
        int target = offset + 4 * VMI_BranchWords(word);
        if (VMI_IsBreak(word)) {
            StackWalk_Reach(walk, next, after, offset);
            continue;
        }
        switch (handler) {
        case VMOP_B: StackWalk_Reach(walk, target, after, offset); break;
        case VMOP_BT:
        case VMOP_BF:
        case VMOP_PUSHENV:
            StackWalk_Reach(walk, target, after, offset);
            StackWalk_Reach(walk, next, after, offset);
            break;
        case VMOP_POPENV:
            if (IsPopEnvExit(word)) {
                StackWalk_Reach(walk, next, after, offset);
            } else if (depth < WITH_RECORD_BYTES) {
                walk->refusal = "value stack underflow";
                walk->refusalOffset = offset;
            } else {
                StackWalk_Reach(walk, target, depth, offset);
                StackWalk_Reach(walk, next, depth - WITH_RECORD_BYTES, offset);
            }
            break;
        case VMOP_RET:
        case VMOP_EXIT: break;
        default: StackWalk_Reach(walk, next, after, offset); break;
        }
    }
}

static bool Buffer_BoundStack(VMBuffer* buffer, int count, const int32_t* starts)
{
    StackWalk walk = {};
    walk.buffer = buffer;
    walk.count = count;
    walk.starts = starts;
    walk.depth = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)count);
    walk.raises = (uint8_t*)MEMORY_ALLOC((size_t)count);
    walk.queued = (uint8_t*)MEMORY_ALLOC((size_t)count);
    walk.work = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)count);
    for (int k = 0; k < count; k++) walk.depth[k] = -1;
    StackWalk_Reach(&walk, 0, 0, 0);
    StackWalk_Run(&walk);
    int unreachedDepth = walk.maxDepth + 16;
    for (int k = 0; k < count && !walk.refusal; k++) {
        if (walk.depth[k] >= 0) continue;
        StackWalk_Reach(&walk, starts[k], unreachedDepth, starts[k]);
        StackWalk_Run(&walk);
    }
    buffer->maxStack = walk.maxDepth;
    if (walk.refusal) {
        buffer->refusal = walk.refusal;
        buffer->refusalOffset = walk.refusalOffset;
    }
    MemoryManager_Free(walk.depth);
    MemoryManager_Free(walk.raises);
    MemoryManager_Free(walk.queued);
    MemoryManager_Free(walk.work);
    return walk.refusal == nullptr;
}

// ---- prepare ----

static VMHandler ChooseHandler(const VMBuffer* buffer, int offset)
{
    uint32_t word = CodeWord(buffer, offset);
    int handler = VMI_Handler(word);
    if (handler == VMOP_POP && (word & VMI_OPERAND_FLAG) && (word & 0xFFFFFF) == 0x55FFF9) return VM_FastPopLocal;
    if (handler == VMOP_CONV && (word & 0xFF0F00) == 0x520000) return VM_FastConvIntToVar;
    if (handler == VMOP_CALL && VMI_Type1(word) == VMT_INT && (word & VMI_OPERAND_FLAG)) {
        int32_t id = (int32_t)ReadOperand32(buffer, offset);
        if (id >= CODE_ID_SCRIPT_BASE && id <= CODE_ID_EXTENSION_BASE && id != CODE_ID_SCRIPT_EXECUTE) {
            return VM_FastCallScript;
        }
        if (id < CODE_ID_SCRIPT_BASE) return VM_FastCallBuiltin;
    }
    return VM_Handlers[handler];
}

static bool Buffer_Refuse(VMBuffer* buffer, const char* why, int offset)
{
    buffer->refusal = why;
    buffer->refusalOffset = offset;
    return false;
}

bool VMBuffer_Prepare(VMBuffer* buffer)
{
    if (buffer->handlers) return true;
    if (buffer->refusal) return false;
    int length = buffer->length;
    if (length < 0) return Buffer_Refuse(buffer, "negative code length", 0);
    if (length > 0 && buffer->code == nullptr) return Buffer_Refuse(buffer, "code missing", 0);
    if (length % 4 != 0) return Buffer_Refuse(buffer, "instruction runs past the end of the code", length & ~3);

    int count = 0;
    for (int offset = 0; offset < length;) {
        uint32_t word = CodeWord(buffer, offset);
        int size = VMI_Length(word);
        if (size > length - offset) return Buffer_Refuse(buffer, "instruction runs past the end of the code", offset);
        offset += size;
        count++;
    }

    int words = length / 4;
    auto* handlers = (VMHandler*)MEMORY_ALLOC(sizeof(VMHandler) * (size_t)(count + 1));
    auto* offsetMap = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)(words + 1));
    auto* starts = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)(count + 1));
    auto* isStart = (uint8_t*)MEMORY_ALLOC((size_t)words + 1);
    int k = 0;
    for (int offset = 0; offset < length; k++) {
        offsetMap[offset / 4] = k;
        starts[k] = offset;
        isStart[offset / 4] = 1;
        offset += VMI_Length(CodeWord(buffer, offset));
    }

    const char* why = nullptr;
    int where = 0;
    for (k = 0; k < count && !why; k++) {
        int offset = starts[k];
        uint32_t word = CodeWord(buffer, offset);
        why = CheckInstruction(buffer, offset);
        where = offset;
        if (why || !HasTarget(word)) continue;
        int64_t target = offset + 4 * (int64_t)VMI_BranchWords(word);
        if (target < 0 || target > length) why = "branch target outside the code";
        else if (target < length && !isStart[target / 4]) why = "branch target inside an instruction";
    }
    if (!why) {
        for (k = 0; k < count; k++) handlers[k] = ChooseHandler(buffer, starts[k]);
        buffer->offsetMap = offsetMap;
        if (!Buffer_BoundStack(buffer, count, starts)) {
            why = buffer->refusal;
            where = buffer->refusalOffset;
        }
        buffer->offsetMap = nullptr;
    }
    MemoryManager_Free(starts);
    MemoryManager_Free(isStart);
    if (why) {
        MemoryManager_Free(handlers);
        MemoryManager_Free(offsetMap);
        return Buffer_Refuse(buffer, why, where);
    }
    buffer->handlers = handlers;
    buffer->offsetMap = offsetMap;
    return true;
}

// ---- debug lines ----

const VMDebugRecord* VMBuffer_FindDebugRecord(const VMBuffer* table, int codeOffset)
{
    if (table == nullptr || table->code == nullptr || table->length < 8) return nullptr;
    auto* records = (const VMDebugRecord*)table->code;
    int count = table->length / 8;
    for (int i = 0; i < count; i++) {
        if (records[i].codeOffset > codeOffset) return i == 0 ? nullptr : &records[i - 1];
    }
    return &records[count - 1];
}

static bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the UTF-8 character that starts at text (at least 1, never past
// the terminating zero).
static int CharBytes(const char* text)
{
    int bytes = 1;
    while (text[bytes] != 0 && IsContinuation((unsigned char)text[bytes])) bytes++;
    return bytes;
}

const char* VM_GetSourceLine(const VMDebugRecord* record, const char* text)
{
    static char line[256];
    if (record == nullptr || text == nullptr) return "<unknown source line>";
    int characters = 0;
    for (const char* c = text; *c; c += CharBytes(c)) characters++;
    int position = record->sourcePosition;
    if (position > characters) position = characters - 1;
    const char* start = text;
    const char* c = text;
    for (int i = 0; i < position && *c; i++) {
        bool lineFeed = *c == '\n';
        c += CharBytes(c);
        if (lineFeed) start = c;
    }
    // Lines end at a carriage return or a line feed, so text with bare line
    // feeds gives one line too.
    int written = 0;
    for (c = start; *c && *c != '\r' && *c != '\n';) {
        int bytes = CharBytes(c);
        if (written + bytes > 255) break;
        memcpy(line + written, c, (size_t)bytes);
        written += bytes;
        c += bytes;
    }
    line[written] = 0;
    return line;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int VM_GetLineNumber(const VMDebugRecord* record, const char* text, char** name)
{
    if (name) *name = nullptr;
    if (record == nullptr || text == nullptr) return -1;
    int64_t length = (int64_t)strlen(text);
    int64_t position = record->sourcePosition;
    if (position > length) position = length - 1;
    if (position < 0) return -1;
    if (position == 0) return 1;
    int count = 0;
    for (int64_t i = position; i > 0;) {
        if (text[i] == '\n') {
            if (strncmp(text + i + 1, "#line ", 6) == 0) {
                const char* token = text + i + 7;
                const char* tokenEnd = token;
                while (*tokenEnd && !IsBlank(*tokenEnd) && *tokenEnd != '\r' && *tokenEnd != '\n') tokenEnd++;
                const char* digits = tokenEnd;
                while (IsBlank(*digits)) digits++;
                int number = 0;
                while (*digits >= '0' && *digits <= '9') {
                    if (number < 100000000) number = number * 10 + (*digits - '0');
                    digits++;
                }
                if (name) {
                    size_t bytes = (size_t)(tokenEnd - token);
                    *name = (char*)malloc(bytes + 1);
                    memcpy(*name, token, bytes);
                    (*name)[bytes] = 0;
                }
                return count + number - 1;
            }
            count++;
        }
        i--;
        while (i > 0 && IsContinuation((unsigned char)text[i])) i--;
    }
    return count + 1;
}
