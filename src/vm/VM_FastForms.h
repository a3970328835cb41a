// The instruction forms the fast loop runs in place, without calling the
// instruction's handler, when the operands are the common kinds (numbers, set
// locals, array elements that exist, self's variables). Each does exactly what
// its handler would do for those operands; anything else returns false with
// the stack untouched, and the loop calls the handler. Game thread only.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/RValue.h"
#include "vm/BuiltinVariable.h"
#include "vm/Code_Function.h"
#include "vm/TNObjectBase.h"
#include "vm/VMBuffer.h"
#include "vm/VM_Exec.h"
#include "vm/VM_Handlers.h"
#include "world/CInstance.h"

// A typed operand read as a number: a double or int32 entry, or a variable
// holding a real or an int32. False for anything else (the handler decides).
inline bool Fast_ReadNumber(int type, const uint8_t* at, double* number, int* bytes)
{
    if (type == VMT_VAR) {
        uint32_t kind = VMStack_ReadKind(at);
        *bytes = 16;
        if (kind == KIND_REAL) {
            *number = VMStack_ReadDouble(at);
            return true;
        }
        if (kind != KIND_INT32) return false;
        *number = VMStack_ReadInt(at);
        return true;
    }
    if (type == VMT_INT) {
        *number = VMStack_ReadInt(at);
        *bytes = 4;
        return true;
    }
    if (type != VMT_DOUBLE) return false;
    *number = VMStack_ReadDouble(at);
    *bytes = 8;
    return true;
}

// add, sub or mul (by the word's handler) of two doubles.
inline double Fast_Compute(uint32_t word, double left, double right)
{
    switch (VMI_Handler(word)) {
    case VMOP_ADD: return left + right;
    case VMOP_SUB: return left - right;
    default: return left * right;
    }
}

// Arithmetic of the typed mode when the result is a 16-byte real: a variable
// operand holding a real, the other a real or an int32 (entry or variable).
inline bool Fast_Arith(uint32_t word, uint8_t** sp)
{
    if (VMI_Kind(word) != 0) return false;
    int type1 = VMI_Type1(word), type2 = VMI_Type2(word);
    if (type1 != VMT_VAR && type2 != VMT_VAR) return false;
    double right, left;
    int rightBytes, leftBytes;
    if (!Fast_ReadNumber(type1, *sp, &right, &rightBytes)) return false;
    if (!Fast_ReadNumber(type2, *sp + rightBytes, &left, &leftBytes)) return false;
    // Two int32 operands make an int32 result: the handler's.
    bool anyReal = (type1 == VMT_DOUBLE || (type1 == VMT_VAR && VMStack_ReadKind(*sp) == KIND_REAL)) ||
                   (type2 == VMT_DOUBLE || (type2 == VMT_VAR && VMStack_ReadKind(*sp + rightBytes) == KIND_REAL));
    if (!anyReal) return false;
    double value = Fast_Compute(word, left, right);
    uint8_t* at = *sp + rightBytes + leftBytes - 16;
    VMStack_WriteReal(at, value);
    *sp = at;
    return true;
}

// Typed-mode comparison of two numbers, pushed as a 4-byte bool entry.
inline bool Fast_Compare(uint32_t word, uint8_t** sp)
{
    int kind = VMI_Kind(word);
    if (kind < 1 || kind > 6) return false;
    double right, left;
    int rightBytes, leftBytes;
    if (!Fast_ReadNumber(VMI_Type1(word), *sp, &right, &rightBytes)) return false;
    if (!Fast_ReadNumber(VMI_Type2(word), *sp + rightBytes, &left, &leftBytes)) return false;
    uint8_t* at = *sp + rightBytes + leftBytes - 4;
    VMStack_WriteInt(at, VM_CompareNumbers(kind, left - right) ? 1 : 0);
    *sp = at;
    return true;
}

// The frame's local slots as the loop keeps them in registers: none when
// the locals object has no slot array (the handlers then decide).
struct FastLocals {
    RValue* slots;
    uint32_t count;
};

inline FastLocals Fast_Locals(const VMExecFrame* frame)
{
    const TNObjectBase* locals = frame->level.locals;
    if (locals == nullptr || locals->slots == nullptr) return {nullptr, 0};
    return {locals->slots, locals->slotCount};
}

// The local slot of a variable id (100000 + slot), or null beyond the slots.
inline RValue* Fast_LocalSlot(FastLocals locals, uint32_t id)
{
    uint32_t slot = id - (uint32_t)CODE_ID_SCRIPT_BASE;
    if (slot >= locals.count) return nullptr;
    // Slots exist where the count says so: callers test only the bound.
    RValue* at = &locals.slots[slot];
    if (at == nullptr) __builtin_unreachable();
    return at;
}

