/*
 * Checks the gamepad built-ins by calling them as a script would and comparing results, log lines
 * and the pad table they share. The first fixture rebuilds that table for each test and routes log
 * lines into a static list the tests count. One test feeds arcade input by hand, which must pass
 * through an update before it is read. The last test assembles a small game and ticks the runner
 * while an SDL virtual controller is attached, pressed and detached, then compares the printed
 * lines in order.
 */
#include "platform/Function_Gamepad.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/Platform.h"
#include "core/ValueTestSupport.h"
#include "draw/GameDrawTestSupport.h"
#include "platform/Gamepad.h"
#include "host/Runner_Reset.h"
#include "io/LoadSaveFOpen.h"
#include "vm/Code_Function.h"

namespace {

// Codes a script passes to name a button or axis. Unlike raw indices such as 0 or 1, they go
// through the pad's mapping.
const int FACE1 = 32769, SHOULDERLB = 32775, AXISLV = 32786;

// Static because Capture is a plain function pointer and has no fixture to store into. The list
// therefore outlives each test and has to be cleared by hand.
std::vector<std::string>& Logged()
{
    static std::vector<std::string> lines;
    return lines;
}

void Capture(const char* text) { Logged().push_back(text); }

struct GamepadFunctionsTest : ::testing::Test {
    PlatformLogSink previous = nullptr;
    bool dialogs = false;

    void SetUp() override
    {
        // Read before the reset, so TearDown gives back the value from before this test whatever
        // the reset does to the flag.
        dialogs = g_ShowErrorDialogs;
        Runner_ResetAll();
        GamepadInit();
        g_ShowErrorDialogs = false;
        Logged().clear();
        // The sink goes in last, so lines written by the reset and by GamepadInit never reach the
        // counted list.
        previous = Platform_SetLogSink(Capture);
    }
    void TearDown() override
    {
        // The old sink returns before the reset, so the reset's own lines do not land in the list.
        Platform_SetLogSink(previous);
        Runner_ResetAll();
        g_ShowErrorDialogs = dialogs;
    }
    // Counts lines, not occurrences: a line holding the text twice still adds 1.
    static int LinesWith(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : Logged()) count += line.find(text) != std::string::npos;
        return count;
    }
};

// Pad numbers outside the table read 0 (the description an empty string)
// and change nothing.
TEST_F(GamepadFunctionsTest, BadPadsReadZero)
{
    const BuiltinFunctionProc onePad[] = {F_GamepadIsConnected, F_GamepadGetButtonThreshold,
                                          F_GamepadGetAxisDeadzone, F_GamepadButtonCount, F_GamepadAxisCount};
    // The 0.3 passed below serves as button, axis, threshold or colour alike; only the pad number
    // is meant to decide the result.
    const BuiltinFunctionProc twoArguments[] = {F_GamepadButtonCheck, F_GamepadButtonCheckPressed,
                                                F_GamepadButtonCheckReleased, F_GamepadButtonValue,
                                                F_GamepadAxisValue, F_GamepadSetButtonThreshold,
                                                F_GamepadSetAxisDeadzone, F_GamepadSetColour};
    // Just below the table, just past its last pad (4), and far outside it.
    for (double pad : {-1.0, 5.0, 1e9}) {
        for (BuiltinFunctionProc function : onePad) EXPECT_EQ(BuiltinReals(function, {pad}), 0) << pad;
        for (BuiltinFunctionProc function : twoArguments) EXPECT_EQ(BuiltinReals(function, {pad, 0.3}), 0) << pad;
        EXPECT_EQ(BuiltinReals(F_GamepadSetVibration, {pad, 1, 1}), 0);
        BuiltinCall description(F_GamepadGetDescription, {Real(pad)});
        EXPECT_EQ(description.Text(), "");
    }
    EXPECT_EQ(BuiltinReals(F_GamepadIsSupported, {}), 1);
    // The size of the table, not the number of connected pads: it is 5 with nothing attached.
    EXPECT_EQ(BuiltinReals(F_GamepadGetDeviceCount, {}), 5);
    EXPECT_EQ(LinesWith("outside the accepted range"), 0);
    // A good pad number logs its colour, so no line here means the setter left before that point.
    EXPECT_EQ(LinesWith("setting pad color"), 0);
}

