// The Misc family: its own built-ins and the one registration table of the
// whole family. Variables named by a script are found (or added) in the
// variable-name list; a two-dimensional element travels as i * 32000 + j, so
// indices from 32000 up are refused before anything is read or written.
#include "world/Function_Misc.h"

#include <cstdint>
#include <cstring>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/FrameTimer.h"
#include "core/Function_Value.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "world/External.h"
#include "vm/Code_Variable.h"
#include "vm/TNObjectBase.h"
#include "vm/VariableAccess.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"
#include "world/Function_Date.h"
#include "world/Run.h"

// ---- Event calls ----
// Handlers run on the calling instance with the caller's other; none of these
// writes its result.

// The current event of the parent of the object that owns the running
// handler; the handler found sets the owner, so a chain continues upward.
void F_EventInherited(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Both the owning object and its parent must exist before anything runs. An object without a
    // valid parent makes the call do nothing, which is how a chain of inherited calls ends at the
    // top.
    if (!Object_Exists(Current_Event_Object)) return;
    int parent = Object_Get(Current_Event_Object)->parent;
    if (!Object_Exists(parent)) return;
    // Only the object changes; type and subtype are those of the running event, so the parent's
    // version of the same event is performed.
    PerformEvent(self, other, parent, Current_Event_Type, Current_Event_Subtype);
}

// Takes the event type and then its number. No object is named, in contrast to
// event_perform_object.
void F_EventPerform(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PerformInstanceEvent(self, other, TNGetInt32(args, 0), TNGetInt32(args, 1));
}

// User event n is other event 10 + n; n is not range-checked.
void F_EventUser(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // event_user(3) performs other event 13.
    PerformInstanceEvent(self, other, EVENT_OTHER, TNGetInt32(args, 0) + 10);
}

// The script names the object whose handler is wanted, followed by type and subtype. self is still
// the instance passed on, and its own object is not consulted here.
void F_EventPerformObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PerformEvent(self, other, TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2));
}

// ---- Debug output ----

void F_ShowDebugMessage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // A string is printed straight from the storage it shares with the value, so this branch must
    // return before the free below. A string without text prints as an empty line.
    if (args[0].kind == KIND_STRING) {
        const RefCountedString* text = args[0].pRefString;
        dbg_csol->Output("%s\n", text != nullptr && text->text != nullptr ? text->text : "");
        return;
    }
    // Other kinds are converted into a newly allocated text that belongs to this function and has
    // to be freed after the output. The text is passed as an argument to "%s", so percent signs in
    // it are printed as they are.
    char* text = RValue_ToNewText(&args[0]);
    dbg_csol->Output("%s\n", text);
    MEMORY_FREE(text);
}

void F_ShowDebugOverlay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Only the overlay bit is set or cleared; the other bits of DebugOptions keep their state.
    if (TNGetBool(args, 0)) {
        DebugOptions |= DEBUG_OPTION_OVERLAY;
    } else {
        DebugOptions &= ~DEBUG_OPTION_OVERLAY;
    }
}

void F_DebugEvent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* text = TNGetString(args, 0);
    // A null text is dropped here because both the log call and the comparison below need a real
    // string.
    if (text == nullptr) return;
    MemoryManager_LogEvent("%s", text);
    if (strncmp(text, "DumpMemory", 6) == 0) MemoryManager_DumpTotal();
}

// ---- Alarms ----

const int ALARM_COUNT = 12;

// Self may be the global object or a plain script object, which have no alarms.
static CInstance* AlarmOwner(CInstance* self, int index)
{
    // Valid indices are 0 to 11. The range and null tests come first, so a caller that gets a
    // non-null owner may index its alarm array without further checks.
    if (index < 0 || index >= ALARM_COUNT || self == nullptr) return nullptr;
    // The kind is read through the common base because self may not be a CInstance at all;
    // touching alarm before this test could read memory that is not an alarm array. The cast does
    // not adjust the pointer, so it relies on the base lying at the start of the object.
    return reinterpret_cast<TNObjectBase*>(self)->objectKind == OBJKIND_INSTANCE ? self : nullptr;
}

void F_AlarmSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    int value = TNGetInt32(args, 1);
    // A bad index or a self without alarms makes the call do nothing: alarm_set(12, 5) is ignored
    // without an error.
    CInstance* owner = AlarmOwner(self, index);
    if (owner != nullptr) owner->alarm[index] = value;
}

