// Builders of the built-in objects. Each builder adds its properties in a
// fixed order (the order is visible to for-in and the debugger), from tables
// of method names and "length" values.
#include "vm/JS_BuiltinObjects.h"

#include <cmath>
#include <cstring>

#include "vm/Code_Constant.h"
#include "vm/Code_Function.h"
#include "vm/JS_Conversion.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Function.h"
#include "vm/JS_Property.h"
#include "vm/JS_StandardObjects.h"
#include "vm/JS_String.h"
#include "vm/TNObjectBase.h"

// Builds the standard script objects and binds them by name on GlobalObject. JS_InitBuiltinObjects
// runs the builders once, in an order that matters because they share state through globals: new
// function objects link to FunctionPrototype and NewPrototype links to ObjectPrototype, so both
// must be assigned before they are used. A typical builder makes a prototype, fills it from a
// method table with AddMethods, creates a constructor and ties the two together.
// JS_InitResourceObject is a separate, later step that reads the kinds installed by
// JS_SetResourceKinds. Each entry point has its own built flag, and JS_ResetBuiltinObjects clears
// both.
RValue UndefinedValue = {{0}, 0, KIND_UNDEFINED};
// Reads as the real number 0 until JS_InitGlobalObject writes the NaN bits; InfinityValue likewise
// starts at 0.
RValue NaNValue = {{0}, 0, KIND_REAL};
RValue InfinityValue = {{0}, 0, KIND_REAL};

// Leaves PROP_ENUMERABLE out, unlike the entries of the built-ins and resource objects, which pass
// that bit alone.
static const uint32_t FLAGS_METHOD = PROP_CONFIGURABLE | PROP_WRITABLE;  // 6
static const uint32_t FLAGS_NONE = 0;

struct MethodEntry {
    const char* name;
    // Becomes the function object's "length" property, stored as a real.
    double length;
};

// Goes through v64, which shares its storage with val, so the exact bit pattern survives. For
// example 0x7FF0000000000000 has all exponent bits set and an empty mantissa, which is positive
// infinity; any non-zero mantissa with that exponent is a NaN.
static RValue RealFromBits(uint64_t bits)
{
    RValue value = {};
    value.kind = KIND_REAL;
    value.v64 = (int64_t)bits;
    return value;
}

// The shape every built-in function object shares, all flags 0: callEntry
// (real 1) marks it callable; an accessor side's function also constructs
// plain objects.
static TNObjectBase* NewFunctionObject(const char* callEntry, bool constructs, double length)
{
    RValue value = {};
    // The object leaves this function as a bare pointer, so the caller has to store it in a
    // property or global that the collector can reach.
    RValue_NewObject(&value);
    TNObjectBase* function = value.pObj;
    // Reads the global at the time of the call. JS_InitFunctionPrototype therefore assigns
    // FunctionPrototype before it creates its first function.
    TNObjectBase_AddObject(function, "[[Prototype]]", FunctionPrototype, 0);
    TNObjectBase_AddString(function, "[[Class]]", "Function", 0);
    TNObjectBase_AddReal(function, "[[Extensible]]", 1.0, 0);
    // The entry is the number 1 and not a routine pointer. Its name is "[[Call_Cpp]]" for ordinary
    // built-ins and "[[Call_Cpp_Builtin]]" for the two sides of an accessor.
    TNObjectBase_AddReal(function, callEntry, 1.0, 0);
    TNObjectBase_AddPointer(function, "[[HasInstance]]", (void*)&JS_HasInstance, 0);
    if (constructs) TNObjectBase_AddPointer(function, "[[Construct]]", (void*)&JS_ConstructPlainObject, 0);
    TNObjectBase_AddReal(function, "length", length, 0);
    return function;
}

// The result carries no "[[Construct]]" entry; a builder that wants a constructor adds one itself
// or uses NewFlagConstructor.
TNObjectBase* JS_NewBuiltinFunction(double length) { return NewFunctionObject("[[Call_Cpp]]", false, length); }

void JS_ConstructPlainObject(RValue* result, CInstance*, CInstance*, int, RValue*) { JS_NewPlainObject(result); }

