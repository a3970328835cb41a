/*
 * Checks the table of built-in variables by calling its getters and setters straight from
 * g_BuiltinVariables, and then by running assembled byte code that addresses the same entries by
 * position. Global state is shared throughout: the table, Current_Room, New_Room, the error state
 * and the lists of instances. The fixtures and the plain tests therefore fill the table before use
 * and put the globals back afterwards. The helpers of the main fixture turn C++ numbers and text
 * into values and release them, so most tests read as one assignment followed by one comparison.
 */
#include "world/Variable_BuiltIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "data/Sprite.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "vm/HandlerTestSupport.h"
#include "vm/VariableAccess.h"
#include "world/CInstance.h"
#include "world/Command.h"
#include "world/InputState.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

namespace {

// A missing name is reported with EXPECT, because ASSERT needs a function that returns void; the
// negative id is still returned to the caller.
int Id(const char* name)
{
    int id = BuiltinVariable_Find(name);
    EXPECT_GE(id, 0) << name;
    return id;
}

// Gives the assembler's raw-id form, which takes the number as it stands instead of adding 100000.
// For "alarm" at position 15 the result is "@15".
std::string Ref(const char* name) { return "@" + std::to_string(Id(name)); }

RValue Number(double number)
{
    RValue value = {};
    value.kind = KIND_REAL;
    value.val = number;
    return value;
}

// The table filled as at start-up, a running room and one instance.
struct VariableTest : ::testing::Test {
    // Members are constructed before SetUp runs and destroyed after TearDown, so the capture spans
    // both.
    ErrorCapture capture;
    // Current_Room points at this member, so the pointer stays valid for the whole test and
    // TearDown clears it before the room is destroyed.
    CRoom room;
    CInstance* self = nullptr;

    void SetUp() override
    {
        // The reset comes first, so nothing it clears can undo the table, the room pointer or the
        // instance prepared below.
        Runner_ResetAll();
        BuiltinVariables_Init();
        room.activeHead = nullptr;
        Current_Room = &room;
        // Stands at (0, 0) with id 100001. The final false differs from worldtest's Make, which
        // passes true for instances linked into their object's lists.
        self = new CInstance(0, 0, 100001, 0, false);
    }

    void TearDown() override
    {
        room.activeHead = nullptr;  // self is the fixture's
        delete self;
        Current_Room = nullptr;
        Runner_ResetAll();
        BuiltinVariable_Clear();
    }

    // Reads a variable of self (global variables ignore it).
    RValue Get(const char* name, int index = ARRAY_NO_INDEX, bool* ok = nullptr)
    {
        // Starts as undefined, so the caller holds a valid value even if the getter fails before
        // writing one.
        RValue out = {};
        out.kind = KIND_UNDEFINED;
        bool read = g_BuiltinVariables[Id(name)].getter(self, index, &out);
        if (ok) *ok = read;
        return out;
    }

    // The kind is checked as well as the number, because val means nothing for a value of another
    // kind.
    double Real(const char* name, int index = ARRAY_NO_INDEX)
    {
        RValue out = Get(name, index);
        EXPECT_EQ(RValue_Kind(&out), KIND_REAL) << name;
        return out.val;
    }

    // The text is copied into a std::string before the release, since the value may hold the last
    // reference to it.
    std::string String(const char* name)
    {
        RValue out = Get(name);
        std::string text = handlertest::Text(out);
        RValue_Release(&out);
        return text;
    }

    // Takes over the value: it is released here after the setter returns, so a setter that keeps a
    // string must hold it in its own right. The result is the setter's own success flag.
    bool Set(const char* name, RValue value, int index = ARRAY_NO_INDEX)
    {
        const BuiltinVariableEntry& entry = g_BuiltinVariables[Id(name)];
        EXPECT_TRUE(entry.hasSetter) << name;
        bool written = entry.setter(self, index, &value);
        RValue_Release(&value);
        return written;
    }

    // An int converts to double by a standard conversion, so calls such as Set("x", 0) choose this
    // overload.
    bool Set(const char* name, double number, int index = ARRAY_NO_INDEX) { return Set(name, Number(number), index); }

