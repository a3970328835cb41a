#include "io/Function_JSON.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/BuiltinCall.h"
#include "core/CDS_Grid.h"
#include "core/ListMapTestSupport.h"
#include "core/MemoryManager.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"
#include "io/ZipTestSupport.h"

namespace {

// The text under a map's key, "(missing)" without one, "(real N)" for reals.
std::string MapValue(int map, const char* key)
{
    CDS_Map* decoded = MapOf(map);
    if (decoded == nullptr) return "(no map)";
    RValue k = Str(key);
    MapEntry* entry = decoded->Find(&k);
    RValue_Release(&k);
    if (entry == nullptr) return "(missing)";
    return Show(&entry->value);
}

int Decode(RValue argument)
{
    BuiltinCall call(F_JsonDecode, {argument});
    return (int)call.Real();
}

TEST(JsonBuiltins, EncodeGivesThePrintedTextOrEmptyForNoMap)
{
    int map = DS_CreateMap();
    MapPut(MapOf(map), Str("a"), Real(1));
    BuiltinCall encoded(F_JsonEncode, {Real(map)});
    EXPECT_EQ(encoded.Text(), "{ \"a\": 1.000000 }");
    DS_FreeMap(map);
    for (double bad : {-1.0, 99999.0, (double)map}) {
        BuiltinCall none(F_JsonEncode, {Real(bad)});
        EXPECT_EQ(none.Text(), "") << bad;
    }
}

// A map that holds itself, directly or through a list, is a runtime error
// and no text, never a runaway recursion.
TEST(JsonBuiltins, EncodingAStructureThatContainsItselfIsAnError)
{
    ErrorCapture quiet;
    int map = DS_CreateMap();
    int list = DS_CreateList();
    RValue marked = Marked(map, KIND_MARK_MAP);
    ListOf(list)->Add(&marked);
    MapPut(MapOf(map), Str("l"), Marked(list, KIND_MARK_LIST));
    {
        BuiltinCall encoded(F_JsonEncode, {Real(map)});
        EXPECT_EQ(encoded.Text(), "");
        ASSERT_NE(Error_GetLastMessage(), nullptr);
        EXPECT_STREQ(Error_GetLastMessage(), "json_encode: a map or list contains itself");
    }
    // Break the cycle before freeing.
    RValue zero = Real(0);
    ListOf(list)->Set(0, &zero, nullptr);
    DS_FreeMap(map);
    Error_ResetState();
}

// A chain of lists deeper than json_encode writes, with no cycle in it, is
// reported as too deep, not as containing itself.
TEST(JsonBuiltins, EncodingAStructureTooDeepNamesTheDepthLimit)
{
    ErrorCapture quiet;
    int inner = DS_CreateList();
    for (int i = 0; i < JSON_ENCODE_MAX_DEPTH + 10; i++) {
        int outer = DS_CreateList();
        RValue marked = Marked(inner, KIND_MARK_LIST);
        ListOf(outer)->Add(&marked);
        inner = outer;
    }
    int map = DS_CreateMap();
    MapPut(MapOf(map), Str("deep"), Marked(inner, KIND_MARK_LIST));
    {
        BuiltinCall encoded(F_JsonEncode, {Real(map)});
        EXPECT_EQ(encoded.Text(), "");
        ASSERT_NE(Error_GetLastMessage(), nullptr);
        EXPECT_STREQ(Error_GetLastMessage(), "json_encode: maps and lists nest deeper than 1024 levels");
    }
    DS_FreeMap(map);
    Error_ResetState();
}

TEST(JsonBuiltins, DecodeWrapsWhatIsNotAnObjectUnderDefault)
{
    struct Case {
        RValue argument;
        const char* defaultValue;  // Show() of the value under "default"
    } cases[] = {
        {Str("hello"), "'hello'"},
        {Real(3), "'3.00'"},
        {Str(""), "'0.00'"},
        {Str("  [ 1"), "'  [ 1'"},
        {Str("{ \"a\": }"), "'{ \"a\": }'"},
        // Quotes and backslashes reach the string as they stand.
        {Str("say \"hi\" \\n \\o/"), "'say \"hi\" \\n \\o/'"},
        {Str("\"abc\""), "'\"abc\"'"},
    };
    for (Case& c : cases) {
        std::string shown = Show(&c.argument);
        int map = Decode(c.argument);
        ASSERT_GE(map, 0) << shown;
        EXPECT_EQ(MapValue(map, "default"), c.defaultValue) << shown;
        DS_FreeMap(map);
    }
}

TEST(JsonBuiltins, DecodeReadsObjectsAndBareArrays)
{
    int map = Decode(Str("  {\"x\": null, \"k\": 1, \"k\": 2, \"l\": [1, null]}  "));
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapValue(map, "x"), "(missing)");
    // Of two members with one name the first is kept.
    EXPECT_EQ(MapValue(map, "k"), "1");
    CDS_Map* decoded = MapOf(map);
    RValue key = Str("l");
    MapEntry* entry = decoded->Find(&key);
    RValue_Release(&key);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->value.kind & KIND_MARK_LIST);
    EXPECT_EQ(ListText(ListOf((int)entry->value.val)), "[1, 0]");
    DS_FreeMap(map);

    map = Decode(Str("[1, \"two\"]"));
    ASSERT_GE(map, 0);
    decoded = MapOf(map);
    key = Str("default");
    entry = decoded->Find(&key);
    RValue_Release(&key);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->value.kind & KIND_MARK_LIST);
    EXPECT_EQ(ListText(ListOf((int)entry->value.val)), "[1, 'two']");
    DS_FreeMap(map);
}

