// The script-object modes of the operator, comparison and conversion
// handlers (bits 8-11 of the instruction word): operands are read from the
// typed stack as values, go through the runtime conversions and comparisons,
// and the result is pushed as a 16-byte real (a string for script addition)
// or a 4-byte bool entry. Unset operands throw ReferenceErrors and failed
// conversions TypeErrors; the handler still pops what its word declares and
// pushes its result entry (undefined or 0), and the interpreter then unwinds.
// Each returns the new stack pointer. Game thread only.
#pragma once

#include <cstdint>

struct VMExecFrame;

enum VMObjectOperator : int {
    VMOBJ_ADD,  // mode 1: script addition; mode 2: numeric addition
    VMOBJ_SUB,
    VMOBJ_MUL,
    VMOBJ_DIV,
    VMOBJ_MOD,
    VMOBJ_AND,
    VMOBJ_OR,
    VMOBJ_XOR,
    VMOBJ_SHL,
    VMOBJ_SHR,
};

uint8_t* VMObject_Binary(VMObjectOperator op, uint32_t word, uint8_t* sp, VMExecFrame* frame);
// Mode 1: negation; mode 2: unary plus.
uint8_t* VMObject_Neg(uint32_t word, uint8_t* sp, VMExecFrame* frame);
// Mode 1: logical not (bool entry); mode 2: bitwise not (real).
uint8_t* VMObject_Not(uint32_t word, uint8_t* sp, VMExecFrame* frame);
// Comparison kinds 7-15: <, >, <=, >=, in, ==, !=, ===, !==.
uint8_t* VMObject_Compare(uint32_t word, uint8_t* sp, VMExecFrame* frame);
// Conversion with bit 8 (to a bool entry) or bit 9 (to a real) of the word.
uint8_t* VMObject_Conv(uint32_t word, uint8_t* sp, VMExecFrame* frame);
