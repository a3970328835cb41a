/*
 * Calls the object mode operators directly on a small hand-made stack, without running any
 * bytecode. A test writes its operands at the upper end of the buffer, builds an instruction word
 * and passes both to the operator. The returned stack pointer shows how many bytes went in and
 * came out, and the result is read from there. Errors do not come back as C++ exceptions: they
 * wait in PendingException, where the tests look for them.
 */
#include "vm/VM_ObjectMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "JSTestSupport.h"
#include "vm/VMBuffer.h"

namespace {

using jstest::JSTest;
using jstest::KindValue;
using jstest::RealValue;
using jstest::StringValue;
using jstest::TextOf;

// A word of handler slot 0 with the mode in bits 8-11 and the two types.
uint32_t Word(int mode, int type1, int type2 = 0)
{
    // The fields are not masked, so mode and type1 must each stay below 16 or they spill into the
    // next field. Mode 2, for example, contributes 0x200.
    return (uint32_t)(type2 << 20) | (uint32_t)(type1 << 16) | (uint32_t)(mode << 8);
}

class VMObjectModeTest : public JSTest {
protected:
    // The stack grows downwards, so Top() is one past the last byte and pushed values lie below
    // it.
    alignas(16) uint8_t stack_[256];
    uint8_t* Top() { return stack_ + sizeof stack_; }

    // Pushes two 16-byte values (left below right) and runs a binary form.
    RValue Binary(VMObjectOperator op, int mode, RValue left, RValue right)
    {
        // The left operand is pushed first and so has the higher address.
        uint8_t* sp = Top() - 32;
        VMStack_WriteValue(sp + 16, &left);
        VMStack_WriteValue(sp, &right);
        uint8_t* end = VMObject_Binary(op, Word(mode, VMT_VAR, VMT_VAR), sp, nullptr);
        // Two 16-byte operands are replaced by one 16-byte result. A text result belongs to the
        // caller, who has to release it.
        EXPECT_EQ(end, Top() - 16);
        return VMStack_ReadValue(end);
    }

