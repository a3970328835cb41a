/*
 * Tests the precise, per-pixel collision checks of CSprite against points, rectangles, ellipses,
 * lines and other sprites. Shape gives a sprite its size, origin and masks drawn as text, and the
 * tests then pass a frame, a position, scales and an angle. The checks other than the point test
 * also take a bounding box in room coordinates, and only pixels inside it count. Room pixels are
 * mapped back into the frame, so most cases are chosen where rounding or the edge of a box decides
 * the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Sprite.h"
#include "data/SpriteTestSupport.h"

using namespace spritetest;

namespace {

// A sprite of the masks' size (every mask the same size) with frames frames.
void Shape(CSprite* sprite, int frames, int xorigin, int yorigin, const std::vector<std::vector<std::string>>& masks)
{
    // The size comes from the first mask and must be set before GiveMasks, which allocates and
    // fills each mask by the sprite's width and height. There must be at least one mask with one
    // row.
    sprite->width = (int)masks[0][0].size();
    sprite->height = (int)masks[0].size();
    sprite->frameCount = frames;
    sprite->xOrigin = xorigin;
    sprite->yOrigin = yorigin;
    GiveMasks(sprite, masks);
}

// The solid pixel is column 2 of row 0, and the sprite stands at (100, 50). The frame column is
// the distance from the position divided by the scale: with xscale -1, room x 98 gives -2 / -1 =
// 2, a hit.
TEST(SpriteCollision, PointsMapThroughScaleAndRotationWithFloor)
{
    CSprite sprite;
    Shape(&sprite, 1, 0, 0, {{"..#.....", "........"}});
    struct Case {
        const char* name;
        int px, py;
        float xscale, yscale, angle;
        bool hit;
    } cases[] = {
        {"plain", 102, 50, 1, 1, 0, true},
        {"plain, next column", 103, 50, 1, 1, 0, false},
        {"xscale 2: column 5 / 2 = 2", 105, 50, 2, 1, 0, true},
        {"xscale 2: column 6 / 2 = 3", 106, 50, 2, 1, 0, false},
        {"xscale -1: column -5", 105, 50, -1, 1, 0, false},
        {"xscale -1: column 2 to the left", 98, 50, -1, 1, 0, true},
        {"left of the frame floors to -1", 99, 50, 2, 1, 0, false},
        {"turned 90: right becomes up", 100, 48, 1, 1, 90, true},
        {"turned 90: right stays empty", 102, 50, 1, 1, 90, false},
        {"a tiny angle counts as none", 102, 50, 1, 1, 0.00005f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sprite.CollidesPoint(0, 100, 50, c.px, c.py, c.xscale, c.yscale, c.angle), c.hit) << c.name;
    }
}

TEST(SpriteCollision, MasksAreTakenModuloTheirCountAndMissingOnesHitEverything)
{
    CSprite shared;
    Shape(&shared, 5, 0, 0, {{"#...."}});
    // With a single mask every frame number, negative ones included, leads to mask 0.
    for (int frame : {0, 3, -1, 7}) EXPECT_TRUE(shared.CollidesPoint(frame, 0, 0, 0, 0, 1, 1, 0)) << frame;

    CSprite separate;
    Shape(&separate, 5, 0, 0, {{"#...."}, {".#..."}, {"..#.."}, {"...#."}, {"....#"}});
    // Of five masks, frame -1 wraps to mask 4 and frame 8 to mask 3; each has its solid pixel in
    // the column of its own number.
    EXPECT_TRUE(separate.CollidesPoint(-1, 0, 0, 4, 0, 1, 1, 0));
    EXPECT_FALSE(separate.CollidesPoint(-1, 0, 0, 3, 0, 1, 1, 0));
    EXPECT_TRUE(separate.CollidesPoint(8, 0, 0, 3, 0, 1, 1, 0));

    // Precise but with no masks built or stored: the box result stands.
    CSprite bare;
    bare.width = bare.height = 4;
    bare.frameCount = 1;
    const SpriteRect box = {0, 0, 3, 3};
    EXPECT_TRUE(bare.CollidesPoint(0, 0, 0, 50, 50, 1, 1, 0));
    EXPECT_TRUE(bare.CollidesRectangle(0, box, 0, 0, {10, 10, 12, 12}, 1, 1, 0));
    EXPECT_TRUE(bare.CollidesEllipse(0, box, 0, 0, {10, 10, 12, 12}, 1, 1, 0));
    EXPECT_TRUE(bare.CollidesLine(0, box, 0, 0, 10, 10, 20, 30, 1, 1, 0));

    // Masks but no frames: nothing is hit.
    CSprite frameless;
    Shape(&frameless, 0, 0, 0, {{"#"}});
    EXPECT_FALSE(frameless.CollidesPoint(0, 0, 0, 0, 0, 1, 1, 0));
    EXPECT_FALSE(frameless.CollidesRectangle(0, {0, 0, 0, 0}, 0, 0, {0, 0, 0, 0}, 1, 1, 0));
}

TEST(SpriteCollision, RectanglesWalkOnlyTheOverlap)
{
    CSprite sprite;
    Shape(&sprite, 1, 1, 1, {{"....", "...#", "....", "...."}});
    // Drawn at (10, 10) with origin (1, 1): the solid pixel is room (12, 10).
    const SpriteRect box = {9, 9, 12, 12};
    struct Case {
        SpriteRect rect;
        float xscale;
        bool hit;
    } cases[] = {
        {{12, 10, 20, 10}, 1, true},
        {{0, 0, 11, 20}, 1, false},
        {{13, 0, 20, 20}, 1, false},  // outside the box: no overlap
        {{12, 11, 12, 20}, 1, false},
        // xscale 2: room x = 10 + 2 * (3 - 1) = 14, past the box.
        {{12, 10, 12, 10}, 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sprite.CollidesRectangle(0, box, 10, 10, c.rect, c.xscale, 1, 0), c.hit)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
    // A box that reaches x 20 lets the scaled pixel count: (14 - 10) / 2 + 1 is column 3, the
    // solid one.
    const SpriteRect wide = {9, 9, 20, 12};
    EXPECT_TRUE(sprite.CollidesRectangle(0, wide, 10, 10, {14, 10, 15, 10}, 2, 1, 0));
}

// The ellipse in (0, 0)-(4, 4) has its centre at (2, 2) and radius 2. The corner pixel is about
// 2.8 away and misses, the top middle one is exactly 2 away and counts. The rectangle check on the
// same area shows that the corner pixel itself is solid.
TEST(SpriteCollision, EllipsesCountOnlyPixelsInside)
{
    CSprite corner;
    Shape(&corner, 1, 0, 0, {{"#....", ".....", ".....", ".....", "....."}});
    CSprite top;
    Shape(&top, 1, 0, 0, {{"..#..", ".....", ".....", ".....", "....."}});
    const SpriteRect box = {0, 0, 4, 4};
    EXPECT_FALSE(corner.CollidesEllipse(0, box, 0, 0, {0, 0, 4, 4}, 1, 1, 0));
    EXPECT_TRUE(top.CollidesEllipse(0, box, 0, 0, {0, 0, 4, 4}, 1, 1, 0));
    EXPECT_TRUE(corner.CollidesRectangle(0, box, 0, 0, {0, 0, 4, 4}, 1, 1, 0));
    // A flat ellipse holds nothing.
    EXPECT_FALSE(top.CollidesEllipse(0, box, 0, 0, {2, 0, 2, 4}, 1, 1, 0));
}

// Only pixel (5, 5) is solid. A line from (5, 0) to (6, 9) is steep, so it is walked by y; at y 5
// its x is 5.56, cut down to 5, a hit. From (4, 0) to (5, 9) x is 4.56, cut to 4, a miss. Rounding
// to nearest would swap both results. Reversed ends must agree, and a line may start far outside
// the box.
TEST(SpriteCollision, LinesWalkTheirLongerAxis)
{
    CSprite sprite;
    std::vector<std::string> rows(10, "..........");
    rows[5][5] = '#';
    Shape(&sprite, 1, 0, 0, {rows});
    const SpriteRect box = {0, 0, 9, 9};
    struct Case {
        int x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {0, 0, 9, 9, true},   {0, 1, 9, 10, false}, {9, 9, 0, 0, true},  {5, 0, 6, 9, true},
        {6, 9, 5, 0, true},   {4, 0, 5, 9, false},  {0, 5, 9, 5, true},  {5, 0, 5, 4, false},
        {-20, -20, 40, 40, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sprite.CollidesLine(0, box, 0, 0, c.x1, c.y1, c.x2, c.y2, 1, 1, 0), c.hit)
            << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
    // A horizontal line is its one-row rectangle.
    for (int y : {4, 5}) {
        EXPECT_EQ(sprite.CollidesLine(0, box, 0, 0, 1, y, 8, y, 2, 1, 0),
                  sprite.CollidesRectangle(0, box, 0, 0, {1, y, 8, y}, 2, 1, 0));
    }
}

// In CollidesSprite the other sprite's position comes last, after the scales and angle of both
// sprites. The solid pixel of a is at room x 3, where b's first column also lies when b stands at
// 3; gap has its solid pixel at 4 and misses.
TEST(SpriteCollision, SpritesMeetOnTheSharedPixelsWithTruncation)
{
    CSprite a;
    Shape(&a, 1, 0, 0, {{"...#"}});
    CSprite b;
    Shape(&b, 1, 0, 0, {{"#..."}});
    CSprite gap;
    Shape(&gap, 1, 0, 0, {{".#.."}});
    // Boxes that touch in one column still test it.
    EXPECT_TRUE(a.CollidesSprite(0, {0, 0, 3, 0}, 0, 0, &b, 0, {3, 0, 6, 0}, 1, 1, 0, 1, 1, 0, 3, 0));
    EXPECT_FALSE(a.CollidesSprite(0, {0, 0, 3, 0}, 0, 0, &gap, 0, {3, 0, 6, 0}, 1, 1, 0, 1, 1, 0, 3, 0));
    EXPECT_FALSE(a.CollidesSprite(0, {0, 0, 3, 0}, 0, 0, &b, 0, {4, 0, 7, 0}, 1, 1, 0, 1, 1, 0, 4, 0));
    EXPECT_FALSE(a.CollidesSprite(0, {0, 0, 3, 0}, 0, 0, nullptr, 0, {3, 0, 6, 0}, 1, 1, 0, 1, 1, 0, 3, 0));

    // A sprite without masks is solid over its frame rectangle.
    CSprite dot;
    dot.frameCount = 1;
    dot.width = dot.height = 1;
    CSprite left;
    Shape(&left, 1, 0, 0, {{"#..."}});
    const SpriteRect dotBox = {99, 50, 99, 50};
    const SpriteRect leftBox = {98, 50, 107, 50};
    // xscale 2: room column 99 is x - xpos = -1, truncated to frame column 0;
    // the rectangle test floors it to -1 instead.
    EXPECT_TRUE(left.CollidesSprite(0, leftBox, 100, 50, &dot, 0, dotBox, 2, 1, 0, 1, 1, 0, 99, 50));
    EXPECT_FALSE(left.CollidesRectangle(0, leftBox, 100, 50, {99, 50, 99, 50}, 2, 1, 0));
    // One column further left, -2 / 2 is exactly -1, which truncation leaves outside the frame.
    EXPECT_FALSE(left.CollidesSprite(0, leftBox, 100, 50, &dot, 0, {98, 50, 98, 50}, 2, 1, 0, 1, 1, 0, 98, 50));

    // Turned half round, the pixel right of the origin lies left of it.
    CSprite turned;
    Shape(&turned, 1, 1, 1, {{"...", "..#", "..."}});
    const SpriteRect turnedBox = {9, 9, 11, 11};
    EXPECT_TRUE(turned.CollidesSprite(0, turnedBox, 10, 10, &dot, 0, {9, 10, 9, 10}, 1, 1, 180, 1, 1, 0, 9, 10));
    EXPECT_FALSE(turned.CollidesSprite(0, turnedBox, 10, 10, &dot, 0, {9, 10, 9, 10}, 1, 1, 0, 1, 1, 0, 9, 10));
    EXPECT_TRUE(turned.CollidesSprite(0, turnedBox, 10, 10, &dot, 0, {11, 10, 11, 10}, 1, 1, 0, 1, 1, 0, 11, 10));

    // The other sprite has no frames, so there is nothing to meet even where the boxes coincide.
    CSprite frameless;
    EXPECT_FALSE(a.CollidesSprite(0, {0, 0, 3, 0}, 0, 0, &frameless, 0, {0, 0, 3, 0}, 1, 1, 0, 1, 1, 0, 0, 0));
}

}  // namespace
