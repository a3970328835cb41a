// The push-notification built-ins: see the header.
#include "platform/Function_Push.h"

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Function_DS_Map.h"
#include "core/RValue.h"
#include "platform/Push.h"
#include "world/Function_Date.h"

// Registers four script built-ins that schedule, list and cancel local notifications. Scheduling
// turns an absolute date, counted in days, into a delay in seconds: half a day ahead gives 0.5 *
// 86400 = 43200, and a time already past becomes 0. Listing fills the script's map with one
// notification per call and keeps its place in a scan index shared with cancelling, so a script
// starts with get-first and continues with get-next. InitPushFunctions must run before scripts can
// call them.
static BUILTIN(F_PushLocalNotification)
{
    RValue_SetReal(result, 0);
    if (!Push_IsEnabled()) {
        dbg_csol->Output("Push notifications have not been enabled\n");
        return;
    }
    double fireTime = TNGetReal(args, 0);
    const char* title = TNGetString(args, 1);
    const char* message = TNGetString(args, 2);
    const char* data = TNGetString(args, 3);
    RValue now = {};
    now.kind = KIND_REAL;
    F_DateCurrentDatetime(&now, self, other, 0, nullptr);
    double seconds = (fireTime - now.val) * 86400.0;
    if (!(seconds > 0)) seconds = 0;
    dbg_csol->Output("Scheduled local notification in %d seconds\n", Builtin_RealToInt32(seconds));
    PostLocalNotification(title, message, data, seconds);
    RValue_SetReal(result, 1);
}

// A map index of 0 or more is cleared first.
static void ClearMap(int map, CInstance* self, CInstance* other)
{
    if (map < 0) return;
    RValue argument = {};
    argument.kind = KIND_REAL;
    argument.val = map;
    RValue ignored = {};
    ignored.kind = KIND_REAL;
    // The map built-in is called directly, so it needs a result and an argument built by hand; the
    // result is released unread.
    F_DsMapClear(&ignored, self, other, 1, &argument);
    RValue_Release(&ignored);
}

static BUILTIN(F_PushGetFirstLocalNotification)
{
    RValue_SetReal(result, -1);
    int map = TNGetInt32(args, 0);
    ClearMap(map, self, other);
    Push_SetScanIndex(0);
    RValue_SetReal(result, Push_FindScheduled(0, map));
}

static BUILTIN(F_PushGetNextLocalNotification)
{
    RValue_SetReal(result, -1);
    int map = TNGetInt32(args, 0);
    ClearMap(map, self, other);
    // The step comes before the search: after get-first leaves the index at 0, this call searches
    // from 1.
    Push_SetScanIndex(Push_GetScanIndex() + 1);
    RValue_SetReal(result, Push_FindScheduled(Push_GetScanIndex(), map));
}

static BUILTIN(F_PushCancelLocalNotification)
{
    int cancelled = Push_CancelScheduled(TNGetInt32(args, 0));
    RValue_SetReal(result, cancelled);
    // Stepping back makes the following get-next search from the same index again: cancelling at 2
    // leaves 1, and the next call returns to 2. A cancel that removed nothing leaves the scan
    // alone.
    if (cancelled) Push_SetScanIndex(Push_GetScanIndex() - 1);
}

static const BuiltinTableEntry PUSH_FUNCTIONS[] = {
    {"push_local_notification", F_PushLocalNotification, 4},
    {"push_get_first_local_notification", F_PushGetFirstLocalNotification, 1},
    {"push_get_next_local_notification", F_PushGetNextLocalNotification, 1},
    {"push_cancel_local_notification", F_PushCancelLocalNotification, 1},
};

void InitPushFunctions()
{
    dbg_csol->Output("InitPushFunctions...");
    if (Push_IsEnabled()) Push_SetUpQueue();
    Code_Function_AddTable(PUSH_FUNCTIONS, (int)(sizeof PUSH_FUNCTIONS / sizeof PUSH_FUNCTIONS[0]), 0);
}
