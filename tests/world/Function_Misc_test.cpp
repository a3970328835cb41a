/*
 * Tests the miscellaneous built-ins at three levels: their places in the registry, the F_
 * functions called directly, and byte code that calls them through the registry. The plain fixture
 * puts in its own global object and log sink and takes both out again, so that variables, error
 * texts and printed lines can be checked on their own. The event tests load a small game whose
 * handlers record themselves and compare those records after each call. The last fixture loads
 * whole games to show that code and the by-name built-ins reach the same variables.
 */
#include "world/Function_Misc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Platform.h"
#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/HandlerTestSupport.h"
#include "vm/TNObjectBase.h"
#include "vm/VariableAccess.h"
#include "world/CInstance.h"
#include "world/Run.h"
#include "world/WorldTestSupport.h"

namespace {

// Calls a built-in with a self, owning the arguments and the result.
struct SelfCall {
    RValue result = Real(0);
    std::vector<RValue> args;
    // Takes over the values in the list and releases them in the destructor, so a test must not
    // release an argument it has passed in.
    SelfCall(BuiltinFunctionProc function, CInstance* self, std::vector<RValue> list) : args(std::move(list))
    {
        // The call is made by the constructor. A temporary lives until the end of its full
        // expression, so result.val can be read straight from it, but a string result that is used
        // in later statements needs a named SelfCall.
        function(&result, self, nullptr, (int)args.size(), args.data());
    }
    ~SelfCall()
    {
        RValue_Release(&result);
        for (RValue& arg : args) RValue_Release(&arg);
    }
};

// Built-ins take a CInstance pointer even when a plain script object is the caller. The cast
// changes only the static type, so the built-in has to tell the two apart before it touches
// instance fields such as alarms.
CInstance* AsSelf(TNObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// The sink is a plain function with no context argument, so the lines have to be collected in a
// variable outside the fixture. Each one is copied, since the text pointer is only relied on
// during the call.
std::vector<std::string> g_logged;
void CaptureLog(const char* text) { g_logged.push_back(text); }

struct MiscTest : ::testing::Test {
    ErrorCapture capture;
    TNObjectBase global;
    PlatformLogSink previousSink;

    void SetUp() override
    {
        // State left by earlier tests is cleared first, and only then are the global object and
        // the sink put in.
        Runner_ResetAll();
        GlobalObject = &global;
        previousSink = Platform_SetLogSink(CaptureLog);
        g_logged.clear();
    }
    void TearDown() override
    {
        Platform_SetLogSink(previousSink);
        // Must come before the reset: the object is a member of the fixture, and the reset must
        // not find it through the pointer.
        GlobalObject = nullptr;  // the fixture's
        Runner_ResetAll();
    }
};

TEST_F(MiscTest, RegistersTheFamilyInItsOrder)
{
    // The offset counts from the first entry that one run of InitMiscFunctions adds, not from the
    // start of the registry.
    struct Place {
        int offset;
        const char* name;
        int argumentCount;
        int flag;
    };
    const Place withExternal[] = {
        {0, "event_inherited", 0, 0},      {4, "external_define", -1, 1},  {24, "external_call8", 9, 1},
        {25, "window_handle", 0, 0},       {27, "show_debug_message", 1, 0}, {33, "alarm_get", 1, 0},
        {34, "variable_global_exists", 1, 0}, {47, "variable_local_array2_set", 4, 0},
        {48, "clipboard_has_text", 0, 0},  {51, "date_current_datetime", 0, 0}, {99, "date_get_timezone", 0, 0},
        {100, "game_set_speed", 2, 1},     {101, "game_get_speed", 2, 1},
    };
    // Without the external calls, the 21 entries at offsets 4 to 24 are left out and everything
    // after them moves up by 21: window_handle from 25 to 4, game_get_speed from 101 to 80, and
    // the total from 102 to 81.
    const Place withoutExternal[] = {
        {3, "event_perform_object", 3, 0}, {4, "window_handle", 0, 0}, {80, "game_get_speed", 2, 1},
    };
    struct Run {
        uint8_t noExternal;
        int count;
        const Place* places;
        size_t placeCount;
    } runs[] = {
        {0, 102, withExternal, std::size(withExternal)},
        {1, 81, withoutExternal, std::size(withoutExternal)},
    };
    for (const Run& run : runs) {
        // The flag is read while registering, so it is set just for that call and put back to 0 at
        // once for other tests.
        NoExternalCallsFlag = run.noExternal;
        // The registry may already hold entries, and the second run appends to the first, so both
        // the count and the places are taken relative to this start.
        int start = g_BuiltinFunctionCount;
        InitMiscFunctions();
        NoExternalCallsFlag = 0;
        // Stops the test on a wrong count, before the offsets below are used as indices.
        ASSERT_EQ(g_BuiltinFunctionCount - start, run.count);
        for (size_t p = 0; p < run.placeCount; p++) {
            const BuiltinFunctionEntry& entry = g_BuiltinFunctions[start + run.places[p].offset];
            EXPECT_STREQ(entry.name, run.places[p].name);
            EXPECT_EQ(entry.argumentCount, run.places[p].argumentCount) << entry.name;
            EXPECT_EQ(entry.flag, run.places[p].flag) << entry.name;
        }
    }
}

TEST_F(MiscTest, GlobalVariablesByName)
{
    EXPECT_LT(Variable_Find("misc_score"), 0);
    // Asking whether the variable exists answers 0 but has a side effect: the name gets an id.
    // Having an id therefore does not mean that the variable has a value.
    EXPECT_EQ(SelfCall(F_VariableGlobalExists, nullptr, {Str("misc_score")}).result.val, 0);
    int id = Variable_Find("misc_score");
    EXPECT_GE(id, 0);  // the look-up added the name

    SelfCall(F_VariableGlobalSet, nullptr, {Str("misc_score"), Real(12)});
    EXPECT_EQ(SelfCall(F_VariableGlobalExists, nullptr, {Str("misc_score")}).result.val, 1);
    EXPECT_EQ(SelfCall(F_VariableGlobalGet, nullptr, {Str("misc_score")}).result.val, 12);
    // Setting the variable kept the id that the first look-up gave out.
    EXPECT_EQ(Code_Variable_FindOrAdd("misc_score"), id);

    SelfCall(F_VariableGlobalArraySet, nullptr, {Str("misc_row"), Real(3), Str("three")});
    // Kept as a named object because the string is read in the statements that follow.
    SelfCall getRow(F_VariableGlobalArrayGet, nullptr, {Str("misc_row"), Real(3)});
    ASSERT_EQ(getRow.result.kind, (uint32_t)KIND_STRING);
    EXPECT_STREQ(getRow.result.pRefString->text, "three");

    SelfCall(F_VariableGlobalArray2Set, nullptr, {Str("misc_grid"), Real(2), Real(5), Real(25)});
    EXPECT_EQ(SelfCall(F_VariableGlobalArray2Get, nullptr, {Str("misc_grid"), Real(2), Real(5)}).result.val, 25);
    RValue element = Undefined();
    // Two indices are stored as one, first times 32000 plus second, here 2 * 32000 + 5 = 64005.
    // This is why each index has to stay below 32000: a second index of 32000 would land in the
    // next row.
    EXPECT_TRUE(GlobalObject_GetVariableById(Variable_Find("misc_grid"), 2 * 32000 + 5, &element));
    EXPECT_EQ(element.val, 25);
    // This value was fetched directly and no SelfCall owns it, so the test releases it.
    RValue_Release(&element);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(MiscTest, IndicesFrom32000AreRefused)
{
    // Gives the variable a plain value, so that the last check can tell whether a refused write
    // changed it.
    SelfCall(F_VariableGlobalSet, nullptr, {Str("misc_big"), Real(1)});
    struct Case {
        BuiltinFunctionProc function;
        std::vector<double> indices;
    } cases[] = {
        {F_VariableGlobalArrayGet, {32000}},      {F_VariableGlobalArray2Get, {0, 32000}},
        {F_VariableGlobalArray2Get, {32000, 0}},  {F_VariableGlobalArraySet, {40000}},
        {F_VariableGlobalArray2Set, {1, 32000}},  {F_VariableLocalArrayGet, {32000}},
        {F_VariableLocalArray2Set, {32000, 1}},
    };
    for (const Case& c : cases) {
        // Clears the last message, so the one checked below must come from this case and not from
        // the one before.
        Error_ResetState();
        std::vector<RValue> args = {Str("misc_big")};
        for (double i : c.indices) args.push_back(Real(i));
        // This is the value to store for the setters. The getters receive it as one argument more
        // than they need.
        args.push_back(Real(99));
        // Self is null for the local functions too, so the index has to be refused before self is
        // used.
        SelfCall call(c.function, nullptr, std::move(args));
        EXPECT_EQ(call.result.val, 0);
        ASSERT_NE(Error_GetLastMessage(), nullptr);
        EXPECT_STREQ(Error_GetLastMessage(), "Array index >= 32000");
    }
    EXPECT_EQ(SelfCall(F_VariableGlobalGet, nullptr, {Str("misc_big")}).result.val, 1);
}

TEST_F(MiscTest, LocalVariablesByNameUseSelf)
{
    // Stands alone, outside any room; the by-name functions need nothing but the self they are
    // given.
    CInstance instance(0, 0, 100001, 0, false);
    CInstance* self = &instance;
    EXPECT_EQ(SelfCall(F_VariableLocalExists, self, {Str("misc_hp")}).result.val, 0);
    SelfCall(F_VariableLocalSet, self, {Str("misc_hp"), Real(7)});
    EXPECT_EQ(SelfCall(F_VariableLocalExists, self, {Str("misc_hp")}).result.val, 1);
    EXPECT_EQ(SelfCall(F_VariableLocalGet, self, {Str("misc_hp")}).result.val, 7);
    SelfCall(F_VariableLocalArraySet, self, {Str("misc_list"), Real(1), Real(11)});
    EXPECT_EQ(SelfCall(F_VariableLocalArrayGet, self, {Str("misc_list"), Real(1)}).result.val, 11);
    SelfCall(F_VariableLocalArray2Set, self, {Str("misc_table"), Real(1), Real(2), Real(12)});
    EXPECT_EQ(SelfCall(F_VariableLocalArray2Get, self, {Str("misc_table"), Real(1), Real(2)}).result.val, 12);
    // Not on the global object.
    EXPECT_EQ(SelfCall(F_VariableGlobalExists, nullptr, {Str("misc_hp")}).result.val, 0);
}

TEST_F(MiscTest, DebugMessagesAndEvents)
{
    RValue array = ArrayOf({{1, 2}});
    SelfCall(F_ShowDebugMessage, nullptr, {Real(3)});
    SelfCall(F_ShowDebugMessage, nullptr, {Real(2.5)});
    // The %s has to come out unchanged, which shows that the message is printed as text and not
    // used as a format.
    SelfCall(F_ShowDebugMessage, nullptr, {Str("hello %s world")});
    SelfCall(F_ShowDebugMessage, nullptr, {array});
    ASSERT_EQ(g_logged.size(), 4u);
    // A whole number is printed without decimals, any other with two, so 2.5 becomes 2.50. The
    // array is written as nested braces, with a comma after the inner row.
    EXPECT_EQ(g_logged[0], "3");
    EXPECT_EQ(g_logged[1], "2.50");
    EXPECT_EQ(g_logged[2], "hello %s world");
    EXPECT_EQ(g_logged[3], "{ { 1,2 },  }");

    // DumpMeXYZ is accepted, so what follows the first six letters is not compared there, while
    // DumpXemory fails at the fifth letter and Dump alone is too short. Text that does not match
    // is ignored without any output.
    struct Case {
        const char* text;
        bool dumps;
    } cases[] = {{"DumpMemory", true}, {"DumpMeXYZ", true}, {"DumpXemory", false}, {"Dump", false}, {"", false}};
    for (const Case& c : cases) {
        g_logged.clear();
        SelfCall(F_DebugEvent, nullptr, {Str(c.text)});
        // rfind with position 0 only tests the beginning of the line, since the number after it
        // differs from run to run.
        bool dumped = g_logged.size() == 1 && g_logged[0].rfind("Total memory used = ", 0) == 0;
        EXPECT_EQ(dumped, c.dumps) << c.text;
        if (!c.dumps) EXPECT_TRUE(g_logged.empty()) << c.text;
    }
}

TEST_F(MiscTest, DebugOverlayFlag)
{
    // Starts with another bit set, to show that the overlay changes only its own: 0x10 with 0x02
    // gives 0x12, and switching it off brings back 0x10.
    DebugOptions = 0x10;
    SelfCall(F_ShowDebugOverlay, nullptr, {Real(1)});
    EXPECT_EQ(DebugOptions, 0x12u);
    SelfCall(F_ShowDebugOverlay, nullptr, {Real(0)});
    EXPECT_EQ(DebugOptions, 0x10u);
}

TEST_F(MiscTest, AlarmsOfSelf)
{
    CInstance instance(0, 0, 100001, 0, false);
    SelfCall(F_AlarmSet, &instance, {Real(3), Real(30)});
    EXPECT_EQ(instance.alarm[3], 30);
    EXPECT_EQ(SelfCall(F_AlarmGet, &instance, {Real(3)}).result.val, 30);
    // An alarm that was never set reads -1. There are twelve alarms, 0 to 11, and an index outside
    // them reads the same -1 without an error.
    EXPECT_EQ(SelfCall(F_AlarmGet, &instance, {Real(0)}).result.val, -1);
    EXPECT_EQ(SelfCall(F_AlarmGet, &instance, {Real(12)}).result.val, -1);
    EXPECT_EQ(SelfCall(F_AlarmGet, &instance, {Real(-1)}).result.val, -1);
    SelfCall(F_AlarmSet, &instance, {Real(12), Real(5)});
    SelfCall(F_AlarmSet, &instance, {Real(-1), Real(5)});
    // The writes to 12 and -1 must not have spilled into a neighbouring alarm, so the whole array
    // is checked.
    for (int i = 0; i < 12; i++) EXPECT_EQ(instance.alarm[i], i == 3 ? 30 : -1) << i;
    // A script object as self has no alarms.
    TNObjectBase plain;
    SelfCall(F_AlarmSet, AsSelf(&plain), {Real(0), Real(5)});
    EXPECT_EQ(SelfCall(F_AlarmGet, AsSelf(&plain), {Real(0)}).result.val, -1);
}

TEST_F(MiscTest, GameSpeed)
{
    // Type 0 is frames per second and type 1 is microseconds per frame. A speed of 30 reads back
    // as 1000000 / 30, about 33333.33, and a frame of 20000 microseconds as 50 per second. Zero
    // reads as 0 in both forms instead of dividing by zero, and after the unknown type 7 the speed
    // reads 0.
    struct Case {
        double value;
        int type;
        int readType;
        double expected;
    } cases[] = {
        {30, 0, 1, 1000000.0 / 30}, {30, 0, 0, 30},     {0, 0, 0, 0},    {0, 1, 1, 0},
        {20000, 1, 0, 50},          {20000, 1, 1, 20000}, {60, 7, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh timer, so a speed left by the previous one cannot pass for a
        // result.
        GameTimer = FrameTimer();
        SelfCall(F_GameSetSpeed, nullptr, {Real(c.value), Real(c.type)});
        EXPECT_NEAR(SelfCall(F_GameGetSpeed, nullptr, {Real(c.readType), Real(0)}).result.val, c.expected, 1e-9)
            << c.value << " " << c.type;
    }
    SelfCall(F_GameSetSpeed, nullptr, {Real(45), Real(0)});
    // A negative speed is refused with an error, and the 45 set just before stays in force.
    SelfCall(F_GameSetSpeed, nullptr, {Real(-1), Real(0)});
    ASSERT_NE(Error_GetLastMessage(), nullptr);
    EXPECT_STREQ(Error_GetLastMessage(), "game_set_speed() - game time can't run backwards");
    EXPECT_EQ(SelfCall(F_GameGetSpeed, nullptr, {Real(0), Real(0)}).result.val, 45);
}

TEST_F(MiscTest, BuiltinsOfMissingFeaturesAnswerZero)
{
    SelfCall clipboard(F_MiscNothing, nullptr, {});
    EXPECT_EQ(clipboard.result.kind, (uint32_t)KIND_REAL);
    EXPECT_EQ(clipboard.result.val, 0);
}

// The family as byte code reaches it: by name through the registry.
class MiscByteCodeTest : public handlertest::HandlerTest {};

// Byte code here names a function by its number, so the id is looked up at run time and pasted
// into the assembly text. The family must already be registered when this is called.
std::string FunctionId(const char* name)
{
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return std::to_string(id);
}

TEST_F(MiscByteCodeTest, GamesPrintAndSetAlarmsThroughTheRegisteredFamily)
{
    // Has to come before the code is put together, because FunctionId looks the names up while the
    // string is being built.
    InitMiscFunctions();
    // Arguments are pushed last first, so alarm_set gets 40 and then the alarm number 2, which
    // ends up on top. Each is converted to a variant before the call, and popz drops the results
    // that are not used; only alarm_get's is returned.
    int main = Unit("main", "push.s \"hello from a game\"\nconv.s.v\ncall.i " + FunctionId("show_debug_message") +
                                " 1\npopz.v\n"
                                "push.d 40\nconv.d.v\npush.d 2\nconv.d.v\ncall.i " + FunctionId("alarm_set") +
                                " 2\npopz.v\n"
                                "push.d 2\nconv.d.v\ncall.i " + FunctionId("alarm_get") + " 1\nret.v");
    Install();
    CInstance* instance = AddInstance(100001, 0);
    g_logged.clear();
    // This fixture does not redirect the log itself, so the sink is swapped just around the run.
    PlatformLogSink previous = Platform_SetLogSink(CaptureLog);
    RValue result = Run(main, instance, instance);
    Platform_SetLogSink(previous);
    EXPECT_EQ(RValue_Kind(&result), (uint32_t)KIND_REAL);
    EXPECT_EQ(result.val, 40);
    EXPECT_EQ(instance->alarm[2], 40);
    RValue_Release(&result);
    EXPECT_EQ(g_logged, std::vector<std::string>{"hello from a game"});
}

// Objects: A (0) and C (2) handle the step, B (1) between them does not; D
// (3) without a parent handles the step and user events 0 and 15; E (4)
// handles other event 11. Every handler records itself and the step
// handlers then call event_inherited.
class EventBuiltinTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        gamebuild::GameFile file;
        int probe = ProbeCode(file);
        // Records the handler first and then calls the inherited one, so the log lists a child
        // before its parent.
        int inherit = file.AddAsm("inherit", "call.i test_probe, 0\npopz.v\ncall.i event_inherited, 0\n"
                                                 "popz.v\nexit.i");
        gamebuild::FileObject a, b, c, d, e;
        a.name = "A";
        a.events = {{3, 0, inherit}};
        b.name = "B";
        b.parent = 0;
        c.name = "C";
        c.parent = 1;
        c.events = {{3, 0, inherit}};
        d.name = "D";
        // User events are stored as type 7 with subtype 10 plus their number, so 0 becomes 10 and
        // 15 becomes 25. Subtype 11, user event 1, is left out here, which the tests rely on.
        d.events = {{3, 0, inherit}, {7, 10, probe}, {7, 25, probe}};
        e.name = "E";
        e.events = {{7, 11, probe}};
        // The position in this list is the object's index, which the parent fields above and the
        // numbers in the tests refer to.
        file.objects = {a, b, c, d, e};
        LoadGame(file);
    }

    // The object is the one whose handler ran and self is the instance it ran on. They are kept
    // apart because an inherited or borrowed handler belongs to another object than the instance.
    struct Seen {
        int object, type, subtype, self;
        bool operator==(const Seen&) const = default;
    };

    static std::vector<Seen> Seens()
    {
        std::vector<Seen> seen;
        for (const worldtest::ProbeCall& call : worldtest::Calls()) {
            seen.push_back({call.object, call.type, call.subtype, call.self});
        }
        worldtest::Calls().clear();
        return seen;
    }

    static void Call(BuiltinFunctionProc function, CInstance* self, std::vector<RValue> args)
    {
        // Preset to 5 and not to 0, so that a built-in that wrote a default result of 0 would be
        // noticed.
        RValue result = Real(5);
        function(&result, self, self, (int)args.size(), args.data());
        EXPECT_EQ(result.val, 5);  // none writes its result
    }
};

TEST_F(EventBuiltinTest, InheritedRunsTheNextHandlerUpTheParentChain)
{
    CInstance* child = Make(2, 100001);
    PerformInstanceEvent(child, child, 3, 0);
    // C's handler, then A's (B has none); A has no parent, so it stops there.
    EXPECT_EQ(Seens(), (std::vector<Seen>{{2, 3, 0, 100001}, {0, 3, 0, 100001}}));
    // D has no parent, so its call of event_inherited finds nothing to run and leaves a single
    // record.
    CInstance* alone = Make(3, 100002);
    PerformInstanceEvent(alone, alone, 3, 0);
    EXPECT_EQ(Seens(), (std::vector<Seen>{{3, 3, 0, 100002}}));
}

TEST_F(EventBuiltinTest, PerformUserAndObjectEventsRunOnTheCaller)
{
    CInstance* self = Make(3, 100003);
    // F_EventPerformObject runs the handler of object 4 on an instance of object 3, so the record
    // shows object 4 with self 100003. An event without a handler and the missing object 9 both do
    // nothing.
    struct Case {
        BuiltinFunctionProc function;
        std::vector<RValue> args;
        std::vector<Seen> seen;
    } cases[] = {
        {F_EventUser, {Real(0)}, {{3, 7, 10, 100003}}},
        {F_EventUser, {Real(15)}, {{3, 7, 25, 100003}}},
        {F_EventUser, {Real(1)}, {}},
        {F_EventPerform, {Real(7), Real(25)}, {{3, 7, 25, 100003}}},
        {F_EventPerform, {Real(7), Real(11)}, {}},
        {F_EventPerformObject, {Real(4), Real(7), Real(11)}, {{4, 7, 11, 100003}}},
        {F_EventPerformObject, {Real(9), Real(7), Real(11)}, {}},
    };
    for (const Case& c : cases) {
        Call(c.function, self, c.args);
        EXPECT_EQ(Seens(), c.seen) << c.args[0].val;
    }
}

}  // namespace

namespace {

// Code and the by-name built-ins name a variable by the same id, also after
// a look-up by name has added a name that code never declared.
class MiscByNameCodeTest : public worldtest::WorldTest {
protected:
    static std::string Global(const char* name)
    {
        // A name that code declares has a global slot, and its id is the slot plus 100000. Other
        // names are looked up among those added at run time, and a name known to neither reads as
        // none.
        int slot = Code_Variable_FindGlobalSlot(name);
        int id = slot >= 0 ? slot + 100000 : Variable_Find(name);
        RValue value = Undefined();
        if (id < 0 || !GlobalObject_GetVariableById(id, (int)0x80000000, &value)) return "none";
        // to_string writes six decimals, hence the 7.000000 expected below. For any other kind the
        // text names the kind, so a mismatch shows what was found.
        std::string text = value.kind == KIND_REAL ? std::to_string(value.val) : "kind " + std::to_string(value.kind);
        RValue_Release(&value);
        return text;
    }
};

TEST_F(MiscByNameCodeTest, CodeAndByNameBuiltinsAgreeAfterANewName)
{
    for (int version : {13, 16}) {
        gamebuild::GameFile file;
        file.bytecodeVersion = version;
        // Looking up never_seen adds an undeclared name before the array a is first touched by
        // name. The script then stores 7 in a[2] by name and reads it back twice, once by code and
        // once by name; if the new name had shifted the ids, the two reads would not both find the
        // 7.
        int init = file.AddAsm("GlobalScript_init", R"(
            push.d 1
            pop.v.d global.$first
            push.s "never_seen"
            conv.s.v
            call.i variable_global_exists, 1
            pop.v.v global.$existed
            push.d 7
            conv.d.v
            push.d 2
            conv.d.v
            push.s "a"
            conv.s.v
            call.i variable_global_array_set, 3
            pop.v.v global.$ignored
            push.i 2
            push.v global.$a[]
            pop.v.v global.$byCode
            push.d 2
            conv.d.v
            push.s "a"
            conv.s.v
            call.i variable_global_array_get, 2
            pop.v.v global.$byName
            exit.i
        )");
        ASSERT_GE(init, 0);
        // Registers the script as global initialisation, so loading the game runs it and the
        // results can be read right afterwards.
        file.globalInit.push_back(init);
        ASSERT_EQ(Load(file), 0) << version;
        EXPECT_EQ(LineStarting("ERROR"), "") << version;
        EXPECT_EQ(Global("existed"), "0.000000") << version;
        EXPECT_EQ(Global("byCode"), "7.000000") << version;
        EXPECT_EQ(Global("byName"), "7.000000") << version;
        // The new name has an id of its own.
        EXPECT_EQ(Global("first"), "1.000000") << version;
        // Gives the next version a fresh world. The calls stay balanced, because the framework's
        // own TearDown follows the last SetUp made here.
        TearDown();
        SetUp();
    }
}

}  // namespace
