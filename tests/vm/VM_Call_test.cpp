#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandlerTestSupport.h"
#include "JSTestSupport.h"
#include "core/ValueTestSupport.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "vm/JS_Exception.h"
#include "vm/Profiler.h"
#include "vm/VM_Error.h"
#include "vm/VM_Stepping.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Extension.h"
#include "world/ExtensionTestSupport.h"

using ::testing::ElementsAre;
using handlertest::HandlerTest;
using handlertest::Text;
using jstest::NativeFunction;
using jstest::NewObject;

namespace {

// What the test built-ins saw.
std::vector<int> g_selves;
std::vector<int> g_others;
int g_builtinArgCount;
std::string g_builtinText;

int InstanceId(CInstance* instance)
{
    // self may be a plain script object: look at the record before its kind.
    if (instance == nullptr || reinterpret_cast<TNObjectBase*>(instance)->objectKind != OBJKIND_INSTANCE) return -1;
    return instance->id;
}

void RecordSelf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    g_selves.push_back(InstanceId(self));
    g_others.push_back(InstanceId(other));
}

void JoinStrings(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_builtinArgCount = argc;
    std::string joined;
    for (int i = 0; i < argc; i++) joined += TNGetString(args, i);
    RValue_SetString(result, joined.c_str());
}

int FunctionId(const char* name, BuiltinFunctionProc proc)
{
    int id;
    if (!Code_Function_Find(name, &id)) {
        Code_Function_Add(name, proc, -1, 0);
        id = g_BuiltinFunctionCount - 1;
    }
    return id;
}

// The script chunk the reload built-in puts in place of the table (a
// script replaced or removed while code runs).
std::vector<uint32_t> g_nextChunk;

void ReloadScripts(RValue*, CInstance*, CInstance*, int, RValue*)
{
    ASSERT_TRUE(Script_Load((const uint8_t*)g_nextChunk.data(), g_nextChunk.size() * 4));
    ASSERT_TRUE(Script_Prepare());
}

class CallTest : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        g_selves.clear();
        g_others.clear();
        recordId_ = FunctionId("handlers_test_record", RecordSelf);
        joinId_ = FunctionId("handlers_test_join", JoinStrings);
    }
    void TearDown() override
    {
        Current_Room = nullptr;
        room_.activeHead = nullptr;  // the instances are the fixture's
        HandlerTest::TearDown();
    }

    // Links the instances into the room's active list in this order.
    void SetRoom(const std::vector<CInstance*>& active)
    {
        room_.activeHead = active.empty() ? nullptr : active[0];
        for (size_t i = 0; i < active.size(); i++) active[i]->next = i + 1 < active.size() ? active[i + 1] : nullptr;
        Current_Room = &room_;
    }

    std::string Record() { return "call.i " + std::to_string(recordId_) + " 0\npopz.v\n"; }

    // A with-block over the scope that records self and other in its body,
    // then records once more after the block.
    std::string WithBody(const std::string& scope)
    {
        return scope + "\npushenv end\nbody:\n" + Record() + "end:\npopenv body\n" + Record();
    }

    int recordId_ = 0;
    int joinId_ = 0;
    CRoom room_;
};

TEST_F(CallTest, BuiltinCallReleasesItsArgumentsAndPushesOneValue)
{
    // The stack under the call must be where it was: the pushi below the
    // arguments is still there after the call and ret.v returns the result.
    int unit = Unit("main", "pushi 5\npush.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\npush.s \"c\"\nconv.s.v\n"
                            "call.i " + std::to_string(joinId_) + " 3\npop.v.v global.0\nconv.i.v\nret.v");
    Install();
    RValue result = Run(unit);
    EXPECT_EQ(result.val, 5);
    EXPECT_EQ(g_builtinArgCount, 3);
    EXPECT_EQ(Text(GlobalObject->slots[0]), "cba");
    EXPECT_TRUE(Errors().empty());
}

// The calls a measured frame runs become the profiler's call tree: the code
// run, the script it calls, the built-in that calls; every scope is closed.
TEST_F(CallTest, ProfilingRecordsCodeScriptAndBuiltinScopes)
{
    int script = Script("inner", "push.s \"a\"\nconv.s.v\ncall.i " + std::to_string(joinId_) + " 1\nret.v");
    int main = Unit("main", "call.i " + std::to_string(100000 + script) + " 0\npopz.v\n"
                            "call.i " + std::to_string(100000 + script) + " 0\nret.v");
    Install();
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(1);
    g_Profiler.StartFrame();
    ASSERT_TRUE(g_ProfilingActive);
    RValue result = Run(main);
    EXPECT_EQ(Text(result), "a");
    RValue_Release(&result);
    EXPECT_EQ(g_Profiler.scopeCount, 0);

    // root -> main's code -> the script's code -> the built-in, called twice.
    auto child = [](int node) { return g_Profiler.nodes[node].firstChild; };
    int code = child(0);
    ASSERT_GE(code, 0);
    EXPECT_EQ(g_Profiler.nodes[code].key, ((uint32_t)PROFILE_CODE << 28) | (uint32_t)main);
    int inner = child(code);
    ASSERT_GE(inner, 0);
    EXPECT_EQ(g_Profiler.nodes[inner].key >> 28, (uint32_t)PROFILE_CODE);
    EXPECT_EQ(g_Profiler.nodes[inner].calls, 2u);
    int builtin = child(inner);
    ASSERT_GE(builtin, 0);
    EXPECT_EQ(g_Profiler.nodes[builtin].key, ((uint32_t)PROFILE_BUILTIN << 28) | (uint32_t)joinId_);
    EXPECT_EQ(g_Profiler.nodes[builtin].calls, 2u);
    g_Profiler.Free();
    EXPECT_FALSE(g_ProfilingActive);
}

