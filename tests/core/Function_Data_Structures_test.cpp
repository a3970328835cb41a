/*
 * Checks how the data structure builtins are registered and how those for stacks, queues and
 * priority queues behave when called by name. The registration tests find the start of the block
 * of 130 entries and address the rest by offset, so order in the table matters. The behaviour
 * tests create a structure, use its handle and destroy it again. They separate two kinds of
 * failure: a bad handle reports a message and leaves the result alone, while taking from an empty
 * structure reports nothing. The builtin table and the precision are global, so tests that change
 * them put them back.
 */
#include "core/Function_Data_Structures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/DS_Core.h"
#include "core/DS_TestSupport.h"

namespace {

// The text is compared in full and is the same for the different structures, so rewording it in
// one builtin makes these tests fail.
const char* const BAD_HANDLE = "Data structure with index does not exist.";

// Registration has to come first, because the lookup searches the filled table. ds_set_precision
// is the first entry of the block, which makes its index the base for the offsets below.
int FirstDSIndex()
{
    EnsureDSFunctions();
    return FindBuiltin("ds_set_precision");
}

TEST(InitDSFunctions, RegistersAllNamesInOrderWithFlagOne)
{
    int first = FirstDSIndex();
    ASSERT_GE(first, 0);
    // Samples from the start, the end and the inner borders of the groups: an entry added, dropped
    // or moved shifts later offsets and is noticed here. An argument count of -1 marks a builtin
    // that takes a varying number of arguments.
    struct Spot {
        int offset;
        const char* name;
        int argumentCount;
    } spots[] = {
        {0, "ds_set_precision", 1},       {1, "ds_exists", 2},
        {2, "ds_stack_create", 0},        {8, "ds_stack_push", -1},
        {13, "ds_queue_create", 0},       {19, "ds_queue_enqueue", -1},
        {25, "ds_list_create", 0},        {45, "ds_list_set_pre", 3},
        {46, "ds_map_create", 0},         {73, "ds_map_secure_save_buffer", 2},
        {74, "ds_priority_create", 0},    {89, "ds_priority_read", 2},
        {90, "ds_grid_create", 2},        {110, "ds_grid_multiply_grid_region", 8},
        {128, "ds_grid_read", 2},         {129, "ds_grid_sort", 3},
    };
    for (const Spot& spot : spots) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[first + spot.offset];
        EXPECT_STREQ(entry.name, spot.name);
        EXPECT_EQ(entry.argumentCount, spot.argumentCount) << spot.name;
    }
    // A name registered twice would leave fewer than 130 entries in the set.
    std::set<std::string> names;
    for (int i = first; i < first + 130; i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[i];
        // rfind with start 0 can match at the front alone, so 0 means that the name begins with
        // ds_.
        EXPECT_EQ(std::string(entry.name).rfind("ds_", 0), 0u) << entry.name;
        EXPECT_EQ(entry.flag, 1) << entry.name;
        EXPECT_NE(entry.function, nullptr) << entry.name;
        names.insert(entry.name);
    }
    EXPECT_EQ(names.size(), 130u);
    // Whatever is registered after the block must not be another ds_ name, or the block would be
    // longer than 130. The bounds check covers the case that nothing follows.
    if (first + 130 < g_BuiltinFunctionCount) {
        EXPECT_NE(std::string(g_BuiltinFunctions[first + 130].name).rfind("ds_", 0), 0u);
    }
}

TEST(DSSetReleaseMode, RepointsOnlyTheGridAccessors)
{
    int first = FirstDSIndex();
    int set = FindBuiltin("ds_grid_set");
    int get = FindBuiltin("ds_grid_get");
    BuiltinFunctionProc checkedSet = g_BuiltinFunctions[set].function;
    BuiltinFunctionProc checkedGet = g_BuiltinFunctions[get].function;
    // The pointers of the whole block are noted before the switch, so a change to an entry other
    // than the two grid accessors would show too.
    BuiltinFunctionProc others[130];
    for (int i = 0; i < 130; i++) others[i] = g_BuiltinFunctions[first + i].function;
    // The order matters: the table is shared, and going back to 1 has to bring back the pointers
    // that registration put there. The comparisons below run after this round trip.
    DS_SetReleaseMode(0);
    DS_SetReleaseMode(1);
    EXPECT_EQ(g_BuiltinFunctions[set].function, checkedSet);
    EXPECT_EQ(g_BuiltinFunctions[get].function, checkedGet);
    for (int i = 0; i < 130; i++) EXPECT_EQ(g_BuiltinFunctions[first + i].function, others[i]);
}