    // The comparison kind travels in the mode bits, and the answer is a 4-byte int entry instead
    // of a full value.
    int Compare(int kind, RValue left, RValue right)
    {
        uint8_t* sp = Top() - 32;
        VMStack_WriteValue(sp + 16, &left);
        VMStack_WriteValue(sp, &right);
        uint8_t* end = VMObject_Compare(Word(kind, VMT_VAR, VMT_VAR), sp, nullptr);
        EXPECT_EQ(end, Top() - 4);
        return VMStack_ReadInt(end);
    }
};

TEST_F(VMObjectModeTest, ArithmeticAndBitwiseGiveReals)
{
    // Bitwise rows work on 32 bits: 4294967297 is 2^32 + 1 and is cut to 1, and 1 | 2 = 3. A shift
    // by 33 acts as a shift by 1, and -8 >> 1 keeps its sign. The remainder takes the sign of the
    // left operand, so -7 mod 3 is -1.
    struct Case {
        VMObjectOperator op;
        int mode;
        double left, right, expected;
    } cases[] = {
        {VMOBJ_ADD, 2, 1.5, 2, 3.5},       {VMOBJ_SUB, 1, 1, 3, -2},         {VMOBJ_MUL, 1, 4, 2.5, 10},
        {VMOBJ_DIV, 1, 1, 0, INFINITY},    {VMOBJ_MOD, 1, -7, 3, -1},        {VMOBJ_MOD, 1, 5, INFINITY, 5},
        {VMOBJ_AND, 1, 6, 3, 2},           {VMOBJ_OR, 1, 4294967297.0, 2, 3}, {VMOBJ_XOR, 1, 5, 1, 4},
        {VMOBJ_SHL, 1, 1, 33, 2},          {VMOBJ_SHR, 1, -8, 1, -4},        {VMOBJ_ADD, 1, 2, 2, 4},
    };
    for (const Case& c : cases) {
        RValue result = Binary(c.op, c.mode, RealValue(c.left), RealValue(c.right));
        ASSERT_EQ(RValue_Kind(&result), KIND_REAL) << c.op;
        EXPECT_EQ(result.val, c.expected) << c.op << " " << c.left << " " << c.right;
    }
    // Kept out of the table because NaN is not equal to itself and EXPECT_EQ would fail.
    RValue nan = Binary(VMOBJ_MOD, 1, RealValue(1), RealValue(0));
    EXPECT_TRUE(std::isnan(nan.val));
}

TEST_F(VMObjectModeTest, ScriptAdditionJoinsTexts)
{
    RValue joined = Binary(VMOBJ_ADD, 1, StringValue("n="), RealValue(1.5));
    EXPECT_EQ(TextOf(joined), "n=1.5");
    RValue_Release(&joined);
    // Null is joined as the word "null", not as zero or nothing.
    joined = Binary(VMOBJ_ADD, 1, KindValue(KIND_NULL), StringValue("!"));
    EXPECT_EQ(TextOf(joined), "null!");
    RValue_Release(&joined);
    RValue numeric = Binary(VMOBJ_ADD, 2, StringValue("2"), RealValue(1));  // numeric add converts the text
    EXPECT_EQ(numeric.val, 3.0);
}

TEST_F(VMObjectModeTest, UnsetOperandsThrowReferenceErrors)
{
    struct Case {
        VMObjectOperator op;
        int mode;
        bool leftUnset;
        const char* message;
    } cases[] = {
        {VMOBJ_ADD, 2, true, "could not find variable before '+'"},
        {VMOBJ_ADD, 1, false, "could not find variable after '+' operator"},
        {VMOBJ_MUL, 1, false, "could not find lhs variable on multiply"},
        {VMOBJ_SHR, 1, true, "could not find variable before '>>'"},
    };
    for (const Case& c : cases) {
        // One side is unset and the other is a real 1, so the message has to come from the side
        // under test.
        RValue unset = KindValue(KIND_UNSET);
        RValue result = Binary(c.op, c.mode, c.leftUnset ? unset : RealValue(1), c.leftUnset ? RealValue(1) : unset);
        EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
        EXPECT_EQ(ThrownMessage(), c.message);
        RValue* name = TNObjectBase_FindOwnValue(PendingException.value.pObj, "name");
        EXPECT_EQ(TextOf(*name), "ReferenceError");
        // Clears the pending error, so the next case cannot pass on the message of this one.
        JS_ExceptionReset();
    }
}

TEST_F(VMObjectModeTest, ComparisonKinds)
{
    RValue a = StringValue("a");
    RValue b = StringValue("b");
    struct Case {
        // Every ordering against NaN is false, which is why the rows of kinds 7 and 9 with NaN
        // expect 0.
        int kind;
        RValue left, right;
        int expected;
    } cases[] = {
        {7, RealValue(1), RealValue(2), 1},   {7, RealValue(NAN), RealValue(2), 0}, {8, RealValue(3), RealValue(2), 1},
        {9, RealValue(2), RealValue(2), 1},   {9, RealValue(NAN), RealValue(2), 0}, {10, RealValue(1), RealValue(2), 0},
        {10, a, b, 0},                        {10, b, a, 1},                        {12, KindValue(KIND_NULL), KindValue(KIND_UNDEFINED), 1},
        {13, RealValue(1), RealValue(1), 0},  {14, KindValue(KIND_INT32, 3), RealValue(3), 1},
        {15, KindValue(KIND_NULL), KindValue(KIND_UNDEFINED), 1},
    };
    for (const Case& c : cases) {
        // The comparison gets references of its own, so the strings a and b last through both rows
        // that use them and are released once at the end.
        RValue left = RValue_TakeReference(&c.left);
        RValue right = RValue_TakeReference(&c.right);
        EXPECT_EQ(Compare(c.kind, left, right), c.expected) << c.kind;
    }
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(VMObjectModeTest, InLooksAlongTheChain)
{
    TNObjectBase* parent = NewObject();
    TNObjectBase* child = NewObject();
    // The child has no "inherited" of its own; the lookup must follow this link to the parent to
    // answer 1.
    TNObjectBase_AddObject(child, "[[Prototype]]", parent, 0);
    TNObjectBase_AddReal(parent, "inherited", 1, 7);
    EXPECT_EQ(Compare(11, StringValue("inherited"), jstest::ObjectValue(child)), 1);
    EXPECT_EQ(Compare(11, StringValue("missing"), jstest::ObjectValue(child)), 0);
    // A right side that is no object still leaves a 0 on the stack, besides the pending error.
    EXPECT_EQ(Compare(11, StringValue("x"), RealValue(1)), 0);
    EXPECT_EQ(ThrownMessage(), "right-hand side of in operator must be an object");
}

TEST_F(VMObjectModeTest, UnaryFormsAndConversions)
{
    // Mode 2 of the negation form returns its operand unchanged, 2 for 2. Not flips the bits of a
    // 32-bit integer: 5 gives -6, and 2^32 + 1 is cut to 1 and gives -2.
    struct Case {
        int mode;
        bool isNot;
        double value;
        double expected;
    } cases[] = {{1, false, 2, -2}, {2, false, 2, 2}, {2, true, 5, -6}, {2, true, 4294967296.0 + 1, -2}};
    for (const Case& c : cases) {
        // The operand takes 8 bytes but the result is a 16-byte value, so the stack grows by 8 and
        // the pointer moves down.
        uint8_t* sp = Top() - 8;
        memcpy(sp, &c.value, 8);
        uint32_t word = Word(c.mode, VMT_DOUBLE);
        uint8_t* end = c.isNot ? VMObject_Not(word, sp, nullptr) : VMObject_Neg(word, sp, nullptr);
        ASSERT_EQ(end, Top() - 16);
        EXPECT_EQ(VMStack_ReadValue(end).val, c.expected);
    }
    // Logical not of a string variable: a 4-byte bool entry.
    uint8_t* sp = Top() - 16;
    RValue empty = StringValue("");
    VMStack_WriteValue(sp, &empty);
    // Here the entry shrinks from 16 bytes to 4, so the pointer moves up by 12.
    uint8_t* end = VMObject_Not(Word(1, VMT_VAR), sp, nullptr);
    ASSERT_EQ(end, Top() - 4);
    EXPECT_EQ(VMStack_ReadInt(end), 1);

    // Conversions: bit 8 to a bool entry, bit 9 to a real.
    sp = Top() - 4;
    // 7 must come out as exactly 1, so the conversion cannot simply pass the int through.
    VMStack_WriteInt(sp, 7);
    end = VMObject_Conv(Word(1, VMT_INT), sp, nullptr);
    ASSERT_EQ(end, Top() - 4);
    EXPECT_EQ(VMStack_ReadInt(end), 1);
    sp = Top() - 16;
    // The blanks around the digits must not stop the text from reading as 12.
    RValue text = StringValue(" 12 ");
    VMStack_WriteValue(sp, &text);
    end = VMObject_Conv(Word(2, VMT_VAR), sp, nullptr);
    ASSERT_EQ(end, Top() - 16);
    EXPECT_EQ(VMStack_ReadValue(end).val, 12.0);
}

}  // namespace
