/*
 * Calls the built-in routines behind script operators such as typeof, instanceof, new and for-in
 * directly, with a result, self, other, an argument count and an argument array. instanceof and
 * new leave a thrown error in flight when they fail, so their table rows fetch and drop it through
 * TakeThrown before the next row runs; for-in stack faults and the error routine report to
 * vmtest::Errors() instead. Key lists come from ForInKeys, which runs the whole iterator sequence.
 * The last test fixes the order in which the routines are registered.
 */
#include "vm/JS_Functions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "JSTestSupport.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/JS_Array.h"

namespace {

using namespace jstest;

class JSFunctions : public JSTest {
protected:
    // The thrown error's message, or "" when nothing was thrown; drops it.
    static std::string TakeThrown()
    {
        // The text has to be read first, since the reset drops the error that holds it.
        std::string message = JS_ExceptionInFlight() ? ThrownMessage() : "";
        JS_ExceptionReset();
        return message;
    }
};

// An object value with a null pointer, which is not the same as KIND_NULL. On the right of
// instanceof it gives false instead of an error.
RValue NullObject() { return ObjectValue(nullptr); }

TEST_F(JSFunctions, TypeOfNamesEachKind)
{
    TNObjectBase* plain = NewObject();
    TNObjectBase* flagged = NewObject();
    TNObjectBase_AddReal(flagged, "[[Call_Cpp]]", 0.0, 0);  // present, even as 0
    RValue text = StringValue("s");
    // Starts as undefined and becomes a VM array through the indexed assignment. typeof has no
    // name for that kind, so its row expects "[[unknown]]".
    RValue array = KindValue(KIND_UNDEFINED);
    RValue_AssignIndexed(&array, &text, 0);
    struct Case {
        RValue value;
        const char* expected;
    } cases[] = {
        {RealValue(1), "number"},           {KindValue(KIND_INT32, 1), "number"},
        {KindValue(KIND_INT64, 1), "number"}, {text, "string"},
        {KindValue(KIND_UNDEFINED), "undefined"}, {UnsetValue(), "undefined"},
        {ObjectValue(plain), "object"},     {ObjectValue(flagged), "function"},
        {KindValue(KIND_NULL), "object"},   {KindValue(KIND_BOOL, 0), "boolean"},
        {array, "[[unknown]]"},             {KindValue(KIND_PTR), "[[unknown]]"},
    };
    for (Case& c : cases) {
        RValue result = RealValue(7);
        F_JS_TypeOf(&result, nullptr, nullptr, 1, &c.value);
        EXPECT_EQ(TextOf(result), c.expected) << c.expected;
        RValue_Release(&result);
    }
    RValue_Release(&array);
    RValue_Release(&text);
}

TEST_F(JSFunctions, InstanceOfAnswersOrThrows)
{
    TNObjectBase* function = JS_NewFlagFunctionObject(true, 0);
    JS_SetPrototypeSlot(function, 6);
    TNObjectBase* instance = NewObject();
    TNObjectBase_AddObject(instance, "[[Prototype]]", GetVarRef(function, 0)->pObj, 0);
    TNObjectBase* noPrototype = JS_NewFlagFunctionObject(true, 0);
    TNObjectBase* nullTest = NewObject();
    TNObjectBase_AddPointer(nullTest, "[[HasInstance]]", nullptr, 0);
    // Arguments come right side first: args[0] is the function, args[1] the value under test. With
    // both unset the lhs message still wins over the rhs one. A missing "[[HasInstance]]" ends in
    // (2), one present with a null pointer in (1). A function without a prototype slot throws as
    // well, where JS_HasInstance itself answers 2.
    struct Case {
        const char* name;
        RValue right, left;
        const char* thrown;
        double answer;
    } cases[] = {
        {"both unset", UnsetValue(), UnsetValue(), "lhs of instanceof does not exist", 0},
        {"right unset", UnsetValue(), RealValue(1), "rhs of instanceof does not exist", 0},
        {"right a number", RealValue(1), RealValue(1),
         "Trying to look for instances of something which isn't an object", 0},
        {"right a null object", NullObject(), RealValue(1), "", 0},
        {"no instance test", ObjectValue(NewObject()), RealValue(1),
         "Trying to find instances of something which isn't a function (2)", 0},
        {"null instance test", ObjectValue(nullTest), RealValue(1),
         "Trying to find instances of something which isn't a function (1)", 0},
        {"no prototype slot", ObjectValue(noPrototype), ObjectValue(instance),
         "Left-hand side of instanceof is not an object", 0},
        {"an instance", ObjectValue(function), ObjectValue(instance), "", 1},
        {"another object", ObjectValue(function), ObjectValue(NewObject()), "", 0},
        {"a number on the left", ObjectValue(function), RealValue(3), "", 0},
    };
    for (Case& c : cases) {
        RValue args[2] = {c.right, c.left};
        RValue result = RealValue(9);
        F_JS_InstanceOf(&result, nullptr, nullptr, 2, args);
        EXPECT_EQ(TakeThrown(), c.thrown) << c.name;
        if (*c.thrown == 0) {
            EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_BOOL) << c.name;
            EXPECT_EQ(result.val, c.answer) << c.name;
        }
    }
}

