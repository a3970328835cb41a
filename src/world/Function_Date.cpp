// Date and time built-ins. A date value converts to whole seconds since 1970
// and back (D = (t + 0.5) / 86400 + 25569); the C library splits and joins the
// seconds. A value that cannot be split leaves each built-in's preset result.
#include "world/Function_Date.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <locale.h>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"

// Turns date values, doubles that count days with the time of day as the fraction, into calendar
// fields, numbers and text, and builds them from fields. Most readers go through SplitArgument,
// which stores a fallback result that is replaced only when the split succeeds. Creation joins
// fields through CreateDate, while the shifting functions split and join in UTC. Spans and
// comparisons work on the numbers alone. This flag is the only changing state: it picks local time
// or UTC for creating, splitting and text, so the same value can show different fields after it
// changes.
static bool g_localTime = true;

static const double DAY_SECONDS = 86400.0;
// The date value of 1 January 1970 at midnight UTC, so 25570 is the day after.
static const double UNIX_EPOCH_DAY = 25569.0;
// Seconds beyond which a value no longer fits a 64-bit time.
static const double TIME_LIMIT = 9.2e18;

bool Date_IsLocalTime() { return g_localTime; }
// Existing date values are not converted; only how they are split and created from now on changes.
void Date_SetLocalTime(bool local) { g_localTime = local; }

// The half second keeps rounding in the division from dropping a time into the previous second
// when TimeFromDate truncates. For t = 86400 the value is slightly above 25570; converted back it
// gives about 86400.5, which truncates to 86400.
static double DateFromTime(int64_t t) { return ((double)t + 0.5) / DAY_SECONDS + UNIX_EPOCH_DAY; }

// Truncates toward zero; false for a value that is no number or out of range.
static bool TimeFromDate(double date, time_t* out)
{
    double seconds = (date - UNIX_EPOCH_DAY) * DAY_SECONDS;
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // It must come before the cast, because converting a double that does not fit the integer type
    // is undefined.
    if (!(seconds > -TIME_LIMIT && seconds < TIME_LIMIT)) return false;
    *out = (time_t)(int64_t)seconds;
    return true;
}

static bool SplitTime(time_t t, bool local, struct tm* out)
{
    // The _r forms fill the caller's struct instead of a shared static one, so two splits can be
    // held at once, as F_DateIsToday does. They return null when the year does not fit in tm_year.
    return (local ? localtime_r(&t, out) : gmtime_r(&t, out)) != nullptr;
}

static bool SplitDate(double date, bool local, struct tm* out)
{
    time_t t;
    // The order matters: t is set only when TimeFromDate succeeds, and && keeps SplitTime from
    // reading it otherwise.
    return TimeFromDate(date, &t) && SplitTime(t, local, out);
}

// Both calls accept fields outside their usual range and carry the excess over, which creation and
// shifting rely on. They also rewrite the struct passed in. A return of -1 means failure but is
// also the genuine time one second before 1970.
static time_t JoinTime(struct tm* fields, bool local) { return local ? mktime(fields) : timegm(fields); }

// Used before narrowing a 64-bit value to a tm field, where the cast would otherwise change the
// number.
static bool FitsInt(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// 2024 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
static bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

// Entry 0 is a filler so that months 1 to 12 index the table directly.
static const int MONTH_LENGTHS[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Month 1 to 12.
static int MonthLength(int64_t year, int month)
{
    // The month is not checked here; callers must have it in range, since it indexes the table.
    return month == 2 && IsLeapYear(year) ? 29 : MONTH_LENGTHS[month];
}

bool Date_GetCurrentTime(struct tm* out) { return SplitTime(time(nullptr), g_localTime, out); }

// ---- Current time and creation ----

void F_DateCurrentDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Counts from time() directly, so the local or UTC setting has no effect on the value.
    RValue_SetReal(result, DateFromTime(time(nullptr)));
}

static void CreateDate(RValue* result, int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                       int64_t second)
{
    // Starting from -1 lets a year or month that does not fit end in the same error as a failed
    // join.
    time_t t = -1;
    // The subtraction is done in 64 bits, so even the lowest 32-bit year cannot overflow before it
    // is tested.
    if (FitsInt(year - 1900) && FitsInt(month - 1)) {
        struct tm fields = {};
        fields.tm_year = (int)(year - 1900);
        fields.tm_mon = (int)(month - 1);
        fields.tm_mday = (int)day;
        fields.tm_hour = (int)hour;
        fields.tm_min = (int)minute;
        fields.tm_sec = (int)second;
        // A negative value makes mktime work out whether daylight saving applies on that date.
        // Zero would claim standard time and shift summer dates by an hour in zones that use it.
        fields.tm_isdst = -1;
        // Out-of-range fields roll over: month 14 of 2023 is stored as tm_mon 13 and becomes
        // February 2024.
        t = JoinTime(&fields, g_localTime);
    }
    // The result is set before the error is raised, so a failed conversion still leaves a number,
    // just below 25569.
    RValue_SetReal(result, DateFromTime(t));
    if (t == -1) VM_Error("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

void F_DateCreateDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int64_t year = TNGetInt32(args, 0);
    // Only this built-in raises early years to 1900; F_DateCreateDate passes the year through as
    // given.
    if (year < 1900) year = 1900;
    CreateDate(result, year, TNGetInt32(args, 1), TNGetInt32(args, 2), TNGetInt32(args, 3), TNGetInt32(args, 4),
               TNGetInt32(args, 5));
}

void F_DateCreateDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CreateDate(result, TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2), 0, 0, 0);
}

