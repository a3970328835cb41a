/*
 * Checks a growable list of tagged values by running small operations and comparing the list's
 * printed text, its count and capacity, and the reference counts of stored strings. The fixture
 * supplies one empty list per test, and tests that need another starting state make their own
 * beside it. Values go in by pointer and the list takes its own reference, so the caller still has
 * to release what it created. Later tests turn lists into hex text and back, including text that
 * must be refused without touching the list.
 */
#include "core/CDS_List.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CDS_Map.h"
#include "core/ListMapTestSupport.h"
#include "core/Random.h"

namespace {

struct ListFixture : ::testing::Test {
    CDS_List list;
    // Releases each value once the list has taken its own reference, so afterwards the list holds
    // the only one. The reference counts expected further down depend on this: a string filled in
    // once counts 1, not 2.
    void Fill(std::initializer_list<RValue> values)
    {
        for (RValue value : values) {
            list.Add(&value);
            RValue_Release(&value);
        }
    }
};

using CDSList = ListFixture;

// A position equal to the size appends, as 2 does here. Position 3 and position -1 leave the list
// as it was.
TEST_F(CDSList, InsertAcceptsPositionsUpToTheSize)
{
    struct Case {
        int position;
        const char* expected;
    } cases[] = {
        {0, "[9, 1, 2]"}, {1, "[1, 9, 2]"}, {2, "[1, 2, 9]"}, {3, "[1, 2]"}, {-1, "[1, 2]"},
    };
    for (const Case& c : cases) {
        CDS_List fresh;
        RValue one = Real(1), two = Real(2), nine = Real(9);
        fresh.Add(&one);
        fresh.Add(&two);
        fresh.Insert(c.position, &nine);
        EXPECT_EQ(ListText(&fresh), c.expected) << c.position;
    }
}

TEST_F(CDSList, SetExtendsWithWhatTheSlotsHold)
{
    RValue seven = Real(7);
    // Set past the end raises the count to position + 1, here 4. The skipped slots 0 to 2 were not
    // written before and read as real 0.
    list.Set(3, &seven, nullptr);
    EXPECT_EQ(ListText(&list), "[0, 0, 0, 7]");

    // Slots emptied by Clear read back as undefined.
    CDS_List cleared;
    for (int i = 0; i < 5; i++) {
        RValue value = Str("x");
        cleared.Add(&value);
        RValue_Release(&value);
    }
    // The count falls to 0, yet the old slots show again once Set(2) raises it to 3. Slots 0 and 1
    // then hold undefined, not the 0 of a new slot.
    cleared.Clear();
    RValue nine = Real(9);
    cleared.Set(2, &nine, nullptr);
    EXPECT_EQ(ListText(&cleared), "[undef, undef, 9]");

    // The slot vacated by Delete reads back as real 0.
    CDS_List deleted;
    RValue s = Str("s");
    deleted.Add(&s);
    deleted.Add(&s);
    // The second 's' moves down to slot 0 and the count becomes 1. Set(2) then brings the vacated
    // slot 1 back into view.
    deleted.Delete(0);
    deleted.Set(2, &nine, nullptr);
    EXPECT_EQ(ListText(&deleted), "['s', 0, 9]");
    RValue_Release(&s);
}

TEST_F(CDSList, SetHandsBackThePreviousValue)
{
    Fill({Str("old")});
    RValue old = Real(-1);
    RValue fresh = Real(5);
    list.Set(0, &fresh, &old);
    EXPECT_EQ(Show(old), "'old'");
    EXPECT_EQ(ListText(&list), "[5]");
    // A refused position leaves the output as it was, so it still holds the string from the first
    // call and is released just once below.
    list.Set(-1, &fresh, &old);
    EXPECT_EQ(Show(old), "'old'");
    RValue_Release(&old);
}

TEST_F(CDSList, DeleteAndReplaceIgnorePositionsOutside)
{
    Fill({Real(1), Real(2), Real(3)});
    list.Delete(3);
    list.Delete(-1);
    RValue x = Str("x");
    // Replace, unlike Set, does not extend the list: position 3 is one past the last element and
    // is ignored.
    list.Replace(3, &x);
    list.Replace(-1, &x);
    EXPECT_EQ(ListText(&list), "[1, 2, 3]");
    list.Delete(0);
    EXPECT_EQ(ListText(&list), "[2, 3]");
    list.Replace(1, &x);
    EXPECT_EQ(ListText(&list), "[2, 'x']");
    EXPECT_EQ(list.GetValue(2), nullptr);
    EXPECT_EQ(list.GetValue(-1), nullptr);
    RValue_Release(&x);
}

TEST_F(CDSList, AddGrowsByAnEighthAndAtLeastSixteen)
{
    RValue one = Real(1);
    for (int i = 0; i < 16; i++) list.Add(&one);
    EXPECT_EQ(list.capacity, 16);
    // An eighth of 16 is only 2, so the minimum of 16 applies and the capacity becomes 32.
    list.Add(&one);
    EXPECT_EQ(list.capacity, 32);

    CDS_List big;
    big.Set(239, &one, nullptr);
    EXPECT_EQ(big.capacity, 256);
    while (big.count < 256) big.Add(&one);
    EXPECT_EQ(big.capacity, 256);
    // With 256 slots full, an eighth is 32, which is above the minimum, so the capacity becomes
    // 288.
    big.Add(&one);
    EXPECT_EQ(big.capacity, 288);
}

TEST_F(CDSList, ElementsOfTheListItselfCanBeStoredWhileItGrows)
{
    Fill({Str("first")});
    // The argument points into the list's own storage, which has to grow during this loop. The
    // value must therefore survive the block being replaced while it is being added.
    for (int i = 0; i < 40; i++) list.Add(&list.items[0]);
    list.Insert(0, &list.items[list.count - 1]);
    list.Set(list.count + 20, &list.items[0], nullptr);
    EXPECT_EQ(Show(list.items[0]), "'first'");
    EXPECT_EQ(Show(list.items[list.count - 1]), "'first'");
    // One reference per stored copy: 1 from Fill, 40 from Add, 1 from Insert and 1 from Set make
    // 43. The slots that Set skipped add none.
    EXPECT_EQ(list.items[0].pRefString->refCount, 43);
}

TEST_F(CDSList, FindIndexComparesUnderThePrecision)
{
    RValue array = ArrayOf({{1}});
    Fill({Str("a"), Real(1), Real(2)});
    list.Add(&array);
    RValue int1 = Int32(1);
    RValue missing = Real(3);
    EXPECT_EQ(list.FindIndex(&int1), 1);
    EXPECT_EQ(list.FindIndex(&missing), -1);
    // The very same array is stored at index 3, yet it is not found, because arrays do not compare
    // equal here.
    EXPECT_EQ(list.FindIndex(&array), -1);
    RValue_Release(&array);
}

TEST_F(CDSList, SortOrdersRealsBeforeStrings)
{
    struct Case {
        bool ascending;
        const char* expected;
    } cases[] = {{true, "[1, 2, 'a', 'b']"}, {false, "['b', 'a', 2, 1]"}};
    for (const Case& c : cases) {
        CDS_List fresh;
        for (RValue value : {Str("b"), Real(2), Str("a"), Real(1)}) {
            fresh.Add(&value);
            RValue_Release(&value);
        }
        fresh.Sort(c.ascending);
        EXPECT_EQ(ListText(&fresh), c.expected);
    }
}

TEST_F(CDSList, AscendingSortKeepsEqualValuesInOrderDescendingReverses)
{
    Fill({Real(1), Int32(1), Real(0)});
    list.Sort(true);
    EXPECT_EQ(ListText(&list), "[0, 1, i1]");
    // Descending order is the exact reverse of ascending order, ties included: real 1 stood before
    // int32 1 and now stands after it.
    list.Sort(false);
    EXPECT_EQ(ListText(&list), "[i1, 1, 0]");
}

TEST_F(CDSList, ShuffleKeepsEveryElementOnce)
{
    Random_Seed(1234);
    CDS_List one;
    RValue only = Str("only");
    one.Add(&only);
    one.Shuffle();
    EXPECT_EQ(ListText(&one), "['only']");
    RValue_Release(&only);

    for (int i = 0; i < 50; i++) {
        RValue value = Real(i);
        list.Add(&value);
    }
    list.Shuffle();
    std::vector<double> seen;
    for (int i = 0; i < list.count; i++) seen.push_back(list.items[i].val);
    // Sorting undoes the shuffle, so a lost or doubled element would show up as a value that
    // differs from its index.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 50; i++) EXPECT_EQ(seen[i], i);

    CDS_List empty;
    empty.Shuffle();
    EXPECT_EQ(empty.count, 0);
}

TEST_F(CDSList, CopyTakesCountCapacityAndSlotsAndIgnoresItself)
{
    Fill({Real(1), Str("two")});
    CDS_List copy;
    RValue stale = Str("stale");
    for (int i = 0; i < 40; i++) copy.Add(&stale);
    RValue_Release(&stale);
    // The 40 old elements are dropped and the capacity becomes that of the source, even where the
    // destination's was larger.
    copy.Copy(&list);
    EXPECT_EQ(ListText(&copy), "[1, 'two']");
    EXPECT_EQ(copy.capacity, list.capacity);
    list.Copy(&list);
    EXPECT_EQ(ListText(&list), "[1, 'two']");
    // One reference belongs to each of the two lists. Copying the list onto itself neither added
    // one nor released the string.
    EXPECT_EQ(list.items[1].pRefString->refCount, 2);
}

TEST_F(CDSList, TextFormOfAnInt32)
{
    Fill({Int32(-2)});
    // Four little-endian 32-bit numbers: 0x12E is the version 302, then the count 1, the kind 7
    // and the value -2 as FEFFFFFF.
    EXPECT_EQ(TakeText(list.WriteToString()), "2E0100000100000007000000FEFFFFFF");
}

TEST_F(CDSList, TextRoundTripSizesStorageToTheCount)
{
    Fill({Real(1.5), Str("ab"), Undefined()});
    std::string text = TakeText(list.WriteToString());
    CDS_List read;
    RValue junk = Real(9);
    for (int i = 0; i < 20; i++) read.Add(&junk);
    ASSERT_EQ(read.ReadFromString(text.c_str(), false), 1);
    EXPECT_EQ(ListText(&read), "[1.5, 'ab', undef]");
    // Reading sets the capacity to exactly the count, 3, although the list had held 20 elements
    // before.
    EXPECT_EQ(read.capacity, 3);

    // The first-version form reads the same values.
    std::string first = HexU32(301) + HexU32(2) + RealHex(4) + StringHex("cd");
    ASSERT_EQ(read.ReadFromString(first.c_str(), false), 1);
    EXPECT_EQ(ListText(&read), "[4, 'cd']");
}

TEST_F(CDSList, RefusedOrDamagedTextLeavesTheListAlone)
{
    Fill({Real(7)});
    const std::string texts[] = {
        "",
        HexU32(102) + HexU32(0),                   // a stack
        HexU32(302) + HexU32(1000) + RealHex(1),   // count beyond the data
        HexU32(302) + HexU32(0xFFFFFFFF),          // negative count
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(list.ReadFromString(text.c_str(), false), 0) << text;
        EXPECT_EQ(ListText(&list), "[7]") << text;
    }
}

TEST_F(CDSList, APointerReadFromTextIsUndefined)
{
    // The pointer's eight bytes are read past but not kept, so an address in a text cannot become
    // a live pointer. The read still succeeds.
    std::string text = HexU32(302) + HexU32(1) + HexU32(KIND_PTR) + "EFBEADDE00000000";
    ASSERT_EQ(list.ReadFromString(text.c_str(), false), 1);
    EXPECT_EQ(ListText(&list), "[undef]");
}

}  // namespace
