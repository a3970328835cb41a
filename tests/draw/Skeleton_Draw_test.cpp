#include "draw/Skeleton_Draw.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "draw/Room_Draw.h"
#include "gamebuild/SkeletonFixture.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/QuadTestSupport.h"
#include "GLTestContext.h"
#include "gpu/TPageEntry.h"
#include "skeleton/SkeletonAnimation_Class.h"
#include "skeleton/SkeletonBlockFixture.h"
#include "world/CInstance.h"
#include "world/Events.h"
#include "world/WorldTestSupport.h"

namespace {

using gamebuild::SKELETON_BLUE;
using gamebuild::SKELETON_RED;
using skeletontest::BLACK;
using skeletontest::FPS;

class SkeletonDrawTest : public skeletontest::SkeletonBlockTest {};

// The arm (red, or blue in skin "blue") lies along x from the origin; the
// "turn" animation has it at 90 degrees from frame 15 of 30, which with
// y down points it up the screen. A negative xscale mirrors it.
TEST_F(SkeletonDrawTest, TheAttachmentIsDrawnWhereThePoseTransformPutsIt)
{
    struct Case {
        const char* name;
        const char* skin;
        int frame;
        float xscale;
        int onX, onY;    // inside the block
        int offX, offY;  // where the block is not
        uint32_t colour;
    } cases[] = {
        {"setup pose", nullptr, 0, 1, 44, 32, 32, 20, SKELETON_RED},
        {"turned by 90 degrees at frame 15", nullptr, 15, 1, 32, 20, 44, 32, SKELETON_RED},
        {"the other skin", "blue", 0, 1, 44, 32, 32, 20, SKELETON_BLUE},
        {"a mesh", "mesh", 15, 1, 32, 20, 44, 32, SKELETON_RED},
        {"a weighted mesh", "skinned", 15, 1, 32, 20, 44, 32, SKELETON_RED},
        {"mirrored", nullptr, 0, -1, 20, 32, 44, 32, SKELETON_RED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Clear(BLACK, 0, 1, 1.0f);
        Skeleton_Draw(Sprite(), "turn", c.skin, c.frame, 0xFFFFFF, nullptr, 32, 32, c.xscale, 1, 0, 1);
        EXPECT_EQ(PixelAt(c.onX, c.onY), c.colour);
        EXPECT_EQ(PixelAt(c.offX, c.offY), BLACK);
    }
}

TEST_F(SkeletonDrawTest, TheDrawColourMultipliesTheAttachment)
{
    Skeleton_Draw(Sprite(), nullptr, nullptr, 0, 0x000000, nullptr, 32, 32, 1, 1, 0, 1);
    EXPECT_EQ(PixelAt(44, 32), BLACK);
    Skeleton_DrawTime(Sprite(), "turn", "blue", 0.5f, 0xFFFFFF, 32, 32, 1, 1, 0, 1);
    EXPECT_EQ(PixelAt(32, 20), SKELETON_BLUE);
}

// The bounds' box (22, 22)..(42, 42) and the hit box's edges, in the draw
// colour.
TEST_F(SkeletonDrawTest, CollisionDrawingOutlinesTheBoundingPolygons)
{
    GR_SetColour(0xFFFFFF);
    Skeleton_DrawCollision(Sprite(), nullptr, 0, 32, 32, 1, 1, 0);
    auto lit = [](int x, int y) { return PixelAt(x, y) != BLACK || PixelAt(x - 1, y) != BLACK; };
    EXPECT_TRUE(lit(22, 32));
    EXPECT_TRUE(lit(43, 32));
    EXPECT_EQ(PixelAt(32, 32), BLACK);
    EXPECT_EQ(PixelAt(44, 32), BLACK);  // no attachment is drawn
}

// A sprite frame made into an attachment: a 8 x 4 frame of a page entry
// at (8, 4) on a 16 x 16 green texture.
TEST_F(SkeletonDrawTest, ACreatedAttachmentIsFoundByNameAndDrawsItsFrame)
{
    const uint32_t GREEN = 0xFF00FF00u;
    int page = GLTest_Texture(16, 16, [GREEN](int x, int y) { return x >= 8 && y >= 4 && y < 8 ? GREEN : BLACK; });
    TPageEntry entry = quadtest::PageEntry(page, 8, 4, 8, 4);
    CSprite frame;
    frame.name = "spr_frame";
    frame.width = 8;
    frame.height = 4;
    frame.frameCount = 1;
    frame.pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*));
    frame.pageEntries[0] = &entry;

    CSkeletonInstance state(Sprite());
    state.CreateAttachment("made", &frame, 3, 12, 0, 2, 2, 0);
    ASSERT_EQ(state.createdCount, 1);
    EXPECT_EQ(state.SetAttachment("arm", "made"), 1);
    EXPECT_STREQ(state.GetAttachment("arm"), "made");
    state.Pose(0, FPS, 32, 32, 1, 1, 0);  // the setup pose
    Skeleton_DrawState(&state, 0xFFFFFF, 1);
    // 16 x 8 about (44, 32).
    EXPECT_EQ(PixelAt(38, 30), GREEN);
    EXPECT_EQ(PixelAt(50, 34), GREEN);
    EXPECT_EQ(PixelAt(44, 38), BLACK);

