// The timeline built-ins of the Resource family: names, existence, adding and
// deleting timelines and editing their moments. Game thread only.
#pragma once

// Declares the timeline handlers, which share one signature, and the function that registers them
// under their script names. The two structs are used only through pointers here, so forward
// declarations suffice.
struct RValue;
struct CInstance;

// Scripts reach the handlers by name through this registration; a handler added below also needs
// an entry in it.
void InitTimeLineFunctions();

void F_TimeLineName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeLineExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeLineAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeLineDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The editing handlers do not write to result, so a caller must not expect a value from them.
void F_TimeLineMomentClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeLineClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeLineMomentAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeLineMomentAddScript(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeLineSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeLineMaxMoment(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