TEST_F(CallTest, ScriptCallsRecurseAndReturn)
{
    // fib(n): n < 2 ? n : fib(n - 1) + fib(n - 2), script 0
    Script("fib",
           "pushbltn @0\npush.i 2\nset.i.v lt\nbf recurse\npushbltn @0\nret.v\nrecurse:\n"
           "pushbltn @0\npush.i 1\nsub.i.v\ncall.i 100000 1\n"
           "pushbltn @0\npush.i 2\nsub.i.v\ncall.i 100000 1\nadd.v.v\nret.v");
    int main = Unit("main", "push.d 15\nconv.d.v\ncall.i 100000 1\nret.v");
    Install();
    RValue result = Run(main);
    EXPECT_EQ(RValue_Kind(&result), KIND_REAL);
    EXPECT_EQ(result.val, 610);
}

TEST_F(CallTest, DeepRecursionGrowsTheStackAndKeepsEveryLevel)
{
    // sum(n, tag): n <= 0 ? 0 : n + sum(n - 1, tag) - checks its second
    // argument at every level on the way back.
    Script("sum",
           "pushbltn @0\npush.i 0\nset.i.v le\nbf more\npush.d 0\nconv.d.v\nret.v\nmore:\n"
           "pushbltn @1\npushbltn @0\npush.i 1\nsub.i.v\ncall.i 100000 2\n"
           "pushbltn @1\npush.s \"tag\"\nconv.s.v\nset.v.v eq\nbt fine\npush.d -1000000\nconv.d.v\nadd.v.v\nfine:\n"
           "pushbltn @0\nadd.v.v\nret.v");
    int main = Unit("main", "push.s \"tag\"\nconv.s.v\npush.d 400\nconv.d.v\ncall.i 100000 2\nret.v");
    Install();
    RValue result = Run(main);
    EXPECT_EQ(result.val, 400 * 401 / 2);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CallTest, IndirectCallTakesTheScriptFromTheFirstArgument)
{
    Script("zero", "push.d 0\nconv.d.v\nret.v");
    Script("minus", "pushbltn @0\npushbltn @1\nsub.v.v\nret.v");
    int main = Unit("main", "push.d 3\nconv.d.v\npush.d 10\nconv.d.v\npush.d 1\nconv.d.v\ncall.i 499999 3\nret.v");
    Install();
    EXPECT_EQ(Run(main).val, 7);
}

// The script's number is released with the call's other arguments, even
// when it is not a number at all.
TEST_F(CallTest, IndirectCallReleasesTheScriptArgument)
{
    Script("one", "push.d 1\nconv.d.v\nret.v");
    int main = Unit("main", "push.v global.1\npush.v global.0\ncall.i 499999 2\nret.v");
    Install();
    RValue index = ArrayOf({{0}});
    RValue passed = ArrayOf({{5}});
    SetGlobal(0, index);
    SetGlobal(1, passed);
    RValue result = Run(main);
    RValue_Release(&result);
    EXPECT_EQ(index.pRefArray->refCount, 1);
    EXPECT_EQ(passed.pRefArray->refCount, 1);
}

TEST_F(CallTest, ExtensionCallsGoToTheExtensionFunction)
{
    extensiontest::InstalledPackages packages({extensiontest::ClassPackage("Calc", {{"calc_three", 3}})});
    extensiontest::RecordedClassCalls calls;
    extensiontest::NextAnswer().real = 24;
    int main = Unit("main", "push.d 1\nconv.d.v\npush.d 4\nconv.d.v\ncall.i 500003 2\nret.v");
    Install();
    EXPECT_EQ(Run(main).val, 24);
    ASSERT_EQ(extensiontest::ClassCalls().size(), 1u);
    EXPECT_EQ(extensiontest::ClassCalls()[0].id, 3);
    EXPECT_EQ(extensiontest::ClassCalls()[0].reals, (std::vector<double>{4, 1}));
}

TEST_F(CallTest, ScriptsEndingWithoutReturnGiveRealZero)
{
    Script("falls", "pushi 1\npopz.i");
    Script("exits", "exit.i");
    Script("empty", "");  // starts at its end
    int main = Unit("main", "call.i 100000 0\ncall.i 100001 0\nadd.v.v\ncall.i 100002 0\nadd.v.v\n"
                            "push.d 2\nconv.d.v\nadd.v.v\nret.v");
    Install();
    RValue result = Run(main);
    EXPECT_EQ(RValue_Kind(&result), KIND_REAL);
    EXPECT_EQ(result.val, 2);
}