int g_constructCount;
RValue g_constructFirst;
void CountingConstructor(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_constructCount = argc;
    g_constructFirst = argc > 0 ? args[0] : UnsetValue();
    RValue_SetReal(result, 77);
}

TEST_F(JSFunctions, NewConstructsOnlyThroughANativeRoutine)
{
    TNObjectBase* flagOnly = JS_NewFlagFunctionObject(true, 0);
    // A real under "[[Construct]]" marks the object but is no pointer, so there is nothing to call
    // and the row expects an error.
    TNObjectBase_AddReal(flagOnly, "[[Construct]]", 1.0, 0);
    TNObjectBase* native = JS_NewFlagFunctionObject(true, 0);
    TNObjectBase_AddPointer(native, "[[Construct]]", (void*)&CountingConstructor, 0);
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* thrown;
    } cases[] = {
        {"no argument", {}, "Trying to construct something which isn't an object"},
        {"unset", {UnsetValue()}, "Trying to find a constructor which does not exist"},
        {"a number", {RealValue(1)}, "Trying to construct something which isn't an object"},
        {"marked only", {ObjectValue(flagOnly)}, "Trying to construct something that isn't a function"},
        {"native", {ObjectValue(native), RealValue(5), RealValue(6)}, ""},
    };
    for (Case& c : cases) {
        RValue result = UnsetValue();
        F_JS_New(&result, nullptr, nullptr, (int)c.args.size(), c.args.data());
        EXPECT_EQ(TakeThrown(), c.thrown) << c.name;
    }
    // Just the last row reaches the constructor. Its three arguments are the function, 5 and 6;
    // the function is taken off, which leaves a count of 2 with 5 in front.
    EXPECT_EQ(g_constructCount, 2);
    EXPECT_EQ(g_constructFirst.val, 5.0);
}

TEST_F(JSFunctions, DeleteThisOtherAndGlobalScope)
{
    RValue text = StringValue("released");
    RValue result = RealValue(1);
    // The routine releases the argument itself and leaves undefined in its place, so text needs no
    // release at the end of this test.
    F_JS_Delete(&result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(RValue_Kind(&text), (uint32_t)KIND_UNDEFINED);
    EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_UNDEFINED);

    TNObjectBase* self = NewObject();
    TNObjectBase* other = NewObject();
    TNObjectBase* global = NewObject();
    // The scope object is a global that outlives this test, so it is put back at the end.
    TNObjectBase* previousScope = GlobalScopeObject;
    GlobalScopeObject = global;
    struct Case {
        BuiltinFunctionProc function;
        TNObjectBase* expected;
    } cases[] = {{F_JS_This, self}, {F_JS_Other, other}, {F_JS_GlobalScope, global}};
    for (const Case& c : cases) {
        RValue out = RealValue(0);
        // Flags set beforehand must survive: the three routines write the kind and the pointer and
        // leave the flags alone.
        out.flags = 5;
        c.function(&out, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), 0, nullptr);
        EXPECT_EQ(RValue_Kind(&out), (uint32_t)KIND_OBJECT);
        EXPECT_EQ(out.pObj, c.expected);
        EXPECT_EQ(out.flags, 5u);
    }
    GlobalScopeObject = previousScope;
}