// Creates a separate function object per table row, in table order, so reordering a table changes
// the property order scripts see. The row {"slice", 2} gives a property "slice" whose function has
// "length" 2.
static void AddMethods(TNObjectBase* holder, const MethodEntry* methods, size_t count, uint32_t flags)
{
    for (size_t i = 0; i < count; i++)
        TNObjectBase_AddObject(holder, methods[i].name, JS_NewBuiltinFunction(methods[i].length), flags);
}

// Deduces the row count from the array type, so adding a row to a table needs no second edit. It
// works on real arrays only, not on a pointer to a table.
template <size_t N>
static void AddMethods(TNObjectBase* holder, const MethodEntry (&methods)[N], uint32_t flags)
{
    AddMethods(holder, methods, N, flags);
}

// A prototype or holder: the plain-object setup, then its own class,
// prototype and extensible flag written over those of the setup.
static TNObjectBase* NewPrototype(const char* className, bool extensible = true)
{
    RValue value = {};
    value.kind = KIND_UNDEFINED;
    TNObjectBase* prototype = JS_NewPlainObject(&value);
    TNObjectBase_AddString(prototype, "[[Class]]", className, 0);
    // Needs ObjectPrototype, which JS_InitObjectConstructor assigns, so a builder that uses this
    // helper has to run after that one.
    TNObjectBase_AddObject(prototype, "[[Prototype]]", ObjectPrototype, 0);
    // With false, whatever the plain-object setup left in "[[Extensible]]" stays as it is. Math is
    // the caller that asks for this.
    if (extensible) TNObjectBase_AddReal(prototype, "[[Extensible]]", 1.0, 0);
    return prototype;
}

// A constructor marked constructible without a construction routine.
static TNObjectBase* NewFlagConstructor(double length)
{
    TNObjectBase* constructor = JS_NewBuiltinFunction(length);
    // A number here, where the Object and String constructors store a routine pointer under the
    // same name. Code that reads "[[Construct]]" has to check the value's kind before it treats it
    // as a routine.
    TNObjectBase_AddReal(constructor, "[[Construct]]", 1.0, 0);
    return constructor;
}

// ---- Function and Object ----

void JS_InitFunctionPrototype()
{
    RValue value = {};
    value.kind = KIND_UNDEFINED;
    // Must come before AddMethods below, because each new function object takes its
    // "[[Prototype]]" from this global. The link from here to ObjectPrototype is made later, in
    // JS_InitObjectConstructor.
    FunctionPrototype = JS_NewPlainObject(&value);
    TNObjectBase_AddString(FunctionPrototype, "[[Class]]", "[[Function]]", 0);
    TNObjectBase_AddReal(FunctionPrototype, "[[Extensible]]", 1.0, 0);
    static const MethodEntry methods[] = {{"toString", 0}, {"apply", 1}, {"call", 1}, {"bind", 0}};
    AddMethods(FunctionPrototype, methods, FLAGS_METHOD);
    // In ECMAScript the Function prototype is itself a function, so this plain object also gets
    // the call mark and a "length" of 0.
    TNObjectBase_AddReal(FunctionPrototype, "[[Call_Cpp]]", 1.0, 0);
    TNObjectBase_AddReal(FunctionPrototype, "length", 0.0, 0);

    TNObjectBase* constructor = NewFlagConstructor(0);
    TNObjectBase_AddObject(FunctionPrototype, "constructor", constructor, 0);
    // Slot id 0 of a constructor holds its prototype object, and the prototype's "constructor"
    // points back, so the two form a reference cycle.
    TNObjectBase_SetIdObject(constructor, 0, FunctionPrototype, FLAGS_METHOD);
    TNObjectBase_AddObject(GlobalObject, "Function", constructor, 0);
}

