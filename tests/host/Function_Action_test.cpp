/*
 * Calls the action functions on small hand-made worlds and checks what they leave behind: instance
 * fields, run globals, recorded draw calls, resource records and the last error. The flag
 * Argument_Relative is a global that the actions read when called, so a test sets it first, and a
 * flag left at 1 would change the meaning of the next call's arguments. CallReal passes numbers,
 * while SelfCall takes mixed arguments and keeps the arguments and result for inspection. The
 * fixtures build on shared motion, block and event worlds, and their teardowns put the global
 * state back before the base class takes its own down.
 */
#include "host/Function_Action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Sound.h"
#include "core/Random.h"
#include "core/TempRoots.h"
#include "data/Background.h"
#include "data/Sprite.h"
#include "data/TPageEntry.h"
#include "gfx/Background_Image.h"
#include "gfx/Graphics.h"
#include "gfx/ImageFixtures.h"
#include "world/Events.h"
#include "world/Function_Game.h"
#include "world/HighScore.h"
#include "world/MotionTestSupport.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

using motiontest::CallReal;
using motiontest::MotionTest;
using motiontest::SelfCall;

namespace {

// Base for the motion, drawing and resource tests. The tests write run globals such as New_Room
// and Run_Lives, so events and run state are reset before the motion world underneath is torn
// down.
class ActionTest : public MotionTest {
protected:
    void TearDown() override
    {
        Events_Reset();
        Run_Reset();
        MotionTest::TearDown();
    }
};

TEST_F(ActionTest, MovePicksAMarkedCellOfTheNine)
{
    // The string marks cells of a 3 x 3 pad, counted from the bottom left: cell 0 is 225 degrees,
    // cell 5 is 0 and cell 7 is 90. The middle cell stops the instance whatever speed is passed,
    // and no mark leaves its motion alone. A length other than nine is an error. Relative adds the
    // speeds, so 2 + 4 gives 6, while the direction is still replaced.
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
        // The error text and the motion carry over from the previous case, so all of it is put
        // back before the call. Otherwise a row that expects no change would see the last row's
        // result.
        Error_ResetState();
        self->SetDirection(90);
        self->SetSpeed(2);
        Argument_Relative = c.relative ? 1 : 0;
        SelfCall call(F_ActionMove, self, {Str(c.cells), Real(4)});
        EXPECT_FLOAT_EQ(self->direction, c.direction) << c.cells;
        EXPECT_FLOAT_EQ(self->speed, c.speed) << c.cells;
        EXPECT_STREQ(LastError(), c.error) << c.cells;
    }
    Error_ResetState();
    // A number is refused even though its nine digits look like a valid pad; the argument has to
    // be text.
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
    // The relative pass comes first so that the absolute pass has changed values to overwrite.
    // Friction, for example, goes from 0.25 to 0.5 and must then come back to 0.25.
    for (int relative : {1, 0}) {
        SCOPED_TRACE(relative);
        // Position and speeds are put back for both passes, because the first one moves the
        // instance to 15, 26 and changes its hspeed. From 1, a relative 2 gives 3 and an absolute
        // 2 gives 2.
        self->SetPosition(10, 20);
        self->SetVSpeed(0);
        self->SetHSpeed(1);
        Argument_Relative = (uint8_t)relative;
        CallReal(F_ActionSetHSpeed, self, {2});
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
    // Read after both passes, these are the absolute arguments. The relative pass had taken
    // gravity to 1, the timeline position to 3 + 2 = 5 and the timeline speed to 2.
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
    // The start vector is 2 to the right. Direction 90 at speed 2 is the vector 0, -2, since y
    // grows downwards, so the sum keeps hspeed 2 and gets vspeed -2.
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
    // The offset 0, -5 from 10, 20 gives the target 10, 15, straight above the instance, hence
    // direction 90. The third argument is the speed.
    CallReal(F_ActionMovePoint, self, {0, -5, 1});
    EXPECT_FLOAT_EQ(self->direction, 90);
    EXPECT_FLOAT_EQ(self->speed, 1);
}

TEST_F(ActionTest, RelativeAlarmsAddOnlyToARunningCounter)
{
    CInstance* self = Add(1, 0, 0);
    struct Case {
        int before;
        bool relative;
        // A counter above zero is running and gets the steps added, 5 + 10 = 15. At 0 or -1 it is
        // not running, so a relative call just sets it; adding to -1 would give 9 instead of 10.
        int steps, after;
    } cases[] = {{5, true, 10, 15}, {-1, true, 10, 10}, {0, true, 4, 4}, {5, false, 10, 10}};
    for (const Case& c : cases) {
        self->SetAlarm(0, c.before);
        Argument_Relative = c.relative ? 1 : 0;
        CallReal(F_ActionSetAlarm, self, {(double)c.steps, 0});
        EXPECT_EQ(self->GetAlarm(0), c.after) << c.before;
    }
    // The alarm number is the second argument. Alarm 0 still holds the 10 of the last case, which
    // shows that the call did not land there instead.
    CallReal(F_ActionSetAlarm, self, {3, 12});  // no such alarm: nothing
    EXPECT_EQ(self->GetAlarm(0), 10);
}

TEST_F(ActionTest, CreatedInstancesGetTheirMotionFirst)
{
    CInstance* self = Add(1, 100, 100);
    Argument_Relative = 1;
    // The arguments are object, x, y, speed and direction. With the flag set the place is an
    // offset from self, so 100 + 5 and 100 - 5 give 105, 95.
    CallReal(F_ActionCreateObjectMotion, self, {0, 5, -5, 3, 90});
    Argument_Relative = 0;
    // A new instance is linked at the tail of the room's active list, which is how the test finds
    // it. The check against self catches a call that made nothing.
    CInstance* made = room_->activeTail;
    ASSERT_NE(made, self);
    EXPECT_EQ(made->objectIndex, 0);
    EXPECT_EQ(made->x, 105.0f);
    EXPECT_EQ(made->y, 95.0f);
    EXPECT_FLOAT_EQ(made->speed, 3);
    EXPECT_FLOAT_EQ(made->direction, 90);
    EXPECT_EQ(made->created, 1);

    // A missing object raises an error and leaves the list's tail as it was, so no half-made
    // instance is linked in.
    CallReal(F_ActionCreateObject, self, {7, 0, 0});
    EXPECT_STREQ(LastError(), "Creating instance for non-existing object: 7");
    EXPECT_EQ(room_->activeTail, made);

    // Only the third of the four exists: it is always the one made.
    Random_Seed(5);
    // The first four arguments are the candidate objects and the last two the place. The fixed
    // seed makes the picks repeatable, and eight calls give a pick among the missing ones several
    // chances to show.
    for (int i = 0; i < 8; i++) CallReal(F_ActionCreateObjectRandom, self, {9, -1, 2, 44, 1, 1});
    int made2 = 0;
    // The instances made earlier are of objects 1 and 0, so counting object 2 finds just those
    // from the loop.
    for (CInstance* q = room_->activeHead; q != nullptr; q = q->next) made2 += q->objectIndex == 2 ? 1 : 0;
    EXPECT_EQ(made2, 8);
    int count = room_->activeCount;
    // When none of the four candidates exists nothing is made, so the room's count has to stay the
    // same.
    CallReal(F_ActionCreateObjectRandom, self, {9, -1, 12, 44, 1, 1});
    EXPECT_EQ(room_->activeCount, count);
}

TEST_F(ActionTest, SpritesTransformAndTimelinesSet)
{
    CInstance* self = Add(1, 0, 0);
    // The mirror argument works as two bits: 1 negates the x scale, 2 negates the y scale, and 3
    // does both. Scales 2, 3 with mirror 3 become -2, -3.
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

    // The arguments are index, position, start mode and loop. Start mode 0 sets the timeline
    // running and 1 leaves it stopped. Only the loop value 1 is seen to turn looping on; the 2 in
    // the next call turns it off.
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
    // Stopping also rewinds: the position was 7 and is 0 afterwards, so a later start begins from
    // the top.
    CallReal(F_ActionTimelineStop, self, {});
    EXPECT_EQ(self->timelineRunning, 0);
    EXPECT_EQ(self->timelinePosition, 0.0f);
    // This two-argument form has no start mode and sets a stopped timeline running.
    CallReal(F_ActionSetTimeline, self, {4, 2});
    EXPECT_EQ(self->timelineIndex, 4);
    EXPECT_EQ(self->timelineRunning, 1);
}

TEST_F(ActionTest, ConditionsAnswerOneOrZero)
{
    // The y is slightly off the grid on purpose: 48.0004 still counts as a multiple of 16, so the
    // alignment test has a small tolerance.
    CInstance* self = Add(1, 32, 48.0004f);
    EXPECT_EQ(CallReal(F_ActionIfAligned, self, {16, 16}), 1);
    // 32 fits the 16 grid but 48 is no multiple of 5, and both axes must fit. In the next call a
    // grid size of 0 or -1 leaves its axis out, so the answer is 1.
    EXPECT_EQ(CallReal(F_ActionIfAligned, self, {16, 5}), 0);
    EXPECT_EQ(CallReal(F_ActionIfAligned, self, {0, -1}), 1);
    Random_Seed(1);
    // With one side or fewer the dice cannot miss, so the answer is 1 whatever the random state,
    // for zero-like and negative counts too.
    for (double sides : {1.0, 0.5, -3.0}) EXPECT_EQ(CallReal(F_ActionIfDice, self, {sides}), 1) << sides;
    int ones = 0;
    for (int i = 0; i < 200; i++) ones += (int)CallReal(F_ActionIfDice, self, {1000});
    // At about one in a thousand, 200 throws give 0.2 hits on average, so ten is a generous limit.
    // The seed set above keeps the outcome the same from run to run.
    EXPECT_LT(ones, 10);  // 1001 of 1000000

    // The plain condition hands its argument back unchanged, text included, rather than turning it
    // into one or zero.
    SelfCall copied(F_ActionIf, self, {Str("yes")});
    ASSERT_EQ(RValue_Kind(&copied.result), KIND_STRING);
    EXPECT_STREQ(copied.result.pRefString->text, "yes");

    // Operation 0 is equal, 1 is less and 2 is greater, with the first argument on the left: "b"
    // against "a" is 1 for greater and 0 for less. Operations 3 and 4 also accept the less and the
    // equal pair shown here. Text compares with text and numbers with numbers.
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
    // A number against text is not converted, even when the text reads the same: it raises an
    // error and answers 0.
    SelfCall mixed(F_ActionIfVariable, self, {Real(1), Str("1"), Real(0)});
    EXPECT_EQ(mixed.Result(), 0);
    EXPECT_STREQ(LastError(), "Cannot compare arguments.");
}

TEST_F(ActionTest, GameRequestsAndRoomOrder)
{
    CInstance* self = Add(1, 0, 0);
    // End and restart are only requests written to New_Room, as -100 and -200. The calls return at
    // once and no room changes here.
    CallReal(F_ActionEndGame, self, {});
    EXPECT_EQ(New_Room, -100);
    CallReal(F_ActionRestartGame, self, {});
    EXPECT_EQ(New_Room, -200);
    const uint32_t order[] = {4, 2, 6};
    // The loader takes raw bytes, a run of 32-bit room numbers, with their count passed
    // separately. The numbers are deliberately out of numeric order, so that play order and room
    // number cannot be confused.
    Room_LoadOrder(3, (const uint8_t*)order);
    struct Case {
        int room;
        // Room 4 is first in the order and has no previous room, and room 6 is last and has no
        // next one, although 4 is a larger number than 2.
        double previous, next;
    } cases[] = {{4, 0, 1}, {2, 1, 1}, {6, 1, 0}};
    for (const Case& c : cases) {
        Current_Room_Index = c.room;
        EXPECT_EQ(CallReal(F_ActionIfPreviousRoom, self, {}), c.previous) << c.room;
        EXPECT_EQ(CallReal(F_ActionIfNextRoom, self, {}), c.next) << c.room;
    }
    // The room requests: restart, then the neighbours in the order.
    RoomArray_SetLength(&Room_Table, 7);
    // The table is indexed by room number, so it needs length 7 to reach room 6. Just the three
    // rooms in the order are filled in.
    for (int room : {2, 4, 6}) Room_Table.rooms[room] = new CRoom();
    Current_Room_Index = 2;
    CallReal(F_ActionCurrentRoom, self, {});
    EXPECT_EQ(New_Room, 2);
    // From room 2 the previous room is 4 and the next is 6, its neighbours in the order 4, 2, 6,
    // and not 1 and 3.
    CallReal(F_ActionPreviousRoom, self, {});
    EXPECT_EQ(New_Room, 4);
    CallReal(F_ActionNextRoom, self, {});
    EXPECT_EQ(New_Room, 6);
    // The room table, the order and the current index are globals, so they are emptied before the
    // next test.
    RoomArray_SetLength(&Room_Table, 0);
    Room_LoadOrder(0, (const uint8_t*)order);
    Current_Room_Index = 0;
}

TEST_F(ActionTest, TheFamilyIsRegisteredInItsOrder)
{
    // The registry may already hold functions, so the offsets below count from here and not from
    // zero.
    int start = g_BuiltinFunctionCount;
    InitActionFunctions();
    struct Place {
        int offset;
        const char* name;
        int argumentCount;
        BuiltinFunctionProc function;  // null: not checked
    } places[] = {
        {0, "action_path_old", 3, F_ActionObsolete},
        {1, "action_set_sprite", 2, nullptr},
        {8, "action_highscore", 0, F_ActionObsolete},
        {9, "action_set_relative", 1, nullptr},
        {19, "action_move_random", 2, nullptr},
        {20, "action_snap", 2, nullptr},
        {24, "action_move_contact", 3, nullptr},
        {26, "action_path", 4, nullptr},
        {32, "action_kill_object", 0, nullptr},
        {41, "action_sprite_colour", 2, F_ActionSpriteColor},
        {43, "action_current_room", 0, nullptr},
        {45, "action_next_room", 0, nullptr},
        {60, "action_restart_game", 0, nullptr},
        {61, "action_save_game", 1, F_GameSave},
        {62, "action_load_game", 1, F_GameLoad},
        {63, "action_replace_sprite", 3, nullptr},
        {64, "action_replace_sound", 2, nullptr},
        {65, "action_replace_background", 2, nullptr},
        {66, "action_if_empty", 3, nullptr},
        {70, "action_if_object", 3, nullptr},
        {74, "action_execute_script", 6, nullptr},
        {76, "action_if_variable", 3, nullptr},
        {77, "action_set_score", 1, nullptr},
        {79, "action_highscore_clear", 0, nullptr},
        {82, "action_draw_life_images", 3, nullptr},
        {85, "action_set_caption", 6, nullptr},
        {86, "action_cd_play", 2, nullptr},
        {91, "action_cd_playing", 0, nullptr},
        {92, "action_webpage", 1, nullptr},
        {93, "action_draw_sprite", 4, nullptr},
        {94, "action_draw_background", 4, nullptr},
    };
    // This stops the test on a wrong count, because the loop indexes up to offset 94 and would
    // otherwise read entries that were not registered.
    ASSERT_EQ(g_BuiltinFunctionCount - start, 95);
    for (const Place& p : places) {
        EXPECT_STREQ(g_BuiltinFunctions[start + p.offset].name, p.name);
        EXPECT_EQ(g_BuiltinFunctions[start + p.offset].argumentCount, p.argumentCount) << p.name;
        if (p.function != nullptr) {
            EXPECT_EQ(g_BuiltinFunctions[start + p.offset].function, p.function) << p.name;
        }
    }
    // The obsolete names share one function that does nothing.
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8}) EXPECT_EQ(g_BuiltinFunctions[start + i].function, F_ActionObsolete);
}

}  // namespace

