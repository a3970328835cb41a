// Script-object modes of the operator handlers: stack access, then the
// conversions and comparisons of the object model.
#include "vm/VM_ObjectMode.h"

#include <cmath>
#include <cstring>

#include "core/MemoryManager.h"
#include "vm/JS_Conversion.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Property.h"
#include "vm/VMBuffer.h"
#include "vm/VM_Exec.h"

namespace {

// Reads the typed entry at at as a value the caller owns: numbers become
// reals, a bool entry a bool, a string entry a string value (its reference
// moves into the value), a variable the value itself, type 9 undefined.
RValue Operand_Read(int type, const uint8_t* at)
{
    // Starts out as the real 0 with clear flags, so the number cases need to fill in no more than
    // val.
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_REAL;
    switch (type) {
    case VMT_DOUBLE: memcpy(&value.val, at, 8); break;
    case VMT_FLOAT: {
        float number;
        memcpy(&number, at, 4);
        value.val = number;
        break;
    }
    case VMT_INT: value.val = VMStack_ReadInt(at); break;
    case VMT_LONG: {
        int64_t number;
        memcpy(&number, at, 8);
        // A 64-bit integer beyond 2^53 is rounded to the nearest double here.
        value.val = (double)number;
        break;
    }
    case VMT_BOOL:
        value.kind = KIND_BOOL;
        value.val = VMStack_ReadInt(at) != 0 ? 1.0 : 0.0;
        break;
    // The one case that can yield KIND_UNSET, as the others set real, bool, string or undefined;
    // the unset checks of the handlers matter for variables alone.
    case VMT_VAR: value = VMStack_ReadValue(at); break;
    case VMT_STRING:
    case VMT_WATCHSTRING:
        value.kind = KIND_STRING;
        memcpy(&value.pRefString, at, sizeof value.pRefString);
        break;
    default: value.kind = KIND_UNDEFINED; break;
    }
    return value;
}

// Serves as the out value of the conversion calls. It holds no reference, so callers release it
// whether or not the call filled it in.
RValue Empty()
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_UNSET;
    return value;
}

// Converts in place through `convert`; false (a TypeError thrown, or an
// exception already unwinding) when it fails.
bool ConvertInPlace(RValue* value, const char* message, int (*convert)(RValue*, const RValue*))
{
    // Converted into a separate value, because the source must stay whole until the conversion has
    // succeeded. On failure *value is untouched and its owner still releases it.
    RValue number = Empty();
    int status = convert(&number, value);
    // Status 0 is success, 1 means no conversion exists and the error is raised here, and any
    // other status means an exception is already on its way, so nothing more is thrown. A success
    // that brings no real is treated as status 1.
    if (status == 0 && RValue_Kind(&number) != KIND_REAL) status = 1;
    if (status != 0) {
        RValue_Release(&number);
        if (status == 1) JS_ThrowTypeError(message);
        return false;
    }
    // The old value goes first, or its reference would be lost in the overwrite. The new one is a
    // real and holds no reference.
    RValue_Release(value);
    *value = number;
    return true;
}

bool ToNumberInPlace(RValue* value, const char* message)
{
    return ConvertInPlace(value, message, JS_ToNumber);
}

// The integer still arrives as a KIND_REAL with the number in val, since ConvertInPlace accepts no
// other kind; callers cast val back to int32_t.
bool ToInt32InPlace(RValue* value, const char* message)
{
    return ConvertInPlace(value, message, JS_ToInt32);
}

// Error texts of one binary operator: the unset pair goes into a ReferenceError before any
// conversion, the convert pair into a TypeError when a side gives no number.
struct BinaryTexts {
    const char* unsetLeft;
    const char* unsetRight;
    const char* convertLeft;
    const char* convertRight;
};

