// Operator and comparison handlers in their typed mode: the type fields of
// the word, and for 16-byte value operands their kind word, pick an
// operation on doubles, 32-bit or 64-bit integers, or strings. The right
// operand is on top (type 1), the left below it (type 2). The result is a
// typed entry of the result type, or a 16-byte value when either operand was
// a value. After a reported error the handler still pops both operands and
// pushes a result entry (undefined or zero), so the stack keeps the shape
// the prepare pass bounded. The script-object modes (bits 8-11) are the
// object model's (VM_ObjectMode.h).
#include <cmath>

#include "core/Error.h"
#include "core/Function_Math.h"
#include "core/MemoryManager.h"
#include "vm/VM_Error.h"
#include "vm/VM_Handlers.h"
#include "vm/VM_ObjectMode.h"

namespace {

// What an operand resolved to.
enum OperandClass : uint8_t {
    // IsNumber tests for a class up to OC_INT64, so the three numeric classes must stay first and
    // together; a class inserted among them would be taken for a number by AsDouble and AsInt64.
    OC_DOUBLE,
    OC_INT32,
    OC_INT64,
    OC_STRING,
    OC_BOOL,       // a static bool entry
    OC_FLOAT,      // a static float entry
    OC_UNDEFINED,  // a type-9 operand
    OC_ARRAY,      // the rest are values that have no typed operation
    OC_POINTER,
    OC_UNDEFVALUE,
    // Covers two cases that Operand_Check tells apart by the operand's type: a value whose kind
    // word has no case in Operand_Read, and a static entry type that no operator takes.
    OC_MALFORMED,
};

// One operand copied off the stack, so that the result may later overwrite its bytes. The field
// cls says which union member is set and drives the computation, while type remembers the entry
// form and drives the release. For a string inside a value, s is only a second view of the pointer
// held in value; it must be released once, through value.
struct Operand {
    uint8_t cls;
    uint8_t type;
    union {
        double d;
        int32_t i;
        int64_t l;
        float f;
        RefCountedString* s;
    };
    RValue value;  // the value itself for type 5
};

// RT_NONE marks a result that was not computed. Binary_Typed starts with it, so a path that fails
// without touching the result still pushes an entry of the right size.
enum ResultType : uint8_t { RT_DOUBLE, RT_INT32, RT_INT64, RT_STRING, RT_NONE };

// The field type selects the union member. With RT_NONE no member is set and none may be read.
struct Result {
    uint8_t type;
    union {
        double d;
        int32_t i;
        int64_t l;
        RefCountedString* s;
    };
};

// Reads the operand of a type at a stack address; returns its entry size.
inline int Operand_Read(Operand* op, int type, const uint8_t* at)
{
    // Stored apart from the class because Binary_Typed may relabel the class of a static bool,
    // while Operand_Release must still see what kind of entry was popped.
    op->type = (uint8_t)type;
    switch (type) {
    case VMT_DOUBLE: op->cls = OC_DOUBLE; op->d = VMStack_ReadDouble(at); return 8;
    case VMT_FLOAT: op->cls = OC_FLOAT; memcpy(&op->f, at, 4); return 4;
    case VMT_INT: op->cls = OC_INT32; op->i = VMStack_ReadInt(at); return 4;
    case VMT_LONG: op->cls = OC_INT64; op->l = VMStack_ReadInt64(at); return 8;
    case VMT_BOOL: op->cls = OC_BOOL; op->i = VMStack_ReadInt(at); return 4;
    case VMT_STRING: op->cls = OC_STRING; op->s = VMStack_ReadString(at); return 8;
    case VMT_VAR:
        op->value = VMStack_ReadValue(at);
        switch (op->value.kind) {  // the whole kind word: marked values are not numbers here
        case KIND_REAL:
        // A bool inside a value keeps its payload as a double, so it joins the arithmetic as 0.0
        // or 1.0. A static bool entry is a 32-bit integer instead and has its own class, which
        // only the bitwise operators accept.
        case KIND_BOOL: op->cls = OC_DOUBLE; op->d = op->value.val; break;
        case KIND_INT32: op->cls = OC_INT32; op->i = op->value.v32; break;
        case KIND_INT64: op->cls = OC_INT64; op->l = op->value.v64; break;
        case KIND_STRING: op->cls = OC_STRING; op->s = op->value.pRefString; break;
        case KIND_ARRAY: op->cls = OC_ARRAY; break;
        case KIND_PTR: op->cls = OC_POINTER; break;
        case KIND_UNDEFINED: op->cls = OC_UNDEFVALUE; break;
        default: op->cls = OC_MALFORMED; break;
        }
        return 16;
    // This operand takes no stack bytes, so when it is the right operand the left one is read from
    // the same address.
    case VMT_UNDEFINED: op->cls = OC_UNDEFINED; return 0;
    case VMT_WATCHSTRING:
        // A string record no operator takes: refused, and released.
        op->cls = OC_MALFORMED;
        op->s = VMStack_ReadString(at);
        return 8;
    default: op->cls = OC_MALFORMED; return VMStackSizes[type];
    }
}

// Drops what the popped entry held.
inline void Operand_Release(Operand* op)
{
    if (op->type == VMT_VAR) {
        // The kind is masked here although Operand_Read switches on the whole word: a marked value
        // counts as malformed for arithmetic, yet what it holds must still be freed.
        uint32_t kind = op->value.kind & KIND_MASK;
        if (kind >= KIND_STRING && kind <= KIND_VEC3) RValue_Free(&op->value);
    } else if ((op->type == VMT_STRING || op->type == VMT_WATCHSTRING) && op->s != nullptr) {
        RefCountedString::Release(op->s);
    }
}

inline bool IsNumber(uint8_t cls) { return cls <= OC_INT64; }

// Expects a class that passed IsNumber; any class other than double and int32 is read through the
// 64-bit member.
inline double AsDouble(const Operand& op)
{
    return op.cls == OC_DOUBLE ? op.d : op.cls == OC_INT32 ? (double)op.i : (double)op.l;
}

// Doubles are truncated, not rounded, so 6.9 becomes 6. A 32-bit integer is sign-extended, so -1
// keeps all its bits set when it meets a 64-bit operand. As in AsDouble, the class must be
// numeric.
inline int64_t AsInt64(const Operand& op)
{
    return op.cls == OC_DOUBLE ? VM_TruncToInt64(op.d) : op.cls == OC_INT64 ? op.l : (int64_t)op.i;
}

// The wider operand decides: a double on either side gives a double, otherwise a 64-bit integer on
// either side gives one, and only two 32-bit integers stay 32-bit. It goes by the resolved
// classes, so values are judged by what they hold. For static types the choice must agree with
// ResultBytes, or Result_Push would write an entry of another size than it reserved.
inline uint8_t NumericResult(const Operand& left, const Operand& right)
{
    if (left.cls == OC_DOUBLE || right.cls == OC_DOUBLE) return RT_DOUBLE;
    if (left.cls == OC_INT64 || right.cls == OC_INT64) return RT_INT64;
    return RT_INT32;
}

// Size of the result entry of a typed operator with these type fields; the
// prepare pass bounds the stack with the same rule.
inline int ResultBytes(int type1, int type2)
{
    if (type1 == VMT_VAR || type2 == VMT_VAR) return 16;
    if (type1 == VMT_DOUBLE || type2 == VMT_DOUBLE || type1 == VMT_LONG || type2 == VMT_LONG) return 8;
    if (type1 == VMT_STRING || type2 == VMT_STRING) return 8;
    return 4;
}

// Writes the result entry at top (the stack with both operands popped) and
// returns the new stack pointer. RT_NONE writes an undefined value or zeros.
inline uint8_t* Result_Push(uint8_t* top, uint32_t word, const Result& result)
{
    int type1 = VMI_Type1(word);
    int type2 = VMI_Type2(word);
    // The type fields alone decide the form of the entry, not the result. An integer sum with one
    // value operand is therefore wrapped in 16 bytes, and a failed one becomes an undefined value,
    // so the code that follows finds the layout it was compiled for.
    if (type1 == VMT_VAR || type2 == VMT_VAR) {
        uint8_t* at = top - 16;
        RValue value;
        value.flags = 0;
        switch (result.type) {
        case RT_DOUBLE: value.val = result.d; value.kind = KIND_REAL; break;
        // The whole payload is cleared first because the integer fills only its 32-bit part;
        // otherwise the remaining bytes would be indeterminate.
        case RT_INT32: value.v64 = 0; value.v32 = result.i; value.kind = KIND_INT32; break;
        case RT_INT64: value.v64 = result.l; value.kind = KIND_INT64; break;
        case RT_STRING: value.pRefString = result.s; value.kind = KIND_STRING; break;
        default: value.v64 = 0; value.kind = KIND_UNDEFINED; break;
        }
        VMStack_WriteValue(at, &value);
        return at;
    }
    int bytes = ResultBytes(type1, type2);
    uint8_t* at = top - bytes;
    switch (result.type) {
    case RT_DOUBLE: VMStack_WriteDouble(at, result.d); break;
    case RT_INT32: VMStack_WriteInt(at, result.i); break;
    case RT_INT64: VMStack_WriteInt64(at, result.l); break;
    case RT_STRING: VMStack_WriteString(at, result.s); break;
    // Zeros read back as 0 for a number and as a null pointer for a string entry, which
    // Operand_Release accepts when that entry is popped later.
    default: memset(at, 0, (size_t)bytes); break;
    }
    return at;
}

// Takes the result in both forms and stores the one that type asks for; callers that can never
// produce a double pass 0 for d. A 32-bit result keeps the low 32 bits, which gives two's
// complement wrap-around: 2147483647 + 1 arrives as 0x80000000 in l and is stored as -2147483648.
inline void Result_SetNumber(Result* result, uint8_t type, double d, int64_t l)
{
    result->type = type;
    if (type == RT_DOUBLE) result->d = d;
    else if (type == RT_INT64) result->l = l;
    else result->i = (int32_t)(uint32_t)l;
}

// The messages of one operator.
struct OperatorTexts {
    const char* rightPrefix;  // "" for none
    const char* leftPrefix;
    // Used for a value with an unknown kind word, and for an array on the left when
    // leftArrayMalformed is set.
    const char* malformed;
    bool leftArrayMalformed;  // an array on the left counts as malformed
    const char* rightString;  // null when strings are operands
    const char* leftString;
    // Reported whenever no operation took the pair, also after Operand_Check has already reported
    // one or both operands.
    const char* executionError;
    // Null for the operators that have no divisor; Compute reads it only in the division, quotient
    // and modulo cases.
    const char* divideByZero;
};

const OperatorTexts kAddTexts = {"DoAdd :1:", "DoAdd :2:", "Malformed variable", false, nullptr, nullptr,
                                 "DoAdd :: Execution Error", nullptr};
const OperatorTexts kSubTexts = {"DoSub :1:", "DoSub :2:", "Malformed variable", false,
                                 "DoSub :: Execution Engine - Cannot operate on string type",
                                 "DoSub :: Execution Engine - Cannot operate on string type", "DoSub:: Execution Error",
                                 nullptr};
// The empty prefixes make Operand_Check print the bare text without a leading space. String
// operands are let through because a number times a string repeats the string.
const OperatorTexts kMulTexts = {"", "", "Variable is malformed", true, nullptr, nullptr, "DoMul :: Execution Error",
                                 nullptr};
const OperatorTexts kDivTexts = {"DoDiv :1:", "DoDiv :2:", "Malformed variable", false,
                                 "DoDiv :1: Execution Engine - Cannot operate on string type",
                                 "DoDiv :: Execution Engine - Cannot operate on string type", "DoDiv :: Execution Error",
                                 "DoDiv :: Divide by zero"};
const OperatorTexts kRemTexts = {"DoRem :1:", "DoRem :2:", "Malformed variable", false,
                                 "DoRem :: Execution Engine - Cannot operate on string type",
                                 "DoRem :: Execution Engine - Cannot operate on string type", "DoRem :: Execution Error",
                                 "DoRem :: Divide by zero"};
const OperatorTexts kModTexts = {"DoMod :1:", "DoMod :2:", "Malformed variable", false,
                                 "DoMod :1: Execution Engine - Cannot operate on string type",
                                 "DoMod :: Execution Engine - Cannot operate on string type", "DoMod :: Execution Error",
                                 "DoMod :: Divide by zero"};
const OperatorTexts kAndTexts = {"DoAnd :1:", "DoAnd :2:", "Malformed variable", false,
                                 "DoAnd :1: Execution Engine - Cannot operate on string type",
                                 "DoAnd :2: Execution Engine - Cannot operate on string type", "DoAnd :: Execution Error",
                                 nullptr};
const OperatorTexts kOrTexts = {"DoOr :1:", "DoOr :2:", "Malformed variable", false,
                                "DoOr :1: Execution Engine - Cannot operate on string type",
                                "DoOr :2: Execution Engine - Cannot operate on string type", "DoOr :: Execution Error",
                                nullptr};
const OperatorTexts kXorTexts = {"DoXor :1:", "DoXor :2:", "Malformed variable", false,
                                 "DoXor :1: Execution Engine - Cannot operate on string type",
                                 "DoXor :2: Execution Engine - Cannot operate on string type", "DoXor :: Execution Error",
                                 nullptr};
const OperatorTexts kShlTexts = {"DoShl ::", "DoShl :2:", "Malformed variable", false,
                                 "DoShl :: Execution Engine - Cannot operate on string type",
                                 "DoShl :2: Execution Engine - Cannot operate on string type", "DoShl :: Execution Error",
                                 nullptr};
const OperatorTexts kShrTexts = {"DoShr :1:", "DoShr :2:", "Malformed variable", false,
                                 "DoShr :1: Execution Engine - Cannot operate on string type",
                                 "DoShr :2: Execution Engine - Cannot operate on string type", "DoShr :: Execution Error",
                                 nullptr};

// Reports an operand that has no typed operation in this operator; returns
// whether it did.
bool Operand_Check(VMExecFrame* frame, const Operand& op, bool right, const OperatorTexts& texts)
{
    const char* prefix = right ? texts.rightPrefix : texts.leftPrefix;
    const char* text;
    switch (op.cls) {
    case OC_STRING:
        // In addition and multiplication a string may be valid depending on its partner, so the
        // decision is left to Binary_Typed. A string plus a number passes this check and then ends
        // in the execution error alone.
        if (texts.rightString == nullptr) return false;
        VM_ErrorInFrame(frame, "%s", right ? texts.rightString : texts.leftString);
        return true;
    case OC_ARRAY: text = (!right && texts.leftArrayMalformed) ? texts.malformed : "illegal array use"; break;
    case OC_POINTER: text = "illegal pointer use"; break;
    case OC_UNDEFVALUE: text = "undefined value"; break;
    case OC_MALFORMED:
        if (op.type != VMT_VAR) return false;  // a static type without an operation: the pair fails
        text = texts.malformed;
        break;
    default: return false;
    }
    if (prefix[0]) VM_ErrorInFrame(frame, "%s %s", prefix, text);
    else VM_ErrorInFrame(frame, "%s", text);
    return true;
}

// Pops both operands, releasing what they held, and pushes the result.
inline uint8_t* Binary_Finish(uint8_t* sp, int bytes, uint32_t word, Operand* left, Operand* right,
                              const Result& result)
{
    Operand_Release(right);
    Operand_Release(left);
    return Result_Push(sp + bytes, word, result);
}

enum ArithOp { OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_REM, OP_MOD, OP_AND, OP_OR, OP_XOR, OP_SHL, OP_SHR };

// A new string of the left text followed by the right (a missing text is
// empty).
RefCountedString* String_Concat(const RefCountedString* left, const RefCountedString* right)
{
    int leftLength = left && left->text ? left->length : 0;
    int rightLength = right && right->text ? right->length : 0;
    RefCountedString* record = (RefCountedString*)MemoryManager_Alloc(sizeof(RefCountedString), __FILE__, __LINE__,
                                                                      false);
    record->text = (char*)MemoryManager_Alloc((size_t)leftLength + rightLength + 1, __FILE__, __LINE__, false);
    if (leftLength) memcpy(record->text, left->text, (size_t)leftLength);
    if (rightLength) memcpy(record->text + leftLength, right->text, (size_t)rightLength);
    record->text[leftLength + rightLength] = 0;
    // The single reference is for the stack entry that will carry the result.
    record->refCount = 1;
    record->length = leftLength + rightLength;
    return record;
}

// Joins count copies of the text in a new record. A negative or zero count, or a missing or empty
// text, gives a valid record with an empty text rather than a null pointer.
RefCountedString* String_Repeat(const RefCountedString* text, int64_t count)
{
    int length = text && text->text ? text->length : 0;
    if (count < 0 || length == 0) count = 0;
    int64_t total = (int64_t)length * count;
    if (total > INT32_MAX - 1) total = 0;  // no text of 2 GB or more
    RefCountedString* record = (RefCountedString*)MemoryManager_Alloc(sizeof(RefCountedString), __FILE__, __LINE__,
                                                                      false);
    record->text = (char*)MemoryManager_Alloc((size_t)total + 1, __FILE__, __LINE__, false);
    for (int64_t k = 0; k < total; k += length) memcpy(record->text + k, text->text, (size_t)length);
    record->text[total] = 0;
    record->refCount = 1;
    record->length = (int)total;
    return record;
}

// The computation of a binary operator on two operands that resolved to
// numbers. Returns false after a division-by-zero report.
inline bool Compute(ArithOp op, uint32_t word, const Operand& left, const Operand& right, Result* result,
                    VMExecFrame* frame, const OperatorTexts& texts)
{
    // The operands are widened to double or 64-bit below, and this type only decides how the
    // outcome is stored, so every operator shares one narrowing rule in Result_SetNumber.
    uint8_t type = NumericResult(left, right);
    switch (op) {
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
        if (type == RT_DOUBLE) {
            double a = AsDouble(left), b = AsDouble(right);
            result->type = RT_DOUBLE;
            result->d = op == OP_ADD ? a + b : op == OP_SUB ? a - b : a * b;
        } else {
            // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined.
            // The low 32 bits are the same as those of a 32-bit operation, so narrowing afterwards
            // is exact: 65536 * 65536 is 2^32 here and 0 as a 32-bit result.
            uint64_t a = (uint64_t)AsInt64(left), b = (uint64_t)AsInt64(right);
            uint64_t r = op == OP_ADD ? a + b : op == OP_SUB ? a - b : a * b;
            Result_SetNumber(result, type, 0, (int64_t)r);
        }
        return true;
    case OP_DIV:
        if (type == RT_DOUBLE) {
            result->type = RT_DOUBLE;
            // No zero test on this path: IEEE division by zero gives an infinity or NaN and
            // reports nothing, unlike the integer branch.
            result->d = AsDouble(left) / AsDouble(right);
            return true;
        } else {
            int64_t a = AsInt64(left), b = AsInt64(right);
            if (b == 0) {
                VM_ErrorInFrame(frame, "%s", texts.divideByZero);
                return false;
            }
            // Dividing the smallest 64-bit integer by -1 overflows and can trap the processor, so
            // -1 is handled as a wrapping negation, which returns that integer unchanged.
            int64_t q = b == -1 ? (int64_t)(0 - (uint64_t)a) : a / b;
            Result_SetNumber(result, type, 0, q);
            return true;
        }
    // Despite its name this yields the truncated integer quotient, not a remainder. Both operands
    // become integers first, so 7.9 and 2.5 are taken as 7 and 2 and give 3, stored as 3.0 because
    // an operand was a double. The zero test also comes after truncation, so a divisor of 0.5
    // counts as zero.
    case OP_REM: {
        int64_t a = AsInt64(left), b = AsInt64(right);
        if (b == 0) {
            VM_ErrorInFrame(frame, "%s", texts.divideByZero);
            return false;
        }
        int64_t q = b == -1 ? (int64_t)(0 - (uint64_t)a) : a / b;
        Result_SetNumber(result, type, (double)q, q);
        return true;
    }
    case OP_MOD:
        if (type == RT_DOUBLE) {
            double b = AsDouble(right);
            // Any divisor closer to zero than 1e-10 is treated as zero, on either side of it.
            // Otherwise fmod gives the result the sign of the left operand: 5.5 and 2 give 1.5,
            // -5.5 and 2 give -1.5.
            if (fabs(b) < 1e-10) {
                VM_ErrorInFrame(frame, "%s", texts.divideByZero);
                return false;
            }
            result->type = RT_DOUBLE;
            result->d = fmod(AsDouble(left), b);
            return true;
        } else {
            int64_t a = AsInt64(left), b = AsInt64(right);
            int64_t r;
            // A zero divisor is an error only when the operand widths differ. With two integers of
            // the same width the left operand comes back unchanged and nothing is reported, so 7
            // modulo 0 is 7.
            if (b == 0) {
                if (left.cls != right.cls) {  // int32 with int64
                    VM_ErrorInFrame(frame, "%s", texts.divideByZero);
                    return false;
                }
                r = a;
            } else {
                // Every integer is a multiple of -1, so the answer is known; computing it with %
                // could trap for the smallest 64-bit integer.
                r = b == -1 ? 0 : a % b;
            }
            Result_SetNumber(result, type, 0, r);
            return true;
        }
    case OP_AND:
    case OP_OR:
    case OP_XOR: {
        // A double operand is truncated for the bit operation and the outcome is converted back:
        // 6.9 and 3 under AND become 6 & 3, which is 2, pushed as 2.0.
        uint64_t a = (uint64_t)AsInt64(left), b = (uint64_t)AsInt64(right);
        uint64_t r = op == OP_AND ? (a & b) : op == OP_OR ? (a | b) : (a ^ b);
        Result_SetNumber(result, type, (double)(int64_t)r, (int64_t)r);
        return true;
    }
    case OP_SHL:
    case OP_SHR: {
        int64_t count = AsInt64(right);
        // The shift is done in 32 bits only for a 32-bit left operand whose count is not a 64-bit
        // integer. The count's type matters: int32 1 shifted left by an int32 40 uses 40 & 31 = 8
        // and gives 256, while a 64-bit count of 40 gives 2^40.
        bool narrow = left.cls == OC_INT32 && (right.cls == OC_DOUBLE || right.cls == OC_INT32);
        int64_t r;
        if (narrow) {
            // Masking keeps the count inside the operand's width, since a larger or negative shift
            // is undefined in C++. A count of 33 shifts by 1, and -1 shifts by 31.
            int shift = (int)(count & 31);
            int32_t v = op == OP_SHL ? (int32_t)((uint32_t)left.i << shift) : (left.i >> shift);
            if (op == OP_SHR && (word & 0x8000)) v &= 0x7FFFFFFF;
            r = v;
        } else {
            int shift = (int)(count & 63);
            int64_t a = AsInt64(left);
            r = op == OP_SHL ? (int64_t)((uint64_t)a << shift) : (a >> shift);
            if (op == OP_SHR && (word & 0x8000)) r &= INT64_MAX;
        }
        Result_SetNumber(result, type, (double)r, r);
        return true;
    }
    }
    return false;
}

inline bool IsStaticBoolPair(const Operand& left, const Operand& right)
{
    return left.cls == OC_BOOL && right.cls == OC_BOOL;
}

// Reads both operands, tries the operations from the most common to the rarest, and leaves on
// every path through Binary_Finish, which keeps the stack balanced and releases each operand once.
// Only the operand classes choose the operation; the type fields of the word decide the size of
// the entry that is pushed.
uint8_t* Binary_Typed(ArithOp op, uint32_t word, uint8_t* sp, VMExecFrame* frame, const OperatorTexts& texts)
{
    Operand right, left;
    int bytes = Operand_Read(&right, VMI_Type1(word), sp);
    bytes += Operand_Read(&left, VMI_Type2(word), sp + bytes);
    Result result;
    result.type = RT_NONE;

    // The common pairs first: numbers.
    if (IsNumber(left.cls) && IsNumber(right.cls)) {
        // The return value is not needed: after a division-by-zero report Compute has left the
        // result at RT_NONE, which pushes an undefined value or zeros.
        Compute(op, word, left, right, &result, frame, texts);
        return Binary_Finish(sp, bytes, word, &left, &right, result);
    }

    bool logic = op == OP_AND || op == OP_OR || op == OP_XOR;
    if (logic && IsStaticBoolPair(left, right)) {
        // AND and OR count only the exact integer 1 as true, while XOR counts anything but 0. With
        // the entries 2 and 0, OR gives 0 and XOR gives 1.
        bool a = left.i == 1, b = right.i == 1;
        if (op == OP_XOR) a = left.i != 0, b = right.i != 0;
        result.type = RT_INT32;
        result.i = op == OP_AND ? (a && b) : op == OP_OR ? (a || b) : (a != b);
        return Binary_Finish(sp, bytes, word, &left, &right, result);
    }
    if (logic) {
        // A static bool is a 32-bit integer here.
        if (left.cls == OC_BOOL) left.cls = OC_INT32;
        if (right.cls == OC_BOOL) right.cls = OC_INT32;
        if (IsNumber(left.cls) && IsNumber(right.cls)) {
            Compute(op, word, left, right, &result, frame, texts);
            return Binary_Finish(sp, bytes, word, &left, &right, result);
        }
    }

    // Both operands are checked even when the first fails, so a pair of bad operands gives a
    // report for each, the right one first. Calling Operand_Check on the left of the || is what
    // keeps the second check from being skipped.
    bool failed = Operand_Check(frame, right, true, texts);
    failed = Operand_Check(frame, left, false, texts) || failed;
    if (!failed) {
        if (op == OP_ADD && left.cls == OC_STRING && right.cls == OC_STRING) {
            result.type = RT_STRING;
            result.s = String_Concat(left.s, right.s);
            return Binary_Finish(sp, bytes, word, &left, &right, result);
        }
        if (op == OP_MUL && IsNumber(left.cls) && right.cls == OC_STRING) {
            result.type = RT_STRING;
            // The count is truncated: 2.9 times "ab" gives "abab". Only a number on the left and a
            // string on the right is accepted; the reverse order falls through to the execution
            // error.
            result.s = String_Repeat(right.s, left.cls == OC_DOUBLE ? VM_TruncToInt64(left.d) : AsInt64(left));
            return Binary_Finish(sp, bytes, word, &left, &right, result);
        }
    }
    VM_ErrorInFrame(frame, "%s", texts.executionError);
    return Binary_Finish(sp, bytes, word, &left, &right, result);
}

}  // namespace

