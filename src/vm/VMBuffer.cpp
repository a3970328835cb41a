// Byte-code buffers: the prepare pass with its checks of each instruction on
// its own (the data-flow walk over the unit is VMVerify's), and the
// debug-line lookups.
#include "vm/VMBuffer.h"

#include <cstdlib>
#include <cstring>

#include "core/MemoryManager.h"
#include "vm/Code_Function.h"
#include "vm/VMVerify.h"
#include "vm/VM_Handlers.h"

// Turns a buffer of raw instruction words into the tables the interpreter runs from, or records
// why the code is refused. VMBuffer_Prepare finds the instruction starts, checks each instruction
// and branch target, has VMVerify_Unit walk the unit, then picks a handler per instruction and a
// fast-loop form per code word. Later steps read operands without checking again, so that order
// must hold. The outcome is kept in the buffer: non-null handlers mean prepared, a non-null
// refusal means refused for good. The lookups at the end are separate: they map a code offset to a
// debug record, and a record to its source text or line number.
const int VMOperandSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
// Bytes an entry takes on the stack, by the same 4-bit type code; it can differ from the operand
// size: code 5 has a 4-byte operand but a 16-byte stack entry.
const int VMStackSizes[16] = {8, 4, 4, 8, 4, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 4};

// Masks the code to four bits, so a wider value cannot index past the table. The table is not
// interchangeable with VMOperandSizes: code 7 gives 0 here and 4 there.
int VM_OperandSize(int typeCode)
{
    static const int sizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return sizes[typeCode & 0xF];
}

// Null handlers together with a null refusal mark a buffer that has not been prepared yet;
// VMBuffer_Prepare tests both.
VMBuffer::VMBuffer()
    : length(0), locals(0), arguments(0), code(nullptr), handlers(nullptr), offsetMap(nullptr), ownsCode(false),
      maxStack(0), refusal(nullptr), refusalOffset(0), entryOffset(0), resultOnTop(true), trySites(nullptr),
      trySiteCount(0), fastForms(nullptr), argumentGeneration(0), callSites(nullptr), callSiteCount(0)
{
}

VMBuffer::~VMBuffer()
{
    MemoryManager_Free(handlers);
    MemoryManager_Free(offsetMap);
    MemoryManager_Free(trySites);
    MemoryManager_Free(fastForms);
    MemoryManager_Free(callSites);
    // The tables above belong to the buffer, but the code is freed only when ownsCode says so;
    // otherwise it must outlive the buffer, since operands are still read from it after the
    // prepare pass.
    if (ownsCode) MemoryManager_Free(code);
}

// ---- checks ----

static uint32_t CodeWord(const VMBuffer* buffer, int offset) { return VMVerify_CodeWord(buffer, offset); }

static bool IsBranchFamily(int handler)
{
    return handler == VMOP_B || handler == VMOP_BT || handler == VMOP_BF || handler == VMOP_PUSHENV ||
           handler == VMOP_POPENV;
}

// A popenv with 0xF0 in bits 16 to 23 is the exit variant, which has no branch target to check.
static bool IsPopEnvExit(uint32_t word) { return ((word >> 16) & 0xFF) == 0xF0; }

static bool HasTarget(uint32_t word)
{
    int handler = VMI_Handler(word);
    // The break test must come first, as a break word's handler bits do not name a branch.
    if (VMI_IsBreak(word) || !IsBranchFamily(handler)) return false;
    return !(handler == VMOP_POPENV && IsPopEnvExit(word));
}

// The operand follows the 4-byte instruction word. The caller must know that the instruction has
// one and lies inside the code; for an 8-byte operand this gives the first four bytes only.
static uint32_t ReadOperand32(const VMBuffer* buffer, int offset)
{
    uint32_t value;
    memcpy(&value, (const uint8_t*)buffer->code + offset + 4, 4);
    return value;
}