    // A copy makes the attachment again and wears it.
    CSkeletonInstance copy(Sprite());
    copy.Assign(&state, FPS);
    EXPECT_EQ(copy.createdCount, 1);
    EXPECT_STREQ(copy.GetAttachment("arm"), "made");

    CSprite empty;
    empty.name = "spr_empty";
    console_.text.clear();
    state.CreateAttachment("none", &empty, 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(state.createdCount, 1);
    EXPECT_EQ(console_.text, "ERROR: Sprite 'spr_empty' is not valid for use as an attachment\n");
}

// An instance makes its state on first use, remakes it with a new sprite,
// counts its frames by the animation and copies it.
TEST_F(SkeletonDrawTest, InstancesHoldTheirOwnState)
{
    int index = Sprite_AddNamed("spr_skeleton");
    CSprite* sprite = Sprite_Get(index);
    sprite->kind = SPRITE_SKELETON;
    sprite->frameCount = SPRITE_SKELETON_FRAMES;
    sprite->skeleton = new CSkeletonSprite();
    ASSERT_TRUE(sprite->skeleton->CreateFromMemory(block_.body.data() + 24, block_.body.size() - 24,
                                                   (uint32_t)gamebuild::TestSkeleton().json.size(),
                                                   (uint32_t)gamebuild::TestSkeleton().atlas.size(),
                                                   (uint32_t)gamebuild::TestSkeleton().png.size(), 32, 16));
    auto* instance = new CInstance(0, 0, 100001, -1, false);
    instance->SetSpriteIndex(index);
    CSkeletonInstance* state = instance->skeleton;
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(instance->GetSkeletonAnimation(), state);
    EXPECT_EQ(instance->GetImageNumber(), 30);
    state->SetAnimation("wave");
    EXPECT_EQ(instance->GetImageNumber(), 60);

    auto* copy = new CInstance(0, 0, 100002, -1, false);
    copy->Assign(instance, false);
    ASSERT_NE(copy->skeleton, nullptr);
    EXPECT_NE(copy->skeleton, state);
    EXPECT_STREQ(copy->skeleton->GetAnimation(0), "wave");

    // The room's default draw poses the instance's own state.
    instance->imageIndex = 15;
    instance->x = instance->y = 32;
    state->SetAnimation("turn");
    Room_DrawInstance(instance);
    EXPECT_EQ(state->lastFrame, 15);
    EXPECT_EQ(PixelAt(32, 20), SKELETON_RED);

    instance->SetSpriteIndex(index);  // a new state, back at the first animation
    ASSERT_NE(instance->skeleton, nullptr);
    EXPECT_STREQ(instance->skeleton->GetAnimation(0), "turn");
    delete copy;
    delete instance;
    Sprite_FreeAll();
}

class SkeletonEventTest : public worldtest::WorldTest {
protected:
    skeletontest::BlockSkeleton block_;

    // After the game is loaded: loading starts the graphics of its own.
    void StartDrawing()
    {
        ASSERT_TRUE(GLTest_StartDrawing(64, 64, BLACK));
        GameHeader_SetLayerModel(false);
        spBone_setYDown(1);  // as every drawing entry point sets it
        ASSERT_TRUE(block_.Read());
    }

    void TearDown() override
    {
        block_.sprite.Destroy();
        GLTest_EndDrawing();
        worldtest::WorldTest::TearDown();
    }
};

// The instance's Animation Update event runs at every pose, after the
// animation and before the world transform: a bone it turns is drawn turned.
TEST_F(SkeletonEventTest, TheAnimationUpdateEventRunsAtEveryPoseBeforeTheWorldTransform)
{
    LoadObjects({{{EVENT_OTHER, 58}}});
    StartDrawing();
    CInstance* self = Make(0, 100001);
    CSkeletonInstance state(&block_.sprite);
    worldtest::Hook() = [&state](CInstance*) { state.skeleton->bones[1]->rotation = 90; };
    Instance_PoseSkeleton(self, &state, 0, 32, 32, 1, 1, 0);
    Instance_PoseSkeleton(self, &state, 0, 32, 32, 1, 1, 0);
    ASSERT_EQ(worldtest::Calls().size(), 2u);
    EXPECT_EQ(worldtest::Calls()[0].type, EVENT_OTHER);
    EXPECT_EQ(worldtest::Calls()[0].subtype, 58);
    EXPECT_EQ(worldtest::Calls()[1].self, 100001);
    Skeleton_DrawState(&state, 0xFFFFFF, 1);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(32, 20), SKELETON_RED);
    EXPECT_EQ(GLTest_ScreenPixel(44, 32), BLACK);
}

}  // namespace