TEST(DSExists, ChecksTheTableOfTheKind)
{
    DSCapture capture;
    // Stacks and queues have tables of their own, so both handles may be the same number. The kind
    // argument decides which table is searched.
    int stack = (int)CallDSReal("ds_stack_create", {});
    int queue = (int)CallDSReal("ds_queue_create", {});
    EXPECT_EQ(CallDSReal("ds_exists", {Real(stack), Real(DS_TYPE_STACK)}), 1.0);
    EXPECT_EQ(CallDSReal("ds_exists", {Real(queue), Real(DS_TYPE_QUEUE)}), 1.0);
    // A kind that matches no table gives 0 instead of an error, and so does a handle of -1.
    EXPECT_EQ(CallDSReal("ds_exists", {Real(stack), Real(7)}), 0.0);
    EXPECT_EQ(CallDSReal("ds_exists", {Real(-1), Real(DS_TYPE_STACK)}), 0.0);
    CallDS("ds_stack_destroy", {Real(stack)});
    // The index is still inside the table, but its slot is free, so the structure no longer
    // exists.
    EXPECT_EQ(CallDSReal("ds_exists", {Real(stack), Real(DS_TYPE_STACK)}), 0.0);
    CallDS("ds_queue_destroy", {Real(queue)});
    EXPECT_EQ(capture.LastError(), "");
}

TEST(DSSetPrecision, StoresTheAbsoluteValue)
{
    // Priority queues compare with this global, so it is put back at the end to keep other tests
    // unaffected.
    double saved = g_DSPrecision;
    // The sign is dropped, so -0.5 is stored as 0.5. The builtin writes no result, which leaves
    // the preset string in place.
    RValue result = CallDS("ds_set_precision", {Real(-0.5)}, Str("kept"));
    EXPECT_EQ(g_DSPrecision, 0.5);
    EXPECT_STREQ(result.pRefString->text, "kept");
    RValue_Release(&result);

    int queue = (int)CallDSReal("ds_priority_create", {});
    CallDS("ds_priority_add", {Real(queue), Real(1.0), Real(10)});
    // 1.4 differs from the stored 1.0 by 0.4, which is within the precision of 0.5. The two count
    // as equal and the priority 10 is found.
    RValue found = CallDS("ds_priority_find_priority", {Real(queue), Real(1.4)});
    EXPECT_EQ(found.val, 10.0);
    CallDS("ds_priority_destroy", {Real(queue)});
    g_DSPrecision = saved;
}

