#include "host/StartUp.h"

#include <gtest/gtest.h>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Sprite.h"
#include "data/TPageEntry.h"
#include "gfx/Font_Class.h"
#include "gfx/Graphics.h"
#include "gfx/Graphics_Window.h"
#include "room/Room.h"
#include "vm/BuiltinVariable.h"
#include "world/EventDispatch.h"
#include "world/IO_Main.h"
#include "world/Variable_BuiltIn.h"

namespace {

// The start-up (run by every test program) hands sprite fonts the sprite
// table: sizes, frame bounds and frame drawing.
TEST(StartUpWiring, SpriteFontsReachTheSpriteTable)
{
    TPageEntry entries[2] = {};
    entries[1].xOffset = 2;
    entries[1].w = 5;
    int index = Sprite_AddNamed("spr_font");
    CSprite* sprite = Sprite_Get(index);
    sprite->width = 8;
    sprite->height = 10;
    sprite->frameCount = 2;
    sprite->pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * 2);
    sprite->pageEntries[0] = &entries[0];
    sprite->pageEntries[1] = &entries[1];

    int frames = 0, width = 0, height = 0;
    ASSERT_TRUE(Font_SpriteHooks.getInfo(index, &frames, &width, &height));
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 10);
    EXPECT_FALSE(Font_SpriteHooks.getInfo(index + 1, &frames, &width, &height));
    int left = -1, right = -1;
    Font_SpriteHooks.getFrameBounds(index, 1, &left, &right);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 7);

    GR_ClearDrawCalls();
    GR_CullingOff = true;
    const uint32_t colours[4] = {1, 2, 3, 4};
    Font_SpriteHooks.draw(index, 1, 5, 6, 1, 1, 0, 0xFF, 1);
    Font_SpriteHooks.drawGeneral(index, 0, 0, 0, 4, 4, 5, 6, 1, 1, 0, colours, 1);
    Font_SpriteHooks.draw(index + 1, 0, 5, 6, 1, 1, 0, 0xFF, 1);
    ASSERT_EQ(GR_DrawCallCount(), 2);
    EXPECT_EQ(GR_GetDrawCall(0)->entry, &entries[1]);
    EXPECT_EQ(GR_GetDrawCall(1)->kind, GR_DRAW_GENERAL);
    EXPECT_EQ(GR_GetDrawCall(1)->colours[3], 4u);
    GR_CullingOff = false;
    GR_ClearDrawCalls();
    Sprite_FreeAll();
}

// mouse_x, mouse_y and the mouse events see the pointer through the view
// drawn under it.
TEST(StartUpWiring, TheMouseReachesTheRoomThroughTheDrawnViews)
{
    BuiltinVariables_Init();
    GR_Window_Reset();
    CRoom room;
    Current_Room = &room;
    WindowWidth = AppSurfaceWidth = 200;
    WindowHeight = AppSurfaceHeight = 100;
    room.views[1]->visible = 1;
    GR_Window_SetViewPort(1, -1, -1, 100, 0, 100, 100, 500, 300, 50, 50, 0);
    IO_DeviceMouseX[0] = 150;
    IO_DeviceMouseY[0] = 40;
    RValue value = {};
    g_BuiltinVariables[BuiltinVariable_Find("mouse_x")].getter(nullptr, 0, &value);
    EXPECT_EQ(value.val, 525);
    g_BuiltinVariables[BuiltinVariable_Find("mouse_y")].getter(nullptr, 0, &value);
    EXPECT_EQ(value.val, 320);
    int32_t x = 0, y = 0;
    DispatchHooks.mouseRoomPosition(&x, &y);
    EXPECT_EQ(x, 525);
    EXPECT_EQ(y, 320);
    Current_Room = nullptr;
    IO_DeviceMouseX[0] = IO_DeviceMouseY[0] = 0;
    GR_Window_Reset();
}

}  // namespace
