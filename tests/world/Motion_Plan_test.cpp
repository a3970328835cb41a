/*
 * Checks the two planners that move an instance by collision tests instead of a grid: the linear
 * one, which goes straight and stops, and the potential one, which turns aside. Single steps
 * change the instance and return 1 once the goal is in reach. The path versions record the
 * positions of repeated steps and then put the instance back. The potential planner reads its
 * limits from the shared Motion_Potential settings, which the fixture sets before each test.
 */
#include "world/Motion_Plan.h"

#include <gtest/gtest.h>

#include "data/Path.h"
#include "world/Command_Collision.h"
#include "world/MotionTestSupport.h"

namespace {

class PlanTest : public motiontest::BlockWorld {
protected:
    void SetUp() override
    {
        BlockWorld::SetUp();
        // Turning on the spot is allowed, by at most 30 degrees a step, trying headings 10 degrees
        // apart and looking 3 steps ahead.
        Motion_PotentialSettings(true, 30, 10, 3);
    }

    std::vector<std::pair<float, float>> Points() const
    {
        std::vector<std::pair<float, float>> points;
        CPath* p = Path_Get(path_);
        for (int i = 0; i < p->GetNumberOfPoints(); i++) points.push_back({p->GetPoint(i).x, p->GetPoint(i).y});
        return points;
    }

    // Walls all round the block at (x, y), 5 pixels off: no step of 4 with
    // a look-ahead of 3 steps gets out.
    void Ring(float x, float y)
    {
        // Wall centres 15 away from a 10 x 10 block leave a gap of 5, while the look-ahead reaches
        // 3 * 4 = 12.
        for (float dx : {-15.0f, 0.0f, 15.0f}) {
            Add(0, x + dx, y - 15);
            Add(0, x + dx, y + 15);
        }
        Add(0, x - 15, y);
        Add(0, x + 15, y);
    }
};

TEST_F(PlanTest, LinearStepsStopBeforeWhatTheyAvoid)
{
    // Covers x from 60 to 69. A mover that lands on 55 covers 55 to 64 and so overlaps it, as does
    // one on 52.
    Add(1, 60, 0);  // not solid
    struct Case {
        const char* name;
        int object;
        bool checkAll;
        float xgoal, speed;
        int result;
        float ex;
    } cases[] = {
        {"a step", TARGET_ALL, false, 100, 4, 0, 4},
        {"the goal within reach", TARGET_ALL, false, 3, 4, 1, 3},
        {"a blocked goal within reach", TARGET_ALL, true, 52, 60, 1, 0},
        {"blocked by any instance", TARGET_ALL, true, 100, 55, 0, 0},
        {"solid only", TARGET_ALL, false, 100, 55, 0, 55},
        {"by object", 1, true, 100, 55, 0, 0},
        {"other objects pass", 0, true, 100, 55, 0, 55},
    };
    for (const Case& c : cases) {
        CInstance* self = Add(2, 0, 0);
        self->SetDirection(123);
        EXPECT_EQ(Motion_LinearStep(self, c.object, c.checkAll, c.xgoal, 0, c.speed), c.result) << c.name;
        EXPECT_FLOAT_EQ(self->x, c.ex) << c.name;
        // A blocked step must leave the heading at 123 as well as the position. A result of 1 with
        // x still 0 means the goal was in reach but occupied.
        EXPECT_FLOAT_EQ(self->direction, c.ex == 0 ? 123 : 0) << c.name;
        // Retires this mover, since the next case puts a new one on the same spot.
        self->marked = 1;
    }
    CInstance* there = Add(2, 5, 5);
    EXPECT_EQ(Motion_LinearStep(there, TARGET_ALL, true, 5, 5, 1), 1);
}

TEST_F(PlanTest, SettingsAreRaisedToOne)
{
    Motion_PotentialSettings(false, 0, 0, 0);
    EXPECT_EQ(Motion_Potential.maxRotation, 1.0f);
    EXPECT_EQ(Motion_Potential.rotationStep, 1.0f);
    EXPECT_EQ(Motion_Potential.ahead, 1.0f);
    EXPECT_FALSE(Motion_Potential.onSpot);
}

TEST_F(PlanTest, PotentialStepsTurnAsideWithinTheirRotation)
{
    // Open ahead: a step along the heading.
    Add(0, 30, 0);
    CInstance* self = Add(2, 0, 0);
    self->SetDirection(0);
    // The goal lies 5 lower than the mover, so the heading has to leave 0 even though the wall is
    // still beyond the look-ahead.
    EXPECT_EQ(Motion_PotentialStep(self, TARGET_ALL, false, 100, 5, 4), 0);
    EXPECT_GT(self->x, 0);
    EXPECT_NE(self->direction, 0);

    // Nothing open: turn on the spot, unless that is off.
    Ring(200, 200);
    CInstance* boxed = Add(2, 200, 200);
    boxed->SetDirection(180);
    EXPECT_EQ(Motion_PotentialStep(boxed, TARGET_ALL, false, 300, 200, 4), 0);
    EXPECT_EQ(boxed->x, 200.0f);
    // The goal is at heading 0, half a turn from 180, but one step may turn by 30 only.
    EXPECT_FLOAT_EQ(boxed->direction, 210);
    Motion_PotentialSettings(false, 30, 10, 3);
    EXPECT_EQ(Motion_PotentialStep(boxed, TARGET_ALL, false, 300, 200, 4), 0);
    EXPECT_FLOAT_EQ(boxed->direction, 210);

    // Within reach: onto the goal.
    CInstance* near = Add(2, 400, 400);
    // The distance is exactly 5 (a 3-4-5 triangle), so a goal at a distance equal to the speed
    // counts as reached.
    EXPECT_EQ(Motion_PotentialStep(near, TARGET_ALL, false, 403, 404, 5), 1);
    EXPECT_EQ(near->x, 403.0f);
    EXPECT_EQ(near->y, 404.0f);
}

TEST_F(PlanTest, LinearPathsRecordTheStepsAndPutTheInstanceBack)
{
    CInstance* self = Add(2, 0, 0);
    self->SetDirection(77);
    ASSERT_EQ(Motion_LinearPath(self, path_, TARGET_ALL, false, 10, 0, 4), 1);
    EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{0, 0}, {4, 0}, {8, 0}, {10, 0}}));
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_FLOAT_EQ(self->direction, 77);

    Add(0, 30, 0);
    // At x = 16 the mover covers 16 to 25; the next step to 24 would cover 24 to 33 and hit the
    // wall at 30. The part walked so far stays in the path although the result is 0.
    EXPECT_EQ(Motion_LinearPath(self, path_, TARGET_ALL, false, 100, 0, 8), 0);
    EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{0, 0}, {8, 0}, {16, 0}}));
    EXPECT_EQ(self->x, 0.0f);

    // Nothing changes for a missing path or a step size of 0.
    EXPECT_EQ(Motion_LinearPath(self, 99, TARGET_ALL, false, 10, 0, 4), 0);
    EXPECT_EQ(Motion_LinearPath(self, path_, TARGET_ALL, false, 10, 0, 0), 0);
    EXPECT_EQ(Points().size(), 3u);
}