// A called script that runs off the end of its code with entries on the
// stack (a damaged length word is enough) releases them, in both loops.
TEST_F(CallTest, ScriptsEndingWithoutReturnReleaseWhatTheyLeftOnTheStack)
{
    SetGlobal(0, jstest::StringValue("kept"));
    Script("leaves", "pushglb 0\npush.s \"x\"\npushglb 0");
    int main = Unit("main", "call.i 100000 0\npush.d 2\nconv.d.v\nadd.v.v\nret.v");
    Install();
    RValue first = Run(main);
    RValue_Release(&first);
    for (bool debugLoop : {false, true}) {
        VMDebugServerActive = debugLoop;
        int blocks = MemoryManager_GetTrackedCount();
        for (int run = 0; run < 3; run++) {
            RValue result = Run(main);
            EXPECT_EQ(result.val, 2) << debugLoop;
            RValue_Release(&result);
        }
        VMDebugServerActive = false;
        EXPECT_EQ(GlobalObject->slots[0].pRefString->refCount, 1) << debugLoop;
        EXPECT_EQ(MemoryManager_GetTrackedCount(), blocks) << debugLoop;
    }
}

// What a built-in saw of its arguments: whether the block was aligned for a
// value, and the argument past the last one read through a getter.
bool g_argumentsAligned;
void ReadPastTheArguments(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_argumentsAligned = (uintptr_t)args % alignof(RValue) == 0;
    TNGetString(args, argc);
}

TEST_F(CallTest, BuiltinsGetAnAlignedBlockAndReadMissingArgumentsAsUndefined)
{
    int id = FunctionId("handlers_test_read_past", ReadPastTheArguments);
    const struct {
        const char* entries;  // pushed before the call
        int count;
    } cases[] = {
        {"pushi 1", 0},                               // no arguments, the stack on a 4-byte boundary
        {"pushi 1\npush.d 2\nconv.d.v", 1},          // one argument on a 4-byte boundary
        {"push.d 2\nconv.d.v\npush.d 3\nconv.d.v", 2},  // aligned where they lie
    };
    for (const auto& c : cases) {
        Unit(c.entries, std::string(c.entries) + "\ncall.i " + std::to_string(id) + " " + std::to_string(c.count) +
                            "\nret.v");
    }
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        size_t before = Errors().size();
        g_argumentsAligned = false;
        RValue result = Run((int)i);
        RValue_Release(&result);
        EXPECT_TRUE(g_argumentsAligned) << cases[i].entries;
        ASSERT_EQ(Errors().size(), before + 1) << cases[i].entries;
        EXPECT_THAT(Errors().back(), ::testing::HasSubstr("argument " + std::to_string(cases[i].count + 1) +
                                                      " incorrect type (" + std::to_string(KIND_UNDEFINED) +
                                                      ") expecting a String"));
    }
}

// A native may index its registered arguments directly: those the call does
// not pass are undefined.
uint32_t g_thirdKind;
void ReadTheThirdDirectly(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_thirdKind = RValue_Kind(&args[2]);
}

