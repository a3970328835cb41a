/*
 * Runs the map builtins by name and checks their results, their error messages and the map behind
 * the handle. Results matter as much as contents here, because the add, replace and set forms
 * differ in what they return for new keys, existing keys and bad handles. MapOf gives direct
 * access to the stored map for what scripts cannot see, such as the bucket count and ownership
 * marks. A marked entry makes the outer map the owner of another structure, so clearing or
 * destroying that map also ends the inner one.
 */
#include "core/Function_DS_Map.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ListMapTestSupport.h"

namespace {

// Three outcomes are possible on a bad handle: the result is left alone, it is 0 for the add and
// replace forms, or it is the new value for ds_map_set_pre.
TEST(DSMapBuiltins, BadHandlesReportAndLeaveOrPresetTheResult)
{
    DSCapture capture;
    int gone = (int)CallDSReal("ds_map_create", {});
    CallDS("ds_map_destroy", {Real(gone)});
    // The second field is the result as text after a call that started with 'kept' in it.
    struct Case {
        const char* name;
        const char* result;
    } cases[] = {
        {"ds_map_clear", "'kept'"},       {"ds_map_copy", "'kept'"},          {"ds_map_size", "'kept'"},
        {"ds_map_empty", "'kept'"},       {"ds_map_add", "0"},                {"ds_map_set", "'kept'"},
        {"ds_map_set_pre", "'v'"},        {"ds_map_set_post", "'kept'"},      {"ds_map_add_list", "0"},
        {"ds_map_add_map", "0"},          {"ds_map_replace", "0"},            {"ds_map_replace_list", "0"},
        {"ds_map_replace_map", "0"},      {"ds_map_delete", "'kept'"},        {"ds_map_exists", "'kept'"},
        {"ds_map_find_value", "'kept'"},  {"ds_map_find_previous", "'kept'"}, {"ds_map_find_next", "'kept'"},
        {"ds_map_find_first", "'kept'"},  {"ds_map_find_last", "'kept'"},     {"ds_map_write", "'kept'"},
        {"ds_map_read", "'kept'"},
    };
    for (const Case& c : cases) {
        for (int handle : {gone, -1, 100000}) {
            // Without the reset, a message from the previous call would satisfy the check.
            Error_ResetState();
            RValue result = CallDS(c.name, {Real(handle), Str("k"), Str("v")}, Str("kept"));
            EXPECT_EQ(capture.LastError(), BAD_HANDLE) << c.name << " " << handle;
            EXPECT_EQ(ShowAndRelease(result), c.result) << c.name << " " << handle;
        }
    }
}

TEST(DSMapBuiltins, DestroyReportsOnlyHandlesOutsideTheTable)
{
    DSCapture capture;
    int map = (int)CallDSReal("ds_map_create", {});
    CallDS("ds_map_destroy", {Real(map)});
    Error_ResetState();
    // The slot is free but its index still lies inside the table, so the second destroy passes
    // without a message.
    CallDS("ds_map_destroy", {Real(map)});
    EXPECT_EQ(capture.LastError(), "");
    CallDS("ds_map_destroy", {Real(-1)});
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);
}

TEST(DSMapBuiltins, CreateTakesABucketCountOnlyAlone)
{
    // With a single bucket the keys share one chain, so walking the map follows insertion order:
    // c, a, b. More buckets would make the order depend on the hashes.
    int one = (int)CallDSReal("ds_map_create", {Real(1)});
    // A second argument makes the builtin ignore the count, and the map gets 4096 buckets.
    int two = (int)CallDSReal("ds_map_create", {Real(1), Real(2)});
    EXPECT_EQ(MapOf(one)->BucketCount(), 1);
    EXPECT_EQ(MapOf(two)->BucketCount(), 4096);
    for (const char* key : {"c", "a", "b"}) CallDS("ds_map_add", {Real(one), Str(key), Real(0)});
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_first", {Real(one)})), "'c'");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_next", {Real(one), Str("c")})), "'a'");
    // Undefined stands for the end of the walk as well as for a key that is not in the map, so a
    // caller cannot tell the two apart.
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_next", {Real(one), Str("b")})), "undef");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_next", {Real(one), Str("zz")})), "undef");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_previous", {Real(one), Str("a")})), "'c'");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_last", {Real(one)})), "'b'");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_first", {Real(two)})), "undef");
    CallDS("ds_map_destroy", {Real(one)});
    CallDS("ds_map_destroy", {Real(two)});
}