void F_AlarmGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    CInstance* owner = AlarmOwner(self, index);
    // -1 is also the answer for a bad index or a self without alarms, so a script cannot tell
    // these cases from an alarm that holds -1.
    RValue_SetReal(result, owner != nullptr ? (double)owner->alarm[index] : -1.0);
}

// ---- Variables by name ----

// The element index of the array forms (args[1], and args[2] for two
// dimensions); false after reporting an index of 32000 or more.
static bool ElementIndex(RValue* args, int dimensions, int* index)
{
    // The plain forms have no index arguments. For a plain set, args[1] is already the value, so
    // it must not be read as an index.
    if (dimensions == 0) {
        *index = ARRAY_NO_INDEX;
        return true;
    }
    int i = TNGetInt32(args, 1);
    int j = dimensions == 2 ? TNGetInt32(args, 2) : 0;
    // Both parts are limited because a larger j would spill into the next row: i = 1, j = 32000
    // would give 64000, the same as i = 2, j = 0. Within the limits i = 2, j = 5 gives 64005, and
    // the largest result, 1023999999, still fits 32 bits. A one-dimensional index is stored
    // unchanged.
    if (i >= ARRAY_ROW_STRIDE || j >= ARRAY_ROW_STRIDE) {
        Error_Report("Array index >= 32000", 0);
        return false;
    }
    *index = dimensions == 2 ? (int32_t)((int64_t)i * ARRAY_ROW_STRIDE + j) : i;
    return true;
}

// The variable id of the name in args[0], the one code uses for it on the
// global object or on self; false when there is none to use.
static bool VariableId(RValue* args, bool global, int* id)
{
    // With a null name the id is never written, so callers must leave at once when this returns
    // false. The lookup can add a name, which means that even an existence test may enlarge the
    // name list.
    const char* name = TNGetString(args, 0);
    if (name == nullptr) return false;
    *id = Code_Variable_FindOrAddInScope(name, global);
    // A negative id means the lookup gave no usable variable, and it is refused before it can
    // reach the getters and setters.
    return *id >= 0;
}

// Reads self's variable (global: the global object's); an unset value counts
// as missing.
static bool ReadVariable(CInstance* self, bool global, int id, int index, RValue* out)
{
    // Callers pass an out that already holds a valid value, because it may stay unwritten when the
    // variable is not found and is released afterwards either way.
    bool found;
    if (global) {
        found = GlobalObject_GetVariableById(id, index, out);
    } else {
        // A null self counts as not found. The global branch does not use self, so global reads
        // work without an instance.
        found = self != nullptr && Instance_GetVariableById(reinterpret_cast<TNObjectBase*>(self), id, index, out);
    }
    // The lookup can succeed and still deliver KIND_UNSET; the second test turns that into a miss
    // for both the exists and the get forms.
    return found && RValue_Kind(out) != KIND_UNSET;
}

// Existence is tested by reading the variable into a temporary and looking at the outcome. An
// unusable name returns early and leaves the result unwritten, rather than writing 0.
static void ExistsByName(RValue* result, CInstance* self, bool global, RValue* args)
{
    int id;
    if (!VariableId(args, global, &id)) return;
    // The temporary starts as a complete undefined value, so the release below is valid even if
    // the read writes nothing.
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_UNDEFINED;
    bool found = ReadVariable(self, global, id, ARRAY_NO_INDEX, &value);
    // The answer is already in found, so the temporary can be given up before the result is
    // written.
    RValue_Release(&value);
    RValue_SetReal(result, found ? 1.0 : 0.0);
}

// Shared by the six get forms: global or self, with 0, 1 or 2 indices. When the variable is
// missing the result is left as the caller set it, and no error is reported here.
static void GetByName(RValue* result, CInstance* self, bool global, RValue* args, int dimensions)
{
    int index, id;
    // The index is checked first, and the short circuit then skips the name lookup, so a refused
    // index adds no name to the list.
    if (!ElementIndex(args, dimensions, &index) || !VariableId(args, global, &id)) return;
    // Reading goes through a temporary, so an unset value never reaches the result.
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_UNDEFINED;
    if (ReadVariable(self, global, id, index, &value)) RValue_Copy(result, &value);
    // The release must follow the copy, since the copy reads from this value; it also runs when
    // nothing was found.
    RValue_Release(&value);
}

