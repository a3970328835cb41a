/*
 * Runs short bytecode programs through the push, pop, dup and conv handlers and checks the value,
 * reported error or thrown exception they leave. A program is text that Unit or FunctionScript
 * registers, and Run executes it after Install; some tables go through ExpectValues or
 * ExpectErrors instead. PushPopTest covers plain values, instances and error texts, while
 * ObjectScopeTest adds an object model for named and keyed access, deletion and arguments of
 * enclosing calls. Programs and assertions meet in the slots of GlobalObject, which a test fills
 * before its programs run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandlerTestSupport.h"
#include "JSTestSupport.h"
#include "vm/BuiltinVariable.h"
#include "vm/Code_Variable.h"
#include "vm/JS_Array.h"
#include "world/CInstance.h"
#include "world/CObject.h"

using handlertest::HandlerTest;
using handlertest::Int64;
using handlertest::Text;
using jstest::NativeFunction;
using jstest::NewObject;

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
        // Four indexes are taken once the base is set up, so room_speed lands on index 4 and the
        // table has 5 entries, the maximum printed by the @40 error row. Another built-in
        // registered earlier would shift both. Its null setter makes it read-only for the self.@4
        // row.
        HandlerTest::SetUp();
        BuiltinVariable_Register("room_speed", GetSixty, nullptr);  // index 4
    }
};

// A row holds a program and the kind, number and text it must leave. In stack.4 the scope itself
// is popped: -5 is the global scope, so that row uses global 4. The deeper operand of sub comes
// first: dup.v 1 turns 1, 2 into 1, 2, 1, 2, and the three subtractions give -1, then 2 - -1 = 3,
// then 1 - 3 = -2. A real converts to true only above 0.5, -2.7 is cut to -2, and 4294967297 (2^32
// + 1) keeps its low 32 bits, 1.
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

// The destination type matters in the global rows: pop.i.l stores the int64 5 as a real, while
// pop.v.l keeps it an int64. In the row with pop.e.d 1 0 the double 3 moves below the int 5, so
// popz.i drops the 5 and 1 - 3 = -2 is left.
TEST_F(PushPopTest, ValuesMoveBetweenTheStackAndEveryPlace)
{
    SetGlobal(5, ArrayOf({{1, 2}}));
    SetGlobal(6, Undefined());
    // Global 3 is written by several cases: each starts with it unset.
    ExpectValues(kValueCases, [] {
        // Released before the kind is overwritten, or the string left by the pop.v.s row would
        // keep a reference that nobody can drop.
        RValue_Release(&GlobalObject->slots[3]);
        GlobalObject->slots[3].kind = KIND_UNSET;
    });
}

// Instance 100001 is of object 2 and runs as self, 100002 is of object 3 and runs as other. What
// 3.1 writes by object is read back by id, and what 100001.2 writes by id is read back by object.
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
    // self.0 is 1, other.0 is 2, slot 1 of 100002 is 10 and slot 2 of 100001 is 20, which adds up
    // to 33.
    EXPECT_EQ(result.val, 33);
    EXPECT_TRUE(Errors().empty());
}

// Follows the count of one string: the global holds 1, pushglb makes 2, dup.v makes 3, and the two
// popz.v bring it back to 1. If dup.v copied without counting, the second popz.v would release the
// global's own reference.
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

// Ids print as 100000 plus the slot, so local 3 is 100003; pushglb prints its id with high bits
// set, and -1610512729 is 0xA0000000 + 100007 as a signed 32-bit number. An access without an
// index prints -2147483648. Global 1 holds a single element, so index 1 is one past its end and
// prints as [0,1].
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
    {"push.d 1\npush.d 2\ndup.d 0x0111", "Argument type 0 currently unhandled by DoDup swap mode"},
    {"pushglb 1\nconv.v.v", "DoConv :: Execution Error"},
    {"pushglb 1\nconv.v.d", "Number (TNGR)"},
    {"pushglb 4\nconv.v.d", "DoConv :1: Malformed variable"},
};

// Global 4 needs a kind that conv.v.d cannot turn into a number, and globals 7 and 9 must stay
// unset for the rows that read them.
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

// ---- script objects on the stack and arguments of enclosing functions ----

// Instance variable names of the object-scope tests: id 100000 + slot.
const char* const kInstanceNames[] = {"a", "length", "b", "k"};

// Adds the script object model to the handler fixture and names four instance slots, so that
// stacktop.2 in a program means the property "b" and stacktop.3 means "k".
class ObjectScopeTest : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        model_.Start();
        // Only instance names (scope -1) are registered, so a global prints as <unknown variable>
        // in the messages.
        Code_Variable_InitTables(0, 4);
        for (int slot = 0; slot < 4; slot++) Code_Variable_SetName(kInstanceNames[slot], -1, slot);
    }

    void TearDown() override
    {
        // The base goes first, so whatever it still frees is freed while the object model is
        // running.
        HandlerTest::TearDown();
        model_.Stop();
    }

    // The property as the standard hooks read it (unset when absent); for an
    // array the element of the index name.
    static RValue Property(TNObjectBase* object, const char* name)
    {
        RValue out = jstest::UnsetValue();
        if (JS_HasClass(object, "Array")) {
            RValue objectValue = jstest::ObjectValue(object);
            // For arrays the name has to be decimal index text: "2" becomes key 2, and text
            // without leading digits would become 0.
            RValue key = jstest::RealValue(atoi(name));
            JS_GetByValue(&objectValue, &key, &out);
        } else {
            JS_GetProperty(object, &out, name);
        }
        return out;
    }

    // Runs the unit and drops its result.
    void RunOnly(int unit)
    {
        RValue result = Run(unit);
        RValue_Release(&result);
    }

    jstest::ObjectModel model_;
};

RValue g_setterValue;

void ReturnFortyTwo(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 42); }

// Drops the value kept from an earlier call before copying the new one, so repeated calls hold one
// reference. The test that reads the value releases it.
void RecordSetter(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Release(&g_setterValue);
    if (argc > 0) RValue_Copy(&g_setterValue, &args[0]);
}

// An accessor pair of two native functions (either may be null: missing).
TNObjectBase* NativeAccessor(BuiltinFunctionProc getter, BuiltinFunctionProc setter)
{
    // Index 0 is the getter and index 1 the setter; a side left unset counts as missing.
    RValue sides[2] = {jstest::UnsetValue(), jstest::UnsetValue()};
    if (getter) sides[0] = jstest::ObjectValue(NativeFunction(getter));
    if (setter) sides[1] = jstest::ObjectValue(NativeFunction(setter));
    return JS_NewAccessorPair(&sides[0], &sides[1]);
}

const uint32_t kAllFlags = PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE;

// A stacktop read takes its object off the stack and looks up the name of the given instance slot.
// A keyed read takes the object from the top and the key from below it, so programs push the key
// first.
TEST_F(ObjectScopeTest, PushesReadObjectsByNameAndByKey)
{
    TNObjectBase* plain = NewObject();
    TNObjectBase_AddReal(plain, "b", 5, kAllFlags);
    TNObjectBase_AddReal(plain, "2", 9, kAllFlags);
    TNObjectBase* child = NewObject();
    // The prototype link is itself a named entry; child has no "b" of its own, so the read goes on
    // to plain and finds 5.
    TNObjectBase_AddObject(child, "[[Prototype]]", plain, 0);
    // Values held for their id: slot 2 is "b".
    TNObjectBase* slotted = TNObjectBase_Alloc(4, (int32_t)KIND_UNSET, true);
    JS_SetupPlainObject(slotted);
    slotted->slots[2] = jstest::RealValue(8);
    TNObjectBase* withGetter = NewObject();
    TNObjectBase_AddObject(withGetter, "k", NativeAccessor(ReturnFortyTwo, nullptr), kAllFlags);
    RValue arrayValue = jstest::UnsetValue();
    TNObjectBase* array = JS_NewArrayObject(&arrayValue, 0);
    RValue seven = jstest::RealValue(7);
    // Elements live in a store object held in variable 1 of the array. Setting element 1 leaves
    // element 0 as a hole, which reads as undefined.
    JS_ArraySetElement(GetVarRef(array, 1)->pObj, 1, &seven);
    SetGlobal(0, jstest::ObjectValue(plain));
    SetGlobal(1, jstest::ObjectValue(child));
    SetGlobal(2, jstest::ObjectValue(slotted));
    SetGlobal(3, jstest::ObjectValue(withGetter));
    SetGlobal(4, arrayValue);
    SetGlobal(5, Str("b"));

    // A number key on a plain object is looked up as text, so 2 finds the property "2" with 9. On
    // the array, key 0 is the hole, key 2 is past the end and key -1 is negative; these give
    // undefined, not an error.
    const handlertest::ValueCase cases[] = {
        // -9: the named list, the prototype, the value held for the id, a getter
        {"pushglb 0\npush.v stacktop.2", KIND_REAL, 5, nullptr},
        {"pushglb 1\npush.v stacktop.2", KIND_REAL, 5, nullptr},
        {"pushglb 2\npush.v stacktop.2", KIND_REAL, 8, nullptr},
        {"pushglb 3\npush.v stacktop.3", KIND_REAL, 42, nullptr},
        {"pushglb 0\npush.v stacktop.3", KIND_UNDEFINED, 0, nullptr},
        {"push.s \"abc\"\nconv.s.v\npush.v stacktop.1", KIND_REAL, 3, nullptr},  // the String object's length
        // -10: the key's text on objects, elements of arrays
        {"push.s \"b\"\nconv.s.v\npushglb 0\npush.v keyed.0", KIND_REAL, 5, nullptr},
        {"pushglb 5\npushglb 1\npush.v keyed.0", KIND_REAL, 5, nullptr},
        {"push.d 2\nconv.d.v\npushglb 0\npush.v keyed.0", KIND_REAL, 9, nullptr},
        {"push.s \"k\"\nconv.s.v\npushglb 3\npush.v keyed.0", KIND_REAL, 42, nullptr},
        {"push.s \"zz\"\nconv.s.v\npushglb 0\npush.v keyed.0", KIND_UNDEFINED, 0, nullptr},
        {"push.d 1\nconv.d.v\npushglb 4\npush.v keyed.0", KIND_REAL, 7, nullptr},
        {"push.d 0\nconv.d.v\npushglb 4\npush.v keyed.0", KIND_UNDEFINED, 0, nullptr},
        {"push.d 2\nconv.d.v\npushglb 4\npush.v keyed.0", KIND_UNDEFINED, 0, nullptr},
        {"push.d -1\nconv.d.v\npushglb 4\npush.v keyed.0", KIND_UNDEFINED, 0, nullptr},
        {"push.d 1\nconv.d.v\npush.s \"xy\"\nconv.s.v\npush.v keyed.0", KIND_STRING, 0, "y"},
    };
    ExpectValues(cases);
    EXPECT_EQ(GlobalObject->slots[5].pRefString->refCount, 1);  // the popped key was released
}

// A 7 lies below each operation and is returned at the end, so an operation that popped too much
// or too little after its fault would change the result. Reading none.0 does not throw by itself;
// the instruction that uses the value does, as the messages show. Unresolved variables give a
// ReferenceError, undefined and null a TypeError.
TEST_F(ObjectScopeTest, FaultsAreThrownAndKeepTheStack)
{
    SetGlobal(5, Undefined());
    SetGlobal(6, jstest::KindValue(KIND_NULL));
    SetGlobal(7, jstest::KindValue(KIND_OBJECT));  // a null object
    const struct {
        const char* operation;  // between a pushed 7 and the conversion that returns it
        const char* name;
        const char* message;
    } cases[] = {
        {"push.v none.0\npush.v stacktop.0\npopz.v", "ReferenceError",
         "Variable <unknown_object>.a(100000, -2147483648) cannot be resolved."},
        {"pushglb 5\npush.v stacktop.0\npopz.v", "TypeError",
         "Variable <unknown_object>.a(100000, -2147483648) cannot be resolved."},
        {"pushglb 6\npush.v stacktop.0\npopz.v", "TypeError", "unable to convert to object"},
        {"pushglb 7\npush.v stacktop.0\npopz.v", "TypeError",
         "Variable <unknown_object>.a(100000, -2147483648) cannot be resolved."},
        {"push.d 1\nconv.d.v\npush.v none.0\npush.v keyed.0\npopz.v", "ReferenceError",
         "Variable <unknown_object>.<unknown variable>(100000, -2147483648) cannot be resolved."},
        {"push.d 1\nconv.d.v\npushglb 6\npush.v keyed.0\npopz.v", "TypeError", "unable to convert to object"},
        {"push.v none.0\npop.v.v global.0", "ReferenceError",
         "Attempting to set variable <unknown variable> to an invalid value"},
        {"push.v none.0\npop.v.x stacktop.0\npopz.v", "ReferenceError", "Cannot find variable to delete"},
        {"push.v none.0\npopz.v", "ReferenceError", "DoPopNull : Could not find variable"},
        {"push.v none.0\nconv.v.d\npopz.d", "ReferenceError", "DoConv :1: Could not find variable"},
    };
    // Run takes the case index as the unit number below, so these have to be the first units
    // registered in the test.
    for (const auto& c : cases) Unit(c.operation, std::string("pushi 7\n") + c.operation + "\nconv.i.v\nret.v");
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        RValue result = Run((int)i);
        EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_REAL) << cases[i].operation;
        EXPECT_EQ(result.val, 7) << cases[i].operation;
        EXPECT_EQ(jstest::ThrownName(), cases[i].name) << cases[i].operation;
        EXPECT_EQ(jstest::ThrownMessage(), cases[i].message) << cases[i].operation;
        // Without the reset, the next case could be checked against this exception.
        JS_ExceptionReset();
    }
    EXPECT_TRUE(RValue_Kind(&GlobalObject->slots[0]) == KIND_UNSET);
}

// Programs push the value first, then the key if there is one, then the object. Each object meets
// the store differently: one is writable, one read-only, one keeps its value in a slot, one has a
// setter, one takes no new properties and one is an array.
TEST_F(ObjectScopeTest, PopsStoreByNameAndByKey)
{
    TNObjectBase* plain = NewObject();
    TNObjectBase_AddReal(plain, "b", 5, PROP_ENUMERABLE | PROP_WRITABLE);
    TNObjectBase* readOnly = NewObject();
    TNObjectBase_AddReal(readOnly, "b", 5, PROP_ENUMERABLE);
    TNObjectBase* slotted = TNObjectBase_Alloc(4, (int32_t)KIND_UNSET, true);
    JS_SetupPlainObject(slotted);
    slotted->slots[2] = jstest::RealValue(8);
    slotted->slots[2].flags = kAllFlags;
    TNObjectBase* withSetter = NewObject();
    TNObjectBase_AddObject(withSetter, "k", NativeAccessor(nullptr, RecordSetter), kAllFlags);
    TNObjectBase* closed = NewObject();
    TNObjectBase_AddReal(closed, "[[Extensible]]", 0, 0);
    RValue arrayValue = jstest::UnsetValue();
    TNObjectBase* array = JS_NewArrayObject(&arrayValue, 0);
    TNObjectBase* objects[] = {plain, readOnly, slotted, withSetter, closed, array};
    for (int i = 0; i < 6; i++) SetGlobal(i, jstest::ObjectValue(objects[i]));
    SetGlobal(6, Str("z"));

    // The flags column tells a new property from a reused one: a new "k" gets all flags, the
    // existing "b" keeps its two, and an array element made by a keyed store is not enumerable.
    const struct {
        const char* program;
        TNObjectBase* object;
        const char* name;
        uint32_t kind;
        double value;
        uint32_t flags;
    } cases[] = {
        {"push.d 3\nconv.d.v\npushglb 0\npop.v.v stacktop.3", plain, "k", KIND_REAL, 3, kAllFlags},
        {"push.d 6\nconv.d.v\npushglb 0\npop.v.v stacktop.2", plain, "b", KIND_REAL, 6,
         PROP_ENUMERABLE | PROP_WRITABLE},
        {"push.d 6\nconv.d.v\npushglb 1\npop.v.v stacktop.2", readOnly, "b", KIND_REAL, 5, PROP_ENUMERABLE},
        {"push.d 9\nconv.d.v\npushglb 2\npop.v.v stacktop.2", slotted, "b", KIND_REAL, 9, kAllFlags},
        // not added: the value held for the id only turns undefined
        {"push.d 4\nconv.d.v\npushglb 4\npop.v.v stacktop.3", closed, "k", KIND_UNDEFINED, 0, 0},
        {"push.d 4\nconv.d.v\npushglb 6\npushglb 0\npop.v.v keyed.0", plain, "z", KIND_REAL, 4,
         kAllFlags},
        {"push.d 11\nconv.d.v\npush.d 2\nconv.d.v\npushglb 5\npop.v.v keyed.0", array, "2", KIND_REAL, 11,
         PROP_CONFIGURABLE | PROP_WRITABLE},
    };
    // Registered before the two units below, so that unit numbers equal case indexes.
    for (const auto& c : cases) Unit(c.program, c.program);
    int setter = Unit("setter", "push.s \"v\"\nconv.s.v\npushglb 3\npop.v.v stacktop.3");
    // The target here is the number 2: storing a property on it must do nothing and report
    // nothing.
    int ignored = Unit("ignored", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npop.v.v stacktop.0");
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        RunOnly((int)i);
        RValue stored = Property(cases[i].object, cases[i].name);
        EXPECT_EQ(RValue_Kind(&stored), cases[i].kind) << cases[i].program;
        if (cases[i].kind == KIND_REAL) {
            EXPECT_EQ(stored.val, cases[i].value) << cases[i].program;
            EXPECT_EQ(stored.flags, cases[i].flags) << cases[i].program;
        }
        RValue_Release(&stored);
    }
    // The slot held for the id took the value: no named "b" was added.
    EXPECT_EQ(TNObjectBase_FindOwnValue(slotted, "b"), nullptr);
    EXPECT_EQ(TNObjectBase_FindOwnValue(closed, "k"), nullptr);
    EXPECT_EQ(GlobalObject->slots[6].pRefString->refCount, 1);  // the popped key was released

    g_setterValue = jstest::UnsetValue();
    RunOnly(setter);
    EXPECT_EQ(Text(g_setterValue), "v");
    RValue_Release(&g_setterValue);
    RunOnly(ignored);
    // gtest evaluates the streamed part only on failure, so Errors()[0] is read only when there is
    // an entry.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// pop.v.x leaves the outcome on the stack and ret.v returns it: true for a removed property, false
// for "k", which lacks the configurable bit. The property is then read again to confirm the
// outcome.
TEST_F(ObjectScopeTest, DeletesGoThroughTheDeleteHook)
{
    TNObjectBase* object = NewObject();
    TNObjectBase_AddReal(object, "b", 1, kAllFlags);
    TNObjectBase_AddReal(object, "k", 2, PROP_WRITABLE);
    TNObjectBase_AddReal(object, "z", 3, kAllFlags);
    SetGlobal(0, jstest::ObjectValue(object));
    // The last row deletes from the number 1 and gets a real 0, not a bool; its null name skips
    // the property check.
    const struct {
        const char* program;
        uint32_t kind;
        double value;
        const char* name;  // the property and whether it is still there
        bool stays;
    } cases[] = {
        {"pushglb 0\npop.v.x stacktop.2\nret.v", KIND_BOOL, 1, "b", false},
        {"pushglb 0\npop.v.x stacktop.3\nret.v", KIND_BOOL, 0, "k", true},
        {"push.s \"z\"\nconv.s.v\npushglb 0\npop.v.x keyed.0\nret.v", KIND_BOOL, 1, "z", false},
        {"push.d 1\nconv.d.v\npop.v.x stacktop.2\nret.v", KIND_REAL, 0, nullptr, false},
    };
    for (const auto& c : cases) Unit(c.program, c.program);
    Install();
    for (size_t i = 0; i < std::size(cases); i++) {
        RValue result = Run((int)i);
        EXPECT_EQ(RValue_Kind(&result), cases[i].kind) << cases[i].program;
        EXPECT_EQ(result.val, cases[i].value) << cases[i].program;
        if (cases[i].name) {
            RValue left = Property(object, cases[i].name);
            EXPECT_EQ(!JS_IsUnset(&left), cases[i].stays) << cases[i].program;
            RValue_Release(&left);
        }
    }
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// An argument operand is 256 times the number of scopes to go out plus the argument index: @1 is
// argument 1 of the running call, @256 and @257 are arguments 0 and 1 of the enclosing one. The
// script reaches that call through its [[Scope]] entry.
TEST_F(ObjectScopeTest, ArgumentsOfEnclosingFunctionsAreReadAndWritten)
{
    // The enclosing scope: locals whose slot 0 holds the Arguments object of
    // an earlier call with the values 30 and 40.
    TNObjectBase* scope = TNObjectBase_Alloc(4, (int32_t)KIND_UNSET, true);
    RValue earlier[] = {jstest::RealValue(30), jstest::RealValue(40)};
    RValue holder = jstest::UnsetValue();
    scope->slots[0] = jstest::ObjectValue(JS_NewArguments(&holder, JS_NewFlagFunctionObject(true, 0), 2, earlier, false));
    // argument 1 + argument 0 of the enclosing call, after writing 5 over
    // argument 1 of the enclosing call.
    int inner = FunctionScript("inner",
                       "push.d 5\nconv.d.v\npop.v.v argument.@257\n"
                       "push.v argument.@1\npush.v argument.@256\nadd.v.v\npush.v argument.@257\nadd.v.v\nret.v");
    // Arguments are pushed last to first, so 10 becomes argument 0 and 20 argument 1; the function
    // in global 0 goes on top.
    int outer = Unit("outer", "push.d 20\nconv.d.v\npush.d 10\nconv.d.v\npushglb 1\npushglb 0\ncall.v 2\nret.v");
    Install();
    TNObjectBase* function = JS_NewFlagFunctionObject(false, 2);
    TNObjectBase_AddPointer(function, "[[Call_Script]]", Script_Get(inner), 0);
    TNObjectBase_AddObject(function, "[[Scope]]", scope, 0);
    SetGlobal(0, jstest::ObjectValue(function));
    SetGlobal(1, jstest::ObjectValue(NewObject()));

    RValue result = Run(outer);
    EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_REAL);
    // The 20 is the call's own argument 1 and the 30 the enclosing argument 0; the 5 has replaced
    // the enclosing 40.
    EXPECT_EQ(result.val, 20 + 30 + 5);
    // The write has to reach the Arguments object itself, whose values sit in the store object in
    // its variable 1.
    TNObjectBase* store = GetVarRef(scope->slots[0].pObj, 1)->pObj;
    EXPECT_EQ(GetVarRef(store, 1)->val, 5);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// 512 is 2 * 256, so the first row asks for a scope two levels out, the 2 that ends its message.
// The second asks for argument 3 of a unit run without arguments.
TEST_F(ObjectScopeTest, ArgumentsBeyondTheScopesAreReported)
{
    const handlertest::ErrorCase cases[] = {
        {"push.d 1\nconv.d.v\npop.v.v argument.@512", "Unable to find any instance for argument scope '0 / 2'"},
        {"push.v argument.@3", "Push :: Execution Error - Variable Get -13."},
    };
    ExpectErrors(cases);
}

}  // namespace
