// The date_ built-ins with the time zone pinned by the test: local and UTC
// forms of one instant, the half-second of composed values, leap years and
// month ends, week and day-of-year counting, spans, comparisons, the text
// forms, and the failure values of dates before 1970.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/DateBuiltins.h"
#include "engine/script/builtins/MiscGroup.h"
#include "engine/value/Error.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace date_builtins_test {

namespace {

// Date values count days, so half a second is 0.5 / 86400. It keeps a composed value in the middle
// of its second, where a small rounding error cannot tip it into the second before.
constexpr double kHalfSecond = 0.5 / 86400.0;
// Central European time with its summer rule: +1, +2 from March to October.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// Seconds since 1970 in UTC, returned by the replaced time source. It is a global because a lambda
// without captures is what converts to the plain function pointer. SetUp does not reset it, so a
// test that depends on the current time sets it first.
int64_t g_now = 0;

class DateTest : public ::testing::Test {
 protected:
  // The old zone is copied into a string before setenv, which may invalidate the pointer getenv
  // returned. tzset then makes the C library take up the new zone. The built-in table is emptied
  // before registering, so names are looked up among the functions registered here.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadZone_ = tz != nullptr;
    if (hadZone_) savedZone_ = tz;
    setenv("TZ", kZone, 1);
    tzset();
    savedSource_ = Date_TimeSource;
    Date_TimeSource = [] { return g_now; };
    Date_SetUTC(false);
    BuiltinFunction_Free();
    MiscFunctions_Register();
  }
  void TearDown() override {
    BuiltinFunction_Free();
    Date_SetUTC(false);
    Date_TimeSource = savedSource_;
    // A zone variable that did not exist is removed again instead of being set to an empty text.
    if (hadZone_) {
      setenv("TZ", savedZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  static CValue Call(const char* name, std::initializer_list<CValue> args) { return CallBuiltin(name, args); }
  // The kind is checked with EXPECT because a fatal assertion cannot be used in a function that
  // returns a value; a wrong kind is reported with the function's name and the test goes on.
  static double Real(const char* name, std::initializer_list<CValue> args) {
    const CValue r = Call(name, args);
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
    return r.v.real;
  }
  // The fields are read in the setting in force, local time or UTC, so the same arguments can give
  // two different values.
  static double Create(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return Real("date_create_datetime", {y, mo, d, h, mi, s});
  }
  // The value of an instant given in UTC, whatever the setting.
  static double Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    const bool utc = Date_IsUTC();
    Date_SetUTC(true);
    const double v = Create(y, mo, d, h, mi, s);
    Date_SetUTC(utc);
    return v;
  }
  static std::string Error(const char* name, std::initializer_list<CValue> args) {
    return MessageOf([&] { Call(name, args); });
  }

  bool hadZone_ = false;
  std::string savedZone_;
  int64_t (*savedSource_)() = nullptr;
};

TEST_F(DateTest, CurrentTimeAndCreationCarryTheHalfSecond) {
  g_now = 0;
  // The setting is still local here, yet the value is the plain UTC day number: a value names an
  // instant, and the zone matters only when it is composed or split.
  EXPECT_EQ(Real("date_current_datetime", {}), 25569.0 + kHalfSecond);
  Date_SetUTC(true);
  const double epoch = Create(1970, 1, 1);
  EXPECT_EQ(epoch, 25569.0 + kHalfSecond);
  EXPECT_EQ(Real("date_get_hour", {epoch}), 0);
  // Splitting a composed value gives back the fields it was made from.
  const double v = Create(2023, 11, 5, 23, 59, 59);
  EXPECT_EQ(Real("date_get_second", {v}), 59);
  // One second after 23:59:59 on the 5th carries through every field, giving second 0 on the 6th.
  EXPECT_EQ(Real("date_get_second", {Real("date_inc_second", {v, 1})}), 0);
  EXPECT_EQ(Real("date_get_day", {Real("date_inc_second", {v, 1})}), 6);
}

TEST_F(DateTest, LocalAndUtcFormsOfOneInstant) {
  const double summerNoonUtc = Utc(2024, 7, 15, 12, 0, 0);
  EXPECT_EQ(Real("date_get_hour", {summerNoonUtc}), 14);  // CEST, +2
  const double winterNoonUtc = Utc(2024, 1, 15, 12, 0, 0);
  EXPECT_EQ(Real("date_get_hour", {winterNoonUtc}), 13);  // CET, +1
  // 14:00 summer time and 12:00 UTC give the same double, so exact comparison is right here.
  EXPECT_EQ(Create(2024, 7, 15, 14, 0, 0), summerNoonUtc);
  Date_SetUTC(true);
  EXPECT_EQ(Real("date_get_hour", {summerNoonUtc}), 12);
  EXPECT_EQ(Real("date_get_weekday", {summerNoonUtc}), 1);  // a Monday
  // The setting changes how values are split, not what they mean.
  EXPECT_EQ(Real("date_get_timezone", {}), 1);
  EXPECT_EQ(Real("date_set_timezone", {0}), 0);
  EXPECT_EQ(Real("date_get_timezone", {}), 0);
  // The setting is a flag: 2 turns UTC on and reads back as 1.
  Call("date_set_timezone", {2});
  EXPECT_EQ(Real("date_get_timezone", {}), 1);
}

TEST_F(DateTest, DatesBefore1970) {
  // Local midnight of 1 January 1970 in this zone lies before the epoch.
  EXPECT_EQ(Error("date_create_datetime", {1970, 1, 1, 0, 0, 0}),
            "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
  EXPECT_EQ(Error("date_create_datetime", {1969, 6, 1, 0, 0, 0}),
            "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
  // The failure value depends on the function. Some of them are also ordinary answers: 0 is the
  // hour of the year during the first hour of January, and 365 the length of a common year.
  struct Case {
    const char* name;
    double failure;
  } const cases[] = {
      {"date_get_year", -1},         {"date_get_month", -1},       {"date_get_day", -1},
      {"date_get_hour", -1},         {"date_get_weekday", -1},     {"date_get_week", -1},
      {"date_get_day_of_year", 0},   {"date_get_hour_of_year", 0}, {"date_get_second_of_year", 0},
      {"date_days_in_month", 0},     {"date_days_in_year", 365},   {"date_leap_year", 0},
      {"date_is_today", 0},          {"date_date_of", -1},         {"date_time_of", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Real(c.name, {0.0}), c.failure) << c.name;
  // The failure is not counted from: adding a day to an unusable date gives -1, not 1.0.
  EXPECT_EQ(Real("date_inc_day", {0.0, 1}), -1);
  EXPECT_STREQ(Call("date_date_string", {0.0}).Text(), "invalid time");
  EXPECT_STREQ(Call("date_datetime_string", {0.0}).Text(), "invalid time");
}

// Bad fields give 0 here and raise no error. 2100 is no leap year because it divides by 100 but
// not by 400, while 2000 does. 31 December 1969 is a real date but lies before 1970.
TEST_F(DateTest, ValidDatetime) {
  struct Case {
    int y, mo, d, h, mi, s;
    double valid;
  } const cases[] = {
      {2024, 2, 29, 0, 0, 0, 1},  {2023, 2, 29, 0, 0, 0, 0},  {1969, 12, 31, 23, 59, 59, 0},
      {2000, 2, 29, 0, 0, 0, 1},  {2100, 2, 29, 0, 0, 0, 0},  {2024, 4, 31, 0, 0, 0, 0},
      {2024, 12, 31, 23, 59, 59, 1}, {2024, 13, 1, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},
      {2024, 1, 1, 0, 60, 0, 0},  {2024, 1, 1, 0, 0, 60, 0},  {-5, 1, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Real("date_valid_datetime", {c.y, c.mo, c.d, c.h, c.mi, c.s}), c.valid)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
  }
}

TEST_F(DateTest, LeapYearsAndMonthEnds) {
  struct Case {
    int y, mo;
    double days, yearDays, leap;
  } const cases[] = {
      {2024, 2, 29, 366, 1}, {2023, 2, 28, 365, 0}, {2000, 2, 29, 366, 1},
      {2100, 2, 28, 365, 0}, {2023, 4, 30, 365, 0}, {2023, 12, 31, 365, 0},
  };
  for (const Case& c : cases) {
    const double v = Create(c.y, c.mo, 10, 12);
    EXPECT_EQ(Real("date_days_in_month", {v}), c.days) << c.y << "-" << c.mo;
    EXPECT_EQ(Real("date_days_in_year", {v}), c.yearDays) << c.y;
    EXPECT_EQ(Real("date_leap_year", {v}), c.leap) << c.y;
  }
  // Out-of-range fields are normalised: 30 February becomes March.
  const double feb30 = Create(2023, 2, 30, 12);
  // February 2023 has 28 days, so day 30 is two days past its end: 2 March.
  EXPECT_EQ(Real("date_get_month", {feb30}), 3);
  EXPECT_EQ(Real("date_get_day", {feb30}), 2);
  // Adding a month to 31 January overflows into March.
  EXPECT_EQ(Real("date_get_day", {Real("date_inc_month", {Create(2023, 1, 31, 12), 1})}), 3);
  // 31 February 2024 is two days past the 29th, so 2 March; in 2023 it is three days past the
  // 28th.
  EXPECT_EQ(Real("date_get_day", {Real("date_inc_month", {Create(2024, 1, 31, 12), 1})}), 2);
  const double back = Real("date_inc_year", {Create(2024, 3, 1, 12), -1});
  EXPECT_EQ(Real("date_get_year", {back}), 2023);
  // 26 February plus 7 days is day 33 of a month with 29, so 4 March.
  EXPECT_EQ(Real("date_get_day", {Real("date_inc_week", {Create(2024, 2, 26, 12), 1})}), 4);
}

TEST_F(DateTest, WeeksAndPositionsInTheYear) {
  EXPECT_EQ(Real("date_get_day_of_year", {Create(2023, 1, 1, 10)}), 1);
  EXPECT_EQ(Real("date_get_day_of_year", {Create(2024, 12, 31, 10)}), 366);
  // The week number steps on the seventh day of the year, whatever its weekday: 6 / 7 gives 0 and
  // 7 / 7 gives 1.
  EXPECT_EQ(Real("date_get_week", {Create(2023, 1, 6, 10)}), 0);
  EXPECT_EQ(Real("date_get_week", {Create(2023, 1, 7, 10)}), 1);
  const double v = Create(2023, 1, 2, 1, 30, 15);
  // One full day and one hour make 25 hours; 25 * 60 + 30 is 1530 minutes, and 1530 * 60 + 15 is
  // 91815 seconds.
  EXPECT_EQ(Real("date_get_hour_of_year", {v}), 25);
  EXPECT_EQ(Real("date_get_minute_of_year", {v}), 1530);
  EXPECT_EQ(Real("date_get_second_of_year", {v}), 91815);
  // Months count from 1, so March has January's 31 and the leap February's 29 days before it. A
  // negative year gives 0.
  EXPECT_EQ(Date_SecondsIntoYear(2024, 3, 1, 0, 0, 0), (31 + 29) * 86400);
  EXPECT_EQ(Date_SecondsIntoYear(-1, 3, 1, 0, 0, 0), 0);
}

TEST_F(DateTest, SpansTakeTheDifferenceFirst) {
  EXPECT_EQ(Real("date_day_span", {5.0, 2.0}), 3);
  EXPECT_EQ(Real("date_day_span", {2.0, 5.0}), 3);
  // The expected value repeats the arithmetic, a multiplication by the reciprocal, so it matches
  // to the last bit. The fraction of 30.4375 is exact in binary, so subtracting first loses
  // nothing; scaling both dates before subtracting could round differently. The next line shows
  // the result is one month.
  EXPECT_EQ(Real("date_month_span", {40000.0, 40000.0 + 30.4375}), (30.4375 * (1.0 / 30.4375)));
  EXPECT_NEAR(Real("date_month_span", {40000.0, 40000.0 + 30.4375}), 1.0, 1e-15);
  EXPECT_EQ(Real("date_year_span", {0.0, 365.25}), 365.25 * (1.0 / 365.25));
  EXPECT_EQ(Real("date_week_span", {14.0, 0.0}), 2);
  EXPECT_EQ(Real("date_hour_span", {1.5, 1.0}), 12);
  EXPECT_EQ(Real("date_minute_span", {1.0, 1.5}), 720);
  EXPECT_EQ(Real("date_second_span", {1.0, 1.25}), 21600);
}

TEST_F(DateTest, Comparisons) {
  const double morning = Create(2024, 5, 3, 8, 0, 0);
  const double evening = Create(2024, 5, 3, 20, 0, 0);
  const double nextDay = Create(2024, 5, 4, 1, 0, 0);
  EXPECT_EQ(Real("date_compare_date", {morning, evening}), 0);
  EXPECT_EQ(Real("date_compare_datetime", {morning, evening}), -1);
  EXPECT_EQ(Real("date_compare_datetime", {evening, morning}), 1);
  EXPECT_EQ(Real("date_compare_datetime", {evening, evening}), 0);
  EXPECT_EQ(Real("date_compare_date", {nextDay, evening}), 1);
  EXPECT_EQ(Real("date_compare_time", {nextDay, evening}), -1);
  // One date is in winter time and the other in summer time, so their UTC hours are 19 and 18.
  // They compare equal because the local clock time is what counts.
  EXPECT_EQ(Real("date_compare_time", {Create(2020, 1, 1, 20, 0, 0), evening}), 0);
  // A date that cannot be split sorts before every one that can.
  EXPECT_EQ(Real("date_compare_date", {0.0, morning}), -1);
  // Two dates that cannot be split compare as equal, even though the numbers differ.
  EXPECT_EQ(Real("date_compare_date", {0.0, 1.0}), 0);
  EXPECT_EQ(Real("date_compare_datetime", {NAN, 1.0}), -1);
}

TEST_F(DateTest, DateOfTimeOfAndToday) {
  Date_SetUTC(true);
  const double v = Create(2024, 7, 15, 12, 34, 56);
  EXPECT_EQ(Real("date_date_of", {v}), Create(2024, 7, 15));
  EXPECT_EQ(Real("date_time_of", {v}), Create(1970, 1, 1, 12, 34, 56));
  // Turns days back into whole seconds and adds an hour. The value's half second may round up,
  // giving about 13:34:57, still the same day.
  g_now = static_cast<int64_t>(std::llround((v - 25569.0) * 86400.0)) + 3600;
  EXPECT_EQ(Real("date_is_today", {v}), 1);
  EXPECT_EQ(Real("date_is_today", {Real("date_inc_day", {v, -1})}), 0);
}

TEST_F(DateTest, TextFormsFollowTheTimeLocale) {
  // The C locale: the library's own layouts.
  Date_SetUTC(true);
  const double v = Create(2024, 7, 15, 9, 5, 3);
  // These are the texts strftime gives for %c, %x and %X in the C locale. The hour, minute and
  // second have one digit each, so the padding with zeros shows.
  EXPECT_STREQ(Call("date_datetime_string", {v}).Text(), "Mon Jul 15 09:05:03 2024");
  EXPECT_STREQ(Call("date_date_string", {v}).Text(), "07/15/24");
  EXPECT_STREQ(Call("date_time_string", {v}).Text(), "09:05:03");
}

}  // namespace

}  // namespace date_builtins_test
