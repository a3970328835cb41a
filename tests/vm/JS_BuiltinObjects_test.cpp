/*
 * Checks the script object graph that JS_InitBuiltinObjects and JS_InitResourceObject hang on the
 * global object: values, attribute flags, prototype links, scope links and survival of a
 * collection. The fixture makes a bare global object. Build then registers a few functions,
 * constants and variables and runs the set-up, which picks them up, so anything a test wants
 * included has to be registered before that call. Tests reach the results through Resolve, which
 * walks a dotted path from the global object, and Own, which reads a single property without
 * following prototypes.
 */
#include "vm/JS_BuiltinObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "JSTestSupport.h"
#include "ScriptTestSupport.h"
#include "audio/AudioTestSupport.h"
#include "audio/Sound_Main.h"
#include "data/PathTestSupport.h"
#include "data/Sprite.h"
#include "gfx/Font_Main.h"
#include "gfx/Shader.h"
#include "room/RoomTestSupport.h"
#include "vm/Code_Constant.h"
#include "vm/VM_GarbageCollect.h"
#include "world/CObject.h"

namespace {

using namespace jstest;

// Stands in for a variable's read routine: it stores 30 and reports success. The tests look at how
// it is wrapped, not at the value.
bool ReadVariable(CInstance*, int, RValue* out)
{
    RValue_SetReal(out, 30);
    return true;
}

bool WriteVariable(CInstance*, int, RValue*) { return true; }

// The empty body is enough, because the tests only need a routine that is not null: this entry
// gets "[[Call_Cpp]]" 1, while lc_no_routine, registered with nullptr, gets 0.
void AnyCount(RValue*, CInstance*, CInstance*, int, RValue*) {}

class BuiltinObjects : public JSTest {
protected:
    void SetUp() override
    {
        JSTest::SetUp();
        // One object plays both the global object and the global scope, so a property set through
        // one name is seen through the other.
        GlobalObject = GlobalScopeObject = JS_AllocObject();
    }
    void TearDown() override
    {
        // Build fills process-wide tables, so they are emptied here; otherwise the next test would
        // start with this one's variables and constants.
        BuiltinVariable_Clear();
        Code_Constant_Free();  // the tables start-up fills
        // The object model's stop frees it with every other script object.
        GlobalObject = GlobalScopeObject = nullptr;
        JSTest::TearDown();
    }
    void Build()
    {
        // The argument count of -1 is not clamped: it comes out unchanged as the function's
        // "length".
        Code_Function_Add("lc_any_count", AnyCount, -1, 1);
        Code_Function_Add("lc_no_routine", nullptr, 2, 1);
        // Collides on purpose with the "global" binding. The constant has to stay off the builtins
        // object, and the global object's "global" has to remain the object itself rather than 5.
        Code_Constant_AddReal("global", 5);
        Code_Constant_AddReal("c_answer", 42);
        // A null write routine makes the variable read-only, which shows later as an accessor pair
        // whose second slot is unset.
        BuiltinVariable_Register("room_speed", ReadVariable, nullptr);
        // Registered like room_speed, but "x" is not a global builtin name, so it must not appear
        // on the builtins object.
        BuiltinVariable_Register("x", ReadVariable, WriteVariable);
        // As at load: no prototype exists before the set-up.
        ObjectPrototype = FunctionPrototype = nullptr;
        JS_InitBuiltinObjects();
    }
};

// Passes a null object through as a null result, so a path that fails to resolve ends in a failed
// assertion with the case's name instead of a crash.
RValue* Own(TNObjectBase* object, const char* name)
{
    return object ? TNObjectBase_FindOwnValue(object, name) : nullptr;
}

// Null can mean a missing property, a value of another kind, or an object value whose pointer is
// null, as the global object's "[[Prototype]]" has. Tests that must tell these apart read the
// value through Own.
TNObjectBase* ObjectAt(TNObjectBase* object, const char* name)
{
    RValue* value = Own(object, name);
    return value && RValue_Kind(value) == KIND_OBJECT ? value->pObj : nullptr;
}

// "Date", "Date.prototype", "Date.prototype.getDay", "lc.room_speed" …: bindings
// of the global object, ".prototype" the prototype slot.
TNObjectBase* Resolve(const std::string& path)
{
    TNObjectBase* object = GlobalObject;
    size_t start = 0;
    // Takes one part per turn. For "Date.prototype.getDay" the parts are "Date" from offset 0,
    // "prototype" from 5 and "getDay" from 15; a part that yields null ends the walk.
    while (object && start <= path.size()) {
        size_t end = path.find('.', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "prototype") {
            // The prototype a constructor hands out lives in variable slot 0, not under a property
            // name, so an ordinary lookup would not find it.
            RValue* slot = GetVarRef(object, 0);
            object = RValue_Kind(slot) == KIND_OBJECT ? slot->pObj : nullptr;
        } else {
            object = ObjectAt(object, part.c_str());
        }
        // Leaving here is required: npos + 1 wraps to 0, and the walk would start again at the
        // first part.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return object;
}

TEST_F(BuiltinObjects, PropertiesHaveTheirValuesAndAttributes)
{
    Build();
    struct Case {
        const char* path;
        const char* name;
        double real;  // the real, or NAN for a string
        // When this is set the value is compared as text and the real is ignored, so the NAN in
        // those rows is a filler.
        const char* text;
        uint32_t flags;
    } cases[] = {
        {"Function", "length", 0, nullptr, 0},
        {"Object", "length", 1, nullptr, 0},
        {"Function.prototype.apply", "length", 1, nullptr, 0},
        {"Function.prototype.call", "length", 1, nullptr, 0},
        {"Function.prototype.bind", "length", 0, nullptr, 0},
        {"Function.prototype", "[[Class]]", NAN, "[[Function]]", 0},
        {"Function.prototype", "[[Call_Cpp]]", 1, nullptr, 0},
        {"Object.getOwnPropertyDescriptor", "length", 2, nullptr, 0},
        {"Object.defineProperty", "length", 3, nullptr, 0},
        {"Object.prototype.hasOwnProperty", "length", 0, nullptr, 0},
        {"Date", "length", 7, nullptr, 0},
        {"Date.UTC", "length", 7, nullptr, 0},
        {"String", "length", 1, nullptr, 0},
        {"Array", "length", 0, nullptr, 0},
        {"Boolean", "length", 0, nullptr, 0},
        {"Number", "length", 0, nullptr, 0},
        {"RegExp", "length", 0, nullptr, 0},
        {"Array.prototype", "[[Class]]", NAN, "[[Array]]", 0},
        {"String.prototype", "[[Class]]", NAN, "[[String]]", 0},
        {"Math", "[[Class]]", NAN, "Math", 0},
        {"JSON", "[[Class]]", NAN, "Object", 0},
        {"Math", "PI", M_PI, nullptr, 0},
        {"Math", "SQRT1_2", std::sqrt(0.5), nullptr, 0},
        {"Number.prototype", "[[PrimitiveValue]]", 0, nullptr, 0},
        {"Boolean.prototype", "[[PrimitiveValue]]", 0, nullptr, 0},
        {"String.prototype", "[[PrimitiveValue]]", NAN, "", 0},
        {"Date", "[[Construct]]", 1, nullptr, 0},
        {"Error.prototype", "name", NAN, "Error", 0},
        {"TypeError.prototype", "name", NAN, "TypeError", 0},
        {"lc.lc_any_count", "length", -1, nullptr, 0},
        {"lc.lc_any_count", "[[Call_Cpp]]", 1, nullptr, 0},
        {"lc.lc_no_routine", "[[Call_Cpp]]", 0, nullptr, 0},
        {"lc", "c_answer", 42, nullptr, PROP_ENUMERABLE},
    };
    for (const Case& c : cases) {
        RValue* value = Own(Resolve(c.path), c.name);
        ASSERT_NE(value, nullptr) << c.path << " " << c.name;
        EXPECT_EQ(value->flags, c.flags) << c.path << " " << c.name;
        if (c.text) {
            EXPECT_EQ(TextOf(*value), c.text) << c.path << " " << c.name;
        } else {
            // The kind is asserted before the number is read. This also fixes that
            // Boolean.prototype's "[[PrimitiveValue]]" is stored as a real 0 and not as a boolean.
            ASSERT_EQ(RValue_Kind(value), (uint32_t)KIND_REAL) << c.path << " " << c.name;
            EXPECT_EQ(value->val, c.real) << c.path << " " << c.name;
        }
    }
}

// The flags follow no single rule per holder or kind: Array.isArray has 0 but Object.keys has 6,
// and Array.prototype.push has 6 but Boolean.prototype.toString has 0. Each binding is therefore
// pinned by itself.
TEST_F(BuiltinObjects, BindingsCarryTheirFlags)
{
    Build();
    struct Case {
        const char* holder;
        const char* name;
        uint32_t flags;
    } cases[] = {
        {"", "Function", 0},
        {"", "Object", 0},
        {"", "Math", 0},
        {"", "URIError", 0},
        {"", "lc", PROP_ENUMERABLE},
        {"", "global", PROP_ENUMERABLE},
        {"", "parseInt", 6},
        {"Math", "abs", 0},
        {"Boolean.prototype", "toString", 0},
        {"Array", "isArray", 0},
        {"String", "fromCharCode", 0},
        {"Date", "now", 0},
        {"Array.prototype", "push", 6},
        {"Date.prototype", "toJSON", 6},
        {"Object", "keys", 6},
        {"Object.prototype", "constructor", 6},
        {"Object.prototype", "[[Prototype]]", 6},
        {"Array.prototype", "constructor", 0},
        {"JSON", "stringify", 6},
        {"lc", "lc_any_count", PROP_ENUMERABLE},
    };
    for (const Case& c : cases) {
        // An empty holder means the global object. Resolve cannot express that, since it would
        // look up a property with an empty name.
        TNObjectBase* holder = *c.holder ? Resolve(c.holder) : GlobalObject;
        RValue* value = Own(holder, c.name);
        ASSERT_NE(value, nullptr) << c.holder << " " << c.name;
        EXPECT_EQ(value->flags, c.flags) << c.holder << " " << c.name;
    }
}

TEST_F(BuiltinObjects, PrototypeLinksAndSlots)
{
    Build();
    EXPECT_EQ(Resolve("Object.prototype"), ObjectPrototype);
    EXPECT_EQ(Resolve("Function.prototype"), FunctionPrototype);
    EXPECT_EQ(Resolve("Date.prototype"), DatePrototype);
    EXPECT_EQ(Resolve("Error.prototype"), ErrorPrototypes[JS_ERROR]);
    EXPECT_EQ(ObjectAt(FunctionPrototype, "[[Prototype]]"), ObjectPrototype);
    EXPECT_EQ(ObjectAt(Resolve("Array"), "[[Prototype]]"), FunctionPrototype);
    // Unlike Array, whose "[[Prototype]]" is the Function prototype, Number links straight to the
    // Object prototype.
    EXPECT_EQ(ObjectAt(Resolve("Number"), "[[Prototype]]"), ObjectPrototype);
    EXPECT_EQ(ObjectAt(ErrorPrototypes[JS_TYPE_ERROR], "[[Prototype]]"), ErrorPrototypes[JS_ERROR]);
    EXPECT_EQ(ObjectAt(RegExpPrototype, "constructor"), Resolve("RegExp"));
    // RegExp's slot stays unset, so Resolve("RegExp.prototype") would give null; that is why the
    // check above goes through RegExpPrototype.
    EXPECT_TRUE(JS_IsUnset(GetVarRef(Resolve("RegExp"), 0)));
    EXPECT_EQ(RValue_Kind(Own(ObjectPrototype, "[[Prototype]]")), (uint32_t)KIND_NULL);
    EXPECT_EQ(ObjectConstructorValue.pObj, Resolve("Object"));
    EXPECT_EQ(GetVarRef(Resolve("Object"), 0)->flags, 6u);
    EXPECT_EQ(GetVarRef(Resolve("Array"), 0)->flags, 0u);

    struct Bits {
        const char* name;
        uint64_t bits;
    } bits[] = {{"MAX_VALUE", 0x7FEFFFFFFFFFFFFFull},
                {"MIN_VALUE", 1},
                {"NaN", 0x7FFFFFFFFFFFFFFFull},
                {"NEGATIVE_INFINITY", 0xFFF0000000000000ull},
                {"POSITIVE_INFINITY", 0x7FF0000000000000ull}};
    // Compared as bit patterns because NaN is unequal to itself, and because the exact NaN pattern
    // is part of what is checked.
    for (const Bits& b : bits) EXPECT_EQ((uint64_t)Own(Resolve("Number"), b.name)->v64, b.bits) << b.name;
    EXPECT_EQ((uint64_t)Own(GlobalObject, "NaN")->v64, 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ((uint64_t)Own(GlobalObject, "Infinity")->v64, 0x7FF0000000000000ull);
    EXPECT_EQ(RValue_Kind(Own(GlobalObject, "undefined")), (uint32_t)KIND_UNDEFINED);
}

TEST_F(BuiltinObjects, GlobalChainEndsAtANullPrototypeAndScopeReachesTheBuiltins)
{
    Build();
    RValue* prototype = Own(GlobalObject, "[[Prototype]]");
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(RValue_Kind(prototype), (uint32_t)KIND_OBJECT);
    // The chain ends in a value of object kind with a null pointer, whereas the Object prototype's
    // own link is of null kind. Code walking the chain has to stop on both.
    EXPECT_EQ(prototype->pObj, nullptr);
    RValue out = UnsetValue();
    JS_GetProperty(GlobalObject, &out, "hasOwnProperty");  // only on the Object prototype
    EXPECT_TRUE(JS_IsUnset(&out));
    EXPECT_EQ(ObjectAt(GlobalObject, "global"), GlobalObject);
    EXPECT_EQ(ObjectAt(GlobalObject, "lc"), BuiltinsObject);
    // Name lookup by scope goes from the global scope to the builtins object and ends there, so
    // builtins are reachable without being copied onto the global object.
    EXPECT_EQ(GlobalScopeObject->scopeParent, BuiltinsObject);
    EXPECT_EQ(BuiltinsObject->scopeParent, nullptr);
}

TEST_F(BuiltinObjects, BuiltinsObjectHoldsFunctionsConstantsAndGlobalVariables)
{
    Build();
    EXPECT_EQ(Own(BuiltinsObject, "global"), nullptr);
    EXPECT_EQ(Own(BuiltinsObject, "x"), nullptr);
    RValue* speed = Own(BuiltinsObject, "room_speed");
    ASSERT_NE(speed, nullptr);
    ASSERT_TRUE(JS_IsAccessorPair(speed));
    TNObjectBase* pair = speed->pObj;
    // Slot 0 of the pair holds the getter and slot 1 the setter.
    EXPECT_EQ(RValue_Kind(GetVarRef(pair, 0)), (uint32_t)KIND_ACCESSOR);
    EXPECT_TRUE(JS_IsUnset(GetVarRef(pair, 1)));
    TNObjectBase* getter = GetVarRef(pair, 0)->pObj;
    EXPECT_EQ(Own(getter, "[[Call_Cpp_Builtin]]")->val, 1.0);
    EXPECT_EQ(Own(getter, "[[Construct]]")->ptr, (void*)&JS_ConstructPlainObject);
    EXPECT_EQ(Own(getter, "length")->val, 0.0);

    // Built directly because no registered variable here gives a pair with both halves: room_speed
    // has no write routine and x is left out.
    TNObjectBase* both = JS_NewBuiltinAccessor(ReadVariable, WriteVariable);
    EXPECT_EQ(Own(GetVarRef(both, 1)->pObj, "length")->val, 1.0);
    EXPECT_EQ(both->objectKind, OBJKIND_ACCESSOR);
}

TEST_F(BuiltinObjects, GlobalBuiltinNamesAreExact)
{
    // Build is not called, so the answer cannot depend on what has been registered. The match is
    // case-sensitive, and the empty name is refused.
    const struct {
        const char* name;
        bool global;
    } cases[] = {{"room_speed", true}, {"application_surface", true}, {"view_yview", true},
                 {"x", false},         {"Room_speed", false},         {"", false}};
    for (const auto& c : cases) EXPECT_EQ(JS_IsGlobalBuiltinName(c.name), c.global) << c.name;
}

TEST_F(BuiltinObjects, ResourceNamesMapToIndicesLaterKindsWinning)
{
    Object_Add(0, "obj_player");
    // Sprite "shared" gets index 0 and a room of the same name gets index 2 below. The expected 2
    // shows that the room's entry replaces the sprite's.
    Sprite_AddNamed("shared");
    Sprite_AddNamed("spr_only");
    gamebuild::FileRoom first, gap, shared;
    first.name = "rm_first";
    // An absent room still takes up its index, so rm_first is 0, the gap is 1 and shared is 2.
    gap.present = false;
    shared.name = "shared";
    roomtest::LoadRooms({first, gap, shared});
    Shader_Create("sh_first");
    Shader_Create("sh_plain");
    // The unnamed first entry likewise keeps index 0, which leaves pth_loop at 1.
    pathtest::LoadPathNames({"", "pth_loop"});
    audiotest::LoadSoundNames({"snd_boom"}, Sound_Init);
    audiotest::LoadSoundNames({"", "aud_hum"});
    Font_Init();
    // No name is passed in; the font is expected under the generated name "__newfont0".
    Font_AddSprite(-1, 32, true, 0);
    scripttest::ScriptNames scripts({"scr_a", "scr_b"});
    Build();
    JS_InitResourceObject();
    TNObjectBase* resources = ObjectAt(GlobalObject, "resource");
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(Own(GlobalObject, "resource")->flags, (uint32_t)PROP_ENUMERABLE);
    const struct {
        const char* name;
        double index;
    } cases[] = {{"obj_player", 0}, {"shared", 2}, {"spr_only", 1}, {"pth_loop", 1}, {"rm_first", 0},
                 {"sh_plain", 1},   {"snd_boom", 0}, {"aud_hum", 1},  {"__newfont0", 0}, {"scr_b", 1}};
    for (const auto& c : cases) {
        RValue* value = Own(resources, c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->val, c.index) << c.name;
        EXPECT_EQ(value->flags, (uint32_t)PROP_ENUMERABLE) << c.name;
    }
    Path_Free();
}

TEST_F(BuiltinObjects, NothingIsBuiltOutsideScriptObjectMode)
{
    ScriptObjectModeFlag = false;
    Build();
    JS_InitResourceObject();
    // Set back before the checks, so that a failure cannot leave the mode off for later tests.
    ScriptObjectModeFlag = true;
    for (const char* name : {"lc", "global", "resource", "Object"}) EXPECT_EQ(Own(GlobalObject, name), nullptr) << name;
}

TEST_F(BuiltinObjects, CollectionKeepsEveryBuiltObject)
{
    Build();
    // A script may rebind a constructor; its prototype stays for the makers.
    TNObjectBase_AddNull(GlobalObject, "Number", 0);
    TNObjectBase* kept[] = {ObjectPrototype, FunctionPrototype, ArrayPrototype, StringPrototype, BooleanPrototype,
                            NumberPrototype, DatePrototype, RegExpPrototype, BuiltinsObject,
                            ErrorPrototypes[JS_URI_ERROR], Resolve("lc.room_speed"), Resolve("Math.abs")};
    VM_GarbageCollect();
    for (TNObjectBase* object : kept) {
        ASSERT_NE(object, nullptr);
        // Guards the table access below: an object without an entry would index the table with a
        // negative number.
        ASSERT_GE(object->tableIndex, 0);
        EXPECT_EQ(ScriptObjectTable.entries[object->tableIndex], object);
    }
}

}  // namespace
