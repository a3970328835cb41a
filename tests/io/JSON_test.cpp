/*
 * Checks the JSON encoder and decoder against maps reached through integer handles. The encoding
 * tests build maps by hand, attach nested lists and maps as marked handles, and compare the exact
 * text, spaces included. The decoding tests parse literal text and look into the resulting map,
 * and the last test runs both directions in a row. Freeing a map also frees what its marks refer
 * to, so each test frees only the outermost map.
 */
#include "io/JSON.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ListMapTestSupport.h"

namespace {

TEST(JSON, EncodesThePrintedForm)
{
    // The cases fix one form per kind: a real gets six decimals while an int32 gets none, a slash
    // is escaped like a quote, and undefined becomes an empty object where the null kind becomes
    // null. The two array rows {1} and {2, 3} come out as one flat list.
    struct Case {
        const char* key;
        RValue value;
        const char* text;
    } cases[] = {
        {"a", Real(1), "{ \"a\": 1.000000 }"},
        {"s", Str("q\"/\\\n"), "{ \"s\": \"q\\\"\\/\\\\\\n\" }"},
        {"u", Undefined(), "{ \"u\": { } }"},
        {"i", Int32(-3), "{ \"i\": -3 }"},
        {"b", Bool(1), "{ \"b\": true }"},
        {"r", ArrayOf({{1}, {2, 3}}), "{ \"r\": [ 1.000000, 2.000000, 3.000000 ] }"},
        {"n", OfKind(KIND_NULL, 0), "{ \"n\": null }"},
    };
    for (Case& c : cases) {
        int map = DS_CreateMap();
        MapPut(MapOf(map), Str(c.key), c.value);
        EXPECT_EQ(EncodeMap(map), c.text) << c.key;
        DS_FreeMap(map);
    }
    int empty = DS_CreateMap();
    EXPECT_EQ(EncodeMap(empty), "{ }");
    DS_FreeMap(empty);
}

TEST(JSON, EncodesNestedStructuresAndNumberKeys)
{
    int list = MakeList({Real(1), Real(2)});
    int inner = DS_CreateMap();
    // A number key is cut, not rounded, when it becomes a name: 7.9 is written as "7".
    MapPut(MapOf(inner), Real(7.9), Str("seven"));
    int map = DS_CreateMap(1);
    MapPut(MapOf(map), Str("k"), Marked(list, KIND_MARK_LIST));
    MapPut(MapOf(map), Str("m"), Marked(inner, KIND_MARK_MAP));
    // No map has this handle, so the member stays in the text with null as its value.
    MapPut(MapOf(map), Str("gone"), Marked(99999, KIND_MARK_MAP));
    EXPECT_EQ(EncodeMap(map),
              "{ \"k\": [ 1.000000, 2.000000 ], \"m\": { \"7\": \"seven\" }, \"gone\": null }");
    DS_FreeMap(map);
    // The list was never freed by name; it went with the map that held its mark.
    EXPECT_FALSE(DS_Exists(DS_TYPE_LIST, list));
}

// The cycle is null in the text and the result says it was cut there; a
// structure met twice without a cycle is no cut.
TEST(JSON, ACycleOfMarksEncodesAsNullAndIsReported)
{
    int map = DS_CreateMap();
    // The map holds its own handle, so encoding the member leads straight back to the map being
    // encoded.
    MapPut(MapOf(map), Str("me"), Marked(map, KIND_MARK_MAP));
    char* text = nullptr;
    EXPECT_EQ(JSON_EncodeMap(map, &text), JSON_ENCODE_CYCLE);
    EXPECT_STREQ(text, "{ \"me\": null }");
    MEMORY_FREE(text);
    DS_FreeMap(map);

    // The list is reached twice, through outer "i" then "l" and directly through outer "l".
    // Neither path leads back to itself, so the encoder must tell an open ancestor from something
    // it has merely met before.
    int list = MakeList({Real(1)});
    int outer = DS_CreateMap();
    int inner = DS_CreateMap();
    MapPut(MapOf(inner), Str("l"), Marked(list, KIND_MARK_LIST));
    MapPut(MapOf(outer), Str("i"), Marked(inner, KIND_MARK_MAP));
    MapPut(MapOf(outer), Str("l"), Marked(list, KIND_MARK_LIST));
    text = nullptr;
    EXPECT_EQ(JSON_EncodeMap(outer, &text), JSON_ENCODE_DONE);
    MEMORY_FREE(text);
    // Cleared after the free so that the check below shows the failing call stored nothing.
    text = nullptr;
    EXPECT_EQ(JSON_EncodeMap(-1, &text), JSON_ENCODE_NO_MAP);
    EXPECT_EQ(text, nullptr);
    DS_FreeMap(outer);
}

TEST(JSON, EncodingANameThatIsNoMapLeavesTheText)
{
    // Made on the heap because it is released with MEMORY_FREE below; a failed encode neither
    // frees nor replaces it.
    char* text = VM_StrDup("before");
    JSON_EncodeMap(-1, &text);
    EXPECT_STREQ(text, "before");
    MEMORY_FREE(text);
}

TEST(JSON, DecodesMembersInOrderSkippingNulls)
{
    // Passing -1 as the target asks for a new map, whose handle is the result.
    int map = JSON_DecodeToMap(
        "{\"x\": null, \"s\": \"t\", \"n\": 2.5, \"i\": 4, \"b\": true, \"l\": [1, null, \"z\"], \"o\": {\"p\": false}}",
        -1);
    ASSERT_GE(map, 0);
    CDS_Map* decoded = MapOf(map);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->BucketCount(), 4096);
    // Seven members are written, but "x" is null and gets no entry.
    EXPECT_EQ(decoded->Size(), 6);
    // Looks a member up with a temporary string key, released before returning. The result points
    // into the map's own entry, so it is valid only until the map is freed; an absent key gives
    // null.
    auto value = [&](const char* key) {
        RValue k = Str(key);
        MapEntry* entry = decoded->Find(&k);
        RValue_Release(&k);
        return entry != nullptr ? &entry->value : nullptr;
    };
    EXPECT_EQ(value("x"), nullptr);
    EXPECT_EQ(Show(value("s")), "'t'");
    EXPECT_EQ(Show(value("n")), "2.5");
    EXPECT_EQ(Show(value("i")), "4");
    EXPECT_EQ(Show(value("b")), "1");
    RValue* l = value("l");
    ASSERT_EQ(l->kind, KIND_REAL | KIND_MARK_LIST);
    // Unlike a null member, a null list element keeps its place, as 0, so the later indices do not
    // shift.
    EXPECT_EQ(ListText(ListOf((int)l->val)), "[1, 0, 'z']");
    RValue* o = value("o");
    ASSERT_EQ(o->kind, KIND_REAL | KIND_MARK_MAP);
    int nested = (int)o->val;
    EXPECT_EQ(MapText(MapOf(nested)), "{'p'=0}");
    // The handle is copied out now because l points into the map freed on the next line.
    int list = (int)l->val;
    DS_FreeMap(map);
    EXPECT_FALSE(DS_Exists(DS_TYPE_LIST, list));
    EXPECT_FALSE(DS_Exists(DS_TYPE_MAP, nested));
}

