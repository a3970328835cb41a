// The Action family's arguments and the actions over the game world: see the
// header.
#include "world/Function_Action.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "core/Random.h"
#include "core/Support_Various.h"
#include "room/Room.h"
#include "vm/Function_Script.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Command.h"
#include "world/Command_Collision.h"
#include "world/Command_Motion.h"
#include "world/Events.h"
#include "world/HighScore.h"
#include "world/InputState.h"
#include "world/Motion_Plan.h"
#include "world/Run.h"
#include "world/Run_Globals.h"

// ---- arguments ----

// The argument itself, or undefined past the ones passed.
static RValue* ArgumentAt(RValue* args, int argc, int index)
{
    // One shared value serves every miss and is refilled each time, so a caller's change to it
    // does not last. Two missing arguments give the same pointer.
    static RValue missing;
    if (index < argc) return &args[index];
    missing.v64 = 0;
    missing.flags = 0;
    missing.kind = KIND_UNDEFINED;
    return &missing;
}

// A position argument under the relative rule.
float Action_RelativeX(const CInstance* self, float x) { return Argument_Relative ? x + self->x : x; }
// With the flag set, y = 10 for an instance at 100 gives 110; without it, 10.
float Action_RelativeY(const CInstance* self, float y) { return Argument_Relative ? y + self->y : y; }
// A value argument under the relative rule.
static float Relative(float current, float value) { return Argument_Relative ? current + value : value; }

static void SetCondition(RValue* result, bool value) { RValue_SetReal(result, value ? 1.0 : 0.0); }

// ---- motion ----

void F_ActionObsolete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {}

void F_ActionSetRelative(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The flag is global, not kept per instance, and no action here clears it after use, so it
    // also governs the actions that follow.
    Argument_Relative = TNGetBool(args, 0) ? 1 : 0;
}

// The nine cells of action_move's grid, bottom row first; the centre stops.
static const float MOVE_DIRECTIONS[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
// The centre has to be told by its index: its table entry 0 is only a filler, while the same 0 at
// index 5 is a real direction.
static const int MOVE_CENTRE = 4;

void F_ActionMove(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const RValue* directions = ArgumentAt(args, argc, 0);
    const char* text = nullptr;
    // A missing argument comes back undefined and a string may lack its text; in both cases text
    // stays null and ends in the error below.
    if (RValue_Kind(directions) == KIND_STRING && directions->pRefString != nullptr) {
        text = directions->pRefString->text;
    }
    // The draw below indexes the text with 0 to 8, so the length must be exactly nine.
    if (text == nullptr || strlen(text) != 9) {
        Error_Report("Wrong argument to action_move().", 0);
        return;
    }
    // Without a marked cell the redraw loop would never end. The return comes before any change,
    // so speed and direction stay as they were.
    if (strchr(text, '1') == nullptr) return;
    float speed = TNGetFloat(args, 1);
    self->SetSpeed(Relative(self->speed, speed));
    int cell;
    // Draws that hit an unmarked cell are thrown away. For "100000001" only cells 0 and 8 end the
    // loop, giving direction 225 or 45.
    do {
        cell = (int)Random_Int(9);
    } while (text[cell] != '1');
    // Drawing the centre overrides the speed set above, even a relative one.
    if (cell == MOVE_CENTRE) {
        self->SetDirection(0);
        self->SetSpeed(0);
    } else {
        self->SetDirection(MOVE_DIRECTIONS[cell]);
    }
}

void F_ActionSetMotion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float direction = TNGetFloat(args, 0), speed = TNGetFloat(args, 1);
    // A relative motion is handed to AddMotion as a whole, instead of adding direction to
    // direction and speed to speed as the gravity action does.
    if (Argument_Relative) {
        self->AddMotion(direction, speed);
        return;
    }
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

void F_ActionSetHSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->SetHSpeed(Relative(self->hspeed, TNGetFloat(args, 0)));
}

