/*
 * Checks how a sprite gets its bounding box and its collision masks, either unpacked from the bits
 * stored in a game file or built from bitmap frames. The load test puts one sprite through the
 * whole loader; the others give frames to a local CSprite and call its setters. A mask holds one
 * byte a pixel, row after row, and Rows turns it into text with # for solid. Box edges are
 * inclusive, so a 16 pixel wide image ends at 15.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Sprite.h"
#include "data/SpriteTestSupport.h"
#include "load/LoaderTestSupport.h"

using namespace spritetest;

namespace {

std::vector<int> Box(const CSprite& sprite)
{
    return {sprite.bboxLeft, sprite.bboxTop, sprite.bboxRight, sprite.bboxBottom};
}

class SpriteMaskLoadTest : public loadertest::LoaderTest {};

TEST_F(SpriteMaskLoadTest, StoredMasksUnpackEightPixelsAByteHighBitFirst)
{
    gamebuild::GameFile file;
    file.pageEntries.resize(1);
    gamebuild::FileSprite s;
    s.name = "spr_mask";
    s.width = 10;
    s.height = 2;
    s.frames = {0, 0, 0};
    // Row 0: pixels 0 and 8; row 1: pixel 9. The second mask is empty.
    std::vector<uint8_t> first(20, 0);
    // The index is x + 10 y, so 19 is pixel 9 of row 1.
    first[0] = first[8] = first[19] = 1;
    s.masks = {first, std::vector<uint8_t>(20, 0)};
    file.sprites = {s};
    ASSERT_EQ(Load(file), 0) << LineStarting("Damaged");
    CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    // Two bytes a row in the file: pixel 8 is bit 7 of the row's second byte.
    const uint8_t packed[] = {0x80, 0x80, 0x00, 0x40, 0, 0, 0, 0};
    ASSERT_EQ(sprite->storedMaskCount, 2);
    EXPECT_EQ(std::vector<uint8_t>(sprite->storedMasks, sprite->storedMasks + 8),
              std::vector<uint8_t>(packed, packed + 8));
    // Loading leaves the masks packed. Unpacking turns the 4 stored bytes of each mask into 10 x 2
    // = 20, one for each pixel.
    sprite->UnpackMasks();
    ASSERT_EQ(sprite->masksPresent, 1);
    EXPECT_EQ(sprite->maskCount, 2);
    EXPECT_EQ(sprite->separateMasks, 0);
    EXPECT_EQ(sprite->masks[0].size, 20);
    EXPECT_EQ(Rows(sprite, 0), (std::vector<std::string>{"#.......#.", ".........#"}));
    EXPECT_EQ(Rows(sprite, 1), (std::vector<std::string>{"..........", ".........."}));
    // Frame 2 of three uses mask 0 (2 modulo 2); frame -1 uses mask 1.
    EXPECT_EQ(sprite->MaskOf(2), &sprite->masks[0]);
    EXPECT_EQ(sprite->MaskOf(-1), &sprite->masks[1]);

    // Masks requested on a sprite whose frames are only page entries are not
    // built; the stored ones come back on the next use.
    sprite->SetCollisionMask(true, 1, {0, 0, 0, 0}, MASK_RECTANGLE, 0);
    EXPECT_EQ(sprite->masksPresent, 0);
    // The box stays as loaded. Had the request gone through, mode 1 would have given 0, 0, 9, 1.
    EXPECT_EQ(Box(*sprite), (std::vector<int>{0, 0, 0, 0}));
    sprite->UnpackMasks();
    EXPECT_EQ(Rows(sprite, 0)[0], "#.......#.");
}

TEST(SpriteBox, ModesAndSettersFollowTheirRules)
{
    CSprite sprite;
    GiveFrames(&sprite, 16, 16, {Frame(16, 16, 3, 4, 10, 12)});
    // Automatic: exactly the opaque pixels.
    sprite.ComputeBoundingBox();
    EXPECT_EQ(Box(sprite), (std::vector<int>{3, 4, 10, 12}));
    // The radius follows from the image size and not from the box: the square root of 16 x 16 + 16
    // x 16 is 22.6, rounded up. The box corner 10, 12 would give only 16.
    EXPECT_EQ(sprite.boundingRadius, 23);

    // The box setter works in manual mode only.
    sprite.SetBoundingBox({1, 1, 2, 2});
    EXPECT_EQ(Box(sprite), (std::vector<int>{3, 4, 10, 12}));
    // Mode 3 and a repeated mode change nothing.
    sprite.SetBoundingBoxMode(3);
    sprite.SetBoundingBoxMode(0);
    EXPECT_EQ(sprite.bboxMode, 0);
    sprite.SetBoundingBoxMode(-1);
    EXPECT_EQ(sprite.bboxMode, 0);
    sprite.SetBoundingBoxMode(BBOX_MANUAL);
    // A manual box is stored as given, even outside the 16 x 16 image, and computing the box again
    // leaves it alone.
    sprite.SetBoundingBox({-4, 1, 100, 2});
    EXPECT_EQ(Box(sprite), (std::vector<int>{-4, 1, 100, 2}));
    sprite.ComputeBoundingBox();
    EXPECT_EQ(Box(sprite), (std::vector<int>{-4, 1, 100, 2}));

    sprite.SetBoundingBoxMode(BBOX_FULL_IMAGE);
    EXPECT_EQ(Box(sprite), (std::vector<int>{0, 0, 15, 15}));
    // A sprite without transparency always takes the whole image.
    sprite.bboxMode = BBOX_AUTOMATIC;
    sprite.transparent = 0;
    sprite.ComputeBoundingBox();
    EXPECT_EQ(Box(sprite), (std::vector<int>{0, 0, 15, 15}));

    CSprite empty;
    // Without frames there are no pixels to look at, and the result is a box of zeros rather than
    // the 8 x 8 image.
    empty.width = empty.height = 8;
    empty.ComputeBoundingBox();
    EXPECT_EQ(Box(empty), (std::vector<int>{0, 0, 0, 0}));
}

TEST(SpriteBox, AutomaticBoxJoinsEveryFrameAndSkipsEmptyOnes)
{
    CSprite sprite;
    // The first and last frames decide the result: left 2 and bottom 15 come from the last, top 6
    // and right 7 from the first. The frame between them has no opaque pixel; counting it as a box
    // of zeros would pull left and top to 0.
    GiveFrames(&sprite, 20, 20, {Frame(20, 20, 5, 6, 7, 8), Frame(20, 20), Frame(20, 20, 2, 9, 4, 15)});
    sprite.ComputeBoundingBox();
    EXPECT_EQ(Box(sprite), (std::vector<int>{2, 6, 7, 15}));
}

TEST(SpriteMaskBuild, PreciseMasksCompareTheToleranceWithTheAlphaInTheTopByte)
{
    // A pixel is solid when its alpha, shifted up by 24 bits, is greater than the tolerance. Alpha
    // 1 becomes 16777216, which passes 16777215 but not 16777216. The comparison is unsigned:
    // alpha 0x80 becomes 0x80000000 and must still exceed 0x7FFFFFFF.
    struct Case {
        uint32_t tolerance;
        uint32_t alpha;
        bool solid;
    } cases[] = {
        {0, 1, true},           {0, 0, false},          {16777215, 1, true},   {16777216, 1, false},
        {16777216, 2, true},    {0x7FFFFFFF, 0x7F, false}, {0x7FFFFFFF, 0x80, true}, {0xFFFFFFFF, 0xFF, false},
    };
    for (const Case& c : cases) {
        CSprite sprite;
        GiveFrames(&sprite, 2, 1, {Frame(2, 1, 0, 0, 0, 0, c.alpha)});
        sprite.SetCollisionMask(true, 0, {0, 0, 0, 0}, MASK_PRECISE, c.tolerance);
        ASSERT_EQ(sprite.masksPresent, 1);
        EXPECT_EQ(Rows(&sprite, 0)[0], c.solid ? "#." : "..") << c.tolerance << " alpha " << c.alpha;
    }
}

TEST(SpriteMaskBuild, KindsFillTheBoxAsRectangleEllipseOrDiamond)
{
    // In the 5 x 5 cases the centre is 2, 2. The diamond keeps pixels whose horizontal and
    // vertical distances add up to at most 2. The ellipse has radii of 2.5, so pixel 1, 0 gives
    // 0.16 + 0.64 = 0.8 and is solid, while the corner gives 1.28 and is not. An unknown kind
    // leaves the mask empty.
    struct Case {
        int kind;
        SpriteRect rect;
        std::vector<std::string> rows;
    } cases[] = {
        {MASK_RECTANGLE, {1, 1, 3, 2}, {".....", ".###.", ".###.", ".....", "....."}},
        {MASK_ELLIPSE, {0, 0, 4, 4}, {".###.", "#####", "#####", "#####", ".###."}},
        {MASK_DIAMOND, {0, 0, 4, 4}, {"..#..", ".###.", "#####", ".###.", "..#.."}},
        {7, {0, 0, 4, 4}, {".....", ".....", ".....", ".....", "....."}},
        // Left past right: no ellipse at all.
        {MASK_ELLIPSE, {3, 0, 1, 4}, {".....", ".....", ".....", ".....", "....."}},
    };
    for (const Case& c : cases) {
        CSprite sprite;
        GiveFrames(&sprite, 5, 5, {Frame(5, 5)});
        sprite.SetCollisionMask(true, 2, c.rect, c.kind, 0);
        EXPECT_EQ(Rows(&sprite, 0), c.rows) << "kind " << c.kind;
    }
}

TEST(SpriteMaskBuild, EllipseRadiiAreHalfAPixelWiderThanTheBox)
{
    CSprite sprite;
    GiveFrames(&sprite, 10, 10, {Frame(10, 10)});
    sprite.SetCollisionMask(true, 1, {0, 0, 0, 0}, MASK_ELLIPSE, 0);
    EXPECT_EQ(Box(sprite), (std::vector<int>{0, 0, 9, 9}));
    // For the box 0 to 9 the centre is 4, half of 9 rounded down, and the radius is 4 + 0.5. The
    // ellipse is therefore not symmetric: column 0 is solid in row 4 and column 9 is not.
    const SpriteMask* mask = sprite.MaskOf(0);
    EXPECT_EQ(mask->pixels[0 + 4 * 10], 1);  // (4 / 4.5)^2 < 1
    EXPECT_EQ(mask->pixels[9 + 4 * 10], 0);  // (5 / 4.5)^2 > 1
}

TEST(SpriteMaskBuild, BoxArgumentsAreClampedAndTheModeKept)
{
    // In mode 2 each edge is held to 0 to 63 on its own and the edges are not put in order: 10,
    // 64, -1, 20 becomes 10, 63, 0, 20, with left past right. Mode 0 takes the whole image here
    // although the frame has no opaque pixel.
    struct Case {
        int mode;
        SpriteRect rect;
        std::vector<int> box;
    } cases[] = {
        {2, {-5, -5, 500, 500}, {0, 0, 63, 63}},
        {2, {10, 64, -1, 20}, {10, 63, 0, 20}},
        {0, {1, 2, 3, 4}, {0, 0, 63, 63}},
        {5, {1, 2, 3, 4}, {7, 7, 9, 9}},
    };
    // A sprite without frames gets its box and no masks, but masks present.
    for (int frames : {1, 0}) {
        for (const Case& c : cases) {
            CSprite sprite;
            GiveFrames(&sprite, 64, 64, frames ? std::vector<CBitmap32*>{Frame(64, 64)} : std::vector<CBitmap32*>{});
            // These values are inside the image and differ from every other expected box, so they
            // show that the unknown mode 5 leaves the box alone.
            sprite.bboxLeft = sprite.bboxTop = 7;
            sprite.bboxRight = sprite.bboxBottom = 9;
            sprite.SetCollisionMask(true, c.mode, c.rect, MASK_RECTANGLE, 0);
            EXPECT_EQ(Box(sprite), c.box) << "mode " << c.mode << ", frames " << frames;
            EXPECT_EQ(sprite.bboxMode, BBOX_AUTOMATIC);
            EXPECT_EQ(sprite.masksPresent, 1) << frames;
            EXPECT_EQ(sprite.maskCount, frames);
        }
    }
}

TEST(SpriteMaskBuild, SharedMasksJoinEachFrameWithTheFirst)
{
    CSprite sprite;
    // With shared masks a frame is joined with frame 0 only and not with all frames: frame 2 gives
    // "#..#", without the pixel of frame 1.
    GiveFrames(&sprite, 4, 1, {Frame(4, 1, 0, 0, 0, 0), Frame(4, 1, 2, 0, 2, 0), Frame(4, 1, 3, 0, 3, 0)});
    sprite.SetCollisionMask(false, 1, {0, 0, 0, 0}, MASK_PRECISE, 0);
    EXPECT_EQ(sprite.maskCount, 3);
    EXPECT_EQ(Rows(&sprite, 0)[0], "#...");
    EXPECT_EQ(Rows(&sprite, 1)[0], "#.#.");
    EXPECT_EQ(Rows(&sprite, 2)[0], "#..#");
    sprite.SetCollisionMask(true, 1, {0, 0, 0, 0}, MASK_PRECISE, 0);
    EXPECT_EQ(Rows(&sprite, 2)[0], "...#");
}

TEST(SpriteMaskBuild, PreciseFlagBuildsMasksFromTheFrames)
{
    CSprite sprite;
    GiveFrames(&sprite, 3, 1, {Frame(3, 1, 1, 0, 1, 0)});
    // The flag is cleared first so that the call below turns it on instead of repeating it.
    sprite.precise = 0;
    sprite.SetPrecise(true);
    ASSERT_EQ(sprite.masksPresent, 1);
    EXPECT_EQ(Rows(&sprite, 0)[0], ".#.");
    // Not precise, or not transparent: no masks.
    sprite.SetPrecise(false);
    EXPECT_EQ(sprite.masksPresent, 0);
    sprite.transparent = 0;
    sprite.SetPrecise(true);
    EXPECT_EQ(sprite.masksPresent, 0);
}

}  // namespace
