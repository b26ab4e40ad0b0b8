// The date_ built-ins over the standard library's 64-bit time routines.
// Invariants: every double-to-seconds step is clamped before it is
// truncated; field arithmetic is done in 64 bits and saturated into the
// library's int fields, so no overflow reaches the library; the zone setting
// is read at each split and compose, never cached in a value.
#include "engine/script/builtins/DateBuiltins.h"

#include <cmath>
#include <limits>

#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"

namespace {

// The date value that stands for second 0 of the Unix clock, so subtracting it and multiplying by
// 86400 turns a date value into seconds.
constexpr double kUnixEpochDay = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

// Zone switch read by the split, the compose and the current-time call; false means the machine's
// local zone. Date values hold no zone, so flipping it changes the fields later read from an
// existing value, not the value itself.
bool g_utc = false;

int64_t StandardTime() { return static_cast<int64_t>(std::time(nullptr)); }

// Narrows a 64-bit field to int by pinning it to the nearest limit instead of wrapping:
// 3,000,000,000 becomes 2,147,483,647.
int SaturatedInt(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// Breaks Unix seconds into calendar fields in the current zone. Returns false for seconds before
// 1970 or when the library cannot represent the time, for instance when the year does not fit an
// int. The work goes through a local copy, so the caller's fields stay untouched on failure.
bool SplitSeconds(int64_t seconds, std::tm* fields) {
  if (seconds < 0) return false;
  const time_t t = static_cast<time_t>(seconds);
  std::tm out{};
  const std::tm* ok = g_utc ? gmtime_r(&t, &out) : localtime_r(&t, &out);
  if (ok == nullptr) return false;
  *fields = out;
  return true;
}

// Reads argument 0 as a date-time and splits it.
bool SplitArg(RValue* args, std::tm* fields) { return Date_Split(ZqrGR(args, 0), fields); }

// Split, one field moved by `delta` units, composed; -1 when the value
// cannot be split.
void Increment(RValue* result, RValue* args, int std::tm::*field, int64_t factor) {
  std::tm fields{};
  const double value = ZqrGR(args, 0);
  const int64_t n = ZqrGI32(args, 1);
  if (!Date_Split(value, &fields)) {
    RValue_SetReal(result, -1.0);
    return;
  }
  // The moved field may leave its normal range because the compose normalises it: 31 January plus
  // one month becomes 31 February, which rolls over to 2 or 3 March. The sum is formed in 64 bits,
  // since a week step multiplies a 32-bit count by 7.
  fields.*field = SaturatedInt(static_cast<int64_t>(fields.*field) + n * factor);
  RValue_SetReal(result, Date_ValueOfSeconds(Date_ComposeSeconds(&fields)));
}

// Split and one number read from the fields; `failure` when it cannot be split.
template <class Read>
void Getter(RValue* result, int32_t argc, RValue* args, double failure, Read read) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  std::tm fields{};
  // The reader runs only after a successful split, so it never sees the zeroed fields of a failed
  // one.
  RValue_SetReal(result, SplitArg(args, &fields) ? static_cast<double>(read(fields)) : failure);
}

// Absolute difference of two date values, which are in days, scaled to another unit. It works on
// the raw values without a split, so the zone plays no part and fractions are kept: 1.5 days with
// factor 24 gives 36.
void Span(RValue* result, int32_t argc, RValue* args, double factor) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const double a = ZqrGR(args, 0);
  const double b = ZqrGR(args, 1);
  RValue_SetReal(result, std::fabs((a - b) * factor));
}

// Converts the library's conventions, years from 1900 and months from 0, to the calendar numbers
// that Date_SecondsIntoYear expects. The day offset shifts the count by whole days.
int32_t SecondsIntoYearOf(const std::tm& f, int32_t dayOffset) {
  return Date_SecondsIntoYear(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday + dayOffset, f.tm_hour, f.tm_min, f.tm_sec);
}

// The offset of 1 makes the count start at 1: 1 January 13:00 gives 86400 + 46800 = 133200
// seconds, and the division yields 1.
int32_t DayOfYear(const std::tm& f) { return SecondsIntoYearOf(f, 1) / 86400; }

int Sign(int64_t a, int64_t b) { return a == b ? 0 : (a > b ? 1 : -1); }

