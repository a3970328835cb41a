/*
 * Checks the registry of built-in functions and the typed getters through which built-ins read
 * their arguments. The registry is one global table that the fixture does not clear, so its tests
 * use names of their own and work out indexes from the current count or by lookup. The getter
 * tests make a fake entry the running built-in and capture errors, because a wrong argument kind
 * is reported under that entry's name.
 */
#include "vm/Code_Function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ScriptTestSupport.h"
#include "core/ValueTestSupport.h"
#include "world/ExtensionTestSupport.h"

namespace {

// Two empty functions serve as distinct pointers; the tests compare their addresses and do not
// call them.
void BuiltinA(RValue*, CInstance*, CInstance*, int, RValue*) {}
void BuiltinB(RValue*, CInstance*, CInstance*, int, RValue*) {}

int IndexOf(const char* name)
{
    int id;
    return Code_Function_Find(name, &id) ? id : -1;
}

struct RegistryTest : ::testing::Test {};

TEST_F(RegistryTest, AddStoresTheEntryWithIdMinusOne)
{
    Code_Function_Add("reg_test_add", BuiltinA, 3, 1);
    int index = IndexOf("reg_test_add");
    ASSERT_GE(index, 0);
    const BuiltinFunctionEntry& entry = g_BuiltinFunctions[index];
    EXPECT_STREQ(entry.name, "reg_test_add");
    EXPECT_EQ(entry.function, BuiltinA);
    EXPECT_EQ(entry.argumentCount, 3);
    EXPECT_EQ(entry.flag, 1);
    EXPECT_EQ(entry.id, -1);
}

TEST_F(RegistryTest, DuplicateNamesResolveToTheFirstAndReplaceChangesOnlyIt)
{
    Code_Function_Add("reg_test_dup", BuiltinA, 0, 0);
    // The entry just added is the last one, so its index is taken from the count straight after
    // each add.
    int first = g_BuiltinFunctionCount - 1;
    Code_Function_Add("reg_test_dup", BuiltinA, 1, 0);
    int second = g_BuiltinFunctionCount - 1;
    EXPECT_EQ(IndexOf("reg_test_dup"), first);

    Code_Function_Replace("reg_test_dup", BuiltinB);
    EXPECT_EQ(g_BuiltinFunctions[first].function, BuiltinB);
    EXPECT_EQ(g_BuiltinFunctions[second].function, BuiltinA);
    Code_Function_Replace("reg_test_no_such_name", BuiltinB);  // nothing to replace
}

TEST_F(RegistryTest, LongNamesAreCutTo63Characters)
{
    std::string name(80, 'q');
    Code_Function_Add(name.c_str(), BuiltinA, 0, 0);
    EXPECT_EQ(strlen(g_BuiltinFunctions[g_BuiltinFunctionCount - 1].name), 63u);
}

TEST_F(RegistryTest, FindOrderScriptsExtensionsScriptExecuteThenBuiltins)
{
    // This name is registered like the other built-ins, yet Find answers with a reserved id and
    // not with its table index.
    Code_Function_Add("script_execute", BuiltinA, -1, 0);
    Code_Function_Add("reg_test_shadowed", BuiltinA, 0, 0);
    Code_Function_Add("reg_test_plain", BuiltinA, 0, 0);
    int plain = g_BuiltinFunctionCount - 1;
    scripttest::ScriptNames scripts({"other_script", "reg_test_shadowed"});
    // The shadowed name now exists as a built-in, as script 1 and as extension function 2. The
    // expected id is that of the script, which shows that scripts are searched first.
    extensiontest::InstalledPackages packages(
        {extensiontest::ClassPackage("Reg", {{"ext_zero", 0}, {"reg_test_ext", 1}, {"reg_test_shadowed", 2}})});

    struct Case {
        const char* name;
        bool found;
        int id;
    } cases[] = {
        {"reg_test_shadowed", true, CODE_ID_SCRIPT_BASE + 1},
        {"reg_test_ext", true, CODE_ID_EXTENSION_BASE + 1},
        {"script_execute", true, CODE_ID_SCRIPT_EXECUTE},
        {"reg_test_plain", true, plain},
        {"reg_test_missing", false, -1},
        {"", false, -1},
        {nullptr, false, -1},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a miss has to write -1 itself.
        int id = 12345;
        EXPECT_EQ(Code_Function_Find(c.name, &id), c.found) << (c.name ? c.name : "(null)");
        EXPECT_EQ(id, c.id) << (c.name ? c.name : "(null)");
    }
}

TEST_F(RegistryTest, GrowsByFiveHundredEntries)
{
    while (g_BuiltinFunctionCount % 500 != 0) Code_Function_Add("reg_test_fill", BuiltinA, 0, 0);
    // The loop stops with the count at a multiple of 500, where the table is exactly full, so one
    // more entry forces it to grow. This also holds for an empty table, which starts at capacity
    // 0.
    int capacity = g_BuiltinFunctionCapacity;
    EXPECT_EQ(capacity, g_BuiltinFunctionCount);
    Code_Function_Add("reg_test_fill", BuiltinA, 0, 0);
    EXPECT_EQ(g_BuiltinFunctionCapacity, capacity + 500);
}

TEST_F(RegistryTest, GetInfoWritesInRangeAndLeavesOutputsOtherwise)
{
    Code_Function_Add("reg_test_info", BuiltinB, -1, 1);
    int index = g_BuiltinFunctionCount - 1;
    BuiltinFunctionEntry* entry = nullptr;
    BuiltinFunctionProc function = nullptr;
    int argumentCount = 99, flag = 99;
    Code_Function_GetInfo(index, &entry, &function, &argumentCount, &flag);
    EXPECT_STREQ(entry->name, "reg_test_info");
    EXPECT_EQ(function, BuiltinB);
    EXPECT_EQ(argumentCount, -1);
    EXPECT_EQ(flag, 1);

    // These are the nearest indexes on either side of the valid range, which ends at the count
    // minus one.
    for (int bad : {-1, g_BuiltinFunctionCount}) {
        // Fresh values for each index, so that any write by the call would show.
        BuiltinFunctionEntry* untouched = nullptr;
        int count = 7;
        Code_Function_GetInfo(bad, &untouched, &function, &count, &flag);
        EXPECT_EQ(untouched, nullptr);
        EXPECT_EQ(count, 7);
    }
}

// ---- Getters ----

struct GetterTest : ::testing::Test {
    ErrorCapture capture;
    BuiltinFunctionEntry entry{};