void JS_InitObjectConstructor()
{
    TNObjectBase* constructor = JS_NewBuiltinFunction(0);
    // The global outlives a single build: after JS_ResetBuiltinObjects it can still hold the
    // previous constructor, which has to be released before the fields are overwritten.
    RValue_Release(&ObjectConstructorValue);
    ObjectConstructorValue.kind = KIND_OBJECT;
    ObjectConstructorValue.flags = 0;
    ObjectConstructorValue.pObj = constructor;

    // Allocated bare and not through NewPrototype, which would write a link to the very global
    // being assigned here.
    ObjectPrototype = JS_AllocObject();
    // The null prototype makes this object the end of the chain, where a property lookup stops.
    TNObjectBase_AddNull(ObjectPrototype, "[[Prototype]]", FLAGS_METHOD);
    TNObjectBase_AddString(ObjectPrototype, "[[Class]]", "Object", 0);
    TNObjectBase_AddReal(ObjectPrototype, "[[Extensible]]", 1.0, 0);
    TNObjectBase_AddObject(ObjectPrototype, "constructor", constructor, FLAGS_METHOD);
    static const MethodEntry methods[] = {{"toString", 0},      {"toLocaleString", 0}, {"valueOf", 0},
                                         {"hasOwnProperty", 0}, {"isPrototypeOf", 0},  {"propertyIsEnumerable", 0}};
    AddMethods(ObjectPrototype, methods, FLAGS_METHOD);
    // Unlike the methods above, this entry and the next two hold native routine pointers instead
    // of function objects.
    TNObjectBase_AddPointer(ObjectPrototype, "[[GetOwnProperty]]", (void*)&JS_DefaultGetOwnProperty, 0);
    TNObjectBase_AddPointer(ObjectPrototype, "[[DefineOwnProperty]]", (void*)&JS_DefaultDefineOwnProperty, 0);
    TNObjectBase_AddPointer(ObjectPrototype, "[[Delete]]", (void*)&JS_DefaultDelete, 0);

    // FunctionPrototype was built before this object existed, so its chain is completed now.
    // Without this link functions would not inherit "hasOwnProperty" and the other methods added
    // above.
    TNObjectBase_AddObject(FunctionPrototype, "[[Prototype]]", ObjectPrototype, 0);

    // Written over the 0 that JS_NewBuiltinFunction stored when the constructor was created.
    TNObjectBase_AddReal(constructor, "length", 1.0, 0);
    static const MethodEntry statics[] = {
        {"getPrototypeOf", 1}, {"getOwnPropertyDescriptor", 2}, {"getOwnPropertyNames", 1}, {"create", 2},
        {"defineProperty", 3}, {"defineProperties", 2},         {"seal", 1},                {"freeze", 1},
        {"preventExtensions", 1}, {"isSealed", 1},              {"isFrozen", 1},            {"isExtensible", 1},
        {"keys", 1},
    };
    AddMethods(constructor, statics, FLAGS_METHOD);
    TNObjectBase_AddPointer(constructor, "[[Construct]]", (void*)&JS_ObjectConstructor, 0);
    // From here "Object" is tied to its prototype in both directions; the "constructor" entry was
    // already added above.
    TNObjectBase_SetIdObject(constructor, 0, ObjectPrototype, FLAGS_METHOD);
    TNObjectBase_AddValue(GlobalObject, "Object", &ObjectConstructorValue, 0);
}

// ---- the global object and the built-ins object ----

static const char* const GlobalBuiltinNames[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
    "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
    "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load", "background_alpha",
    "background_blend", "background_color", "background_colour", "background_foreground", "background_height",
    "background_hspeed", "background_htiled", "background_index", "background_showcolor", "background_showcolour",
    "background_visible", "background_vspeed", "background_vtiled", "background_width", "background_x",
    "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width", "caption_health",
    "caption_lives", "caption_score", "current_day", "current_hour", "current_minute", "current_month",
    "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite", "debug_mode",
    "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number", "event_object",
    "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name", "game_save_id",
    "loomcraft_version", "health", "iap_data", "instance_count", "instance_id", "keyboard_key",
    "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton",
    "mouse_x", "mouse_y", "os_browser", "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null",
    "program_directory", "room", "room_caption", "room_first", "room_height", "room_last", "room_persistent",
    "room_speed", "room_width", "score", "secure_mode", "show_health", "show_lives", "show_score",
    "temp_directory", "transition_color", "transition_kind", "transition_steps", "undefined", "view_angle",
    "view_current", "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object",
    "view_surface_id", "view_camera", "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview",
    "view_xport", "view_xview", "view_yport", "view_yview"
};

