/*
 * Calls the action builtins on behalf of an instance and checks what they change: motion, alarms,
 * timelines, sprites, created instances, room requests, tests of places, and score, lives and
 * health. Many of them read the global Argument_Relative, which decides whether arguments are
 * taken as they stand or added to the present value or position, so tests set it just before the
 * calls concerned. Conditions answer 1 or 0, and comparisons take an operation number. Room
 * changes show up as a value in New_Room, and killed instances as a mark. Globals outlive a test,
 * which is why some tests put them back at the end.
 */
#include "world/Function_Action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Random.h"
#include "world/Events.h"
#include "world/HighScore.h"
#include "world/MotionTestSupport.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

using motiontest::ActionTest;
using motiontest::CallReal;
using motiontest::SelfCall;

namespace {

TEST_F(ActionTest, MovePicksAMarkedCellOfTheNine)
{
    // The nine characters are laid out like a numeric keypad, from the bottom row up: index 0 is
    // down-left (225), index 5 right (0), index 7 up (90) and index 4 the centre, which stops the
    // instance. With no cell marked nothing changes, and a length of 8 or 10 is an error. Relative
    // adds only to the speed, 2 + 4 = 6; the direction still comes from the cell.
    struct Case {
        const char* cells;
        bool relative;
        float direction, speed;  // afterwards; the start is direction 90, speed 2
        const char* error;
    } cases[] = {
        {"000010000", false, 0, 0, ""},
        {"000000000", false, 90, 2, ""},
        {"00000000", false, 90, 2, "Wrong argument to action_move()."},
        {"1000000000", false, 90, 2, "Wrong argument to action_move()."},
        {"100000000", false, 225, 4, ""},
        {"100000000", true, 225, 6, ""},
        {"000000010", false, 90, 4, ""},
        {"000001000", false, 0, 4, ""},
    };
    CInstance* self = Add(1, 100, 100);
    for (const Case& c : cases) {
        Error_ResetState();
        // The cases share one instance, so direction and speed go back to the starting values that
        // the table assumes.
        self->SetDirection(90);
        self->SetSpeed(2);
        Argument_Relative = c.relative ? 1 : 0;
        SelfCall call(F_ActionMove, self, {Str(c.cells), Real(4)});
        EXPECT_FLOAT_EQ(self->direction, c.direction) << c.cells;
        EXPECT_FLOAT_EQ(self->speed, c.speed) << c.cells;
        EXPECT_STREQ(LastError(), c.error) << c.cells;
    }
    Error_ResetState();
    // A number whose digits would spell a valid pattern is still refused, since the argument has
    // to be text.
    SelfCall notText(F_ActionMove, self, {Real(100000000), Real(4)});
    EXPECT_STREQ(LastError(), "Wrong argument to action_move().");
}

TEST_F(ActionTest, TheRelativeFlagOffsetsPositionsAndAddsToValues)
{
    CInstance* self = Add(1, 10, 20);
    self->SetHSpeed(1);
    self->gravity = 0.5f;
    self->gravityDirection = 270;
    self->friction = 0.25f;
    self->timelineSpeed = 1;
    self->timelinePosition = 3;
    // The relative pass has to run first. It leaves sums behind, such as gravity 1 and timeline
    // position 5, and the absolute pass must replace them for the checks after the loop to hold.
    for (int relative : {1, 0}) {
        SCOPED_TRACE(relative);
        self->SetPosition(10, 20);
        // Starting from 0 makes the vertical speed -1 in both passes, as 0 + -1 equals the
        // argument itself.
        self->SetVSpeed(0);
        self->SetHSpeed(1);
        Argument_Relative = (uint8_t)relative;
        CallReal(F_ActionSetHSpeed, self, {2});
        // Relative adds to the starting 1, giving 1 + 2 = 3.
        EXPECT_FLOAT_EQ(self->hspeed, relative ? 3 : 2);
        CallReal(F_ActionSetVSpeed, self, {-1});
        EXPECT_FLOAT_EQ(self->vspeed, -1);
        CallReal(F_ActionSetGravity, self, {10, 0.5});
        CallReal(F_ActionSetFriction, self, {0.25});
        CallReal(F_ActionSetTimelinePosition, self, {2});
        CallReal(F_ActionSetTimelineSpeed, self, {1});
        CallReal(F_ActionMoveTo, self, {5, 6});
        EXPECT_EQ(self->x, relative ? 15.0f : 5.0f);
        EXPECT_EQ(self->y, relative ? 26.0f : 6.0f);
    }
    // Relative: 270 + 10, 0.5 + 0.5, ...; then absolute: the arguments.
    EXPECT_FLOAT_EQ(self->gravityDirection, 10);
    EXPECT_FLOAT_EQ(self->gravity, 0.5f);
    EXPECT_FLOAT_EQ(self->friction, 0.25f);
    EXPECT_FLOAT_EQ(self->timelinePosition, 2);
    EXPECT_FLOAT_EQ(self->timelineSpeed, 1);

    // set_motion relative adds the vector; absolute sets it.
    self->SetHSpeed(0);
    self->SetVSpeed(0);
    self->SetDirection(0);
    self->SetSpeed(2);
    Argument_Relative = 1;
    // The present motion is (2, 0). Direction 90 points up and y grows downwards, so the added
    // vector is (0, -2) and the sum (2, -2).
    CallReal(F_ActionSetMotion, self, {90, 2});
    EXPECT_FLOAT_EQ(self->hspeed, 2);
    EXPECT_FLOAT_EQ(self->vspeed, -2);
    Argument_Relative = 0;
    CallReal(F_ActionSetMotion, self, {180, 3});
    EXPECT_FLOAT_EQ(self->hspeed, -3);
    EXPECT_FLOAT_EQ(self->vspeed, 0);

    // move_point aims at the offset point.
    self->SetPosition(10, 20);
    Argument_Relative = 1;
    // The offset (0, -5) from (10, 20) gives the target (10, 15), straight above. Taken as an
    // absolute point, (0, -5) would lie up and to the left, and the direction would not be 90.
    CallReal(F_ActionMovePoint, self, {0, -5, 1});
    EXPECT_FLOAT_EQ(self->direction, 90);
    EXPECT_FLOAT_EQ(self->speed, 1);
}

TEST_F(ActionTest, RelativeAlarmsAddOnlyToARunningCounter)
{
    CInstance* self = Add(1, 0, 0);
    // The row that starts at -1 is the telling one: plain addition would give 9, but a stopped
    // alarm takes the 10 as it is.
    struct Case {
        int before;
        bool relative;
        int steps, after;
    } cases[] = {{5, true, 10, 15}, {-1, true, 10, 10}, {0, true, 4, 4}, {5, false, 10, 10}};
    for (const Case& c : cases) {
        self->SetAlarm(0, c.before);
        Argument_Relative = c.relative ? 1 : 0;
        CallReal(F_ActionSetAlarm, self, {(double)c.steps, 0});
        EXPECT_EQ(self->GetAlarm(0), c.after) << c.before;
    }
    // The last case left the relative flag off and alarm 0 at 10, so an alarm number out of range
    // must neither wrap round nor fall back to alarm 0.
    CallReal(F_ActionSetAlarm, self, {3, 12});  // no such alarm: nothing
    EXPECT_EQ(self->GetAlarm(0), 10);
}

TEST_F(ActionTest, CreatedInstancesGetTheirMotionFirst)
{
    CInstance* self = Add(1, 100, 100);
    Argument_Relative = 1;
    // The arguments are the object, the offset, the speed and the direction: 100 + 5 and 100 - 5
    // give the new position.
    CallReal(F_ActionCreateObjectMotion, self, {0, 5, -5, 3, 90});
    Argument_Relative = 0;
    // New instances are appended to the room's active list, so the tail is the one just made. The
    // assertion against self proves that something was added before its fields are read.
    CInstance* made = room_->activeTail;
    ASSERT_NE(made, self);
    EXPECT_EQ(made->objectIndex, 0);
    EXPECT_EQ(made->x, 105.0f);
    EXPECT_EQ(made->y, 95.0f);
    EXPECT_FLOAT_EQ(made->speed, 3);
    EXPECT_FLOAT_EQ(made->direction, 90);
    EXPECT_EQ(made->created, 1);

    // An unknown object reports an error and leaves the list as it was, so the tail is still the
    // earlier instance.
    CallReal(F_ActionCreateObject, self, {7, 0, 0});
    EXPECT_STREQ(LastError(), "Creating instance for non-existing object: 7");
    EXPECT_EQ(room_->activeTail, made);

    // Only the third of the four exists: it is always the one made.
    Random_Seed(5);
    // Four candidate objects come first, then the position. Were a missing candidate picked, that
    // call would make nothing and the count would fall short of 8.
    for (int i = 0; i < 8; i++) CallReal(F_ActionCreateObjectRandom, self, {9, -1, 2, 44, 1, 1});
    int made2 = 0;
    for (CInstance* q = room_->activeHead; q != nullptr; q = q->next) made2 += q->objectIndex == 2 ? 1 : 0;
    EXPECT_EQ(made2, 8);
    int count = room_->activeCount;
    // With object 12 in place of 2 none of the four exists, and the action makes nothing.
    CallReal(F_ActionCreateObjectRandom, self, {9, -1, 12, 44, 1, 1});
    EXPECT_EQ(room_->activeCount, count);
}

TEST_F(ActionTest, SpritesTransformAndTimelinesSet)
{
    CInstance* self = Add(1, 0, 0);
    // Mirror works as two bits: 1 negates the x scale, 2 the y scale, and 3 both.
    struct Case {
        int mirror;
        float xscale, yscale;
    } cases[] = {{0, 2, 3}, {1, -2, 3}, {2, 2, -3}, {3, -2, -3}};
    for (const Case& c : cases) {
        CallReal(F_ActionSpriteTransform, self, {2, 3, 45, (double)c.mirror});
        EXPECT_EQ(self->imageXscale, c.xscale) << c.mirror;
        EXPECT_EQ(self->imageYscale, c.yscale) << c.mirror;
        EXPECT_EQ(self->imageAngle, 45.0f);
    }
    CallReal(F_ActionSpriteColor, self, {0x00FF00, 0.5});
    EXPECT_EQ(self->imageBlend, 0x00FF00u);
    EXPECT_EQ(self->imageAlpha, 0.5f);

    // The third argument works in reverse: 0 starts the timeline and 1 leaves it stopped. For the
    // fourth, 1 turns looping on while 2 does not.
    CallReal(F_ActionTimelineSet, self, {3, 7, 0, 1});
    EXPECT_EQ(self->timelineIndex, 3);
    EXPECT_EQ(self->timelinePosition, 7.0f);
    EXPECT_EQ(self->timelineRunning, 1);
    EXPECT_EQ(self->timelineLoop, 1);
    CallReal(F_ActionTimelineSet, self, {3, 7, 1, 2});
    EXPECT_EQ(self->timelineRunning, 0);
    EXPECT_EQ(self->timelineLoop, 0);
    CallReal(F_ActionTimelineStart, self, {});
    EXPECT_EQ(self->timelineRunning, 1);
    // Stopping also rewinds: the position was 7 and becomes 0.
    CallReal(F_ActionTimelineStop, self, {});
    EXPECT_EQ(self->timelineRunning, 0);
    EXPECT_EQ(self->timelinePosition, 0.0f);
    // Setting a timeline this way starts it as well, even though it had just been stopped.
    CallReal(F_ActionSetTimeline, self, {4, 2});
    EXPECT_EQ(self->timelineIndex, 4);
    EXPECT_EQ(self->timelineRunning, 1);
}

TEST_F(ActionTest, ConditionsAnswerOneOrZero)
{
    // The y position is 0.0004 off a multiple of 16, so the first check needs a small tolerance.
    // Grid sizes of 0 and -1 count as aligned.
    CInstance* self = Add(1, 32, 48.0004f);
    EXPECT_EQ(CallReal(F_ActionIfAligned, self, {16, 16}), 1);
    EXPECT_EQ(CallReal(F_ActionIfAligned, self, {16, 5}), 0);
    EXPECT_EQ(CallReal(F_ActionIfAligned, self, {0, -1}), 1);
    Random_Seed(1);
    // With one side or fewer the answer is 1 whatever the random generator gives.
    for (double sides : {1.0, 0.5, -3.0}) EXPECT_EQ(CallReal(F_ActionIfDice, self, {sides}), 1) << sides;
    int ones = 0;
    // At that rate 200 rolls give about 0.2 ones on average, so the limit of 10 leaves ample room.
    for (int i = 0; i < 200; i++) ones += (int)CallReal(F_ActionIfDice, self, {1000});
    EXPECT_LT(ones, 10);  // 1001 of 1000000

    // The action hands its argument back unchanged, so a text comes out as a text and not as 1 or
    // 0.
    SelfCall copied(F_ActionIf, self, {Str("yes")});
    ASSERT_EQ(RValue_Kind(&copied.result), KIND_STRING);
    EXPECT_STREQ(copied.result.pRefString->text, "yes");

    // Operation 0 tests for equality, 1 for less and 2 for greater, with a on the left. Operation
    // 3 accepts a smaller value and 4 an equal one. The unlisted 7 answers 0 for 4 and 3, as
    // equality would. Texts compare in alphabetical order, so "a" comes before "ab".
    struct Case {
        RValue a, b;
        int operation;
        double expected;
    } cases[] = {
        {Str("b"), Str("a"), 2, 1}, {Str("b"), Str("a"), 1, 0}, {Str("a"), Str("a"), 0, 1},
        {Str("a"), Str("ab"), 3, 1}, {Real(2), Real(3), 1, 1}, {Real(3), Real(3), 4, 1},
        {Real(3), Real(3), 2, 0},    {Real(4), Real(3), 7, 0},
    };
    for (Case& c : cases) {
        SelfCall call(F_ActionIfVariable, self, {c.a, c.b, Real(c.operation)});
        EXPECT_EQ(call.Result(), c.expected) << c.operation;
    }
    Error_ResetState();
    // No conversion takes place between kinds: the real 1 and the text "1" give an error and the
    // answer 0.
    SelfCall mixed(F_ActionIfVariable, self, {Real(1), Str("1"), Real(0)});
    EXPECT_EQ(mixed.Result(), 0);
    EXPECT_STREQ(LastError(), "Cannot compare arguments.");
}

TEST_F(ActionTest, GameRequestsAndRoomOrder)
{
    CInstance* self = Add(1, 0, 0);
    CallReal(F_ActionEndGame, self, {});
    // Ending and restarting the game are requested with negative numbers, which keeps them apart
    // from room indices.
    EXPECT_EQ(New_Room, -100);
    CallReal(F_ActionRestartGame, self, {});
    EXPECT_EQ(New_Room, -200);
    // The order deliberately differs from the numeric one: room 4 comes first, so it has no
    // previous room although room 2 has a smaller number.
    const uint32_t order[] = {4, 2, 6};
    Room_LoadOrder(3, (const uint8_t*)order);
    struct Case {
        int room;
        double previous, next;
    } cases[] = {{4, 0, 1}, {2, 1, 1}, {6, 1, 0}};
    for (const Case& c : cases) {
        Current_Room_Index = c.room;
        EXPECT_EQ(CallReal(F_ActionIfPreviousRoom, self, {}), c.previous) << c.room;
        EXPECT_EQ(CallReal(F_ActionIfNextRoom, self, {}), c.next) << c.room;
    }
    // The room requests: restart, then the neighbours in the order.
    RoomArray_SetLength(&Room_Table, 7);
    // Length 7 makes index 6 valid. Only the rooms named in the order are filled in.
    for (int room : {2, 4, 6}) Room_Table.rooms[room] = new CRoom();
    Current_Room_Index = 2;
    CallReal(F_ActionCurrentRoom, self, {});
    EXPECT_EQ(New_Room, 2);
    // The requests change New_Room but not Current_Room_Index, so previous and next are both
    // counted from room 2: 4 before it and 6 after it.
    CallReal(F_ActionPreviousRoom, self, {});
    EXPECT_EQ(New_Room, 4);
    CallReal(F_ActionNextRoom, self, {});
    EXPECT_EQ(New_Room, 6);
    // The room table, the order and the current index are globals, so they are emptied here for
    // the tests that follow.
    RoomArray_SetLength(&Room_Table, 0);
    Room_LoadOrder(0, (const uint8_t*)order);
    Current_Room_Index = 0;
}

}  // namespace

