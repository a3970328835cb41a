#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandlerTestSupport.h"
#include "resources/Extension.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "world/CInstance.h"
#include "world/CObject.h"

using ::testing::ElementsAre;
using handlertest::HandlerTest;
using handlertest::Text;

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

int g_extensionIndex;
void ExtensionCall(int index, int argc, RValue* args, RValue* result)
{
    g_extensionIndex = index;
    RValue_SetReal(result, argc * 10 + TNGetReal(args, 0));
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
        ObjectChangeList.count = 0;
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
    CRoom room_ = {};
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

TEST_F(CallTest, ExtensionCallsGoToTheExtensionFunction)
{
    ExtensionCallProc previous = Extension_SetCallProc(ExtensionCall);
    int main = Unit("main", "push.d 1\nconv.d.v\npush.d 4\nconv.d.v\ncall.i 500003 2\nret.v");
    Install();
    EXPECT_EQ(Run(main).val, 24);
    EXPECT_EQ(g_extensionIndex, 3);
    Extension_SetCallProc(previous);
}

TEST_F(CallTest, ScriptsEndingWithoutReturnGiveRealZero)
{
    Script("falls", "pushi 1\npopz.i");
    Script("exits", "exit.i");
    int main = Unit("main", "call.i 100000 0\ncall.i 100001 0\nadd.v.v\npush.d 2\nconv.d.v\nadd.v.v\nret.v");
    Install();
    RValue result = Run(main);
    EXPECT_EQ(RValue_Kind(&result), KIND_REAL);
    EXPECT_EQ(result.val, 2);
}

TEST_F(CallTest, CallErrorsAreReported)
{
    const handlertest::ErrorCase cases[] = {
        {"call.i 100007 0", "call to non-existent script"},
        {"call.d 0", "DoCall :: Execution Engine type error"},
        {"call.i 99998 0", "built-in function 99998 does not exist"},
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ncall.v 0", "Invalid callv target #2"},
        {"pushi -7\npushenv end\nend:\npopenv end", "Cannot use local in with statement"},
        {"pushi -5\npushenv end\nend:\npopenv end", "Cannot use global in with statement"},
    };
    ExpectErrors(cases);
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
    ObjectChangeList.items = nullptr;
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

}  // namespace