TEST(DSBuiltins, BadHandlesReportAndLeaveTheResult)
{
    DSCapture capture;
    int stack = (int)CallDSReal("ds_stack_create", {});
    int queue = (int)CallDSReal("ds_queue_create", {});
    int priority = (int)CallDSReal("ds_priority_create", {});
    // Destroying right after creating gives handles that lie inside their tables but point to free
    // slots.
    CallDS("ds_stack_destroy", {Real(stack)});
    CallDS("ds_queue_destroy", {Real(queue)});
    CallDS("ds_priority_destroy", {Real(priority)});
    // extra is the number of arguments after the handle. The destroy builtins are in the table as
    // well: for these three structures a second destroy is reported, unlike for lists and maps.
    struct Case {
        const char* name;
        int handle;
        int extra;
    } cases[] = {
        {"ds_stack_destroy", stack, 0},   {"ds_stack_size", stack, 0},     {"ds_stack_pop", stack, 0},
        {"ds_stack_top", stack, 0},       {"ds_stack_write", stack, 0},    {"ds_stack_read", stack, 1},
        {"ds_stack_push", stack, 1},      {"ds_queue_destroy", queue, 0},  {"ds_queue_dequeue", queue, 0},
        {"ds_queue_size", queue, 0},      {"ds_queue_enqueue", queue, 1},  {"ds_queue_write", queue, 0},
        {"ds_priority_destroy", priority, 0}, {"ds_priority_size", priority, 0},
        {"ds_priority_delete_min", priority, 0}, {"ds_priority_add", priority, 2},
        {"ds_stack_size", -1, 0},         {"ds_queue_size", 100000, 0},
    };
    for (const Case& c : cases) {
        Error_ResetState();
        RValue result = Undefined();
        // The preset string has to survive the call. It shows that the builtin stopped before
        // writing a result.
        result = CallDS(c.name,
                        c.extra == 0   ? std::initializer_list<RValue>{Real(c.handle)}
                        : c.extra == 1 ? std::initializer_list<RValue>{Real(c.handle), Str("x")}
                                       : std::initializer_list<RValue>{Real(c.handle), Str("x"), Real(1)},
                        Str("kept"));
        EXPECT_EQ(capture.LastError(), BAD_HANDLE) << c.name;
        // pRefString may be read just for a string, so a wrong kind has to end the test here.
        ASSERT_EQ(result.kind, KIND_STRING) << c.name;
        EXPECT_STREQ(result.pRefString->text, "kept") << c.name;
        RValue_Release(&result);
    }
}

TEST(DSBuiltins, CopyChecksBothHandles)
{
    DSCapture capture;
    int a = (int)CallDSReal("ds_stack_create", {});
    CallDS("ds_stack_push", {Real(a), Real(1)});
    // With -1 as the target the source does not matter, so the stack handle can serve for the
    // queue and priority forms too.
    const char* copies[] = {"ds_stack_copy", "ds_queue_copy", "ds_priority_copy"};
    for (const char* copy : copies) {
        Error_ResetState();
        CallDS(copy, {Real(-1), Real(a)});
        EXPECT_EQ(capture.LastError(), BAD_HANDLE) << copy;
    }
    Error_ResetState();
    // Here the target is live and the source is bad. The target must keep its one value, so it may
    // not be emptied before the source is checked.
    CallDS("ds_stack_copy", {Real(a), Real(-1)});
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);
    EXPECT_EQ(CallDSReal("ds_stack_size", {Real(a)}), 1.0);
    CallDS("ds_stack_destroy", {Real(a)});
}

TEST(DSStackBuiltins, PushPopTopAndText)
{
    DSCapture capture;
    int s = (int)CallDSReal("ds_stack_create", {});
    // Values are pushed from left to right, so 3 ends on top.
    CallDS("ds_stack_push", {Real(s), Real(1), Real(2), Real(3)});
    EXPECT_EQ(CallDSReal("ds_stack_pop", {Real(s)}), 3.0);
    // Top reads without removing: after one pop and one top, two of the three values are left.
    EXPECT_EQ(CallDSReal("ds_stack_top", {Real(s)}), 2.0);
    EXPECT_EQ(CallDSReal("ds_stack_size", {Real(s)}), 2.0);
    EXPECT_EQ(CallDSReal("ds_stack_empty", {Real(s)}), 0.0);
    EXPECT_EQ(capture.LastError(), "");

    // The handle alone is an error even for a live stack.
    CallDS("ds_stack_push", {Real(s)});
    EXPECT_EQ(capture.LastError(), BAD_HANDLE);

    RValue text = CallDS("ds_stack_write", {Real(s)});
    ASSERT_EQ(text.kind, KIND_STRING);
    int t = (int)CallDSReal("ds_stack_create", {});
    // The text keeps the order of the stack, so the copy gives 2 and then 1. Reading itself writes
    // no result.
    RValue unchanged = CallDS("ds_stack_read", {Real(t), text}, Str("kept"));
    EXPECT_STREQ(unchanged.pRefString->text, "kept");
    RValue_Release(&unchanged);
    EXPECT_EQ(CallDSReal("ds_stack_pop", {Real(t)}), 2.0);
    EXPECT_EQ(CallDSReal("ds_stack_pop", {Real(t)}), 1.0);
    // An empty stack is not a bad handle: undefined replaces the preset result.
    RValue empty = CallDS("ds_stack_pop", {Real(t)}, Str("old"));
    EXPECT_EQ(empty.kind, KIND_UNDEFINED);
    RValue top = CallDS("ds_stack_top", {Real(t)}, Str("old"));
    EXPECT_EQ(top.kind, KIND_UNDEFINED);
    EXPECT_EQ(CallDSReal("ds_stack_empty", {Real(t)}), 1.0);
    CallDS("ds_stack_destroy", {Real(s)});
    CallDS("ds_stack_destroy", {Real(t)});
}