TEST(JSON, DecodingFailuresMakeNothing)
{
    // The table's count is compared at the end, so a map created and then abandoned by a failed
    // parse would show. "[1, 2]" is well-formed JSON and still fails, since the top level has to
    // be an object.
    int before = g_DSMapTable.count;
    for (const char* text : {"", "{", "\"just a string\"", "[1, 2]", "{\"a\": }", "nonsense"}) {
        EXPECT_EQ(JSON_DecodeToMap(text, -1), -1) << text;
    }
    EXPECT_EQ(JSON_DecodeToMap(nullptr, -1), -1);
    EXPECT_EQ(g_DSMapTable.count, before);
}

TEST(JSON, DecodingIntoAnExistingMapAddsAndKeepsFirstValues)
{
    int map = DS_CreateMap();
    MapPut(MapOf(map), Str("a"), Real(1));
    // With an existing target the result is -1 even though the members were added, so it cannot be
    // used to detect failure here. "a" keeps 1 and "b" arrives as 3.
    EXPECT_EQ(JSON_DecodeToMap("{\"a\": 2, \"b\": 3}", map), -1);
    RValue a = Str("a"), b = Str("b");
    EXPECT_EQ(Show(&MapOf(map)->Find(&a)->value), "1");
    EXPECT_EQ(Show(&MapOf(map)->Find(&b)->value), "3");
    RValue_Release(&a);
    RValue_Release(&b);
    DS_FreeMap(map);
    EXPECT_EQ(JSON_DecodeToMap("{\"a\": 2}", map), -1);
}

