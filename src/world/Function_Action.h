// The Action family: the built-ins that the editor's drag-and-drop actions
// compile to. Most wrap the game world's commands and instance fields; the
// actions over other subsystems are theirs (draw/Function_Action_Draw.h,
// gfx/Function_Action_Image.h, audio/Function_Action_Sound.h) and
// host/ActionTable.h registers the family from its one table, in the
// order the game file expects. Two rules of their own: while the relative
// flag (Argument_Relative) is set, position arguments are offset by self's
// position and value arguments are added to the current value; and the
// conditional actions (action_if*) answer real 1 or 0, which drives the next
// compiled action. Other actions leave the result as the interpreter set it.
// Game thread only.
#pragma once

// Declares the entry points through which compiled drag-and-drop actions reach the game. All but
// the two position helpers share one signature, so a single table can hold them as function
// pointers. Control arrives with a result slot, two instances and an argument array; an action
// picks its arguments by position and either changes the game or answers through the result. The
// helpers are plain functions that other action files, such as the particle actions, also call, so
// that position arguments follow the same rule there.
struct RValue;
// Only pointers to the two types appear here, so forward declarations are enough. A file that
// reads an instance's fields must include the full definition itself.
struct CInstance;

// A position argument under the relative rule.
float Action_RelativeX(const CInstance* self, float x);
// With self at y 100 and an argument of 20, the answer is 120 while the relative flag is set and
// 20 while it is clear. Convert a coordinate once only: passing 120 through again would add the
// offset twice and give 220.
float Action_RelativeY(const CInstance* self, float y);

// From here on the parameter list must stay identical, or the function no longer fits the table's
// pointer type. Arguments count from 0 in args, and an action may read them by fixed index without
// looking at argc, as the particle actions do, so a direct caller has to supply the full set.
void F_ActionObsolete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The relative flag is state kept between calls, not an argument of each action. What a position
// or value argument means therefore depends on what ran earlier, and calls cannot be reordered
// freely around a change of the flag.
void F_ActionSetRelative(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionMove(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetMotion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetHSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetVSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetGravity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetFriction(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionMovePoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionMoveTo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionMoveStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionMoveRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionMoveContact(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionBounce(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionLinearStep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPotentialStep(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionWrap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionReverseXdir(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionReverseYdir(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPathPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPathSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCreateObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCreateObjectMotion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCreateObjectRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionKillObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionChangeObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionKillPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Differs from F_ActionSetSprite only in word order and has the same signature, so the compiler
// will not notice if one is registered or called in place of the other.
void F_ActionSpriteSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSpriteTransform(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSpriteColor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionAnotherRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionCurrentRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPreviousRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionNextRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// First of the conditional actions in this list. Each path through such a function has to write
// the result, since a value left over from the interpreter would steer the next compiled action.
void F_ActionIfPreviousRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfNextRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetAlarm(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetTimeline(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetTimelinePosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetTimelineSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// A separate built-in from F_ActionSetTimeline, again with a matching signature; check the word
// order when wiring either one.
void F_ActionTimelineSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionTimelineStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionTimelinePause(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionTimelineStop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionMessage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionShowInfo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionEndGame(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionRestartGame(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfCollision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfDice(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfMouse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfAligned(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Stands among the conditional actions but is not named as one, so callers cannot count on a
// result of 1 or 0.
void F_ActionExecuteScript(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfVariable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Example of the value rule: with a current value of 50, an argument of 10 gives 60 while the
// relative flag is set and 10 while it is clear.
void F_ActionSetScore(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfScore(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionHighscoreClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetLife(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfLife(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetHealth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionIfHealth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetCaption(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// A new action needs a definition with this exact signature and an entry in the host's table. The
// order of the declarations here has no effect; the order in the table does.
void F_ActionWebpage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