static bool IsLocalSlotValid(const VMBuffer* buffer, uint32_t reference)
{
    // Local ids count from CODE_ID_SCRIPT_BASE, so base + 2 is slot 2 and needs at least three
    // locals. An id below the base gives a negative slot and fails too.
    int slot = (int)(reference & VMREF_ID_MASK) - CODE_ID_SCRIPT_BASE;
    return slot >= 0 && slot < buffer->locals;
}

// The immediate scope of a variable access, or 0 when it is popped.
static int ImmediateScope(uint32_t word, uint32_t reference)
{
    if (!(reference & VMREF_IMMEDIATE_SCOPE)) return 0;
    // With VMREF_INSTANCE_SCOPE the immediate is an offset from CODE_ID_SCRIPT_BASE, so the raw
    // immediate alone must not be compared with a scope constant.
    return VMI_Immediate(word) + ((reference & VMREF_INSTANCE_SCOPE) ? CODE_ID_SCRIPT_BASE : 0);
}

// Returns null when the instruction passes, else a string literal with the reason. It looks at
// this one instruction only; branch targets are checked by the caller, which knows the instruction
// starts.
static const char* CheckInstruction(const VMBuffer* buffer, int offset)
{
    uint32_t word = CodeWord(buffer, offset);
    // The loops step over a break word alone: it may carry no operand.
    if (VMI_IsBreak(word)) return VMI_Length(word) == 4 ? nullptr : "break word with an operand";
    int handler = VMI_Handler(word);
    int type1 = VMI_Type1(word);
    int type2 = VMI_Type2(word);
    bool operand = (word & VMI_OPERAND_FLAG) != 0;
    // Branch words are left out because they use these bits for themselves, as the popenv exit
    // mark 0xF0 shows.
    if (!IsBranchFamily(handler) && ((type1 >= 10 && type1 <= 14) || (type2 >= 10 && type2 <= 14))) {
        return "undefined type code";
    }
    switch (handler) {
    case VMOP_PUSH:
        // A type with operand size 0, such as a 16-bit immediate, carries its value in the
        // instruction word and needs no operand. A variable push without one is let through here
        // as well.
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
    // A pop whose first type is int also carries a variable reference as its operand, so its local
    // slot needs the same range check.
    if (handler == VMOP_POP && type1 == VMT_INT && operand) variable = true;
    // The switch has already refused a local push without an operand, so the read here stays
    // inside the instruction.
    if (handler == VMOP_PUSHLOC && !IsLocalSlotValid(buffer, ReadOperand32(buffer, offset))) {
        return "local variable index out of range";
    }
    if (variable) {
        uint32_t reference = ReadOperand32(buffer, offset);
        // Only a scope written in the instruction can be checked here; a popped scope is not known
        // until the code runs.
        if (ImmediateScope(word, reference) == VMSCOPE_LOCAL && !IsLocalSlotValid(buffer, reference)) {
            return "local variable index out of range";
        }
    }
    return nullptr;
}

// ---- prepare ----

static VMHandler ChooseHandler(const VMBuffer* buffer, int offset)
{
    // The special cases are tried before the table. A script call takes the fast handler only for
    // ids from CODE_ID_SCRIPT_BASE to CODE_ID_EXTENSION_BASE inclusive, without
    // CODE_ID_SCRIPT_EXECUTE, and a lower id is a built-in function. A call without an int operand
    // or with another id gets the general handler of VM_Handlers.
    uint32_t word = CodeWord(buffer, offset);
    int handler = VMI_Handler(word);
    if (handler == VMOP_POP && (word & VMI_OPERAND_FLAG) && (word & 0xFFFFFF) == VMI_POP_LOCAL_PATTERN) return VM_FastPopLocal;
    if (handler == VMOP_CONV && (word & 0xFF0F00) == VMI_CONV_INT_TO_VAR) return VM_FastConvIntToVar;
    if (handler == VMOP_CALL && VMI_Type1(word) == VMT_INT && (word & VMI_OPERAND_FLAG)) {
        int32_t id = (int32_t)ReadOperand32(buffer, offset);
        if (id >= CODE_ID_SCRIPT_BASE && id <= CODE_ID_EXTENSION_BASE && id != CODE_ID_SCRIPT_EXECUTE) {
            return VM_FastCallScript;
        }
        if (id < CODE_ID_SCRIPT_BASE) return VM_FastCallBuiltin;
    }
    return VM_Handlers[handler];
}

// ---- the fast loop's forms ----

// The fast loop's form of one instruction by its handler byte (operand bit
// included) and both type fields; anything else is the handler's.
static uint32_t SingleForm(uint32_t word)
{
    // The high half of types is the second type and the low half the first, so 0x52 is an int
    // entry on top of a value. The 0x40 in top is the operand bit, which makes the same opcode
    // with and without an operand two separate cases.
    uint32_t top = word >> 24, types = (word >> 16) & 0xFF;
    switch (top) {
    case VMOP_PUSHI: return VMFORM_PUSHI;
    case VMOP_PUSH: return VMFORM_PUSH;
    case VMOP_PUSH | 0x40:
        switch (types) {
        case VMT_DOUBLE:
        case VMT_LONG: return VMFORM_PUSH_EIGHT;
        case VMT_FLOAT:
        case VMT_INT:
        case VMT_BOOL: return VMFORM_PUSH_FOUR;
        case VMT_VAR: return VMFORM_PUSH_VARIABLE;
        default: return VMFORM_PUSH;
        }
    case VMOP_PUSHLOC | 0x40: return VMFORM_PUSHLOC;
    case VMOP_POP | 0x40: return VMFORM_POP;
    case VMOP_CONV: return VMFORM_CONV;
    case VMOP_ADD:
    case VMOP_SUB:
    case VMOP_MUL:
        if (types == 0x52) return VMFORM_ARITH_INT_VAR;
        if (types == 0x55) return VMFORM_ARITH_VAR_VAR;
        if (types == 0x50) return VMFORM_ARITH_DOUBLE_VAR;
        return VMFORM_ARITH;
    case VMOP_SET:
        if (types == 0x52) return VMFORM_COMPARE_INT_VAR;
        if (types == 0x55) return VMFORM_COMPARE_VAR_VAR;
        return VMFORM_COMPARE;
    case VMOP_B: return VMFORM_B;
    case VMOP_BT: return VMFORM_BT;
    case VMOP_BF: return VMFORM_BF;
    case VMOP_POPENV: return VMFORM_POPENV;
    case VMOP_PUSHBLTN | 0x40: return VMFORM_PUSHBLTN;
    // The inline call form is taken only for a 4-byte operand; other sizes go through the handler.
    case VMOP_CALL | 0x40: return VMOperandSizes[VMI_Type1(word)] == 4 ? VMFORM_CALL : VMFORM_GENERIC;
    case VMOP_RET: return types == VMT_VAR ? VMFORM_RET_VALUE : VMFORM_RET;
    case VMOP_RET | 0x40: return VMFORM_RET;
    case VMOP_EXIT:
    case VMOP_EXIT | 0x40: return VMFORM_EXIT;
    // Only a break word whose low 16 bits are all ones is the index check; other break words stay
    // generic.
    case 0xFF: return (word & 0xFFFF) == 0xFFFF ? VMFORM_INDEX_CHECK : VMFORM_GENERIC;
    default: return VMFORM_GENERIC;
    }
}

// The instructions a fused form looks at: their words and first operands.
struct Sequence {
    const VMBuffer* buffer;
    const int32_t* starts;
    int next;  // instruction number of the first one
    int count;

    // Must be asked before Word or Operand looks ahead. With next 5 and count 8, Has(3) holds and
    // instructions 0 to 2 may be read, while Has(4) fails.
    bool Has(int n) const { return next + n <= count; }
    uint32_t Word(int i) const { return CodeWord(buffer, starts[next + i]); }
    uint32_t Operand(int i) const { return ReadOperand32(buffer, starts[next + i]); }
};

static bool IsPushLocal(uint32_t word) { return (word >> 24) == (VMOP_PUSHLOC | 0x40); }

// The stack type of a constant push the fused forms take (int32 for a 16-bit
// immediate or an int32 operand, double for a double operand), or -1; sets
// which of the three it is.
static int ConstantType(uint32_t word, int* shape)
{
    // The shape is added to a _SHORT form to reach its int and double variants, so those enum
    // values must stay adjacent in the order short, int, double. The shape is left unset when -1
    // is returned.
    uint32_t top = word >> 24, types = (word >> 16) & 0xFF;
    if (top == VMOP_PUSHI || (top == VMOP_PUSH && VMI_Type1(word) == VMT_SHORT)) {
        *shape = 0;
        return VMT_INT;
    }
    if (top != (VMOP_PUSH | 0x40)) return -1;
    if (types == VMT_INT) {
        *shape = 1;
        return VMT_INT;
    }
    if (types != VMT_DOUBLE) return -1;
    *shape = 2;
    return VMT_DOUBLE;
}

// add, sub or mul in the typed mode of a value (below) and an entry of type1.
static bool IsArithOnValue(uint32_t word, int type1)
{
    uint32_t top = word >> 24;
    if (top != VMOP_ADD && top != VMOP_SUB && top != VMOP_MUL) return false;
    // The constant was pushed last, so it is the first type and the value beneath it the second:
    // an int constant needs the type byte 0x52.
    return VMI_Kind(word) == 0 && ((word >> 16) & 0xFF) == (uint32_t)(VMT_VAR << 4 | type1);
}

static bool IsCompareOnValue(uint32_t word, int type1)
{
    return (word >> 24) == VMOP_SET && VMI_Kind(word) >= 1 && VMI_Kind(word) <= 6 &&
           ((word >> 16) & 0xFF) == (uint32_t)(VMT_VAR << 4 | type1);
}

// The local pop without an index that the loop stores in place.
static bool IsPopLocal(const Sequence& at, int i)
{
    uint32_t word = at.Word(i);
    if ((word >> 24) != (VMOP_POP | 0x40) || (word & 0xFFFFFF) != VMI_POP_LOCAL_PATTERN) return false;
    // Both bits must be set: no array index, and the scope given in the instruction and not on the
    // stack.
    const uint32_t bits = VMREF_NO_INDEX | VMREF_IMMEDIATE_SCOPE;
    return (at.Operand(i) & bits) == bits;
}

// A push or pop of an element of a local array by an index on the stack.
static bool IsLocalElement(const Sequence& at, int i, uint32_t top, uint32_t extra)
{
    uint32_t word = at.Word(i);
    if ((word >> 24) != top || VMI_Immediate(word) != VMSCOPE_LOCAL) return false;
    // The mask covers more bits than the one expected, so the test also demands that the others
    // are clear: VMREF_NO_INDEX clear means an index is on the stack, and VMREF_INSTANCE_SCOPE
    // clear keeps the immediate a plain scope number.
    const uint32_t bits = VMREF_NO_INDEX | VMREF_IMMEDIATE_SCOPE | VMREF_INSTANCE_SCOPE | extra;
    return (at.Operand(i) & bits) == VMREF_IMMEDIATE_SCOPE;
}

// The array-index check that the compiler puts before an element access.
static bool IsIndexCheck(const Sequence& at, int i)
{
    // Checks the bound itself, so callers may probe one instruction further than they have asked
    // Has about.
    return at.Has(i + 1) && VMI_IsBreak(at.Word(i)) && (at.Word(i) & 0xFFFF) == 0xFFFF;
}

static bool IsConvToInt(uint32_t word)
{
    return (word >> 24) == VMOP_CONV && (word & 0xFFFF00) == VMI_CONV_VAR_TO_INT;
}

// A push or pop of self's variable without an index (scope -1 immediate).
static bool IsSelfVariable(const Sequence& at, int i, uint32_t top, uint32_t types)
{
    uint32_t word = at.Word(i);
    if ((word >> 24) != top || ((word >> 16) & 0xFF) != types || VMI_Immediate(word) != VMSCOPE_SELF) return false;
    const uint32_t bits = VMREF_NO_INDEX | VMREF_IMMEDIATE_SCOPE | VMREF_INSTANCE_SCOPE | VMREF_CLEAR_FLAG;
    return (at.Operand(i) & bits) == (VMREF_NO_INDEX | VMREF_IMMEDIATE_SCOPE);
}

// push.v self.V; constant; add, sub or mul; pop.v.v self.V.
static uint32_t SelfArithPopForm(const Sequence& at)
{
    int shape = 0;
    if (!at.Has(4) || !IsSelfVariable(at, 0, VMOP_PUSH | 0x40, VMT_VAR)) return VMFORM_COUNT;
    int type = ConstantType(at.Word(1), &shape);
    if (type < 0 || !IsArithOnValue(at.Word(2), type)) return VMFORM_COUNT;
    if (!IsSelfVariable(at, 3, VMOP_POP | 0x40, VMT_VAR << 4 | VMT_VAR)) return VMFORM_COUNT;
    // The variable read and the variable written must be the same one, since the fused form stands
    // for an update in place such as V = V + 1. With a different target the four instructions keep
    // their single forms.
    if ((at.Operand(0) & VMREF_ID_MASK) != (at.Operand(3) & VMREF_ID_MASK)) return VMFORM_COUNT;
    return VMFORM_SELF_ARITH_POP_SHORT + shape;
}

// Finds the fused form that starts at this instruction, or VMFORM_COUNT for none. A fused run
// starts with a local or built-in variable push, an arithmetic step on two values, or a push of
// self's variable. Each pattern tests Has for its full length before it reads ahead.
static uint32_t FusedForm(const Sequence& at)
{
    uint32_t first = at.Word(0);
    bool local = IsPushLocal(first);
    if (!local && (first >> 24) != (VMOP_PUSHBLTN | 0x40)) {
        if (IsArithOnValue(first, VMT_VAR) && at.Has(2) && IsPopLocal(at, 1)) return VMFORM_ARITH_VAR_VAR_POP;
        return SelfArithPopForm(at);
    }
    int shape = 0;
    // With fewer than three instructions left the type is -1, which rules out both the arithmetic
    // and the compare patterns below.
    int type = at.Has(3) ? ConstantType(at.Word(1), &shape) : -1;
    if (type >= 0 && IsArithOnValue(at.Word(2), type)) {
        if (!local) return VMFORM_ARGUMENT_ARITH_SHORT + shape;
        // The longer run that also stores the result is tried before the plain one, which would
        // otherwise match first and leave the pop as a separate step.
        if (at.Has(4) && IsPopLocal(at, 3)) return VMFORM_LOCAL_ARITH_POP_SHORT + shape;
        return VMFORM_LOCAL_ARITH_SHORT + shape;
    }
    if (type >= 0 && at.Has(4) && IsCompareOnValue(at.Word(2), type)) {
        uint32_t branch = at.Word(3) >> 24;
        if (branch == VMOP_BF || branch == VMOP_BT) {
            return (local ? VMFORM_LOCAL_COMPARE_BRANCH_SHORT : VMFORM_ARGUMENT_COMPARE_BRANCH_SHORT) + shape;
        }
    }
    if (!local) return VMFORM_COUNT;
    // The optional index check moves the element access one instruction on. The same 0 or 1 then
    // picks the form, so each checked variant must directly follow its unchecked one in the enum.
    int check = IsIndexCheck(at, 2) ? 1 : 0;
    if (at.Has(3 + check) && IsConvToInt(at.Word(1)) && VMI_Type1(at.Word(2 + check)) == VMT_VAR &&
        IsLocalElement(at, 2 + check, VMOP_PUSH | 0x40, 0)) {
        return VMFORM_ELEMENT_PUSH + check;
    }
    // An element store has two local pushes, the value and then the index, so the conversion and
    // the check sit one instruction later than in the element push.
    check = IsIndexCheck(at, 3) ? 1 : 0;
    if (at.Has(4 + check) && IsPushLocal(at.Word(1)) && IsConvToInt(at.Word(2)) &&
        ((at.Word(3 + check) >> 16) & 0xFF) == 0x55 &&
        IsLocalElement(at, 3 + check, VMOP_POP | 0x40, VMREF_CLEAR_FLAG)) {
        return VMFORM_ELEMENT_POP + check;
    }
    return VMFORM_COUNT;
}

// One form per code word: the form of each instruction at its start, the end
// of the run after the last; a script call's operand word numbers its call
// site (sites counts them).
static uint32_t* ChooseForms(const VMBuffer* buffer, const int32_t* starts, int count, const VMHandler* handlers,
                             int* sites)
{
    *sites = 0;
    int words = buffer->length / 4;
    // One extra word holds VMFORM_DONE, so falling off the end or branching to the code's length
    // finds a form that ends the run.
    auto* forms = (uint32_t*)MEMORY_ALLOC(sizeof(uint32_t) * (size_t)(words + 1));
    for (int w = 0; w < words; w++) forms[w] = VMFORM_GENERIC;
    forms[words] = VMFORM_DONE;
    for (int k = 0; k < count; k++) {
        uint32_t word = CodeWord(buffer, starts[k]);
        // Forms are chosen for each instruction start, also for those inside a fused run, so a
        // branch into the middle of a run still finds a valid form there. VMFORM_COUNT serves as
        // the mark for no fused form.
        uint32_t fused = VMI_IsBreak(word) ? (uint32_t)VMFORM_COUNT : FusedForm(Sequence{buffer, starts, k, count});
        uint32_t form = fused != VMFORM_COUNT ? fused : SingleForm(word);
        // A script call whose handler is the loop's own runs inline.
        if (form == VMFORM_CALL && handlers[k] == DoCallScript) {
            form = VMFORM_CALL_SCRIPT;
            // This form always has an operand, so the next slot belongs to the operand word and is
            // no instruction's form. With two such calls the slots hold 0 and 1 and sites ends at
            // 2.
            forms[starts[k] / 4 + 1] = (uint32_t)(*sites)++;
        }
        forms[starts[k] / 4] = form;
    }
    return forms;
}

// Writes the argument number of each built-in variable push into the form slot of its operand
// word, or VM_NOT_AN_ARGUMENT. The numbers hold for the generation stored here; the pass may be
// repeated, as it rewrites only those slots. It walks the code without bounds checks, so the code
// must have passed the prepare pass.
void VMBuffer_NumberArguments(VMBuffer* buffer)
{
    buffer->argumentGeneration = g_BuiltinVariableGeneration;
    if (buffer->fastForms == nullptr) return;
    for (int offset = 0; offset < buffer->length;) {
        uint32_t word = CodeWord(buffer, offset);
        if ((word >> 24) == (VMOP_PUSHBLTN | 0x40)) {
            int k = BuiltinVariable_ArgumentNumber((int)(ReadOperand32(buffer, offset) & VMREF_ID_MASK));
            buffer->fastForms[offset / 4 + 1] = k >= 0 ? (uint32_t)k : VM_NOT_AN_ARGUMENT;
        }
        offset += VMI_Length(word);
    }
}

// Keeps the pointer and not a copy, so the reason must be a string that outlives the buffer.
// Returns false so that the caller can refuse and leave in one statement.
static bool Buffer_Refuse(VMBuffer* buffer, const char* why, int offset)
{
    buffer->refusal = why;
    buffer->refusalOffset = offset;
    return false;
}

bool VMBuffer_Prepare(VMBuffer* buffer)
{
    // Repeated calls are cheap: a prepared buffer stays prepared, and a refused one returns false
    // again without another look at the code.
    if (buffer->handlers) return true;
    if (buffer->refusal) return false;
    int length = buffer->length;
    if (length < 0) return Buffer_Refuse(buffer, "negative code length", 0);
    if (length > 0 && buffer->code == nullptr) return Buffer_Refuse(buffer, "code missing", 0);
    // The reported offset is that of the incomplete last word: a length of 10 gives 8.
    if (length % 4 != 0) return Buffer_Refuse(buffer, "instruction runs past the end of the code", length & ~3);

    int count = 0;
    for (int offset = 0; offset < length;) {
        uint32_t word = CodeWord(buffer, offset);
        int size = VMI_Length(word);
        // Compared by subtraction, so the sum of offset and size cannot overflow. This pass makes
        // the unchecked reads in the later ones valid.
        if (size > length - offset) return Buffer_Refuse(buffer, "instruction runs past the end of the code", offset);
        offset += size;
        count++;
    }

    int words = length / 4;
    auto* handlers = (VMHandler*)MEMORY_ALLOC(sizeof(VMHandler) * (size_t)(count + 1));
    auto* offsetMap = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)(words + 1));
    auto* starts = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)(count + 1));
    // Only instruction starts are marked below; the target and entry tests expect zero for operand
    // words, so this memory must come zeroed.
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
    // Stops at the first fault, so why and where describe the same instruction, the one with the
    // lowest offset.
    for (k = 0; k < count && !why; k++) {
        int offset = starts[k];
        uint32_t word = CodeWord(buffer, offset);
        why = CheckInstruction(buffer, offset);
        where = offset;
        if (why || !HasTarget(word)) continue;
        // The distance is in words from the branch itself, not from the next instruction: at
        // offset 8 a distance of -2 leads to offset 0. A target equal to the length is allowed and
        // means the end of the run.
        int64_t target = offset + 4 * (int64_t)VMI_BranchWords(word);
        if (target < 0 || target > length) why = "branch target outside the code";
        else if (target < length && !isStart[target / 4]) why = "branch target inside an instruction";
    }
    // Runs start at the entry offset; one that is no instruction start runs
    // nothing (the code object's start offset is then refused).
    int entry = buffer->entryOffset;
    if (entry != length && (entry < 0 || entry > length || entry % 4 != 0 || !isStart[entry / 4])) {
        buffer->entryOffset = -1;
    }
    VMVerifyOutcome outcome = {};
    outcome.resultOnTop = true;
    // With a refused entry offset the walk is skipped, so the buffer is still prepared, with
    // maxStack 0 and resultOnTop true.
    if (!why && buffer->entryOffset >= 0) {
        VMVerify_Unit(buffer, count, starts, offsetMap, &outcome);
        why = outcome.refusal;
        where = outcome.refusalOffset;
    }
    uint32_t* forms = nullptr;
    int sites = 0;
    if (!why) {
        // The handlers must all be chosen first, because ChooseForms compares them with
        // DoCallScript to find the calls that run inline.
        for (k = 0; k < count; k++) handlers[k] = ChooseHandler(buffer, starts[k]);
        forms = ChooseForms(buffer, starts, count, handlers, &sites);
    }
    MemoryManager_Free(starts);
    MemoryManager_Free(isStart);
    // Nothing has been stored in the buffer yet, so a refusal only has to release the local
    // tables, including the try sites that the walk may have handed over.
    if (why) {
        MemoryManager_Free(handlers);
        MemoryManager_Free(offsetMap);
        MemoryManager_Free(outcome.trySites);
        return Buffer_Refuse(buffer, why, where);
    }
    buffer->maxStack = outcome.maxStack;
    buffer->resultOnTop = outcome.resultOnTop;
    buffer->trySites = outcome.trySites;
    buffer->trySiteCount = outcome.trySiteCount;
    buffer->handlers = handlers;
    buffer->offsetMap = offsetMap;
    buffer->fastForms = forms;
    // One spare entry keeps the allocation from being empty when there are no call sites.
    buffer->callSites = (VMCallSite*)MEMORY_ALLOC(sizeof(VMCallSite) * (size_t)(sites + 1));
    buffer->callSiteCount = sites;
    // Must come after fastForms is set; without the forms the call would record the generation and
    // number nothing.
    VMBuffer_NumberArguments(buffer);
    return true;
}

