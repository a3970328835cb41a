/*
 * Checks the collision and instance queries on small rooms of 10 x 10 sprites, where a sprite at x
 * covers x to x + 9 inclusive. Each test adds instances, asks the Command_ functions and compares
 * the instance returned, so the order of the Add calls matters: the first match in that order is
 * expected. The whole suite runs with the spatial index off and on against the same expectations,
 * which means that indexed searches must give the same answers as plain walks, including which
 * instance comes first. Queries that try a position must also leave self, its box and the index as
 * they were.
 */
#include "world/Command_Collision.h"

#include <gtest/gtest.h>

#include "world/CollisionTestSupport.h"
#include "world/RTree.h"

namespace {

using collisiontest::SPR_RING;

// Objects 0 and 1 (a child of 0) and 2; the spatial index off and on.
class QueryTest : public collisiontest::CollisionWorld, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        // Start loads the objects, so the parent relation has to be made afterwards. Both the
        // index and the pointer are set to keep the two forms of the link in agreement.
        Start({{}, {}, {}}, GetParam());
        Object_Get(1)->parent = 0;
        Object_Get(1)->parentObject = Object_Get(0);
    }
};

TEST_P(QueryTest, ShapeQueriesFindTheFirstMatchAndHonourNotme)
{
    // The boxes are 0..9, 4..13 and 2..11 on both axes, so the point (5, 5) lies in all three and
    // the order alone decides.
    CInstance* front = Add(0, 0, 0);  // first in the active list
    CInstance* child = Add(1, 4, 4);
    CInstance* other = Add(2, 2, 2);
    EXPECT_EQ(Command_CollisionPoint(child, TARGET_ALL, false, false, 5, 5), front);
    EXPECT_EQ(Command_CollisionPoint(child, child->id, false, true, 5, 5), nullptr);
    EXPECT_EQ(Command_CollisionPoint(child, child->id, false, false, 5, 5), child);
    EXPECT_EQ(Command_CollisionPoint(child, 2, false, false, 5, 5), other);
    // (3, 3) is one pixel short of the child's box, which begins at 4.
    EXPECT_EQ(Command_CollisionPoint(child, 1, false, false, 3, 3), nullptr);
    // TARGET_SELF finds nothing here although the child does cover the point and notme is off.
    EXPECT_EQ(Command_CollisionPoint(child, TARGET_SELF, false, false, 5, 5), nullptr);
    EXPECT_EQ(Command_CollisionPoint(child, TARGET_NOONE, false, false, 5, 5), nullptr);
    EXPECT_EQ(Command_CollisionPoint(child, 77, false, false, 5, 5), nullptr);  // no such object
    EXPECT_EQ(Command_CollisionEllipse(front, TARGET_ALL, false, true, 0, 0, 9, 9), child);

    // Object 0 stands for its child too; notme never gives self back.
    for (CInstance* self : {front, child}) {
        CInstance* rect = Command_CollisionRectangle(self, 0, false, true, 0, 0, 20, 20);
        CInstance* line = Command_CollisionLine(self, 0, false, true, 0, 0, 20, 20);
        ASSERT_NE(rect, nullptr);
        EXPECT_NE(rect, self);
        EXPECT_EQ(line, rect);
    }
    // The corners are given in reverse, and the query must still cover the area between them.
    EXPECT_EQ(Command_CollisionRectangle(front, 1, false, false, 20, 20, 0, 0), child);
    // This line passes through (10, 10), inside the child. The next one keeps to x 16..20, right
    // of the child's edge at 13, so it must miss although it has the same direction.
    EXPECT_EQ(Command_CollisionLine(front, 1, false, false, 20, 0, 0, 20), child);
    EXPECT_EQ(Command_CollisionLine(front, 1, false, false, 20, 0, 16, 4), nullptr);
    // The rectangle ends at 2, where the third instance's box begins: sharing a single edge pixel
    // is a hit. The child, starting at 4, is out of reach.
    EXPECT_EQ(Command_CollisionRectangle(front, TARGET_ALL, false, true, 0, 0, 2, 2), other);
}

