/*
 * Checks a priority queue that keeps values and priorities in two parallel arrays and searches
 * them for the smallest or largest priority. The arrays are not sorted: a removal moves the last
 * pair into the gap, so the storage order changes and later ties depend on it. Tests therefore
 * compare the storage order as well as the results. Reference counts show that copying and
 * clearing release what a queue held, and the last tests cover the text form.
 */
#include "core/CDS_Priority.h"

#include <gtest/gtest.h>

#include "core/DS_Core.h"
#include "core/DS_TestSupport.h"

namespace {

// Releases both arguments after the queue has taken its own references, so callers can pass newly
// made values inline.
void AddPair(CDS_Priority* queue, RValue value, RValue priority)
{
    queue->Add(&value, &priority);
    RValue_Release(&value);
    RValue_Release(&priority);
}

// Storage order as "value:priority" items, for strings and reals.
std::string Pairs(const CDS_Priority& queue)
{
    std::string text;
    for (int i = 0; i < queue.count; i++) {
        const RValue& value = queue.values[i];
        text += value.kind == KIND_STRING ? value.pRefString->text : std::to_string((int)value.val);
        // The cast drops fractions, so a priority of 1.5 would print as 1. Tests that compare this
        // text use whole numbers.
        text += ":" + std::to_string((int)queue.priorities[i].val) + " ";
    }
    return text;
}

TEST(CDSPriority, TiesGoToTheFirstPairAndRemovalMovesTheLast)
{
    CDS_Priority queue;
    AddPair(&queue, Str("a"), Real(5));
    AddPair(&queue, Str("b"), Real(5));
    AddPair(&queue, Str("c"), Real(9));
    EXPECT_STREQ(queue.FindMin()->pRefString->text, "a");
    EXPECT_STREQ(queue.FindMax()->pRefString->text, "c");
    RValue out = Undefined();
    // Both a and b have priority 5, and a is taken because it is stored first. The last pair, c:9,
    // then fills slot 0, which puts it before b.
    queue.DeleteMin(&out);
    EXPECT_STREQ(out.pRefString->text, "a");
    EXPECT_EQ(Pairs(queue), "c:9 b:5 ");
    EXPECT_STREQ(queue.FindMin()->pRefString->text, "b");
    queue.DeleteMax(&out);
    EXPECT_STREQ(out.pRefString->text, "c");
    EXPECT_EQ(Pairs(queue), "b:5 ");
    RValue_Release(&out);
}

TEST(CDSPriority, EqualityActsOnTheFirstMatchingPairOnly)
{
    CDS_Priority queue;
    AddPair(&queue, Str("x"), Real(1));
    AddPair(&queue, Str("y"), Real(2));
    AddPair(&queue, Str("x"), Real(3));
    RValue x = Str("x");
    RValue missing = Str("z");
    EXPECT_EQ(queue.FindPriority(&x)->val, 1.0);
    EXPECT_EQ(queue.FindPriority(&missing), nullptr);
    RValue seven = Real(7);
    queue.ChangePriority(&x, &seven);
    EXPECT_EQ(Pairs(queue), "x:7 y:2 x:3 ");
    // The first x, now with priority 7, is removed and the last pair, x:3, moves into its slot.
    // The remaining x is therefore the other pair, not a leftover of the removed one.
    queue.DeleteValue(&x);
    EXPECT_EQ(Pairs(queue), "x:3 y:2 ");
    queue.DeleteValue(&missing);
    EXPECT_EQ(queue.Size(), 2);
    RValue_Release(&x);
    RValue_Release(&missing);
}

TEST(CDSPriority, PrioritiesCompareUnderThePrecision)
{
    CDS_Priority queue;
    // This priority is larger than the next by only 0.000000001, which counts as equal. The tie
    // goes to the pair stored first, while an exact comparison would have chosen the second.
    AddPair(&queue, Str("first"), Real(1.000000001));
    AddPair(&queue, Str("second"), Real(1.0));
    AddPair(&queue, Str("text"), Str("a"));
    AddPair(&queue, Str("three"), Real(3));
    EXPECT_STREQ(queue.FindMin()->pRefString->text, "first");
    // A real orders before a string.
    EXPECT_STREQ(queue.FindMax()->pRefString->text, "text");
}

TEST(CDSPriority, EmptyQueueGivesNullAndRealZero)
{
    CDS_Priority queue;
    EXPECT_EQ(queue.FindMin(), nullptr);
    EXPECT_EQ(queue.FindMax(), nullptr);
    // The output starts as a string to show that an empty queue still writes it: it becomes real 0
    // instead of keeping the old value.
    RValue out = Str("old");
    queue.DeleteMin(&out);
    EXPECT_EQ(out.kind, KIND_REAL);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_TRUE(queue.Empty());
}

TEST(CDSPriority, AssignCopiesStorageOrderAndReferences)
{
    CDS_Priority source;
    RValue text = Str("v");
    for (int i = 0; i < 17; i++) {
        RValue priority = Real(i);
        source.Add(&text, &priority);
    }
    CDS_Priority copy;
    copy.Assign(&source);
    // Assigning a queue to itself must not release its pairs before copying them. The counts below
    // would show it.
    copy.Assign(&copy);
    EXPECT_EQ(copy.count, 17);
    EXPECT_EQ(copy.valueCapacity, 32);
    // One reference for the local variable, 17 for the source and 17 for the copy make 35.
    EXPECT_EQ(text.pRefString->refCount, 35);
    EXPECT_EQ(Pairs(copy), Pairs(source));
    // A null source empties the queue and also brings its capacity down to 0. The copy's 17
    // references are gone after this, and Clear on the source removes the other 17.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(copy.valueCapacity, 0);
    source.Clear();
    EXPECT_EQ(text.pRefString->refCount, 1);
    RValue_Release(&text);
}

// A copy over a queue of any size, from an empty, a smaller and a larger
// source, holds the source's pairs in blocks of the source's sizes, and the
// pairs it held are released.
TEST(CDSPriority, AssignOverAQueueOfAnySizeTakesTheSourcesSizes)
{
    // The sizes include an empty queue and, with 17 and 40, queues that outgrow 16 pairs. Each
    // pairing uses new queues and strings, so the counts start from 1 every time.
    const int sizes[] = {0, 1, 3, 17, 40};
    for (int destination : sizes) {
        for (int from : sizes) {
            SCOPED_TRACE(std::to_string(destination) + " <- " + std::to_string(from));
            RValue held = Str("held"), copied = Str("copied");
            CDS_Priority copy, source;
            for (int i = 0; i < destination; i++) {
                RValue priority = Real(i);
                copy.Add(&held, &priority);
            }
            for (int i = 0; i < from; i++) {
                RValue priority = Real(i);
                source.Add(&copied, &priority);
            }
            copy.Assign(&source);
            EXPECT_EQ(copy.count, from);
            EXPECT_EQ(copy.valueCapacity, source.valueCapacity);
            EXPECT_EQ(copy.priorityCapacity, source.priorityCapacity);
            EXPECT_EQ(Pairs(copy), Pairs(source));
            // Only the local reference is left, so the destination released each pair it held,
            // whatever the size of the source.
            EXPECT_EQ(held.pRefString->refCount, 1);
            // The local variable holds one reference and each queue holds one per pair: with 17
            // pairs that is 1 + 17 + 17 = 35.
            EXPECT_EQ(copied.pRefString->refCount, 1 + 2 * from);
            RValue_Release(&held);
            RValue_Release(&copied);
        }
    }
}

TEST(CDSPriority, TextFormListsPrioritiesThenValues)
{
    CDS_Priority queue;
    AddPair(&queue, Str("a"), Real(1));
    AddPair(&queue, Str("b"), Real(2));
    AddPair(&queue, Str("c"), Real(3));
    RValue a = Str("a");
    // Removing a moves c into slot 0. The text then has to follow the storage order c, b, which
    // differs from the order of insertion.
    queue.DeleteValue(&a);
    RValue_Release(&a);
    std::string text = TakeText(queue.WriteToString());
    EXPECT_EQ(text, HexU32(502) + HexU32(2) + RealHex(3) + RealHex(2) + StringHex("c") + StringHex("b"));

    CDS_Priority target;
    AddPair(&target, Real(1), Real(1));
    EXPECT_EQ(target.ReadFromString(text.c_str(), false), 1);
    EXPECT_EQ(Pairs(target), "c:3 b:2 ");
    // Reading sizes both arrays to exactly the count in the text, without spare room for growth.
    EXPECT_EQ(target.valueCapacity, 2);
    EXPECT_EQ(target.priorityCapacity, 2);
}

TEST(CDSPriority, RefusedOrDamagedTextLeavesTheQueueAlone)
{
    // In order: a leading number other than the queue's 502, no text at all, a count of 4 with
    // only two priorities, and a string that claims 400 bytes but supplies four.
    const std::string cases[] = {
        HexU32(602) + HexU32(0) + HexU32(0),
        "",
        HexU32(502) + HexU32(4) + RealHex(1) + RealHex(2),
        HexU32(502) + HexU32(1) + RealHex(1) + HexU32(KIND_STRING) + HexU32(400) + "41424344",
    };
    CDS_Priority queue;
    AddPair(&queue, Str("kept"), Real(4));
    for (const std::string& text : cases) {
        EXPECT_EQ(queue.ReadFromString(text.c_str(), false), 0) << text;
        // Stops the test if the pair is gone, because the next check reads slot 0 directly.
        ASSERT_EQ(queue.Size(), 1) << text;
        EXPECT_STREQ(queue.values[0].pRefString->text, "kept") << text;
    }
}

}  // namespace