// Matches the exact offset of the call. The result points into the buffer's own table and is valid
// only as long as the buffer; a null buffer gives null.
const VMTrySite* VMBuffer_FindTrySite(const VMBuffer* buffer, int callOffset)
{
    for (int i = 0; buffer && i < buffer->trySiteCount; i++) {
        if (buffer->trySites[i].callOffset == callOffset) return &buffer->trySites[i];
    }
    return nullptr;
}

// ---- debug lines ----

const VMDebugRecord* VMBuffer_FindDebugRecord(const VMBuffer* table, int codeOffset)
{
    // The table's code holds 8-byte records, not instructions, and they must be sorted by code
    // offset. The result is the last record at or before the offset: with records at 0, 12 and 40,
    // offset 20 gives the one at 12 and offset 100 the one at 40. An offset before the first
    // record gives null.
    if (table == nullptr || table->code == nullptr || table->length < 8) return nullptr;
    auto* records = (const VMDebugRecord*)table->code;
    int count = table->length / 8;
    for (int i = 0; i < count; i++) {
        if (records[i].codeOffset > codeOffset) return i == 0 ? nullptr : &records[i - 1];
    }
    return &records[count - 1];
}

// UTF-8 continuation bytes have the form 10xxxxxx, 0x80 to 0xBF.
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
    // The result lives in this one buffer and is overwritten by the next call, so a caller that
    // keeps it must copy it.
    static char line[256];
    if (record == nullptr || text == nullptr) return "<unknown source line>";
    int characters = 0;
    for (const char* c = text; *c; c += CharBytes(c)) characters++;
    int position = record->sourcePosition;
    // The position counts characters, not bytes. One past the end is moved to the last character;
    // for empty text it becomes -1, the loop below does not run and the result is an empty line.
    if (position > characters) position = characters - 1;
    const char* start = text;
    const char* c = text;
    for (int i = 0; i < position && *c; i++) {
        // The start moves only after a line feed has been stepped over, so a position on the line
        // feed itself still belongs to the line it ends.
        bool lineFeed = *c == '\n';
        c += CharBytes(c);
        if (lineFeed) start = c;
    }
    // Lines end at a carriage return or a line feed, so text with bare line
    // feeds gives one line too.
    int written = 0;
    for (c = start; *c && *c != '\r' && *c != '\n';) {
        int bytes = CharBytes(c);
        // Stops before a character that does not fit whole, so a long line is never cut inside a
        // UTF-8 character and one byte is left for the terminating zero.
        if (written + bytes > 255) break;
        memcpy(line + written, c, (size_t)bytes);
        written += bytes;
        c += bytes;
    }
    line[written] = 0;
    return line;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a line number from 1, or -1 without a record or text or for a negative position. It
// walks back from the position counting line feeds until it meets a "#line " directive, whose
// number then sets the base. When name is given it receives the directive's first word, or null if
// no directive is met.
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
                    // Further digits are skipped once the number has nine significant ones, so it
                    // stays at or below 999999999 and cannot overflow.
                    if (number < 100000000) number = number * 10 + (*digits - '0');
                    digits++;
                }
                if (name) {
                    // The copy comes from malloc and passes to the caller, who must release it
                    // with free.
                    size_t bytes = (size_t)(tokenEnd - token);
                    *name = (char*)malloc(bytes + 1);
                    memcpy(*name, token, bytes);
                    (*name)[bytes] = 0;
                }
                // count already includes the line feed that ends the directive, hence the - 1.
                // After "#line f 10" the next line has count 1 and gives 10, and the one after it
                // has count 2 and gives 11.
                return count + number - 1;
            }
            count++;
        }
        i--;
        while (i > 0 && IsContinuation((unsigned char)text[i])) i--;
    }
    return count + 1;
}