// ---- actions that test places ----

namespace {

// Uses a world of blocks in which object 0 is solid and object 1 is not. The expected places fit
// blocks 10 wide: a mover stops at 40 against a wall at 50.
class PlaceActionTest : public motiontest::BlockWorld {
protected:
    void TearDown() override
    {
        Events_Reset();
        BlockWorld::TearDown();
    }
};

TEST_F(PlaceActionTest, EmptyAndCollisionTestOppositeKinds)
{
    Add(0, 50, 0);   // solid
    Add(1, 100, 0);  // not solid
    CInstance* self = Add(2, 0, 0);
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
    // From 40 an offset of 10 lands on the solid at 50, so the place is not empty. An offset of 60
    // reaches the instance at 100.
    EXPECT_EQ(CallReal(F_ActionIfEmpty, self, {10, 0, 1}), 0);
    EXPECT_EQ(CallReal(F_ActionIfObject, self, {1, 60, 0}), 1);
    Argument_Relative = 0;
    // Without the flag the same 60 is a room position with nothing there. In the next call self
    // placed at 45 would overlap the solid at 50, so touching is enough and the positions need not
    // match.
    EXPECT_EQ(CallReal(F_ActionIfObject, self, {1, 60, 0}), 0);
    EXPECT_EQ(CallReal(F_ActionIfObject, self, {0, 45, 0}), 1);
}

TEST_F(PlaceActionTest, NumbersCompareByOperation)
{
    Add(1, 0, 0);
    Add(1, 20, 0);
    CInstance* self = Add(2, 40, 0);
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
    // A distance of -1 does not hold the move back: self travels the full 40 until it touches the
    // wall.
    CallReal(F_ActionMoveContact, self, {0, -1, 0});
    EXPECT_EQ(self->x, 40.0f);
    self->SetHSpeed(3);
    // Self now touches the wall, so the bounce turns hspeed 3 into -3. Called away from the wall
    // it would have nothing to bounce off.
    CallReal(F_ActionBounce, self, {0, 0});
    EXPECT_FLOAT_EQ(self->hspeed, -3);

    self->SetPosition(0, 0);
    Argument_Relative = 1;
    // The target is 0 + 10 and the step 4, so self stops at 4. The next step aims at 4 + 3 = 7,
    // nearer than its step of 4, and ends on the target instead of passing it.
    CallReal(F_ActionLinearStep, self, {10, 0, 4, 0});
    EXPECT_EQ(self->x, 4.0f);
    CallReal(F_ActionPotentialStep, self, {3, 0, 4, 1});  // within reach of x 7
    EXPECT_EQ(self->x, 7.0f);
    Argument_Relative = 0;

    // Killing only marks the instance, so it can still be read here. The same holds for the wall
    // below.
    CallReal(F_ActionKillObject, self, {});
    EXPECT_EQ(self->marked, 1);
    // The wall was added first, so it heads the active list. The point 55, 5 lies inside it but
    // not on its corner, so the kill tests the area.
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
        // The starting values matter to the tests: lives begin at -1 and health at 100, as the
        // first row of the setter table expects.
        Run_InitGlobals();
        self_ = Make(0, 100001);
        room_.activeHead = self_;
        Current_Room = &room_;
    }