// Compares the whole name, case included, and needs a non-null name because strcmp reads it. The
// scan is linear and has to stay so while the table is not strictly sorted: "view_camera" stands
// after "view_surface_id", so a binary search could miss entries.
bool JS_IsGlobalBuiltinName(const char* name)
{
    for (const char* entry : GlobalBuiltinNames) {
        if (strcmp(entry, name) == 0) return true;
    }
    return false;
}

// Only whether each routine is null matters here; the routine pointers themselves are not stored
// in the pair. Slot 0 is the getter side and slot 1 the setter side. A variable with a getter and
// no setter gets a function in slot 0 while slot 1 stays unset.
TNObjectBase* JS_NewBuiltinAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    TNObjectBase* pair = TNObjectBase_Alloc(2, (int32_t)KIND_UNSET, false);
    pair->objectKind = OBJKIND_ACCESSOR;
    bool present[2] = {getter != nullptr, setter != nullptr};
    for (int side = 0; side < 2; side++) {
        if (!present[side]) continue;
        RValue* slot = GetVarRef(pair, side);
        slot->kind = KIND_ACCESSOR;
        slot->flags = 0;
        // The side index doubles as the function's "length": 0 for a getter, which takes no
        // argument, and 1 for a setter, which takes the new value.
        slot->pObj = NewFunctionObject("[[Call_Cpp_Builtin]]", true, side);
    }
    return pair;
}

// Makes three passes over the registries, functions first, then constants, then variables, and
// that is also the order in which the entries are added. The registries and BuiltinsObject must be
// filled in and created before the call.
static void FillBuiltinsObject()
{
    const uint32_t enumerable = PROP_ENUMERABLE;
    for (int i = 0; i < g_BuiltinFunctionCount; i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[i];
        TNObjectBase* function = JS_NewBuiltinFunction(entry.argumentCount);
        // Turns the call mark set by JS_NewBuiltinFunction back to 0. The name still shows up on
        // the object, but it no longer counts as callable.
        if (entry.function == nullptr) TNObjectBase_AddReal(function, "[[Call_Cpp]]", 0.0, 0);
        TNObjectBase_AddObject(BuiltinsObject, entry.name, function, enumerable);
    }
    for (int i = 0; i < g_ConstantCount; i++) {
        // The constant table's "global" is left out; JS_InitGlobalObject binds that name on
        // GlobalObject to the object itself.
        if (strcmp(g_ConstantNames[i], "global") == 0) continue;
        TNObjectBase_AddValue(BuiltinsObject, g_ConstantNames[i], &g_ConstantValues[i], enumerable);
    }
    for (int i = 0; i < g_BuiltinVariableCount; i++) {
        const BuiltinVariableEntry& entry = g_BuiltinVariables[i];
        // The null test has to come first, since the name check hands the pointer to strcmp.
        // Registry variables whose names are not in GlobalBuiltinNames are skipped and get no
        // accessor.
        if (entry.name == nullptr || !JS_IsGlobalBuiltinName(entry.name)) continue;
        TNObjectBase_AddObject(BuiltinsObject, entry.name, JS_NewBuiltinAccessor(entry.getter, entry.setter),
                               enumerable);
    }
}