    // Needs no release of its own, since Set releases the value it is given.
    bool SetText(const char* name, const char* text)
    {
        RValue value = {};
        RValue_InitString(&value, text);
        return Set(name, value);
    }
};

// Runs without the fixture, so it fills and clears the table itself. Positions run from 0 to 208
// for 209 entries; argument0 to argument15 take 87 to 102, because 87 + 15 = 102.
TEST(VariableTable, RegistersEveryNameOnceInOrderAndPlatformNamesLast)
{
    BuiltinVariables_Init();
    EXPECT_EQ(g_BuiltinVariableCount, 209);
    // The byte code addresses variables by these positions.
    const struct {
        const char* name;
        int id;
    } positions[] = {
        {"x", 0},           {"alarm", 15},        {"phy_rotation", 53},  {"layer", 84},
        {"argument_relative", 85}, {"argument", 86}, {"argument0", 87}, {"argument15", 102},
        {"argument_count", 103}, {"room", 109},   {"background_colour", 134}, {"view_camera", 169},
        {"application_surface", 202}, {"os_type", 203}, {"browser_height", 208},
    };
    for (const auto& p : positions) EXPECT_EQ(BuiltinVariable_Find(p.name), p.id) << p.name;
    // Looks up the entry's own name and expects its own position back. If a name were registered
    // twice, both entries would find the same position and one of them would fail.
    for (int i = 0; i < g_BuiltinVariableCount; i++)
        EXPECT_EQ(BuiltinVariable_Find(g_BuiltinVariables[i].name), i) << g_BuiltinVariables[i].name;
    BuiltinVariable_Clear();
}

// Compares in both directions: a listed name must lack a setter, and a name that is not listed
// must have one. A new table entry therefore fails here until it has a setter or joins the list.
TEST(VariableTable, ReadOnlyVariablesHaveNoSetter)
{
    BuiltinVariables_Init();
    const char* readOnly[] = {
        "object_index", "id", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom", "image_number", "sprite_width",
        "sprite_height", "sprite_xoffset", "sprite_yoffset", "path_index", "async_load", "iap_data", "phy_mass",
        "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic", "phy_sleeping",
        "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points", "phy_collision_x",
        "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa", "delta_time", "webgl_enabled",
        "argument_relative", "argument_count", "debug_mode", "pointer_invalid", "pointer_null", "undefined", "null",
        "room_first", "room_last", "game_id", "game_guid", "game_display_name", "game_project_name", "game_save_id",
        "working_directory", "temp_directory", "program_directory", "instance_count", "instance_id",
        "background_width", "background_height", "view_current", "mouse_x", "mouse_y", "fps", "fps_real",
        "current_time", "current_year", "current_month", "current_day", "current_weekday", "current_hour",
        "current_minute", "current_second", "event_type", "event_number", "event_object", "event_action",
        "secure_mode", "application_surface", "os_type", "os_device", "os_version", "os_browser", "browser_width",
        "browser_height"};
    int readOnlyCount = 0;
    for (int i = 0; i < g_BuiltinVariableCount; i++) {
        const BuiltinVariableEntry& entry = g_BuiltinVariables[i];
        bool listed = false;
        for (const char* name : readOnly) listed = listed || strcmp(name, entry.name) == 0;
        EXPECT_EQ(entry.hasSetter != 0, !listed) << entry.name;
        // The flag and the pointer must agree, since the interpreter or a test may look at either
        // one before calling.
        EXPECT_EQ(entry.setter != nullptr, entry.hasSetter != 0) << entry.name;
        EXPECT_NE(entry.getter, nullptr) << entry.name;
        readOnlyCount += listed;
    }
    // Catches a listed name that the table does not contain, or one listed twice. Both make the
    // list longer than the number of entries matched.
    EXPECT_EQ(readOnlyCount, (int)(sizeof readOnly / sizeof readOnly[0]));
    BuiltinVariable_Clear();
}

// Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Values beyond the 32-bit range
// stop at its ends, and NaN becomes 0.
TEST(VariableConversions, RoundHalvesToEvenAndSaturate)
{
    const struct {
        double number;
        int32_t rounded;
    } cases[] = {
        {2.5, 2},   {3.5, 4},     {-2.5, -2},   {-3.5, -4},  {0.5, 0},     {-0.5, 0},
        {1.4999, 1}, {-1.6, -2},  {1e20, INT32_MAX}, {-1e20, INT32_MIN}, {NAN, 0}, {INFINITY, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(Variable_Round(c.number), c.rounded) << c.number;
    // Narrowed to single first: 0.50000001 becomes 0.5 and rounds to 0.
    EXPECT_EQ(Variable_Round(0.50000001), 1);
    // Floats just above 0.5 lie about 6e-8 apart, so the extra 1e-8 is lost in the narrowing and
    // an exact tie remains, which goes to 0.
    EXPECT_EQ(Variable_RoundSingle(0.50000001), 0);
}

TEST_F(VariableTest, SettersConvertAsTheirFieldsAsk)
{
    // Rows run in order on one fixture, so a repeated name starts from the value its previous row
    // left. Compare visible and timeline_running: -1 switches the first on but the second off.
    const struct {
        const char* name;
        double assigned;
        double expected;
    } cases[] = {
        {"score", 2.5, 2},
        {"score", 3.5, 4},
        {"x", 0.1, (double)0.1f},            // single precision
        {"friction", 0.1, (double)0.1f},
        {"visible", -1, 1},                   // flag-nonzero
        {"visible", 0.4, 0},
        {"solid", 0.6, 1},
        {"timeline_running", -1, 0},          // flag: above 0 only
        {"timeline_running", 0.6, 1},
        {"timeline_loop", 0.5, 0},
        {"show_lives", 0.6, 1},
        {"room_persistent", -1, 0},
        {"image_blend", 255.5, 256},          // single-rounded
        {"path_endaction", 1.5, 2},
        {"timeline_index", 7.5, 8},           // not checked against the timelines
        {"path_position", 1.5, 1},
        {"path_position", -0.2, 0},
        {"path_positionprevious", 2, 1},
        {"path_speed", 3.25, 3.25},
        {"room_width", 100.5, 100},
        {"background_color", 0xFF8080, 0xFF8080},
        {"cursor_sprite", 3.5, 4},
        {"keyboard_lastkey", 1000, 1000},     // stored whatever its value
        {"error_occurred", 0.5, 1},
        {"error_occurred", 0.49, 0},
        {"transition_steps", 5, 0},
    };
    for (const auto& c : cases) {
        // The setter must report success even when it clamps the number, as path_position does
        // with 1.5, or ignores it, as transition_steps does with 5.
        EXPECT_TRUE(Set(c.name, c.assigned)) << c.name;
        // Exact comparison works because the expected values already include the narrowing: 0.1
        // stored in single precision reads back as (double)0.1f, not as 0.1.
        EXPECT_EQ(Real(c.name), c.expected) << c.name << " := " << c.assigned;
    }
}

// Writes through one spelling and reads through the other, which would fail if the two had
// separate storage. The room's own colour field must hold the value too.
TEST_F(VariableTest, SharedNamesReadAndWriteOneValue)
{
    Set("background_colour", 0x123456);
    EXPECT_EQ(Real("background_color"), 0x123456);
    Set("background_showcolor", 0);
    EXPECT_EQ(Real("background_showcolour"), 0);
    EXPECT_EQ(room.colour, 0x123456u);
}

TEST_F(VariableTest, RoomArraysUseEntryZeroOutsideTheirRange)
{
    // Index 9 is past the last view, so the write lands in view 0. Reads with -1 and with no index
    // then find the same 5.
    EXPECT_TRUE(Set("view_xview", 5, 9));
    EXPECT_EQ(room.views[0]->xview, 5);
    EXPECT_EQ(Real("view_xview", -1), 5);
    EXPECT_EQ(Real("view_xview"), 5);
    // An index inside the range reaches its own view and leaves the fallback out of play.
    Set("view_xview", 7, 3);
    EXPECT_EQ(room.views[3]->xview, 7);
    EXPECT_EQ(Real("view_xview", 3), 7);

    // The background is set directly, so this covers the getter's fallback alone. Index 8 falls
    // back to entry 0, while 7 below is still a valid entry of its own.
    room.backgrounds[0]->x = 12;
    EXPECT_EQ(Real("background_x", 8), 12);
    Set("background_visible", 1, 7);
    EXPECT_EQ(room.backgrounds[7]->visible, 1);
    EXPECT_EQ(Real("view_wport", 32000 * 1 + 2), 640);  // a packed index is just a large one
    EXPECT_EQ(Real("background_width", 2), 0);        // no background resource
}

TEST_F(VariableTest, AlarmIndexOutsideItsRangeUsesAlarmZero)
{
    // 12 is the first index past the end, since alarm 11 below is a valid slot.
    const int indices[] = {12, -1, ARRAY_NO_INDEX, 32000 * 2};
    int value = 10;
    for (int index : indices) {
        Set("alarm", value, index);
        EXPECT_EQ(self->alarm[0], value) << index;
        EXPECT_EQ(Real("alarm", index), value) << index;
        // The value changes on each pass, so a number left over from the previous index cannot
        // satisfy the checks.
        value++;
    }
    // The last valid slot is written in place, and 4.5 is a tie that goes to the even 4.
    Set("alarm", 4.5, 11);
    EXPECT_EQ(self->alarm[11], 4);
}

TEST_F(VariableTest, DirectionAndSpeedKeepTheMotionConsistent)
{
    // Whole turns are added or removed until the angle lies from 0 up to but not including 360.
    // For example, -450 + 720 = 270, while 360 itself becomes 0.
    const struct {
        double assigned;
        float stored;
    } directions[] = {{-90, 270}, {720, 0}, {360, 0}, {45, 45}, {-450, 270}};
    for (const auto& d : directions) {
        Set("direction", d.assigned);
        EXPECT_EQ(self->direction, d.stored) << d.assigned;
    }
    // Direction and speed are turned into hspeed and vspeed. At 90 degrees the motion points up
    // the screen, where y decreases, so vspeed is -2.
    Set("direction", 90);
    Set("speed", 2);
    EXPECT_EQ(self->hspeed, 0.0f);  // snapped, not a tiny remainder
    EXPECT_EQ(self->vspeed, -2.0f);

    // The other way round: hspeed 2 joins the vspeed of -2 left from above, giving 45 degrees and
    // a speed of sqrt(4 + 4), about 2.83.
    Set("hspeed", 2);
    EXPECT_NEAR(self->direction, 45, 1e-4);
    EXPECT_NEAR(self->speed, std::sqrt(8.0), 1e-5);
    // With vspeed gone, just hspeed 2 remains, so the direction returns to 0 and the speed to 2.
    Set("vspeed", 0);
    EXPECT_EQ(self->direction, 0);
    EXPECT_EQ(self->speed, 2);
}

// Steps of 360 cannot change huge angles: they still end in 0..360 at once.
TEST_F(VariableTest, DirectionOfAnyMagnitudeEndsInOneTurn)
{
    // The first three are so large that neighbouring floats lie much further apart than 360. The
    // last is a tiny negative angle, which must not end up as 360.
    for (double assigned : {1e30, -1e30, 3.4e38, -1e-7}) {
        Set("direction", assigned);
        EXPECT_GE(self->direction, 0.0f) << assigned;
        EXPECT_LT(self->direction, 360.0f) << assigned;
    }
    Set("direction", -1e-7);  // 360 - 1e-7 rounds to 360 as a float
    EXPECT_EQ(self->direction, 0.0f);
    // Infinity has no remainder within a turn, so the stored direction is NaN. It is tested with
    // isnan because NaN does not compare equal to itself.
    Set("direction", INFINITY);
    EXPECT_TRUE(std::isnan(self->direction));
}

TEST_F(VariableTest, DepthChangesJoinTheDepthListOnce)
{
    // The list is global, so it is emptied first to make the counts below belong to this test.
    DepthChangeList.count = 0;
    // Written to the field directly, which bypasses the setter and so adds nothing to the list.
    self->depth = 10;
    Set("depth", 10);
    EXPECT_EQ(DepthChangeList.count, 0);  // unchanged
    Set("depth", -5);
    // A second change before the list is processed must update the depth without adding the
    // instance again.
    Set("depth", 7);
    ASSERT_EQ(DepthChangeList.count, 1);
    EXPECT_EQ(DepthChangeList.items[0], self);
    EXPECT_EQ(self->depth, 7);
    // Emptied again so that the global list does not keep a pointer to self, which TearDown
    // deletes.
    DepthChangeList.count = 0;
}

// A sprite of 4 frames, 16 x 8, origin (4, 2), box (1, 0)-(14, 7).
TEST_F(VariableTest, SpriteFieldsReadTheSpriteAndTheBoxFollowsIt)
{
    int index = Sprite_AddNamed("spr_box");
    CSprite* sprite = Sprite_Get(index);
    ASSERT_NE(sprite, nullptr);
    sprite->frameCount = 4;
    sprite->width = 16;
    sprite->height = 8;
    sprite->xOrigin = 4;
    sprite->yOrigin = 2;
    sprite->bboxLeft = 1;
    sprite->bboxTop = 0;
    sprite->bboxRight = 14;
    sprite->bboxBottom = 7;

    // A frame index at or above the count of 4 goes back to 0, so 5.7 and 4 are reset while 3.9
    // stays. A negative index is left alone.
    const struct {
        float imageIndex, after;
    } resets[] = {{5.7f, 0}, {3.9f, 3.9f}, {4, 0}, {-0.5f, -0.5f}};
    for (const auto& r : resets) {
        self->imageIndex = r.imageIndex;
        // Later rows assign the same sprite again and 4 is still reset, so the check does not
        // depend on the sprite changing.
        Set("sprite_index", index);
        EXPECT_EQ(self->imageIndex, r.after) << r.imageIndex;
    }
    EXPECT_EQ(Real("image_number"), 4);
    // Sizes and offsets are scaled: 16 * 2 = 32 wide, 8 * 0.5 = 4 high, with the origin at 4 * 2 =
    // 8 and 2 * 0.5 = 1.
    Set("image_xscale", 2);
    Set("image_yscale", 0.5);
    EXPECT_EQ(Real("sprite_width"), 32);
    EXPECT_EQ(Real("sprite_height"), 4);
    EXPECT_EQ(Real("sprite_xoffset"), 8);
    EXPECT_EQ(Real("sprite_yoffset"), 1);

    // The scales go back to 1 so that the box below depends on the position, the origin and the
    // sprite's box alone.
    Set("image_xscale", 1);
    Set("image_yscale", 1);
    Set("x", 100);
    Set("y", 50);
    EXPECT_EQ(Real("bbox_left"), 97);  // 100 + (1 - 4)
    // The same sum gives the other sides: 100 + (14 - 4) = 110, 50 + (0 - 2) = 48 and 50 + (7 - 2)
    // = 55.
    EXPECT_EQ(Real("bbox_right"), 110);
    EXPECT_EQ(Real("bbox_top"), 48);
    EXPECT_EQ(Real("bbox_bottom"), 55);

    // A sprite that does not exist: no frames, no size, any frame index reset.
    self->imageIndex = 0.5f;
    // With no frames at all, even 0.5 is past the end, so the index returns to 0.
    Set("sprite_index", 99);
    EXPECT_EQ(self->imageIndex, 0);
    EXPECT_EQ(Real("image_number"), 0);
    EXPECT_EQ(Real("sprite_width"), 0);
    Sprite_FreeAll();
}

TEST_F(VariableTest, PositionMarksTheBoxOutOfDate)
{
    // Cleared by hand so that a later 1 can come from nothing but the setters under test.
    self->boxDirty = 0;
    Set("x", 0);
    EXPECT_EQ(self->boxDirty, 0);  // unchanged
    Set("y", 5);
    EXPECT_EQ(self->boxDirty, 1);
    EXPECT_EQ(self->x, 0);
    EXPECT_EQ(self->y, 5);
}

TEST_F(VariableTest, ImageSingleSwitchesAnimation)
{
    self->imageIndex = 2;
    self->imageSpeed = 0.5f;
    // Reads -1 while the animation runs, that is while imageSpeed is not 0, whatever the current
    // frame is.
    EXPECT_EQ(Real("image_single"), -1);
    // Assigning -1 starts the animation at speed 1 and keeps the frame. A frame number such as 3
    // instead moves to that frame and sets the speed to 0.
    Set("image_single", -1);
    EXPECT_EQ(self->imageSpeed, 1);
    EXPECT_EQ(self->imageIndex, 2);
    Set("image_single", 3);
    EXPECT_EQ(self->imageIndex, 3);
    EXPECT_EQ(self->imageSpeed, 0);
    EXPECT_EQ(Real("image_single"), 3);
}

TEST_F(VariableTest, InstanceVariablesWithoutAnInstanceFail)
{
    // Get passes the member self on to the getter, so it is set to null for a while. It must be
    // restored before TearDown, which deletes the instance through it.
    CInstance* saved = self;
    self = nullptr;
    bool ok = true;
    RValue out = Get("speed", ARRAY_NO_INDEX, &ok);
    EXPECT_FALSE(ok);
    RValue value = Number(3);
    EXPECT_FALSE(g_BuiltinVariables[Id("alarm")].setter(nullptr, 0, &value));
    // The left side of && is evaluated first, so ok already holds the result of this Get when it
    // is read.
    EXPECT_TRUE(Get("score", ARRAY_NO_INDEX, &ok).val == 0 && ok);  // globals ignore the instance
    self = saved;
    RValue_Release(&out);
}

TEST_F(VariableTest, InstanceListVariables)
{
    CInstance second(0, 0, 100002, 0, false);
    // The list and its count are linked by hand: self comes first, then second. An index outside
    // the list, a negative one or a missing one gives -4 instead of an id.
    self->next = &second;
    room.activeHead = self;
    room.activeCount = 2;
    EXPECT_EQ(Real("instance_count"), 2);
    const struct {
        int index;
        double id;
    } cases[] = {{0, 100001}, {1, 100002}, {2, -4}, {-1, -4}, {ARRAY_NO_INDEX, -4}};
    for (const auto& c : cases) EXPECT_EQ(Real("instance_id", c.index), c.id) << c.index;
    // second lives on this test's stack, so self must stop pointing at it before the test returns.
    self->next = nullptr;
}

TEST_F(VariableTest, RoomSpeedRefusesSpeedsBelowOne)
{
    room.speed = 60;
    // The refused write returns false, sets the message and leaves the speed of 60 unchanged.
    EXPECT_FALSE(Set("room_speed", 0));
    EXPECT_STREQ(Error_GetLastMessage(), "Trying to set the room speed to a value <= 0.");
    EXPECT_EQ(room.speed, 60);
    EXPECT_FALSE(Set("room_speed", 0.4));  // rounds to 0
    // The fraction is dropped rather than rounded to the nearest whole number, so 30.9 gives 30.
    // In the same way 0.4 above becomes 0 and is refused.
    EXPECT_TRUE(Set("room_speed", 30.9));
    EXPECT_EQ(room.speed, 30);
    EXPECT_EQ(Real("room_speed"), 30);
}

TEST_F(VariableTest, RoomAssignmentRequestsARoomChange)
{
    // Two rooms are added so that room number 1 exists for the first assignment, where 1.4 becomes
    // 1.
    Room_Add();
    Room_Add();
    // Preset to something other than 0, so the check below shows that the assignment itself clears
    // it.
    Run_TransitionKind = 3;
    Set("room", 1.4);
    EXPECT_EQ(New_Room, 1);
    EXPECT_EQ(Run_TransitionKind, 0);
    EXPECT_EQ(Real("room"), Current_Room_Index);  // the running room until the change

    // No room has this number, so New_Room receives -400 instead of 5 and the error names the
    // number.
    Set("room", 5);
    EXPECT_EQ(New_Room, -400);
    EXPECT_STREQ(Error_GetLastMessage(), "Unexisting room number: 5");
    Room_ResetGlobals();
}

TEST_F(VariableTest, TransitionKindStaysZero)
{
    // The name has a setter and so accepts the assignment, but the value does not reach the
    // getter.
    Set("transition_kind", 1);
    EXPECT_EQ(Real("transition_kind"), 0);
}

TEST_F(VariableTest, InputSettersStoreOnlyWhatTheInputStateTakes)
{
    Set("keyboard_key", 65);
    // Outside the range the input state accepts, so the earlier 65 stays. The same pattern follows
    // for button 4 and for last button 0.
    Set("keyboard_key", 300);
    EXPECT_EQ(Real("keyboard_key"), 65);
    Set("mouse_button", 2);
    Set("mouse_button", 4);
    EXPECT_EQ(Real("mouse_button"), 2);
    Set("mouse_lastbutton", 3);
    Set("mouse_lastbutton", 0);
    EXPECT_EQ(Real("mouse_lastbutton"), 3);

    SetText("keyboard_lastchar", "A");
    EXPECT_EQ(String("keyboard_lastchar"), "A");
    // The first byte is 0xC3, which is 195 unsigned and 195 - 256 = -61 as a signed char. The cast
    // to int16_t keeps that sign visible in the comparison.
    SetText("keyboard_lastchar", "\xC3\xA9");  // two bytes: the first one, signed
    EXPECT_EQ((int16_t)IO_GetLastChar(), -61);
    Set("keyboard_lastchar", 66);  // not a string: nothing
    EXPECT_EQ((int16_t)IO_GetLastChar(), -61);

    SetText("keyboard_string", "h\xC3\xA9llo");
    EXPECT_EQ(String("keyboard_string"), "h\xC3\xA9llo");
    // Unlike keyboard_lastchar, which ignores a number, this variable is emptied by one.
    Set("keyboard_string", 1);
    EXPECT_EQ(String("keyboard_string"), "");
}

TEST_F(VariableTest, TextVariables)
{
    EXPECT_EQ(String("caption_health"), "Health: ");
    // A caption that is absent still reads as an empty string, so scripts receive text either way.
    EXPECT_EQ(String("caption_score"), "");  // absent
    SetText("caption_score", "Points: ");
    EXPECT_EQ(String("caption_score"), "Points: ");
    Set("caption_score", 3);  // not a string: kept
    EXPECT_EQ(String("caption_score"), "Points: ");

    EXPECT_EQ(String("room_caption"), "");
    SetText("room_caption", "Level 1");
    EXPECT_EQ(String("room_caption"), "Level 1");
    Set("room_caption", 1);  // not a string: removed
    // The field is checked as well, because an absent caption and an empty one would both read as
    // "".
    EXPECT_EQ(room.caption, nullptr);

    SetText("error_last", "made up");
    EXPECT_EQ(String("error_last"), "made up");
    EXPECT_EQ(String("game_guid"), "");
    EXPECT_EQ(String("game_display_name"), "Made with Loomcraft: Brimel");
}

TEST_F(VariableTest, ConstantsHaveTheirKinds)
{
    // Uses Get rather than Real, since Real expects KIND_REAL and these constants have kinds of
    // their own.
    RValue value = Get("pointer_null");
    EXPECT_EQ(RValue_Kind(&value), KIND_PTR);
    EXPECT_EQ(value.ptr, nullptr);
    value = Get("pointer_invalid");
    EXPECT_EQ(RValue_Kind(&value), KIND_PTR);
    EXPECT_EQ((intptr_t)value.ptr, -1);
    value = Get("undefined");
    EXPECT_EQ(RValue_Kind(&value), KIND_UNDEFINED);
    value = Get("null");
    EXPECT_EQ(RValue_Kind(&value), KIND_NULL);
    EXPECT_EQ(Real("webgl_enabled"), 1);
    EXPECT_EQ(Real("display_aa"), 0);
    EXPECT_EQ(Real("os_type"), 3);
    EXPECT_EQ(Real("os_browser"), -1);
    EXPECT_EQ(Real("async_load"), -1);
    // From here on the values are the starting ones that the reset in SetUp leaves behind, before
    // a script changes them.
    EXPECT_EQ(Real("lives"), -1);
    EXPECT_EQ(Real("health"), 100);
    EXPECT_EQ(Real("show_score"), 1);
}

TEST_F(VariableTest, CalendarAndClock)
{
    // The clock cannot be fixed in advance, so the calendar values are checked by range. Weekdays
    // count from 0 to 6, months from 1 to 12.
    double year = Real("current_year");
    EXPECT_GE(year, 2000);
    double month = Real("current_month");
    EXPECT_TRUE(month >= 1 && month <= 12);
    double weekday = Real("current_weekday");
    EXPECT_TRUE(weekday >= 0 && weekday <= 6);
    double now = Real("current_time");
    EXPECT_EQ(now, std::floor(now));
    // A second reading must not lie before the first; equal readings are allowed, since both may
    // fall within the same unit.
    EXPECT_GE(Real("current_time"), now);
}

// ---- through the interpreter ----

struct VariableScriptTest : handlertest::HandlerTest {
    void SetUp() override
    {
        // The base prepares its own state first, and the table is filled after it, so the names
        // are present when a test builds its code with Ref.
        HandlerTest::SetUp();
        BuiltinVariables_Init();
    }
};

// Script i returns what body i leaves; main i calls it with ("a", 2).
// Built-in names in scripts read through the scope of self.
TEST_F(VariableScriptTest, ArgumentsOfTheRunningScript)
{
    const struct {
        std::string body;
        uint32_t kind;
        double number;
        const char* text;
    } cases[] = {
        {"pushbltn.v " + Ref("argument_count"), KIND_REAL, 2, nullptr},
        {"pushbltn.v " + Ref("argument0"), KIND_STRING, 0, "a"},
        {"pushbltn.v " + Ref("argument2"), KIND_UNDEFINED, 0, nullptr},
        {"pushi 1\npush.v builtin." + Ref("argument") + "[]", KIND_REAL, 2, nullptr},
        // Assigning a passed argument by name and through the array form.
        {"push.d 7\nconv.d.v\npop.v.v builtin." + Ref("argument1") + "\npushbltn.v " + Ref("argument1"), KIND_REAL,
         7, nullptr},
        {"push.s \"b\"\nconv.s.v\npushi 0\npop.v.v builtin." + Ref("argument") + "[]\npushbltn.v " +
             Ref("argument0"),
         KIND_STRING, 0, "b"},
    };
    const size_t count = sizeof cases / sizeof cases[0];
    int mains[count];
    for (size_t i = 0; i < count; i++) {
        int script = Script("body" + std::to_string(i), cases[i].body + "\nret.v");
        // Arguments are pushed last to first: 2 goes on the stack before "a", so "a" becomes
        // argument0 and 2 becomes argument1. The call names the script as 100000 plus its index
        // and passes a count of 2.
        mains[i] = Unit("main" + std::to_string(i), "push.d 2\nconv.d.v\npush.s \"a\"\nconv.s.v\ncall.i " +
                                                       std::to_string(100000 + script) + " 2\nret.v");
    }
    // All scripts and units are added before this single Install, and the loop below then runs
    // them one by one.
    Install();
    CInstance* self = AddInstance(100001, 0);
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].body);
        RValue result = Run(mains[i], self);
        EXPECT_EQ(RValue_Kind(&result), cases[i].kind);
        // Text is compared for string results and the number for real ones. For an undefined
        // result the kind is all there is to check.
        if (cases[i].text) {
            EXPECT_EQ(handlertest::Text(result), cases[i].text);
        } else if (cases[i].kind == KIND_REAL) {
            EXPECT_EQ(result.val, cases[i].number);
        }
        RValue_Release(&result);
    }
    // The streamed part is evaluated on failure alone, so Errors()[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(VariableScriptTest, MissingArgumentsStopTheGameAndAreNeverWritten)
{
    // Two arguments are passed, so index 2 is the first one missing. The array form stops the game
    // there, whereas reading argument2 by name gives undefined, as the previous test shows.
    const std::string cases[] = {
        "pushi 2\npush.v builtin." + Ref("argument") + "[]",  // read past the count
        "pushbltn.v " + Ref("argument"),                        // read without index
        "push.d 9\nconv.d.v\npop.v.v builtin." + Ref("argument5") + "\npushbltn.v " + Ref("argument_count"),
        "push.d 9\nconv.d.v\npushi 3\npop.v.v builtin." + Ref("argument") + "[]\npushbltn.v " + Ref("argument_count"),
    };
    const size_t count = sizeof cases / sizeof cases[0];
    int mains[count];
    for (size_t i = 0; i < count; i++) {
        int script = Script("body" + std::to_string(i), cases[i] + "\nret.v");
        mains[i] = Unit("main" + std::to_string(i), "push.d 2\nconv.d.v\npush.s \"a\"\nconv.s.v\ncall.i " +
                                                       std::to_string(100000 + script) + " 2\nret.v");
    }
    Install();
    CInstance* self = AddInstance(100001, 0);
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i]);
        // The room request and the error state are set back for each case, so a case cannot pass
        // on what the one before it left.
        New_Room = -1;
        Error_ResetState();
        RValue result = Run(mains[i], self);
        RValue_Release(&result);
        ASSERT_NE(Error_GetLastMessage(), nullptr);
        EXPECT_STREQ(Error_GetLastMessage(), "illegal access of argument, argument is not provided to script");
        EXPECT_EQ(New_Room, -400);
    }
}