// Indexed directly by VMObjectOperator, so the rows must keep the order of that enum, and a new
// operator needs its row at the matching place.
const BinaryTexts kBinaryTexts[] = {
    {"could not find variable before '+'", "could not find variable after '+'",
     "Could not convert left-hand-side of add operator to a number # 2",
     "Could not convert right-hand-side of add operator to a number # 2"},
    {"could not find variable before '-'", "could not find variable after '-'",
     "Could not convert left-hand-side of subtraction operator to a number",
     "Could not convert right-hand-side of subtraction operator to a number"},
    {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
     "Could not convert left-hand-side of '*' operator to a number",
     "Could not convert right-hand-side of '*' operator to a number"},
    {"could not find lhs variable on div", "could not find lhs variable on div",
     "Could not convert left-hand-side of '*' operator to a number",
     "Could not convert right-hand-side of '*' operator to a number"},
    {"could not find lhs variable on mod", "could not find lhs variable on mod",
     "Could not convert left-hand-side of '%' operator to a number",
     "Could not convert right-hand-side of '%' operator to a number"},
    {"could not find variable before '&'", "could not find variable after '&'",
     "DoAdd - could not convert lhs expr to a number", "DoAdd - could not convert rhs expr to a number"},
    {"could not find variable before '|'", "could not find variable after '|'",
     "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"},
    {"could not find variable before '^'", "could not find variable after '^'",
     "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"},
    {"could not find variable before '<<'", "could not find variable after '<<'",
     "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"},
    {"could not find variable before '>>'", "could not find variable after '>>'",
     "DoOr - could not convert lhs expr to a number #1", "DoOr - could not convert rhs expr to a number #1"},
};

// Used in place of row 0 when an add word has kind 1. ScriptAdd supplies the texts for a failed
// primitive conversion itself.
const BinaryTexts kScriptAddTexts = {
    "could not find variable before '+' operator", "could not find variable after '+' operator",
    "Could not convert left-hand-side of add operator to a number",
    "Could not convert right-hand-side of add operator to a number"};

// The operands of a binary word: right on top (type 1), left below (type 2).
struct Operands {
    // Both values are owned by this struct and must be released once, through Operands_Finish or
    // by the handler.
    RValue left;
    RValue right;
    uint8_t* resultAt;  // where the 16-byte result goes
};

// Takes both operands off a stack that grows downwards and places the result so that it ends where
// the left operand ended. With a right side of 8 bytes and a left side of 16, a 16-byte result
// starts at sp + 8 and a 4-byte one at sp + 20. Two 4-byte operands with a 16-byte result give sp
// - 8, below the old top. The result may overlap the operands, so both are read before anything is
// written.
Operands Operands_Pop(uint32_t word, uint8_t* sp, int resultSize)
{
    Operands operands;
    int rightSize = VMStackSizes[VMI_Type1(word)];
    operands.right = Operand_Read(VMI_Type1(word), sp);
    operands.left = Operand_Read(VMI_Type2(word), sp + rightSize);
    operands.resultAt = sp + rightSize + VMStackSizes[VMI_Type2(word)] - resultSize;
    return operands;
}

// Ends a binary handler whose result takes 16 bytes; the returned address is the new stack top.
// The operands are released before the write, so the result must not borrow a reference from them.
uint8_t* Operands_Finish(Operands* operands, const RValue& result)
{
    RValue_Release(&operands->left);
    RValue_Release(&operands->right);
    VMStack_WriteValue(operands->resultAt, &result);
    return operands->resultAt;
}

// The left side is tested first, so when both are unset the error names the left one. A false
// return leaves the operands owned, and the caller still has to finish the word.
bool Operands_Set(Operands* operands, const BinaryTexts& texts)
{
    if (JS_IsUnset(&operands->left)) {
        JS_ThrowReferenceError(texts.unsetLeft);
        return false;
    }
    if (JS_IsUnset(&operands->right)) {
        JS_ThrowReferenceError(texts.unsetRight);
        return false;
    }
    return true;
}

