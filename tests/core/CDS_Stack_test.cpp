/*
 * Checks that the stack grows by 16 slots, holds one string reference for each slot in use and
 * reads back its own text form. That form is the identifier 102, the count and the values from the
 * bottom up; unlike the queue's it carries no capacity. A failed read must leave the old contents
 * as they were.
 */
#include "core/CDS_Stack.h"

#include <gtest/gtest.h>

#include "core/DS_Core.h"
#include "core/DS_TestSupport.h"

namespace {

void PushReal(CDS_Stack* stack, double real)
{
    RValue value = Real(real);
    stack->Push(&value);
}

TEST(CDSStack, PushesGrowBySixteenAndPopInReverse)
{
    CDS_Stack stack;
    for (int i = 1; i <= 17; i++) PushReal(&stack, i);
    EXPECT_EQ(stack.capacity, 32);
    EXPECT_EQ(stack.Size(), 17);
    RValue out = Undefined();
    for (int i = 17; i >= 1; i--) {
        ASSERT_TRUE(stack.Pop(&out));
        EXPECT_EQ(out.val, i);
    }
    EXPECT_FALSE(stack.Pop(&out));
    EXPECT_EQ(stack.Top(), nullptr);
    EXPECT_EQ(stack.Empty(), 1);
}

TEST(CDSStack, HoldsOneReferencePerStringAndHandsItOnWhenPopped)
{
    CDS_Stack stack;
    RValue text = Str("shared");
    stack.Push(&text);
    EXPECT_EQ(text.pRefString->refCount, 2);
    RValue out = Undefined();
    ASSERT_TRUE(stack.Pop(&out));
    // Pop moves the stack's reference into out instead of adding one, so the count stays 2 until
    // out is released.
    EXPECT_EQ(out.pRefString, text.pRefString);
    EXPECT_EQ(text.pRefString->refCount, 2);
    RValue_Release(&out);
    EXPECT_EQ(text.pRefString->refCount, 1);
    stack.Push(&text);
    stack.Clear();
    EXPECT_EQ(text.pRefString->refCount, 1);
    EXPECT_EQ(stack.capacity, 0);
    EXPECT_EQ(stack.items, nullptr);
    RValue_Release(&text);
}

TEST(CDSStack, CopySharesValuesAndStaysApart)
{
    CDS_Stack a;
    CDS_Stack b;
    RValue text = Str("s");
    b.Push(&text);
    PushReal(&b, 2);
    a.Copy(&b);
    // One reference each for text, b and a.
    EXPECT_EQ(text.pRefString->refCount, 3);
    PushReal(&b, 3);
    EXPECT_EQ(a.Size(), 2);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(a.Top()->val, 2.0);
    // A self-copy must change nothing: releasing the old contents first would lose the values
    // being copied.
    a.Copy(&a);
    EXPECT_EQ(a.Size(), 2);
    EXPECT_EQ(a.items[0].pRefString, text.pRefString);
    RValue_Release(&text);
}

TEST(CDSStack, TextFormWritesCountThenValuesBottomFirst)
{
    CDS_Stack stack;
    PushReal(&stack, 1);
    RValue text = Str("a");
    stack.Push(&text);
    RValue_Release(&text);
    // 66 hex is 102, then come count 2, kind 0 with the double 1.0, and kind 1 with length 1 and
    // the byte 61.
    EXPECT_EQ(TakeText(stack.WriteToString()), "660000000200000000000000000000000000F03F010000000100000061");

    CDS_Stack empty;
    EXPECT_EQ(TakeText(empty.WriteToString()), "6600000000000000");
}

TEST(CDSStack, ReadReplacesContentsWithCapacityOfTheCount)
{
    CDS_Stack source;
    for (int i = 1; i <= 2; i++) PushReal(&source, i);
    std::string text = TakeText(source.WriteToString());

    CDS_Stack target;
    for (int i = 0; i < 20; i++) PushReal(&target, 9);
    EXPECT_EQ(target.ReadFromString(text.c_str(), false), 1);
    EXPECT_EQ(target.Size(), 2);
    EXPECT_EQ(target.capacity, 2);
    EXPECT_EQ(target.Top()->val, 2.0);
    // Reading set the capacity to 2, so this push finds the stack full and adds 16 slots: 2 + 16 =
    // 18.
    PushReal(&target, 3);
    EXPECT_EQ(target.capacity, 18);

    std::string firstVersion = HexU32(101) + HexU32(1) + StringHex("old");
    EXPECT_EQ(target.ReadFromString(firstVersion.c_str(), false), 1);
    EXPECT_STREQ(target.Top()->pRefString->text, "old");
}

TEST(CDSStack, RefusedOrDamagedTextLeavesTheStackAlone)
{
    // The third text promises four values, at least 16 bytes of kind words, with only 12 bytes
    // there. The fourth has a count that would be -1 as a signed number. The last is good up to a
    // string that claims 50 bytes and has one.
    const std::string cases[] = {
        "",
        HexU32(202) + HexU32(0) + HexU32(0) + HexU32(0),
        HexU32(102) + HexU32(4) + RealHex(1),
        HexU32(102) + HexU32(0xFFFFFFFF),
        HexU32(102) + HexU32(2) + RealHex(1) + HexU32(KIND_STRING) + HexU32(50) + "41",
    };
    CDS_Stack stack;
    PushReal(&stack, 5);
    for (const std::string& text : cases) {
        EXPECT_EQ(stack.ReadFromString(text.c_str(), false), 0) << text;
        ASSERT_EQ(stack.Size(), 1) << text;
        EXPECT_EQ(stack.Top()->val, 5.0) << text;
    }
    EXPECT_EQ(stack.ReadFromString(nullptr, false), 0);
}

}  // namespace