// Compares keys of two split arguments; a value that cannot be split takes
// the key -1, below every date that can.
template <class Key>
void CompareSplit(RValue* result, int32_t argc, RValue* args, Key key) {
  // Two values that both fail to split share the key -1 and therefore compare as equal.
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  std::tm a{};
  std::tm b{};
  const int64_t ka = Date_Split(ZqrGR(args, 0), &a) ? key(a) : -1;
  const int64_t kb = Date_Split(ZqrGR(args, 1), &b) ? key(b) : -1;
  RValue_SetReal(result, Sign(ka, kb));
}

void FormatString(RValue* result, int32_t argc, RValue* args, const char* format) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  std::tm fields{};
  if (!SplitArg(args, &fields)) {
    RValue_AssignString(result, "invalid time");
    return;
  }
  char buffer[1024];
  const size_t n = std::strftime(buffer, sizeof buffer, format, &fields);
  // strftime returns 0 and leaves the buffer contents unspecified when the text does not fit;
  // writing the terminator at n then produces an empty string.
  buffer[n < sizeof buffer ? n : sizeof buffer - 1] = '\0';
  RValue_AssignString(result, buffer);
}

}  // namespace

// Replaceable clock for the current-time functions; setting it to null makes both of them fall
// back to StandardTime.
int64_t (*Date_TimeSource)() = &StandardTime;

bool Date_IsUTC() { return g_utc; }
void Date_SetUTC(bool utc) { g_utc = utc; }

// Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool Date_IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

// Months run from 1 to 12; any other month gives 0 days, which keeps the table index in range and
// makes every day fail the check in F_DateValidDatetime.
int32_t Date_DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && Date_IsLeapYear(year)) ? 29 : kDays[month - 1];
}

// Seconds from the start of the year to the given moment, with month and day counted from 1. For 1
// March 2024 at midnight the loop adds 31 + 29 = 60 days, giving 5,184,000. Days beyond the
// month's length are simply counted on, which DayOfYear relies on when it passes the day plus one.
// A negative year gives 0.
int32_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
  if (year < 0) return 0;
  int64_t days = 0;
  for (int32_t m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(year, m);
  const int64_t total = (days + day - 1) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
  return SaturatedInt(total);
}

std::tm Date_CurrentTime() {
  std::tm fields{};
  const time_t t = static_cast<time_t>(Date_TimeSource ? Date_TimeSource() : StandardTime());
  if (g_utc) {
    gmtime_r(&t, &fields);
  } else {
    localtime_r(&t, &fields);
  }
  return fields;
}

// Turns a date value into fields in the current zone, dropping any fraction of a second. Returns
// false for NaN, for times before 1970 and for times the library cannot represent.
bool Date_Split(double value, std::tm* fields) {
  const double seconds = (value - kUnixEpochDay) * kSecondsPerDay;
  // NaN has to be caught first: it would fail both range comparisons below and reach the integer
  // cast, which is undefined for it. The 9.2e18 bound lies just under the 64-bit limit of about
  // 9.223e18, so what passes can be cast.
  if (std::isnan(seconds)) return false;
  // Clamped before the truncation toward zero.
  if (seconds >= 9.2e18) return SplitSeconds(std::numeric_limits<int64_t>::max(), fields);
  if (seconds <= -9.2e18) return false;
  return SplitSeconds(static_cast<int64_t>(seconds), fields);
}

// Inverse of the split: fields in the current zone back to Unix seconds. The library normalises
// the caller's struct in place, so out-of-range fields are rewritten. A library failure and a time
// before 1970 both come back as -1, which no valid result can equal.
int64_t Date_ComposeSeconds(std::tm* fields) {
  // Lets mktime decide whether summer time applies. A flag kept from the split could be wrong once
  // a field has moved across a clock change, shifting the result by an hour.
  fields->tm_isdst = -1;
  const time_t t = g_utc ? timegm(fields) : mktime(fields);
  // The library's range starts at 1970, like the split's.
  if (t < 0) return -1;
  return static_cast<int64_t>(t);
}

double Date_ValueOfSeconds(int64_t seconds) {
  // The half second places the value in the middle of its second. Without it, rounding in the
  // division could land just below the whole second, and the truncation in Date_Split would return
  // the previous one.
  return (static_cast<double>(seconds) + 0.5) / kSecondsPerDay + kUnixEpochDay;
}

