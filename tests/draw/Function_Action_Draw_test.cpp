#include "draw/Function_Action_Draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MemoryManager.h"
#include "data/Background.h"
#include "data/Sprite.h"
#include "data/TPageEntry.h"
#include "gfx/Graphics_Texture.h"
#include "gfx/GraphicsDevice.h"
#include "gfx/QuadTestSupport.h"
#include "world/MotionTestSupport.h"
#include "world/Run_Globals.h"
#include "GraphicsReset.h"

using motiontest::ActionTest;
using motiontest::CallReal;
using namespace quadtest;

namespace {

// A 32 x 32 sprite of two frames on page entries, and a 40 x 20 background
// on a page entry, in the running 640 x 480 room.
class DrawActionTest : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        VertexBatch_Reset();
        GR_CullingOff = true;
        // The frames side by side on one page, the background on another.
        int page = GR_Texture_Create(64, 32, false, false, GR_TEXTURE_FORMAT_32BIT);
        frames_[0] = PageEntry(page, 0, 0, 32, 32);
        frames_[1] = PageEntry(page, 32, 0, 32, 32);
        page_ = PageEntry(GR_Texture_Create(64, 32, false, false, GR_TEXTURE_FORMAT_32BIT), 0, 0, 40, 20);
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
        GraphicsTest_Reset();
        GR_CullingOff = false;
        Run_InitGlobals();
        ActionTest::TearDown();
    }

    // Where each queued quad was drawn (its top-left), and which frame.
    struct Drawn {
        int frame;
        float x, y;
        uint32_t colour;
    };
    static std::vector<Drawn> Quads()
    {
        std::vector<Drawn> drawn;
        for (const VertexPosColourUV& v : QueuedQuads()) drawn.push_back({(int)(v.u * 2 + 0.5f), v.x, v.y, v.colour});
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
        VertexBatch_Reset();
        Run_Lives = c.lives;
        Argument_Relative = c.relative ? 1 : 0;
        CallReal(F_ActionDrawLifeImages, self, {10, 20, (double)sprite_});
        std::vector<Drawn> drawn = Quads();
        ASSERT_EQ(drawn.size(), c.xs.size()) << c.lives;
        for (size_t i = 0; i < drawn.size(); i++) {
            EXPECT_EQ(drawn[i].frame, 0);
            EXPECT_EQ(drawn[i].x, c.xs[i]) << c.lives;
            EXPECT_EQ(drawn[i].y, c.y) << c.lives;
            EXPECT_EQ(drawn[i].colour, 0xFFFFFFFFu);
        }
    }
    Argument_Relative = 0;
    VertexBatch_Reset();
    Run_Lives = 3;
    CallReal(F_ActionDrawLifeImages, self, {10, 20, 9});  // no such sprite: nothing, no error
    EXPECT_EQ(QueuedCount(), 0);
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
    std::vector<Drawn> drawn = Quads();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].frame, 0);
    EXPECT_EQ(drawn[1].frame, 1);
    EXPECT_EQ(drawn[2].frame, 0);
    EXPECT_EQ(drawn[2].x, 105.0f);
    EXPECT_EQ(drawn[2].y, 56.0f);
    // An image index past any integer draws the first frame.
    VertexBatch_Reset();
    self->imageIndex = 1e20f;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, -1});
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].frame, 0);

    VertexBatch_Reset();
    CallReal(F_ActionDrawBackground, self, {(double)background_, 7, 8, 0});
    ASSERT_EQ(QueuedCount(), 6);
    EXPECT_EQ(Quads()[0].x, 7.0f);
    EXPECT_EQ(Quads()[0].y, 8.0f);
    // Tiled both ways over the view 0..640 x 0..480 from (107, 58): pitch
    // 40 x 20, so the first tile's bottom-left is at (107 mod 40 - 40, 58
    // mod 20 - 20 + 20).
    const int32_t bounds[4] = {0, 0, 640, 480};
    memcpy(GR_ViewBounds, bounds, sizeof bounds);
    VertexBatch_Reset();
    Argument_Relative = 1;
    CallReal(F_ActionDrawBackground, self, {(double)background_, 7, 8, 1});
    Argument_Relative = 0;
    int columns = (int)((39.0f + 640) / 40 + 2), rows = (int)((19.0f + 480) / 20 + 2);
    ASSERT_EQ(QueuedCount(), columns * rows * 6);
    EXPECT_EQ(Queued()[0].x, -13.0f);
    EXPECT_EQ(Queued()[0].y, 18.0f);

    VertexBatch_Reset();
    CallReal(F_ActionDrawSprite, self, {9, 0, 0, 0});
    EXPECT_STREQ(LastError(), "Trying to draw a non-existing sprite.");
    CallReal(F_ActionDrawBackground, self, {9, 0, 0, 0});
    EXPECT_STREQ(LastError(), "Trying to draw a non-existing background.");
    EXPECT_EQ(QueuedCount(), 0);
}

}  // namespace