void JS_InitGlobalObject()
{
    // Assigned on each build and not just once, so the three shared values are correct before they
    // are copied onto the new global object.
    UndefinedValue = {};
    UndefinedValue.kind = KIND_UNDEFINED;
    NaNValue = RealFromBits(0x7FFFFFFFFFFFFFFFull);
    InfinityValue = RealFromBits(0x7FF0000000000000ull);
    // Flags 0 leave the writable, enumerable and configurable bits off, which matches ECMAScript 5
    // for "undefined", "NaN" and "Infinity".
    TNObjectBase_AddValue(GlobalObject, "undefined", &UndefinedValue, 0);
    TNObjectBase_AddValue(GlobalObject, "NaN", &NaNValue, 0);
    TNObjectBase_AddValue(GlobalObject, "Infinity", &InfinityValue, 0);
    static const MethodEntry functions[] = {
        {"isNaN", 0},     {"isFinite", 0},           {"parseInt", 0},  {"parseFloat", 0},
        {"decodeURI", 0}, {"decodeURIComponent", 0}, {"encodeURI", 0}, {"encodeURIComponent", 0},
    };
    AddMethods(GlobalObject, functions, FLAGS_METHOD);
    // The Object prototype does not exist yet: a null object value ends the chain.
    JS_SetupPlainObject(GlobalObject);

    RValue value = {};
    value.kind = KIND_UNDEFINED;
    BuiltinsObject = JS_NewPlainObject(&value);
    FillBuiltinsObject();
    TNObjectBase_AddObject(GlobalObject, "lc", BuiltinsObject, PROP_ENUMERABLE);
    // A self-reference: global.global is the same object again, so code that walks properties
    // recursively must expect a cycle here.
    TNObjectBase_AddObject(GlobalObject, "global", GlobalObject, PROP_ENUMERABLE);
    // The scope chain runs from the global scope to the built-ins object, and the null parent on
    // the next line ends it there. GlobalScopeObject must already exist at this point.
    GlobalScopeObject->scopeParent = BuiltinsObject;
    BuiltinsObject->scopeParent = nullptr;
}

// ---- Array, String, Math, Boolean, errors, Number, Date, RegExp, JSON ----

// Binds the prototype's "constructor", fills the prototype slot and binds
// the constructor on the global object.
static void BindConstructor(const char* name, TNObjectBase* constructor, TNObjectBase* prototype,
                            uint32_t slotFlags)
{
    TNObjectBase_AddObject(prototype, "constructor", constructor, 0);
    // The flags are a parameter because callers differ: Array and String pass none, while Boolean
    // and Date make the slot writable and configurable.
    TNObjectBase_SetIdObject(constructor, 0, prototype, slotFlags);
    TNObjectBase_AddObject(GlobalObject, name, constructor, 0);
}

void JS_InitArrayConstructor()
{
    // The class text keeps its inner brackets, so a comparison with this prototype's "[[Class]]"
    // has to use "[[Array]]" and not "Array". The String prototype follows the same pattern.
    ArrayPrototype = NewPrototype("[[Array]]");
    static const MethodEntry methods[] = {
        {"toString", 0}, {"toLocaleString", 0}, {"concat", 1},  {"join", 0},        {"pop", 0},    {"push", 1},
        {"reverse", 0},  {"shift", 0},          {"slice", 2},   {"sort", 1},        {"splice", 2}, {"unshift", 1},
        {"indexOf", 1},  {"lastIndexOf", 1},    {"every", 1},   {"some", 1},        {"forEach", 1}, {"map", 1},
        {"filter", 1},   {"reduce", 1},         {"reduceRight", 1},
    };
    AddMethods(ArrayPrototype, methods, FLAGS_METHOD);
    TNObjectBase* constructor = JS_NewBuiltinFunction(0);
    // Added ahead of "[[Construct]]". Using NewFlagConstructor here would swap the two and change
    // the property order.
    TNObjectBase_AddObject(constructor, "isArray", JS_NewBuiltinFunction(0), FLAGS_NONE);
    TNObjectBase_AddReal(constructor, "[[Construct]]", 1.0, 0);
    BindConstructor("Array", constructor, ArrayPrototype, FLAGS_NONE);
}

// The String construction routine with the built-in signature.
static void StringConstruct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // JS_NewStringObject returns a status, which is dropped here so that the routine fits the void
    // signature that "[[Construct]]" pointers have.
    JS_NewStringObject(result, self, other, argc, args);
}