    void TearDown() override
    {
        room_.activeHead = nullptr;  // the instance is the fixture's
        // The setter test ends with the flag at 1, which would turn the next test's absolute
        // arguments into offsets.
        Argument_Relative = 0;
        Run_InitGlobals();
        HighScore_Reset();
        WorldTest::TearDown();
    }

    // The probe's record is never cleared within a test, so this is a running total and the
    // expected counts in a table only grow.
    size_t Events() const { return worldtest::Calls().size(); }

    CRoom room_ = {};
    CInstance* self_ = nullptr;
};

TEST_F(ScoreActionTest, SettersAddWhenRelativeAndFireTheEventsOnTheCrossingOnly)
{
    using motiontest::CallReal;
    // Each row starts from the values the row before left, so the order matters. An event fires
    // when a value goes from above zero to zero or below: lives 1 to 0 fires, 0 to -1 does not.
    // Health 20 - 30 = -10 fires, -20 does not, and after a rise to 0.5 the drop to 0 fires again.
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
    // The current value is the left side, so score 5 is greater than 4.5. Score and health compare
    // with the unrounded argument: 5 is not 5.5, and 50.5 is not 50. Lives take 3.4 as 3, so that
    // row is equal.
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
    // The arguments come in pairs of a show flag and a caption, for score, lives and health. The
    // flag 0.7 counts as shown.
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
    // Checking the entry first proves that the 0 after the clear comes from clearing and not from
    // a table that was empty all along.
    ASSERT_EQ(HighScore_Value(1), 500);
    motiontest::CallReal(F_ActionHighscoreClear, self_, {});
    EXPECT_EQ(HighScore_Value(1), 0);
}

}  // namespace