TEST_F(JSFunctions, NewObjectStoresKnownNamesByIdAndOthersByName)
{
    // Gives "known" the variable id 2. NewObject then stores its value in slot 2 and adds nothing
    // to the named list, while "other" has no id and goes into that list.
    Code_Variable_InitTables(0, 4);
    Code_Variable_SetName("known", -1, 2);
    // Names and values alternate. Five arguments make two pairs, and the trailing "odd" has no
    // value, so it is skipped.
    RValue args[] = {StringValue("known"), RealValue(1), StringValue("other"), RealValue(2), StringValue("odd")};
    RValue result = UnsetValue();
    F_JS_NewObject(&result, nullptr, nullptr, 5, args);
    TNObjectBase* object = result.pObj;
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(JS_HasClass(object, "Object"));
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "known"), nullptr);
    EXPECT_EQ(GetVarRef(object, 2)->val, 1.0);
    EXPECT_EQ(GetVarRef(object, 2)->flags, 7u);
    RValue* other = TNObjectBase_FindOwnValue(object, "other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->val, 2.0);
    EXPECT_EQ(other->flags, 7u);
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "odd"), nullptr);
    for (RValue& arg : args) RValue_Release(&arg);
}

TEST_F(JSFunctions, NewPropertyTakesGetterSecondAndSetterFirst)
{
    // The setter is args[0] and the getter args[1], but the pair keeps the getter in slot 0 and
    // the setter in slot 1. The getter's slot has KIND_ACCESSOR, with the same pointer.
    RValue setter = ObjectValue(NewObject()), getter = ObjectValue(NewObject());
    RValue args[2] = {setter, getter};
    RValue result = UnsetValue();
    F_JS_NewProperty(&result, nullptr, nullptr, 2, args);
    ASSERT_TRUE(JS_IsAccessorPair(&result));
    EXPECT_EQ(GetVarRef(result.pObj, 0)->pObj, getter.pObj);
    EXPECT_EQ(GetVarRef(result.pObj, 1)->pObj, setter.pObj);
    EXPECT_EQ(RValue_Kind(GetVarRef(result.pObj, 0)), (uint32_t)KIND_ACCESSOR);
}

// Runs a loop in full: create the iterator, fetch keys until undefined, delete the iterator.
// Returns the names in the order they came, or the marker "<no loop>" when no iterator was made,
// which keeps that case apart from a loop over nothing.
std::vector<std::string> ForInKeys(RValue subject)
{
    std::vector<std::string> keys;
    RValue iterator = UnsetValue();
    F_JS_ForInIterator(&iterator, nullptr, nullptr, 1, &subject);
    if (RValue_Kind(&iterator) != KIND_ITERATOR) return {"<no loop>"};
    // The bound of 100 keeps a sequence that fails to end from hanging the test; such a run would
    // show up as too many keys.
    for (int guard = 0; guard < 100; guard++) {
        RValue key = UnsetValue();
        F_JS_ForInIteratorGetNext(&key, nullptr, nullptr, 1, &iterator);
        if (RValue_Kind(&key) == KIND_UNDEFINED) break;
        keys.push_back(TextOf(key));
        RValue_Release(&key);
    }
    RValue none = UnsetValue();
    F_JS_ForInIteratorDelete(&none, nullptr, nullptr, 1, &iterator);
    return keys;
}

TEST_F(JSFunctions, ForInListsEnumerableNamesAlongTheChainOnce)
{
    // "a" is on both objects and must come once. "hidden" and "method" have flags 6, without the
    // enumerable bit. "[[Internal]]" has flags 7 and is still left out, so flags alone do not
    // decide.
    TNObjectBase* prototype = NewObject();
    TNObjectBase_AddReal(prototype, "a", 10, 7);  // shadowed by another value
    TNObjectBase_AddReal(prototype, "c", 3, 7);
    TNObjectBase_AddReal(prototype, "hidden", 3, 6);
    TNObjectBase* object = NewObject();
    TNObjectBase_AddObject(object, "[[Prototype]]", prototype, 0);
    TNObjectBase_AddReal(object, "a", 1, 7);
    TNObjectBase_AddReal(object, "b", 2, 7);
    TNObjectBase_AddObject(object, "method", JS_NewFlagFunctionObject(true, 0), 6);
    TNObjectBase_AddReal(object, "[[Internal]]", 1, 7);
    std::vector<std::string> keys = ForInKeys(ObjectValue(object));
    // A multiset ignores the order but still counts, so "a" listed twice would fail; a plain set
    // would hide it.
    std::multiset<std::string> listed(keys.begin(), keys.end());
    EXPECT_EQ(listed, (std::multiset<std::string>{"a", "b", "c"}));

    EXPECT_EQ(ForInKeys(KindValue(KIND_NULL)), std::vector<std::string>{"<no loop>"});
    EXPECT_EQ(ForInKeys(KindValue(KIND_UNDEFINED)), std::vector<std::string>{"<no loop>"});
}