void F_ActionSetVSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->SetVSpeed(Relative(self->vspeed, TNGetFloat(args, 0)));
}

void F_ActionSetGravity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float direction = TNGetFloat(args, 0), amount = TNGetFloat(args, 1);
    // Direction and amount are each added on their own and stored without wrapping: 270 with a
    // relative 180 becomes 450.
    self->gravityDirection = Relative(self->gravityDirection, direction);
    self->gravity = Relative(self->gravity, amount);
}

void F_ActionSetFriction(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->friction = Relative(self->friction, TNGetFloat(args, 0));
}

void F_ActionMovePoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1), speed = TNGetFloat(args, 2);
    // Only the target point follows the relative rule; the speed is taken as given.
    Command_MoveTowardsPoint(self, Action_RelativeX(self, x), Action_RelativeY(self, y), speed);
}

void F_ActionMoveTo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    // Both coordinates are worked out before the call, so a relative move adds to the old x and
    // the old y.
    self->SetPosition(Action_RelativeX(self, x), Action_RelativeY(self, y));
}

void F_ActionMoveStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Goes back to the stored start point whatever the relative flag says.
    self->SetPosition(self->xstart, self->ystart);
}

static const int MOVE_RANDOM_TRIES = 99;

void F_ActionMoveRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_MoveRandom(self, TNGetInt32(args, 0), TNGetInt32(args, 1), MOVE_RANDOM_TRIES);
}

void F_ActionMoveContact(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float direction = TNGetFloat(args, 0), maximum = TNGetFloat(args, 1);
    // The script passes the flag last, while Command_MoveContact takes it before direction and
    // maximum.
    Command_MoveContact(self, TNGetBool(args, 2), direction, maximum);
}

void F_ActionBounce(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    bool precise = TNGetBool(args, 0);
    Command_MoveBounce(self, precise, TNGetBool(args, 1));
}

void F_ActionLinearStep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1), speed = TNGetFloat(args, 2);
    bool all = TNGetBool(args, 3);
    Motion_LinearStep(self, TARGET_ALL, all, Action_RelativeX(self, x), Action_RelativeY(self, y), speed);
}

void F_ActionPotentialStep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1), speed = TNGetFloat(args, 2);
    // The flag is read as an integer that must be above 0, so -1 counts as false; the linear step
    // reads its flag with TNGetBool instead.
    bool all = TNGetInt32(args, 3) > 0;
    Motion_PotentialStep(self, TARGET_ALL, all, Action_RelativeX(self, x), Action_RelativeY(self, y), speed);
}

void F_ActionWrap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int direction = TNGetInt32(args, 0);
    // Value 0 sets the first flag, 1 the second and 2 both; any other value passes false for both.
    Command_MoveWrap(self, direction == 0 || direction == 2, direction == 1 || direction == 2);
}

void F_ActionReverseXdir(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->SetHSpeed(-self->hspeed);
}

void F_ActionReverseYdir(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->SetVSpeed(-self->vspeed);
}

void F_ActionPathPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The sum is passed on without a range check here: position 0.75 with a relative 0.5 hands
    // 1.25 to SetPathPosition.
    self->SetPathPosition(Relative(self->pathPosition, TNGetFloat(args, 0)));
}

void F_ActionPathSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->SetPathSpeed(Relative(self->pathSpeed, TNGetFloat(args, 0)));
}

// ---- instances and sprites ----

// A new instance of object at (x, y) in the running room, given its speed
// and direction (when motion) before its create event runs.
static void CreateInstance(int object, float x, float y, const float* motion)
{
    // An unknown object is reported and nothing is made, whereas a missing room below ends the
    // action silently.
    if (!Object_Exists(object)) {
        char message[256];
        snprintf(message, sizeof message, "Creating instance for non-existing object: %d", object);
        Error_Report(message, 0);
        return;
    }
    if (Current_Room == nullptr) return;
    CInstance* instance = Current_Room->AddInstance(object, x, y);
    // motion holds speed, then direction; null leaves the new instance's motion alone. As both are
    // set before the create event, that event can read or override them.
    if (motion != nullptr) {
        instance->SetSpeed(motion[0]);
        instance->SetDirection(motion[1]);
    }
    // The new instance is both self and other in its create event, so the event does not see the
    // instance that ran the action.
    PerformInstanceEvent(instance, instance, EVENT_CREATE, 0);
    // Set only once the create event has returned, so while that event runs this function has not
    // yet marked the instance.
    instance->created = 1;
}

