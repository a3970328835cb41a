#include "draw/Background_Draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/Background.h"
#include "data/TPageEntry.h"
#include "gfx/Graphics.h"

namespace {

const float RADIANS_OF_90 = 90 * 3.1415927f / 180.0f;

class BackgroundDrawTest : public ::testing::Test {
protected:
    TPageEntry entry_ = {};
    CBackground paged_ = {};
    CBackground owned_ = {};

    void SetUp() override
    {
        GR_ClearDrawCalls();
        paged_.width = 40;
        paged_.height = 20;
        paged_.texture = -1;
        paged_.pageEntry = &entry_;
        owned_.width = 40;
        owned_.height = 20;
        owned_.texture = GR_Texture_Create(40, 20, false, false, GR_TEXTURE_FORMAT_32BIT);
    }

    void TearDown() override
    {
        GR_Reset();
    }

    static std::vector<float> Args(int call)
    {
        const GRDrawCall* recorded = GR_GetDrawCall(call);
        return recorded ? std::vector<float>(recorded->args, recorded->args + recorded->argCount) : std::vector<float>{};
    }
};

// Every operation on both kinds of record: the page entry goes to the entry
// drawer, the texture to the texture drawer, with the same arguments.
TEST_F(BackgroundDrawTest, EachOperationHandsItsArgumentsToTheDrawerOfItsKind)
{
    struct Case {
        const char* name;
        void (*draw)(const CBackground*);
        GRDrawKind kind;
        uint32_t colour;
        std::vector<float> args;
    } cases[] = {
        {"plain", [](const CBackground* r) { Background_Draw(r, 3, 4); }, GR_DRAW_PLAIN, 0, {3, 4}},
        {"ext",
         [](const CBackground* r) { Background_DrawExt(r, 0x0000FF, 5, 6, 2, 3, 90, 0.5f); },
         GR_DRAW_EXT,
         0x0000FF,
         {0, 0, 5, 6, 2, 3, RADIANS_OF_90, 0.5f}},
        {"stretched",
         [](const CBackground* r) { Background_DrawStretched(r, 0x00FF00, 1, 2, 80, 10, 1); },
         GR_DRAW_EXT,
         0x00FF00,
         {0, 0, 1, 2, 2, 0.5f, 0, 1}},
        {"part",
         [](const CBackground* r) { Background_DrawPart(r, 0xFF0000, 1, 2, 3, 4, 5, 6, 7, 8, 0.25f); },
         GR_DRAW_PART,
         0xFF0000,
         {1, 2, 3, 4, 5, 6, 7, 8, 0, 0.25f}},
        {"general",
         [](const CBackground* r) { Background_DrawGeneral(r, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 90, 1); },
         GR_DRAW_GENERAL,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, RADIANS_OF_90, 1}},
        {"tiled",
         [](const CBackground* r) { Background_DrawTiled(r, true, false, 0xABCDEF, 1, 2, 3, 4, 0, 0, 640, 480, 1); },
         GR_DRAW_TILED,
         0xABCDEF,
         {0, 0, 1, 2, 3, 4, 0, 0, 640, 480, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_ClearDrawCalls();
        c.draw(&paged_);
        c.draw(&owned_);
        ASSERT_EQ(GR_DrawCallCount(), 2);
        for (int i = 0; i < 2; i++) {
            const GRDrawCall* call = GR_GetDrawCall(i);
            EXPECT_EQ(call->kind, c.kind);
            EXPECT_EQ(call->entry, i == 0 ? &entry_ : nullptr);
            EXPECT_EQ(call->texture, i == 0 ? -1 : owned_.texture);
            if (c.kind != GR_DRAW_PLAIN) EXPECT_EQ(call->colours[0], c.colour);
            EXPECT_EQ(Args(i), c.args);
        }
    }
    const GRDrawCall* tiled = GR_GetDrawCall(1);
    EXPECT_TRUE(tiled->htiled);
    EXPECT_FALSE(tiled->vtiled);
}

TEST_F(BackgroundDrawTest, StretchedDrawsNothingWithoutSizeAndEmptyRecordsDrawNothing)
{
    CBackground empty = {};
    empty.texture = -1;
    Background_DrawStretched(&owned_, 0, 0, 0, 0, 10, 1);
    Background_DrawStretched(&owned_, 0, 0, 0, 10, -1, 1);
    Background_DrawStretched(&empty, 0, 0, 0, 10, 10, 1);
    Background_Draw(&empty, 0, 0);
    Background_DrawExt(&empty, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(GR_DrawCallCount(), 0);
}

}  // namespace
