/*
 * Checks the sprite and background drawing built-ins by reading back the vertices they leave in
 * the batch, not pixels. The fixture adds a strip of four frames to the world, so the u of a
 * queued quad tells which frame was drawn. A test calls a built-in with an instance and script
 * arguments, then looks at the positions, colours and frames queued or at the last error.
 * Successive calls add to the same batch, so it is reset where a later check must count just its
 * own quads.
 */
#include "draw/Function_Sprite_Draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/GameHeader.h"
#include "draw/Sprite_Draw.h"
#include "draw/SpriteWorld.h"
#include "gfx/Function_Draw.h"
#include "gfx/Graphics_Draw.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"

using motiontest::CallReal;
using namespace quadtest;

namespace {

// The world's sprites and background, and a strip of four 16 x 16 frames
// side by side on one 64 x 16 page.
class SpriteBuiltinTest : public drawtest::SpriteWorld {
protected:
    void SetUp() override
    {
        SpriteWorld::SetUp();
        int page = GR_Texture_Create(64, 16, false, false, GR_TEXTURE_FORMAT_32BIT);
        strip_ = Sprite_AddNamed("strip");
        CSprite* sprite = Sprite_Get(strip_);
        sprite->width = sprite->height = 16;
        sprite->frameCount = 4;
        sprite->pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * 4);
        for (int i = 0; i < 4; i++) {
            // Frame i starts at x = 16 * i of the 64 wide page, so its left edge has u = i / 4.
            stripFrames_[i] = PageEntry(page, i * 16, 0, 16, 16);
            // The sprite keeps pointers into the fixture object, so the entries have to outlive
            // each draw of the strip.
            sprite->pageEntries[i] = &stripFrames_[i];
        }
    }
    void TearDown() override
    {
        // The layer model switch outlasts a test; left on, the next test would have its background
        // indices looked up as sprites.
        GameHeader_SetLayerModel(false);
        SpriteWorld::TearDown();
    }

    // The strip's frame of each queued quad.
    static std::vector<int> StripFrames()
    {
        std::vector<int> frames;
        // The vertex lies on the frame's left edge, so u times 4 is the frame. Adding 0.5 before
        // the cast absorbs rounding: 0.75 * 4 + 0.5 = 3.5 gives frame 3.
        for (const VertexPosColourUV& v : QueuedQuads()) frames.push_back((int)(v.u * 4 + 0.5f));
        return frames;
    }

    TPageEntry stripFrames_[4] = {};
    int strip_ = -1;
};

TEST_F(SpriteBuiltinTest, NegativeImageIndexTakesTheInstancesFrameRoundedDown)
{
    CInstance* self = Add(1, 100, 50);
    struct Case {
        float imageIndex;
        double subimg;
        int frame;
    } cases[] = {
        {2.7f, -1, 2},   // rounded down
        {-0.5f, -1, 3},  // -1 wraps to the last frame
        {1.0f, 0, 0},    // a frame given is used
        {0.0f, 6, 2},    // and wraps
        {1e20f, -1, 0},  // past any integer: the first
    };
    // The five forms share the one argument list below; a form that takes fewer arguments has no
    // use for the tail. The part and general forms get a left of 0, so their quads still start at
    // the frame's left edge and StripFrames can read them.
    const BuiltinFunctionProc forms[] = {F_DrawSprite, F_DrawSpriteExt, F_DrawSpriteStretched, F_DrawSpritePart,
                                         F_DrawSpriteGeneral};
    for (BuiltinFunctionProc form : forms) {
        for (const Case& c : cases) {
            // Emptied for each case, since the check below expects exactly one quad.
            VertexBatch_Reset();
            self->imageIndex = c.imageIndex;
            // Sizes, scales and alphas of 1, white corners.
            CallReal(form, self, {(double)strip_, c.subimg, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0xFFFFFF, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 1});
            std::vector<int> frames = StripFrames();
            ASSERT_EQ(frames.size(), 1u) << c.imageIndex;
            EXPECT_EQ(frames[0], c.frame) << c.imageIndex << " " << c.subimg;
        }
    }
    // The corner-point form takes the index as it is: -1 is the last frame.
    VertexBatch_Reset();
    // A frame of 1 on the instance tells the two rules apart: taking it would draw 1, while
    // wrapping -1 over four frames draws 3.
    self->imageIndex = 1;
    CallReal(F_DrawSpritePos, self, {(double)strip_, -1, 0, 0, 16, 0, 16, 16, 0, 16, 1});
    ASSERT_EQ(StripFrames().size(), 1u);
    EXPECT_EQ(StripFrames()[0], 3);
}