// ---------------------------------------------------------------------------
// Built-ins

void F_DateCurrentDatetime(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  const int64_t now = Date_TimeSource ? Date_TimeSource() : StandardTime();
  RValue_SetReal(result, Date_ValueOfSeconds(now));
}

void F_DateCreateDatetime(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 6)) return;
  std::tm fields{};
  const int64_t year = ZqrGI32(args, 0);
  // Years before 1900 are pinned to 1900. Month and day are not checked here but normalised by the
  // compose, so month 13 means January of the next year.
  fields.tm_year = SaturatedInt(year - 1900 < 0 ? 0 : year - 1900);
  fields.tm_mon = SaturatedInt(int64_t(ZqrGI32(args, 1)) - 1);
  fields.tm_mday = ZqrGI32(args, 2);
  fields.tm_hour = ZqrGI32(args, 3);
  fields.tm_min = ZqrGI32(args, 4);
  fields.tm_sec = ZqrGI32(args, 5);
  const int64_t seconds = Date_ComposeSeconds(&fields);
  // On this path the error is raised and the result is not written.
  if (seconds == -1) {
    Error_Raise("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return;
  }
  RValue_SetReal(result, Date_ValueOfSeconds(seconds));
}

void F_DateValidDatetime(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 6)) return;
  const int32_t year = ZqrGI32(args, 0);
  const int32_t month = ZqrGI32(args, 1);
  const int32_t day = ZqrGI32(args, 2);
  const int32_t hour = ZqrGI32(args, 3);
  const int32_t minute = ZqrGI32(args, 4);
  const int32_t second = ZqrGI32(args, 5);
  // Strict check with no rolling over, unlike F_DateCreateDatetime, which accepts day 31 of a
  // 30-day month and moves on to the next month.
  const bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= Date_DaysInMonth(year, month) &&
                     hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  RValue_SetReal(result, valid ? 1.0 : 0.0);
}

// Defines one increment built-in from the field to move and the units per step; weeks have no
// field of their own and move the day of the month by 7.
#define DATE_INC(name, field, factor)                                                        \
  void F_##name(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {        \
    if (BuiltinFunction_NeedArgs(argc, 2)) Increment(result, args, &std::tm::field, factor); \
  }
DATE_INC(DateIncYear, tm_year, 1)
DATE_INC(DateIncMonth, tm_mon, 1)
DATE_INC(DateIncWeek, tm_mday, 7)
DATE_INC(DateIncDay, tm_mday, 1)
DATE_INC(DateIncHour, tm_hour, 1)
DATE_INC(DateIncMinute, tm_min, 1)
DATE_INC(DateIncSecond, tm_sec, 1)
#undef DATE_INC

void F_DateGetYear(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, -1.0, [](const std::tm& f) { return f.tm_year + 1900; });
}
void F_DateGetMonth(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, -1.0, [](const std::tm& f) { return f.tm_mon + 1; });
}
void F_DateGetWeek(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  // Whole weeks completed, counting from 0: 1 to 6 January give 0 and 7 January gives 1.
  Getter(r, c, a, -1.0, [](const std::tm& f) { return DayOfYear(f) / 7; });
}
void F_DateGetDay(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, -1.0, [](const std::tm& f) { return f.tm_mday; });
}
void F_DateGetHour(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, -1.0, [](const std::tm& f) { return f.tm_hour; });
}
void F_DateGetMinute(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, -1.0, [](const std::tm& f) { return f.tm_min; });
}
void F_DateGetSecond(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, -1.0, [](const std::tm& f) { return f.tm_sec; });
}
void F_DateGetWeekday(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  // Days count from Sunday as 0 to Saturday as 6.
  Getter(r, c, a, -1.0, [](const std::tm& f) { return f.tm_wday; });
}
void F_DateGetDayOfYear(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, 0.0, [](const std::tm& f) { return DayOfYear(f); });
}
void F_DateGetHourOfYear(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  // With offset 0 the count starts at 0, so the first hour of 1 January is hour 0, while the
  // day-of-year getter starts at 1.
  Getter(r, c, a, 0.0, [](const std::tm& f) { return SecondsIntoYearOf(f, 0) / 3600; });
}
void F_DateGetMinuteOfYear(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, 0.0, [](const std::tm& f) { return SecondsIntoYearOf(f, 0) / 60; });
}
void F_DateGetSecondOfYear(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, 0.0, [](const std::tm& f) { return SecondsIntoYearOf(f, 0); });
}