TEST(JsonBuiltins, ZipUnzipWritesIntoTheSaveAreaOnly)
{
    TempRoots roots;
    ZipTest_Write(roots.bundle + "pack.zip", {{"d/", ""}, {"d/a.txt", "A"}, {"b.txt", "BB"}});
    BuiltinCall unpacked(F_ZipUnzip, {Str("pack.zip"), Str("out")});
    EXPECT_EQ(unpacked.Real(), 3);
    EXPECT_EQ(roots.Get("save/out/d/a.txt"), "A");
    EXPECT_EQ(roots.Get("save/out/b.txt"), "BB");
    // A folder outside the save area (the bundle, a climb) is refused.
    const char* refused[] = {"../escape", "/tmp", "", nullptr};
    for (const char* folder : refused) {
        if (folder == nullptr) break;
        BuiltinCall call(F_ZipUnzip, {Str("pack.zip"), Str(folder)});
        EXPECT_EQ(call.Real(), 0) << folder;
    }
    BuiltinCall intoBundle(F_ZipUnzip, {Str("pack.zip"), Str((roots.bundle + "x").c_str())});
    EXPECT_EQ(intoBundle.Real(), 0);
    EXPECT_FALSE(roots.Has("escape/b.txt"));
    EXPECT_FALSE(roots.Has("bundle/x"));
    BuiltinCall missing(F_ZipUnzip, {Str("none.zip"), Str("out")});
    EXPECT_EQ(missing.Real(), 0);
}

TEST(JsonBuiltins, LoadCsvReadsAGridOrGivesMinusOne)
{
    TempRoots roots;
    roots.Put("bundle/t.csv", "a,b\r\n1,\"x,y\"\r\n");
    int grid = (int)BuiltinReal(F_LoadCSV, {Str("t.csv")});
    ASSERT_GE(grid, 0);
    ASSERT_NE(g_DSGridTable.Get(grid), nullptr);
    EXPECT_EQ(g_DSGridTable.Get(grid)->width, 2);
    EXPECT_EQ(g_DSGridTable.Get(grid)->height, 2);
    EXPECT_EQ(BuiltinReal(F_LoadCSV, {Str("missing.csv")}), -1);
    ErrorCapture quiet;
    EXPECT_EQ(BuiltinReal(F_LoadCSV, {Real(5)}), -1);
    ASSERT_NE(Error_GetLastMessage(), nullptr);
    EXPECT_STREQ(Error_GetLastMessage(), "load_csv - parameter should be a filename");
    Error_ResetState();
    DS_Reset();
}

// The grid is as wide as the first row and as tall as the file: a first row
// far wider than the rest may not make a grid out of proportion to the file,
// and a grid the memory cannot hold is an error, never an empty grid.
TEST(JsonBuiltins, LoadCsvRefusesGridsTheFileCannotFill)
{
    TempRoots roots;
    ErrorCapture quiet;
    roots.Put("save/wide.csv", std::string(2000, ',') + "\n" + std::string(2000, '\n'));
    EXPECT_EQ(BuiltinReal(F_LoadCSV, {Str("wide.csv")}), -1);
    ASSERT_NE(Error_GetLastMessage(), nullptr);
    EXPECT_STREQ(Error_GetLastMessage(), "load_csv - wide.csv: the file's fields are too few for a grid of 2001 x 2001");
    Error_ResetState();

    // A header wider than its rows, within the bound, still loads whole.
    std::string header = std::string(99, ',') + "\n";
    std::string rows;
    for (int i = 0; i < 50; i++) rows += "x\n";
    roots.Put("save/header.csv", header + rows);
    int grid = (int)BuiltinReal(F_LoadCSV, {Str("header.csv")});
    ASSERT_NE(g_DSGridTable.Get(grid), nullptr);
    EXPECT_EQ(g_DSGridTable.Get(grid)->width, 100);
    EXPECT_EQ(g_DSGridTable.Get(grid)->height, 51);
    EXPECT_EQ(Error_GetLastMessage(), nullptr);

    std::string table;
    for (int i = 0; i < 30; i++) table += "a,b,c\n";
    roots.Put("save/table.csv", table);
    size_t previous = MemoryManager_SetGrowthLimit(1000);
    double refused = BuiltinReal(F_LoadCSV, {Str("table.csv")});
    MemoryManager_SetGrowthLimit(previous);
    EXPECT_EQ(refused, -1);
    ASSERT_NE(Error_GetLastMessage(), nullptr);
    EXPECT_STREQ(Error_GetLastMessage(), "load_csv - table.csv: not enough memory for a grid of 3 x 30");
    Error_ResetState();
    DS_Reset();
}

}  // namespace