TEST_F(SpriteBuiltinTest, DefaultsAreWhiteAtTheDrawAlpha)
{
    CInstance* self = Add(1, 0, 0);
    GR_SetAlpha(0.5f);
    CallReal(F_DrawSprite, self, {(double)strip_, 0, 4, 6});
    CallReal(F_DrawSpriteStretched, self, {(double)strip_, 0, 4, 6, 32, 8});
    CallReal(F_DrawSpriteExt, self, {(double)strip_, 0, 4, 6, 1, 1, 0, 0x0000FF, 0.25});
    std::vector<VertexPosColourUV> quads = QueuedQuads();
    ASSERT_EQ(quads.size(), 3u);
    // The alpha byte is cut, not rounded: 0.5 * 255 = 127.5 gives 0x7F, and 0.25 * 255 = 63.75
    // gives 0x3F.
    EXPECT_EQ(quads[0].colour, 0x7FFFFFFFu);
    EXPECT_EQ(quads[1].colour, 0x7FFFFFFFu);
    // The alpha argument replaces the draw alpha; the product of both, 0.125, would give 0x1F.
    EXPECT_EQ(quads[2].colour, 0x3F0000FFu);
    EXPECT_EQ(quads[0].x, 4.0f);
    EXPECT_EQ(quads[0].y, 6.0f);
}

TEST_F(SpriteBuiltinTest, CornerIdsMarkAWhiteFramesCornersInTheLowBitsOfRedAndBlue)
{
    CInstance* self = Add(1, 0, 0);
    CallReal(F_ShaderEnableCornerId, self, {1});
    CallReal(F_DrawSprite, self, {(double)strip_, 0, 4, 6});
    // Scaling and turning move the corners but must not change which id each one gets.
    CallReal(F_DrawSpriteExt, self, {(double)strip_, 1, 4, 6, 2, 2, 30, 0xFFFFFF, 1});
    ASSERT_EQ(QueuedCount(), 12);
    // Slots top-left, top-right, bottom-right twice, bottom-left, top-left.
    const int corner[6] = {0, 1, 2, 2, 3, 0};
    for (int quad = 0; quad < 2; quad++) {
        uint32_t seen[4] = {};
        for (int slot = 0; slot < 6; slot++) {
            // The XOR with white leaves the bits that were cleared. Top-right keeps red's bit 0
            // and loses blue's bit 16, so it gives 0x00010000; a zero, as at bottom-left, means
            // both bits are set.
            uint32_t difference = Queued()[quad * 6 + slot].colour ^ 0xFFFFFFFFu;
            EXPECT_EQ(difference & ~0x00010001u, 0u) << quad << " " << slot;
            // Slots 2 and 3, and slots 0 and 5, share a corner; the later slot's value is the one
            // compared below.
            seen[corner[slot]] = difference;
        }
        // Each corner its own combination: top-left none, top-right red,
        // bottom-right blue, bottom-left both.
        EXPECT_EQ(seen[0], 0x00010001u) << quad;
        EXPECT_EQ(seen[1], 0x00010000u) << quad;
        EXPECT_EQ(seen[2], 0x00000001u) << quad;
        EXPECT_EQ(seen[3], 0u) << quad;
    }
    VertexBatch_Reset();
    CallReal(F_ShaderEnableCornerId, self, {0});
    CallReal(F_DrawSprite, self, {(double)strip_, 0, 4, 6});
    for (int slot = 0; slot < 6; slot++) EXPECT_EQ(Queued()[slot].colour, 0xFFFFFFFFu) << slot;
}

