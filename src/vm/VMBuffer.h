// Byte code of one compiled unit and the handler table that runs it.
//
// An instruction is one little-endian 32-bit word, optionally followed by an
// operand whose size its type 1 gives. VMBuffer_Prepare turns a buffer into a
// ready-to-run form once: a handler pointer per instruction (with the fast
// forms chosen), the fast loop's form per instruction, a map from code words
// to instruction numbers, a bound on the value-stack bytes one call level of
// the unit can use, and an empty call site per script call of the fast forms. It verifies the unit completely and refuses a damaged
// one (undefined codes, operands or branch targets outside the code, local
// indices beyond the unit's locals, entries read as another kind than they
// hold, VMVerify.h) so that the loops need no checks.
// The debug-line table of a unit uses the same record: 8-byte records of
// (code offset, source position). Game thread only.
#pragma once

#include <cstdint>

#include "vm/BuiltinVariable.h"

struct VMExecFrame;

// (instruction word, stack pointer, address after the word, frame) -> new
// stack pointer. The stack grows towards lower addresses.
typedef uint8_t* (*VMHandler)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);

enum VMOpcode : int {
    VMOP_PUSH = 0,
    VMOP_PUSHLOC = 1,
    VMOP_PUSHGLB = 2,
    VMOP_PUSHBLTN = 3,
    VMOP_PUSHI = 4,
    VMOP_POP = 5,
    VMOP_DUP = 6,
    VMOP_CONV = 7,
    VMOP_MUL = 8,
    VMOP_DIV = 9,
    VMOP_REM = 10,
    VMOP_MOD = 11,
    VMOP_ADD = 12,
    VMOP_SUB = 13,
    VMOP_AND = 14,
    VMOP_OR = 15,
    VMOP_XOR = 16,
    VMOP_NEG = 17,
    VMOP_NOT = 18,
    VMOP_SHL = 19,
    VMOP_SHR = 20,
    VMOP_SET = 21,
    VMOP_B = 22,
    VMOP_BT = 23,
    VMOP_BF = 24,
    VMOP_CALL = 25,
    VMOP_PUSHENV = 26,
    VMOP_POPENV = 27,
    VMOP_RET = 28,
    VMOP_EXIT = 29,
    VMOP_POPNULL = 30,
    VMOP_BREAK = 31,
};

enum VMType : int {
    VMT_DOUBLE = 0,
    VMT_FLOAT = 1,
    VMT_INT = 2,
    VMT_LONG = 3,
    VMT_BOOL = 4,
    VMT_VAR = 5,
    VMT_STRING = 6,
    VMT_WATCHSTRING = 7,
    VMT_DELETE = 8,
    VMT_UNDEFINED = 9,
    VMT_SHORT = 15,
};

// Scopes of a variable access (immediate or popped).
enum VMScope : int {
    VMSCOPE_SELF = -1,
    VMSCOPE_OTHER = -2,
    VMSCOPE_ALL = -3,
    VMSCOPE_NOONE = -4,
    VMSCOPE_GLOBAL = -5,
    VMSCOPE_BUILTIN_OR_SELF = -6,
    VMSCOPE_LOCAL = -7,
    VMSCOPE_LOCAL_OR_SELF = -8,
    VMSCOPE_STACKTOP = -9,
    VMSCOPE_KEYED = -10,
    VMSCOPE_GLOBAL_CHAIN = -11,
    VMSCOPE_LOCAL_CHAIN = -12,
    VMSCOPE_ARGUMENT = -13,
    VMSCOPE_NONE = -14,
};

// Variable reference word bits.
const uint32_t VMREF_ID_MASK = 0x0FFFFFFF;
const uint32_t VMREF_CLEAR_FLAG = 0x10000000;
const uint32_t VMREF_IMMEDIATE_SCOPE = 0x20000000;
const uint32_t VMREF_INSTANCE_SCOPE = 0x40000000;
const uint32_t VMREF_NO_INDEX = 0x80000000;

const uint32_t VMI_OPERAND_FLAG = 0x40000000;
const uint32_t VMI_BREAKPOINT_WORD = 0xFFFF0000;
const uint32_t VMI_STEP_BREAK_WORD = 0xFF0F0000;
// Word patterns the prepare pass and the fast loop both pick out (low 24 bits:
// the second and first type fields, then the rest). The local pop without an
// index, value into value in scope -7:
constexpr uint32_t VMI_POP_LOCAL_PATTERN = 0x55FFF9;
// Conversions between int32 or double entries and values (type fields 2, 0, 5):
constexpr uint32_t VMI_CONV_INT_TO_VAR = 0x520000;
constexpr uint32_t VMI_CONV_DOUBLE_TO_VAR = 0x500000;
constexpr uint32_t VMI_CONV_VAR_TO_INT = 0x250000;
constexpr uint32_t VMI_CONV_VAR_TO_DOUBLE = 0x050000;