// A map or list with what it nests, map entries sorted by key.
std::string Deep(const RValue* value)
{
    // A mark whose handle finds no list falls through and is shown as a plain value. The recursion
    // keeps no record of where it has been, so it must not be given a cycle.
    if ((value->kind & KIND_MARK_LIST) && ListOf((int)value->val) != nullptr) {
        const CDS_List* list = ListOf((int)value->val);
        std::string text = "[";
        for (int i = 0; i < list->count; i++) text += (i ? ", " : "") + Deep(&list->items[i]);
        return text + "]";
    }
    if ((value->kind & KIND_MARK_MAP) && MapOf((int)value->val) != nullptr) {
        const CDS_Map* map = MapOf((int)value->val);
        std::vector<std::string> entries;
        for (HashNode<MapEntry>* node = map->map->First(); node != nullptr; node = map->map->Next(node))
            entries.push_back(Show(&node->element->key) + "=" + Deep(&node->element->value));
        // Sorting makes the expected text independent of the order in which the hash map is
        // walked.
        std::sort(entries.begin(), entries.end());
        std::string text = "{";
        for (size_t i = 0; i < entries.size(); i++) text += (i ? ", " : "") + entries[i];
        return text + "}";
    }
    return Show(value);
}

// Of two members with one name in an object the first stays, wherever the
// second stands and however the name is written; comments, quotes and
// brackets inside strings do not confuse the search.
TEST(JSON, ANameThatOccursTwiceKeepsItsFirstValue)
{
    struct Case {
        const char* text;
        const char* expected;  // MapText of the decoded map
    } cases[] = {
        {"{\"a\": 1, \"a\": 2}", "{'a'=1}"},
        {"{\"b\": 1, \"a\": 2, \"b\": 3, \"c\": 4}", "{'a'=2, 'b'=1, 'c'=4}"},
        {"{\"a\": \"x\", \"\\u0061\": \"y\"}", "{'a'='x'}"},
        {"{'a': 1, \"a\": 2}", "{'a'=1}"},
        {"{\"a\": 1, /* \"a\": 3, */ \"a\": 2 // \"a\"\n}", "{'a'=1}"},
        {"{\"s\": \"}\\\",{\", \"s\": \"]\"}", "{'s'='}\",{'}"},
        {"{\"a\": [1, {\"k\": 5, \"k\": 6}], \"a\": 0}", "{'a'=[1, {'k'=5}]}"},
        {"{\"o\": {\"k\": \"first\", \"k\": \"second\"}, \"k\": 1}", "{'k'=1, 'o'={'k'='first'}}"},
        {"{\"a\": 1, \"a\": 2} trailing", "{'a'=1}"},
    };
    for (const Case& c : cases) {
        int map = JSON_DecodeToMap(c.text, -1);
        ASSERT_GE(map, 0) << c.text;
        // Deep follows marks, so the bare handle is wrapped as a marked value first.
        RValue marked = Marked(map, KIND_MARK_MAP);
        EXPECT_EQ(Deep(&marked), c.expected) << c.text;
        DS_FreeMap(map);
    }
}

TEST(JSON, ARoundTripKeepsNestedStructures)
{
    int map = JSON_DecodeToMap("{\"list\": [1, {\"deep\": [\"x\"]}], \"name\": \"loom\"}", -1);
    std::string text = EncodeMap(map);
    int again = JSON_DecodeToMap(text.c_str(), -1);
    // Compared with the first encoding and not the source text, whose spacing differs from what
    // the encoder writes.
    EXPECT_EQ(EncodeMap(again), text);
    DS_FreeMap(map);
    DS_FreeMap(again);
}

}  // namespace