// ---- drawing ----

namespace {

// A 32 x 32 sprite of two frames on page entries, and a 40 x 20 background
// on a page entry, in the running 640 x 480 room.
class DrawActionTest : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        GR_ClearDrawCalls();
        // With culling off, what is recorded does not depend on whether the place is in view.
        GR_CullingOff = true;
        sprite_ = Sprite_AddNamed("spr");
        CSprite* sprite = Sprite_Get(sprite_);
        sprite->width = sprite->height = 32;
        sprite->frameCount = 2;
        // The pointer array comes from the engine's allocator, but the entries it points at are
        // members of this fixture. Their addresses tell the tests which frame was drawn.
        sprite->pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*) * 2);
        sprite->pageEntries[0] = &frames_[0];
        sprite->pageEntries[1] = &frames_[1];
        background_ = Background_AddEmpty();
        CBackground* record = Background_Get(background_);
        record->width = 40;
        record->height = 20;
        record->pageEntry = &page_;
    }

    void TearDown() override
    {
        // The sprite and the background point into this fixture's entries, so they are freed while
        // those entries still exist.
        Sprite_FreeAll();
        Background_FreeAll();
        GR_ClearDrawCalls();
        GR_CullingOff = false;
        Run_InitGlobals();
        ActionTest::TearDown();
    }

    // Where each recorded call drew (its x, y), and from which page entry.
    struct Drawn {
        const TPageEntry* entry;
        float x, y;
    };
    // The caller names the argument slots of x and y because they depend on the kind of draw call.
    // For an extended draw the origin fills slots 0 and 1, and x and y are in 2 and 3.
    static std::vector<Drawn> Calls(int xArg, int yArg)
    {
        std::vector<Drawn> drawn;
        for (int i = 0; i < GR_DrawCallCount(); i++) {
            const GRDrawCall* call = GR_GetDrawCall(i);
            drawn.push_back({call->entry, call->args[xArg], call->args[yArg]});
        }
        return drawn;
    }

    TPageEntry frames_[2] = {};
    TPageEntry page_ = {};
    int sprite_ = -1;
    int background_ = -1;
};

