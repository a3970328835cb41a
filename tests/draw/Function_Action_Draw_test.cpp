#include "draw/Function_Action_Draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/MemoryManager.h"
#include "data/Background.h"
#include "data/Sprite.h"
#include "data/TPageEntry.h"
#include "gfx/Graphics.h"
#include "world/MotionTestSupport.h"
#include "world/Run_Globals.h"

using motiontest::ActionTest;
using motiontest::CallReal;

namespace {

// A 32 x 32 sprite of two frames on page entries, and a 40 x 20 background
// on a page entry, in the running 640 x 480 room.
class DrawActionTest : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        GR_ClearDrawCalls();
        GR_CullingOff = true;
        sprite_ = Sprite_AddNamed("spr");
        CSprite* sprite = Sprite_Get(sprite_);
        sprite->width = sprite->height = 32;
        sprite->frameCount = 2;
        sprite->pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * 2);
        sprite->pageEntries[0] = &frames_[0];
        sprite->pageEntries[1] = &frames_[1];
        background_ = Background_AddEmpty();
        CBackground* record = Background_Get(background_);
        record->width = 40;
        record->height = 20;
        record->pageEntry = &page_;
    }

    void TearDown() override
    {
        Sprite_FreeAll();
        Background_FreeAll();
        GR_ClearDrawCalls();
        GR_CullingOff = false;
        Run_InitGlobals();
        ActionTest::TearDown();
    }

    // Where each recorded call drew (its x, y), and from which page entry.
    struct Drawn {
        const TPageEntry* entry;
        float x, y;
    };
    static std::vector<Drawn> Calls(int xArg, int yArg)
    {
        std::vector<Drawn> drawn;
        for (int i = 0; i < GR_DrawCallCount(); i++) {
            const GRDrawCall* call = GR_GetDrawCall(i);
            drawn.push_back({call->entry, call->args[xArg], call->args[yArg]});
        }
        return drawn;
    }

    TPageEntry frames_[2] = {};
    TPageEntry page_ = {};
    int sprite_ = -1;
    int background_ = -1;
};

TEST_F(DrawActionTest, LifeImagesDrawOneFramePerLife)
{
    CInstance* self = Add(1, 100, 50);
    struct Case {
        int lives;
        bool relative;
        std::vector<float> xs;
        float y;
    } cases[] = {
        {3, false, {10, 42, 74}, 20},
        {1, true, {110}, 70},
        {0, false, {}, 0},
        {-1, false, {}, 0},
    };
    for (const Case& c : cases) {
        GR_ClearDrawCalls();
        Run_Lives = c.lives;
        Argument_Relative = c.relative ? 1 : 0;
        CallReal(F_ActionDrawLifeImages, self, {10, 20, (double)sprite_});
        std::vector<Drawn> drawn = Calls(2, 3);  // an extended draw: origin, then x and y
        ASSERT_EQ(drawn.size(), c.xs.size()) << c.lives;
        for (size_t i = 0; i < drawn.size(); i++) {
            EXPECT_EQ(drawn[i].entry, &frames_[0]);
            EXPECT_EQ(drawn[i].x, c.xs[i]) << c.lives;
            EXPECT_EQ(drawn[i].y, c.y) << c.lives;
            EXPECT_EQ(GR_GetDrawCall((int)i)->colours[0], 0xFFFFFFu);
        }
    }
    Argument_Relative = 0;
    GR_ClearDrawCalls();
    Run_Lives = 3;
    CallReal(F_ActionDrawLifeImages, self, {10, 20, 9});  // no such sprite: nothing, no error
    EXPECT_EQ(GR_DrawCallCount(), 0);
    EXPECT_STREQ(LastError(), "");
}

TEST_F(DrawActionTest, SpritesAndBackgroundsDrawAtTheirPlaces)
{
    CInstance* self = Add(1, 100, 50);
    self->imageIndex = 1.75f;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, 0});
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, -1});  // self's frame, truncated
    Argument_Relative = 1;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, 2});  // wraps to frame 0
    Argument_Relative = 0;
    std::vector<Drawn> drawn = Calls(2, 3);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].entry, &frames_[0]);
    EXPECT_EQ(drawn[1].entry, &frames_[1]);
    EXPECT_EQ(drawn[2].entry, &frames_[0]);
    EXPECT_EQ(drawn[2].x, 105.0f);
    EXPECT_EQ(drawn[2].y, 56.0f);
    // An image index past any integer draws the first frame.
    GR_ClearDrawCalls();
    self->imageIndex = 1e20f;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, -1});
    ASSERT_EQ(GR_DrawCallCount(), 1);
    EXPECT_EQ(GR_GetDrawCall(0)->entry, &frames_[0]);

    GR_ClearDrawCalls();
    CallReal(F_ActionDrawBackground, self, {(double)background_, 7, 8, 0});
    Argument_Relative = 1;
    CallReal(F_ActionDrawBackground, self, {(double)background_, 7, 8, 1});
    Argument_Relative = 0;
    ASSERT_EQ(GR_DrawCallCount(), 2);
    const GRDrawCall* plain = GR_GetDrawCall(0);
    EXPECT_EQ(plain->kind, GR_DRAW_EXT);
    EXPECT_EQ(plain->args[2], 7.0f);
    EXPECT_EQ(plain->args[3], 8.0f);
    const GRDrawCall* tiled = GR_GetDrawCall(1);
    ASSERT_EQ(tiled->kind, GR_DRAW_TILED);
    EXPECT_TRUE(tiled->htiled && tiled->vtiled);
    // x origin, y origin, x, y, xscale, yscale, then the room's area.
    std::vector<float> args(tiled->args, tiled->args + tiled->argCount);
    EXPECT_EQ(args, (std::vector<float>{0, 0, 107, 58, 1, 1, 0, 0, 640, 480, 1}));

    GR_ClearDrawCalls();
    CallReal(F_ActionDrawSprite, self, {9, 0, 0, 0});
    EXPECT_STREQ(LastError(), "Trying to draw a non-existing sprite.");
    CallReal(F_ActionDrawBackground, self, {9, 0, 0, 0});
    EXPECT_STREQ(LastError(), "Trying to draw a non-existing background.");
    EXPECT_EQ(GR_DrawCallCount(), 0);
}

}  // namespace