TEST_F(SpriteBuiltinTest, DrawSelfUsesTheInstancesFieldsAndMarksItWhileDrawing)
{
    CInstance* self = Add(1, 20, 30);
    self->SetSpriteIndex(strip_);
    self->imageIndex = 2.7f;
    self->imageBlend = 0x00FF00;
    self->imageAlpha = 1;
    CallReal(F_DrawSelf, self, {});
    EXPECT_EQ(StripFrames(), std::vector<int>{2});
    EXPECT_EQ(QueuedQuads()[0].colour, 0xFF00FF00u);
    EXPECT_EQ(QueuedQuads()[0].x, 20.0f);
    // Read after the call has returned: the mark must not outlive the draw.
    EXPECT_EQ(Draw_CurrentInstance, nullptr);

    VertexBatch_Reset();
    // With -1 the instance has no sprite: the call reports that and queues nothing, which the
    // reset above lets the count show.
    self->SetSpriteIndex(-1);
    CallReal(F_DrawSelf, self, {});
    EXPECT_STREQ(LastError(), "Trying to draw non-existing sprite.");
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(SpriteBuiltinTest, KindsAndMissingResourcesAreReported)
{
    CInstance* self = Add(1, 0, 0);
    struct Case {
        BuiltinFunctionProc form;
        int kind;
        const char* message;
    } cases[] = {
        {F_DrawSpritePart, SPRITE_VECTOR, "draw_sprite_part: not supported for vector sprites"},
        {F_DrawSpritePartExt, SPRITE_SKELETON, "draw_sprite_part_ext: not supported for skeleton based sprites"},
        {F_DrawSpriteGeneral, SPRITE_VECTOR, "draw_sprite_general: not supported for vector sprites"},
        {F_DrawSpritePos, SPRITE_SKELETON, "draw_sprite_pos: not supported for skeleton based sprites"},
    };
    for (const Case& c : cases) {
        // The strip itself changes kind, so its index stays valid and the refusal comes from the
        // kind alone.
        Sprite_Get(strip_)->kind = c.kind;
        Error_ResetState();
        CallReal(c.form, self, {(double)strip_, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1});
        EXPECT_STREQ(LastError(), c.message);
    }
    Sprite_Get(strip_)->kind = SPRITE_BITMAP;
    EXPECT_EQ(QueuedCount(), 0);

    const BuiltinFunctionProc sprites[] = {F_DrawSprite, F_DrawSpriteExt, F_DrawSpritePos, F_DrawSpriteTiled};
    for (BuiltinFunctionProc form : sprites) {
        // These forms share one message, so without the reset a form that reported nothing could
        // pass on the text left by the form before it.
        Error_ResetState();
        CallReal(form, self, {99, 0, 0, 0, 1, 1, 0, 0, 1});
        EXPECT_STREQ(LastError(), "Trying to draw non-existing sprite.");
    }
    const BuiltinFunctionProc backgrounds[] = {F_DrawBackground, F_DrawBackgroundExt, F_DrawBackgroundPart,
                                               F_DrawBackgroundTiled};
    for (BuiltinFunctionProc form : backgrounds) {
        Error_ResetState();
        CallReal(form, self, {99, 0, 0, 1, 1, 0, 0, 1});
        EXPECT_STREQ(LastError(), "Trying to draw non-existing background.");
    }
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(SpriteBuiltinTest, BackgroundsOfTheLayerModelAreSpritesFrameZero)
{
    CInstance* self = Add(1, 0, 0);
    CallReal(F_DrawBackground, self, {(double)background_, 3, 4});
    ASSERT_EQ(QueuedCount(), 6);
    EXPECT_NEAR(Queued()[0].u, 0.0f, 1e-6);  // the background's page entry
    EXPECT_EQ(Queued()[0].x, 3.0f);

    // From here the same built-ins take their index as a sprite's, so the strip is passed where
    // the background was; the two calls give two quads of frame 0.
    GameHeader_SetLayerModel(true);
    VertexBatch_Reset();
    CallReal(F_DrawBackground, self, {(double)strip_, 3, 4});
    CallReal(F_DrawBackgroundStretched, self, {(double)strip_, 3, 4, 32, 32});
    EXPECT_EQ(StripFrames(), (std::vector<int>{0, 0}));
    // A sprite index that does not exist is the background's message.
    CallReal(F_DrawBackground, self, {99, 3, 4});
    EXPECT_STREQ(LastError(), "Trying to draw non-existing background.");
}

TEST_F(SpriteBuiltinTest, TiledFormsCoverTheRoom)
{
    CInstance* self = Add(1, 0, 0);
    const int32_t bounds[4] = {0, 0, 640, 480};
    memcpy(GR_Device().viewBounds, bounds, sizeof bounds);
    CallReal(F_DrawSpriteTiled, self, {(double)strip_, 1, 8, 8});
    // 16 x 16 tiles over the view 0..640 x 0..480 from (8, 8): the first
    // tile's bottom-left at (8 mod 16 - 16, 8 mod 16 - 16 + 16).
    int columns = (int)((15.0f + 640) / 16 + 2), rows = (int)((15.0f + 480) / 16 + 2);
    // Here 655 / 16 + 2 = 42.9 gives 42 columns and 495 / 16 + 2 = 32.9 gives 32 rows, 8064
    // vertices in all. Starting at -8, the tiles reach x 664 and y 504, past the view's 640 and
    // 480.
    ASSERT_EQ(QueuedCount(), columns * rows * 6);
    for (int frame : StripFrames()) ASSERT_EQ(frame, 1);
    // A tile's first vertex is its bottom-left corner, unlike the top-left of the plain forms: x
    // is 8 - 16 = -8, and y is -8 + 16 = 8.
    EXPECT_EQ(Queued()[0].x, -8.0f);
    EXPECT_EQ(Queued()[0].y, 8.0f);
}

}  // namespace