TEST_F(VariableScriptTest, ReadOnlyAssignmentFailsAndChangesNothing)
{
    // The failure appears when the unit runs, not when it is assembled, since the assembler knows
    // nothing of read-only variables.
    int unit = Unit("main", "push.d 5\nconv.d.v\npop.v.v builtin." + Ref("instance_count") + "\nexit.i");
    Install();
    RValue result = Run(unit);
    RValue_Release(&result);
    // ASSERT ends the test here if the list is empty, which keeps the Errors()[0] below within
    // bounds.
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors()[0].find("Variable set failed instance_count - read only variable?"), std::string::npos)
        << Errors()[0];
}

TEST_F(VariableScriptTest, InstanceVariablesThroughSelf)
{
    CInstance* instance = AddInstance(100001, 0);
    // For an array write the value is pushed first and the index after it, so alarm[12] := 12
    // falls back to alarm 0. The score is global although it is addressed through self.
    int unit = Unit("main", "push.d 2.5\nconv.d.v\npop.v.v self." + Ref("score") + "\n"
                            "push.d 12\nconv.d.v\npushi 12\npop.v.v self." + Ref("alarm") + "[]\n"
                            "push.d -90\nconv.d.v\npop.v.v self." + Ref("direction") + "\n"
                            "push.v self." + Ref("direction") + "\nret.v");
    Install();
    RValue result = Run(unit, instance);
    EXPECT_EQ(result.val, 270);
    EXPECT_EQ(Run_Score, 2);
    EXPECT_EQ(instance->alarm[0], 12);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

}  // namespace