// ---- actions that test places ----

namespace {

class PlaceActionTest : public motiontest::BlockWorld {};

TEST_F(PlaceActionTest, EmptyAndCollisionTestOppositeKinds)
{
    Add(0, 50, 0);   // solid
    Add(1, 100, 0);  // not solid
    CInstance* self = Add(2, 0, 0);
    // The two actions are not each other's negation, because the objects flag works in opposite
    // senses. At x 100, where a non-solid instance stands, both answer 0 with objects 1 and both
    // answer 1 with objects 0.
    struct Case {
        double x, objects;
        double empty, collision;
    } cases[] = {
        {50, 1, 0, 1},  // a solid: neither empty nor free
        {50, 0, 0, 1},
        {100, 1, 0, 0},  // objects 1: any instance for empty, solid ones for collision
        {100, 0, 1, 1},  // objects 0: solid ones for empty, any for collision
        {200, 1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallReal(F_ActionIfEmpty, self, {c.x, 0, c.objects}), c.empty) << c.x << " " << c.objects;
        EXPECT_EQ(CallReal(F_ActionIfCollision, self, {c.x, 0, c.objects}), c.collision) << c.x << " " << c.objects;
    }
    // Relative: the offset from self.
    self->SetPosition(40, 0);
    Argument_Relative = 1;
    // 40 + 10 lands on the solid at 50, so the place is not empty.
    EXPECT_EQ(CallReal(F_ActionIfEmpty, self, {10, 0, 1}), 0);
    // 40 + 60 reaches the instance at 100. Without the flag x 60 is tested instead, and no
    // instance of object 1 is there.
    EXPECT_EQ(CallReal(F_ActionIfObject, self, {1, 60, 0}), 1);
    Argument_Relative = 0;
    EXPECT_EQ(CallReal(F_ActionIfObject, self, {1, 60, 0}), 0);
    EXPECT_EQ(CallReal(F_ActionIfObject, self, {0, 45, 0}), 1);
}

TEST_F(PlaceActionTest, NumbersCompareByOperation)
{
    Add(1, 0, 0);
    Add(1, 20, 0);
    CInstance* self = Add(2, 40, 0);
    // The count of object 1 is 2 and stands on the left: operation 1 asks 2 < 3, operation 2 asks
    // 2 > 1. The unlisted 9 answers 1 for equal numbers, as operation 0 does.
    struct Case {
        double number, operation, expected;
    } cases[] = {{2, 0, 1}, {3, 0, 0}, {3, 1, 1}, {2, 1, 0}, {1, 2, 1}, {2, 2, 0}, {2, 9, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CallReal(F_ActionIfNumber, self, {1, c.number, c.operation}), c.expected)
            << c.number << " " << c.operation;
    }
}

TEST_F(PlaceActionTest, MovesAndStepsReachTheCommands)
{
    Add(0, 50, 0);
    CInstance* self = Add(2, 0, 0);
    // A maximum distance of -1 does not limit the move. It ends at x 40, where self touches the
    // wall at 50.
    CallReal(F_ActionMoveContact, self, {0, -1, 0});
    EXPECT_EQ(self->x, 40.0f);
    self->SetHSpeed(3);
    CallReal(F_ActionBounce, self, {0, 0});
    EXPECT_FLOAT_EQ(self->hspeed, -3);

    self->SetPosition(0, 0);
    Argument_Relative = 1;
    CallReal(F_ActionLinearStep, self, {10, 0, 4, 0});
    EXPECT_EQ(self->x, 4.0f);
    // The target is 4 + 3 = 7, only 3 away, so a step of 4 must stop there instead of
    // overshooting.
    CallReal(F_ActionPotentialStep, self, {3, 0, 4, 1});  // within reach of x 7
    EXPECT_EQ(self->x, 7.0f);
    Argument_Relative = 0;

    CallReal(F_ActionKillObject, self, {});
    // Killing only marks the instance, so the pointer can still be read afterwards.
    EXPECT_EQ(self->marked, 1);
    // The wall was added first and therefore heads the active list.
    CInstance* wall = room_.activeHead;
    CallReal(F_ActionKillPosition, self, {55, 5});
    EXPECT_EQ(wall->marked, 1);
}

}  // namespace

