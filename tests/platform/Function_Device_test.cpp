#include "platform/Function_Device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/DeviceTable.h"
#include "core/ValueTestSupport.h"
#include "draw/GameDrawTestSupport.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GraphicsDevice.h"
#include "host/Runner_Reset.h"
#include "platform/Device.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "world/InputState.h"

namespace {

const RoomGUISettings GUI_START = {-1, -1, 0, ROOM_GUI_OFFSET_UNSET, ROOM_GUI_OFFSET_UNSET, 1.0f, 1.0f};

struct DeviceFunctionsTest : ::testing::Test {
    void SetUp() override
    {
        Runner_ResetAll();
        Room_GUI = GUI_START;
    }
    void TearDown() override
    {
        Runner_ResetAll();
        Device_SetTilt(0, 0, 0);
    }

    // A display of the size with, when the surface size is given, that
    // application surface drawn with its aspect ratio kept.
    static void Display(int width, int height, int surfaceWidth = -1, int surfaceHeight = -1)
    {
        GR_Window().displayWidth = width;
        GR_Window().displayHeight = height;
        GR_Window().appSurfaceWidth = surfaceWidth;
        GR_Window().appSurfaceHeight = surfaceHeight;
        GR_Device().keepAspect = surfaceWidth > 0 ? 1 : 0;
    }
};

// Raw positions onto the GUI, on plain and letterboxed (pillarboxed)
// displays, without and with a GUI size; the expected values are worked
// out from the bars the fixture makes.
TEST_F(DeviceFunctionsTest, PointerPositionsMapOntoTheGUI)
{
    struct Case {
        int displayW, displayH, surfaceW, surfaceH;
        int guiW, guiH;
        int rawX, rawY;
        double x, y;
    };
    const Case cases[] = {
        // No bars, no GUI size: the raw position.
        {1024, 768, -1, -1, -1, -1, 300, 200, 300, 200},
        // No bars, a GUI of half the display.
        {1024, 768, -1, -1, 512, 384, 301, 201, 150, 100},
        // Bars of 100 at the sides (936 x 640 on 1136 x 640), GUI 480 x 320:
        // x floor(468 * 480 / 936) = 240, y floor(320 * 320 / 640) = 160.
        {1136, 640, 936, 640, 480, 320, 568, 320, 240, 160},
        // The same bars without a GUI size: less the bar only.
        {1136, 640, 936, 640, -1, -1, 568, 320, 468, 320},
        // Bars of 100 above and below (640 x 936 on 640 x 1136): y
        // floor(468 * 480 / 936) = 240.
        {640, 1136, 640, 936, 320, 480, 320, 568, 160, 240},
        // Left of the bar: negative, floored.
        {1136, 640, 936, 640, 480, 320, 99, 0, -1, 0},
        // A GUI larger than the display.
        {800, 600, -1, -1, 1600, 1200, 799, 599, 1598, 1198},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.displayW) + "x" + std::to_string(c.displayH) + " gui " +
                     std::to_string(c.guiW) + " raw " + std::to_string(c.rawX));
        Display(c.displayW, c.displayH, c.surfaceW, c.surfaceH);
        Room_GUI.width = c.guiW;
        Room_GUI.height = c.guiH;
        IO_DeviceMouseX[4] = c.rawX;
        IO_DeviceMouseY[4] = c.rawY;
        EXPECT_EQ(BuiltinReals(F_DeviceMouseXToGui, {4}), c.x);
        EXPECT_EQ(BuiltinReals(F_DeviceMouseYToGui, {4}), c.y);
        EXPECT_EQ(BuiltinReals(F_DeviceMouseRawX, {4}), c.rawX);
        EXPECT_EQ(BuiltinReals(F_DeviceMouseRawY, {4}), c.rawY);
    }
}

