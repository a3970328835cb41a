/*
 * Checks the hit tests of a posed skeleton against points, lines, rectangles, ellipses, sprites
 * and other skeletons. The pose (frame, speed, position, scale and angle) goes into the same call
 * as the other shape, so no test calls Pose first. Lines and other skeletons must cross an edge of
 * the polygon, so one lying wholly inside is a miss, while ellipses and sprites hit by the area
 * they share with it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/Sprite.h"
#include "data/SpriteTestSupport.h"
#include "host/Runner_Reset.h"
#include "skeleton/SkeletonAnimation_Class.h"
#include "skeleton/SkeletonSpriteFixture.h"

namespace {

const double FPS = 30;  // the game speed the poses count frames at

// The fixture's square posed at (100, 100): 90..110 both ways at scale 1.
class SkeletonCollisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sprite is a member and was made before this reset; the instance is made after it.
        Runner_ResetAll();
        ASSERT_TRUE(sprite_->IsValid());
        state_ = std::make_unique<CSkeletonInstance>(sprite_.get());
    }
    void TearDown() override { Runner_ResetAll(); }

    bool Point(float px, float py, float scale = 1, float angle = 0)
    {
        return state_->CollidesPoint(0, FPS, 100, 100, scale, scale, angle, px, py);
    }

    std::unique_ptr<CSkeletonSprite> sprite_{skeletontest::NewSkeletonSprite()};
    // Declared after sprite_, so it is destroyed before the sprite it was made from.
    std::unique_ptr<CSkeletonInstance> state_;
};

TEST_F(SkeletonCollisionTest, PointsInsideThePosedPolygonHit)
{
    // Turned by 45 degrees, the square's corners lie on the axes, 10 * sqrt(2) = 14.1 from the
    // centre, so 113 is inside. (108, 108) is 11.3 out along the diagonal, where the turned side
    // is only 10 away.
    struct Case {
        float x, y, scale, angle;
        bool hit;
    } cases[] = {
        {100, 100, 1, 0, true},  {109.5f, 90.5f, 1, 0, true}, {115, 100, 1, 0, false}, {100, 85, 1, 0, false},
        {115, 100, 2, 0, true},  // scaled to 80..120
        {113, 100, 1, 45, true}, // the turned square's corner reaches 114.1
        {108, 108, 1, 45, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Point(c.x, c.y, c.scale, c.angle), c.hit) << c.x << "," << c.y << " scale " << c.scale << " angle "
                                                            << c.angle;
    }
}

TEST_F(SkeletonCollisionTest, LinesAndRectanglesHitWhereTheyCrossAnEdge)
{
    // A rectangle around the square hits only through its diagonals. From (80, 80) to (120, 120)
    // the diagonal passes the centre, but from (60, 85) to (140, 200) it is already at y 128 when
    // x reaches 90, beyond the square's edge at 110.
    struct Case {
        const char* what;
        bool rectangle;
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {"line across", false, 80, 100, 120, 100, true},
        {"line wholly inside: no edge crossed", false, 95, 100, 105, 100, false},
        {"line beside", false, 80, 80, 80, 120, false},
        {"rectangle over an edge", true, 95, 95, 200, 200, true},
        {"rectangle around, its diagonal through the polygon", true, 80, 80, 120, 120, true},
        {"rectangle around, no side nor diagonal crossing", true, 60, 85, 140, 200, false},
        {"rectangle beside", true, 120, 120, 140, 140, false},
    };
    for (const Case& c : cases) {
        bool hit = c.rectangle ? state_->CollidesRectangle(0, FPS, 100, 100, 1, 1, 0, c.x1, c.y1, c.x2, c.y2)
                               : state_->CollidesLine(0, FPS, 100, 100, 1, 1, 0, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(hit, c.hit) << c.what;
    }
}

TEST_F(SkeletonCollisionTest, EllipsesHitWithAPointInsideBoth)
{
    // In the corner case the ellipse is centred on (124, 124) with a radius of about 16, while the
    // square's corner (110, 110) is 19.8 away.
    struct Case {
        const char* what;
        SpriteRect rect;
        bool hit;
    } cases[] = {
        {"around the centre", {85, 85, 115, 115}, true},
        {"away", {150, 150, 170, 170}, false},
        // The boxes overlap at 108..110, where the ellipse is not.
        {"box over the corner, ellipse beside it", {108, 108, 140, 140}, false},
        {"reaching in at the side", {105, 96, 125, 104}, true},
        {"one pixel wide through the square", {100, 60, 101, 140}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(state_->CollidesEllipse(0, FPS, c.rect, 100, 100, 1, 1, 0), c.hit) << c.what;
    }
}

TEST_F(SkeletonCollisionTest, TwoSkeletonsMeetWhereTheirEdgesCross)
{
    // Two instances of one sprite, each placed by its own arguments in the call.
    CSkeletonInstance other(sprite_.get());
    struct Case {
        float x, y;
        // Each square reaches 10 from its centre, so edges meet up to 20 apart: 15 and 18 hit, 21
        // does not.
        bool hit;
    } cases[] = {{115, 100, true}, {100, 118, true}, {200, 100, false}, {121, 100, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(state_->CollidesSkeleton(0, FPS, &other, 0, 100, 100, 1, 1, 0, c.x, c.y, 1, 1, 0), c.hit)
            << c.x << "," << c.y;
    }
    // The other's square shrunk inside this one crosses no edge.
    EXPECT_FALSE(state_->CollidesSkeleton(0, FPS, &other, 0, 100, 100, 1, 1, 0, 100, 100, 0.5f, 0.5f, 0));
}

// A 10 x 10 ring (solid but for its 6 x 6 centre), precise or not.
class SkeletonSpriteCollisionTest : public SkeletonCollisionTest {
protected:
    void SetUp() override
    {
        // The base resets the runner, so the ring is added after it.
        SkeletonCollisionTest::SetUp();
        std::string wall(10, '#'), side = "##......##";
        std::vector<std::string> rows = {wall, wall, side, side, side, side, side, side, wall, wall};
        ring_ = Sprite_Get(Sprite_AddNamed("spr_ring"));
        ring_->width = ring_->height = 10;
        // The box edges are inclusive: 0..9 for a width of 10.
        ring_->bboxRight = ring_->bboxBottom = 9;
        ring_->frameCount = 1;
        ring_->precise = 1;
        spritetest::GiveMasks(ring_, {rows});
    }

    // The ring at (x, y) with its scales, against the square posed at (100,
    // 100) with the scale given.
    bool Meets(float x, float y, float xscale, float yscale, float scale = 1)
    {
        SpriteRect box{(int)x, (int)y, (int)x + 9, (int)y + 9};
        // A mirrored sprite extends to the left of its x: at 115 it covers 106..115, which reaches
        // the square's edge at 110. Only the sign of the scale is used here, which is enough for
        // the 1 and -1 passed.
        if (xscale < 0) box = SpriteRect{(int)x - 9, (int)y, (int)x, (int)y + 9};
        return state_->CollidesSprite(0, FPS, 100, 100, scale, scale, 0, ring_, 0, box, x, y, xscale, yscale, 0);
    }

    CSprite* ring_ = nullptr;
};

TEST_F(SkeletonSpriteCollisionTest, MaskPixelsInsideThePolygonHit)
{
    EXPECT_TRUE(Meets(105, 105, 1, 1));   // the ring's wall over the square's corner
    EXPECT_FALSE(Meets(120, 120, 1, 1));  // apart
    EXPECT_FALSE(Meets(111, 100, 1, 1));  // beside the right edge
    EXPECT_TRUE(Meets(115, 100, -1, 1));  // mirrored back over it
    // The square shrunk to 99..101 lies in the ring's empty centre.
    EXPECT_FALSE(Meets(95, 95, 1, 1, 0.1f));
    // Without precise masks the whole box counts as solid, so the empty centre hits too.
    ring_->precise = 0;
    EXPECT_TRUE(Meets(95, 95, 1, 1, 0.1f));
    // With no frames there is nothing to test, even at a place that hit above.
    ring_->frameCount = 0;
    EXPECT_FALSE(Meets(105, 105, 1, 1));
}

}  // namespace
