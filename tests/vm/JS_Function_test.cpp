/*
 * Checks how function objects are recognised, called and searched for instances. The function
 * objects come from JS_NewFlagFunctionObject, which makes them count as callable without giving
 * them a routine to run; numbered slots carry the rest, with slot 0 of a function as its prototype
 * and slot 1 of an arguments object as its element store. The script case attaches code, swaps in
 * an opcode handler and reads self and locals through two globals which that handler fills while
 * the call runs.
 */
#include "vm/JS_Function.h"

#include <gtest/gtest.h>

#include "JSTestSupport.h"
#include "data/GameImage.h"
#include "vm/JS_Functions.h"

namespace {

using jstest::JSTest;
using jstest::KindValue;
using jstest::ObjectValue;
using jstest::RealValue;
using jstest::UnsetValue;

class JS_FunctionTest : public JSTest {};

TEST_F(JS_FunctionTest, ArgumentsStoreCoversTheDeclaredLength)
{
    // Three parameters are declared and one argument is passed, so the store gets three slots: 0
    // holds the 7, 1 and 2 read as undefined, and 5 lies past the end and leaves the read unset.
    // "length" still counts just the passed argument.
    TNObjectBase* function = JS_NewFlagFunctionObject(true, 3);
    RValue argument = RealValue(7);
    RValue out = UnsetValue();
    TNObjectBase* arguments = JS_NewArguments(&out, function, 1, &argument, false);
    EXPECT_TRUE(JS_HasClass(arguments, "Arguments"));
    EXPECT_EQ(TNObjectBase_FindOwnValue(arguments, "length")->val, 1.0);
    RValue* callee = TNObjectBase_FindOwnValue(arguments, "callee");
    ASSERT_NE(callee, nullptr);
    EXPECT_EQ(callee->pObj, function);
    EXPECT_EQ(callee->flags, 6u);

    TNObjectBase* store = GetVarRef(arguments, 1)->pObj;
    EXPECT_EQ(store->slotCount, 3u);
    struct Case {
        const char* name;
        uint32_t kind;
    } cases[] = {{"0", KIND_REAL}, {"1", KIND_UNDEFINED}, {"2", KIND_UNDEFINED}, {"5", KIND_UNSET}};
    for (const Case& c : cases) {
        RValue read = UnsetValue();
        JS_ArgumentsGetOwnProperty(arguments, &read, c.name);
        EXPECT_EQ(RValue_Kind(&read), c.kind) << c.name;
        RValue_Release(&read);
    }
    RValue first = UnsetValue();
    JS_GetProperty(arguments, &first, "0");
    EXPECT_EQ(first.val, 7.0);
    EXPECT_EQ(first.flags, 7u);
}

TEST_F(JS_FunctionTest, CallableTestsAndCallValue)
{
    EXPECT_TRUE(JS_IsCallableObject(JS_NewFlagFunctionObject(false, 0)));  // presence counts, not the flag
    EXPECT_FALSE(JS_IsCallableObject(NewObject()));
    RValue number = RealValue(1);
    EXPECT_FALSE(JS_IsCallable(&number));
    RValue result = UnsetValue();
    // 1 means the value could not be called, 0 that it was accepted. result stays unset in both
    // cases here, so the return value is what tells them apart.
    EXPECT_EQ(JS_CallValue(NewObject(), &result, &number, 0, nullptr), 1);
    EXPECT_TRUE(JS_IsUnset(&result));
    // A function object without a routine runs nothing.
    RValue flagOnly = ObjectValue(JS_NewFlagFunctionObject(true, 0));
    EXPECT_EQ(JS_CallValue(NewObject(), &result, &flagOnly, 0, nullptr), 0);
    EXPECT_TRUE(JS_IsUnset(&result));
}

TEST_F(JS_FunctionTest, HasInstanceWalksPrototypes)
{
    TNObjectBase* function = JS_NewFlagFunctionObject(true, 0);
    // Puts the prototype object in slot 0, which HasInstance looks for along the value's chain. A
    // function without it gives the third answer, 2, in the last check.
    JS_SetPrototypeSlot(function, 6);
    TNObjectBase* prototype = GetVarRef(function, 0)->pObj;
    TNObjectBase* middle = NewObject();
    TNObjectBase_AddObject(middle, "[[Prototype]]", prototype, 0);
    TNObjectBase* instance = NewObject();
    TNObjectBase_AddObject(instance, "[[Prototype]]", middle, 0);

    RValue value = ObjectValue(instance);
    EXPECT_EQ(JS_HasInstance(function, &value), 1);
    RValue stranger = ObjectValue(JS_AllocObject());  // no "[[Prototype]]" at all
    EXPECT_EQ(JS_HasInstance(function, &stranger), 0);
    RValue number = RealValue(1);
    EXPECT_EQ(JS_HasInstance(function, &number), 0);
    EXPECT_EQ(JS_HasInstance(JS_NewFlagFunctionObject(true, 0), &value), 2);
}

TNObjectBase* g_self;
TNObjectBase* g_locals;
// Runs in place of the negate opcode and copies what the frame holds while the call is live. It
// returns sp as it came, so the stack is unchanged for the exit that follows.
uint8_t* RecordFrame(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame* frame)
{
    g_self = reinterpret_cast<TNObjectBase*>(frame->level.self);
    g_locals = frame->level.locals;
    return sp;
}

TEST_F(JS_FunctionTest, ScriptFunctionsRunInNewLocalsUnderTheirScope)
{
    VM_Handlers[VMOP_NEG] = RecordFrame;
    int unit = Unit("fn", "neg.u\nexit.i", 2);
    Install();
    VARI_LocalCount = 2;
    TNObjectBase* scope = NewObject();
    TNObjectBase* function = JS_NewFlagFunctionObject(false, 1);
    TNObjectBase_AddPointer(function, "[[Call_Script]]", Code(unit), 0);
    TNObjectBase_AddPointer(function, "[[Code]]", Code(unit), 0);
    TNObjectBase_AddObject(function, "[[Scope]]", scope, 0);

    TNObjectBase* self = NewObject();
    RValue argument = RealValue(4);
    RValue result = UnsetValue();
    EXPECT_EQ(JS_CallFunction(self, &result, function, 1, &argument), 0);
    EXPECT_EQ(g_self, self);
    ASSERT_NE(g_locals, nullptr);
    EXPECT_NE(g_locals, scope);
    EXPECT_EQ(g_locals->scopeParent, scope);
    TNObjectBase* arguments = g_locals->slots[0].pObj;
    ASSERT_NE(arguments, nullptr);
    EXPECT_TRUE(JS_HasClass(arguments, "Arguments"));
    EXPECT_EQ(GetVarRef(GetVarRef(arguments, 1)->pObj, 0)->val, 4.0);

    // A getter runs in the scope object itself.
    RValue getter = ObjectValue(function);
    RValue unset = UnsetValue();
    RValue pair = ObjectValue(JS_NewAccessorPair(&getter, &unset));
    JS_CallGetter(self, &result, &pair);
    EXPECT_EQ(g_locals, scope);
    RValue_Release(&result);
}

TEST_F(JS_FunctionTest, ScriptRefOfNoScriptLeavesTheResult)
{
    RValue id = RealValue(100000 + 12345);
    // Starting from a real 3 shows that the routine wrote nothing at all, not even undefined.
    RValue result = RealValue(3);
    F_JS_ScriptRef(&result, nullptr, nullptr, 1, &id);
    EXPECT_EQ(RValue_Kind(&result), KIND_REAL);
    EXPECT_EQ(result.val, 3.0);
}

}  // namespace