// Day 0 of January 1900, which is 31 December 1899.
void F_DateCreateTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Day 0 rolls back to the last day of the previous month. The resulting date value has 1 as
    // its whole part in UTC, so 12:00 gives about 1.5 and the fraction carries the time of day.
    CreateDate(result, 1900, 1, 0, TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2));
}

// ---- Validity ----

static bool ValidDate(int year, int month, int day)
{
    // The month test has to precede MonthLength, as && then guards the table index. Years before
    // 1970 count as invalid here even though other functions can split them.
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= MonthLength(year, month);
}

static bool ValidTime(int hour, int minute, int second)
{
    // A leap second, 60, is rejected.
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

void F_DateValidDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    bool date = ValidDate(TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2));
    bool time = ValidTime(TNGetInt32(args, 3), TNGetInt32(args, 4), TNGetInt32(args, 5));
    RValue_SetReal(result, date && time ? 1.0 : 0.0);
}

void F_DateValidDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, ValidDate(TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2)) ? 1.0 : 0.0);
}

void F_DateValidTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, ValidTime(TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2)) ? 1.0 : 0.0);
}

// ---- Shifting (always in UTC) ----

// Adds amount x factor to one field of the date split in UTC and joins it again.
static void IncDate(RValue* result, RValue* args, int tm::*field, int64_t factor)
{
    RValue_SetReal(result, -1.0);
    double date = TNGetReal(args, 0);
    // Widened before multiplying: a large 32-bit amount times 7 would overflow an int.
    int64_t amount = (int64_t)TNGetInt32(args, 1) * factor;
    struct tm fields;
    if (!SplitDate(date, false, &fields)) return;
    int64_t sum = fields.*field + amount;
    // Leaves the preset -1 when the shifted field no longer fits, as for a date that cannot be
    // split.
    if (!FitsInt(sum)) return;
    fields.*field = (int)sum;
    // timegm carries the overflow: 31 January 2023 plus one month is 31 February, which becomes 3
    // March. Working in UTC keeps a shifted day at exactly 86400 seconds, free of daylight saving
    // jumps. Any fraction of a second in the input is lost.
    RValue_SetReal(result, DateFromTime(timegm(&fields)));
}

void F_DateIncYear(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    IncDate(result, args, &tm::tm_year, 1);
}
void F_DateIncMonth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    IncDate(result, args, &tm::tm_mon, 1);
}
void F_DateIncWeek(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // struct tm has no usable week field to add to, so a week is seven days.
    IncDate(result, args, &tm::tm_mday, 7);
}
void F_DateIncDay(RValue* result, CInstance*, CInstance*, int, RValue* args) { IncDate(result, args, &tm::tm_mday, 1); }
void F_DateIncHour(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    IncDate(result, args, &tm::tm_hour, 1);
}
void F_DateIncMinute(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    IncDate(result, args, &tm::tm_min, 1);
}
void F_DateIncSecond(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    IncDate(result, args, &tm::tm_sec, 1);
}

// ---- Splitting (by the setting) ----

// Sets the preset, then splits the date argument; false when it cannot.
static bool SplitArgument(RValue* result, RValue* args, double preset, struct tm* fields)
{
    // The preset has to go in first, because callers simply return when the split fails.
    RValue_SetReal(result, preset);
    return SplitDate(TNGetReal(args, 0), g_localTime, fields);
}