TEST_F(PlanTest, PotentialPathsGoAroundOrGiveUp)
{
    CInstance* self = Add(2, 0, 0);
    Add(0, 40, -10);
    Add(0, 40, 0);
    Add(0, 40, 10);
    ASSERT_EQ(Motion_PotentialPath(self, path_, TARGET_ALL, false, 100, 0, 4, 4), 1);
    std::vector<std::pair<float, float>> points = Points();
    EXPECT_EQ(points.front(), (std::pair<float, float>{0, 0}));
    EXPECT_EQ(points.back(), (std::pair<float, float>{100, 0}));
    for (const auto& point : points) {
        // Positions in this box would overlap the column of walls. It is smaller than the full
        // overlap area, so touching a wall's edge is not judged here.
        bool inWall = point.first > 35 && point.first < 45 && point.second > -15 && point.second < 15;
        EXPECT_FALSE(inWall) << point.first << "," << point.second;
    }
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);

    // A factor below 1 leaves the path alone.
    EXPECT_EQ(Motion_PotentialPath(self, path_, TARGET_ALL, false, 100, 0, 4, 0.5f), 0);
    EXPECT_EQ(Points(), points);
    // Walled in: the length stops growing and the planner gives up.
    Ring(200, 200);
    CInstance* boxed = Add(2, 200, 200);
    EXPECT_EQ(Motion_PotentialPath(boxed, path_, TARGET_ALL, false, 400, 200, 4, 2), 0);
    EXPECT_EQ(boxed->x, 200.0f);
    // Giving up still replaces the path: it now starts at the boxed instance.
    EXPECT_EQ(Path_Get(path_)->GetPoint(0).x, 200.0f);
}

}  // namespace
