// Date and time built-ins. A date value is a real number of days since
// 30 December 1899 00:00 UTC (day 25569 is 1 January 1970); its fraction is
// the time of day. Splitting and joining go through the C time functions in
// local time or UTC by the time-zone setting (local at start), except the
// date_inc_* built-ins, which always work in UTC. InitMiscFunctions
// (Function_Misc.h) registers them. Game thread only.
#pragma once

#include <ctime>

// Declares script built-ins that share one signature, so they can be stored as plain function
// pointers in a registration table, next to three ordinary functions that give native code the
// split clock and the time-zone setting. The built-ins get their operands through args and hand
// back their answer through result. Because RValue and CInstance appear only as pointers, forward
// declarations are enough here, and a source file that looks inside them must include the full
// types. The setting is shared state: a date joined under one setting and split under the other
// comes back with shifted fields.
struct RValue;
struct CInstance;

// The current time split by the time-zone setting, for the current_* built-in
// variables; false when the platform cannot split it.
bool Date_GetCurrentTime(struct tm* out);
// True while the setting is local time.
bool Date_IsLocalTime();
// Changes how later splits and joins read a value, not the values scripts already hold. For
// example, 25569.5 is noon UTC on 1 January 1970, and in a zone two hours ahead the same number
// splits to 14:00 under local time.
void Date_SetLocalTime(bool local);

void F_DateCurrentDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCreateDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCreateDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCreateTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateValidDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateValidDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateValidTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Years and months differ in length, so a step of this kind can't be a fixed number to add to the
// value, as it can for a week (7.0) or a day (1.0).
void F_DateIncYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncMonth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncWeek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// A UTC day is exactly 1.0, so where local clocks change for daylight saving, the local hour shown
// after a step can differ by one from the hour before it.
void F_DateIncDay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncHour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncMinute(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// One second is 1/86400 of a day, about 0.0000116. Near 45000 a double resolves far less than a
// microsecond, but a 32-bit float moves in steps of 1/256 day, or 337.5 seconds, so date values
// must stay doubles throughout.
void F_DateIncSecond(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetMonth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetWeek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetDay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetHour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetMinute(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetSecond(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetWeekday(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetDayOfYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetHourOfYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetMinuteOfYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetSecondOfYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateYearSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateMonthSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateWeekSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDaySpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateHourSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateMinuteSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateSecondSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCompareDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The whole part of a value changes at midnight UTC, not at local midnight. In a zone two hours
// behind, 25569.0 is 22:00 on 31 December and 25569.5 is 10:00 on 1 January, although both have
// the whole part 25569.
void F_DateCompareDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCompareTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDateOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateTimeOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDatetimeString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDateString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateTimeString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDaysInMonth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDaysInYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateLeapYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIsToday(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateSetTimezone(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetTimezone(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