extern const int VMOperandSizes[16];  // 8,4,4,8,4,4,4,4 then 0
extern const int VMStackSizes[16];    // 8,4,4,8,4,16,8,8, 0 ..., 4 for type 15

inline int VMI_Handler(uint32_t word) { return (int)((word >> 24) & 0x1F); }
inline int VMI_Type1(uint32_t word) { return (int)((word >> 16) & 0xF); }
inline int VMI_Type2(uint32_t word) { return (int)((word >> 20) & 0xF); }
inline int VMI_Kind(uint32_t word) { return (int)((word >> 8) & 0xF); }
inline int32_t VMI_Immediate(uint32_t word) { return (int16_t)(word & 0xFFFF); }
inline int32_t VMI_BranchWords(uint32_t word) { return (int32_t)(word << 9) >> 9; }
inline bool VMI_IsBreak(uint32_t word) { return (word >> 24) == 0xFF; }
inline int VMI_Length(uint32_t word)
{
    return (word & VMI_OPERAND_FLAG) ? 4 + VMOperandSizes[VMI_Type1(word)] : 4;
}

// The fast loop's form of each instruction, chosen by the prepare pass from
// the words alone: an in-place form of one instruction, a fused form that runs
// a common sequence starting there as one step (pushing a local or an
// argument with a constant into arithmetic, a comparison and a branch, or a
// local pop; an array element of a local read or written by a local index),
// or the generic call of the instruction's handler. A fused form whose operands at run time
// are other kinds runs its first instruction alone. The entry after the last
// instruction ends the run; the debug loop never reads them. The entry of a
// built-in variable read's operand word holds the argument it reads
// (argument0 .. argument15), or VM_NOT_AN_ARGUMENT.
enum VMFastForm : uint32_t {
    VMFORM_DONE,
    VMFORM_GENERIC,
    VMFORM_PUSHI,
    VMFORM_PUSH,
    VMFORM_PUSH_EIGHT,
    VMFORM_PUSH_FOUR,
    VMFORM_PUSH_VARIABLE,
    VMFORM_PUSHLOC,
    VMFORM_POP,
    VMFORM_CONV,
    VMFORM_ARITH,
    VMFORM_ARITH_INT_VAR,
    VMFORM_ARITH_DOUBLE_VAR,
    VMFORM_ARITH_VAR_VAR,
    VMFORM_COMPARE,
    VMFORM_COMPARE_INT_VAR,
    VMFORM_COMPARE_VAR_VAR,
    VMFORM_B,
    VMFORM_BT,
    VMFORM_BF,
    VMFORM_POPENV,
    VMFORM_PUSHBLTN,
    VMFORM_CALL,
    VMFORM_CALL_SCRIPT,
    VMFORM_RET,
    VMFORM_RET_VALUE,
    VMFORM_EXIT,
    VMFORM_INDEX_CHECK,
    // Fused: local op constant pushed, the constant a 16-bit immediate, an
    // int32 operand or a double operand.
    VMFORM_LOCAL_ARITH_SHORT,
    VMFORM_LOCAL_ARITH_INT,
    VMFORM_LOCAL_ARITH_DOUBLE,
    // The same popped into a local.
    VMFORM_LOCAL_ARITH_POP_SHORT,
    VMFORM_LOCAL_ARITH_POP_INT,
    VMFORM_LOCAL_ARITH_POP_DOUBLE,
    // A local compared with a constant, then a branch on the outcome.
    VMFORM_LOCAL_COMPARE_BRANCH_SHORT,
    VMFORM_LOCAL_COMPARE_BRANCH_INT,
    VMFORM_LOCAL_COMPARE_BRANCH_DOUBLE,
    // An argument read as a built-in variable, op a constant pushed, or
    // compared with a constant for a branch (shapes as above).
    VMFORM_ARGUMENT_ARITH_SHORT,
    VMFORM_ARGUMENT_ARITH_INT,
    VMFORM_ARGUMENT_ARITH_DOUBLE,
    VMFORM_ARGUMENT_COMPARE_BRANCH_SHORT,
    VMFORM_ARGUMENT_COMPARE_BRANCH_INT,
    VMFORM_ARGUMENT_COMPARE_BRANCH_DOUBLE,
    // Arithmetic of two values popped into a local.
    VMFORM_ARITH_VAR_VAR_POP,
    // Self's variable op a constant stored back into the same variable
    // (shapes as above).
    VMFORM_SELF_ARITH_POP_SHORT,
    VMFORM_SELF_ARITH_POP_INT,
    VMFORM_SELF_ARITH_POP_DOUBLE,
    // An element of a local array pushed, and a local stored into one, by a
    // local index converted to int32, without and with the index check.
    VMFORM_ELEMENT_PUSH,
    VMFORM_ELEMENT_PUSH_CHECKED,
    VMFORM_ELEMENT_POP,
    VMFORM_ELEMENT_POP_CHECKED,
    VMFORM_COUNT
};

