// The instruction handlers of the operator, variable, conversion, call and
// with-block slots of the handler table, and the typed stack access they
// share. Entries may lie on any 4-byte boundary, so every access copies.
// A handler keeps to the stack effect its word declares (the prepare pass
// bounds the stack from it), also when it reports an error. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Function_Math.h"
#include "core/RValue.h"
#include "vm/VM_Exec.h"

// Operators, comparisons (VM_Arith.cpp).
uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);

// Pushes, pops, duplication and conversion (VM_PushPop.cpp).
uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoPushBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoPopLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoConvIntToVar(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);

// Calls and with-blocks (VM_Call.cpp).
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame);
// The bytes of the with-block record at at (its first word tells its form),
// and the release of what it owns when a run abandons it.
int VM_WithRecordBytes(const uint8_t* at);
void VM_DropWithRecord(uint8_t* at);

// First word of a with-block record of the list form.
const uintptr_t VM_WITH_LIST_MARKER = ~(uintptr_t)0;

// The instance a list-form with-block record at at runs next, taken from
// the end of its array (the end moves back); null when the record is of
// another form or its array is done.
inline CInstance* VM_WithListNext(uint8_t* at)
{
    uintptr_t first;
    memcpy(&first, at, sizeof first);
    if (first != VM_WITH_LIST_MARKER) return nullptr;
    CInstance** end;
    memcpy(&end, at + 8, sizeof end);
    CInstance* next = *--end;
    if (next) memcpy(at + 8, &end, sizeof end);
    return next;
}

// A new string record (reference count 1) holding its own copy of length
// bytes of text (VM_PushPop.cpp).
RefCountedString* VMString_New(const char* text, int length);

inline double VMStack_ReadDouble(const uint8_t* at)
{
    double value;
    memcpy(&value, at, 8);
    return value;
}
inline void VMStack_WriteDouble(uint8_t* at, double value) { memcpy(at, &value, 8); }
inline int64_t VMStack_ReadInt64(const uint8_t* at)
{
    int64_t value;
    memcpy(&value, at, 8);
    return value;
}
inline void VMStack_WriteInt64(uint8_t* at, int64_t value) { memcpy(at, &value, 8); }
inline RefCountedString* VMStack_ReadString(const uint8_t* at)
{
    RefCountedString* record;
    memcpy(&record, at, sizeof record);
    return record;
}
inline void VMStack_WriteString(uint8_t* at, RefCountedString* record) { memcpy(at, &record, sizeof record); }
inline uint32_t VMStack_ReadKind(const uint8_t* at)
{
    uint32_t kind;
    memcpy(&kind, at + offsetof(RValue, kind), 4);
    return kind;
}
// A typed-mode comparison (kinds 1-6: <, <=, ==, !=, >=, >) of two numbers
// by their difference left - right, within the comparison epsilon.
inline __attribute__((always_inline)) bool VM_CompareNumbers(int kind, double difference)
{
    double e = g_MathEpsilon;
    switch (kind) {
    case 1: return difference < -e;
    case 2: return difference <= e;
    case 3: return difference >= -e && difference <= e;
    case 4: return difference > e || difference < -e;
    case 5: return difference >= -e;
    case 6: return difference > e;
    default: return false;
    }
}

// A 16-byte value with flags 0.
inline void VMStack_WriteReal(uint8_t* at, double value)
{
    RValue v;
    v.val = value;
    v.flags = 0;
    v.kind = KIND_REAL;
    VMStack_WriteValue(at, &v);
}
inline void VMStack_WriteUndefined(uint8_t* at)
{
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = KIND_UNDEFINED;
    VMStack_WriteValue(at, &v);
}

// Truncation of a double to int64 as the processor does it: NaN and values
// outside the range give INT64_MIN.
inline int64_t VM_TruncToInt64(double value)
{
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) return (int64_t)value;
    return INT64_MIN;
}
inline int32_t VM_TruncToInt32(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0) return (int32_t)value;
    return INT32_MIN;
}
