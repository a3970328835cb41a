#include <gtest/gtest.h>

#include <vector>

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
    CInstance* ring = At(0, 0, SPR_RING);  // hollow 2..7 x 2..7
    EXPECT_TRUE(ring->Collision_Point(5, 5, false));
    EXPECT_FALSE(ring->Collision_Point(5, 5, true));
    EXPECT_TRUE(ring->Collision_Point(1, 5, true));
    EXPECT_FALSE(ring->Collision_Rectangle(3, 3, 6, 6, true));
    EXPECT_TRUE(ring->Collision_Rectangle(6, 6, 3, 3, false));  // corners in any order
    EXPECT_TRUE(ring->Collision_Rectangle(3, 3, 8, 6, true));
    EXPECT_FALSE(ring->Collision_Line(3, 3, 6, 6, true));
    EXPECT_TRUE(ring->Collision_Line(3, 3, 6, 6, false));
    EXPECT_TRUE(ring->Collision_Line(-5, 5, 15, 5, true));
    EXPECT_FALSE(ring->Collision_Ellipse(3, 3, 6, 6, true));
    EXPECT_TRUE(ring->Collision_Ellipse(3, 3, 6, 6, false));

    // Precise asked for, a non-precise mask: the box answers.
    CInstance* block = At(100, 0, SPR_BLOCK);
    EXPECT_TRUE(block->Collision_Rectangle(108, 8, 130, 30, true));
}

TEST_F(InstanceCollisionTest, AMarkedInstanceMeetsNothing)
{
    CInstance* block = At(0, 0, SPR_BLOCK);
    CInstance* partner = At(5, 5, SPR_BLOCK);
    ASSERT_TRUE(block->Collision_Instance(partner, true));
    block->marked = 1;
    EXPECT_FALSE(block->Collision_Point(5, 5, false));
    EXPECT_FALSE(block->Collision_Rectangle(0, 0, 9, 9, false));
    EXPECT_FALSE(block->Collision_Ellipse(0, 0, 9, 9, false));
    EXPECT_FALSE(block->Collision_Line(0, 0, 9, 9, false));
    EXPECT_FALSE(block->Collision_Instance(partner, false));
    EXPECT_FALSE(partner->Collision_Instance(block, false));
}

TEST_F(InstanceCollisionTest, WithoutSpriteTheOnePixelBoxMeetsShapesButNotPointsOrInstances)
{
    CInstance* bare = At(4.7f, 8.2f, -1);  // box (4, 8)
    EXPECT_TRUE(bare->Collision_Rectangle(0, 0, 4, 8, false));
    EXPECT_TRUE(bare->Collision_Ellipse(2, 6, 6, 10, false));
    EXPECT_TRUE(bare->Collision_Line(0, 4, 8, 12, false));
    EXPECT_FALSE(bare->Collision_Rectangle(5, 0, 9, 9, false));
    EXPECT_FALSE(bare->Collision_Point(4, 8, false));
    CInstance* block = At(0, 0, SPR_BLOCK);
    EXPECT_FALSE(bare->Collision_Instance(block, false));
    EXPECT_FALSE(block->Collision_Instance(bare, false));
}

TEST_F(InstanceCollisionTest, EllipsesFollowTheirDegenerateAndCornerRules)
{
    CInstance* block = At(10, 10, SPR_BLOCK);  // box 10..19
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
    EXPECT_FALSE(ring->Collision_Instance(ring, true));
    EXPECT_TRUE(ring->Collision_Instance(inner, false));
    EXPECT_FALSE(ring->Collision_Instance(inner, true));
    EXPECT_FALSE(inner->Collision_Instance(ring, true));
    inner->SetPosition(1, 3);  // over the ring's left wall
    EXPECT_TRUE(ring->Collision_Instance(inner, true));
    // Touching boxes overlap; one pixel apart they do not.
    CInstance* left = At(100, 0, SPR_BLOCK);
    CInstance* right = At(109, 0, SPR_BLOCK);
    EXPECT_TRUE(left->Collision_Instance(right, true));
    right->SetPosition(110, 0);
    EXPECT_FALSE(left->Collision_Instance(right, true));
}

// The skeleton glue as the tests play it: one box, answers chosen by the
// test, and the arguments of the last call.
struct SkeletonProbe {
    int box[4];
    bool hasBox;
    bool answer;
    int calls;
    const char* last;
    int frame;
    float position[2], scales[2], angle;
    float shape[4];
    SpriteRect rect;
    CSprite* sprite;
    SpriteRect spriteBox;
    CSkeletonInstance* other;
};
SkeletonProbe Probe;