// ---- score, lives and health ----

namespace {

// Object 0 handles no-more-lives (other 6) and no-more-health (other 9) with
// the probe; one instance of it is in the running room.
class ScoreActionTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        LoadObjects({{{7, 6}, {7, 9}}});
        self_ = Make(0, 100001);
        room_.activeHead = self_;
        Current_Room = &room_;
    }

    void TearDown() override
    {
        room_.activeHead = nullptr;  // the instance is the fixture's
        WorldTest::TearDown();
    }

    // The number of events since the start of the test, not since the last step.
    size_t Events() const { return worldtest::Calls().size(); }

    CRoom room_ = {};
    CInstance* self_ = nullptr;
};

TEST_F(ScoreActionTest, SettersAddWhenRelativeAndFireTheEventsOnTheCrossingOnly)
{
    using motiontest::CallReal;
    // Each row continues from the values the previous one left. An event fires only when a value
    // goes from above zero to zero or below: lives 1 to 0 fires, 0 to -1 does not. Once health has
    // risen to 0.5 it can cross again, and the fall to 0 brings the third event. Health keeps its
    // fraction.
    const struct {
        BuiltinFunctionProc action;
        bool relative;
        double value;
        double score, lives, health;
        size_t events;
    } steps[] = {
        {F_ActionSetScore, false, 10, 10, -1, 100, 0},
        {F_ActionSetScore, true, -3, 7, -1, 100, 0},
        {F_ActionSetLife, false, 2, 7, 2, 100, 0},
        {F_ActionSetLife, true, -1, 7, 1, 100, 0},
        {F_ActionSetLife, true, -1, 7, 0, 100, 1},
        {F_ActionSetLife, true, -1, 7, -1, 100, 1},
        {F_ActionSetHealth, false, 20, 7, -1, 20, 1},
        {F_ActionSetHealth, true, -30, 7, -1, -10, 2},
        {F_ActionSetHealth, true, -10, 7, -1, -20, 2},
        {F_ActionSetHealth, true, 20.5, 7, -1, 0.5, 2},
        {F_ActionSetHealth, false, 0, 7, -1, 0, 3},
    };
    for (const auto& s : steps) {
        Argument_Relative = s.relative ? 1 : 0;
        CallReal(s.action, self_, {s.value});
        EXPECT_EQ(Run_Score, s.score) << s.value;
        EXPECT_EQ(Run_Lives, s.lives) << s.value;
        EXPECT_EQ(Run_Health, s.health) << s.value;
        EXPECT_EQ(Events(), s.events) << s.value;
    }
    // The calls are recorded in order, so the lives event comes before the first health event.
    EXPECT_EQ(worldtest::Calls()[0].subtype, 6);
    EXPECT_EQ(worldtest::Calls()[1].subtype, 9);

    // The score wraps as a 32-bit value rather than overflowing.
    Run_Score = INT32_MAX;
    Argument_Relative = 1;
    CallReal(F_ActionSetScore, self_, {1});
    EXPECT_EQ(Run_Score, INT32_MIN);
}