// The value is the argument after the name and the indices.
static void SetByName(CInstance* self, bool global, RValue* args, int dimensions)
{
    int index, id;
    // As in the get form, a refused index stops the call before the name is looked up or anything
    // is stored.
    if (!ElementIndex(args, dimensions, &index) || !VariableId(args, global, &id)) return;
    // The position depends on the form: args[1] for a plain variable, args[2] with one index and
    // args[3] with two. This matches the registered argument counts of 2, 3 and 4.
    RValue* value = &args[1 + dimensions];
    if (global) {
        // The global object is written without looking at self. In the other branch a null self
        // drops the value silently.
        GlobalObject_SetVariableById(id, index, value);
    } else if (self != nullptr) {
        Instance_SetVariableById(reinterpret_cast<TNObjectBase*>(self), id, index, value);
    }
}

// This and the following global forms differ from the local ones only in the true they pass, which
// selects the name scope as well as the object that is read or written.
void F_VariableGlobalExists(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    ExistsByName(result, self, true, args);
}
void F_VariableGlobalGet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    GetByName(result, self, true, args, 0);
}
void F_VariableGlobalArrayGet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    GetByName(result, self, true, args, 1);
}
// Arguments are name, i and j; indices 2 and 5 address element 64005.
void F_VariableGlobalArray2Get(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    GetByName(result, self, true, args, 2);
}
void F_VariableGlobalSet(RValue*, CInstance* self, CInstance*, int, RValue* args) { SetByName(self, true, args, 0); }
// Arguments are name, index and value.
void F_VariableGlobalArraySet(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    SetByName(self, true, args, 1);
}
void F_VariableGlobalArray2Set(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    SetByName(self, true, args, 2);
}

// The local forms work on the variables of self, the calling instance, and not on temporaries of
// the running script.
void F_VariableLocalExists(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    ExistsByName(result, self, false, args);
}
void F_VariableLocalGet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    GetByName(result, self, false, args, 0);
}
void F_VariableLocalArrayGet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    GetByName(result, self, false, args, 1);
}
// Uses the same combined index as the global form, so the same limits apply to both parts.
void F_VariableLocalArray2Get(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    GetByName(result, self, false, args, 2);
}
void F_VariableLocalSet(RValue*, CInstance* self, CInstance*, int, RValue* args) { SetByName(self, false, args, 0); }
void F_VariableLocalArraySet(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    SetByName(self, false, args, 1);
}
// Arguments are name, i, j and value, so the value is taken from args[3].
void F_VariableLocalArray2Set(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    SetByName(self, false, args, 2);
}

// ---- Game speed ----
// Type 0 is frames per second, type 1 microseconds per frame.

void F_GameSetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double value = TNGetReal(args, 0);
    int type = TNGetInt32(args, 1);
    // A negative value is reported and the timer keeps its rate.
    if (value < 0) {
        Error_Show("game_set_speed() - game time can't run backwards", 0);
    } else if (value == 0) {
        // Zero is handled before the type is looked at, because a type 1 value of 0 would
        // otherwise be a divisor. It sets a rate of 0 for either type.
        FrameTimer_SetFps(&GameTimer, 0);
    } else if (type == 1) {
        // Microseconds per frame become frames per second: 20000 gives 50. A type other than 0 or
        // 1 falls through both branches and changes nothing.
        FrameTimer_SetFps(&GameTimer, 1000000.0 / value);
    } else if (type == 0) {
        FrameTimer_SetFps(&GameTimer, value);
    }
}

void F_GameGetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int type = TNGetInt32(args, 0);
    // Without a positive rate the result stays unwritten, which also keeps a timer set to 0 from
    // reaching the division below.
    if (!(GameTimer.fps > 0)) return;
    double rate = FrameTimer_GetFps(&GameTimer);
    // A type other than 0 gets microseconds here, whereas the setter accepts only 1 for them. At
    // 50 frames per second, type 0 gives 50 and type 1 gives 20000.
    RValue_SetReal(result, type == 0 ? rate : 1000000.0 / rate);
}