TEST_F(JSFunctions, ForInElementsComeAsIndexNames)
{
    RValue holder = UnsetValue();
    RValue one = RealValue(1);
    RValue args[2] = {one, one};
    F_JS_NewArray(&holder, nullptr, nullptr, 2, args);
    std::vector<std::string> keys = ForInKeys(holder);
    std::multiset<std::string> listed(keys.begin(), keys.end());
    EXPECT_EQ(listed.count("0"), 1u);
    EXPECT_EQ(listed.count("1"), 1u);
}

TEST_F(JSFunctions, ForInStackFaultsAreRuntimeErrors)
{
    RValue notIterator = RealValue(1);
    RValue result = RealValue(4);
    // A value that is no iterator gives undefined, the same sign that ends a loop.
    F_JS_ForInIteratorGetNext(&result, nullptr, nullptr, 1, &notIterator);
    EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_UNDEFINED);
    RValue undefinedValue = KindValue(KIND_UNDEFINED);
    F_JS_ForInIteratorDelete(&result, nullptr, nullptr, 1, &undefinedValue);
    F_JS_ForInIteratorDelete(&result, nullptr, nullptr, 1, &notIterator);
    ASSERT_EQ(vmtest::Errors().size(), 2u);
    for (const auto& error : vmtest::Errors())
        EXPECT_NE(error.text.find("For-in loop stack inbalance - expecting the iterator to be on top of the stack at "
                                  "this point"),
                  std::string::npos);
}

TEST_F(JSFunctions, ErrorReportsItsTextLiterally)
{
    // The percent signs matter: passed on as a format string, "%s" would ask for an argument that
    // is not there.
    RValue text = StringValue("50% %s done");
    RValue result = UnsetValue();
    F_JS_Error(&result, nullptr, nullptr, 1, &text);
    ASSERT_EQ(vmtest::Errors().size(), 1u);
    EXPECT_NE(vmtest::Errors()[0].text.find("50% %s done"), std::string::npos);
    RValue_Release(&text);
}

TEST_F(JSFunctions, RegistrationKeepsTheTableOrder)
{
    InitJSFunctions();
    const char* const names[] = {"$ERROR",           "ERROR",          "testFailed",
                                 "@@typeof@@",       "@@new@@",        "@@delete@@",
                                 "@@try_hook@@",     "@@try_unhook@@", "@@throw@@",
                                 "@@finish_catch@@", "@@finish_finally@@", "@@script_ref@@",
                                 "@@instanceof@@",   "@@This@@",       "@@Other@@",
                                 "@@GlobalScope@@",  "@@NewLCLArray@@", "@@NewArray@@",
                                 "@@NewObject@@",    "@@NewProperty@@", "@@ForInIterator@@",
                                 "@@ForInIteratorGetNext@@", "@@ForInIteratorDelete@@"};
    int first = -1;
    // The first name gives the base index, and entry i must then sit at base + i, whatever was
    // registered before. A failed lookup has to stop the test here, as first could still be -1 and
    // the loop uses it as an index.
    ASSERT_TRUE(Code_Function_Find(names[0], &first));
    for (int i = 0; i < (int)(sizeof names / sizeof names[0]); i++) {
        EXPECT_STREQ(g_BuiltinFunctions[first + i].name, names[i]);
        EXPECT_EQ(g_BuiltinFunctions[first + i].flag, 1) << names[i];
    }
    EXPECT_EQ(g_BuiltinFunctions[first + 12].argumentCount, 2);  // @@instanceof@@
}

}  // namespace
