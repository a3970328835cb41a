/*
 * Runs the script built-ins against a small game holding one script, scr_echo. F_ScriptExecute
 * starts that script, which calls the native F_TestArguments; the native stores what the
 * interpreter passed in the shared Seen() list and hands the last argument back as the script's
 * result. Tests then compare Seen(), the result and the logged lines. LoadScripts must come first
 * in each test, since the fixture's SetUp only prepares the hook and empties Seen().
 */
#include "vm/Function_Script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "load/LoaderTestSupport.h"
#include "vm/Code_Function.h"
#include "vm/VM_Exec.h"

using gamebuild::GameFile;
using loadertest::Lines;

namespace {

// What the script saw: its argument count and its arguments as reals.
std::vector<double>& Seen()
{
    static std::vector<double> seen;
    return seen;
}

// Called from the test script: records the script's arguments and returns
// a copy of its last one (undefined when none).
void F_TestArguments(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The count and values come from VMArgCount and VMArgs, not argc and args, because the script
    // calls this native with 0 arguments of its own. Assigning drops the record of any earlier
    // run.
    Seen().assign(1, VMArgCount);
    for (int i = 0; i < VMArgCount; i++) Seen().push_back(VMStack_ReadValue((uint8_t*)(VMArgs + i)).val);
    if (VMArgCount > 0) {
        RValue last = VMStack_ReadValue((uint8_t*)(VMArgs + VMArgCount - 1));
        // The value read from the stack holds no reference of its own; the copy gives the result
        // one, which the reference counts checked below rely on.
        RValue_Copy(result, &last);
    } else {
        RValue_Release(result);
    }
}

void RegisterWithTestArguments()
{
    loadertest::RegisterOnce();
    int id;
    // Looking the name up first keeps a repeated registration from adding a second entry.
    if (!Code_Function_Find("test_arguments", &id)) Code_Function_Add("test_arguments", F_TestArguments, 0, 0);
}

class ScriptFunctionsTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        // This has to be set before a test loads its game, because the assembled script calls
        // test_arguments by name.
        FormHooks.registerBuiltins = RegisterWithTestArguments;
        Seen().clear();
    }

    // Script 0 "scr_echo" records its arguments and returns the last; an
    // empty slot follows.
    void LoadScripts()
    {
        GameFile file;
        int code = file.AddAsm("Script_scr_echo", "call.i test_arguments, 0\nret.v");
        file.AddScript("scr_echo", code);
        ASSERT_EQ(Load(file), 0);
        // Drops what loading logged, so later line counts cover only the calls under test.
        Lines().clear();
    }
};

TEST_F(ScriptFunctionsTest, NamesExistenceAndText)
{
    LoadScripts();
    BuiltinCall name(F_ScriptName, {Real(0)});
    EXPECT_EQ(name.Text(), "scr_echo");
    BuiltinCall missing(F_ScriptName, {Real(1)});
    EXPECT_EQ(missing.Text(), "<undefined>");
    BuiltinCall exists(F_ScriptExists, {Real(0)});
    EXPECT_EQ(exists.Real(), 1);
    BuiltinCall notThere(F_ScriptExists, {Real(-1)});
    EXPECT_EQ(notThere.Real(), 0);
    BuiltinCall text(F_ScriptGetText, {Real(0)});
    EXPECT_EQ(text.Kind(), (uint32_t)KIND_STRING);
    BuiltinCall noText(F_ScriptGetText, {Real(7)});
    EXPECT_EQ(noText.Text(), "");
}

TEST_F(ScriptFunctionsTest, ExecutePassesAtMostFifteenArguments)
{
    LoadScripts();
    struct Case {
        int extra;  // arguments after the script index
        int passed;
    };
    // With 16 extra arguments the values run from 10 to 160, but only the first 15 arrive, so the
    // echoed result is 150. The surplus is dropped without an error line.
    const Case cases[] = {{0, 0}, {1, 1}, {15, 15}, {16, 15}, {20, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        std::vector<RValue> args = {Real(0)};
        for (int i = 1; i <= c.extra; i++) args.push_back(Real(i * 10));
        RValue result = Real(0);
        F_ScriptExecute(&result, nullptr, nullptr, (int)args.size(), args.data());
        ASSERT_FALSE(Seen().empty());
        EXPECT_EQ(Seen()[0], c.passed);
        std::vector<double> expected = {(double)c.passed};
        for (int i = 1; i <= c.passed; i++) expected.push_back(i * 10);
        EXPECT_EQ(Seen(), expected);
        if (c.passed > 0) {
            EXPECT_EQ(result.val, c.passed * 10);
        } else {
            EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_UNDEFINED);
        }
        RValue_Release(&result);
    }
    EXPECT_EQ(LinesWith("ERROR"), 0);
    // The argument count must be back at 0 once the outermost script has returned.
    EXPECT_EQ(VMArgCount, 0);
}

TEST_F(ScriptFunctionsTest, ExecutePassesTextsAndArraysThroughWithTheirCounts)
{
    LoadScripts();
    RValue array = {};
    array.kind = KIND_ARRAY;
    array.pRefArray = Array_Create(&array);
    RValue element = Real(4);
    Array_SetElement(&array, &element, 0);
    {
        // The inner blocks end each call's life before the next check, so its argument and result
        // references are gone when the array's count is expected to be 1 again.
        BuiltinCall call(F_ScriptExecute, {Real(0), Str("hello")});
        EXPECT_EQ(call.Text(), "hello");
        EXPECT_EQ(call.args[1].pRefString->refCount, 2);  // the argument and the result
    }
    {
        BuiltinCall call(F_ScriptExecute, {Real(0), RValue_TakeReference(&array)});
        ASSERT_EQ(call.Kind(), (uint32_t)KIND_ARRAY);
        EXPECT_EQ(call.result.pRefArray, array.pRefArray);
        EXPECT_EQ(array.pRefArray->refCount, 3);  // array, the argument, the result
        // Passing the array through must leave its owner on the original variable, even though the
        // argument and the result share it.
        EXPECT_EQ(array.pRefArray->owner, &array);
    }
    EXPECT_EQ(array.pRefArray->refCount, 1);
    RValue_Release(&array);
}

TEST_F(ScriptFunctionsTest, ExecuteOfAMissingScriptOrNoArgumentsIsTheError)
{
    LoadScripts();
    const int counts[] = {1, 0};
    for (int argc : counts) {
        SCOPED_TRACE(argc);
        Lines().clear();
        // The explicit argc overrides the list's length: with 0 the Real(3) is present but must
        // not be looked at, and with 1 it names a script that does not exist.
        BuiltinCall call(F_ScriptExecute, argc, {Real(3)});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_REAL);
        EXPECT_EQ(call.Real(), 0);
        EXPECT_EQ(LinesWith("Trying to execute non-existing script."), 1);
        EXPECT_TRUE(Seen().empty());
    }
}

}  // namespace