void JS_InitStringConstructor()
{
    StringPrototype = NewPrototype("[[String]]");
    static const MethodEntry methods[] = {
        {"toString", 0},    {"valueOf", 0},     {"charAt", 1},           {"charCodeAt", 1},  {"concat", 1},
        {"indexOf", 1},     {"lastIndexOf", 1}, {"localeCompare", 1},    {"match", 1},       {"replace", 1},
        {"search", 1},      {"slice", 2},       {"split", 2},            {"substring", 2},   {"toLowerCase", 0},
        {"toLocaleLowerCase", 0}, {"toUpperCase", 0}, {"toLocaleUpperCase", 0}, {"trim", 0},
    };
    AddMethods(StringPrototype, methods, FLAGS_METHOD);
    TNObjectBase_AddReal(StringPrototype, "length", 0.0, 0);
    // With its own primitive value the prototype behaves like a String wrapper: RoutineLessResult
    // in JS_Conversion.cpp looks for this entry before it considers the class.
    TNObjectBase_AddString(StringPrototype, "[[PrimitiveValue]]", "", 0);
    TNObjectBase* constructor = JS_NewBuiltinFunction(1);
    TNObjectBase_AddObject(constructor, "fromCharCode", JS_NewBuiltinFunction(1), FLAGS_NONE);
    TNObjectBase_AddPointer(constructor, "[[Construct]]", (void*)&StringConstruct, 0);
    BindConstructor("String", constructor, StringPrototype, FLAGS_NONE);
}

void JS_InitMathObject()
{
    TNObjectBase* math = NewPrototype("Math", false);
    struct Constant {
        const char* name;
        double value;
    };
    static const Constant constants[] = {
        {"E", M_E},         {"LN10", M_LN10},     {"LN2", M_LN2},         {"LOG2E", M_LOG2E},
        {"LOG10E", M_LOG10E}, {"PI", M_PI},       {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2},
    };
    for (const Constant& constant : constants) TNObjectBase_AddReal(math, constant.name, constant.value, 0);
    static const MethodEntry methods[] = {
        {"abs", 0}, {"acos", 0}, {"asin", 0}, {"atan", 0},  {"atan2", 0},  {"ceil", 0},  {"cos", 0},
        {"exp", 0}, {"floor", 0}, {"log", 0}, {"max", 0},   {"min", 0},    {"pow", 0},   {"random", 0},
        {"round", 0}, {"sin", 0}, {"sqrt", 0}, {"tan", 0},
    };
    AddMethods(math, methods, FLAGS_NONE);
    // Math is a plain holder without a constructor or prototype slot, so it is bound directly
    // instead of through BindConstructor.
    TNObjectBase_AddObject(GlobalObject, "Math", math, 0);
}

void JS_InitBooleanConstructor()
{
    BooleanPrototype = NewPrototype("Boolean");
    // False is kept as the real 0, the same form JS_NewBooleanObject uses for the truth value of a
    // wrapper.
    TNObjectBase_AddReal(BooleanPrototype, "[[PrimitiveValue]]", 0.0, 0);
    static const MethodEntry methods[] = {{"toString", 0}, {"valueOf", 0}};
    AddMethods(BooleanPrototype, methods, FLAGS_NONE);
    BindConstructor("Boolean", NewFlagConstructor(0), BooleanPrototype, FLAGS_METHOD);
}

// The construction routine of one error type: a new error object of it.
template <int Type>
static void ErrorConstruct(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The type is a template argument because the construction signature has no place to pass it.
    // The prototype is read from the array when the routine runs, so after a rebuild new errors
    // link to the new prototypes.
    JS_NewError(ErrorTypeNames[Type], ErrorPrototypes[Type], result, argc, args);
}