TEST_F(CallTest, RegisteredArgumentsTheCallLeavesOutAreUndefined)
{
    Code_Function_Add("handlers_test_third", ReadTheThirdDirectly, 3, 0);
    int id = g_BuiltinFunctionCount - 1;
    int unit = Unit("main", "pushi 1\npush.d 2\nconv.d.v\ncall.i " + std::to_string(id) + " 1\nret.v");
    Install();
    g_thirdKind = KIND_REAL;
    RValue result = Run(unit);
    EXPECT_EQ(g_thirdKind, (uint32_t)KIND_UNDEFINED);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// A try statement resumes its level with the stack as it was at the try,
// whatever the throwing call had pushed; the catch block finds the entry it
// left below.
TEST_F(CallTest, CaughtExceptionsResumeWithTheStackOfTheTry)
{
    int hook = FunctionId("@@try_hook@@", F_JS_TryHook);
    int unhook = FunctionId("@@try_unhook@@", F_JS_TryUnhook);
    int thrower = FunctionId("@@throw@@", F_JS_Throw);
    int finish = FunctionId("@@finish_catch@@", F_JS_FinishCatch);
    auto call = [](int id, int count) { return "call.i " + std::to_string(id) + " " + std::to_string(count) + "\n"; };
    std::string text = "pushi 7\n"                                         // 0: an entry at the try
                       "push.i -1\nconv.i.v\npush.i 108\nconv.i.v\n" +   // 4: no finally, the catch at 108
                       call(hook, 2) + "popz.v\n"                         // 28
                       "pushi 3\npush.s \"boom\"\nconv.s.v\n" +          // 40: more entries at the throw
                       call(thrower, 1) + "popz.v\npopz.i\n" +            // 56
                       call(unhook, 0) + "popz.v\n"                       // 72: the end of the try
                       "popz.i\npush.d 0\nconv.d.v\nret.v\n"             // 84
                       "pop.v.v local.0\n" +                               // 108: the catch
                       call(unhook, 0) + "popz.v\n" + call(finish, 0) + "popz.v\n"
                       "popz.i\npushloc.v 0\nret.v";
    int unit = Unit("try", text, 1);
    Install();
    RValue result = Run(unit);
    EXPECT_EQ(Text(result), "boom");
    RValue_Release(&result);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    EXPECT_FALSE(JS_ExceptionUnwinding());
}

// A run started by a built-in, for a thrown value to leave.
CCode* g_nestedCode;
void RunNested(RValue* result, CInstance* self, CInstance* other, int, RValue*)
{
    VM_Exec(g_nestedCode, self, other, result, nullptr, 0, nullptr, nullptr);
}

// A throw two calls below the try abandons both called levels, or a level
// of a run a built-in started: their locals, arguments and the entries each
// left on its stack (values, string records, the entry pushed inside the
// try) are released, in both loops.
TEST_F(CallTest, ACaughtExceptionReleasesEverythingTheAbandonedLevelsHeld)
{
    SetGlobal(0, jstest::StringValue("kept"));
    SetGlobal(1, ArrayOf({{1, 2}}));
    int hook = FunctionId("@@try_hook@@", F_JS_TryHook);
    int unhook = FunctionId("@@try_unhook@@", F_JS_TryUnhook);
    int thrower = FunctionId("@@throw@@", F_JS_Throw);
    int finish = FunctionId("@@finish_catch@@", F_JS_FinishCatch);
    int nested = FunctionId("handlers_test_nested", RunNested);
    auto call = [](int id, int count) { return "call.i " + std::to_string(id) + " " + std::to_string(count) + "\n"; };
    Script("middle", "pushglb 1\npop.v.v local.0\n"           // a local array
                     "pushglb 0\n"                             // an entry under the call
                     "pushglb 0\npushglb 1\n" + call(100001, 2) +  // two arguments
                     "popz.v\npopz.v\npush.d 2\nconv.d.v\nret.v");
    Script("deep", "pushglb 0\npop.v.v local.0\npushglb 1\npop.v.v local.1\n"  // locals
                   "push.s \"s\"\npushglb 1\n"                                // a string record, an array
                   "pushglb 0\n" + call(thrower, 1) +
                   "popz.v\npopz.v\npopz.s\npush.d 1\nconv.d.v\nret.v");
    auto main = [&](const std::string& callee) {
        return "pushglb 0\n"                                        // 0: an entry under the try
               "push.i -1\nconv.i.v\npush.i 112\nconv.i.v\n" +  // 8: the catch at 112
               call(hook, 2) + "popz.v\n"                        // 32
               "pushglb 1\n"                                      // 44: an entry inside the try
               "pushglb 0\n" + callee + "popz.v\npopz.v\n" +      // 52
               call(unhook, 0) + "popz.v\n"                      // 76
               "popz.v\npush.d 0\nconv.d.v\nret.v\n"            // 88
               "pop.v.v local.0\n" +                             // 112: the catch
               call(unhook, 0) + "popz.v\n" + call(finish, 0) + "popz.v\n"
               "popz.v\npushloc.v 0\nret.v";
    };
    const int units[] = {Unit("through calls", main(call(100000, 1)), 1),
                         Unit("through a nested run", main(call(nested, 1)), 1)};
    Install();
    g_nestedCode = codes_[1];  // deep
    for (int unit : units) {
        for (bool debugLoop : {false, true}) {
            VMDebugServerActive = debugLoop;
            // The first run of each loop makes the blocks that stay.
            RValue first = Run(unit);
            RValue_Release(&first);
            int blocks = MemoryManager_GetTrackedCount();
            for (int run = 0; run < 3; run++) {
                RValue result = Run(unit);
                EXPECT_EQ(Text(result), "kept") << unit << debugLoop;
                RValue_Release(&result);
            }
            VMDebugServerActive = false;
            EXPECT_TRUE(Errors().empty()) << Errors()[0];
            EXPECT_FALSE(JS_ExceptionInFlight());
            JS_ExceptionReset();  // the last thrown value is kept until the next throw
            EXPECT_EQ(GlobalObject->slots[0].pRefString->refCount, 1) << unit << debugLoop;
            EXPECT_EQ(GlobalObject->slots[1].pRefArray->refCount, 1) << unit << debugLoop;
            EXPECT_EQ(MemoryManager_GetTrackedCount(), blocks) << unit << debugLoop;
        }
    }
}

// An exception nothing catches unwinds nothing: the throwing script goes on
// in its own level after the report, and its caller gets its result.
TEST_F(CallTest, UncaughtExceptionsLeaveTheLevelsInPlace)
{
    int thrower = FunctionId("@@throw@@", F_JS_Throw);
    Script("throws", "push.s \"lost\"\nconv.s.v\ncall.i " + std::to_string(thrower) +
                         " 1\npopz.v\npush.d 5\nconv.d.v\nret.v");
    int main = Unit("main", "pushi 2\ncall.i 100000 0\npop.v.v global.0\nconv.i.v\nret.v");
    Install();
    RValue result = Run(main);
    EXPECT_EQ(result.val, 2);
    EXPECT_EQ(GlobalObject->slots[0].val, 5);
    ASSERT_NE(Error_GetLastText(), nullptr);
    EXPECT_THAT(Error_GetLastText(), ::testing::HasSubstr("Unable to find a handler for exception lost"));
    JS_ExceptionReset();
}

TEST_F(CallTest, CallErrorsAreReported)
{
    const handlertest::ErrorCase cases[] = {
        {"call.i 100007 0", "call to non-existent script"},
        {"call.d 0", "DoCall :: Execution Engine type error"},
        {"call.i 99998 0", "built-in function 99998 does not exist"},
        {"pushi -7\npushenv end\nend:\npopenv end", "Cannot use local in with statement"},
        {"pushi -5\npushenv end\nend:\npopenv end", "Cannot use global in with statement"},
    };
    ExpectErrors(cases);
}

// A call finds its callee once and keeps it until the script table
// changes: between runs and while the calling code runs, a replaced script
// is reached anew and a removed one is reported as missing.
TEST_F(CallTest, ACallReachesTheScriptTableAsItIsNow)
{
    Script("one", "push.d 1\nconv.d.v\nret.v");
    Script("two", "push.d 2\nconv.d.v\nret.v");
    int reload = FunctionId("handlers_test_reload", ReloadScripts);
    int twice = Unit("twice", "call.i 100000 0\nret.v");
    // total = total * 10 + script0() twice, with the table reloaded after
    // the first call: the same call instruction runs both times.
    int loop = Unit("loop",
                    "push.d 0\nconv.d.v\npop.v.v local.0\npush.i 0\nconv.i.v\npop.v.v local.1\n"
                    "top:\npushloc 1\npush.i 2\nset.i.v lt\nbf done\n"
                    "pushloc 0\npush.d 10\nconv.d.v\nmul.v.v\ncall.i 100000 0\nadd.v.v\npop.v.v local.0\n"
                    "call.i " + std::to_string(reload) + " 0\npopz.v\n"
                    "pushloc 1\npush.i 1\nadd.i.v\npop.v.v local.1\nb top\ndone:\npushloc 0\nret.v");
    Install();
    const std::vector<uint32_t> chunk = image_.ScriptChunk();  // count, then "one", "two"
    std::vector<uint32_t> swapped = {2, chunk[2], chunk[1]};
    std::vector<uint32_t> removed = {2, 0, chunk[2]};

    EXPECT_EQ(Run(twice).val, 1);
    ASSERT_TRUE(Script_Load((const uint8_t*)swapped.data(), swapped.size() * 4));
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Run(twice).val, 2);

    g_nextChunk = swapped;  // the table starts as swapped: script 0 is "two"
    ASSERT_TRUE(Script_Load((const uint8_t*)chunk.data(), chunk.size() * 4));
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Run(loop).val, 12);
    EXPECT_TRUE(Errors().empty());

    g_nextChunk = removed;
    ASSERT_TRUE(Script_Load((const uint8_t*)chunk.data(), chunk.size() * 4));
    ASSERT_TRUE(Script_Prepare());
    RValue result = Run(loop);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0], ::testing::HasSubstr("call to non-existent script"));
    RValue_Release(&result);
    g_nextChunk.clear();
}