// ---- binary operators ----

uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    // Kinds 1 and 2 belong to the object model here, while subtraction, multiplication, division
    // and modulo hand over only kind 1 and the bitwise and shift operators any kind but 0. The
    // test must come before Binary_Typed, which never looks at the kind.
    int kind = VMI_Kind(word);
    if (kind == 1 || kind == 2) return VMObject_Binary(VMOBJ_ADD, word, sp, frame);
    return Binary_Typed(OP_ADD, word, sp, frame, kAddTexts);
}

uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_Kind(word) == 1) return VMObject_Binary(VMOBJ_SUB, word, sp, frame);
    return Binary_Typed(OP_SUB, word, sp, frame, kSubTexts);
}

uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_Kind(word) == 1) return VMObject_Binary(VMOBJ_MUL, word, sp, frame);
    return Binary_Typed(OP_MUL, word, sp, frame, kMulTexts);
}

uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_Kind(word) == 1) return VMObject_Binary(VMOBJ_DIV, word, sp, frame);
    return Binary_Typed(OP_DIV, word, sp, frame, kDivTexts);
}

uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    return Binary_Typed(OP_REM, word, sp, frame, kRemTexts);
}

uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_Kind(word) == 1) return VMObject_Binary(VMOBJ_MOD, word, sp, frame);
    return Binary_Typed(OP_MOD, word, sp, frame, kModTexts);
}

uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_Kind(word) != 0) return VMObject_Binary(VMOBJ_AND, word, sp, frame);
    return Binary_Typed(OP_AND, word, sp, frame, kAndTexts);
}

uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_Kind(word) != 0) return VMObject_Binary(VMOBJ_OR, word, sp, frame);
    return Binary_Typed(OP_OR, word, sp, frame, kOrTexts);
}

uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_Kind(word) != 0) return VMObject_Binary(VMOBJ_XOR, word, sp, frame);
    return Binary_Typed(OP_XOR, word, sp, frame, kXorTexts);
}

uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_Kind(word) != 0) return VMObject_Binary(VMOBJ_SHL, word, sp, frame);
    return Binary_Typed(OP_SHL, word, sp, frame, kShlTexts);
}

uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    if (VMI_Kind(word) != 0) return VMObject_Binary(VMOBJ_SHR, word, sp, frame);
    return Binary_Typed(OP_SHR, word, sp, frame, kShrTexts);
}

// ---- unary operators (in place) ----

static void Unary_VariableError(VMExecFrame* frame, const char* name, uint32_t kind, bool notForm)
{
    if (notForm) {
        if (kind == KIND_STRING) VM_ErrorInFrame(frame, "DoNot :: Execution Engine - Cannot operate on string type");
        else if (kind == KIND_ARRAY) VM_ErrorInFrame(frame, "DoNot :: illegal array use");
        else VM_ErrorInFrame(frame, "DoNot :: Malformed variable");
        return;
    }
    switch (kind) {
    case KIND_STRING: VM_ErrorInFrame(frame, "%s :1: Execution Engine - Cannot operate on string type", name); break;
    case KIND_ARRAY: VM_ErrorInFrame(frame, "%s :1: illegal array use", name); break;
    case KIND_PTR: VM_ErrorInFrame(frame, "%s :1: illegal pointer use", name); break;
    case KIND_UNDEFINED: VM_ErrorInFrame(frame, "%s :1: undefined value", name); break;
    default: VM_ErrorInFrame(frame, "%s :1: Malformed variable", name); break;
    }
}