void F_ActionCreateObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int object = TNGetInt32(args, 0);
    float x = TNGetFloat(args, 1), y = TNGetFloat(args, 2);
    CreateInstance(object, Action_RelativeX(self, x), Action_RelativeY(self, y), nullptr);
}

void F_ActionCreateObjectMotion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int object = TNGetInt32(args, 0);
    float x = TNGetFloat(args, 1), y = TNGetFloat(args, 2);
    // Speed and direction are absolute even under the relative rule, which here covers the
    // position alone.
    float motion[2] = {TNGetFloat(args, 3), TNGetFloat(args, 4)};
    CreateInstance(object, Action_RelativeX(self, x), Action_RelativeY(self, y), motion);
}

void F_ActionCreateObjectRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int objects[4];
    bool any = false;
    for (int i = 0; i < 4; i++) {
        objects[i] = TNGetInt32(args, i);
        // Remembers whether at least one of the four slots names an existing object, which the
        // redraw loop below needs in order to end.
        any = any || Object_Exists(objects[i]);
    }
    float x = TNGetFloat(args, 4), y = TNGetFloat(args, 5);
    if (!any) return;
    int object;
    // Slots without an existing object are redrawn. An object listed in two slots has two chances:
    // with 3, 3, 5 and 5, either object comes from two of the four slots.
    do {
        object = objects[Random_Int(4)];
    } while (!Object_Exists(object));
    CreateInstance(object, Action_RelativeX(self, x), Action_RelativeY(self, y), nullptr);
}

void F_ActionKillObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_InstanceDestroy(self);
}

void F_ActionChangeObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int object = TNGetInt32(args, 0);
    Command_InstanceChange(self, object, TNGetBool(args, 1));
}

void F_ActionKillPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    Command_DestroyAt(Action_RelativeX(self, x), Action_RelativeY(self, y));
}

void F_ActionSetSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int sprite = TNGetInt32(args, 0);
    float scale = TNGetFloat(args, 1);
    Command_SetSprite(self, sprite);
    // A scale of 0 or below leaves both image scales unchanged; the sprite has been changed by
    // then.
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

void F_ActionSpriteSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int sprite = TNGetInt32(args, 0);
    int subimage = TNGetInt32(args, 1);
    float speed = TNGetFloat(args, 2);
    Command_SetSprite(self, sprite);
    // A negative subimage keeps the current image index, while the speed below is set in every
    // case.
    if (subimage >= 0) self->imageIndex = (float)subimage;
    self->imageSpeed = speed;
}

void F_ActionSpriteTransform(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float xscale = TNGetFloat(args, 0), yscale = TNGetFloat(args, 1), angle = TNGetFloat(args, 2);
    int mirror = TNGetInt32(args, 3);
    self->SetImageXScale(xscale);
    self->SetImageYScale(yscale);
    self->SetImageAngle(angle);
    // Mirroring replaces the scale just set by its negative: 1 flips x, 2 flips y, 3 flips both.
    // With xscale 2 and mirror 3 the x scale ends as -2.
    if (mirror == 1 || mirror == 3) self->SetImageXScale(-xscale);
    if (mirror == 2 || mirror == 3) self->SetImageYScale(-yscale);
}

void F_ActionSpriteColor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->imageBlend = (uint32_t)TNGetInt32(args, 0);
    self->imageAlpha = TNGetFloat(args, 1);
}

// ---- rooms, alarms, timelines, the game ----

