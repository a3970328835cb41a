/*
 * Checks the hashed variable list, whose nodes are keyed by int32 id, string or another value, and
 * its saved form. The first group drives a list directly through setting, reading, lookup,
 * removal, copying and clearing. The second saves a list, or writes the same format by hand, and
 * loads it back. Saved entries carry names instead of ids, so loading depends on the variable name
 * tables and the bytecode version, which the second fixture sets up after resetting the runner.
 */
#include "vm/CVariableList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC.h"
#include "core/ValueTestSupport.h"
#include "data/GameImage.h"
#include "data/GameOptions.h"
#include "host/Runner_Reset.h"
#include "io/IBuffer.h"
#include "io/RValue_Save.h"
#include "vm/Code_Variable.h"
#include "vm/VariableAccess.h"

namespace {

// The cast through uint32_t keeps a negative id from being sign-extended into the upper half of
// the payload. That matters for ids made from a CRC, which can have the top bit set.
RValue Int32Key(int id) { return OfKind(KIND_INT32, (uint32_t)id); }

// Node count of a bucket.
int ChainLength(const CVariableList& list, int bucket)
{
    int length = 0;
    for (const CVariableListNode* node = list.buckets[bucket]; node; node = node->next) length++;
    return length;
}

TEST(CVariableList, SetByIdWithAnIndexMakesAnArray)
{
    CVariableList list;
    RValue seven = Real(7);
    list.SetById(100003, 3, &seven);
    ASSERT_EQ(list.count, 1);
    CVariableListNode* node = list.FindById(100003);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->key.kind, (uint32_t)KIND_INT32);
    EXPECT_EQ(node->hash & 63, 100003 & 63);
    ASSERT_EQ(RValue_Kind(&node->value), KIND_ARRAY);
    const RefCountedArray* array = node->value.pRefArray;
    ASSERT_EQ(array->rowCount, 1);
    // Writing index 3 first creates a row of 4 elements; the three before it are filled with real
    // 0.
    ASSERT_EQ(array->rows[0].length, 4);
    for (int j = 0; j < 3; j++) EXPECT_EQ(array->rows[0].elements[j].val, 0.0);
    EXPECT_EQ(array->rows[0].elements[3].val, 7.0);
    EXPECT_TRUE(list.HasId(100003));
    EXPECT_FALSE(list.HasId(100003 + 64));  // same bucket, other id
}