// Stands in the table for names that must exist but have no effect here, such as the window and
// clipboard ones. It leaves the result as the caller set it.
void F_MiscNothing(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {}

// ---- Registration ----

struct MiscFunctionEntry {
    // The name under which scripts find the function.
    const char* name;
    BuiltinFunctionProc function;
    // The bodies above index args directly without looking at argc, so this count has to cover the
    // highest argument they read. external_define and external_call carry -1 in place of a fixed
    // number.
    int argumentCount;
    // Handed on to the registration unchanged; it is 1 for the external calls and the two game
    // speed functions and 0 for the rest.
    int flag;
    bool external;  // left out while external calls are off
};

// The order is data: the game file's function table is resolved against it.
static const MiscFunctionEntry g_MiscFunctions[] = {
    {"event_inherited", F_EventInherited, 0, 0, false},
    {"event_perform", F_EventPerform, 2, 0, false},
    {"event_user", F_EventUser, 1, 0, false},
    {"event_perform_object", F_EventPerformObject, 3, 0, false},
    {"external_define", F_ExternalDefine, -1, 1, true},
    {"external_call", F_ExternalCall, -1, 1, true},
    {"external_free", F_ExternalFree, 1, 1, true},
    {"external_define0", F_ExternalDefine0, 3, 1, true},
    {"external_call0", F_ExternalCall0, 1, 1, true},
    {"external_define1", F_ExternalDefine1, 4, 1, true},
    {"external_call1", F_ExternalCall1, 2, 1, true},
    {"external_define2", F_ExternalDefine2, 5, 1, true},
    {"external_call2", F_ExternalCall2, 3, 1, true},
    {"external_define3", F_ExternalDefine3, 6, 1, true},
    {"external_call3", F_ExternalCall3, 4, 1, true},
    {"external_define4", F_ExternalDefine4, 7, 1, true},
    {"external_call4", F_ExternalCall4, 5, 1, true},
    {"external_define5", F_ExternalDefine5, 3, 1, true},
    {"external_call5", F_ExternalCall5, 6, 1, true},
    {"external_define6", F_ExternalDefine6, 3, 1, true},
    {"external_call6", F_ExternalCall6, 7, 1, true},
    {"external_define7", F_ExternalDefine7, 3, 1, true},
    {"external_call7", F_ExternalCall7, 8, 1, true},
    {"external_define8", F_ExternalDefine8, 3, 1, true},
    {"external_call8", F_ExternalCall8, 9, 1, true},
    {"window_handle", F_MiscNothing, 0, 0, false},
    {"window_device", F_MiscNothing, 0, 0, false},
    {"show_debug_message", F_ShowDebugMessage, 1, 0, false},
    {"show_debug_overlay", F_ShowDebugOverlay, 1, 0, false},
    {"debug_event", F_DebugEvent, 1, 0, false},
    {"set_program_priority", F_MiscNothing, 1, 0, false},
    {"set_application_title", F_MiscNothing, 1, 0, false},
    {"alarm_set", F_AlarmSet, 2, 0, false},
    {"alarm_get", F_AlarmGet, 1, 0, false},
    {"variable_global_exists", F_VariableGlobalExists, 1, 0, false},
    {"variable_global_get", F_VariableGlobalGet, 1, 0, false},
    {"variable_global_array_get", F_VariableGlobalArrayGet, 2, 0, false},
    {"variable_global_array2_get", F_VariableGlobalArray2Get, 3, 0, false},
    {"variable_global_set", F_VariableGlobalSet, 2, 0, false},
    {"variable_global_array_set", F_VariableGlobalArraySet, 3, 0, false},
    {"variable_global_array2_set", F_VariableGlobalArray2Set, 4, 0, false},
    {"variable_local_exists", F_VariableLocalExists, 1, 0, false},
    {"variable_local_get", F_VariableLocalGet, 1, 0, false},
    {"variable_local_array_get", F_VariableLocalArrayGet, 2, 0, false},
    {"variable_local_array2_get", F_VariableLocalArray2Get, 3, 0, false},
    {"variable_local_set", F_VariableLocalSet, 2, 0, false},
    {"variable_local_array_set", F_VariableLocalArraySet, 3, 0, false},
    {"variable_local_array2_set", F_VariableLocalArray2Set, 4, 0, false},
    {"clipboard_has_text", F_MiscNothing, 0, 0, false},
    {"clipboard_set_text", F_MiscNothing, 1, 0, false},
    {"clipboard_get_text", F_MiscNothing, 0, 0, false},
    {"date_current_datetime", F_DateCurrentDatetime, 0, 0, false},
    {"date_current_date", F_DateCurrentDatetime, 0, 0, false},
    {"date_current_time", F_DateCurrentDatetime, 0, 0, false},
    {"date_create_datetime", F_DateCreateDatetime, 6, 0, false},
    {"date_create_date", F_DateCreateDate, 3, 0, false},
    {"date_create_time", F_DateCreateTime, 3, 0, false},
    {"date_valid_datetime", F_DateValidDatetime, 6, 0, false},
    {"date_valid_date", F_DateValidDate, 3, 0, false},
    {"date_valid_time", F_DateValidTime, 3, 0, false},
    {"date_inc_year", F_DateIncYear, 2, 0, false},
    {"date_inc_month", F_DateIncMonth, 2, 0, false},
    {"date_inc_week", F_DateIncWeek, 2, 0, false},
    {"date_inc_day", F_DateIncDay, 2, 0, false},
    {"date_inc_hour", F_DateIncHour, 2, 0, false},
    {"date_inc_minute", F_DateIncMinute, 2, 0, false},
    {"date_inc_second", F_DateIncSecond, 2, 0, false},
    {"date_get_year", F_DateGetYear, 1, 0, false},
    {"date_get_month", F_DateGetMonth, 1, 0, false},
    {"date_get_week", F_DateGetWeek, 1, 0, false},
    {"date_get_day", F_DateGetDay, 1, 0, false},
    {"date_get_hour", F_DateGetHour, 1, 0, false},
    {"date_get_minute", F_DateGetMinute, 1, 0, false},
    {"date_get_second", F_DateGetSecond, 1, 0, false},
    {"date_get_weekday", F_DateGetWeekday, 1, 0, false},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1, 0, false},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1, 0, false},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1, 0, false},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1, 0, false},
    {"date_year_span", F_DateYearSpan, 2, 0, false},
    {"date_month_span", F_DateMonthSpan, 2, 0, false},
    {"date_week_span", F_DateWeekSpan, 2, 0, false},
    {"date_day_span", F_DateDaySpan, 2, 0, false},
    {"date_hour_span", F_DateHourSpan, 2, 0, false},
    {"date_minute_span", F_DateMinuteSpan, 2, 0, false},
    {"date_second_span", F_DateSecondSpan, 2, 0, false},
    {"date_compare_datetime", F_DateCompareDatetime, 2, 0, false},
    {"date_compare_date", F_DateCompareDate, 2, 0, false},
    {"date_compare_time", F_DateCompareTime, 2, 0, false},
    {"date_date_of", F_DateDateOf, 1, 0, false},
    {"date_time_of", F_DateTimeOf, 1, 0, false},
    {"date_datetime_string", F_DateDatetimeString, 1, 0, false},
    {"date_date_string", F_DateDateString, 1, 0, false},
    {"date_time_string", F_DateTimeString, 1, 0, false},
    {"date_days_in_month", F_DateDaysInMonth, 1, 0, false},
    {"date_days_in_year", F_DateDaysInYear, 1, 0, false},
    {"date_leap_year", F_DateLeapYear, 1, 0, false},
    {"date_is_today", F_DateIsToday, 1, 0, false},
    {"date_set_timezone", F_DateSetTimezone, 1, 0, false},
    {"date_get_timezone", F_DateGetTimezone, 0, 0, false},
    {"game_set_speed", F_GameSetSpeed, 2, 1, false},
    {"game_get_speed", F_GameGetSpeed, 2, 1, false},
};

// Adds the table from top to bottom, so a new entry placed in the middle would shift the position
// of those after it.
void InitMiscFunctions()
{
    for (const MiscFunctionEntry& entry : g_MiscFunctions) {
        // Skipped entries leave no gap: with external calls off, window_handle is added right
        // after event_perform_object. The flag therefore has to be settled before this runs.
        if (entry.external && NoExternalCallsFlag) continue;
        Code_Function_Add(entry.name, entry.function, entry.argumentCount, entry.flag);
    }
}