// A device outside 0..9 leaves the GUI result as it was and reads 0 raw; a
// display no wider than its bars does not divide by nothing.
TEST_F(DeviceFunctionsTest, OtherDevicesLeaveTheResultAndEmptySpansDoNotDivide)
{
    for (int device : {-1, 10, 1000}) {
        for (BuiltinFunctionProc function : {F_DeviceMouseXToGui, F_DeviceMouseYToGui}) {
            RValue result = {};
            RValue_SetReal(&result, 77);
            RValue arg = {};
            RValue_SetReal(&arg, device);
            function(&result, nullptr, nullptr, 1, &arg);
            EXPECT_EQ(result.val, 77) << device;
        }
        EXPECT_EQ(BuiltinReals(F_DeviceMouseRawX, {(double)device}), 0);
        EXPECT_EQ(BuiltinReals(F_DeviceMouseRawY, {(double)device}), 0);
    }
    Display(0, 0);
    Room_GUI.width = 480;
    IO_DeviceMouseX[0] = 12;
    EXPECT_EQ(BuiltinReals(F_DeviceMouseXToGui, {0}), 12);
}

TEST_F(DeviceFunctionsTest, GUISizeAndMaximiseSetTheState)
{
    Display(1136, 640);
    EXPECT_EQ(BuiltinReals(F_DisplayGetGuiWidth, {}), 1136);
    EXPECT_EQ(BuiltinReals(F_DisplayGetGuiHeight, {}), 640);
    Room_GUI.maximise = 1;
    Room_GUI.scaleX = 3;
    Room_GUI.offsetX = 5;
    EXPECT_EQ(BuiltinReals(F_DisplaySetGuiSize, {640, 480}), 0);
    EXPECT_EQ(BuiltinReals(F_DisplayGetGuiWidth, {}), 640);
    EXPECT_EQ(BuiltinReals(F_DisplayGetGuiHeight, {}), 480);
    EXPECT_EQ(Room_GUI.maximise, 0);
    EXPECT_EQ(Room_GUI.scaleX, 1.0f);
    EXPECT_EQ(Room_GUI.offsetX, ROOM_GUI_OFFSET_UNSET);

    struct Case {
        std::vector<double> args;
        float scaleX, scaleY, offsetX, offsetY;
    };
    const float UNSET = ROOM_GUI_OFFSET_UNSET;
    const Case cases[] = {
        {{}, 1, 1, UNSET, UNSET},
        {{2}, 2, 1, UNSET, UNSET},
        {{2, 3}, 2, 3, UNSET, UNSET},
        {{2, 3, 10, 20}, 2, 3, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        Room_GUI.width = 640;
        Room_GUI.offsetX = Room_GUI.offsetY = 99;
        BuiltinReals(F_DisplaySetGuiMaximise, c.args);
        EXPECT_EQ(Room_GUI.maximise, 1);
        EXPECT_EQ(Room_GUI.width, -1);
        EXPECT_EQ(Room_GUI.height, -1);
        EXPECT_EQ(Room_GUI.scaleX, c.scaleX);
        EXPECT_EQ(Room_GUI.scaleY, c.scaleY);
        EXPECT_EQ(Room_GUI.offsetX, c.offsetX);
        EXPECT_EQ(Room_GUI.offsetY, c.offsetY);
        EXPECT_EQ(BuiltinReals(F_DisplayGetGuiWidth, {}), 1136);
    }
}

// Button -1 is any of the three, 0 none of them; the pressed and released
// forms follow the step's edges.
TEST_F(DeviceFunctionsTest, MouseButtonChecksOfADevice)
{
    IO_RawButtons[2] = 2;  // the second button of device 2
    IO_Update();
    struct Case {
        int device, button;
        double down, pressed, released;
    };
    const Case held[] = {
        {2, -1, 1, 1, 0}, {2, 0, 0, 0, 1}, {2, 1, 0, 0, 0}, {2, 2, 1, 1, 0},
        {2, 3, 0, 0, 0},  {2, 4, 0, 0, 0}, {1, -1, 0, 0, 0}, {1, 0, 1, 1, 1},
        {10, 2, 0, 0, 0},
    };
    for (const Case& c : held) {
        SCOPED_TRACE(std::to_string(c.device) + " button " + std::to_string(c.button));
        EXPECT_EQ(BuiltinReals(F_DeviceMouseCheckButton, {(double)c.device, (double)c.button}), c.down);
        EXPECT_EQ(BuiltinReals(F_DeviceMouseCheckButtonPressed, {(double)c.device, (double)c.button}), c.pressed);
        EXPECT_EQ(BuiltinReals(F_DeviceMouseCheckButtonReleased, {(double)c.device, (double)c.button}), c.released);
    }
    IO_RawButtons[2] = 0;
    IO_Update();
    EXPECT_EQ(BuiltinReals(F_DeviceMouseCheckButtonReleased, {2, 2}), 1);
    EXPECT_EQ(BuiltinReals(F_DeviceMouseCheckButtonReleased, {2, -1}), 1);
    EXPECT_EQ(BuiltinReals(F_DeviceMouseCheckButton, {2, 2}), 0);
}

TEST_F(DeviceFunctionsTest, FixedAnswersAndTheKeptValues)
{
    Device_SetTilt(0.25f, -0.5f, 1);
    DeviceTable_SetModel("iPad2,5");
    struct Case {
        BuiltinFunctionProc function;
        double value;
    };
    const Case cases[] = {
        {F_TarnGetPlatform, 3},    {F_TarnGetCPUDetails, 0}, {F_CodeIsCompiled, 0},
        {F_WindowHasFocus, 1},     {F_DeviceGetTiltX, 0.25}, {F_DeviceGetTiltY, -0.5},
        {F_DeviceGetTiltZ, 1},     {F_DeviceIsKeypadOpen, 0}, {F_DisplayGetDpiX, 163},
        {F_DisplayGetDpiY, 163},   {F_TarnGetDevice, (double)DeviceType},
    };
    for (const Case& c : cases) EXPECT_EQ(BuiltinReals(c.function, {}), c.value);
    double before = BuiltinReals(F_GetTimer, {});
    EXPECT_GE(BuiltinReals(F_GetTimer, {}), before);
    EXPECT_EQ(BuiltinReals(F_OsLockOrientation, {0}), 0);
}

// A game run by the runner asks for the device, OS and GUI values.
class DeviceGameTest : public drawtest::GameDrawTest {};

TEST_F(DeviceGameTest, AGameReadsTheDeviceThroughTheRunner)
{
    DeviceTable_SetModel("iPad2,5");
    auto say = [](const std::string& label, const std::string& value) {
        return "push.s \"" + label + " \"\n" + value + "call.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
    };
    auto call = [](const std::string& name) { return "call.i " + name + ", 0\n"; };
    std::string body = say("dpi", call("display_get_dpi_x")) + say("type", "push.v builtin.$os_type\n") +
                       say("browser", "push.v builtin.$os_browser\n") +
                       "push.i 480\nconv.i.v\npush.i 640\nconv.i.v\ncall.i display_set_gui_size, 2\npopz.v\n" +
                       say("gui", call("display_get_gui_width")) + say("language", call("os_get_language")) +
                       say("compiled", call("code_is_compiled")) + "call.i game_end, 0\npopz.v\nexit.i\n";
    gamebuild::GameFile file;
    int code = file.AddAsm("RoomCC_rm_device_Create", body);
    gamebuild::FileRoom room;
    room.name = "rm_device";
    room.code = code;
    ASSERT_NO_FATAL_FAILURE(Start(file, room));
    for (int i = 0; i < 3 && Run_MainLoop; i++) TickRunner();
    for (const char* line : {"dpi 163", "type 3", "browser -1", "gui 640", "compiled 0"}) {
        EXPECT_EQ(LinesWith(line), 1) << line;
    }
    EXPECT_EQ(LinesWith("language "), 1);
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

}  // namespace
