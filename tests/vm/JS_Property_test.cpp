/*
 * Checks property reads, writes and defines by name, and by-value access with numbers or strings
 * as keys. A named read uses the "[[GetOwnProperty]]" hook, which may be inherited, and moves
 * along the prototype chain until a property is found. A put stores, defines or runs a setter, and
 * a refused one is dropped or throws. By-value access uses the element store or the object's named
 * list, depending on the key. Several cases depend on NewObject bringing hooks along while
 * JS_AllocObject does not.
 */
#include "vm/JS_Property.h"

#include <gtest/gtest.h>

#include <cmath>

#include "JSTestSupport.h"
#include "vm/JS_Array.h"

namespace {

using jstest::JSTest;
using jstest::KindValue;
using jstest::ObjectValue;
using jstest::RealValue;
using jstest::StringValue;
using jstest::TextOf;
using jstest::UnsetValue;

class JS_PropertyTest : public JSTest {
protected:
    // Starts from unset, so a name found nowhere comes back as unset. A string result is the
    // caller's to release.
    static RValue Get(TNObjectBase* object, const char* name)
    {
        RValue out = UnsetValue();
        JS_Get(object, &out, name);
        return out;
    }
};

TEST_F(JS_PropertyTest, ReadsWalkThePrototypeChain)
{
    TNObjectBase* parent = NewObject();
    TNObjectBase* child = NewObject();
    TNObjectBase_AddObject(child, "[[Prototype]]", parent, 0);
    TNObjectBase_AddReal(parent, "shared", 1, 7);
    TNObjectBase_AddReal(parent, "shadowed", 2, 7);
    TNObjectBase_AddReal(child, "shadowed", 3, 7);

    EXPECT_EQ(Get(child, "shared").val, 1.0);
    EXPECT_EQ(Get(child, "shadowed").val, 3.0);
    // The cast binds the returned temporary to a const reference so that its address can be taken;
    // it lives until the whole expression ends.
    EXPECT_TRUE(JS_IsUnset(&(const RValue&)Get(child, "missing")));

    RValue own = UnsetValue();
    JS_GetOwnProperty(child, &own, "shared");
    EXPECT_TRUE(JS_IsUnset(&own));

    // An object with no hook anywhere on its chain reads every name as unset.
    TNObjectBase* bare = JS_AllocObject();
    TNObjectBase_AddReal(bare, "x", 1, 7);
    EXPECT_TRUE(JS_IsUnset(&(const RValue&)Get(bare, "x")));
}

TEST_F(JS_PropertyTest, HooksAreInheritedAndOnlyPointersAreCalled)
{
    TNObjectBase* parent = NewObject();
    TNObjectBase* child = JS_AllocObject();  // no hooks of its own
    TNObjectBase_AddObject(child, "[[Prototype]]", parent, 0);
    TNObjectBase_AddReal(child, "own", 5, 7);
    EXPECT_EQ(Get(child, "own").val, 5.0);  // the parent's hook asked about the child

    // The real hides the parent's hook but cannot be called, so the search for a hook ends here
    // and "own" no longer reads as 5.
    TNObjectBase_AddReal(child, "[[GetOwnProperty]]", 1, 0);  // a flag, not a routine
    EXPECT_TRUE(JS_IsUnset(&(const RValue&)Get(child, "own")));
    EXPECT_FALSE(JS_CanPut(child, "own"));
}

TEST_F(JS_PropertyTest, CanPutFollowsWritableBitsAndExtensibility)
{
    TNObjectBase* parent = NewObject();
    TNObjectBase* object = NewObject();
    TNObjectBase_AddObject(object, "[[Prototype]]", parent, 0);
    TNObjectBase_AddReal(object, "writable", 1, PROP_WRITABLE);
    TNObjectBase_AddReal(object, "fixed", 1, PROP_ENUMERABLE);
    TNObjectBase_AddValue(object, "blank", &(const RValue&)KindValue(KIND_UNDEFINED), 7);
    TNObjectBase_AddReal(parent, "blank", 1, 0);  // undefined on the object: the read stops there
    TNObjectBase_AddReal(parent, "inherited", 1, PROP_WRITABLE);

    // The property found first decides by its writable bit: "fixed" has just the enumerable one
    // and is refused, "inherited" is settled by the parent. For "new" there is no property and
    // extensibility decides, so it turns false once "[[Extensible]]" is 0 below, while "writable"
    // stays true.
    struct Case {
        const char* name;
        bool expected;
    } cases[] = {{"writable", true}, {"fixed", false}, {"blank", true}, {"inherited", true}, {"new", true}};
    for (const Case& c : cases) EXPECT_EQ(JS_CanPut(object, c.name), c.expected) << c.name;

    TNObjectBase_AddReal(object, "[[Extensible]]", 0, 0);
    EXPECT_FALSE(JS_CanPut(object, "new"));
    EXPECT_TRUE(JS_CanPut(object, "writable"));
}

TEST_F(JS_PropertyTest, PutStoresDefinesAndRefuses)
{
    TNObjectBase* object = NewObject();
    RValue value = RealValue(9);
    EXPECT_EQ(JS_Put(object, &value, "fresh", 0), 1);
    RValue* stored = TNObjectBase_FindOwnValue(object, "fresh");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->val, 9.0);
    EXPECT_EQ(stored->flags, 7u);