void Record(const char* name, int frame, float x, float y, float xscale, float yscale, float angle)
{
    Probe.calls++;
    Probe.last = name;
    Probe.frame = frame;
    Probe.position[0] = x;
    Probe.position[1] = y;
    Probe.scales[0] = xscale;
    Probe.scales[1] = yscale;
    Probe.angle = angle;
}

void Shape(float x1, float y1, float x2, float y2)
{
    Probe.shape[0] = x1;
    Probe.shape[1] = y1;
    Probe.shape[2] = x2;
    Probe.shape[3] = y2;
}

const InstanceSkeletonHookTable RECORDING_HOOKS = {
    [](CSkeletonInstance*, int32_t* box, int, float, float, float, float, float) {
        for (int i = 0; i < 4; i++) box[i] = Probe.box[i];
        return Probe.hasBox ? 1 : 0;
    },
    [](CSkeletonInstance*, int frame, float x, float y, float xs, float ys, float a, float px, float py) {
        Record("point", frame, x, y, xs, ys, a);
        Shape(px, py, 0, 0);
        return Probe.answer;
    },
    [](CSkeletonInstance*, int frame, float x, float y, float xs, float ys, float a, float x1, float y1, float x2,
       float y2) {
        Record("line", frame, x, y, xs, ys, a);
        Shape(x1, y1, x2, y2);
        return Probe.answer;
    },
    [](CSkeletonInstance*, int frame, float x, float y, float xs, float ys, float a, float x1, float y1, float x2,
       float y2) {
        Record("rectangle", frame, x, y, xs, ys, a);
        Shape(x1, y1, x2, y2);
        return Probe.answer;
    },
    [](CSkeletonInstance*, int frame, const SpriteRect& rect, int x, int y, float xs, float ys, float a) {
        Record("ellipse", frame, (float)x, (float)y, xs, ys, a);
        Probe.rect = rect;
        return Probe.answer;
    },
    [](CSkeletonInstance*, int frame, CSkeletonInstance* other, int, float x, float y, float xs, float ys, float a,
       float, float, float, float, float) {
        Record("skeleton", frame, x, y, xs, ys, a);
        Probe.other = other;
        return Probe.answer;
    },
    [](CSkeletonInstance*, int frame, float x, float y, float xs, float ys, float a, CSprite* sprite, int,
       const SpriteRect& box, float, float, float, float, float) {
        Record("sprite", frame, x, y, xs, ys, a);
        Probe.sprite = sprite;
        Probe.spriteBox = box;
        return Probe.answer;
    },
};

// Instances given a stand-in skeleton state (never followed by the
// recording hooks) and taken off them again before the room deletes them.
class SkeletonCollisionTest : public InstanceCollisionTest {
protected:
    void SetUp() override
    {
        InstanceCollisionTest::SetUp();
        saved_ = InstanceSkeletonHooks;
        InstanceSkeletonHooks = RECORDING_HOOKS;
        Probe = SkeletonProbe{};
    }
    void TearDown() override
    {
        for (CInstance* instance : skeletal_) instance->skeleton = nullptr;
        InstanceSkeletonHooks = saved_;
        InstanceCollisionTest::TearDown();
    }

    CInstance* Skeletal(float x, float y, int sprite)
    {
        CInstance* instance = At(x, y, sprite);
        instance->skeleton = reinterpret_cast<CSkeletonInstance*>(&states_[skeletal_.size()]);
        skeletal_.push_back(instance);
        return instance;
    }

    InstanceSkeletonHookTable saved_ = {};
    char states_[4] = {};
    std::vector<CInstance*> skeletal_;
};

TEST_F(SkeletonCollisionTest, ThePosedSkeletonsBoxIsTheInstancesCleanPreciseBox)
{
    CInstance* body = Skeletal(0, 0, SPR_BLOCK);  // the sprite's box would be 0..9
    Probe.hasBox = true;
    const int box[4] = {100, 200, 120, 230};
    for (int i = 0; i < 4; i++) Probe.box[i] = box[i];
    body->boxDirty = 1;
    EXPECT_FALSE(body->Collision_Point(5, 5, false));
    EXPECT_EQ(body->bboxLeft, 100);
    EXPECT_EQ(body->bboxTop, 200);
    EXPECT_EQ(body->bboxRight, 120);
    EXPECT_EQ(body->bboxBottom, 230);
    EXPECT_EQ(body->boxDirty, 0);
    EXPECT_EQ(body->precise, 1);
    // Inside the box and no exact test asked for: a hit without the polygons.
    EXPECT_TRUE(body->Collision_Point(110, 210, false));
    EXPECT_TRUE(body->Collision_Rectangle(0, 0, 100, 200, false));
    EXPECT_TRUE(body->Collision_Line(0, 215, 300, 215, false));
    EXPECT_EQ(Probe.calls, 0);
    // The rectangle test asks the polygons once the box made the instance
    // precise, although its block sprite is not.
    EXPECT_FALSE(body->Collision_Rectangle(0, 0, 100, 200, true));
    EXPECT_STREQ(Probe.last, "rectangle");

    // No polygons: the sprite's box, as without a skeleton.
    Probe.hasBox = false;
    body->boxDirty = 1;
    body->precise = 0;
    EXPECT_TRUE(body->Collision_Point(5, 5, false));
    EXPECT_EQ(body->bboxRight, 9);
}