TEST_F(ScoreActionTest, ConditionsCompareByOperation)
{
    using motiontest::CallReal;
    Run_Score = 5;
    Run_Lives = 3;
    Run_Health = 50.5;
    // The stored value stands on the left, so operation 1 with 6 asks whether score 5 < 6. Lives
    // are compared with a rounded argument, which makes 3.4 match 3; score and health use the
    // argument as given, so 5.5 does not match 5. The unlisted operation 9 answers 1 when the
    // values are equal.
    const struct {
        BuiltinFunctionProc action;
        double value, operation, expected;
    } cases[] = {
        {F_ActionIfScore, 5, 0, 1},      {F_ActionIfScore, 6, 1, 1},    {F_ActionIfScore, 5, 1, 0},
        {F_ActionIfScore, 4.5, 2, 1},    {F_ActionIfScore, 5, 9, 1},    {F_ActionIfScore, 5.5, 0, 0},
        {F_ActionIfLife, 3, 0, 1},       {F_ActionIfLife, 3.4, 0, 1},   {F_ActionIfLife, 2, 2, 1},
        {F_ActionIfLife, 3, 1, 0},       {F_ActionIfHealth, 50.5, 0, 1}, {F_ActionIfHealth, 50, 0, 0},
        {F_ActionIfHealth, 51, 1, 1},    {F_ActionIfHealth, 50, 2, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallReal(c.action, self_, {c.value, c.operation}), c.expected) << c.value << " " << c.operation;
    }
}