void F_ActionAnotherRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomGoto(TNGetInt32(args, 0));
}

void F_ActionCurrentRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomRestart();
}

void F_ActionPreviousRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomGotoPrevious();
}

void F_ActionNextRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Command_RoomGotoNext();
}

void F_ActionIfPreviousRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Compares indices only and changes no room: it holds unless the current room is the first.
    SetCondition(result, Current_Room_Index != Room_First());
}

void F_ActionIfNextRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetCondition(result, Current_Room_Index != Room_Last());
}

void F_ActionSetAlarm(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int steps = TNGetInt32(args, 0), alarm = TNGetInt32(args, 1);
    int current = self->GetAlarm(alarm);
    // A negative current value is not added to, so a relative 30 on an alarm at -1 sets 30, while
    // one with 10 steps left becomes 40.
    if (Argument_Relative && current >= 0) steps += current;
    self->SetAlarm(alarm, steps);
}

void F_ActionSetTimeline(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->timelineIndex = TNGetInt32(args, 0);
    // The position is absolute here even under the relative rule; F_ActionSetTimelinePosition is
    // the action that adds.
    self->timelinePosition = TNGetFloat(args, 1);
    self->timelineRunning = 1;
}

void F_ActionSetTimelinePosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->timelinePosition = Relative(self->timelinePosition, TNGetFloat(args, 0));
}

void F_ActionSetTimelineSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->timelineSpeed = Relative(self->timelineSpeed, TNGetFloat(args, 0));
}

void F_ActionTimelineSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->timelineIndex = TNGetInt32(args, 0);
    self->timelinePosition = TNGetFloat(args, 1);
    // The third argument is inverted: 0 starts the timeline and any other value leaves it stopped.
    // The fourth turns looping on only for exactly 1.
    self->timelineRunning = TNGetInt32(args, 2) == 0 ? 1 : 0;
    self->timelineLoop = TNGetInt32(args, 3) == 1 ? 1 : 0;
}

void F_ActionTimelineStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->timelineRunning = 1;
}

void F_ActionTimelinePause(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The position is kept, so F_ActionTimelineStart goes on from the same place;
    // F_ActionTimelineStop sets it back to 0 as well.
    self->timelineRunning = 0;
}

void F_ActionTimelineStop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    self->timelinePosition = 0;
    self->timelineRunning = 0;
}

void F_ActionMessage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int capacity = 64;
    char* text = (char*)MEMORY_ALLOC(capacity);
    char* cursor = text;
    // The cursor, the buffer and its capacity are passed by address so that a longer text can move
    // the buffer. That is why text is read again afterwards and is the pointer to free, and why no
    // copy of the first address may be kept.
    RValue_AppendText(&cursor, &text, &capacity, ArgumentAt(args, argc, 0));
    Text_HashToNewline(text);
    Message_Show(text);
    MEMORY_FREE(text);
    IO_Clear();
}

void F_ActionShowInfo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { IO_Clear(); }

void F_ActionEndGame(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) { Run_RequestGameEnd(); }

void F_ActionRestartGame(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Run_RequestRestart();
}

// ---- conditions and code ----

void F_ActionIf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The old value is released first because the copy overwrites it. The condition is the
    // argument itself, not reduced to 1 or 0, and a missing one gives undefined.
    RValue_Release(result);
    RValue_Copy(result, ArgumentAt(args, argc, 0));
}

void F_ActionIfEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = Action_RelativeX(self, TNGetFloat(args, 0)), y = Action_RelativeY(self, TNGetFloat(args, 1));
    bool objects = TNGetInt32(args, 2) != 0;
    // With objects nonzero the test is Command_PlaceEmpty, otherwise Command_PlaceFree, both at
    // the place after the relative rule.
    SetCondition(result, objects ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y));
}

// The opposite test to action_if_empty for the same objects argument.
void F_ActionIfCollision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x = Action_RelativeX(self, TNGetFloat(args, 0)), y = Action_RelativeY(self, TNGetFloat(args, 1));
    bool objects = TNGetInt32(args, 2) != 0;
    SetCondition(result, objects ? !Command_PlaceFree(self, x, y) : !Command_PlaceEmpty(self, x, y));
}