// Works on the entry where it lies. Its size does not change, so the same stack pointer is
// returned, and after an error the entry is left as it was with whatever it holds.
uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int kind = VMI_Kind(word);
    int type = VMI_Type1(word);
    if (kind == 1 || kind == 2) return VMObject_Neg(word, sp, frame);
    switch (type) {
    case VMT_DOUBLE: sp[7] ^= 0x80; break;  // the sign bit: NaN stays NaN, 0 becomes -0
    case VMT_FLOAT: sp[3] ^= 0x80; break;
    case VMT_INT:
    // Subtracting from zero as unsigned avoids signed overflow: the smallest integer negates to
    // itself. A static bool is negated as an integer too, so 1 becomes -1.
    case VMT_BOOL: VMStack_WriteInt(sp, (int32_t)(0 - (uint32_t)VMStack_ReadInt(sp))); break;
    case VMT_LONG: VMStack_WriteInt64(sp, (int64_t)(0 - (uint64_t)VMStack_ReadInt64(sp))); break;
    case VMT_STRING: VM_ErrorInFrame(frame, "DoNeg :: Execution Engine - Cannot operate on string type"); break;
    case VMT_VAR: {
        RValue value = VMStack_ReadValue(sp);
        switch (value.kind) {
        case KIND_REAL:
        // The payload is at the start of the value, so flipping the top bit of its eighth byte
        // negates the double without writing the value back.
        case KIND_BOOL: sp[7] ^= 0x80; break;
        case KIND_INT32: value.v32 = (int32_t)(0 - (uint32_t)value.v32); VMStack_WriteValue(sp, &value); break;
        case KIND_INT64: value.v64 = (int64_t)(0 - (uint64_t)value.v64); VMStack_WriteValue(sp, &value); break;
        default: Unary_VariableError(frame, "DoNeg", value.kind, false); break;
        }
        break;
    }
    default: break;
    }
    return sp;
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int kind = VMI_Kind(word);
    int type = VMI_Type1(word);
    if (kind == 1 || kind == 2) return VMObject_Not(word, sp, frame);
    switch (type) {
    case VMT_DOUBLE:
        // The complement is taken on the truncated integer and converted back, so 5.7 becomes 5,
        // then -6, and is stored as -6.0.
        VMStack_WriteDouble(sp, (double)~VM_TruncToInt64(VMStack_ReadDouble(sp)));
        break;
    case VMT_FLOAT: {
        float value;
        memcpy(&value, sp, 4);
        value = (float)~VM_TruncToInt32(value);
        memcpy(sp, &value, 4);
        break;
    }
    case VMT_INT: VMStack_WriteInt(sp, ~VMStack_ReadInt(sp)); break;
    case VMT_LONG: VMStack_WriteInt64(sp, ~VMStack_ReadInt64(sp)); break;
    // A static bool gets a logical not, so 1 becomes 0 and any other nonzero entry does too; the
    // integer complement of 1 would be -2, which is still nonzero.
    case VMT_BOOL: VMStack_WriteInt(sp, VMStack_ReadInt(sp) == 0 ? 1 : 0); break;
    case VMT_STRING: VM_ErrorInFrame(frame, "DoNot :: Execution Engine - Cannot operate on string type"); break;
    case VMT_VAR: {
        RValue value = VMStack_ReadValue(sp);
        switch (value.kind) {
        case KIND_REAL:
        case KIND_BOOL: value.val = (double)~VM_TruncToInt64(value.val); break;
        case KIND_INT32: value.v32 = ~value.v32; break;
        case KIND_INT64: value.v64 = ~value.v64; break;
        // Leaves before the write below, so a string or array in the value stays on the stack
        // untouched and keeps its ownership.
        default: Unary_VariableError(frame, "DoNot", value.kind, true); return sp;
        }
        VMStack_WriteValue(sp, &value);
        break;
    }
    default: break;
    }
    return sp;
}

