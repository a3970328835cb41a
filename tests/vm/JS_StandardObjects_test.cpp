/*
 * Calls the standard object hooks for define, delete and own read directly. A define answers 1
 * when accepted, 0 when refused and 2 when refused with the throw flag set; a delete writes a bool
 * to its out value and raises an error for a refusal in strict mode. The flags on the descriptor
 * value carry the attributes, so the define tables pair a current value with a descriptor and
 * compare what the object holds afterwards. Defines that involve an accessor also add an entry to
 * vmtest::Errors(), accepted or not.
 */
#include "vm/JS_StandardObjects.h"

#include <gtest/gtest.h>

#include <string>

#include "JSTestSupport.h"
#include "vm/JS_Array.h"

namespace {

using namespace jstest;

class StandardHooks : public JSTest {};

const uint32_t E = PROP_ENUMERABLE, C = PROP_CONFIGURABLE, W = PROP_WRITABLE;

RValue WithFlags(RValue value, uint32_t flags)
{
    value.flags = flags;
    return value;
}

// expected and stored are separate because an accepted define may have nothing to do: the same
// value with the same flags gives 1 and leaves the entry as it was.
struct DefineCase {
    const char* name;
    RValue current;  // unset: the property does not exist
    RValue descriptor;
    int expected;  // with the throw flag clear
    bool stored;   // the descriptor replaced the current value
};

TEST_F(StandardHooks, DefineFollowsTheAttributeRules)
{
    TNObjectBase* other = NewObject();
    RValue text = StringValue("x");
    // With neither the configurable nor the writable bit, a set descriptor must match in kind and
    // content and may not add a bit; dropping enumerable is accepted and stored. So real 5 against
    // int32 5 is refused, and so are two equal bools, which do not count as a match. With the
    // configurable bit another kind and other flags go through, and the writable bit alone lets
    // the value change.
    const DefineCase cases[] = {
        {"new name on an extensible object", UnsetValue(), WithFlags(RealValue(1), 7), 1, true},
        {"same value and flags", WithFlags(RealValue(5), 0), WithFlags(RealValue(5), 0), 1, false},
        {"fixed: same value, enumerable dropped", WithFlags(RealValue(5), E), WithFlags(RealValue(5), 0), 1, true},
        {"fixed: other value", WithFlags(RealValue(5), 0), WithFlags(RealValue(6), 0), 0, false},
        {"fixed: other kind", WithFlags(RealValue(5), 0), WithFlags(KindValue(KIND_INT32, 5), 0), 0, false},
        {"fixed: writable asked", WithFlags(RealValue(5), 0), WithFlags(RealValue(5), W), 0, false},
        {"fixed: configurable asked", WithFlags(RealValue(5), 0), WithFlags(RealValue(5), C), 0, false},
        {"fixed: enumerable newly asked", WithFlags(RealValue(5), 0), WithFlags(RealValue(5), E), 0, false},
        {"fixed: bools never match", WithFlags(KindValue(KIND_BOOL, 0), 0), WithFlags(KindValue(KIND_BOOL, 0), 0), 0,
         false},
        {"fixed: same object", WithFlags(ObjectValue(other), E), WithFlags(ObjectValue(other), 0), 1, true},
        {"fixed: both null", WithFlags(KindValue(KIND_NULL), E), WithFlags(KindValue(KIND_NULL), 0), 1, true},
        {"configurable takes anything", WithFlags(RealValue(5), C), WithFlags(text, E), 1, true},
        {"writable takes another value", WithFlags(RealValue(5), W), WithFlags(RealValue(9), W), 1, true},
        {"unset descriptor changes nothing", WithFlags(RealValue(5), 0), UnsetValue(), 1, false},
    };
    for (const DefineCase& c : cases) {
        TNObjectBase* object = NewObject();
        if (!JS_IsUnset(&c.current)) TNObjectBase_AddValue(object, "p", &c.current, c.current.flags);
        RValue descriptor = c.descriptor;
        EXPECT_EQ(JS_DefaultDefineOwnProperty(object, "p", &descriptor, 0), c.expected) << c.name;
        // The second call can reuse the object because the first one was refused and changed
        // nothing. The flag turns 0 into 2.
        if (c.expected == 0) EXPECT_EQ(JS_DefaultDefineOwnProperty(object, "p", &descriptor, 1), 2) << c.name;
        RValue* stored = TNObjectBase_FindOwnValue(object, "p");
        const RValue& expected = c.stored ? c.descriptor : c.current;
        if (JS_IsUnset(&expected)) {
            EXPECT_EQ(stored, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(stored, nullptr) << c.name;
        EXPECT_EQ(RValue_Kind(stored), RValue_Kind(&expected)) << c.name;
        EXPECT_EQ(stored->flags, expected.flags) << c.name;
        // Strings are compared by text, the rest by their raw 64 bits, which covers reals and
        // object pointers alike.
        if (RValue_Kind(stored) == KIND_STRING) {
            EXPECT_EQ(TextOf(*stored), TextOf(expected)) << c.name;
        } else {
            EXPECT_EQ(stored->v64, expected.v64) << c.name;
        }
    }
    // No row involves an accessor, so the define hook has nothing to report.
    EXPECT_TRUE(vmtest::Errors().empty());
    RValue_Release(&text);
}

TEST_F(StandardHooks, DefineOfANewNameNeedsAnExtensibleChain)
{
    TNObjectBase* closed = NewObject();
    TNObjectBase_AddReal(closed, "[[Extensible]]", 0.0, 0);
    // A chain without "[[Extensible]]" reads as not extensible here.
    TNObjectBase* bare = JS_AllocObject();
    TNObjectBase_AddPointer(bare, "[[GetOwnProperty]]", (void*)&JS_DefaultGetOwnProperty, 0);
    for (TNObjectBase* object : {closed, bare}) {
        RValue descriptor = WithFlags(RealValue(1), 7);
        EXPECT_EQ(JS_DefaultDefineOwnProperty(object, "p", &descriptor, 0), 0);
        EXPECT_EQ(JS_DefaultDefineOwnProperty(object, "p", &descriptor, 1), 2);
        EXPECT_EQ(TNObjectBase_FindOwnValue(object, "p"), nullptr);
    }
}

TEST_F(StandardHooks, DefineBetweenDataAndAccessorReportsAndDecidesByConfigurable)
{
    RValue getter = ObjectValue(JS_NewFlagFunctionObject(true, 0));
    RValue none = UnsetValue();
    // Changing data into an accessor needs the configurable bit: the same change gives 1 with it
    // and 0 without. Replacing one pair by another is accepted even with flags 0.
    struct Case {
        const char* name;
        bool currentAccessor;
        uint32_t currentFlags;
        bool descriptorAccessor;
        const char* message;
        int expected;
    } cases[] = {
        {"data to accessor, configurable", false, C, true, "one of these is an accessor i guess??", 1},
        {"data to accessor, fixed", false, 0, true, "one of these is an accessor i guess??", 0},
        {"accessor to data, configurable", true, C, false, "one of these is an accessor i guess??", 1},
        {"accessor to accessor", true, 0, true, "these are both accessors i guess??", 1},
    };
    for (const Case& c : cases) {
        // Cleared per row, because each define must leave exactly one report, also when it
        // succeeds.
        vmtest::Errors().clear();
        TNObjectBase* object = NewObject();
        RValue current = c.currentAccessor ? ObjectValue(JS_NewAccessorPair(&getter, &none)) : RealValue(1);
        TNObjectBase_AddValue(object, "p", &current, c.currentFlags);
        RValue descriptor = c.descriptorAccessor ? ObjectValue(JS_NewAccessorPair(&getter, &none)) : RealValue(2);
        EXPECT_EQ(JS_DefaultDefineOwnProperty(object, "p", &descriptor, 0), c.expected) << c.name;
        ASSERT_EQ(vmtest::Errors().size(), 1u) << c.name;
        EXPECT_NE(vmtest::Errors()[0].text.find(c.message), std::string::npos) << c.name;
        RValue* stored = TNObjectBase_FindOwnValue(object, "p");
        // The raw bits are the pair's pointer or the real 1 or 2. After a refusal the current
        // value must still be there.
        EXPECT_EQ(stored->v64, (c.expected ? descriptor : current).v64) << c.name;
    }
}

TEST_F(StandardHooks, DeleteOfNamedPropertiesAndElements)
{
    RValue holder = UnsetValue();
    TNObjectBase* empty = JS_NewArrayObject(&holder, 0);
    TNObjectBase* array = JS_NewArrayObject(&holder, 2);
    RValue element = RealValue(8);
    JS_ArraySetElement(GetVarRef(array, 1)->pObj, 0, &element);
    TNObjectBase* object = NewObject();
    TNObjectBase_AddReal(object, "loose", 1, C);
    TNObjectBase_AddReal(object, "fixed", 1, E | W);
    TNObjectBase_AddReal(object, "", 1, C);
    // Deleting an index outside the store answers false, while deleting an absent name answers
    // true. "00" is read as the number 0 and clears that element. "99999999999" is above
    // 4294967295, the largest 32-bit index, and gives false as well. The empty name has no digits
    // and is looked up by name.
    struct Case {
        const char* name;
        TNObjectBase* object;
        const char* key;
        double expected;
        bool gone;
    } cases[] = {
        {"index on an empty store", empty, "0", 0, false},
        {"index past the store", array, "2", 0, false},
        {"index that does not fit", array, "99999999999", 0, false},
        {"leading zeros name element 0", array, "00", 1, true},
        {"configurable named", object, "loose", 1, true},
        {"not configurable", object, "fixed", 0, false},
        {"empty name is a named property", object, "", 1, true},
        {"absent name", object, "nowhere", 1, true},
    };
    for (const Case& c : cases) {
        RValue out = UnsetValue();
        JS_DefaultDelete(c.object, &out, c.key, 0);
        EXPECT_EQ(RValue_Kind(&out), (uint32_t)KIND_BOOL) << c.name;
        EXPECT_EQ(out.val, c.expected) << c.name;
        if (c.object == array && c.gone) {
            // A deleted element keeps its slot, which becomes undefined; a deleted named property
            // leaves the object altogether.
            EXPECT_EQ(RValue_Kind(GetVarRef(GetVarRef(array, 1)->pObj, 0)), (uint32_t)KIND_UNDEFINED);
        } else if (c.object == object) {
            EXPECT_EQ(TNObjectBase_FindOwnValue(object, c.key) == nullptr, c.gone) << c.name;
        }
    }
    // With the last argument at 0 the refusals above show in out alone and raise nothing.
    EXPECT_FALSE(JS_ExceptionInFlight());
}

TEST_F(StandardHooks, StrictDeleteOfAFixedPropertyThrows)
{
    TNObjectBase* object = NewObject();
    TNObjectBase_AddReal(object, "fixed", 1, 0);
    RValue out = UnsetValue();
    // With 1 as the last argument the refusal shows twice, as false in out and as a thrown error,
    // and the property stays.
    JS_DefaultDelete(object, &out, "fixed", 1);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_EQ(ThrownMessage(), "Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_NE(TNObjectBase_FindOwnValue(object, "fixed"), nullptr);
}

TEST_F(StandardHooks, OwnReadLeavesAPairWithoutAGetterRoutine)
{
    TNObjectBase* object = NewObject();
    // Marked as a function but without a routine, so the hook has nothing to run and hands out the
    // pair itself.
    RValue getter = ObjectValue(JS_NewFlagFunctionObject(true, 0));
    RValue none = UnsetValue();
    TNObjectBase* pair = JS_NewAccessorPair(&getter, &none);
    TNObjectBase_AddObject(object, "p", pair, 7);
    RValue out = UnsetValue();
    JS_DefaultGetOwnProperty(object, &out, "p");
    EXPECT_EQ(RValue_Kind(&out), (uint32_t)KIND_OBJECT);
    EXPECT_EQ(out.pObj, pair);
    // out still holds the pair from the read before, so the hook must itself write unset for an
    // absent name.
    JS_DefaultGetOwnProperty(object, &out, "absent");
    EXPECT_TRUE(JS_IsUnset(&out));
}

}  // namespace