// A callee that cannot run is reported at each call, as before it was ever
// found: the call keeps nothing of it.
TEST_F(CallTest, ACalleeThatCannotRunIsReportedAtEveryCall)
{
    int broken = Script("broken", "push.d 1\nconv.d.v\nret.v");
    image_.codes[(size_t)image_.scripts[(size_t)broken].second].startOffset = 2;  // inside an instruction
    int main = Unit("main", "call.i 100000 0\nret.v");
    Install();
    for (int run = 1; run <= 3; run++) {
        RValue result = Run(main);
        RValue_Release(&result);
        ASSERT_EQ(Errors().size(), (size_t)run);
        EXPECT_THAT(Errors().back(), ::testing::HasSubstr("Cannot run broken: start offset 2"));
    }
}

TEST_F(CallTest, WithAllRunsOneOrTwoInOrderAndMoreInReverse)
{
    CInstance* self = AddInstance(100100, 0);
    CInstance* a = AddInstance(100001, 1);
    CInstance* b = AddInstance(100002, 1);
    CInstance* c = AddInstance(100003, 2);
    int unit = Unit("main", WithBody("pushi -3"));
    Install();

    SetRoom({a, b});
    Run(unit, self);
    EXPECT_THAT(g_selves, ElementsAre(100001, 100002, 100100));
    EXPECT_THAT(g_others, ElementsAre(100100, 100100, -1));

    g_selves.clear();
    SetRoom({a, b, c});
    Run(unit, self);
    EXPECT_THAT(g_selves, ElementsAre(100003, 100002, 100001, 100100));

    g_selves.clear();
    b->marked = 1;
    c->deactivated = 1;
    Run(unit, self);
    EXPECT_THAT(g_selves, ElementsAre(100001, 100100));
}

