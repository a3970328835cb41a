// The Misc family of built-ins: event calls, the external-call bridge
// (External.h), dates (Function_Date.h), variable access by name,
// debug output, alarms, the game speed, and the window and clipboard
// built-ins that do nothing on this platform. InitMiscFunctions registers the
// whole family in the order the game file's call ids expect. Game thread only.
#pragma once

struct RValue;
struct CInstance;

// Registers the family; the external_* built-ins are left out while
// NoExternalCallsFlag is set.
void InitMiscFunctions();

void F_EventInherited(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerform(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventUser(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerformObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_ShowDebugMessage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowDebugOverlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DebugEvent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AlarmSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AlarmGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_VariableGlobalExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalArrayGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalArray2Get(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalArraySet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalArray2Set(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableLocalExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableLocalGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableLocalArrayGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableLocalArray2Get(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableLocalSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableLocalArraySet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableLocalArray2Set(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_GameSetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameGetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The window, clipboard and program built-ins of this platform.
void F_MiscNothing(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
