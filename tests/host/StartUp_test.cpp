/*
 * Reads one pointer position through the built-in variable getters and through the event dispatch
 * hook, and expects both to give the same room position.
 */
#include "host/StartUp.h"

#include <gtest/gtest.h>

#include "core/RValue.h"
#include "gfx/Graphics_Window.h"
#include "room/Room.h"
#include "vm/BuiltinVariable.h"
#include "world/EventDispatch.h"
#include "world/InputState.h"
#include "world/Variable_BuiltIn.h"

namespace {

// mouse_x, mouse_y and the mouse events see the pointer through the view
// drawn under it.
TEST(StartUpWiring, TheMouseReachesTheRoomThroughTheDrawnViews)
{
    BuiltinVariables_Init();
    GR_Window_Reset();
    CRoom room;
    Current_Room = &room;
    // Window and surface share one size, so the device position needs no scaling between them.
    GR_Window().windowWidth = GR_Window().appSurfaceWidth = 200;
    GR_Window().windowHeight = GR_Window().appSurfaceHeight = 100;
    room.views[1]->visible = 1;
    GR_Window_SetViewPort(1, -1, -1, 100, 0, 100, 100, 500, 300, 50, 50, 0);
    IO_DeviceMouseX[0] = 150;
    IO_DeviceMouseY[0] = 40;
    RValue value = {};
    g_BuiltinVariables[BuiltinVariable_Find("mouse_x")].getter(nullptr, 0, &value);
    // The port starts at 100 and shows 50 room units over 100 pixels: 500 + (150 - 100) * 50 / 100
    // = 525.
    EXPECT_EQ(value.val, 525);
    g_BuiltinVariables[BuiltinVariable_Find("mouse_y")].getter(nullptr, 0, &value);
    EXPECT_EQ(value.val, 320);
    int32_t x = 0, y = 0;
    DispatchHooks.mouseRoomPosition(&x, &y);
    EXPECT_EQ(x, 525);
    EXPECT_EQ(y, 320);
    // The room is a local, so the global pointer must not outlive it.
    Current_Room = nullptr;
    IO_DeviceMouseX[0] = IO_DeviceMouseY[0] = 0;
    GR_Window_Reset();
}

}  // namespace