void F_ActionIfNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int count = Command_InstanceNumber(TNGetInt32(args, 0));
    double number = TNGetReal(args, 1);
    int operation = TNGetInt32(args, 2);
    // 1 tests below, 2 above and any other value equality. The count is compared as a double, so 2
    // instances are below 2.5 and equal to no fraction.
    bool holds = operation == 1 ? count < number : operation == 2 ? count > number : count == number;
    SetCondition(result, holds);
}

void F_ActionIfObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int object = TNGetInt32(args, 0);
    float x = Action_RelativeX(self, TNGetFloat(args, 1)), y = Action_RelativeY(self, TNGetFloat(args, 2));
    SetCondition(result, Command_PlaceMeeting(self, object, x, y));
}

void F_ActionIfDice(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double sides = TNGetReal(args, 0);
    // One side or fewer always holds, which also keeps zero and negative ranges away from the
    // draw.
    if (sides <= 1) {
        SetCondition(result, true);
        return;
    }
    double range = std::rint(sides * 1000.0);
    // Fractional sides work because the range is in thousandths: 6 sides draw from 6000 values and
    // hold for the 1001 values from 0 to 1000, just over one in six. The clamp comes before the
    // cast, as a product above the 32-bit limit would not fit.
    SetCondition(result, Random_Int(range >= 2147483647.0 ? INT32_MAX : (int32_t)range) < 1001);
}

void F_ActionIfMouse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int button = TNGetInt32(args, 0);
    // For buttons 1 to 3 a release counts as well as a press being held. Any other value asks
    // instead that none of the three is down, and releases are not looked at then.
    if (button >= 1 && button <= 3) {
        SetCondition(result, IO_ButtonCheck(button, 0) || IO_ButtonCheckReleased(button, 0));
        return;
    }
    SetCondition(result, !IO_ButtonCheck(1, 0) && !IO_ButtonCheck(2, 0) && !IO_ButtonCheck(3, 0));
}

void F_ActionIfAligned(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double hsnap = TNGetReal(args, 0), vsnap = TNGetReal(args, 1);
    SetCondition(result, Command_IsSnapped(self->x, hsnap) && Command_IsSnapped(self->y, vsnap));
}

// The script gets exactly the five action arguments after its index.
void F_ActionExecuteScript(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The limit of 6 is the script index plus five arguments; a shorter list is passed with its
    // own count.
    F_ScriptExecute(result, self, other, argc < 6 ? argc : 6, args);
}

void F_ActionIfVariable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue* a = ArgumentAt(args, argc, 0);
    RValue* b = ArgumentAt(args, argc, 1);
    int operation = TNGetInt32(args, 2);
    // The kinds must match exactly and nothing is converted: the text "5" against the real 5 is
    // reported and answers false.
    if (a->kind != b->kind) {
        Error_Report("Cannot compare arguments.", 0);
        SetCondition(result, false);
        return;
    }
    double difference;
    if (RValue_Kind(a) == KIND_STRING) {
        const char* ta = a->pRefString != nullptr ? a->pRefString->text : nullptr;
        const char* tb = b->pRefString != nullptr ? b->pRefString->text : nullptr;
        // Equal pointers or two strings without text count as equal, which keeps null away from
        // strcmp. If just one side lacks text the difference is 1, whichever side it is, so the
        // tests for above hold and those for below do not.
        if (a->pRefString == b->pRefString || (ta == nullptr && tb == nullptr)) difference = 0;
        else if (ta == nullptr || tb == nullptr) difference = 1;
        else difference = strcmp(ta, tb);
    } else {
        // The difference is tested against 0 with no tolerance, so two reals that differ in the
        // last bit are not equal.
        difference = RValue_ToReal(a) - RValue_ToReal(b);
    }
    bool holds;
    // Besides 1 and 2, known from the other conditions, this one has 3 for at most and 4 for at
    // least; every other value tests equality.
    switch (operation) {
    case 1: holds = difference < 0; break;
    case 2: holds = difference > 0; break;
    case 3: holds = difference <= 0; break;
    case 4: holds = difference >= 0; break;
    default: holds = difference == 0; break;
    }
    SetCondition(result, holds);
}