// ---- comparison ----

namespace {

enum CompareClass : uint8_t { CC_NUMBER, CC_STRING, CC_UNDEFINED, CC_OTHER };

// An operand reduced to what Compare needs. The text is borrowed from the operand's string record,
// so the operands may be released only after the comparison. A null text with CC_STRING compares
// as an empty string.
struct Comparand {
    uint8_t cls;
    double number;
    const char* text;
};

// Resolves one comparison operand; false after a malformed-variable report.
bool Comparand_Resolve(Comparand* out, const Operand& op, VMExecFrame* frame, bool right)
{
    out->text = nullptr;
    switch (op.type) {
    case VMT_DOUBLE: out->cls = CC_NUMBER; out->number = op.d; return true;
    case VMT_INT:
    case VMT_BOOL: out->cls = CC_NUMBER; out->number = op.i; return true;
    case VMT_LONG: out->cls = CC_NUMBER; out->number = (double)op.l; return true;
    case VMT_STRING:
        out->cls = CC_STRING;
        out->text = op.s ? op.s->text : nullptr;
        return true;
    case VMT_VAR: break;
    // A static type without a case here is not an error. It becomes CC_OTHER, for which Compare
    // finds only kind 4 true.
    default: out->cls = CC_OTHER; return true;
    }
    const RValue& value = op.value;
    switch (value.kind) {
    case KIND_REAL:
    case KIND_BOOL: out->cls = CC_NUMBER; out->number = value.val; return true;
    case KIND_INT32: out->cls = CC_NUMBER; out->number = value.v32; return true;
    case KIND_STRING:
        out->cls = CC_STRING;
        out->text = value.pRefString ? value.pRefString->text : nullptr;
        return true;
    case KIND_UNDEFINED: out->cls = CC_UNDEFINED; return true;
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_OBJECT:
    case KIND_INT64: out->cls = CC_NUMBER; out->number = (double)value.v64; return true;
    default:
        VM_ErrorInFrame(frame, right ? "DoSet :1: Malformed variable" : "DoSet :2: Malformed variable");
        out->cls = CC_OTHER;
        return false;
    }
}

// The kinds 1 to 6 mean less, less or equal, equal, not equal, greater or equal, and greater.
// Numbers are compared through their difference, so that VM_CompareNumbers can apply its
// tolerance, and strings byte by byte with strcmp.
bool Compare(int kind, const Comparand& left, const Comparand& right)
{
    if (left.cls == CC_NUMBER && right.cls == CC_NUMBER) return VM_CompareNumbers(kind, left.number - right.number);
    if (left.cls == CC_STRING && right.cls == CC_STRING) {
        int c = strcmp(left.text ? left.text : "", right.text ? right.text : "");
        switch (kind) {
        case 1: return c < 0;
        case 2: return c <= 0;
        case 3: return c == 0;
        case 4: return c != 0;
        case 5: return c >= 0;
        case 6: return c > 0;
        default: return false;
        }
    }
    // Two undefined values are equal, so the three kinds that include equality hold.
    if (left.cls == CC_UNDEFINED && right.cls == CC_UNDEFINED) return kind == 2 || kind == 3 || kind == 5;
    // Operands of different classes have no order: a number and a string are unequal, and every
    // other kind is false, including both less and greater.
    return kind == 4;
}

}  // namespace

uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int kind = VMI_Kind(word);
    // The kinds below 7 are the comparisons Compare understands; the rest go to the object model
    // before any operand is read here.
    if (kind >= 7) return VMObject_Compare(word, sp, frame);
    Operand right, left;
    int bytes = Operand_Read(&right, VMI_Type1(word), sp);
    bytes += Operand_Read(&left, VMI_Type2(word), sp + bytes);
    bool truth;
    if (right.cls == OC_INT32 && left.cls == OC_INT32) {
        // Integers differ by at least 1, more than any epsilon the setter allows.
        Comparand l = {CC_NUMBER, (double)left.i, nullptr}, r = {CC_NUMBER, (double)right.i, nullptr};
        truth = Compare(kind, l, r);
    } else {
        Comparand l, r;
        bool known = Comparand_Resolve(&r, right, frame, true);
        // Comparand_Resolve stands before && so that the left operand is resolved, and reported if
        // malformed, even when the right one already failed.
        known = Comparand_Resolve(&l, left, frame, false) && known;
        // A malformed operand makes the comparison false for every kind, even for not equal.
        truth = known ? Compare(kind, l, r) : false;
    }
    Operand_Release(&right);
    Operand_Release(&left);
    // The truth value is a 4-byte entry written at the top end of the popped operands. Two 16-byte
    // values move sp up by 28, and two ints move it up by 4.
    sp += bytes - 4;
    VMStack_WriteInt(sp, truth ? 1 : 0);
    return sp;
}