TEST(DSStackBuiltins, LegacyFlagIsAThirdArgumentAboveZero)
{
    // One legacy value: the kind word 1, a double, then the string field.
    std::string legacy = HexU32(102) + HexU32(1) + HexU32(KIND_STRING) + DoubleHex(6.0) + HexU32(2) + "6869";
    // The same text is read three times. With the flag at 1 the double is skipped and the string
    // field gives "hi", which is 6869 in hex with a count of 2. With 0 or no flag the current form
    // applies.
    struct Case {
        int flag;  // -1: no third argument
        const char* text;
    } cases[] = {{1, "hi"}, {0, nullptr}, {-1, nullptr}};
    int s = (int)CallDSReal("ds_stack_create", {});
    for (const Case& c : cases) {
        if (c.flag < 0) {
            // The call has to be made with two arguments, because a missing flag is a case of its
            // own.
            CallDS("ds_stack_read", {Real(s), Str(legacy.c_str())});
        } else {
            CallDS("ds_stack_read", {Real(s), Str(legacy.c_str()), Real(c.flag)});
        }
        RValue top = CallDS("ds_stack_top", {Real(s)});
        ASSERT_EQ(top.kind, KIND_STRING) << c.flag;
        // Read as the current form, the double's low bytes are the string's count (0).
        if (c.text != nullptr) {
            EXPECT_STREQ(top.pRefString->text, c.text);
        } else {
            // 6.0 is 0x4018000000000000, so its low four bytes are 0 and are taken as the count. A
            // string read with count 0 has a null text pointer, not an empty text.
            EXPECT_EQ(top.pRefString->text, nullptr) << c.flag;
        }
        RValue_Release(&top);
    }
    CallDS("ds_stack_destroy", {Real(s)});
}

TEST(DSQueueBuiltins, EnqueueDequeueHeadTail)
{
    DSCapture capture;
    int q = (int)CallDSReal("ds_queue_create", {});
    // Values join at the tail from left to right, so 1 is the first to leave. Afterwards the head
    // is 2 and the tail 3.
    CallDS("ds_queue_enqueue", {Real(q), Real(1), Real(2), Real(3)});
    EXPECT_EQ(CallDSReal("ds_queue_dequeue", {Real(q)}), 1.0);
    EXPECT_EQ(CallDSReal("ds_queue_head", {Real(q)}), 2.0);
    EXPECT_EQ(CallDSReal("ds_queue_tail", {Real(q)}), 3.0);
    EXPECT_EQ(CallDSReal("ds_queue_size", {Real(q)}), 2.0);
    // The handle alone does nothing and reports nothing.
    CallDS("ds_queue_enqueue", {Real(q)});
    EXPECT_EQ(capture.LastError(), "");
    EXPECT_EQ(CallDSReal("ds_queue_size", {Real(q)}), 2.0);

    RValue text = CallDS("ds_queue_write", {Real(q)});
    int copy = (int)CallDSReal("ds_queue_create", {});
    // The order survives writing and reading: the copy gives 2 first, as the original would.
    CallDS("ds_queue_read", {Real(copy), text});
    EXPECT_EQ(CallDSReal("ds_queue_dequeue", {Real(copy)}), 2.0);
    // Clearing empties the queue but keeps the handle valid, so the dequeue below gives undefined
    // without a message.
    CallDS("ds_queue_clear", {Real(q)});
    EXPECT_EQ(CallDSReal("ds_queue_empty", {Real(q)}), 1.0);
    RValue none = CallDS("ds_queue_dequeue", {Real(q)}, Str("old"));
    EXPECT_EQ(none.kind, KIND_UNDEFINED);
    CallDS("ds_queue_destroy", {Real(q)});
    CallDS("ds_queue_destroy", {Real(copy)});
}

