/*
 * Checks the sprite drawing calls by the vertices they leave in the batch rather than by drawn
 * pixels: a drawn quad is six vertices, a culled or failed draw none. The fixture builds a
 * three-frame sprite whose frames lie side by side on one page, so the u of a vertex on a quad's
 * left edge tells which frame was picked. A log sink gathers messages in a shared list, which
 * separates draws that fail from draws that quietly have nothing to show. Batch, device and camera
 * state outlive a single call, so tests that draw repeatedly reset the batch or count on from what
 * is already queued.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "draw/Sprite_Draw.h"
#include "gfx/Camera.h"
#include "gfx/QuadTestSupport.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Matrix.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "host/Runner_Reset.h"

using namespace quadtest;

namespace {

// The view (x, y, w, h) of the room, seen through an identity world matrix.
void SetView(float x, float y, float w, float h)
{
    Matrix_Identity(GR_Device().matrices[MATRIX_WORLD]);
    GR_SetViewBounds(x, y, w, h, 0);
    // Without this mark the next draw would go on culling against the bounds worked out for the
    // previous view.
    GR_MarkTransformChanged();
}

// The sink is a plain function with no context argument, so the gathered lines live in a static
// that the fixture empties before each test.
std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

void OnLog(const char* text) { Lines().push_back(text); }

class SpriteDrawTest : public ::testing::Test {
protected:
    TPageEntry entries_[3] = {};
    CSprite sprite_;
    PlatformLogSink sink_ = nullptr;

    void SetUp() override
    {
        Lines().clear();
        // The earlier sink is kept so that TearDown can put it back; it goes back after the reset,
        // so messages logged during that reset still land in Lines().
        sink_ = Platform_SetLogSink(OnLog);
        Runner_ResetAll();
        GameHeader_SetLayerModel(false);
        SetView(0, 0, 640, 480);
        // Three frames on page entries side by side on one 128 x 32 page,
        // 32 x 32, origin (16, 16), radius 30.
        int page = GR_Texture_Create(128, 32, false, false, GR_TEXTURE_FORMAT_32BIT);
        for (int i = 0; i < 3; i++) entries_[i] = PageEntry(page, 32 * i, 0, 32, 32);
        sprite_.width = sprite_.height = 32;
        sprite_.xOrigin = sprite_.yOrigin = 16;
        // The radius reaches further than the picture, whose corners are about 22.6 from the
        // origin. This lets the tests tell culling by radius from culling by the quad's real
        // edges.
        sprite_.boundingRadius = 30;
        sprite_.frameCount = 3;
        sprite_.name = "spr_test";
        // The sprite holds only pointers: the entries belong to the fixture, while the array comes
        // from MEMORY_ALLOC and so has to be released with MEMORY_FREE.
        sprite_.pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * 3);
        for (int i = 0; i < 3; i++) sprite_.pageEntries[i] = &entries_[i];
    }

    void TearDown() override
    {
        Runner_ResetAll();
        Platform_SetLogSink(sink_);
    }

    // The frame a queued vertex shows, by its u on the page.
    static int FrameOf(const VertexPosColourUV& v) { return (int)(v.u * 4 + 0.5f); }
};

TEST_F(SpriteDrawTest, DrawCullsByTheScaledRadiusUnlessAViewCannotBeTold)
{
    // A sprite is culled when its position plus or minus the scaled radius misses the view 0..640
    // by 0..480. At x = -40 the reach is -40 + 30 = -10, outside, but with radius 60 it is 20,
    // inside. A yscale of -2 also saves a sprite that is off to the left, so the larger scale
    // counts for both axes. Touching the edge is enough: 670 - 30 = 640 is drawn, 671 - 30 = 641
    // is not.
    struct Case {
        const char* name;
        float x, y, xscale, yscale;
        bool cullingOff, mode3D, layerModel, camera, camera2D;
        bool drawn;
    } cases[] = {
        {"40 left of the view, radius 30", -40, 100, 1, 1, false, false, false, false, false, false},
        {"xscale 2 makes the radius 60", -40, 100, 2, 1, false, false, false, false, false, true},
        {"a negative scale counts by size", -40, 100, 1, -2, false, false, false, false, false, true},
        {"past the right", 671, 100, 1, 1, false, false, false, false, false, false},
        {"just inside the reach at the right", 670, 100, 1, 1, false, false, false, false, false, true},
        {"above the top", 100, -31, 1, 1, false, false, false, false, false, false},
        {"below the bottom", 100, 511, 1, 1, false, false, false, false, false, false},
        {"culling off", -400, 100, 1, 1, true, false, false, false, false, true},
        {"3D mode", -400, 100, 1, 1, false, true, false, false, false, true},
        {"a 3D camera under the layer model", -400, 100, 1, 1, false, false, true, true, false, true},
        {"a 2D camera under the layer model", -400, 100, 1, 1, false, false, true, true, true, false},
        {"a 3D camera without the layer model", -400, 100, 1, 1, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexBatch_Reset();
        // Every switch is assigned for each case, since a value left by the case before would
        // decide this one.
        GR_Device().cullingOff = c.cullingOff;
        GR_3D().mode = c.mode3D;
        GameHeader_SetLayerModel(c.layerModel);
        Camera_DestroyAll(Camera_Manager());
        if (c.camera) {
            CCamera* camera = Camera_Create(Camera_Manager());
            float perspective[16];
            Matrix_BuildPerspective(perspective, 1, 1, 1, 100);
            // A camera left without this perspective matrix counts as 2D, and culling then stays
            // on.
            if (!c.camera2D) Camera_SetProjMat(camera, perspective);
            Camera_SetActive(Camera_Manager(), camera->id);
        }
        Sprite_Draw(&sprite_, 0, 0xFFFFFF, c.x, c.y, c.xscale, c.yscale, 0, 1);
        EXPECT_EQ(QueuedCount(), c.drawn ? 6 : 0);
    }
    Camera_DestroyAll(Camera_Manager());
}

TEST_F(SpriteDrawTest, DrawHandsTheFrameOriginAndRadiansToTheEntryDrawer)
{
    // Frame -1 wraps to the last of three, 2. Alpha 0.25 x 255 = 63.75 is cut to 63, the 0x3F in
    // the colour.
    Sprite_Draw(&sprite_, -1, 0x00FF00, 100, 120, 2, 0.5f, 90, 0.25f);
    ASSERT_EQ(QueuedCount(), 6);
    // The origin (16, 16) scaled to (32, 8) sits on (100, 120); a quarter
    // turn counter-clockwise takes the top-left corner below the pivot.
    const VertexPosColourUV* v = Queued();
    EXPECT_EQ(FrameOf(v[0]), 2);
    EXPECT_EQ(v[0].colour, 0x3F00FF00u);
    // The unrotated top-left is (-32, -8) from the pivot; the quarter turn makes it (-8, 32),
    // giving (92, 152). The top-right (32, -8) becomes (-8, -32), giving (92, 88).
    EXPECT_NEAR(v[0].x, 92, 1e-4);
    EXPECT_NEAR(v[0].y, 152, 1e-4);
    EXPECT_NEAR(v[1].x, 92, 1e-4);
    EXPECT_NEAR(v[1].y, 88, 1e-4);
}

TEST_F(SpriteDrawTest, DrawSimpleCullsByTheBareRadiusEvenIn3D)
{
    // This mode turns culling off for Sprite_Draw, but Sprite_DrawSimple culls regardless.
    GR_3D().mode = true;
    Sprite_DrawSimple(&sprite_, 4, -40, 100);
    EXPECT_EQ(QueuedCount(), 0);
    // The reach is -29 + 30 = 1, so the quad is queued although it spans x -45 to -13, wholly left
    // of the view. Frame 4 wraps to 4 - 3 = 1.
    Sprite_DrawSimple(&sprite_, 4, -29, 100);
    ASSERT_EQ(QueuedCount(), 6);
    EXPECT_EQ(FrameOf(Queued()[0]), 1);
    EXPECT_EQ(Queued()[0].x, -45);
    EXPECT_EQ(Queued()[0].y, 84);
}

TEST_F(SpriteDrawTest, StaleViewBoundsAreRefreshedBeforeCulling)
{
    Sprite_Draw(&sprite_, 0, 0xFFFFFF, 1000, 100, 1, 1, 0, 1);
    EXPECT_EQ(QueuedCount(), 0);
    // The view now spans x 900 to 1540, so the same sprite at 1000 is inside; the draw itself
    // refreshes the bounds and clears the changed mark.
    SetView(900, 0, 640, 480);
    Sprite_Draw(&sprite_, 0, 0xFFFFFF, 1000, 100, 1, 1, 0, 1);
    EXPECT_EQ(QueuedCount(), 6);
    EXPECT_EQ(GR_Device().transformChanged, 0);
}

TEST_F(SpriteDrawTest, DrawGeneralCullsEachAxisByItsOwnScale)
{
    // The sprite is 40 above the view, so only yscale can bring it in: -40 + 30 x 2 = 20. The
    // drawn case has to stay last, because the checks after the loop read the quad it leaves
    // queued.
    struct Case {
        float xscale, yscale;
        bool drawn;
    } cases[] = {{2, 1, false}, {1, 2, true}};
    for (const Case& c : cases) {
        VertexBatch_Reset();
        Sprite_DrawGeneral(&sprite_, 1, 1, 2, 3, 4, 0, 0, 8, 8, 100, -40, c.xscale, c.yscale, 180, 0.5f);
        EXPECT_EQ(QueuedCount(), c.drawn ? 6 : 0) << c.xscale << " " << c.yscale;
    }
    // Corner colours with the alpha rounded; half a turn about (100, -40).
    const VertexPosColourUV* v = Queued();
    const uint32_t colours[6] = {1, 2, 3, 3, 4, 1};
    // 0.5 x 255 = 127.5 rounds up to 0x80 here, whereas Sprite_DrawStretched cuts the same alpha
    // to 0x7F.
    for (int i = 0; i < 6; i++) EXPECT_EQ(v[i].colour, 0x80000000u | colours[i]) << i;
    EXPECT_EQ(FrameOf(v[0]), 1);
    EXPECT_NEAR(v[1].x, 92, 1e-4);
    EXPECT_NEAR(v[1].y, -40, 1e-4);
    EXPECT_NEAR(v[2].y, -56, 1e-4);
}

TEST_F(SpriteDrawTest, UnculledVariantsPassTheirArguments)
{
    // Far outside the view: these never cull.
    Sprite_DrawStretched(&sprite_, -1, 0xABCDEF, -5000, 10, 64, 16, 0.5f);
    Sprite_DrawPart(&sprite_, 1, 0x123456, 2, 3, 4, 5, -5000, 7, 2, 3, 1);
    Sprite_DrawTiled(&sprite_, 0, true, false, 0x111111, -5000, 20, 1, 1, 0, 0, 640, 480, 1);
    Sprite_DrawPos(&sprite_, 0, 0x222222, 1, 2, 3, 4, 5, 6, 7, 8, 0.75f);
    // Tiles over the view 0..640 of pitch 32: trunc((31 + 640) / 32 + 2)
    // columns from -40 (the page path takes no origin).
    const int tiles = 22;
    // The four calls share one batch in call order, so v steps over each call's vertices before
    // the next is checked.
    ASSERT_EQ(QueuedCount(), 6 + 6 + tiles * 6 + 6);
    const VertexPosColourUV* v = Queued();
    // Stretched: frame 2 from (-5000, 10) to 64 x 16 with alpha 0.5.
    EXPECT_EQ(FrameOf(v[0]), 2);
    EXPECT_EQ(v[0].colour, 0x7FABCDEFu);
    EXPECT_EQ(v[2].x, -4936);
    EXPECT_EQ(v[2].y, 26);
    // Part (2, 3, 4, 5) of frame 1 scaled (2, 3); slots TL, TR, BL.
    v += 6;
    EXPECT_FLOAT_EQ(v[0].u, (32 + 2) / 128.0f);
    EXPECT_EQ(v[1].x, -4992);
    EXPECT_EQ(v[2].y, 22);
    // Tiled: the first tile's bottom-left.
    v += 6;
    // -5000 is shifted by whole tiles of 32 to -40, one column before the last start left of the
    // view, -8. With vertical tiling off there is a single row, from y 20 to 52.
    EXPECT_EQ(v[0].x, -40);
    EXPECT_EQ(v[0].y, 52);
    // Pos: the corners as given.
    v += tiles * 6;
    EXPECT_EQ(v[0].colour, 0xBF222222u);
    const float corners[6][2] = {{1, 2}, {3, 4}, {5, 6}, {5, 6}, {7, 8}, {1, 2}};
    for (int i = 0; i < 6; i++) EXPECT_EQ(v[i].x, corners[i][0]) << i;
    for (int i = 0; i < 6; i++) EXPECT_EQ(v[i].y, corners[i][1]) << i;

    // Stretching to nothing draws nothing.
    VertexBatch_Reset();
    Sprite_DrawStretched(&sprite_, 0, 0, 0, 0, 10, 0, 1);
    Sprite_DrawStretched(&sprite_, 0, 0, 0, 0, -1, 10, 1);
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(SpriteDrawTest, AFailedDrawIsLoggedAndTheGameGoesOn)
{
    // Only frame 1 loses its entry, so frame 2 can show that a failure does not stop later draws.
    sprite_.pageEntries[1] = nullptr;
    Sprite_Draw(&sprite_, 1, 0xFFFFFF, 100, 100, 1, 1, 0, 1);
    Sprite_DrawPos(&sprite_, 1, 0xFFFFFF, 0, 0, 1, 0, 1, 1, 0, 1, 1);
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Error attempting to draw sprite spr_test",
                                                 "Error attempting to draw sprite spr_test"}));
    Sprite_Draw(&sprite_, 2, 0xFFFFFF, 100, 100, 1, 1, 0, 1);
    EXPECT_EQ(QueuedCount(), 6);
}

TEST_F(SpriteDrawTest, SpritesWithoutPageEntriesDrawTheirTextures)
{
    GR_Texture_FreeAll();
    MEMORY_FREE(sprite_.pageEntries);
    sprite_.pageEntries = nullptr;
    int texture = GR_Texture_CreateFromData(nullptr, 0, 0);
    sprite_.textureCount = 3;
    sprite_.textureIds = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * 3);
    sprite_.textureIds[0] = texture;
    // An id of -1 stands for no texture, so only frame 0 can be drawn; frame 3 below wraps to it.
    sprite_.textureIds[1] = sprite_.textureIds[2] = -1;
    Sprite_DrawSimple(&sprite_, 3, 100, 100);
    Sprite_DrawPos(&sprite_, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);  // needs page entries
    ASSERT_EQ(QueuedCount(), 6);
    EXPECT_EQ(VertexBatch_State().texture, GR_Texture_Get(texture));
    Sprite_DrawTiled(&sprite_, 1, false, true, 0, 0, 0, 1, 1, 0, 0, 10, 10, 1);
    EXPECT_EQ(QueuedCount(), 6);
    // The two calls that queue nothing log one line between them, so one of them gives up
    // silently.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Error attempting to draw sprite spr_test"}));
    GR_Texture_FreeAll();
}

TEST_F(SpriteDrawTest, EmptyVectorAndSkeletonSpritesDrawNothing)
{
    for (int kind : {SPRITE_VECTOR, SPRITE_SKELETON}) {
        sprite_.kind = kind;
        Sprite_Draw(&sprite_, 0, 0, 100, 100, 1, 1, 0, 1);
        Sprite_DrawSimple(&sprite_, 0, 100, 100);
        Sprite_DrawStretched(&sprite_, 0, 0, 100, 100, 10, 10, 1);
        Sprite_DrawPart(&sprite_, 0, 0, 0, 0, 1, 1, 100, 100, 1, 1, 1);
        Sprite_DrawTiled(&sprite_, 0, true, true, 0, 0, 0, 1, 1, 0, 0, 10, 10, 1);
    }
    // The kind goes back to bitmap so that the frame count of 0 alone is what stops these draws.
    sprite_.kind = SPRITE_BITMAP;
    sprite_.frameCount = 0;
    Sprite_Draw(&sprite_, 0, 0, 100, 100, 1, 1, 0, 1);
    Sprite_DrawSimple(&sprite_, 0, 100, 100);
    EXPECT_EQ(QueuedCount(), 0);
    // Having nothing to draw is not a failure, so unlike a missing page entry it leaves no log
    // line.
    EXPECT_TRUE(Lines().empty());
}

}  // namespace