// One field of the split date plus offset; the preset -1 when it cannot be split.
static void GetField(RValue* result, RValue* args, int tm::*field, int offset)
{
    struct tm f;
    // The field is read only after a successful split; until then the struct is uninitialised.
    if (SplitArgument(result, args, -1.0, &f)) RValue_SetReal(result, (double)(f.*field) + offset);
}

void F_DateGetYear(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // tm_year counts from 1900, so 2024 is held as 124.
    GetField(result, args, &tm::tm_year, 1900);
}
void F_DateGetMonth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // tm_mon counts from 0, hence the offset of 1.
    GetField(result, args, &tm::tm_mon, 1);
}
void F_DateGetDay(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GetField(result, args, &tm::tm_mday, 0);
}
void F_DateGetHour(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GetField(result, args, &tm::tm_hour, 0);
}
void F_DateGetMinute(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GetField(result, args, &tm::tm_min, 0);
}
void F_DateGetSecond(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GetField(result, args, &tm::tm_sec, 0);
}
void F_DateGetWeekday(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Passed on without an offset: Sunday is 0 and Saturday is 6.
    GetField(result, args, &tm::tm_wday, 0);
}

void F_DateGetWeek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    struct tm f;
    // Integer division of the zero-based day of the year: 1 to 7 January give week 0 and 31
    // December gives 52. Weeks run from 1 January whatever weekday it falls on.
    if (SplitArgument(result, args, -1.0, &f)) RValue_SetReal(result, (double)(f.tm_yday / 7));
}

// Seconds from the start of the split year, from the month table; false for a
// year before year 0.
static bool SecondsOfYear(const struct tm& f, int32_t* seconds)
{
    int64_t year = (int64_t)f.tm_year + 1900;
    if (year < 0) return false;
    int32_t days = f.tm_mday;
    // tm_mon equals the number of full months gone by, so the loop adds just those. For 1 March
    // 2024 it gives 1 + 31 + 29 = 61, and one day is taken off again when seconds are formed. A
    // full leap year is 31,622,400 seconds, well inside 32 bits.
    for (int month = 1; month <= f.tm_mon; month++) days += MonthLength(year, month);
    *seconds = days * 86400 - 86400 + f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
    return true;
}

// Whole units of unitSeconds since the start of the year; a day counts from 1.
static void OfYear(RValue* result, RValue* args, int32_t unitSeconds, int32_t first)
{
    struct tm f;
    int32_t seconds;
    // Adding first units before the integer division makes days start at 1. At 13:00 on 1 January,
    // 46800 seconds give (46800 + 86400) / 86400 = 1 as the day, while hours, with first 0, give
    // 13.
    if (SplitArgument(result, args, 0.0, &f) && SecondsOfYear(f, &seconds))
        RValue_SetReal(result, (double)((seconds + first * unitSeconds) / unitSeconds));
}

void F_DateGetDayOfYear(RValue* result, CInstance*, CInstance*, int, RValue* args) { OfYear(result, args, 86400, 1); }
void F_DateGetHourOfYear(RValue* result, CInstance*, CInstance*, int, RValue* args) { OfYear(result, args, 3600, 0); }
void F_DateGetMinuteOfYear(RValue* result, CInstance*, CInstance*, int, RValue* args) { OfYear(result, args, 60, 0); }
void F_DateGetSecondOfYear(RValue* result, CInstance*, CInstance*, int, RValue* args) { OfYear(result, args, 1, 0); }

// ---- Spans and comparisons ----

static double Distance(RValue* args) { return std::fabs(TNGetReal(args, 0) - TNGetReal(args, 1)); }

void F_DateYearSpan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Uses an average year, so spans are fractional and calendar years are not exact: 365 days
    // give about 0.9993.
    RValue_SetReal(result, Distance(args) / 365.25);
}
void F_DateMonthSpan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // A month is a twelfth of the average year, 30.4375 days, so 30 days give about 0.986.
    RValue_SetReal(result, Distance(args) * 12 / 365.25);
}
void F_DateWeekSpan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Distance(args) / 7);
}
void F_DateDaySpan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Distance(args));
}
void F_DateHourSpan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Distance(args) * 24);
}
void F_DateMinuteSpan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, Distance(args) * 1440);
}
void F_DateSecondSpan(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The difference of two doubles carries rounding, so the answer can miss a whole number of
    // seconds by a tiny amount.
    RValue_SetReal(result, Distance(args) * 86400);
}

