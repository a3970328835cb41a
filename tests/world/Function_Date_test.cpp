/*
 * Checks the date builtins, where a date is a double counting days: 25569 is 1 January 1970 and
 * the fraction is the time of day. Date computes the expected number from Unix seconds, while Make
 * goes through the builtin, and most tests compare the two exactly or feed such values into the
 * functions that shift, split, compare and print dates. Whether fields mean local time or UTC is a
 * global setting, so the fixture selects UTC first and local time again at the end. Tests that
 * change environment variables restore them themselves.
 */
#include "world/Function_Date.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Half a second is added so that the value lies in the middle of its second, where a small
// rounding error cannot move it into the neighbouring one. The builtins make the same shift, which
// is why exact comparisons work: second 0 becomes 25569 + 0.5 / 86400.
double Date(int64_t t) { return ((double)t + 0.5) / 86400 + 25569; }

// Only for functions that return a number, as the kind check enforces; functions that return text
// go through Text.
double Call(BuiltinFunctionProc function, std::vector<double> numbers)
{
    std::vector<RValue> args;
    for (double n : numbers) args.push_back(Real(n));
    RValue result = Real(0);
    function(&result, nullptr, nullptr, (int)args.size(), args.data());
    EXPECT_EQ(result.kind, (uint32_t)KIND_REAL);
    double value = result.val;
    RValue_Release(&result);
    return value;
}

std::string Text(BuiltinFunctionProc function, double date)
{
    BuiltinCall call(function, {Real(date)});
    return call.Text();
}

// Runs in UTC unless a test chooses otherwise, with the time zone put back.
struct DateTest : ::testing::Test {
    ErrorCapture capture;
    void SetUp() override { Date_SetLocalTime(false); }
    void TearDown() override { Date_SetLocalTime(true); }
};

// The fields are read in the time zone setting in force at the call, so the same arguments give a
// different number in local time.
double Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return Call(F_DateCreateDatetime, {(double)year, (double)month, (double)day, (double)hour, (double)minute,
                                       (double)second});
}

TEST_F(DateTest, CurrentTimeIsTheClockInDays)
{
    // The clock may tick during the call, so the result is held between a reading before it and
    // one after it.
    int64_t before = time(nullptr);
    double now = Call(F_DateCurrentDatetime, {});
    int64_t after = time(nullptr);
    EXPECT_GE(now, Date(before));
    EXPECT_LE(now, Date(after));
    struct tm split;
    ASSERT_TRUE(Date_GetCurrentTime(&split));
    // tm_year counts from 1900.
    EXPECT_GE(split.tm_year + 1900, 2024);
}

TEST_F(DateTest, CreatingDates)
{
    EXPECT_EQ(Make(1970, 1, 1), 25569 + 0.5 / 86400);
    EXPECT_EQ(Make(2000, 3, 1, 12, 0, 0), Date(951912000));
    EXPECT_EQ(Make(1800, 1, 1), Make(1900, 1, 1));  // years below 1900 count as 1900
    // The scale puts 1 January 1900 at day 2. The added half second is about 5.8e-6 days, which
    // fits within the tolerance of 1e-5.
    EXPECT_NEAR(Make(1900, 1, 1), 2, 1e-5);
    EXPECT_EQ(Call(F_DateCreateDate, {2000, 3, 1}), Date(951868800));
    // A time alone is placed on day 1, and 5:30 is 5 * 3600 + 30 * 60 = 19800 seconds.
    EXPECT_NEAR(Call(F_DateCreateTime, {5, 30, 0}), 1 + (19800 + 0.5) / 86400, 1e-10);
    // The dates around 1900 lie before 1970 and still raise no error.
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(DateTest, AJoinedTimeOfMinusOneIsAnError)
{
    const char* message = "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect";
    // One second before 1970 is -1 in Unix time, the value the C library also returns for a failed
    // conversion. The valid date is therefore reported as an error, though its number is right.
    EXPECT_EQ(Make(1969, 12, 31, 23, 59, 59), Date(-1));
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], message);
    // Fields that no broken-down time can hold fail the same way.
    EXPECT_EQ(Call(F_DateCreateDate, {2000, INT_MIN, 1}), Date(-1));
    // The year INT_MIN is not raised to 1900 as 1800 is; it fails instead.
    EXPECT_EQ(Call(F_DateCreateDate, {INT_MIN, 1, 1}), Date(-1));
    EXPECT_EQ(capture.errors().size(), 3u);
}

