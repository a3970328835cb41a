// Stand-in until event dispatch lands: the current-event state that error
// reports and the event built-in variables read, and readable event names.
#pragma once

#include <cstdint>

extern int32_t Current_Event_Type;     // 100000 while a timeline moment runs
extern int32_t Current_Event_Subtype;  // the moment's time step for a timeline
extern int32_t Current_Event_Object;   // object index, or the timeline index
extern int32_t Current_Event_Action;   // always 0

const char* Event_GetName(int type, int subtype);