    // These flags differ from the 7 a fresh name gets, which shows that a put on an existing name
    // changes the value and keeps the flags.
    TNObjectBase_AddReal(object, "kept", 1, PROP_WRITABLE | PROP_ENUMERABLE);
    value.val = 4;
    JS_Put(object, &value, "kept", 0);
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "kept")->val, 4.0);
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "kept")->flags, (uint32_t)(PROP_WRITABLE | PROP_ENUMERABLE));

    // Not extensible: a new name is dropped quietly, or throws with the flag.
    TNObjectBase_AddReal(object, "[[Extensible]]", 0, 0);
    EXPECT_EQ(JS_Put(object, &value, "other", 0), 0);
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "other"), nullptr);
    EXPECT_FALSE(JS_ExceptionInFlight());
    // The last argument chooses how a refusal shows: 0 returns 0 quietly, 1 raises an error.
    // Neither adds the property.
    JS_Put(object, &value, "other", 1);
    EXPECT_TRUE(JS_ExceptionInFlight());
    EXPECT_EQ(ThrownMessage(), "NoMessage");
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "other"), nullptr);
}

int g_setterCalls;
double g_setterValue;
void CountSetter(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    g_setterCalls++;
    g_setterValue = argc > 0 ? args[0].val : -1;
}
void GetterAnswer(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(result, "got"); }

// A read hook that hands out stored values as they are (the standard hook
// runs getters itself, so a put would never see the pair).
void RawOwn(TNObjectBase* object, RValue* out, const char* name)
{
    RValue* own = TNObjectBase_FindOwnValue(object, name);
    if (own) *out = RValue_TakeReference(own);
}

TEST_F(JS_PropertyTest, AccessorPairsRunTheirFunctions)
{
    TNObjectBase* object = NewObject();
    TNObjectBase_AddPointer(object, "[[GetOwnProperty]]", (void*)&RawOwn, 0);
    RValue getter = ObjectValue(NativeFunction(GetterAnswer));
    RValue setter = ObjectValue(NativeFunction(CountSetter));
    TNObjectBase_AddObject(object, "both", JS_NewAccessorPair(&getter, &setter), 7);
    RValue unset = UnsetValue();
    // Neither side is set. The read gives undefined and not unset, since the property exists, and
    // a put runs nothing, which leaves the setter count at 1.
    TNObjectBase_AddObject(object, "none", JS_NewAccessorPair(&unset, &unset), 7);

    RValue read = Get(object, "both");
    EXPECT_EQ(TextOf(read), "got");
    RValue_Release(&read);
    EXPECT_EQ(RValue_Kind(&(const RValue&)Get(object, "none")), KIND_UNDEFINED);

    g_setterCalls = 0;
    RValue value = RealValue(12);
    EXPECT_TRUE(JS_CanPut(object, "both"));
    JS_Put(object, &value, "both", 0);
    EXPECT_EQ(g_setterCalls, 1);
    EXPECT_EQ(g_setterValue, 12.0);
    EXPECT_FALSE(JS_CanPut(object, "none"));
    JS_Put(object, &value, "none", 0);
    EXPECT_EQ(g_setterCalls, 1);

    // Both sides get a function object even though the setter routine is null. "[[Call_Cpp]]" is 1
    // for the given routine and 0 for the null one, so the value and not its presence tells them
    // apart.
    TNObjectBase* native = JS_NewNativeAccessor(GetterAnswer, nullptr);
    EXPECT_EQ(native->objectKind, OBJKIND_ACCESSOR);
    RValue* side = GetVarRef(native, 0);
    ASSERT_EQ(RValue_Kind(side), KIND_ACCESSOR);
    EXPECT_EQ(TNObjectBase_FindOwnValue(side->pObj, "[[Call_Cpp]]")->val, 1.0);
    EXPECT_EQ(TNObjectBase_FindOwnValue(GetVarRef(native, 1)->pObj, "[[Call_Cpp]]")->val, 0.0);
}

