#include "vm/JS_Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JSTestSupport.h"
#include "vm/Code_Function.h"

namespace {

using jstest::JSTest;
using jstest::RealValue;
using jstest::StringValue;
using jstest::TextOf;
using jstest::UnsetValue;

class JS_ExceptionTest : public JSTest {
protected:
    // A frame at call depth 0 with its own call record, made current.
    void SetUp() override
    {
        JSTest::SetUp();
        frame_ = {};
        record_ = {};
        frame_.level.callRecord = &record_;
        frame_.stackBlock = stack_;
        frame_.stackSize = sizeof stack_;
        frame_.level.byteCode = &buffer_;
        savedFrame_ = CurrentVMFrame;
        CurrentVMFrame = &frame_;
    }
    void TearDown() override
    {
        RValue none = UnsetValue();
        while (record_.tryList) F_JS_TryUnhook(&none, nullptr, nullptr, 0, nullptr);
        buffer_.trySites = nullptr;
        CurrentVMFrame = savedFrame_;
        JSTest::TearDown();
    }
    // A try statement as the prepare pass records it, hooked from its call
    // (passing the offsets it was verified with unless others are given).
    void Hook(int catchOffset, int finallyOffset, int passedCatch = -2)
    {
        sites_.push_back({(int)sites_.size() * 8, catchOffset, finallyOffset});
        buffer_.trySites = sites_.data();
        buffer_.trySiteCount = (int)sites_.size();
        frame_.currentOffset = sites_.back().callOffset;
        RValue args[2] = {RealValue(passedCatch == -2 ? catchOffset : passedCatch), RealValue(finallyOffset)};
        RValue none = UnsetValue();
        BuiltinArguments saved = g_BuiltinArguments;
        g_BuiltinArguments = {args, 2, Resume()};
        F_JS_TryHook(&none, nullptr, nullptr, 2, args);
        g_BuiltinArguments = saved;
    }
    // Where the level's stack stood at the try.
    uint8_t* Resume() { return stack_ + sizeof stack_ - 48; }