TEST(CVariableList, GetByIdReadsElementsAndReportsMissingIds)
{
    CVariableList list;
    RValue text = Str("abc");
    list.SetById(100001, ARRAY_NO_INDEX, &text);
    RValue out = Undefined();
    // Raised beforehand so that the check below proves a successful read lowers it.
    ScopeNotFoundFlag = 1;
    EXPECT_TRUE(list.GetById(100001, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(ScopeNotFoundFlag, 0);
    EXPECT_EQ(out.pRefString, text.pRefString);
    // The three references are held by text, the list's node and out.
    EXPECT_EQ(text.pRefString->refCount, 3);

    struct Case {
        bool marker;
        bool result;
        double value;
    } cases[] = {{false, true, 0.0}, {true, false, 12345678.9}};
    // With the marker option off, a missing id reads as 0 and counts as success. With it on, the
    // read fails and leaves 12345678.9 in the output. Either way the string that out held before
    // is replaced by a real.
    for (const Case& c : cases) {
        MissingVariableMarkerOption = c.marker;
        EXPECT_EQ(list.GetById(100002, ARRAY_NO_INDEX, &out), c.result);
        EXPECT_EQ(RValue_Kind(&out), KIND_REAL);
        EXPECT_EQ(out.val, c.value);
    }
    MissingVariableMarkerOption = false;

    // An index outside the stored array fails and records the error.
    RValue one = Real(1);
    // Index 0 makes a one-element array, so reading index 2 next is out of range.
    list.SetById(100005, 0, &one);
    EXPECT_FALSE(list.GetById(100005, 2, &out));
    EXPECT_TRUE(ArrayIndexError.set);
    list.SetById(100005, ARRAY_NO_INDEX, &one);
    EXPECT_FALSE(ArrayIndexError.set);  // cleared by the write
    RValue_Release(&text);
}

TEST(CVariableList, FindByNameMatchesOnlyStringKeys)
{
    CVariableList list;
    // An int32 key whose hash equals the name's CRC.
    int hash = (int)CRC_CalcString("speed");
    RValue idKey = Int32Key(hash);
    CVariableListNode* idNode = CVariableList::NewNodeByKey(&idKey);
    ASSERT_EQ(idNode->hash, hash);
    list.Insert(idNode);
    // The hash alone would match here, so a null result shows that the kind of the key is compared
    // too.
    EXPECT_EQ(list.FindByName("speed"), nullptr);

    CVariableListNode* named = CVariableList::NewNodeByName("speed");
    EXPECT_EQ(named->value.val, 0.0);
    EXPECT_EQ(RValue_Kind(&named->value), KIND_REAL);
    list.Insert(named);
    EXPECT_EQ(list.FindByName("speed"), named);
    EXPECT_EQ(list.FindByName("Speed"), nullptr);
    EXPECT_EQ(list.count, 2);
}

TEST(CVariableList, FindByKeyUsesTheValueHashAndAToleranceOf1e5)
{
    CVariableList list;
    RValue key = Real(2.0);
    RValue value = Str("two");
    CVariableListNode* node = CVariableList::NewNodeByKey(&key, &value);
    list.Insert(node);
    struct Case {
        RValue key;
        bool found;
    } cases[] = {{Real(2.000001), true}, {Real(2.0001), false}, {Real(3.0), false}};
    for (Case& c : cases) EXPECT_EQ(list.FindByKey(&c.key) == node, c.found) << c.key.val;
    // A string that reads as the same number is still a different key.
    RValue textKey = Str("2");
    EXPECT_EQ(list.FindByKey(&textKey), nullptr);
    RValue_Release(&textKey);
    RValue_Release(&value);
}

TEST(CVariableList, RemoveKeepsTheRestOfTheBucketAndRecyclesTheNode)
{
    CVariableList list;
    RValue value = Real(1);
    // Ids that are 64 apart share their low six bits, so all three land in bucket 32.
    int ids[] = {100000, 100064, 100128};  // one bucket
    for (int id : ids) list.SetById(id, ARRAY_NO_INDEX, &value);
    ASSERT_EQ(ChainLength(list, 100000 & 63), 3);
    // Picking the second node of the chain gives the removal a neighbour on both sides to keep
    // linked.
    CVariableListNode* middle = list.buckets[100000 & 63]->next;
    int middleId = middle->key.v32;
    list.Remove(middle);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(ChainLength(list, 100000 & 63), 2);
    for (int id : ids) EXPECT_EQ(list.HasId(id), id != middleId);
    // A removed node goes to the head of a free list shared by all lists, with its key reset, and
    // the next node created takes it from there.
    EXPECT_EQ(CVariableListFreeNodes, middle);
    EXPECT_EQ(middle->key.kind, (uint32_t)KIND_UNDEFINED);
    EXPECT_EQ(CVariableList::NewNodeByName("reuse"), middle);
    // Inserting the recycled node gives it an owner again.
    list.Insert(middle);
}

TEST(CVariableList, CopyFromSharesRecordsUntilOneSideChanges)
{
    CVariableList source;
    RValue text = Str("shared");
    source.SetById(100000, ARRAY_NO_INDEX, &text);
    source.SetById(100064, ARRAY_NO_INDEX, &text);
    // The list holds its own references, so the test can drop its one before copying.
    RValue_Release(&text);
    CVariableList copy;
    RValue stale = Real(9);
    // This id exists only in the target and must disappear, since copying replaces the contents
    // and does not merge them.
    copy.SetById(100001, ARRAY_NO_INDEX, &stale);
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.count, 2);
    EXPECT_FALSE(copy.HasId(100001));
    // Chains come out reversed.
    EXPECT_EQ(copy.buckets[0 + (100000 & 63)]->key.v32, source.buckets[100000 & 63]->next->key.v32);
    CVariableListNode* copied = copy.FindById(100000);
    // Equal pointers mean the string record is shared, not duplicated. The write below gives the
    // copy's node another record and leaves the source's value as it was.
    EXPECT_EQ(copied->value.pRefString, source.FindById(100000)->value.pRefString);

    RValue other = Str("changed");
    copy.SetById(100000, ARRAY_NO_INDEX, &other);
    RValue_Release(&other);
    EXPECT_STREQ(source.FindById(100000)->value.pRefString->text, "shared");
    EXPECT_STREQ(copy.FindById(100000)->value.pRefString->text, "changed");
    copy.CopyFrom(&copy);  // copying onto itself keeps it
    EXPECT_EQ(copy.count, 2);
}

TEST(CVariableList, ClearEmptiesEveryBucket)
{
    CVariableList list;
    RValue value = Str("x");
    // 200 consecutive ids over 64 buckets put three or four nodes in each bucket, so clearing has
    // to walk whole chains.
    for (int id = 100000; id < 100200; id++) list.SetById(id, ARRAY_NO_INDEX, &value);
    EXPECT_EQ(list.count, 200);
    list.Clear();
    EXPECT_EQ(list.count, 0);
    for (int bucket = 0; bucket < VARIABLE_LIST_BUCKETS; bucket++) EXPECT_EQ(list.buckets[bucket], nullptr);
    // Only the test's own reference is left, so all 200 nodes gave theirs back.
    EXPECT_EQ(value.pRefString->refCount, 1);
    RValue_Release(&value);
}

}  // namespace