TEST_F(ScoreActionTest, CaptionsAndTheHighScoreTable)
{
    // The arguments come in pairs of show flag and caption, for score, lives and health. The flag
    // 0.7 counts as on, so it is not cut down to 0.
    motiontest::SelfCall call(F_ActionSetCaption, self_,
                              {Real(0), Str("Points: "), Real(1), Str(""), Real(0.7), Str(nullptr)});
    EXPECT_EQ(Run_ScoreDisplaySet, 1);
    EXPECT_EQ(Run_ShowScore, 0);
    EXPECT_EQ(Run_ShowLives, 1);
    EXPECT_EQ(Run_ShowHealth, 1);
    ASSERT_NE(Run_CaptionScore, nullptr);
    EXPECT_STREQ(Run_CaptionScore->text, "Points: ");
    ASSERT_NE(Run_CaptionLives, nullptr);
    EXPECT_EQ(Run_CaptionLives->length, 0);
    // A caption without text becomes empty.
    ASSERT_NE(Run_CaptionHealth, nullptr);
    EXPECT_EQ(Run_CaptionHealth->length, 0);
    // The caption is a string of its own, not the argument's.
    EXPECT_NE(Run_CaptionScore, call.args[1].pRefString);

    HighScore_Add("ann", 500);
    // Ranks start at 1. The entry is asserted first so that the clearing has something to remove.
    ASSERT_EQ(HighScore_Value(1), 500);
    motiontest::CallReal(F_ActionHighscoreClear, self_, {});
    EXPECT_EQ(HighScore_Value(1), 0);
}

}  // namespace