const uint32_t VM_NOT_AN_ARGUMENT = 0xFFFFFFFF;

// A try statement of a unit: the call of the try hook at callOffset and the
// handler offsets it passes (-1 for none).
struct VMTrySite {
    int32_t callOffset;
    int32_t catchOffset;
    int32_t finallyOffset;
};

struct CCode;

// A script call's callee as the call's first run found it in the script
// table; it stands while the table's generation (Script.h) is the one it was
// found under.
struct VMCallSite {
    uint32_t generation;  // 0: not found yet
    int32_t need;         // bytes the callee's level needs below its arguments
    CCode* code;          // prepared, and starting at its entry
};

struct VMBuffer {
    int32_t length;      // bytes of code
    int32_t locals;      // local variable slots the unit may address
    int32_t arguments;
    uint32_t* code;
    VMHandler* handlers;  // one per instruction and a null; owned
    int32_t* offsetMap;   // instruction number per code word; owned
    bool ownsCode;        // code is a memory-manager block freed with the buffer
    int32_t maxStack;     // value-stack bytes one call level can use
    const char* refusal;  // why the prepare pass refused the unit, or null
    int32_t refusalOffset;
    int32_t entryOffset;  // where runs of the unit start; -1 when that is no instruction
    bool resultOnTop;     // every end of the unit leaves nothing or a value on top
    VMTrySite* trySites;  // owned
    int32_t trySiteCount;
    uint32_t* fastForms;  // VMFastForm per code word and one past the end; owned
    // The built-in variable table generation whose argument numbers the
    // forms hold.
    uint32_t argumentGeneration;
    // One per script call of the fast forms, its number in the form entry of
    // the call's operand word; owned.
    VMCallSite* callSites;
    int32_t callSiteCount;

    VMBuffer();
    virtual ~VMBuffer();
};

// The handler table (slots 0-31) and the four fast forms of the prepared
// handler arrays; the interpreter defines them.
extern VMHandler VM_Handlers[32];
extern VMHandler VM_FastPopLocal;
extern VMHandler VM_FastConvIntToVar;
extern VMHandler VM_FastCallScript;
extern VMHandler VM_FastCallBuiltin;

// The word an armed breakpoint replaced at address (the address's own word
// when no breakpoint is set there).
uint32_t VM_BreakpointSavedWord(const uint32_t* address);

// Prepares the buffer once; false when the unit is damaged and must not run
// (refusal and refusalOffset say why and where). A refused buffer stays
// refused.
bool VMBuffer_Prepare(VMBuffer* buffer);

// Numbers the built-in variable reads of a prepared buffer's forms by the
// table as it is now.
void VMBuffer_NumberArguments(VMBuffer* buffer);

// The fast loop's forms of a prepared buffer, their argument numbers those of
// the built-in variable table as it is now (start-up and tests may register
// the table again after code is prepared).
inline const uint32_t* VMBuffer_FastForms(VMBuffer* buffer)
{
    if (buffer->argumentGeneration != g_BuiltinVariableGeneration) VMBuffer_NumberArguments(buffer);
    return buffer->fastForms;
}

// The try statement whose hook call is at callOffset, or null.
const VMTrySite* VMBuffer_FindTrySite(const VMBuffer* buffer, int callOffset);

int VM_OperandSize(int typeCode);

struct VMDebugRecord {
    int32_t codeOffset;
    int32_t sourcePosition;
};

const VMDebugRecord* VMBuffer_FindDebugRecord(const VMBuffer* table, int codeOffset);
// The source line of the record, in a static 256-byte buffer.
const char* VM_GetSourceLine(const VMDebugRecord* record, const char* text);
// The line number of the record, -1 without one. With name non-null, the name
// of a deciding "#line" marker is stored there as a malloc block (else null).
int VM_GetLineNumber(const VMDebugRecord* record, const char* text, char** name);
