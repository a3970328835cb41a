#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandlerTestSupport.h"
#include "vm/BuiltinVariable.h"
#include "world/CInstance.h"
#include "world/CObject.h"

using handlertest::HandlerTest;
using handlertest::Int64;
using handlertest::Text;

namespace {

bool GetSixty(CInstance*, int, RValue* out)
{
    RValue_SetReal(out, 60);
    return true;
}

class PushPopTest : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        BuiltinVariable_Register("room_speed", GetSixty, nullptr);  // index 4
    }
};

const handlertest::ValueCase kValueCases[] = {
    // locals: the fast pop and push, element writes and reads
    {"push.d 2.5\nconv.d.v\npop.v.v local.1\npushloc 1", KIND_REAL, 2.5, nullptr},
    {"push.d 7\nconv.d.v\npushi 2\npop.v.v local.0[]\npushi 2\npush.v local.0[]", KIND_REAL, 7, nullptr},
    // globals through every path
    {"push.d 3\nconv.d.v\npop.v.v global.2\npushglb 2", KIND_REAL, 3, nullptr},
    {"push.d 2.5\npop.i.d global.3\npush.v global.3", KIND_REAL, 2.5, nullptr},
    {"push.l 5\npop.i.l global.3\npushglb 3", KIND_REAL, 5, nullptr},
    {"push.l 5\npop.v.l global.3\npushglb 3", KIND_INT64, 5, nullptr},
    {"push.b 1\npop.v.b global.3\npushglb 3", KIND_BOOL, 1, nullptr},
    {"push.s \"hi\"\npop.v.s global.3\npushglb 3", KIND_STRING, 0, "hi"},
    {"push.d 4\nconv.d.v\npushi -5\npop.v.v stack.4\npushi -5\npush.v stack.4", KIND_REAL, 4, nullptr},
    // the string table and built-in variables
    {"push.s \"hello\"\nconv.s.v", KIND_STRING, 0, "hello"},
    {"pushbltn @4", KIND_REAL, 60, nullptr},
    // duplicates and reorders
    {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ndup.v 1\nsub.v.v\nsub.v.v\nsub.v.v", KIND_REAL, -2, nullptr},
    {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ndup.v 0x111\nsub.v.v", KIND_REAL, 1, nullptr},
    {"push.s \"x\"\ndup.s 0\nadd.s.s\nconv.s.v", KIND_STRING, 0, "xx"},
    {"push.d 1\npush.i 5\npush.d 3\npop.e.d 1 0\npopz.i\nsub.d.d\nconv.d.v", KIND_REAL, -2, nullptr},
    {"push.d 9\npush.d 7\npop.e.d 0 2\nconv.d.v", KIND_REAL, 9, nullptr},
    // conversions
    {"push.i 7\nconv.i.s\nconv.s.v", KIND_STRING, 0, "7"},
    {"push.d 0.1\nconv.d.s\nconv.s.v", KIND_STRING, 0, "0.1"},
    {"push.l -12\nconv.l.s\nconv.s.v", KIND_STRING, 0, "-12"},
    {"push.b 1\nconv.b.s\nconv.s.v", KIND_STRING, 0, "true"},
    {"push.d 0.5\nconv.d.b\nconv.b.v", KIND_BOOL, 0, nullptr},
    {"push.d 0.51\nconv.d.b\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"push.s \"true\"\nconv.s.b\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"push.s \"TRUE\"\nconv.s.b\nconv.b.v", KIND_BOOL, 0, nullptr},
    {"push.s \"12.5\"\nconv.s.d\nconv.d.v", KIND_REAL, 12.5, nullptr},
    {"push.s \"42\"\nconv.s.i\nconv.i.v", KIND_REAL, 42, nullptr},
    {"push.d -2.7\nconv.d.i\nconv.i.v", KIND_REAL, -2, nullptr},
    {"push.l 4294967297\nconv.l.i\nconv.i.v", KIND_REAL, 1, nullptr},
    {"push.i -3\nconv.i.l\nconv.l.v", KIND_INT64, -3, nullptr},
    {"push.b 1\nconv.b.v", KIND_BOOL, 1, nullptr},
    {"push.i 3\nconv.i.v k=2", KIND_REAL, 3, nullptr},
    {"pushglb 5\nconv.v.s\nconv.s.v", KIND_STRING, 0, "{ { 1,2 },  }"},
    {"pushglb 6\nconv.v.b\nconv.b.v", KIND_BOOL, 0, nullptr},
};

TEST_F(PushPopTest, ValuesMoveBetweenTheStackAndEveryPlace)
{
    SetGlobal(5, ArrayOf({{1, 2}}));
    SetGlobal(6, Undefined());
    // Global 3 is written by several cases: each starts with it unset.
    ExpectValues(kValueCases, [] {
        RValue_Release(&GlobalObject->slots[3]);
        GlobalObject->slots[3].kind = KIND_UNSET;
    });
}

TEST_F(PushPopTest, InstanceVariablesByScope)
{
    CInstance* self = AddInstance(100001, 2);
    CInstance* other = AddInstance(100002, 3);
    int unit = Unit("main",
                    "push.d 1\nconv.d.v\npop.v.v self.0\n"
                    "push.d 2\nconv.d.v\npop.v.v other.0\n"
                    "push.d 10\nconv.d.v\npop.v.v 3.1\n"          // every instance of object 3
                    "push.d 20\nconv.d.v\npop.v.v 100001.2\n"     // one instance by id
                    "push.v self.0\npush.v other.0\nadd.v.v\n"
                    "push.v 100002.1\nadd.v.v\npush.v 2.2\nadd.v.v\nret.v");
    Install();
    RValue result = Run(unit, self, other);
    EXPECT_EQ(result.val, 33);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PushPopTest, DuplicatedValuesAddAReference)
{
    SetGlobal(1, Str("ab"));
    int unit = Unit("main", "pushglb 1\ndup.v 0\npopz.v\npopz.v\npushglb 1\nret.v");
    Install();
    RValue result = Run(unit);
    EXPECT_EQ(Text(result), "ab");
    EXPECT_EQ(result.pRefString->refCount, 2);
    RValue_Release(&result);
    EXPECT_EQ(GlobalObject->slots[1].pRefString->refCount, 1);
}

const handlertest::ErrorCase kErrorCases[] = {
    {"pushloc 3", "local variable <unknown variable>(100003, -2147483648) not set before reading it."},
    {"pushglb 7", "global variable <unknown variable>(-1610512729, -2147483648) not set before reading it."},
    {"push.v 5.0", "Unable to find any instance for object index '5' name '<undefined>'"},
    {"push.v noone.0", "Unable to find any instance for object index '-4' name '<unknown_object>'"},
    {"push.v self.0", "Push :: Execution Error - Variable Get -1.<unknown variable>(100000, -2147483648)"},
    {"push.v global.9", "Variable <unknown_object>.<unknown variable>(100009, -2147483648) not set before reading it."},
    {"pushi 1\npush.v global.1[]", "Push :: Execution Error - Variable Index [0,1] out of range [1,1] - -5."},
    {"pushbltn @40", "DoPushBuiltin :: variable index is out of range 40 max is 5"},
    {"push.d 1\nconv.d.v\npop.v.v self.@4", "Pop :: Execution Error - Variable set failed room_speed - read only variable?"},
    {"push.d 1\nconv.d.v\npop.v.v all.0", "Pop :: Execution Error - Variable references invalid object (-3)."},
    {"push.d 1\nconv.d.v\npop.v.v 7.0", "Unable to find any instance for object index '7'"},
    {"push.d 1\nconv.d.v\npop.f.v global.0", "Pop :: Execution Error - Instruction malformed"},
    {"push.d 1\nconv.d.v\npush.d 1\nconv.d.v\npush.d 1\nconv.d.v\npop.v.v keyed.0", "needs the script object model"},
    {"push.d 1\npush.d 2\ndup.d 0x0111", "Argument type 0 currently unhandled by DoDup swap mode"},
    {"pushglb 1\nconv.v.v", "DoConv :: Execution Error"},
    {"pushglb 1\nconv.v.d", "Number (TNGR)"},
    {"pushglb 4\nconv.v.d", "DoConv :1: Malformed variable"},
};

TEST_F(PushPopTest, ErrorsReportTheSystemMessages)
{
    SetGlobal(1, ArrayOf({{1}}));
    SetGlobal(4, OfKind(KIND_ITERATOR, 0));
    ExpectErrors(kErrorCases);
}

TEST_F(PushPopTest, AMissingObjectIsReportedOnce)
{
    int unit = Unit("main", "push.v 5.0\npopz.v");
    Install();
    Run(unit);
    EXPECT_EQ(Errors().size(), 1u);
}

}  // namespace