    void SetUp() override
    {
        strcpy(entry.name, "test_builtin");
        // The getters take the name in their error messages from here.
        RunningBuiltin = &entry;
    }
    // The entry is a member of the fixture and goes away with it, so the global pointer must not
    // keep its address.
    void TearDown() override { RunningBuiltin = nullptr; }
};

// The upper half of the payload stays zero even for negative values, so a getter has to use only
// the low 32 bits and take the sign from them.
RValue Int32(int32_t value) { return OfKind(KIND_INT32, (int64_t)(uint32_t)value); }
RValue Int64(int64_t value) { return OfKind(KIND_INT64, value); }
// A bool keeps its payload as a real; only the kind differs.
RValue Bool(double value)
{
    RValue result = Real(value);
    result.kind = KIND_BOOL;
    return result;
}

const double NaN = std::nan("");
const double Inf = INFINITY;

TEST_F(GetterTest, Int32Conversions)
{
    // Reals are cut towards zero, NaN and infinity give 0, and finite values out of range are
    // clamped. An int64 is not clamped but keeps its low 32 bits: 0x100000005 becomes 5.
    struct Case {
        RValue arg;
        int32_t expected;
    } cases[] = {
        {Real(2.9), 2},           {Real(-2.9), -2},          {Real(NaN), 0},
        {Real(Inf), 0},           {Real(1e20), INT32_MAX},   {Real(-1e20), INT32_MIN},
        {Bool(1.0), 1},           {Int32(-7), -7},           {Int64(0x1'0000'0005), 5},
        {Int64(-1), -1},
    };
    for (Case& c : cases) EXPECT_EQ(TNGetInt32(&c.arg, 0), c.expected);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(GetterTest, Uint32Conversions)
{
    // The kind matters for negative input: a real -1.0 is clamped to 0, while an int32 -1 keeps
    // its bits and reads as 4294967295.
    struct Case {
        RValue arg;
        uint32_t expected;
    } cases[] = {
        {Real(-1.0), 0u},          {Real(5e9), 4294967295u}, {Real(7.8), 7u},
        {Real(NaN), 0u},           {Int32(-1), 4294967295u}, {Int64(0x1'0000'0002), 2u},
    };
    for (Case& c : cases) EXPECT_EQ(TNGetUint32(&c.arg, 0), c.expected);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(GetterTest, Int64AndPtrOrIntConversions)
{
    struct Case {
        RValue arg;
        int64_t int64;
        int64_t ptrOrInt;
    } cases[] = {
        {Real(-3.7), -3, -3},
        {Real(1e30), INT64_MAX, INT64_MAX},
        {Real(-1e30), INT64_MIN, INT64_MIN},
        {Real(NaN), 0, 0},
        {Int32(-5), -5, -5},
        {Int64(INT64_MIN + 1), INT64_MIN + 1, INT64_MIN + 1},
    };
    for (Case& c : cases) {
        EXPECT_EQ(TNGetInt64(&c.arg, 0), c.int64);
        EXPECT_EQ(TNGetPtrOrInt(&c.arg, 0), c.ptrOrInt);
    }
    // This getter also accepts pointers, which TNGetInt32 reports as an error further down.
    RValue pointer = OfKind(KIND_PTR, 0x123456789);
    EXPECT_EQ(TNGetPtrOrInt(&pointer, 0), 0x123456789);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(GetterTest, RealAndFloatConversions)
{
    RValue args[] = {Real(1.5), Int32(-4), Int64(1ll << 40), Bool(1.0), Real(NaN)};
    EXPECT_EQ(TNGetReal(args, 0), 1.5);
    EXPECT_EQ(TNGetReal(args, 1), -4.0);
    EXPECT_EQ(TNGetReal(args, 2), 1099511627776.0);
    EXPECT_EQ(TNGetReal(args, 3), 1.0);
    EXPECT_TRUE(std::isnan(TNGetReal(args, 4)));
    EXPECT_EQ(TNGetFloat(args, 0), 1.5f);
    EXPECT_EQ(TNGetFloat(args, 1), -4.0f);
    // Unlike the real getter, which passes NaN through, the float getter turns NaN and infinity
    // into 0.
    EXPECT_EQ(TNGetFloat(args, 4), 0.0f);
    RValue infinite = Real(-Inf);
    EXPECT_EQ(TNGetFloat(&infinite, 0), 0.0f);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(GetterTest, BoolConversions)
{
    // Reals must be above 0.5 and integers above 0, so 0.5 and -3 are both false. For the bool
    // kind 0 is false, but NaN counts as true.
    struct Case {
        RValue arg;
        bool expected;
    } cases[] = {
        {Real(0.5), false}, {Real(0.51), true}, {Int32(-3), false}, {Int32(1), true},
        {Int64(0), false},  {Int64(2), true},   {Bool(0.0), false}, {Bool(NaN), true},
    };
    for (Case& c : cases) EXPECT_EQ(TNGetBool(&c.arg, 0), c.expected);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(GetterTest, StringArgumentsConvertFromTheirOwnIndex)
{
    // The arguments hold different numbers, so a getter that converted the wrong one would return
    // 99 or 1 in place of 12. Blanks around the digits are accepted.
    RValue args[] = {Str("99"), Real(1.0), Str(" 12 ")};
    EXPECT_EQ(TNGetReal(args, 2), 12.0);
    EXPECT_EQ(TNGetInt32(args, 2), 12);
    EXPECT_EQ(TNGetUint32(args, 0), 99u);
    EXPECT_EQ(TNGetInt64(args, 0), 99);
    // Text that is only partly a number is not read up to the first bad character; it gives 0
    // without an error.
    RValue notNumber = Str("12abc");
    EXPECT_EQ(TNGetInt32(&notNumber, 0), 0);  // NaN
    EXPECT_TRUE(capture.errors().empty());
    for (RValue& arg : args) RValue_Release(&arg);
    RValue_Release(&notNumber);
}

TEST_F(GetterTest, StringGetter)
{
    // A string without a record and an object both yield null silently, whereas a real argument is
    // reported as an error in the next test.
    RValue args[] = {Str("hello"), OfKind(KIND_STRING, 0), OfKind(KIND_OBJECT, 0)};
    EXPECT_STREQ(TNGetString(args, 0), "hello");
    EXPECT_EQ(TNGetString(args, 1), nullptr);
    EXPECT_EQ(TNGetString(args, 2), nullptr);
    EXPECT_TRUE(capture.errors().empty());
    RValue_Release(&args[0]);
}

TEST_F(GetterTest, WrongKindsReportTheBuiltinTheArgumentNumberAndTheKind)
{
    RValue text = Str("x");
    RValue args[] = {Real(0), Real(0), OfKind(KIND_UNDEFINED, 0), Real(1.0)};
    RValue pointerArgs[] = {Real(0), OfKind(KIND_PTR, 1)};
    RValue boolArgs[] = {Bool(1.0)};
    RValue unset = OfKind(KIND_UNSET, 0);
    RValue iterator = OfKind(KIND_ITERATOR, 0);

    EXPECT_EQ(TNGetReal(args, 2), 0.0);
    EXPECT_EQ(TNGetFloat(&text, 0), 0.0f);
    EXPECT_EQ(TNGetInt32(pointerArgs, 1), 0);
    EXPECT_EQ(TNGetUint32(&unset, 0), 0u);
    EXPECT_EQ(TNGetInt64(args, 2), 0);
    EXPECT_FALSE(TNGetBool(&text, 0));
    EXPECT_EQ(TNGetString(args, 3), nullptr);
    // Bools are refused here although the other number getters accept them, and the fallback is -1
    // where those return 0.
    EXPECT_EQ(TNGetPtrOrInt(boolArgs, 0), -1);
    EXPECT_EQ(TNGetReal(&iterator, 0), 0.0);

    // The messages follow the order of the calls above. They count arguments from 1, so index 2
    // appears as argument 3, and the number in brackets is the kind found. The int64 getter's
    // message leaves the kind out.
    std::vector<std::string> expected = {
        "test_builtin argument 3 incorrect type (5) expecting a Number (TNGR)",
        "test_builtin argument 1 incorrect type (1) expecting a Number (TNGF)",
        "test_builtin argument 2 incorrect type (3) expecting a Number (TNGI32)",
        "test_builtin argument 1 incorrect type (16777215) expecting a Number (TNGU32)",
        "test_builtin argument 3 incorrect type expecting a Number",
        "test_builtin argument 1 incorrect type (1) expecting a Number (TNGB)",
        "test_builtin argument 4 incorrect type (0) expecting a String (TNGS)",
        "test_builtin argument 1 incorrect type (13) expecting a Number or Pointer",
        "test_builtin argument 1 incorrect type (14) expecting a Number (TNGR)",
    };
    EXPECT_EQ(capture.errors(), expected);
    RValue_Release(&text);
}

}  // namespace
