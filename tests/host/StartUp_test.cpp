#include "host/StartUp.h"

#include <gtest/gtest.h>

#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "data/TPageEntry.h"
#include "gfx/Font_Class.h"
#include "gfx/Graphics.h"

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

}  // namespace