TEST_F(SkeletonCollisionTest, ExactShapeTestsGoToTheSkeletonWithTheInstancesPose)
{
    CInstance* body = Skeletal(20, 30, SPR_RING);  // precise sprite, box 20..29 x 30..39
    body->imageIndex = 3.7f;
    body->imageAngle = 15;
    body->imageXscale = 1;
    body->imageYscale = 1;
    body->boxDirty = 1;
    Probe.answer = true;
    EXPECT_TRUE(body->Collision_Point(21.5f, 30.25f, true));
    EXPECT_STREQ(Probe.last, "point");
    EXPECT_EQ(Probe.frame, 3);
    EXPECT_EQ(Probe.position[0], 20.0f);
    EXPECT_EQ(Probe.position[1], 30.0f);
    EXPECT_EQ(Probe.angle, 15.0f);
    EXPECT_EQ(Probe.shape[0], 21.5f);
    EXPECT_EQ(Probe.shape[1], 30.25f);

    Probe.answer = false;
    EXPECT_FALSE(body->Collision_Rectangle(25.5f, 35, 10, 32, true));
    EXPECT_STREQ(Probe.last, "rectangle");
    const float rectangle[4] = {25.5f, 35, 10, 32};  // as given, unrounded
    for (int i = 0; i < 4; i++) EXPECT_EQ(Probe.shape[i], rectangle[i]) << i;

    EXPECT_FALSE(body->Collision_Ellipse(18.4f, 28.6f, 26.5f, 37.5f, true));
    EXPECT_STREQ(Probe.last, "ellipse");
    EXPECT_EQ(Probe.rect.left, 18);
    EXPECT_EQ(Probe.rect.top, 29);
    EXPECT_EQ(Probe.rect.right, 26);  // halves to even
    EXPECT_EQ(Probe.rect.bottom, 38);

    // Lines are clipped to the box's columns first.
    EXPECT_FALSE(body->Collision_Line(40, 35, 0, 35, true));
    EXPECT_STREQ(Probe.last, "line");
    const float clipped[4] = {(float)body->bboxLeft, 35, (float)body->bboxRight + 1, 35};
    for (int i = 0; i < 4; i++) EXPECT_EQ(Probe.shape[i], clipped[i]) << i;

    int calls = Probe.calls;
    EXPECT_TRUE(body->Collision_Point(21, 31, false));
    EXPECT_FALSE(body->Collision_Point(50, 31, true));
    EXPECT_EQ(Probe.calls, calls);
}

TEST_F(SkeletonCollisionTest, InstancesWithASkeletonTestItsPolygonsAgainstTheOther)
{
    CInstance* body = Skeletal(0, 0, SPR_RING);
    CInstance* block = At(5, 5, SPR_BLOCK);
    Probe.answer = true;
    // The skeleton's side leads, whichever instance asks.
    EXPECT_TRUE(block->Collision_Instance(body, true));
    EXPECT_STREQ(Probe.last, "sprite");
    EXPECT_EQ(Probe.sprite, Sprite_Get(SPR_BLOCK));
    EXPECT_EQ(Probe.spriteBox.left, 5);
    EXPECT_EQ(Probe.spriteBox.bottom, 14);
    Probe.answer = false;
    EXPECT_FALSE(body->Collision_Instance(block, true));
    // Not asked for exactly: the boxes answer.
    int calls = Probe.calls;
    EXPECT_TRUE(body->Collision_Instance(block, false));
    EXPECT_EQ(Probe.calls, calls);
    EXPECT_FALSE(body->Collision_Instance(body, true));
    block->SetPosition(50, 50);
    EXPECT_FALSE(body->Collision_Instance(block, true));
    EXPECT_EQ(Probe.calls, calls);

    CInstance* other = Skeletal(3, 3, SPR_BLOCK);
    Probe.answer = true;
    EXPECT_TRUE(body->Collision_Instance(other, true));
    EXPECT_STREQ(Probe.last, "skeleton");
    EXPECT_EQ(Probe.other, other->skeleton);
}

}  // namespace