TEST_F(DateTest, LocalTimeFollowsTheTimeZone)
{
    const char* saved = getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. After this, saved
    // only tells whether the variable was set at all.
    std::string previous = saved ? saved : "";
    // In POSIX notation this is a zone five hours behind UTC without summer time, so the expected
    // hours do not depend on the season. The C library takes up the change through tzset.
    setenv("TZ", "EST5", 1);
    tzset();
    Date_SetLocalTime(true);
    // 0 means local time and 1 means UTC.
    EXPECT_EQ(Call(F_DateGetTimezone, {}), 0);
    double local = Make(1970, 1, 1);  // local midnight is 05:00 UTC
    EXPECT_EQ(local, Date(5 * 3600));
    EXPECT_EQ(Call(F_DateGetHour, {local}), 0);
    EXPECT_EQ(Call(F_DateSetTimezone, {5}), 0);
    EXPECT_EQ(Call(F_DateGetTimezone, {}), 1);
    // The same instant that read as hour 0 in local time reads as hour 5 once UTC is selected.
    EXPECT_EQ(Call(F_DateGetHour, {local}), 5);
    // Shifting always works in UTC.
    Date_SetLocalTime(true);
    EXPECT_EQ(Call(F_DateIncHour, {local, 1}), Date(6 * 3600));
    // A variable that was unset must be removed again, since an empty TZ is not the same as none.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(DateTest, Validity)
{
    // Dates before 1970 count as invalid here, although they can be created. 2100 is divisible by
    // 100 but not by 400, so it has no 29 February.
    struct Case {
        BuiltinFunctionProc function;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {F_DateValidDate, {1969, 12, 31}, 0}, {F_DateValidDate, {2000, 2, 29}, 1},
        {F_DateValidDate, {2100, 2, 29}, 0},  {F_DateValidDate, {2024, 13, 1}, 0},
        {F_DateValidDate, {2024, 4, 31}, 0},  {F_DateValidDate, {2024, 0, 1}, 0},
        {F_DateValidTime, {23, 59, 59}, 1},   {F_DateValidTime, {0, 60, 0}, 0},
        {F_DateValidTime, {-1, 0, 0}, 0},     {F_DateValidDatetime, {2020, 1, 1, 24, 0, 0}, 0},
        {F_DateValidDatetime, {2020, 1, 1, 23, 0, 0}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.function, c.args), c.expected) << c.args[0] << " " << c.args[1];
}

TEST_F(DateTest, ShiftingLetsThePlatformNormalise)
{
    double start = Make(2020, 1, 1);
    // Adding a month to 31 January gives 31 February, which runs over into March: by three days in
    // 2021, where February has 28, and by two in 2020, where it has 29. A shift that cannot be
    // represented returns a bare -1, without the half second.
    struct Case {
        BuiltinFunctionProc function;
        double date;
        int amount;
        double expected;
    } cases[] = {
        {F_DateIncMonth, Make(2021, 1, 31), 1, Make(2021, 3, 3)},
        {F_DateIncMonth, Make(2020, 1, 31), 1, Make(2020, 3, 2)},
        {F_DateIncYear, start, 1, Make(2021, 1, 1)},
        {F_DateIncWeek, start, 1, Make(2020, 1, 8)},
        {F_DateIncDay, start, -1, Make(2019, 12, 31)},
        {F_DateIncHour, start, 25, Make(2020, 1, 2, 1, 0, 0)},
        {F_DateIncMinute, start, -1, Make(2019, 12, 31, 23, 59, 0)},
        {F_DateIncSecond, start, 61, Make(2020, 1, 1, 0, 1, 1)},
        {F_DateIncYear, start, INT_MAX, -1},  // beyond any year: the preset
        {F_DateIncDay, kNaN, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.function, {c.date, (double)c.amount}), c.expected) << c.amount;
}

TEST_F(DateTest, SplittingADate)
{
    double morning = Make(2020, 1, 1, 5, 30, 15);
    double lastDay = Make(2020, 12, 31, 23, 59, 59);
    // The day of the year starts at 1, but weeks, hours, minutes and seconds of the year start at
    // 0. For the morning that is 5 * 60 + 30 = 330 minutes and 330 * 60 + 15 = 19815 seconds; the
    // last day is 365 days after the first, and 365 / 7 gives week 52. The two dates around 25569
    // lie 0.864 seconds after and 8.64 seconds before the start of 1970, so the earlier one must
    // not be rounded up into 1970.
    struct Case {
        BuiltinFunctionProc function;
        double date;
        double expected;
    } cases[] = {
        {F_DateGetYear, morning, 2020},
        {F_DateGetMonth, morning, 1},
        {F_DateGetWeek, morning, 0},
        {F_DateGetWeek, lastDay, 52},
        {F_DateGetDay, lastDay, 31},
        {F_DateGetHour, morning, 5},
        {F_DateGetMinute, morning, 30},
        {F_DateGetSecond, morning, 15},
        {F_DateGetWeekday, morning, 3},
        {F_DateGetDayOfYear, morning, 1},
        {F_DateGetDayOfYear, lastDay, 366},
        {F_DateGetHourOfYear, morning, 5},
        {F_DateGetMinuteOfYear, morning, 330},
        {F_DateGetSecondOfYear, morning, 19815},
        {F_DateGetSecondOfYear, lastDay, 366 * 86400 - 1},
        {F_DateDaysInMonth, Make(2020, 2, 10), 29},
        {F_DateDaysInMonth, Make(2021, 2, 10), 28},
        {F_DateDaysInYear, morning, 366},
        {F_DateDaysInYear, Make(2021, 6, 1), 365},
        {F_DateLeapYear, morning, 1},
        {F_DateLeapYear, Make(2100, 6, 1), 0},
        // Around 1 January 1970 a date names the instant it is.
        {F_DateGetYear, 25569.00001, 1970},
        {F_DateGetYear, 25568.9999, 1969},
        {F_DateGetSecond, 25569 + 5.5 / 86400, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.function, {c.date}), c.expected) << c.date;
}

TEST_F(DateTest, DatesThatCannotBeSplitKeepThePresets)
{
    // NaN and infinity have no integer value, and even 1e15 days is 8.64e19 seconds, beyond a
    // 64-bit integer. Converting such a double to an integer is undefined in C++.
    const double bad[] = {kNaN, 1e300, -1e300, std::numeric_limits<double>::infinity(), 1e15};
    for (double date : bad) {
        EXPECT_EQ(Call(F_DateGetYear, {date}), -1) << date;
        EXPECT_EQ(Call(F_DateGetWeekday, {date}), -1) << date;
        EXPECT_EQ(Call(F_DateGetDayOfYear, {date}), 0) << date;
        EXPECT_EQ(Call(F_DateDaysInMonth, {date}), 0) << date;
        // The fallbacks differ by function: -1 for year and weekday, 0 for day of the year and
        // days in the month, and 365 here, the length of a common year.
        EXPECT_EQ(Call(F_DateDaysInYear, {date}), 365) << date;
        EXPECT_EQ(Call(F_DateIsToday, {date}), 0) << date;
        EXPECT_EQ(Text(F_DateDatetimeString, date), "invalid time") << date;
    }
}

TEST_F(DateTest, SpansComparisonsAndParts)
{
    double a = Make(2020, 1, 1), b = Make(2021, 7, 2, 6, 0, 0);
    // Both dates carry the half second, so it cancels out in the difference.
    double days = b - a;
    // A year counts as 365.25 days and a month as a twelfth of that. The results are compared
    // exactly, so these expressions must keep their order of operations.
    struct Case {
        BuiltinFunctionProc function;
        double expected;
    } spans[] = {
        {F_DateYearSpan, days / 365.25},   {F_DateMonthSpan, days * 12 / 365.25}, {F_DateWeekSpan, days / 7},
        {F_DateDaySpan, days},             {F_DateHourSpan, days * 24},           {F_DateMinuteSpan, days * 1440},
        {F_DateSecondSpan, days * 86400},
    };
    for (const Case& c : spans) {
        EXPECT_EQ(Call(c.function, {a, b}), c.expected);
        // Swapping the dates gives the same span, never a negative one.
        EXPECT_EQ(Call(c.function, {b, a}), c.expected);
    }
    // Comparing dates ignores the fraction, and comparing times ignores the whole days: 10.9
    // against 11.1 is 0.9 against 0.1. The fraction keeps its sign, so -1.5 counts as -0.5 and
    // comes before 0.25.
    struct Comparison {
        BuiltinFunctionProc function;
        double first, second, expected;
    } comparisons[] = {
        {F_DateCompareDatetime, 10.5, 10.5, 0}, {F_DateCompareDatetime, 10.6, 10.5, 1},
        {F_DateCompareDatetime, 10.4, 10.5, -1}, {F_DateCompareDate, 10.9, 10.1, 0},
        {F_DateCompareDate, 11.1, 10.9, 1},      {F_DateCompareDate, 9.9, 10.1, -1},
        {F_DateCompareTime, 10.9, 11.1, 1},      {F_DateCompareTime, 10.25, 3.25, 0},
        {F_DateCompareTime, -1.5, 1.25, -1},
    };
    for (const Comparison& c : comparisons)
        EXPECT_EQ(Call(c.function, {c.first, c.second}), c.expected) << c.first << " " << c.second;
    EXPECT_EQ(Call(F_DateDateOf, {10.9}), 10);
    // Both parts are cut towards zero, so -2.5 splits into -2 and -0.5, which still add up to the
    // date. Rounding down would give -3.
    EXPECT_EQ(Call(F_DateDateOf, {-2.5}), -2);
    EXPECT_EQ(Call(F_DateTimeOf, {10.25}), 0.25);
    EXPECT_EQ(Call(F_DateTimeOf, {-2.5}), -0.5);
}

TEST_F(DateTest, TodayAndTheTimezoneSetting)
{
    double now = Call(F_DateCurrentDatetime, {});
    EXPECT_EQ(Call(F_DateIsToday, {now}), 1);
    EXPECT_EQ(Call(F_DateIsToday, {now - 2}), 0);
    // 366 days later can be the same day of the year, so the year has to be compared too.
    EXPECT_EQ(Call(F_DateIsToday, {now + 366}), 0);
    EXPECT_EQ(Call(F_DateGetTimezone, {}), 1);
    Call(F_DateSetTimezone, {0});
    EXPECT_EQ(Call(F_DateGetTimezone, {}), 0);
    // Values other than 0 are not kept: 5 selects UTC and reads back as 1.
    Call(F_DateSetTimezone, {5});
    EXPECT_EQ(Call(F_DateGetTimezone, {}), 1);
}

TEST_F(DateTest, TextFormsUseTheUsersLocale)
{
    const char* saved = getenv("LC_ALL");
    std::string previous = saved ? saved : "";
    // LC_ALL overrides the other locale variables, so the expected texts hold whatever locale the
    // machine uses.
    setenv("LC_ALL", "C", 1);
    double date = Make(2020, 1, 1, 5, 30, 15);
    // The C locale pads a one-digit day with a space, hence the two spaces before the 1.
    EXPECT_EQ(Text(F_DateDatetimeString, date), "Wed Jan  1 05:30:15 2020");
    EXPECT_EQ(Text(F_DateDateString, date), "01/01/20");
    EXPECT_EQ(Text(F_DateTimeString, date), "05:30:15");
    if (saved) {
        setenv("LC_ALL", previous.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

}  // namespace