TEST_P(QueryTest, PreciseShapeQueriesSeeTheMask)
{
    CInstance* ring = Add(2, 0, 0);
    ring->SetSpriteIndex(SPR_RING);
    // The ring's walls are two pixels thick, so its hollow covers 2..7 and a precise query over
    // 3..6 meets no set pixel. The same query without precision sees only the box and hits.
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 2, true, false, 3, 3, 6, 6), nullptr);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 2, false, false, 3, 3, 6, 6), ring);
    EXPECT_EQ(Command_CollisionLine(nullptr, 2, true, false, 3, 3, 6, 6), nullptr);
    // Starting at x 0, the line crosses the left wall in columns 0 and 1 before it enters the
    // hollow.
    EXPECT_EQ(Command_CollisionLine(nullptr, 2, true, false, 0, 5, 6, 5), ring);
    EXPECT_EQ(Command_InstancePosition(2, 5, 5), nullptr);  // always precise
    EXPECT_EQ(Command_InstancePosition(2, 1, 5), ring);
    // Fractions fall on a pixel before the mask is read: 5.4 lies in the hollow, and 1.4 counts as
    // column 1, the inner column of the wall.
    EXPECT_FALSE(Command_PositionMeetingSearch(2, 5.4f, 5));
    EXPECT_TRUE(Command_PositionMeetingSearch(2, 1.4f, 5));
}

TEST_P(QueryTest, DestroyedAndDeactivatedInstancesNeverMatch)
{
    CInstance* a = Add(0, 0, 0);
    CInstance* self = Add(2, 50, 50);
    // The first round marks the instance as destroyed, the second deactivates it. The flags are
    // written directly and nothing removes the instance from the room, so each query has to check
    // them itself.
    for (int state = 0; state < 2; state++) {
        (state == 0 ? a->marked : a->deactivated) = 1;
        EXPECT_EQ(Command_CollisionPoint(nullptr, TARGET_ALL, false, false, 5, 5), nullptr);
        EXPECT_EQ(Command_CollisionRectangle(nullptr, 0, false, false, 0, 0, 9, 9), nullptr);
        EXPECT_EQ(Command_CollisionLine(nullptr, a->id, false, false, 0, 0, 9, 9), nullptr);
        EXPECT_EQ(Command_InstancePlace(self, 0, 0, 0), nullptr);
        EXPECT_TRUE(Command_PlaceEmpty(self, 0, 0));
        EXPECT_EQ(Command_InstanceNearest(0, 0, 0), nullptr);
        EXPECT_EQ(Command_InstanceNumber(0), 0);
        EXPECT_EQ(Command_InstanceNumber(a->id), 0);
        a->marked = a->deactivated = 0;
    }
    // With both flags cleared the same instance counts again, which shows that the zeros above
    // came from the flags.
    EXPECT_EQ(Command_InstanceNumber(a->id), 1);
}

TEST_P(QueryTest, NearestAndFurthestTakeTheFirstOfEqualDistances)
{
    CInstance* left = Add(0, -10, 0);
    CInstance* right = Add(1, 10, 0);
    CInstance* far = Add(2, 0, 100);
    EXPECT_EQ(Command_InstanceNearest(TARGET_ALL, 0, 0), left);
    EXPECT_EQ(Command_InstanceNearest(0, 0, 0), left);
    EXPECT_EQ(Command_InstanceNearest(1, 0, 0), right);
    // Left and right are both 10 away and the third is 100 away. Restricted to object 0 the two
    // tie, and the furthest search keeps the first one just as the nearest search does.
    EXPECT_EQ(Command_InstanceFurthest(TARGET_ALL, 0, 0), far);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, 0), left);
    // These searches take an object or TARGET_ALL; an instance id gives null even though that
    // instance exists.
    EXPECT_EQ(Command_InstanceNearest(left->id, 0, 0), nullptr);
    EXPECT_EQ(Command_InstanceFurthest(77, 0, 0), nullptr);
}