TEST_F(DrawActionTest, LifeImagesDrawOneFramePerLife)
{
    CInstance* self = Add(1, 100, 50);
    // The images stand one sprite width apart: 10, 42 and 74 for width 32. Relative to self at
    // 100, 50 the first is at 110, 70. Zero or negative lives draw nothing.
    struct Case {
        int lives;
        bool relative;
        std::vector<float> xs;
        float y;
    } cases[] = {
        {3, false, {10, 42, 74}, 20},
        {1, true, {110}, 70},
        {0, false, {}, 0},
        {-1, false, {}, 0},
    };
    for (const Case& c : cases) {
        GR_ClearDrawCalls();
        Run_Lives = c.lives;
        Argument_Relative = c.relative ? 1 : 0;
        CallReal(F_ActionDrawLifeImages, self, {10, 20, (double)sprite_});
        std::vector<Drawn> drawn = Calls(2, 3);  // an extended draw: origin, then x and y
        ASSERT_EQ(drawn.size(), c.xs.size()) << c.lives;
        for (size_t i = 0; i < drawn.size(); i++) {
            EXPECT_EQ(drawn[i].entry, &frames_[0]);
            EXPECT_EQ(drawn[i].x, c.xs[i]) << c.lives;
            EXPECT_EQ(drawn[i].y, c.y) << c.lives;
            EXPECT_EQ(GR_GetDrawCall((int)i)->colours[0], 0xFFFFFFu);
        }
    }
    Argument_Relative = 0;
    GR_ClearDrawCalls();
    Run_Lives = 3;
    CallReal(F_ActionDrawLifeImages, self, {10, 20, 9});  // no such sprite: nothing, no error
    EXPECT_EQ(GR_DrawCallCount(), 0);
    EXPECT_STREQ(LastError(), "");
}