// Script addition: a string on either side after the primitive conversion
// makes the result the two texts joined.
bool ScriptAdd(Operands* operands, RValue* result)
{
    const int noHint = -1;
    RValue left = Empty();
    RValue right = Empty();
    // Left is converted before right, and right not at all once left has failed: a conversion may
    // run script code, so the order can be observed, and a second error must not follow the first.
    int status = F_JS_ToPrimitive(&left, &operands->left, noHint);
    if (status == 1) JS_ThrowTypeError("Could not convert left-hand-side of add operator to a primitive");
    if (status == 0) {
        status = F_JS_ToPrimitive(&right, &operands->right, noHint);
        if (status == 1) JS_ThrowTypeError("Could not convert right-hand-side of add operator to a primitive");
    }
    bool done = false;
    // The test looks at the converted primitives, not the original operands, so an object that
    // turns into a string also joins. The string "4" plus the real 2 gives "42", while the reals 4
    // and 2 give 6.
    if (status == 0 && (RValue_Kind(&left) == KIND_STRING || RValue_Kind(&right) == KIND_STRING)) {
        RValue leftText = Empty();
        RValue rightText = Empty();
        if (JS_ToString(&leftText, &left) == 0 && JS_ToString(&rightText, &right) == 0) {
            // A null record or null text counts as the empty string.
            const char* a = leftText.pRefString && leftText.pRefString->text ? leftText.pRefString->text : "";
            const char* b = rightText.pRefString && rightText.pRefString->text ? rightText.pRefString->text : "";
            size_t aLength = strlen(a);
            size_t bLength = strlen(b);
            char* joined = (char*)MEMORY_ALLOC(aLength + bLength + 1);
            memcpy(joined, a, aLength);
            // The extra byte copies the terminating zero of b, which closes the joined text.
            memcpy(joined + aLength, b, bLength + 1);
            // The joined buffer is scratch space freed on the next line, so the result relies on
            // having its own copy of the text.
            RValue_InitString(result, joined);
            MEMORY_FREE(joined);
            done = true;
        }
        RValue_Release(&leftText);
        RValue_Release(&rightText);
    } else if (status == 0 && ToNumberInPlace(&left, kScriptAddTexts.convertLeft) &&
               ToNumberInPlace(&right, kScriptAddTexts.convertRight)) {
        result->kind = KIND_REAL;
        result->val = left.val + right.val;
        done = true;
    }
    // These are the primitives made here; the original operands remain with the caller, which
    // releases them in Operands_Finish.
    RValue_Release(&left);
    RValue_Release(&right);
    return done;
}

// Follows floating-point rules without raising errors: 1 / 0 is infinity and 0 / 0 is NaN. The
// remainder takes the sign of the left side, so -7 mod 3 is -1. Addition is the default case.
double Arithmetic(VMObjectOperator op, double left, double right)
{
    switch (op) {
    case VMOBJ_SUB: return left - right;
    case VMOBJ_MUL: return left * right;
    case VMOBJ_DIV: return left / right;
    case VMOBJ_MOD: return std::fmod(left, right);
    default: return left + right;
    }
}

int32_t Bitwise(VMObjectOperator op, int32_t left, int32_t right)
{
    // Keeps the shift count within 0 to 31, since C++ leaves larger or negative counts undefined;
    // a count of 33 shifts by 1.
    uint32_t count = (uint32_t)right & 31;
    switch (op) {
    case VMOBJ_AND: return left & right;
    case VMOBJ_OR: return left | right;
    case VMOBJ_XOR: return left ^ right;
    // Shifted as unsigned so that bits may run into the sign position without signed overflow: 1
    // << 31 gives INT32_MIN.
    case VMOBJ_SHL: return (int32_t)((uint32_t)left << count);
    // The right shift works on the signed value and keeps its sign: -8 >> 1 is -4.
    default: return left >> count;
    }
}

// The handlers start with this as their result, so each failing path still leaves a valid 16-byte
// value on the stack.
RValue Undefined()
{
    RValue value = Empty();
    value.kind = KIND_UNDEFINED;
    return value;
}

}  // namespace

// Pops both operands, rejects unset ones, then takes one of three ways: script addition, int32
// conversion for the bitwise operators, or number conversion for the rest. Each way ends in
// Operands_Finish, also after an error, because the word must have the same stack effect either
// way.
uint8_t* VMObject_Binary(VMObjectOperator op, uint32_t word, uint8_t* sp, VMExecFrame* frame)
{
    Operands operands = Operands_Pop(word, sp, 16);
    bool scriptAdd = op == VMOBJ_ADD && VMI_Kind(word) == 1;
    const BinaryTexts& texts = scriptAdd ? kScriptAddTexts : kBinaryTexts[op];
    RValue result = Undefined();
    if (!Operands_Set(&operands, texts)) return Operands_Finish(&operands, result);
    if (scriptAdd) {
        if (!ScriptAdd(&operands, &result)) result = Undefined();
        return Operands_Finish(&operands, result);
    }
    // Relies on the enum order: the bitwise and shift operators stand from VMOBJ_AND onwards, the
    // arithmetic ones before it.
    if (op >= VMOBJ_AND) {
        // The && stops at a failed left side, so the right one is not converted and no second
        // exception is raised.
        if (ToInt32InPlace(&operands.left, texts.convertLeft) && ToInt32InPlace(&operands.right, texts.convertRight)) {
            result.kind = KIND_REAL;
            result.val = Bitwise(op, (int32_t)operands.left.val, (int32_t)operands.right.val);
        }
    } else if (ToNumberInPlace(&operands.left, texts.convertLeft) &&
               ToNumberInPlace(&operands.right, texts.convertRight)) {
        result.kind = KIND_REAL;
        result.val = Arithmetic(op, operands.left.val, operands.right.val);
    }
    return Operands_Finish(&operands, result);
}