TEST_F(CallTest, WithScopesPickTheirInstances)
{
    CInstance* self = AddInstance(100100, 0);
    CInstance* other = AddInstance(100200, 0);
    CInstance* a = AddInstance(100001, 3);
    AddInstance(100002, 3);
    AddInstance(100003, 4);
    // An instance both in the object's list and in the changed-object table
    // runs once.
    CInstance* changed[] = {a};
    ObjectChangeList.items = changed;
    ObjectChangeList.count = 1;

    const struct {
        const char* scope;
        std::vector<int> selves;
        std::vector<int> others;
    } cases[] = {
        {"pushi -1", {100100, 100100}, {100100, 100200}},
        {"pushi -2", {100200, 100100}, {100100, 100200}},
        {"pushi -4", {100100}, {100200}},
        {"pushi 3", {100001, 100002, 100100}, {100100, 100100, 100200}},
        {"pushi 4", {100003, 100100}, {100100, 100200}},
        {"pushi 9", {100100}, {100200}},
        {"push.i 100002", {100002, 100100}, {100100, 100200}},
        {"push.i 100099", {100100}, {100200}},
    };
    for (const auto& c : cases) Unit(c.scope, WithBody(c.scope));
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        g_selves.clear();
        g_others.clear();
        Run((int)i, self, other);
        EXPECT_EQ(g_selves, cases[i].selves) << cases[i].scope;
        EXPECT_EQ(g_others, cases[i].others) << cases[i].scope;
    }
    ObjectChangeList = InstanceChangeList{};  // the table was the test's
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CallTest, LeavingAWithBlockEarlyRestoresSelfAndFreesTheList)
{
    CInstance* self = AddInstance(100100, 0);
    std::vector<CInstance*> all;
    for (int id = 100001; id <= 100004; id++) all.push_back(AddInstance(id, 1));
    // One instance pending (two selected) and the list form (four): the
    // body records once and breaks out.
    std::string body = "pushenv end\nbody:\n" + Record() + "popenv exit\nb after\nend:\npopenv body\nafter:\n" + Record();
    int list = Unit("list", "pushi 1\n" + body);
    int pending = Unit("pending", "pushi 2\n" + body);
    Install();
    SetRoom(all);
    Run(list, self);
    EXPECT_THAT(g_selves, ElementsAre(100004, 100100));
    g_selves.clear();
    AddInstance(100005, 2);
    AddInstance(100006, 2);
    Run(pending, self);
    EXPECT_THAT(g_selves, ElementsAre(100005, 100100));
}