void F_DateYearSpan(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { Span(r, c, a, 1.0 / 365.25); }
// 30.4375 is 365.25 / 12, the average month that matches the year span above, so twelve month
// spans equal one year span.
void F_DateMonthSpan(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { Span(r, c, a, 1.0 / 30.4375); }
void F_DateWeekSpan(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { Span(r, c, a, 1.0 / 7.0); }
void F_DateDaySpan(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { Span(r, c, a, 1.0); }
void F_DateHourSpan(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { Span(r, c, a, 24.0); }
void F_DateMinuteSpan(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { Span(r, c, a, 1440.0); }
void F_DateSecondSpan(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { Span(r, c, a, 86400.0); }

// Compares the raw values without splitting them, so differences below one second count and dates
// before 1970 are ordered too.
void F_DateCompareDatetime(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const double a = ZqrGR(args, 0);
  const double b = ZqrGR(args, 1);
  RValue_SetReal(result, a == b ? 0.0 : (a > b ? 1.0 : -1.0));
}

void F_DateCompareDate(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  CompareSplit(r, c, a, [](const std::tm& f) { return int64_t(f.tm_year) * 366 + f.tm_mon * 31 + f.tm_mday; });
}

void F_DateCompareTime(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  // Seconds since midnight in the current zone; the date plays no part, so 09:00 on two different
  // days compares as equal.
  CompareSplit(r, c, a, [](const std::tm& f) { return (int64_t(f.tm_hour) * 60 + f.tm_min) * 60 + f.tm_sec; });
}

void F_DateDateOf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  std::tm fields{};
  if (!SplitArg(args, &fields)) {
    RValue_SetReal(result, -1.0);
    return;
  }
  fields.tm_hour = 0;
  fields.tm_min = 0;
  fields.tm_sec = 0;
  // Midnight of that day in the current zone, carrying the usual half second, so the result is
  // slightly above the midnight value rather than exactly on it.
  RValue_SetReal(result, Date_ValueOfSeconds(Date_ComposeSeconds(&fields)));
}

void F_DateTimeOf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  std::tm fields{};
  if (!SplitArg(args, &fields)) {
    RValue_SetReal(result, -1.0);
    return;
  }
  // Moves the time of day onto 1 January 1970, with years counted from 1900. With UTC selected,
  // 06:00 on any day gives about 25569.25.
  fields.tm_year = 70;
  fields.tm_mon = 0;
  fields.tm_mday = 1;
  RValue_SetReal(result, Date_ValueOfSeconds(Date_ComposeSeconds(&fields)));
}

// These three formats follow the C library's current locale, so the layout of the text can differ
// between systems.
void F_DateDatetimeString(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { FormatString(r, c, a, "%c"); }
void F_DateDateString(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { FormatString(r, c, a, "%x"); }
void F_DateTimeString(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) { FormatString(r, c, a, "%X"); }

void F_DateDaysInMonth(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, 0.0, [](const std::tm& f) { return Date_DaysInMonth(f.tm_year + 1900, f.tm_mon + 1); });
}
void F_DateDaysInYear(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, 365.0, [](const std::tm& f) { return Date_IsLeapYear(f.tm_year + 1900) ? 366 : 365; });
}
void F_DateLeapYear(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, 0.0, [](const std::tm& f) { return Date_IsLeapYear(f.tm_year + 1900) ? 1 : 0; });
}
void F_DateIsToday(RValue* r, CInstance*, CInstance*, int32_t c, RValue* a) {
  Getter(r, c, a, 0.0, [](const std::tm& f) {
    // The current time is split with the same zone setting as the argument, so both sides name the
    // day in the same zone.
    const std::tm now = Date_CurrentTime();
    return (f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday) ? 1 : 0;
  });
}

void F_DateSetTimezone(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // Any nonzero number selects UTC and zero selects local time, for every later split and compose.
  g_utc = ZqrGI32(args, 0) != 0;
  RValue_SetReal(result, 0.0);
}

void F_DateGetTimezone(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, g_utc ? 1.0 : 0.0);
}