TEST_F(DrawActionTest, SpritesAndBackgroundsDrawAtTheirPlaces)
{
    CInstance* self = Add(1, 100, 50);
    // Frame -1 means self's own image index, and 1.75 is cut to frame 1. Rounding would give 2,
    // which wraps to frame 0 and would show in the entry check.
    self->imageIndex = 1.75f;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, 0});
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, -1});  // self's frame, truncated
    Argument_Relative = 1;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, 2});  // wraps to frame 0
    Argument_Relative = 0;
    std::vector<Drawn> drawn = Calls(2, 3);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].entry, &frames_[0]);
    EXPECT_EQ(drawn[1].entry, &frames_[1]);
    EXPECT_EQ(drawn[2].entry, &frames_[0]);
    EXPECT_EQ(drawn[2].x, 105.0f);
    EXPECT_EQ(drawn[2].y, 56.0f);
    // An image index past any integer draws the first frame.
    GR_ClearDrawCalls();
    // This float is far outside the range of an int, where a plain cast has no defined result, so
    // the action needs a rule of its own for it.
    self->imageIndex = 1e20f;
    CallReal(F_ActionDrawSprite, self, {(double)sprite_, 5, 6, -1});
    ASSERT_EQ(GR_DrawCallCount(), 1);
    EXPECT_EQ(GR_GetDrawCall(0)->entry, &frames_[0]);

    GR_ClearDrawCalls();
    // The last argument chooses tiling: 0 records one extended draw and 1 a tiled draw over the
    // whole room.
    CallReal(F_ActionDrawBackground, self, {(double)background_, 7, 8, 0});
    Argument_Relative = 1;
    CallReal(F_ActionDrawBackground, self, {(double)background_, 7, 8, 1});
    Argument_Relative = 0;
    ASSERT_EQ(GR_DrawCallCount(), 2);
    const GRDrawCall* plain = GR_GetDrawCall(0);
    EXPECT_EQ(plain->kind, GR_DRAW_EXT);
    EXPECT_EQ(plain->args[2], 7.0f);
    EXPECT_EQ(plain->args[3], 8.0f);
    const GRDrawCall* tiled = GR_GetDrawCall(1);
    ASSERT_EQ(tiled->kind, GR_DRAW_TILED);
    EXPECT_TRUE(tiled->htiled && tiled->vtiled);
    // x origin, y origin, x, y, xscale, yscale, then the room's area.
    std::vector<float> args(tiled->args, tiled->args + tiled->argCount);
    // The place is offset by self, 100 + 7 and 50 + 8, while the area stays the full 640 x 480
    // room.
    EXPECT_EQ(args, (std::vector<float>{0, 0, 107, 58, 1, 1, 0, 0, 640, 480, 1}));

    GR_ClearDrawCalls();
    // Unlike the life images, which skip a missing sprite silently, these two raise an error.
    // Neither records a draw call.
    CallReal(F_ActionDrawSprite, self, {9, 0, 0, 0});
    EXPECT_STREQ(LastError(), "Trying to draw a non-existing sprite.");
    CallReal(F_ActionDrawBackground, self, {9, 0, 0, 0});
    EXPECT_STREQ(LastError(), "Trying to draw a non-existing background.");
    EXPECT_EQ(GR_DrawCallCount(), 0);
}

}  // namespace