// Writes a counted copy of value into the entry at sp.
inline void Fast_WriteCopy(uint8_t* sp, const RValue* value)
{
    if (value->kind == KIND_REAL) {
        VMStack_WriteValue(sp, value);
        return;
    }
    RValue copy = RValue_TakeReference(value);
    VMStack_WriteValue(sp, &copy);
}

// A set local slot pushed with its references.
inline bool Fast_PushLocal(const uint8_t* operand, uint8_t** sp, FastLocals locals)
{
    uint32_t reference;
    memcpy(&reference, operand, 4);
    const RValue* value = Fast_LocalSlot(locals, reference & VMREF_ID_MASK);
    if (value == nullptr || (value->kind & KIND_MASK) == KIND_UNSET) return false;
    *sp -= 16;
    Fast_WriteCopy(*sp, value);
    return true;
}

// The local pop form: the value on top goes into a local slot, without an
// index; the slot takes the value's reference.
inline bool Fast_PopLocal(uint32_t word, const uint8_t* operand, uint8_t** sp, FastLocals locals)
{
    if ((word & 0xFFFFFF) != VMI_POP_LOCAL_PATTERN) return false;
    uint32_t reference;
    memcpy(&reference, operand, 4);
    if ((reference & (VMREF_NO_INDEX | VMREF_IMMEDIATE_SCOPE)) != (VMREF_NO_INDEX | VMREF_IMMEDIATE_SCOPE)) return false;
    RValue* slot = Fast_LocalSlot(locals, reference & VMREF_ID_MASK);
    if (slot == nullptr) return false;
    RValue_Place(slot, VMStack_ReadValue(*sp));
    *sp += 16;
    return true;
}

// The element an index names when the array holds it; the array becomes the
// owner value's, as a handler read makes it.
inline RValue* Fast_ExistingElement(RValue* holder, int32_t index)
{
    if ((holder->kind & KIND_MASK) != KIND_ARRAY || index < 0) return nullptr;
    RefCountedArray* array = holder->pRefArray;
    if (array == nullptr) return nullptr;
    int i = index / ARRAY_ROW_STRIDE, j = index - i * ARRAY_ROW_STRIDE;
    if (i >= array->rowCount || j >= array->rows[i].length) return nullptr;
    if (array->owner == nullptr) array->owner = holder;
    // A row with elements has its block.
    RValue* element = &array->rows[i].elements[j];
    if (element == nullptr) __builtin_unreachable();
    return element;
}

// Stores copy (neither an array nor a pointer) into the element index >= 0
// of the holder's array, as Array_GetElementRef and a placing write do: in
// place when the holder may write its array in place and the element exists
// or is the next one of a row whose block has room (it then holds nothing to
// release); everything else (a shared array, new rows, a full block) goes
// through Array_GetElementRef. The holder becomes the array's owner. False,
// with copy not taken, when the array cannot grow.
inline bool Fast_StoreElement(RValue* holder, int32_t index, const RValue& copy)
{
    RefCountedArray* array = holder->pRefArray;
    RValue* target = nullptr;
    if (array->refCount == 1 || array->owner == holder) {
        int i = index / ARRAY_ROW_STRIDE, j = index - i * ARRAY_ROW_STRIDE;
        if (i < array->rowCount) {
            ArrayRow* row = &array->rows[i];
            if (j < row->length) {
                target = &row->elements[j];
            } else if (j == row->length && j < row->capacity) {
                row->elements[j] = copy;
                row->length = j + 1;
                if (array->owner == nullptr) array->owner = holder;
                return true;
            }
        }
    }
    if (target == nullptr) target = Array_GetElementRef(holder, index);
    if (holder->pRefArray->owner == nullptr) holder->pRefArray->owner = holder;
    if (target == nullptr) return false;
    RValue_Place(target, copy);
    return true;
}

// Self's user variable held by id (the handlers' instance access for ids of
// user variables on an object without a named-variable list).
inline RValue* Fast_SelfVariable(VMExecFrame* frame, int id)
{
    TNObjectBase* self = frame->level.self;
    uint32_t slot = (uint32_t)id - (uint32_t)CODE_ID_SCRIPT_BASE;
    if (self == nullptr || id < CODE_ID_SCRIPT_BASE) return nullptr;
    if (self->slots != nullptr) return slot < self->slotCount ? &self->slots[slot] : nullptr;
    if (self->namedList != nullptr) return nullptr;
    // A held variable is found in place; a new one gets its cell there.
    RValue* cell = self->propertyMap ? PropertyMap_Find(self->propertyMap, (int)slot) : nullptr;
    return cell ? cell : GetVarRef(self, (int)slot);
}