TEST(DSMapBuiltins, AddReplaceAndTheSetForms)
{
    int map = (int)CallDSReal("ds_map_create", {});
    EXPECT_EQ(CallDSReal("ds_map_add", {Real(map), Real(1), Str("a")}), 1);
    // Int32 1 and real 1 are the same key, so the add is refused and 'a' stays.
    EXPECT_EQ(CallDSReal("ds_map_add", {Real(map), Int32(1), Str("b")}), 0);
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_value", {Real(map), Real(1)})), "'a'");
    EXPECT_EQ(CallDSReal("ds_map_replace", {Real(map), Real(1), Str("c")}), 1);
    // Replacing a missing key returns 0 but still stores the entry. That is why the size below is
    // 4: the keys 1, "new", "k" and "s".
    EXPECT_EQ(CallDSReal("ds_map_replace", {Real(map), Str("new"), Real(4)}), 0);
    // For a new key there is no previous value, so set_post returns the new 2. The next call finds
    // that 2 and returns it as the old value.
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_set_post", {Real(map), Str("k"), Real(2)})), "2");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_set_post", {Real(map), Str("k"), Real(3)})), "2");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_set_pre", {Real(map), Str("k"), Real(9)})), "9");
    CallDS("ds_map_set", {Real(map), Str("s"), Str("t")});
    EXPECT_EQ(CallDSReal("ds_map_size", {Real(map)}), 4);
    EXPECT_EQ(CallDSReal("ds_map_exists", {Real(map), Str("s")}), 1);
    CallDS("ds_map_delete", {Real(map), Str("s")});
    EXPECT_EQ(CallDSReal("ds_map_exists", {Real(map), Str("s")}), 0);
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_value", {Real(map), Str("s")})), "undef");
    CallDS("ds_map_clear", {Real(map)});
    EXPECT_EQ(CallDSReal("ds_map_empty", {Real(map)}), 1);
    CallDS("ds_map_destroy", {Real(map)});
}