// Handles unary minus, and unary plus when the kind is 2. Plus is a pure number conversion: the
// string "5" becomes the real 5, where minus gives -5.
uint8_t* VMObject_Neg(uint32_t word, uint8_t* sp, VMExecFrame* frame)
{
    int type = VMI_Type1(word);
    bool plus = VMI_Kind(word) == 2;
    RValue value = Operand_Read(type, sp);
    // The 16-byte result ends where the operand ended, so an 8-byte operand moves the top down to
    // sp - 8.
    uint8_t* at = sp + VMStackSizes[type] - 16;
    RValue result = Undefined();
    if (JS_IsUnset(&value)) {
        JS_ThrowReferenceError(plus ? "could not find lhs variable in unary - #2" : "could not find lhs variable in unary-");
    } else if (ToNumberInPlace(&value, "Unary - could not convert expr to a number")) {
        result.kind = KIND_REAL;
        result.val = plus ? value.val : -value.val;
    }
    RValue_Release(&value);
    VMStack_WriteValue(at, &result);
    return at;
}

// Two operators share this handler and differ in result size: kind 1 is the logical not, which
// leaves a 4-byte 0 or 1, and other kinds are the bitwise not, which leaves a 16-byte value.
uint8_t* VMObject_Not(uint32_t word, uint8_t* sp, VMExecFrame* frame)
{
    int type = VMI_Type1(word);
    RValue value = Operand_Read(type, sp);
    if (VMI_Kind(word) == 1) {
        uint8_t* at = sp + VMStackSizes[type] - 4;
        // Stays 0 when the operand is unset, so the word still pushes its integer after the error.
        int32_t truth = 0;
        if (JS_IsUnset(&value)) JS_ThrowReferenceError("could not find lhs variable in logical not");
        else truth = JS_ToBoolean(&value) ? 0 : 1;
        RValue_Release(&value);
        VMStack_WriteInt(at, truth);
        return at;
    }
    uint8_t* at = sp + VMStackSizes[type] - 16;
    RValue result = Undefined();
    if (JS_IsUnset(&value)) {
        JS_ThrowReferenceError("could not find lhs variable in binary not");
    } else if (ToInt32InPlace(&value, "Unary ~ could not convert expr to a number")) {
        result.kind = KIND_REAL;
        // The complement is taken on the int32 and then stored as a real: 5 becomes -6.
        result.val = ~(int32_t)value.val;
    }
    RValue_Release(&value);
    VMStack_WriteValue(at, &result);
    return at;
}

namespace {

struct CompareTexts {
    const char* unsetLeft;
    const char* unsetRight;
};

CompareTexts CompareTextsFor(int kind)
{
    switch (kind) {
    case 11: return {"could not find variable before 'in'", "could not find variable after 'in'"};
    case 12:
    case 13: return {"could not find variable before comparison", "could not find variable after comparison"};
    case 14: return {"could not find variable before '==='", "could not find variable after '==='"};
    case 15: return {"could not find variable before '!=='", "could not find variable after '!=='"};
    // Reached by the relational kinds 7 to 10.
    default: return {"could not find lhs variable on assignment", "could not find lhs variable on assignment"};
    }
}

// x < y of the runtime: 1 true, 0 false or undefined, -1 failed.
int LessThan(const RValue* x, const RValue* y, bool leftFirst)
{
    RValue out = Empty();
    int status = JS_LessThan(&out, x, y, leftFirst);
    // A comparison with NaN is neither true nor false and comes back as a non-real, which gives 0
    // here. Callers test for 1, so a failure and an undefined answer both read as false.
    int answer = status != 0 ? -1 : RValue_Kind(&out) == KIND_REAL && out.val != 0.0 ? 1 : 0;
    RValue_Release(&out);
    return answer;
}

// Whether the relational answer is a defined false.
int DefinedFalse(const RValue* x, const RValue* y, bool leftFirst)
{
    RValue out = Empty();
    int status = JS_LessThan(&out, x, y, leftFirst);
    // Lets <= and >= be built from "less than" without a plain negation. 3 <= 3 holds because 3 <
    // 3 is a defined false, but NaN <= 3 does not, as its answer is undefined and gives 0.
    int answer = status != 0 ? -1 : RValue_Kind(&out) == KIND_REAL && out.val == 0.0 ? 1 : 0;
    RValue_Release(&out);
    return answer;
}

bool InOperator(const RValue* left, const RValue* right)
{
    if (RValue_Kind(right) != KIND_OBJECT || right->pObj == nullptr) {
        JS_ThrowTypeError("right-hand side of in operator must be an object");
        return false;
    }
    // Property names are texts, so the left side is converted first: the number 1 looks up the
    // property "1".
    RValue name = Empty();
    if (JS_ToString(&name, left) != 0 || RValue_Kind(&name) != KIND_STRING) {
        RValue_Release(&name);
        JS_ThrowTypeError("could not convert left-hand side of in operator to a string");
        return false;
    }
    RValue found = Empty();
    JS_GetProperty(right->pObj, &found, name.pRefString && name.pRefString->text ? name.pRefString->text : "");
    bool present = !JS_IsUnset(&found);
    RValue_Release(&found);
    RValue_Release(&name);
    return present;
}

}  // namespace