// push.v of a local (optionally an array element of it) or of self's
// variable, with an immediate scope.
inline bool Fast_PushVariable(uint32_t word, const uint8_t* operand, uint8_t** sp, VMExecFrame* frame,
                              FastLocals locals)
{
    if (!(word & VMI_OPERAND_FLAG)) return false;
    uint32_t reference;
    memcpy(&reference, operand, 4);
    if ((reference & (VMREF_IMMEDIATE_SCOPE | VMREF_INSTANCE_SCOPE)) != VMREF_IMMEDIATE_SCOPE) return false;
    int id = (int)(reference & VMREF_ID_MASK);
    bool indexed = !(reference & VMREF_NO_INDEX);
    RValue* value;
    switch (VMI_Immediate(word)) {
    case VMSCOPE_LOCAL:
        value = Fast_LocalSlot(locals, (uint32_t)id);
        if (value != nullptr && indexed) value = Fast_ExistingElement(value, VMStack_ReadInt(*sp));
        break;
    case VMSCOPE_SELF: value = indexed ? nullptr : Fast_SelfVariable(frame, id); break;
    default: return false;
    }
    if (value == nullptr || (value->kind & KIND_MASK) == KIND_UNSET) return false;
    // A whole array read becomes its holder's when it has no owner.
    if (!indexed && (value->kind & KIND_MASK) == KIND_ARRAY && value->pRefArray && value->pRefArray->owner == nullptr) {
        value->pRefArray->owner = value;
    }
    *sp += (indexed ? 4 : 0) - 16;
    Fast_WriteCopy(*sp, value);
    return true;
}

// pop.v.v into an element of a local array (the array is duplicated first
// when shared), or into self's variable, of a value that is neither an array
// nor a pointer.
inline bool Fast_PopVariable(uint32_t word, const uint8_t* operand, uint8_t** sp, VMExecFrame* frame,
                             FastLocals locals)
{
    if (((word >> 16) & 0xFF) != 0x55) return false;
    uint32_t reference;
    memcpy(&reference, operand, 4);
    if ((reference & (VMREF_IMMEDIATE_SCOPE | VMREF_INSTANCE_SCOPE | VMREF_CLEAR_FLAG)) != VMREF_IMMEDIATE_SCOPE) {
        return false;
    }
    int id = (int)(reference & VMREF_ID_MASK);
    bool indexed = !(reference & VMREF_NO_INDEX);
    uint8_t* at = *sp + (indexed ? 4 : 0);
    uint32_t kind = VMStack_ReadKind(at) & KIND_MASK;
    // Arrays keep their owner rules and pointers their ownership in the handler.
    if (kind == KIND_ARRAY || kind == KIND_UNSET || kind == KIND_PTR) return false;
    RValue* target;
    switch (VMI_Immediate(word)) {
    case VMSCOPE_LOCAL: {
        RValue* holder = Fast_LocalSlot(locals, (uint32_t)id);
        target = holder;
        if (holder == nullptr || !indexed) break;
        int32_t index = VMStack_ReadInt(*sp);
        if ((holder->kind & KIND_MASK) != KIND_ARRAY || holder->pRefArray == nullptr || index < 0) return false;
        if (!Fast_StoreElement(holder, index, VMStack_ReadValue(at))) return false;
        *sp = at + 16;
        return true;
    }
    case VMSCOPE_SELF: target = indexed ? nullptr : Fast_SelfVariable(frame, id); break;
    default: return false;
    }
    if (target == nullptr) return false;
    RValue_Place(target, VMStack_ReadValue(at));
    *sp = at + 16;
    return true;
}

// Pushes what the getter of built-in variable index reads (real 0 when the
// index names none). The getter writes straight into an aligned stack entry:
// a copy through a local would read back, in one wide load, what it stored in
// parts.
inline uint8_t* Stack_PushBuiltin(int index, uint8_t* sp)
{
    sp -= 16;
    RValue local;
    RValue* value = ((uintptr_t)sp % alignof(RValue)) == 0 ? (RValue*)sp : &local;
    value->v64 = 0;
    value->flags = 0;
    value->kind = KIND_REAL;
    if (index < g_BuiltinVariableCount) {
        const BuiltinVariableEntry& entry = g_BuiltinVariables[index];
        // argumentK of a passed argument is the getter's counted copy of it
        // (an array keeps its owner), taken here without the call.
        if ((uint32_t)(int32_t)entry.argument < (uint32_t)VMArgCount) {
            RValue argument = VMStack_ReadValue((const uint8_t*)VMArgs + 16 * entry.argument);
            *value = RValue_TakeReference(&argument);
        } else {
            entry.getter(nullptr, ARRAY_NO_INDEX, value);
        }
    }
    if (value == &local) VMStack_WriteValue(sp, &local);
    return sp;
}

