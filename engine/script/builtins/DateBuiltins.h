// The script's calendar: date-times are plain reals counting days since
// 30 December 1899 00:00 UTC (25569 is 1 January 1970 00:00 UTC), split into
// and composed from calendar fields in local time or UTC.
// Invariants: a stored value always means one instant; the zone setting only
// changes how values are split and how fields are put together; a composed
// value lies half a second after the instant it was made from (the format's
// own rounding); a value before 1970 cannot be split, and the built-ins
// answer their failure values for it instead of raising.
#pragma once

#include <cstdint>
#include <ctime>

#include "engine/value/ObjectBase.h"

// The current time in seconds since 1970 (the standard library's `time`
// unless a source is set; tests and deterministic runs set one).
extern int64_t (*Date_TimeSource)();
// The zone setting: false local time (the initial state), true UTC.
bool Date_IsUTC();
void Date_SetUTC(bool utc);

// The current time broken down in the selected zone.
std::tm Date_CurrentTime();
// (days of the months before `month` in that year + day - 1) * 86400 +
// hour * 3600 + minute * 60 + second; 0 for a negative year.
int32_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
bool Date_IsLeapYear(int32_t year);
// Days of month 1-12 of that year (0 outside 1-12).
int32_t Date_DaysInMonth(int32_t year, int32_t month);

// Split: false (fields untouched) before 1970 or beyond the library's range.
bool Date_Split(double value, std::tm* fields);
// Compose: the fields are normalised (daylight saving decided by the
// library); the seconds since 1970, or -1 when the library cannot compose
// them (a date before 1970 among them).
int64_t Date_ComposeSeconds(std::tm* fields);
// The value of composed seconds: (t + 0.5) / 86400 + 25569.
double Date_ValueOfSeconds(int64_t seconds);

// The date_ built-ins (the common signature).
#define DATE_BUILTIN(name) void F_##name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
DATE_BUILTIN(DateCurrentDatetime);
DATE_BUILTIN(DateCreateDatetime);
DATE_BUILTIN(DateValidDatetime);
DATE_BUILTIN(DateIncYear);
DATE_BUILTIN(DateIncMonth);
DATE_BUILTIN(DateIncWeek);
DATE_BUILTIN(DateIncDay);
DATE_BUILTIN(DateIncHour);
DATE_BUILTIN(DateIncMinute);
DATE_BUILTIN(DateIncSecond);
DATE_BUILTIN(DateGetYear);
DATE_BUILTIN(DateGetMonth);
DATE_BUILTIN(DateGetWeek);
DATE_BUILTIN(DateGetDay);
DATE_BUILTIN(DateGetHour);
DATE_BUILTIN(DateGetMinute);
DATE_BUILTIN(DateGetSecond);
DATE_BUILTIN(DateGetWeekday);
DATE_BUILTIN(DateGetDayOfYear);
DATE_BUILTIN(DateGetHourOfYear);
DATE_BUILTIN(DateGetMinuteOfYear);
DATE_BUILTIN(DateGetSecondOfYear);
DATE_BUILTIN(DateYearSpan);
DATE_BUILTIN(DateMonthSpan);
DATE_BUILTIN(DateWeekSpan);
DATE_BUILTIN(DateDaySpan);
DATE_BUILTIN(DateHourSpan);
DATE_BUILTIN(DateMinuteSpan);
DATE_BUILTIN(DateSecondSpan);
DATE_BUILTIN(DateCompareDatetime);
DATE_BUILTIN(DateCompareDate);
DATE_BUILTIN(DateCompareTime);
DATE_BUILTIN(DateDateOf);
DATE_BUILTIN(DateTimeOf);
DATE_BUILTIN(DateDatetimeString);
DATE_BUILTIN(DateDateString);
DATE_BUILTIN(DateTimeString);
DATE_BUILTIN(DateDaysInMonth);
DATE_BUILTIN(DateDaysInYear);
DATE_BUILTIN(DateLeapYear);
DATE_BUILTIN(DateIsToday);
DATE_BUILTIN(DateSetTimezone);
DATE_BUILTIN(DateGetTimezone);
#undef DATE_BUILTIN
