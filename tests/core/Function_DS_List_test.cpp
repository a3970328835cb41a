/*
 * Runs the list builtins by name and checks two things after a call: the value handed to the
 * script and the list kept behind the handle. CallDS takes the arguments and, where given, a
 * preset result, so an untouched result can be told from one that was written; CallDSReal serves
 * calls whose result is a number. ListOf turns a handle into the stored list, which shows marks
 * that scripts do not see. Handles index a table shared by the tests, so the tests give back the
 * lists they create.
 */
#include "core/Function_DS_List.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ListMapTestSupport.h"

namespace {

TEST(DSListBuiltins, BadHandlesReportAndLeaveTheResult)
{
    DSCapture capture;
    int gone = (int)CallDSReal("ds_list_create", {});
    CallDS("ds_list_destroy", {Real(gone)});
    // ds_list_destroy is left out because it accepts a freed slot without a report, as the next
    // test shows.
    const char* names[] = {"ds_list_clear",      "ds_list_size",     "ds_list_empty",       "ds_list_add",
                           "ds_list_insert",     "ds_list_replace",  "ds_list_delete",      "ds_list_find_index",
                           "ds_list_find_value", "ds_list_mark_as_list", "ds_list_mark_as_map", "ds_list_sort",
                           "ds_list_shuffle",    "ds_list_write",    "ds_list_read",        "ds_list_set",
                           "ds_list_set_post",   "ds_list_set_pre",  "ds_list_copy"};
    for (const char* name : names) {
        // The three handles cover a freed slot inside the table, an index below it and one far
        // past its end.
        for (int handle : {gone, -1, 100000}) {
            // The last message would otherwise carry over from the previous call and hide a
            // builtin that reports nothing.
            Error_ResetState();
            RValue result = CallDS(name, {Real(handle), Real(0), Str("v")}, Str("kept"));
            EXPECT_EQ(capture.LastError(), BAD_HANDLE) << name << " " << handle;
            EXPECT_EQ(ShowAndRelease(result), "'kept'") << name << " " << handle;
        }
    }
}

TEST(DSListBuiltins, DestroyReportsOnlyHandlesOutsideTheTable)
{
    DSCapture capture;
    int list = (int)CallDSReal("ds_list_create", {});
    CallDS("ds_list_destroy", {Real(list)});
    Error_ResetState();
    CallDS("ds_list_destroy", {Real(list)});
    EXPECT_EQ(capture.LastError(), "");
    // The count is the first index past the table, so this is the smallest handle that destroy
    // rejects.
    CallDS("ds_list_destroy", {Real(g_DSListTable.count)});
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);
}

TEST(DSListBuiltins, AddTakesEveryFurtherArgumentButNotNone)
{
    DSCapture capture;
    int list = (int)CallDSReal("ds_list_create", {});
    CallDS("ds_list_add", {Real(list), Real(1), Str("b"), Real(3)});
    EXPECT_EQ(ListText(ListOf(list)), "[1, 'b', 3]");
    EXPECT_EQ(capture.LastError(), "");
    // A live handle with no values gets the same message as a bad handle, and the size stays 3.
    CallDS("ds_list_add", {Real(list)});
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);
    EXPECT_EQ(CallDSReal("ds_list_size", {Real(list)}), 3);
    EXPECT_EQ(CallDSReal("ds_list_empty", {Real(list)}), 0);
    CallDS("ds_list_destroy", {Real(list)});
}

TEST(DSListBuiltins, MarksAreHiddenFromTheScriptAndOwnTheStructure)
{
    DSCapture capture;
    int inner = (int)CallDSReal("ds_list_create", {});
    int list = (int)CallDSReal("ds_list_create", {});
    CallDS("ds_list_add", {Real(list), Real(inner)});
    // Marking returns the entry as a plain number, while the stored value shows the mark as an L
    // before the index.
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_mark_as_list", {Real(list), Real(0)})), std::to_string(inner));
    EXPECT_EQ(Show(ListOf(list)->GetValue(0)), "L" + std::to_string(inner));
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_find_value", {Real(list), Real(0)})), std::to_string(inner));
    // Index 99 is past the single entry, so the preset result is overwritten with undefined
    // instead of being kept.
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_mark_as_map", {Real(list), Real(99)}, Str("kept"))), "undef");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_find_value", {Real(list), Real(1)})), "undef");
    // The previous value of a set_post comes back unmarked; the structure is then no longer owned.
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_set_post", {Real(list), Real(0), Real(5)})), std::to_string(inner));
    CallDS("ds_list_destroy", {Real(list)});
    EXPECT_EQ(CallDSReal("ds_exists", {Real(inner), Real(DS_TYPE_LIST)}), 1);

    // The surviving inner list goes into a new owner. This time the mark is still in place at
    // destruction, so inner goes too and needs no destroy of its own.
    list = (int)CallDSReal("ds_list_create", {});
    CallDS("ds_list_add", {Real(list), Real(inner)});
    CallDS("ds_list_mark_as_list", {Real(list), Real(0)});
    CallDS("ds_list_destroy", {Real(list)});
    EXPECT_EQ(CallDSReal("ds_exists", {Real(inner), Real(DS_TYPE_LIST)}), 0);
    EXPECT_EQ(capture.LastError(), "");
}