// A read of argumentK of a passed argument (k from the prepared forms,
// VMBuffer.h) pushes the getter's counted copy of it without calling the
// getter and leaves the frame alone; false when k names no passed argument.
inline bool Fast_PushArgument(uint32_t k, uint8_t** sp)
{
    if (k >= (uint32_t)VMArgCount) return false;
    RValue argument = VMStack_ReadValue((const uint8_t*)VMArgs + 16 * k);
    *sp -= 16;
    Fast_WriteCopy(*sp, &argument);
    return true;
}

// The index a built-in variable read names.
inline int Fast_BuiltinIndex(const uint8_t* operand)
{
    uint32_t reference;
    memcpy(&reference, operand, 4);
    return (int)(reference & VMREF_ID_MASK);
}

// ---- fused forms (VMBuffer.h): each runs its sequence from ip, or returns
// false with nothing changed so that the loop runs the first instruction alone.

// The constant of a fused form's push at at, by its shape: a 16-bit
// immediate (one word), an int32 operand (two) or a double operand (three).
inline double Fused_Constant(const uint32_t* at, int shape)
{
    if (shape == 0) return VMI_Immediate(*at);
    if (shape == 1) return VMStack_ReadInt((const uint8_t*)(at + 1));
    return VMStack_ReadDouble((const uint8_t*)(at + 1));
}

// The local that the pushloc at at pushes, when it holds a real.
inline const RValue* Fused_RealLocal(FastLocals locals, const uint32_t* at)
{
    const RValue* value = Fast_LocalSlot(locals, at[1] & VMREF_ID_MASK);
    return value != nullptr && value->kind == KIND_REAL ? value : nullptr;
}

inline void Fused_StoreReal(RValue* target, double value)
{
    RValue real;
    real.val = value;
    real.flags = 0;
    real.kind = KIND_REAL;
    RValue_Place(target, real);
}

// Passed argument k (from the prepared forms), when it holds a real.
inline bool Fused_RealArgument(uint32_t k, double* value)
{
    if (k >= (uint32_t)VMArgCount) return false;
    const uint8_t* entry = (const uint8_t*)VMArgs + 16 * k;
    if (VMStack_ReadKind(entry) != KIND_REAL) return false;
    *value = VMStack_ReadDouble(entry);
    return true;
}

// push of a value; constant; add, sub or mul: the value op the constant, pushed.
inline void Fused_Arith(const uint32_t** ip, uint8_t** sp, double value, int shape)
{
    const uint32_t* at = *ip;
    const uint32_t* op = at + 3 + shape;
    *sp -= 16;
    VMStack_WriteReal(*sp, Fast_Compute(*op, value, Fused_Constant(at + 2, shape)));
    *ip = op + 1;
}

// pushloc; constant; add, sub or mul: the local op the constant, pushed.
inline bool Fused_LocalArith(const uint32_t** ip, uint8_t** sp, FastLocals locals, int shape)
{
    const RValue* value = Fused_RealLocal(locals, *ip);
    if (value == nullptr) return false;
    Fused_Arith(ip, sp, value->val, shape);
    return true;
}

// The same popped into a local.
inline bool Fused_LocalArithPop(const uint32_t** ip, FastLocals locals, int shape)
{
    const uint32_t* at = *ip;
    const RValue* value = Fused_RealLocal(locals, at);
    const uint32_t* op = at + 3 + shape;
    RValue* target = Fast_LocalSlot(locals, op[2] & VMREF_ID_MASK);
    if (value == nullptr || target == nullptr) return false;
    Fused_StoreReal(target, Fast_Compute(*op, value->val, Fused_Constant(at + 2, shape)));
    *ip = op + 3;
    return true;
}

// push of a value; constant; set; bf or bt: the value compared with the
// constant decides the branch.
inline __attribute__((always_inline)) void Fused_CompareBranch(const uint32_t** ip, double value, int shape)
{
    const uint32_t* at = *ip;
    const uint32_t* compare = at + 3 + shape;
    bool outcome = VM_CompareNumbers(VMI_Kind(*compare), value - Fused_Constant(at + 2, shape));
    const uint32_t* branch = compare + 1;
    bool taken = (VMI_Handler(*branch) == VMOP_BF) != outcome;
    *ip = taken ? branch + VMI_BranchWords(*branch) : branch + 1;
}