TEST_F(JS_PropertyTest, ByValueOnArraysAndNamedLists)
{
    RValue array = UnsetValue();
    JS_NewArrayObject(&array, 0);
    RValue element = RealValue(5);
    // Writing index 2 into an empty array leaves a gap, so index 0 reads as undefined, as does 3
    // past the end. 2.7 is cut down to 2 and finds the 5. -1 and NaN give undefined too, and the
    // read still returns true in each row.
    EXPECT_TRUE(JS_PutByValue(&array, &(const RValue&)RealValue(2), &element));
    struct Case {
        double index;
        uint32_t kind;
        double value;
    } cases[] = {{-1, KIND_UNDEFINED, 0}, {3, KIND_UNDEFINED, 0}, {0, KIND_UNDEFINED, 0}, {2, KIND_REAL, 5},
                 {2.7, KIND_REAL, 5}, {NAN, KIND_UNDEFINED, 0}};
    for (const Case& c : cases) {
        RValue out = UnsetValue();
        EXPECT_TRUE(JS_GetByValue(&array, &(const RValue&)RealValue(c.index), &out));
        EXPECT_EQ(RValue_Kind(&out), c.kind) << c.index;
        if (c.kind == KIND_REAL) {
            EXPECT_EQ(out.val, c.value);
        }
    }
    // A fractional or negative key is a named-list key on an array too.
    EXPECT_FALSE(JS_PutByValue(&array, &(const RValue&)RealValue(1.5), &element));

    RValue object = ObjectValue(NewObject());
    RValue key = StringValue("k");
    RValue first = RealValue(1);
    RValue second = RealValue(2);
    // False here means the value went to the named list, not that it was lost. Each put adds a
    // node without replacing the earlier one of the same key: 6 entries plus 2 make 8. The read
    // below returns 2, so the newer node wins.
    EXPECT_FALSE(JS_PutByValue(&object, &key, &first));
    EXPECT_FALSE(JS_PutByValue(&object, &key, &second));
    EXPECT_EQ(object.pObj->namedList->count, 8);  // six set-up entries and two nodes
    RValue out = UnsetValue();
    EXPECT_TRUE(JS_GetByValue(&object, &key, &out));
    EXPECT_EQ(out.val, 2.0);
    RValue other = StringValue("z");
    EXPECT_FALSE(JS_GetByValue(&object, &other, &out));
    RValue number = RealValue(1);
    EXPECT_FALSE(JS_GetByValue(&number, &key, &out));
    RValue_Release(&key);
    RValue_Release(&other);
}

TEST_F(JS_PropertyTest, ArrayAndArgumentsDefineDigitNamesAsElements)
{
    RValue array = UnsetValue();
    TNObjectBase* object = JS_NewArrayObject(&array, 0);
    RValue value = RealValue(8);
    value.flags = 7;
    // Digits name an element: "3" grows the empty store to 4 slots and lands in slot 3. "name" is
    // no number and becomes a named property.
    JS_ArrayDefineByName(object, "3", &value, 0);
    TNObjectBase* store = GetVarRef(object, 1)->pObj;
    EXPECT_EQ(store->slotCount, 4u);
    EXPECT_EQ(store->slots[3].val, 8.0);
    JS_ArrayDefineByName(object, "name", &value, 0);
    EXPECT_NE(TNObjectBase_FindOwnValue(object, "name"), nullptr);
}

}  // namespace