TEST(DSListBuiltins, SetPostAndSetPre)
{
    int list = (int)CallDSReal("ds_list_create", {});
    CallDS("ds_list_add", {Real(list), Real(1)});
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_set_post", {Real(list), Real(0), Real(5)})), "1");
    EXPECT_EQ(ListText(ListOf(list)), "[5]");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_set_pre", {Real(list), Real(0), Real(6)})), "6");
    EXPECT_EQ(ListText(ListOf(list)), "[6]");
    // A negative index stores nothing. set_post then leaves the result alone, while set_pre still
    // returns the value it was given.
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_set_post", {Real(list), Real(-1), Real(7)}, Str("kept"))), "'kept'");
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_set_pre", {Real(list), Real(-1), Real(7)})), "7");
    // Writing at index 2 of a one-entry list fills the gap at index 1 with 0. The 6 in front also
    // shows that the two writes at -1 changed nothing.
    CallDS("ds_list_set", {Real(list), Real(2), Str("x")});
    EXPECT_EQ(ListText(ListOf(list)), "[6, 0, 'x']");
    CallDS("ds_list_destroy", {Real(list)});
}

TEST(DSListBuiltins, EditingFindingSortingAndCopying)
{
    int list = (int)CallDSReal("ds_list_create", {});
    int copy = (int)CallDSReal("ds_list_create", {});
    CallDS("ds_list_add", {Real(list), Str("b"), Real(2), Str("a"), Real(1)});
    // A nonzero second argument sorts upwards, with numbers before strings; 0 gives the exact
    // reverse.
    CallDS("ds_list_sort", {Real(list), Real(1)});
    EXPECT_EQ(ListText(ListOf(list)), "[1, 2, 'a', 'b']");
    CallDS("ds_list_sort", {Real(list), Real(0)});
    EXPECT_EQ(ListText(ListOf(list)), "['b', 'a', 2, 1]");
    // Index 4 equals the size, so the insert appends: ['b', 'a', 2, 1, 0]. Replacing index 0 and
    // deleting index 1 then gives ['z', 2, 1, 0].
    CallDS("ds_list_insert", {Real(list), Real(4), Real(0)});
    CallDS("ds_list_replace", {Real(list), Real(0), Str("z")});
    CallDS("ds_list_delete", {Real(list), Real(1)});
    EXPECT_EQ(ListText(ListOf(list)), "['z', 2, 1, 0]");
    // The search compares by numeric value across kinds: an int32 1 finds the real 1 at index 2.
    EXPECT_EQ(CallDSReal("ds_list_find_index", {Real(list), Int32(1)}), 2);
    CallDS("ds_list_copy", {Real(copy), Real(list)});
    // Clearing the source must not touch the copy, which is checked afterwards.
    CallDS("ds_list_clear", {Real(list)});
    EXPECT_EQ(CallDSReal("ds_list_size", {Real(list)}), 0);
    EXPECT_EQ(CallDSReal("ds_list_empty", {Real(list)}), 1);
    EXPECT_EQ(ListText(ListOf(copy)), "['z', 2, 1, 0]");
    // The new order is random, so just the size can be checked.
    CallDS("ds_list_shuffle", {Real(copy)});
    EXPECT_EQ(CallDSReal("ds_list_size", {Real(copy)}), 4);
    CallDS("ds_list_destroy", {Real(list)});
    CallDS("ds_list_destroy", {Real(copy)});
}

TEST(DSListBuiltins, WriteAndReadWithTheLegacyFlag)
{
    int list = (int)CallDSReal("ds_list_create", {});
    CallDS("ds_list_add", {Real(list), Int32(-2)});
    // The words are little-endian: 2E010000 is 302, then the count 1, the kind word, and FEFFFFFF
    // for -2.
    EXPECT_EQ(ShowAndRelease(CallDS("ds_list_write", {Real(list)})), "'2E0100000100000007000000FEFFFFFF'");

    std::string current = HexU32(302) + HexU32(1) + StringHex("a");
    // Reading replaces the contents, so the -2 is gone. Without a third argument the text is taken
    // in the current form.
    RValue result = CallDS("ds_list_read", {Real(list), Str(current.c_str())}, Str("kept"));
    EXPECT_EQ(ShowAndRelease(result), "'kept'");
    EXPECT_EQ(ListText(ListOf(list)), "['a']");
    // Legacy values carry a double and a string field after the kind word.
    std::string legacy = HexU32(302) + HexU32(1) + HexU32(KIND_REAL) + DoubleHex(8) + HexU32(0);
    CallDS("ds_list_read", {Real(list), Str(legacy.c_str()), Real(1)});
    EXPECT_EQ(ListText(ListOf(list)), "[8]");
    CallDS("ds_list_read", {Real(list), Str("")});
    EXPECT_EQ(ListText(ListOf(list)), "[8]");
    CallDS("ds_list_destroy", {Real(list)});
}

}  // namespace