inline bool Fused_LocalCompareBranch(const uint32_t** ip, FastLocals locals, int shape)
{
    const RValue* value = Fused_RealLocal(locals, *ip);
    if (value == nullptr) return false;
    Fused_CompareBranch(ip, value->val, shape);
    return true;
}

// add, sub or mul of two real values; pop into a local.
inline bool Fused_ArithPop(uint32_t word, const uint32_t** ip, uint8_t** sp, FastLocals locals)
{
    uint8_t* at = *sp;
    if (VMStack_ReadKind(at) != KIND_REAL || VMStack_ReadKind(at + 16) != KIND_REAL) return false;
    RValue* target = Fast_LocalSlot(locals, (*ip)[2] & VMREF_ID_MASK);
    if (target == nullptr) return false;
    Fused_StoreReal(target, Fast_Compute(word, VMStack_ReadDouble(at + 16), VMStack_ReadDouble(at)));
    *sp = at + 32;
    *ip += 3;
    return true;
}

// push.v self.V; constant; add, sub or mul; pop.v.v self.V: self's
// variable, when it holds a real, op the constant stored back in place.
inline bool Fused_SelfArithPop(const uint32_t** ip, VMExecFrame* frame, int shape)
{
    const uint32_t* at = *ip;
    RValue* cell = Fast_SelfVariable(frame, (int)(at[1] & VMREF_ID_MASK));
    if (cell == nullptr || cell->kind != KIND_REAL) return false;
    const uint32_t* op = at + 3 + shape;
    Fused_StoreReal(cell, Fast_Compute(*op, cell->val, Fused_Constant(at + 2, shape)));
    *ip = op + 3;
    return true;
}

// The bound of the array-index check (brk 0xFFFF): a first index of it or
// more is the check's error.
const int ARRAY_INDEX_LIMIT = 32000;

// The index of a fused element form: the real local truncated to int32; -1
// when the index check (checked is 1) would report it.
inline int32_t Fused_Index(const RValue* local, int checked)
{
    int32_t index = VM_TruncToInt32(local->val);
    return checked && index >= ARRAY_INDEX_LIMIT ? -1 : index;
}

// pushloc I; conv.v.i; [brk 0xFFFF;] push.v local.A[]: the element of A that
// the real I names, when it exists.
inline bool Fused_ElementPush(const uint32_t** ip, uint8_t** sp, FastLocals locals, int checked)
{
    const uint32_t* at = *ip;
    const RValue* index = Fused_RealLocal(locals, at);
    RValue* holder = Fast_LocalSlot(locals, at[4 + checked] & VMREF_ID_MASK);
    if (index == nullptr || holder == nullptr) return false;
    const RValue* element = Fast_ExistingElement(holder, Fused_Index(index, checked));
    if (element == nullptr || (element->kind & KIND_MASK) == KIND_UNSET) return false;
    *sp -= 16;
    Fast_WriteCopy(*sp, element);
    *ip = at + 5 + checked;
    return true;
}

// pushloc V; pushloc I; conv.v.i; [brk 0xFFFF;] pop.v.v local.A[]: V,
// neither an array nor a pointer, stored into the element of the array A that
// the real I names.
inline bool Fused_ElementPop(const uint32_t** ip, FastLocals locals, int checked)
{
    const uint32_t* at = *ip;
    const RValue* value = Fast_LocalSlot(locals, at[1] & VMREF_ID_MASK);
    const RValue* index = Fused_RealLocal(locals, at + 2);
    RValue* holder = Fast_LocalSlot(locals, at[6 + checked] & VMREF_ID_MASK);
    if (value == nullptr || index == nullptr || holder == nullptr) return false;
    uint32_t kind = value->kind & KIND_MASK;
    if (kind == KIND_ARRAY || kind == KIND_UNSET || kind == KIND_PTR) return false;
    int32_t i = Fused_Index(index, checked);
    if ((holder->kind & KIND_MASK) != KIND_ARRAY || holder->pRefArray == nullptr || i < 0) return false;
    RValue copy = value->kind == KIND_REAL ? *value : RValue_TakeReference(value);
    if (!Fast_StoreElement(holder, i, copy)) {
        // The array could not grow: the handler reports it.
        RValue_Release(&copy);
        return false;
    }
    *ip = at + 7 + checked;
    return true;
}
