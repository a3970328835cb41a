/*
 * Pins down when an instance collides with a point, rectangle, ellipse, line or another instance,
 * first for plain sprites and then for a skeleton sprite. The tests place instances through At or
 * Posed and compare the Collision_ calls with results worked out by hand from the sprite's box.
 * The last bool of those calls asks for a precise test: with false the bounding box decides, with
 * true the mask or the skeleton's polygons have their say where the sprite has them. Boxes are
 * brought up to date on demand, so bbox fields are read after a collision call has refreshed them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "skeleton/SkeletonAnimation_Class.h"
#include "skeleton/SkeletonSpriteFixture.h"
#include "world/CollisionTestSupport.h"

namespace {

using collisiontest::SPR_BLOCK;
using collisiontest::SPR_RING;

class InstanceCollisionTest : public collisiontest::CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        Start({{}}, false);
    }

    // An instance of object 0 at (x, y) with the sprite given (-1: none).
    CInstance* At(float x, float y, int sprite)
    {
        CInstance* instance = Add(0, x, y);
        instance->SetSpriteIndex(sprite);
        return instance;
    }
};

TEST_F(InstanceCollisionTest, PointsHitTheBoxColumnsAndRowsInclusively)
{
    CInstance* block = At(10, 20, SPR_BLOCK);  // box 10..19 x 20..29
    // A box column covers the whole unit that starts at its number: 19.5 still lies in column 19
    // and 20 is the first miss. Rounding to nearest would break two rows, since 9.99 would become
    // 10 and hit, and 29.9 would become 30 and miss.
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {
        {19, 25, true}, {19.5f, 25, true}, {20, 25, false}, {10, 20, true},
        {9.99f, 20, false}, {15, 29.9f, true}, {15, 30, false}, {15, 19.9f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(block->Collision_Point(c.x, c.y, false), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(block->Collision_Point(c.x, c.y, true), c.hit) << "non-precise mask " << c.x << "," << c.y;
    }
}

TEST_F(InstanceCollisionTest, PreciseTestsLookAtTheMaskOnlyWhenAskedAndTheMaskIsPrecise)
{
    // The walls are the two outer pixels on every side, columns 0..1 and 8..9. A shape kept within
    // 2..7 therefore separates the two modes: the box says hit, the mask says miss.
    CInstance* ring = At(0, 0, SPR_RING);  // hollow 2..7 x 2..7
    EXPECT_TRUE(ring->Collision_Point(5, 5, false));
    EXPECT_FALSE(ring->Collision_Point(5, 5, true));
    EXPECT_TRUE(ring->Collision_Point(1, 5, true));
    EXPECT_FALSE(ring->Collision_Rectangle(3, 3, 6, 6, true));
    EXPECT_TRUE(ring->Collision_Rectangle(6, 6, 3, 3, false));  // corners in any order
    // Reaching x = 8 takes in the first column of the right wall, which is enough for a precise
    // hit.
    EXPECT_TRUE(ring->Collision_Rectangle(3, 3, 8, 6, true));
    EXPECT_FALSE(ring->Collision_Line(3, 3, 6, 6, true));
    EXPECT_TRUE(ring->Collision_Line(3, 3, 6, 6, false));
    // Starts and ends outside the ring and passes through the hollow, but crosses both side walls
    // on the way.
    EXPECT_TRUE(ring->Collision_Line(-5, 5, 15, 5, true));
    EXPECT_FALSE(ring->Collision_Ellipse(3, 3, 6, 6, true));
    EXPECT_TRUE(ring->Collision_Ellipse(3, 3, 6, 6, false));

    // Precise asked for, a non-precise mask: the box answers.
    CInstance* block = At(100, 0, SPR_BLOCK);
    // The block's box is 100..109 x 0..9, so the rectangle shares just columns 108..109 and rows
    // 8..9 with it.
    EXPECT_TRUE(block->Collision_Rectangle(108, 8, 130, 30, true));
}

TEST_F(InstanceCollisionTest, AMarkedInstanceMeetsNothing)
{
    CInstance* block = At(0, 0, SPR_BLOCK);
    CInstance* partner = At(5, 5, SPR_BLOCK);
    // Proves that the boxes 0..9 and 5..14 overlap before the mark is set, so the misses below can
    // come from nothing but the mark.
    ASSERT_TRUE(block->Collision_Instance(partner, true));
    block->marked = 1;
    EXPECT_FALSE(block->Collision_Point(5, 5, false));
    EXPECT_FALSE(block->Collision_Rectangle(0, 0, 9, 9, false));
    EXPECT_FALSE(block->Collision_Ellipse(0, 0, 9, 9, false));
    EXPECT_FALSE(block->Collision_Line(0, 0, 9, 9, false));
    EXPECT_FALSE(block->Collision_Instance(partner, false));
    // The mark works from the other side too: an unmarked instance does not find a marked one.
    EXPECT_FALSE(partner->Collision_Instance(block, false));
}

TEST_F(InstanceCollisionTest, WithoutSpriteTheOnePixelBoxMeetsShapesButNotPointsOrInstances)
{
    // The fractions are cut off, so the box is the single pixel (4, 8). The shapes below are
    // chosen to just reach it: the rectangle ends on it, the ellipse is centred on it, and the
    // line y = x + 4 runs through it.
    CInstance* bare = At(4.7f, 8.2f, -1);  // box (4, 8)
    EXPECT_TRUE(bare->Collision_Rectangle(0, 0, 4, 8, false));
    EXPECT_TRUE(bare->Collision_Ellipse(2, 6, 6, 10, false));
    EXPECT_TRUE(bare->Collision_Line(0, 4, 8, 12, false));
    EXPECT_FALSE(bare->Collision_Rectangle(5, 0, 9, 9, false));
    EXPECT_FALSE(bare->Collision_Point(4, 8, false));
    CInstance* block = At(0, 0, SPR_BLOCK);
    // The block covers 0..9 in both directions and so contains pixel (4, 8). The miss comes from
    // the absent sprite, whichever of the two asks.
    EXPECT_FALSE(bare->Collision_Instance(block, false));
    EXPECT_FALSE(block->Collision_Instance(bare, false));
}

TEST_F(InstanceCollisionTest, EllipsesFollowTheirDegenerateAndCornerRules)
{
    CInstance* block = At(10, 10, SPR_BLOCK);  // box 10..19
    // The deciding corner is the box's top left, (10, 10). From centre (7, 6) it is 3 across and 4
    // down, exactly 5 away, and counts. From centre (6, 6) it is 4 and 4, about 5.66 away, and
    // misses. In the last row the centre column x = 14 lies inside the box, so reaching down to y
    // = 12 is enough.
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        // Both x round to 10: tested as the rectangle.
        {"degenerate column", 10.1f, 0, 10.4f, 40, true},
        {"degenerate column left of the box", 9.1f, 0, 9.4f, 40, false},
        // Centre (0, 0), radii 10: the corner (10, 10) is outside, so is the box.
        {"corner outside the circle", -10, -10, 10, 10, false},
        // Centre (5, 5), radii 5: the corner (10, 10) is outside.
        {"square touching the corner", 0, 0, 10, 10, false},
        // Centre (7, 6), radii 5: the corner (10, 10) lies exactly on the edge.
        {"corner on the edge counts", 2, 1, 12, 11, true},
        {"one pixel further it misses", 1, 1, 11, 11, false},
        {"centre column inside the box", 12, -30, 16, 12, true},
    };
    for (const Case& c : cases) EXPECT_EQ(block->Collision_Ellipse(c.x1, c.y1, c.x2, c.y2, false), c.hit) << c.name;
}

TEST_F(InstanceCollisionTest, LinesAreClippedToTheBoxColumns)
{
    CInstance* block = At(10, 10, SPR_BLOCK);  // box 10..19 x 10..19
    // The last two rows fix the right limit at x = 20, the far side of column 19. The line (21,
    // 0)-(18, 40) is at y = 13.3 there, within the rows, and hits. The line (21, 0)-(19, 40) is
    // already at y = 20 there, just below row 19, and misses. The corner rows work alike: x + y =
    // 15 passes outside (10, 10), while x + y = 25 enters at (10, 15).
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {"vertical through the rows", 15, 0, 15, 40, true},
        {"vertical ending above", 15, 0, 15, 9, false},
        {"vertical on the last column", 19, 0, 19, 12, true},
        {"passes the corner outside", 0, 15, 15, 0, false},
        {"crosses the corner", 0, 25, 25, 0, true},
        {"right to left", 40, 12, 0, 12, true},
        {"steep past the right side", 21, 0, 18, 40, true},
        {"grazing the corner beyond the box", 21, 0, 19, 40, false},
    };
    for (const Case& c : cases) EXPECT_EQ(block->Collision_Line(c.x1, c.y1, c.x2, c.y2, false), c.hit) << c.name;
}

TEST_F(InstanceCollisionTest, InstancesMeetByBoxAndByMask)
{
    CInstance* ring = At(0, 0, SPR_RING);
    CInstance* inner = At(3, 3, SPR_BLOCK);
    inner->SetImageXScale(0.4f);  // 4 x 4 at 3..6: inside the hollow
    inner->SetImageYScale(0.4f);
    // An instance does not collide with itself, although its box and mask match perfectly.
    EXPECT_FALSE(ring->Collision_Instance(ring, true));
    EXPECT_TRUE(ring->Collision_Instance(inner, false));
    EXPECT_FALSE(ring->Collision_Instance(inner, true));
    EXPECT_FALSE(inner->Collision_Instance(ring, true));
    // The small block now covers columns 1..4, and column 1 belongs to the wall.
    inner->SetPosition(1, 3);  // over the ring's left wall
    EXPECT_TRUE(ring->Collision_Instance(inner, true));
    // Touching boxes overlap; one pixel apart they do not.
    CInstance* left = At(100, 0, SPR_BLOCK);
    // Covers 109..118 and shares the one column 109 with the left block's 100..109.
    CInstance* right = At(109, 0, SPR_BLOCK);
    EXPECT_TRUE(left->Collision_Instance(right, true));
    right->SetPosition(110, 0);
    EXPECT_FALSE(left->Collision_Instance(right, true));
}

// Instances of a skeleton sprite whose one bounding polygon is the square
// (-10, -10)..(10, 10) about the root, its sprite box 0..9 as the others'.
// A state has polygons once a pose gave them (as drawing does): Posed poses
// the instance's state where the instance stands.
class SkeletonCollisionTest : public InstanceCollisionTest {
protected:
    void SetUp() override
    {
        InstanceCollisionTest::SetUp();
        // The index is kept in skeleton_ because At takes an index, not a sprite pointer.
        CSprite* sprite = Sprite_Get(skeleton_ = Sprite_AddNamed("spr_skeleton"));
        sprite->kind = SPRITE_SKELETON;
        sprite->frameCount = SPRITE_SKELETON_FRAMES;
        sprite->width = sprite->height = 10;
        // Kept different from the polygon's -10..10 on purpose, so a test can tell from the
        // numbers which of the two produced a box.
        sprite->bboxLeft = sprite->bboxTop = 0;
        sprite->bboxRight = sprite->bboxBottom = 9;
        sprite->skeleton = skeletontest::NewSkeletonSprite();
        ASSERT_TRUE(sprite->skeleton->IsValid());
    }

    CInstance* Posed(float x, float y, float xscale = 1)
    {
        CInstance* instance = At(x, y, skeleton_);
        instance->imageXscale = xscale;
        CSkeletonInstance* state = instance->GetSkeletonAnimation();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer. The if below then keeps a null state from being used.
        EXPECT_NE(state, nullptr);
        if (state) state->Pose(0, Instance_SkeletonFrameRate(), x, y, xscale, 1, 0);
        // The scale was written straight to the field and the pose changes the polygons, so the
        // box has to be marked stale by hand before a test reads it.
        instance->boxDirty = 1;
        return instance;
    }

    int skeleton_ = -1;
};

TEST_F(SkeletonCollisionTest, ThePosedSkeletonsBoxIsTheInstancesCleanPreciseBox)
{
    // Never posed: the sprite's box, as without a skeleton.
    CInstance* unposed = At(100, 200, skeleton_);
    EXPECT_TRUE(unposed->Collision_Point(105, 205, false));
    EXPECT_EQ(unposed->bboxRight, 109);

    CInstance* body = Posed(100, 200);
    // A miss, but it makes the instance recompute its stale box. The field checks below depend on
    // this call.
    EXPECT_FALSE(body->Collision_Point(50, 50, false));
    EXPECT_EQ(body->bboxLeft, 90);
    EXPECT_EQ(body->bboxTop, 190);
    EXPECT_EQ(body->bboxRight, 110);
    EXPECT_EQ(body->bboxBottom, 210);
    EXPECT_EQ(body->boxDirty, 0);
    EXPECT_EQ(body->precise, 1);
    // Not asked for exactly: the box answers a rectangle wholly inside.
    EXPECT_TRUE(body->Collision_Rectangle(95, 195, 105, 205, false));
    // The polygons count only a side that crosses an edge.
    EXPECT_FALSE(body->Collision_Rectangle(95, 195, 105, 205, true));
    EXPECT_TRUE(body->Collision_Rectangle(80, 180, 95, 195, true));
    // A point counts when it lies inside the polygon, unlike a rectangle wholly inside, which
    // crosses no edge.
    EXPECT_TRUE(body->Collision_Point(91, 209, true));
}

TEST_F(SkeletonCollisionTest, ExactShapeTestsPoseTheSkeletonAtTheInstance)
{
    CInstance* body = Posed(20, 30, 2);  // the square scaled: 0..40 x 20..40
    // The point (38.5, 21) hits because of the scale, since the unscaled square would end at x =
    // 30. The first ellipse is centred on the corner (40, 20), while the second starts at x = 42,
    // beyond the right side.
    struct Case {
        const char* what;
        bool hit;
        bool (*test)(CInstance* body);
    } cases[] = {
        {"point inside the scaled square", true, [](CInstance* b) { return b->Collision_Point(38.5f, 21, true); }},
        {"point beyond it", false, [](CInstance* b) { return b->Collision_Point(40.5f, 30, true); }},
        {"line across an edge", true, [](CInstance* b) { return b->Collision_Line(100, 35, -100, 35, true); }},
        {"line wholly inside", false, [](CInstance* b) { return b->Collision_Line(5, 35, 35, 35, true); }},
        {"line wholly inside, box only", true, [](CInstance* b) { return b->Collision_Line(5, 35, 35, 35, false); }},
        {"ellipse over a corner", true, [](CInstance* b) { return b->Collision_Ellipse(36, 16, 44, 24, true); }},
        {"ellipse off the square", false, [](CInstance* b) { return b->Collision_Ellipse(42, 42, 50, 50, true); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(body), c.hit) << c.what;
}

TEST_F(SkeletonCollisionTest, InstancesWithASkeletonTestItsPolygonsAgainstTheOther)
{
    CInstance* body = Posed(0, 0);
    CInstance* block = At(5, 5, SPR_BLOCK);  // 5..14 over the square's corner
    // The skeleton's side leads, whichever instance asks.
    EXPECT_TRUE(block->Collision_Instance(body, true));
    EXPECT_TRUE(body->Collision_Instance(block, true));
    block->SetPosition(50, 50);
    EXPECT_FALSE(body->Collision_Instance(block, true));

    CInstance* other = Posed(15, 0);  // -5..25: edges cross
    EXPECT_TRUE(body->Collision_Instance(other, true));
    // Moved without posing again, yet the result follows the new position: the polygons are not
    // left behind at x = 15.
    other->SetPosition(100, 0);
    EXPECT_FALSE(body->Collision_Instance(other, true));
}

}  // namespace
