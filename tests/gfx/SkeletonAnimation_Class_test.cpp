#include "gfx/SkeletonAnimation_Class.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "draw/Room_Draw.h"
#include "gamebuild/SkeletonFixture.h"
#include "gfx/QuadTestSupport.h"
#include "GLTestContext.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "image/ImageFixtures.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/WorldTestSupport.h"

namespace {

const uint32_t BLACK = 0xFF000000u;
using gamebuild::SKELETON_BLUE;
using gamebuild::SKELETON_RED;

// A skeleton sprite's data read from the writer's block of the test skeleton.
struct BlockSkeleton {
    std::vector<uint8_t> body = gamebuild::SkeletonSpriteBody(gamebuild::TestSkeleton());
    CSkeletonSprite sprite;

    bool Read()
    {
        const uint8_t* words = body.data() + 4;
        auto word = [words](int i) {
            return (uint32_t)words[4 * i] | (uint32_t)words[4 * i + 1] << 8 | (uint32_t)words[4 * i + 2] << 16 |
                   (uint32_t)words[4 * i + 3] << 24;
        };
        return sprite.CreateFromMemory(body.data() + 24, body.size() - 24, word(0), word(1), word(2), word(3),
                                       word(4));
    }
};

class SkeletonTest : public ::testing::Test {
protected:
    BlockSkeleton block_;
    DebugConsoleCapture console_;

    void SetUp() override
    {
        ASSERT_TRUE(GLTest_StartDrawing(64, 64, BLACK));
        GameHeader_SetLayerModel(false);
        Current_Room = nullptr;  // 30 frames a second
        spBone_setYDown(1);  // as every drawing entry point sets it
        ASSERT_TRUE(block_.Read());
    }

    void TearDown() override
    {
        block_.sprite.Destroy();
        GLTest_EndDrawing();
        GameHeader_Reset();
    }

    CSkeletonSprite* Sprite() { return &block_.sprite; }

    static float TrackTime(CSkeletonInstance& state)
    {
        const spTrackEntry* entry = spAnimationState_getCurrent(state.state, 0);
        return entry ? entry->time : -1.0f;
    }

