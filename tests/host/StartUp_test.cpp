#include "host/StartUp.h"

#include <gtest/gtest.h>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Sprite.h"
#include "gfx/Font_Class.h"
#include "gfx/Gfx.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GPU.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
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

    // Frames draw into the batch: frame 1 at its trim offset, frame 0 as a
    // part with its corner colours; a missing sprite draws nothing.
    int texture = GR_Texture_Create(8, 8, false, false, GR_TEXTURE_FORMAT_32BIT);
    ASSERT_GE(texture, 0);
    for (TPageEntry& entry : entries) {
        entry.texture = (int16_t)texture;
        entry.cropWidth = entry.cropHeight = 4;
    }
    VertexBatch_Reset();
    g_GPU.device.cullingOff = true;
    const uint32_t colours[4] = {1, 2, 3, 4};
    Font_SpriteHooks.draw(index, 1, 5, 6, 1, 1, 0, 0xFF, 1);
    Font_SpriteHooks.drawGeneral(index, 0, 0, 0, 4, 4, 5, 6, 1, 1, 0, colours, 1);
    Font_SpriteHooks.draw(index + 1, 0, 5, 6, 1, 1, 0, 0xFF, 1);
    ASSERT_EQ(g_GPU.batch.count, 12);
    const auto* v = (const VertexPosColourUV*)g_GPU.batch.vertices;
    EXPECT_EQ(v[0].x, 7);
    EXPECT_EQ(v[0].y, 6);
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);
    EXPECT_EQ(v[6].x, 5);
    EXPECT_EQ(v[10].colour, 0xFF000004u);
    g_GPU.device.cullingOff = false;
    VertexBatch_Reset();
    GR_Texture_FreeAll();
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
    g_Gfx.window.windowWidth = g_Gfx.window.appSurfaceWidth = 200;
    g_Gfx.window.windowHeight = g_Gfx.window.appSurfaceHeight = 100;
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