TEST(DSPriorityBuiltins, ResultsOfQueriesAndRemovals)
{
    DSCapture capture;
    int q = (int)CallDSReal("ds_priority_create", {});
    RValue none = CallDS("ds_priority_find_min", {Real(q)}, Str("old"));
    EXPECT_EQ(none.kind, KIND_UNDEFINED);
    // On an empty queue the delete forms and the find forms differ: delete_min gives 0 where
    // find_min gives undefined.
    EXPECT_EQ(CallDSReal("ds_priority_delete_min", {Real(q)}), 0.0);
    CallDS("ds_priority_add", {Real(q), Str("a"), Real(1)});
    CallDS("ds_priority_add", {Real(q), Str("b"), Real(2)});
    CallDS("ds_priority_add", {Real(q), Str("c"), Real(3)});
    RValue missing = CallDS("ds_priority_find_priority", {Real(q), Str("z")}, Str("old"));
    EXPECT_EQ(missing.kind, KIND_UNDEFINED);
    // Raising "a" from 1 to 5 puts it above "b" with 2 and "c" with 3, so it becomes the maximum.
    CallDS("ds_priority_change_priority", {Real(q), Str("a"), Real(5)});
    RValue max = CallDS("ds_priority_find_max", {Real(q)});
    EXPECT_STREQ(max.pRefString->text, "a");
    RValue_Release(&max);
    // Deleting returns the removed value, and the string in it has to be released here.
    RValue removed = CallDS("ds_priority_delete_max", {Real(q)});
    EXPECT_STREQ(removed.pRefString->text, "a");
    RValue_Release(&removed);
    CallDS("ds_priority_delete_value", {Real(q), Str("b")});
    EXPECT_EQ(CallDSReal("ds_priority_size", {Real(q)}), 1.0);

    RValue text = CallDS("ds_priority_write", {Real(q)});
    int copy = (int)CallDSReal("ds_priority_create", {});
    CallDS("ds_priority_read", {Real(copy), text, Bool(0)});
    RValue min = CallDS("ds_priority_find_min", {Real(copy)});
    EXPECT_STREQ(min.pRefString->text, "c");
    RValue_Release(&min);
    // Copying a queue onto itself must keep its contents. Emptying the target first would lose "c"
    // and give size 0.
    CallDS("ds_priority_copy", {Real(q), Real(q)});
    EXPECT_EQ(CallDSReal("ds_priority_size", {Real(q)}), 1.0);
    CallDS("ds_priority_clear", {Real(q)});
    EXPECT_EQ(CallDSReal("ds_priority_empty", {Real(q)}), 1.0);
    EXPECT_EQ(capture.LastError(), "");
    CallDS("ds_priority_destroy", {Real(q)});
    CallDS("ds_priority_destroy", {Real(copy)});
}

TEST(DSPriorityBuiltins, DestroyDropsTheQueuesReferences)
{
    // The reference count of the string's record shows who still holds it, so this first reference
    // is kept until the end.
    RValue text = Str("held");
    int q = (int)CallDSReal("ds_priority_create", {});
    RValue value = Undefined();
    RValue_Copy(&value, &text);
    CallDS("ds_priority_add", {Real(q), value, Real(1)});
    // The count covers the reference in text and the one held by the queue. The copy in value adds
    // no third, so it is not released here.
    EXPECT_EQ(text.pRefString->refCount, 2);
    CallDS("ds_priority_destroy", {Real(q)});
    // Destroying the queue has to release the values still in it, which leaves the test's own
    // reference.
    EXPECT_EQ(text.pRefString->refCount, 1);
    RValue_Release(&text);
}

}  // namespace