TEST_F(GamepadFunctionsTest, ThresholdAndDeadzoneStayInRange)
{
    struct Case {
        BuiltinFunctionProc set, get;
        double value;
        // What the getter returns after the set: the new value if it was taken, otherwise the one
        // kept from an earlier row.
        double kept;
        const char* error;
    };
    // The rows build on each other, as they all set pad 2. For example 1.5 is refused and 1.0 from
    // the row before stays, and -0.1 then still reads 1.0. Reordering the rows changes the
    // expected values.
    const Case cases[] = {
        {F_GamepadSetButtonThreshold, F_GamepadGetButtonThreshold, 0.25, 0.25, nullptr},
        {F_GamepadSetButtonThreshold, F_GamepadGetButtonThreshold, 1.0, 1.0, nullptr},
        {F_GamepadSetButtonThreshold, F_GamepadGetButtonThreshold, 1.5, 1.0,
         "Button threshold is outside the accepted range"},
        {F_GamepadSetButtonThreshold, F_GamepadGetButtonThreshold, -0.1, 1.0,
         "Button threshold is outside the accepted range"},
        {F_GamepadSetAxisDeadzone, F_GamepadGetAxisDeadzone, 0.5, 0.5, nullptr},
        {F_GamepadSetAxisDeadzone, F_GamepadGetAxisDeadzone, NAN, 0.0, nullptr},  // the getter reads it as 0
        {F_GamepadSetAxisDeadzone, F_GamepadGetAxisDeadzone, 0.75, 0.75, nullptr},
        {F_GamepadSetAxisDeadzone, F_GamepadGetAxisDeadzone, 1.5, 0.75,
         "Axis dead zone is outside the accepted range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Cleared per row, so that a refused value must log exactly one line of its own.
        Logged().clear();
        EXPECT_EQ(BuiltinReals(c.set, {2, c.value}), 0);
        EXPECT_FLOAT_EQ(BuiltinReals(c.get, {2}), c.kept);
        EXPECT_EQ(LinesWith("outside the accepted range"), c.error != nullptr ? 1 : 0);
        if (c.error != nullptr) {
            // The general count above would accept either setting's message; this one pins the
            // line to the right setting.
            EXPECT_EQ(LinesWith(c.error), 1);
        }
    }
    // Pad 2 ended at 1.0, while pad 1 was not set and still has the starting value.
    EXPECT_FLOAT_EQ(BuiltinReals(F_GamepadGetButtonThreshold, {1}), 0.5);  // per pad
}

// Reads through the built-ins: the arcade pad after an update, counts,
// vibration kept and colour logged.
TEST_F(GamepadFunctionsTest, ReadsCountsAndTheOutputs)
{
    GamepadICadeInput(1, true);   // up
    GamepadICadeInput(32, true);  // face 1
    GamepadUpdateICade();
    EXPECT_EQ(BuiltinReals(F_GamepadIsConnected, {0}), 1);
    EXPECT_EQ(BuiltinReals(F_GamepadIsConnected, {1}), 0);
    EXPECT_EQ(BuiltinReals(F_GamepadButtonCount, {0}), 8);
    EXPECT_EQ(BuiltinReals(F_GamepadAxisCount, {0}), 2);
    EXPECT_EQ(BuiltinReals(F_GamepadButtonCount, {1}), 0);  // not connected
    EXPECT_EQ(BuiltinReals(F_GamepadButtonCheck, {0, FACE1}), 1);
    // Pressed as well as down, because this is the first update that sees the button.
    EXPECT_EQ(BuiltinReals(F_GamepadButtonCheckPressed, {0, FACE1}), 1);
    EXPECT_EQ(BuiltinReals(F_GamepadButtonCheckReleased, {0, FACE1}), 0);
    EXPECT_EQ(BuiltinReals(F_GamepadButtonValue, {0, FACE1}), 1);
    EXPECT_EQ(BuiltinReals(F_GamepadButtonValue, {0, 32777}), 0);  // gp_select: none
    EXPECT_EQ(BuiltinReals(F_GamepadAxisValue, {0, AXISLV}), -1);
    // The same upward push reads -1 through the axis code but 1 through the raw index, so the two
    // ways differ in sign.
    EXPECT_EQ(BuiltinReals(F_GamepadAxisValue, {0, 1}), 1);  // the raw axis
    EXPECT_EQ(BuiltinReals(F_GamepadButtonCheck, {1, SHOULDERLB}), 0);
    EXPECT_EQ(BuiltinReals(F_GamepadSetVibration, {3, 0.25, 7}), 0);
    EXPECT_EQ(Gamepad_Get(3)->vibrationLeft, 0.25f);
    // The 7 is limited to 1, while 0.25 on the other side is kept as given.
    EXPECT_EQ(Gamepad_Get(3)->vibrationRight, 1.0f);
    EXPECT_EQ(BuiltinReals(F_GamepadSetColour, {0, (double)0x7F123456}), 0);
    // The logged value has lost the high bits: 0x7F123456 comes out as 0x1123456.
    EXPECT_EQ(LinesWith("setting pad color to 0x1123456"), 1);
}

TEST_F(GamepadFunctionsTest, TheFamilyRegistersInOrderWithFlagOne)
{
    // Registration appends to a table shared by the whole program, so entries are addressed
    // relative to the count before it.
    int first = g_BuiltinFunctionCount;
    // Drops the table SetUp made, so the 5 pads counted at the end must come from
    // InitGamepadFunctions.
    Gamepad_Reset();
    InitGamepadFunctions();
    // An assert, since the loop below would index past the new entries if fewer were added.
    ASSERT_EQ(g_BuiltinFunctionCount - first, 18);
    const struct {
        const char* name;
        int count;
    } expected[18] = {
        {"gamepad_is_supported", 0},          {"gamepad_get_device_count", 0},
        {"gamepad_is_connected", 1},          {"gamepad_get_description", 1},
        {"gamepad_get_button_threshold", 1},  {"gamepad_set_button_threshold", 2},
        {"gamepad_get_axis_deadzone", 1},     {"gamepad_set_axis_deadzone", 2},
        {"gamepad_button_count", 1},          {"gamepad_button_check", 2},
        {"gamepad_button_check_pressed", 2},  {"gamepad_button_check_released", 2},
        {"gamepad_button_value", 2},          {"gamepad_axis_count", 1},
        {"gamepad_axis_value", 2},            {"gamepad_set_vibration", 3},
        {"gamepad_set_color", 2},             {"gamepad_set_colour", 2},
    };
    for (int i = 0; i < 18; i++) {
        EXPECT_STREQ(g_BuiltinFunctions[first + i].name, expected[i].name);
        EXPECT_EQ(g_BuiltinFunctions[first + i].argumentCount, expected[i].count) << expected[i].name;
        EXPECT_EQ(g_BuiltinFunctions[first + i].flag, 1) << expected[i].name;
    }
    // Both spellings of the colour setter share one function.
    EXPECT_EQ(g_BuiltinFunctions[first + 16].function, g_BuiltinFunctions[first + 17].function);
    EXPECT_EQ(Gamepad_Count(), 5);  // the table is made after the names
}

// A game run by the runner sees a virtual controller come, press and go:
// its step reads the pad, its asynchronous system event reports the
// connections, all in step order.
class GamepadGameTest : public drawtest::GameDrawTest {
protected:
    void TearDown() override
    {
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        GameDrawTest::TearDown();
    }
};

TEST_F(GamepadGameTest, AGameSeesAControllerComePressAndGo)
{
    // Builds assembly that prints a label and a value. The label is pushed first, the value's code
    // leaves its result on top, and the add joins them, giving for example "axis -1".
    auto say = [](const std::string& label, const std::string& value) {
        return "push.s \"" + label + " \"\n" + value + "call.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
    };
    // Arguments are pushed last to first: the code, then the pad. Pad 1 is read because pad 0 is
    // the arcade pad.
    auto read = [](const std::string& name, int code) {
        return "push.i " + std::to_string(code) + "\nconv.i.v\npush.i 1\nconv.i.v\ncall.i " + name + ", 2\n";
    };
    std::string step = say("connected", "push.i 1\nconv.i.v\ncall.i gamepad_is_connected, 1\n") +
                       say("pressed", read("gamepad_button_check_pressed", FACE1)) +
                       say("axis", read("gamepad_axis_value", AXISLV)) + "exit.i\n";
    // The key is pushed before the map for the same reason: the map is the first argument.
    auto field = [](const char* key) {
        return std::string("push.s \"") + key + "\"\nconv.s.v\npush.v builtin.$async_load\ncall.i ds_map_find_value, 2\n";
    };
    std::string event = field("event_type") + "push.s \" \"\nadd.s.v\n" + field("pad_index") +
                        "call.i string, 1\nadd.v.v\ncall.i show_debug_message, 1\npopz.v\nexit.i\n";
    gamebuild::GameFile file;
    int stepCode = file.AddAsm("Object_obj_pad_Step_0", step);
    int eventCode = file.AddAsm("Object_obj_pad_Other_75", event);
    gamebuild::FileObject object;
    object.name = "obj_pad";
    // The numbers match the code names above: event 3, 0 is Step_0 and event 7, 75 is Other_75.
    object.events = {{3, 0, stepCode}, {7, 75, eventCode}};
    file.objects = {object};
    gamebuild::FileRoom room;
    room.name = "rm_pad";
    room.instances = {{0, 0, 0, 100001}};
    ASSERT_NO_FATAL_FAILURE(Start(file, room));
    // The table as the start-up makes it (the registration ran once for
    // the whole test program).
    Gamepad_Reset();
    // A request still queued from the start could add lines of its own to the first step.
    AsyncRequest_FreeAll();
    GamepadInit();

    TickRunner();
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, 15, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    // SDL sets virtual buttons and axes through an open joystick, so the test needs its own
    // handle.
    SDL_Joystick* handle = SDL_JoystickOpen(device);
    TickRunner();
    SDL_JoystickSetVirtualButton(handle, SDL_CONTROLLER_BUTTON_A, 1);
    // SDL's lowest axis value, which is fully up and reads as -1.
    SDL_JoystickSetVirtualAxis(handle, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    TickRunner();
    // A second tick with nothing changed: the button is still down but no longer newly pressed.
    TickRunner();
    SDL_JoystickClose(handle);
    SDL_JoystickDetachVirtual(device);
    TickRunner();
    // A restart announces the connected pads again.
    Run_RequestRestart();
    TickRunner();
    // Seven ticks give six groups of lines, since only one of the two after the restart request
    // prints a step.
    TickRunner();
    std::vector<std::string> said;
    for (const std::string& line : loadertest::Lines()) {
        for (const char* start : {"connected ", "pressed ", "axis ", "gamepad "}) {
            // Matches only at the start of a line and strips the line break, which drops the
            // runner's other output.
            if (line.rfind(start, 0) == 0) said.push_back(line.substr(0, line.find_last_not_of("\n") + 1));
        }
    }
    // The step lines come before the event line in each group. "connected 0" beside "discovered 0"
    // is no conflict: the step asks about pad 1, the event reports pad 0.
    const std::vector<std::string> expected = {
        "connected 0", "pressed 0", "axis 0", "gamepad discovered 0",  // the first step
        "connected 1", "pressed 0", "axis 0", "gamepad discovered 1",  // attached
        "connected 1", "pressed 1", "axis -1",                          // pressed and pushed up
        "connected 1", "pressed 0", "axis -1",                          // held
        "connected 0", "pressed 0", "axis 0", "gamepad lost 1",         // detached
        "connected 0", "pressed 0", "axis 0", "gamepad discovered 0",  // after the restart
    };
    EXPECT_EQ(said, expected);
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

}  // namespace
