/*
 * Checks a hash map whose keys and values are tagged values. Tests put entries in, look them up
 * through Found or print the whole map, and compare the text with what is expected. Iteration
 * follows the buckets, so tests that rely on a fixed order ask for a single bucket, where entries
 * stay in insertion order. The last part reads the numbered hex forms and an older colon-separated
 * form, and checks that refused text leaves the existing entries in place.
 */
#include "core/CDS_Map.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ListMapTestSupport.h"

namespace {

// Two texts whose CRC-32 (and so key hash) is the same.
const char* const COLLIDING_A = "plumless";
// This pair reaches the path where the hash matches but the key differs. The test that uses them
// first asserts that the hashes are equal, since otherwise it would prove nothing.
const char* const COLLIDING_B = "buckeroo";

// Takes the key by value and releases it, so a caller can pass a new Str(...) inline but must not
// use that key again.
std::string Found(const CDS_Map& map, RValue key)
{
    MapEntry* entry = map.Find(&key);
    RValue_Release(&key);
    return entry != nullptr ? Show(&entry->value) : "absent";
}

TEST(CDSMap, RealAndInt32KeysAreTheSameKey)
{
    CDS_Map map;
    EXPECT_EQ(MapPut(&map, Real(1), Str("first")), 1);
    EXPECT_EQ(MapPut(&map, Int32(1), Str("second")), 0);
    EXPECT_EQ(map.Size(), 1);
    EXPECT_EQ(Found(map, Int32(1)), "'first'");
    // A difference of 0.0000001 is enough to make another key, so a lookup does not find the entry
    // for 1.
    EXPECT_EQ(Found(map, Real(1.0000001)), "absent");
}

TEST(CDSMap, AddKeepsReplaceChangesOrAdds)
{
    CDS_Map map;
    RValue key = Str("k"), other = Str("other");
    RValue one = Real(1), two = Real(2), three = Real(3);
    EXPECT_EQ(map.Add(&key, &one), 1);
    EXPECT_EQ(map.Add(&key, &two), 0);
    EXPECT_EQ(Found(map, Str("k")), "1");
    EXPECT_EQ(map.Replace(&key, &two), 1);
    EXPECT_EQ(Found(map, Str("k")), "2");
    // A result of 0 does not mean failure here: the key was missing, so Replace added it. The
    // result is 1 only when an existing value was changed.
    EXPECT_EQ(map.Replace(&other, &three), 0);
    EXPECT_EQ(Found(map, Str("other")), "3");
    EXPECT_EQ(map.Size(), 2);
    RValue_Release(&key);
    RValue_Release(&other);
}

TEST(CDSMap, SetHandsBackThePreviousOrTheNewValue)
{
    CDS_Map map;
    RValue key = Str("k"), two = Real(2), five = Real(5);
    RValue old = Undefined();
    map.Set(&key, &two, &old);
    // The key was new, so the output receives the value just stored. After the next call it is 2
    // again, but this time as the previous value, while the map holds 5.
    EXPECT_EQ(Show(old), "2");
    map.Set(&key, &five, &old);
    EXPECT_EQ(Show(old), "2");
    EXPECT_EQ(Found(map, Str("k")), "5");
    EXPECT_EQ(map.Size(), 1);
    RValue_Release(&key);
}

TEST(CDSMap, KeysWithEqualHashesStayApart)
{
    RValue a = Str(COLLIDING_A), b = Str(COLLIDING_B);
    ASSERT_EQ(DS_HashValue(&a), DS_HashValue(&b));
    CDS_Map map;
    RValue one = Real(1), two = Real(2), three = Real(3);
    map.Add(&a, &one);
    map.Add(&b, &two);
    EXPECT_EQ(map.Size(), 2);
    map.Set(&b, &three, nullptr);
    EXPECT_EQ(Found(map, Str(COLLIDING_A)), "1");
    EXPECT_EQ(map.Replace(&a, &two), 1);
    EXPECT_EQ(Found(map, Str(COLLIDING_B)), "3");
    // Deleting must compare the keys too: removing by hash alone could take the entry of the other
    // text.
    map.Delete(&a);
    EXPECT_EQ(Found(map, Str(COLLIDING_A)), "absent");
    EXPECT_EQ(Found(map, Str(COLLIDING_B)), "3");
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST(CDSMap, OneBucketIteratesInInsertionOrder)
{
    // With one bucket all keys share a chain, which makes the order c, a, b independent of their
    // hashes.
    CDS_Map map(1);
    for (const char* key : {"c", "a", "b"}) MapPut(&map, Str(key), Real(0));
    EXPECT_EQ(Show(map.FindFirst()), "'c'");
    EXPECT_EQ(Show(map.FindLast()), "'b'");
    struct Case {
        const char* key;
        const char* next;
        const char* previous;
    } cases[] = {
        {"c", "'a'", "null"}, {"a", "'b'", "'c'"}, {"b", "null", "'a'"}, {"zz", "null", "null"},
    };
    for (const Case& c : cases) {
        // The key is created anew for each case, so neighbours are found by the key's value and
        // not by its address. A key that is not in the map, such as zz, has no neighbour on either
        // side.
        RValue key = Str(c.key);
        EXPECT_EQ(Show(map.FindNext(&key)), c.next) << c.key;
        EXPECT_EQ(Show(map.FindPrevious(&key)), c.previous) << c.key;
        RValue_Release(&key);
    }
    CDS_Map empty;
    EXPECT_EQ(empty.FindFirst(), nullptr);
    EXPECT_EQ(empty.FindLast(), nullptr);
}

TEST(CDSMap, IterationCrossesBucketsInBothDirections)
{
    CDS_Map map(16);
    // Forty keys in 16 buckets force some buckets to hold several entries, so the walk has to move
    // both within a bucket and on to the next one.
    for (int i = 0; i < 40; i++) MapPut(&map, Real(i), Real(i));
    int forward = 0;
    for (RValue* key = map.FindFirst(); key != nullptr; key = map.FindNext(key)) forward++;
    int backward = 0;
    for (RValue* key = map.FindLast(); key != nullptr; key = map.FindPrevious(key)) backward++;
    EXPECT_EQ(forward, 40);
    EXPECT_EQ(backward, 40);
}

TEST(CDSMap, AnArrayKeyIsANewEntryEveryTime)
{
    CDS_Map map;
    RValue array = ArrayOf({{1}});
    RValue one = Real(1);
    EXPECT_EQ(map.Add(&array, &one), 1);
    // An array does not equal even itself as a key, so the second Add finds no match and stores
    // another entry. For the same reason Exists cannot find either of them.
    EXPECT_EQ(map.Add(&array, &one), 1);
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(map.Exists(&array), 0);
    RValue_Release(&array);
}

TEST(CDSMap, BucketCountsOutsideTheRangeAreMadeSafe)
{
    struct Case {
        int requested;
        int buckets;
    } cases[] = {{1, 1}, {6, 6}, {0, 4096}, {-5, 4096}, {1 << 30, CDS_Map::DS_MAP_MAX_BUCKETS}};
    for (const Case& c : cases) {
        CDS_Map map(c.requested);
        EXPECT_EQ(map.BucketCount(), c.buckets) << c.requested;
        for (int i = 0; i < 20; i++) MapPut(&map, Real(i), Real(i));
        EXPECT_EQ(map.Size(), 20);
    }
}

TEST(CDSMap, CopyRehashesIntoTheDestinationBuckets)
{
    CDS_Map source;
    for (int i = 0; i < 30; i++) MapPut(&source, Real(i), Str("v"));
    CDS_Map small(16);
    MapPut(&small, Str("gone"), Real(0));
    // The destination keeps its own 16 buckets and loses its old entry. Each copied entry has to
    // be placed by its hash again, or the lookups below would search the wrong bucket.
    small.Copy(&source);
    EXPECT_EQ(small.Size(), 30);
    EXPECT_EQ(Found(small, Str("gone")), "absent");
    for (int i = 0; i < 30; i++) EXPECT_EQ(Found(small, Real(i)), "'v'");
    // Iteration follows the 16 buckets of the destination.
    uint32_t lastBucket = 0;
    for (HashNode<MapEntry>* node = small.map->First(); node != nullptr; node = small.map->Next(node)) {
        // With 16 buckets the low four bits of the hash select the bucket, so a hash ending in hex
        // 5 lies in bucket 5. Walking the buckets in order means that this number never falls.
        EXPECT_GE(node->hash & 15, lastBucket);
        lastBucket = node->hash & 15;
    }
    std::string before = MapText(&source);
    source.Copy(&source);
    EXPECT_EQ(MapText(&source), before);
}

TEST(CDSMap, TextRoundTripKeepsEntriesAndOrder)
{
    CDS_Map map;
    MapPut(&map, Str("name"), Str("loom"));
    MapPut(&map, Real(3), Real(-1.25));
    MapPut(&map, Str("u"), Undefined());
    std::string text = TakeText(map.WriteToString());
    // The first 16 digits are two 32-bit numbers of eight digits each: the version 402 and the
    // entry count 3.
    EXPECT_EQ(text.substr(0, 16), HexU32(402) + HexU32(3));
    CDS_Map read;
    MapPut(&read, Str("old"), Real(1));
    ASSERT_EQ(read.ReadFromString(text.c_str()), 1);
    EXPECT_EQ(MapText(&read), MapText(&map));
}

TEST(CDSMap, ReadingKeepsTheFirstOfRepeatedKeys)
{
    // The count in the text says 2, but the second k is dropped, so the map ends with one entry
    // and the value 1.
    std::string text = HexU32(401) + HexU32(2) + StringHex("k") + RealHex(1) + StringHex("k") + RealHex(2);
    CDS_Map map;
    ASSERT_EQ(map.ReadFromString(text.c_str()), 1);
    EXPECT_EQ(MapText(&map), "{'k'=1}");
}

TEST(CDSMap, OldTextForm)
{
    // The leading digit gives the kinds: 1 marks a string key, 2 a string value, 3 both and 0
    // neither. Real digits run from the top byte down, so 3FF0 is 1 and 4008 is 3.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1:6162:3FF0000000000000", "{'ab'=1}"},
        {"3:6162:6364 2:4000000000000000:78", "{'ab'='cd', 2='x'}"},
        {"0:3FF0:4008 ", "{1=3}"},                // fewer pairs fill from the top byte
        {"1::", "{''=0}"},                        // empty fields
        {"3:61:61 3:61:62", "{'a'='a', 'a'='b'}"},  // no check for equal keys
    };
    for (const Case& c : cases) {
        // A single bucket keeps the entries in the order of the text, which the expected strings
        // rely on.
        CDS_Map map(1);
        EXPECT_EQ(map.ReadFromString(c.text), 1) << c.text;
        EXPECT_EQ(MapText(&map), c.expected) << c.text;
    }
}

TEST(CDSMap, DamagedOrForeignTextLeavesTheMapAlone)
{
    const std::string texts[] = {
        "",
        "1",
        HexU32(302) + HexU32(0),                                // a list
        HexU32(402) + HexU32(5) + StringHex("k") + RealHex(1),  // count beyond the data
        "1:616:3FF0",                                           // odd number of digits
        "0:3FF000000000000000:00",                              // real of 9 bytes
        "1:6162",                                               // ends before the value
        "7:61:62",                                              // no such kind digit
        "1:61:62 1:",                                           // second entry cut short
    };
    for (const std::string& text : texts) {
        CDS_Map map;
        MapPut(&map, Str("kept"), Real(1));
        EXPECT_EQ(map.ReadFromString(text.c_str()), 0) << text;
        // Nothing is applied from a text that fails later on: in the last case the first entry is
        // complete, yet it does not appear in the map.
        EXPECT_EQ(MapText(&map), "{'kept'=1}") << text;
    }
    CDS_Map map;
    EXPECT_EQ(map.ReadFromString(nullptr), 0);
}

TEST(CDSMap, AddNamedTakesTheTextOrTheReal)
{
    CDS_Map map;
    EXPECT_EQ(map.AddNamed("n", 5, nullptr), 1);
    EXPECT_EQ(map.AddNamed("s", 5, "text"), 1);
    // The name already exists, so the call returns 0 and the value stays 5. In the call before,
    // the text was stored and the number 5 ignored.
    EXPECT_EQ(map.AddNamed("n", 6, nullptr), 0);
    EXPECT_EQ(Found(map, Str("n")), "5");
    EXPECT_EQ(Found(map, Str("s")), "'text'");
}

}  // namespace