TEST_P(QueryTest, TheCountIncludesInstancesChangedIntoTheObjectThisPhase)
{
    Add(0, 0, 0);
    Add(1, 0, 0);
    CInstance* changing = Add(2, 0, 0);
    EXPECT_EQ(Command_InstanceNumber(TARGET_ALL), 3);
    EXPECT_EQ(Command_InstanceNumber(0), 2);
    // Object 1 had one instance, and the changed one must count at once, without a step or a list
    // update in between.
    changing->ChangeObject(1);
    EXPECT_EQ(Command_InstanceNumber(1), 2);
    EXPECT_EQ(Command_InstanceNumber(77), 0);
    EXPECT_EQ(Command_InstanceNumber(TARGET_NOONE), 0);
}

TEST_P(QueryTest, PlaceQueriesTryTheTrialPositionAndPutSelfBack)
{
    // Self covers 0..9, the wall 20..29 and the ghost 40..49. A trial at 15 covers 15..24 and
    // meets the wall; one at 35 covers 35..44, clears the wall and meets only the ghost.
    CInstance* self = Add(2, 0, 0);
    CInstance* wall = Add(0, 20, 0);
    CInstance* ghost = Add(1, 40, 0);
    wall->solid = 1;
    EXPECT_TRUE(Command_PlaceFree(self, 0, 0));
    EXPECT_TRUE(Command_PlaceEmpty(self, 0, 0));  // self never counts
    EXPECT_FALSE(Command_PlaceFree(self, 15, 0));
    EXPECT_TRUE(Command_PlaceFree(self, 35, 0));  // over the non-solid one
    EXPECT_FALSE(Command_PlaceEmpty(self, 35, 0));
    EXPECT_EQ(Command_InstancePlace(self, TARGET_ALL, 15, 0), wall);
    EXPECT_EQ(Command_InstancePlace(self, 0, 35, 0), ghost);  // object 0 stands for its child
    // Self is the only instance of object 2, so asking for its object or its own id finds nothing.
    EXPECT_EQ(Command_InstancePlace(self, 2, 0, 0), nullptr);
    EXPECT_EQ(Command_InstancePlace(self, self->id, 0, 0), nullptr);
    // At 11 the right edge reaches 20, the wall's first column, and counts as meeting. At 10 it
    // ends at 19 and does not.
    EXPECT_TRUE(Command_PlaceMeeting(self, wall->id, 11, 0));
    EXPECT_FALSE(Command_PlaceMeeting(self, wall->id, 10, 0));
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);

    // After a trial elsewhere self is found where it really stands.
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 2, false, false, 0, 0, 1, 1), self);
    // No collision pass runs between the move and the queries, so the queries themselves must see
    // the new position and no longer find self at the old one.
    self->SetPosition(300, 300);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 2, false, false, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 2, false, false, 300, 300, 301, 301), self);
}

TEST_P(QueryTest, ATrialAtTheSamePositionLeavesTheBoxClean)
{
    CInstance* self = Add(2, 0, 0);
    // A trial elsewhere moves self and puts it back. Reading the box then brings it up to date,
    // and clearing both lists makes sure that anything found on them afterwards comes from the
    // next call.
    Command_PlaceFree(self, 1, 0);
    int32_t l, t, r, b;
    Instance_GetBoundingBox(self, &l, &t, &r, &b);
    InstanceList_Clear(&CollisionCheckList);
    InstanceList_Clear(&BBoxDirtyList);
    EXPECT_TRUE(Command_PlaceFree(self, 0, 0));
    // A trial at the current position must not count as a move: otherwise the box would be
    // recomputed and self queued for a collision check for nothing.
    EXPECT_EQ(self->boxDirty, 0);
    EXPECT_EQ(self->checkLink.list, nullptr);
}

INSTANTIATE_TEST_SUITE_P(IndexOffAndOn, QueryTest, ::testing::Bool());

}  // namespace
