/*
 * Places boxes in a small test world, runs one motion command on a mover and compares its end
 * position or speed with values worked out by hand. The boxes are 10 pixels wide and high, from
 * which the expected stops follow: a mover halts at 40 before a wall at 50. Up is negative y. In
 * the table-driven tests a mover is marked once its case is done, so that it no longer counts when
 * the next one starts.
 */
#include "world/Command_Motion.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/Random.h"
#include "world/MotionTestSupport.h"

namespace {

class MoveTest : public motiontest::BlockWorld {
protected:
    CInstance* Wall(float x, float y) { return Add(0, x, y); }
    CInstance* Mover(float x, float y) { return Add(2, x, y); }
};

TEST_F(MoveTest, ContactMovesUntilTheNextStepWouldMeet)
{
    struct Case {
        const char* name;
        bool all;
        float direction, maxdist;
        float ex, ey;
    } cases[] = {
        {"right to the solid wall", false, 0, 0, 40, 0},
        {"through the thing to the wall", false, 0, -3, 40, 0},
        {"all stops at the thing", true, 0, 0, 10, 0},
        {"at most maxdist steps", false, 0, 5, 5, 0},
        {"rounded maxdist", false, 0, 2.5f, 2, 0},
        {"up, 1000 steps at most", false, 90, 0, 0, -1000},
    };
    Wall(50, 0);
    Add(1, 20, 0);
    for (const Case& c : cases) {
        CInstance* self = Mover(0, 0);
        // A maxdist of 0 or below sets no limit of its own, which leaves the 1000 steps of the
        // last case. 2.5 gives 2 steps, not 3. With all set, the thing at 20 stops the mover at
        // 10; otherwise only the solid wall counts.
        Command_MoveContact(self, c.all, c.direction, c.maxdist);
        EXPECT_NEAR(self->x, c.ex, 1e-3) << c.name;
        EXPECT_NEAR(self->y, c.ey, 1e-3) << c.name;
        self->marked = 1;
    }
    // Already in contact: no move.
    CInstance* stuck = Mover(45, 0);
    // The box at 45 overlaps the wall at 50, so even a move to the left, away from it, is refused.
    Command_MoveContact(stuck, false, 180, 0);
    EXPECT_EQ(stuck->x, 45.0f);
}

TEST_F(MoveTest, OutsideMovesUntilThePlaceIsOpen)
{
    Wall(5, 0);
    struct Case {
        float x, direction, maxdist, ex;
    } cases[] = {
        {0, 180, 0, -5},   // left until the right edge clears the wall
        {0, 0, 0, 15},     // right, through the wall
        {0, 0, 4, 4},      // not far enough
        {-20, 0, 0, -20},  // free already
    };
    for (const Case& c : cases) {
        CInstance* self = Mover(c.x, 0);
        // Going right from 0 takes 15 steps, as the wall at 5 ends at 15. With a limit of 4 the
        // mover stays at 4, still overlapping, and isn't put back.
        Command_MoveOutside(self, false, c.direction, c.maxdist);
        EXPECT_NEAR(self->x, c.ex, 1e-3) << c.x << " " << c.direction;
        self->marked = 1;
    }
}

TEST_F(MoveTest, SimpleBounceReversesTheBlockedComponents)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> walls;
        float hspeed, vspeed;
        float eh, ev;
    } cases[] = {
        {"vertical wall", {{50, 0}}, 5, 2, -5, 2},
        {"corner", {{50, 0}, {30, 15}}, 5, 6, -5, -6},
        {"only the diagonal", {{50, 14}}, 5, 5, -5, -5},
        {"open", {}, 5, 5, 5, 5},
    };
    for (const Case& c : cases) {
        std::vector<CInstance*> made;
        for (auto wall : c.walls) made.push_back(Wall(wall.first, wall.second));
        CInstance* self = Mover(36, 0);
        self->SetHSpeed(c.hspeed);
        self->SetVSpeed(c.vspeed);
        // From 36 a step of 5 reaches 41, where the box meets the wall at 50. A component that is
        // blocked on its own is reversed. For the wall at (50, 14) neither is, only the combined
        // step to (41, 5), and then both turn.
        Command_MoveBounce(self, false, false);
        EXPECT_FLOAT_EQ(self->hspeed, c.eh) << c.name;
        EXPECT_FLOAT_EQ(self->vspeed, c.ev) << c.name;
        self->marked = 1;
        for (CInstance* wall : made) wall->marked = 1;
    }
}

TEST_F(MoveTest, ABounceFromInsideStartsAtThePreviousPosition)
{
    Wall(50, 0);
    CInstance* self = Mover(45, 0);
    self->xprevious = 30;
    self->yprevious = 0;
    self->SetHSpeed(3);
    // 45 overlaps the wall, so self goes back to xprevious, and the step is judged from 30 to 33.
    Command_MoveBounce(self, false, false);
    EXPECT_EQ(self->x, 30.0f);
    EXPECT_FLOAT_EQ(self->hspeed, 3);  // from there the way is open
}

TEST_F(MoveTest, AdvancedBounceTurnsAwayAndLeavesFreeMotionAlone)
{
    // Eleven walls from y -50 to 50 form a flat face, so a head-on hit comes straight back with
    // its speed kept.
    for (int i = -5; i <= 5; i++) Wall(45, i * 10.0f);
    CInstance* self = Mover(34, 0);
    self->SetDirection(0);
    self->SetSpeed(4);
    Command_MoveBounce(self, true, false);
    EXPECT_FLOAT_EQ(self->direction, 180);
    EXPECT_FLOAT_EQ(self->speed, 4);

    CInstance* free = Mover(200, 200);
    free->SetDirection(47);
    free->SetSpeed(3);
    Command_MoveBounce(free, true, false);
    EXPECT_FLOAT_EQ(free->direction, 47);
    EXPECT_FLOAT_EQ(free->speed, 3);
}

TEST_F(MoveTest, RandomPlacesKeepTheBoxInTheRoomAndSnap)
{
    room_.width = 40;
    room_.height = 30;
    CInstance* self = Mover(0, 0);
    Random_Seed(11);
    for (int i = 0; i < 40; i++) {
        // The box leaves x 0 to 30 and y 0 to 20. The snap of 8 applies to x, giving 0, 8, 16 or
        // 24; the 0 leaves y unsnapped.
        Command_MoveRandom(self, 8, 0, 100);
        EXPECT_GE(self->x, 0);
        EXPECT_LE(self->x, 30);
        EXPECT_EQ((int)self->x % 8, 0);
        EXPECT_GE(self->y, 0);
        EXPECT_LE(self->y, 20);
    }
    // A box one pixel narrower than the room has one place in each direction
    // (not a raw draw far outside).
    room_.width = 9;
    room_.height = 9;
    self->SetPosition(3, 4);
    Command_MoveRandom(self, 0, 0, 100);
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);
}

TEST_F(MoveTest, RandomPlacesInAFullRoomLeaveSelfWhereItIs)
{
    room_.width = 40;
    room_.height = 30;
    // Twelve walls, four by three, cover the whole room, so no draw can find an open place.
    for (int x = 0; x < 40; x += 10) {
        for (int y = 0; y < 30; y += 10) Wall((float)x, (float)y);
    }
    CInstance* self = Mover(7, 7);
    Command_MoveRandom(self, 0, 0, 100);
    EXPECT_EQ(self->x, 7.0f);
    EXPECT_EQ(self->y, 7.0f);
}

}  // namespace