namespace {

// Object 0 handles no-more-lives (other 6) and no-more-health (other 9) with
// the probe.
class VariableEventTest : public worldtest::WorldTest {};

TEST_F(VariableEventTest, LivesAndHealthFireTheirEventsOnTheCrossingOnly)
{
    gamebuild::GameFile file;
    // The probe's code unit must exist before the object's events can refer to it and before the
    // file is loaded.
    int probe = ProbeCode(file);
    gamebuild::FileObject object;
    object.name = "obj";
    object.events = {{7, 6, probe}, {7, 9, probe}};
    file.objects = {object};
    LoadGame(file);
    BuiltinVariables_Init();
    Run_InitGlobals();
    CRoom room = {};
    // Made after LoadGame, because object 0 comes from the loaded file. The instance heads the
    // room's active list and belongs to the fixture.
    room.activeHead = Make(0, 100001);
    Current_Room = &room;
    auto assign = [](const char* name, double number) {
        RValue value = Number(number);
        // No instance is passed, since lives and health are global. The events still reach the
        // instance through the room.
        g_BuiltinVariables[BuiltinVariable_Find(name)].setter(nullptr, ARRAY_NO_INDEX, &value);
    };
    // An event fires when the old value was above 0 and the new one is not. Lives are rounded
    // first, so 0.4 counts as 0; health keeps its fraction, so 0.5 is still above 0 and the
    // following -0.1 fires again.
    const struct {
        const char* name;
        double value;
        size_t calls;  // events so far
    } steps[] = {
        {"lives", 3, 0}, {"lives", 0, 1}, {"lives", 0, 1}, {"lives", -1, 1}, {"lives", 2, 1}, {"lives", 0.4, 2},
        {"health", 0, 3}, {"health", -5, 3}, {"health", 0.5, 3}, {"health", -0.1, 4},
    };
    for (const auto& s : steps) {
        assign(s.name, s.value);
        EXPECT_EQ(worldtest::Calls().size(), s.calls) << s.name << " := " << s.value;
    }
    EXPECT_EQ(worldtest::Calls()[0].subtype, 6);
    // Call 2 is the third one, after two from lives, so it is the first that health caused.
    EXPECT_EQ(worldtest::Calls()[2].subtype, 9);
    room.activeHead = nullptr;  // the instance is the fixture's
    Current_Room = nullptr;
    // Puts lives and health back to their starting values for the tests that follow.
    Run_InitGlobals();
    BuiltinVariable_Clear();
}

}  // namespace