static void SetComparison(RValue* result, double a, double b)
{
    // Equality is exact, with no tolerance. A NaN on either side fails both tests and gives -1.
    RValue_SetReal(result, a == b ? 0.0 : a > b ? 1.0 : -1.0);
}

void F_DateCompareDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetComparison(result, TNGetReal(args, 0), TNGetReal(args, 1));
}

void F_DateCompareDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Compares day numbers without looking at the setting; the whole part of a date value changes
    // at midnight UTC, not at local midnight.
    SetComparison(result, TNGetInt32(args, 0), TNGetInt32(args, 1));
}

static double FractionOf(double date)
{
    double whole;
    // modf keeps the sign, so -1.25 gives -0.25 and a negative date yields a negative time of day.
    return std::modf(date, &whole);
}

void F_DateCompareTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetComparison(result, FractionOf(TNGetReal(args, 0)), FractionOf(TNGetReal(args, 1)));
}

void F_DateDateOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, (double)TNGetInt32(args, 0));
}

void F_DateTimeOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, FractionOf(TNGetReal(args, 0)));
}

// ---- Text forms ----

// Formats in the user's locale through a locale object of its own, so the
// process locale never changes.
static void DateString(RValue* result, RValue* args, const char* format)
{
    struct tm f;
    // Does not use SplitArgument, whose preset is a real; here the fallback result is text.
    if (!SplitDate(TNGetReal(args, 0), g_localTime, &f)) {
        RValue_SetString(result, "invalid time");
        return;
    }
    locale_t locale = newlocale(LC_TIME_MASK, "", (locale_t)0);
    // Falls back to the C locale when the first one cannot be loaded, so that strftime_l gets a
    // real locale object.
    if (locale == (locale_t)0) locale = newlocale(LC_TIME_MASK, "C", (locale_t)0);
    char text[1024];
    size_t length = strftime_l(text, sizeof text, format, &f, locale);
    freelocale(locale);
    // strftime_l returns 0 and leaves the buffer unspecified when the text does not fit; ending
    // the string at length then gives an empty string instead of stray bytes.
    text[length] = 0;
    RValue_SetString(result, text);
}

void F_DateDatetimeString(RValue* result, CInstance*, CInstance*, int, RValue* args) { DateString(result, args, "%c"); }
void F_DateDateString(RValue* result, CInstance*, CInstance*, int, RValue* args) { DateString(result, args, "%x"); }
void F_DateTimeString(RValue* result, CInstance*, CInstance*, int, RValue* args) { DateString(result, args, "%X"); }

// ---- Calendar facts ----

void F_DateDaysInMonth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    struct tm f;
    // Unlike the validity checks, this takes a date value, not a year and month; the month is read
    // under the current setting, so a value near midnight can fall in either of two months.
    if (SplitArgument(result, args, 0.0, &f))
        RValue_SetReal(result, (double)MonthLength((int64_t)f.tm_year + 1900, f.tm_mon + 1));
}

void F_DateDaysInYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    struct tm f;
    // The preset 365 serves both as the answer for common years and as the one for a date that
    // cannot be split.
    if (SplitArgument(result, args, 365.0, &f) && IsLeapYear((int64_t)f.tm_year + 1900)) RValue_SetReal(result, 366.0);
}

void F_DateLeapYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    struct tm f;
    if (SplitArgument(result, args, 0.0, &f) && IsLeapYear((int64_t)f.tm_year + 1900)) RValue_SetReal(result, 1.0);
}

void F_DateIsToday(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    struct tm f, now;
    // Year and day of the year settle the match. Both sides are split under the same setting, so
    // today means the local day or the UTC day accordingly.
    if (SplitArgument(result, args, 0.0, &f) && Date_GetCurrentTime(&now) && f.tm_year == now.tm_year &&
        f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday)
        RValue_SetReal(result, 1.0);
}

void F_DateSetTimezone(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Zero selects local time and any other number UTC. The number itself is not kept, so after
    // setting 5 F_DateGetTimezone answers 1.
    g_localTime = TNGetInt32(args, 0) == 0;
    RValue_SetReal(result, 0.0);
}

void F_DateGetTimezone(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, g_localTime ? 0.0 : 1.0);
}
