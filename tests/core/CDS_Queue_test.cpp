/*
 * Checks the queue by its head, tail and capacity fields and by its text form, the hex of a header
 * followed by each slot up to capacity, dequeued and unused ones included. Enqueue writes at tail
 * and Dequeue moves head on without clearing the slot, so comparing the whole text also shows what
 * lies outside the live range.
 */
#include "core/CDS_Queue.h"

#include <gtest/gtest.h>

#include "core/DS_Core.h"
#include "core/DS_TestSupport.h"

namespace {

void EnqueueReal(CDS_Queue* queue, double real)
{
    RValue value = Real(real);
    queue->Enqueue(&value);
}

// Tail comes before head: QueueHeader(3, 0, 32) is three live values from slot 0 in a capacity of
// 32.
std::string QueueHeader(int tail, int head, int capacity)
{
    return HexU32(202) + HexU32(tail) + HexU32(head) + HexU32(capacity);
}

TEST(CDSQueue, DequeueCompactsOncePastSlotFifteenAndHalfTheData)
{
    CDS_Queue queue;
    for (int i = 1; i <= 20; i++) EnqueueReal(&queue, i);
    for (int i = 1; i <= 16; i++) EXPECT_EQ(queue.Dequeue()->val, i);
    EXPECT_EQ(queue.head, 16);
    // The 17th call takes head past 16, and the queue slides slots 17 to 19 down to 0 to 2: head
    // becomes 0 and tail 20 - 17 = 3.
    EXPECT_EQ(queue.Dequeue()->val, 17);
    EXPECT_EQ(queue.head, 0);
    EXPECT_EQ(queue.tail, 3);
    EXPECT_EQ(queue.Size(), 3);
    EXPECT_EQ(queue.Head()->val, 18);
    EXPECT_EQ(queue.Tail()->val, 20);

    std::string expected = QueueHeader(3, 0, 32) + RealHex(18) + RealHex(19) + RealHex(20);
    // The slide does not wipe what it leaves behind, so slots 3 to 19 still hold 4 to 20. Slots 20
    // to 31 came with the growth to 32 and were never written; they show as real 0.
    for (int i = 4; i <= 20; i++) expected += RealHex(i);
    for (int i = 0; i < 12; i++) expected += RealHex(0);
    EXPECT_EQ(TakeText(queue.WriteToString()), expected);
}

TEST(CDSQueue, EmptyQueueGivesNothing)
{
    CDS_Queue queue;
    EXPECT_EQ(queue.Dequeue(), nullptr);
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
    EXPECT_EQ(queue.Empty(), 1);
    EXPECT_EQ(TakeText(queue.WriteToString()), QueueHeader(0, 0, 0));
}

TEST(CDSQueue, ClearLeavesUndefinedSlotsForTheNextEnqueue)
{
    CDS_Queue queue;
    RValue text = Str("held");
    queue.Enqueue(&text);
    EnqueueReal(&queue, 2);
    queue.Dequeue();
    // A dequeued value stays referenced by its slot until the slot is written again.
    EXPECT_EQ(text.pRefString->refCount, 2);
    queue.Clear();
    EXPECT_EQ(text.pRefString->refCount, 1);
    EXPECT_EQ(TakeText(queue.WriteToString()), QueueHeader(0, 0, 0));

    EnqueueReal(&queue, 7);
    std::string expected = QueueHeader(1, 0, 16) + RealHex(7);
    // After Clear the unwritten slots are undefined, a bare kind word each, not real 0.
    for (int i = 1; i < 16; i++) expected += HexU32(KIND_UNDEFINED);
    EXPECT_EQ(TakeText(queue.WriteToString()), expected);
    RValue_Release(&text);
}

TEST(CDSQueue, CopyOfAFullQueueKeepsOrder)
{
    CDS_Queue source;
    for (int i = 1; i <= 16; i++) EnqueueReal(&source, i);
    EXPECT_EQ(source.capacity, 16);
    CDS_Queue copy;
    copy.Copy(&source);
    // Copying a queue onto itself must keep its values; the loop below would notice their loss.
    copy.Copy(&copy);
    for (int i = 1; i <= 16; i++) EXPECT_EQ(copy.Dequeue()->val, i);
    EXPECT_EQ(copy.Empty(), 1);
    EXPECT_EQ(source.Size(), 16);
}

TEST(CDSQueue, TextRoundTripKeepsEverySlot)
{
    CDS_Queue source;
    for (int i = 1; i <= 5; i++) EnqueueReal(&source, i);
    RValue text = Str("x");
    source.Enqueue(&text);
    RValue_Release(&text);
    source.Dequeue();
    source.Dequeue();
    std::string written = TakeText(source.WriteToString());

    CDS_Queue target;
    EnqueueReal(&target, 99);
    EXPECT_EQ(target.ReadFromString(written.c_str(), false), 1);
    EXPECT_EQ(target.head, 2);
    EXPECT_EQ(target.tail, 6);
    EXPECT_EQ(target.capacity, 16);
    EXPECT_EQ(TakeText(target.WriteToString()), written);
    EXPECT_EQ(target.Dequeue()->val, 3);

    std::string firstVersion = HexU32(201) + HexU32(1) + HexU32(0) + HexU32(1) + RealHex(4);
    EXPECT_EQ(target.ReadFromString(firstVersion.c_str(), false), 1);
    EXPECT_EQ(target.Head()->val, 4);
}

TEST(CDSQueue, RefusedOrDamagedTextLeavesTheQueueAlone)
{
    // In order: no identifier, the stack's identifier, tail 2 beyond capacity 1, head 1 beyond
    // tail 0, a huge capacity with one slot's bytes behind it, and a second slot whose array
    // promises nine rows that are not there.
    const std::string cases[] = {
        "",
        HexU32(102) + HexU32(0),
        QueueHeader(2, 0, 1) + RealHex(1),
        QueueHeader(0, 1, 1) + RealHex(1),
        QueueHeader(1, 0, 0x40000000) + RealHex(1),
        QueueHeader(1, 0, 2) + RealHex(1) + HexU32(KIND_ARRAY) + HexU32(9),
    };
    CDS_Queue queue;
    EnqueueReal(&queue, 5);
    for (const std::string& text : cases) {
        EXPECT_EQ(queue.ReadFromString(text.c_str(), false), 0) << text;
        ASSERT_EQ(queue.Size(), 1) << text;
        EXPECT_EQ(queue.Head()->val, 5.0) << text;
        EXPECT_EQ(queue.capacity, 16) << text;
    }
}

}  // namespace