void JS_InitErrorConstructors()
{
    typedef void (*Construct)(RValue*, CInstance*, CInstance*, int, RValue*);
    // Indexed by error type, so the order has to follow the JS_*_ERROR values. A misplaced row
    // would bind a name to the routine of another error type.
    static const Construct routines[JS_ERROR_TYPE_COUNT] = {
        ErrorConstruct<JS_ERROR>,           ErrorConstruct<JS_EVAL_ERROR>,   ErrorConstruct<JS_RANGE_ERROR>,
        ErrorConstruct<JS_REFERENCE_ERROR>, ErrorConstruct<JS_SYNTAX_ERROR>, ErrorConstruct<JS_TYPE_ERROR>,
        ErrorConstruct<JS_URI_ERROR>,
    };
    TNObjectBase* constructors[JS_ERROR_TYPE_COUNT];
    for (int type = 0; type < JS_ERROR_TYPE_COUNT; type++) {
        // The base error links to ObjectPrototype and the others link to the base error's
        // prototype. That entry must be filled when they ask for it, so JS_ERROR has to be the
        // first type the loop visits.
        TNObjectBase* parent = type == JS_ERROR ? ObjectPrototype : ErrorPrototypes[JS_ERROR];
        constructors[type] = JS_NewErrorType(ErrorTypeNames[type], routines[type], &ErrorPrototypes[type], parent);
    }
    for (int type = 0; type < JS_ERROR_TYPE_COUNT; type++)
        TNObjectBase_AddObject(GlobalObject, ErrorTypeNames[type], constructors[type], 0);
}

void JS_InitNumberConstructor()
{
    NumberPrototype = NewPrototype("Number");
    static const MethodEntry methods[] = {{"toString", 0}, {"toLocaleString", 0}, {"valueOf", 0},
                                         {"toFixed", 1},  {"toExponential", 1},  {"toPrecision", 1}};
    AddMethods(NumberPrototype, methods, FLAGS_METHOD);
    TNObjectBase_AddReal(NumberPrototype, "[[PrimitiveValue]]", 0.0, 0);
    TNObjectBase* constructor = NewFlagConstructor(0);
    TNObjectBase_AddObject(NumberPrototype, "constructor", constructor, 0);
    struct Constant {
        const char* name;
        uint64_t bits;
    };
    // Written as bit patterns to be exact: 0x7FEFFFFFFFFFFFFF is the largest finite double, 1 is
    // the smallest positive subnormal (about 4.9e-324), and the set top bit makes the negative
    // infinity.
    static const Constant constants[] = {
        {"MAX_VALUE", 0x7FEFFFFFFFFFFFFFull},         {"MIN_VALUE", 0x0000000000000001ull},
        {"NaN", 0x7FFFFFFFFFFFFFFFull},               {"NEGATIVE_INFINITY", 0xFFF0000000000000ull},
        {"POSITIVE_INFINITY", 0x7FF0000000000000ull},
    };
    for (const Constant& constant : constants) {
        RValue value = RealFromBits(constant.bits);
        TNObjectBase_AddValue(constructor, constant.name, &value, 0);
    }
    TNObjectBase_AddObject(constructor, "[[Prototype]]", ObjectPrototype, 0);
    TNObjectBase_SetIdObject(constructor, 0, NumberPrototype, FLAGS_METHOD);
    TNObjectBase_AddObject(GlobalObject, "Number", constructor, 0);
}

void JS_InitDateConstructor()
{
    DatePrototype = NewPrototype("Date");
    static const char* const methods[] = {
        "toString",          "toDateString",       "toTimeString",    "toLocaleString",     "toLocaleDateString",
        "toLocaleTimeString", "valueOf",           "getTime",         "getFullYear",        "getUTCFullYear",
        "getMonth",          "getUTCMonth",        "getDate",         "getUTCDate",         "getDay",
        "getUTCDay",         "getHours",           "getUTCHours",     "getMinutes",         "getUTCMinutes",
        "getSeconds",        "getUTCSeconds",      "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset",
        "setTime",           "setMilliseconds",    "setUTCMilliseconds", "setSeconds",      "setUTCSeconds",
        "setMinutes",        "setUTCMinutes",      "setHours",        "setUTCHours",        "setDate",
        "setUTCDate",        "setMonth",           "setUTCMonth",     "setFullYear",        "setUTCFullYear",
        "toUTCString",       "toISOString",        "toJSON",
    };
    // The table holds names alone because all Date prototype methods get the same "length" of 0.
    for (const char* name : methods) TNObjectBase_AddObject(DatePrototype, name, JS_NewBuiltinFunction(0), FLAGS_METHOD);
    // Seven is the number of date components the standard constructor takes, from year to
    // milliseconds; "UTC" below has the same "length".
    TNObjectBase* constructor = NewFlagConstructor(7);
    static const MethodEntry statics[] = {{"now", 0}, {"UTC", 7}, {"parse", 0}};
    AddMethods(constructor, statics, FLAGS_NONE);
    BindConstructor("Date", constructor, DatePrototype, FLAGS_METHOD);
}