namespace {

std::vector<std::string>& Logged()
{
    static std::vector<std::string> lines;
    return lines;
}
void Record(const char* text) { Logged().push_back(text); }

struct SavedListTest : ::testing::Test {
    PlatformLogSink previousSink;

    void SetUp() override
    {
        Logged().clear();
        previousSink = Platform_SetLogSink(Record);
        Runner_ResetAll();
        // The tests run as version 14, where names are registered through Code_Variable_FindOrAdd;
        // the one for newer game data raises this to 15.
        GameData_BytecodeVersion = 14;
    }
    void TearDown() override
    {
        Runner_ResetAll();
        Platform_SetLogSink(previousSink);
    }

    // A saved map written by hand: count, then name and value pairs.
    static void WriteEntries(IBuffer* buffer, int count, const std::vector<std::pair<const char*, double>>& entries)
    {
        // The count is written as given, not taken from the entries, so a test can store one that
        // disagrees with the data behind it.
        IBuffer::WriteS32(buffer, count);
        for (const auto& entry : entries) {
            IBuffer::WriteString(buffer, entry.first);
            RValue value = Real(entry.second);
            RValue_WriteToBuffer(&value, buffer);
        }
    }
};

TEST_F(SavedListTest, LoadReplacesWhatTheListHeld)
{
    int hp = Code_Variable_FindOrAdd("hp"), mp = Code_Variable_FindOrAdd("mp");
    int name = Code_Variable_FindOrAdd("name"), other = Code_Variable_FindOrAdd("other");
    CVariableList saved;
    RValue value = Real(3);
    saved.SetById(hp, ARRAY_NO_INDEX, &value);
    value = Real(4);
    // Writing index 1 stores mp as an array, which puts a nested value through the round trip.
    saved.SetById(mp, 1, &value);
    value = Str("bob");
    saved.SetById(name, ARRAY_NO_INDEX, &value);
    RValue_Release(&value);

    Buffer_Standard buffer(16, eBuffer_Grow, 1);
    saved.Save(&buffer);

    CVariableList loaded;
    value = Real(1);
    // This variable is missing from the saved data, so it must be gone after loading.
    loaded.SetById(other, ARRAY_NO_INDEX, &value);
    // Saving leaves the position behind the last byte; loading has to start at the count.
    buffer.Seek(0, 0);
    loaded.Load(&buffer);
    EXPECT_EQ(loaded.count, 3);
    EXPECT_FALSE(loaded.HasId(other));
    EXPECT_EQ(loaded.FindById(hp)->value.val, 3.0);
    EXPECT_EQ(loaded.FindById(mp)->value.pRefArray->rows[0].elements[1].val, 4.0);
    EXPECT_STREQ(loaded.FindById(name)->value.pRefString->text, "bob");
    // The name in the buffer has been turned back into an int32 id.
    EXPECT_EQ(loaded.FindById(name)->key.kind, (uint32_t)KIND_INT32);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(SavedListTest, NewerGameDataFindsInstanceVariablesBySlotName)
{
    GameData_BytecodeVersion = 15;
    Code_Variable_InitTables(0, 2);
    // Slot 1 belongs to id 100001. Without this name the entry could not be matched to an id when
    // it is loaded.
    Code_Variable_SetName("hp", -1, 1);
    CVariableList saved;
    RValue value = Real(8);
    saved.SetById(100001, ARRAY_NO_INDEX, &value);
    Buffer_Standard buffer(16, eBuffer_Grow, 1);
    saved.Save(&buffer);
    buffer.Seek(0, 0);
    CVariableList loaded;
    loaded.Load(&buffer);
    ASSERT_TRUE(loaded.HasId(100001));
    EXPECT_EQ(loaded.FindById(100001)->value.val, 8.0);
}

TEST_F(SavedListTest, UnknownNamesAreSkippedWithAWarning)
{
    int hp = Code_Variable_FindOrAdd("hp");
    Buffer_Standard buffer(16, eBuffer_Grow, 1);
    // Unknown names stand on both sides of a known one. The value of a skipped entry must still be
    // consumed, or "hp" would be read from the wrong position.
    WriteEntries(&buffer, 3, {{"gone", 1}, {"hp", 2}, {"lost", 3}});
    buffer.Seek(0, 0);
    CVariableList loaded;
    loaded.Load(&buffer);
    EXPECT_EQ(loaded.count, 1);
    EXPECT_EQ(loaded.FindById(hp)->value.val, 2.0);
    std::vector<std::string> expected = {"WARNING: Load game failed to find variable \"gone\"",
                                         "WARNING: Load game failed to find variable \"lost\""};
    EXPECT_EQ(Logged(), expected);
}

TEST_F(SavedListTest, CountsAreBoundedByTheBytesThere)
{
    Code_Variable_FindOrAdd("a");
    Code_Variable_FindOrAdd("b");
    struct Case {
        int count;
        std::vector<std::pair<const char*, double>> entries;
        int loaded;
    } cases[] = {
        {2, {{"a", 1}, {"b", 2}}, 2},
        {1, {{"a", 1}, {"b", 2}}, 1},
        {2000000000, {{"a", 1}, {"b", 2}}, 2},
        {-1, {{"a", 1}}, 0},
        {0, {{"a", 1}}, 0},
    };
    // A count of 1 stops after the first of two entries, two billion stops when the bytes run out
    // after 2, and -1 or 0 loads nothing.
    for (const Case& c : cases) {
        Buffer_Standard buffer(16, eBuffer_Grow, 1);
        WriteEntries(&buffer, c.count, c.entries);
        // Cut to the bytes really written, so that spare room from growing the buffer is not read
        // as further entries.
        buffer.size = buffer.position;
        buffer.Seek(0, 0);
        CVariableList loaded;
        loaded.Load(&buffer);
        EXPECT_EQ(loaded.count, c.loaded) << c.count;
    }

    // A value cut short ends the load with what was read before it.
    Buffer_Standard buffer(16, eBuffer_Grow, 1);
    WriteEntries(&buffer, 2, {{"a", 1}, {"b", 2}});
    // Dropping the last 3 bytes damages only the value of "b", so "a" is still loaded.
    buffer.size = buffer.position - 3;
    buffer.Seek(0, 0);
    CVariableList loaded;
    loaded.Load(&buffer);
    EXPECT_EQ(loaded.count, 1);
}

}  // namespace