    static uint32_t PixelAt(int x, int y)
    {
        VertexBatch_Flush();
        return GLTest_ScreenPixel(x, y);
    }
};

TEST_F(SkeletonTest, TheBlockReadsIntoBonesSlotsSkinsAndAnimations)
{
    const spSkeletonData* data = Sprite()->data;
    ASSERT_TRUE(Sprite()->IsValid());
    EXPECT_EQ(data->bonesCount, 2);
    EXPECT_EQ(data->slotsCount, 2);
    EXPECT_EQ(data->skinsCount, 4);
    ASSERT_EQ(data->animationsCount, 2);
    EXPECT_STREQ(data->animations[0]->name, "turn");
    // The page took the embedded image as a texture.
    ASSERT_NE(Sprite()->atlas->pages, nullptr);
    EXPECT_NE(Sprite()->atlas->pages->textureId, 0);
    EXPECT_EQ(Sprite()->atlas->pages->width, 32);
    // The block's bytes stay scrambled: they read again.
    BlockSkeleton again;
    again.body = block_.body;
    EXPECT_TRUE(again.Read());
}

// The arm (red, or blue in skin "blue") lies along x from the origin; the
// "turn" animation has it at 90 degrees from frame 15 of 30, which with
// y down points it up the screen. A negative xscale mirrors it.
TEST_F(SkeletonTest, TheAttachmentIsDrawnWhereThePoseTransformPutsIt)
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

TEST_F(SkeletonTest, TheDrawColourMultipliesTheAttachment)
{
    Skeleton_Draw(Sprite(), nullptr, nullptr, 0, 0x000000, nullptr, 32, 32, 1, 1, 0, 1);
    EXPECT_EQ(PixelAt(44, 32), BLACK);
    Skeleton_DrawTime(Sprite(), "turn", "blue", 0.5f, 0xFFFFFF, 32, 32, 1, 1, 0, 1);
    EXPECT_EQ(PixelAt(32, 20), SKELETON_BLUE);
}

// The bounds' box (22, 22)..(42, 42) and the hit box's edges, in the draw
// colour.
TEST_F(SkeletonTest, CollisionDrawingOutlinesTheBoundingPolygons)
{
    GR_SetColour(0xFFFFFF);
    Skeleton_DrawCollision(Sprite(), nullptr, 0, 32, 32, 1, 1, 0);
    auto lit = [](int x, int y) { return PixelAt(x, y) != BLACK || PixelAt(x - 1, y) != BLACK; };
    EXPECT_TRUE(lit(22, 32));
    EXPECT_TRUE(lit(43, 32));
    EXPECT_EQ(PixelAt(32, 32), BLACK);
    EXPECT_EQ(PixelAt(44, 32), BLACK);  // no attachment is drawn
}

TEST_F(SkeletonTest, PosingAdvancesForwardByTheFramesBetween)
{
    CSkeletonInstance state(Sprite());
    ASSERT_EQ(state.GetFrameCount(), 30);
    state.Pose(10, nullptr, 5, 5, 1, 1, 0);
    EXPECT_NEAR(TrackTime(state), 10.0f / 30, 1e-5);
    // The same pose again does not advance.
    state.Pose(10, nullptr, 5, 5, 1, 1, 0);
    EXPECT_NEAR(TrackTime(state), 10.0f / 30, 1e-5);
    // Back to frame 3 goes forward around the loop: 23 frames.
    state.Pose(3, nullptr, 5, 5, 1, 1, 0);
    EXPECT_NEAR(TrackTime(state), 33.0f / 30, 1e-5);
    // A moved skeleton on the same frame is placed again without advancing.
    state.Pose(3, nullptr, 7, 5, 1, 1, 0);
    EXPECT_NEAR(TrackTime(state), 33.0f / 30, 1e-5);
    EXPECT_EQ(state.skeleton->x, 7.0f);
}

TEST_F(SkeletonTest, ANegativeScaleFlipsAndKeepsTheRootScalePositive)
{
    CSkeletonInstance state(Sprite());
    state.Pose(1, nullptr, 0, 0, -2, 3, 45);
    EXPECT_TRUE(state.skeleton->flipX);
    EXPECT_FALSE(state.skeleton->flipY);
    EXPECT_EQ(state.skeleton->root->scaleX, 2.0f);
    EXPECT_EQ(state.skeleton->root->scaleY, 3.0f);
    EXPECT_EQ(state.skeleton->root->rotation, 45.0f);
}

TEST_F(SkeletonTest, TheBoundingBoxIsThereOnlyOnceAPoseGaveIt)
{
    CSkeletonInstance state(Sprite());
    int32_t box[4] = {-1, -1, -1, -1};
    EXPECT_EQ(state.GetBoundingBox(box, 0, 32, 32, 1, 1, 0), 0);
    EXPECT_EQ(box[0], -1);
    state.Pose(1, nullptr, 32, 32, 1, 1, 0);
    ASSERT_EQ(state.GetBoundingBox(box, 1, 32, 32, 1, 1, 0), 1);
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{22, 22, 42, 42}));
}

TEST_F(SkeletonTest, AnimationsSkinsAndAttachmentsByName)
{
    CSkeletonInstance state(Sprite());
    EXPECT_STREQ(state.GetAnimation(0), "turn");
    EXPECT_STREQ(state.GetAnimation(1), "");
    state.SetAnimation("wave");
    EXPECT_STREQ(state.GetAnimation(0), "wave");
    EXPECT_EQ(state.GetFrameCount(), 60);
    state.SetAnimation("nothing");
    EXPECT_STREQ(state.GetAnimation(0), "wave");
    state.SetAnimationExt(nullptr, 1);  // other tracks need a name
    EXPECT_STREQ(state.GetAnimation(1), "");
    state.SetAnimationExt("turn", 1);
    EXPECT_STREQ(state.GetAnimation(1), "turn");
    EXPECT_STREQ(state.GetAnimation(0), "wave");
    state.ClearAnimation(1);
    EXPECT_STREQ(state.GetAnimation(1), "");
    state.SetAnimation(nullptr);
    EXPECT_STREQ(state.GetAnimation(0), "turn");

    EXPECT_FLOAT_EQ(Skeleton_GetAnimationDuration(&state, "wave"), 2.0f);
    console_.text.clear();
    EXPECT_EQ(Skeleton_GetAnimationDuration(&state, "run"), 0.0f);
    EXPECT_EQ(console_.text, "WARNING: Could not find animation \"run\"\n");

    EXPECT_STREQ(state.GetSkin(), "default");
    state.SetSkin("blue");
    EXPECT_STREQ(state.GetSkin(), "blue");
    state.SetSkin(nullptr);
    EXPECT_STREQ(state.GetSkin(), "default");

    EXPECT_STREQ(state.GetAttachment("hitbox"), "box");
    EXPECT_EQ(state.SetAttachment("hitbox", nullptr), 1);
    EXPECT_STREQ(state.GetAttachment("hitbox"), "");
    EXPECT_EQ(state.SetAttachment("hitbox", "box"), 1);
    EXPECT_STREQ(state.GetAttachment("hitbox"), "box");
    EXPECT_EQ(state.SetAttachment("hitbox", "nothing"), 0);
    EXPECT_STREQ(state.GetAttachment("hitbox"), "box");
    EXPECT_EQ(state.SetAttachment("nowhere", "box"), 0);
    EXPECT_STREQ(state.GetAttachment("nowhere"), "");
}