// ---- score, lives and health ----

// The comparison of the score-like conditions: 1 below, 2 above, else equal.
static bool Compare(double current, double value, int operation)
{
    // Score and lives arrive as 32-bit integers, which a double holds exactly, so widening them
    // cannot change the outcome.
    if (operation == 1) return current < value;
    if (operation == 2) return current > value;
    return current == value;
}

// An integer value under the relative rule, wrapping as the 32-bit value does.
static int32_t RelativeInt(int32_t current, int32_t value)
{
    // The sum is made unsigned because signed overflow is undefined in C++: 2147483647 plus 1
    // becomes -2147483648.
    return Argument_Relative ? (int32_t)((uint32_t)current + (uint32_t)value) : value;
}

void F_ActionSetScore(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Run_Score = RelativeInt(Run_Score, TNGetInt32(args, 0));
}

void F_ActionIfScore(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetCondition(result, Compare(Run_Score, TNGetReal(args, 0), TNGetInt32(args, 1)));
}

void F_ActionHighscoreClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    HighScore_Clear();
}

void F_ActionSetLife(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Lives and health change through their setters, while the score is written directly; code
    // that must react to a change of lives belongs behind Run_SetLives.
    Run_SetLives(RelativeInt(Run_Lives, TNGetInt32(args, 0)));
}

void F_ActionIfLife(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The value is read as an integer here, whereas the score and health conditions read a real
    // and can be compared with 10.5.
    SetCondition(result, Compare(Run_Lives, TNGetInt32(args, 0), TNGetInt32(args, 1)));
}

void F_ActionSetHealth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double value = TNGetReal(args, 0);
    // Health is a real, so the relative sum is made in double and has no 32-bit wrap; no limits
    // are applied here.
    Run_SetHealth(Argument_Relative ? Run_Health + value : value);
}

void F_ActionIfHealth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetCondition(result, Compare(Run_Health, TNGetReal(args, 0), TNGetInt32(args, 1)));
}

// A caption becomes a new string of the argument's text (empty without one).
static void SetCaptionText(RefCountedString** caption, RValue* args, int index)
{
    const char* text = TNGetString(args, index);
    RValue value;
    // value is uninitialised, so it has to be initialised and not assigned, which could take its
    // leftover bits for an old string.
    RValue_InitString(&value, text != nullptr ? text : "");
    Run_SetCaption(caption, value.pRefString);
    // Gives up this function's own reference; the caption lasts only by the reference that
    // Run_SetCaption takes.
    RValue_Release(&value);
}

void F_ActionSetCaption(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Run_ScoreDisplaySet = 1;
    // Flags and captions alternate in the arguments: 0 and 1 for the score, 2 and 3 for lives, 4
    // and 5 for health. All three captions are replaced even where the flag turns the display off.
    Run_ShowScore = TNGetBool(args, 0) ? 1 : 0;
    Run_ShowLives = TNGetBool(args, 2) ? 1 : 0;
    Run_ShowHealth = TNGetBool(args, 4) ? 1 : 0;
    SetCaptionText(&Run_CaptionScore, args, 1);
    SetCaptionText(&Run_CaptionLives, args, 3);
    SetCaptionText(&Run_CaptionHealth, args, 5);
}

// ---- the platform ----

void F_ActionWebpage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* address = TNGetString(args, 0);
    // A missing address is caught before the call and gives the same error as a call that answers
    // 0.
    if (address == nullptr || Support_ExecuteShell(address, "") == 0) Error_Report("Failed to open the webpage.", 0);
}