    uint8_t stack_[256] = {};
    VMBuffer buffer_;
    std::vector<VMTrySite> sites_;
    VMExecFrame frame_;
    VMCallRecord record_;
    VMExecFrame* savedFrame_ = nullptr;
};

TEST_F(JS_ExceptionTest, ThrowGoesToTheCatchOfTheInnermostTryRecord)
{
    Hook(40, -1);
    Hook(80, 120);
    RValue thrown = StringValue("boom");
    RValue none = UnsetValue();
    F_JS_Throw(&none, nullptr, nullptr, 1, &thrown);
    EXPECT_TRUE(JS_ExceptionUnwinding());
    EXPECT_TRUE(JS_ExceptionInFlight());
    EXPECT_EQ(frame_.level.pc, 80);
    EXPECT_EQ(PendingException.frame, &frame_);
    EXPECT_EQ(PendingException.stackPosition, Resume());  // the stack as it was at the try
    EXPECT_EQ(TextOf(PendingException.value), "boom");
    EXPECT_EQ(thrown.pRefString->refCount, 2);  // the pending value holds its own reference

    // The catch block ends: nothing is in flight any more.
    PendingException.pending = false;  // the interpreter resumed at the handler
    F_JS_FinishCatch(&none, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(JS_ExceptionInFlight());
    EXPECT_EQ(PendingException.frame, nullptr);

    F_JS_TryUnhook(&none, nullptr, nullptr, 0, nullptr);
    RValue second = RealValue(2);
    F_JS_Throw(&none, nullptr, nullptr, 1, &second);
    EXPECT_EQ(frame_.level.pc, 40);
    EXPECT_EQ(thrown.pRefString->refCount, 1);  // the earlier value was dropped
    RValue_Release(&thrown);
}

TEST_F(JS_ExceptionTest, FinallyWithoutCatchThrowsAgainAtItsEnd)
{
    Hook(-1, 20);
    RValue thrown = RealValue(9);
    RValue none = UnsetValue();
    F_JS_Throw(&none, nullptr, nullptr, 1, &thrown);
    EXPECT_EQ(frame_.level.pc, 20);
    PendingException.pending = false;
    F_JS_TryUnhook(&none, nullptr, nullptr, 0, nullptr);
    Hook(60, -1);
    RValue result = UnsetValue();
    F_JS_FinishFinally(&result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(frame_.level.pc, 60);
    EXPECT_EQ(result.val, 9.0);

    // A try record with neither offset lets the search go on: nothing catches.
    F_JS_TryUnhook(&none, nullptr, nullptr, 0, nullptr);
    Hook(-1, -1);
    F_JS_Throw(&none, nullptr, nullptr, 1, &thrown);
    EXPECT_FALSE(JS_ExceptionUnwinding());
    ASSERT_NE(Error_GetLastText(), nullptr);
    EXPECT_NE(std::string(Error_GetLastText()).find("Unable to find a handler for exception 9"), std::string::npos);
}

TEST_F(JS_ExceptionTest, ErrorObjectsAndTypes)
{
    RValue error = UnsetValue();
    JS_NewError("RangeError", ErrorPrototypes[JS_RANGE_ERROR], &error, 0, nullptr);
    EXPECT_TRUE(JS_HasClass(error.pObj, "Error"));
    EXPECT_EQ(TextOf(*TNObjectBase_FindOwnValue(error.pObj, "message")), "");
    EXPECT_EQ(TextOf(*TNObjectBase_FindOwnValue(error.pObj, "name")), "RangeError");
    EXPECT_EQ(JS_GetPrototypeObject(error.pObj), ErrorPrototypes[JS_RANGE_ERROR]);
    RValue* slot = GetVarRef(error.pObj, 0);
    ASSERT_EQ(RValue_Kind(slot), KIND_OBJECT);
    EXPECT_EQ(TNObjectBase_FindOwnValue(slot->pObj, "constructor")->pObj, error.pObj);

    TNObjectBase* prototype = nullptr;
    TNObjectBase* constructor = JS_NewErrorType("CustomError", nullptr, &prototype, ErrorPrototypes[JS_ERROR]);
    EXPECT_EQ(JS_GetPrototypeObject(prototype), ErrorPrototypes[JS_ERROR]);
    EXPECT_EQ(TNObjectBase_FindOwnValue(prototype, "constructor")->pObj, constructor);
    EXPECT_EQ(GetVarRef(constructor, 0)->pObj, prototype);
    EXPECT_EQ(TNObjectBase_FindOwnValue(constructor, "[[Construct]]")->val, 0.0);
    EXPECT_TRUE(JS_IsCallableObject(TNObjectBase_FindOwnValue(prototype, "toString")->pObj));

    // The error's own "[[Prototype]]" chain reaches Error: an instance test holds.
    RValue value = error;
    TNObjectBase* errorConstructor = JS_NewErrorType("Error", nullptr, &prototype, ObjectPrototype);
    TNObjectBase_SetIdObject(errorConstructor, 0, ErrorPrototypes[JS_ERROR], 6);
    EXPECT_EQ(JS_HasInstance(errorConstructor, &value), 1);
}

TEST_F(JS_ExceptionTest, OnlyVerifiedTryStatementsResumeALevel)
{
    // Offsets other than the statement's own are refused: the record the
    // unhook removes is kept, but it catches nothing.
    Hook(40, -1, 44);
    ASSERT_FALSE(vmtest::Errors().empty());
    EXPECT_NE(vmtest::Errors()[0].text.find("try hook called outside a try statement"), std::string::npos);
    RValue thrown = RealValue(3);
    RValue none = UnsetValue();
    F_JS_Throw(&none, nullptr, nullptr, 1, &thrown);
    EXPECT_FALSE(JS_ExceptionUnwinding());
    EXPECT_NE(frame_.level.pc, 44);
}

TEST_F(JS_ExceptionTest, TryHooksNeedARunningFrame)
{
    CurrentVMFrame = nullptr;
    Hook(10, -1);  // nothing happens
    CurrentVMFrame = &frame_;
    EXPECT_EQ(record_.tryList, nullptr);
}

}  // namespace