// Runs comparison kinds 7 to 15 and leaves a 4-byte 0 or 1. An unset operand or a failed
// comparison gives 0.
uint8_t* VMObject_Compare(uint32_t word, uint8_t* sp, VMExecFrame* frame)
{
    int kind = VMI_Kind(word);
    Operands operands = Operands_Pop(word, sp, 4);
    CompareTexts texts = CompareTextsFor(kind);
    int truth = 0;
    if (JS_IsUnset(&operands.left)) {
        JS_ThrowReferenceError(texts.unsetLeft);
    } else if (JS_IsUnset(&operands.right)) {
        JS_ThrowReferenceError(texts.unsetRight);
    } else {
        const RValue* left = &operands.left;
        const RValue* right = &operands.right;
        double equal = 0;
        switch (kind) {
        case 7: truth = LessThan(left, right, true) == 1; break;
        case 8: truth = LessThan(right, left, true) == 1; break;
        // left <= right is asked as "right < left is false", hence the swapped operands; >= in the
        // next case needs no swap.
        case 9: truth = DefinedFalse(right, left, false) == 1; break;
        case 10: truth = DefinedFalse(left, right, true) == 1; break;
        case 11: truth = InOperator(left, right); break;
        case 12: truth = JS_Equals(&equal, left, right) == 0 && equal != 0.0; break;
        // Both the equal and the unequal kind demand status 0, so a failed comparison answers 0 to
        // either; unequal is not simply the opposite of equal.
        case 13: truth = JS_Equals(&equal, left, right) == 0 && equal == 0.0; break;
        case 14: truth = JS_StrictEquals(left, right); break;
        case 15: truth = !JS_StrictEquals(left, right); break;
        default: break;
        }
    }
    // Released by hand because Operands_Finish would write a 16-byte value, while the slot at
    // resultAt is 4 bytes.
    RValue_Release(&operands.left);
    RValue_Release(&operands.right);
    VMStack_WriteInt(operands.resultAt, truth);
    return operands.resultAt;
}

uint8_t* VMObject_Conv(uint32_t word, uint8_t* sp, VMExecFrame* frame)
{
    int type = VMI_Type1(word);
    // This bit of the word selects the target: a 4-byte truth value when set, otherwise a 16-byte
    // number. It also decides where the result starts.
    bool toBool = (word & 0x100) != 0;
    RValue value = Operand_Read(type, sp);
    uint8_t* at = sp + VMStackSizes[type] - (toBool ? 4 : 16);
    // Does not return after the error: the paths below test for unset again, skip the conversion
    // and write 0 or undefined, which keeps the stack effect and avoids a second exception.
    if (JS_IsUnset(&value)) JS_ThrowReferenceError("could not find lhs variable on conv");
    if (toBool) {
        int32_t truth = !JS_IsUnset(&value) && JS_ToBoolean(&value) ? 1 : 0;
        RValue_Release(&value);
        VMStack_WriteInt(at, truth);
        return at;
    }
    RValue result = Undefined();
    if (!JS_IsUnset(&value) && ToNumberInPlace(&value, "DoConv - could not convert expr to a number")) {
        // Only the number is carried over; the fresh result supplies clear flags.
        result.kind = KIND_REAL;
        result.val = value.val;
    }
    RValue_Release(&value);
    VMStack_WriteValue(at, &result);
    return at;
}