// ---- resources and the platform ----

namespace {

// A w x h opaque PNG.
Bytes PNGOf(int w, int h)
{
    // Four bytes a pixel, all 0xFF, make it white and opaque. The cast comes first so that the
    // product is computed as size_t and not as int.
    return Fixture_RGBAPNG(w, h, Bytes((size_t)w * h * 4, 0xFF));
}

// Builds the string from the byte range, so zero bytes inside a PNG do not cut it short.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ResourceActionTest : public ActionTest {
protected:
    void TearDown() override
    {
        Background_FreeAll();
        Sprite_FreeAll();
        GR_Texture_FreeAll();
        Sound_FreeAll();
        ActionTest::TearDown();
    }

    // As a member this outlives TearDown, so the files are still there while the resources are
    // being freed.
    TempRoots roots_;
};

TEST_F(ResourceActionTest, ReplacementsKeepTheResourcesSettings)
{
    CInstance* self = Add(1, 0, 0);
    // One picture goes in the save folder and the other in the bundle, and both are later opened
    // by bare name, so the lookup covers both places.
    roots_.Put("save/small.png", Text(PNGOf(2, 2)));
    roots_.Put("bundle/wide.png", Text(PNGOf(6, 1)));
    roots_.Put("save/tune.wav", "RIFF");
    // The three flags are transparent, smooth and preload. They are read back after the
    // replacement, which must not reset them.
    int background = Background_AddFromFile("small.png", true, true, false);
    ASSERT_GE(background, 0);
    int sprite = Sprite_AddNamed("spr");
    CSprite* settings = Sprite_Get(sprite);
    settings->precise = 1;
    settings->transparent = 0;
    settings->smooth = 1;
    settings->preload = 0;
    settings->xOrigin = 3;
    settings->yOrigin = 4;
    Sound_AddNamed("snd");
    Sound_Get(0)->kind = 3;
    Sound_Get(0)->preload = 0;

    // The failing rows come first, so the resources are still the originals when they run. A
    // missing index is reported although its file exists, and a missing file although its index
    // does.
    struct Case {
        BuiltinFunctionProc action;
        int index;
        const char* file;
        const char* error;
    } cases[] = {
        {F_ActionReplaceSprite, sprite + 1, "wide.png", "Trying to replace non-existing resource."},
        {F_ActionReplaceSprite, sprite, "none.png", "File does not exist."},
        {F_ActionReplaceBackground, 5, "wide.png", "Trying to replace non-existing resource."},
        {F_ActionReplaceBackground, background, "none.png", "File does not exist."},
        {F_ActionReplaceSound, 1, "tune.wav", "Trying to replace non-existing resource."},
        {F_ActionReplaceSound, 0, "none.wav", "File does not exist."},
        {F_ActionReplaceBackground, background, "wide.png", ""},
        {F_ActionReplaceSound, 0, "tune.wav", ""},
        {F_ActionReplaceSprite, sprite, "wide.png", ""},
    };
    for (const Case& c : cases) {
        Error_ResetState();
        // The 2 is the sprite's frame count. The background and sound actions are registered with
        // two arguments, and the extra one does not disturb them.
        motiontest::SelfCall call(c.action, self, {Real(c.index), Str(c.file), Real(2)});
        EXPECT_STREQ(LastError(), c.error) << c.index << " " << c.file;
    }
    const CBackground* record = Background_Get(background);
    EXPECT_EQ(record->width, 6);
    EXPECT_EQ(record->transparent, 1);
    EXPECT_EQ(record->smooth, 1);
    EXPECT_EQ(record->preload, 0);
    const CSound* sound = Sound_Get(0);
    ASSERT_NE(sound->fileName, nullptr);
    // The record keeps the name as it was passed, without the folder it was found in.
    EXPECT_STREQ(sound->fileName, "tune.wav");
    EXPECT_EQ(sound->kind, 3);
    EXPECT_EQ(sound->preload, 0);
    // Two frames cut from the 6-pixel strip.
    const CSprite* replaced = Sprite_Get(sprite);
    EXPECT_EQ(replaced->frameCount, 2);
    EXPECT_EQ(replaced->width, 3);
    EXPECT_EQ(replaced->precise, 1);
    EXPECT_EQ(replaced->transparent, 0);
    EXPECT_EQ(replaced->smooth, 1);
    EXPECT_EQ(replaced->xOrigin, 3);
    EXPECT_EQ(replaced->yOrigin, 4);

    // A file argument that is no text is a missing file.
    Error_ResetState();
    motiontest::SelfCall noName(F_ActionReplaceBackground, self, {Real(background), Str(nullptr)});
    EXPECT_STREQ(LastError(), "File does not exist.");
}

TEST_F(ResourceActionTest, CdAudioAndWebPagesAreMissingHere)
{
    CInstance* self = Add(1, 0, 0);
    // The presence check answers 1, yet playing does nothing: the playing check is 0 both before
    // and after the play call.
    EXPECT_EQ(CallReal(F_ActionCdPresent, self, {}), 1);
    EXPECT_EQ(CallReal(F_ActionCdPlaying, self, {}), 0);
    CallReal(F_ActionCdPlay, self, {1, 2});
    EXPECT_EQ(CallReal(F_ActionCdPlaying, self, {}), 0);
    motiontest::SelfCall open(F_ActionWebpage, self, {Str("https://example.invalid/")});
    EXPECT_STREQ(LastError(), "Failed to open the webpage.");
}

}  // namespace