TEST(DSMapBuiltins, AddListAndAddMapCheckTheirHandle)
{
    DSCapture capture;
    int list = (int)CallDSReal("ds_list_create", {});
    int inner = (int)CallDSReal("ds_map_create", {});
    int map = (int)CallDSReal("ds_map_create", {});
    // The value must be a real that names a live structure. A string is refused, and so is an
    // int32 even when it holds the index of an existing list.
    struct Case {
        const char* name;
        RValue value;
        const char* error;
    } cases[] = {
        {"ds_map_add_list", Str("1"), "Invalid list index for value"},
        {"ds_map_add_list", Int32(list), "Invalid list index for value"},
        {"ds_map_add_list", Real(100000), "Invalid list index for value"},
        {"ds_map_add_map", Real(-1), "Invalid map index for value"},
        {"ds_map_replace_map", Str("x"), "Invalid map index for value"},
        {"ds_map_replace_list", Real(100000), "Invalid list index for value"},
    };
    for (Case& c : cases) {
        Error_ResetState();
        EXPECT_EQ(CallDSReal(c.name, {Real(map), Str("k"), c.value}), 0) << c.name;
        EXPECT_EQ(capture.LastError(), c.error) << c.name;
    }
    // The refused calls stored nothing, not even the replace forms, which otherwise add a missing
    // key.
    EXPECT_EQ(CallDSReal("ds_map_size", {Real(map)}), 0);

    Error_ResetState();
    // The fraction does not stop the handle from being found, and it is stored unchanged, as the
    // direct look at the entry shows.
    EXPECT_EQ(CallDSReal("ds_map_add_list", {Real(map), Str("l"), Real(list + 0.5)}), 1);
    EXPECT_EQ(CallDSReal("ds_map_add_map", {Real(map), Str("m"), Real(inner)}), 1);
    // An existing key is an ordinary refusal: the result is 0 and no message is reported.
    EXPECT_EQ(CallDSReal("ds_map_add_list", {Real(map), Str("l"), Real(list)}), 0);
    EXPECT_EQ(capture.LastError(), "");
    // The lookup gets a pointer to this key, and the string in it stays with the test, which has
    // to release it.
    RValue key = Str("l");
    EXPECT_EQ(Show(&MapOf(map)->Find(&key)->value), "L" + std::to_string(list) + ".5");
    RValue_Release(&key);
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_value", {Real(map), Str("m")})), std::to_string(inner));
    // Deleting gives up ownership; destroying takes owned structures along.
    CallDS("ds_map_delete", {Real(map), Str("m")});
    CallDS("ds_map_destroy", {Real(map)});
    // The list is gone although its entry held the index plus 0.5, so destruction resolves the
    // handle in the same way as the add did.
    EXPECT_EQ(CallDSReal("ds_exists", {Real(list), Real(DS_TYPE_LIST)}), 0);
    EXPECT_EQ(CallDSReal("ds_exists", {Real(inner), Real(DS_TYPE_MAP)}), 1);

    map = (int)CallDSReal("ds_map_create", {});
    CallDS("ds_map_add", {Real(map), Str("m"), Real(0)});
    // The plain 0 under "m" gives way to a marked handle. Clearing the map then destroys inner, so
    // no separate destroy follows.
    EXPECT_EQ(CallDSReal("ds_map_replace_map", {Real(map), Str("m"), Real(inner)}), 1);
    CallDS("ds_map_clear", {Real(map)});
    EXPECT_EQ(CallDSReal("ds_exists", {Real(inner), Real(DS_TYPE_MAP)}), 0);
    CallDS("ds_map_destroy", {Real(map)});
}

TEST(DSMapBuiltins, CopyWriteAndRead)
{
    int a = (int)CallDSReal("ds_map_create", {});
    // Copying must work between maps with different bucket counts, here from the default to 16.
    int b = (int)CallDSReal("ds_map_create", {Real(16)});
    CallDS("ds_map_add", {Real(a), Str("x"), Real(1)});
    CallDS("ds_map_add", {Real(a), Str("y"), Str("two")});
    CallDS("ds_map_copy", {Real(b), Real(a)});
    EXPECT_EQ(CallDSReal("ds_map_size", {Real(b)}), 2);
    EXPECT_EQ(ShowAndRelease(CallDS("ds_map_find_value", {Real(b), Str("y")})), "'two'");

    RValue text = CallDS("ds_map_write", {Real(a)});
    int c = (int)CallDSReal("ds_map_create", {});
    // Text from ds_map_write reads back the same with the third argument set to 1.
    RValue result = CallDS("ds_map_read", {Real(c), text, Real(1)}, Str("kept"));
    EXPECT_EQ(ShowAndRelease(result), "'kept'");
    EXPECT_EQ(MapText(MapOf(c)), MapText(MapOf(a)));
    // Reading replaces the old entries x and y. In this text 6162 is "ab" in hex, and
    // 3FF0000000000000 is the double 1 with its high byte first.
    CallDS("ds_map_read", {Real(c), Str("1:6162:3FF0000000000000")});
    EXPECT_EQ(MapText(MapOf(c)), "{'ab'=1}");
    for (int map : {a, b, c}) CallDS("ds_map_destroy", {Real(map)});
}

}  // namespace