// A script that leaves a with-block by returning (through the block's exit
// form first, as compiled) hands its caller back the self it called with and
// its result, in both loops.
TEST_F(CallTest, AReturnFromInsideAWithBlockGivesTheCallerItsSelfBack)
{
    CInstance* self = AddInstance(100100, 0);
    std::vector<CInstance*> all;
    for (int id = 100001; id <= 100003; id++) all.push_back(AddInstance(id, 1));
    Script("leaves", "pushi 1\npushenv end\nbody:\n" + Record() +
                         "popenv exit\npush.d 7\nconv.d.v\nret.v\nend:\npopenv body\npush.d 0\nconv.d.v\nret.v");
    int main = Unit("main", "call.i 100000 0\n" + Record() + "ret.v");
    Install();
    SetRoom(all);
    for (bool debugLoop : {false, true}) {
        VMDebugServerActive = debugLoop;
        g_selves.clear();
        RValue result = Run(main, self);
        EXPECT_EQ(result.val, 7) << debugLoop;
        EXPECT_THAT(g_selves, ElementsAre(100003, 100100)) << debugLoop;
        RValue_Release(&result);
    }
    VMDebugServerActive = false;
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(CallTest, WithOverAScriptObjectValueSwitchesSelf)
{
    CInstance* self = AddInstance(100100, 0);
    TNObjectBase* object = TNObjectBase_Alloc(2, (int32_t)KIND_UNSET, true);
    RValue value = {};
    value.pObj = object;
    value.kind = KIND_OBJECT;
    SetGlobal(1, value);
    int unit = Unit("main", "pushglb 1\npushenv end obj\nbody:\n" + Record() + "end:\npopenv exit\n" + Record());
    Install();
    Run(unit, self);
    EXPECT_THAT(g_selves, ElementsAre(-1, 100100));
    EXPECT_THAT(g_others, ElementsAre(100100, -1));
    TNObjectBase_Free(object);
}

// ---- runs an error ends ----

// An error ends the run where it stands: what every call level still holds
// (values, string records, with-block records, the levels' arguments) is
// released, and so is what a run that ends normally leaves below its result.
TEST_F(CallTest, EndedRunsReleaseWhatEveryLevelHolds)
{
    CInstance* self = AddInstance(100100, 0);
    std::vector<CInstance*> all;
    for (int id = 100001; id <= 100003; id++) all.push_back(AddInstance(id, 1));
    SetGlobal(0, jstest::StringValue("kept"));
    const std::string fail = "pushglb 0\npush.i 1\nadd.i.v\n";  // a string plus 1: an error
    int inner = Script("inner", "pushglb 0\npush.s \"x\"\npushglb 0\n" + fail + "ret.v");
    std::string callInner = "call.i " + std::to_string(100000 + inner) + " 2\n";
    int middle = Script("middle", "push.s \"y\"\npushglb 0\npushglb 0\n" + callInner + "ret.v");
    const struct {
        const char* name;
        std::string program;
        bool fails;
    } cases[] = {
        {"at depth 0", "pushglb 0\npush.s \"z\"\npushi 7\n" + fail + "ret.v", true},
        {"at depth 1", "pushglb 0\npushglb 0\npushglb 0\n" + callInner + "ret.v", true},
        {"at depth 2", "push.s \"z\"\npushglb 0\ncall.i " + std::to_string(100000 + middle) + " 1\nret.v", true},
        {"in a with-block over a list", "pushglb 0\npushi -3\npushenv end\nbody:\n" + fail +
                                            "popz.v\nend:\npopenv body\npopz.v\nexit.i", true},
        {"a with-block over a number", "pushglb 0\npushglb 0\npushenv end obj\nbody:\nend:\npopenv body\n"
                                       "ret.v", true},
        {"a normal end with entries left", "pushglb 0\npush.s \"z\"\npushglb 0\npushglb 0", false},
    };
    std::vector<int> units;
    for (const auto& c : cases) units.push_back(Unit(c.name, c.program));
    Install();
    SetRoom(all);
    // The first report of a run makes blocks the error module keeps.
    RValue first = Run(units[0], self);
    RValue_Release(&first);
    for (size_t i = 0; i < units.size(); i++) {
        size_t errors = Errors().size();
        int blocks = MemoryManager_GetTrackedCount();
        RValue result = Run(units[i], self);
        RValue_Release(&result);
        EXPECT_EQ(Errors().size() > errors, cases[i].fails) << cases[i].name;
        EXPECT_EQ(GlobalObject->slots[0].pRefString->refCount, 1) << cases[i].name;
        EXPECT_EQ(MemoryManager_GetTrackedCount(), blocks) << cases[i].name;
    }
}

// A debugger's wait that ends the run stops it before the instruction it
// broke at: the entries that instruction would have taken are released.
int g_stepsLeft;

void StopAfterSteps(VMExecFrame* frame)
{
    BreakRequested = true;
    if (--g_stepsLeft < 0) VM_ErrorInFrame(frame, "stopped");
}

TEST_F(CallTest, AStopInTheDebuggersWaitReleasesTheEntriesBeforeTheInstruction)
{
    SetGlobal(0, jstest::StringValue("kept"));
    int unit = Unit("main", "push.s \"z\"\npushglb 0\npushglb 0\nadd.v.v\nconv.i.v\nret.v");
    Install();
    VMDebugServerActive = true;
    VMBreakWaitHook = StopAfterSteps;
    for (int steps = -1; steps <= 5; steps++) {
        g_stepsLeft = steps < 0 ? 0 : steps;  // the first run makes the error module's blocks
        BreakRequested = true;
        int blocks = MemoryManager_GetTrackedCount();
        RValue result = Run(unit);
        RValue_Release(&result);
        if (steps < 0) continue;
        EXPECT_EQ(GlobalObject->slots[0].pRefString->refCount, 1) << steps;
        EXPECT_EQ(MemoryManager_GetTrackedCount(), blocks) << steps;
    }
    VMDebugServerActive = false;
    VMBreakWaitHook = nullptr;
    BreakRequested = false;
    Step_Reset();
}

// ---- calls of function values ----

TNObjectBase* g_callSelf;
TNObjectBase* g_callScopeParent;
int g_callArgCount;
std::string g_callArgText;

void RecordCall(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    g_callSelf = reinterpret_cast<TNObjectBase*>(self);
    g_callScopeParent = CurrentVMFrame && CurrentVMFrame->level.locals ? CurrentVMFrame->level.locals->scopeParent : nullptr;
    g_callArgCount = argc;
    g_callArgText = argc > 0 && RValue_Kind(&args[0]) == KIND_STRING ? TNGetString(args, 0) : "";
    RValue_SetReal(result, argc);
}

class CallValueTest : public CallTest {
protected:
    void SetUp() override
    {
        CallTest::SetUp();
        model_.Start();
        g_callSelf = g_callScopeParent = nullptr;
        g_callArgCount = -1;
        g_callArgText.clear();
        recordCallId_ = FunctionId("handlers_test_record_call", RecordCall);
    }

    void TearDown() override
    {
        CallTest::TearDown();
        model_.Stop();
    }

    static std::string ClassOf(TNObjectBase* object)
    {
        RValue* entry = object ? TNObjectBase_FindOwnValue(object, "[[Class]]") : nullptr;
        return entry ? jstest::TextOf(*entry) : "<none>";
    }

    int recordCallId_ = 0;
    jstest::ObjectModel model_;
};

TEST_F(CallValueTest, NativeFunctionsGetTheThisObject)
{
    TNObjectBase* object = NewObject();
    SetGlobal(0, jstest::ObjectValue(NativeFunction(RecordCall)));
    SetGlobal(1, jstest::ObjectValue(object));
    SetGlobal(3, Str("arg"));
    SetGlobal(4, Str("s"));
    const struct {
        const char* self;  // pushes the this value
        const char* className;
    } cases[] = {
        {"pushglb 1", "Object"},
        {"push.d 5\nconv.d.v", "Number"},
        {"pushglb 4", "String"},
        {"push.b 1\nconv.b.v", "Boolean"},
    };
    // The call's one argument and its this value are released, the result
    // takes their place above the pushed 7.
    for (const auto& c : cases) {
        Unit(c.self, std::string("pushi 7\npushglb 3\n") + c.self + "\npushglb 0\ncall.v 1\npop.v.v global.2\n"
                                                                     "conv.i.v\nret.v");
    }
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        g_callSelf = nullptr;
        RValue result = Run((int)i);
        EXPECT_EQ(result.val, 7) << cases[i].self;
        EXPECT_EQ(GlobalObject->slots[2].val, 1) << cases[i].self;
        EXPECT_EQ(g_callArgText, "arg") << cases[i].self;
        ASSERT_NE(g_callSelf, nullptr) << cases[i].self;
        EXPECT_EQ(ClassOf(g_callSelf), cases[i].className) << cases[i].self;
        if (i == 0) EXPECT_EQ(g_callSelf, object);
        // Without the wrapper only the slots hold the texts.
        if (g_callSelf != object) TNObjectBase_Free(g_callSelf);
        EXPECT_EQ(GlobalObject->slots[3].pRefString->refCount, 1) << cases[i].self;
        EXPECT_EQ(GlobalObject->slots[4].pRefString->refCount, 1) << cases[i].self;
    }
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(CallValueTest, ScriptFunctionsRunWithTheirScopeAndArguments)
{
    // The body records its self and scope, then returns its Arguments object
    // (local slot 0) after checking argument0 through the arguments.
    int body = FunctionScript("body", "call.i " + std::to_string(recordCallId_) + " 0\npopz.v\npushloc 0\nret.v");
    int main = Unit("main", "push.d 20\nconv.d.v\npush.d 10\nconv.d.v\npush.d 3\nconv.d.v\npushglb 0\n"
                            "call.v 2\nret.v");
    Install();
    TNObjectBase* scope = NewObject();
    TNObjectBase* function = JS_NewFlagFunctionObject(false, 0);
    TNObjectBase_AddPointer(function, "[[Call_Script]]", Script_Get(body), 0);
    TNObjectBase_AddObject(function, "[[Scope]]", scope, 0);
    SetGlobal(0, jstest::ObjectValue(function));

    CInstance* self = AddInstance(100100, 0);
    RValue result = Run(main, self);
    EXPECT_EQ(ClassOf(g_callSelf), "Number");  // the this value 3, converted
    EXPECT_EQ(g_callScopeParent, scope);
    ASSERT_EQ(RValue_Kind(&result), (uint32_t)KIND_OBJECT);
    TNObjectBase* arguments = result.pObj;
    EXPECT_EQ(ClassOf(arguments), "Arguments");
    EXPECT_EQ(TNObjectBase_FindOwnValue(arguments, "length")->val, 2);
    EXPECT_EQ(TNObjectBase_FindOwnValue(arguments, "callee")->pObj, function);
    TNObjectBase* store = GetVarRef(arguments, 1)->pObj;
    EXPECT_EQ(GetVarRef(store, 0)->val, 10);
    EXPECT_EQ(GetVarRef(store, 1)->val, 20);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(CallValueTest, BadTargetsAreThrownAndKeepTheStack)
{
    SetGlobal(0, jstest::ObjectValue(NewObject()));
    SetGlobal(1, Str("arg"));
    SetGlobal(2, Str("this"));
    SetGlobal(3, Str("f"));
    const struct {
        const char* function;  // pushes the function value
        const char* name;
        const char* message;
    } cases[] = {
        {"push.v none.0", "ReferenceError", "Invalid callv target"},
        {"push.d 2\nconv.d.v", "TypeError", "Invalid callv target #2"},
        {"pushglb 3", "TypeError", "Invalid callv target #2"},
        {"pushglb 0", "TypeError", "Invalid callv target #1"},
    };
    // The call's values are released and undefined takes their place above
    // the pushed 7.
    for (const auto& c : cases)
        Unit(c.function, std::string("pushi 7\npushglb 1\npushglb 2\n") + c.function + "\ncall.v 1\npopz.v\nconv.i.v\nret.v");
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        RValue result = Run((int)i);
        EXPECT_EQ(result.val, 7) << cases[i].function;
        EXPECT_EQ(jstest::ThrownName(), cases[i].name) << cases[i].function;
        EXPECT_EQ(jstest::ThrownMessage(), cases[i].message) << cases[i].function;
        for (int slot = 1; slot <= 3; slot++) EXPECT_EQ(GlobalObject->slots[slot].pRefString->refCount, 1) << slot;
        JS_ExceptionReset();
    }
}

TEST_F(CallValueTest, AThisValueWithoutAnObjectIsReported)
{
    SetGlobal(0, jstest::ObjectValue(NativeFunction(RecordCall)));
    SetGlobal(1, Undefined());
    const handlertest::ErrorCase cases[] = {
        {"pushglb 1\npushglb 0\ncall.v 0", "could not convert rvalue of kind=5 to object"},
    };
    ExpectErrors(cases);
}

}  // namespace
