/*
 * Checks hit tests on the bounding boxes of a posed skeleton, by point and by segment, against
 * both the exact polygons and the rectangle around them all. The fixture loads a skeleton with two
 * boxes, moves it, updates its world transform and then the bounds; that order matters, because
 * each step uses the result of the one before. The tests then query the bounds in world
 * coordinates.
 */
#include <gtest/gtest.h>

#include <string>

#include "skeleton/SkeletonRuntime.h"
#include "skeleton/SkeletonTestSupport.h"

namespace {

// Bone "at" sits at (5, 5). "square" covers 0..10 square of it; "ell" is an
// L: 20..30 wide and 0..5 high, plus 25..30 wide up to 10 (its notch, 20..25
// by 5..10, is outside).
const char* const kBoxes = R"({
  "bones": [{"name": "root"}, {"name": "at", "parent": "root", "x": 5, "y": 5}],
  "slots": [{"name": "body", "bone": "at", "attachment": "square"},
            {"name": "tail", "bone": "at", "attachment": "ell"},
            {"name": "skin", "bone": "root", "attachment": "eye"}],
  "skins": {"default": {
    "body": {"square": {"type": "boundingbox", "vertices": [0, 0, 10, 0, 10, 10, 0, 10]}},
    "tail": {"ell": {"type": "boundingbox", "vertices": [20, 0, 30, 0, 30, 10, 25, 10, 25, 5, 20, 5]}},
    "skin": {"eye": {}}
  }}
})";

class SkeletonBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The y direction is set without naming a skeleton, so another test may have left it down;
        // it must be set before the transforms are computed.
        spBone_setYDown(0);
        ASSERT_NE(loaded.data, nullptr) << loaded.Error();
        bounds = spSkeletonBounds_create();
        // Moves the origin so that local and world coordinates differ: bone "at" ends up at (100 +
        // 5, 5) = (105, 5).
        loaded.skeleton->x = 100;
        spSkeleton_updateWorldTransform(loaded.skeleton);
        spSkeletonBounds_update(bounds, loaded.skeleton, 1);
        square = (spBoundingBoxAttachment*)spSkeleton_getAttachmentForSlotName(loaded.skeleton, "body", "square");
        ell = (spBoundingBoxAttachment*)spSkeleton_getAttachmentForSlotName(loaded.skeleton, "tail", "ell");
    }
    // Runs before the members are destroyed, so the bounds go while the skeleton they were built
    // from still exists.
    void TearDown() override { spSkeletonBounds_dispose(bounds); }

    // Turns a case's name into the pointer a query should return; null stays null and stands for a
    // miss.
    spBoundingBoxAttachment* Box(const char* name)
    {
        if (name == nullptr) return nullptr;
        return (spBoundingBoxAttachment*)spSkeleton_getAttachmentForSlotName(
            loaded.skeleton, std::string(name) == "square" ? "body" : "tail", name);
    }

    LoadedSkeleton loaded{kBoxes};
    spSkeletonBounds* bounds = nullptr;
    spBoundingBoxAttachment* square = nullptr;
    spBoundingBoxAttachment* ell = nullptr;
};

TEST_F(SkeletonBoundsTest, PolygonsInWorldSpaceAndTheirBox)
{
    // Three slots carry attachments, but "eye" is not a bounding box and is not counted.
    ASSERT_EQ(bounds->count, 2);
    EXPECT_EQ(bounds->boundingBoxes[0], square);
    spPolygon* polygon = spSkeletonBounds_getPolygon(bounds, square);
    ASSERT_NE(polygon, nullptr);
    // Counts floats, not corners: four corners of two values each.
    ASSERT_EQ(polygon->count, 8);
    const float corners[8] = {105, 5, 115, 5, 115, 15, 105, 15};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(polygon->vertices[i], corners[i]) << i;
    EXPECT_FLOAT_EQ(bounds->minX, 105);
    EXPECT_FLOAT_EQ(bounds->minY, 5);
    EXPECT_FLOAT_EQ(bounds->maxX, 135);
    EXPECT_FLOAT_EQ(bounds->maxY, 15);

    // Hidden boxes drop out; the polygons are kept for the next update.
    spSkeleton_setAttachment(loaded.skeleton, "body", nullptr);
    // The bounds change only on update, so this must follow the change of attachment. Afterwards
    // minX comes from "ell": 105 + 20 = 125.
    spSkeletonBounds_update(bounds, loaded.skeleton, 1);
    ASSERT_EQ(bounds->count, 1);
    EXPECT_EQ(bounds->boundingBoxes[0], ell);
    EXPECT_EQ(spSkeletonBounds_getPolygon(bounds, square), nullptr);
    EXPECT_FLOAT_EQ(bounds->minX, 125);
}

TEST_F(SkeletonBoundsTest, ContainsPointByTheEvenOddRule)
{
    const struct {
        float x, y;
        const char* hit;  // the box's name, null for none
    } cases[] = {
        {110, 10, "square"},
        {104, 10, nullptr},
        {132, 12, "ell"},
        {127, 12, nullptr},  // in the L's notch
        {127, 7, "ell"},
        {120, 10, nullptr},  // between the two, inside their box
    };
    // Subtract (105, 5) to compare with the local shapes: (127, 12) becomes (22, 7), in the notch,
    // while (132, 12) becomes (27, 7), inside the L.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(spSkeletonBounds_containsPoint(bounds, c.x, c.y), Box(c.hit));
    }
    EXPECT_TRUE(spSkeletonBounds_aabbContainsPoint(bounds, 120, 10));
    EXPECT_FALSE(spSkeletonBounds_aabbContainsPoint(bounds, 140, 10));
}

TEST_F(SkeletonBoundsTest, SegmentsCrossingAnEdge)
{
    const struct {
        float x1, y1, x2, y2;
        const char* hit;  // the box's name, null for none
    } cases[] = {
        {100, 10, 120, 10, "square"},
        {108, 8, 112, 12, nullptr},  // wholly inside: crosses no edge
        {100, 0, 100, 20, nullptr},
        {128, 12, 128, 20, nullptr},  // from the notch upwards
        {128, 12, 128, 0, "ell"},
    };
    // From (128, 12) in the notch, going down crosses the notch's floor at world y 10, while going
    // up meets no edge.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << " - " << c.x2 << ", " << c.y2);
        EXPECT_EQ(spSkeletonBounds_intersectsSegment(bounds, c.x1, c.y1, c.x2, c.y2), Box(c.hit));
    }
    EXPECT_TRUE(spSkeletonBounds_aabbIntersectsSegment(bounds, 100, 10, 140, 10));
    // Passes through the gap between x 115 and 125, so the rectangle is hit though neither polygon
    // is.
    EXPECT_TRUE(spSkeletonBounds_aabbIntersectsSegment(bounds, 120, 0, 121, 20));
    EXPECT_FALSE(spSkeletonBounds_aabbIntersectsSegment(bounds, 100, 0, 140, 0));
}

TEST_F(SkeletonBoundsTest, EmptyPolygonsHitNothing)
{
    // With no vertices there is no last corner to start the closing edge from, and the null array
    // must not be read.
    spPolygon empty = {nullptr, 0, 0};
    EXPECT_FALSE(spPolygon_containsPoint(&empty, 0, 0));
    EXPECT_FALSE(spPolygon_intersectsSegment(&empty, 0, 0, 1, 1));
}

}  // namespace