// A sprite frame made into an attachment: a 8 x 4 frame of a page entry
// at (8, 4) on a 16 x 16 green texture.
TEST_F(SkeletonTest, ACreatedAttachmentIsFoundByNameAndDrawsItsFrame)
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
    state.Pose(0, nullptr, 32, 32, 1, 1, 0);  // the setup pose
    state.Draw(0xFFFFFF, 1);
    // 16 x 8 about (44, 32).
    EXPECT_EQ(PixelAt(38, 30), GREEN);
    EXPECT_EQ(PixelAt(50, 34), GREEN);
    EXPECT_EQ(PixelAt(44, 38), BLACK);

    // A copy makes the attachment again and wears it.
    CSkeletonInstance copy(Sprite());
    copy.Assign(&state);
    EXPECT_EQ(copy.createdCount, 1);
    EXPECT_STREQ(copy.GetAttachment("arm"), "made");

    CSprite empty;
    empty.name = "spr_empty";
    console_.text.clear();
    state.CreateAttachment("none", &empty, 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(state.createdCount, 1);
    EXPECT_EQ(console_.text, "ERROR: Sprite 'spr_empty' is not valid for use as an attachment\n");
}

TEST_F(SkeletonTest, ACopyTakesTracksSkinMixesAndThePose)
{
    CSkeletonInstance state(Sprite());
    state.SetAnimation("wave");
    state.SetAnimationExt("turn", 2);
    state.SetSkin("blue");
    state.SetMix("turn", "wave", 0.25f);
    state.drawCollision = true;
    state.Pose(12, nullptr, 40, 30, 1, 1, 10);

    CSkeletonInstance copy(Sprite());
    copy.Assign(&state);
    EXPECT_STREQ(copy.GetAnimation(0), "wave");
    EXPECT_STREQ(copy.GetAnimation(2), "turn");
    EXPECT_STREQ(copy.GetSkin(), "blue");
    EXPECT_TRUE(copy.drawCollision);
    EXPECT_EQ(copy.lastFrame, 12);
    EXPECT_EQ(copy.skeleton->x, 40.0f);
    EXPECT_EQ(copy.skeleton->root->rotation, 10.0f);
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(copy.stateData, spSkeletonData_findAnimation(copy.data, "turn"),
                                                spSkeletonData_findAnimation(copy.data, "wave")),
                    0.25f);
}

// An instance makes its state on first use, remakes it with a new sprite,
// counts its frames by the animation and copies it.
TEST_F(SkeletonTest, InstancesHoldTheirOwnState)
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

}  // namespace

namespace {

class SkeletonEventTest : public worldtest::WorldTest {
protected:
    BlockSkeleton block_;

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
    state.Pose(0, self, 32, 32, 1, 1, 0);
    state.Pose(0, self, 32, 32, 1, 1, 0);
    ASSERT_EQ(worldtest::Calls().size(), 2u);
    EXPECT_EQ(worldtest::Calls()[0].type, EVENT_OTHER);
    EXPECT_EQ(worldtest::Calls()[0].subtype, 58);
    EXPECT_EQ(worldtest::Calls()[1].self, 100001);
    state.Draw(0xFFFFFF, 1);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(32, 20), SKELETON_RED);
    EXPECT_EQ(GLTest_ScreenPixel(44, 32), BLACK);
}

}  // namespace