void JS_InitRegExpConstructor()
{
    RegExpPrototype = NewPrototype("RegExp");
    static const MethodEntry methods[] = {{"toString", 0}, {"exec", 0}, {"test", 0}};
    AddMethods(RegExpPrototype, methods, FLAGS_METHOD);
    TNObjectBase* constructor = NewFlagConstructor(0);
    TNObjectBase_AddObject(RegExpPrototype, "constructor", constructor, 0);
    TNObjectBase_AddObject(GlobalObject, "RegExp", constructor, 0);
}

void JS_InitJSONObject()
{
    RValue value = {};
    value.kind = KIND_UNDEFINED;
    // Made directly and not with NewPrototype, so JSON keeps the class the plain-object setup gave
    // it.
    TNObjectBase* json = JS_NewPlainObject(&value);
    static const MethodEntry methods[] = {{"parse", 0}, {"stringify", 0}};
    AddMethods(json, methods, FLAGS_METHOD);
    TNObjectBase_AddObject(GlobalObject, "JSON", json, 0);
}

// ---- entry points ----

static bool g_builtinsBuilt;
// Kept apart from g_builtinsBuilt because the resource object is built later, by its own entry
// point.
static bool g_resourcesBuilt;
// Clears the flags only. The prototype globals keep pointing at the old objects until the next
// build assigns them again.
void JS_ResetBuiltinObjects() { g_builtinsBuilt = g_resourcesBuilt = false; }

void JS_InitBuiltinObjects()
{
    // Returning early for a missing global object leaves the flag clear, so a later call can still
    // do the build.
    if (!ScriptObjectModeFlag || g_builtinsBuilt || GlobalObject == nullptr) return;
    g_builtinsBuilt = true;
    // First, because the builders after it create function objects, and these link to
    // FunctionPrototype.
    JS_InitFunctionPrototype();
    // Runs ahead of the Object builder, so "undefined", "NaN" and the global functions are added
    // to the global object before "Object", though after "Function".
    JS_InitGlobalObject();
    // Assigns ObjectPrototype, which NewPrototype and the base error type read in the steps below.
    JS_InitObjectConstructor();
    JS_InitArrayConstructor();
    JS_InitStringConstructor();
    JS_InitMathObject();
    JS_InitBooleanConstructor();
    JS_InitErrorConstructors();
    JS_InitNumberConstructor();
    JS_InitDateConstructor();
    JS_InitRegExpConstructor();
    JS_InitJSONObject();
}

static const JSResourceKind* g_resourceKinds;
static int g_resourceKindCount;

// Keeps the pointer and does not copy the table, so the table must stay valid until
// JS_InitResourceObject has run. Calling this after that build has no effect on the resource
// object until the next reset and rebuild.
void JS_SetResourceKinds(const JSResourceKind* kinds, int count)
{
    g_resourceKinds = kinds;
    g_resourceKindCount = count;
}

void JS_InitResourceObject()
{
    if (!ScriptObjectModeFlag || g_resourcesBuilt || GlobalObject == nullptr) return;
    g_resourcesBuilt = true;
    RValue value = {};
    value.kind = KIND_UNDEFINED;
    TNObjectBase* resources = JS_NewPlainObject(&value);
    for (int k = 0; k < g_resourceKindCount; k++) {
        const JSResourceKind& kind = g_resourceKinds[k];
        int count = kind.count();
        for (int i = 0; i < count; i++) {
            // exists is asked first because name is only meant for a filled slot. The stored
            // number is the index within its own kind: a filled slot 3 named "a" gives resource.a
            // the value 3, and a slot 3 of another kind gives 3 as well.
            if (kind.exists(i)) TNObjectBase_AddReal(resources, kind.name(i), (double)i, PROP_ENUMERABLE);
        }
    }
    TNObjectBase_AddObject(GlobalObject, "resource", resources, PROP_ENUMERABLE);
}
