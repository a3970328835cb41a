// Stand-in current-event state and event names (the key, mouse and other-event
// name tables come with event dispatch).
#include "world/Events.h"

#include <cstdio>

#include "world/CObject.h"

int32_t Current_Event_Type;
int32_t Current_Event_Subtype;
int32_t Current_Event_Object;
int32_t Current_Event_Action;

const char* Event_GetName(int type, int subtype)
{
    static char name[512];
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: snprintf(name, sizeof name, "Alarm Event for alarm %d", subtype); return name;
    case 3: snprintf(name, sizeof name, " Step Event%d", subtype); return name;
    case 4: snprintf(name, sizeof name, " Step Event%s", Object_GetName(subtype)); return name;
    case 8: return "Draw Event";
    default: return "<Unknown Event>";
    }
}
